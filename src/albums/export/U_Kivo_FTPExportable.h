// Text routines the exportable album kinds share when they write pages and data files, the
// export-state tracker each exportable node keeps, the three exportable bases and the picture
// node of an album.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "U_Kivo_BoxList.h"
#include "U_Kivo_Listener.h"
#include "U_Kivo_Node.h"
#include "U_Kivo_PhotoBoxList.h"

class TAlbarixExporter;
class TBitmap32;

// The icon of an album, picture or target class, loaded with the other album icons at
// start-up; nil before that.
TBitmap32* AlbumKindIcon(const char* className);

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

    // Whether the node took part in the current mode's run: its fingerprint was compared in
    // it (a picture: its album queued or skipped it). Only such a node may store its
    // fingerprint when the run ends; StoreIfComplete answers whether it stored, and ends the
    // node's part in the run either way.
    void SetTookPart() { TookPart[Mode == 0 ? 0 : 1] = true; }
    bool GetTookPart() const { return TookPart[Mode == 0 ? 0 : 1]; }
    bool StoreIfComplete(const std::string& fingerprint);
    // The start of a run of `mode`: the node has not taken part in it yet (a failed or
    // cancelled run leaves its marks behind), and with `forget` its stored fingerprint of the
    // mode is forgotten too.
    void BeginRun(int mode, bool forget);

    bool Getpreview() const { return Mode == 0; }
    void Setpreview(bool value) { Mode = value ? 0 : 1; }

    // Guards List; Check, Uncheck and Clear take it on any thread.
    mutable TKivo_Mutex Mutex;
    std::vector<std::string> List[2]; // pending destinations per mode; guarded by Mutex
    std::string LastExportStateList[2]; // run thread only
    int Mode = 1; // run thread only
    bool TookPart[2] = { false, false }; // run thread only
};

// ---- exportable bases -----------------------------------------------------------------------

namespace publishing {

// What a publish target asks of every node it can publish. The three bases below carry it on
// three engine classes; a target finds them through this one interface.
class Exportable {
public:
    virtual ~Exportable() = default;

    // Queues this node's web output when it changed; false stops the target's loop.
    virtual bool FTPExport(TAlbarixExporter& exporter);
    // Queues the output of the children (containers of videos).
    virtual bool FTPExportChildren(TAlbarixExporter& exporter);
    // Queues the output as the numbered child of a container.
    virtual bool FTPExportAsChild(TAlbarixExporter& exporter, int childNumber);
    // The node's page file name and remote folder name; empty in the base.
    virtual std::string GetFTPFileName() const;
    virtual std::string GetFTPFolder() const;
    // The name of the index page the node's publication writes into its folder, with
    // `plainPages` for a local folder and a preview (pages named ".html"); GetFTPFileName in
    // the base. The success address names it.
    virtual std::string PageName(bool plainPages) const;
    // Forget the stored fingerprint of the mode (node and pictures).
    virtual void ResetExported(int Mode);
    // After a successful run: store the fingerprint of the mode where nothing is pending and
    // the node took part in the run (node and pictures).
    virtual void CheckExported(int Mode);
    // Forget the stored fingerprint of the mode (node and pictures).
    virtual void UncheckExported(int Mode);

    bool ExportEnabled() const { return FExportEnabled; }
    void SetExportEnabled(bool value) { FExportEnabled = value; }
    TKivo_Checker* Checker() const { return FChecker.get(); }
    std::string LastExportState() const { return FChecker->GetLastExportState(); }
    void SetLastExportState(const std::string& value) { FChecker->SetLastExportState(value); }

protected:
    // Main thread, or the run thread while the publish window is modal.
    bool FExportEnabled = true;
    std::unique_ptr<TKivo_Checker> FChecker = std::make_unique<TKivo_Checker>();
};

// One of the bases: an engine class with the exportable interface appended.
template <class Engine> class ExportableOn : public Engine, public Exportable {
public:
    // Moved to another target or album, nothing of the node is published where it now goes.
    void MovedToOtherParent() override
    {
        Engine::MovedToOtherParent();
        ResetExported(0);
        ResetExported(1);
    }
};

} // namespace publishing

