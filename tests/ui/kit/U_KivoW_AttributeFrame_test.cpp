// The editor frames on the real managed engine: which frame a panel shows, how events reach
// the frames, what a control change does to the history, the shared texts put on frames and
// dialogs, and the template chooser with its preview popup.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

#include "F_TemplatePreview.h"
#include "LocaliserSupport.h"
#include "SampleFrames.h"
#include "TestSupport.h"
#include "U_AlbarixEngine.h"
#include "U_Bitmap32.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_ManagedEngine.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Project.h"
#include "UiTestSupport.h"

namespace {

using uitest::AlbumFrame;
using uitest::NoNodeFrame;
using uitest::SlideShowFrame;

// One recorded call of the panel's update handler. The pointers are borrowed and tests compare
// them by address, so a null node or parent is a valid record.
struct UpdateCall {
    QWidget* sender;
    TKivo_Node* parent;
    TKivo_Node* node;
};

// A project bound in a managed engine, holding an album and a slide show in its clip, and a
// panel with the slide-show frame registered before the album frame.
class Frames : public ::testing::Test {
protected:
    // The order matters: the engine and the handler are in place before the frames are registered,
    // and the history is emptied after the sample nodes are added. A fatal failure here makes
    // googletest skip the test body, so tests can use the pointers without checking that binding
    // worked.
    void SetUp() override
    {
        group = uitest::BindProjectWithClip(kivo, project);
        ASSERT_NE(group, nullptr);
        album = Add<TKivo_Album>("Paris");
        slideShow = Add<TKivo_SlideShow>("Rome");
        // Tests compare the history with zero or expect nothing left to undo, so whatever adding
        // the two nodes recorded must go first.
        kivo.CommandManager()->Clear();
        panel.resize(300, 400);
        panel.SetEngine(&kivo);
        panel.SetOnUpdateNode([this](QWidget* sender, TKivo_Node* parent, TKivo_Node* node) {
            updates.push_back({ sender, parent, node });
        });
        // The slide-show frame gets index 0 and the album frame index 1. Both the first-wins rule
        // and the calls of Bind with a number depend on this order.
        slideFrame = new SlideShowFrame("TKivoWA_SlideShow");
        albumFrame = new AlbumFrame("TKivoWA_Album");
        panel.check(slideFrame);
        panel.check(albumFrame);
        panel.show();
    }

    // Makes a named node and hands it to the clip's group. Returns a borrowed pointer, or null
    // when the group refuses the node.
    template <class T> T* Add(const char* name)
    {
        std::unique_ptr<TKivo_Node> node = New<T>();
        node->SetName(name);
        // Taken before the call of Add, which receives the owning pointer by reference and may
        // leave it empty.
        T* raw = static_cast<T*>(node.get());
        return group->Add(node) ? raw : nullptr;
    }
    int HistorySize() const { return kivo.CommandManager()->Size(); }

