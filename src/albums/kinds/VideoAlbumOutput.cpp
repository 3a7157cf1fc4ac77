/*
 * Queues the parts of a video album's folder that surround the video itself. Template files,
 * viewer, data file and protection files go straight to the publishing helpers, with this
 * namespace's fixed names filled in. Only the index page is made here: it is read whole into
 * memory, filled by the caller's callback and handed to the exporter as a stream.
 */
#include "VideoAlbumOutput.h"

#include "AlbumOutput.h"
#include "File.h"
#include "U_AlbarixExporter.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_Xml.h"
#include "U_UniFile.h"

bool videoalbum::CopyTemplate(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const std::string& templatePath, const std::string& folder)
{
    // An album without a template is no failure, so the caller's output goes on.
    if (templatePath.empty())
        return true;
    return publishing::QueueTemplateFiles(exporter, checker, templatePath, folder);
}

bool videoalbum::QueueViewer(
    TAlbarixExporter& exporter, TKivo_Checker* checker, const std::string& folder)
{
    return publishing::QueueViewer(exporter, checker, kViewerFile, folder);
}

bool videoalbum::QueuePage(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const std::string& templatePath, const std::string& folder, const std::string& pageName,
    const std::string& albumName,
    const std::function<void(std::string& page, const std::string& version)>& fill)
{
    // An empty template path leaves the page path empty as well, so the test below takes the
    // warning branch without asking the file system.
    const std::string page = templatePath.empty()
        ? std::string()
        : UniIncludeTrailingBackslash(templatePath) + "index.html";
    if (page.empty() || !UniFileExists(page)) {
        // The rest of the album goes out, but a visitor finds no page: the user hears of it.
        exporter.NPWarn("The album \"%s\" is published without its page: its template \"%s\" has "
                        "no \"index.html\"",
            { albumName, templatePath });
        return true;
    }
    std::string stream;
    // Unlike a missing page, one that exists but cannot be read refuses the run and answers false.
    if (const platform::FileResult read = platform::ReadRegularFile(page, stream); !read) {
        exporter.NPRefuse({ "Error Copying file : %s", { read.message } });
        return false;
    }
    // The callback edits the bytes in place, so it must run before the stream is moved into the
    // exporter; the buffer is not to be used after that.
    fill(stream, exporter.Version);
    exporter.NPPublishStream(std::move(stream), folder + "/" + pageName, checker, false, -1);
    return true;
}

void videoalbum::QueueDataFile(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_XmlElem& root, const std::string& path)
{
    // The page reads "data.xml" over http(s), its script twin when opened from disk.
    publishing::QueueDataFile(exporter, checker, root, path, "albarixDataXml");
}

bool videoalbum::ProtectionWanted(const TAlbarixExporter& exporter)
{
    return publishing::ProtectionFilesWanted(exporter);
}

// The extension brings its own dot: ".php" gives "index.php", or "index.html" when plain pages are
// asked for.
std::string videoalbum::PageName(bool plainPages, const std::string& fileExt)
{
    // An album that never read a template has no extension: its page is still a web page.
    return "index" + (plainPages || fileExt.empty() ? std::string(".html") : fileExt);
}

bool videoalbum::QueueHtaccess(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_Visitors& visitors, const std::string& folderName)
{
    return publishing::QueueHtaccess(exporter, checker, visitors, folderName);
}

bool videoalbum::QueueHtpasswd(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_Visitors& visitors, const std::string& folderName, const std::string& albumName)
{
    return publishing::QueueHtpasswd(exporter, checker, visitors, folderName, albumName);
}
