#include "Registry.h"

#include "AtomicFile.h"
#include "SpecialFolders.h"
#include "StrUtils.h"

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

// ---- the hive in memory -------------------------------------------------------------------

struct RegValue {
    std::string name;
    std::string folded;  // upper-cased name, the lookup key
    RegDataType type = RegDataType::String;
    std::string text;
    std::uint32_t dword = 0;
    std::vector<std::uint8_t> binary;
};

struct RegKey {
    std::string name;
    std::string folded;
    std::vector<RegValue> values;                 // in the order they were first written
    std::vector<std::unique_ptr<RegKey>> children;  // sorted by folded name, as Windows lists them

    RegKey* Child(const std::string& folded) const
    {
        auto it = std::lower_bound(children.begin(), children.end(), folded,
                                   [](const auto& k, const std::string& f) { return k->folded < f; });
        return it != children.end() && (*it)->folded == folded ? it->get() : nullptr;
    }

    RegKey* AddChild(const std::string& childName, const std::string& childFolded)
    {
        auto it = std::lower_bound(children.begin(), children.end(), childFolded,
                                   [](const auto& k, const std::string& f) { return k->folded < f; });
        if (it != children.end() && (*it)->folded == childFolded)
            return it->get();
        auto key = std::make_unique<RegKey>();
        key->name = childName;
        key->folded = childFolded;
        return children.insert(it, std::move(key))->get();
    }

    const RegValue* Value(const std::string& f) const
    {
        for (const RegValue& v : values)
            if (v.folded == f)
                return &v;
        return nullptr;
    }

    RegValue& SetValue(std::string_view valueName, const std::string& f)
    {
        for (RegValue& v : values)
            if (v.folded == f)
                return v;
        RegValue& v = values.emplace_back();
        v.name = valueName;
        v.folded = f;
        return v;
    }
};

using KeyPath = std::vector<std::string>;  // components as the caller spelled them

std::string Fold(std::string_view text) { return UpperCase(text); }

// Splits "A\B\C" (a leading "\" allowed, empty components ignored). Nothing when a component
// holds a control character, which the hive file could not keep on one line.
std::optional<KeyPath> SplitKey(std::string_view key)
{
    KeyPath path;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string_view::npos)
            end = key.size();
        std::string_view part = key.substr(start, end - start);
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F)
                return std::nullopt;
        if (!part.empty())
            path.emplace_back(part);
        start = end + 1;
    }
    return path;
}

template <class Key>
Key* FindKey(Key& root, const KeyPath& path)
{
    Key* key = &root;
    for (const std::string& part : path) {
        key = key->Child(Fold(part));
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

RegKey* CreateKey(RegKey& root, const KeyPath& path)
{
    RegKey* key = &root;
    for (const std::string& part : path)
        key = key->AddChild(part, Fold(part));
    return key;
}

// ---- the file syntax ----------------------------------------------------------------------

// Quotes, backslashes and control characters are escaped so that any text stays on its line.
void AppendQuoted(std::string& out, std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void AppendKey(std::string& out, const RegKey& key, std::string& path)
{
    if (!path.empty() || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
    }
    static const char kHex[] = "0123456789abcdef";
    for (const RegValue& v : key.values) {
        if (v.name.empty())
            out += '@';
        else
            AppendQuoted(out, v.name);
        out += '=';
        switch (v.type) {
        case RegDataType::DWord: {
            char buf[20];
            std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.dword));
            out += buf;
            break;
        }
        case RegDataType::Binary:
            out += "hex:";
            for (size_t i = 0; i < v.binary.size(); ++i) {
                if (i > 0)
                    out += ',';
                out += kHex[v.binary[i] >> 4];
                out += kHex[v.binary[i] & 15];
            }
            break;
        default:
            AppendQuoted(out, v.text);
        }
        out += '\n';
    }
    if (!path.empty() || !key.values.empty())
        out += '\n';
    for (const auto& child : key.children) {
        const size_t mark = path.size();
        if (!path.empty())
            path += '\\';
        path += child->name;
        AppendKey(out, *child, path);
        path.resize(mark);
    }
}

std::string Serialise(const RegKey& root)
{
    std::string out = "; Albarix settings\n\n";
    std::string path;
    AppendKey(out, root, path);
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at line[pos] (pos on the opening quote); pos ends after the closing one.
std::optional<std::string> ParseQuoted(std::string_view line, size_t& pos)
{
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    std::string text;
    for (size_t i = pos + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            pos = i + 1;
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i >= line.size())
            return std::nullopt;
        c = line[i];
        if (c == 'n') {
            text += '\n';
        } else if (c == 'r') {
            text += '\r';
        } else if (c == 'x' && i + 2 < line.size() && HexDigit(line[i + 1]) >= 0 &&
                   HexDigit(line[i + 2]) >= 0) {
            text += static_cast<char>(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
            i += 2;
        } else {
            text += c;
        }
    }
    return std::nullopt;  // no closing quote: the line is damaged
}

std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view data)
{
    std::vector<std::uint8_t> bytes;
    size_t i = 0;
    while (i < data.size()) {
        while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == ','))
            ++i;
        if (i >= data.size())
            break;
        if (i + 1 >= data.size() || HexDigit(data[i]) < 0 || HexDigit(data[i + 1]) < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(HexDigit(data[i]) * 16 + HexDigit(data[i + 1])));
        i += 2;
    }
    return bytes;
}

