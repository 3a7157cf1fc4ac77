/*
 * Builds a French translation on disk and starts a localiser that finds it. StartFrenchLocaliser
 * ties the steps together: the file and the user's choice are written first, then the localiser is
 * configured and its catalogue filled, and Loaded and the activation notice come last. File and
 * catalogue come from the same FrenchTexts, so their entries correspond. AddComponentPaths fills a
 * catalogue with English originals instead.
 */
#include "LocaliserSupport.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "IniFile.h"
#include "Registry.h"
#include "U_LocaleFileFormat.h"
#include "U_StoredStrings.h"
#include "UiTestSupport.h"

namespace uitest {

void WriteFrenchTranslation(const std::string& lang, const FrenchTexts& texts)
{
    std::filesystem::create_directories(lang);
    platform::IniFile ini;
    ini.WriteString("Locale", "Ident", localisation::kLocaleIdent);
    ini.WriteInteger("Locale", "version", 1);
    // The literal is split because a hex escape takes in as many hex digits as follow: unsplit,
    // the "a" of "ais" would join \xA7.
    ini.WriteString("Locale", "loc_name",
        "Fran\xC3\xA7"
        "ais");
    ini.WriteInteger("Locale", "lang_code", 0x040C);
    ini.WriteInteger("Global", "Tin_code_string_count", std::int64_t(texts.inCode.size()));
    // Sections are numbered from 0 within their own table; the suffix keeps entry 0 of the in-code
    // texts apart from entry 0 of the components.
    for (std::size_t i = 0; i < texts.inCode.size(); ++i) {
        const std::string section = localisation::EntrySectionName(std::uint32_t(i), "_INCODE");
        ini.WriteString(section, "original", TextToLiteral(texts.inCode[i].first));
        ini.WriteString(section, "locale", TextToLiteral(texts.inCode[i].second));
        ini.WriteInteger(section, "locale_rev", 1);
    }
    ini.WriteInteger("Global", "Tin_comp_string_count", std::int64_t(texts.components.size()));
    for (std::size_t i = 0; i < texts.components.size(); ++i) {
        const std::string section = localisation::EntrySectionName(std::uint32_t(i), "_INCOMP");
        ini.WriteString(section, "control", texts.components[i].first);
        ini.WriteString(section, "locale", TextToLiteral(texts.components[i].second));
        ini.WriteInteger(section, "locale_rev", 1);
    }
    EXPECT_TRUE(ini.SaveToFile(lang + "/Zarn_FR.ini"));
    // Only the file name is stored; the folder reaches the localiser through folder_name. Key and
    // "Zarn_" prefix must agree with reg_key and file_prefix in StartFrenchLocaliser.
    platform::Registry user(platform::RegRoot::HKCU);
    EXPECT_TRUE(user.OpenKey("Software\\Corvantis\\Albarix", true));
    EXPECT_TRUE(user.WriteString("locale_file", "Zarn_FR.ini"));
}

void AddComponentPaths(
    TLocaliser& localiser, const std::vector<std::pair<std::string, std::string>>& originals)
{
    for (const auto& [path, english] : originals) {
        TStored_string& entry = localiser.in_comps().Find_or_add(path);
        entry.revision = 1;
        entry.set_original(english);
    }
}

TLocaliser* StartFrenchLocaliser(components::Component& application, const FrenchTexts& texts)
{
    const std::string lang = TestFolder() + "/Lang";
    WriteFrenchTranslation(lang, texts);

    auto owned = std::make_unique<TLocaliser>();
    TLocaliser* localiser = application.Insert(std::move(owned));
    localiser->revision = 1;
    localiser->folder_origin = SP_ABSOLUTE;
    localiser->folder_name = lang;
    localiser->file_prefix = "Zarn_";
    localiser->reg_key = "Software\\Corvantis\\Albarix";
    localiser->set_auto_load(true);
    localiser->set_program_folder(TestFolder() + "/");
    localiser->set_parameters({});
    // Revision 1 equals the locale_rev written for these entries.
    for (const auto& [english, french] : texts.inCode)
        localiser->in_code().direct_add(english).revision = 1;
    for (const auto& [path, french] : texts.components)
        localiser->in_comps().Find_or_add(path).revision = 1;
    localiser->Loaded();
    localisation::NotifyApplicationActivated();
    // A failed expectation does not stop here: the caller still gets the localiser, with nothing
    // selected.
    EXPECT_NE(localiser->selected(), nullptr);
    return localiser;
}

} // namespace uitest
