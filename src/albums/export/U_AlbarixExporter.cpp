/*
 * Publishes a queue of files, texts, command results and deletions to a target with several worker
 * threads. The NPPublish and NPDeleteFile calls fill the queue, and NPStart then fixes the total
 * size and starts the workers. Each worker locks an item, publishes it, removes it and reports its
 * bytes; an idle worker leaves once the published bytes reach the total. The queue, the running
 * list, the counters and the success flag are shared under NPListMutex, and FChanged wakes those
 * who wait on them. The first failure, reported through NPFail, stops all workers of the target.
 */
#include "U_AlbarixExporter.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "File.h"
#include "Format.h"
#include "U_ImageLoader.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Localise.h"
#include "U_Log.h"
#include "U_UniFile.h"

// Looks at whole components between "/" or "\", so "a/../b" is caught while "a..b" passes.
bool publishing::HasParentComponent(std::string_view path)
{
    size_t start = 0;
    // The bound includes path.size(), so the empty piece after a final separator, or an empty
    // path, is examined once and the loop then ends.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// Picks out errors that waiting a moment does not cure, such as a read-only file system, missing
// permission or a full disk. Codes not listed count as passing ones.
bool publishing::LastingSystemError(int error)
{
    switch (error) {
    case EROFS:
    case EACCES:
    case EPERM:
    case ENOSPC:
    case EDQUOT:
    case ENOTDIR:
    case EEXIST:
        return true;
    default:
        return false;
    }
}

// ---- the exporter ---------------------------------------------------------------------------

TAlbarixExporter::TAlbarixExporter()
    : NPListMutex("NPList")
{
}

std::unique_ptr<TAlbarixExporterThread> TAlbarixExporter::CreateWorker()
{
    return std::make_unique<TAlbarixExporterThread>(*this);
}

std::string TAlbarixExporter::DestinationPath(
    const std::string& dstPath, const std::string& name) const
{
    // An empty folder adds no separator: "" and "a.jpg" give "a.jpg", not "/a.jpg".
    return dstPath.empty() ? name : dstPath + "/" + name;
}

bool TAlbarixExporter::AcceptDestination(const std::string& path)
{
    if (publishing::HasParentComponent(path)) {
        NPRefuse({ "Invalid destination path : '%s'", { path } });
        return false;
    }
    return true;
}

// Every refusal is logged, but only the first is kept in FErrorMessage and handed to FOnError.
// Unlike NPFail this does not stop the workers. FRefused outlasts the start of the run, so a
// refusal made while the queue is being filled still makes the target fail.
void TAlbarixExporter::NPRefuse(const publishing::RunText& text)
{
    const std::string shown = text.Shown();
    bool first = false;
    {
        std::lock_guard<TKivo_Mutex> lock(NPListMutex);
        first = !FRefused && NPFSuccess;
        FRefused = true;
        NPFSuccess = false;
        if (first)
            FErrorMessage = shown;
    }
    text.Log(LK_ERROR);
    // The handler runs after the lock is released, so a slow one does not hold up the workers.
    if (first && FOnError && !IsTerminated())
        FOnError(shown, 0);
}

namespace {

// Keeps the order of first appearance. The caller has to hold NPListMutex, since the lists passed
// in are shared.
void AddOnce(std::vector<std::string>& list, const std::string& text)
{
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

} // namespace

void TAlbarixExporter::NPPictureSkipped(const std::string& fileName)
{
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    AddOnce(FSkipped, fileName);
}

void TAlbarixExporter::NPWarn(std::string_view fmt, std::initializer_list<platform::TVarRec> args)
{
    GlobalAddLogFmt(LK_WARNING, fmt, args);
    // The translated text is built before the lock is taken. Duplicates are judged on the filled
    // text, so the same warning about two files is kept twice.
    const std::string text = platform::Format(Localise(fmt), args);
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    AddOnce(FWarnings, text);
}

std::vector<std::string> TAlbarixExporter::SkippedPictures()
{
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    return FSkipped;
}

std::vector<std::string> TAlbarixExporter::Warnings()
{
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    return FWarnings;
}

void TAlbarixExporter::NPAddObject(
    std::unique_ptr<TAlbarixExporterObject> item, bool insertAtBegining)
{
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    // NPLockObjectToExtract searches from the front, so an item put there is taken before the
    // unlocked ones already waiting.
    if (insertAtBegining)
        NPList.push_front(std::move(item));
    else
        NPList.push_back(std::move(item));
    FChanged.notify_all();
}

void TAlbarixExporter::Enqueue(std::unique_ptr<TAlbarixExporterObject> item,
    const std::string& destination, const std::string& recorded, bool insertAtBegining)
{
    // A refused item is freed on return; if it is a TAlbarixExporterFile with deleteSrcFile set,
    // its destructor then deletes the source file.
    if (!AcceptDestination(destination))
        return;
    // The tracker has to know the name before the item is queued: a worker may take the item at
    // once and call Uncheck for it.
    if (item->checker)
        item->checker->Check(recorded);
    NPAddObject(std::move(item), insertAtBegining);
}

void TAlbarixExporter::NPPublishFile(const std::string& srcFileName, const std::string& dstFileName,
    TKivo_Checker* Checker, std::int64_t estimate, bool DeleteSrcFile)
{
    auto item = std::make_unique<TAlbarixExporterFile>();
    item->srcFileName = srcFileName;
    item->dstFileName = DestinationPath(Folder, dstFileName);
    item->deleteSrcFile = DeleteSrcFile;
    // A negative estimate asks for the real file size; zero is taken as given.
    item->estimatedSize = estimate < 0 ? UniFileSize(srcFileName) : estimate;
    item->checker = Checker;
    // Copied first, because the order in which arguments are evaluated is not fixed and `item` may
    // be emptied before its field is read.
    const std::string destination = item->dstFileName;
    Enqueue(std::move(item), destination, destination, false);
}

void TAlbarixExporter::NPPublishStream(std::string srcStream, const std::string& dstFileName,
    TKivo_Checker* Checker, bool insertAtBegining, std::int64_t estimate)
{
    NPPublishStream(std::move(srcStream), Folder, dstFileName, Checker, insertAtBegining, estimate);
}

void TAlbarixExporter::NPPublishStream(std::string srcStream, const std::string& dstPath,
    const std::string& dstFileName, TKivo_Checker* Checker, bool insertAtBegining,
    std::int64_t estimate)
{
    auto item = std::make_unique<TAlbarixExporterStream>();
    item->dstFileName = DestinationPath(dstPath, dstFileName);
    // The size has to be read before the next line moves the text away.
    item->estimatedSize = estimate < 0 ? static_cast<std::int64_t>(srcStream.size()) : estimate;
    item->srcStream = std::move(srcStream);
    item->checker = Checker;
    const std::string destination = item->dstFileName;
    Enqueue(std::move(item), destination, destination, insertAtBegining);
}

void TAlbarixExporter::NPPublishVideo(const TKivo_Node* video, TKivo_Checker* Checker,
    std::vector<std::string> command, const std::string& tmpFileName,
    const std::string& dstFileName, std::int64_t estimatedSize)
{
    (void)video;
    auto item = std::make_unique<TAlbarixCommandLineFile>();
    item->command = std::move(command);
    item->tmp = tmpFileName;
    item->dst = dstFileName;
    item->dstPath = Folder;
    item->estimatedSize = estimatedSize;
    item->checker = Checker;
    // The tracker records the bare name; the upload that follows records the full path.
    Enqueue(std::move(item), DestinationPath(Folder, dstFileName), dstFileName, false);
}

void TAlbarixExporter::NPPublishVideo(const TKivo_Node* video, TKivo_Checker* Checker,
    std::vector<std::string> command, const std::string& tmpFileName,
    const std::string& dstFileName, std::int64_t estimatedSize, VideoFollowUp followUp)
{
    (void)video;
    // The follow-up's destination is tested before anything is queued, so a bad one refuses the
    // pair and not just its second half.
    if (!AcceptDestination(DestinationPath(Folder, followUp.dstFileName)))
        return;
    auto next = std::make_unique<TAlbarixCommandLineFile>();
    next->command = std::move(followUp.command);
    next->tmp = followUp.tmpFileName;
    next->dst = followUp.dstFileName;
    next->dstPath = Folder;
    next->estimatedSize = std::max<std::int64_t>(followUp.estimatedSize, 0);
    next->checker = Checker;
    auto item = std::make_unique<TAlbarixCommandLineFile>();
    item->command = std::move(command);
    item->tmp = tmpFileName;
    item->dst = dstFileName;
    item->dstPath = Folder;
    // The total is taken once, in NPStart, when the follow-up is not an item of the queue, so its
    // bytes are counted here. Estimates of 100 and 40 give this item 140; a negative estimate
    // counts as 0.
    item->estimatedSize = std::max<std::int64_t>(estimatedSize, 0) + next->estimatedSize;
    item->checker = Checker;
    item->next = std::move(next);
    Enqueue(std::move(item), DestinationPath(Folder, dstFileName), dstFileName, false);
}

void TAlbarixExporter::NPDeleteFile(const std::string& filename, TKivo_Checker* Checker)
{
    auto item = std::make_unique<TAlbarixDeleterFile>();
    // For a deletion, srcFileName holds the path on the target, not a local file.
    item->srcFileName = DestinationPath(Folder, filename);
    item->checker = Checker;
    const std::string destination = item->srcFileName;
    Enqueue(std::move(item), destination, destination, false);
}

bool TAlbarixExporter::ChangeDir(const std::string& dir)
{
    // Only the folder for later calls changes. Queued items already hold the folder they were
    // given, and nothing is created on the target here.
    Folder = DestinationPath(Folder, dir);
    return true;
}

bool TAlbarixExporter::ChangeDirUp()
{
    const std::string parent = UniExtractFileDir(UniExcludeTrailingBackslash(Folder));
    // The root becomes the empty folder, because DestinationPath would otherwise turn "/" and
    // "a.jpg" into "//a.jpg".
    Folder = parent == "/" ? std::string() : parent;
    return true;
}

bool TAlbarixExporter::isUpdatable(const TKivo_Node* Node) const
{
    return Root == nullptr || Node == Root || Root->isHerited(Node) || Root->isAncestor(Node);
}

int TAlbarixExporter::GetNPNumberOfThreadRunning()
{
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    return static_cast<int>(NPFNumberOfThreadRunning.size());
}

// Sums what is still queued, including items a worker has locked. Since finished items leave the
// queue, this is the full total only before the workers start.
std::int64_t TAlbarixExporter::GetNPDataSize()
{
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    std::int64_t total = 0;
    for (const auto& item : NPList)
        total += item->estimatedSize;
    return total;
}

bool TAlbarixExporter::isPublished()
{
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    return NPFDataSizePublished >= NPFDataSize;
}

bool TAlbarixExporter::Success()
{
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    return NPFSuccess;
}

bool TAlbarixExporter::IsTerminated() const
{
    return FIsTerminated && FIsTerminated();
}

// Works once; later calls return at once. The lock is held to the end, so the new threads wait at
// their first look into the queue until all of them have been started.
void TAlbarixExporter::NPStart(int numberOfThreads)
{
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    if (FStarted)
        return;
    FStarted = true;
    // GetNPDataSize locks NPListMutex again on the same thread, so that mutex has to be recursive.
    NPFDataSize = GetNPDataSize();
    NPFDataSizePublished = 0;
    // A destination refused while the queue was filled keeps the target failed from the start.
    NPFSuccess = !FRefused;
    for (int i = 0; i < numberOfThreads; ++i) {
        std::unique_ptr<TAlbarixExporterThread> worker = CreateWorker();
        worker->Index = static_cast<int>(NPFNumberOfThreadRunning.size());
        NPFNumberOfThreadRunning.push_back(worker.get());
        worker->Folder = Folder;
        worker->Host = Host;
        worker->PassiveMode = PassiveMode;
        worker->Passwd = Passwd;
        worker->Port = Port;
        worker->RetryCount = RetryCount;
        worker->User = User;
        worker->Limits = Limits;
        worker->FOnError = FOnError;
        // The callback holds a plain pointer to the exporter, which therefore has to outlive its
        // threads; StopWorkers joins them.
        worker->FOnProgress
            = [this](int index, std::int64_t bytes) { NPThreadProgress(index, bytes); };
        FWorkers.push_back(std::move(worker));
    }
    // Started only once every worker is listed: none can find the running list incomplete.
    for (auto& worker : FWorkers)
        worker->Start();
}

// The item stays in NPList, which goes on owning it, and the mark keeps other workers off it. The
// pointer is valid until NPExtractObject is called for it. Null means that the queue is empty or
// every item in it is taken, not that the work is over.
TAlbarixExporterObject* TAlbarixExporter::NPLockObjectToExtract()
{
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    for (auto& item : NPList)
        if (!item->locked) {
            item->locked = true;
            return item.get();
        }
    return nullptr;
}

void TAlbarixExporter::NPExtractObject(TAlbarixExporterObject* item)
{
    // Ownership moves here so that the item is released and destroyed outside the lock: its
    // destructor may delete a file, which would keep the other workers waiting.
    std::unique_ptr<TAlbarixExporterObject> owned;
    {
        std::lock_guard<TKivo_Mutex> lock(NPListMutex);
        auto it = std::find_if(NPList.begin(), NPList.end(),
            [item](const std::unique_ptr<TAlbarixExporterObject>& p) { return p.get() == item; });
        if (it == NPList.end())
            return;
        owned = std::move(*it);
        NPList.erase(it);
    }
    owned->releaseMem();
}

// False tells the worker to leave, true to look into the queue again. True does not promise that
// an item is there.
bool TAlbarixExporter::WaitForWork(TAlbarixExporterThread& worker)
{
    std::unique_lock<TKivo_Mutex> lock(NPListMutex);
    if (NPFDataSizePublished >= NPFDataSize)
        return false;
    // Looked up again under the lock that the wait releases, so an item queued since the worker's
    // last look is not missed.
    const bool free = std::any_of(NPList.begin(), NPList.end(),
        [](const std::unique_ptr<TAlbarixExporterObject>& p) { return !p->locked; });
    // The wait is limited because a stop that comes through the FIsTerminated callback does not
    // notify FChanged; the worker has to wake and ask for itself.
    if (!free && !worker.Terminated())
        FChanged.wait_for(lock, Limits.idleCheck);
    return true;
}

void TAlbarixExporter::NPThreadProgress(int index, std::int64_t bytes)
{
    (void)index;
    {
        std::lock_guard<TKivo_Mutex> lock(NPListMutex);
        // `bytes` is negative when EndTransfer takes back a failed attempt, so the sum can go
        // down.
        NPFDataSizePublished += bytes;
        FChanged.notify_all();
    }
    SendProgress(false);
}

void TAlbarixExporter::SendProgress(bool force)
{
    // Held across the callback, so that values go out one at a time and in the order they were
    // computed. It is taken before NPListMutex; calling this method with NPListMutex held would
    // reverse the order and could deadlock. The handler must not cause another SendProgress on its
    // own thread.
    std::lock_guard<std::mutex> progressLock(FProgressMutex);
    float value = 1;
    {
        std::lock_guard<TKivo_Mutex> lock(NPListMutex);
        // A queue that stands for no bytes at all is done from the start.
        if (NPFDataSize > 0)
            value = static_cast<float>(
                static_cast<double>(NPFDataSizePublished) / static_cast<double>(NPFDataSize));
    }
    if (value == FLastProgress || !FOnProgress)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Values that follow too quickly are dropped, except a forced one or one that has reached 1,
    // so the end of the work is not lost to the interval.
    if (!force && value < 1 && now - FLastProgressTime < Limits.progressInterval)
        return;
    FLastProgress = value;
    FLastProgressTime = now;
    FOnProgress(value);
}

// Stops every running worker, the caller's own included, since the first failure ends the target.
// Later failures and those after a stop by the user are not reported.
void TAlbarixExporter::NPFail(const publishing::RunText& text, int code)
{
    bool report = false;
    {
        std::lock_guard<TKivo_Mutex> lock(NPListMutex);
        // Read and cleared under one lock, so of two workers failing together only one reports.
        report = NPFSuccess && !IsTerminated();
        NPFSuccess = false;
        for (TAlbarixExporterThread* worker : NPFNumberOfThreadRunning)
            worker->Terminate();
        FChanged.notify_all();
    }
    if (report) {
        text.Log(LK_ERROR);
        if (FOnError)
            FOnError(text.Shown(), code);
    }
}

void TAlbarixExporter::WorkerEnded(TAlbarixExporterThread* worker)
{
    // Every worker sends the latest value before it leaves the list, so the last value is
    // out before the run thread's wait can end.
    SendProgress(true);
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    // Only the entry in the running list goes. The thread object stays in FWorkers, where
    // StopWorkers joins it.
    std::erase(NPFNumberOfThreadRunning, worker);
    FChanged.notify_all();
}

// Returns when the running list is empty. The threads may still be executing their last
// instructions then, so they have to be joined as well.
void TAlbarixExporter::WaitForWorkers()
{
    std::unique_lock<TKivo_Mutex> lock(NPListMutex);
    FChanged.wait(lock, [this] { return NPFNumberOfThreadRunning.empty(); });
}

void TAlbarixExporter::StopWorkers()
{
    {
        std::lock_guard<TKivo_Mutex> lock(NPListMutex);
        for (TAlbarixExporterThread* worker : NPFNumberOfThreadRunning)
            worker->Terminate();
        FChanged.notify_all();
    }
    // The lock has to be released before joining: each worker needs NPListMutex in WorkerEnded,
    // and holding it here would deadlock.
    for (auto& worker : FWorkers)
        worker->Join();
}

// ---- workers --------------------------------------------------------------------------------

TAlbarixExporterThread::TAlbarixExporterThread(TAlbarixExporter& exporter)
    : Exporter(&exporter)
{
}

void TAlbarixExporterThread::Start()
{
    FThread = std::thread([this] { Execute(); });
}

void TAlbarixExporterThread::Join()
{
    // After a join the thread is no longer joinable, so a second call does nothing.
    if (FThread.joinable())
        FThread.join();
}

void TAlbarixExporterThread::Terminate()
{
    // Only sets a flag. The worker notices it at its next ShouldStop, so a running transfer step
    // is not cut off from here.
    FTerminated = true;
}

bool TAlbarixExporterThread::ShouldStop() const
{
    return Terminated() || Exporter->IsTerminated();
}

// True means that the wait was cut short by a stop. It sleeps in slices of at most 20 ms, so even
// during a delay of several seconds a stop is noticed after about one slice.
bool TAlbarixExporterThread::SleepUnlessStopped(std::chrono::milliseconds duration) const
{
    const auto until = std::chrono::steady_clock::now() + duration;
    for (;;) {
        if (ShouldStop())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - now, std::chrono::milliseconds(20)));
    }
}

