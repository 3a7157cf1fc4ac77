// The main window's part of a language change (the texts the localiser cannot reach by
// component path: option node names, texts copied between twin items, frames made at run
// time) and its handlers of the update check.
#include "F_Main.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>
#include <span>
#include <string_view>

#include "AlbarixForms.h"
#include "AppEventHub.h"
#include "C_NetUpdater.h"
#include "CatalogueExclusions.h"
#include "Component.h"
#include "F_About.h"
#include "F_AddPhoto.h"
#include "F_AllowCheckUpdate.h"
#include "F_Loading.h"
#include "F_MainCommands.h"
#include "F_NewAlbum.h"
#include "F_NewProject.h"
#include "F_NewServer.h"
#include "F_Options.h"
#include "F_Published.h"
#include "F_SelectAlbum.h"
#include "F_ServerProperties.h"
#include "MainNodeViews.h"
#include "Prompter.h"
#include "QtComponents.h"
#include "QtPlatform.h"
#include "Registry.h"
#include "U_AlbarixData.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_KivoZarn_LangOption.h"
#include "U_KivoZarn_Options.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Localise.h"
#include "U_Localiser.h"
#include "U_Log.h"

namespace {

// The saved-target frame of the server dialogs carries the publish-target texts too.
constexpr std::string_view kTargetFrames[] = { "TKivoWAO_FTPServer" };
// The thumbnail-size frames, whose "lb_size" shows the translation of "Size".
constexpr std::string_view kSizeFrames[]
    = { "TKivoWA_StdAlbumRenderer", "TKivoWA_PreviewAlbumRenderer" };

bool Listed(std::string_view name, std::span<const std::string_view> list)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

using uikit::ItemCaption;

// Sets the caption or the hint of the window's action or button of that component name;
// nothing when there is none.
void SetTwinText(QObject& window, const char* name, bool hint, const QString& text)
{
    QObject* target = uikit::FindNamedChild(window, name);
    if (auto* action = qobject_cast<QAction*>(target))
        hint ? action->setToolTip(text) : action->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(target))
        hint ? button->setToolTip(text) : button->setText(text);
}

// The items of the Help menu, the menu bar's last menu.
QList<QAction*> HelpMenuActions(const QObject& window)
{
    const auto* bar = qobject_cast<QMenuBar*>(uikit::FindNamedChild(window, "tb_menu"));
    if (bar == nullptr || bar->actions().isEmpty())
        return {};
    const QMenu* help = bar->actions().back()->menu();
    return help != nullptr ? help->actions() : QList<QAction*>();
}

std::string ApplicationTitle()
{
    return appevents::ApplicationTitle().toStdString();
}

// A caption's letters and digits in lower case: "Save as..." -> "saveas".
QString NameLetters(const QString& caption)
{
    QString letters;
    for (const QChar c : caption)
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            letters += c.toLower();
    return letters;
}

} // namespace

int ReadRegistryInteger(
    platform::RegRoot root, std::string_view keyPath, std::string_view valueName, int defaultValue)
{
    try {
        platform::Registry registry(root);
        if (!registry.OpenKeyReadOnly(keyPath))
            return defaultValue;
        if (const std::optional<std::uint32_t> value = registry.ReadDWord(valueName))
            return static_cast<int>(*value);
    } catch (const std::exception&) {
        // An unreadable store or a value of another type: the default.
    }
    return defaultValue;
}

void TFrmMain::SetFormLookup(std::function<QWidget*(std::string_view)> lookup)
{
    FFormLookup = std::move(lookup);
}

QWidget* TFrmMain::Form(std::string_view className) const
{
    if (QWidget* own = OwnedForm(className))
        return own;
    return FFormLookup ? FFormLookup(className) : nullptr;
}

