// Text routines the exportable album kinds share when they write pages and data files.
#pragma once

#include <string>
#include <string_view>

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
