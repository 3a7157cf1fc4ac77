/*
 * Stores a tree of keys and typed values per root in one file that threads and processes share.
 * Reads take a snapshot: the tree of the calling thread's open batch if there is one, otherwise
 * the cached parse while the file's stamp is unchanged. Writes go through ModifyHive, which locks,
 * parses afresh, edits, saves the whole tree and refreshes the cache. A RegistryBatch holds that
 * lock for its lifetime, so its thread's writes only edit memory until Commit or the end of the
 * outermost batch.
 */
#include "Registry.h"

#include "File.h"
#include "RegistryHive.h"
#include "StrUtils.h"
#include "XdgFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

namespace platform {
namespace {

using namespace hive;

// ---- the hive file ------------------------------------------------------------------------

// Identifies one version of the hive file: every save renames a new file into place.
struct Stamp {
    // Stays false for a file that is missing or could not be read. Two default stamps compare
    // equal, so a missing hive is served from the cache as an empty tree until the file appears.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime {};
    timespec ctime {};
    bool operator==(const Stamp& o) const
    {
        // A new file can have the old one's size and even reuse its freed inode number, so no
        // single field is enough.
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size
            && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec
            && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Stamp StampOf(const struct stat& st)
{
    Stamp s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

// Settings may hold private data: the hive is readable by its owner only.
bool SaveAtomically(const std::string& path, std::string_view data)
{
    ReplaceOptions options;
    options.mode = 0600;
    return static_cast<bool>(ReplaceFile(path, data, options));
}

struct Loaded {
    std::shared_ptr<const RegKey> root;
    Stamp stamp;
};

// Parses the file as it stands now (a missing or unreadable file is an empty hive).
Loaded LoadFile(const std::string& path)
{
    Loaded result;
    UniqueFd fd;
    struct stat st;
    std::string text;
    if (OpenRegularFile(path, O_RDONLY, fd) && ::fstat(fd.Get(), &st) == 0
        && ReadAll(fd.Get(), text)) {
        // Taken from the open descriptor, not the path, so the stamp belongs to the text just read
        // even if a new file is renamed into place meanwhile. After a failed read the stamp keeps
        // its default, which matches no existing file, so the next Snapshot tries again.
        result.stamp = StampOf(st);
        result.root = Parse(text);
    } else {
        result.root = std::make_unique<RegKey>();
    }
    return result;
}

// The parsed hives of this process, reused while their file has not changed.
struct HiveCache {
    std::mutex mutex; // guards entries; any thread
    std::map<std::string, Loaded> entries; // by file path
};

HiveCache& Cache()
{
    static HiveCache cache;
    return cache;
}

// Holds the advisory lock on "<hive>.lock" for one write. Every writer opens the lock file
// itself, so threads of one process exclude each other as well as other processes.
class WriteLock {
public:
    // Blocks until the lock is free. The lock sits on a separate file because a save replaces the
    // hive's inode, and a lock on the old one would exclude nobody. A thread already holding it
    // would wait for itself forever, hence the ActiveBatch checks before a WriteLock is made.
    explicit WriteLock(const std::string& hive)
        : fd_(::open((hive + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_.Get() < 0)
            return;
        int rc;
        do
            rc = ::flock(fd_.Get(), LOCK_EX);
        while (rc != 0 && errno == EINTR);
        locked_ = rc == 0;
    }
    ~WriteLock()
    {
        if (locked_)
            ::flock(fd_.Get(), LOCK_UN);
    }
    bool Locked() const { return locked_; }

private:
    UniqueFd fd_;
    bool locked_ = false;
};

// This thread's open batches, by hive path: the hive as it stands under the held lock.
struct Batch {
    std::unique_ptr<WriteLock> lock;
    std::shared_ptr<RegKey> root;
    // Set only when a change succeeds, so a batch that merely read writes no file.
    bool dirty = false;
    // Counts nested RegistryBatch objects on one path: an inner one raises it to 2, its destructor
    // returns it to 1, and only the outer destructor reaches 0 and saves.
    int depth = 1;
};
thread_local std::map<std::string, Batch> tBatches;

Batch* ActiveBatch(const std::string& path)
{
    auto it = tBatches.find(path);
    return it == tBatches.end() ? nullptr : &it->second;
}

// Inside a batch this is the live tree, so the thread sees its own unsaved edits and later writes
// alter what it holds. Outside, a tree is no longer edited once cached, so a reader may keep using
// it after the cache has moved on.
std::shared_ptr<const RegKey> Snapshot(const std::string& path)
{
    if (Batch* batch = ActiveBatch(path))
        return batch->root;
    struct stat st;
    Stamp now;
    if (::stat(path.c_str(), &st) == 0)
        now = StampOf(st);
    {
        std::lock_guard lock(Cache().mutex);
        auto it = Cache().entries.find(path);
        if (it != Cache().entries.end() && it->second.stamp == now)
            return it->second.root;
    }
    // Parsed without the mutex, so a slow file does not hold up other readers. Two threads may
    // parse at once; an older tree stored last is caught by its stamp on the next call.
    Loaded loaded = LoadFile(path);
    std::lock_guard lock(Cache().mutex);
    Cache().entries[path] = loaded;
    return loaded.root;
}

// Re-reads the hive under the write lock, lets `change` edit it and saves it when the change
// says so. False when the lock or the save fails or `change` refuses.
bool ModifyHive(const std::string& path, const std::function<bool(RegKey&)>& change)
{
    if (Batch* batch = ActiveBatch(path)) {
        if (!change(*batch->root))
            return false;
        batch->dirty = true; // saved when the batch ends
        return true;
    }
    if (!CreateFolders(ParentFolder(path), 0700))
        return false;
    WriteLock lock(path);
    if (!lock.Locked())
        return false;
    // Not taken from the cache, whose trees may be in use by readers. This copy is still private,
    // so it can be edited, and being read under the lock it includes what other writers saved
    // before.
    Loaded loaded = LoadFile(path);
    auto root = std::const_pointer_cast<RegKey>(loaded.root);
    if (!change(*root))
        return false;
    if (!SaveAtomically(path, Serialise(*root)))
        return false;
    struct stat st;
    Loaded saved { root, {} };
    // Done while the write lock is held, so no other lock-taking writer can replace the file
    // between the save and this stat.
    if (::stat(path.c_str(), &st) == 0)
        saved.stamp = StampOf(st);
    std::lock_guard cacheLock(Cache().mutex);
    Cache().entries[path] = std::move(saved);
    return true;
}

std::string FromEnv(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

} // namespace

std::string RegistryHivePath(RegRoot root)
{
    if (root == RegRoot::HKLM) {
        std::string p = FromEnv("ALBARIX_REGISTRY_MACHINE");
        return p.empty() ? "/etc/xdg/Corvantis/registry-machine.reg" : p;
    }
    std::string p = FromEnv("ALBARIX_REGISTRY_USER");
    if (!p.empty())
        return p;
    std::string config = FromEnv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask. With HOME=/home/u and no other
    // variable set, the result is /home/u/.config/Corvantis/registry-user.reg.
    if (config.empty() || config[0] != '/')
        config = FromEnv("HOME") + "/.config";
    return config + "/Corvantis/registry-user.reg";
}

struct Registry::Impl {
    RegRoot root;
    std::string hive; // file path, fixed at construction
    bool isOpen = false;
    bool openReadOnly = false; // opened with OpenKeyReadOnly: writes are refused
    KeyPath openPath; // components of the open key
    std::string openText; // the open key as it was opened

    bool ReadOnly() const { return root == RegRoot::HKLM; }
    bool Writable() const { return isOpen && !openReadOnly && !ReadOnly(); }

    // The open key in the current hive, or null.
    std::shared_ptr<const RegKey> OpenKeyNode(const RegKey*& key) const
    {
        key = nullptr;
        if (!isOpen)
            return nullptr;
        // The key is looked up by path on each call, so one deleted since gives null although
        // isOpen is still true. `key` points into the returned tree, which the caller must hold
        // while using it.
        auto snapshot = Snapshot(hive);
        key = FindKey(*snapshot, openPath);
        return snapshot;
    }

    const RegValue* FindValue(std::string_view name, std::shared_ptr<const RegKey>& hold) const
    {
        const RegKey* key;
        hold = OpenKeyNode(key);
        return key != nullptr ? key->Value(Fold(name)) : nullptr;
    }

    bool WriteValue(std::string_view name, const std::function<void(RegValue&)>& set)
    {
        if (!Writable())
            return false;
        return ModifyHive(hive, [&](RegKey& root) {
            RegKey* key = FindKey(root, openPath);
            if (key == nullptr)
                return false; // deleted since it was opened
            set(key->SetValue(name, Fold(name)));
            return true;
        });
    }
};

Registry::Registry(RegRoot root)
    : impl_(std::make_unique<Impl>())
{
    impl_->root = root;
    impl_->hive = RegistryHivePath(root);
}

Registry::~Registry() = default;

RegRoot Registry::Root() const
{
    return impl_->root;
}

bool Registry::OpenKey(std::string_view key, bool canCreate)
{
    // Closing first means that a failed open leaves no key open, not the former one.
    CloseKey();
    auto path = SplitKey(key);
    if (!path)
        return false;
    bool exists = FindKey(*Snapshot(impl_->hive), *path) != nullptr;
    if (!exists && canCreate && !impl_->ReadOnly()) {
        exists = ModifyHive(impl_->hive, [&](RegKey& root) {
            CreateKey(root, *path);
            return true;
        });
    }
    if (!exists)
        return false;
    impl_->isOpen = true;
    impl_->openPath = std::move(*path);
    impl_->openText = std::string(key);
    return true;
}

bool Registry::OpenKeyReadOnly(std::string_view key)
{
    if (!OpenKey(key, false))
        return false;
    // Set after OpenKey, whose call to CloseKey clears this flag.
    impl_->openReadOnly = true;
    return true;
}

void Registry::CloseKey()
{
    impl_->isOpen = false;
    impl_->openReadOnly = false;
    impl_->openPath.clear();
    impl_->openText.clear();
}

const std::string& Registry::CurrentPath() const
{
    return impl_->openText;
}

bool Registry::KeyExists(std::string_view key) const
{
    auto path = SplitKey(key);
    return path && FindKey(*Snapshot(impl_->hive), *path) != nullptr;
}

bool Registry::DeleteKey(std::string_view key)
{
    // The path counts from the root, whatever key is open. An empty path has no last component to
    // split off and is refused; for components A, B, C the parent is A, B and C is sought among
    // its children.
    auto path = SplitKey(key);
    if (!path || path->empty() || impl_->ReadOnly())
        return false;
    return ModifyHive(impl_->hive, [&](RegKey& root) {
        KeyPath parentPath(path->begin(), path->end() - 1);
        RegKey* parent = FindKey(root, parentPath);
        if (parent == nullptr)
            return false;
        const std::string folded = Fold(path->back());
        auto& kids = parent->children;
        auto it = std::find_if(
            kids.begin(), kids.end(), [&](const auto& k) { return k->folded == folded; });
        if (it == kids.end())
            return false;
        kids.erase(it);
        return true;
    });
}

bool Registry::ValueExists(std::string_view name) const
{
    std::shared_ptr<const RegKey> hold;
    return impl_->FindValue(name, hold) != nullptr;
}

RegDataType Registry::GetDataType(std::string_view name) const
{
    std::shared_ptr<const RegKey> hold;
    const RegValue* v = impl_->FindValue(name, hold);
    return v != nullptr ? v->type : RegDataType::None;
}

std::vector<std::string> Registry::GetKeyNames() const
{
    const RegKey* key;
    auto hold = impl_->OpenKeyNode(key);
    std::vector<std::string> names;
    if (key != nullptr)
        for (const auto& child : key->children)
            names.push_back(child->name);
    return names;
}

std::vector<std::string> Registry::GetValueNames() const
{
    const RegKey* key;
    auto hold = impl_->OpenKeyNode(key);
    std::vector<std::string> names;
    if (key != nullptr)
        for (const RegValue& v : key->values)
            names.push_back(v.name);
    return names;
}

bool Registry::HasSubKeys() const
{
    const RegKey* key;
    auto hold = impl_->OpenKeyNode(key);
    return key != nullptr && !key->children.empty();
}

namespace {
// Null passes through, so a missing value reads as nothing, while ReadDWord on a String value
// throws instead of converting.
const RegValue* Typed(const RegValue* v, RegDataType type, std::string_view name)
{
    if (v != nullptr && v->type != type)
        throw RegistryError("Invalid data type for '" + std::string(name) + "'");
    return v;
}
} // namespace

std::optional<std::string> Registry::ReadString(std::string_view name) const
{
    std::shared_ptr<const RegKey> hold;
    const RegValue* v = Typed(impl_->FindValue(name, hold), RegDataType::String, name);
    return v != nullptr ? std::optional(v->text) : std::nullopt;
}

std::optional<std::uint32_t> Registry::ReadDWord(std::string_view name) const
{
    std::shared_ptr<const RegKey> hold;
    const RegValue* v = Typed(impl_->FindValue(name, hold), RegDataType::DWord, name);
    return v != nullptr ? std::optional(v->dword) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> Registry::ReadBinary(std::string_view name) const
{
    std::shared_ptr<const RegKey> hold;
    const RegValue* v = Typed(impl_->FindValue(name, hold), RegDataType::Binary, name);
    return v != nullptr ? std::optional(v->binary) : std::nullopt;
}

bool Registry::WriteString(std::string_view name, std::string_view value)
{
    return impl_->WriteValue(name, [&](RegValue& v) {
        v.type = RegDataType::String;
        v.text = value;
        // Drops the bytes of a former Binary value. A former dword stays, but ReadDWord checks the
        // type first.
        v.binary.clear();
    });
}

bool Registry::WriteDWord(std::string_view name, std::uint32_t value)
{
    return impl_->WriteValue(name, [&](RegValue& v) {
        v.type = RegDataType::DWord;
        v.dword = value;
        v.text.clear();
        v.binary.clear();
    });
}

bool Registry::WriteBinary(std::string_view name, const void* data, size_t size)
{
    // Null with size 0 is accepted and stores an empty Binary value.
    if (data == nullptr && size != 0)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return impl_->WriteValue(name, [&](RegValue& v) {
        v.type = RegDataType::Binary;
        v.binary.assign(bytes, bytes + size);
        v.text.clear();
    });
}

bool Registry::DeleteValue(std::string_view name)
{
    if (!impl_->Writable())
        return false;
    return ModifyHive(impl_->hive, [&](RegKey& root) {
        RegKey* key = FindKey(root, impl_->openPath);
        if (key == nullptr)
            return false;
        const std::string folded = Fold(name);
        auto it = std::find_if(key->values.begin(), key->values.end(),
            [&](const RegValue& v) { return v.folded == folded; });
        // Returning false also keeps ModifyHive from saving an unchanged hive.
        if (it == key->values.end())
            return false;
        key->values.erase(it);
        return true;
    });
}

RegistryBatch::RegistryBatch(RegRoot root)
{
    if (root == RegRoot::HKLM)
        return; // read-only: nothing to group
    path_ = RegistryHivePath(root);
    // A nested batch joins the tree and lock this thread already has; locking again would block.
    if (Batch* open = ActiveBatch(path_)) {
        ++open->depth;
        active_ = true;
        return;
    }
    if (!CreateFolders(ParentFolder(path_), 0700))
        return;
    auto lock = std::make_unique<WriteLock>(path_);
    // No batch is registered without the lock, so later writes each lock and save on their own.
    if (!lock->Locked())
        return;
    Batch batch;
    batch.lock = std::move(lock);
    batch.root = std::const_pointer_cast<RegKey>(LoadFile(path_).root);
    tBatches.emplace(path_, std::move(batch));
    active_ = true;
}

RegistryBatch::~RegistryBatch()
{
    if (!active_)
        return;
    Batch* batch = ActiveBatch(path_);
    if (batch != nullptr && --batch->depth == 0) {
        // Comes before the erase because the lock must still be held while the file is replaced.
        Commit();
        tBatches.erase(path_); // releases the lock
    }
}

bool RegistryBatch::Commit()
{
    // The tree is shared, so a nested batch also saves what the outer one changed so far. The lock
    // stays held, and after a failed save `dirty` stays set, so a later Commit tries again.
    Batch* batch = active_ ? ActiveBatch(path_) : nullptr;
    if (batch == nullptr || !batch->dirty)
        return true;
    // The batch's hive stays private to this thread: readers elsewhere load the saved file.
    if (!SaveAtomically(path_, Serialise(*batch->root)))
        return false;
    batch->dirty = false;
    return true;
}

void RegistryBatch::Discard()
{
    Batch* batch = active_ ? ActiveBatch(path_) : nullptr;
    if (batch == nullptr)
        return;
    // Returns to the last saved file, dropping the edits since then, those of an enclosing batch
    // included.
    batch->root = std::const_pointer_cast<RegKey>(LoadFile(path_).root);
    batch->dirty = false;
}

} // namespace platform
