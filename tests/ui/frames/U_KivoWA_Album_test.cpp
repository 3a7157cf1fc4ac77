// The album editor frames on the real managed engine: each control writes its field as one undo
// step and shows it back, the name box renames album and folder as the user types (never when
// merely shown), the visitor list and its dialog, and which frame a panel gives each album kind.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <variant>

#include <gtest/gtest.h>

#include "AlbumFrameParts.h"
#include "F_AddLoginPassword.h"
#include "SampleFrames.h"
#include "TKivoSpinEditf.h"
#include "U_AlbarixEngine.h"
#include "U_KivoWA_Album.h"
#include "U_KivoWA_ImageWall.h"
#include "U_KivoWA_Piclens.h"
#include "U_KivoWA_Slide.h"
#include "U_KivoWA_SlideShow.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_Project.h"
#include "UiTestSupport.h"
#include "WidgetKit.h"

namespace {

using Value = std::variant<std::string, bool, int, double, QColor>;

// Reads a field by name. V must be the exact type the field was declared with, since the cast to
// TFieldOf<V> fails for any other. A missing or differently typed field is reported as a failure
// and gives a default value, so the test can go on without a null access.
template <class V> V FieldValue(TKivo_Node& node, const char* name)
{
    auto* field = dynamic_cast<TFieldOf<V>*>(node.GetField(name));
    EXPECT_NE(field, nullptr) << name;
    return field != nullptr ? field->getMethod() : V {};
}

// The node's field in the form the table gives it.
Value ReadField(TKivo_Node& node, const char* name, const Value& like)
{
    // Only the type held by "like" matters here, not its value; it picks the field type to ask
    // for.
    if (std::holds_alternative<std::string>(like))
        return FieldValue<std::string>(node, name);
    if (std::holds_alternative<bool>(like))
        return FieldValue<bool>(node, name);
    // Whole numbers are declared as std::int32_t fields, so that is the type to ask for before
    // converting to the table's int.
    if (std::holds_alternative<int>(like))
        return int(FieldValue<std::int32_t>(node, name));
    if (std::holds_alternative<double>(like))
        return FieldValue<double>(node, name);
    // What is left is a colour. The node keeps it as four channels, which are turned into the
    // QColor the table uses.
    const TColor4b c = FieldValue<TColor4b>(node, name);
    return QColor(c.r, c.g, c.b, c.a);
}

// What the user does to a control to give it the value.
void Act(QWidget& control, const Value& value)
{
    // The setters raise the controls' change signals, so the frame's handlers run as they would
    // after user input. The value's type has to suit the control, or std::get throws. A text is
    // set in one go and so counts as one edit, and a combo box takes an index.
    if (auto* line = qobject_cast<QLineEdit*>(&control))
        line->setText(QString::fromStdString(std::get<std::string>(value)));
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(&control))
        memo->setPlainText(QString::fromStdString(std::get<std::string>(value)));
    else if (auto* check = qobject_cast<QCheckBox*>(&control))
        check->setChecked(std::get<bool>(value));
    else if (auto* list = qobject_cast<QComboBox*>(&control))
        list->setCurrentIndex(std::get<int>(value));
    else if (auto* colour = qobject_cast<uikit::ColorButton*>(&control))
        colour->Choose(std::get<QColor>(value));
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(&control))
        spin->setValue(
            std::holds_alternative<int>(value) ? std::get<int>(value) : std::get<double>(value));
    else
        ADD_FAILURE() << "no way to act on " << control.objectName().toStdString();
}

// What the control shows, in the table's form.
Value Shown(QWidget& control, const Value& like)
{
    // The counterpart of Act: it reads back the same kind of control into the same kind of value,
    // so a row can be compared before and after the edit.
    if (auto* line = qobject_cast<QLineEdit*>(&control))
        return line->text().toStdString();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(&control))
        return memo->toPlainText().toStdString();
    if (auto* check = qobject_cast<QCheckBox*>(&control))
        return check->isChecked();
    if (auto* list = qobject_cast<QComboBox*>(&control))
        return list->currentIndex();
    if (auto* colour = qobject_cast<uikit::ColorButton*>(&control)) {
        QColor c = colour->Color();
        // Alpha is set to opaque to match the table's colours, which have none of their own.
        c.setAlpha(255);
        return c;
    }
    auto* spin = qobject_cast<QDoubleSpinBox*>(&control);
    // An unknown control gives the variant's default, an empty string. Act reports such a control
    // as a failure.
    if (spin == nullptr)
        return {};
    // The number boxes work in doubles, so "like" decides whether the row is compared as an int or
    // a double.
    return std::holds_alternative<int>(like) ? Value(int(spin->value())) : Value(spin->value());
}

// Turns a value into text, so that a failed comparison prints something readable. Doubles get six
// decimals, 2.5 becoming "2.500000"; a bool becomes "0" or "1"; a colour becomes its #rrggbb name
// without alpha, so kTeal reads "#008080".
std::string Describe(const Value& v)
{
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            // if constexpr is needed because std::to_string takes neither a string nor a QColor;
            // the branches that do not fit the type are not compiled.
            if constexpr (std::is_same_v<T, std::string>)
                return x;
            else if constexpr (std::is_same_v<T, QColor>)
                return x.name().toStdString();
            else
                return std::to_string(x);
        },
        v);
}

