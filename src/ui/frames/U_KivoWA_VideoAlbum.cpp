/*
 * Edits one video album through two panels over the same node, one of them visible at a time. A
 * field edit runs from a control's signal through Edit, which writes to the node by field name,
 * marks the project modified and calls refresh; refresh reloads both panels, so the node decides
 * what the controls show. FRefreshing is the shared guard: while it is set, signals raised by
 * loading are dropped instead of being written back. The size rules in videoframe are plain
 * functions that keep width and height in the chosen ratio.
 */
#include "U_KivoWA_VideoAlbum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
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

#include <initializer_list>

#include "AlbumFrameParts.h"
#include "AppEventHub.h"
#include "Format.h"
#include "Prompter.h"
#include "TKivoSpinEditf.h"
#include "TemplateChooser.h"
#include "U_AlbarixEngine.h"
#include "U_Kivo.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_VideoAlbum.h"
#include "U_Localise.h"
#include "WidgetKit.h"

// ---------------------------------------------------------------------------------------------
// Size rules

namespace videoframe {

namespace {

// value x numerator / denominator, to the nearest integer, a half to the even one.
int Ratio(int value, int numerator, int denominator)
{
    // Converting to double before multiplying keeps the fraction for Round: 642 x 3 / 4 is 481.5
    // and becomes 482, where integer arithmetic would give 481; 638 gives 478.5 and becomes 478.
    return int(platform::Round(double(value) * numerator / denominator));
}

} // namespace

SizeEdit FormatChosen(int format, int width, int height)
{
    // The source format has no ratio to keep. Returning two zeros rather than two empty optionals
    // makes FormatClick reset both stored sizes.
    if (format != ZarnVF_43 && format != ZarnVF_169)
        return { 0, 0 };
    const bool fourThree = format == ZarnVF_43;
    // The width wins when both sizes are stored: 800 x 500 becomes 800 x 600 in 4:3 and 800 x 450
    // in 16:9. The empty optional leaves the width field unwritten.
    if (width > 0)
        return { std::nullopt, fourThree ? Ratio(width, 3, 4) : Ratio(width, 9, 16) };
    // Leaving the source format, which stored 0 x 0, ends here and starts again from a default
    // size.
    if (height <= 0)
        return { 640, fourThree ? 480 : 360 };
    // With only a height known the width follows: 480 gives 640 in 4:3 and, from 853.33, 853 in
    // 16:9.
    return { fourThree ? Ratio(height, 4, 3) : Ratio(height, 16, 9), std::nullopt };
}

SizeEdit WidthTyped(int format, int width)
{
    // Both members are filled, and WidthChange relies on that when it dereferences them without a
    // test.
    return { width, format == ZarnVF_43 ? Ratio(width, 3, 4) : Ratio(width, 9, 16) };
}

SizeEdit HeightTyped(int format, int height)
{
    // Undoes WidthTyped only up to rounding: in 16:9 a width of 1000 gives 562 (from 562.5), but
    // 562 gives back 999. A load that set off this rule would shift the stored width, which
    // FRefreshing prevents.
    return { format == ZarnVF_43 ? Ratio(height, 4, 3) : Ratio(height, 16, 9), height };
}

std::optional<int> CorrectedHeight(int format, int width)
{
    if (format == ZarnVF_43)
        return Ratio(width, 3, 4);
    if (format == ZarnVF_169)
        return Ratio(width, 9, 16);
    // No value here, unlike the zeros of FormatChosen, so ImportTemplate leaves the node's height
    // as it is.
    return std::nullopt;
}

int QualityIndex(int quantizerScale)
{
    // Scale 2 is entry 1; 0 or 4 gives -1, for which a QComboBox shows no entry. Connect adds the
    // 1 again when writing.
    return quantizerScale >= 1 && quantizerScale <= 3 ? quantizerScale - 1 : -1;
}

} // namespace videoframe

// ---------------------------------------------------------------------------------------------
// The frame's controls

