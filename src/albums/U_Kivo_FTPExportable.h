// Text routines the exportable album kinds share when they write pages and data files, and
// the export-state tracker each exportable node keeps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "U_Kivo_Node.h"

// "&", "<", ">", the double quote and "'" replaced, in that order, by "&amp;", "&lt;",
// "&gt;", "&quot;" and "&#39;".
std::string XmlEscape(std::string_view text);

// While `oldText` occurs in `text` (case-sensitive), its first occurrence is replaced by
// `newText` and the search starts again from the beginning. A replacement that holds `oldText`
// itself would never end: it is then made once, left to right. An empty `oldText` changes
// nothing.
std::string ReplaceAllFromStart(
    std::string_view oldText, std::string_view newText, std::string_view text);

// The usual HTML escape of "&", "<", ">", the double quote and "'", made through a marker so
// that the restarting replacement ends.
std::string HtmlEscapeMarked(std::string_view text);

// The export state of one node: per kind of run (0 preview, 1 publication), the destination
// paths queued and not yet written, and the fingerprint stored after the last complete run.
// Check runs on the run thread while queuing and on workers queuing products, Uncheck on
// workers; both and Clear hold Mutex. Empty, the fingerprints and the mode are touched only on
// the run thread after every worker of the target has ended, so they take no lock.
class TKivo_Checker {
public:
    TKivo_Checker();

    // Appends the path to the current mode's pending list (duplicates kept).
    void Check(const std::string& value);
    // Removes every pending entry equal to the path, letter case ignored.
    void Uncheck(const std::string& value);
    // Empties the current mode's pending list.
    void Clear();
    // True when nothing of the current mode is pending.
    bool Empty() const;

    std::string GetLastExportState() const;
    void SetLastExportState(const std::string& value);

    bool Getpreview() const { return Mode == 0; }
    void Setpreview(bool value) { Mode = value ? 0 : 1; }

    // Guards List; Check, Uncheck and Clear take it on any thread.
    mutable TKivo_Mutex Mutex;
    std::vector<std::string> List[2]; // pending destinations per mode; guarded by Mutex
    std::string LastExportStateList[2]; // run thread only
    int Mode = 1; // run thread only
};