// Ties a control, by object name, to the node field it edits and to the value the test enters. The
// value's type also chooses how field and control are read.
struct Row {
    const char* control;
    const char* field;
    Value value;
};

// Every album kind in the clip of a project bound in the program's engine, and a panel with the
// frames registered as the main window registers them.
class AlbumFrames : public ::testing::Test {
protected:
    // Nodes come first, then the history is cleared, then the frames are registered and the panel
    // shown. A test therefore starts unmodified, with nothing to undo and no node bound.
    void SetUp() override
    {
        group = uitest::BindProjectWithClip(kivo, project);
        ASSERT_NE(group, nullptr);
        album = Add<TKivo_Album>("Paris");
        other = Add<TKivo_Album>("Rome");
        slide = Add<TKivo_Slide>("Story");
        wall = Add<TKivo_ImageWall>("Wall");
        lens = Add<TKivo_PicLens>("Lens");
        slideShow = Add<TKivo_SlideShow>("Show");
        // Adding and naming the nodes must not count as steps, since several tests undo until
        // nothing is left.
        kivo.CommandManager()->Clear();
        kivo.SetModified(false);
        panel.resize(400, 600);
        panel.SetEngine(&kivo);
        slideShowFrame = new TKivoWA_SlideShow;
        albumFrame = new TKivoWA_Album;
        slideFrame = new TKivoWA_Slide;
        wallFrame = new TKivoWA_ImageWall;
        lensFrame = new TKivoWA_Piclens;
        // The panel asks frames in the order they are registered. The slide show's frame is put
        // before the album's; SlideShowFrameRegisteredFirstTakesSlideShows depends on that.
        for (TKivoW_AttributeFrame* frame : std::initializer_list<TKivoW_AttributeFrame*> {
                 slideShowFrame, albumFrame, slideFrame, wallFrame, lensFrame })
            panel.check(frame);
        panel.show();
        // The visitor list reaches its dialog through this global pointer, so it has to be set
        // before a test adds or edits a visitor.
        FrmAddLoginPassword = &dialog;
    }
    // The dialog is a member of the fixture and dies with it; clearing the pointer keeps it from
    // dangling into the next test.
    void TearDown() override { FrmAddLoginPassword = nullptr; }

    // Creates a node with the same text as name and folder and puts it into the clip's group. The
    // raw pointer is taken before Add receives the owning one, and null is returned when the group
    // refuses the node.
    template <class T> T* Add(const char* name)
    {
        std::unique_ptr<TKivo_Node> node = New<T>();
        node->SetName(name);
        T* raw = static_cast<T*>(node.get());
        raw->SetFolderName(name);
        return group->Add(node) ? raw : nullptr;
    }
    int HistorySize() const { return kivo.CommandManager()->Size(); }
    template <class W = QWidget> W* Control(QWidget* frame, const char* name)
    {
        // Gives null when no child has this object name and type. The names are case-sensitive,
        // and the table of absent controls relies on the null.
        return frame->findChild<W*>(QString::fromUtf8(name));
    }
    // Leaving a control as the user does, by moving the focus on.
    static void Leave(QWidget& control)
    {
        // The event is sent straight to the control, so the handler runs even when the test window
        // does not have the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&control, &out);
    }

    // Every row: the control shows the node's value, the user's value is written as one undo
    // step that marks the project modified, undo and redo take it back and forth.
    void CheckTable(
        albumparts::AlbumKindFrame* frame, TKivo_Node* node, const std::vector<Row>& rows)
    {
        // Cleared before binding, so that a step recorded by merely showing the node would be
        // noticed two lines on.
        kivo.CommandManager()->Clear();
        panel.Bind(node);
        ASSERT_EQ(panel.Frame(), frame);
        EXPECT_EQ(HistorySize(), 0) << "showing the frame wrote nothing";
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(frame->ClassName()) + "." + row.control);
            QWidget* control = Control(frame, row.control);
            ASSERT_NE(control, nullptr);
            const Value before = ReadField(*node, row.field, row.value);
            EXPECT_EQ(Describe(Shown(*control, row.value)), Describe(before));
            // Read anew for each row: a row ends with its redo, so its step stays in the history
            // and the count grows by one per row.
            const int history = HistorySize();
            // The row before has left the flag raised; without lowering it the check below would
            // pass even if this edit did not mark the project.
            kivo.SetModified(false);
            Act(*control, row.value);
            EXPECT_EQ(Describe(ReadField(*node, row.field, row.value)), Describe(row.value));
            EXPECT_EQ(HistorySize(), history + 1);
            EXPECT_TRUE(kivo.Modified());
            // Undo must bring back the value read before the edit; the redo after it leaves the
            // new value in the node for the last check.
            ASSERT_TRUE(kivo.undo());
            EXPECT_EQ(Describe(ReadField(*node, row.field, row.value)), Describe(before));
            ASSERT_TRUE(kivo.redo());
            // Reloads the controls from the node, so that the last check shows the field's value
            // and not merely what Act left in the control.
            frame->refresh();
            EXPECT_EQ(Describe(Shown(*control, row.value)), Describe(row.value));
        }
    }

    // Declared before the panel. Members are destroyed in reverse order, so the engine outlives
    // the panel that was given its address.
    TKivo_AlbarixEngine kivo;
    TKivo_Project* project = nullptr;
    TKivo_Node* group = nullptr;
    TKivo_Album* album = nullptr;
    TKivo_Album* other = nullptr;
    TKivo_Slide* slide = nullptr;
    TKivo_ImageWall* wall = nullptr;
    TKivo_PicLens* lens = nullptr;
    TKivo_SlideShow* slideShow = nullptr;
    TKivoWAPanel panel;
    TKivoWA_SlideShow* slideShowFrame = nullptr;
    TKivoWA_Album* albumFrame = nullptr;
    TKivoWA_Slide* slideFrame = nullptr;
    TKivoWA_ImageWall* wallFrame = nullptr;
    TKivoWA_Piclens* lensFrame = nullptr;
    TFrmAddLoginPassword dialog;
};

