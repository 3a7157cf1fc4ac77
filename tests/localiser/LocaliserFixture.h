// A localiser in a folder of its own: translation files in "<folder>/Lang", the settings store's
// two hives in the folder, the user's language chosen by the test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IniFile.h"
#include "Registry.h"
#include "TestSupport.h"
#include "U_LocaleFileFormat.h"
#include "U_Localiser.h"

namespace fixtures {

using testsupport::ScopedEnv;

inline constexpr const char* kRegKey = "Software\\Corvantis\\Albarix";

// One in-code translation of a fixture file: English, translation, the revision it was made for.
struct Translation {
    std::string original;
    std::string locale;
    int locale_rev = 1;
};

class LocaliserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/albarix-localiser-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::filesystem::create_directories(dir + "/Lang");
        std::filesystem::create_directories(dir + "/program");
        user_ = std::make_unique<ScopedEnv>("ALBARIX_REGISTRY_USER", dir + "/user.reg");
        machine_ = std::make_unique<ScopedEnv>("ALBARIX_REGISTRY_MACHINE", dir + "/machine.reg");
        dataHome_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", dir + "/data");
        language_ = std::make_unique<ScopedEnv>("LC_ALL", "en_US.UTF-8");
    }
    void TearDown() override
    {
        language_.reset();
        dataHome_.reset();
        machine_.reset();
        user_.reset();
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }

    // The user's language for the rest of the test ("fr_FR").
    void SetUserLanguage(const std::string& name)
    {
        language_.reset();
        language_ = std::make_unique<ScopedEnv>("LC_ALL", name + ".UTF-8");
    }

    // A localiser as the main window's, looking for its files in this test's folder, with a
    // catalogue of three texts.
    std::unique_ptr<TLocaliser> MakeLocaliser(std::vector<std::string> parameters = {})
    {
        auto localiser = std::make_unique<TLocaliser>();
        localiser->revision = 1;
        localiser->folder_origin = SP_ABSOLUTE;
        localiser->folder_name = dir + "/Lang";
        localiser->file_prefix = "Zarn_";
        localiser->reg_key = kRegKey;
        localiser->set_auto_load(true);
        localiser->set_program_folder(dir + "/program");
        localiser->set_parameters(std::move(parameters));
        for (const char* text : { "Publish", "Cancel", "%d photos in album" })
            localiser->in_code().direct_add(text).revision = 1;
        return localiser;
    }

    // A translation file of the test's "Lang" folder.
    void WriteTranslation(const std::string& name, std::uint32_t lcid,
        const std::vector<Translation>& texts,
        const std::string& ident = localisation::kLocaleIdent)
    {
        platform::IniFile ini;
        ini.WriteString("Locale", "Ident", ident);
        ini.WriteInteger("Locale", "version", 1);
        ini.WriteString("Locale", "loc_name", name);
        ini.WriteInteger("Locale", "lang_code", lcid);
        ini.WriteInteger("Global", "Tin_code_string_count", std::int64_t(texts.size()));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string section = localisation::EntrySectionName(std::uint32_t(i), "_INCODE");
            ini.WriteString(section, "original", TextToLiteral(texts[i].original));
            ini.WriteString(section, "locale", TextToLiteral(texts[i].locale));
            ini.WriteInteger(section, "locale_rev", texts[i].locale_rev);
        }
        ASSERT_TRUE(ini.SaveToFile(dir + "/Lang/" + name));
    }

    // Adds the translation of one component text (by its catalogue key) to a file of "Lang".
    void AddComponentTranslation(const std::string& name, const std::string& control,
        const std::string& locale, int locale_rev = 1)
    {
        platform::IniFile ini;
        ASSERT_TRUE(ini.LoadFromFile(dir + "/Lang/" + name));
        const int count = ini.ReadInteger("Global", "Tin_comp_string_count", 0);
        const std::string section = localisation::EntrySectionName(std::uint32_t(count), "_INCOMP");
        ini.WriteInteger("Global", "Tin_comp_string_count", count + 1);
        ini.WriteString(section, "control", control);
        ini.WriteString(section, "locale", TextToLiteral(locale));
        ini.WriteInteger(section, "locale_rev", locale_rev);
        ASSERT_TRUE(ini.SaveToFile(dir + "/Lang/" + name));
    }

    // French, German and Italian files, each translating "Publish".
    void WriteThreeLanguages()
    {
        WriteTranslation("Zarn_FR.ini", 0x040C, { { "Publish", "Publier" } });
        WriteTranslation("Zarn_DE.ini", 0x0407,
            { { "Publish",
                "Ver\xC3\xB6"
                "ffentlichen" } });
        WriteTranslation("Zarn_IT.ini", 0x0410, { { "Publish", "Pubblica" } });
    }

    // The remembered file name in one hive; the machine's is written as its administrator
    // would, the program never writes it.
    void RememberInMachine(const std::string& name)
    {
        std::ofstream(dir + "/machine.reg")
            << "[" << kRegKey << "]\n\"locale_file\"=\"" << name << "\"\n";
    }
    void RememberInUser(const std::string& name)
    {
        platform::Registry user(platform::RegRoot::HKCU);
        ASSERT_TRUE(user.OpenKey(kRegKey, true));
        ASSERT_TRUE(user.WriteString("locale_file", name));
    }
    std::string Remembered(platform::RegRoot root)
    {
        platform::Registry registry(root);
        if (!registry.OpenKeyReadOnly(kRegKey))
            return {};
        return registry.ReadString("locale_file").value_or("");
    }

    static std::string SelectedName(const TLocaliser& localiser)
    {
        return localiser.selected() != nullptr ? localiser.selected()->file_name() : "";
    }

    std::string dir;

private:
    std::unique_ptr<ScopedEnv> user_, machine_, dataHome_, language_;
};

} // namespace fixtures
