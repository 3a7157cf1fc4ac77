// The program's engine: the managed engine (every project edit an undoable command) with what
// publishing needs. It starts a publication or a preview run on a run thread of its own,
// relays the run's events, keeps the album templates found on disk, sorts a photo grid, finds
// an album by name, lists the files of a folder, and keeps the project's modified flag in the
// project's properties node.
//
// A run publishes every publish target of the bound project in turn: one exporter per target,
// filled by the target and its albums, its workers started and waited for, the export states
// stored when the target succeeded; at the end the published address of the last target is
// reported and, for the hosting service, the service is notified.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "U_AlbarixExporter.h"
#include "U_Bitmap32.h"
#include "U_Kivo_ManagedEngine.h"

class TKivo_AlbarixEngine;
class TKivo_BoxList;
class TKivo_Server;

// One album template found on disk: a folder holding a template file. Named after its folder.
class TKivo_AlbarixTemplate : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_AlbarixTemplate";
    const char* ClassName() const override { return kClassName; }
    std::string GetNodeType() const override { return "AlbarixTemplate"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // The node part, file name, folder, type and picture: a copy lists where its source does.
    void Assign(const TKivo_AlbarixTemplate& source);

    std::string FileName() const { return FFileName; }
    void SetFileName(const std::string& value) { FFileName = value; }
    std::string PathName() const { return FPathName; }
    // Stores the folder and loads its "preview.jpg" (else its parent's) as Thumb; without one
    // Thumb is empty. Never fails.
    void SetPathName(const std::string& value);
    // 0 album, 1 slide show, 2 video, 3 menu.
    int TemplateType() const { return FTemplateType; }
    void SetTemplateType(int value) { FTemplateType = value; }
    const TBitmap32& Thumb() const { return FThumb; }

private:
    std::string FFileName;
    std::string FPathName;
    int FTemplateType = 0;
    TBitmap32 FThumb;
};

// The templates, kept sorted by name (ASCII letters folded to one case); owns them.
class TKivo_AlbarixTemplateList : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_AlbarixTemplateList";
    const char* ClassName() const override { return kClassName; }
    std::string GetNodeType() const override { return "AlbarixTemplateList"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Takes a template (and only a template), placed before the first one whose name is not
    // less than its own, so that it goes before an equal name.
    bool Add(std::unique_ptr<TKivo_Node>& node) override;
    int GetChildCount() const override { return Count(); }
    TKivo_Node* GetChild(int index) const override { return GetTemplate(index); }

    void Clear() { FList.clear(); }
    // Clones of the source's templates in order, then the node part.
    void Assign(const TKivo_AlbarixTemplateList& source);
    int Count() const { return static_cast<int>(FList.size()); }
    // Nil outside the list.
    TKivo_AlbarixTemplate* GetTemplate(int index) const;
    // The first template whose folder is exactly `path`; -1 when none.
    int IndexOfPath(const std::string& path) const;

private:
    std::vector<std::unique_ptr<TKivo_AlbarixTemplate>> FList;
};

// The run thread of one publication or preview run. Made, filled and started by the engine on
// the main thread; its values are only read once it runs. It works on the live project while
// the program waits for it (the publish window is modal).
class TKivo_AlbarixEngineThread {
public:
    TKivo_AlbarixEngineThread() = default;
    // Tells a running thread to stop and joins it (OnTerminate is then not raised).
    ~TKivo_AlbarixEngineThread();
    TKivo_AlbarixEngineThread(const TKivo_AlbarixEngineThread&) = delete;
    TKivo_AlbarixEngineThread& operator=(const TKivo_AlbarixEngineThread&) = delete;

    // Starts the thread: Execute, then OnTerminate posted to the main thread, also after an
    // exception ended Execute.
    void Start();
    // Tells the run to stop: no further target is started, workers stop at their next check.
    void Terminate() { FTerminated = true; }
    // Polled by the run's exporters and workers; any thread.
    bool IsTerminated() const { return FTerminated.load(); }
    // True once OnTerminate has run on the main thread (or found nothing to run).
    bool TerminateHandled() const { return FHandled.load(); }
    // After the run: whether its last target succeeded (a preview raises no success of its own).
    bool Succeeded() const { return FSucceeded.load(); }
    void Join();
    // The run itself (see the file comment); run thread.
    void Execute();

    TKivo_Project* Project() const { return FProject; }
    void SetProject(TKivo_Project* value) { FProject = value; }

    // Copies of the engine's values, set before Start.
    TKivo_Project* FProject = nullptr; // not owned: the engine's bound project
    std::string FSoftwareFolder;
    std::string FVersion;
    TZarnErrorEvent FOnConnectionError;
    TZarnErrorEvent FOnError;
    TZarnYNEvent FOnYN;
    TZarnProgressEvent FOnProgress;
    TZarnSuccessEvent FOnSuccess;
    TZarnWarningEvent FOnWarning;
    bool FSendEmail = false;
    bool FPreview = false;
    std::string FPreviewFolder;
    int FNumberOfThread = 1;
    // Raised on the main thread after Execute has returned.
    std::function<void()> OnTerminate;

private:
    // Publishes one target; whether it succeeded. Nothing happens for a target off the run's
    // path (`tookPart` false then).
    bool PublishTarget(TKivo_Server& target, bool& tookPart);
    // The warnings of the run's targets, then one naming the pictures they skipped.
    void ReportWarnings();
    // The address the run reports for its last target.
    std::string SuccessAddress(const TKivo_Server& target) const;
    void Run();

