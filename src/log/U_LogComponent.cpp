#include "U_LogComponent.h"

#include "LogSystem.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cxxabi.h>
#include <fstream>
#include <stdexcept>
#include <typeinfo>

#include "Dispatcher.h"
#include "FormatDateTime.h"
#include "InstanceSlot.h"
#include "StrUtils.h"
#include "U_CmdLine.h"
#include "U_Localise.h"
#include "U_SysUtils.h"

namespace {

// The application's log: set and emptied by its constructor and destructor; the global entry
// points hold it while they log, so the log is never freed under them.
platform::InstanceSlot<TCustomLog> gApplicationLog;

std::int64_t NowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Stars()
{
    return std::string(20, '*');
}

std::string DemangledName(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name != nullptr ? name : type.name();
    std::free(name);
    return out;
}

std::string ErrnoText(int code)
{
    char buf[256];
    // The GNU strerror_r returns its text, which need not be in buf.
    return strerror_r(code, buf, sizeof buf);
}

} // namespace

// OnLogAdded and the state a queued notice needs after the log itself may be gone.
struct TCustomLog::Notifier {
    std::recursive_mutex lock; // guards everything below; held while the handler runs
    TCustomLog* log = nullptr; // null once the log is being destroyed
    TLogAddedEvent handler;

    // Runs on the main thread. A handler that raises is dropped for good and the log says so.
    void Deliver(const TLogRecord& record)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (log == nullptr || !handler)
            return;
        std::string message;
        try {
            TLogAddedEvent h = handler;
            h(*log, record);
            return;
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "unknown exception";
        }
        handler = nullptr;
        log->AddLog(
            LK_CRITICAL, "Exception raised during log notification. Message \"%s\"", { message });
    }
};

namespace {

constexpr const char* kProgramLogFolder = "Tesk"; // in the application-data folder

} // namespace

std::string ProgramLogFolder()
{
    return GetSpecialPath(SP_APPDATA, kProgramLogFolder, "");
}

void SetProgramLogFiles(TCustomLog& log)
{
    TLogfiles& files = log.Files();
    files.Clear();
    const struct {
        const char* name;
        const char* filename;
        TLog_Storage_Style style;
        TLog_Save_Trigger trigger;
        std::int32_t maxLine;
    } items[] = {
        { "main", "Albarix.log", LSS_APPEND_TOP, LST_AT_PROGRAM_CLOSE, 5000 },
        { "crash", "Albarix_crash.log", LSS_OVERWRITE, LST_CRASH_LOG_FILE, 0 },
    };
    for (const auto& it : items) {
        TLogFile& f = files.Add();
        f.set_name(it.name);
        f.set_location(SP_APPDATA);
        f.set_path(kProgramLogFolder);
        f.set_filename(it.filename);
        f.set_storage_style(it.style);
        f.set_trigger(it.trigger);
        f.set_max_line(it.maxLine);
        f.set_sort_style(LS_MOST_RECENT_FIRST);
        f.set_save_localised(false);
    }
}

ApplicationLogRef::ApplicationLogRef()
    : ref_(gApplicationLog)
{
}

TCustomLog::TCustomLog()
    : FNotifier(std::make_shared<Notifier>())
    , FFiles(std::make_unique<TLogfiles>(this))
{
    FNotifier->log = this;
    if (!gApplicationLog.TrySet(this))
        throw std::logic_error("Log component can be only added once per application");
    TLogFile& main = FFiles->Add();
    main.set_name("main");
    main.set_storage_style(LSS_APPEND_TOP);
    main.set_trigger(LST_AT_PROGRAM_CLOSE);
    main.set_max_line(5000);
    TLogFile& crash = FFiles->Add();
    crash.set_name("crash");
    crash.set_storage_style(LSS_OVERWRITE);
    crash.set_trigger(LST_CRASH_LOG_FILE);
}

