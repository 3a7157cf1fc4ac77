/*
 * Builds the controls of an album editor and keeps each in step with the album in FNode. A builder
 * makes a widget, connects its change signal to an edit of one named field, and usually adds a
 * loader that copies the field back into the widget. A user's change goes through Edit to the
 * engine, and the refresh that follows runs the loaders. FRefreshing is the shared switch: while
 * it is set, signals raised by loading are dropped instead of written. MakePages must come before
 * the calls that add pages, and a form must sit on its page before controls are added.
 */
#include "AlbumKindFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>

#include "AlbumFrameParts.h"
#include "TKivoSpinEditf.h"
#include "TemplateChooser.h"
#include "U_AlbarixEngine.h"
#include "U_Kivo.h"
#include "U_Kivo_AlbumKinds.h"
#include "WidgetKit.h"

namespace albumparts {

namespace {

// Reads the string as UTF-8, the encoding toStdString writes, so a text that goes to the node and
// back compares equal in the loaders.
QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

QLabel* Label(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromUtf8(name));
    return label;
}

// A number field of the node (0 when it has none).
double ReadDouble(const TKivo_Node& node, std::string_view name)
{
    // The cast gives null for a null pointer and for a field of another type, and an empty
    // getMethod is tested as well; all three read as 0.0.
    auto* field = dynamic_cast<TFieldd*>(node.GetField(name));
    return field != nullptr && field->getMethod ? field->getMethod() : 0.0;
}

// A name the slide show takes: letters, digits, "_" and "-" of ASCII only.
bool PlainName(const QString& text)
{
    // The test is on character codes, so "é" or a space fails. An empty text passes the loop;
    // SlideShowNameChanged turns it away before asking.
    for (QChar c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                || c == '-'))
            return false;
    return true;
}

} // namespace

// Makes no controls; a derived frame calls the builders. The predicate must be callable, since
// accept calls it for any non-null node.
AlbumKindFrame::AlbumKindFrame(std::function<bool(TKivo_Node*)> accepts, QWidget* parent)
    : TKivoW_AttributeFrame(parent)
    , accepts_(std::move(accepts))
{
}

// FNode is set before the base class runs, so GetNode already answers with the new album there. A
// refused node, null included, leaves FNode as it was, though the base class still receives it.
// The static_cast relies on the predicate accepting only nodes derived from TKivo_AlbumKind.
void AlbumKindFrame::SetNode(TKivo_Node* node)
{
    if (accept(node))
        FNode = static_cast<TKivo_AlbumKind*>(node);
    TKivoW_AttributeFrame::SetNode(node);
}

TKivo_Node* AlbumKindFrame::GetNode() const
{
    return FNode;
}

// Null is refused before the predicate runs, so the predicate never has to handle it.
bool AlbumKindFrame::accept(TKivo_Node* node)
{
    return node != nullptr && accepts_(node);
}

// The base refresh comes before the guard, so it also runs during loading or without an album. The
// guard then ends nested calls, which setting a control could otherwise turn into endless
// recursion.
void AlbumKindFrame::refresh()
{
    TKivoW_AttributeFrame::refresh();
    if (FRefreshing || FNode == nullptr)
        return;
    FRefreshing = true;
    if (nameEdit_ != nullptr && nameEdit_->text() != Text(FNode->Name())) {
        // The name box's own change handler runs here too (see NameBox).
        nameEdit_->setText(Text(FNode->Name()));
    }
    // LoadControls raises the flag again itself and puts back the value it found, here false.
    FRefreshing = false;
    LoadControls();
}

// Also called on its own after a rename, where the name box must stay untouched. The former flag
// is restored rather than cleared, so a call made in the middle of a refresh does not end the
// loading state early.
void AlbumKindFrame::LoadControls()
{
    if (FNode == nullptr)
        return;
    const bool was = FRefreshing;
    FRefreshing = true;
    // The loaders dereference FNode without a test and rely on the null check above.
    for (const auto& load : loaders_)
        load();
    if (chooser_ != nullptr)
        chooser_->Load(FNode->TemplatePath());
    if (visitors_ != nullptr)
        visitors_->Load();
    FRefreshing = was;
}

