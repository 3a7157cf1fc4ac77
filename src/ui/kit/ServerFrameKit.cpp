/*
 * Gives the publish-target frames and dialogs one set of rules and widget builders. A failed
 * lookup answers with -1, nullopt, nil or an empty string, so callers test the result before using
 * it. Saved targets are collected from the option data on each call; nothing is cached here. The
 * builders set the object names and connect no button signals, which is left to the caller. A page
 * is made with NewPage, filled with AddRow and closed with EndPage, in that order.
 */
#include "ServerFrameKit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QString>
#include <QTabWidget>
#include <QUrl>

#include "HostingService.h"
#include "Process.h"
#include "StrUtils.h"
#include "U_AlbarixData.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_Kivo_Server.h"

#include <utility>

namespace serverframes {

int PageOfServerType(int serverType)
{
    switch (serverType) {
    case kHostingServer:
        return kHostingPage;
    case kFtpServer:
        return kFtpPage;
    case kLocalServer:
        return kLocalPage;
    default:
        return -1;
    }
}

// Any page but the first two counts as local, even -1, so this undoes PageOfServerType only for
// the three known kinds: an unknown kind 5 gives page -1, which comes back as kLocalServer.
int ServerTypeOfPage(int page)
{
    return page == kHostingPage ? kHostingServer : page == kFtpPage ? kFtpServer : kLocalServer;
}

std::optional<int> PortFromText(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    // " 21 " gives 21; "0", "65536", "21a" and an empty text all give nullopt.
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

std::vector<TKivo_Server*> SavedServers()
{
    std::vector<TKivo_Server*> servers;
    TAlbarixData* data = AlbarixData();
    if (data == nullptr || data->FTPServers() == nullptr)
        return servers;
    // Children of another class are skipped, so a position in the result may differ from the one
    // in the list. The pointers are borrowed and must not outlive the servers they point to.
    const TKivoZarn_FTPServers& list = *data->FTPServers();
    for (int i = 0; i < list.GetChildCount(); ++i)
        if (auto* server = dynamic_cast<TKivo_Server*>(list.GetChild(i)))
            servers.push_back(server);
    return servers;
}

TKivo_Server* FindSavedServer(const std::string& name, bool templateOnly)
{
    // The loop has no early exit, which is what makes the last match win when two targets share a
    // name.
    TKivo_Server* found = nullptr;
    for (TKivo_Server* server : SavedServers())
        if (server->GetName() == name && (!templateOnly || server->Template()))
            found = server;
    return found;
}

std::string HostingPage(const std::string& pathAndQuery)
{
    // The two parts are joined as they are, so the caller's text must bring any "/" or "?" needed
    // between them.
    const std::string site = hosting::ReadHostingSettings().webUrl;
    return site.empty() ? std::string() : site + pathAndQuery;
}

std::string HostingAlbumAddress(const std::string& user, bool withSlash)
{
    if (hosting::CurrentSettings().albumUrl.empty())
        return std::string();
    return withSlash ? hosting::HostingAlbumSetAddress(user)
                     : hosting::CurrentSettings().albumUrl + platform::LowerCase(user);
}

bool IsWebAddress(const std::string& address)
{
    // StrictMode rejects malformed text instead of repairing it. A bare host name without a scheme
    // fails the scheme test, and a local file path fails for want of an accepted scheme.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("ftp"));
}

bool OpenWebAddress(const std::string& address)
{
    return IsWebAddress(address) && platform::OpenWithDefaultProgram(address);
}

namespace {

class ClickableLabel : public QLabel {
public:
    ClickableLabel(QWidget* parent, std::function<void()> onClick)
        : QLabel(parent)
        , onClick_(std::move(onClick))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // A release outside the label does not count, so the user can still cancel a click by
        // dragging off it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

} // namespace

QLabel* NewLinkLabel(QWidget* parent, const char* name, std::function<void()> onClick)
{
    auto* label = new ClickableLabel(parent, std::move(onClick));
    label->setObjectName(QString::fromLatin1(name));
    // Without this QLabel would guess the format, and a caption that looks like markup would be
    // rendered as such.
    label->setTextFormat(Qt::PlainText);
    SetLinkLive(label, true);
    return label;
}

void SetLinkLive(QLabel* label, bool live)
{
    // Disabling is what stops the click, since Qt delivers no mouse events to a disabled widget;
    // the cursor and style below only show the state.
    label->setEnabled(live);
    if (live) {
        label->setCursor(Qt::PointingHandCursor);
        label->setStyleSheet(QStringLiteral("color: #0000ff; text-decoration: underline;"));
    } else {
        label->unsetCursor();
        label->setStyleSheet(QString());
    }
}

void SetLinkCaption(QLabel* label, const std::string& caption)
{
    label->setText(QString::fromStdString(caption));
}

std::string LinkCaption(const QLabel* label)
{
    return label->text().toStdString();
}

void RefillKeepingText(QComboBox* combo, const std::vector<std::string>& names)
{
    // Blocks the combo's signals until the function returns, so handlers see neither the clearing
    // nor the new selection.
    const QSignalBlocker quiet(combo);
    // Must be read before clear(), which drops the current text.
    const QString text = combo->currentText();
    combo->clear();
    for (const std::string& name : names)
        combo->addItem(QString::fromStdString(name));
    const int index = text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly);
    // Needed for -1 too: a non-editable combo selects its first entry by itself when items are
    // added to an empty list.
    combo->setCurrentIndex(index);
    if (index < 0)
        combo->setEditText(QString());
}

QLabel* AddRow(QGridLayout* grid, const char* labelName, const char* caption, QWidget* widget)
{
    // A new QGridLayout already counts one row, so the first pair lands in row 1 and row 0 stays
    // empty.
    const int row = grid->rowCount();
    auto* label = new QLabel(QString::fromUtf8(caption));
    label->setObjectName(QString::fromLatin1(labelName));
    grid->addWidget(label, row, 0);
    grid->addWidget(widget, row, 1);
    return label;
}

QLineEdit* NewBox(const char* name, bool masked)
{
    auto* box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(name));
    if (masked)
        box->setEchoMode(QLineEdit::Password);
    return box;
}

QWidget* NewPage(QTabWidget* pages, const char* name, const char* caption, QGridLayout*& grid)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    grid = new QGridLayout(page);
    grid->setColumnStretch(1, 1);
    // Tabs are numbered in the order of these calls, so pages must be created in the order of
    // kHostingPage, kFtpPage and kLocalPage for PageOfServerType to fit.
    pages->addTab(page, QString::fromUtf8(caption));
    return page;
}

void EndPage(QGridLayout* grid)
{
    // Stretches the empty row after the last one. Call it once all rows are added: a later AddRow
    // would land below the stretch.
    grid->setRowStretch(grid->rowCount(), 1);
}

QWidget* FolderRow(QLineEdit*& box, QPushButton*& button)
{
    // The row has no parent until the caller places it; the box and button belong to the row
    // through its layout.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    box = NewBox("ed_LocalFolder");
    button = new QPushButton(QStringLiteral("..."));
    button->setObjectName(QStringLiteral("bt_SelectFolder"));
    layout->addWidget(box);
    layout->addWidget(button);
    return row;
}

QHBoxLayout* DialogButtons(
    const char* okName, const char* okCaption, QPushButton*& ok, QPushButton*& cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok = new QPushButton(QString::fromUtf8(okCaption));
    ok->setObjectName(QString::fromLatin1(okName));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("bt_cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

} // namespace serverframes
