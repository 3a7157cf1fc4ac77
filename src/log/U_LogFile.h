// The files into which the log writes its records. Each says where it lies, which kinds it
// stores, in which order and with how many lines at most, whether it stores English or
// translated texts, how a new block of records is merged with what the file holds, and when it
// is written. The program keeps two: the main file (one block per run, newest run on top) and
// the crash-log file, which mirrors the running process's records and is deleted at a normal
// end, so that a crash leaves it behind.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "DateTime.h"
#include "ProcessName.h"
#include "U_Log.h"
#include "U_SysUtils.h"

class TCustomLog;
class TLogfiles;

class TLogFile {
public:
    // Made by TLogfiles::Add, with the defaults: name "logfile<position>", SP_APPDATA, folder
    // "log", most recent first, appended on top, saved at program close, kinds 255, no line limit,
    // translated texts.
    explicit TLogFile(TLogfiles* collection);
    // Releases the crash-log name, then makes the final save.
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    const std::string& name() const { return Fname; }
    void set_name(std::string v) { Fname = std::move(v); }
    Tspecial_Path location() const { return Flocation; }
    void set_location(Tspecial_Path v) { Flocation = v; }
    const std::string& path() const { return Fpath; }
    void set_path(std::string v) { Fpath = std::move(v); }
    // The file name; the item's name followed by ".log" while none was set.
    std::string filename() const { return Ffilename.empty() ? Fname + ".log" : Ffilename; }
    void set_filename(std::string_view v);
    TLog_Sorting sort_style() const { return Fsort_style; }
    void set_sort_style(TLog_Sorting v) { Fsort_style = v; }
    TLog_Storage_Style storage_style() const { return Fstorage_style; }
    void set_storage_style(TLog_Storage_Style v) { Fstorage_style = v; }
    TLog_Save_Trigger trigger() const { return Ftrigger; }
    void set_trigger(TLog_Save_Trigger v) { Ftrigger = v; }
    TLog_Kinds save_if_contains() const { return Fsave_if_contains; }
    void set_save_if_contains(TLog_Kinds v) { Fsave_if_contains = v; }
    TLog_Kinds save_in_logfile() const { return Fsave_in_logfile; }
    void set_save_in_logfile(TLog_Kinds v) { Fsave_in_logfile = v; }
    // The most lines the file may hold; 0 or less: no limit.
    std::int32_t max_line() const { return Fmax_line; }
    void set_max_line(std::int32_t v) { Fmax_line = v; }
    bool save_localised() const { return Fsave_localised; }
    void set_save_localised(bool v) { Fsave_localised = v; }

    // The owning log, or null when the item is in no log's collection.
    TCustomLog* Log() const;
    // The full file name: origin, folder and file name, with "_PID<pid>" before the extension
    // for a crash-log file and "_<start time>" for a timed file name.
    std::string FqFileName() const;
    // Makes the location absolute: folder and file name from `path`.
    void SetFqFileName(std::string_view path);

    // Copies the configuration (not the save state) into dest.
    void AssignTo(TLogFile& dest) const;
    // Whether the trigger asks for a save now; appClosing at the log's stop.
    bool SaveRequired(bool appClosing) const;
    // Writes the file now, whatever the trigger; false when there was nothing to write or it
    // could not be written (the file is then unchanged and the records stay in memory).
    bool DoSave();
    // For a crash-log file, before the log starts: a crash-log file left by an earlier run, when
    // no other running process owns the name. Its full name goes to fn.
    bool crashfile_exists(std::string& fn);
    // The save at the log's stop: a save when one is required, else a crash-log file is deleted.
    void FinalSave();

private:
    struct Block;
    bool WriteBlock(const std::string& fq, const Block& block);

    TLogfiles* collection_;
    std::string Ffilename;
    std::string Fpath = "log";
    Tspecial_Path Flocation = SP_APPDATA;
    std::string Fname;
    TLog_Storage_Style Fstorage_style = LSS_APPEND_TOP;
    std::int32_t Fmax_line = 0;
    TLog_Kinds Fsave_in_logfile = kLogKindsNoDebug;
    TLog_Kinds Fsave_if_contains = kLogKindsNoDebug;
    TLog_Save_Trigger Ftrigger = LST_AT_PROGRAM_CLOSE;
    TLog_Sorting Fsort_style = LS_MOST_RECENT_FIRST;
    bool Fsave_localised = true;
    platform::ProcessName FMutex; // the crash-log name, while this process holds it
    platform::TDateTime FStartDate;
    // Save state: written under the log's save lock, read by SaveRequired on logging threads.
    std::atomic<platform::TDateTime> FSaveDate;
    std::atomic<std::uint32_t> FSaveID { 0 };
    std::int64_t FNbSavedLine = 0; // physical lines of this run's block; under the save lock
};

// The log's collection of files; the log owns it. Items may be added and removed at any time;
// an item's properties are set before the log starts.
class TLogfiles {
public:
    explicit TLogfiles(TCustomLog* owner)
        : owner_(owner)
    {
    }
    TCustomLog* Owner() const { return owner_; }
    TLogFile& Add();
    int Count() const { return static_cast<int>(items_.size()); }
    TLogFile& operator[](int i) { return *items_.at(static_cast<size_t>(i)); }
    const TLogFile& operator[](int i) const { return *items_.at(static_cast<size_t>(i)); }
    // Frees every item (each makes its final save).
    void Clear();
    // Replaces the items by copies of `other`'s.
    void Assign(const TLogfiles& other);

private:
    std::unique_lock<std::recursive_mutex> LockForChange();

    TCustomLog* owner_;
    std::vector<std::unique_ptr<TLogFile>> items_;
};