// Opaque, as a QColor built from three channels is, which agrees with the alpha Shown puts into
// what it reads.
const QColor kTeal(0, 128, 128);

// A value has to differ from the one the control first shows, because Qt's controls signal only a
// change and CheckTable expects exactly one new undo step per row. The navigation row gives a list
// index, which is also the number stored in the field.
TEST_F(AlbumFrames, AlbumControlsWriteTheirFields)
{
    CheckTable(albumFrame, album,
        { { "m_title", "Title", std::string("Louvre") },
            { "m_comments", "Comments", std::string("two\nlines") },
            { "m_pdp", "PDP", std::string("(c) me") },
            { "cb_enableclickopen", "EnableRigthClickOpen", false },
            { "cb_textcolor", "TextColor", kTeal }, { "cb_bgcolor", "BGColor", kTeal },
            { "se_maxwidth", "MaxImageWidth", 640 }, { "se_maxheight", "MaxImageHeight", 480 },
            { "se_quality", "Quality", 55 }, { "cb_framecolor", "FrameColor", kTeal },
            { "se_framewidth", "FrameWidth", 12 }, { "se_stagepadding", "StagePadding", 30 },
            { "se_thumbnailcolumn", "ThumbnailColumns", 7 },
            { "se_thumbnailrow", "ThumbnailRows", 2 },
            { "cb_navigationposition", "NavPosition", 3 },
            { "se_PhotoDuration", "PhotoDuration", 2.5 },
            { "ed_filename", "FileName", std::string("start.html") } });
}

// Checks the kinds derived from the same parts: a sample of the controls each frame has, then the
// absence of those it must not have. The wall's se_maxwidth is left to
// ImageWallSizeSetsBothSizesInOneUndoStep, because it writes two fields.
TEST_F(AlbumFrames, EveryMemberWritesTheControlsItHas)
{
    CheckTable(slideFrame, slide,
        { { "m_title", "Title", std::string("Trip") },
            { "cb_enableclickopen", "EnableRigthClickOpen", false },
            { "se_maxheight", "MaxImageHeight", 300 }, { "cb_framecolor", "FrameColor", kTeal },
            { "se_PhotoDuration", "PhotoDuration", 9.0 } });
    // The wall's box is named se_thumbnailRows with a capital R, unlike the album's
    // se_thumbnailrow; the lookup tells them apart.
    CheckTable(wallFrame, wall,
        { { "m_comments", "Comments", std::string("wall") }, { "se_quality", "Quality", 70 },
            { "se_framewidth", "FrameWidth", 3 }, { "se_thumbnailcolumn", "ThumbnailColumns", 9 },
            { "se_thumbnailRows", "ThumbnailRows", 6 } });
    // The 3D wall's hidden controls are still loaded and written.
    CheckTable(lensFrame, lens,
        { { "se_maxwidth", "MaxImageWidth", 900 }, { "m_title", "Title", std::string("hidden") },
            { "cb_bgcolor", "BGColor", kTeal } });
    // 256 is the largest frame width this box takes. A spin box cuts a larger value down to its
    // maximum, and the comparison with the row would then fail.
    CheckTable(slideShowFrame, slideShow,
        { { "se_maxwidth", "MaxImageWidth", 2048 }, { "se_framewidth", "FrameWidth", 256 },
            { "ed_filename", "FileName", std::string("show.html") } });

    // Controls that a frame must not create at all. A hidden one would still be found by name, as
    // the 3D wall's are.
    struct Lacks {
        QWidget* frame;
        std::vector<const char*> controls;
    } const lacks[] = {
        { slideFrame, { "se_framewidth", "se_stagepadding", "cb_navigationposition" } },
        { wallFrame, { "se_maxheight", "cb_enableclickopen", "se_PhotoDuration" } },
        { lensFrame, { "cb_navigationposition", "se_PhotoDuration", "se_stagepadding" } },
        { slideShowFrame,
            { "se_quality", "cb_enableclickopen", "lv_accessControl", "cb_navigationposition" } },
    };
    for (const Lacks& l : lacks)
        for (const char* name : l.controls)
            EXPECT_EQ(Control(l.frame, name), nullptr) << name;
    // Ranges of the slide show's own boxes.
    EXPECT_EQ(Control<QDoubleSpinBox>(slideShowFrame, "se_maxwidth")->minimum(), 0);
    EXPECT_EQ(Control<QDoubleSpinBox>(slideShowFrame, "se_framewidth")->maximum(), 256);
    EXPECT_EQ(Control<QDoubleSpinBox>(albumFrame, "se_maxwidth")->maximum(), 4096);
}