void TAlbarixExporterThread::Execute()
{
    ImagingThreadInit();
    FDataSizePublished = 0;
    CreateClient();
    for (;;) {
        TAlbarixExporterObject* item = Exporter->NPLockObjectToExtract();
        // A taken item that is not done stays in the queue; the exporter frees it.
        if (ShouldStop())
            break;
        if (item == nullptr) {
            if (!Exporter->WaitForWork(*this))
                break;
            continue;
        }
        PublishItem(*item);
        // Publishing sets estimatedSize to 0 when the transfer has already reported its bytes;
        // what is left was reported by nobody. It has to be read before NPExtractObject frees the
        // item.
        const std::int64_t remaining = item->estimatedSize;
        Exporter->NPExtractObject(item);
        // A skipped item still counts as done, so that the queue's total is reached; after a
        // failure the progress stays where the target stopped.
        if (remaining > 0 && Exporter->Success())
            ReportProgress(remaining);
    }
    FreeClient();
    ImagingThreadDone();
    Exporter->WorkerEnded(this);
}

void TAlbarixExporterThread::PublishItem(TAlbarixExporterObject& item)
{
    // An item that throws fails like an item that reports its failure: the first-failure rule
    // stops the target and reports the error once, and the worker ends as usual.
    try {
        // An exception that left the thread's function would end the whole program through
        // std::terminate.
        item.publish(*this);
    } catch (const std::exception& e) {
        Exporter->NPFail({ "Error publishing : %s", { e.what() } }, 0);
    } catch (...) {
        Exporter->NPFail("Error publishing : unknown error", 0);
    }
}

