// The application's one log: keeps every record of the running process in memory, translates
// each record's text, frames the run with session start and stop records, offers ready-made
// records (system information, exceptions, memory figures, the last system error, the command
// line, check-box lines), tells the user interface about every new record (queued to the main
// thread, never a blocking call into it) and has its log files written at the right moments.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "InstanceSlot.h"
#include "U_InCodeTexts.h"
#include "U_Localise.h"
#include "U_Log.h"
#include "U_LogFile.h"

using TLogCrashFilePresentEvent
    = std::function<void(TCustomLog& sender, const std::string& logfileName, TLogFile& logfile)>;

class TCustomLog : public IDesignTimeAdditionalSourceFileParsing {
public:
    // Registers this log as the application's log. Throws std::logic_error("Log component can be
    // only added once per application") when one is already registered; that one stays.
    TCustomLog();
    ~TCustomLog() override;
    TCustomLog(const TCustomLog&) = delete;
    TCustomLog& operator=(const TCustomLog&) = delete;

    // Called once the owner has set the properties up: starts the log.
    void Loaded() { Start(); }
    // Adds the session start record after reporting leftover crash-log files; no effect when
    // started.
    void Start();
    // Adds the session stop record and makes every file's final save; no effect when not started.
    void Stop();
    // Drops the two events, then stops. The destructor calls it when the owner has not.
    void BeforeDestruction();
    bool Started() const { return FStarted.load(std::memory_order_acquire); }

    // Kept only while started and when the kind is accepted. The files are written by the save
    // thread; an LK_ERROR or LK_CRITICAL record is in them before this returns.
    void AddLog(const void* sender, TLog_Kind kind, std::string_view text);
    void AddLog(TLog_Kind kind, std::string_view text) { AddLog(nullptr, kind, text); }
    // Formatted; a format that does not fit its arguments is kept as it stands.
    void AddLog(const void* sender, TLog_Kind kind, std::string_view fmt,
        std::span<const platform::TVarRec> args);
    void AddLog(TLog_Kind kind, std::string_view fmt, std::initializer_list<platform::TVarRec> args)
    {
        AddLog(nullptr, kind, fmt, std::span<const platform::TVarRec>(args.begin(), args.size()));
    }
    // A text its caller has already translated.
    void AddLogTranslated(
        const void* sender, TLog_Kind kind, std::string english, std::string translated);
    // A composed template ("{a,b}Hello {a} and {b}") filled with texts.
    void AddLogComposed(const void* sender, TLog_Kind kind, std::string_view tmpl,
        std::span<const std::string> args);
    void AddLogComposed(TLog_Kind kind, std::string_view tmpl, std::span<const std::string> args)
    {
        AddLogComposed(nullptr, kind, tmpl, args);
    }
    // "[x] text" or "[ ] text"; added whether or not the log is started or accepts the kind.
    void AddBoolean(const void* sender, std::string_view text, bool value, TLog_Kind kind);
    void AddBoolean(std::string_view text, bool value, TLog_Kind kind)
    {
        AddBoolean(nullptr, text, value, kind);
    }
    // The system description, the executable, its version and the default languages.
    void AddBasicInfo(TLog_Kind kind);
    // One record per command-line parameter; with hideKey, parameters containing "key" in any
    // case are left out.
    void AddCommandLine(bool hideKey, TLog_Kind kind);
    // An LK_ERROR record with the exception's type and message.
    void AddException(const std::exception& e);
    // The system's memory figures.
    void AddMemory(TLog_Kind kind);
    // An LK_ERROR record with the calling thread's errno and its text; nothing when errno is 0.
    void AddWinError();

    // Saves every file whose trigger asks for it now; the number of files written (0 when not
    // started).
    int SaveLog();
    // Frees every record; the record counter and the kinds ever held keep their values.
    void Clear();

    // The record list, locked for as long as the returned view lives.
    class LockedRecords {
    public:
        const std::vector<std::unique_ptr<TLogRecord>>& operator*() const { return records_; }
        const std::vector<std::unique_ptr<TLogRecord>>* operator->() const { return &records_; }

    private:
        friend class TCustomLog;
        LockedRecords(std::mutex& m, const std::vector<std::unique_ptr<TLogRecord>>& r)
            : lock_(m)
            , records_(r)
        {
        }
        std::unique_lock<std::mutex> lock_;
        const std::vector<std::unique_ptr<TLogRecord>>& records_;
    };
    LockedRecords LogEvents() const { return LockedRecords(FListLock, FLogEvents); }

    // The log's files. Configure them before Start; they are not to be changed while logging.
    TLogfiles& Files() { return *FFiles; }
    const TLogfiles& Files() const { return *FFiles; }
    // Replaces the files by copies of `files`.
    void SetFiles(const TLogfiles& files);