// The wall has one size box for width and height. The two start out different, 500 and 400, so
// that undo has to restore each to its own value and not copy one into the other.
TEST_F(AlbumFrames, ImageWallSizeSetsBothSizesInOneUndoStep)
{
    wall->SetMaxImageWidth(500);
    wall->SetMaxImageHeight(400);
    panel.Bind(wall);
    Control<TKivoSpinEditf>(wallFrame, "se_maxwidth")->setValue(800);
    EXPECT_EQ(wall->MaxImageWidth(), 800);
    EXPECT_EQ(wall->MaxImageHeight(), 800);
    EXPECT_TRUE(kivo.Modified());
    ASSERT_TRUE(kivo.undo());
    EXPECT_EQ(wall->MaxImageWidth(), 500);
    EXPECT_EQ(wall->MaxImageHeight(), 400);
    // One undo has emptied the history, so the two writes were a single step. The direct setter
    // calls above left no step of their own.
    EXPECT_FALSE(kivo.CommandManager()->Undoable());
}

// A position outside the list, such as 7 or -1, shows an empty choice and stays in the node as it
// is. Replacing it with a valid one would change the project just by showing it.
TEST_F(AlbumFrames, NavigationListShowsOnlyKnownPositions)
{
    struct Case {
        int position;
        const char* shown;
    } const cases[] = { { 1, "Left" }, { 0, "Bottom" }, { 3, "Top" }, { 7, "" }, { -1, "" } };
    auto* list = Control<QComboBox>(albumFrame, "cb_navigationposition");
    for (const Case& c : cases) {
        album->SetNavPosition(c.position);
        panel.Bind(album);
        EXPECT_EQ(list->currentText().toStdString(), c.shown) << c.position;
        EXPECT_EQ(album->NavPosition(), c.position) << "showing it wrote nothing";
    }
    EXPECT_EQ(HistorySize(), 0);
}

TEST_F(AlbumFrames, SlideShowFrameRegisteredFirstTakesSlideShows)
{
    panel.Bind(slideShow);
    EXPECT_EQ(panel.Frame(), slideShowFrame);
    // The album comes after the slide show to prove that the frame registered first does not also
    // claim plain albums.
    panel.Bind(album);
    EXPECT_EQ(panel.Frame(), albumFrame);
    struct Case {
        TKivo_Node* node;
        TKivoW_AttributeFrame* frame;
    } const cases[] = { { slide, slideFrame }, { wall, wallFrame }, { lens, lensFrame } };
    for (const Case& c : cases) {
        panel.Bind(c.node);
        EXPECT_EQ(panel.Frame(), c.frame) << c.frame->ClassName();
    }
}

// ---- name box ------------------------------------------------------------------------------

TEST_F(AlbumFrames, TypingRenamesAlbumAndFolderOneUndoStepPerKey)
{
    panel.Bind(album);
    auto* box = Control<QLineEdit>(albumFrame, "ed_albumname");
    // With everything selected, the first key replaces "Paris" instead of adding to it.
    box->selectAll();
    QTest::keyClicks(box, "My Album");
    EXPECT_EQ(box->text().toStdString(), "My Album"); // the box keeps what is typed
    // The space is stored as an underscore while the box goes on showing the space. Rewriting the
    // box here would disturb the user's typing.
    EXPECT_EQ(album->Name(), "My_Album");
    EXPECT_EQ(album->FolderName(), "My_Album");
    EXPECT_TRUE(kivo.Modified());
    ASSERT_TRUE(kivo.undo());
    EXPECT_EQ(album->Name(), "My_Albu");
    EXPECT_EQ(album->FolderName(), "My_Albu");
    // One undo step per key, name and folder together.
    for (int key = 1; key < 8; ++key)
        ASSERT_TRUE(kivo.undo());
    // Eight keys made eight steps: one undo above and seven in the loop lead back to the name
    // before the first key.
    EXPECT_EQ(album->Name(), "Paris");
    EXPECT_EQ(album->FolderName(), "Paris");
    EXPECT_FALSE(kivo.CommandManager()->Undoable());
}