void TAlbarixExporterThread::ReportProgress(std::int64_t bytes)
{
    FDataSizePublished += bytes;
    if (FOnProgress)
        FOnProgress(Index, bytes);
}

void TAlbarixExporterThread::BeginTransfer(std::int64_t estimate)
{
    FPublished = 0;
    // A negative estimate becomes 0, and with 0 both DoWork and EndTransfer report nothing for
    // this transfer.
    FEstimated = std::max<std::int64_t>(estimate, 0);
}

// `count` is the running total of the attempt, not an increment, and is capped at the estimate.
// With an estimate of 100, counts of 40 and then 130 report 40 and 60.
void TAlbarixExporterThread::DoWork(std::int64_t count)
{
    if (FEstimated <= 0)
        return;
    const std::int64_t sent = std::max<std::int64_t>(std::min(count, FEstimated), 0);
    if (sent != FPublished)
        ReportProgress(sent - FPublished);
    FPublished = sent;
}

// Makes the reported bytes match the outcome. With an estimate of 100, a success after 90 reports
// the missing 10, and a failure after 40 reports -40, so a retry does not count the same bytes
// twice.
void TAlbarixExporterThread::EndTransfer(bool succeeded)
{
    if (FEstimated <= 0)
        return;
    if (succeeded) {
        if (FEstimated > FPublished)
            ReportProgress(FEstimated - FPublished);
    } else if (FPublished != 0) {
        ReportProgress(-FPublished); // the attempt's bytes are taken back
    }
    FPublished = 0;
    FEstimated = 0;
}