    TKivo_AlbarixEngine kivo; // the program's engine: managed, keeping Modified in the project
    TKivo_Project* project = nullptr;
    TKivo_Node* group = nullptr;
    TKivo_Album* album = nullptr;
    TKivo_SlideShow* slideShow = nullptr;
    // Declared after the engine, so it is destroyed first, while the engine it was given still
    // exists.
    TKivoWAPanel panel;
    SlideShowFrame* slideFrame = nullptr;
    AlbumFrame* albumFrame = nullptr;
    // Grows with each update the panel reports; tests clear it just before the action they
    // measure, because binding a node reports updates too.
    std::vector<UpdateCall> updates;
};

TEST_F(Frames, RegistrationOrderDecidesWhichFrameShowsANode)
{
    panel.Bind(slideShow);
    EXPECT_EQ(panel.Frame(), slideFrame);
    EXPECT_FALSE(slideFrame->isHidden());
    EXPECT_TRUE(albumFrame->isHidden());
    // The shown frame fills the panel, whose size was set to 300 by 400 in SetUp.
    EXPECT_EQ(slideFrame->geometry(), QRect(0, 0, 300, 400));
    EXPECT_EQ(slideFrame->enters, 1);

    panel.Bind(album);
    EXPECT_EQ(panel.Frame(), albumFrame);
    EXPECT_TRUE(slideFrame->isHidden());
    EXPECT_EQ(slideFrame->leaves, 1);
    EXPECT_EQ(albumFrame->FNode, album);
    // The album frame, registered second, would also take the slide show: the first wins.
    EXPECT_TRUE(albumFrame->accept(slideShow));
}

// Neither frame accepts the group, so both are hidden and no update is raised. The album frame
// still keeps its node, which is why a later refresh of the panel reports the album and not the
// group that was bound last.
TEST_F(Frames, ANodeNoFrameAcceptsHidesTheFrameYetRefreshReachesItsOldNode)
{
    panel.Bind(album);
    updates.clear();
    panel.Bind(group);
    EXPECT_TRUE(albumFrame->isHidden());
    EXPECT_TRUE(slideFrame->isHidden());
    EXPECT_EQ(albumFrame->leaves, 1);
    EXPECT_TRUE(updates.empty());
    panel.refresh();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].node, album);
    EXPECT_EQ(updates[0].parent, group);
    // The handler is given the panel as sender, not the frame that holds the node.
    EXPECT_EQ(updates[0].sender, &panel);
}

// Binding by index picks a frame without asking whether it accepts a node. Here the indexes are 0
// for the slide show, 1 for the album and 2 for the frame added in this test.
TEST_F(Frames, BindByIndexKeepsTheFramesOldNode)
{
    auto* preview = new NoNodeFrame;
    panel.check(preview);
    panel.Bind(album);
    updates.clear();
    panel.Bind(1); // the album frame, shown with no node
    EXPECT_EQ(albumFrame->FNode, album);
    // The album frame was on show already, so showing it again by index counts neither as leaving
    // nor as entering.
    EXPECT_EQ(albumFrame->leaves, 0);
    EXPECT_EQ(albumFrame->enters, 1);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().node, album);

    updates.clear();
    panel.Bind(2); // a frame that accepts nothing and has no node yet
    EXPECT_TRUE(albumFrame->isHidden());
    EXPECT_FALSE(preview->isHidden());
    ASSERT_EQ(updates.size(), 2u); // refreshed by SetNode(nil), then by the panel
    EXPECT_EQ(updates[1].node, nullptr);
    EXPECT_EQ(updates[1].parent, nullptr);

    panel.Bind(7); // no such frame: the one shown goes, none comes
    EXPECT_TRUE(preview->isHidden());
}

// One frame is registered before the engine and the handler are set, the other after. Both must
// end up with the same engine and handler, whichever came first.
TEST_F(Frames, EngineAndEventsSetBeforeOrAfterRegistrationReachEveryFrame)
{
    TKivoWAPanel fresh;
    auto* early = new AlbumFrame("TKivoWA_Album");
    fresh.check(early);
    int refreshed = 0;
    fresh.SetEngine(&kivo);
    fresh.SetOnRefreshNode([&](QWidget*, TKivo_Node*) { ++refreshed; });
    auto* late = new SlideShowFrame("TKivoWA_SlideShow");
    fresh.check(late);
    for (TKivoW_AttributeFrame* frame :
        { static_cast<TKivoW_AttributeFrame*>(early), static_cast<TKivoW_AttributeFrame*>(late) }) {
        EXPECT_EQ(frame->Engine(), &kivo);
        EXPECT_TRUE(bool(frame->OnRefreshNode));
        // No update handler was given to this panel, so the frames must not have one either.
        EXPECT_FALSE(bool(frame->OnUpdateNode));
    }
    // Without a bound project a frame's refresh raises OnRefreshNode.
    TKivo_ManagedEngine unbound;
    // With the project's engine the refresh would raise the update event instead, so an engine
    // without a project is needed to see this one.
    fresh.SetEngine(&unbound);
    fresh.Bind(album); // refreshed by SetNode, then by the panel
    EXPECT_EQ(refreshed, 2);
    // Without an engine it raises nothing.
    fresh.SetEngine(nullptr);
    // The count must stay at 2. Taking the engine away also matters for the end of the test: the
    // unbound engine is declared after the panel and is destroyed before it.
    fresh.refresh();
    EXPECT_EQ(refreshed, 2);
}