// One value line; false when the line is damaged (it is then skipped).
bool ParseValueLine(std::string_view line, RegKey& key)
{
    std::string name;
    size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else {
        auto quoted = ParseQuoted(line, pos);
        if (!quoted)
            return false;
        name = std::move(*quoted);
    }
    if (pos >= line.size() || line[pos] != '=')
        return false;
    std::string_view data = line.substr(pos + 1);
    RegValue parsed;
    if (!data.empty() && data[0] == '"') {
        size_t p = 0;
        auto text = ParseQuoted(data, p);
        if (!text)
            return false;
        parsed.type = RegDataType::String;
        parsed.text = std::move(*text);
    } else if (data.substr(0, 6) == "dword:") {
        std::string_view digits = data.substr(6);
        if (digits.empty() || digits.size() > 8)
            return false;
        std::uint32_t v = 0;
        for (char c : digits) {
            if (HexDigit(c) < 0)
                return false;
            v = v * 16 + static_cast<std::uint32_t>(HexDigit(c));
        }
        parsed.type = RegDataType::DWord;
        parsed.dword = v;
    } else if (data.substr(0, 4) == "hex:") {
        auto bytes = ParseHex(data.substr(4));
        if (!bytes)
            return false;
        parsed.type = RegDataType::Binary;
        parsed.binary = std::move(*bytes);
    } else {
        return false;
    }
    const std::string folded = Fold(name);
    RegValue& v = key.SetValue(name, folded);
    parsed.name = v.name;
    parsed.folded = folded;
    v = std::move(parsed);
    return true;
}

// Reads what it can: damaged lines and values outside any key are skipped.
std::unique_ptr<RegKey> Parse(std::string_view text)
{
    auto root = std::make_unique<RegKey>();
    RegKey* current = nullptr;
    std::string pending;  // a hex line continued with a trailing "\"
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!pending.empty()) {  // a continuation of a long hex value
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            const bool more = !line.empty() && line.back() == '\\';
            pending.append(more ? line.substr(0, line.size() - 1) : line);
            if (!more) {
                if (current != nullptr)
                    ParseValueLine(pending, *current);
                pending.clear();
            }
            continue;
        }
        if (!line.empty() && line.back() == '\\' && line.find("=hex:") != std::string_view::npos) {
            pending.assign(line.substr(0, line.size() - 1));
            continue;
        }
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.rfind(']');
            current = nullptr;
            if (close == std::string_view::npos || close == 0)
                continue;
            auto path = SplitKey(line.substr(1, close - 1));
            if (path)
                current = CreateKey(*root, *path);
            continue;
        }
        if (current != nullptr && (line[0] == '"' || line[0] == '@'))
            ParseValueLine(line, *current);
    }
    return root;
}

// ---- the hive file ------------------------------------------------------------------------

// Closes a descriptor once, however the function leaves.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Identifies one version of the hive file: every save renames a new file into place.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const Stamp& o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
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

bool ReadAll(int fd, std::string& out)
{
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, static_cast<size_t>(n));
    }
}

std::string DirOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Settings may hold private data: the hive is readable by its owner only.
bool SaveAtomically(const std::string& path, std::string_view data)
{
    AtomicWriteOptions options;
    options.mode = 0600;
    return WriteFileAtomically(path, data, options);
}

struct Loaded {
    std::shared_ptr<const RegKey> root;
    Stamp stamp;
};

