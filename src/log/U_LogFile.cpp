#include "U_LogFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "File.h"
#include "FormatDateTime.h"
#include "StrUtils.h"
#include "U_LogComponent.h"
#include "U_SysUtils.h"
#include "XdgFolders.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// The two one-blank lines between a run's block and the older content.
constexpr std::string_view kSeparator = " \r\n \r\n";

// Physical lines, split at CR LF, CR or LF; a break at the very end starts no further line.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// A record's file form: every line break inside it made CR LF, one CR LF at its end; the
// number of physical lines it takes.
std::uint32_t AppendFileForm(std::string_view line, std::string& out)
{
    std::uint32_t count = 1;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += "\r\n";
        ++count;
        if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n')
            ++i;
    }
    out += "\r\n";
    return count;
}

// A file's text, its encoding taken from its byte-order mark (none: UTF-8, else Windows-1252).
std::string DecodeFileText(std::string_view bytes)
{
    if (bytes.substr(0, 3) == kBom)
        return std::string(bytes.substr(3));
    const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (le || be) {
        std::u16string u;
        u.reserve(bytes.size() / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            u += static_cast<char16_t>(le ? (b << 8 | a) : (a << 8 | b));
        }
        return platform::Utf16ToUtf8(u);
    }
    return platform::Utf8OrAnsiToUtf8(bytes);
}

// Collects lines (each ending in CR LF), leaving out the first `skip` and any beyond `limit`.
class LineSink {
public:
    LineSink(std::int64_t skip, std::int64_t limit)
        : skip_(skip)
        , limit_(limit)
    {
        out_ = kBom;
    }
    // `text` holds `count` lines, each ending in CR LF.
    void Add(std::string_view text, std::int64_t count)
    {
        if (limit_ >= 0 && taken_ >= limit_)
            return;
        if (skip_ >= count) {
            skip_ -= count;
            return;
        }
        for (; skip_ > 0; --skip_, --count)
            text.remove_prefix(text.find("\r\n") + 2);
        if (limit_ >= 0 && taken_ + count > limit_) {
            count = limit_ - taken_;
            size_t end = 0;
            for (std::int64_t i = 0; i < count; ++i)
                end = text.find("\r\n", end) + 2;
            text = text.substr(0, end);
        }
        out_.append(text);
        taken_ += count;
    }
    void AddLine(std::string_view line)
    {
        scratch_.assign(line);
        scratch_ += "\r\n";
        Add(scratch_, 1);
    }
    void Reserve(size_t n) { out_.reserve(n); }
    const std::string& Text() const { return out_; }

private:
    std::int64_t skip_, limit_, taken_ = 0;
    std::string out_, scratch_;
};

// Replaces `path` by `data` in one step, so a reader or a crash never meets a half-written file.
bool WriteReplacing(const std::string& path, std::string_view data, bool sync)
{
    platform::ReplaceOptions options;
    options.sync = sync;
    return static_cast<bool>(platform::ReplaceFile(path, data, options));
}

// An existing (or new, empty) file held with an exclusive advisory lock, so that two processes
// never merge into the same file at once; the one that finds it locked gives up.
class LockedFile {
public:
    bool Open(const std::string& path)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            fd_.Reset(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
            if (!fd_)
                return false;
            if (flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0)
                return false;
            // Another writer may have replaced the file between our open and our lock.
            struct stat held {
            }, named {};
            if (fstat(fd_.Get(), &held) == 0 && stat(path.c_str(), &named) == 0
                && held.st_ino == named.st_ino && held.st_dev == named.st_dev)
                return true;
            fd_.Close();
        }
        return false;
    }
    bool Read(std::string& out) const
    {
        out.clear();
        return lseek(fd_.Get(), 0, SEEK_SET) == 0 && platform::ReadAll(fd_.Get(), out);
    }

private:
    platform::UniqueFd fd_;
};

bool MatchesCrashPattern(std::string_view name, std::string_view prefix, std::string_view suffix)
{
    return name.size() >= prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix
        && name.substr(name.size() - suffix.size()) == suffix;
}

} // namespace

struct TLogFile::Block {
    std::vector<const TLogRecord*> records; // sorted, owned by the log
    int text = 0; // 0: English texts, 1: translated
    std::int64_t lines = 0; // physical lines of the records
};

TLogFile::TLogFile(TLogfiles* collection)
    : collection_(collection)
    , FStartDate(platform::Now())
    , FSaveDate(FStartDate)
{
}

TLogFile::~TLogFile()
{
    FMutex.Release();
    FinalSave();
}

void TLogFile::set_filename(std::string_view v)
{
    if (Ffilename.empty() && v == Fname)
        return;
    Ffilename = std::string(v);
}

TCustomLog* TLogFile::Log() const
{
    return collection_ != nullptr ? collection_->Owner() : nullptr;
}

