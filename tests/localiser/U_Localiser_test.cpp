#include "U_Localiser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "LocaliserFixture.h"
#include "StrUtils.h"
#include "U_LogComponent.h"

using namespace fixtures;

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A window with three labels: a caption to translate, the placeholder "###" and an empty one.
class Label : public components::Component {
public:
    explicit Label(std::string name)
        : Component(std::move(name), "TLabel")
    {
        AddString("Caption", &caption);
    }
    std::string caption;
};

TEST_F(LocaliserTest, StartUpRunsOnceOnTheFirstActivation)
{
    WriteThreeLanguages();
    RememberInUser("Zarn_FR.ini");
    auto localiser = MakeLocaliser();
    int inits = 0, parsed = 0;
    localiser->OnInit = [&](TLocaliser&, bool&) { ++inits; };
    localiser->OnLocaleFilesParsed = [&](TLocaliser&) { ++parsed; };
    localiser->Loaded();
    localiser->Loaded();
    // Before the first activation every text passes unchanged.
    EXPECT_EQ(Localise("Publish"), "Publish");
    localisation::NotifyApplicationActivated();
    EXPECT_EQ(Localise("Publish"), "Publier");
    EXPECT_EQ(localiser->locale_files().Count(), 3u);
    localisation::NotifyApplicationActivated();
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(parsed, 1);
    EXPECT_EQ(localiser->locale_files().Count(), 3u);
    // Asked for, the start-up runs again and lists the files afresh.
    localiser->HotLanguageSwitch();
    EXPECT_EQ(inits, 2);
    EXPECT_EQ(localiser->locale_files().Count(), 3u);
    EXPECT_EQ(SelectedName(*localiser), "Zarn_FR.ini");
}

// Where the choice is remembered, and the user's language, decide the start-up selection.
TEST_F(LocaliserTest, StartUpSelectionFollowsTheRememberedChoice)
{
    struct Case {
        const char* machine; // remembered in the machine's settings ("": nothing)
        const char* user; // remembered in the user's settings
        const char* language; // the user's language
        const char* selected; // "": none
        const char* failedWith; // OnAutoLoadFailed's name; nullptr: not raised
    };
    const Case cases[] = {
        { "Zarn_DE.ini", "Zarn_FR.ini", "fr_FR", "Zarn_DE.ini", nullptr }, // machine wins
        { "", "zarn_fr.INI", "de_DE", "Zarn_FR.ini", nullptr }, // names ignore letter case
        { "", "", "de_DE", "Zarn_DE.ini", nullptr }, // the user's language
        // A remembered file that is gone does not fall back to the user's language.
        { "", "Zarn_ES.ini", "fr_FR", "", "Zarn_ES.ini" },
        { "Zarn_ES.ini", "Zarn_FR.ini", "fr_FR", "", "Zarn_ES.ini" },
        { "", "", "pt_BR", "", "" },
    };
    WriteThreeLanguages();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + "|" + c.user + "|" + c.language);
        fs::remove(dir + "/machine.reg");
        fs::remove(dir + "/user.reg");
        if (*c.machine)
            RememberInMachine(c.machine);
        if (*c.user)
            RememberInUser(c.user);
        SetUserLanguage(c.language);
        auto localiser = MakeLocaliser();
        std::optional<std::string> failed;
        localiser->OnAutoLoadFailed = [&](TLocaliser&, const std::string& name) { failed = name; };
        localiser->Loaded();
        localisation::NotifyApplicationActivated();
        EXPECT_EQ(SelectedName(*localiser), c.selected);
        EXPECT_EQ(failed.has_value(), c.failedWith != nullptr);
        if (failed && c.failedWith) {
            EXPECT_EQ(*failed, c.failedWith);
        }
        if (!*c.selected) {
            EXPECT_EQ(Localise("Publish"), "Publish");
        }
    }
}

