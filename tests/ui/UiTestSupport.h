// What the window tests share: every test runs with a settings store, XDG folders, a runtime
// folder and a Documents folder of its own (made before the test, removed after it); questions
// are answered from a script, and an unexpected question fails the test; files and addresses
// "opened" are recorded instead of starting programs.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"
#include "Prompter.h"
#include "QtPlatform.h"

class QDialog;

namespace uitest {

// The current test's own folder, its Documents folder (what XdgFolders answers) and its settings
// store file.
const std::string& TestFolder();
std::string DocumentsFolder();
std::string UserRegistryFile();

// Installs the per-test folders around every test and makes any modal dialog that no script
// answers fail its test (called once by the test main).
void InstallTestEnvironment();

// After the program asked the application to quit, Qt runs no local event loop (a dialog's,
// say) until the main loop ran: it runs once, so that the tests that follow in the same process
// see a running application again.
void ClearQuitRequest();

// Answers the questions of one test from a script, in order. A question that does not match the
// next expected one fails the test and is answered as cancelled; expected questions that were
// never asked fail it when the script ends. Installs itself as the prompter and the modal hook
// for its lifetime.
class ScriptedPrompter : public platform::IPrompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    // A message box whose text contains `textPart`, answered with the button id.
    void ExpectMessage(std::string textPart, int answer);
    // A file, save or folder choice answered with a path, or cancelled with nothing.
    void ExpectOpenFile(std::optional<std::string> answer);
    void ExpectSaveFile(std::optional<std::string> answer);
    void ExpectFolder(std::optional<std::string> answer);
    // A modal dialog of that object name; `act` works on the real dialog (with QTest) and
    // returns its result.
    void ExpectDialog(std::string objectName, std::function<int(QDialog&)> act);

    // Every question asked, as "message: <text>", "open", "save", "folder" or "dialog: <name>".
    const std::vector<std::string>& Asked() const { return asked_; }
    // Every file or folder choice asked, with its title, folder and filter.
    const std::vector<platform::FileChoice>& Choices() const { return choices_; }

    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    std::optional<std::string> ChooseOpenFile(const platform::FileChoice& choice) override;
    std::optional<std::string> ChooseSaveFile(const platform::FileChoice& choice) override;
    std::optional<std::string> ChooseFolder(const platform::FileChoice& choice) override;

private:
    enum class Kind { Message, Open, Save, Folder, Dialog };
    struct Step {
        Kind kind;
        std::string text; // message part or dialog name
        int answer = 0;
        std::optional<std::string> path;
        std::function<int(QDialog&)> act;
    };
    // The next step when it is of that kind (and text), else a failure and nothing.
    std::optional<Step> Take(Kind kind, const std::string& what);
    std::optional<std::string> File(Kind kind, const char* name);
    int Modal(QDialog& dialog);

    std::deque<Step> script_;
    std::vector<std::string> asked_;
    std::vector<platform::FileChoice> choices_;
    platform::IPrompter* previous_;
    qtplatform::RunModalHook previousHook_;
};

// Records what the program asks to open with the user's programs, for its lifetime.
class RecordingOpener {
public:
    RecordingOpener();
    ~RecordingOpener();
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;
    const std::vector<std::string>& Opened() const { return opened_; }

private:
    std::vector<std::string> opened_;
};

} // namespace uitest