// Each case drives one control and expects one new history entry, the modified flag and an update,
// then checks undo and redo. The cases share one album, and redo leaves each change in place for
// the next case.
TEST_F(Frames, AControlChangeIsOneFieldEditAndLoadingWritesNothing)
{
    // These starting values differ from what the cases set. A check box that was already checked
    // would emit no signal, and the case would test nothing.
    album->SetFrameWidth(3);
    album->SetEnableRigthClickOpen(false);
    panel.Bind(album);
    EXPECT_EQ(HistorySize(), 0); // loading the controls wrote nothing back
    EXPECT_EQ(albumFrame->se_framewidth->value(), 3);

    struct Case {
        const char* what;
        std::function<void(AlbumFrame&)> act;
        std::function<bool(TKivo_Album&)> changed;
    } const cases[] = {
        { "title",
            [](AlbumFrame& f) {
                // Setting the text from code does not finish an edit, so the signal that a user
                // raises by leaving the field is emitted by hand.
                f.ed_title->setText("Louvre");
                emit f.ed_title->editingFinished();
            },
            [](TKivo_Album& a) { return a.Title() == "Louvre"; } },
        { "check box", [](AlbumFrame& f) { f.cb_enableclickopen->setChecked(true); },
            [](TKivo_Album& a) { return a.EnableRigthClickOpen(); } },
        { "spin edit rounds halves to even", [](AlbumFrame& f) { f.se_framewidth->setValue(4.5); },
            [](TKivo_Album& a) { return a.FrameWidth() == 4; } },
        { "spin edit as a number", [](AlbumFrame& f) { f.se_duration->setValue(2.5); },
            [](TKivo_Album& a) { return a.PhotoDuration() == 2.5; } },
        { "combo box index", [](AlbumFrame& f) { f.cb_navigationposition->setCurrentIndex(3); },
            [](TKivo_Album& a) { return a.NavPosition() == 3; } },
        { "colour, alpha written as 255",
            [](AlbumFrame& f) { f.bt_textcolor->Choose(QColor(10, 20, 30, 40)); },
            [](TKivo_Album& a) {
                // The chosen colour has alpha 40, but the album must hold 255: red, green and blue
                // are taken over and the alpha is not.
                const TColor4b c = a.TextColor();
                return c.r == 10 && c.g == 20 && c.b == 30 && c.a == 255;
            } },
    };
    for (const Case& c : cases) {
        const int before = HistorySize();
        updates.clear();
        // Cleared for each case, so that a set flag can come only from this change and not from
        // the one before.
        kivo.SetModified(false);
        c.act(*albumFrame);
        EXPECT_TRUE(c.changed(*album)) << c.what;
        EXPECT_EQ(HistorySize(), before + 1) << c.what;
        EXPECT_TRUE(kivo.Modified()) << c.what;
        EXPECT_FALSE(updates.empty()) << c.what;
        ASSERT_TRUE(kivo.undo()) << c.what;
        // Also proves that the case was not already fulfilled before its edit, which would make
        // the first check worthless.
        EXPECT_FALSE(c.changed(*album)) << c.what;
        ASSERT_TRUE(kivo.redo()) << c.what;
        EXPECT_TRUE(c.changed(*album)) << c.what;
    }
}

