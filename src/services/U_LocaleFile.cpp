/*
 * Describes languages by Windows locale id, using ICU, and keeps the header data of one
 * translation file. The free functions turn an id into an ICU locale name, and from that into
 * display names, a country code and an ANSI code page; SetLocaleDefaults fills a new file's fields
 * from them. TLocale_file reads and writes the header section of an ini file, while its owner adds
 * the text tables on saving and applies the translation. Setters report changes to the owner,
 * whereas Load and Save assign the fields directly and clear the owner's modified state once they
 * succeed.
 */
#include "U_LocaleFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unicode/uloc.h>

#include "File.h"
#include "FormatDateTime.h"
#include "IniFile.h"
#include "StrUtils.h"
#include "U_LocaleFileFormat.h"
#include "U_UniFile.h"

namespace {

constexpr std::int32_t kSystemAnsiCodePage = 1252;

} // namespace

std::string LocaleName(std::uint32_t lcid)
{
    // An empty result means "no such locale" to the callers. 0x0409 gives "en_US".
    if (lcid == 0)
        return {};
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getLocaleForLCID(lcid, name, sizeof name - 1, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return std::string(name, std::size_t(length));
}

namespace {

// `fn` is an ICU call that fills a UTF-16 buffer. A text too long for the buffer is an ICU failure
// and gives an empty string, as does a name ICU could only supply from its defaults.
template <class Fn> std::string IcuText(Fn fn)
{
    UChar buffer[256] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = fn(buffer, 255, &status);
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0)
        return {};
    return platform::Utf16ToUtf8(std::u16string_view(buffer, std::size_t(length)));
}

// `part` is one of ICU's uloc_get functions; a part the name lacks has length 0 and comes back
// empty, so "en_US" has the script "".
std::string LocalePart(
    const std::string& name, int32_t (*part)(const char*, char*, int32_t, UErrorCode*))
{
    char buffer[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = part(name.c_str(), buffer, sizeof buffer - 1, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return std::string(buffer, std::size_t(length));
}

// The ANSI code pages of the languages that do not use 1252; 0 for languages written only in
// Unicode.
struct CodePageRow {
    const char* language;
    std::int32_t codePage;
};
constexpr CodePageRow kCodePages[] = {
    { "cs", 1250 },
    { "hu", 1250 },
    { "pl", 1250 },
    { "ro", 1250 },
    { "hr", 1250 },
    { "sk", 1250 },
    { "sl", 1250 },
    { "sq", 1250 },
    { "bs", 1250 },
    { "ru", 1251 },
    { "uk", 1251 },
    { "be", 1251 },
    { "bg", 1251 },
    { "mk", 1251 },
    { "kk", 1251 },
    { "ky", 1251 },
    { "tt", 1251 },
    { "mn", 1251 },
    { "el", 1253 },
    { "tr", 1254 },
    { "az", 1254 },
    { "uz", 1254 },
    { "he", 1255 },
    { "ar", 1256 },
    { "fa", 1256 },
    { "ur", 1256 },
    { "et", 1257 },
    { "lv", 1257 },
    { "lt", 1257 },
    { "vi", 1258 },
    { "th", 874 },
    { "ja", 932 },
    { "ko", 949 },
    { "hi", 0 },
    { "bn", 0 },
    { "ta", 0 },
    { "te", 0 },
    { "gu", 0 },
    { "pa", 0 },
    { "kn", 0 },
    { "ml", 0 },
    { "mr", 0 },
    { "ka", 0 },
    { "hy", 0 },
    { "am", 0 },
    { "km", 0 },
    { "lo", 0 },
    { "ne", 0 },
};

std::int32_t AnsiCodePage(const std::string& name)
{
    const std::string language = LocalePart(name, uloc_getLanguage);
    const std::string script = LocalePart(name, uloc_getScript);
    const std::string country = LocalePart(name, uloc_getCountry);
    // These languages depend on script or country, so they are decided before the table, which
    // knows only the language. "zh_TW" gives 950 and "zh_CN" 936; "uz_Cyrl_UZ" gives 1251, while
    // "uz_Latn_UZ" falls through to the table's 1254.
    if (language == "zh")
        return (script == "Hant" || country == "TW" || country == "HK" || country == "MO") ? 950
                                                                                           : 936;
    if (language == "sr")
        return script == "Latn" ? 1250 : 1251;
    if ((language == "az" || language == "uz") && script == "Cyrl")
        return 1251;
    for (const CodePageRow& row : kCodePages)
        if (language == row.language)
            return row.codePage;
    // A language missing from the table gets 1252, which differs from one listed with 0: a new
    // Unicode-only language needs its own row.
    return 1252;
}

// Keeps the trailing slash, so a file name can be appended directly: "/a/b.ini" gives "/a/", and
// "b.ini" gives "".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string CurrentFolder()
{
    // A failure leaves the folder empty, and no slash is added then: a file name appended to it
    // stays relative instead of pointing at the root.
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::uint32_t GetUserDefaultLCID()
{
    // The variables are tried in the order of their precedence in POSIX, and the first that is not
    // empty decides alone; if it names no usable locale, the search ends and US English is
    // returned.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        std::string name(value);
        // Cuts off encoding and modifier: "de_DE.UTF-8" becomes "de_DE", which gives 0x0407.
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX")
            break;
        const std::uint32_t lcid = uloc_getLCID(name.c_str());
        if (lcid != 0)
            return lcid;
        break;
    }
    return 0x0409;
}

std::int32_t GetACP()
{
    return kSystemAnsiCodePage;
}

std::string GetLocaleText(std::uint32_t lcid, std::uint32_t infoType)
{
    // For 0x0407 the name is "de_DE", and the requests give "German", "Deutsch", "Deutschland",
    // "DE" and "1252". An unknown id or request gives an empty text.
    const std::string name = LocaleName(lcid);
    if (name.empty())
        return {};
    const char* locale = name.c_str();
    switch (infoType) {
    case LOCALE_SENGLANGUAGE:
        return IcuText([&](UChar* b, int32_t n, UErrorCode* s) {
            return uloc_getDisplayLanguage(locale, "en", b, n, s);
        });
    case LOCALE_SNATIVELANGNAME:
        return IcuText([&](UChar* b, int32_t n, UErrorCode* s) {
            return uloc_getDisplayLanguage(locale, locale, b, n, s);
        });
    case LOCALE_SNATIVECTRYNAME:
        return IcuText([&](UChar* b, int32_t n, UErrorCode* s) {
            return uloc_getDisplayCountry(locale, locale, b, n, s);
        });
    case LOCALE_SISO3166CTRYNAME:
        return LocalePart(name, uloc_getCountry);
    case LOCALE_IDEFAULTANSICODEPAGE:
        return std::to_string(AnsiCodePage(name));
    default:
        return {};
    }
}

std::int32_t LocaleCodePage(std::uint32_t lcid)
{
    // An unknown id gives an empty text and so falls back to GetACP. The "0" of a Unicode-only
    // language is a valid number and is returned as 0, so callers must expect it.
    std::int32_t value = 0;
    const std::string text = GetLocaleText(lcid, LOCALE_IDEFAULTANSICODEPAGE);
    if (text.empty()
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })
        || !platform::TryParseIniInteger(text, value))
        return GetACP();
    return value;
}

TLocale_file::TLocale_file(localisation::LocaleFileOwner* owner)
    : owner_(owner)
{
}

void TLocale_file::Changed()
{
    // The owner may be null; the file then works on its own, with nobody told of changes.
    if (owner_ != nullptr)
        owner_->SetModified();
}

void TLocale_file::set_translation_date(platform::TDateTime value)
{
    SetField(translationDate_, value);
}
void TLocale_file::set_email(std::string value)
{
    SetField(email_, std::move(value));
}
void TLocale_file::set_english_language_name(std::string value)
{
    SetField(englishName_, std::move(value));
}
void TLocale_file::set_comment(std::string value)
{
    SetField(comment_, std::move(value));
}
void TLocale_file::set_translator_name(std::string value)
{
    SetField(translatorName_, std::move(value));
}
void TLocale_file::set_code_page(std::int32_t value)
{
    SetField(codePage_, value);
}
void TLocale_file::set_LCID(std::uint32_t value)
{
    SetField(lcid_, value);
}
void TLocale_file::set_localised_language_name(std::string value)
{
    SetField(localisedName_, std::move(value));
}

void TLocale_file::set_flag_file(std::string value)
{
    // An equal value must not mark the file as modified or throw away the loaded picture. This
    // setter does its own comparison because a new name also has to drop the cached image.
    if (flagFile_ == value)
        return;
    flagFile_ = std::move(value);
    image_.reset();
    Changed();
}

void TLocale_file::set_file_name(std::string value)
{
    // An equal name leaves the full path alone too, including a path that Load was given.
    if (fileName_ == value)
        return;
    fileName_ = std::move(value);
    Changed();
    // The full path follows from the name: the owner chooses the folder, and without an owner it
    // is the current one at the time of the call.
    fqFileName_
        = owner_ != nullptr ? owner_->locale_file_path(fileName_) : CurrentFolder() + fileName_;
}

std::string TLocale_file::Display_string() const
{
    // Empty parts are left out together with their punctuation: a name and a translator alone read
    // "Deutsch (Deutschland) - Team".
    std::string text = localisedName_;
    if (!translatorName_.empty())
        text += " - " + translatorName_;
    if (!email_.empty())
        text += " (" + email_ + ")";
    return text;
}

std::string TLocale_file::FQflag_file() const
{
    // Any folder in the flag's name is dropped, so the picture is looked for beside the locale
    // file: "img/flag_DE.png" becomes "flag_DE.png" in that folder.
    return FolderOf(fqFileName_) + NameOf(flagFile_);
}

const TFlagPicture* TLocale_file::Image()
{
    // The picture is read on first use and kept. A failure is not remembered, so the next call
    // tries again. The object keeps ownership: the returned pointer ends when a different flag
    // file is set or loaded.
    if (image_)
        return image_.get();
    const std::string path = FQflag_file();
    if (!UniFileExists(path))
        return nullptr;
    // The extension alone decides the kind, in any letter case; the bytes are stored undecoded.
    // ".jpeg" is not among the accepted ones and gives null.
    const std::string ext = platform::LowerCase(UniExtractFileExt(path));
    TFlagPicture::Kind kind;
    if (ext == ".bmp")
        kind = TFlagPicture::Bitmap;
    else if (ext == ".jpg")
        kind = TFlagPicture::Jpeg;
    else if (ext == ".png")
        kind = TFlagPicture::Png;
    else if (ext == ".gif")
        kind = TFlagPicture::Gif;
    else
        return nullptr;
    // A flag is a small picture; a huge file is no flag.
    std::string bytes;
    // 16u << 20 is 16,777,216 bytes.
    if (!platform::ReadRegularFile(path, bytes, 16u << 20))
        return nullptr;
    image_ = std::make_unique<TFlagPicture>(TFlagPicture { kind, std::move(bytes) });
    return image_.get();
}

bool TLocale_file::Load(std::string_view fileName)
{
    using namespace localisation;
    // An empty argument reads the current path again.
    if (!fileName.empty()) {
        fqFileName_ = std::string(fileName);
        fileName_ = NameOf(fileName);
    }
    platform::IniFile ini;
    ini.LoadFromFile(fqFileName_);
    // These checks decide whether the file is accepted: a missing version reads as 0 and is
    // refused, any positive one passes. On refusal the header fields keep their values, but the
    // path has already changed.
    if (ini.ReadString(kLocaleSection, "Ident") != kLocaleIdent
        || ini.ReadInteger(kLocaleSection, "version", 0) <= 0) {
        valid_ = false;
        return false;
    }
    platform::TDateTime date = 0;
    // Without a readable date the file's modification time stands in; if that fails as well, the
    // former date stays.
    if (TryParseEnUsDateTime(ini.ReadString(kLocaleSection, "translation_date"), date)) {
        translationDate_ = date;
    } else {
        std::error_code error;
        const auto stamp = std::filesystem::last_write_time(fqFileName_, error);
        if (!error) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::file_clock::to_sys(stamp).time_since_epoch())
                                     .count();
            translationDate_ = platform::DateTimeFromUnix(seconds);
        }
    }
    // A key that is absent leaves the field as it was. The integers below do the same by passing
    // the current value as the default.
    auto readPlain = [&](const char* key, std::string& field) {
        if (ini.ValueExists(kLocaleSection, key))
            field = ReadPlain(ini, kLocaleSection, key);
    };
    readPlain("translation_date_locale", translationDateLocale_);
    readPlain("email", email_);
    readPlain("loc_name", localisedName_);
    readPlain("eng_name", englishName_);
    if (ini.ValueExists(kLocaleSection, "comment"))
        comment_ = LiteralToText(ini.ReadString(kLocaleSection, "comment"));
    readPlain("translator_name", translatorName_);
    codePage_ = ini.ReadInteger(kLocaleSection, "code_page", codePage_);
    // The id travels as a signed number; casting there and back keeps its bits.
    lcid_ = std::uint32_t(ini.ReadInteger(kLocaleSection, "lang_code", std::int32_t(lcid_)));
    if (ini.ValueExists(kLocaleSection, "flag_file")) {
        std::string flag = ReadPlain(ini, kLocaleSection, "flag_file");
        if (flag != flagFile_)
            image_.reset();
        flagFile_ = std::move(flag);
    }
    // Comes last, so that changes made before loading no longer count as unsaved.
    if (owner_ != nullptr)
        owner_->ClearModified();
    valid_ = true;
    return true;
}