namespace {

// The template type of the folders under "Video" (the album kinds list type 0).
constexpr int kVideoTemplates = 2;

// Returns the widget with its own type, so creating, naming and assigning fit in one expression.
// The helpers below create widgets without a parent; they get one, and with it an owner, once
// their layout is set on a widget.
template <class W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* Label(const char* name, const char* text)
{
    return Named(new QLabel(QString::fromUtf8(text)), name);
}

QRadioButton* Radio(const char* name, const char* text)
{
    return Named(new QRadioButton(QString::fromUtf8(text)), name);
}

QComboBox* QualityList(const char* name)
{
    auto* list = Named(new QComboBox, name);
    // The order is tied to the stored value: positions 0, 1 and 2 are written as QuantizerScale 1,
    // 2 and 3.
    list->addItems({ QStringLiteral("High quality / Slow encoding"),
        QStringLiteral("Medium quality (Recommended)"),
        QStringLiteral("Low quality / Fast encoding") });
    list->setCurrentIndex(1);
    return list;
}

TKivoSpinEditf* SpinEdit(const char* name, double low, double high, double step)
{
    auto* edit = Named(new TKivoSpinEditf, name);
    edit->setDecimals(0);
    // setValue pulls a value outside the range to its nearer end: a BitRate of 6000 shows as 4096
    // in the compact panel. The altered figure stays out of the node because loading runs under
    // FRefreshing.
    edit->setRange(low, high);
    edit->setSingleStep(step);
    return edit;
}

QToolButton* OpenButton(const char* name)
{
    auto* button = Named(new QToolButton, name);
    button->setText(QStringLiteral("..."));
    return button;
}

// Unchecks every button of a group of radio buttons (their own exclusivity forbids it).
void UncheckAll(std::initializer_list<QRadioButton*> buttons)
{
    for (QRadioButton* button : buttons) {
        // The flag must come back on after the unchecking, or later clicks could leave two buttons
        // of the group checked.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void CheckChoice(int value, std::initializer_list<QRadioButton*> buttons)
{
    // Clearing first means that a value outside the list leaves no button checked, rather than the
    // choice shown before. With three buttons, 0 to 2 check one; -1 or 3 checks none.
    UncheckAll(buttons);
    if (value >= 0 && std::size_t(value) < buttons.size())
        buttons.begin()[value]->setChecked(true);
}

QGroupBox* Group(const char* name, const char* caption, QLayout* layout)
{
    auto* group = Named(new QGroupBox(QString::fromUtf8(caption)), name);
    group->setLayout(layout);
    return group;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    // The row has no parent yet: the caller has to add it to a layout or hand it to Group, which
    // then takes it over.
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    return row;
}

// A memo of that many lines; a one-line memo has no room for a scroll bar and does not wrap.
QPlainTextEdit* Memo(const char* name, int lines)
{
    auto* memo = Named(new QPlainTextEdit, name);
    if (lines == 1) {
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // With a line spacing of 16, a memo of 4 lines is 16 x 4 + 12 = 76 pixels high.
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * lines + 12);
    // Of fixed height, the memo leaves the page's spare room below the rows, not between them.
    memo->setSizePolicy(memo->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    return memo;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

void SetText(QLineEdit* edit, const std::string& text)
{
    // A keystroke leads through Edit and refresh back to this call, often with the very text just
    // typed. Setting it again would move the cursor to the end, so equal text is left alone.
    if (edit->text() != Q(text))
        edit->setText(Q(text));
}

void SetText(QPlainTextEdit* memo, const std::string& text)
{
    // The test matters even more here: setPlainText puts the cursor at the start and drops the
    // undo history, so text typed into a memo would come out reversed.
    if (memo->toPlainText() != Q(text))
        memo->setPlainText(Q(text));
}

} // namespace

TKivoWA_VideoAlbum::TKivoWA_VideoAlbum(QWidget* parent)
    : TKivoW_AttributeFrame(parent)
{
    NameFrame();
    // The order of construction counts: MakeFullPanel places the chooser's row, so the chooser
    // comes first, and Connect uses the controls of both panels, so it comes last.
    chooser = new uikit::TemplateChooser(*this, *this, kVideoTemplates);
    // Reads the flag at the time of the call, so the chooser obeys the same guard as the frame's
    // own controls.
    chooser->Refreshing = [this] { return FRefreshing; };
    chooser->Import
        = [this](const std::string& file, const std::string& path) { ImportTemplate(file, path); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MakeCompactPanel());
    layout->addWidget(MakeFullPanel());
    p_video->setVisible(false);
    Connect();
}

TKivoWA_VideoAlbum::~TKivoWA_VideoAlbum() = default;

QWidget* TKivoWA_VideoAlbum::MakeCompactPanel()
{
    p_video = Named(new QWidget(this), "p_video");
    ed_videofilename2 = Named(new QLineEdit, "ed_videofilename2");
    ed_videofilename2->setReadOnly(true);
    bt_openfile2 = OpenButton("bt_openfile2");
    auto* input = new QVBoxLayout;
    input->addWidget(Label("lb_videofilename2", "Video filename"));
    input->addLayout(Row({ ed_videofilename2, bt_openfile2 }));

    rb_originalfps2 = Radio("rb_originalfps2", "Original");
    rb_25fps2 = Radio("rb_25fps2", "25 fps");
    rb_30fps2 = Radio("rb_30fps2", "30 fps");
    cb_quality2 = QualityList("cb_quality2");
    se_bitrate2 = SpinEdit("se_bitrate2", 1, 4096, 1);
    cb_deinterlace2 = Named(new QCheckBox(QStringLiteral("Deinterlace")), "cb_deinterlace2");
    auto* output = new QFormLayout;
    output->addRow(
        Group("gb_framerate2", "Framerate", Row({ rb_originalfps2, rb_25fps2, rb_30fps2 })));
    output->addRow(Label("lb_videoquality2", "Quality"), cb_quality2);
    output->addRow(Label("lb_bitrate2", "Bitrate"), se_bitrate2);
    output->addRow(cb_deinterlace2);

    auto* layout = new QVBoxLayout(p_video);
    layout->addWidget(Group("gb_input2", "Input", input));
    layout->addWidget(Group("gb_output2", "Output", output));
    layout->addStretch(1);
    return p_video;
}

QWidget* TKivoWA_VideoAlbum::MakeFullPanel()
{
    p_view = Named(new QWidget(this), "p_view");
    auto* layout = new QVBoxLayout(p_view);
    layout->addWidget(chooser->Row());
    pc_view = Named(new QTabWidget, "pc_view");
    pc_view->addTab(MakeGeneralPage(), QStringLiteral("ts_general"));
    pc_view->addTab(MakeFramePage(), QStringLiteral("ts_frame"));
    pc_view->addTab(MakeVideoPage(), QStringLiteral("ts_video"));
    pc_view->addTab(MakeSecurityPage(), QStringLiteral("ts_accesscontrol"));
    layout->addWidget(pc_view, 1);
    return p_view;
}

QWidget* TKivoWA_VideoAlbum::MakeGeneralPage()
{
    auto* page = Named(new QWidget, "ts_general");
    ed_VideoAlbumname = Named(new QLineEdit, "ed_VideoAlbumname");
    m_title = Memo("m_title", 1);
    m_comments = Memo("m_comments", 4);
    m_pdp = Memo("m_pdp", 3);
    auto* form = new QFormLayout(page);
    form->addRow(Label("ln_name", "ln_name"), ed_VideoAlbumname);
    form->addRow(Label("lb_title", "lb_title"), m_title);
    form->addRow(Label("lb_comments", "lb_comments"), m_comments);
    form->addRow(Label("lb_pdp", "lb_pdp"), m_pdp);
    return page;
}

QWidget* TKivoWA_VideoAlbum::MakeFramePage()
{
    auto* page = Named(new QWidget, "ts_frame");
    cb_textcolor = Named(new uikit::ColorButton, "cb_textcolor");
    cb_bgcolor = Named(new uikit::ColorButton, "cb_bgcolor");
    cb_framecolor = Named(new uikit::ColorButton, "cb_framecolor");
    se_framewidth = SpinEdit("se_framewidth", 0, 1024, 1);
    auto* form = new QFormLayout(page);
    form->addRow(Label("lb_textcolor", "lb_textcolor"), cb_textcolor);
    form->addRow(Label("lb_bgcolor", "lb_bgcolor"), cb_bgcolor);
    form->addRow(Label("lb_framecolor", "lb_framecolor"), cb_framecolor);
    form->addRow(Label("lb_framewidth", "lb_framewidth"), se_framewidth);
    return page;
}

QWidget* TKivoWA_VideoAlbum::MakeVideoPage()
{
    auto* page = Named(new QWidget, "ts_video");
    ed_videofilename = Named(new QLineEdit, "ed_videofilename");
    // The name is changed through bt_openfileClick, not by typing, and no text signal of this box
    // is connected.
    ed_videofilename->setReadOnly(true);
    bt_openfile = OpenButton("bt_openfile");
    auto* input = new QVBoxLayout;
    input->addWidget(Label("lb_videofilename", "Video filename"));
    input->addLayout(Row({ ed_videofilename, bt_openfile }));

    rb_originalFormat = Radio("rb_originalFormat", "Original");
    rb_43 = Radio("rb_43", "4:3");
    rb_169 = Radio("rb_169", "16:9");
    rb_originalfps = Radio("rb_originalfps", "Original");
    rb_25fps = Radio("rb_25fps", "25 fps");
    rb_30fps = Radio("rb_30fps", "30 fps");
    cb_quality = QualityList("cb_quality");
    se_maxwidth = SpinEdit("se_maxwidth", 1, 4096, 1);
    se_maxheight = SpinEdit("se_maxheight", 1, 4096, 1);
    se_bitrate = SpinEdit("se_bitrate", 1, 8192, 128);
    cb_deinterlace = Named(new QCheckBox(QStringLiteral("Deinterlace")), "cb_deinterlace");
    auto* output = new QFormLayout;
    output->addRow(Group("gb_format", "Format", Row({ rb_originalFormat, rb_43, rb_169 })));
    output->addRow(Group("gb_framerate", "Framerate", Row({ rb_originalfps, rb_25fps, rb_30fps })));
    output->addRow(Label("lb_videoquality", "Quality"), cb_quality);
    output->addRow(Label("lb_maxwidth", "lb_maxwidth"), se_maxwidth);
    output->addRow(Label("lb_maxheight", "lb_maxheight"), se_maxheight);
    output->addRow(Label("lb_bitrate", "Bitrate"), se_bitrate);
    output->addRow(cb_deinterlace);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Group("gb_input", "Input", input));
    layout->addWidget(Group("gb_output", "Output", output));
    layout->addStretch(1);
    return page;
}

QWidget* TKivoWA_VideoAlbum::MakeSecurityPage()
{
    auto* page = Named(new QWidget, "ts_accesscontrol");
    visitors = new albumparts::VisitorList(*this, *page);
    // The callbacks read FNode when they are called, so after SetNode the list works on the new
    // album without being set up again.
    visitors->Node = [this]() -> TKivo_Node* { return FNode; };
    visitors->Visitors = [this] {
        if (FNode == nullptr)
            return TKivo_Visitors {};
        const TKivo_VideoAlbum::Values v = FNode->Get();
        return TKivo_Visitors { v.PasswordEnabled, v.Logins, v.Passwords, {} };
    };
    visitors->Refreshing = [this] { return FRefreshing; };
    return page;
}

// ---------------------------------------------------------------------------------------------
// Handlers

template <class Fn> void TKivoWA_VideoAlbum::Edit(Fn&& edit)
{
    // Dropping the change while FRefreshing is set breaks the loop from refresh to a control's
    // signal and back here. The null tests let the callers use FNode in their lambdas without
    // testing it.
    if (FRefreshing || FNode == nullptr || Engine() == nullptr)
        return;
    edit(*Engine());
    SetEngineModified(true);
    // Reloading shows what the node now holds, including fields the edit derived, such as the
    // height that goes with a typed width.
    refresh();
}

void TKivoWA_VideoAlbum::Connect()
{
    // The connected slots hold copies of this lambda because they outlive Connect. The inner
    // lambda may capture by reference, since Edit calls it before returning.
    auto integer = [this](const char* field, int value) {
        Edit([&](TKivo& kivo) { kivo.SetFieldi(FNode, value, field); });
    };
    // A button's position in the list is the code stored: for the frame rate, Original is 0, 25
    // fps is 1 and 30 fps is 2. CheckChoice reads the codes back by position, so the lists here
    // and in LoadFull and LoadCompact must keep one order.
    auto radios = [&](std::initializer_list<QRadioButton*> buttons, const char* field) {
        int code = 0;
        for (QRadioButton* button : buttons) {
            // setChecked does not emit clicked, so CheckChoice causes no edit. The code is
            // captured by value because the counter moves on.
            connect(button, &QRadioButton::clicked, this,
                [integer, field, code] { integer(field, code); });
            ++code;
        }
    };
    radios({ rb_originalfps, rb_25fps, rb_30fps }, "FrameRate");
    radios({ rb_originalfps2, rb_25fps2, rb_30fps2 }, "FrameRate");
    // This signal does fire when a load sets the index, so here only the guard in Edit stops the
    // value from being written back.
    for (QComboBox* list : { cb_quality, cb_quality2 })
        connect(list, &QComboBox::currentIndexChanged, this,
            [integer](int index) { integer("QuantizerScale", index + 1); });
    // Both boxes edit the same field; the refresh after an edit in one brings the other into step,
    // hidden or not.
    for (TKivoSpinEditf* edit : { se_bitrate, se_bitrate2 })
        connect(edit, &QDoubleSpinBox::valueChanged, this,
            [integer, edit] { integer("BitRate", edit->IntValue()); });
    connect(se_framewidth, &QDoubleSpinBox::valueChanged, this,
        [this, integer] { integer("FrameWidth", se_framewidth->IntValue()); });
    for (QCheckBox* box : { cb_deinterlace, cb_deinterlace2 })
        connect(box, &QCheckBox::clicked, this, [this, box] {
            Edit([&](TKivo& kivo) { kivo.SetFieldb(FNode, box->isChecked(), "Deinterlace"); });
        });
    auto colour = [this](uikit::ColorButton* button, const char* field) {
        connect(button, &uikit::ColorButton::colorChanged, this, [this, field](const QColor& c) {
            Edit([&](TKivo& kivo) {
                kivo.SetFieldc4b(FNode, ColorToColor4b(uikit::ToColorValue(c)), field);
            });
        });
    };
    colour(cb_textcolor, "TextColor");
    colour(cb_bgcolor, "BGColor");
    colour(cb_framecolor, "FrameColor");
    auto memo = [this](QPlainTextEdit* box, const char* field) {
        connect(box, &QPlainTextEdit::textChanged, this, [this, box, field] {
            Edit([&](TKivo& kivo) {
                kivo.SetFields(FNode, box->toPlainText().toStdString(), field);
            });
        });
    };
    memo(m_title, "Title");
    memo(m_comments, "Comments");
    memo(m_pdp, "PDP");

    // The format buttons bypass the radios helper because a new format also changes the stored
    // sizes.
    connect(rb_originalFormat, &QRadioButton::clicked, this, [this] { FormatClick(ZarnVF_SRC); });
    connect(rb_43, &QRadioButton::clicked, this, [this] { FormatClick(ZarnVF_43); });
    connect(rb_169, &QRadioButton::clicked, this, [this] { FormatClick(ZarnVF_169); });
    connect(se_maxwidth, &QDoubleSpinBox::valueChanged, this, [this] { WidthChange(); });
    connect(se_maxheight, &QDoubleSpinBox::valueChanged, this, [this] { HeightChange(); });
    for (QToolButton* button : { bt_openfile, bt_openfile2 })
        connect(button, &QToolButton::clicked, this, [this] { bt_openfileClick(); });

    connect(
        ed_VideoAlbumname, &QLineEdit::textChanged, this, [this] { ed_VideoAlbumnameChange(); });
    for (QLineEdit* box : { ed_VideoAlbumname, ed_videofilename2 })
        box->installEventFilter(this);
    // The hover preview starts over either panel.
    for (QWidget* surface : { p_video, p_view }) {
        // Without tracking, Qt sends a widget mouse moves only while a button is held down.
        surface->setMouseTracking(true);
        surface->installEventFilter(this);
    }
}

bool TKivoWA_VideoAlbum::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && (watched == p_video || watched == p_view))
        chooser->MouseMoved();
    if (watched == ed_VideoAlbumname || watched == ed_videofilename2) {
        if (event->type() == QEvent::FocusIn)
            ed_VideoAlbumnameEnter();
        else if (event->type() == QEvent::FocusOut)
            ed_VideoAlbumnameExit();
    }
    // Events are only observed here; the base class decides whether they are consumed.
    return TKivoW_AttributeFrame::eventFilter(watched, event);
}

void TKivoWA_VideoAlbum::FormatClick(int format)
{
    Edit([&](TKivo& kivo) {
        // The sizes are copied before anything is written, so the rule works on the old pair. From
        // 640 x 480, choosing 16:9 writes the height 360 and no width; choosing the source format
        // writes 0 to both.
        const TKivo_VideoAlbum::Values v = FNode->Get();
        const videoframe::SizeEdit size
            = videoframe::FormatChosen(format, v.MaxImageWidth, v.MaxImageHeight);
        // SetEngineAuto encloses the writes that merely follow from the user's choice; the field
        // chosen, Format, is written once it is off again. WidthChange and HeightChange keep the
        // same order.
        SetEngineAuto(true);
        if (size.MaxImageWidth)
            kivo.SetFieldi(FNode, *size.MaxImageWidth, "MaxImageWidth");
        if (size.MaxImageHeight)
            kivo.SetFieldi(FNode, *size.MaxImageHeight, "MaxImageHeight");
        SetEngineAuto(false);
        kivo.SetFieldi(FNode, format, "Format");
    });
}

void TKivoWA_VideoAlbum::WidthChange()
{
    Edit([&](TKivo& kivo) {
        // The ratio comes from the format stored in the node, not from the radio buttons. In 16:9,
        // entering 1280 writes the height 720 first and then the width 1280.
        const videoframe::SizeEdit size
            = videoframe::WidthTyped(FNode->Get().Format, se_maxwidth->IntValue());
        SetEngineAuto(true);
        kivo.SetFieldi(FNode, *size.MaxImageHeight, "MaxImageHeight");
        SetEngineAuto(false);
        kivo.SetFieldi(FNode, *size.MaxImageWidth, "MaxImageWidth");
    });
}

void TKivoWA_VideoAlbum::HeightChange()
{
    Edit([&](TKivo& kivo) {
        // In 4:3, entering 600 writes the width 800 first and then the height. The refresh that
        // follows sets the width box under the guard, so WidthChange does not work out the height
        // a second time.
        const videoframe::SizeEdit size
            = videoframe::HeightTyped(FNode->Get().Format, se_maxheight->IntValue());
        SetEngineAuto(true);
        kivo.SetFieldi(FNode, *size.MaxImageWidth, "MaxImageWidth");
        SetEngineAuto(false);
        kivo.SetFieldi(FNode, *size.MaxImageHeight, "MaxImageHeight");
    });
}

void TKivoWA_VideoAlbum::bt_openfileClick()
{
    // Tested before the dialog, so that none opens without an album to receive the file; Edit
    // tests again when the dialog has closed.
    if (FNode == nullptr || Engine() == nullptr)
        return;
    platform::FileChoice choice;
    choice.fileName = FNode->FileName();
    const std::optional<std::string> file = platform::CurrentPrompter().ChooseOpenFile(choice);
    // A cancelled dialog ends before Edit, so the project is not marked modified.
    if (!file)
        return;
    Edit([&](TKivo& kivo) { kivo.SetFields(FNode, *file, "FileName"); });
}

void TKivoWA_VideoAlbum::ImportTemplate(const std::string& file, const std::string& path)
{
    if (FNode == nullptr)
        return;
    // The import has to come before the Get below, or the height would be worked out from the
    // width the album had before.
    FNode->ImportTemplate(file);
    FNode->SetTemplatePath(path);
    // The template brings its own width; the height follows it in the chosen format.
    const TKivo_VideoAlbum::Values v = FNode->Get();
    // A template width of 800 stores a height of 450 in 16:9 and 600 in 4:3.
    if (const std::optional<int> height = videoframe::CorrectedHeight(v.Format, v.MaxImageWidth))
        FNode->Set(&TKivo_VideoAlbum::Values::MaxImageHeight, *height);
}

// ---------------------------------------------------------------------------------------------
// The name box: only the album's name; its folder is its own.

namespace {

TKivo_Node* FindAlbum(TKivo* engine, const std::string& name)
{
    // A null engine, or one of another type, counts as "no such album", because dynamic_cast then
    // yields null; the callers need no test of their own.
    auto* albarix = dynamic_cast<TKivo_AlbarixEngine*>(engine);
    return albarix != nullptr ? albarix->GetAlbum(name, false) : nullptr;
}

} // namespace

void TKivoWA_VideoAlbum::ed_VideoAlbumnameChange()
{
    if (FRefreshing || FNode == nullptr)
        return;
    const std::string name = SanitizeWebName(ed_VideoAlbumname->text().toStdString());
    // A taken name is passed over silently while typing, since it may be just a step on the way,
    // as "Trip" is to "Trip2". The warning waits until the box loses the focus.
    if (FindAlbum(Engine(), name) != nullptr)
        return;
    Edit([&](TKivo& kivo) { kivo.SetFields(FNode, name, "Name"); });
}

void TKivoWA_VideoAlbum::ed_VideoAlbumnameEnter()
{
    if (FNode == nullptr)
        return;
    // Showing the album's own name is no rename.
    const bool refreshing = FRefreshing;
    // The earlier value is put back afterwards, not a plain false: focus can move while refresh is
    // hiding a panel, and clearing the flag then would open the guard in the middle of a load.
    FRefreshing = true;
    SetText(ed_VideoAlbumname, FNode->Name());
    FRefreshing = refreshing;
}

void TKivoWA_VideoAlbum::ed_VideoAlbumnameExit()
{
    if (FNode == nullptr)
        return;
    const std::string name = SanitizeWebName(ed_VideoAlbumname->text().toStdString());
    // The album's own name is ruled out first, because the lookup could find this very album and
    // warn about a name that has not changed.
    if (name != FNode->Name() && FindAlbum(Engine(), name) != nullptr) {
        platform::CurrentPrompter().MessageBox(
            platform::Format(Localise("A VideoAlbum named \"%s\" already exists.") + " "
                    + Localise("Please use a different name."),
                { name }),
            appevents::ApplicationTitle().toStdString(),
            platform::MB_OK | platform::MB_ICONWARNING);
        refresh();
    }
    const bool refreshing = FRefreshing;
    FRefreshing = true;
    SetText(ed_VideoAlbumname, name);
    FRefreshing = refreshing;
}

// ---------------------------------------------------------------------------------------------
// Node and loading

void TKivoWA_VideoAlbum::SetNode(TKivo_Node* node)
{
    // The dynamic_cast in accept is what makes this static_cast valid. FNode is set before the
    // base call, so whatever that call sets off already sees the new node.
    if (accept(node))
        FNode = static_cast<TKivo_VideoAlbum*>(node);
    TKivoW_AttributeFrame::SetNode(node);
}

TKivo_Node* TKivoWA_VideoAlbum::GetNode() const
{
    return FNode;
}

bool TKivoWA_VideoAlbum::accept(TKivo_Node* node)
{
    return dynamic_cast<TKivo_VideoAlbum*>(node) != nullptr;
}

void TKivoWA_VideoAlbum::SetTemplates(const TKivo_AlbarixTemplateList& templates)
{
    const bool refreshing = FRefreshing;
    // Filling the list is not a choice by the user; the chooser learns this through its Refreshing
    // callback.
    FRefreshing = true;
    chooser->SetTemplates(templates);
    FRefreshing = refreshing;
}

bool TKivoWA_VideoAlbum::CompactShown() const
{
    // isHidden tells whether this panel itself was hidden; isVisible would also be false while the
    // whole frame is not yet on screen.
    return !p_video->isHidden();
}

void TKivoWA_VideoAlbum::refresh()
{
    TKivoW_AttributeFrame::refresh();
    // A refresh set off during a load stops here; the outer one finishes the loading and alone
    // clears the flag.
    if (FRefreshing)
        return;
    FRefreshing = true;
    TKivo_Project* project = Engine() != nullptr ? Engine()->BindedProject() : nullptr;
    // The place in the project decides, not the node's type: the parent must be a TKivo_MediaList.
    // Without a node or a project the full panel shows.
    const bool compact = FNode != nullptr && project != nullptr
        && dynamic_cast<TKivo_MediaList*>(project->GetParentNode(FNode)) != nullptr;
    p_video->setVisible(compact);
    p_view->setVisible(!compact);
    if (FNode != nullptr) {
        LoadFull();
        LoadCompact();
    }
    FRefreshing = false;
}

void TKivoWA_VideoAlbum::LoadFull()
{
    // Runs from refresh, which has tested FNode and set FRefreshing; without the flag, the
    // setValue and SetText calls below would pass for user input.
    const TKivo_VideoAlbum::Values v = FNode->Get();
    SetText(ed_VideoAlbumname, FNode->Name());
    SetText(m_title, v.Title);
    SetText(m_comments, FNode->Comments());
    SetText(m_pdp, v.PDP);
    cb_framecolor->SetColor(uikit::FromColorValue(Color4bToColor(v.FrameColor)));
    se_framewidth->setValue(v.FrameWidth);
    se_maxwidth->setValue(v.MaxImageWidth);
    se_maxheight->setValue(v.MaxImageHeight);
    cb_textcolor->SetColor(uikit::FromColorValue(Color4bToColor(v.TextColor)));
    cb_bgcolor->SetColor(uikit::FromColorValue(Color4bToColor(v.BGColor)));
    SetText(ed_videofilename, FNode->FileName());
    // An album without a template publishes the default one's page: the chooser names it.
    chooser->Load(PublishedVideoTemplatePath(v.TemplatePath));
    // In the source format the stored sizes are 0 x 0, which boxes starting at 1 cannot show, so
    // they are closed to editing.
    se_maxwidth->setEnabled(v.Format != ZarnVF_SRC);
    se_maxheight->setEnabled(v.Format != ZarnVF_SRC);
    CheckChoice(v.Format, { rb_originalFormat, rb_43, rb_169 });
    CheckChoice(v.FrameRate, { rb_originalfps, rb_25fps, rb_30fps });
    cb_quality->setCurrentIndex(videoframe::QualityIndex(v.QuantizerScale));
    se_bitrate->setValue(v.BitRate);
    cb_deinterlace->setChecked(v.Deinterlace);
    visitors->Load();
}

void TKivoWA_VideoAlbum::LoadCompact()
{
    // Needs the same guard as LoadFull. A setting with a control in both panels has to be loaded
    // in both methods, or the panels would disagree.
    const TKivo_VideoAlbum::Values v = FNode->Get();
    SetText(ed_videofilename2, FNode->FileName());
    CheckChoice(v.FrameRate, { rb_originalfps2, rb_25fps2, rb_30fps2 });
    se_bitrate2->setValue(v.BitRate);
    cb_quality2->setCurrentIndex(videoframe::QualityIndex(v.QuantizerScale));
    cb_deinterlace2->setChecked(v.Deinterlace);
}