// Setting the picture size changes two fields, yet a single undo must bring back both 800 and 600.
TEST_F(Frames, AnAutoBracketedActionIsOneUndoStep)
{
    panel.Bind(album);
    // Written straight to the node, past the engine, so these starting values add nothing to the
    // history. The last check, that nothing is left to undo, relies on it.
    album->SetMaxImageWidth(800);
    album->SetMaxImageHeight(600);
    albumFrame->SetPictureSize(1024, 768);
    EXPECT_EQ(album->MaxImageWidth(), 1024);
    EXPECT_EQ(album->MaxImageHeight(), 768);
    // The bracket must be closed again, or later edits would join the same undo step.
    EXPECT_FALSE(kivo.Auto());
    ASSERT_TRUE(kivo.undo());
    EXPECT_EQ(album->MaxImageWidth(), 800);
    EXPECT_EQ(album->MaxImageHeight(), 600);
    EXPECT_FALSE(kivo.CommandManager()->Undoable());
}

TEST_F(Frames, LocaliseFrameTranslatesTheNamesAFrameHas)
{
    components::Application application;
    // The table has no entry for "Notes" or for the right-click text, which are the untranslated
    // cases below. The security text is split in two because a hex escape takes in all hex digits
    // that follow it, and the "c" of the next syllable is one.
    uitest::StartFrenchLocaliser(application,
        { { { "General", "G\xC3\xA9n\xC3\xA9ral" }, { "Title", "Titre" },
              { "Template", "Mod\xC3\xA8le" }, { "Bottom", "Bas" }, { "Left", "Gauche" },
              { "Right", "Droite" }, { "Top", "Haut" }, { "Login", "Identifiant" },
              { "Password", "Mot de passe" }, { "Add visitor", "Ajouter un visiteur" },
              { "Activate security",
                  "Activer la s\xC3\xA9"
                  "curit\xC3\xA9" } },
            {} });
    panel.Bind(album);
    // Gives the list a selection before it is refilled. Without it, a refill that wrote its lost
    // selection back to the album could go unnoticed.
    album->SetNavPosition(2);
    albumFrame->refresh();
    const int before = HistorySize();

    LocaliseFrame(albumFrame);
    auto* tabs = albumFrame->findChild<QTabWidget*>("JvPageControl1");
    EXPECT_EQ(tabs->tabText(0).toStdString(), "G\xC3\xA9n\xC3\xA9ral");
    EXPECT_EQ(albumFrame->lb_title->text().toStdString(), "Titre");
    EXPECT_EQ(albumFrame->findChild<QLabel*>("lb_template")->text().toStdString(), "Mod\xC3\xA8le");
    EXPECT_EQ(albumFrame->cb_accesscontrol->text().toStdString(),
        "Activer la s\xC3\xA9"
        "curit\xC3\xA9");
    EXPECT_EQ(albumFrame->xi_add->toolTip().toStdString(), "Ajouter un visiteur");
    EXPECT_EQ(albumFrame->lv_accesscontrol->headerItem()->text(0).toStdString(), "Identifiant");
    EXPECT_EQ(albumFrame->lv_accesscontrol->headerItem()->text(1).toStdString(), "Mot de passe");
    EXPECT_EQ(albumFrame->lv_accesscontrol->headerItem()->text(2).toStdString(), "Notes");
    // The navigation list is refilled in its order, with nothing selected and nothing written.
    QStringList positions;
    for (int i = 0; i < albumFrame->cb_navigationposition->count(); ++i)
        positions << albumFrame->cb_navigationposition->itemText(i);
    // The album stores the position as an index, so the order must survive translation: index 2 is
    // "Right" before and "Droite" after.
    EXPECT_EQ(positions, QStringList({ "Bas", "Gauche", "Droite", "Haut" }));
    EXPECT_EQ(albumFrame->cb_navigationposition->currentIndex(), -1);
    EXPECT_EQ(HistorySize(), before);
    EXPECT_EQ(album->NavPosition(), 2);
    albumFrame->refresh();
    EXPECT_EQ(albumFrame->cb_navigationposition->currentIndex(), 2);
    // A text without a translation is put in English; no control gained a property.
    EXPECT_EQ(albumFrame->cb_enableclickopen->text(), "Open picture by right-click");
    // Setting a property that a Qt object does not declare silently adds a dynamic one. An empty
    // list shows that no text was put on a property the control lacks.
    for (QObject* o :
        std::initializer_list<QObject*> { albumFrame->lb_title, albumFrame->cb_enableclickopen,
            albumFrame->cb_navigationposition, albumFrame->cb_accesscontrol,
            albumFrame->lv_accesscontrol, albumFrame->xi_add, tabs, tabs->widget(0) })
        EXPECT_TRUE(o->dynamicPropertyNames().isEmpty()) << o->objectName().toStdString();
}