TEST_F(AlbumFrames, AnotherAlbumsNameIsRefusedAndLeavingWarns)
{
    panel.Bind(album);
    auto* box = Control<QLineEdit>(albumFrame, "ed_albumname");
    box->selectAll();
    QTest::keyClicks(box, "Rome");
    // "R", "Ro" and "Rom" were free and were taken over key by key. "Rome" belongs to the other
    // album, so the last key changed nothing and the node keeps "Rom".
    EXPECT_EQ(album->Name(), "Rom");
    EXPECT_EQ(album->FolderName(), "Rom");

    uitest::ScriptedPrompter prompter;
    prompter.ExpectMessage(
        "An album named \"Rome\" already exists. Please use a different name.", platform::IDOK);
    // The warning comes when the box is left, not while typing, where a name may collide for a
    // moment on the way to a longer one. That is why the expected message is set up only now.
    Leave(*box);
    // After the warning the box still holds the refused text, so the user can correct it; it
    // differs from the album's name at this point.
    EXPECT_EQ(box->text().toStdString(), "Rome");
    EXPECT_EQ(album->Name(), "Rom");
    EXPECT_EQ(other->Name(), "Rome");
}

// The wall's name box has an object name of its own, and the slide and the wall have their own
// wording. The 3D wall uses the album's sentence.
TEST_F(AlbumFrames, EachKindWarnsWithItsOwnSentence)
{
    struct Case {
        TKivo_Node* node;
        QWidget* frame;
        const char* box;
        const char* warning;
    } const cases[] = {
        { slide, slideFrame, "ed_albumname", "An slide named \"Paris\" already exists." },
        { wall, wallFrame, "ed_ImageWallname", "An ImageWall named \"Paris\" already exists." },
        { lens, lensFrame, "ed_albumname", "An album named \"Paris\" already exists." },
    };
    for (const Case& c : cases) {
        panel.Bind(c.node);
        auto* box = Control<QLineEdit>(c.frame, c.box);
        ASSERT_NE(box, nullptr) << c.box;
        const std::string name = c.node->Name();
        // Set in one go, so there are no free shorter names on the way and the node keeps the name
        // it had.
        box->setText("Paris");
        EXPECT_EQ(c.node->Name(), name) << "refused while typing";
        uitest::ScriptedPrompter prompter;
        prompter.ExpectMessage(c.warning, platform::IDOK);
        Leave(*box);
    }
}

// The name is given to the node directly, past the box that would have replaced the space. Showing
// the album then corrects name, folder and box together. This is the one case here where showing
// writes to the node.
TEST_F(AlbumFrames, ANameThatIsNotWebSafeIsMadeSoWhenShown)
{
    TKivo_Album* summer = Add<TKivo_Album>("Summer 2011");
    kivo.CommandManager()->Clear();
    panel.Bind(summer);
    EXPECT_EQ(summer->Name(), "Summer_2011");
    EXPECT_EQ(summer->FolderName(), "Summer_2011");
    EXPECT_EQ(Control<QLineEdit>(albumFrame, "ed_albumname")->text().toStdString(), "Summer_2011");
}

// Showing an album kind used to write its own name back as name and folder: an undo step and a
// modified project for merely looking at a photo story, an image wall or a 3D wall.
TEST_F(AlbumFrames, ShowingAnAlbumTwiceChangesNothing)
{
    // The names used here are already web-safe, so showing them has nothing to correct.
    for (TKivo_Node* node : std::initializer_list<TKivo_Node*> { slide, wall, lens, album }) {
        const std::string folder = static_cast<TKivo_BoxList*>(node)->FolderName();
        panel.Bind(node);
        // Another album is bound in between, so that the second Bind of the node loads the frame
        // again.
        panel.Bind(other);
        panel.Bind(node);
        panel.refresh();
        EXPECT_EQ(HistorySize(), 0) << node->Name();
        EXPECT_FALSE(kivo.Modified()) << node->Name();
        EXPECT_EQ(static_cast<TKivo_BoxList*>(node)->FolderName(), folder);
    }
}

// An empty text is not taken as a name and leaves no undo step. Leaving the box puts the current
// name back into it.
TEST_F(AlbumFrames, AnEmptiedBoxKeepsTheName)
{
    panel.Bind(album);
    auto* box = Control<QLineEdit>(albumFrame, "ed_albumname");
    box->clear();
    EXPECT_EQ(album->Name(), "Paris");
    EXPECT_EQ(album->FolderName(), "Paris");
    Leave(*box);
    EXPECT_EQ(box->text().toStdString(), "Paris");
    EXPECT_EQ(HistorySize(), 0);
}

// This box is stricter than the album's: a space is not turned into an underscore but removed from
// the box. A hyphen is accepted.
TEST_F(AlbumFrames, SlideShowTakesOnlyPlainNames)
{
    panel.Bind(slideShow);
    auto* box = Control<QLineEdit>(slideShowFrame, "ed_albumname");
    box->selectAll();
    QTest::keyClicks(box, "Tour-1");
    EXPECT_EQ(slideShow->Name(), "Tour-1");
    EXPECT_EQ(slideShow->FolderName(), "Tour-1");
    QTest::keyClicks(box, " x");
    EXPECT_EQ(box->text().toStdString(), "Tour-1x"); // the space was taken back
    EXPECT_EQ(slideShow->Name(), "Tour-1x");
    // One undo removes just the "x", so the rejected space left no step behind.
    ASSERT_TRUE(kivo.undo());
    EXPECT_EQ(slideShow->Name(), "Tour-1");
    EXPECT_EQ(slideShow->FolderName(), "Tour-1");
}

