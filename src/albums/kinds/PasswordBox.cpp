#include "PasswordBox.h"

#include <sodium.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "File.h"
#include "Registry.h"
#include "StrUtils.h"
#include "U_Log.h"
#include "XdgFolders.h"

namespace passwords {
namespace {

using Key = std::basic_string<unsigned char>;

// The start of the Base64 text of every blob of the Windows data-protection API (its version
// and provider header): such values come from files made on Windows and cannot be opened here.
constexpr std::string_view kWindowsProtectedHeader = "AQAAANCMnd8BFdERjHoAwE/Cl+";

void Warn(const std::string& why)
{
    GlobalAddLogFmt(LK_WARNING, "Stored passwords: %s", { why });
}

// Makes the key file when none exists. A file that appears meanwhile (another process made
// it) is kept: the new key goes in under a temporary name and is linked into place only
// where nothing stands.
void CreateKeyFile(const std::string& path)
{
    if (!platform::CreateFolders(platform::ParentFolder(path), 0700))
        return;
    Key key(crypto_secretbox_KEYBYTES, 0);
    randombytes_buf(key.data(), key.size());
    const std::string temporary = platform::TemporaryFileName(path);
    platform::ReplaceOptions options;
    options.mode = 0600;
    const auto written = platform::ReplaceFile(temporary,
        std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), options);
    sodium_memzero(key.data(), key.size());
    if (!written) {
        Warn("the key file cannot be made: " + written.message);
        return;
    }
    ::link(temporary.c_str(), path.c_str()); // fails only when a key file is there already
    ::unlink(temporary.c_str());
}

// The user's key, made on first use; nothing when the key file exists but cannot be read or
// is not a key (it is then left as it is: values stored with it may yet be opened once it can
// be read again).
std::optional<Key> UserKey()
{
    const std::string path = KeyFilePath();
    std::string bytes;
    auto read = platform::ReadRegularFile(path, bytes, crypto_secretbox_KEYBYTES + 1);
    if (read.code == platform::FileCode::NotFound) {
        CreateKeyFile(path);
        read = platform::ReadRegularFile(path, bytes, crypto_secretbox_KEYBYTES + 1);
    }
    if (!read) {
        Warn("the key file cannot be read: " + read.message);
        return std::nullopt;
    }
    if (bytes.size() != crypto_secretbox_KEYBYTES) {
        sodium_memzero(bytes.data(), bytes.size());
        Warn("the key file " + path + " does not hold a key");
        return std::nullopt;
    }
    Key key(bytes.begin(), bytes.end());
    sodium_memzero(bytes.data(), bytes.size());
    return key;
}

// The password as UTF-16LE bytes, as the stored form has always carried it.
std::string ToUtf16Bytes(std::string_view password)
{
    const std::u16string wide = platform::Utf8ToUtf16(password);
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (char16_t c : wide) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

std::optional<std::string> FromUtf16Bytes(const unsigned char* data, std::size_t size)
{
    if (size % 2 != 0)
        return std::nullopt;
    std::u16string wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return platform::Utf16ToUtf8(wide);
}

std::string ToBase64(const unsigned char* data, std::size_t size)
{
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

std::optional<std::basic_string<unsigned char>> FromBase64(std::string_view text)
{
    std::basic_string<unsigned char> bytes(text.size() * 3 / 4 + 3, 0);
    std::size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
            nullptr, sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool Marked(std::string_view stored)
{
    return stored.substr(0, kMarker.size()) == kMarker;
}

// The password of a marked value; nothing when it cannot be opened.
std::optional<std::string> Open(std::string_view stored)
{
    if (!SodiumReady())
        return std::nullopt;
    const auto blob = FromBase64(stored.substr(kMarker.size()));
    if (!blob || blob->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    std::optional<Key> key = UserKey();
    if (!key)
        return std::nullopt;
    const unsigned char* nonce = blob->data();
    const std::size_t boxSize = blob->size() - crypto_secretbox_NONCEBYTES;
    std::basic_string<unsigned char> message(boxSize - crypto_secretbox_MACBYTES, 0);
    const bool opened = crypto_secretbox_open_easy(message.data(),
                            nonce + crypto_secretbox_NONCEBYTES, boxSize, nonce, key->data())
        == 0;
    sodium_memzero(key->data(), key->size());
    std::optional<std::string> password;
    if (opened)
        password = FromUtf16Bytes(message.data(), message.size());
    sodium_memzero(message.data(), message.size());
    return password;
}

// The protected form of a non-empty password; nothing when no key can be had.
std::optional<std::string> Seal(std::string_view password)
{
    if (!SodiumReady()) {
        Warn("the cryptography library cannot start");
        return std::nullopt;
    }
    std::optional<Key> key = UserKey();
    if (!key)
        return std::nullopt;
    std::string message = ToUtf16Bytes(password);
    std::basic_string<unsigned char> blob(
        crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), 0);
    unsigned char* nonce = blob.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char*>(message.data()), message.size(), nonce, key->data());
    sodium_memzero(message.data(), message.size());
    sodium_memzero(key->data(), key->size());
    return std::string(kMarker) + ToBase64(blob.data(), blob.size());
}

std::mutex gHandlerLock;
std::function<void(const std::string&)> gOnKeyUnavailable; // guarded by gHandlerLock
std::atomic<bool> gUserTold { false };

// A stored value is kept as it stood for want of a key.
std::string Kept(std::string_view previous)
{
    Warn("a stored password is kept as it was stored: the key file " + KeyFilePath()
        + " cannot be read");
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> lock(gHandlerLock);
        handler = gOnKeyUnavailable;
    }
    if (handler && !gUserTold.exchange(true))
        handler(KeyFilePath());
    return std::string(previous);
}

} // namespace

std::string KeyFilePath()
{
    std::string path = platform::RegistryHivePath(platform::RegRoot::HKCU);
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".reg") == 0)
        path.resize(path.size() - 4);
    return path + ".key";
}