TEST_F(LocaliserTest, ChoosingALanguageWritesTheUserSettingWhileTheMachineOneStillWins)
{
    WriteThreeLanguages();
    RememberInMachine("Zarn_DE.ini");
    {
        auto localiser = MakeLocaliser();
        localiser->Loaded();
        localisation::NotifyApplicationActivated();
        ASSERT_EQ(SelectedName(*localiser), "Zarn_DE.ini");
        ASSERT_TRUE(localiser->locale_files().Select(std::string_view("Zarn_IT.ini")));
        EXPECT_EQ(Localise("Publish"), "Pubblica");
    }
    EXPECT_EQ(Remembered(platform::RegRoot::HKCU), "Zarn_IT.ini");
    EXPECT_EQ(Remembered(platform::RegRoot::HKLM), "Zarn_DE.ini");
    auto next = MakeLocaliser();
    next->Loaded();
    localisation::NotifyApplicationActivated();
    EXPECT_EQ(SelectedName(*next), "Zarn_DE.ini");
}

TEST_F(LocaliserTest, RefusedChangeKeepsTheOldFile)
{
    WriteThreeLanguages();
    RememberInUser("Zarn_FR.ini");
    auto localiser = MakeLocaliser();
    localiser->Loaded();
    localisation::NotifyApplicationActivated();
    ASSERT_EQ(SelectedName(*localiser), "Zarn_FR.ini");
    int changed = 0;
    localiser->OnLocaleFileChanged = [&](TLocaliser&, const TLocale_file*) { ++changed; };
    localiser->OnLocaleFileChanging = [](TLocaliser&, const TLocale_file*, const TLocale_file*,
                                          bool& allowed) { allowed = false; };
    EXPECT_TRUE(localiser->locale_files().Select(std::string_view("Zarn_DE.ini")));
    localiser->set_selected(nullptr);
    EXPECT_EQ(SelectedName(*localiser), "Zarn_FR.ini");
    EXPECT_EQ(Localise("Publish"), "Publier");
    EXPECT_EQ(Remembered(platform::RegRoot::HKCU), "Zarn_FR.ini");
    EXPECT_EQ(changed, 0);

    // Allowed, selecting none restores the English texts and tells of it.
    localiser->OnLocaleFileChanging = nullptr;
    const TLocale_file* told = localiser->selected();
    localiser->OnLocaleFileChanged = [&](TLocaliser&, const TLocale_file* f) { told = f; };
    localiser->set_selected(nullptr);
    EXPECT_EQ(told, nullptr);
    EXPECT_EQ(Localise("Publish"), "Publish");
}

// The original-strings switch is "/co" or "-co" exactly; the file goes into the translation
// folder, UTF-16LE with a byte-order mark, with the localiser's settings and the catalogue.
TEST_F(LocaliserTest, CoSwitchWritesTheOriginalStringsFile)
{
    struct Case {
        std::vector<std::string> parameters;
        bool writes;
    };
    const Case cases[] = {
        { { "/co" }, true },
        { { "project.zarn", "-co" }, true },
        { { "/CO" }, false },
        { { "co" }, false },
        { { "--co" }, false },
        { { "-co=1" }, false },
        { {}, false },
    };
    const std::string written = dir + "/Lang/Zarn_original.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters.empty() ? std::string("(none)") : c.parameters.back());
        fs::remove(written);
        auto localiser = MakeLocaliser(c.parameters);
        std::optional<std::string> saved;
        localiser->OnFileSaved = [&](TLocaliser&, const std::string& name) { saved = name; };
        localiser->Loaded();
        localisation::NotifyApplicationActivated();
        EXPECT_EQ(fs::exists(written), c.writes);
        EXPECT_EQ(saved.has_value(), c.writes);
        if (!c.writes)
            continue;
        EXPECT_EQ(saved.value_or(""), written);
        // Written in one step: no temporary file stays beside it.
        EXPECT_EQ(
            std::distance(fs::directory_iterator(dir + "/Lang"), fs::directory_iterator()), 1);
        const std::string bytes = ReadBytes(written);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
        platform::IniFile ini;
        ini.LoadFromBytes(bytes);
        EXPECT_EQ(ini.ReadString("Original", "revision"), "1");
        EXPECT_EQ(ini.ReadString("Original", "folder_name"), dir + "/Lang");
        EXPECT_EQ(ini.ReadString("Original", "folder_origin"), "SP_ABSOLUTE");
        EXPECT_EQ(ini.ReadString("Original", "file_prefix"), "Zarn_");
        EXPECT_EQ(ini.ReadString("Original", "reg_key"), kRegKey);
        EXPECT_TRUE(std::regex_match(ini.ReadString("Original", "exe_rev"),
            std::regex("tests_localiser \\(\\d+\\.\\d+\\.\\d+\\.\\d+\\)")))
            << ini.ReadString("Original", "exe_rev");
        platform::TDateTime saveDate = 0;
        EXPECT_TRUE(
            localisation::TryParseEnUsDateTime(ini.ReadString("Original", "save_date"), saveDate));
        EXPECT_EQ(ini.ReadString("Global", "Tin_code_string_count"), "3");
        EXPECT_EQ(ini.ReadString("0002_INCODE", "original"), "'%d photos in album'");
        EXPECT_EQ(ini.ReadString("0002_INCODE", "tag"), "''");
        EXPECT_EQ(ini.ReadString("0002_INCODE", "obsolete"), "0");
        EXPECT_EQ(ini.ReadString("0002_INCODE", "protected"), "0");
    }
}

