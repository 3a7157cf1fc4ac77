/*
 * Publishes to a folder on this computer by giving the exporter's transfer operations a file
 * system form. Workers create the folder chain with ChangeDirTree and write or remove files with
 * PutStream and DeleteRemote, on paths they are handed complete. The exporter's own DeleteFile and
 * MakeDir start from names relative to Folder, so they first build the full path and have
 * AcceptDestination approve it. Every path goes through LocalPath before it reaches the file
 * system, and both sides create folders through ForceLocalFolder.
 */
#include "U_AlbarixLocalExporter.h"

#include <algorithm>

#include "File.h"
#include "U_Log.h"
#include "U_UniFile.h"

std::string publishing::LocalPath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool publishing::ForceLocalFolder(const std::string& path)
{
    // An empty path counts as present, which also ends the recursion for relative paths.
    if (path.empty() || UniDirectoryExists(path))
        return true;
    // Parents are made first: with only "/a" present, "/a/b/c" recurses once to create "/a/b" and
    // then creates itself. The comparison of parent and path stops the recursion at a root, whose
    // parent may be the root again.
    const std::string parent = UniExtractFileDir(UniExcludeTrailingBackslash(path));
    if (!parent.empty() && parent != path && !ForceLocalFolder(parent))
        return false;
    if (UniCreateDirectory(path)) {
        GlobalAddLogFmt(LK_INFO, "Directory \"%s\" created", { path });
        return true;
    }
    // Creation also fails when another worker has made the same folder since the first test, so
    // the outcome is judged by whether the folder exists now.
    return UniDirectoryExists(path);
}

// ---- worker ---------------------------------------------------------------------------------

bool TAlbarixLocalExporterThread::ChangeDirTree(const std::string& dir)
{
    return publishing::ForceLocalFolder(publishing::LocalPath(dir));
}

bool TAlbarixLocalExporterThread::PutStream(
    std::string_view stream, const std::string& path, std::int64_t estimate)
{
    const std::string local = publishing::LocalPath(path);
    // Published pages are replaced in one step but not flushed one by one: a preview writes
    // thousands of files, and a lost file is written again by the next run.
    platform::ReplaceOptions options;
    options.sync = false;
    const platform::FileResult written = platform::ReplaceFile(local, stream, options);
    if (!written) {
        ErrorMessage = "Can't write file : '" + local + "' (" + written.message + ")";
        ErrorCode = 0;
        return false;
    }
    // Both calls come after the write has succeeded, so a file that could not be written never
    // begins a transfer.
    BeginTransfer(estimate);
    EndTransfer(true);
    return true;
}

bool TAlbarixLocalExporterThread::DeleteRemote(const std::string& path)
{
    const std::string local = publishing::LocalPath(path);
    // A file that is already gone counts as deleted, so a repeated delete succeeds and writes no
    // log line.
    if (!UniFileExists(local))
        return true;
    if (!UniDeleteFile(local))
        return false;
    GlobalAddLogFmt(LK_INFO, "File \"%s\" deleted", { local });
    return true;
}

// ---- exporter -------------------------------------------------------------------------------

TAlbarixLocalExporter::~TAlbarixLocalExporter()
{
    // Workers must stop here and not only in the base destructor: by then this part of the object
    // is gone, and virtual calls would reach the base class versions.
    StopWorkers();
}

std::unique_ptr<TAlbarixExporterThread> TAlbarixLocalExporter::CreateWorker()
{
    return std::make_unique<TAlbarixLocalExporterThread>(*this);
}

bool TAlbarixLocalExporter::DeleteFile(const std::string& filename)
{
    // The check is made on the final path, after Folder and the separators are applied, so a
    // refused destination is never touched.
    const std::string path = publishing::LocalPath(DestinationPath(Folder, filename));
    if (!AcceptDestination(path))
        return false;
    return !UniFileExists(path) || UniDeleteFile(path);
}

bool TAlbarixLocalExporter::MakeDir(const std::string& dir)
{
    const std::string path = publishing::LocalPath(DestinationPath(Folder, dir));
    if (!AcceptDestination(path))
        return false;
    // Set as soon as the path is accepted, so it names the requested folder even when creating it
    // fails below.
    FCurrentDir = path;
    // The whole chain: while albums queue, their own folder is not made yet.
    if (publishing::ForceLocalFolder(path))
        return true;
    // The message is stored and logged in any case; only the callback is held back once the run is
    // terminated.
    SetErrorMessage("Can't create folder : '" + path + "'");
    GlobalAddLog(LK_ERROR, GetErrorMessage());
    if (FOnError && !IsTerminated())
        FOnError(GetErrorMessage(), 0);
    return false;
}