// The buttons are found by object name, whose letter case differs between the two. "OK" has no
// translation in the table and keeps its text.
TEST(LocaliseFormButtons, TranslatesOkAndCancelOfAnyLetterCase)
{
    components::Application application;
    uitest::StartFrenchLocaliser(application, { { { "Cancel", "Annuler" } }, {} });
    QDialog dialog;
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("BT_OK");
    auto* cancel = new QPushButton("Cancel", &dialog);
    cancel->setObjectName("bt_Cancel");
    LocaliseFormButtons(&dialog);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancel->text(), "Annuler");
}

// Sets texts only through properties the widget has; everything else is passed over.
TEST(SetPublishedText, SetsOnlyPropertiesTheWidgetHas)
{
    // Widgets made with this parent are deleted with it.
    QWidget form;
    auto* label = new QLabel("old", &form);
    label->setObjectName("lb_Name");
    auto* combo = new QComboBox(&form);
    combo->setObjectName("cb_kind");
    combo->addItems({ "a", "b" });
    struct Case {
        const char* component;
        const char* property;
        const char* text;
    } const cases[] = {
        { "LB_NAME", "caption", "new" },
        { "lb_name", "Items", "x" }, // a label has no items
        { "lb_name", "Tag", "x" }, // no such property
        { "lb_missing", "Caption", "x" },
        { "cb_kind", "Items", "one\ntwo\nthree" },
        { "cb_kind", "Caption", "x" }, // a combo box has no caption
        { "", "Caption", "x" },
    };
    // All cases run on the same widgets and are checked once at the end. The wrong cases come
    // after the label became "new", so a stray "x" would show in its text.
    for (const Case& c : cases)
        SetPublishedText(&form, c.component, c.property, c.text);
    EXPECT_EQ(label->text(), "new");
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), "three");
    // The form is included because the case with an empty component name must not fall back to the
    // form itself.
    for (QObject* o : { static_cast<QObject*>(&form), static_cast<QObject*>(label),
             static_cast<QObject*>(combo) })
        EXPECT_TRUE(o->dynamicPropertyNames().isEmpty()) << o->objectName().toStdString();
    // A null form must be accepted quietly; the test passes by returning from this call.
    SetPublishedText(nullptr, "lb_name", "Caption", "x");
}

// ---------------------------------------------------------------------------------------------
// Template chooser

struct TemplateSpec {
    const char* name;
    // Becomes the template's path, which is also what an album's stored template path is matched
    // against.
    std::string folder;
    // A chooser lists a template only when this equals the type the chooser was made for.
    int type = 0;
};

// A template list as the engine's scan makes it (each template's picture read from its folder).
std::unique_ptr<TKivo_AlbarixTemplateList> Templates(const std::vector<TemplateSpec>& specs)
{
    auto list = New<TKivo_AlbarixTemplateList>();
    for (const TemplateSpec& spec : specs) {
        std::unique_ptr<TKivo_Node> node = New<TKivo_AlbarixTemplate>();
        auto* t = static_cast<TKivo_AlbarixTemplate*>(node.get());
        t->SetName(spec.name);
        t->SetFileName("template.xml");
        t->SetPathName(spec.folder);
        t->SetTemplateType(spec.type);
        // A fatal assertion is not possible in a function that returns a value, so a refused
        // template is reported and the list is returned without it.
        EXPECT_TRUE(list->Add(node));
    }
    return list;
}