// The exportable album menu's base.
class TKivo_FTPExportable : public publishing::ExportableOn<TKivo_Listener> {
public:
    static constexpr const char* kClassName = "TKivo_FTPExportable";
    const char* ClassName() const override { return kClassName; }
};

// The base of the photo-grid album kinds.
class TKivo_FTPExportable2 : public publishing::ExportableOn<TKivo_BoxList> {
public:
    static constexpr const char* kClassName = "TKivo_FTPExportable2";
    const char* ClassName() const override { return kClassName; }
    // A new grid names itself "BoxList" through the kind's own SetName, which also gives the
    // publication folder that name; a kind renames itself afterwards in AfterNaming.
    void AfterConstruction() override;
    // "menu_entry.xml" with the title and the number of children, into "test" in a preview
    // run and FolderName otherwise; answers true.
    bool FTPExportXMLMenuInfo(TAlbarixExporter& exporter);

protected:
    virtual void AfterNaming() { }
};

// The base of the video album, a single picture item.
class TKivo_FTPExportable3 : public publishing::ExportableOn<TKivo_PhotoBoxList> {
public:
    static constexpr const char* kClassName = "TKivo_FTPExportable3";
    const char* ClassName() const override { return kClassName; }
    // The template folder's files with the node's tracker (see publishing::CopyTemplateFolder).
    bool CopyTemplateFolder(TAlbarixExporter& exporter, const std::string& localFolder,
        const std::string& name, bool descend);
};

// Whether a node is an exportable of any of the three bases (nil otherwise).
publishing::Exportable* AsExportable(TKivo_Node* node);

// The picture inside an album: a photo item with an export-state tracker of its own. Clones
// start with no stored states.
class TKivo_PhotoAlbum : public TKivo_PhotoBoxList {
public:
    static constexpr const char* kClassName = "TKivo_PhotoAlbum";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    std::string GetNodeType() const override { return "PhotoAlbum"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // The photo-item part only; the tracker is not copied.
    void Assign(const TKivo_PhotoAlbum& source) { TKivo_PhotoBoxList::Assign(source); }

    // File name, "BlackWhite" when set, the rotation, the two correction flags when set.
    // Caption, comments, tint and automatic levels are not part of it.
    std::string GetExportState() const;
    // The fingerprint of the picture published as `webName` in its album: its own and the
    // name, so that a picture whose published name changes is sent again.
    std::string GetExportState(const std::string& webName) const;
    void ResetExported(int Mode);
    // Stores the fingerprint of the picture published as `webName` when it took part in the
    // run and nothing of it is pending.
    void CheckExported(int Mode, const std::string& webName);
    void UncheckExported(int Mode);
    // Moved into another album, the picture is not published in that album's folder yet.
    void MovedToOtherParent() override;

    TKivo_Checker* Checker() const { return FChecker.get(); }
    std::string LastExportState() const { return FChecker->GetLastExportState(); }
    void SetLastExportState(const std::string& value) { FChecker->SetLastExportState(value); }

private:
    std::unique_ptr<TKivo_Checker> FChecker = std::make_unique<TKivo_Checker>();
};

namespace publishing {

// The state operations of an album kind that keeps states, for the album and its pictures.
void ResetAlbumExported(TKivo_BoxList& album, TKivo_Checker& checker, int Mode);
void CheckAlbumExported(
    TKivo_BoxList& album, TKivo_Checker& checker, const std::string& fingerprint, int Mode);
void UncheckAlbumExported(TKivo_BoxList& album, TKivo_Checker& checker, int Mode);

// The start of a state-keeping album's run: the tracker takes the run's mode, the album takes
// part in the run, and the answer is whether its stored fingerprint differs from `fingerprint`.
bool AlbumChanged(TKivo_Checker& checker, const std::string& fingerprint, bool preview);

// Marks a picture as queued or skipped by its album in the current run of `mode`.
void PictureTakesPart(TKivo_PhotoAlbum& picture, int mode);

// The grid parts of the fingerprints: every child's file name, the colours, sizes, texts and
// paths (steps 2 to 9 of an album's fingerprint).
std::string GridExportState(const TKivo_BoxList& album);

} // namespace publishing
