// The work queue of one publish target during one run, and the workers that empty it. The run
// thread queues files, in-memory files, remote deletes and conversion commands, each with the
// bytes it stands for and the export-state tracker of its node; NPStart then starts N workers
// that take items in order, do them, and report bytes, so progress is known from the start.
// The first failure that outlives its retries stops every worker and is reported once.
//
// TAlbarixExporter publishes to an FTP server (each worker holds one connection for the whole
// target); TAlbarixLocalExporter (U_AlbarixLocalExporter) writes into a local folder.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Format.h"
#include "RunText.h"
#include "U_Kivo_Node.h"
#include "U_TeskScaler.h"

class TKivo_Checker;
class TKivo_PhotoBoxList;
namespace platform {
class ChildProcess;
}
class TAlbarixExporter;
class TAlbarixExporterThread;

// The events of a publication run, shared by the engine, the run thread, exporters and workers.
using TZarnProgressEvent = std::function<void(float progress)>; // fraction done, 0 to 1
using TZarnSuccessEvent = std::function<void(const std::string& url)>;
using TSuccessEvent = TZarnSuccessEvent;
// Code -1 for a connection failure, else the FTP reply code (0 for a local failure).
using TZarnErrorEvent = std::function<void(const std::string& error, int code)>;
using TZarnYNEvent = std::function<bool(const std::string& question)>;
// Something the user should know of a run that still succeeds (pictures skipped, an album left
// unprotected).
using TZarnWarningEvent = std::function<void(const std::string& warning)>;
using TZarnLogEvent = std::function<void(const std::string& log)>;
using TZarnIsTerminatedEvent = std::function<bool()>; // true when the run must stop
using TZarnThreadProgressEvent = std::function<void(int index, std::int64_t progress)>;

namespace publishing {

// Waits and time limits of the upload machinery; tests lower them.
struct Limits {
    // How often a running conversion command is looked at.
    std::chrono::milliseconds commandStep { 1000 };
    // How long a conversion command gets to end after it was told to stop.
    std::chrono::milliseconds commandKillGrace { 2000 };
    // An idle worker asks IsTerminated at least this often while it waits for work.
    std::chrono::milliseconds idleCheck { 100 };
    // At most one progress event per interval (the last value is always sent).
    std::chrono::milliseconds progressInterval { 50 };
    // FTP: connecting, waiting for a server reply, and a transfer slower than lowSpeedBytes a
    // second for lowSpeedTime. No limit on a whole transfer: videos are large.
    std::chrono::milliseconds connectTimeout { 30000 };
    std::chrono::milliseconds replyTimeout { 60000 };
    long lowSpeedBytes = 1;
    std::chrono::seconds lowSpeedTime { 60 };
    // Pause between two attempts of a remote operation.
    std::chrono::milliseconds retryDelay { 500 };
};

// One FTP connection (a libcurl easy handle kept for the whole target, so its connection is
// reused); used by one thread at a time.
class FtpSession;
struct FtpSessionDeleter {
    void operator()(FtpSession* session) const;
};
using FtpSessionPtr = std::unique_ptr<FtpSession, FtpSessionDeleter>;

// True when a path holds a ".." component ("/" and "\" both separate).
bool HasParentComponent(std::string_view path);

// Whether a failed system call's error cannot heal by trying again soon: a read-only file
// system, no permission, no space, a file standing where a folder must be.
bool LastingSystemError(int error);

// Stops a program that is still running: asked first (SIGTERM), forced (SIGKILL) after
// `grace`; waits for its end either way.
void StopProcess(platform::ChildProcess& child, std::chrono::milliseconds grace);

} // namespace publishing

// ---- work items -----------------------------------------------------------------------------

// One unit of work. `estimatedSize` is what the item still stands for in the progress: an item
// that succeeded has reported its bytes and set it to 0; whatever is left is reported when the
// item is dropped, so the queue's total is always reached.
class TAlbarixExporterObject {
public:
    virtual ~TAlbarixExporterObject() = default;
    // Does the work on a worker thread; the item is locked to that worker meanwhile.
    virtual void publish(TAlbarixExporterThread& worker) { (void)worker; }
    // Frees what the item owns.
    virtual void releaseMem() { }