// Has an effect only once MakeChooser has run; before that the list is dropped.
void AlbumKindFrame::SetTemplates(const TKivo_AlbarixTemplateList& templates)
{
    if (chooser_ != nullptr)
        chooser_->SetTemplates(templates);
}

// The common way from a control to the album. Setting a widget from a loader raises its change
// signal and arrives here too; without the FRefreshing test, merely showing an album would write
// its fields and mark the project modified. The callback runs before this returns, which is why
// callers may capture their locals by reference.
void AlbumKindFrame::Edit(const std::function<void(TKivo&, TKivo_Node&)>& edit)
{
    if (FRefreshing || FNode == nullptr || Engine() == nullptr)
        return;
    edit(*Engine(), *FNode);
    SetEngineModified(true);
    refresh();
}

void AlbumKindFrame::MakeChooser(QWidget& surface, QLayout& layout, int type)
{
    chooser_ = new uikit::TemplateChooser(*this, surface, type);
    // The callbacks read FNode and FRefreshing when called, so a later SetNode needs no rewiring.
    chooser_->Node = [this]() -> TKivo_BoxList* { return FNode; };
    chooser_->Refreshing = [this] { return FRefreshing; };
    layout.addWidget(chooser_->Row());
}

// Sets pages_, which AddPage and AddHtmlPage use without a null check.
QTabWidget* AlbumKindFrame::MakePages(QLayout& layout)
{
    pages_ = new QTabWidget(this);
    pages_->setObjectName("JvPageControl1");
    layout.addWidget(pages_);
    return pages_;
}

QWidget* AlbumKindFrame::AddPage(const char* name, const char* caption)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromUtf8(name));
    // The page is made without a parent; addTab hands it to the tab widget, which then owns it.
    pages_->addTab(page, QString::fromUtf8(caption));
    return page;
}

// The layout installs itself on the page, so a page takes one form. The builders get the parent of
// their widgets from form.parentWidget(), which is this page.
QFormLayout* AlbumKindFrame::Form(QWidget* page)
{
    return new QFormLayout(page);
}

QLineEdit* AlbumKindFrame::AddNameBox(QFormLayout& form, const char* label,
    const char* labelCaption, const char* name, std::string duplicateSentence)
{
    nameEdit_ = new QLineEdit(form.parentWidget());
    nameEdit_->setObjectName(QString::fromUtf8(name));
    form.addRow(Label(form.parentWidget(), label, labelCaption), nameEdit_);
    // An empty sentence selects the slide show's rule: no NameBox is made and Names() stays null.
    if (duplicateSentence.empty()) {
        connect(nameEdit_, &QLineEdit::textChanged, this, [this] { SlideShowNameChanged(); });
        return nameEdit_;
    }
    nameBox_ = new NameBox(*this, *nameEdit_, std::move(duplicateSentence));
    nameBox_->Node = [this]() -> TKivo_Node* { return FNode; };
    // This class's own refresh would put the stored name into the box whenever it differs from the
    // typed text, so only the base refresh and the other controls' loading run here.
    nameBox_->Renamed = [this] {
        // The tree shows the new name; the box keeps the text being typed.
        TKivoW_AttributeFrame::refresh();
        LoadControls();
    };
    return nameEdit_;
}

// Runs on each change of the text. With the album named "Trip", typing "Trip1" renames it at once,
// while typing a space gives "Trip ", which fails PlainName, and the box goes back to "Trip". An
// emptied box leaves the album with its last name.
void AlbumKindFrame::SlideShowNameChanged()
{
    if (FRefreshing || FNode == nullptr || Engine() == nullptr)
        return;
    const QString text = nameEdit_->text();
    if (text.isEmpty() || text.toStdString() == FNode->Name())
        return; // nothing to publish to yet, or no change
    if (PlainName(text)) {
        const std::string name = text.toStdString();
        // One change of the text writes two fields: FolderName with the engine's auto switch on,
        // then Name with it off again. Keep both the order and the pairing of the switch.
        SetEngineAuto(true);
        Engine()->SetFields(FNode, name, "FolderName");
        SetEngineAuto(false);
        Engine()->SetFields(FNode, name, "Name");
        SetEngineModified(true);
    } else {
        // Without the blocker, putting the old name back would emit textChanged and enter this
        // handler again from within itself.
        const QSignalBlocker quiet(nameEdit_);
        nameEdit_->setText(Text(FNode->Name()));
    }
    refresh();
}