// A template folder with a preview picture of that size.
std::string TemplateFolder(const std::string& name, int width, int height)
{
    const std::string folder = uitest::TestFolder() + "/Template/" + name;
    std::filesystem::create_directories(folder);
    QImage preview(width, height, QImage::Format_RGB32);
    preview.fill(Qt::darkCyan);
    EXPECT_TRUE(preview.save(QString::fromStdString(folder + "/preview.jpg"), "JPG"));
    return folder;
}

// The selection goes by the album's path, then by the name "Default". Falling back to the first
// entry happens only right after the list is set: with Blue and Green the chooser starts on Blue,
// but loading an unknown path then leaves nothing selected.
TEST_F(Frames, TemplateChooserSelectsByPathThenDefaultThenFirst)
{
    const std::vector<TemplateSpec> withDefault
        = { { "Blue", "/t/Blue" }, { "Default", "/t/Default" }, { "Wall", "/t/Wall", 1 } };
    const std::vector<TemplateSpec> noDefault = { { "Blue", "/t/Blue" }, { "Green", "/t/Green" } };
    struct Case {
        const char* what;
        std::vector<TemplateSpec> list;
        int listedType;
        std::string path; // the album's template; "-" for SetTemplates alone
        QString selected; // empty: none
        int entries;
    } const cases[] = {
        { "after SetTemplates: Default", withDefault, 0, "-", "Default", 2 },
        { "after SetTemplates: the first", noDefault, 0, "-", "Blue", 2 },
        { "after SetTemplates: empty", {}, 0, "-", "", 0 },
        // Each chooser lists the templates of its own type only.
        { "slide-show chooser", withDefault, 1, "-", "Wall", 1 },
        { "the album's path", withDefault, 0, "/t/Blue", "Blue", 2 },
        { "unknown path: Default", withDefault, 0, "/t/Gone", "Default", 2 },
        { "unknown path, no Default: none", noDefault, 0, "/t/Gone", "", 2 },
        { "empty list: none", {}, 0, "/t/Blue", "", 0 },
    };
    for (const Case& c : cases) {
        AlbumFrame frame("TKivoWA_Album");
        // Built anew for each case, so no selection carries over from the case before.
        uikit::TemplateChooser chooser(frame, frame, c.listedType);
        chooser.SetTemplates(*Templates(c.list));
        if (c.path != "-")
            chooser.Load(c.path);
        EXPECT_EQ(chooser.cb_template()->count(), c.entries) << c.what;
        EXPECT_EQ(chooser.cb_template()->currentText(), c.selected) << c.what;
        // Tells no selection apart from a selected entry whose text is empty, since both give an
        // empty current text.
        EXPECT_EQ(chooser.cb_template()->currentIndex() < 0, c.selected.isEmpty()) << c.what;
    }
}

TEST_F(Frames, ChoosingATemplateImportsItWithoutUndo)
{
    // A template folder whose file sets a frame width of 9.
    const std::string folder = uitest::TestFolder() + "/Template/Wide";
    std::filesystem::create_directories(folder);
    // This album stays outside the project and serves only to write the template file, under the
    // same file name that Templates gives its entries.
    auto maker = New<TKivo_Album>();
    maker->SetFrameWidth(9);
    ASSERT_TRUE(maker->ExportTemplate(folder + "/template.xml"));

    // The list is a temporary that is gone after this statement, so the chooser cannot rely on it
    // later.
    albumFrame->chooser->SetTemplates(
        *Templates({ { "Default", "/nowhere/Default" }, { "Wide", folder } }));
    panel.Bind(album);
    EXPECT_EQ(albumFrame->chooser->cb_template()->currentText(), "Default");
    kivo.SetModified(false);
    updates.clear();
    albumFrame->chooser->Choose(1);
    EXPECT_EQ(album->FrameWidth(), 9);
    EXPECT_EQ(album->TemplatePath(), folder);
    // The import changes the album and marks the project modified, but leaves no history entry, so
    // undo cannot take it back.
    EXPECT_EQ(HistorySize(), 0);
    EXPECT_TRUE(kivo.Modified());
    EXPECT_FALSE(updates.empty());
    EXPECT_EQ(albumFrame->chooser->cb_template()->currentText(), "Wide");
    EXPECT_EQ(albumFrame->se_framewidth->value(), 9);
}