// A folder that cannot be made, or a file that cannot be written: the name reported is empty
// and the log holds the cause in the catalogue's own words (so it is translated too).
TEST_F(LocaliserTest, OriginalStringsFileThatCannotBeWrittenReportsAnEmptyName)
{
    std::ofstream(dir + "/blocker") << "a file where the folder should be";
    std::filesystem::create_directories(dir + "/Lang/Zarn_original.ini");
    const struct {
        std::string folder;
        const char* logged;
    } cases[] = {
        { dir + "/blocker/Lang", "Cannot create the folder " },
        { dir + "/Lang", "Cannot write the original-strings file " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Tlog log;
        log.Start();
        auto localiser = MakeLocaliser({ "-co" });
        localiser->folder_name = c.folder;
        std::optional<std::string> saved;
        localiser->OnFileSaved = [&](TLocaliser&, const std::string& name) { saved = name; };
        localiser->Loaded();
        localisation::NotifyApplicationActivated();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(*saved, "");
        const auto records = log.LogEvents();
        const TLogRecord& last = *records->back();
        EXPECT_EQ(last.Kind, LK_ERROR);
        EXPECT_EQ(last.localised.rfind(c.logged + c.folder, 0), 0u) << last.localised;
    }
}

// A fixture translation file: only up-to-date translations whose format specifiers match are
// used, looked up by the exact English text.
TEST_F(LocaliserTest, FixtureTranslationFileTranslates)
{
    const std::string file = dir + "/Lang/Zarn_FR.ini";
    platform::IniFile ini;
    ini.LoadFromText("[Locale]\n"
                     "Ident=Tesk Unicode localisation file\n"
                     "version=1\n"
                     "loc_name=Fran\xC3\xA7"
                     "ais (France)\n"
                     "lang_code=1036\n"
                     "[Global]\n"
                     "Tin_code_string_count=4\n"
                     "[0000_INCODE]\n"
                     "original='Publish'\n"
                     "locale='Publier'\n"
                     "locale_rev=1\n"
                     "[0001_INCODE]\n"
                     "original='%d photos in album'\n"
                     "locale='%s photos dans l''album'\n"
                     "locale_rev=1\n"
                     "[0002_INCODE]\n"
                     "original='Cancel'\n"
                     "locale='Annuler'\n"
                     "locale_rev=0\n"
                     "[0003_INCODE]\n"
                     "original='Close'\n"
                     "locale='Fermer'\n"
                     "locale_rev=1\n");
    ASSERT_TRUE(ini.SaveToFile(file));
    RememberInUser("Zarn_FR.ini");
    auto localiser = MakeLocaliser();
    localiser->Loaded();
    localisation::NotifyApplicationActivated();
    ASSERT_EQ(SelectedName(*localiser), "Zarn_FR.ini");
    EXPECT_EQ(localiser->selected()->Display_string(),
        "Fran\xC3\xA7"
        "ais (France)");
    const std::pair<const char*, const char*> expected[] = {
        { "Publish", "Publier" },
        { "publish", "publish" }, // letter case counts
        { "%d photos in album", "%d photos in album" }, // the translation's %s does not fit
        { "Cancel", "Cancel" }, // no translation yet
        { "Close", "Close" }, // not in the catalogue
        { "", "" },
    };
    for (const auto& [english, shown] : expected)
        EXPECT_EQ(Localise(english), shown) << english;
    EXPECT_EQ(localiser->localise("Publish"), "Publier");
}

// The start-up walks the application's windows: the bound captions get their translation,
// "###" and empty captions are never collected and so never written.
TEST_F(LocaliserTest, StartUpWalkTranslatesWindowsButNotPlaceholders)
{
    components::Application application;
    auto* window = application.Add<components::Component>("FrmX", "TFrmX");
    auto* hello = window->Add<Label>("lb");
    hello->caption = "Hello";
    auto* hash = window->Add<Label>("lb_hash");
    hash->caption = "###";
    auto* empty = window->Add<Label>("lb_empty");
    TLocaliser* localiser = application.Insert(MakeLocaliser());
    for (const char* key : { "FrmX.lb.Caption", "FrmX.lb_hash.Caption", "FrmX.lb_empty.Caption" })
        localiser->in_comps().Find_or_add(key).revision = 1;
    static_cast<Tin_comp_string*>(localiser->in_comps().Find("FrmX.lb.Caption"))
        ->set_original("Hello");

    platform::IniFile ini;
    ini.WriteString("Locale", "Ident", localisation::kLocaleIdent);
    ini.WriteInteger("Locale", "version", 1);
    ini.WriteInteger("Locale", "lang_code", 0x040C);
    ini.WriteInteger("Global", "Tin_comp_string_count", 3);
    const char* keys[] = { "FrmX.lb.Caption", "FrmX.lb_hash.Caption", "FrmX.lb_empty.Caption" };
    const char* texts[] = { "Bonjour", "Di\xC3\xA8se", "Vide" };
    for (int i = 0; i < 3; ++i) {
        const std::string section = localisation::EntrySectionName(std::uint32_t(i), "_INCOMP");
        ini.WriteString(section, "control", keys[i]);
        ini.WriteString(section, "locale", TextToLiteral(texts[i]));
        ini.WriteInteger(section, "locale_rev", 1);
    }
    ASSERT_TRUE(ini.SaveToFile(dir + "/Lang/Zarn_FR.ini"));
    RememberInUser("Zarn_FR.ini");

    localiser->Loaded();
    localisation::NotifyApplicationActivated();
    EXPECT_EQ(localiser->nb_Parsed(), 4); // the window and its three labels
    EXPECT_EQ(localiser->nb_AddedOrMissing(), 0);
    EXPECT_EQ(hello->caption, "Bonjour");
    EXPECT_EQ(hash->caption, "###");
    EXPECT_EQ(empty->caption, "");
    // A destroyed label is unbound: applying English again writes nothing into it.
    window->Remove(hello).reset();
    localiser->set_selected(nullptr);
    EXPECT_EQ(
        static_cast<Tin_comp_string*>(localiser->in_comps().Find("FrmX.lb.Caption"))->source(),
        nullptr);
}

// Frames made after the start-up are walked when asked: two frames of one class share their
// entries, and each is given the language in force, English again without one.
TEST_F(LocaliserTest, FramesMadeAfterTheStartUpTakeTheLanguageInForce)
{
    WriteTranslation("Zarn_FR.ini", 0x040C, {});
    AddComponentTranslation("Zarn_FR.ini", "KivoWA_X.lb.Caption", "Titre");
    RememberInUser("Zarn_FR.ini");
    components::Application application;
    TLocaliser* localiser = application.Insert(MakeLocaliser());
    auto& entry
        = static_cast<Tin_comp_string&>(localiser->in_comps().Find_or_add("KivoWA_X.lb.Caption"));
    entry.revision = 1;
    entry.set_original("Title");
    localiser->Loaded();
    localisation::NotifyApplicationActivated();
    ASSERT_EQ(SelectedName(*localiser), "Zarn_FR.ini");

    std::vector<Label*> labels;
    std::vector<components::Component*> frames;
    for (int i = 0; i < 2; ++i) {
        auto* frame = application.Add<components::Frame>("KivoWA_X", "TKivoWA_X");
        labels.push_back(frame->Add<Label>("lb"));
        labels.back()->caption = "Title";
        frames.push_back(frame);
    }
    for (components::Component* frame : frames)
        EXPECT_EQ(localiser->translate_component(frame), 1);
    EXPECT_EQ(labels[0]->caption, "Titre");
    EXPECT_EQ(labels[1]->caption, "Titre");
    localiser->set_selected(nullptr);
    for (components::Component* frame : frames)
        localiser->translate_component(frame);
    EXPECT_EQ(labels[0]->caption, "Title");
    EXPECT_EQ(labels[1]->caption, "Title");
}

// An original-strings file in the program folder replaces the catalogue (one with a negative
// revision is passed over) before the windows are walked, so its component entries are bound
// and translated, and the "co" switch writes them back whole.
TEST_F(LocaliserTest, OriginalStringsFileOfTheProgramFolderReplacesTheCatalogue)
{
    {
        auto writer = MakeLocaliser();
        writer->revision = 5;
        writer->in_code().Clear();
        writer->in_code().direct_add("Other text").revision = 4;
        auto& entry
            = static_cast<Tin_comp_string&>(writer->in_comps().direct_add("FrmX.lb.Caption"));
        entry.revision = 5;
        entry.set_original("Hello");
        ASSERT_FALSE(writer->save_original(dir + "/program/b_original.ini").empty());
        writer->revision = -1;
        ASSERT_FALSE(writer->save_original(dir + "/program/a_original.ini").empty());
    }
    WriteTranslation("Zarn_FR.ini", 0x040C, { { "Other text", "Autre texte", 4 } });
    AddComponentTranslation("Zarn_FR.ini", "FrmX.lb.Caption", "Bonjour", 5);
    RememberInUser("Zarn_FR.ini");
    components::Application application;
    auto* label = application.Add<components::Component>("FrmX", "TFrmX")->Add<Label>("lb");
    label->caption = "Hello";
    TLocaliser* localiser = application.Insert(MakeLocaliser({ "-co" }));
    std::vector<std::string> found;
    localiser->GetAllOriginalFiles(found);
    EXPECT_EQ(found, (std::vector<std::string> { "a_original.ini", "b_original.ini" }));
    localiser->Loaded();
    localisation::NotifyApplicationActivated();
    EXPECT_EQ(localiser->revision, 5);
    ASSERT_EQ(localiser->in_code().Count(), 1u);
    EXPECT_EQ(localiser->in_code().Items(0).original(), "Other text");
    EXPECT_EQ(localiser->in_code().Items(0).revision, 4);
    EXPECT_EQ(localiser->original_file_name(), dir + "/Lang/Zarn_original.ini");
    EXPECT_EQ(Localise("Other text"), "Autre texte");
    EXPECT_EQ(label->caption, "Bonjour");
    localiser->set_selected(nullptr);
    EXPECT_EQ(label->caption, "Hello");

    platform::IniFile written;
    ASSERT_TRUE(written.LoadFromFile(dir + "/Lang/Zarn_original.ini"));
    EXPECT_EQ(written.ReadString("Global", "Tin_comp_string_count"), "1");
    EXPECT_EQ(written.ReadString("0000_INCOMP", "control"), "FrmX.lb.Caption");
    EXPECT_EQ(written.ReadString("0000_INCOMP", "original"), "'Hello'");
}

// Running the start-up again keeps the language in force, also one that is not remembered;
// when its file went meanwhile, English comes back and the change is told.
TEST_F(LocaliserTest, StartUpRunAgainKeepsTheSelectedLanguage)
{
    WriteThreeLanguages();
    RememberInUser("Zarn_FR.ini");
    auto localiser = MakeLocaliser();
    localiser->Loaded();
    localisation::NotifyApplicationActivated();
    localiser->set_auto_load(false); // the choice below is not remembered
    ASSERT_TRUE(localiser->locale_files().Select(std::string_view("Zarn_IT.ini")));
    std::vector<std::string> told;
    localiser->OnLocaleFileChanged = [&](TLocaliser&, const TLocale_file* file) {
        told.push_back(file != nullptr ? file->file_name() : "(none)");
    };
    localiser->HotLanguageSwitch();
    EXPECT_EQ(SelectedName(*localiser), "Zarn_IT.ini");
    EXPECT_EQ(Localise("Publish"), "Pubblica");

    fs::remove(dir + "/Lang/Zarn_IT.ini");
    localiser->HotLanguageSwitch();
    EXPECT_EQ(SelectedName(*localiser), "");
    EXPECT_EQ(Localise("Publish"), "Publish");
    EXPECT_EQ(told, (std::vector<std::string> { "Zarn_IT.ini", "(none)" }));
}

// The translations installed with the program are listed after those of the translation
// folder; a file of the same name there wins.
TEST_F(LocaliserTest, ShippedTranslationsAreListedAfterTheTranslationFolder)
{
    WriteTranslation("Zarn_FR.ini", 0x040C, { { "Publish", "Publier (copie de travail)" } });
    const std::string shipped = dir + "/program/Lang";
    fs::create_directories(shipped);
    fs::copy_file(dir + "/Lang/Zarn_FR.ini", shipped + "/Zarn_FR.ini");
    WriteTranslation("Zarn_DE.ini", 0x0407,
        { { "Publish",
            "Ver\xC3\xB6"
            "ffentlichen" } });
    fs::rename(dir + "/Lang/Zarn_DE.ini", shipped + "/Zarn_DE.ini");
    {
        platform::IniFile ini;
        ASSERT_TRUE(ini.LoadFromFile(shipped + "/Zarn_FR.ini"));
        ini.WriteString("0000_INCODE", "locale", "'Publier'");
        ASSERT_TRUE(ini.SaveToFile(shipped + "/zarn_fr.INI"));
        fs::remove(shipped + "/Zarn_FR.ini");
    }
    RememberInUser("Zarn_FR.ini");
    auto localiser = MakeLocaliser();
    localiser->shipped_folder = shipped;
    localiser->Loaded();
    localisation::NotifyApplicationActivated();
    std::vector<std::string> listed;
    localiser->enum_locales([&](TLocale_file& f, bool) { listed.push_back(f.FQfile_name()); });
    EXPECT_EQ(
        listed, (std::vector<std::string> { dir + "/Lang/Zarn_FR.ini", shipped + "/Zarn_DE.ini" }));
    EXPECT_EQ(Localise("Publish"), "Publier (copie de travail)");
}

// Translation files that are not ones, or that a handler refuses, are not listed.
TEST_F(LocaliserTest, OnlyValidAllowedFilesAreListed)
{
    WriteThreeLanguages();
    WriteTranslation("Zarn_XX.ini", 0x0409, {}, "tesk unicode localisation file");
    std::ofstream(dir + "/Lang/Zarn_notes.txt") << "not a translation";
    std::ofstream(dir + "/Lang/Other_FR.ini") << "not ours";
    auto localiser = MakeLocaliser();
    localiser->OnLocaleFileFound = [](TLocaliser&, const TLocale_file& file, bool& allowed) {
        allowed = file.file_name() != "Zarn_IT.ini";
    };
    localiser->Loaded();
    localisation::NotifyApplicationActivated();
    std::vector<std::string> listed;
    localiser->enum_locales([&](TLocale_file& f, bool) { listed.push_back(f.file_name()); });
    EXPECT_EQ(listed, (std::vector<std::string> { "Zarn_DE.ini", "Zarn_FR.ini" }));
}

// The C++ text of one string literal's body, escapes decoded.
std::string Unescaped(const std::string& body)
{
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char c = body[++i];
        if (c == 'x') {
            std::size_t end = i + 1;
            while (end < body.size() && std::isxdigit(static_cast<unsigned char>(body[end])))
                ++end;
            out += static_cast<char>(std::stoi(body.substr(i + 1, end - i - 1), nullptr, 16));
            i = end - 1;
        } else {
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
    }
    return out;
}

// One text a unit hands to Localise, the log or a prompt as a literal.
struct LiteralUse {
    std::string file;
    std::string text;
    std::string route;
    bool composed; // followed by "+": a text put together the log cannot translate
};

// The literals the program's sources pass to Localise (and to the window helpers that pass
// their argument to it), to the log's entry points (a publication's warnings among them) and to
// message boxes.
std::vector<LiteralUse> LiteralUses(const std::string& root)
{
    // A call, then (for the log) its kind, then one or more adjacent literals.
    const std::regex call("\\b(Localise|Text|Tr|Ask|AskYesNo|GlobalAddLog|GlobalAddLogFmt|AddLog|"
                          "AddLogFmt|AddLogComposed|NPWarn|MessageBox|CenteredMessageBox)\\(\\s*"
                          "(?:LK_\\w+\\s*,\\s*)?(?:std::string(?:_view)?\\(\\s*)?"
                          "((?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+)((?:\\)\\s*)?\\+)?");
    const std::regex piece("\"((?:[^\"\\\\]|\\\\.)*)\"");
    std::vector<LiteralUse> uses;
    for (const auto& entry : fs::recursive_directory_iterator(root + "/src")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h")
            continue;
        const std::string text = ReadBytes(entry.path().string());
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            const std::string literals = (*it)[2].str();
            std::string joined;
            for (std::sregex_iterator p(literals.begin(), literals.end(), piece), e; p != e; ++p)
                joined += Unescaped((*p)[1].str());
            uses.push_back({ entry.path().string(), joined, (*it)[1].str(), (*it)[3].matched });
        }
    }
    return uses;
}