// `field` is kept as a bare pointer in the signal handler, so it must outlive the control; a
// string literal does. The same holds for the other builders that take a field name.
QLineEdit* AlbumKindFrame::AddLine(QFormLayout& form, const char* label, const char* labelCaption,
    const char* name, const char* field, std::function<std::string(TKivo_AlbumKind&)> get)
{
    auto* edit = new QLineEdit(form.parentWidget());
    edit->setObjectName(QString::fromUtf8(name));
    form.addRow(Label(form.parentWidget(), label, labelCaption), edit);
    connect(edit, &QLineEdit::textChanged, this, [this, edit, field] {
        Edit([&](TKivo& engine, TKivo_Node& node) {
            engine.SetFields(&node, edit->text().toStdString(), field);
        });
    });
    // Each accepted edit ends in a refresh, so this runs after every keystroke as well as on a
    // change of album. `get` is copied because the loader outlives this call.
    loaders_.push_back([this, edit, get] {
        const QString text = Text(get(*FNode));
        if (edit->text() != text)
            edit->setText(text);
    });
    return edit;
}

QPlainTextEdit* AlbumKindFrame::AddMemo(QFormLayout& form, const char* label,
    const char* labelCaption, const char* name, const char* field,
    std::function<std::string(TKivo_AlbumKind&)> get, bool oneLine)
{
    auto* memo = new QPlainTextEdit(form.parentWidget());
    memo->setObjectName(QString::fromUtf8(name));
    // Only the look is that of one line: a font height of 16 gives a box 28 pixels high. A line
    // break can still be entered and is written to the field.
    if (oneLine) {
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setFixedHeight(memo->fontMetrics().height() + 12);
    }
    form.addRow(Label(form.parentWidget(), label, labelCaption), memo);
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, field] {
        Edit([&](TKivo& engine, TKivo_Node& node) {
            engine.SetFields(&node, memo->toPlainText().toStdString(), field);
        });
    });
    loaders_.push_back([this, memo, get] {
        const QString text = Text(get(*FNode));
        // setPlainText moves the cursor to the start and clears the box's own undo history, so it
        // is skipped when the text is already right.
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
    });
    return memo;
}

QCheckBox* AlbumKindFrame::AddCheck(QFormLayout& form, const char* name, const char* caption,
    const char* field, std::function<bool(TKivo_AlbumKind&)> get)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), form.parentWidget());
    box->setObjectName(QString::fromUtf8(name));
    form.addRow(box);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        Edit([&](TKivo& engine, TKivo_Node& node) { engine.SetFieldb(&node, on, field); });
    });
    // No comparison is needed, because toggled is emitted only when the state really changes.
    loaders_.push_back([this, box, get] { box->setChecked(get(*FNode)); });
    return box;
}

uikit::ColorButton* AlbumKindFrame::AddColor(QFormLayout& form, const char* label,
    const char* labelCaption, const char* name, const char* field,
    std::function<TColor4b(TKivo_AlbumKind&)> get)
{
    auto* button = new uikit::ColorButton(form.parentWidget());
    button->setObjectName(QString::fromUtf8(name));
    form.addRow(Label(form.parentWidget(), label, labelCaption), button);
    // The picked color passes through the program's color value on its way to the four-part field;
    // the loader below makes the same two conversions in reverse.
    connect(button, &uikit::ColorButton::colorChanged, this, [this, field](const QColor& color) {
        Edit([&](TKivo& engine, TKivo_Node& node) {
            engine.SetFieldc4b(&node, ColorToColor4b(uikit::ToColorValue(color)), field);
        });
    });
    loaders_.push_back([this, button, get] {
        button->SetColor(uikit::FromColorValue(Color4bToColor(get(*FNode))));
    });
    return button;
}