// The hover handler is called directly with chosen screen points, so the test depends on neither
// the real cursor nor the timer.
TEST_F(Frames, PreviewPopupTakesTheThumbnailsAspectAndEndsAtTheChooser)
{
    TFrmTemplatePreview popup;
    ASSERT_EQ(popup.height(), 127);
    ASSERT_EQ(popup.width(), 169);
    uikit::TemplateChooser& chooser = *albumFrame->chooser;
    chooser.SetPopup(&popup);
    // "Bare" has no preview picture (and sorts first).
    chooser.SetTemplates(
        *Templates({ { "Default", TemplateFolder("Default", 200, 100) }, { "Bare", "/t/Bare" } }));
    ASSERT_EQ(chooser.cb_template()->currentText(), "Default");
    panel.Bind(album);
    // The points below are screen positions, so the panel must be on screen before they are worked
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QComboBox* combo = chooser.cb_template();
    const QPoint onChooser = combo->mapToGlobal(combo->rect().center());

    chooser.HoverTick(onChooser);
    EXPECT_TRUE(popup.isVisible());
    // The height stays 127 and the width follows the picture's 200 by 100: 127 * 200 / 100 = 254.
    EXPECT_EQ(popup.width(), 254);
    // QRect's right edge is the last pixel inside it, so one is added to get the column where the
    // combo box begins.
    EXPECT_EQ(popup.geometry().right() + 1, combo->mapToGlobal(QPoint(0, 0)).x());
    EXPECT_EQ(popup.y(), combo->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_EQ(popup.Bitmap().Width(), 200);
    // "Bare" sorts before "Default", so the displayed template has index 1.
    EXPECT_EQ(chooser.CurrentTemplatedisplayed(), 1);
    EXPECT_NE(QApplication::activeWindow(), &popup); // shown without taking the focus

    // Resting on another control hides it but keeps the picture it holds.
    chooser.HoverTick(albumFrame->lb_title->mapToGlobal(albumFrame->lb_title->rect().center()));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(chooser.CurrentTemplatedisplayed(), 1);
    // Leaving the frame stops the timer.
    chooser.t_templatepreview()->start();
    // Five pixels to the left of the frame's edge, so outside it.
    chooser.HoverTick(albumFrame->mapToGlobal(QPoint(-5, 10)));
    EXPECT_FALSE(chooser.t_templatepreview()->isActive());

    // A template without a picture is listed and chosen, but shows no popup.
    combo->setCurrentIndex(0);
    chooser.HoverTick(onChooser);
    EXPECT_FALSE(popup.isVisible());
}

// The "..." item opens the maker's template page, whose site is a setting; without one the item
// is disabled.
TEST(TemplateChooserPage, OpensTheMakersTemplatePageWhenItsSiteIsSet)
{
    uitest::RecordingOpener opener;
    {
        testsupport::ScopedEnv site("ALBARIX_HOSTING_WEB_URL", "https://maker.example");
        AlbumFrame frame("TKivoWA_Album");
        // Fatal, because triggering a disabled action does nothing and the later check would fail
        // for a less obvious reason.
        ASSERT_TRUE(frame.chooser->TBXItem1()->isEnabled());
        EXPECT_EQ(frame.chooser->TBXItem1()->text(), "...");
        frame.chooser->TBXItem1()->trigger();
    }
    // The opener holds the page address built from the site in the setting, with the page name and
    // query added.
    EXPECT_EQ(opener.Opened(),
        std::vector<std::string> { "https://maker.example/templates.php?from=zarn_app" });
    AlbumFrame unset("TKivoWA_Album");
    EXPECT_FALSE(unset.chooser->TBXItem1()->isEnabled());
}

} // namespace