// The program's catalogue holds every text its code hands to Localise, to the log (which
// translates each record) or to a prompt, and those routes get whole texts: a log record is
// composed by its format (GlobalAddLogFmt), a prompt's text is put through Localise.
TEST(ProgramCatalogue, HoldsEveryTextTheCodeHandsToLocaliseTheLogOrAPrompt)
{
    TLocaliser localiser;
    localisation::SetProgramLocaliserSettings(localiser);
    EXPECT_EQ(localiser.folder_name, "Lang");
    EXPECT_EQ(localiser.file_prefix, "Zarn_");
    EXPECT_EQ(localiser.reg_key, "Software\\Corvantis\\Albarix");
    EXPECT_TRUE(localiser.auto_load());
    std::set<std::string> catalogue;
    for (std::size_t i = 0; i < localiser.in_code().Count(); ++i)
        EXPECT_TRUE(catalogue.insert(localiser.in_code().Items(i).original()).second)
            << "twice: " << localiser.in_code().Items(i).original();
    ASSERT_GT(catalogue.size(), 0u);
    for (std::size_t i = 0; i < localiser.prop_list().Count(); ++i)
        EXPECT_NE(localiser.prop_list().Items(i).name, "EmptyText");

    const std::vector<LiteralUse> uses = LiteralUses(ALBARIX_SOURCE_ROOT);
    std::set<std::string> routes;
    for (const LiteralUse& use : uses) {
        routes.insert(use.route);
        const std::string where = use.file + ": " + use.route + "(\"" + use.text + "\")";
        // A publication's warning is a log record too.
        const bool log = use.route.find("Log") != std::string::npos || use.route == "NPWarn";
        if (log && use.text.empty())
            continue; // an empty separator record
        EXPECT_TRUE(catalogue.count(use.text))
            << where << ": not in the in-code table of its library (the texts registered at "
            << "start-up); add it there with its tag, then run scripts/update-catalogue";
        EXPECT_FALSE(log && use.composed)
            << where << ": a record put together with \"+\" is never translated; give its "
            << "format to GlobalAddLogFmt";
        EXPECT_FALSE(use.route.find("MessageBox") != std::string::npos)
            << where << ": a prompt's text goes through Localise";
    }
    // The scan finds the routes it looks for.
    for (const char* route : { "Localise", "Text", "GlobalAddLog", "GlobalAddLogFmt" })
        EXPECT_TRUE(routes.count(route)) << route;
}

} // namespace
