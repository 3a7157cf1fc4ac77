#include "U_TeskMP.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>

#include "Dispatcher.h"

namespace {

// Set on every worker thread of every pool: a job started there runs inline, because the
// workers it would wait for may all be busy with the job that runs this task.
thread_local bool tIsPoolWorker = false;

// How long the main thread sleeps between pumps while it waits for the pool: the longest a
// task's Send waits for the main thread.
constexpr std::chrono::milliseconds kPumpInterval(1);

} // namespace

// ---- TTeskMpThread ----

TTeskMpThread::TTeskMpThread(TTeskMP* parent, int index)
    : FParent(parent)
    , FIndex(index)
{
}

TTeskMpThread::~TTeskMpThread()
{
    Join();
}

bool TTeskMpThread::Start(std::uint32_t affinity)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, std::max<std::size_t>(kMpThreadStackSize, PTHREAD_STACK_MIN));
    pthread_t handle;
    const bool ok = pthread_create(&handle, &attr, &TTeskMpThread::ThreadMain, this) == 0;
    pthread_attr_destroy(&attr);
    if (!ok)
        return false;
    FHandle = handle;
    FStarted = true;
    // Pinning is a placement hint: a processor the system refuses leaves the thread unpinned.
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int bit = 0; bit < 32; ++bit)
        if (affinity & (1u << bit))
            CPU_SET(bit, &set);
    pthread_setaffinity_np(handle, sizeof(set), &set);
    return true;
}

void TTeskMpThread::Terminate()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FTerminated = true;
}

void TTeskMpThread::Resume()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStart = true;
    }
    FWake.notify_one();
}

void TTeskMpThread::SetIndex(int index)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FIndex = index;
}

void TTeskMpThread::Join()
{
    if (FStarted && !FJoined) {
        pthread_join(static_cast<pthread_t>(FHandle), nullptr);
        FJoined = true;
    }
}

void* TTeskMpThread::ThreadMain(void* self)
{
    tIsPoolWorker = true;
    static_cast<TTeskMpThread*>(self)->Run();
    return nullptr;
}

void TTeskMpThread::Run()
{
    for (;;) {
        int index;
        bool terminated;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FWake.wait(lock, [this] { return FStart; });
            FStart = false;
            // Taking the index clears it: a start signal given again for the same job finds
            // no task and the worker goes back to sleep.
            index = FIndex;
            FIndex = -1;
            terminated = FTerminated;
        }
        if (index >= 0) {
            FCompleted.store(false);
            FParent->RunTask(index);
            FCompleted.store(true);
            std::lock_guard<std::mutex> lock(FMutex);
            terminated = FTerminated;
        }
        if (terminated)
            break;
    }
}

// ---- TTeskMP ----

TTeskMP::TTeskMP(std::optional<std::uint32_t> process_mask)
{
    std::uint32_t mask = 0;
    bool known = false;
    if (process_mask) {
        mask = *process_mask;
        known = true;
    } else {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0) {
            for (int bit = 0; bit < 32; ++bit)
                if (CPU_ISSET(bit, &set))
                    mask |= 1u << bit;
            known = true;
        }
    }
    if (!known)
        return;
    FProcessMask = mask;
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    FSystemMask = configured >= 32 ? 0xFFFFFFFFu : configured > 0 ? (1u << configured) - 1 : mask;
    // Only bits 0 to 31 are seen: at most 32 workers.
    for (int bit = 0; bit < 32; ++bit) {
        if (mask & (1u << bit)) {
            FProcess_Affinity.push_back(1u << bit);
            ++FUsableProcessorCount;
            ++FAvailableProcessorCount;
        }
    }
}

TTeskMP::~TTeskMP()
{
    Done();
}

void TTeskMP::set_wait_timeout(std::uint32_t value)
{
    Fwait_timeout.store(std::min<std::uint32_t>(value, 10));
}

void TTeskMP::ResetComplete()
{
    std::lock_guard<std::mutex> lock(FCompleteMutex);
    FCompleteSignalled = false;
}

bool TTeskMP::WaitComplete(std::uint32_t timeout_ms)
{
    std::unique_lock<std::mutex> lock(FCompleteMutex);
    const auto signalled = [this] { return FCompleteSignalled; };
    if (timeout_ms == 0)
        FCompleteCond.wait(lock, signalled);
    else if (!FCompleteCond.wait_for(lock, std::chrono::milliseconds(timeout_ms), signalled))
        return false;
    FCompleteSignalled = false; // auto-reset
    return true;
}

bool TTeskMP::WaitJob(std::uint32_t timeout_ms, std::exception_ptr& error)
{
    if (!platform::dispatcher::IsMainThread())
        return WaitComplete(timeout_ms);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        try {
            platform::dispatcher::Pump();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        if (WaitComplete(static_cast<std::uint32_t>(kPumpInterval.count())))
            return true;
        if (timeout_ms != 0 && Clock::now() >= deadline)
            return false;
    }
}

void TTeskMP::LockProcess()
{
    if (FProcessProtect.try_lock())
        return;
    if (!platform::dispatcher::IsMainThread()) {
        FProcessProtect.lock();
        return;
    }
    platform::dispatcher::WaitPumping([this] { return FProcessProtect.try_lock(); }, kPumpInterval);
}

void TTeskMP::TaskDone(int& index)
{
    index = -1;
    const int done = FCompleteCount.fetch_add(1) + 1;
    if (done >= Ftask_count.load()) {
        {
            std::lock_guard<std::mutex> lock(FCompleteMutex);
            FCompleteSignalled = true;
        }
        FCompleteCond.notify_all();
    }
}

