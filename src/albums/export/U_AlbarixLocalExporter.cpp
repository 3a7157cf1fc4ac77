/*
 * Writes published files into folders on this machine. Callers turn each path into its local form
 * with LocalPath before they touch the disk. Folder creation by the worker and by the exporter
 * both end in ForceLocalFolder, whose result carries the message and the system error. The worker
 * hands these on through its Error fields, while the exporter refuses the whole target when its
 * folder cannot be made.
 */
#include "U_AlbarixLocalExporter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "File.h"
#include "U_Log.h"
#include "U_UniFile.h"

std::string publishing::LocalPath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

platform::FileResult publishing::ForceLocalFolder(const std::string& path)
{
    // An empty path or an existing folder ends the recursion. With only "/a" present, "/a/b/c"
    // first makes "/a/b", then itself.
    if (path.empty() || UniDirectoryExists(path))
        return platform::FileResult::Success();
    const std::string parent = UniExtractFileDir(UniExcludeTrailingBackslash(path));
    // A path that is its own parent, such as a root, would otherwise recurse without end.
    if (!parent.empty() && parent != path)
        if (platform::FileResult made = ForceLocalFolder(parent); !made)
            return made;
    if (::mkdir(path.c_str(), 0777) == 0) {
        GlobalAddLogFmt(LK_INFO, "Directory \"%s\" created", { path });
        return platform::FileResult::Success();
    }
    // Saved at once, since the folder check below may overwrite errno.
    const int error = errno;
    if (UniDirectoryExists(path)) // another worker made it meanwhile
        return platform::FileResult::Success();
    if (error == EEXIST) {
        platform::FileResult result = platform::FileResult::Failure(platform::FileCode::WriteError,
            path, "the folder cannot be created: a file of that name stands there");
        // Failure is given no errno, so it is stored by hand: ChangeDirTree derives ErrorLasting
        // from it.
        result.systemError = error;
        return result;
    }
    return platform::FileResult::FromErrno(
        error, platform::FileCode::WriteError, path, "the folder cannot be created");
}

// ---- worker ---------------------------------------------------------------------------------

bool TAlbarixLocalExporterThread::ChangeDirTree(const std::string& dir)
{
    const platform::FileResult made = publishing::ForceLocalFolder(publishing::LocalPath(dir));
    if (made)
        return true;
    ErrorMessage = { "Can't create folder : %s", { made.message } };
    ErrorCode = 0;
    ErrorLasting = publishing::LastingSystemError(made.systemError);
    return false;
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
        ErrorMessage = { "Can't write file : %s", { written.message } };
        ErrorCode = 0;
        ErrorLasting = publishing::LastingSystemError(written.systemError);
        return false;
    }
    // Begun only after the write succeeded, so a failed file leaves no transfer open.
    BeginTransfer(estimate);
    EndTransfer(true);
    return true;
}

bool TAlbarixLocalExporterThread::DeleteRemote(const std::string& path)
{
    const std::string local = publishing::LocalPath(path);
    // A missing file counts as deleted, so the same deletion can be repeated.
    if (!UniFileExists(local))
        return true;
    if (!UniDeleteFile(local)) {
        ErrorLasting = publishing::LastingSystemError(errno);
        return false;
    }
    GlobalAddLogFmt(LK_INFO, "File \"%s\" deleted", { local });
    return true;
}

// ---- exporter -------------------------------------------------------------------------------

TAlbarixLocalExporter::~TAlbarixLocalExporter()
{
    // Workers hold a reference to this exporter. They are stopped here, while the object is still
    // whole; in the base destructor its overrides and FCurrentDir would already be gone.
    StopWorkers();
}

std::unique_ptr<TAlbarixExporterThread> TAlbarixLocalExporter::CreateWorker()
{
    return std::make_unique<TAlbarixLocalExporterThread>(*this);
}

bool TAlbarixLocalExporter::DeleteFile(const std::string& filename)
{
    const std::string path = publishing::LocalPath(DestinationPath(Folder, filename));
    // Checked on the final local path, before the disk is touched.
    if (!AcceptDestination(path))
        return false;
    return !UniFileExists(path) || UniDeleteFile(path);
}

bool TAlbarixLocalExporter::MakeDir(const std::string& dir)
{
    const std::string path = publishing::LocalPath(DestinationPath(Folder, dir));
    if (!AcceptDestination(path))
        return false;
    // Set before the attempt, so it names this folder also when creation fails; a destination that
    // is not accepted leaves the former value.
    FCurrentDir = path;
    // The whole chain: while albums queue, their own folder is not made yet.
    const platform::FileResult made = publishing::ForceLocalFolder(path);
    if (made)
        return true;
    // Albums are still queuing: the target fails before anything is written.
    NPRefuse({ "Can't create folder : %s", { made.message } });
    return false;
}