bool TAlbarixExporterThread::Login()
{
    ErrorMessage = {};
    if (IsConnected())
        return true;
    bool connected = Connect();
    // RetryCount counts the further attempts: 2 allows three connections in all. The exporter's
    // stop is tested here, and the worker's own flag inside SleepUnlessStopped.
    for (int retry = 0; !connected && !Exporter->IsTerminated() && retry < RetryCount; ++retry) {
        if (SleepUnlessStopped(Limits.retryDelay))
            break;
        connected = Connect();
    }
    if (connected) {
        GlobalAddLogFmt(LK_INFO, "Thread %d connected to %s", { Index, Host });
        return true;
    }
    Exporter->NPFail(ErrorMessage, -1);
    return false;
}

bool TAlbarixExporterThread::MakeTree(const std::string& dir)
{
    // A file at the top of the target has no folder to make; false is returned without reporting a
    // failure.
    if (dir.empty())
        return false;
    ErrorLasting = false;
    bool done = ChangeDirTree(dir);
    // A lasting error ends the retries at once and fails the target below. Other errors only
    // return false, and the transfer that follows then reports its own failure.
    for (int retry = 0; !done && !ErrorLasting && !ShouldStop() && retry < RetryCount; ++retry) {
        if (SleepUnlessStopped(Limits.retryDelay))
            break;
        done = ChangeDirTree(dir);
    }
    // Nothing can be written into a folder that cannot be made: the folder is the cause.
    if (!done && ErrorLasting)
        Exporter->NPFail(ErrorMessage, ErrorCode);
    return done;
}