TCustomLog::~TCustomLog()
{
    BeforeDestruction();
    // Waits for the global entry points that are logging; the main thread keeps serving its
    // queue meanwhile, since a logging thread may be waiting for it.
    gApplicationLog.Clear(this);
    StopSaveThread();
    {
        std::lock_guard<std::recursive_mutex> guard(FNotifier->lock);
        FNotifier->log = nullptr;
        FNotifier->handler = nullptr;
    }
    FFiles->Clear(); // each file's final save, while the records are still there
    std::lock_guard<std::recursive_mutex> saving(FLogSaveLock);
    std::lock_guard<std::mutex> list(FListLock);
    FLogEvents.clear();
}

void TCustomLog::Start()
{
    if (Started())
        return;
    FNeed_Unloc = false;
    for (int i = 0; i < FFiles->Count(); ++i)
        if (!(*FFiles)[i].save_localised())
            FNeed_Unloc = true;
    CheckLogFiles();
    FStarted.store(true, std::memory_order_release);
    StartSaveThread();
    AddSessionRecord(true);
}

void TCustomLog::Stop()
{
    if (!Started())
        return;
    AddSessionRecord(false);
    StopSaveThread(); // after its last save, the final saves run here
    CheckLogFiles();
    FStarted.store(false, std::memory_order_release);
}

void TCustomLog::BeforeDestruction()
{
    SetOnLogAdded(nullptr);
    SetOnTranslationRequest(nullptr);
    Stop();
}

void TCustomLog::CheckLogFiles()
{
    if (Started()) {
        for (int i = 0; i < FFiles->Count(); ++i)
            (*FFiles)[i].FinalSave();
        return;
    }
    TLogCrashFilePresentEvent handler;
    {
        std::lock_guard<std::mutex> guard(FEventLock);
        handler = FOnCrashFilePresent;
    }
    if (!handler)
        return;
    for (int i = 0; i < FFiles->Count(); ++i) {
        std::string fn;
        if ((*FFiles)[i].crashfile_exists(fn))
            handler(*this, fn, (*FFiles)[i]);
    }
}

void TCustomLog::AddSessionRecord(bool start)
{
    const std::string what = start ? "Log session start" : "Log session stop";
    const std::string gap = start ? " " : "  "; // both records equally long
    const platform::TDateTime now = platform::Now();
    const std::string pid = std::to_string(getpid());
    std::string english = Stars() + " " + what + gap
        + platform::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", now) + " PID " + pid + Stars();
    std::string translated = Stars() + " " + Localise(what) + gap
        + platform::FormatDateTime(Localise("dd-mmm hh:nn:ss.zzz"), now) + " PID " + pid + Stars();
    DoAddLog(this, LK_DECORATION, std::move(translated), std::move(english));
}

void TCustomLog::AddLog(const void* sender, TLog_Kind kind, std::string_view text)
{
    if (!Accepts(kind))
        return;
    DoAddLog(sender, kind, DoGetTranslation(kind, text), std::string(text));
}

void TCustomLog::AddLog(const void* sender, TLog_Kind kind, std::string_view fmt,
    std::span<const platform::TVarRec> args)
{
    if (!Accepts(kind))
        return;
    // Numbers follow the user's regional settings, in the English text as in the translation.
    std::string english = FNeed_Unloc ? FormatSafe(fmt, args) : std::string();
    DoAddLog(sender, kind, FormatSafe(DoGetTranslation(kind, fmt), args), std::move(english));
}

void TCustomLog::AddLogTranslated(
    const void* sender, TLog_Kind kind, std::string english, std::string translated)
{
    if (!Accepts(kind))
        return;
    DoAddLog(sender, kind, std::move(translated), std::move(english));
}

void TCustomLog::AddLogComposed(
    const void* sender, TLog_Kind kind, std::string_view tmpl, std::span<const std::string> args)
{
    if (!Accepts(kind))
        return;
    std::string english = FNeed_Unloc ? FormatComposed(tmpl, args) : std::string();
    DoAddLog(sender, kind, FormatComposed(DoGetTranslation(kind, tmpl), args), std::move(english));
}

