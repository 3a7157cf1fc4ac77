// Stored passwords: the publish target's password and the albums' visitor passwords exist in
// clear only in memory. In project files and in the settings store they are a secret box
// (libsodium's crypto_secretbox) under a per-user key kept in a file of mode 0600 beside the
// user's settings file, written as a marker of ours and the Base64 of nonce and box.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace passwords {

// Begins every protected value.
inline constexpr std::string_view kMarker = "ALBARIX-SECRETBOX-1:";

// The stored form of `password`. An empty password is stored empty. When no key can be had
// (the key file exists but cannot be read, or cannot be made) the password is not stored:
// the answer is empty and the log says why, never with the password.
std::string Protect(std::string_view password);

// The stored form of `password` for a value that was stored as `previous` before. When no key
// can be had, `previous` is answered unchanged, and so it is for an empty password while
// `previous` cannot be opened (a password that could not be read reads as empty): a save never
// turns stored passwords into empty ones. Keeping `previous` so tells the user once (see
// SetOnKeyUnavailable) and the log every time.
std::string Protect(std::string_view password, std::string_view previous);

// The password of a stored value. A marked value is opened, and reads as empty when it does
// not open (another user's key, damage); a value protected on Windows reads as empty too; any
// other text is a clear password of an older file and is used as it stands.
std::string Unprotect(std::string_view stored);

// The same, entry by entry, for lists of passwords (`previous` paired by position).
std::vector<std::string> ProtectAll(const std::vector<std::string>& passwords);
std::vector<std::string> ProtectAll(
    const std::vector<std::string>& passwords, const std::vector<std::string>& previous);
std::vector<std::string> UnprotectAll(const std::vector<std::string>& stored);

// What tells the user, once a session, that stored passwords were kept as they stood because
// the key file could not be read (the key file's path is handed on): once for each handler set.
// Called on the thread that saves; unset, only the log says it.
void SetOnKeyUnavailable(std::function<void(const std::string& keyFile)> handler);

// The key file: the user's settings file with the extension ".key" in place of ".reg", so it
// follows that file wherever the environment points it.
std::string KeyFilePath();

} // namespace passwords
