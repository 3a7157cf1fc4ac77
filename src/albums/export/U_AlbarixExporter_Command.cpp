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

} // namespace

void publishing::StopProcess(platform::ChildProcess& child, std::chrono::milliseconds grace)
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
    std::string reason;
    if (!child.Start(command, options, &reason)) {
        error = "the program cannot be run, it is missing or not executable: " + reason;
        UniDeleteFile(logFile);
        return false;
    }

    // The work file's growth counts for the conversion's half of its own estimate.
    const std::int64_t held = HeldEstimate();
    const std::int64_t cap = (estimatedSize - held) / 2;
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
    publishing::StopProcess(child, worker.Limits.commandKillGrace);
    estimatedSize = std::max<std::int64_t>(estimatedSize - counted, held);

    bool ok = false;
    if (!status)
        error.clear(); // stopped: the run was cancelled or another worker failed
    else if (*status != 0)
        error = "exit status " + std::to_string(*status);
    else if (!UniFileExists(tmp))
        error = "no output file";
    else if (UniFileSize(tmp) <= 0)
        error = "empty output file";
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

TAlbarixCommandLineFile::~TAlbarixCommandLineFile()
{
    if (!FHandedOver)
        UniDeleteFile(tmp);
}

std::int64_t TAlbarixCommandLineFile::HeldEstimate() const
{
    std::int64_t held = next ? next->estimatedSize : 0;
    for (const auto& upload : waiting)
        held += upload->estimatedSize;
    return held;
}

void TAlbarixCommandLineFile::publish(TAlbarixExporterThread& worker)
{
    std::string error;
    if (!RunCommand(worker, error)) {
        // Nothing partial is uploaded: the work files go (the waiting uploads' with them when
        // this item is freed), and the failure ends the target.
        UniDeleteFile(tmp);
        if (!error.empty() && !worker.ShouldStop())
            worker.Exporter->NPFail({ "Error converting file : %s (%s)", { dst, error } }, 0);
        return;
    }
    auto upload = std::make_unique<TAlbarixExporterFile>();
    upload->srcFileName = tmp;
    upload->dstFileName = dstPath.empty() ? dst : dstPath + "/" + dst;
    upload->deleteSrcFile = true;
    upload->estimatedSize = estimatedSize - HeldEstimate();
    upload->checker = checker;
    FHandedOver = true;
    waiting.push_back(std::move(upload));
    if (next) {
        // The follow-up reads this work file: every upload waits until it is done.
        next->estimatedSize = estimatedSize;
        next->waiting = std::move(waiting);
        worker.Exporter->NPAddObject(std::move(next), true);
    } else {
        for (auto& item : waiting) {
            if (item->checker)
                item->checker->Check(item->dstFileName);
            worker.Exporter->NPAddObject(std::move(item), false);
        }
    }
    waiting.clear();
    estimatedSize = 0;
}