// The range limits what is shown, not what is stored. A MaxImageWidth of 5000 in a box of 1 to
// 4096 shows as 4096, but the change comes during loading and is dropped, so the album keeps 5000
// until the user alters the box.
TKivoSpinEditf* AlbumKindFrame::AddSpin(QFormLayout& form, const char* label,
    const char* labelCaption, const char* name, double minimum, double maximum, const char* field,
    std::function<double(TKivo_AlbumKind&)> get, int decimals, UnitLabel unit)
{
    auto* spin = new TKivoSpinEditf(form.parentWidget());
    spin->setObjectName(QString::fromUtf8(name));
    // Decimals go before the range because QDoubleSpinBox rounds its bounds to the decimals in
    // force.
    spin->setDecimals(decimals);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(1);
    if (unit.name == nullptr) {
        form.addRow(Label(form.parentWidget(), label, labelCaption), spin);
    } else {
        auto* row = new QHBoxLayout;
        row->addWidget(spin, 1);
        row->addWidget(Label(form.parentWidget(), unit.name, unit.caption));
        form.addRow(Label(form.parentWidget(), label, labelCaption), row);
    }
    // Without a field the box is still loaded through `get`, but nothing here writes it.
    if (field != nullptr) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin, field, decimals] {
            Edit([&](TKivo& engine, TKivo_Node& node) {
                if (decimals == 0)
                    engine.SetFieldi(&node, spin->IntValue(), field);
                else
                    engine.SetFieldd(&node, spin->value(), field);
            });
        });
    }
    loaders_.push_back([this, spin, get] {
        const double value = get(*FNode);
        if (spin->value() != value)
            spin->setValue(value);
    });
    return spin;
}

QComboBox* AlbumKindFrame::AddNavigation(QFormLayout& form)
{
    auto* list = new QComboBox(form.parentWidget());
    list->setObjectName("cb_navigationposition");
    // The item's index is the number stored in NavPosition: 0 Bottom, 1 Left, 2 Right, 3 Top.
    // Reordering the items would change the meaning of saved albums. Filling the list makes its
    // first item current, so it is done before the signal is connected.
    list->addItems({ "Bottom", "Left", "Right", "Top" });
    form.addRow(Label(form.parentWidget(), "lb_navigationposition", "Navigation position"), list);
    connect(list, &QComboBox::currentIndexChanged, this, [this](int index) {
        Edit([&](TKivo& engine, TKivo_Node& node) {
            engine.SetFieldi(&node, index, "NavPosition");
        });
    });
    loaders_.push_back([this, list] {
        const int position = FNode->NavPosition();
        // A stored position outside the list, such as 4, selects nothing, and the field stays as
        // it is until the user picks an item.
        list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
    });
    return list;
}

