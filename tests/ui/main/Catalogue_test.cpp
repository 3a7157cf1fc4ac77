// The program's catalogue of translatable texts against the program itself: it holds every text
// of every window and editor frame that is not the code's own to set, and every in-code text.
// With ALBARIX_UPDATE_CATALOGUE set (scripts/update-catalogue), the keep-in-step test writes
// the catalogue instead of failing, and brings the shipped translations in step with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "AlbarixForms.h"
#include "CatalogueSupport.h"
#include "F_AddLoginPassword.h"
#include "F_Main.h"
#include "F_Options.h"
#include "F_Publish.h"
#include "File.h"
#include "HostingService.h"
#include "IniFile.h"
#include "PhotoProjectSupport.h"
#include "Process.h"
#include "U_AlbarixData.h"
#include "U_KivoZarn_LangOption.h"
#include "U_Kivo_VideoAlbum.h"
#include "U_LocaleFileFormat.h"
#include "U_LocaleListBox.h"
#include "U_Localiser.h"
#include "U_Morb3_StructView.h"
#include "U_StoredStrings.h"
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
        // A new language: the program's generation for the locale named (as LC_ALL names it).
        if (const char* language = std::getenv("ALBARIX_ADD_TRANSLATION");
            language != nullptr && *language != '\0') {
            const char* before = std::getenv("LC_ALL");
            const std::string saved = before != nullptr ? before : "";
            setenv("LC_ALL", language, 1);
            std::cout << uitest::AddTranslation(update.text);
            if (before != nullptr)
                setenv("LC_ALL", saved.c_str(), 1);
            else
                unsetenv("LC_ALL");
        }
        std::cout << uitest::UpdateTranslations(update.text);
        return;
    }
    EXPECT_FALSE(update.Changed())
        << "The catalogue of translatable texts (data/Zarn_original.ini) is not in step with the "
           "program's windows and in-code texts:\n"
        << update.Summary() << "Bring it in step with the one command\n    "
        << uitest::kUpdateCatalogueCommand
        << "\nand commit data/Zarn_original.ini with your change. A text that the code sets "
           "itself belongs in the exclusion list (src/ui/kit/CatalogueExclusions.cpp) instead.";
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
    static constexpr const char* kEnglish = "English (United States)";
    static constexpr const char* kFrench = "fran\xC3\xA7"
                                           "ais (France) - Corvantis";
    std::vector<std::string> ChooseLanguage(const std::string& line);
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
            << "src/ui/kit/CatalogueExclusions.cpp and run " << uitest::kUpdateCatalogueCommand;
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

namespace {

// Runs an action each time a dialog is shown, inside the dialog's own loop.
class OnShow : public QObject {
public:
    OnShow(QDialog& dialog, std::function<void()> act)
        : act_(std::move(act))
    {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { act_(); });
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> act_;
};

// The French texts of the program's catalogue, in force: English text -> French.
std::map<std::string, std::string> FrenchOf(TLocaliser& localiser)
{
    std::map<std::string, std::string> french;
    const auto add = [&](const TStored_Strings& table) {
        for (std::size_t i = 0; i < table.Count(); ++i) {
            const TStored_string& entry = table.Items(i);
            if (entry.status() == STS_UP_TO_DATE && entry.locale() != entry.original())
                french[entry.original()] = entry.locale();
        }
    };
    add(localiser.in_code());
    add(localiser.in_comps());
    return french;
}

} // namespace

// Tools > Options > Language, as the user picks a line of the list there (which lists English
// and French); the lines the list showed.
std::vector<std::string> ProgramLanguage::ChooseLanguage(const std::string& line)
{
    std::vector<std::string> listed;
    uitest::ScriptedPrompter script;
    script.ExpectDialog("FrmOptions", [&](QDialog& shown) {
        auto& options = dynamic_cast<TFrmOptions&>(shown);
        options.Tree()->setCurrentIndex(options.Tree()->Get(options.Data().LangOption()));
        auto* list = options.findChild<TLocaleListBox*>();
        EXPECT_NE(list, nullptr);
        for (int row = 0; list != nullptr && row < list->count(); ++row) {
            listed.push_back(list->item(row)->text().toStdString());
            if (listed.back() == line)
                list->setCurrentRow(row);
        }
        options.bt_OKClick();
        return shown.result();
    });
    windows_->Main().Actions().Options->trigger();
    return listed;
}