void TCustomLog::AddBoolean(const void* sender, std::string_view text, bool value, TLog_Kind kind)
{
    const char* pattern = value ? "[x] %s" : "[ ] %s";
    std::string english = platform::Format(pattern, { text });
    DoAddLog(sender, kind, platform::Format(Localise(pattern), { DoGetTranslation(kind, text) }),
        std::move(english));
}

void TCustomLog::AddBasicInfo(TLog_Kind kind)
{
    AddLog(kind, "OS : %s", { OSDescription });
    AddLog(kind, "ExeName : %s", { GetModuleFilePath() });
    std::string version;
    if (GetFileVersionString({}, version))
        AddLog(kind, "Version : %s", { version });
    AddLog(kind, "User default language   : %s", { logsys::UserLanguageName() });
    AddLog(kind, "System default language : %s", { logsys::SystemLanguageName() });
}

void TCustomLog::AddCommandLine(bool hideKey, TLog_Kind kind)
{
    std::vector<std::string> args = ProcessParameters();
    args.insert(args.begin(), GetModuleFilePath());
    for (size_t i = 0; i < args.size(); ++i) {
        if (hideKey && platform::LowerCase(args[i]).find("key") != std::string::npos)
            continue;
        AddLog(kind, "Paramstr #%.2d : \"%s\"", { i, args[i] });
    }
}

void TCustomLog::AddException(const std::exception& e)
{
    AddLog(LK_ERROR, "Exception \"%s\" : \"%s\"", { DemangledName(typeid(e)), e.what() });
}

namespace {

// The process's address space and how much of it is not yet mapped.
void AddressSpace(std::uint64_t& total, std::uint64_t& available)
{
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        total = limit.rlim_cur;
    else
        total = sizeof(void*) == 8 ? std::uint64_t { 1 } << 47 : std::uint64_t { 3 } << 30;
    std::uint64_t pages = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages;
    const std::uint64_t used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    available = used < total ? total - used : 0;
}

} // namespace

void TCustomLog::AddMemory(TLog_Kind kind)
{
    struct sysinfo si { };
    if (sysinfo(&si) != 0)
        return;
    const std::uint64_t unit = si.mem_unit != 0 ? si.mem_unit : 1;
    const std::uint64_t totalRam = si.totalram * unit;
    const std::uint64_t availRam = (si.freeram + si.bufferram) * unit;
    const std::uint64_t totalSwap = si.totalswap * unit;
    const std::uint64_t availSwap = si.freeswap * unit;
    const std::uint64_t load = totalRam != 0 ? (totalRam - availRam) * 100 / totalRam : 0;
    std::uint64_t totalVirtual = 0, availVirtual = 0;
    AddressSpace(totalVirtual, availVirtual);
    AddLog(kind, "Total Physical Memory : %s", { FormatByteSize(totalRam) });
    AddLog(kind, "Available Physical Memory : %s", { FormatByteSize(availRam) });
    AddLog(kind, "Memory Load  : %d%%", { load });
    AddLog(kind, "Total Virtual Memory : %s", { FormatByteSize(totalVirtual) });
    AddLog(kind, "Available Virtual Memory : %s", { FormatByteSize(availVirtual) });
    AddLog(kind, "Available extended Virtual Memory : %s", { FormatByteSize(0) });
    // What the system can commit: memory and swap together.
    AddLog(kind, "Total Memory : %s", { FormatByteSize(totalRam + totalSwap) });
    AddLog(kind, "Available Memory : %s", { FormatByteSize(availRam + availSwap) });
}

void TCustomLog::AddWinError()
{
    const int code = errno;
    if (code == 0)
        return;
    AddLog(LK_ERROR, "Windows Error 0x%.8X - \"%s\"", { code, ErrnoText(code) });
}

