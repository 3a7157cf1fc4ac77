/*
 * Queues a video album's output with the exporter: the template's files, the viewer script, the
 * filled page, data files and the two access-control files. The checker goes along with every file
 * queued or deleted. A result of true also covers having nothing to do, as with an empty template
 * path, while QueuePage returns false when the page exists but cannot be read.
 */
#include "VideoAlbumOutput.h"

#include <filesystem>

#include "File.h"
#include "HostingService.h"
#include "U_AlbarixExporter.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_Xml.h"
#include "U_UniFile.h"

namespace {

bool CopyTree(TAlbarixExporter& exporter, TKivo_Checker* checker, const std::string& local)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // With ec passed, a folder that cannot be opened yields an empty walk instead of an exception.
    for (const auto& entry : fs::directory_iterator(local, ec)) {
        // A stop counts as success, so callers do not take it for a failed copy.
        if (exporter.IsTerminated())
            return true;
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(ec)) {
            exporter.ChangeDir(name);
            const bool copied = CopyTree(exporter, checker, entry.path().string());
            // Goes back up before the result is looked at, so the exporter's directory is restored
            // on failure too.
            exporter.ChangeDirUp();
            if (!copied)
                return false;
        } else if (name != "index.html" && name != "template.xml" && name != "preview.jpg") {
            // The page itself is left to QueuePage, which writes it filled in; the three names are
            // skipped at every depth.
            exporter.NPPublishFile(entry.path().string(), name, checker, -1, false);
        }
    }
    return true;
}

} // namespace

bool videoalbum::CopyTemplate(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const std::string& templatePath, const std::string& folder)
{
    if (templatePath.empty())
        return true;
    exporter.ChangeDir(folder);
    const bool result = CopyTree(exporter, checker, templatePath);
    exporter.ChangeDirUp();
    return result;
}

bool videoalbum::QueueViewer(
    TAlbarixExporter& exporter, TKivo_Checker* checker, const std::string& folder)
{
    exporter.NPPublishFile(
        UniIncludeTrailingBackslash(exporter.SoftwareFolder) + "viewers/" + kViewerFile,
        folder + "/viewer.js", checker, -1, false);
    return true;
}

bool videoalbum::QueuePage(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const std::string& templatePath, const std::string& folder, const std::string& fileExt,
    const std::function<void(std::string& page, const std::string& version)>& fill)
{
    if (templatePath.empty())
        return true;
    const std::string page = UniIncludeTrailingBackslash(templatePath) + "index.html";
    if (!UniFileExists(page))
        return true;
    std::string stream;
    if (const platform::FileResult read = platform::ReadRegularFile(page, stream); !read) {
        exporter.NPRefuse("Error Copying file : " + read.message);
        return false;
    }
    fill(stream, exporter.Version);
    // A fileExt of ".php" gives "index.php" when publishing with an empty IndexExt, and
    // "index.html" in a preview or when IndexExt is set.
    const std::string ext = (!exporter.IndexExt.empty() || exporter.Preview) ? ".html" : fileExt;
    exporter.NPPublishStream(std::move(stream), folder + "/index" + ext, checker, false, -1);
    return true;
}

void videoalbum::QueueDataFile(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_XmlElem& root, const std::string& path)
{
    exporter.NPPublishStream(KivoAlbumXmlToText(root), path, checker, false, -1);
}

bool videoalbum::ProtectionWanted(const TAlbarixExporter& exporter)
{
    // Without the test for empty, an unset hosting host would equal an exporter without a host.
    return !exporter.Preview && !HostingFtpHost.empty() && exporter.Host == HostingFtpHost;
}

bool videoalbum::QueueHtaccess(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_Visitors& visitors, const std::string& folderName)
{
    const std::string folder = UniExcludeTrailingBackslash(folderName);
    if (!VisitorProtectionWanted(visitors.PasswordEnabled, visitors.Logins)) {
        // The file is deleted rather than just left out, so one from an earlier run does not go on
        // guarding the folder.
        exporter.NPDeleteFile(folder + "/.htaccess", checker);
        return true;
    }
    // The folder used here must stay the one QueueHtpasswd writes to, since the text is built from
    // the password file's place.
    exporter.NPPublishStream(
        HtaccessText(HostingRootFolder, exporter.User, HtpasswdFolder(exporter.Folder, folder)),
        folder + "/.htaccess", checker, false, -1);
    return true;
}

bool videoalbum::QueueHtpasswd(TAlbarixExporter& exporter, TKivo_Checker* checker,
    const TKivo_Visitors& visitors, const std::string& folderName)
{
    const std::string folder = UniExcludeTrailingBackslash(folderName);
    // Same test as in QueueHtaccess, so both files are written or removed under the same
    // conditions.
    if (!VisitorProtectionWanted(visitors.PasswordEnabled, visitors.Logins)) {
        exporter.NPDeleteFile(folder + "/.htpasswd", checker);
        return true;
    }
    exporter.NPPublishStream(HtpasswdText(visitors.Logins, visitors.Passwords),
        folder + "/.htpasswd", checker, false, -1);
    return true;
}