// The French shipped with the program, chosen on the options' language page, translates every
// window, dialog, menu and frame at once: every control whose catalogue entry the French file
// translates shows that French text, and no text shown is still the English of a text that has
// a French one. Choosing English there gives every English text back.
TEST_F(ProgramLanguage, FrenchFromTheOptionsTranslatesEveryWindowAndEnglishRestoresIt)
{
    TFrmMain& main = Start();
    TLocaliser& localiser = main.Localizer();
    const std::vector<uitest::ShownText> english = uitest::ShownTexts(*windows_);
    const std::vector<std::string> languages = ChooseLanguage(kFrench);
    EXPECT_EQ(languages, (std::vector<std::string> { kEnglish, kFrench }));
    ASSERT_NE(localiser.selected(), nullptr);
    EXPECT_EQ(localiser.selected()->file_name(), "Zarn_FR.ini");

    int translated = 0;
    for (const auto& [key, value] :
        uitest::CollectedValues(localiser, uitest::ApplicationComponent(*windows_))) {
        const TStored_string* entry = localiser.in_comps().Find(key);
        ASSERT_NE(entry, nullptr) << key;
        if (entry->status() != STS_UP_TO_DATE)
            continue;
        EXPECT_EQ(value, entry->locale()) << key;
        ++translated;
    }
    EXPECT_GT(translated, 250);
    // Every translation the file holds is one the program uses: none lost to a format that
    // differs from the English text's, or to an English text changed since.
    const auto usable = [](const TStored_Strings& table) {
        for (std::size_t i = 0; i < table.Count(); ++i)
            if (const TStored_string& entry = table.Items(i); !entry.locale().empty())
                EXPECT_EQ(entry.status(), STS_UP_TO_DATE)
                    << "\"" << entry.original() << "\" -> \"" << entry.locale() << "\"";
    };
    usable(localiser.in_code());
    usable(localiser.in_comps());
    // The toolkit's own parts of the windows, such as the file dialogs, speak French too.
    auto* files = main.findChild<QFileDialog*>(QStringLiteral("OpenDialog"));
    ASSERT_NE(files, nullptr);
    const auto fileNameLabel = [files] {
        const auto* label = files->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        return label != nullptr ? label->text().toStdString() : std::string("(none)");
    };
    // (the toolkit tells its windows of a new language through their event queues)
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileNameLabel() == "&Nom de fichier :"; }, 5000))
        << fileNameLabel();
    FrmAddLoginPassword->SetEditMode(false);
    const std::map<std::string, std::string> french = FrenchOf(localiser);
    for (const uitest::ShownText& shown : uitest::ShownTexts(*windows_))
        if (!shown.listEntry)
            EXPECT_EQ(french.count(shown.text), 0u)
                << "still English: " << shown.where << " \"" << shown.text << "\"";

    EXPECT_EQ(ChooseLanguage(kEnglish), languages);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileNameLabel() == "File &name:"; }, 5000))
        << fileNameLabel();
    FrmAddLoginPassword->SetEditMode(false);
    std::vector<std::string> before, after;
    for (const uitest::ShownText& shown : english)
        before.push_back(shown.where + " \"" + shown.text + "\"");
    for (const uitest::ShownText& shown : uitest::ShownTexts(*windows_))
        after.push_back(shown.where + " \"" + shown.text + "\"");
    EXPECT_EQ(after, before);
}

// A publication made in French lists its records in French in the publish window, under
// French column titles.
TEST_F(ProgramLanguage, APublicationInFrenchListsItsRecordsInFrench)
{
    TFrmMain& main = Start();
    ChooseLanguage(kFrench);
    TKivo_AlbarixEngine& engine = *main.Engine();
    TKivo_Project* project = uitest::AddBoundProject(engine);
    TKivo_Server* target = uitest::AddTarget(*project);
    uitest::AddPhotoAlbum(*target, "vacances", uitest::TestFolder(), { "a.jpg", "b.jpg" });
    main.RefreshProjectViews();
    main.SetCurrentProject(project);

    auto* publish = qobject_cast<publishwin::TfrmPublish*>(windows_->Form("TfrmPublish"));
    ASSERT_NE(publish, nullptr);
    uitest::RecordingOpener opener;
    std::vector<std::string> records;
    QStringList columns;
    const QString end = QStringLiteral("----- Fin de la publication -----");
    OnShow act(*publish, [&] {
        const QAbstractItemModel* model = publish->vst_infolog->model();
        // The run's last record comes after its success is shown.
        const auto ended = [&] {
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->index(row, 1).data().toString() == end)
                    return true;
            return false;
        };
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return publish->ButtonOpensAddress() && ended(); }, 30000));
        for (int row = 0; row < model->rowCount(); ++row)
            records.push_back(model->index(row, 1).data().toString().toStdString());
        for (int column = 0; column < model->columnCount(); ++column)
            columns << model->headerData(column, Qt::Horizontal).toString();
        publish->bt_cancel->click();
    });
    main.Actions().Publish->trigger();

    EXPECT_EQ(columns, (QStringList { QStringLiteral("Heure"), QStringLiteral("Description") }));
    const auto has = [&](const std::string& text) {
        return std::find(records.begin(), records.end(), text) != records.end();
    };
    EXPECT_TRUE(has("----- D\xC3\xA9"
                    "but de la publication -----"));
    EXPECT_TRUE(has("----- Fin de la publication -----"));
    EXPECT_TRUE(has("album photo envoy\xC3\xA9 avec succ\xC3\xA8s."));
    EXPECT_FALSE(has("----- Publication start -----"));
    const std::map<std::string, std::string> french = FrenchOf(main.Localizer());
    for (const std::string& record : records)
        EXPECT_EQ(french.count(record), 0u) << "an English record: " << record;
}

