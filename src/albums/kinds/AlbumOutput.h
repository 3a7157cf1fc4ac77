// What every album kind queues when it is published, shared by the kinds: the album's folder
// of the run, the template copy, the viewer, the filled index page, the data files with their
// script twins, the menu entry, the preview picture and the visitor protection files. Each
// routine queues on the exporter with the album's tracker and answers false when it stopped
// the album's output. All of them run on the run thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "U_Bitmap32.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_Xml.h"
#include "U_TeskScaler.h"

class TAlbarixExporter;
class TKivo_BoxList;
class TKivo_Checker;
struct TKivo_Visitors;

namespace publishing {

// The folder holding the program's data files (the viewers, "Template", "MainMenu"): the
// exporter's SoftwareFolder when set, else the "data" folder beside the executable. No
// trailing "/".
std::string ProgramFolder(const TAlbarixExporter& exporter);

// The folder an album writes into: "test" in a preview run, its FolderName otherwise.
std::string AlbumRunFolder(const TAlbarixExporter& exporter, const TKivo_BoxList& album);

// Copies a template folder: when `descend`, ChangeDir (name) before and ChangeDirUp after;
// nothing when the run is terminated or the folder does not exist; every entry in file-system
// order, sub-folders recursively, every file but "index.html", "template.xml" and
// "preview.jpg" queued under its own name. A failed sub-folder copy ends the loop.
bool CopyTemplateFolder(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const std::string& localFolder, const std::string& name, bool descend);

// The template's files into `folder`: ChangeDir (folder), the copy, ChangeDirUp.
bool QueueTemplateFiles(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const std::string& templatePath, const std::string& folder);

// The viewer file `viewerName` of the program's "viewers" folder, as folder + "/viewer.js".
bool QueueViewer(TAlbarixExporter& exporter, TKivo_Checker* checker, const std::string& viewerName,
    const std::string& folder);

// Whether the run writes plain ".html" pages: into a local folder (the exporter's IndexExt is
// set) and in a preview.
bool PlainPages(const TAlbarixExporter& exporter);

// The page `pagePath`, filled with the album's values and the exporter's Version, queued as
// folder + "/" + pageName. No page (and true) when the file does not exist; false, with the
// run's failure reported, when it exists and cannot be read.
bool QueueFilledPage(TAlbarixExporter& exporter, const TKivo_BoxList& album, TKivo_Checker* checker,
    const std::string& pagePath, const std::string& folder, const std::string& pageName);

// A page opened from disk cannot read the files beside it, so each data file has a script
// twin: `var <variable> = "<the whole text as one JSON string>";` and CR LF, in plain ASCII
// (other characters as \u escapes, UTF-16 pairs above U+FFFF), so that a page in any encoding
// reads it. A byte that is not UTF-8 becomes U+FFFD.
std::string ScriptTwinText(std::string_view variable, std::string_view text);

// The album data-file text of `root` queued to `path`, and, when `twinVariable` is not
// empty, its script twin to path + ".js".
void QueueDataFile(TAlbarixExporter& exporter, TKivo_Checker* checker, const TKivo_XmlElem& root,
    const std::string& path, std::string_view twinVariable = {});

// "menu_entry.xml": one "MENUENTRY" element with "TITLE" (the escaped title) and
// "NUMBEROFPHOTO" (the number of children).
std::unique_ptr<TKivo_XmlElem> MenuEntryXml(const TKivo_BoxList& album);
bool QueueMenuEntry(TAlbarixExporter& exporter, const TKivo_BoxList& album, TKivo_Checker* checker,
    const std::string& folder);

// The preview picture's side before and after scaling, and its JPEG quality.
inline constexpr int kPreviewRenderSide = 640;
inline constexpr int kPreviewSide = 80;
inline constexpr int kPreviewQuality = 93;

// Draws the album's three picture cards (the first three pictures, the card texture of the
// program's "Template/layer.jpg") on a 640 x 640 device of its own on a white ground, and
// scales the drawing to 80 x 80 with `interpolation`. False, with `picture` untouched, when
// no device can be made.
bool RenderPreviewBitmap(const TKivo_BoxList& album, const std::string& programFolder,
    EScaler interpolation, TBitmap32& picture);

// The preview picture as a JPEG without metadata, queued as FolderName + "/preview.jpg".
// Without a device nothing is queued, and that is no failure.
bool QueuePreviewPicture(
    TAlbarixExporter& exporter, const TKivo_BoxList& album, TKivo_Checker* checker);

// "photos.rss": a Media RSS feed of the album's pictures ("images/" and the thumbnails in
// `thumbFolder`), its icon on the hosting service's site only when `withIcon` and the service
// has a web address.
std::unique_ptr<TKivo_XmlElem> PhotosRssXml(const TKivo_BoxList& album,
    const std::string& thumbFolder = "piclens_thumbs", bool withIcon = true);

// Whether the album's protection files go with this run: publication runs to the hosting
// service's FTP host (set by the service; with no service no host matches).
bool ProtectionFilesWanted(const TAlbarixExporter& exporter);

// Visitors switched on for an album that goes to a target which cannot carry protection files
// (an FTP server of the user's own, a local folder): the album goes out unprotected, and the
// run warns, naming it. Nothing in a preview or where the files go.
void WarnUnprotected(
    TAlbarixExporter& exporter, const std::string& albumName, const TKivo_Visitors& visitors);

// ".htaccess" and ".htpasswd" of FolderName: written when the visitors are switched on and
// have a login, deleted otherwise. Both answer true.
bool QueueHtaccess(TAlbarixExporter& exporter, const TKivo_BoxList& album,
    const TKivo_Visitors& visitors, TKivo_Checker* checker);
bool QueueHtpasswd(TAlbarixExporter& exporter, const TKivo_BoxList& album,
    const TKivo_Visitors& visitors, TKivo_Checker* checker);
// The same for any node publishing into `folderName`.
bool QueueHtaccess(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_Visitors& visitors, const std::string& folderName);
// A login or password the file cannot hold refuses the target with an error naming the album
// (`albumName`), and nothing of it is written.
bool QueueHtpasswd(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_Visitors& visitors, const std::string& folderName, const std::string& albumName);

// An element named `name` holding `text`, written as `kind` says.
std::unique_ptr<TKivo_XmlElem> TextElem(
    const char* name, std::string text, TKivo_XmlTextKind kind = TKivo_XmlTextKind::Raw);

// The run-thread stop check: true when the exporter's run was cancelled.
bool RunTerminated(const TAlbarixExporter& exporter);

} // namespace publishing