std::string TLogFile::FqFileName() const
{
    std::string fq = GetSpecialPath(Flocation, Fpath, filename());
    if (fq.empty())
        return fq; // no such folder here: no file, rather than a bare name in the current folder
    if (Ftrigger == LST_CRASH_LOG_FILE)
        fq = InsertBeforeExt(fq, "_PID" + std::to_string(getpid()));
    if (Fstorage_style == LSS_TIMED_LOGFILENAME)
        fq = InsertBeforeExt(fq, "_" + platform::FormatDateTime("yyyy-mm-dd_hh-nn-ss", FStartDate));
    return fq;
}

void TLogFile::SetFqFileName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    Flocation = SP_ABSOLUTE;
    Fpath
        = slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
    set_filename(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void TLogFile::AssignTo(TLogFile& dest) const
{
    if (&dest == this)
        return;
    dest.Ffilename = Ffilename;
    dest.Fpath = Fpath;
    dest.Flocation = Flocation;
    dest.Fname = Fname;
    dest.Fstorage_style = Fstorage_style;
    dest.Fmax_line = Fmax_line;
    dest.Fsave_in_logfile = Fsave_in_logfile;
    dest.Fsave_if_contains = Fsave_if_contains;
    dest.Ftrigger = Ftrigger;
    dest.Fsort_style = Fsort_style;
    dest.Fsave_localised = Fsave_localised;
}

bool TLogFile::SaveRequired(bool appClosing) const
{
    const TCustomLog* log = Log();
    if (log == nullptr || FSaveID.load(std::memory_order_acquire) >= log->CurrentId()
        || (Fsave_if_contains & log->LogContent()) == 0)
        return false;
    const auto sinceSave = [this] { return (platform::Now() - FSaveDate.load()) * 86400000.0; };
    switch (Ftrigger) {
    case LST_AT_PROGRAM_CLOSE:
        return appClosing;
    case LST_ON_EVERY_CHANGE:
        return true;
    case LST_CRASH_LOG_FILE:
        return !appClosing;
    case LST_ONCE_PER_SECOND:
        return appClosing || sinceSave() >= 1000;
    case LST_ONCE_PER_TEN_SECOND:
        return appClosing || sinceSave() >= 10000;
    case LST_ONCE_PER_MINUTE:
        return appClosing || sinceSave() >= 60000;
    }
    return false;
}

namespace {

void SortRecords(std::vector<const TLogRecord*>& r, TLog_Sorting style, int text)
{
    using R = const TLogRecord*;
    switch (style) {
    case LS_NONE:
    case LS_ID: // the list is in id order
        return;
    case LS_MOST_RECENT_FIRST: {
        // Ticks are taken in id order, so this is a reversal unless a caller made records up.
        std::reverse(r.begin(), r.end());
        const auto newer = [](R a, R b) { return a->Ticks > b->Ticks; };
        if (!std::is_sorted(r.begin(), r.end(), newer))
            std::stable_sort(r.begin(), r.end(), newer);
        return;
    }
    case LS_MOST_RECENT_LAST: {
        const auto older = [](R a, R b) { return a->Ticks < b->Ticks; };
        if (!std::is_sorted(r.begin(), r.end(), older))
            std::stable_sort(r.begin(), r.end(), older);
        return;
    }
    case LS_MOST_VERBOSE_FIRST:
        std::reverse(r.begin(), r.end());
        std::stable_sort(r.begin(), r.end(), [](R a, R b) { return a->Kind > b->Kind; });
        return;
    case LS_MOST_VERBOSE_LAST:
        std::stable_sort(r.begin(), r.end(), [](R a, R b) { return a->Kind < b->Kind; });
        return;
    case LS_ALPHABETICAL:
        std::stable_sort(r.begin(), r.end(), [text](R a, R b) {
            return (text != 0 ? a->localised : a->Unlocalised)
                < (text != 0 ? b->localised : b->Unlocalised);
        });
        return;
    }
}

} // namespace

bool TLogFile::DoSave()
{
    TCustomLog* log = Log();
    if (log == nullptr)
        return false;
    // The save lock first: two saves of this file never interleave, and a save that copied
    // the records later never writes before one that copied them earlier.
    std::lock_guard<std::recursive_mutex> saving(log->FLogSaveLock);
    Block block;
    block.text = Fsave_localised ? 1 : 0;
    {
        std::lock_guard<std::mutex> list(log->FListLock);
        FSaveID.store(log->FCurrent_ID.load(std::memory_order_relaxed), std::memory_order_release);
        block.records.reserve(log->FLogEvents.size());
        for (const auto& r : log->FLogEvents)
            block.records.push_back(r.get());
    }
    // Records never change once listed and are not freed while the save lock is held, so
    // they are filtered without the list lock.
    const TLog_Kinds kinds = Fsave_in_logfile;
    std::erase_if(
        block.records, [kinds](const TLogRecord* r) { return !LogKindIn(kinds, r->Kind); });
    if (block.records.empty())
        return false;
    // The list is in id order, so sorts that break ties by id only need to be stable.
    SortRecords(block.records, Fsort_style, block.text);
    for (const TLogRecord* r : block.records) {
        auto& cache = r->cache_;
        if (cache.lines[block.text] == 0)
            cache.lines[block.text]
                = AppendFileForm(r->GetLine(block.text != 0), cache.text[block.text]);
        block.lines += cache.lines[block.text];
    }
    const std::string fq = FqFileName();
    if (fq.empty() || !platform::CreateFolders(platform::ParentFolder(fq), 0777)
        || !WriteBlock(fq, block))
        return false;
    FNbSavedLine = block.lines + 2;
    FSaveDate.store(platform::Now());
    return true;
}

bool TLogFile::WriteBlock(const std::string& fq, const Block& block)
{
    const std::int64_t limit = Fmax_line > 0 ? Fmax_line : -1;
    const auto addBlock = [&](LineSink& sink) {
        for (const TLogRecord* r : block.records)
            sink.Add(r->cache_.text[block.text], r->cache_.lines[block.text]);
    };
    if (Fstorage_style == LSS_OVERWRITE || Fstorage_style == LSS_TIMED_LOGFILENAME) {
        LineSink sink(0, limit);
        size_t bytes = kBom.size();
        for (const TLogRecord* r : block.records)
            bytes += r->cache_.text[block.text].size();
        sink.Reserve(bytes);
        addBlock(sink);
        // The crash-log mirror is rewritten after every record and only has to outlive the
        // process, which the rename alone ensures; other files are also flushed to the disk.
        return WriteReplacing(fq, sink.Text(), Ftrigger != LST_CRASH_LOG_FILE);
    }
    LockedFile file;
    std::string bytes;
    if (!file.Open(fq) || !file.Read(bytes))
        return false;
    const std::string text = DecodeFileText(bytes);
    std::vector<std::string_view> lines = SplitLines(text);
    // This run's previous block, counted in the physical lines that save wrote.
    const auto drop = static_cast<size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(lines.size()), FNbSavedLine));
    if (Fstorage_style == LSS_APPEND_TOP) {
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(drop));
        LineSink sink(0, limit);
        addBlock(sink);
        sink.Add(kSeparator, 2);
        for (std::string_view l : lines)
            sink.AddLine(l);
        return WriteReplacing(fq, sink.Text(), true);
    }
    lines.resize(lines.size() - drop);
    const std::int64_t total = static_cast<std::int64_t>(lines.size()) + 2 + block.lines;
    LineSink sink(limit >= 0 && total > limit ? total - limit : 0, -1);
    for (std::string_view l : lines)
        sink.AddLine(l);
    sink.Add(kSeparator, 2);
    addBlock(sink);
    return WriteReplacing(fq, sink.Text(), true);
}