void TFrmMain::NameMenuItems()
{
    const auto* bar = qobject_cast<QMenuBar*>(uikit::FindNamedChild(*this, "tb_menu"));
    if (bar == nullptr)
        return;
    // Names are compared without regard to case when the window looks a component up; a
    // command rule's name is never reused, or the rule would start to govern the item.
    QSet<QString> taken;
    for (const QObject* child : findChildren<QObject*>())
        if (!child->objectName().isEmpty())
            taken.insert(child->objectName().toLower());
    for (const std::string& rule : AllCommandNames())
        taken.insert(QString::fromStdString(rule).toLower());
    // An item is named by its menu's prefix ("xi_" in the menu bar) and its caption's letters;
    // when that is taken, its menu's letters come before them ("xi_windowedit").
    std::function<void(const QList<QAction*>&, const QString&, const QString&)> nameItems
        = [&](const QList<QAction*>& items, const QString& prefix, const QString& menuLetters) {
              for (QAction* item : items) {
                  if (item->isSeparator())
                      continue;
                  const QString letters = NameLetters(item->text());
                  if (item->objectName().isEmpty() && !letters.isEmpty()) {
                      QString name = prefix + letters;
                      if (taken.contains(name))
                          name = prefix + menuLetters + letters;
                      if (!taken.contains(name)) {
                          item->setObjectName(name);
                          taken.insert(name);
                      }
                  }
                  if (const QMenu* menu = item->menu())
                      nameItems(menu->actions(), prefix, letters);
              }
          };
    nameItems(bar->actions(), QStringLiteral("xi_"), QString());
    // The popup menus' and the toolbars' items that repeat no rule's name are named too, so
    // that they are translated by component path like the menus.
    nameItems(pm_structview->actions(), QStringLiteral("pmsv_"), QString());
    nameItems(pm_ImageListView->actions(), QStringLiteral("pmil_"), QString());
    for (const QToolBar* bar : findChildren<QToolBar*>())
        nameItems(bar->actions(), QStringLiteral("tbi_"), QString());
}

void TFrmMain::ShowToComponentLayer(components::Application& application)
{
    NameMenuItems();
    // The window's own dialogs first: each is translated under its own name, not as a part of
    // the window.
    const std::pair<const char*, QWidget*> own[]
        = { { "TfrmNewProject", FNewProject }, { "TFrmNewAlbum", FNewAlbum },
              { "TFrmSelectAlbum", FSelectAlbum }, { "TfrmPublished", FPublished },
              { "TFrmLoading", FLoading.get() }, { "TfrmAddPhoto", FAddPhoto } };
    for (const auto& [className, form] : own)
        if (form != nullptr)
            uikit::ShowToComponentLayer(*form, className, application);
    uikit::ShowToComponentLayer(*this, "TFrmMain", application);
}

TFrmOptions* TFrmMain::OptionsDialog() const
{
    return dynamic_cast<TFrmOptions*>(Form(TFrmOptions::kClassName));
}

void TFrmMain::ConnectLanguageAndUpdates()
{
    FLocalizer->OnLocaleFileChanged = [this](TLocaliser& sender, const TLocale_file* file) {
        LocalizerLocaleFileChanged(sender, file);
    };
    FLocalizer->OnAutoLoadFailed = [this](TLocaliser& sender, const std::string& fileName) {
        LocalizerAutoLoadFailed(sender, fileName);
    };
    FLocalizer->OnInitDone = [this](TLocaliser& sender) { LocalizerInitDone(sender); };
    FNetUpdater->OnUpdateCheckRequest = [this](TNetUpdater& sender, bool& canUpdate) {
        NetUpdaterUpdateCheckRequest(sender, canUpdate);
    };
    FNetUpdater->OnUpdateCheckReport = [this](TNetUpdater& sender, bool available) {
        NetUpdaterUpdateCheckReport(sender, available);
    };
    FNetUpdater->OnUpdateCheckFailure
        = [this](TNetUpdater& sender, const std::string& reason, int code) {
              NetUpdaterUpdateCheckFailure(sender, reason, code);
          };
    connect(FActions.Options, &QAction::triggered, this, [this] { xi_optionsClick(); });
}

void TFrmMain::ActivateOptionsDialog()
{
    if (TFrmOptions* options = OptionsDialog()) {
        options->AppEventActivate(FLocalizer);
        options->OnPrerender = [this](QObject*) {
            if (FViews)
                FViews->DoPrerender();
        };
    }
    if (auto* newServer = dynamic_cast<TFrmNewServer*>(Form("TFrmNewServer")))
        newServer->AppEventActivate();
    if (auto* properties = dynamic_cast<TFrmServerProperties*>(Form("TFrmServerProperties")))
        properties->AppEventActivate();
}

void TFrmMain::ShowFramesToComponentLayer()
{
    auto* application = dynamic_cast<components::Application*>(FComponents->Owner());
    if (application == nullptr)
        return;
    std::vector<QWidget*> windows = { this };
    for (std::string_view name : forms::kFormOrder)
        if (QWidget* form = Form(name); form != nullptr && form != this)
            windows.push_back(form);
    for (QWidget* window : windows)
        for (TKivoW_AttributeFrame* frame : window->findChildren<TKivoW_AttributeFrame*>())
            if (std::none_of(FFrameComponents.begin(), FFrameComponents.end(),
                    [frame](const auto& known) { return known.first == frame; }))
                FFrameComponents.emplace_back(
                    frame, uikit::ShowToComponentLayer(*frame, frame->ClassName(), *application));
}

