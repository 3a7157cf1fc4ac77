// The main window on the offscreen platform: its first activation, the command line, the close
// questions, where it puts itself and the publish window, and its component names. Each test
// runs with a home, settings store and log folder of its own and a scripted prompter.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "C_NetUpdater.h"
#include "Component.h"
#include "F_Main.h"
#include "MainNodeViews.h"
#include "MainWindowPlacement.h"
#include "Prompter.h"
#include "TemplateChooser.h"
#include "TestSupport.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_KivoWA_Album.h"
#include "U_KivoWA_AlbumRenderer.h"
#include "U_KivoWA_Piclens.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListRenderer.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"
#include "U_Localiser.h"
#include "U_LogComponent.h"
#include "UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Answers the questions it expects, in order; any other question fails the test.
class ScriptedPrompter : public platform::IPrompter {
public:
    // One expected question and the button to press for it. The question is matched as a
    // substring, so a test names just the part that matters, such as a file name.
    struct Answer {
        std::string question; // part of the text
        int button;
    };
    // Consumed from the front, so the order of entries is the order in which the questions must
    // come. Entries left over fail the test in TearDown.
    std::deque<Answer> script;
    // Keeps the unexpected questions too, so an empty list proves that nothing was asked.
    std::vector<std::string> asked;

    // The caption and the flags are ignored. A question that does not match the front entry is
    // recorded as a failure and answered with IDCANCEL. The entry stays in the script, so a later
    // question can still match it and the test runs on to its other checks.
    int MessageBox(const std::string& text, const std::string&, unsigned) override
    {
        asked.push_back(text);
        if (script.empty() || text.find(script.front().question) == std::string::npos) {
            ADD_FAILURE() << "unexpected question: " << text;
            return platform::IDCANCEL;
        }
        const int button = script.front().button;
        script.pop_front();
        return button;
    }
};

constexpr const char* kProjectXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<TKivo_Project>\n<Name Value=\"Trip\"/>\n<Root>\n"
                                    "<Name Value=\"Root\"/>\n<Children>\n"
                                    "<Server><Name Value=\"Server\"/></Server>\n"
                                    "</Children>\n</Root>\n</TKivo_Project>\n";

// The steps shared by every start that reaches the command line, in order. What follows depends on
// the command line: tests append that tail with Joined, while the "co" switch ends right here. A
// step added to the first activation has to be added here at the same position.
const std::vector<std::string> kStepsBeforeCommandLine = { "localiser", "hide unused commands",
    "pages", "node types", "engine", "version", "parameter panel", "edit mode", "publish panel",
    "options", "templates", "publish window place", "project views", "command line" };

// Takes the head by value, so the shared constant passed in stays unchanged.
std::vector<std::string> Joined(
    std::vector<std::string> head, std::initializer_list<const char*> tail)
{
    for (const char* step : tail)
        head.emplace_back(step);
    return head;
}

