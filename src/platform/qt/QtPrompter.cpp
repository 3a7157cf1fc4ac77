/*
 * Turns the prompter's questions into Qt dialogs and their outcome back into button ids and paths.
 * The public methods pass a lambda to OnMainThread, which runs it at once or sends it to the main
 * thread; the lambda builds the dialog on the stack and shows it through RunModal. The box's
 * answer is read from the button that was clicked, while a file dialog counts only when RunModal
 * reports it as accepted. A cancelled choice comes back as an empty optional or an empty list.
 */
#include "QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

#include "Dispatcher.h"
#include "QtPlatform.h"

namespace qtplatform {
namespace {

// Pairs the button Qt shows with the id the caller expects, so one table serves both for adding
// buttons and for translating the click.
struct ButtonId {
    QMessageBox::StandardButton button;
    int id;
};

// The buttons of a box of these flags, left to right, with the ids they answer.
std::vector<ButtonId> ButtonsOf(unsigned flags)
{
    using B = QMessageBox;
    // The type is a value in the masked bits, not a set of separate flags, so it is compared
    // whole. Types not listed get a single OK button.
    switch (flags & platform::MB_TYPEMASK) {
    case platform::MB_OKCANCEL:
        return { { B::Ok, platform::IDOK }, { B::Cancel, platform::IDCANCEL } };
    case platform::MB_ABORTRETRYIGNORE:
        return { { B::Abort, platform::IDABORT }, { B::Retry, platform::IDRETRY },
            { B::Ignore, platform::IDIGNORE } };
    case platform::MB_YESNOCANCEL:
        return { { B::Yes, platform::IDYES }, { B::No, platform::IDNO },
            { B::Cancel, platform::IDCANCEL } };
    case platform::MB_YESNO:
        return { { B::Yes, platform::IDYES }, { B::No, platform::IDNO } };
    case platform::MB_RETRYCANCEL:
        return { { B::Retry, platform::IDRETRY }, { B::Cancel, platform::IDCANCEL } };
    default:
        return { { B::Ok, platform::IDOK } };
    }
}

QMessageBox::Icon IconOf(unsigned flags)
{
    switch (flags & platform::MB_ICONMASK) {
    case platform::MB_ICONERROR:
        return QMessageBox::Critical;
    case platform::MB_ICONQUESTION:
        return QMessageBox::Question;
    case platform::MB_ICONWARNING:
        return QMessageBox::Warning;
    case platform::MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Questions are asked on the main thread; a worker's question waits for the answer there.
template <class Result, class Fn> Result OnMainThread(Fn&& fn)
{
    // On the main thread the question is asked directly, as there is nothing to hand over. The
    // same happens when no main thread is registered, since there is none to send to.
    if (platform::dispatcher::IsMainThread() || !platform::dispatcher::HasMainThread())
        return fn();
    Result result {};
    // The lambda writes to this stack frame by reference, which relies on Send returning only
    // after the call has run.
    platform::dispatcher::Send([&] { result = fn(); });
    return result;
}

int AskMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    // activeWindow() may be null, for instance when another program has the focus; the box is then
    // a top-level window without a parent.
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    box.setIcon(IconOf(flags));
    if (platform::RightToLeftReading() || (flags & platform::MB_RTLREADING) != 0)
        box.setLayoutDirection(Qt::RightToLeft);
    const std::vector<ButtonId> buttons = ButtonsOf(flags);
    const int defaultId = platform::DefaultButton(flags);
    bool hasCancel = false;
    for (const ButtonId& b : buttons) {
        QPushButton* button = box.addButton(b.button);
        if (b.id == defaultId)
            box.setDefaultButton(button);
        hasCancel = hasCancel || b.id == platform::IDCANCEL;
    }
    // The returned value is not used: a hook that answers for the user has to click a button of
    // the box, otherwise the fallback below decides.
    RunModal(box);
    // clickedButton() is null when nothing was pressed, as on a platform without a screen.
    // standardButton() then gives NoButton, which matches no entry. A Yes/No box whose defaultId
    // is IDNO answers IDNO in that case, and a box with Cancel answers IDCANCEL whatever its
    // default.
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const ButtonId& b : buttons)
        if (b.button == pressed)
            return b.id;
    // Closed without a button: a box with Cancel was cancelled; another answers as confirmed.
    return hasCancel ? platform::IDCANCEL : defaultId;
}

enum class ChoiceKind { Open, OpenMany, Save, Folder };

std::vector<std::string> AskFiles(const platform::FileChoice& choice, ChoiceKind kind)
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(choice.title),
        QString::fromStdString(choice.folder));
    dialog.setObjectName(QStringLiteral("FileDialog"));
    switch (kind) {
    case ChoiceKind::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case ChoiceKind::OpenMany:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case ChoiceKind::Save:
        // AnyFile lets the user type a name that does not exist yet, which the other file modes
        // refuse.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
    case ChoiceKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!choice.filter.empty() && kind != ChoiceKind::Folder) {
        // The list shows each entry's name; the patterns behind it (written to match either
        // letter case) are the dialog's business.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        // Entries are separated by two semicolons: "Images (*.png);;All files (*)" becomes two
        // filters, shown as "Images" and "All files".
        dialog.setNameFilters(QString::fromStdString(choice.filter).split(QStringLiteral(";;")));
    }
    if (!choice.fileName.empty())
        dialog.selectFile(QString::fromStdString(choice.fileName));
    std::vector<std::string> files;
    // A dialog that was cancelled, or could not be shown for lack of a screen, gives an empty
    // list.
    if (RunModal(dialog) != QDialog::Accepted)
        return files;
    for (const QString& file : dialog.selectedFiles())
        if (!file.isEmpty())
            files.push_back(file.toStdString());
    return files;
}

// Narrows the list to one path for the kinds that allow a single selection; nullopt means that
// nothing was chosen.
std::optional<std::string> AskFile(const platform::FileChoice& choice, ChoiceKind kind)
{
    std::vector<std::string> files = AskFiles(choice, kind);
    if (files.empty())
        return std::nullopt;
    return files.front();
}

} // namespace

int QtPrompter::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    // Capturing the arguments by reference is enough because the calling thread stays in
    // OnMainThread until the answer is there.
    return OnMainThread<int>([&] { return AskMessageBox(text, caption, flags); });
}

std::optional<std::string> QtPrompter::ChooseOpenFile(const platform::FileChoice& choice)
{
    return OnMainThread<std::optional<std::string>>(
        [&] { return AskFile(choice, ChoiceKind::Open); });
}

std::vector<std::string> QtPrompter::ChooseOpenFiles(const platform::FileChoice& choice)
{
    return OnMainThread<std::vector<std::string>>(
        [&] { return AskFiles(choice, ChoiceKind::OpenMany); });
}

std::optional<std::string> QtPrompter::ChooseSaveFile(const platform::FileChoice& choice)
{
    return OnMainThread<std::optional<std::string>>(
        [&] { return AskFile(choice, ChoiceKind::Save); });
}

std::optional<std::string> QtPrompter::ChooseFolder(const platform::FileChoice& choice)
{
    return OnMainThread<std::optional<std::string>>(
        [&] { return AskFile(choice, ChoiceKind::Folder); });
}

} // namespace qtplatform