void TFrmMain::TranslateFrames()
{
    for (const auto& [frame, component] : FFrameComponents) {
        auto* editor = qobject_cast<TKivoW_AttributeFrame*>(frame.data());
        if (editor == nullptr)
            continue;
        FLocalizer->translate_component(component);
        const std::string_view name = editor->ClassName();
        if (Listed(name, uikit::SharedTextFrames()) || Listed(name, kTargetFrames))
            LocaliseFrame(editor);
        else if (Listed(name, kSizeFrames))
            SetPublishedText(editor, "lb_size", "Caption", Localise("Size"));
    }
}

void TFrmMain::xi_optionsClick()
{
    TFrmOptions* options = OptionsDialog();
    if (options == nullptr)
        return;
    options->ShowModal(-1);
    ApplyWindowOptions(FActions.Options);
    // The image panel's borders reach the renderers of the open albums at once, not with the
    // next command update.
    if (FViews)
        FViews->ApplyAlbumAppearance();
}

void TFrmMain::ApplyToolkitLanguage(const TLocale_file* file)
{
    delete FToolkitTranslator; // which takes it out of the application
    const std::string name = file != nullptr ? LocaleName(file->LCID()) : std::string();
    if (name.empty())
        return;
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QString::fromStdString(name)), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        FToolkitTranslator = translator;
    } else {
        delete translator;
    }
}

void TFrmMain::LocalizerLocaleFileChanged(TLocaliser&, const TLocale_file*)
{
    // The language in force (the start-up's own pass names no file).
    ApplyToolkitLanguage(FLocalizer->selected());
    if (!FInitialized)
        return;
    // 1. The start page's navigation panel in its first state, the about box's texts.
    if (SetNavStateHook)
        SetNavStateHook(0);
    if (auto* about = dynamic_cast<TFrmAbout*>(Form("TFrmAbout")))
        about->UpdateForm();
    // 2. the dialogs' OK and Cancel.
    for (std::string_view name : uikit::ButtonDialogs())
        if (QWidget* form = Form(name))
            LocaliseFormButtons(form);
    // 3. the option nodes' display names, then the options dialog.
    TAlbarixData& data = *AlbarixData();
    data.Options()->SetDisplayName(ItemCaption(FActions.Options).toStdString());
    data.FTPServers()->SetDisplayName(Localise("FTP Servers"));
    data.ImagePanel()->SetDisplayName(Localise("Image Panel"));
    data.LangOption()->SetDisplayName(Localise("Language"));
    data.ImportOption()->SetDisplayName(Localise("Import"));
    data.WindowsEditorOption()->SetDisplayName(Localise("Main Window"));
    data.PublishOption()->SetDisplayName(Localise("Publishing"));
    if (TFrmOptions* options = OptionsDialog())
        options->LocaliseMe();
    // 4. twin texts.
    CopyTwinTexts();
    // 5. the editor frames made at run time, those of the dialogs too.
    TranslateFrames();
    // The status bar says what it said, in the new language.
    if (FStatusText)
        lb_info1->setText(QString::fromStdString(FStatusText()));
}

void TFrmMain::LocalizerAutoLoadFailed(TLocaliser& sender, const std::string&)
{
    // The English texts stay; the window's own texts are applied all the same.
    LocalizerLocaleFileChanged(sender, nullptr);
}

void TFrmMain::LocalizerInitDone(TLocaliser&) { }

void TFrmMain::NetUpdaterUpdateCheckRequest(TNetUpdater&, bool& CanUpdate)
{
    if (ReadRegistryInteger(
            platform::RegRoot::HKCU, "Software\\Corvantis\\Albarix", "ShowAllowCheckUpdate", 1)
        == 1) {
        // The permission dialog remembers its answer itself; without one the site is not asked.
        auto* ask = dynamic_cast<TFrm_AllowCheckUpdate*>(Form("TFrm_AllowCheckUpdate"));
        CanUpdate = ask != nullptr && ask->ShowModal() != TFrm_AllowCheckUpdate::kResultNo;
        return;
    }
    CanUpdate = ReadRegistryInteger(platform::RegRoot::HKCU, "Software\\Corvantis\\Albarix\\Update",
                    "AllowCheck", 1)
        == 1;
}

