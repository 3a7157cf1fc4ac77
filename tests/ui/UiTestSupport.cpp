/*
 * Separates the window tests from the machine and from one another, and answers what the program
 * would ask a user. A listener makes a TestFolders at a test's start, kept in Current(), and drops
 * it at the end; the path functions read from there. ScriptedPrompter keeps expected answers in a
 * queue: a question is recorded, then compared by Take with the front step only. Prompter, modal
 * hook and opener are set for the whole process, so the objects that set them must end within
 * their test, the last made first.
 */
#include "UiTestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_NodeInfo.h"

namespace uitest {
namespace {

using testsupport::ScopedEnv;

// One test's folders, and the environment that points the program at them.
class TestFolders {
public:
    TestFolders()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/albarix-ui-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot make a test folder");
        root_ = pattern;
        for (const char* sub : { "home/Documents", "config", "data", "cache", "runtime" })
            std::filesystem::create_directories(root_ + "/" + sub);
        ::chmod((root_ + "/runtime").c_str(), 0700);
        // $HOME goes into the file unexpanded; with the HOME set below it leads to the same folder
        // that DocumentsFolder() answers.
        std::ofstream(root_ + "/config/user-dirs.dirs")
            << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
        env_.push_back(std::make_unique<ScopedEnv>("HOME", root_ + "/home"));
        env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", root_ + "/config"));
        env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", root_ + "/data"));
        env_.push_back(std::make_unique<ScopedEnv>("XDG_CACHE_HOME", root_ + "/cache"));
        env_.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", root_ + "/runtime"));
        // The user's language is English whatever the machine's: the program would otherwise
        // start in the installed translation of the developer's language.
        env_.push_back(std::make_unique<ScopedEnv>("LC_MESSAGES", "C"));
        env_.push_back(std::make_unique<ScopedEnv>("ALBARIX_REGISTRY_USER", root_ + "/user.reg"));
        env_.push_back(
            std::make_unique<ScopedEnv>("ALBARIX_REGISTRY_MACHINE", root_ + "/machine.reg"));
    }
    ~TestFolders()
    {
        // The variables go first, so that they never name folders already removed. The error_code
        // form keeps a failed removal from throwing out of the destructor.
        env_.clear();
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// Answers a reference to the pointer itself, so that the listener can replace it; it is empty
// outside a test.
std::unique_ptr<TestFolders>& Current()
{
    static std::unique_ptr<TestFolders> current;
    return current;
}

class FoldersPerTest : public testing::EmptyTestEventListener {
    // GoogleTest calls this before it constructs the fixture, and OnTestEnd after it has destroyed
    // it, so fixture members can use the folders too.
    void OnTestStart(const testing::TestInfo&) override
    {
        // The old folders must go first: a plain assignment would build the new ones, variables
        // included, and only then destroy the old ones with their ScopedEnv objects.
        Current().reset();
        Current() = std::make_unique<TestFolders>();
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        Current().reset();
        // The node types as start-up leaves them: a main window registers the album types at
        // its first activation, their prototypes made with that test's folders (a new target's
        // local folder lies in its Documents).
        KivoNodeInfosInit();
        RegisterBaseNodeTypes();
    }
};

// Outside a script nobody answers a dialog: the test fails instead of waiting forever.
int UnexpectedDialog(QDialog& dialog)
{
    ADD_FAILURE() << "unexpected modal dialog \"" << dialog.objectName().toStdString() << "\" ("
                  << dialog.windowTitle().toStdString() << ")";
    // The result is set on the dialog as well as returned, so a caller that reads result() sees
    // the same rejection.
    dialog.setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

} // namespace

const std::string& TestFolder()
{
    // Static because a reference is returned. During a test the reference points into that test's
    // folders and ends with them, so copy the string to keep it longer.
    static const std::string none;
    return Current() ? Current()->Root() : none;
}

std::string DocumentsFolder()
{
    return TestFolder() + "/home/Documents";
}

std::string UserRegistryFile()
{
    return TestFolder() + "/user.reg";
}

void InstallTestEnvironment()
{
    // GoogleTest takes ownership of the listener. Call this once and before RUN_ALL_TESTS: a
    // second listener would make the folders twice for a test.
    testing::UnitTest::GetInstance()->listeners().Append(new FoldersPerTest);
    qtplatform::SetRunModalHook(&UnexpectedDialog);
}

void ClearQuitRequest()
{
    // Queued before exec, which blocks until something quits the loop; the timer fires as soon as
    // the loop runs.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// The old prompter is read in the initialiser list, before SetPrompter replaces it; the old hook
// comes back from SetRunModalHook.
ScriptedPrompter::ScriptedPrompter()
    : previous_(&platform::CurrentPrompter())
{
    platform::SetPrompter(this);
    previousHook_ = qtplatform::SetRunModalHook([this](QDialog& d) { return Modal(d); });
}

ScriptedPrompter::~ScriptedPrompter()
{
    qtplatform::SetRunModalHook(std::move(previousHook_));
    platform::SetPrompter(previous_);
    // Steps still queued were never asked. By now the former prompter and hook are back in place.
    for (const Step& step : script_)
        ADD_FAILURE() << "an expected question was never asked: " << step.text;
}

void ScriptedPrompter::ExpectMessage(std::string textPart, int answer)
{
    script_.push_back({ Kind::Message, std::move(textPart), answer, {}, {} });
}

void ScriptedPrompter::ExpectOpenFile(std::optional<std::string> answer)
{
    // The word "open" serves the failure text only: Take matches file and folder steps by kind
    // alone.
    script_.push_back({ Kind::Open, "open", 0, std::move(answer), {} });
}

void ScriptedPrompter::ExpectSaveFile(std::optional<std::string> answer)
{
    script_.push_back({ Kind::Save, "save", 0, std::move(answer), {} });
}

void ScriptedPrompter::ExpectFolder(std::optional<std::string> answer)
{
    script_.push_back({ Kind::Folder, "folder", 0, std::move(answer), {} });
}

void ScriptedPrompter::ExpectDialog(std::string objectName, std::function<int(QDialog&)> act)
{
    // act must hold a function: calling an empty one throws when the dialog comes up.
    script_.push_back({ Kind::Dialog, std::move(objectName), 0, {}, std::move(act) });
}

// The caller must add the question to asked_ first, as the failure text reads its last entry. A
// step that does not match stays at the front: with a message expected, an open-file question
// fails, and the message is still the next one expected.
std::optional<ScriptedPrompter::Step> ScriptedPrompter::Take(Kind kind, const std::string& what)
{
    if (!script_.empty() && script_.front().kind == kind) {
        const Step& next = script_.front();
        // A message needs only to contain the text, so "Delete" matches "Delete album?"; a
        // dialog's name must be equal.
        const bool matches = kind == Kind::Message ? what.find(next.text) != std::string::npos
            : kind == Kind::Dialog                 ? what == next.text
                                                   : true;
        if (matches) {
            Step step = std::move(script_.front());
            script_.pop_front();
            return step;
        }
    }
    ADD_FAILURE() << "unexpected question: " << asked_.back()
                  << (script_.empty() ? std::string(" (none expected)")
                                      : " (expected: " + script_.front().text + ")");
    return std::nullopt;
}

int ScriptedPrompter::MessageBox(const std::string& text, const std::string&, unsigned flags)
{
    asked_.push_back("message: " + text);
    const std::optional<Step> step = Take(Kind::Message, text);
    // A box with only an OK button has no Cancel to answer with, so it gets IDOK.
    if (!step)
        return (flags & platform::MB_TYPEMASK) == platform::MB_OK ? platform::IDOK
                                                                  : platform::IDCANCEL;
    return step->answer;
}

std::optional<std::string> ScriptedPrompter::File(Kind kind, const char* name)
{
    asked_.push_back(name);
    std::optional<Step> step = Take(kind, name);
    // Nothing is answered both for a scripted cancel and for an unexpected question, but the
    // latter has already failed the test.
    return step ? step->path : std::nullopt;
}

std::optional<std::string> ScriptedPrompter::ChooseOpenFile(const platform::FileChoice& choice)
{
    choices_.push_back(choice);
    return File(Kind::Open, "open");
}

std::optional<std::string> ScriptedPrompter::ChooseSaveFile(const platform::FileChoice& choice)
{
    choices_.push_back(choice);
    return File(Kind::Save, "save");
}

std::optional<std::string> ScriptedPrompter::ChooseFolder(const platform::FileChoice& choice)
{
    choices_.push_back(choice);
    return File(Kind::Folder, "folder");
}

int ScriptedPrompter::Modal(QDialog& dialog)
{
    const std::string name = dialog.objectName().toStdString();
    asked_.push_back("dialog: " + name);
    std::optional<Step> step = Take(Kind::Dialog, name);
    if (!step) {
        dialog.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    // The step has left the queue before act runs, so a question asked from inside the dialog
    // meets the next step of the script.
    return step->act(dialog);
}

RecordingOpener::RecordingOpener()
{
    // Answers true, so the program takes the opening as done. The callback holds this object's
    // address, hence no copies.
    platform::SetDefaultProgramOpener([this](const std::string& target, const std::string&) {
        opened_.push_back(target);
        return true;
    });
}

RecordingOpener::~RecordingOpener()
{
    // Sets an empty opener, not the one that was there before, so two recorders must not overlap.
    platform::SetDefaultProgramOpener({});
}

} // namespace uitest