    std::int64_t estimatedSize = 0;
    bool locked = false; // guarded by the exporter's NPListMutex
    TKivo_Checker* checker = nullptr; // not owned; may be null
};

// A local file copied to a destination path.
class TAlbarixExporterFile : public TAlbarixExporterObject {
public:
    // A work file of an item that never ran (the run was cancelled or failed) goes too.
    ~TAlbarixExporterFile() override;
    void publish(TAlbarixExporterThread& worker) override;
    std::string srcFileName, dstFileName;
    bool deleteSrcFile = false; // the local file is deleted afterwards, whatever the outcome
};

// An in-memory file written to a destination path.
class TAlbarixExporterStream : public TAlbarixExporterObject {
public:
    void publish(TAlbarixExporterThread& worker) override;
    void releaseMem() override;
    std::string srcStream, dstFileName;
};

// A destination file removed.
class TAlbarixDeleterFile : public TAlbarixExporterObject {
public:
    void publish(TAlbarixExporterThread& worker) override;
    std::string srcFileName;
};

// A conversion program that writes `tmp`, which is then uploaded to dstPath/dst. Half the
// estimate goes to the conversion (the growth of `tmp`), the rest to the upload.
// A follow-up conversion may read the work file (`next`): the upload then waits for it and
// goes with the follow-up's own, so the work file is not deleted while it is read. The
// follow-up's estimate is part of this item's until it is queued.
class TAlbarixCommandLineFile : public TAlbarixExporterObject {
public:
    // Work files that were never handed to an upload are deleted.
    ~TAlbarixCommandLineFile() override;
    void publish(TAlbarixExporterThread& worker) override;
    // Runs the program; true when it ended with status 0 and left a work file that is not
    // empty. Its standard error goes to `tmp` + ".log", whose last line names a failure.
    bool RunCommand(TAlbarixExporterThread& worker, std::string& error);

    std::vector<std::string> command; // argv: the program and its arguments, never a shell line
    std::string tmp, dst, dstPath;
    std::unique_ptr<TAlbarixCommandLineFile> next; // queued once this one succeeded
    // Uploads of earlier conversions that wait for this one; queued with its own.
    std::vector<std::unique_ptr<TAlbarixExporterFile>> waiting;

private:
    // The part of estimatedSize that the follow-up and the waiting uploads stand for.
    std::int64_t HeldEstimate() const;
    bool FHandedOver = false; // the work file belongs to an upload item now
};

// ---- workers --------------------------------------------------------------------------------

// One worker of an exporter: an FTP connection of its own kept for the whole target. Made by
// NPStart, run on its own std::thread, joined by the exporter. The copies of the exporter's
// values are made before the thread starts and only read afterwards.
class TAlbarixExporterThread {
public:
    explicit TAlbarixExporterThread(TAlbarixExporter& exporter);
    virtual ~TAlbarixExporterThread();
    TAlbarixExporterThread(const TAlbarixExporterThread&) = delete;
    TAlbarixExporterThread& operator=(const TAlbarixExporterThread&) = delete;

    // The worker loop: take the first free item, do it, drop it, until the queue is done, the
    // worker is told to stop or the run is cancelled.
    void Execute();

    // True while the worker's connection stands.
    virtual bool IsConnected();
    // One connection attempt; false with ErrorMessage and ErrorCode (-1) set.
    virtual bool Connect();
    // Makes sure the folder chain exists below the login folder; false on any error.
    virtual bool ChangeDirTree(const std::string& dir);
    // One attempt to store the bytes at path; false with ErrorMessage and ErrorCode set.
    virtual bool PutStream(std::string_view stream, const std::string& path, std::int64_t estimate);
    // One attempt to remove the file at path (a missing file counts as removed).
    virtual bool DeleteRemote(const std::string& path);

