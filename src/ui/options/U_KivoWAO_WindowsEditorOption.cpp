/*
 * Edits which panels are shown and the toolbar icon size, and offers a button that empties the
 * thumbnail cache. The check boxes each write one flag to the node, while the three radio buttons
 * share SetIcons, which stores the size as two flags. refresh loads all of them from the node. The
 * cache button works apart from the node: it clears the folder, reports the outcome and raises
 * OnUpdateThumbs.
 */
#include "U_KivoWAO_WindowsEditorOption.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "AppEventHub.h"
#include "Format.h"
#include "Prompter.h"
#include "U_ImageLoader.h"
#include "U_Localise.h"
#include "U_Log.h"

namespace {

// Makes a widget as a child of the parent, which then owns and deletes it, and gives it its object
// name.
template <class TWidget> TWidget* Named(QWidget* parent, const char* name)
{
    auto* widget = new TWidget(parent);
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

} // namespace

TKivoWAO_WindowsEditorOption::TKivoWAO_WindowsEditorOption(QWidget* owner)
    : TOptionFrame(owner)
{
    NameFrame();
    setVisible(false);
    gb_window = Named<QGroupBox>(this, "gb_window");
    cb_project = Named<QCheckBox>(gb_window, "cb_project");
    cb_parameters = Named<QCheckBox>(gb_window, "cb_parameters");
    cb_export = Named<QCheckBox>(gb_window, "cb_export");
    cb_infolog = Named<QCheckBox>(gb_window, "cb_infolog");
    // Hidden explicitly, so it stays hidden when the frame is shown. It is still loaded by refresh
    // and still connected, so its flag goes through the same path as the others.
    cb_infolog->setVisible(false);
    auto* windows = new QVBoxLayout(gb_window);
    for (QWidget* box : { cb_project, cb_parameters, cb_export, cb_infolog })
        windows->addWidget(box);

    gb_windowproperties = Named<QGroupBox>(this, "gb_windowproperties");
    cb_smallicon = Named<QRadioButton>(gb_windowproperties, "cb_smallicon");
    cb_bigicon = Named<QRadioButton>(gb_windowproperties, "cb_bigicon");
    cb_verybigicon = Named<QRadioButton>(gb_windowproperties, "cb_verybigicon");
    auto* icons = new QVBoxLayout(gb_windowproperties);
    for (QWidget* button : { cb_smallicon, cb_bigicon, cb_verybigicon })
        icons->addWidget(button);

    gb_cache = Named<QGroupBox>(this, "gb_cache");
    lb_clearCache = Named<QLabel>(gb_cache, "lb_clearCache");
    bt_clear = Named<QPushButton>(gb_cache, "bt_clear");
    auto* cache = new QHBoxLayout(gb_cache);
    // The label takes the spare width, which pushes the button to the right edge.
    cache->addWidget(lb_clearCache, 1);
    cache->addWidget(bt_clear);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gb_window);
    layout->addWidget(gb_windowproperties);
    layout->addWidget(gb_cache);
    layout->addStretch(1);
    // Uses all the controls above, so it has to follow their creation.
    LocaliseTexts();

    // The check boxes use toggled, which also fires when refresh changes them; the icon buttons
    // use clicked, which setChecked does not raise.
    connect(cb_project, &QCheckBox::toggled, this, [this] { cb_projectClick(); });
    connect(cb_parameters, &QCheckBox::toggled, this, [this] { cb_parametersClick(); });
    connect(cb_export, &QCheckBox::toggled, this, [this] { cb_exportClick(); });
    connect(cb_infolog, &QCheckBox::toggled, this, [this] { cb_infologClick(); });
    connect(cb_smallicon, &QRadioButton::clicked, this, [this] { cb_smalliconClick(); });
    connect(cb_bigicon, &QRadioButton::clicked, this, [this] { cb_bigiconClick(); });
    connect(cb_verybigicon, &QRadioButton::clicked, this, [this] { cb_verybigiconClick(); });
    connect(bt_clear, &QPushButton::clicked, this, [this] { bt_clearClick(); });
}

void TKivoWAO_WindowsEditorOption::LocaliseTexts()
{
    gb_window->setTitle(optionframes::Caption(*gb_window, Localise("Windows")));
    cb_project->setText(optionframes::Caption(*cb_project, Localise("Project")));
    cb_parameters->setText(optionframes::Caption(*cb_parameters, Localise("Parameters")));
    cb_export->setText(optionframes::Caption(*cb_export, Localise("Export")));
    cb_infolog->setText(optionframes::Caption(*cb_infolog, Localise("Info log")));
    gb_windowproperties->setTitle(
        optionframes::Caption(*gb_windowproperties, Localise("Windows properties")));
    cb_smallicon->setText(optionframes::Caption(*cb_smallicon, Localise("Small icons")));
    cb_bigicon->setText(optionframes::Caption(*cb_bigicon, Localise("Big icons")));
    cb_verybigicon->setText(optionframes::Caption(*cb_verybigicon, Localise("Very big icons")));
    gb_cache->setTitle(optionframes::Caption(*gb_cache, Localise("Cache")));
    lb_clearCache->setText(optionframes::Caption(*lb_clearCache, Localise("Clear cache")));
    bt_clear->setText(optionframes::Caption(*bt_clear, Localise("Clear")));
}

