// The conversion item: a program (the video converter) writes a work file, which is then
// uploaded like any other file.
#include <algorithm>
#include <csignal>
#include <optional>

#include "File.h"
#include "Process.h"
#include "StrUtils.h"
#include "U_AlbarixExporter.h"
#include "U_Kivo_FTPExportable.h"
#include "U_UniFile.h"

namespace {

// The last line of the program's error output that holds more than blanks; empty when none.
std::string LastErrorLine(const std::string& logFile)
{
    std::string text;
    // Converters write progress lines without end; the tail is all that is wanted.
    constexpr std::size_t kMaxLog = 16 * 1024 * 1024;
    if (!platform::ReadRegularFile(logFile, text, kMaxLog))
        return {};
    std::string last;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = platform::Trim(std::string_view(text).substr(start, end - start));
        if (!line.empty())
            last = std::move(line);
        start = end + 1;
    }
    return last;
}

// Stops a program that is still running: asked first, then forced.
void StopChild(platform::ChildProcess& child, std::chrono::milliseconds grace)
{
    if (child.TryWait())
        return;
    child.Kill(SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    while (!child.TryWait()) {
        if (std::chrono::steady_clock::now() >= until) {
            child.Kill(SIGKILL);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child.Wait();
}

} // namespace

bool TAlbarixCommandLineFile::RunCommand(TAlbarixExporterThread& worker, std::string& error)
{
    const std::string logFile = tmp + ".log";
    // A work file left from an earlier run must not pass for this run's output.
    UniDeleteFile(tmp);
    platform::SpawnOptions options;
    options.stdoutMode = platform::StreamMode::Null;
    options.stderrMode = platform::StreamMode::File;
    options.stderrFile = logFile;
    platform::ChildProcess child;
    if (!child.Start(command, options, &error)) {
        UniDeleteFile(logFile);
        return false;
    }

    // The work file's growth counts for the conversion's half of the estimate.
    const std::int64_t cap = estimatedSize / 2;
    std::int64_t counted = 0;
    const auto count = [&] {
        const std::int64_t size = std::min(UniFileSize(tmp), cap);
        if (size != counted)
            worker.ReportProgress(size - counted);
        counted = size;
    };
    std::optional<int> status;
    for (;;) {
        status = child.TryWait();
        if (status || worker.ShouldStop())
            break;
        worker.SleepUnlessStopped(worker.Limits.commandStep);
        count();
    }
    count();
    StopChild(child, worker.Limits.commandKillGrace);
    estimatedSize = std::max<std::int64_t>(estimatedSize - counted, 0);

    bool ok = false;
    if (!status)
        error.clear(); // stopped: the run was cancelled or another worker failed
    else if (*status != 0)
        error = "exit status " + std::to_string(*status);
    else if (!UniFileExists(tmp))
        error = "no output file";
    else
        ok = true;
    if (!ok && status) {
        const std::string line = LastErrorLine(logFile);
        if (!line.empty())
            error += ": " + line;
    }
    UniDeleteFile(logFile);
    return ok;
}

void TAlbarixCommandLineFile::publish(TAlbarixExporterThread& worker)
{
    std::string error;
    if (!RunCommand(worker, error)) {
        // Nothing partial is uploaded: the work file goes, and the failure ends the target.
        UniDeleteFile(tmp);
        if (!error.empty() && !worker.ShouldStop())
            worker.Exporter->NPFail("Error converting file : " + dst + " (" + error + ")", 0);
        return;
    }
    auto upload = std::make_unique<TAlbarixExporterFile>();
    upload->srcFileName = tmp;
    upload->dstFileName = dstPath.empty() ? dst : dstPath + "/" + dst;
    upload->deleteSrcFile = true;
    upload->estimatedSize = estimatedSize;
    upload->checker = checker;
    if (checker)
        checker->Check(upload->dstFileName);
    worker.Exporter->NPAddObject(std::move(upload), false);
    estimatedSize = 0;
}