    // Connects when needed, retrying; a lasting failure goes through the first-failure rule.
    bool Login();
    // ChangeDirTree with retries; false for an empty dir. A cause that cannot heal fails the
    // target (the first-failure rule) with the folder and the cause.
    bool MakeTree(const std::string& dir);
    // PutStream with retries; a lasting failure goes through the first-failure rule.
    bool ExportStream(
        std::string_view stream, const std::string& filename, std::int64_t estimatedSize);
    // DeleteRemote with retries; a lasting failure is not reported.
    bool DeleteFile(const std::string& filename);

    // Does the item; an exception it throws fails the target with its text.
    void PublishItem(TAlbarixExporterObject& item);
    // Bytes done (negative: taken back), to the exporter.
    void ReportProgress(std::int64_t bytes);
    // Transfer accounting of one attempt: the bytes sent so far are reported capped at the
    // estimate, taken back when the attempt fails, completed when it succeeds.
    void BeginTransfer(std::int64_t estimate);
    void DoWork(std::int64_t count);
    void EndTransfer(bool succeeded);

    // Tells the worker to stop at its next check; any thread.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // True when this worker or the whole run must stop.
    bool ShouldStop() const;
    // Waits up to `duration`, returning early (true) when the worker must stop.
    bool SleepUnlessStopped(std::chrono::milliseconds duration) const;

    // Starts the thread; called once by NPStart.
    void Start();
    void Join();

    TAlbarixExporter* Exporter;
    int Index = 0;
    std::int64_t FDataSizePublished = 0;
    std::int64_t FPublished = 0; // bytes of the current upload already reported
    std::int64_t FEstimated = 0; // estimate of the current upload
    publishing::RunText ErrorMessage;
    int ErrorCode = 0;
    // The last failed attempt's cause cannot heal by trying again (a read-only file system,
    // no permission, no space): the operation is not retried.
    bool ErrorLasting = false;
    // Copies of the exporter's values.
    std::string Folder, Host, Passwd, User;
    int Port = 21;
    bool PassiveMode = true;
    int RetryCount = 10;
    publishing::Limits Limits;
    TZarnErrorEvent FOnError;
    TZarnThreadProgressEvent FOnProgress;
    std::string CurrentFTPFolder;

protected:
    // Per-thread set-up and tear-down of the connection, on the worker's own thread.
    virtual void CreateClient();
    virtual void FreeClient();

private:
    publishing::FtpSessionPtr FFTP; // the worker's own connection, worker thread only
    std::atomic<bool> FTerminated { false };
    std::thread FThread;
};

// ---- the exporter ---------------------------------------------------------------------------

class TAlbarixExporter {
public:
    TAlbarixExporter();
    virtual ~TAlbarixExporter();
    TAlbarixExporter(const TAlbarixExporter&) = delete;
    TAlbarixExporter& operator=(const TAlbarixExporter&) = delete;

    // The exporter's own connection, used by MakeDir.
    virtual bool Connect();
    virtual void Disconnect();
    // Removes one file inside the current Folder at once.
    virtual bool DeleteFile(const std::string& filename);
    // Makes sure the folder dir exists inside the current Folder.
    virtual bool MakeDir(const std::string& dir);
    // Moves Folder down into dir; no remote command is sent.
    virtual bool ChangeDir(const std::string& dir);
    // Moves Folder up one level.
    virtual bool ChangeDirUp();
    // Starts the workers (see the class comment); a second call does nothing.
    virtual void NPStart(int numberOfThreads);