int TCustomLog::SaveLog()
{
    if (!Started())
        return 0;
    // Held across the files, so that the collection does not change under the save thread.
    std::lock_guard<std::recursive_mutex> saving(FLogSaveLock);
    int saved = 0;
    for (int i = 0; i < FFiles->Count(); ++i) {
        TLogFile& f = (*FFiles)[i];
        if (f.SaveRequired(false) && f.DoSave())
            ++saved;
    }
    return saved;
}

void TCustomLog::Clear()
{
    // A save holds references to records while it writes: free none under it.
    std::lock_guard<std::recursive_mutex> saving(FLogSaveLock);
    std::lock_guard<std::mutex> list(FListLock);
    FLogEvents.clear();
}

void TCustomLog::SetFiles(const TLogfiles& files)
{
    FFiles->Assign(files);
}

std::string TCustomLog::LastLogEntry() const
{
    std::lock_guard<std::mutex> list(FListLock);
    return FLastLogEntry;
}

namespace logsys {

localisation::InCodeTexts InCodeTexts()
{
    // Every text below is passed to Localise by this unit, as it stands here.
    static constexpr localisation::InCodeText kTexts[] = {
        { "Log session start", 1, "log" },
        { "Log session stop", 1, "log" },
        { "dd-mmm hh:nn:ss.zzz", 1, "log" },
        { "[x] %s", 1, "log" },
        { "[ ] %s", 1, "log" },
        { "OS : %s", 1, "log" },
        { "ExeName : %s", 1, "log" },
        { "Version : %s", 1, "log" },
        { "User default language   : %s", 1, "log" },
        { "System default language : %s", 1, "log" },
        { "Paramstr #%.2d : \"%s\"", 1, "log" },
        { "Exception \"%s\" : \"%s\"", 1, "log" },
        { "Total Physical Memory : %s", 1, "log" },
        { "Available Physical Memory : %s", 1, "log" },
        { "Memory Load  : %d%%", 1, "log" },
        { "Total Virtual Memory : %s", 1, "log" },
        { "Available Virtual Memory : %s", 1, "log" },
        { "Available extended Virtual Memory : %s", 1, "log" },
        { "Total Memory : %s", 1, "log" },
        { "Available Memory : %s", 1, "log" },
        { "Windows Error 0x%.8X - \"%s\"", 1, "log" },
        { "Exception raised during log notification. Message \"%s\"", 1, "log" },
    };
    return kTexts;
}

} // namespace logsys

bool TCustomLog::AddSourceFiles(std::vector<std::string>& list)
{
    list.push_back("src/log/U_LogComponent.cpp");
    return true;
}

void TCustomLog::SetOnTranslationRequest(TLogTranslationEvent handler)
{
    std::lock_guard<std::mutex> guard(FEventLock);
    FOnTranslationRequest = std::move(handler);
}

void TCustomLog::SetOnLogAdded(TLogAddedEvent handler)
{
    std::lock_guard<std::recursive_mutex> guard(FNotifier->lock);
    FNotifier->handler = std::move(handler);
    FHasLogAdded.store(static_cast<bool>(FNotifier->handler), std::memory_order_release);
}

void TCustomLog::SetOnCrashFilePresent(TLogCrashFilePresentEvent handler)
{
    std::lock_guard<std::mutex> guard(FEventLock);
    FOnCrashFilePresent = std::move(handler);
}

std::string TCustomLog::DoGetTranslation(TLog_Kind kind, std::string_view text)
{
    TLogTranslationEvent handler;
    {
        std::lock_guard<std::mutex> guard(FEventLock);
        handler = FOnTranslationRequest;
    }
    if (!handler)
        return Localise(text);
    std::string translated(text);
    if (Thread_Translation_Requests() || platform::dispatcher::IsMainThread())
        handler(*this, kind, translated);
    else
        platform::dispatcher::Send([&] { handler(*this, kind, translated); });
    return translated;
}