// ---- visitors ------------------------------------------------------------------------------

class Visitors : public AlbumFrames {
protected:
    // Writes straight to the node, with no undo step. It has to run before the node is bound, or
    // the list would still show the old visitors. The arrays belong together by index, login 0
    // with password 0, and may differ in length for a damaged project.
    void Protect(TKivo_AlbumKind& node, AOWS logins, AOWS passwords)
    {
        node.SetPasswordEnabled(true);
        node.SetLogins(logins);
        node.SetPasswords(passwords);
    }
    // The list of the album's frame, so tests that use it bind the album first.
    albumparts::VisitorList& List() { return *albumFrame->Visitors(); }
    void Select(int row)
    {
        // Making a row current is what enables editing and removing; neither works on a list
        // without a selection.
        QTreeWidget* list = List().lv_accessControl;
        list->setCurrentItem(list->topLevelItem(row));
    }
    // Fills the dialog as the user does and confirms it with Enter in the password box.
    static std::function<int(QDialog&)> Answer(const char* login, const char* password)
    {
        // The lambda keeps the bare pointers, so the texts must still exist when the dialog opens;
        // the string literals passed here do.
        return [login, password](QDialog&) {
            TFrmAddLoginPassword& d = *FrmAddLoginPassword;
            // In edit mode the boxes already hold the old login and password, and typing would add
            // to them.
            d.ed_user->clear();
            QTest::keyClicks(d.ed_user, login);
            d.ed_password->clear();
            QTest::keyClicks(d.ed_password, password);
            // Enter confirms only what the dialog accepts, so both texts need at least three
            // characters; with less the dialog would stay open.
            QTest::keyClick(d.ed_password, Qt::Key_Return);
            return d.result();
        };
    }
};

// Ticking the box with no visitors asks for the first one at once. If that is cancelled the tick
// is taken back, so protection is not switched on with an empty list.
TEST_F(Visitors, CancellingTheFirstVisitorLeavesProtectionOff)
{
    panel.Bind(album);
    uitest::ScriptedPrompter prompter;
    prompter.ExpectDialog("FrmAddLoginPassword", [](QDialog& d) {
        EXPECT_FALSE(static_cast<TFrmAddLoginPassword&>(d).EditMode());
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    // The dialog opens and closes within this call, so the checks below see the final state.
    List().cb_accesscontrol->setChecked(true);
    EXPECT_FALSE(album->PasswordEnabled());
    EXPECT_FALSE(List().cb_accesscontrol->isChecked());
    EXPECT_TRUE(album->Logins().empty());
}

TEST_F(Visitors, TheFirstVisitorSwitchesProtectionOnAsOneUndoStep)
{
    panel.Bind(album);
    uitest::ScriptedPrompter prompter;
    prompter.ExpectDialog("FrmAddLoginPassword", Answer("ann", "s3cret"));
    List().cb_accesscontrol->setChecked(true);
    EXPECT_TRUE(album->PasswordEnabled());
    EXPECT_EQ(album->Logins(), AOWS { "ann" });
    EXPECT_EQ(album->Passwords(), AOWS { "s3cret" });
    EXPECT_TRUE(kivo.Modified());
    EXPECT_TRUE(List().xi_add->isEnabled());
    // The new visitor is not selected automatically, so removing one is off while removing all is
    // on.
    EXPECT_FALSE(List().xi_remove->isEnabled()); // no row selected
    EXPECT_TRUE(List().xi_removeall->isEnabled());
    // Only the switch is undone; the visitors are not recorded.
    ASSERT_TRUE(kivo.undo());
    EXPECT_FALSE(album->PasswordEnabled());
    // The visitor stays although protection is off again, so switching it back on would have
    // someone to let in.
    EXPECT_EQ(album->Logins(), AOWS { "ann" });
    EXPECT_FALSE(kivo.CommandManager()->Undoable());
}

// No prompter is set up, because with a visitor already there the switch must not open the dialog.
// The list and its actions follow the switch, and switching off keeps the visitors.
TEST_F(Visitors, SwitchingWithVisitorsAsksNothing)
{
    album->SetLogins({ "bob" });
    album->SetPasswords({ "pw1" });
    panel.Bind(album);
    EXPECT_FALSE(List().xi_add->isEnabled());
    EXPECT_FALSE(List().lv_accessControl->isEnabled());
    List().cb_accesscontrol->setChecked(true);
    EXPECT_TRUE(album->PasswordEnabled());
    EXPECT_TRUE(List().lv_accessControl->isEnabled());
    List().cb_accesscontrol->setChecked(false);
    EXPECT_FALSE(album->PasswordEnabled());
    EXPECT_EQ(album->Logins(), AOWS { "bob" });
    // One step for switching on and one for switching off.
    EXPECT_EQ(HistorySize(), 2);
}

TEST_F(Visitors, NoPasswordIsShown)
{
    Protect(*album, { "ann", "bob" }, { "s3cret", "a-much-longer-password" });
    panel.Bind(album);
    QTreeWidget* list = List().lv_accessControl;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "ann");
    EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), "bob");
    // The passwords have 6 and 22 characters, yet the second column reads the same in both rows,
    // so it does not give away the length either.
    EXPECT_EQ(list->topLevelItem(0)->text(1), list->topLevelItem(1)->text(1));
    for (int row = 0; row < 2; ++row)
        for (const char* password : { "s3cret", "a-much-longer-password" })
            EXPECT_FALSE(list->topLevelItem(row)->text(1).contains(password));
}