    // Queuing, on the run thread (and on workers for an item's products). A destination is
    // Folder + "/" + name, or the name alone with an empty Folder; it is recorded in the
    // tracker. A destination with a ".." component is refused and fails the target.
    void NPPublishFile(const std::string& srcFileName, const std::string& dstFileName,
        TKivo_Checker* Checker, std::int64_t estimate = -1, bool DeleteSrcFile = false);
    void NPPublishStream(std::string srcStream, const std::string& dstFileName,
        TKivo_Checker* Checker, bool insertAtBegining = false, std::int64_t estimate = -1);
    // The same to dstPath + "/" + dstFileName; Folder is not used.
    void NPPublishStream(std::string srcStream, const std::string& dstPath,
        const std::string& dstFileName, TKivo_Checker* Checker, bool insertAtBegining,
        std::int64_t estimate);
    // A conversion: command (argv) writes tmpFileName, then that is uploaded as dstFileName
    // into the current Folder.
    void NPPublishVideo(const TKivo_Node* video, TKivo_Checker* Checker,
        std::vector<std::string> command, const std::string& tmpFileName,
        const std::string& dstFileName, std::int64_t estimatedSize);
    // The same, with a second conversion (`followUp`: argv, its work file, its destination
    // name in the same Folder, its estimate) that reads the first one's work file once it is
    // made; both files are uploaded after it, or neither when one of them fails.
    struct VideoFollowUp {
        std::vector<std::string> command;
        std::string tmpFileName, dstFileName;
        std::int64_t estimatedSize = 0;
    };
    void NPPublishVideo(const TKivo_Node* video, TKivo_Checker* Checker,
        std::vector<std::string> command, const std::string& tmpFileName,
        const std::string& dstFileName, std::int64_t estimatedSize, VideoFollowUp followUp);
    void NPDeleteFile(const std::string& filename, TKivo_Checker* Checker);
    // A picture to process (U_AlbarixExporterPhoto): a clone of the photo is fitted into
    // Width x Height and written to dstFileName, with a thumbWidth x thumbHeight thumbnail to
    // thumbFileName when either is above 0. Both destinations take the Folder prefix and are
    // recorded; an estimate below 0 becomes the picture file's size / 100. A picture queued
    // right after another of the same photo and tracker joins that item, so the picture is
    // decoded once for every output.
    void NPPublishPhoto(const TKivo_PhotoBoxList& photo, TKivo_Checker* Checker, int Width,
        int Height, const std::string& dstFileName, int thumbWidth, int thumbHeight,
        const std::string& thumbFileName, int quality, std::int64_t estimate);
    void NPPublishPhoto(const TKivo_PhotoBoxList& photo, TKivo_Checker* Checker, int Width,
        int Height, const std::string& dstFileName, int quality, std::int64_t estimate);
    // Adds a made item as it stands (front or back), under the lock; the caller records it.
    void NPAddObject(std::unique_ptr<TAlbarixExporterObject> item, bool insertAtBegining);

    // The worker's take: the first item not yet locked, now locked; null when there is none.
    TAlbarixExporterObject* NPLockObjectToExtract();
    // Removes the item from the queue, releases and frees it.
    void NPExtractObject(TAlbarixExporterObject* item);
    // Bytes reported by a worker (negative: taken back).
    void NPThreadProgress(int index, std::int64_t bytes);
    // The first-failure rule: the first lasting failure of an uncancelled run stops every
    // worker, clears Success and raises OnError once.
    void NPFail(const publishing::RunText& text, int code);
    // A failure found while queuing, before the workers start: the target fails (once, as
    // NPFail reports it) and NPStart keeps it failed.
    void NPRefuse(const publishing::RunText& text);

    // A picture that could not be read (damaged, not a picture, gone): nothing of it was sent
    // and its destinations stay pending, so it is tried again next time; the run names it in
    // its closing warning. Any thread.
    void NPPictureSkipped(const std::string& fileName);
    // Something the user should know although the target succeeds: logged as a warning now
    // and handed on at the run's end, both in the language in force (`fmt` is an in-code
    // text, formatted with `args`). Any thread.
    void NPWarn(std::string_view fmt, std::initializer_list<platform::TVarRec> args);
    // What the two above collected, in order, each once; read after the workers ended.
    std::vector<std::string> SkippedPictures();
    std::vector<std::string> Warnings();

    int GetNPNumberOfThreadRunning();
    std::int64_t GetNPDataSize();
    bool isPublished();
    // True when the node takes part in this run: no Root, the Root itself, below or above it.
    bool isUpdatable(const TKivo_Node* Node) const;
    // Blocks the calling (run) thread until every worker has ended; no polling.
    void WaitForWorkers();
    // Tells every worker to stop and joins them; the destructor does it too.
    void StopWorkers();

