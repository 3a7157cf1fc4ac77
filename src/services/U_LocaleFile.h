// One translation file as the localiser lists it: the header of the file (language names,
// translator, dates, code page, locale identifier, flag picture), where it lies and whether it
// is a translation file at all. An object can also describe a file that does not exist yet,
// filled with the defaults of a locale, and write it together with the localiser's tables.
//
// Also the locale information the files rely on: language and country names from ICU, the
// ANSI code page of a locale from a table of our own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "DateTime.h"

namespace platform {
class IniFile;
}

class TLocale_file;

namespace localisation {

// What a translation file needs of the localiser that lists it.
class LocaleFileOwner {
public:
    virtual ~LocaleFileOwner() = default;
    // A translation or a file header changed since the last load or save.
    virtual void SetModified() = 0;
    virtual void ClearModified() = 0;
    // The full name of a translation file given by name.
    virtual std::string locale_file_path(std::string_view fileName) const = 0;
    // Applies the file; false when it could not be applied.
    virtual bool apply_translation_file(TLocale_file& file) = 0;
    // Writes the in-code table, then the component table, with their translations.
    virtual void SaveTables(platform::IniFile& ini) const = 0;
    // The maker's translation contact address and team name (settings).
    virtual std::string TranslationContact() const = 0;
    virtual std::string TranslatorTeam() const = 0;
    // The name prefix of translation files ("Zarn_").
    virtual std::string FilePrefix() const = 0;
};

} // namespace localisation

// Locale information items, by the identifiers translation files were made with.
inline constexpr std::uint32_t LOCALE_SNATIVELANGNAME = 0x0004;
inline constexpr std::uint32_t LOCALE_SNATIVECTRYNAME = 0x0008;
inline constexpr std::uint32_t LOCALE_SENGLANGUAGE = 0x1001;
inline constexpr std::uint32_t LOCALE_SISO3166CTRYNAME = 0x1002;
inline constexpr std::uint32_t LOCALE_IDEFAULTANSICODEPAGE = 0x1004;

// The user's locale (LC_ALL, LC_MESSAGES or LANG) as a locale identifier; 0x0409 (English,
// United States) when it names none.
std::uint32_t GetUserDefaultLCID();
// The ANSI code page of the system: 1252.
std::int32_t GetACP();
// The name of a locale identifier ("fr_FR" for 0x040C); empty when there is none.
std::string LocaleName(std::uint32_t lcid);
// The text of one information item of a locale; empty when there is none.
std::string GetLocaleText(std::uint32_t lcid, std::uint32_t infoType);
// The locale's ANSI code page; the system's when the locale has none.
std::int32_t LocaleCodePage(std::uint32_t lcid);

// A flag picture: its kind by the extension of its file, and the file's bytes.
struct TFlagPicture {
    enum Kind { Bitmap, Jpeg, Png, Gif };
    Kind kind;
    std::string bytes;
};

class TLocale_file {
public:
    explicit TLocale_file(localisation::LocaleFileOwner* owner);
    TLocale_file(const TLocale_file&) = delete;
    TLocale_file& operator=(const TLocale_file&) = delete;

    localisation::LocaleFileOwner* Owner() const { return owner_; }

    // Reads the header; a non-empty name first becomes FQfile_name (and its name file_name).
    bool Load(std::string_view fileName = {});
    // Writes the whole file with the owner's tables; the old file stays when writing fails.
    bool Save();
    // Asks the owner to apply this file; false without an owner.
    bool Apply();
    // Fills the fields for a new file of that locale (0: the user's).
    void SetLocaleDefaults(std::uint32_t lcid);

    std::string Display_string() const;
    std::string FQflag_file() const;
    // The flag picture, loaded on first need; none when the file is missing or of a kind
    // that is not shown.
    const TFlagPicture* Image();

    bool Valid() const { return valid_; }

    platform::TDateTime translation_date() const { return translationDate_; }
    void set_translation_date(platform::TDateTime value);
    const std::string& translation_date_locale() const { return translationDateLocale_; }
    void set_translation_date_locale(std::string value)
    {
        translationDateLocale_ = std::move(value);
    }
    const std::string& email() const { return email_; }
    void set_email(std::string value);
    const std::string& english_language_name() const { return englishName_; }
    void set_english_language_name(std::string value);
    const std::string& comment() const { return comment_; }
    void set_comment(std::string value);
    const std::string& translator_name() const { return translatorName_; }
    void set_translator_name(std::string value);
    const std::string& file_name() const { return fileName_; }
    void set_file_name(std::string value);
    std::int32_t code_page() const { return codePage_; }
    void set_code_page(std::int32_t value);
    std::uint32_t LCID() const { return lcid_; }
    void set_LCID(std::uint32_t value);
    const std::string& flag_file() const { return flagFile_; }
    void set_flag_file(std::string value);
    const std::string& FQfile_name() const { return fqFileName_; }
    void set_FQfile_name(std::string value) { fqFileName_ = std::move(value); }
    const std::string& localised_language_name() const { return localisedName_; }
    void set_localised_language_name(std::string value);

private:
    // The localiser marks a listed file not valid when it cannot be applied.
    friend class TLocaliser;
    void Changed();
    template <class T> void SetField(T& field, T value)
    {
        if (field == value)
            return;
        field = std::move(value);
        Changed();
    }

    localisation::LocaleFileOwner* owner_;
    platform::TDateTime translationDate_ = 0;
    std::string translationDateLocale_;
    std::string email_;
    std::string englishName_;
    std::string comment_;
    std::string translatorName_;
    std::string fileName_;
    std::int32_t codePage_ = 0;
    std::uint32_t lcid_ = 0;
    std::string flagFile_;
    std::string fqFileName_;
    std::string localisedName_;
    bool valid_ = false;
    std::unique_ptr<TFlagPicture> image_;
};