class MainWindowTest : public ::testing::Test {
protected:
    // The environment, the current folder and the prompter are set before a test builds its
    // window, so that the window's files and questions go to this test and not to the user's home.
    void SetUp() override
    {
        // mkdtemp writes the name it chose over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/albarix-mainwin-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        home_ = dir_ / "home";
        fs::create_directories(home_);
        SetEnv("HOME", home_);
        SetEnv("XDG_CONFIG_HOME", home_ / ".config");
        SetEnv("XDG_DATA_HOME", home_ / ".local/share");
        SetEnv("XDG_CACHE_HOME", home_ / ".cache");
        SetEnv("ALBARIX_REGISTRY_USER", dir_ / "registry-user.reg");
        // "co" writes the original-strings file into "Lang" below the current folder: the
        // test's own folder, not the source tree.
        savedCwd_ = fs::current_path();
        fs::current_path(dir_);
        previousPrompter_ = &platform::CurrentPrompter();
        platform::SetPrompter(&prompter_);
    }
    // The order matters. The window goes before the application it was built on, and both go while
    // the scripted prompter and the test's environment are still in place, because destroying a
    // started window writes options to the registry file. The script is checked after that, so
    // questions asked during destruction count too. The current folder is left before it is
    // deleted.
    void TearDown() override
    {
        window_.reset();
        application_.reset();
        platform::SetPrompter(previousPrompter_);
        EXPECT_TRUE(prompter_.script.empty()) << "a question was not asked";
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                 "ALBARIX_REGISTRY_USER" })
            ::unsetenv(name);
        // An empty savedHome_ means there was no HOME value to keep; the variable then stays
        // unset.
        if (!savedHome_.empty())
            ::setenv("HOME", savedHome_.c_str(), 1);
        if (!savedCwd_.empty())
            fs::current_path(savedCwd_);
        fs::remove_all(dir_);
    }

    void SetEnv(const char* name, const fs::path& value)
    {
        // The first value is kept and not overwritten: a second call would otherwise save the
        // test's own folder as the user's home.
        if (std::string(name) == "HOME" && savedHome_.empty())
            if (const char* home = std::getenv("HOME"))
                savedHome_ = home;
        ::setenv(name, value.c_str(), 1);
    }

    fs::path WriteProject(const std::string& name, const std::string& text = kProjectXml)
    {
        const fs::path path = dir_ / name;
        std::ofstream(path) << text;
        return path;
    }

    // Builds the window without showing it, so the first activation has not run yet. A test that
    // needs a second window resets window_ first, because the assignment to application_ frees the
    // old application while the old window would still exist.
    TFrmMain& Make(std::vector<std::string> parameters = {})
    {
        application_ = std::make_unique<components::Application>();
        window_ = std::make_unique<TFrmMain>(*application_, std::move(parameters));
        return *window_;
    }

    // Shows the window and lets the loop run until its first activation has ended.
    TFrmMain& Start(std::vector<std::string> parameters = {})
    {
        // The loop below ends as soon as a step is recorded, and looks for one between turns of
        // the event loop. After 10 seconds it gives up without failing by itself; the caller's
        // checks on the steps or the project then show the problem.
        TFrmMain& window = Make(std::move(parameters));
        window.show();
        QElapsedTimer timer;
        timer.start();
        while (window.StartSteps().empty() && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return window;
    }

    // Reads the bytes unchanged. A file that cannot be opened gives an empty string and no error,
    // so callers compare the content or search it for a text they expect.
    static std::string ReadFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path dir_;
    fs::path home_;
    std::string savedHome_;
    fs::path savedCwd_;
    ScriptedPrompter prompter_;
    platform::IPrompter* previousPrompter_ = nullptr;
    // Declared before window_, because members are destroyed in reverse order: even without the
    // resets in TearDown the window would go first.
    std::unique_ptr<components::Application> application_;
    std::unique_ptr<TFrmMain> window_;
};

// How many times each class is registered, by class name.
std::map<std::string, int> RegisteredClasses()
{
    // Counts by the class name of the registered instance, over all categories, so a type filed
    // twice shows as 2 whether or not both entries are in the same category.
    std::map<std::string, int> classes;
    const TKivo_NodeInfos* infos = NodeInfos();
    for (size_t c = 0; c < infos->CategoryNames().size(); ++c)
        for (const TKivo_NodeInfo* info : infos->Category(c))
            ++classes[info->instance->ClassName()];
    return classes;
}

