/*
 * Edits one photo: its file, texts, rotation, colour filter and effects. The functions in
 * pictureframe translate between the node's fields and what the controls show. Most changes go
 * through Edit, which checks that a change may be written, applies it, marks the project modified
 * and calls refresh. In the other direction, refresh loads the controls from FNode with
 * FRefreshing raised, so the signals this causes do not write anything back.
 */
#include "U_KivoWA_PhotoAlbum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <mutex>

#include "Prompter.h"
#include "StrUtils.h"
#include "U_ImageLoader.h"
#include "U_Kivo.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Localise.h"
#include "U_TeskBitmapFilters.h"

// ---------------------------------------------------------------------------------------------
// The values the frame shows

namespace pictureframe {

namespace {

// Black-and-white and sepia share the node's BlackWhite flag, and the tint tells them apart.
// FilterShown compares with the neutral one, so changing it would make photos stored with the old
// value show as sepia.
constexpr TColor4b kNeutralTint { 127, 127, 127, 127 };
constexpr TColor4b kSepiaTint { 162, 128, 101, 127 };

// The picture formats the dialog may offer, in the order it offers them.
constexpr const char* kDialogExtensions[] = { "png", "psp", "cut", "gif", "pcd", "pic", "cel",
    "pbm", "pgm", "ppm", "pdd", "psd", "bw", "rgb", "rgba", "sgi", "rla", "rpf", "scr", "pcc",
    "pcx", "eps", "fax", "tif", "tiff", "icb", "tga", "vda", "vst", "win", "dib", "rle", "jpeg",
    "jpe", "jpg", "jfif", "emf", "wmf", "ico", "bmp", "cur", "ani" };

// The loaders are asked about a made-up name in which just the extension varies; the first that
// takes it settles the answer.
bool SomeLoaderTakes(const std::string& extension)
{
    const std::string sample = "picture." + extension;
    for (const auto& loader : ImageLoaders())
        if (loader->IsValidFormat(sample))
            return true;
    return false;
}

} // namespace

// The flag decides first: when it is off the answer is None, whatever the tint. With it on,
// exactly 127, 127, 127, 127 is black-and-white and any other tint counts as sepia, not just the
// sepia tint itself.
Filter FilterShown(bool blackWhite, const TColor4b& tint)
{
    if (!blackWhite)
        return Filter::None;
    return Color4bEqual(tint, kNeutralTint) ? Filter::BlackWhite : Filter::Sepia;
}

TColor4b FilterTint(Filter filter)
{
    // None gets the neutral tint as well, so no sepia tint is left behind when the filter is taken
    // off.
    return filter == Filter::Sepia ? kSepiaTint : kNeutralTint;
}

std::int32_t NormalisedRotation(std::int32_t degrees)
{
    // The remainder keeps the sign of the dividend: one correction brings it into 0 to 359.
    std::int32_t r = degrees % 360;
    // For example -90 leaves -90 and becomes 270, 450 leaves 90, and -720 leaves 0.
    return r < 0 ? r + 360 : r;
}

// Gives the entry of cb_rotation, which lists the quarter turns in order: -90 becomes 270 and so
// entry 3. An angle that is no quarter turn, such as 45, shows as entry 0.
int RotationIndex(std::int32_t degrees)
{
    switch (NormalisedRotation(degrees)) {
    case 90:
        return 1;
    case 180:
        return 2;
    case 270:
        return 3;
    default:
        return 0;
    }
}

// Builds a filter in Qt's form, with entries parted by ";;" and patterns by spaces. If loaders
// took just png and bmp, the untranslated result would be "All pictures (*.png *.bmp);;PNG
// (*.png);;BMP (*.bmp)". The loaders are asked anew on each call.
std::string PictureDialogFilter()
{
    std::string all;
    std::string formats;
    for (const char* extension : kDialogExtensions) {
        if (!SomeLoaderTakes(extension))
            continue;
        const std::string pattern = std::string("*.") + extension;
        all += (all.empty() ? "" : " ") + pattern;
        formats += ";;" + platform::UpperCase(extension) + " (" + pattern + ")";
    }
    return Localise("All pictures") + " (" + all + ")" + formats;
}

} // namespace pictureframe

