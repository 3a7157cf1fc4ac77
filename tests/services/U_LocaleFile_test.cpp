/*
 * Checks how translation files are loaded, filled with defaults and saved, and how locale
 * identifiers map to code pages and names. The file tests write ini text into a TempFolder, load
 * it into a TLocale_file and compare the accessors. FileOwner stands in for the object behind the
 * file: it supplies paths and contact texts and records the modified flag and the number of
 * applied files. The last two tests query the locale functions directly, one of them through the
 * LC_ALL environment variable.
 */
#include "U_LocaleFile.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "IniFile.h"
#include "U_LocaleFileFormat.h"

namespace {

namespace fs = std::filesystem;

// Gives a test its own directory and deletes it with its contents at scope end. The tests declare
// it first, so it is destroyed after the objects that use its files.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/albarix-localefile-XXXXXX";
        if (::mkdtemp(tmpl) != nullptr)
            path = tmpl;
    }
    ~TempFolder()
    {
        // The overload with an error code reports failure without throwing; an exception leaving a
        // destructor would end the test program.
        std::error_code error;
        fs::remove_all(path, error);
    }
};

class FileOwner : public localisation::LocaleFileOwner {
public:
    explicit FileOwner(std::string folder)
        : folder(std::move(folder))
    {
    }
    void SetModified() override { modified = true; }
    void ClearModified() override { modified = false; }
    // Joins the parts without checking that the folder exists, which lets a test name a folder
    // that Save has yet to create.
    std::string locale_file_path(std::string_view name) const override
    {
        return folder + "/" + std::string(name);
    }
    bool apply_translation_file(TLocale_file&) override
    {
        ++applied;
        return true;
    }
    // Writes a single key as a marker, so that a saved file shows whether the owner was asked for
    // its tables.
    void SaveTables(platform::IniFile& ini) const override
    {
        ini.WriteInteger("Global", "Tin_code_string_count", 0);
    }
    std::string TranslationContact() const override { return "translate@example.org"; }
    std::string TranslatorTeam() const override { return "The team"; }
    std::string FilePrefix() const override { return "Zarn_"; }

    std::string folder;
    bool modified = false;
    int applied = 0;
};

// A failed ASSERT leaves only this helper, not the calling test, so the caller carries on and
// fails later at its Load.
void WriteIni(const std::string& path, const std::string& text)
{
    platform::IniFile ini;
    ini.LoadFromText(text);
    ASSERT_TRUE(ini.SaveToFile(path));
}

TEST(LocaleFile, HeaderReadsOnlyWithExactIdentAndVersion)
{
    TempFolder dir;
    struct Case {
        const char* header;
        bool valid;
    };
    // Each later row differs from the first in one point: the letter case of the ident, the
    // version number, or the absence of a version.
    const Case cases[] = {
        { "[Locale]\nIdent=Tesk Unicode localisation file\nversion=1\n", true },
        { "[Locale]\nIdent=tesk unicode localisation file\nversion=1\n", false },
        { "[Locale]\nIdent=Tesk Unicode localisation file\nversion=0\n", false },
        { "[Locale]\nIdent=Tesk Unicode localisation file\n", false },
    };
    for (const Case& c : cases) {
        const std::string path = dir.path + "/Zarn_XX.ini";
        WriteIni(path, c.header);
        TLocale_file file(nullptr);
        file.set_LCID(77);
        EXPECT_EQ(file.Load(path), c.valid) << c.header;
        EXPECT_EQ(file.Valid(), c.valid);
        EXPECT_EQ(file.file_name(), "Zarn_XX.ini");
        // A missing lang_code keeps the identifier the object already had.
        EXPECT_EQ(file.LCID(), 77u);
    }
}

