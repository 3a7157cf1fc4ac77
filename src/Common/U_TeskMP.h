// The imaging library's thread pool: one worker per usable processor, each pinned to its own
// processor, running the tasks of one split job at a time (stripes of a scale or a colour
// conversion). A caller whose Process returns false runs its tasks itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ITeskMP;

// One task of a job: (Index, Count), Index from 0 to Count - 1.
using TMpThreadProc = std::function<void(int index, int count)>;
// The bound-method form; Sender is the pool that runs it.
using TMpThreadCallback = std::function<void(ITeskMP& sender, int index, int count)>;

// Worker stack size. Tasks draw with QPainter and run codecs: a smooth QPainter::drawImage
// takes some 50 KiB of stack for 8-bit pixels and near 200 KiB for 64-bit and float pixels,
// far past the 32 KiB a bare stripe loop would need. Sanitizers enlarge every frame.
#ifdef ALBARIX_SANITIZED
inline constexpr std::size_t kMpThreadStackSize = 4 * 1024 * 1024;
#else
inline constexpr std::size_t kMpThreadStackSize = 1024 * 1024;
#endif

// Wait for the end of a job before the start signals are given again (milliseconds).
inline constexpr std::uint32_t kMpDefaultWaitTimeout = 1800;

class ITeskMP {
public:
    virtual ~ITeskMP() = default;
    // Stores the timeout, at most 10 ms.
    virtual void set_wait_timeout(std::uint32_t value) = 0;
    // Whether a job is being handed to the workers right now.
    virtual bool processing() const = 0;
    virtual int UsableProcessorCount() const = 0;
    virtual int AvailableProcessorCount() const = 0;
    virtual std::uint32_t wait_timeout() const = 0;
    virtual int task_count() const = 0;
    // Starts the workers; false with fewer than two usable processors (nothing started).
    virtual bool Init() = 0;
    // Called by a worker after a task: sets index to -1 and counts the completion.
    virtual void TaskDone(int& index) = 0;
    // Runs cb once per task and returns when all ran; false (nothing ran) when the pool is not
    // initialised or cb is empty.
    virtual bool Process(const TMpThreadCallback& cb, int nb_task) = 0;
    // Runs tp once per task index and returns when all ran; false (nothing ran) when the pool
    // is not initialised. Tasks that throw on a worker count as done; the exception is dropped.
    // On the main thread the wait keeps pumping the dispatcher, so a task may Send to it. A
    // job started from inside a task of any pool runs on the task's own thread.
    virtual bool Process(const TMpThreadProc& tp, int nb_task) = 0;
};

class TTeskMP;

// One worker thread. Its start signal is an auto-reset event; the task index it carries is
// taken (and cleared) by the worker when it wakes, so a signal given twice runs the task once.
class TTeskMpThread {
public:
    TTeskMpThread(TTeskMP* parent, int index);
    ~TTeskMpThread();
    TTeskMpThread(const TTeskMpThread&) = delete;
    TTeskMpThread& operator=(const TTeskMpThread&) = delete;

    // Starts the operating-system thread pinned to the processors of `affinity`; false when
    // the thread could not be created.
    bool Start(std::uint32_t affinity);
    void Terminate();
    // Gives the start signal.
    void Resume();
    // Hands a task index to the worker without signalling it.
    void SetIndex(int index);
    // Waits for the thread to end (once).
    void Join();

private:
    static void* ThreadMain(void* self);
    void Run();

    TTeskMP* FParent;
    unsigned long FHandle = 0; // pthread_t
    bool FStarted = false;
    bool FJoined = false;
    // FMutex guards FStart, FIndex and FTerminated; written by the job's caller, read by the
    // worker.
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStart = true; // created signalled: the first wake runs the warm-up task
    int FIndex;
    bool FTerminated = false;
    std::atomic<bool> FCompleted { false };
};

class TTeskMP final : public ITeskMP {
public:
    // Reads the process's affinity mask (or takes `process_mask`, as tests do) and counts the
    // usable processors among bits 0 to 31. Starts no thread.
    explicit TTeskMP(std::optional<std::uint32_t> process_mask = std::nullopt);
    ~TTeskMP() override;

    void set_wait_timeout(std::uint32_t value) override;
    bool processing() const override { return FProcessing.load() != 0; }
    int UsableProcessorCount() const override { return FUsableProcessorCount; }
    int AvailableProcessorCount() const override { return FAvailableProcessorCount; }
    std::uint32_t wait_timeout() const override { return Fwait_timeout.load(); }
    int task_count() const override { return Ftask_count.load(); }
    bool Init() override;
    void TaskDone(int& index) override;
    bool Process(const TMpThreadCallback& cb, int nb_task) override;
    bool Process(const TMpThreadProc& tp, int nb_task) override;

    // Stops and joins the workers; false when the pool was not initialised. Throws
    // std::logic_error while a job is running on another thread.
    bool Done();

    bool Initialized() const { return Finitialized.load(); }
    std::uint32_t ProcessMask() const { return FProcessMask; }
    std::uint32_t SystemMask() const { return FSystemMask; }
    // One single-bit mask per usable processor, in ascending bit order.
    const std::vector<std::uint32_t>& ProcessAffinity() const { return FProcess_Affinity; }
    // Index of the worker that takes the first task of the next job.
    int CurrentSlot() const { return FCurrentSlot; }

private:
    friend class TTeskMpThread;
    void RunTask(int index);

    std::vector<std::uint32_t> FProcess_Affinity;
    std::uint32_t FProcessMask = 0;
    std::uint32_t FSystemMask = 0;
    int FUsableProcessorCount = 0;
    int FAvailableProcessorCount = 0;
    // The job in progress: written by the caller under FProcessProtect before it signals the
    // workers (each signal goes through the worker's own mutex), read by the workers after.
    TMpThreadProc FMpThreadProc;
    std::atomic<int> Ftask_count { 0 };
    std::vector<std::unique_ptr<TTeskMpThread>> FThreads;
    std::atomic<bool> Finitialized { false };
    std::atomic<int> FCompleteCount { 0 };
    // Auto-reset completion event: set by the worker that reports the last task.
    std::mutex FCompleteMutex;
    std::condition_variable FCompleteCond;
    bool FCompleteSignalled = false;
    std::atomic<std::uint32_t> Fwait_timeout { kMpDefaultWaitTimeout };
    int FCurrentSlot = 0; // guarded by FProcessProtect
    // Held for a whole Process call and for Done; re-entrant for its owner.
    std::recursive_mutex FProcessProtect;
    std::atomic<int> FProcessing { 0 };

    void ResetComplete();
    // Waits for the completion event; false when `timeout_ms` passed first (0: no limit).
    bool WaitComplete(std::uint32_t timeout_ms);
    // WaitComplete for the job's caller: on the main thread it pumps the dispatcher meanwhile.
    // The first exception of a pumped call is kept in `error`: the job's tasks still run on
    // the caller's data, so it is thrown only once they all ended.
    bool WaitJob(std::uint32_t timeout_ms, std::exception_ptr& error);
    // Takes FProcessProtect; on the main thread it pumps the dispatcher while another thread's
    // job holds it.
    void LockProcess();
};

// The process-wide pool: made and started by InitDefaultMP at program start, released by
// DoneDefaultMP at the end. Empty before InitDefaultMP and after DoneDefaultMP.
std::shared_ptr<ITeskMP> DefaultMP();
void InitDefaultMP();
void DoneDefaultMP();