// What stops a publication, and what a publication that succeeds could not do, reach a French
// user in French: the error box, the warning under the bar and the log list. Each refusal is
// composed from its catalogued format, the names it carries put in as they stand, a cause of
// the program's own translated with it.
TEST_F(ProgramLanguage, ARefusedOrWarnedPublicationInFrenchSaysSoInFrench)
{
    TFrmMain& main = Start();
    ChooseLanguage(kFrench);
    TKivo_AlbarixEngine& engine = *main.Engine();
    // Each case makes a project of its own, as the windows show the one before.
    TKivo_Project* project = nullptr;
    TKivo_Server* target = nullptr;
    const std::string site = TKivo_Server::DefaultLocalFolder();
    const std::string folder = uitest::TestFolder();
    auto* publish = qobject_cast<publishwin::TfrmPublish*>(windows_->Form("TfrmPublish"));
    ASSERT_NE(publish, nullptr);
    const std::string savedHost = HostingFtpHost;
    const std::map<std::string, std::string> french = FrenchOf(main.Localizer());

    const auto fresh = [&] {
        HostingFtpHost = savedHost;
        project = uitest::AddBoundProject(engine);
        target = uitest::AddTarget(*project);
    };
    const auto album = [&](const std::string& name) {
        return uitest::AddPhotoAlbum(*target, name, folder, { name + ".jpg" });
    };
    // A clip of the real converter's own making, for a video album.
    const std::string clip = folder + "/clip.mp4";
    {
        platform::ChildProcess ffmpeg;
        ASSERT_TRUE(ffmpeg.Start({ "ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
            "testsrc=duration=1:size=64x48", "-y", clip }));
        ASSERT_EQ(ffmpeg.Wait(), 0);
    }

    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string error; // the part of the error box's text (none when the run succeeds)
        std::vector<std::string> warnings; // what the window says under its bar
    };
    const std::string noPage = folder + "/Template/no-page";
    const std::string damaged = folder + "/damaged.jpg";
    const Case cases[] = {
        { "albums sharing a folder",
            [&] {
                album("vacances")->SetFolderName("BoxList");
                album("plage")->SetFolderName("BoxList");
            },
            "Les albums \"vacances\", \"plage\" seraient tous publi\xC3\xA9s dans le dossier "
            "\xC2\xAB "
                + site
                + "/BoxList \xC2\xBB, chacun rempla\xC3\xA7"
                  "ant les fichiers du pr\xC3\xA9"
                  "c\xC3\xA9"
                  "dent : donnez \xC3\xA0 chaque album son propre dossier",
            {} },
        { "a local folder that is not a full path",
            [&] {
                album("vacances");
                target->SetName("Mon site");
                target->SetFolder("albums");
            },
            "Le dossier local \xC2\xAB albums \xC2\xBB de la cible \xC2\xAB Mon site \xC2\xBB "
            "n'est pas un chemin complet : choisissez un dossier dans ses "
            "r\xC3\xA9glages",
            {} },
        { "no local folder",
            [&] {
                album("vacances");
                target->SetName("Mon site");
                target->SetFolder("");
            },
            "La cible \xC2\xAB Mon site \xC2\xBB n'a pas de dossier local : choisissez-en un dans "
            "ses r\xC3\xA9glages",
            {} },
        { "a folder that cannot be made",
            [&] {
                album("vacances");
                ASSERT_TRUE(platform::ReplaceFile(folder + "/in-the-way", "a file"));
                target->SetFolder(folder + "/in-the-way");
            },
            "Impossible de cr\xC3\xA9"
            "er le dossier : "
                + folder + "/in-the-way",
            {} },
        { "visitors the protection file cannot hold",
            [&] {
                HostingFtpHost = "127.0.0.1"; // nothing listens: a refused run never connects
                target->SetServerType(1);
                target->SetHost(HostingFtpHost);
                target->SetPort(1);
                target->SetUser("ann");
                target->SetPasswd("secret");
                TKivo_Album* a = album("vacances");
                a->SetPasswordEnabled(true);
                a->SetLogins({ "a:b" });
                a->SetPasswords({ "x" });
            },
            "L'album \xC2\xAB vacances \xC2\xBB ne peut pas \xC3\xAA"
            "tre prot\xC3\xA9g\xC3\xA9 (visiteur \xC2\xAB a:b \xC2\xBB) : Un identifiant ne "
            "peut contenir ni \xC2\xAB : \xC2\xBB ni saut de ligne.",
            {} },
        { "a run that succeeds with warnings",
            [&] {
                TKivo_Album* a = album("vacances");
                a->SetPasswordEnabled(true);
                a->SetLogins({ "ann" });
                a->SetPasswords({ "secret" });
                ASSERT_TRUE(platform::ReplaceFile(damaged, "not a picture"));
                std::unique_ptr<TKivo_Node> picture = New<TKivo_PhotoAlbum>();
                static_cast<TKivo_PhotoAlbum*>(picture.get())->SetFileName(damaged);
                ASSERT_TRUE(a->Add(picture));
                std::filesystem::create_directories(noPage);
                auto video = New<TKivo_VideoAlbum>();
                video->SetName("clip");
                video->SetFileName(clip);
                video->SetTemplatePath(noPage);
                std::unique_ptr<TKivo_Node> node = std::move(video);
                ASSERT_TRUE(target->Add(node));
            },
            "",
            { "L'album \xC2\xAB vacances \xC2\xBB est publi\xC3\xA9 sans sa protection des "
              "visiteurs : seul le service d'h\xC3\xA9"
              "bergement peut prot\xC3\xA9ger un album",
                "L'album \xC2\xAB clip \xC2\xBB est publi\xC3\xA9 sans sa page : son "
                "mod\xC3\xA8le \xC2\xAB "
                    + noPage + " \xC2\xBB n'a pas de \xC2\xAB index.html \xC2\xBB",
                "1 image n'a pas pu \xC3\xAAtre lue et a \xC3\xA9t\xC3\xA9 ignor\xC3\xA9"
                "e : "
                    + damaged } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.setUp();
        main.RefreshProjectViews();
        main.SetCurrentProject(project);
        uitest::ScriptedPrompter prompter;
        if (!c.error.empty())
            prompter.ExpectMessage(c.error, platform::IDOK);
        const auto asked = [&] { return !prompter.Asked().empty(); };
        // The run's last record, which the list shows after the window heard of its end.
        const QAbstractItemModel* model = publish->vst_infolog->model();
        const auto ends = [&] {
            int count = 0;
            for (int row = 0; row < model->rowCount(); ++row)
                count += model->index(row, 1).data().toString()
                    == QStringLiteral("----- Fin de la publication -----");
            return count;
        };
        const int endsBefore = ends();
        std::vector<std::string> records;
        QString warning;
        OnShow act(*publish, [&] {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return c.error.empty() ? publish->ButtonOpensAddress() : asked(); }, 30000));
            EXPECT_TRUE(QTest::qWaitFor([&] { return ends() > endsBefore; }, 30000));
            for (int row = 0; row < model->rowCount(); ++row)
                records.push_back(model->index(row, 1).data().toString().toStdString());
            warning = publish->lb_warning->text();
            publish->bt_cancel->click();
        });
        main.Actions().Publish->trigger();
        if (!c.error.empty()) {
            ASSERT_EQ(prompter.Asked().size(), 1u);
            const std::string shown = prompter.Asked()[0];
            EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const std::string& r) {
                return "message: " + r == shown;
            })) << shown;
        }
        std::vector<std::string> warnings;
        for (const QString& line : warning.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            warnings.push_back(line.toStdString());
        std::sort(warnings.begin(), warnings.end());
        std::vector<std::string> expected = c.warnings;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(warnings, expected);
        for (const std::string& record : records)
            EXPECT_EQ(french.count(record), 0u) << "an English record: " << record;
        engine.WaitForRun();
    }
    HostingFtpHost = savedHost;
}

// The language chosen at an earlier run is the one the program starts in: its windows and the
// toolkit's own dialogs speak French from the first moment.
TEST_F(ProgramLanguage, TheProgramStartsInTheLanguageChosenBefore)
{
    platform::Registry user(platform::RegRoot::HKCU);
    ASSERT_TRUE(user.OpenKey("Software\\Corvantis\\Albarix", true));
    ASSERT_TRUE(user.WriteString("locale_file", "Zarn_FR.ini"));
    TFrmMain& main = Start();
    ASSERT_NE(main.Localizer().selected(), nullptr);
    EXPECT_EQ(main.Localizer().selected()->file_name(), "Zarn_FR.ini");
    EXPECT_EQ(main.Actions().Publish->text().toStdString(), "Publier");
    const auto* files = main.findChild<QFileDialog*>(QStringLiteral("OpenDialog"));
    ASSERT_NE(files, nullptr);
    const auto* label = files->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == "&Nom de fichier :"; }, 5000))
        << label->text().toStdString();
}