void TCustomLog::DoAddLog(
    const void* sender, TLog_Kind kind, std::string localised, std::string unlocalised)
{
    auto record = std::make_unique<TLogRecord>();
    record->Source = sender;
    record->When = platform::Now();
    record->Unlocalised = std::move(unlocalised);
    record->localised = std::move(localised);
    record->Kind = kind;
    // The notice carries its own copy: the list's record may be freed by Clear before the
    // main thread gets to it.
    std::unique_ptr<TLogRecord> notice;
    if (FHasLogAdded.load(std::memory_order_acquire))
        notice = std::make_unique<TLogRecord>(*record);
    std::uint32_t id;
    std::int64_t ticks;
    {
        std::lock_guard<std::mutex> list(FListLock);
        id = FCurrent_ID.load(std::memory_order_relaxed) + 1;
        record->Id = id;
        // Read under the lock, so that ticks follow ids and newest-first is the list reversed.
        ticks = NowTicks();
        record->Ticks = ticks;
        FLastLogEntry = record->localised;
        FLogEvents.push_back(std::move(record));
        FLogContent.store(FLogContent.load(std::memory_order_relaxed) | LogKindBit(kind),
            std::memory_order_release);
        FCurrent_ID.store(id, std::memory_order_release);
    }
    if (notice) {
        notice->Id = id;
        notice->Ticks = ticks;
    }
    DoLogAdded(kind, id, std::move(notice));
}

void TCustomLog::DoLogAdded(TLog_Kind kind, std::uint32_t id, std::unique_ptr<TLogRecord> notice)
{
    // Only the first record after the save thread took its request wakes it.
    if (!FSaveRequested.exchange(true, std::memory_order_acq_rel)) {
        std::lock_guard<std::mutex> guard(FSaveThreadLock);
        FSaveLogfileEvent.notify_one();
    }
    // An error may be the last thing the process says: it is on disk before the caller goes on.
    if (kind == LK_ERROR || kind == LK_CRITICAL)
        WaitSaved(id);
    if (!notice)
        return;
    // The user interface hears of the record on the main thread. A worker only queues the
    // notice: the main thread may itself be waiting for that worker.
    if (platform::dispatcher::IsMainThread()) {
        FNotifier->Deliver(*notice);
        return;
    }
    std::shared_ptr<Notifier> notifier = FNotifier;
    std::shared_ptr<TLogRecord> record(std::move(notice));
    platform::dispatcher::Post([notifier, record] { notifier->Deliver(*record); });
}

void TCustomLog::StartSaveThread()
{
    std::lock_guard<std::mutex> guard(FSaveThreadLock);
    if (FSaveThreadRunning)
        return;
    FSaveThreadRunning = true;
    FSaveThreadStopping = false;
    FSaveThread = std::thread([this] { RunSaveThread(); });
}

void TCustomLog::RunSaveThread()
{
    std::unique_lock<std::mutex> lock(FSaveThreadLock);
    for (;;) {
        FSaveLogfileEvent.wait(
            lock, [this] { return FSaveRequested.load() || FSaveThreadStopping; });
        const bool last = FSaveThreadStopping;
        FSaveRequested.store(false, std::memory_order_release);
        lock.unlock();
        // Every record up to this id is in the list, so the save below covers it.
        const std::uint32_t through = CurrentId();
        SaveLog();
        lock.lock();
        FSavedThrough = std::max(FSavedThrough, through);
        FSaveDone.notify_all();
        if (last)
            return;
    }
}

void TCustomLog::WaitSaved(std::uint32_t id)
{
    std::unique_lock<std::mutex> lock(FSaveThreadLock);
    FSaveDone.wait(lock, [&] { return FSavedThrough >= id || !FSaveThreadRunning; });
}

void TCustomLog::StopSaveThread()
{
    {
        std::lock_guard<std::mutex> guard(FSaveThreadLock);
        if (!FSaveThreadRunning || FSaveThreadStopping)
            return;
        FSaveThreadStopping = true; // wakes the thread for its last save
    }
    FSaveLogfileEvent.notify_one();
    FSaveThread.join();
    std::lock_guard<std::mutex> guard(FSaveThreadLock);
    FSaveThreadRunning = false;
    FSaveDone.notify_all();
}
