// `publish PROJECT [--preview] [--runs N] [--preview-at I]... [--set I NODE FIELD VALUE]...`:
// opens a project and publishes it as the program's Publish command does (or previews it), N
// times in a row in one session, with the data folder beside the harness as the program folder.
// Run I is a preview with --preview-at I; --set changes, before run I, the field FIELD of the
// first node named NODE to VALUE (written as the project file writes it), as an edit in the
// window between two runs would. Prints, one per line:
//   hosting ftp host: HOST     the hosting service's FTP host taken at start-up
//   run I                      before run I
//   log: TEXT                  every record the run logs, in order
//   progress: P%               whenever the whole percentage grows
//   error: TEXT (code C)       every error the run reports
//   warning: TEXT              every warning a publication ends with (it may still succeed)
//   address: URL               the published address (a preview: the folder it wrote into)
//   run I: succeeded | failed
// Exits 1 when the last run failed, 2 on bad arguments or a project that does not open.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "AlbumKindTypes.h"
#include "File.h"
#include "HostingService.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_Kivo_Server.h"
#include "U_Kivo_Xml.h"
#include "U_LogComponent.h"
#include "XdgFolders.h"
#include "harness.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
        "usage: albarix-harness publish PROJECT [--preview] [--runs N] [--preview-at I]... "
        "[--set I NODE FIELD VALUE]...\n");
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
    void Warning(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::printf("warning: %s\n", OneLine(text).c_str());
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

// A field change made before one run.
struct FieldChange {
    int run = 0;
    std::string node, field, value;
};

// The run number of an option; false when it is not one of 1 to 100.
bool ReadRun(const char* text, int& run)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || n < 1 || n > 100)
        return false;
    run = static_cast<int>(n);
    return true;
}

// Sets the field of the first node of that name in the project; false, with a message on
// standard error, when there is no such node or field or the value does not read.
bool ApplyChange(TKivo_Project& project, const FieldChange& change)
{
    for (int i = 0; TKivo_Node* node = project.Getn(i); ++i) {
        if (node->Name() != change.node)
            continue;
        TField* field = node->GetField(change.field);
        if (field == nullptr)
            break;
        TKivo_XmlElem elem(change.field);
        elem.AddProp("Value", change.value);
        try {
            field->Assign(elem);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "albarix-harness publish: %s\n", e.what());
            return false;
        }
        return true;
    }
    std::fprintf(stderr, "albarix-harness publish: no node \"%s\" with a field \"%s\"\n",
        change.node.c_str(), change.field.c_str());
    return false;
}

} // namespace

int HarnessPublish(int argc, char** argv)
{
    if (argc < 1)
        return Usage();
    bool previewAll = false;
    int runs = 1;
    std::set<int> previewAt;
    std::vector<FieldChange> changes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--preview") == 0)
            previewAll = true;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            if (!ReadRun(argv[++i], runs))
                return Usage();
        } else if (std::strcmp(argv[i], "--preview-at") == 0 && i + 1 < argc) {
            int run = 0;
            if (!ReadRun(argv[++i], run))
                return Usage();
            previewAt.insert(run);
        } else if (std::strcmp(argv[i], "--set") == 0 && i + 4 < argc) {
            FieldChange change;
            if (!ReadRun(argv[i + 1], change.run))
                return Usage();
            change.node = argv[i + 2];
            change.field = argv[i + 3];
            change.value = argv[i + 4];
            changes.push_back(std::move(change));
            i += 4;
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
        engine.OnWarning = [&printer](const std::string& text) { printer.Warning(text); };
        for (int run = 1; run <= runs; ++run) {
            for (const FieldChange& change : changes)
                if (change.run == run && !ApplyChange(*project, change))
                    return 2;
            const bool preview = previewAll || previewAt.count(run) > 0;
            printer.Reset();
            std::printf("run %d\n", run);
            if (preview)
                engine.FTPExportPreview();
            else
                engine.FTPExport(false);
            engine.WaitForRun();
            bool succeeded = printer.Succeeded();
            if (preview) {
                // A preview raises no success: the run says how it ended.
                succeeded = engine.Thread() != nullptr && engine.Thread()->Succeeded();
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
