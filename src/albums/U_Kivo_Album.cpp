/*
 * Makes names fit for web addresses and builds the texts of the files that protect an album with
 * visitor logins. The sanitizers walk UTF-8 text one character at a time, using the sequence
 * helpers below. For the protection files, HtpasswdFolder gives the relative folder that
 * HtaccessText puts into its path, and HtpasswdText writes the logins that this path leads to.
 * Texts are handled as UTF-8 and converted to Windows-1252 at the end. The functions keep no state
 * between calls.
 */
#include "U_Kivo_Album.h"

#include "C_Hashes.h"
#include "StrUtils.h"

#include <algorithm>

namespace {

bool IsWebNameChar(char c)
{
    // Explicit ranges keep the result independent of the locale and are well defined for negative
    // char values, which the standard character tests are not.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
        || c == '-';
}

// The length of the UTF-8 sequence that starts with `lead`; a stray byte counts as one.
std::size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    // 0xC0 and 0xC1 never start valid UTF-8, so two-byte sequences begin at 0xC2. Everything below
    // that, continuation bytes included, falls through to 1.
    if (lead >= 0xC2)
        return 2;
    return 1;
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

std::string TrimSlashes(std::string_view s)
{
    while (!s.empty() && (s.front() == '/' || s.front() == '\\'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == '/' || s.back() == '\\'))
        s.remove_suffix(1);
    return std::string(s);
}

} // namespace

std::string SanitizeWebName(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsWebNameChar(static_cast<char>(c))) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // One "_" stands for the whole sequence, so its continuation bytes are skipped below. The
        // skip ends early when the sequence is cut short: the bytes E2 82 41 announce three, but
        // only two are consumed and the "A" is kept, giving "_A".
        out += '_';
        std::size_t n = SequenceLength(c);
        std::size_t k = 1;
        while (
            k < n && i + k < text.size() && IsContinuation(static_cast<unsigned char>(text[i + k])))
            ++k;
        i += k;
    }
    return out;
}

std::string SanitizeWebNameAnsi(std::string_view text)
{
    // The way back to UTF-8 matters because SanitizeWebName groups bytes by UTF-8 rules: two
    // Windows-1252 characters with the bytes C3 A9 would otherwise pass for one and give a single
    // "_".
    return SanitizeWebName(platform::AnsiToUtf8(platform::Utf8ToAnsi(text)));
}

std::string IncludePathDelimiter(std::string_view path)
{
    std::string out(path);
    if (out.empty() || out.back() != '/')
        out += '/';
    return out;
}

bool VisitorProtectionWanted(bool passwordEnabled, const std::vector<std::string>& logins)
{
    return passwordEnabled && !logins.empty();
}

std::string HtpasswdFolder(std::string_view startFolder, std::string_view folderName)
{
    // Trimming both parts leaves exactly one slash between them: "/www/" and "album/" give
    // "www/album". When one part is empty the other stands alone, without a stray slash.
    const std::string start = TrimSlashes(startFolder);
    const std::string folder = TrimSlashes(folderName);
    if (start.empty())
        return folder;
    if (folder.empty())
        return start;
    return start + "/" + folder;
}

std::string HtaccessText(
    std::string_view rootFolder, std::string_view userName, std::string_view folder)
{
    const std::string user = platform::LowerCase(userName);
    // The root folder is used as it is, so it must bring its own trailing slash: "/home/", "Bob"
    // and "www/album" give "/home/b/bob/www/album/.htpasswd".
    std::string path(rootFolder);
    if (!user.empty()) {
        // The first character, however many bytes it takes.
        std::size_t n = std::min(SequenceLength(static_cast<unsigned char>(user[0])), user.size());
        path.append(user, 0, n);
    }
    path += '/';
    path += user;
    path += '/';
    path += folder;
    path += "/.htpasswd";
    // Apache splits a directive's arguments at blanks.
    if (path.find(' ') != std::string::npos)
        path = '"' + path + '"';
    const std::string text = "AuthUserFile " + path
        + "\r\nAuthGroupFile /dev/null\r\nAuthName PasswdProtection\r\nAuthType Basic\r\n\r\n"
          "require valid-user\r\n";
    return platform::Utf8ToAnsi(text);
}

std::string HtpasswdText(
    const std::vector<std::string>& logins, const std::vector<std::string>& passwords)
{
    THash_sha1 hash;
    std::string out;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        const std::string password = i < passwords.size() ? passwords[i] : std::string();
        out += platform::Utf8ToAnsi(logins[i]);
        out += ":{SHA}";
        out += hash.ComputeHashb64(platform::Utf8ToAnsi(password));
        // A SHA-1 digest has 20 bytes, which Base64 writes as 27 characters and one "=" of
        // padding; that "=" is appended here.
        out += "=\r\n";
    }
    return out;
}