bool TLocale_file::Save()
{
    using namespace localisation;
    // The old file stays until the new one has been written whole.
    std::error_code error;
    const std::string folder = FolderOf(fqFileName_);
    // create_directories also returns false when the folder already exists, so only false together
    // with an error is a failure. An empty folder means the current one and needs no creating.
    if (fqFileName_.empty()
        || (!folder.empty() && !std::filesystem::create_directories(folder, error) && error)) {
        valid_ = false;
        return false;
    }
    // Assigned directly, since the setter would report a change in the middle of saving.
    translationDate_ = platform::Now();
    translationDateLocale_ = platform::FormatDateTime("dddddd tt", translationDate_);
    // Starts from an empty ini: what neither the fields below nor the owner's tables supply is
    // gone from the saved file.
    platform::IniFile ini;
    ini.WriteString(kLocaleSection, "Ident", kLocaleIdent);
    ini.WriteInteger(kLocaleSection, "version", kLocaleVersion);
    // This fixed en-US form is the one Load parses; the locale-dependent text after it is only
    // carried along as text.
    ini.WriteString(kLocaleSection, "translation_date", EnUsDateTimeText(translationDate_));
    WritePlain(ini, kLocaleSection, "translation_date_locale", translationDateLocale_);
    WritePlain(ini, kLocaleSection, "email", email_);
    WritePlain(ini, kLocaleSection, "loc_name", localisedName_);
    WritePlain(ini, kLocaleSection, "eng_name", englishName_);
    // Load reverses this with LiteralToText, so the two must change together.
    ini.WriteString(kLocaleSection, "comment", TextToLiteral(comment_));
    WritePlain(ini, kLocaleSection, "translator_name", translatorName_);
    ini.WriteInteger(kLocaleSection, "code_page", codePage_);
    ini.WriteInteger(kLocaleSection, "lang_code", lcid_);
    WritePlain(ini, kLocaleSection, "flag_file", flagFile_);
    // The tables go into the same ini before it is written, so header and texts reach the disk in
    // one file.
    if (owner_ != nullptr)
        owner_->SaveTables(ini);
    if (!ini.SaveToFile(fqFileName_)) {
        valid_ = false;
        return false;
    }
    // Reached only after a successful write; a failed save leaves the owner's modified state
    // standing.
    if (owner_ != nullptr)
        owner_->ClearModified();
    valid_ = true;
    return true;
}

