// The program's catalogue of translatable texts against the program itself: it holds every text
// of every window and editor frame that is not the code's own to set, and every in-code text.
// With ALBARIX_UPDATE_CATALOGUE set (scripts/update-catalogue), the keep-in-step test writes
// the catalogue instead of failing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "AlbarixForms.h"
#include "CatalogueSupport.h"
#include "F_AddLoginPassword.h"
#include "F_Main.h"
#include "File.h"
#include "IniFile.h"
#include "U_LocaleFileFormat.h"
#include "U_Localiser.h"
#include "UiTestSupport.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool UpdateRequested()
{
    const char* value = std::getenv("ALBARIX_UPDATE_CATALOGUE");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

} // namespace

// A window that gains, changes or loses a text, or code that passes a new text to Localise,
// fails here until the catalogue is brought in step (and the translators see what changed).
TEST(ProgramCatalogue, IsInStepWithTheWindowsAndTheInCodeTexts)
{
    const auto windows = uitest::StartUncataloguedWindows();
    const std::string path = uitest::CatalogueSourceFile();
    const uitest::CatalogueUpdate update = uitest::UpdateCatalogue(*windows, ReadText(path));
    if (UpdateRequested()) {
        if (update.Changed()) {
            const platform::FileResult written = platform::ReplaceFile(path, update.text);
            ASSERT_TRUE(written) << written.message;
            std::cout << "Updated " << path << ":\n" << update.Summary(1000);
        } else {
            std::cout << path << " is in step; nothing to do.\n";
        }
        return;
    }
    EXPECT_FALSE(update.Changed())
        << "The catalogue of translatable texts (data/Zarn_original.ini) is not in step with the "
           "program's windows and in-code texts:\n"
        << update.Summary() << "Bring it in step with the one command\n    "
        << uitest::kUpdateCatalogueCommand
        << "\nand commit data/Zarn_original.ini with your change. A text that the code sets "
           "itself belongs in the exclusion list (src/ui/CatalogueExclusions.cpp) instead.";
}

namespace {

namespace fs = std::filesystem;

// A text with words in it: not a number, a colour ("#FF00FF") or punctuation.
bool HasWords(const std::string& text)
{
    static const std::regex colour("#[0-9A-Fa-f]{6}");
    return !std::regex_match(text, colour) && std::any_of(text.begin(), text.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80) != 0;
    });
}

bool Marked(const std::string& text)
{
    return text.find("[[") != std::string::npos || text.find("{{") != std::string::npos;
}

// The program's windows as the program starts them, in the test's own folder.
class ProgramLanguage : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCwd_ = fs::current_path();
        fs::current_path(uitest::TestFolder());
    }
    void TearDown() override
    {
        windows_.reset();
        fs::current_path(savedCwd_);
    }
    TFrmMain& Start(std::vector<std::string> parameters = {})
    {
        windows_ = std::make_unique<forms::ApplicationForms>(std::move(parameters));
        TFrmMain& main = windows_->Main();
        main.show();
        QElapsedTimer timer;
        timer.start();
        while (!main.Initialized() && !main.TerminateRequested() && timer.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return main;
    }
    TLocale_file* File(TLocaliser& localiser, const std::string& name)
    {
        for (std::size_t i = 0; i < localiser.locale_files().Count(); ++i)
            if (localiser.locale_files().Items(i).file_name() == name)
                return &localiser.locale_files().Items(i);
        return nullptr;
    }
    std::unique_ptr<forms::ApplicationForms> windows_;
    fs::path savedCwd_;
};

} // namespace