// Logins and passwords are two arrays matched by index, so each change has to touch the same
// position in both. The test adds at the end, edits row 0 and removes row 1, checking both arrays
// after each.
TEST_F(Visitors, AddEditAndRemoveKeepTheArraysParallel)
{
    Protect(*album, { "ann" }, { "pw-ann" });
    panel.Bind(album);
    uitest::ScriptedPrompter prompter;
    prompter.ExpectDialog("FrmAddLoginPassword", Answer("bob", "pw-bob"));
    List().xi_add->trigger();
    EXPECT_EQ(album->Logins(), (AOWS { "ann", "bob" }));
    EXPECT_EQ(album->Passwords(), (AOWS { "pw-ann", "pw-bob" }));

    Select(0);
    EXPECT_TRUE(List().xi_edit->isEnabled());
    prompter.ExpectDialog("FrmAddLoginPassword", [](QDialog& d) {
        auto& dialog = static_cast<TFrmAddLoginPassword&>(d);
        EXPECT_TRUE(dialog.EditMode());
        EXPECT_EQ(dialog.ed_user->text().toStdString(), "ann");
        EXPECT_EQ(dialog.ed_password->text().toStdString(), "pw-ann");
        // Builds the usual script and runs it at once on the open dialog, after the old values
        // have been checked.
        return Answer("anne", "new-pw")(d);
    });
    List().xi_editClick();
    EXPECT_EQ(album->Logins(), (AOWS { "anne", "bob" }));
    EXPECT_EQ(album->Passwords(), (AOWS { "new-pw", "pw-bob" }));

    Select(1);
    prompter.ExpectMessage("Are you sure you want to remove a visitor?", platform::IDYES);
    List().xi_remove->trigger();
    EXPECT_EQ(album->Logins(), AOWS { "anne" });
    EXPECT_EQ(album->Passwords(), AOWS { "new-pw" });
    // Adding, editing and removing visitors cannot be undone: no step is recorded, though the
    // project is marked modified.
    EXPECT_EQ(HistorySize(), 0);
    EXPECT_TRUE(kivo.Modified());
}

// Unlike a cancelled first visitor, removing the last one does not switch protection off. That
// would open the album to everybody as a side effect of a removal.
TEST_F(Visitors, RemovingTheOnlyVisitorKeepsProtectionOn)
{
    Protect(*album, { "ann" }, { "pw-ann" });
    panel.Bind(album);
    Select(0);
    uitest::ScriptedPrompter prompter;
    prompter.ExpectMessage("Are you sure you want to remove a visitor?", platform::IDYES);
    List().xi_remove->trigger();
    EXPECT_TRUE(album->Logins().empty());
    EXPECT_TRUE(album->PasswordEnabled());
    EXPECT_TRUE(List().cb_accesscontrol->isChecked());
    EXPECT_EQ(List().lv_accessControl->topLevelItemCount(), 0);
    EXPECT_FALSE(List().xi_removeall->isEnabled());
}

// Answers No first and Yes second on the same list, so the first half proves that nothing was
// touched before the answer.
TEST_F(Visitors, RemoveAllAnsweredNoChangesNothing)
{
    Protect(*album, { "ann", "bob" }, { "pw-ann", "pw-bob" });
    panel.Bind(album);
    uitest::ScriptedPrompter prompter;
    prompter.ExpectMessage("Are you sure you want to remove all visitors?", platform::IDNO);
    List().xi_removeall->trigger();
    EXPECT_EQ(album->Logins(), (AOWS { "ann", "bob" }));
    // This also shows that Protect, which writes to the node directly, does not raise the flag.
    EXPECT_FALSE(kivo.Modified());
    prompter.ExpectMessage("Are you sure you want to remove all visitors?", platform::IDYES);
    List().xi_removeall->trigger();
    EXPECT_TRUE(album->Logins().empty());
    EXPECT_TRUE(album->Passwords().empty());
    EXPECT_TRUE(album->PasswordEnabled());
}