TEST(LocaleFile, ReadsHeaderAndDisplayString)
{
    TempFolder dir;
    const std::string path = dir.path + "/Zarn_FR.ini";
    // The literal is split after \xA7 because a hex escape takes in all hex digits that follow,
    // and the "a" of "ais" is one. The comment value mixes quoted pieces with #13#10, which must
    // come back as a carriage return and line feed.
    WriteIni(path,
        "[Locale]\nIdent=Tesk Unicode localisation file\nversion=1\n"
        "translation_date=3/7/2026 2:05:09 PM\nloc_name=Fran\xC3\xA7"
        "ais (France)\n"
        "eng_name=French (FR)\ncomment='Line one'#13#10'Line two'\ncode_page=1252\n"
        "lang_code=1036\nflag_file=flag_FR.PNG\n");
    FileOwner owner(dir.path);
    // Set beforehand so that the check after Load proves the flag was cleared; the setters below
    // must raise it again.
    owner.modified = true;
    TLocale_file file(&owner);
    ASSERT_TRUE(file.Load(path));
    EXPECT_FALSE(owner.modified);
    EXPECT_EQ(file.LCID(), 1036u);
    EXPECT_EQ(file.code_page(), 1252);
    EXPECT_EQ(file.comment(), "Line one\r\nLine two");
    EXPECT_EQ(file.english_language_name(), "French (FR)");
    // Without translator and address: the native name alone.
    EXPECT_EQ(file.Display_string(),
        "Fran\xC3\xA7"
        "ais (France)");
    file.set_translator_name("Anne");
    file.set_email("a@b.fr");
    EXPECT_TRUE(owner.modified);
    EXPECT_EQ(file.Display_string(),
        "Fran\xC3\xA7"
        "ais (France) - Anne (a@b.fr)");
    EXPECT_GT(file.translation_date(), 46000.0);

    // The flag lies beside the file; its extension is compared in lower case.
    EXPECT_EQ(file.Image(), nullptr);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Image reads it. The earlier null result must not stick once the file exists.
    std::ofstream(dir.path + "/flag_FR.PNG") << "png bytes";
    const TFlagPicture* flag = file.Image();
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->kind, TFlagPicture::Png);
    EXPECT_EQ(flag->bytes, "png bytes");
    // The .tif file is created before Image is asked, so the null result comes from the extension
    // and not from a missing file.
    file.set_flag_file("flag_FR.tif");
    std::ofstream(dir.path + "/flag_FR.tif") << "tif";
    EXPECT_EQ(file.Image(), nullptr);

    EXPECT_TRUE(file.Apply());
    EXPECT_EQ(owner.applied, 1);
    TLocale_file orphan(nullptr);
    EXPECT_FALSE(orphan.Apply());
}

TEST(LocaleFile, UnreadableDateFallsBackToModificationTime)
{
    TempFolder dir;
    const std::string path = dir.path + "/Zarn_DE.ini";
    WriteIni(
        path, "[Locale]\nIdent=Tesk Unicode localisation file\nversion=1\ntranslation_date=soon\n");
    TLocale_file file(nullptr);
    ASSERT_TRUE(file.Load(path));
    // The file was written a moment ago, so its modification time is close to now. The tolerance
    // is one hour, as a fraction of a day.
    EXPECT_NEAR(file.translation_date(), platform::Now(), 1.0 / 24);
}