bool TAlbarixExporterThread::ExportStream(
    std::string_view stream, const std::string& filename, std::int64_t estimatedSize)
{
    // Reset first, as a lasting error left by an earlier operation would suppress the retries of
    // this one.
    ErrorLasting = false;
    bool done = PutStream(stream, filename, estimatedSize);
    for (int retry = 0; !done && !ErrorLasting && !ShouldStop() && retry < RetryCount; ++retry) {
        if (SleepUnlessStopped(Limits.retryDelay))
            break;
        done = PutStream(stream, filename, estimatedSize);
    }
    if (done) {
        GlobalAddLogFmt(LK_INFO, "File exported: %s", { filename });
        return true;
    }
    Exporter->NPFail(ErrorMessage, ErrorCode);
    return false;
}

// A deletion that fails does not fail the target: the caller gets false and NPFail is not called.
bool TAlbarixExporterThread::DeleteFile(const std::string& filename)
{
    ErrorLasting = false;
    bool done = DeleteRemote(filename);
    for (int retry = 0; !done && !ErrorLasting && !ShouldStop() && retry < RetryCount; ++retry) {
        if (SleepUnlessStopped(Limits.retryDelay))
            break;
        done = DeleteRemote(filename);
    }
    if (done)
        GlobalAddLogFmt(LK_INFO, "File deleted: %s", { filename });
    return done;
}