bool TLogFile::crashfile_exists(std::string& fn)
{
    if (Ftrigger != LST_CRASH_LOG_FILE || FMutex.Held())
        return false;
    const std::string base = GetSpecialPath(Flocation, Fpath, filename());
    if (base.empty())
        return false;
    if (!FMutex.Acquire("log:" + platform::ReplaceAll(base, "/", "_")))
        return false; // another running process owns this crash-log name
    const std::string pattern = InsertBeforeExt(base, "_PID*");
    const size_t slash = pattern.rfind('/');
    const std::string folder = platform::ParentFolder(pattern);
    const std::string name = pattern.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t star = name.find('*');
    if (star == std::string::npos)
        return false;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (const dirent* e = readdir(dir)) {
        if (MatchesCrashPattern(e->d_name, std::string_view(name).substr(0, star),
                std::string_view(name).substr(star + 1))) {
            fn = (folder == "/" ? "" : folder) + "/" + e->d_name;
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

void TLogFile::FinalSave()
{
    if (SaveRequired(true)) {
        DoSave();
        return;
    }
    if (Ftrigger != LST_CRASH_LOG_FILE)
        return;
    TCustomLog* log = Log();
    if (log == nullptr)
        return; // an item outside a log never wrote the file
    std::lock_guard<std::recursive_mutex> saving(log->FLogSaveLock);
    FSaveDate.store(platform::Now());
    FSaveID.store(log->CurrentId(), std::memory_order_release);
    FNbSavedLine = 0;
    const std::string fq = FqFileName();
    if (!fq.empty())
        unlink(fq.c_str());
}

// Adding and removing items takes the log's save lock, since its save thread walks the items.
std::unique_lock<std::recursive_mutex> TLogfiles::LockForChange()
{
    if (owner_ == nullptr)
        return {};
    return std::unique_lock<std::recursive_mutex>(owner_->FLogSaveLock);
}

TLogFile& TLogfiles::Add()
{
    const auto guard = LockForChange();
    items_.push_back(std::make_unique<TLogFile>(this));
    TLogFile& item = *items_.back();
    item.set_name("logfile" + std::to_string(items_.size()));
    return item;
}

void TLogfiles::Clear()
{
    const auto guard = LockForChange();
    // Items are freed one at a time, the last first, each still finding its log.
    while (!items_.empty())
        items_.pop_back();
}

void TLogfiles::Assign(const TLogfiles& other)
{
    if (&other == this)
        return;
    const auto guard = LockForChange();
    Clear();
    for (int i = 0; i < other.Count(); ++i)
        other[i].AssignTo(Add());
}