    bool Success();
    bool IsTerminated() const;

    // Properties.
    TKivo_Node* Root = nullptr;
    std::string Version;
    std::string Host;
    int Port = 21;
    std::string User = "anonymous";
    std::string Passwd;
    std::string Folder;
    std::string SoftwareFolder;
    int RetryCount = 10;
    bool PassiveMode = true;
    std::string IndexExt;
    bool Preview = false;
    // The scaler of published pictures and their thumbnails (the options' choice).
    EScaler Interpolation = SCALER_TESK_LANCZOS;
    publishing::Limits Limits;
    const std::string& GetErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const std::string& value) { FErrorMessage = value; }

    // Events, copied from the run thread before NPStart.
    TZarnErrorEvent FOnConnectionError;
    TZarnErrorEvent FOnError;
    TZarnYNEvent FOnYN;
    TZarnProgressEvent FOnProgress;
    TZarnIsTerminatedEvent FIsTerminated;

protected:
    // The worker kind this exporter runs.
    virtual std::unique_ptr<TAlbarixExporterThread> CreateWorker();
    // Folder + "/" + name, or the name alone with an empty Folder.
    std::string DestinationPath(const std::string& dstPath, const std::string& name) const;
    // Refuses a destination with a ".." component: fails the target once; false then.
    bool AcceptDestination(const std::string& path);
    // Queues an item whose destination was accepted, recording `recorded` in its tracker.
    void Enqueue(std::unique_ptr<TAlbarixExporterObject> item, const std::string& destination,
        const std::string& recorded, bool insertAtBegining);

private:
    friend class TAlbarixExporterThread;
    friend class TAlbarixCommandLineFile;
    // Sends the progress value when the interval has passed, or always with `force`.
    void SendProgress(bool force);
    void WorkerEnded(TAlbarixExporterThread* worker);
    // Waits for work or a reason to stop; false when the worker should end.
    bool WaitForWork(TAlbarixExporterThread& worker);

    // Guards NPList, NPFNumberOfThreadRunning, NPFDataSize, NPFDataSizePublished, NPFSuccess
    // and FRefused; taken by the run thread and every worker. Re-entrant.
    TKivo_Mutex NPListMutex;
    std::condition_variable_any FChanged; // signalled under NPListMutex on every change above
    std::list<std::unique_ptr<TAlbarixExporterObject>> NPList;
    std::vector<TAlbarixExporterThread*> NPFNumberOfThreadRunning;
    std::int64_t NPFDataSize = 0;
    std::int64_t NPFDataSizePublished = 0;
    bool NPFSuccess = true;
    bool FRefused = false; // a destination was refused while queuing
    std::vector<std::string> FSkipped; // guarded by NPListMutex
    std::vector<std::string> FWarnings; // guarded by NPListMutex

    // Every worker made by NPStart, joined by StopWorkers; run thread only.
    std::vector<std::unique_ptr<TAlbarixExporterThread>> FWorkers;
    bool FStarted = false;

    // Serialises progress events; taken before NPListMutex, never inside it.
    std::mutex FProgressMutex;
    std::chrono::steady_clock::time_point FLastProgressTime {};
    float FLastProgress = -1; // guarded by FProgressMutex

    std::string FErrorMessage;

protected:
    publishing::FtpSessionPtr FFTP; // the exporter's own connection, run thread only
};

namespace publishing {

// Puts the exporter's current folder back as it stood when the guard was made. A node goes down
// into its folder and back up, but a folder name holding "/" or "\" is several levels deep, so
// going up one level would leave the nodes after it in the wrong folder.
class FolderGuard {
public:
    explicit FolderGuard(TAlbarixExporter& exporter)
        : FExporter(exporter)
        , FSaved(exporter.Folder)
    {
    }
    ~FolderGuard() { FExporter.Folder = FSaved; }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

private:
    TAlbarixExporter& FExporter;
    std::string FSaved;
};

} // namespace publishing
