// What the two video kinds queue beside their videos: the template's files, the HTML5 video
// viewer, the index page filled by the video kinds' own filler, "data.xml" with its script
// twin and the visitor protection files. Each routine queues on the exporter with the node's
// tracker and answers false when it stopped the node's output. Run thread.
#pragma once

#include <functional>
#include <string>

class TAlbarixExporter;
class TKivo_Checker;
class TKivo_XmlElem;
struct TKivo_Visitors;

namespace videoalbum {

// The viewer file in the program's "viewers" folder, published as "viewer.js".
inline constexpr const char* kViewerFile = "video viewer.js";
// The global the script twin of "data.xml" assigns.
inline constexpr const char* kDataTwinVariable = "albarixDataXml";

// The template folder's files into `folder` (all but "index.html", "template.xml" and
// "preview.jpg"); nothing for an empty path or a missing folder.
bool CopyTemplate(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const std::string& templatePath, const std::string& folder);

// The viewer as folder + "/viewer.js".
bool QueueViewer(TAlbarixExporter& exporter, TKivo_Checker* checker, const std::string& folder);

// The template's "index.html" filled by `fill` and queued as folder + "/" + pageName. Without
// the file no page, a warning naming the album, and true; false, with the run failed, when it
// exists and cannot be read.
bool QueuePage(TAlbarixExporter& exporter, TKivo_Checker* checker, const std::string& templatePath,
    const std::string& folder, const std::string& pageName, const std::string& albumName,
    const std::function<void(std::string& page, const std::string& version)>& fill);

// "data.xml" in the album data-file form to `path`, with its script twin to path + ".js".
void QueueDataFile(TAlbarixExporter& exporter, TKivo_Checker* checker, const TKivo_XmlElem& root,
    const std::string& path);

// Whether the protection files go with this run: publication runs to the hosting service's
// FTP host.
bool ProtectionWanted(const TAlbarixExporter& exporter);

// The page of the video kinds: "index" with ".html" in plain pages or without an extension,
// else with `fileExt`.
std::string PageName(bool plainPages, const std::string& fileExt);

// ".htaccess" and ".htpasswd" of `folderName`: written when the visitors are switched on and
// have a login, deleted otherwise. Both answer true.
bool QueueHtaccess(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_Visitors& visitors, const std::string& folderName);
bool QueueHtpasswd(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_Visitors& visitors, const std::string& folderName, const std::string& albumName);

} // namespace videoalbum