TEST_F(MainWindowTest, FirstActivationRunsOnceInOrderAfterThePublishWindowsStep)
{
    // The registry as the program's start-up leaves it.
    KivoNodeInfosInit();
    // The window's activation adds to this registry, so the base types must be there first. The
    // counts checked further down would show a type that both places register.
    RegisterBaseNodeTypes();
    TFrmMain& window = Make();
    QWidget publish;
    std::vector<std::string> seenAtPublishStep;
    // Runs in the middle of the first activation. "publish window" is already recorded by then, so
    // the copy taken here holds that one step, and the engine, which is a later step, does not
    // exist yet.
    window.SetPublishWindow(&publish, [&] {
        // The publish window's step comes before everything of the main window's own.
        seenAtPublishStep = window.StartSteps();
        EXPECT_EQ(window.Engine(), nullptr);
    });
    window.show();
    QElapsedTimer timer;
    timer.start();
    // Waits for Initialized and not for the first recorded step, since the publish window's
    // callback runs when a step is already recorded but the activation has not ended.
    while (!window.Initialized() && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    EXPECT_EQ(seenAtPublishStep, std::vector<std::string> { "publish window" });
    std::vector<std::string> expected = { "publish window" };
    for (const std::string& step : kStepsBeforeCommandLine)
        expected.push_back(step);
    expected = Joined(
        expected, { "folders", "update check", "work area", "hand-over import", "log session" });
    // Without a project on the command line there is no "project" step, and "hand-over import"
    // runs instead.
    EXPECT_EQ(window.StartSteps(), expected);
    ASSERT_NE(window.Engine(), nullptr);
    EXPECT_FALSE(window.Engine()->Version().empty());
    EXPECT_GT(window.Engine()->TemplateCount(), 0);
    EXPECT_TRUE(window.Log().Started());
    EXPECT_TRUE(fs::is_directory(home_ / "Albarix"));
    EXPECT_EQ(window.MyDocFolder(), (home_ / "Albarix").string());
    EXPECT_EQ(window.CurrentProject(), nullptr);
    // The engine's types from the start-up, the album and option types from the activation,
    // each once.
    const std::map<std::string, int> classes = RegisteredClasses();
    // count on a map is 0 or 1, so these two lines check presence; the loop after them checks that
    // nothing is registered twice.
    EXPECT_EQ(classes.count("TKivo_Group"), 1u);
    EXPECT_EQ(classes.count("TKivo_Album"), 1u);
    for (const auto& [name, times] : classes)
        EXPECT_EQ(times, 1) << name;

    // Showing the window again or asking again runs nothing more.
    TKivo_AlbarixEngine* engine = window.Engine();
    // Hiding and showing would trigger an activation again, and FirstActivation is also called
    // directly. Unchanged steps, the same engine pointer and the same class counts show that
    // neither did any work.
    window.hide();
    window.show();
    window.FirstActivation();
    QApplication::processEvents();
    EXPECT_EQ(window.StartSteps(), expected);
    EXPECT_EQ(window.Engine(), engine);
    EXPECT_EQ(RegisteredClasses(), classes);
}

TEST_F(MainWindowTest, SwitchCoEndsBeforeAnyProjectOrFolder)
{
    const fs::path project = WriteProject("trip.zarn");
    // The switch is accepted bare or after "-", "/" or "=", and in any mix of case. In the last
    // line a project comes before it, and the switch still wins: the project is not opened.
    const std::vector<std::vector<std::string>> commandLines = {
        { "co" },
        { "-co" },
        { "/CO" },
        { "=Co" },
        { project.string(), "-cO" },
    };
    for (const auto& parameters : commandLines) {
        SCOPED_TRACE(parameters.back());
        TFrmMain& window = Start(parameters);
        // Compares the whole list, so a single step run after "command line" fails here. This is
        // also why the Albarix folder, which the "folders" step would bring, must not exist.
        EXPECT_EQ(window.StartSteps(), kStepsBeforeCommandLine);
        EXPECT_TRUE(window.TerminateRequested());
        EXPECT_EQ(window.ExitCode(), 0);
        // The log session started with the window.
        EXPECT_TRUE(window.Log().Started());
        EXPECT_EQ(window.CurrentProject(), nullptr);
        EXPECT_EQ(window.Engine()->Count(), 0);
        EXPECT_FALSE(fs::exists(home_ / "Albarix"));
        window_.reset();
    }
    // Ending by the switch asks the application to quit. The request is cleared so that it does
    // not reach the event loops of later tests.
    uitest::ClearQuitRequest();
}

TEST_F(MainWindowTest, ProjectOnTheCommandLineOpensOnThePictureListUnmodified)
{
    const fs::path project = WriteProject("trip.zarn");
    TFrmMain& window = Start({ project.string() });
    // A project that opened takes the place of the hand-over import, which is therefore missing
    // from this list.
    EXPECT_EQ(window.StartSteps(),
        Joined(kStepsBeforeCommandLine,
            { "project", "folders", "update check", "work area", "log session" }));
    ASSERT_NE(window.CurrentProject(), nullptr);
    EXPECT_EQ(window.Engine()->Count(), 1);
    EXPECT_EQ(window.Engine()->BindedProject(), window.CurrentProject());
    EXPECT_FALSE(
        dynamic_cast<const TKivo_AlbarixProjectProperties*>(window.CurrentProject()->Properties())
            ->Modified());
    // Page 1 is the page that the window menu's edit item shows too.
    EXPECT_EQ(window.findChild<QTabWidget*>("pc_base")->currentIndex(), 1);
    const auto* properties = dynamic_cast<const TKivo_AlbarixProjectProperties*>(
        window.CurrentProject()->Properties());
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->FileName(), project.string());
    EXPECT_EQ(window.FindOpenProject(project.string()), window.CurrentProject());
    // One extra character must give no match: the lookup compares the whole file name and not its
    // beginning.
    EXPECT_EQ(window.FindOpenProject(project.string() + "x"), nullptr);
    EXPECT_TRUE(window.Log().Started());
}