// With two logins and one password, row 1 has no password to read. The dialog must open with an
// empty box, and confirming it has to lengthen the password array to two entries instead of
// writing past its end.
TEST_F(Visitors, ALoginWithoutPasswordIsEditedWithAnEmptyOne)
{
    Protect(*album, { "ann", "bob" }, { "pw-ann" }); // a project written elsewhere
    panel.Bind(album);
    Select(1);
    uitest::ScriptedPrompter prompter;
    prompter.ExpectDialog("FrmAddLoginPassword", [](QDialog& d) {
        EXPECT_EQ(static_cast<TFrmAddLoginPassword&>(d).ed_password->text().toStdString(), "");
        return Answer("bob", "pw-bob")(d);
    });
    List().xi_editClick();
    EXPECT_EQ(album->Passwords(), (AOWS { "pw-ann", "pw-bob" }));
}

// ---- the visitor dialog --------------------------------------------------------------------

// OK needs three characters in each box, and only what the protection file can hold: it holds
// Windows-1252 text, one "login:digest" line per visitor.
TEST(VisitorDialog, OkNeedsThreeCharactersAndWhatTheProtectionFileCanHold)
{
    // One dialog runs through all the cases, so OK and the message must also recover when an
    // accepted pair follows a refused one.
    TFrmAddLoginPassword dialog;
    // A null refusal means OK is enabled. An empty one means OK is off while the usual message
    // stays, as for a text that is merely too short. Any other text must appear in the message
    // that explains why the entry is refused.
    struct Case {
        const char* login;
        const char* password;
        const char* refusal; // a part of the message shown instead of the usual one
    } const cases[] = {
        { "ab", "secret", "" },
        { "abc", "xy", "" },
        { "abc", "xyz", nullptr },
        { "", "", "" },
        { "\xC3\xA9t\xC3\xA9", "p\xC3\xA4sswort", nullptr }, // Latin-1: both fine
        { "ann", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", "The password holds" },
        { "ann", "\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91", "The password holds" },
        { "ann:admin", "secret", "neither \":\"" },
        { "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "secret", "The login holds" },
        { "ann", "two\nlines", "line break" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " / " + c.password);
        dialog.ed_user->setText(QString::fromUtf8(c.login));
        dialog.ed_password->setText(QString::fromUtf8(c.password));
        EXPECT_EQ(dialog.bt_OK->isEnabled(), c.refusal == nullptr);
        const std::string message = dialog.lb_message->text().toStdString();
        if (c.refusal != nullptr && *c.refusal != 0)
            EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
        else
            EXPECT_NE(message.find("Only listed people"), std::string::npos) << message;
    }
    EXPECT_EQ(dialog.ed_password->echoMode(), QLineEdit::Password);

    // Enter does not confirm what OK refuses.
    dialog.show();
    // Enter is checked on a shown dialog, because accepting a dialog hides it: still being visible
    // is the proof that it was not confirmed.
    dialog.setResult(0);
    dialog.ed_user->setText(QStringLiteral("ann"));
    dialog.ed_password->setText(
        QString::fromUtf8("\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"));
    QTest::keyClick(dialog.ed_password, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();
}

// Enter in the login box does nothing while the login is too short, moves on to the password once
// it is long enough, and confirms when both boxes are filled.
TEST(VisitorDialog, EnterMovesOnOrConfirms)
{
    TFrmAddLoginPassword dialog;
    dialog.show();
    dialog.setResult(0);
    QTest::keyClicks(dialog.ed_user, "ab");
    QTest::keyClick(dialog.ed_user, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "a short login goes nowhere";
    // Completes "abc", the shortest login the dialog accepts.
    QTest::keyClicks(dialog.ed_user, "c");
    QTest::keyClick(dialog.ed_user, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // Without an active window Qt reports no focus widget at all, so that case is let through; a
    // focus on any other control still fails.
    EXPECT_TRUE(dialog.ed_password->hasFocus() || QApplication::focusWidget() == nullptr);
    QTest::keyClicks(dialog.ed_password, "xyz");
    // Sent to the login box on purpose: with both boxes valid, Enter confirms from there too.
    QTest::keyClick(dialog.ed_user, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), TFrmAddLoginPassword::kResultOK);

    dialog.show();
    // Sent to the dialog itself and not to a box. The result has to change from the OK left by the
    // confirmation above.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), TFrmAddLoginPassword::kResultCancel);
}

TEST(VisitorDialog, ModesChangeTextsAndPicture)
{
    TFrmAddLoginPassword dialog;
    dialog.SetEditMode(true);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Edit visitor");
    EXPECT_TRUE(dialog.lb_message->text().startsWith("Edit visitor account"));
    // The dialog is not shown in this test, so isVisible() would be false for both pictures;
    // isHidden() tells which one was switched off.
    EXPECT_FALSE(dialog.Image321->isHidden());
    EXPECT_TRUE(dialog.Image1->isHidden());
    // Switching back proves that both modes set title, message and pictures in full, as the dialog
    // object is reused for adding and editing.
    dialog.SetEditMode(false);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Add visitor");
    EXPECT_TRUE(dialog.lb_message->text().endsWith(
        "Only listed people will have the access to the web album."));
    EXPECT_TRUE(dialog.Image321->isHidden());
    EXPECT_FALSE(dialog.Image1->isHidden());
}

} // namespace