void TKivoWAO_WindowsEditorOption::refresh()
{
    TKivoW_AttributeFrame::refresh();
    if (FNode == nullptr)
        return;
    FRefreshing = true;
    // The four flags are written back by their handlers as they load (they do not wait for
    // the end of the refresh): what they write is the value just read.
    cb_project->setChecked(FNode->GetProjectWindow());
    cb_parameters->setChecked(FNode->GetParametersWindow());
    cb_export->setChecked(FNode->GetExportWindow());
    cb_infolog->setChecked(FNode->GetInfologWindow());
    // Very big is tested first, so it wins if a node holds both flags. The radio buttons exclude
    // each other, and checking one is enough.
    if (FNode->GetVeryBigIcons())
        cb_verybigicon->setChecked(true);
    else if (FNode->GetBigIcons())
        cb_bigicon->setChecked(true);
    else
        cb_smallicon->setChecked(true);
    FRefreshing = false;
}

void TKivoWAO_WindowsEditorOption::cb_projectClick()
{
    // FRefreshing is not tested in the four check box handlers, so a node must be set before its
    // values are loaded into the boxes.
    if (FNode != nullptr)
        FNode->SetProjectWindow(cb_project->isChecked());
}

void TKivoWAO_WindowsEditorOption::cb_parametersClick()
{
    if (FNode != nullptr)
        FNode->SetParametersWindow(cb_parameters->isChecked());
}

void TKivoWAO_WindowsEditorOption::cb_exportClick()
{
    if (FNode != nullptr)
        FNode->SetExportWindow(cb_export->isChecked());
}

void TKivoWAO_WindowsEditorOption::cb_infologClick()
{
    if (FNode != nullptr)
        FNode->SetInfologWindow(cb_infolog->isChecked());
}

// Stores three sizes in two flags: small is false and false, big is true and false, very big is
// false and true. Both flags are written each time, so a step from big to very big clears the old
// one.
void TKivoWAO_WindowsEditorOption::SetIcons(bool big, bool veryBig)
{
    if (FRefreshing || FNode == nullptr)
        return;
    FNode->SetBigIcons(big);
    FNode->SetVeryBigIcons(veryBig);
    // Loads the buttons from the node again, so they show what was really stored.
    refresh();
}

void TKivoWAO_WindowsEditorOption::cb_smalliconClick()
{
    SetIcons(false, false);
}

void TKivoWAO_WindowsEditorOption::cb_bigiconClick()
{
    SetIcons(true, false);
}

void TKivoWAO_WindowsEditorOption::cb_verybigiconClick()
{
    SetIcons(false, true);
}

void TKivoWAO_WindowsEditorOption::bt_clearClick()
{
    if (FRefreshing)
        return;
    // The thumbnails live in the user's cache folder, never beside the installed program.
    const TClearFolderResult result
        = ThumbPath.empty() ? TClearFolderResult {} : ClearFolder(ThumbPath);
    // One message is chosen, the most serious first: a folder refused as no cache, then files that
    // could not be deleted, then success, then nothing to do. With 5 files removed and 2 failed,
    // the user reads about the 2.
    std::string text;
    unsigned icon = platform::MB_ICONINFORMATION;
    if (result.status == TClearFolderResult::NotCache) {
        GlobalAddLogFmt(LK_INFO, "Thumbnail cache not cleared (no cache tag): %s", { ThumbPath });
        text = platform::Format(
            Localise("Nothing was deleted: \"%s\" is not the thumbnail cache."), { ThumbPath });
        icon = platform::MB_ICONWARNING;
    } else if (result.failed > 0) {
        text
            = platform::Format(Localise("%d cache files could not be deleted."), { result.failed });
        icon = platform::MB_ICONWARNING;
    } else if (result.removed > 0) {
        text = Localise("Cache files deleted.");
    } else {
        text = Localise("The cache holds no files to delete.");
    }
    // The outcome is shown before the event, so the redrawing starts after the user has closed the
    // box.
    platform::CurrentPrompter().MessageBox(
        text, appevents::ApplicationTitle().toStdString(), platform::MB_OK | icon);
    // Raised after every outcome, a refused folder included; an unset handler is skipped.
    if (OnUpdateThumbs)
        OnUpdateThumbs(this);
}