// Parses the file as it stands now (a missing or unreadable file is an empty hive).
Loaded LoadFile(const std::string& path)
{
    Loaded result;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));  // a FIFO never blocks
    struct stat st;
    std::string text;
    if (fd.Get() >= 0 && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
        ReadAll(fd.Get(), text)) {
        result.stamp = StampOf(st);
        result.root = Parse(text);
    } else {
        result.root = std::make_unique<RegKey>();
    }
    return result;
}

// The parsed hives of this process, reused while their file has not changed.
struct HiveCache {
    std::mutex mutex;                       // guards entries; any thread
    std::map<std::string, Loaded> entries;  // by file path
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
    Fd fd_;
    bool locked_ = false;
};

// This thread's open batches, by hive path: the hive as it stands under the held lock.
struct Batch {
    std::unique_ptr<WriteLock> lock;
    std::shared_ptr<RegKey> root;
    bool dirty = false;
    int depth = 1;
};
thread_local std::map<std::string, Batch> tBatches;

Batch* ActiveBatch(const std::string& path)
{
    auto it = tBatches.find(path);
    return it == tBatches.end() ? nullptr : &it->second;
}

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
        batch->dirty = true;  // saved when the batch ends
        return true;
    }
    if (!CreateFolders(DirOf(path), 0700))
        return false;
    WriteLock lock(path);
    if (!lock.Locked())
        return false;
    Loaded loaded = LoadFile(path);
    auto root = std::const_pointer_cast<RegKey>(loaded.root);
    if (!change(*root))
        return false;
    if (!SaveAtomically(path, Serialise(*root)))
        return false;
    struct stat st;
    Loaded saved{root, {}};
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

}  // namespace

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
    if (config.empty() || config[0] != '/')
        config = FromEnv("HOME") + "/.config";
    return config + "/Corvantis/registry-user.reg";
}

struct Registry::Impl {
    RegRoot root;
    std::string hive;         // file path, fixed at construction
    bool isOpen = false;
    bool openReadOnly = false;  // opened with OpenKeyReadOnly: writes are refused
    KeyPath openPath;         // components of the open key
    std::string openText;     // the open key as it was opened

    bool ReadOnly() const { return root == RegRoot::HKLM; }
    bool Writable() const { return isOpen && !openReadOnly && !ReadOnly(); }

    // The open key in the current hive, or null.
    std::shared_ptr<const RegKey> OpenKeyNode(const RegKey*& key) const
    {
        key = nullptr;
        if (!isOpen)
            return nullptr;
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
                return false;  // deleted since it was opened
            set(key->SetValue(name, Fold(name)));
            return true;
        });
    }
};

Registry::Registry(RegRoot root) : impl_(std::make_unique<Impl>())
{
    impl_->root = root;
    impl_->hive = RegistryHivePath(root);
}

Registry::~Registry() = default;

RegRoot Registry::Root() const { return impl_->root; }

bool Registry::OpenKey(std::string_view key, bool canCreate)
{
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

const std::string& Registry::CurrentPath() const { return impl_->openText; }

bool Registry::KeyExists(std::string_view key) const
{
    auto path = SplitKey(key);
    return path && FindKey(*Snapshot(impl_->hive), *path) != nullptr;
}

bool Registry::DeleteKey(std::string_view key)
{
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
        auto it = std::find_if(kids.begin(), kids.end(),
                               [&](const auto& k) { return k->folded == folded; });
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
const RegValue* Typed(const RegValue* v, RegDataType type, std::string_view name)
{
    if (v != nullptr && v->type != type)
        throw RegistryError("Invalid data type for '" + std::string(name) + "'");
    return v;
}
}  // namespace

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
        if (it == key->values.end())
            return false;
        key->values.erase(it);
        return true;
    });
}


RegistryBatch::RegistryBatch(RegRoot root)
{
    if (root == RegRoot::HKLM)
        return;  // read-only: nothing to group
    path_ = RegistryHivePath(root);
    if (Batch* open = ActiveBatch(path_)) {
        ++open->depth;
        active_ = true;
        return;
    }
    if (!CreateFolders(DirOf(path_), 0700))
        return;
    auto lock = std::make_unique<WriteLock>(path_);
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
        Commit();
        tBatches.erase(path_);  // releases the lock
    }
}

bool RegistryBatch::Commit()
{
    Batch* batch = active_ ? ActiveBatch(path_) : nullptr;
    if (batch == nullptr || !batch->dirty)
        return true;
    // The batch's hive stays private to this thread: readers elsewhere load the saved file.
    if (!SaveAtomically(path_, Serialise(*batch->root)))
        return false;
    batch->dirty = false;
    return true;
}

}  // namespace platform
