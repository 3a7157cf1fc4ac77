/*
 * Derives the names and protection texts that published albums need, and keeps the icons of the
 * node classes. Web names go through Windows-1252 before characters outside the plain set become
 * "_", and PictureWebNames then makes those of pictures unique within an album. HtaccessText
 * points the web server at a ".htpasswd" whose content comes from HtpasswdText, while
 * VisitorProblem finds logins and passwords that would not survive that format. The icon array is
 * the state kept here: lookups find a bitmap only between LoadAlbumNodeIcons and
 * FreeAlbumNodeIcons.
 */
#include "U_Kivo_Album.h"

#include "C_Hashes.h"
#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_UniFile.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

// Compares ranges directly rather than calling isalnum, whose answer depends on the locale.
bool IsWebNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
        || c == '-';
}

// The length of the UTF-8 sequence that starts with `lead`; a stray byte counts as one.
std::size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    // 0xF5 to 0xFF also arrive here; no UTF-8 sequence starts with them, so they count as one
    // byte.
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms; all
    // fall through to one.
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
        out += '_';
        std::size_t n = SequenceLength(c);
        // Starts at 1 so that the loop always moves on. Only real continuation bytes are skipped:
        // C3 A9 31 gives "_1", while a cut sequence such as E2 61 gives "_a" and keeps the letter.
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
    // The round trip turns a character Windows-1252 lacks into "?", which then becomes "_" like
    // other signs.
    return SanitizeWebName(platform::AnsiToUtf8(platform::Utf8ToAnsi(text)));
}