void TTeskMP::RunTask(int index)
{
    try {
        FMpThreadProc(index, Ftask_count.load());
    } catch (...) {
        // A failing task counts as done; the job's caller is not told.
    }
    TaskDone(index);
}

bool TTeskMP::Init()
{
    LockProcess();
    std::lock_guard<std::recursive_mutex> guard(FProcessProtect, std::adopt_lock);
    if (Finitialized.load())
        return true;
    if (FUsableProcessorCount < 2)
        return false;
    ResetComplete();
    FMpThreadProc = [](int, int) {};
    Ftask_count.store(FUsableProcessorCount);
    FCompleteCount.store(0);
    FThreads.clear();
    for (int i = 0; i < FUsableProcessorCount; ++i) {
        // Each worker starts signalled and runs the empty task once: the pool is warm when the
        // last of them reports.
        FThreads.push_back(std::make_unique<TTeskMpThread>(this, i));
        if (!FThreads.back()->Start(FProcess_Affinity[i])) {
            FThreads.pop_back();
            for (auto& t : FThreads) {
                t->Terminate();
                t->Resume();
            }
            FThreads.clear(); // joins
            Ftask_count.store(0);
            return false;
        }
    }
    std::exception_ptr error;
    WaitJob(0, error);
    FCurrentSlot = 0;
    Finitialized.store(true);
    if (error)
        std::rethrow_exception(error);
    return true;
}

bool TTeskMP::Done()
{
    if (!Finitialized.load())
        return false;
    if (FProcessing.load() != 0)
        throw std::logic_error("Can't finish MT object if not IDLE");
    LockProcess();
    std::lock_guard<std::recursive_mutex> guard(FProcessProtect, std::adopt_lock);
    if (!Finitialized.load())
        return false;
    FMpThreadProc = [](int, int) {};
    Ftask_count.store(static_cast<int>(FThreads.size()));
    for (std::size_t i = 0; i < FThreads.size(); ++i) {
        FThreads[i]->Terminate();
        FThreads[i]->SetIndex(static_cast<int>(i));
        FThreads[i]->Resume();
    }
    for (auto& t : FThreads)
        t->Join();
    FThreads.clear();
    Ftask_count.store(0);
    ResetComplete();
    Finitialized.store(false);
    return true;
}

bool TTeskMP::Process(const TMpThreadCallback& cb, int nb_task)
{
    if (!Finitialized.load() || !cb)
        return false;
    return Process(
        TMpThreadProc([this, &cb](int index, int count) { cb(*this, index, count); }), nb_task);
}

bool TTeskMP::Process(const TMpThreadProc& tp, int nb_task)
{
    if (!Finitialized.load())
        return false;
    const int available = FAvailableProcessorCount;
    const int n = nb_task == 0 ? available : std::min(nb_task, available);
    if (tIsPoolWorker) {
        // Inside a task: the workers may all be busy with the job that runs this one, so this
        // thread runs every task itself, as with too little work.
        const int count = n < 1 ? 1 : n;
        for (int i = 0; i < count; ++i)
            tp(i, count);
        return true;
    }

    LockProcess();
    std::lock_guard<std::recursive_mutex> guard(FProcessProtect, std::adopt_lock);
    // The pool may have been stopped while this caller waited for the previous job.
    if (!Finitialized.load())
        return false;
    bool own_flag = false;
    struct FlagReset {
        std::atomic<int>& flag;
        bool& owned;
        ~FlagReset()
        {
            if (owned)
                flag.store(0);
        }
    } reset { FProcessing, own_flag };

    if (n < 2 || FProcessing.exchange(1) != 0) {
        // Too little work for the workers, or a job already running on this thread: the
        // caller's thread runs every task.
        const int count = n < 1 ? 1 : n;
        for (int i = 0; i < count; ++i)
            tp(i, count);
        return true;
    }
    own_flag = true;

    FMpThreadProc = tp;
    Ftask_count.store(n);
    FCompleteCount.store(0);
    ResetComplete();
    const int workers = static_cast<int>(FThreads.size());
    int slot = FCurrentSlot;
    for (int i = 0; i < n; ++i) {
        FThreads[slot]->SetIndex(i);
        FThreads[slot]->Resume();
        slot = (slot + 1) % workers;
    }
    std::exception_ptr error;
    while (!WaitJob(Fwait_timeout.load(), error)) {
        // Slow tasks: signal the job's workers again. A worker whose task was already taken
        // goes back to sleep, so nothing runs twice.
        int again = FCurrentSlot;
        for (int i = 0; i < n; ++i) {
            FThreads[again]->Resume();
            again = (again + 1) % workers;
        }
    }
    FCurrentSlot = slot;
    if (error)
        std::rethrow_exception(error);
    return true;
}

// ---- DefaultMP ----

namespace {
std::mutex gDefaultMPMutex;
std::shared_ptr<ITeskMP> gDefaultMP; // guarded by gDefaultMPMutex
} // namespace

std::shared_ptr<ITeskMP> DefaultMP()
{
    std::lock_guard<std::mutex> lock(gDefaultMPMutex);
    return gDefaultMP;
}

void InitDefaultMP()
{
    std::lock_guard<std::mutex> lock(gDefaultMPMutex);
    if (gDefaultMP)
        return;
    gDefaultMP = std::make_shared<TTeskMP>();
    gDefaultMP->Init();
}

void DoneDefaultMP()
{
    std::shared_ptr<ITeskMP> pool;
    {
        std::lock_guard<std::mutex> lock(gDefaultMPMutex);
        pool.swap(gDefaultMP);
    }
    // The workers stop when the last user lets go of the pool.
}