    std::vector<std::string> FWarnings; // run thread only
    std::vector<std::string> FSkipped; // run thread only
    std::atomic<bool> FTerminated { false };
    std::atomic<bool> FHandled { false };
    std::atomic<bool> FSucceeded { false };
    std::thread FThread;
};

class TKivo_AlbarixEngine : public TKivo_ManagedEngine {
public:
    TKivo_AlbarixEngine();
    // Frees the templates, then stops a running run (see SetExporting).
    ~TKivo_AlbarixEngine() override;

    // Starts a publication run of the bound project (main thread). With `relative` the bound
    // node stays the root of the run (only what lies on its path is published); otherwise the
    // project is unbound from its node and published whole.
    void FTPExport(bool relative);
    // Starts a preview run into PreviewFolder: every target through a local exporter, the bound
    // node as root, no success, errors or questions raised.
    void FTPExportPreview();
    bool Exporting() const { return FExporting; }
    // False stops the run: terminates the run thread and waits for its end (handling calls
    // queued for the main thread meanwhile, the run's terminate event among them), then frees
    // it. True does nothing.
    void SetExporting(bool value);
    // For a caller with no main loop: waits for the current run to end, running the calls
    // queued for the main thread (the terminate event among them). Main thread.
    void WaitForRun();

    // Rebuilds the template list from the template folders inside `path`.
    void UpdateTemplateList(const std::string& path);
    // Adds the templates of one folder and its sub-folders; "SlideShow", "Video" and "Menu"
    // sub-folders give their templates types 1, 2 and 3, other sub-folders keep `type`.
    void ScanTemplateFolder(const std::string& folder, int type);

    // Each sorts the grid in its present direction as one undoable command (the views hear of
    // every picture that changed place through the project's OnMoveNode) and marks the project
    // modified; nil, or an album outside the bound project, does nothing.
    void SortByName(TKivo_BoxList* BoxList);
    void SortByDate(TKivo_BoxList* BoxList);
    void SortByRange(TKivo_BoxList* BoxList);
    void SortByType(TKivo_BoxList* BoxList);
    void SortBySize(TKivo_BoxList* BoxList);

    // The first photo album named exactly `AlbumName` among the children of the bound
    // project's first clip (with `recursive`, anywhere below it); nil when none.
    TKivo_Node* GetAlbum(const std::string& AlbumName, bool recursive) const;
    // Appends the full path of every regular file directly inside `path`, sorted by name;
    // nothing when the folder cannot be read.
    void GenFileList(const std::string& path, std::vector<std::string>& fl) const;

    // The bound project's properties node keeps the flag; false / nothing without one.
    void SetModified(bool value) override;
    bool GetModified() const override;

    // The run's terminate handlers (main thread).
    void ThreadTerminated();
    void PreviewThreadTerminated();

    std::string Version() const { return FVersion; }
    void SetVersion(const std::string& value) { FVersion = value; }
    std::string SoftwareFolder() const { return FSoftwareFolder; }
    void SetSoftwareFolder(const std::string& value) { FSoftwareFolder = value; }
    bool SendEmail() const { return FSendEmail; }
    void SetSendEmail(bool value) { FSendEmail = value; }
    int NumberOfThread() const { return FNumberOfThread; }
    void SetNumberOfThread(int value) { FNumberOfThread = value; }
    std::string PreviewFolder() const { return FPreviewFolder; }
    void SetPreviewFolder(const std::string& value) { FPreviewFolder = value; }
    TKivo_AlbarixTemplateList* Templates() const { return FTemplateList.get(); }
    int TemplateCount() const { return FTemplateList->Count(); }
    // The current or last run thread; nil before the first run and after a stop.
    TKivo_AlbarixEngineThread* Thread() const { return FThread.get(); }

    TSuccessEvent OnSuccess;
    // Raised on the run thread at the end of a publication, once per warning, before OnSuccess.
    TZarnWarningEvent OnWarning;
    TZarnErrorEvent OnError;
    TZarnErrorEvent OnConnectionError;
    TZarnYNEvent OnYN;
    TZarnProgressEvent OnProgress;
    std::function<void(TKivo_AlbarixEngine* Sender)> OnTerminate;
    TZarnProgressEvent OnPreviewProgress;
    std::function<void(TKivo_AlbarixEngine* Sender)> OnPreviewTerminate;

private:
    // A new run thread with the engine's common values; the previous one stopped and freed.
    TKivo_AlbarixEngineThread& NewThread();
    // Terminates, waits for and frees the run thread, if any.
    void StopThread();
    void SortBy(TKivo_BoxList* BoxList, TKivo_SORT_MODE mode);

    // Main thread only, all of them.
    bool FExporting = false;
    std::string FVersion;
    std::string FSoftwareFolder;
    std::unique_ptr<TKivo_AlbarixEngineThread> FThread;
    bool FSendEmail = false;
    int FNumberOfThread = 1;
    std::string FPreviewFolder;
    std::unique_ptr<TKivo_AlbarixTemplateList> FTemplateList;
};
