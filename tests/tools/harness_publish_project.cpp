// `publish PROJECT [--preview] [--runs N]`: opens a project and publishes it as the program's
// Publish command does (or previews it), N times in a row in one session, with the data folder
// beside the harness as the program folder. Prints, one per line:
//   hosting ftp host: HOST     the hosting service's FTP host taken at start-up
//   run I                      before run I
//   log: TEXT                  every record the run logs, in order
//   progress: P%               whenever the whole percentage grows
//   error: TEXT (code C)       every error the run reports
//   address: URL               the published address (a preview: the folder it wrote into)
//   run I: succeeded | failed
// Exits 1 when the last run failed, 2 on bad arguments or a project that does not open.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "AlbumKindTypes.h"
#include "File.h"
#include "HostingService.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_Kivo_Server.h"
#include "U_LogComponent.h"
#include "XdgFolders.h"
#include "harness.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: albarix-harness publish PROJECT [--preview] [--runs N]\n");
    return 2;
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// The lines of one run, from whichever thread raises the events.
class RunPrinter {
public:
    void Progress(float value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int percent = static_cast<int>(value * 100.0f + 0.5f);
        if (percent > lastPercent_) {
            lastPercent_ = percent;
            std::printf("progress: %d%%\n", percent);
        }
    }
    void Error(const std::string& text, int code)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::printf("error: %s (code %d)\n", OneLine(text).c_str(), code);
    }
    void Success(const std::string& url)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        succeeded_ = true;
        std::printf("address: %s\n", OneLine(url).c_str());
    }
    void Log(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::printf("log: %s\n", OneLine(text).c_str());
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lastPercent_ = -1;
        succeeded_ = false;
    }
    bool Succeeded()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return succeeded_;
    }

private:
    std::mutex mutex_;
    int lastPercent_ = -1;
    bool succeeded_ = false;
};

// A preview raises no success: it succeeded when every target stored its preview state, which
// a target does only when its exporter succeeded and none of its files is still pending.
bool PreviewSucceeded(TKivo_Project& project)
{
    for (int i = 0; i < project.Count(); ++i)
        if (auto* target = dynamic_cast<TKivo_Server*>(project.Clip(i)))
            if (target->Checker()->LastExportStateList[0] != target->GetExportState())
                return false;
    return true;
}

} // namespace

int HarnessPublish(int argc, char** argv)
{
    if (argc < 1)
        return Usage();
    bool preview = false;
    int runs = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--preview") == 0)
            preview = true;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || n < 1 || n > 100)
                return Usage();
            runs = static_cast<int>(n);
        } else
            return Usage();
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (FindNodeInfo("Album") == nullptr)
        publishing::RegisterAlbumKinds();

    RunPrinter printer;
    auto log = std::make_unique<Tlog>();
    SetProgramLogFiles(*log);
    log->SetOnLogAdded([&printer](TCustomLog&, const TLogRecord& record) {
        if (record.Kind != LK_DECORATION)
            printer.Log(record.localised);
    });
    log->Loaded();

    std::printf("hosting ftp host: %s\n", HostingFtpHost.c_str());
    int result = 0;
    {
        TKivo_AlbarixEngine engine;
        TXMLParserInfo info;
        platform::FileResult loaded;
        TKivo_Project* project = engine.Load(argv[0], info, &loaded);
        if (project == nullptr) {
            std::fprintf(stderr, "albarix-harness publish: %s\n", OneLine(loaded.message).c_str());
            return 2;
        }
        engine.SetSoftwareFolder(platform::ParentFolder(platform::ExecutablePath()) + "/data");
        engine.SetVersion("harness");
        // As the Publish command does: the stored publish options decide the workers per
        // target and the hosting service's publication notice.
        if (TAlbarixData* data = AlbarixData()) {
            data->LoadReg();
            engine.SetSendEmail(data->PublishOption()->GetSendEmail());
            engine.SetNumberOfThread(data->PublishOption()->GetConnections());
        }
        // The program previews into "AlbarixTmp" beside its log folder.
        std::string logFolder = ProgramLogFolder();
        while (logFolder.size() > 1 && logFolder.back() == '/')
            logFolder.pop_back();
        const std::string previewFolder = platform::ParentFolder(logFolder) + "/AlbarixTmp";
        engine.SetPreviewFolder(previewFolder);
        engine.OnProgress = [&printer](float p) { printer.Progress(p); };
        engine.OnPreviewProgress = engine.OnProgress;
        engine.OnError = [&printer](const std::string& t, int c) { printer.Error(t, c); };
        engine.OnSuccess = [&printer](const std::string& url) { printer.Success(url); };
        for (int run = 1; run <= runs; ++run) {
            printer.Reset();
            std::printf("run %d\n", run);
            if (preview)
                engine.FTPExportPreview();
            else
                engine.FTPExport(false);
            engine.WaitForRun();
            bool succeeded = printer.Succeeded();
            if (preview) {
                succeeded = PreviewSucceeded(*project);
                if (succeeded)
                    std::printf("address: %s\n", previewFolder.c_str());
            }
            std::printf("run %d: %s\n", run, succeeded ? "succeeded" : "failed");
            result = succeeded ? 0 : 1;
        }
    }
    log.reset();
    return result;
}