// Ties each Row to its widget names, caption, range, field name and getter. The field name is used
// for writing and the getter for loading, so the two must mean the same field.
QWidget* AlbumKindFrame::Add(QFormLayout& form, Row row)
{
    using N = TKivo_AlbumKind;
    switch (row) {
    case Row::Title:
        return AddMemo(
            form, "lb_title", "Title", "m_title", "Title", [](N& n) { return n.Title(); }, true);
    case Row::Comments:
        return AddMemo(
            form, "lb_comments", "Comments", "m_comments", "Comments",
            [](N& n) { return n.Comments(); }, false);
    case Row::PDP:
        return AddMemo(
            form, "lb_pdp", "Bottom of page", "m_pdp", "PDP", [](N& n) { return n.PDP(); }, false);
    case Row::RightClickOpen:
        // The field is written by name, so the spelling "EnableRigthClickOpen" has to stay as it
        // is.
        return AddCheck(form, "cb_enableclickopen", "Open picture by right-click",
            "EnableRigthClickOpen", [](N& n) { return n.EnableRigthClickOpen(); });
    case Row::TextColor:
        return AddColor(form, "lb_textcolor", "Text color", "cb_textcolor", "TextColor",
            [](N& n) { return n.TextColor(); });
    case Row::BGColor:
        return AddColor(form, "lb_bgcolor", "Background color", "cb_bgcolor", "BGColor",
            [](N& n) { return n.BGColor(); });
    case Row::MaxWidth:
        return AddSpin(form, "lb_maxwidth", "Max width", "se_maxwidth", 1, 4096, "MaxImageWidth",
            [](N& n) { return n.MaxImageWidth(); });
    case Row::MaxHeight:
        return AddSpin(form, "lb_maxheight", "Max height", "se_maxheight", 1, 4096,
            "MaxImageHeight", [](N& n) { return n.MaxImageHeight(); });
    case Row::Quality:
        return AddSpin(form, "lb_quality", "JPEG Quality (%)", "se_quality", 0, 100, "Quality",
            [](N& n) { return n.Quality(); });
    case Row::FrameColor:
        return AddColor(form, "lb_framecolor", "Frame color", "cb_framecolor", "FrameColor",
            [](N& n) { return n.FrameColor(); });
    case Row::FrameWidth:
        return AddSpin(form, "lb_framewidth", "Frame width", "se_framewidth", 0, 1024, "FrameWidth",
            [](N& n) { return n.FrameWidth(); });
    case Row::StagePadding:
        return AddSpin(form, "lb_stagepadding", "Stage padding", "se_stagepadding", 0, 1024,
            "StagePadding", [](N& n) { return n.StagePadding(); });
    case Row::Columns:
        return AddSpin(form, "lb_thumbcolumns", "Thumbnail columns", "se_thumbnailcolumn", 0, 256,
            "ThumbnailColumns", [](N& n) { return n.ThumbnailColumns(); });
    case Row::Rows:
        return AddSpin(form, "lb_thumbrows", "Thumbnail rows", "se_thumbnailrow", 0, 256,
            "ThumbnailRows", [](N& n) { return n.ThumbnailRows(); });
    case Row::Navigation:
        return AddNavigation(form);
    case Row::PhotoDuration:
        // The album kinds with a slide show keep the duration as a field of their own.
        return AddSpin(form, "lb_slidetimer", "Photo duration in slide show", "se_PhotoDuration", 1,
            60, "PhotoDuration", [](N& n) { return ReadDouble(n, "PhotoDuration"); }, 2,
            { "lb_seconds", "seconds" });
    case Row::FileName:
        return AddLine(form, "lb_filename", "Filename", "ed_filename", "FileName",
            [](N& n) { return n.FileName(); });
    }
    // Reached only by a value that is no enumerator, since each case returns.
    return nullptr;
}

void AlbumKindFrame::AddRows(QFormLayout& form, std::initializer_list<Row> rows)
{
    for (Row row : rows)
        Add(form, row);
}

// Needs MakePages first. The returned form lets the frame add further rows below these.
QFormLayout* AlbumKindFrame::AddGeneralPage(
    const char* label, const char* name, std::string duplicateSentence, bool textsShown)
{
    QFormLayout* general = Form(AddPage("ts_general", "General"));
    AddNameBox(*general, label, "Name", name, std::move(duplicateSentence));
    for (Row row : { Row::Title, Row::Comments, Row::PDP }) {
        QWidget* control = Add(*general, row);
        if (!textsShown)
            HideRow(*general, control);
    }
    return general;
}

void AlbumKindFrame::AddHtmlPage(bool visible)
{
    QWidget* page = AddPage("ts_html", "HTML");
    Add(*Form(page), Row::FileName);
    // With the tab hidden the file name box still exists, so its loader goes on running.
    pages_->setTabVisible(pages_->indexOf(page), visible);
}

void AlbumKindFrame::AddVisitors(QWidget& page)
{
    visitors_ = new VisitorList(*this, page);
    visitors_->Node = [this]() -> TKivo_Node* { return FNode; };
    // Without an album the list gets a default-made TKivo_Visitors instead of a null dereference.
    visitors_->Visitors
        = [this] { return FNode != nullptr ? FNode->Visitors() : TKivo_Visitors {}; };
    visitors_->Refreshing = [this] { return FRefreshing; };
}

// The control must be placed directly in the form. A spin box with a unit label sits in an inner
// layout, where setRowVisible does not find it.
void AlbumKindFrame::HideRow(QFormLayout& form, QWidget* control)
{
    form.setRowVisible(control, false);
}

} // namespace albumparts