std::string Protect(std::string_view password)
{
    if (password.empty())
        return {};
    return Seal(password).value_or(std::string());
}

std::string Protect(std::string_view password, std::string_view previous)
{
    if (password.empty()) {
        // Empty because it could not be opened: what was stored stays until a password is set.
        if (Marked(previous) && !Open(previous))
            return Kept(previous);
        return {};
    }
    if (std::optional<std::string> sealed = Seal(password))
        return *sealed;
    return Kept(previous);
}

std::string Unprotect(std::string_view stored)
{
    if (!Marked(stored))
        return stored.find(kWindowsProtectedHeader) != std::string_view::npos ? std::string()
                                                                              : std::string(stored);
    return Open(stored).value_or(std::string());
}

std::vector<std::string> ProtectAll(const std::vector<std::string>& passwords)
{
    std::vector<std::string> out;
    out.reserve(passwords.size());
    for (const std::string& p : passwords)
        out.push_back(Protect(p));
    return out;
}

std::vector<std::string> ProtectAll(
    const std::vector<std::string>& passwords, const std::vector<std::string>& previous)
{
    std::vector<std::string> out;
    out.reserve(passwords.size());
    for (std::size_t i = 0; i < passwords.size(); ++i)
        out.push_back(Protect(passwords[i], i < previous.size() ? previous[i] : std::string()));
    return out;
}

void SetOnKeyUnavailable(std::function<void(const std::string& keyFile)> handler)
{
    std::lock_guard<std::mutex> lock(gHandlerLock);
    gOnKeyUnavailable = std::move(handler);
    gUserTold = false; // the new handler has not been told yet
}

std::vector<std::string> UnprotectAll(const std::vector<std::string>& stored)
{
    std::vector<std::string> out;
    out.reserve(stored.size());
    for (const std::string& s : stored)
        out.push_back(Unprotect(s));
    return out;
}

} // namespace passwords