// With every text of the catalogue marked ("[[in-code]]", "{{by path}}"), every text of every
// window, dialog and frame shows a mark: none is left to nobody. A control that the catalogue
// translates by path never shows an in-code mark: the code and the catalogue never both write
// it. Back in English, every text is what it was.
TEST_F(ProgramLanguage, EveryTextOfEveryWindowFollowsTheLanguage)
{
    TFrmMain& main = Start();
    TLocaliser& localiser = main.Localizer();
    ASSERT_GT(localiser.in_comps().Count(), 100u) << "the program's catalogue was not read";
    const std::vector<uitest::ShownText> english = uitest::ShownTexts(*windows_);
    uitest::WriteMarkingTranslation(localiser, uitest::TestFolder() + "/Lang");
    localiser.HotLanguageSwitch();
    TLocale_file* marked = File(localiser, "Zarn_QPS.ini");
    ASSERT_NE(marked, nullptr);
    localiser.set_selected(marked);
    // The visitor dialog words its title and message as it is asked (adding or editing).
    FrmAddLoginPassword->SetEditMode(false);

    for (const uitest::ShownText& shown : uitest::ShownTexts(*windows_))
        if (!shown.listEntry && HasWords(shown.text))
            EXPECT_TRUE(Marked(shown.text))
                << "not translated: " << shown.where << " \"" << shown.text
                << "\". Give the control a component name (and run "
                << uitest::kUpdateCatalogueCommand
                << "), or have the code set its text through Localise on a language change";
    components::Component& application = uitest::ApplicationComponent(*windows_);
    for (const auto& [key, value] : uitest::CollectedValues(localiser, application)) {
        const TStored_string* entry = localiser.in_comps().Find(key);
        ASSERT_NE(entry, nullptr) << "not in the catalogue: " << key << " \"" << value << "\"; run "
                                  << uitest::kUpdateCatalogueCommand;
        EXPECT_EQ(value, "{{" + entry->original() + "}}")
            << key << ": the code sets this text too; exclude its path in "
            << "src/ui/CatalogueExclusions.cpp and run " << uitest::kUpdateCatalogueCommand;
    }

    localiser.set_selected(nullptr);
    FrmAddLoginPassword->SetEditMode(false);
    const auto lines = [](const std::vector<uitest::ShownText>& texts) {
        std::vector<std::string> out;
        for (const uitest::ShownText& shown : texts)
            out.push_back(shown.where + " \"" + shown.text + "\"");
        return out;
    };
    const std::vector<std::string> before = lines(english);
    const std::vector<std::string> after = lines(uitest::ShownTexts(*windows_));
    std::vector<std::string> lost, gained;
    std::multiset<std::string> a(before.begin(), before.end()), b(after.begin(), after.end());
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(lost));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(gained));
    for (const std::string& line : lost)
        ADD_FAILURE() << "English text not restored: " << line;
    for (const std::string& line : gained)
        ADD_FAILURE() << "not the English text: " << line;
    EXPECT_EQ(after, before) << "the texts are listed in another order";
}

// "albarix -co" in an empty folder: the original-strings file written there holds the program's
// whole catalogue, both tables as the program carries them, and every component entry names a
// component of the program's windows and frames.
TEST_F(ProgramLanguage, CoSwitchWritesTheWholeCatalogue)
{
    TFrmMain& main = Start({ "-co" });
    ASSERT_TRUE(main.TerminateRequested());
    TLocaliser& localiser = main.Localizer();
    ASSERT_GT(localiser.in_comps().Count(), 100u);
    platform::IniFile written;
    ASSERT_TRUE(written.LoadFromFile(uitest::TestFolder() + "/Lang/Zarn_original.ini"));
    platform::IniFile shipped;
    ASSERT_TRUE(shipped.LoadFromFile(uitest::CatalogueSourceFile()));
    for (const char* count : { "Tin_comp_string_count", "Tin_code_string_count" })
        EXPECT_EQ(
            written.ReadInteger("Global", count, -1), shipped.ReadInteger("Global", count, -2))
            << count;
    EXPECT_EQ(written.ReadInteger("Global", "Tin_comp_string_count", -1),
        int(localiser.in_comps().Count()));
    EXPECT_EQ(written.ReadInteger("Global", "Tin_code_string_count", -1),
        int(localiser.in_code().Count()));

    std::set<std::string> paths;
    for (const auto& [key, value] :
        uitest::CollectedValues(localiser, uitest::ApplicationComponent(*windows_)))
        paths.insert(key);
    const int count = written.ReadInteger("Global", "Tin_comp_string_count", 0);
    for (int i = 0; i < count; ++i) {
        const std::string control = written.ReadString(
            localisation::EntrySectionName(std::uint32_t(i), "_INCOMP"), "control");
        EXPECT_TRUE(paths.count(control)) << "no such component: " << control;
    }
    uitest::ClearQuitRequest();
}