void TFrmMain::NetUpdaterUpdateCheckReport(TNetUpdater& sender, bool UpdateAvail)
{
    if (!UpdateAvail) {
        ShowStatus([] { return Localise("No new version is available"); });
        GlobalAddLog(LK_INFO, "AUTOUPDATE: no new version is available");
        return;
    }
    const std::string question
        = Localise(updater::kUpdatAvaible) + "\r\n" + Localise(updater::kOpenSiteQuestion);
    if (platform::CurrentPrompter().MessageBox(
            question, ApplicationTitle(), platform::MB_YESNO | platform::MB_ICONQUESTION)
        != platform::IDYES)
        return;
    sender.JumpToUpdateSite();
    close();
}

void TFrmMain::NetUpdaterUpdateCheckFailure(TNetUpdater&, const std::string& Reason, int Code)
{
    GlobalAddLogFmt(
        LK_WARNING, "AUTOUPDATE : The update site is not reachable. (%d - %s)", { Code, Reason });
}

void TFrmMain::CopyTwinTexts()
{
    using namespace commands;
    const TFrmMainActions& a = FActions;
    // Each twin repeats an item of the menus: a toolbar button's hint, a popup item's caption.
    struct TwinText {
        const char* twin; // component name
        bool hint; // the hint, else the caption
        const QAction* source;
    };
    const TwinText twins[] = {
        { kToolAddAlbum, true, a.AddAlbum },
        { kToolAddMenu, true, a.AddMenu },
        { kToolAddFolder, true, a.AddFolder },
        { kToolCooliris, false, a.AddCooliris },
        { kToolCooliris, true, a.AddCooliris },
        { kTreeAddFolder, false, a.AddFolder },
        { kThumbAddFolder, false, a.AddFolder },
        { kTreeAddPictures, false, a.AddPictures },
        { kThumbAddPictures, false, a.AddPictures },
        { kTreeCopy, false, a.Copy },
        { kThumbCopy, false, a.Copy },
        { kTreeCut, false, a.Cut },
        { kThumbCut, false, a.Cut },
        { kTreeDelete, false, a.Delete },
        { kThumbDelete, false, a.Delete },
        { kTreePaste, false, a.Paste },
        { kThumbPaste, false, a.Paste },
        { kProjectAddPicture, true, a.AddPictures },
        { kToolAddPictures, false, a.AddPictures },
        { kProjectImport, true, a.Import },
        { kButtonPublish, false, a.Publish },
        { kToolPublish, true, a.Publish },
        { kToolPublishSelectedAlbum, false, a.PublishSelected },
        { kTreePublishSelectedAlbum, false, a.PublishSelected },
        { kButtonPublishSelected, false, a.PublishSelected },
    };
    for (const TwinText& t : twins)
        SetTwinText(*this, t.twin, t.hint, ItemCaption(t.source));
    SetTwinText(*this, kProjectAddObject, true,
        ItemCaption(qobject_cast<QAction*>(uikit::FindNamedChild(*this, kProjectAddObject))));
    if (a.CreateNewAlbum != nullptr)
        a.CreateNewAlbum->setToolTip(ItemCaption(a.CreateNewAlbum));
    if (a.ToolEmptyProject != nullptr)
        a.ToolEmptyProject->setToolTip(ItemCaption(a.EmptyProject));
    // The Edit menu takes the in-code "Edit"; the "Edit" page and Window > Edit repeat it.
    if (auto* edit = qobject_cast<QAction*>(uikit::FindNamedChild(*this, kEditMenu))) {
        edit->setText(QString::fromStdString(Localise("Edit")));
        pc_base->setTabText(2, ItemCaption(edit));
        a.WindowEdit->setText(ItemCaption(edit));
    }
    const QString publish = ItemCaption(a.Publish);
    dp_Export->setWindowTitle(publish);
    if (FPublishWindow != nullptr)
        FPublishWindow->setWindowTitle(publish);
    if (TFrmOptions* options = OptionsDialog())
        options->setWindowTitle(ItemCaption(a.Options));
    // The about box's link repeats Help > "Add more web space", the Help menu's first item.
    if (auto* about = dynamic_cast<TFrmAbout*>(Form("TFrmAbout"))) {
        const QList<QAction*> help = HelpMenuActions(*this);
        if (!help.isEmpty())
            about->lb_buy->setText(ItemCaption(help.front()));
    }
}
