// What the two publish-target frames and their dialogs share: the three pages of a target, the
// port rule, the saved targets of the options, the frames' link labels and the web pages they
// open.
//
// Main thread only.
#pragma once

#include <QComboBox>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QTabWidget;
class QWidget;
class TKivo_Server;

namespace serverframes {

// The pages of a target's kind, in page-control order, and the target kinds they edit.
inline constexpr int kHostingPage = 0;
inline constexpr int kFtpPage = 1;
inline constexpr int kLocalPage = 2;
inline constexpr int kHostingServer = 1;
inline constexpr int kFtpServer = 0;
inline constexpr int kLocalServer = -1;
// The page of a ServerType; -1 for a value that is no kind.
int PageOfServerType(int serverType);
// The ServerType a page edits.
int ServerTypeOfPage(int page);

// The default port of an FTP server, what a port box shows when it has nothing better.
inline constexpr int kDefaultPort = 21;
// A port typed by the user: a whole number from 1 to 65535 (blanks around it allowed); nothing
// for any other text. A port outside that range cannot be connected to, so it is refused when
// typed rather than when publishing.
std::optional<int> PortFromText(const QString& text);

// The saved publish targets of the application option data, in list order (none before the
// option data exists).
std::vector<TKivo_Server*> SavedServers();
// The last saved target named exactly `name` (with templateOnly, the last such template);
// nil when there is none.
TKivo_Server* FindSavedServer(const std::string& name, bool templateOnly = false);

// A page of the hosting service's web site (its web address is a setting) with the path and
// query given; empty when no web site is configured.
std::string HostingPage(const std::string& pathAndQuery);
// The hosting service's album-site address for a user: the site followed by the user name in
// lower case (with the trailing "/" that the album set's address has, when withSlash); empty
// when no album site is configured.
std::string HostingAlbumAddress(const std::string& user, bool withSlash);

// An http, https or ftp address with a host.
bool IsWebAddress(const std::string& address);
// Opens a web address with the user's browser. Addresses of targets come from project files and
// saved options, so only http, https and ftp addresses with a host are opened: anything else
// (a local file, a program) is refused with false. Also false when no browser could start.
bool OpenWebAddress(const std::string& address);

// A label that reads as a link (blue, underlined, hand cursor) and runs `onClick` when clicked.
// Its text stays plain, so that a translated caption put on it keeps it a link.
QLabel* NewLinkLabel(QWidget* parent, const char* name, std::function<void()> onClick);
void SetLinkCaption(QLabel* label, const std::string& caption);
// A link label with an address to open reads and acts as a link; without one it is plain,
// disabled text (as a menu item without its address is disabled) that a click does not open.
void SetLinkLive(QLabel* label, bool live);
// The caption of a link label as the user reads it.
std::string LinkCaption(const QLabel* label);

// A combo box that lets its owner fill the list each time it drops down.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};
// Refills a combo box with the names given, then selects the text it had when that is one of
// them, and shows no text otherwise. Raises no change of the selection.
void RefillKeepingText(QComboBox* combo, const std::vector<std::string>& names);

// Adds a captioned row to a page's grid: the label (named labelName, with its untranslated
// caption) in the first column and the widget in the second.
QLabel* AddRow(QGridLayout* grid, const char* labelName, const char* caption, QWidget* widget);

// A text box of that name; a masked one shows "*" for each character.
QLineEdit* NewBox(const char* name, bool masked = false);
// A page of the page control with a two-column grid (labels, boxes); EndPage keeps the rows
// at the top.
QWidget* NewPage(QTabWidget* pages, const char* name, const char* caption, QGridLayout*& grid);
void EndPage(QGridLayout* grid);
// The local folder's row: its box and the "..." button that opens the folder dialog.
QWidget* FolderRow(QLineEdit*& box, QPushButton*& button);

// A dialog's button row at its bottom right: the default button (its name and caption) and
// "Cancel" ("bt_cancel").
QHBoxLayout* DialogButtons(
    const char* okName, const char* okCaption, QPushButton*& ok, QPushButton*& cancel);

} // namespace serverframes