std::string IncludePathDelimiter(std::string_view path)
{
    std::string out(path);
    // An empty path becomes "/".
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
    // Only the ends are trimmed, so "/www/" and "albums/" join to "www/albums". An empty part
    // brings no stray slash, and two empty parts give an empty string.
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
    // Lowered before the first character is taken, so the letter folder and the name folder agree
    // in case.
    const std::string user = platform::LowerCase(userName);
    // No slash is put between the root and the first letter, so the root must end with its own:
    // "/home/", "Anna" and "www" give "/home/a/anna/www/.htpasswd".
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

namespace {

bool InWindows1252(std::string_view text)
{
    // Text that comes back unchanged has no character that was replaced. A "?" typed by the user
    // passes, since it maps to itself.
    return platform::AnsiToUtf8(platform::Utf8ToAnsi(text)) == text;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

TVisitorProblem VisitorProblem(std::string_view login, std::string_view password)
{
    // The first problem found is the one reported: the login before the password, and in each the
    // signs that break the line format before the characters that cannot be encoded.
    if (login.find(':') != std::string_view::npos || HasLineBreak(login))
        return TVisitorProblem::LoginSeparator;
    if (!InWindows1252(login))
        return TVisitorProblem::LoginCharacter;
    if (HasLineBreak(password))
        return TVisitorProblem::PasswordLineBreak;
    if (!InWindows1252(password))
        return TVisitorProblem::PasswordCharacter;
    return TVisitorProblem::None;
}

std::string VisitorProblemText(TVisitorProblem problem)
{
    switch (problem) {
    case TVisitorProblem::LoginSeparator:
        return "A login may hold neither \":\" nor a line break.";
    case TVisitorProblem::LoginCharacter:
        return "The login holds a character the protection file cannot hold: use letters, "
               "digits and the signs of Western European languages.";
    case TVisitorProblem::PasswordLineBreak:
        return "A password may not hold a line break.";
    case TVisitorProblem::PasswordCharacter:
        return "The password holds a character the protection file cannot hold: use letters, "
               "digits and the signs of Western European languages.";
    case TVisitorProblem::None:
        break;
    }
    return {};
}

std::string HtpasswdText(
    const std::vector<std::string>& logins, const std::vector<std::string>& passwords)
{
    THash_sha1 hash;
    std::string out;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        // Logins set the number of lines; surplus passwords are ignored.
        const std::string password = i < passwords.size() ? passwords[i] : std::string();
        out += platform::Utf8ToAnsi(logins[i]);
        out += ":{SHA}";
        out += hash.ComputeHashb64(platform::Utf8ToAnsi(password));
        // A SHA-1 digest has 20 bytes, which Base64 writes as 27 characters and one "=" of
        // padding; this line supplies that "=".
        out += "=\r\n";
    }
    return out;
}

namespace publishing {

std::string PictureWebName(const std::string& fileName)
{
    return SanitizeWebNameAnsi(UniExtractFileBaseName(fileName));
}

std::vector<std::string> PictureWebNames(const TKivo_BoxList& album)
{
    // Folds ASCII letters only, which is enough because web names hold no others. The folded form
    // serves comparison; the published name keeps its case.
    const auto folded = [](std::string name) {
        for (char& c : name)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return name;
    };
    const int count = album.GetChildCount();
    std::vector<std::string> names(static_cast<std::size_t>(count));
    std::vector<int> later; // pictures whose name an earlier one has
    std::set<std::string> taken;
    for (int i = 0; i < count; ++i) {
        const auto* photo = dynamic_cast<const TKivo_PhotoBoxList*>(album.GetChild(i));
        names[i] = PictureWebName(photo ? photo->FileName() : std::string());
        // A child that is no picture neither reserves a name nor gets a suffix.
        if (photo != nullptr && !taken.insert(folded(names[i])).second)
            later.push_back(i);
    }
    // Every first name is taken before a suffix is given, so that no suffix takes the plain
    // name of a later picture.
    for (const int i : later) {
        // For "a", "A" and "a_2" the first pass takes "a" and "a_2" and puts "A" aside. Here "A_2"
        // folds to the taken "a_2", so the second picture becomes "A_3". Each name given is itself
        // taken, which keeps later duplicates apart.
        for (int k = 2;; ++k) {
            const std::string name = names[i] + "_" + std::to_string(k);
            if (taken.insert(folded(name)).second) {
                names[i] = name;
                break;
            }
        }
    }
    return names;
}

} // namespace publishing

// ---------------------------------------------------------------------------------------------
// Node types

namespace {

struct ClassIcon {
    const char* className;
    const char* resource;
};

// In the order the start-up step loads them, after the box list's own. The album, picture and
// target kinds take their places ahead of the options as they join the program. Classes are
// named by their class names (kClassName) as text: the kinds and options stand above this library.
constexpr std::array<ClassIcon, 17> kClassIcons { {
    { "TKivo_Album", "BM_ALBUM" },
    { "TKivo_PhotoAlbum", "BM_ALBUMPHOTO" },
    { "TKivo_Slide", "BM_SLIDE" },
    { "TKivo_ImageWall", "BM_IMAGEWALL" },
    { "TKivo_SlideShow", "BM_SLIDESHOW" },
    { "TKivo_PicLens", "BM_PICLENS" },
    { "TKivo_AlbumMenu", "BM_ALBUMMENU" },
    { "TKivo_Server", "BM_SERVER" },
    { "TKivo_VideoAlbum", "BM_ALBUMVIDEO" },
    { "TKivo_MediaChannel", "BM_MEDIACHANNEL" },
    { "TKivoZarn_FTPServers", "BM_SERVERS" },
    { "TKivoZarn_ImagePanel", "BM_OPTIONS" },
    { "TKivoZarn_ImportOption", "BM_IMPORTOPTION" },
    { "TKivoZarn_LangOption", "BM_LANGOPTION" },
    { "TKivoZarn_Options", "BM_OPTIONS" },
    { "TKivoZarn_PublishOption", "BM_OPTIONS" },
    { "TKivoZarn_WindowsEditorOption", "BM_OPTIONS" },
} };

// One bitmap per class, also where classes share a picture. Filled by the start-up step on the
// main thread, read by any thread afterwards.
std::array<std::unique_ptr<TBitmap32>, kClassIcons.size()> gClassIcons;

} // namespace

int RegisterNodePrototype(std::unique_ptr<TKivo_Node> prototype, const std::string& group)
{
    // A null prototype is not registered and gives 0.
    return prototype ? RegisterNodeType(std::move(prototype), group) : 0;
}

void LoadAlbumNodeIcons()
{
    LoadBoxListIcon();
    LoadPhotoBoxListIcon();
    // Both arrays share one index, so the bitmap at i belongs to the class at i. Loading again
    // replaces the bitmaps and leaves pointers handed out earlier dangling.
    for (std::size_t i = 0; i < kClassIcons.size(); ++i)
        gClassIcons[i] = kivoicons::LoadBuiltInIcon(kClassIcons[i].resource);
}

void FreeAlbumNodeIcons()
{
    FreeBoxListIcon();
    FreePhotoBoxListIcon();
    // Pointers from AlbumNodeIcon must not be used after this.
    for (auto& icon : gClassIcons)
        icon.reset();
}

TBitmap32* AlbumNodeIcon(std::string_view className)
{
    // Matches the exact class name, letter case included. Null means either an unknown class or an
    // icon that is not loaded, so callers must allow for it.
    for (std::size_t i = 0; i < kClassIcons.size(); ++i)
        if (className == kClassIcons[i].className)
            return gClassIcons[i].get();
    return nullptr;
}

TBitmap32* AlbumKindIcon(const char* className)
{
    // The name must not be null, since a string_view is built from it.
    return AlbumNodeIcon(className);
}