// The log session starts with the window: what the first activation logs before its end (here
// a hand-over file name that leaves its folder) is kept, ahead of the basic information.
TEST_F(MainWindowTest, WhatTheFirstActivationLogsIsKept)
{
    std::ofstream(uitest::TestFolder() + "/machine.reg")
        << "[Software\\Corvantis\\Albarix]\n\"shlDepotfile\"=\"../outside.txt\"\n";
    TFrmMain& window = Make();
    EXPECT_TRUE(window.Log().Started());
    window.show();
    QElapsedTimer timer;
    timer.start();
    while (!window.Initialized() && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Both start at -1, meaning not found. The two checks at the end need warning to be at least 0
    // and basicInfo to be greater than it, so a missing record of either kind fails just as a
    // wrong order does.
    int warning = -1, basicInfo = -1;
    {
        const auto records = window.Log().LogEvents();
        for (std::size_t i = 0; i < records->size(); ++i) {
            const std::string& text = (*records)[i]->Unlocalised;
            if (text.find("../outside.txt") != std::string::npos)
                warning = int(i);
            // rfind with position 0 tests whether the text begins with the prefix, without
            // searching the rest of it.
            if (text.rfind("OS : ", 0) == 0)
                basicInfo = int(i);
        }
    }
    EXPECT_GE(warning, 0);
    EXPECT_GT(basicInfo, warning);
}

// A project of a newer version opened from the command line opens, and the user hears which of
// its items this version cannot keep.
TEST_F(MainWindowTest, ProjectOnTheCommandLineNamesTheItemsThisVersionCannotKeep)
{
    std::string text = kProjectXml;
    // The template has one closing Children tag, so the unknown item lands beside the Server,
    // directly below Root. That is why the expected message names "Root" as its parent.
    text.insert(text.find("</Children>"), "<Server3D><Name Value=\"Later\"/></Server3D>\n");
    const fs::path project = WriteProject("newer.zarn", text);
    prompter_.script.push_back({ "\"Server3D\" in \"Root\"", platform::IDOK });
    TFrmMain& window = Start({ project.string() });
    EXPECT_TRUE(prompter_.script.empty());
    ASSERT_NE(window.CurrentProject(), nullptr);
    // Of the two children in the file the Server is kept and the unknown item is dropped, which
    // leaves 1.
    EXPECT_EQ(window.CurrentProject()->Root()->GetChildCount(), 1);
}

TEST_F(MainWindowTest, ProjectThatDoesNotLoadLeavesNoProjectAndTellsWhy)
{
    // An empty text means that the file is not written at all, so the two rows cover a path that
    // does not exist and a file whose XML breaks off.
    const std::vector<std::pair<std::string, std::string>> files = {
        { "missing.zarn", "" }, // no such file
        { "damaged.zarn", "<TKivo_Project><Root>" },
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        const fs::path path = text.empty() ? dir_ / name : WriteProject(name, text);
        // The message has to contain the file's name, so the user can tell which project failed.
        prompter_.script.push_back({ name, platform::IDOK });
        TFrmMain& window = Start({ path.string() });
        EXPECT_TRUE(prompter_.script.empty());
        EXPECT_EQ(window.CurrentProject(), nullptr);
        EXPECT_EQ(window.Engine()->Count(), 0);
        // The failed "project" step is still recorded, and since no project is open the hand-over
        // import runs as it does on a plain start.
        EXPECT_EQ(window.StartSteps(),
            Joined(kStepsBeforeCommandLine,
                { "project", "folders", "update check", "work area", "hand-over import",
                    "log session" }));
        window_.reset();
    }
}

TEST_F(MainWindowTest, CloseAsksToSaveOnlyAModifiedProjectAndKeepsItWhenNotWritten)
{
    // An answer of 0 is no button, so it can mark the rows where no question may come. The field
    // written tells whether the project file on disk has changed after the close.
    struct Case {
        const char* name;
        bool modified;
        int answer; // 0: no question
        bool saveFails;
        bool closes;
        bool written;
    };
    const Case cases[] = {
        { "unmodified", false, 0, false, true, false },
        { "modified, No", true, platform::IDNO, false, true, false },
        { "modified, Cancel", true, platform::IDCANCEL, false, false, false },
        { "modified, Yes", true, platform::IDYES, false, true, true },
        { "modified, Yes, not written", true, platform::IDYES, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path project = WriteProject("trip.zarn");
        const std::string before = ReadFile(project);
        TFrmMain& window = Start({ project.string() });
        ASSERT_NE(window.CurrentProject(), nullptr);
        if (c.saveFails) {
            // A folder that is a file: no one can write below it.
            const fs::path blocker = WriteProject("blocker", "x");
            dynamic_cast<TKivo_AlbarixProjectProperties*>(window.CurrentProject()->Properties())
                ->SetFileName((blocker / "trip.zarn").string());
        }
        // Set after the file name, so the flag has the case's value when the window is closed,
        // whatever the renaming did to it.
        dynamic_cast<TKivo_AlbarixProjectProperties*>(window.CurrentProject()->Properties())
            ->SetModified(c.modified);
        // The save question is queued before the message about the failed write, because the
        // prompter takes them in this order: the user first answers Yes and then learns the cause.
        if (c.answer != 0)
            prompter_.script.push_back({ "Do you want to save your project", c.answer });
        if (c.saveFails)
            prompter_.script.push_back({ "blocker", platform::IDOK }); // the cause, shown
        // close returns false when the window refuses it. That is expected for Cancel and also for
        // Yes when the file could not be written, so the changes are not lost.
        EXPECT_EQ(window.close(), c.closes);
        EXPECT_TRUE(prompter_.script.empty());
        // A save is detected by the text changing: the project was written by hand, so the
        // program's own output is expected to differ from it. In the failing case the target is
        // below the blocker, and this file stays as it was.
        EXPECT_EQ(ReadFile(project) != before, c.written);
        window_.reset();
        fs::remove(project);
        // Most cases create no blocker; remove on a missing file does nothing and raises no error.
        fs::remove(dir_ / "blocker");
    }
}

TEST_F(MainWindowTest, WindowWithoutProjectClosesWithoutQuestions)
{
    TFrmMain& window = Start();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(prompter_.asked.empty());
}

TEST(MainWindowPlacement, PublishWindowPlace)
{
    struct Case {
        const char* name;
        // -1 stands for nothing stored. A place counts when both X and Y are stored, so 20 with -1
        // is centred like no place at all, while 0 and 0 is a real place. The size is taken
        // separately from the place.
        int x, y, width, height; // the option's values
        QRect expected;
    };
    // The odd differences make the rounding visible. Centring 401 in 1000 leaves 599, half is 299,
    // so X is 399; 300 in 751 leaves 451, half is 225, so Y is 275. With a width of 1201 the
    // difference is -201 and half is -100, cut towards zero, so X is 0; rounding down would give
    // -1.
    const QRect main(100, 50, 1000, 751);
    const QRect current(0, 0, 401, 300);
    const Case cases[] = {
        { "nothing stored: centred, odd halves truncated", -1, -1, -1, -1,
            QRect(100 + 599 / 2, 50 + 451 / 2, 401, 300) },
        { "stored size, no place: centred with that size", -1, -1, 500, 200,
            QRect(350, 50 + 551 / 2, 500, 200) },
        { "stored place and size kept", 7, 9, 300, 150, QRect(7, 9, 300, 150) },
        { "stored place at the origin kept", 0, 0, -1, -1, QRect(0, 0, 401, 300) },
        { "only X stored: centred", 20, -1, -1, -1, QRect(399, 275, 401, 300) },
        { "wider than the main window: left of it", -1, -1, 1201, 300,
            QRect(100 - 201 / 2, 275, 1201, 300) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKivoZarn_WindowsEditorOption option;
        option.SetInfologWindowX(c.x);
        option.SetInfologWindowY(c.y);
        option.SetInfologWindowWidth(c.width);
        option.SetInfologWindowHeight(c.height);
        EXPECT_EQ(mainwindow::PublishWindowPlace(main, current, option), c.expected);
    }
}

TEST(MainWindowPlacement, FitToWorkArea)
{
    struct Case {
        const char* name;
        QRect window, area, expected;
    };
    // The direction that is too large decides the result. With a height of 750 in an area 700
    // high, the window takes the area's top 24 and height 700 and is centred across: (1280 - 1000)
    // / 2 = 140. With a width of 1000 in an area 800 wide, it takes the left edge and the width
    // but keeps its own Y and height.
    const Case cases[] = {
        { "fits: unchanged", QRect(10, 10, 1000, 750), QRect(0, 0, 1920, 1050),
            QRect(10, 10, 1000, 750) },
        { "lower area: top, its height, centred", QRect(10, 40, 1000, 750), QRect(0, 24, 1280, 700),
            QRect(140, 24, 1000, 700) },
        { "narrower area: its width from its left edge", QRect(-100, 10, 1000, 750),
            QRect(0, 0, 800, 1000), QRect(0, 10, 800, 750) },
        { "both: the whole work area", QRect(-100, 10, 1000, 750), QRect(5, 30, 801, 600),
            QRect(5, 30, 801, 600) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mainwindow::FitToWorkArea(c.window, c.area), c.expected);
    }
}

TEST_F(MainWindowTest, StartUpPlacesThePublishWindowAndFitsTheWorkArea)
{
    TKivoZarn_WindowsEditorOption& option = *AlbarixData()->WindowsEditorOption();
    option.SetInfologWindowX(-1);
    option.SetInfologWindowY(-1);
    option.SetInfologWindowWidth(400);
    option.SetInfologWindowHeight(200);
    // Written to the test's registry file before the window is made, so a start that reads the
    // options from there finds these values and not older ones.
    AlbarixData()->SaveReg();
    TFrmMain& window = Make();
    QWidget publish;
    window.SetPublishWindow(&publish, nullptr);
    window.SetWorkAreaForTest(QRect(0, 0, 900, 600));
    window.show();
    // Makes sure the activation has run before the checks. If showing the window already ran it,
    // this call does nothing.
    window.FirstActivation();
    EXPECT_EQ(window.geometry().size(), QSize(900, 600));
    EXPECT_EQ(window.geometry().topLeft(), QPoint(0, 0));
    // Placed over the main window as it stood before the work-area fit.
    EXPECT_EQ(publish.geometry().size(), QSize(400, 200));

    // Its place at the end is what the next start uses.
    publish.setGeometry(33, 44, 410, 210);
    // Destroying the window stores the publish window's geometry, so publish must still be alive
    // here. The file holds hexadecimal numbers: X 33 is 0x21 and width 410 is 0x19a.
    window_.reset();
    const std::string hive = ReadFile(dir_ / "registry-user.reg");
    EXPECT_NE(hive.find("\"InfologWindowX\"=dword:00000021"), std::string::npos) << hive;
    EXPECT_NE(hive.find("\"InfologWindowWidth\"=dword:0000019a"), std::string::npos) << hive;
}

TEST_F(MainWindowTest, WindowThatNeverStartedLeavesTheStoredOptionsAlone)
{
    {
        TFrmMain& window = Start();
        QWidget publish;
        publish.setGeometry(12, 13, 300, 200);
        window.SetPublishWindow(&publish, nullptr);
        // Reset inside the block, because publish ends with the block and its geometry is read
        // when the window is destroyed. Its X of 12 is stored as 0x0c.
        window_.reset();
    }
    const std::string stored = ReadFile(dir_ / "registry-user.reg");
    ASSERT_NE(stored.find("\"InfologWindowX\"=dword:0000000c"), std::string::npos) << stored;
    // Makes the options in memory differ from the file. If the window that was built but not shown
    // saved them on its way out, the comparison at the end would see the change.
    AlbarixData()->WindowsEditorOption()->SetInfologWindowX(-1);
    Make();
    window_.reset();
    EXPECT_EQ(ReadFile(dir_ / "registry-user.reg"), stored);
}

TEST_F(MainWindowTest, WithoutATrayMinimisingMinimisesBothWindows)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this platform has a system tray";
    TFrmMain& window = Start();
    QWidget publish;
    window.SetPublishWindow(&publish, nullptr);
    publish.show();
    window.Seticonized(true);
    // Without a tray icon there would be no way back to a hidden window, so the request turns into
    // plain minimising: iconized stays false and both windows still count as visible.
    EXPECT_FALSE(window.iconized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(publish.isVisible());
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(publish.windowState() & Qt::WindowMinimized);
    window.Seticonized(false);
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(publish.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(publish.isVisible());
}

TEST_F(MainWindowTest, WindowMenuAndOptionShowTheDockPanels)
{
    TFrmMain& window = Start();
    TKivoZarn_WindowsEditorOption& option = *AlbarixData()->WindowsEditorOption();
    option.SetProjectWindow(true);
    option.SetParametersWindow(false);
    option.SetExportWindow(true);
    window.ApplyWindowOptions(nullptr);
    auto* project = window.findChild<QDockWidget*>("dp_project");
    auto* parameters = window.findChild<QDockWidget*>("dp_Parameters");
    EXPECT_TRUE(project->isVisible());
    EXPECT_FALSE(parameters->isVisible());
    EXPECT_FALSE(window.Actions().WindowParameters->isChecked());

    // Triggering the item flips the panel, and the option, the dock and the check mark must move
    // together. The project panel was on and goes off; the parameters panel was off and comes on.
    window.Actions().WindowProject->trigger();
    EXPECT_FALSE(option.GetProjectWindow());
    EXPECT_FALSE(project->isVisible());
    EXPECT_FALSE(window.Actions().WindowProject->isChecked());
    window.Actions().WindowParameters->trigger();
    EXPECT_TRUE(parameters->isVisible());

    // The page items follow the page shown.
    window.Actions().WindowEdit->trigger();
    EXPECT_EQ(window.findChild<QTabWidget*>("pc_base")->currentIndex(), 1);
    EXPECT_TRUE(window.Actions().WindowEdit->isChecked());
    EXPECT_FALSE(window.Actions().WindowStart->isChecked());
    // Page 2 belongs to neither of the two items, so both must lose their check mark.
    window.ShowPage(2);
    EXPECT_FALSE(window.Actions().WindowEdit->isChecked());
    EXPECT_FALSE(window.Actions().WindowStart->isChecked());
}

TEST_F(MainWindowTest, EveryDocumentedComponentNameExistsOnce)
{
    // The window is built but not shown: these components have to exist from construction, before
    // any step of the first activation.
    TFrmMain& window = Make();
    for (const char* name : { "tb_menu", "dp_Menu", "tb_scfile", "tb_scObject", "tb_scExport",
             "tb_sctools", "tb_scObject2", "dp_project", "tb_project", "StructView",
             "dp_Parameters", "p_Parameters", "dp_Export", "jbt_publish", "jbt_publishselected",
             "pc_base", "ts_start", "ts_edit", "ts_server", "htl_Nav", "p_ViewMode",
             "tb_ScrollPanelMode", "cb_editmode", "pc_main", "ts_ImageView", "KivoScrollPanel1",
             "ts_Preview", "wb_preview", "WebBrowser2", "TBXStatusBar1", "lb_info1", "OpenDialog",
             "SaveDialog", "OpenProjectDialog", "od_import", "sd_selectfolder", "AppEvent",
             "ti_tray", "pm_structview", "pm_ImageListView" }) {
        SCOPED_TRACE(name);
        // The search goes through all levels below the window, so 0 means a missing name and 2 or
        // more a name given twice.
        EXPECT_EQ(window.findChildren<QObject*>(QString::fromUtf8(name)).size(), 1);
    }
    EXPECT_EQ(window.Localizer().Name(), "Localizer");
    EXPECT_EQ(window.NetUpdater().Name(), "NetUpdater");
    EXPECT_EQ(window.windowTitle(), "Albarix");
    EXPECT_EQ(window.minimumSize(), QSize(640, 480));
}

using testsupport::SilentPeer;

TEST_F(MainWindowTest, ClosingWhileARunWorksAsksToStopItBeforeTheSaveQuestion)
{
    // The project's server entry points at this local peer through its port, so the run has
    // something to connect to and is still working when the window is closed.
    SilentPeer peer;
    ASSERT_NE(peer.Port(), 0);
    const std::string project = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TKivo_Project>\n"
                                "<Name Value=\"Trip\"/>\n<Root>\n<Name Value=\"Root\"/>\n"
                                "<Children>\n<Server><Name Value=\"Server\"/>"
                                "<Host Value=\"127.0.0.1\"/><Port Value=\""
        + std::to_string(peer.Port())
        + "\"/><User Value=\"ann\"/><Folder Value=\"/albums\"/><ServerType Value=\"0\"/>"
          "<AutoMenu Value=\"TRUE\"/></Server>\n</Children>\n</Root>\n</TKivo_Project>\n";
    struct Case {
        const char* name;
        bool modified;
        int stopAnswer;
        int saveAnswer; // 0: not asked
        bool closes;
        bool stillRunning;
    };
    // In the first row the project is modified, yet no save question is expected: refusing to stop
    // ends the close at once. In the last row the run has already been stopped when Cancel keeps
    // the window open, so it stays stopped.
    const Case cases[] = {
        { "No to stop: stays open, the run goes on", true, platform::IDNO, 0, false, true },
        { "Yes to stop, unmodified: closes", false, platform::IDYES, 0, true, false },
        { "Yes to stop, modified, No: closes", true, platform::IDYES, platform::IDNO, true, false },
        { "Yes to stop, modified, Cancel: stays open, stopped", true, platform::IDYES,
            platform::IDCANCEL, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrmMain& window = Start({ WriteProject("run.zarn", project).string() });
        ASSERT_NE(window.CurrentProject(), nullptr);
        window.Engine()->FTPExport(false);
        ASSERT_TRUE(window.Engine()->Exporting());
        window.Engine()->SetModified(c.modified);
        // The stop question is queued first, which also checks the order: a save question asked
        // before it would not match and would fail the test.
        prompter_.script.push_back({ "Do you want to stop the publication", c.stopAnswer });
        if (c.saveAnswer != 0)
            prompter_.script.push_back({ "Do you want to save your project", c.saveAnswer });
        EXPECT_EQ(window.close(), c.closes);
        EXPECT_TRUE(prompter_.script.empty());
        // Closing does not free the window, so the engine can still be asked here, even in the
        // cases where the window did close.
        EXPECT_EQ(window.Engine()->Exporting(), c.stillRunning);
        // Freeing the window stops a run that still works.
        window_.reset();
    }
}

// The parameter panel: its frames in the order they are offered a node, the templates in the
// choosers the window fills, and the node views binding it to the node chosen in the tree.
TEST_F(MainWindowTest, ParameterPanelHoldsTheEditorFramesInOrder)
{
    const fs::path project = WriteProject("trip.zarn");
    TFrmMain& window = Start({ project.string() });
    TKivoWAPanel* panel = window.ParameterPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Engine(), window.Engine());
    std::vector<std::string> order;
    for (TKivoW_AttributeFrame* frame : panel->Frames())
        order.push_back(frame->ClassName());
    EXPECT_EQ(order,
        (std::vector<std::string> { "TKivoWA_SlideShow", "TKivoWA_Album", "TKivoWA_AlbumMenu",
            "TKivoWA_Server", "TKivoWA_Slide", "TKivoWA_ImageWall", "TKivoWA_VideoAlbum",
            "TKivoWA_PhotoAlbum", "TKivoWA_Piclens" }));
    // Positions 1 and 8 are those of the list compared just above; a change of the frame order has
    // to be carried over to these two lines.
    auto* album = dynamic_cast<TKivoWA_Album*>(panel->Frames()[1]);
    auto* lens = dynamic_cast<TKivoWA_Piclens*>(panel->Frames()[8]);
    ASSERT_TRUE(album != nullptr && lens != nullptr);
    ASSERT_GT(window.Engine()->TemplateCount(), 0);
    // The album frame lists the album templates, not the video templates.
    int albumTemplates = 0;
    // Adds 1 for each template of type 0, the album type. The total must be smaller than the
    // number of all templates, or the test could not tell a filtered list from a full one.
    for (int i = 0; i < window.Engine()->TemplateCount(); ++i)
        albumTemplates += window.Engine()->Templates()->GetTemplate(i)->TemplateType() == 0;
    EXPECT_EQ(album->Chooser()->cb_template()->count(), albumTemplates);
    EXPECT_LT(albumTemplates, window.Engine()->TemplateCount());
    EXPECT_EQ(lens->Chooser()->cb_template()->count(), 0);

    // Searches depth first and returns the first server found, or null. The function captures
    // itself by reference to call itself, so its type is written out: auto could not be used
    // inside its own initialiser.
    std::function<TKivo_Node*(TKivo_Node*)> findServer = [&](TKivo_Node* node) -> TKivo_Node* {
        if (dynamic_cast<TKivo_Server*>(node) != nullptr)
            return node;
        for (int i = 0; i < node->GetChildCount(); ++i)
            if (TKivo_Node* found = findServer(node->GetChild(i)))
                return found;
        return nullptr;
    };
    TKivo_Node* server = findServer(window.CurrentProject());
    ASSERT_NE(server, nullptr);
    // Binds as if the node had been chosen in the tree. The panel then has to pick the server
    // frame out of its nine and hand it this very node.
    window.Views()->DoBindNode(TViewSender::StructView, server);
    ASSERT_NE(panel->Frame(), nullptr);
    EXPECT_STREQ(panel->Frame()->ClassName(), "TKivoWA_Server");
    EXPECT_EQ(panel->Frame()->GetNode(), server);
}

} // namespace

// The view-mode panel above the thumbnail panel shows the cell size of the current album's
// grid; without an album it shows no frame.
TEST_F(MainWindowTest, ViewModePanelShowsTheCurrentAlbumsCellSize)
{
    const fs::path project = WriteProject("album.zarn",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TKivo_Project>\n<Name Value=\"Trip\"/>\n"
        "<Root>\n<Name Value=\"Root\"/>\n<Children>\n<Server><Name Value=\"Server\"/>\n"
        "<Children>\n<Album><Name Value=\"Paris\"/></Album>\n</Children>\n</Server>\n"
        "</Children>\n</Root>\n</TKivo_Project>\n");
    TFrmMain& window = Start({ project.string() });
    // The test selects nothing itself: opening the project is enough to make its album the current
    // one.
    ASSERT_NE(window.CurrentAlbum(), nullptr);
    TKivoWAPanel* panel = window.ViewModePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "p_ViewMode");
    auto* frame = dynamic_cast<TKivoWA_StdAlbumRenderer*>(panel->Frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isHidden());
    TKivo_BoxListRenderer* layout = window.CurrentAlbum()->GetRenderer();
    EXPECT_EQ(frame->GetNode(), layout);
    // The value set is not taken over as it is: 201 gives a cell 200 wide and 232 high. Both are
    // read from the album's own layout, which shows that the frame changes the object it is bound
    // to and not a copy.
    frame->tb_size->setValue(201);
    EXPECT_EQ(layout->Width(), 200);
    EXPECT_EQ(layout->Height(), 232);
    // Changing the cell size does not count as a change to the project, so closing afterwards
    // would not ask to save.
    EXPECT_FALSE(
        dynamic_cast<const TKivo_AlbarixProjectProperties*>(window.CurrentProject()->Properties())
            ->Modified());
}
