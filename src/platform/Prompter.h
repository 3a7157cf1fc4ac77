// Message boxes go through a prompter that the user interface installs at start-up. Without
// one (tests, command-line tools) the headless prompter writes the message to standard error
// and answers the box's default button, so nothing waits for a user who is not there.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Buttons, icon and default-button bits of a message box, with the values files and callers
// made for Windows use.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr unsigned MB_DEFBUTTON1 = 0x0;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFMASK = 0xF00;
constexpr unsigned MB_RTLREADING = 0x100000;

// The ids of the buttons a message box answers with.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// What a file or folder choice shows: its title, the folder it opens in, a proposed file name
// and the filter ("Projects (*.zarn);;All files (*)").
struct FileChoice {
    std::string title;
    std::string folder;
    std::string fileName;
    std::string filter;
};

class IPrompter {
public:
    virtual ~IPrompter() = default;
    // Shows a message box on the main thread and returns the id of the pressed button.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // The file the user chose to open, to save to, or the folder chosen; nothing when the
    // choice was cancelled. Without a user interface every choice is cancelled.
    virtual std::optional<std::string> ChooseOpenFile(const FileChoice& choice) { return {}; }
    virtual std::optional<std::string> ChooseSaveFile(const FileChoice& choice) { return {}; }
    // Several files to open, in the order chosen; none when cancelled. Unless a prompter
    // offers more, the one file of ChooseOpenFile.
    virtual std::vector<std::string> ChooseOpenFiles(const FileChoice& choice)
    {
        std::optional<std::string> file = ChooseOpenFile(choice);
        return file ? std::vector<std::string> { *file } : std::vector<std::string> {};
    }
    virtual std::optional<std::string> ChooseFolder(const FileChoice& choice) { return {}; }
};

// The button a box of these flags answers when the user just confirms it: the default button
// chosen by the flags, or the first when the flags name a button the box does not have.
int DefaultButton(unsigned flags);

// Whether the user interface reads right to left (set by it with the language); message boxes
// then read right to left too.
void SetRightToLeftReading(bool rightToLeft);
bool RightToLeftReading();

// Installs the prompter (not owned; null restores the headless one). Main thread only.
void SetPrompter(IPrompter* prompter);
IPrompter& CurrentPrompter();

} // namespace platform