// ---------------------------------------------------------------------------------------------
// The frame

namespace {

template <class W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The name serves as the text too, so the label reads "lb_comments" or the like until
// LocaliseFrame has put the translated texts on the frame.
QLabel* Label(const char* name)
{
    return Named(new QLabel(QString::fromLatin1(name)), name);
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

TKivoWA_PhotoAlbum::TKivoWA_PhotoAlbum(QWidget* parent)
    : TKivoW_AttributeFrame(parent)
{
    NameFrame();
    ed_filename = Named(new QLineEdit, "ed_filename");
    bt_fileopen = Named(new QToolButton, "bt_fileopen");
    bt_fileopen->setText(QStringLiteral("..."));
    bt_fileopen->setToolTip(
        QStringLiteral("Select another photo to replace the current highlighted photo."));
    auto* file = new QHBoxLayout;
    file->addWidget(Label("lb_filename"));
    file->addWidget(ed_filename, 1);
    file->addWidget(bt_fileopen);

    pc_picture = Named(new QTabWidget, "pc_picture");
    pc_picture->addTab(MakeCommentsPage(), QStringLiteral("ts_comments"));
    pc_picture->addTab(MakeImagePage(), QStringLiteral("ts_image"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(file);
    layout->addWidget(pc_picture, 1);
    // Wired up last, when all the controls that Connect uses have been made.
    Connect();
}

QWidget* TKivoWA_PhotoAlbum::MakeCommentsPage()
{
    auto* page = Named(new QWidget, "ts_comments");
    m_comments = Named(new QPlainTextEdit, "m_comments");
    m_caption = Named(new QPlainTextEdit, "m_caption");
    // Room for one line of text, with 12 pixels added for the box's frame and margins.
    m_caption->setMaximumHeight(m_caption->fontMetrics().lineSpacing() + 12);
    auto* caption = Named(new QLabel(QStringLiteral("Caption")), "lb_caption");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Label("lb_comments"));
    layout->addWidget(m_comments, 1);
    layout->addWidget(caption);
    layout->addWidget(m_caption);
    // The caption's label and box are hidden here, yet the box stays connected and refresh still
    // loads it.
    caption->setVisible(false);
    m_caption->setVisible(false);
    return page;
}

QWidget* TKivoWA_PhotoAlbum::MakeImagePage()
{
    auto* page = Named(new QWidget, "ts_image");
    cb_rotation = Named(new QComboBox, "cb_rotation");
    // The order is fixed by the code around it: entry times 90 is the angle written to the node,
    // and RotationIndex is the way back.
    cb_rotation->addItems({ QStringLiteral("0\u00B0"), QStringLiteral("90\u00B0"),
        QStringLiteral("180\u00B0"), QStringLiteral("270\u00B0") });
    auto* rotation = new QHBoxLayout;
    rotation->addWidget(Label("lb_rotation"));
    rotation->addWidget(cb_rotation, 1);

    gb_Filters = Named(new QGroupBox(QStringLiteral("gb_Filters")), "gb_Filters");
    rb_None = Named(new QRadioButton(QStringLiteral("rb_None")), "rb_None");
    rb_BlackWhite = Named(new QRadioButton(QStringLiteral("rb_BlackWhite")), "rb_BlackWhite");
    rb_Sepia = Named(new QRadioButton(QStringLiteral("rb_Sepia")), "rb_Sepia");
    cb_autolevel = Named(new QCheckBox(QStringLiteral("cb_autolevel")), "cb_autolevel");
    auto* filters = new QVBoxLayout(gb_Filters);
    // Adding them to this layout puts the three radio buttons under one parent, which is what
    // makes Qt treat them as exclusive. The check box stays independent of them.
    for (QWidget* w :
        std::initializer_list<QWidget*> { rb_None, rb_BlackWhite, rb_Sepia, cb_autolevel })
        filters->addWidget(w);

    gb_Athentech = Named(new QGroupBox(QStringLiteral("gb_Athentech")), "gb_Athentech");
    cb_perfectlyClear
        = Named(new QCheckBox(QStringLiteral("cb_perfectlyClear")), "cb_perfectlyClear");
    cb_redeye = Named(new QCheckBox(QStringLiteral("cb_redeye")), "cb_redeye");
    auto* effects = new QVBoxLayout(gb_Athentech);
    effects->addWidget(cb_perfectlyClear);
    effects->addWidget(cb_redeye);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(rotation);
    layout->addWidget(gb_Filters);
    layout->addWidget(gb_Athentech);
    layout->addStretch(1);
    return page;
}

// The shared path from a control to the node. The guard drops signals raised while refresh loads
// the controls, and changes made with no node or engine. The refresh at the end shows what the
// node really holds after the change.
template <class Fn> void TKivoWA_PhotoAlbum::Edit(Fn&& edit)
{
    if (FRefreshing || FNode == nullptr || Engine() == nullptr)
        return;
    edit(*Engine());
    SetEngineModified(true);
    refresh();
}

void TKivoWA_PhotoAlbum::Connect()
{
    connect(ed_filename, &QLineEdit::textChanged, this, [this] { ed_filenameChange(); });
    connect(bt_fileopen, &QToolButton::clicked, this, [this] { bt_fileopenClick(); });
    connect(m_comments, &QPlainTextEdit::textChanged, this, [this] {
        Edit([&](TKivo& kivo) {
            kivo.SetFields(FNode, m_comments->toPlainText().toStdString(), "Comments");
        });
    });
    // Does the work of Edit with its own guard, but refreshes before it marks the project
    // modified.
    connect(m_caption, &QPlainTextEdit::textChanged, this, [this] {
        if (FRefreshing || FNode == nullptr || Engine() == nullptr)
            return;
        Engine()->SetFields(FNode, m_caption->toPlainText().toStdString(), "Caption");
        refresh();
        SetEngineModified(true);
    });
    // A combo box reports -1 when nothing is selected, and that must not become an angle. Entry 3
    // writes 270.
    connect(cb_rotation, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index <= 3)
            Edit([&](TKivo& kivo) { kivo.SetFieldi(FNode, index * 90, "Rotation"); });
    });
    // clicked, unlike toggled, does not fire on setChecked, so the buttons that refresh sets do
    // not count as a choice.
    connect(
        rb_None, &QRadioButton::clicked, this, [this] { FilterClick(pictureframe::Filter::None); });
    connect(rb_BlackWhite, &QRadioButton::clicked, this,
        [this] { FilterClick(pictureframe::Filter::BlackWhite); });
    connect(rb_Sepia, &QRadioButton::clicked, this,
        [this] { FilterClick(pictureframe::Filter::Sepia); });
    // The inner handler copies box and field, as it outlives this local helper; the field names
    // are string literals and stay valid.
    auto flag = [this](QCheckBox* box, const char* field) {
        connect(box, &QCheckBox::clicked, this, [this, box, field] {
            Edit([&](TKivo& kivo) { kivo.SetFieldb(FNode, box->isChecked(), field); });
        });
    };
    flag(cb_autolevel, "AutoLevel");
    flag(cb_perfectlyClear, "AthentechPerfectlyClear");
    flag(cb_redeye, "AthentechRedEye");
}

void TKivoWA_PhotoAlbum::ed_filenameChange()
{
    Edit([&](TKivo& kivo) {
        kivo.SetFields(FNode, ed_filename->text().toStdString(), "FileName");
        // The thumbnail is rebuilt from the new file.
        std::lock_guard guard(*FNode);
        // Posted under the node's lock, after the new name is written. The lock is released when
        // the edit returns, before the project is marked modified and the frame refreshed.
        FNode->PostRender(PRL_HIGH);
    });
}

void TKivoWA_PhotoAlbum::bt_fileopenClick()
{
    if (FNode == nullptr)
        return;
    platform::FileChoice choice;
    // The dialog starts from the name in the box. With no file chosen, the box and the node stay
    // as they are.
    choice.fileName = ed_filename->text().toStdString();
    choice.filter = pictureframe::PictureDialogFilter();
    const std::optional<std::string> file = platform::CurrentPrompter().ChooseOpenFile(choice);
    // The box's change runs the file name's edit; the file shown changes nothing.
    if (file && Q(*file) != ed_filename->text())
        ed_filename->setText(Q(*file));
}

// A filter is two fields on the node: Sepia sets BlackWhite to true and the tint to 162, 128, 101,
// 127, while None sets the flag to false and the tint to neutral. The automatic mode covers the
// flag alone and is off again before the tint is written.
void TKivoWA_PhotoAlbum::FilterClick(pictureframe::Filter filter)
{
    Edit([&](TKivo& kivo) {
        SetEngineAuto(true);
        kivo.SetFieldb(FNode, filter != pictureframe::Filter::None, "BlackWhite");
        SetEngineAuto(false);
        kivo.SetFieldc4b(FNode, pictureframe::FilterTint(filter), "Tint");
    });
}

void TKivoWA_PhotoAlbum::SetNode(TKivo_Node* node)
{
    // A refused node, null included, leaves the photo shown so far in FNode.
    if (accept(node))
        FNode = static_cast<TKivo_PhotoBoxList*>(node);
    TKivoW_AttributeFrame::SetNode(node);
}

TKivo_Node* TKivoWA_PhotoAlbum::GetNode() const
{
    return FNode;
}

bool TKivoWA_PhotoAlbum::accept(TKivo_Node* node)
{
    return dynamic_cast<TKivo_PhotoBoxList*>(node) != nullptr;
}

void TKivoWA_PhotoAlbum::refresh()
{
    TKivoW_AttributeFrame::refresh();
    // Stands before the node check, so the group's visibility is right even when no photo is set.
    gb_Athentech->setVisible(PerfectlyClearAvailable());
    // A refresh reached from within another must stop here, or it would clear the flag while the
    // outer one is still loading.
    if (FNode == nullptr || FRefreshing)
        return;
    FRefreshing = true;
    // Typing ends in a refresh, and setText would move the cursor to the end, so an equal text is
    // left alone.
    if (ed_filename->text() != Q(FNode->FileName()))
        ed_filename->setText(Q(FNode->FileName()));
    // setPlainText also drops the box's undo history along with the cursor's place, so it is
    // called just for a text that differs.
    if (m_comments->toPlainText() != Q(FNode->Comments()))
        m_comments->setPlainText(Q(FNode->Comments()));
    if (m_caption->toPlainText() != Q(FNode->Caption()))
        m_caption->setPlainText(Q(FNode->Caption()));
    // Checking one button clears the other two, so a single call per case is enough.
    switch (pictureframe::FilterShown(FNode->BlackWhite(), FNode->Tint())) {
    case pictureframe::Filter::None:
        rb_None->setChecked(true);
        break;
    case pictureframe::Filter::BlackWhite:
        rb_BlackWhite->setChecked(true);
        break;
    case pictureframe::Filter::Sepia:
        rb_Sepia->setChecked(true);
        break;
    }
    cb_autolevel->setChecked(FNode->AutoLevel());
    cb_perfectlyClear->setChecked(FNode->AthentechPerfectlyClear());
    cb_redeye->setChecked(FNode->AthentechRedEye());
    // This fires currentIndexChanged, which the flag holds back. A node at 45 degrees therefore
    // shows the first entry and keeps its 45 until another entry is picked.
    cb_rotation->setCurrentIndex(pictureframe::RotationIndex(FNode->Rotation()));
    FRefreshing = false;
}