// ---- item procedures ------------------------------------------------------------------------

TAlbarixExporterFile::~TAlbarixExporterFile()
{
    // Covers items that were refused, never taken or stopped early, whose work file would
    // otherwise stay on the disk.
    if (deleteSrcFile)
        UniDeleteFile(srcFileName);
    deleteSrcFile = false;
}

void TAlbarixExporterFile::publish(TAlbarixExporterThread& worker)
{
    // The result is not needed: a lasting error has gone through NPFail, which terminates this
    // worker too, so the next test returns.
    worker.MakeTree(UniExtractFileDir(dstFileName));
    if (worker.ShouldStop())
        return; // the destructor deletes a work file
    // The file is read whole, so that each retry in ExportStream sends the same bytes without
    // opening it again.
    std::string bytes;
    const platform::FileResult read = platform::ReadRegularFile(srcFileName, bytes);
    if (!read) {
        worker.Exporter->NPFail({ "Error Copying file : %s", { read.message } }, 0);
    } else if (worker.ExportStream(bytes, dstFileName, estimatedSize)) {
        if (checker)
            checker->Uncheck(dstFileName);
        // Tells Execute that these bytes are already reported; otherwise they would count twice.
        estimatedSize = 0;
    }
    if (deleteSrcFile)
        UniDeleteFile(srcFileName);
    // Cleared so that the destructor does not delete the same path a second time.
    deleteSrcFile = false;
}

void TAlbarixExporterStream::publish(TAlbarixExporterThread& worker)
{
    worker.MakeTree(UniExtractFileDir(dstFileName));
    if (worker.ShouldStop())
        return;
    if (worker.ExportStream(srcStream, dstFileName, estimatedSize)) {
        // The transfer has reported these bytes, so none are left for Execute to add.
        estimatedSize = 0;
        if (checker)
            checker->Uncheck(dstFileName);
    }
}

void TAlbarixExporterStream::releaseMem()
{
    srcStream.clear();
    // clear alone keeps the allocated memory; this asks for it to be given back.
    srcStream.shrink_to_fit();
}

void TAlbarixDeleterFile::publish(TAlbarixExporterThread& worker)
{
    // After a failed deletion the tracker keeps its entry, because Uncheck is reached only on
    // success.
    if (worker.DeleteFile(srcFileName) && checker)
        checker->Uncheck(srcFileName);
}