bool TLocale_file::Apply()
{
    // Without an owner there is nothing to apply to, and the result is false.
    return owner_ != nullptr && owner_->apply_translation_file(*this);
}

void TLocale_file::SetLocaleDefaults(std::uint32_t lcid)
{
    // 0 asks for the user's own language. It has to be replaced first, because everything below is
    // derived from the id.
    if (lcid == 0)
        lcid = GetUserDefaultLCID();
    set_code_page(LocaleCodePage(lcid));
    set_LCID(lcid);
    // The date stays 0 until Save stamps the current time.
    set_translation_date(0);
    if (owner_ != nullptr)
        set_email(owner_->TranslationContact());
    // The country code goes into the English name, the flag and the file name: 0x0407 gives
    // "German (DE)", "flag_DE.png" and the prefix followed by "DE.ini".
    const std::string country = GetLocaleText(lcid, LOCALE_SISO3166CTRYNAME);
    set_english_language_name(GetLocaleText(lcid, LOCALE_SENGLANGUAGE) + " (" + country + ")");
    set_localised_language_name(GetLocaleText(lcid, LOCALE_SNATIVELANGNAME) + " ("
        + GetLocaleText(lcid, LOCALE_SNATIVECTRYNAME) + ")");
    set_comment("EMPTY localisation file generated on "
        + platform::FormatDateTime("dddddd tt", platform::Now()));
    if (owner_ != nullptr)
        set_translator_name(owner_->TranslatorTeam());
    set_flag_file("flag_" + country + ".png");
    // The owner's prefix; without an owner, the program's own.
    set_file_name(
        (owner_ != nullptr ? owner_->FilePrefix() : std::string("Zarn_")) + country + ".ini");
}