    TLog_Kinds Accept_kinds() const { return FAccept_kinds.load(std::memory_order_relaxed); }
    void SetAccept_kinds(TLog_Kinds kinds)
    {
        FAccept_kinds.store(kinds, std::memory_order_relaxed);
    }
    bool Thread_Translation_Requests() const { return FThread_Translation_Requests.load(); }
    void SetThread_Translation_Requests(bool v) { FThread_Translation_Requests.store(v); }
    // Kept for configurations that set it: the files are always written by the log's save
    // thread while the log is started (see FSaveThread), whatever its value.
    bool ThreadSave() const { return FthreadSave.load(); }
    void SetThreadSave(bool on) { FthreadSave.store(on); }
    // The translated text of the last record.
    std::string LastLogEntry() const;
    // The Id of the last record, 0 before the first.
    std::uint32_t CurrentId() const { return FCurrent_ID.load(std::memory_order_acquire); }
    // Every kind ever added.
    TLog_Kinds LogContent() const { return FLogContent.load(std::memory_order_acquire); }

    // Adds this unit's source file, whose texts the translation catalogue collects.
    bool AddSourceFiles(std::vector<std::string>& list) override;

    void SetOnTranslationRequest(TLogTranslationEvent handler);
    void SetOnLogAdded(TLogAddedEvent handler);
    void SetOnCrashFilePresent(TLogCrashFilePresentEvent handler);

private:
    friend class TLogFile;
    friend class TLogfiles;
    struct Notifier;

    void DoAddLog(
        const void* sender, TLog_Kind kind, std::string localised, std::string unlocalised);
    void DoLogAdded(TLog_Kind kind, std::uint32_t id, std::unique_ptr<TLogRecord> notice);
    std::string DoGetTranslation(TLog_Kind kind, std::string_view text);
    void AddSessionRecord(bool start);
    void CheckLogFiles();
    void StartSaveThread();
    void StopSaveThread();
    void RunSaveThread();
    void WaitSaved(std::uint32_t id);
    bool Accepts(TLog_Kind kind) const { return Started() && LogKindIn(Accept_kinds(), kind); }

    // Guarded by FListLock; touched by every logging thread and by readers.
    std::vector<std::unique_ptr<TLogRecord>> FLogEvents;
    std::string FLastLogEntry;
    mutable std::mutex FListLock;
    // Written under FListLock, read without it by file triggers.
    std::atomic<TLog_Kinds> FLogContent { 0 };
    std::atomic<std::uint32_t> FCurrent_ID { 0 };

    std::atomic<TLog_Kinds> FAccept_kinds { kLogKindsAllButDbg5 };
    std::atomic<bool> FThread_Translation_Requests { true };
    std::atomic<bool> FStarted { false };
    bool FNeed_Unloc = false; // set by Start, before records are kept

    // Events: set on the main thread, read by logging threads; guarded by FEventLock.
    mutable std::mutex FEventLock;
    TLogTranslationEvent FOnTranslationRequest;
    TLogCrashFilePresentEvent FOnCrashFilePresent;
    std::shared_ptr<Notifier> FNotifier; // holds OnLogAdded for the queued notices
    std::atomic<bool> FHasLogAdded { false };

    std::unique_ptr<TLogfiles> FFiles;
    // Held while any file of this log is written, so two saves never write at the same time.
    std::recursive_mutex FLogSaveLock;
    // The save thread writes the files after records while the log is started, so that a
    // logging thread never pays for rewriting a file: each of its saves covers every record
    // added before it began. FSaveThreadLock guards the fields below; FSaveRequested is also
    // read without it by logging threads.
    std::mutex FSaveThreadLock;
    std::condition_variable FSaveLogfileEvent; // wakes the save thread
    std::condition_variable FSaveDone; // wakes threads waiting for their record
    std::atomic<bool> FSaveRequested { false };
    bool FSaveThreadRunning = false;
    bool FSaveThreadStopping = false;
    std::uint32_t FSavedThrough = 0; // every record up to this id has been through a save
    std::thread FSaveThread;
    std::atomic<bool> FthreadSave { false };
};

// The log the main window places; adds nothing to TCustomLog.
class Tlog : public TCustomLog { };

// Gives the log the program's two files: "Albarix.log" (one block per run, newest run on top,
// at most 5000 lines) and the crash-log file beside it, both in the folder "Tesk" of the
// application-data folder and both with English texts. Call before Start.
void SetProgramLogFiles(TCustomLog& log);
// The folder of those two files, ending in "/"; empty when there is no application-data folder.
std::string ProgramLogFolder();

// The application's log for the lifetime of this object (null when there is none); the log
// is not destroyed meanwhile. Used by the global entry points; any thread.
class ApplicationLogRef {
public:
    ApplicationLogRef();
    ApplicationLogRef(const ApplicationLogRef&) = delete;
    ApplicationLogRef& operator=(const ApplicationLogRef&) = delete;
    TCustomLog* get() const { return ref_.get(); }

private:
    platform::InstanceSlot<TCustomLog>::Ref ref_;
};

namespace logsys {

// The English texts the log translates of its own: its session records, its date pattern, its
// check-box lines and its ready-made records.
localisation::InCodeTexts InCodeTexts();

} // namespace logsys