TEST(LocaleFile, DefaultsForFrenchInFranceAndSaveRoundTrip)
{
    TempFolder dir;
    FileOwner owner(dir.path + "/Lang");
    TLocale_file file(&owner);
    file.SetLocaleDefaults(0x040C);
    EXPECT_EQ(file.LCID(), 0x040Cu);
    EXPECT_EQ(file.code_page(), 1252);
    EXPECT_EQ(file.english_language_name(), "French (FR)");
    EXPECT_EQ(file.localised_language_name(),
        "fran\xC3\xA7"
        "ais (France)");
    EXPECT_EQ(file.flag_file(), "flag_FR.png");
    EXPECT_EQ(file.file_name(), "Zarn_FR.ini");
    EXPECT_EQ(file.FQfile_name(), dir.path + "/Lang/Zarn_FR.ini");
    EXPECT_EQ(file.email(), "translate@example.org");
    EXPECT_EQ(file.translator_name(), "The team");
    // rfind with position 0 tests for a prefix; the rest of the comment depends on the time of the
    // run.
    EXPECT_EQ(file.comment().rfind("EMPTY localisation file generated on ", 0), 0u);

    // Saving creates the folder; the file reads back as a translation file.
    ASSERT_TRUE(file.Save());
    EXPECT_TRUE(file.Valid());
    TLocale_file again(nullptr);
    ASSERT_TRUE(again.Load(file.FQfile_name()));
    EXPECT_EQ(again.english_language_name(), "French (FR)");
    EXPECT_EQ(again.comment(), file.comment());
    EXPECT_EQ(again.LCID(), 0x040Cu);
    // Reads the raw file. The fallback of -1 differs from the stored 0, so a result of 0 proves
    // that SaveTables contributed to the file.
    platform::IniFile ini;
    ini.LoadFromFile(file.FQfile_name());
    EXPECT_EQ(ini.ReadInteger("Global", "Tin_code_string_count", -1), 0);
}

TEST(LocaleFile, FailedSaveKeepsTheOldFile)
{
    TempFolder dir;
    const std::string path = dir.path + "/Zarn_FR.ini";
    WriteIni(path, "[Locale]\nIdent=Tesk Unicode localisation file\nversion=1\n");
    // The folder cannot take the new file: the old one stays as it was.
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    TLocale_file file(nullptr);
    file.set_FQfile_name(path);
    const bool saved = file.Save();
    // Write permission is restored before any check, because TempFolder could not delete the file
    // otherwise.
    fs::permissions(dir.path, fs::perms::owner_all);
    // Root is not held back by permission bits and may save successfully, so failure is demanded
    // of other users only. The file must load in both cases.
    if (::geteuid() != 0)
        EXPECT_FALSE(saved);
    TLocale_file old(nullptr);
    EXPECT_TRUE(old.Load(path));
}

TEST(LocaleInfo, CodePagesAndNames)
{
    struct Case {
        std::uint32_t lcid;
        std::int32_t codePage;
        const char* country;
    };
    // The last two rows share language bits (0x1A) and country but need different code pages, so
    // the page must follow from the whole identifier. The same holds for 0x0804 and 0x0404. A code
    // page of 0 stands for a locale without an ANSI one.
    const Case cases[] = {
        { 0x0409, 1252, "US" },
        { 0x0415, 1250, "PL" },
        { 0x0419, 1251, "RU" },
        { 0x0411, 932, "JP" },
        { 0x0804, 936, "CN" },
        { 0x0404, 950, "TW" },
        { 0x0439, 0, "IN" },
        { 0x0C1A, 1251, "CS" },
        { 0x081A, 1250, "CS" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleCodePage(c.lcid), c.codePage) << c.lcid;
        EXPECT_EQ(GetLocaleText(c.lcid, LOCALE_SISO3166CTRYNAME), c.country) << c.lcid;
    }
    // An identifier that names no locale: the system's code page, no texts.
    EXPECT_EQ(LocaleCodePage(0xFFFF), GetACP());
    EXPECT_EQ(GetLocaleText(0xFFFF, LOCALE_SENGLANGUAGE), "");
    EXPECT_EQ(GetLocaleText(0x0407, LOCALE_SENGLANGUAGE), "German");
    EXPECT_EQ(GetLocaleText(0x0407, LOCALE_SNATIVELANGNAME), "Deutsch");
}

TEST(LocaleInfo, UserLocaleFromEnvironment)
{
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell whether the variable was set.
    const std::string keep = saved ? saved : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    TLocale_file file(nullptr);
    // Passing 0 selects the user's locale, which the line above has just made German.
    file.SetLocaleDefaults(0);
    EXPECT_EQ(file.LCID(), 0x0407u);
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    if (saved)
        ::setenv("LC_ALL", keep.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

} // namespace
