// The options dialog on the real option data: what OK, Cancel and Reset do to the application's
// options, adding and deleting saved targets, the tree's popup, a language change while the
// dialog is open, and the option frames writing their nodes.
#include "F_Options.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LocaliserSupport.h"
#include "TKivoSpinEditf.h"
#include "U_AlbarixData.h"
#include "U_KivoWAO_FTPServers.h"
#include "U_KivoWAO_ImagePanel.h"
#include "U_KivoWAO_ImportOption.h"
#include "U_KivoWAO_PublishOption.h"
#include "U_KivoWAO_WindowsEditorOption.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_KivoZarn_Options.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"
#include "U_Morb3_StructView.h"
#include "UiTestSupport.h"

namespace {

// The new-server dialog as a user answers it: each showing records the name it shows, then
// types the scripted name into the dialog's own target and answers OK (6) or Cancel (2).
class ScriptedNewServer : public INewServerDialog {
public:
    struct Answer {
        int result;
        std::string name; // typed before answering; empty: left as shown
    };
    // Answers are used up from the front, one for each showing. Assigning a new list replaces what
    // is left of the old one.
    std::deque<Answer> answers;
    // The name is recorded before the scripted one is typed, so entry 1 tells what the second
    // showing started with.
    std::vector<std::string> shown;

    // The object registers itself as the new-server dialog for as long as it lives, and the
    // destructor takes the registration back so that no pointer to a dead object stays behind.
    ScriptedNewServer() { optionframes::SetNewServerDialog(this); }
    ~ScriptedNewServer() override { optionframes::SetNewServerDialog(nullptr); }

    void SetServer(const TKivo_Server& server) override { own->AssignParameters(server); }
    TKivo_Server& Server() override { return *own; }
    int ShowModal() override
    {
        shown.push_back(own->Name());
        // A showing that was not scripted fails the test but still answers Cancel, so code that
        // keeps asking until it gets a usable name comes to an end instead of looping.
        if (answers.empty()) {
            ADD_FAILURE() << "the new-server dialog was not expected";
            return 2;
        }
        // The answer is copied, since a reference to the front would be invalid after pop_front.
        const Answer answer = answers.front();
        answers.pop_front();
        if (!answer.name.empty())
            own->SetName(answer.name);
        return answer.result;
    }

private:
    // The target lives as long as this object, so a typed name can be read through Server() after
    // ShowModal has returned.
    std::unique_ptr<TKivo_Server> own = New<TKivo_Server>();
};

// The kind goes straight into the server type: 0 is the FTP target used by the fixture, and -1 is
// what the local folder button gives.
std::unique_ptr<TKivo_Server> Target(const std::string& name, int kind)
{
    std::unique_ptr<TKivo_Server> target = New<TKivo_Server>();
    target->SetName(name);
    target->SetServerType(kind);
    return target;
}

// A refused Add is reported here, but ASSERT leaves only this function and the calling test goes
// on.
void AddTarget(TAlbarixData& data, const std::string& name, int kind = 0)
{
    std::unique_ptr<TKivo_Node> node = Target(name, kind);
    ASSERT_TRUE(data.FTPServers()->Add(node));
}

// The names come in the order of the children, so the tests that compare them also check that a
// new target is put at the end.
std::vector<std::string> TargetNames(const TAlbarixData& data)
{
    std::vector<std::string> names;
    for (int i = 0; i < data.FTPServers()->GetChildCount(); ++i)
        names.push_back(data.FTPServers()->GetChild(i)->Name());
    return names;
}

// The texts of the tree's entries, depth first, indented by two spaces a level.
std::vector<std::string> TreeTexts(const T_Morb3_StructView& tree)
{
    std::vector<std::string> texts;
    // The lambda is held in a std::function so that it can call itself for the children of an
    // entry. An entry at depth 2 gets four spaces before its text.
    const std::function<void(const QModelIndex&, int)> walk
        = [&](const QModelIndex& parent, int depth) {
              const QAbstractItemModel* model = tree.model();
              for (int row = 0; row < model->rowCount(parent); ++row) {
                  const QModelIndex entry = model->index(row, 0, parent);
                  texts.push_back(std::string(std::size_t(depth) * 2, ' ')
                      + entry.data(Qt::DisplayRole).toString().toStdString());
                  walk(entry, depth + 1);
              }
          };
    walk(QModelIndex(), 0);
    return texts;
}

// A dialog with its frames; the application's options start at their defaults with one saved
// FTP target "Home".
class OptionsDialog : public ::testing::Test {
protected:
    // The application's options are shared by all tests in the process, so they are set back to
    // defaults before "Home" is added; otherwise the expected values, such as 4 connections, would
    // depend on which test ran before.
    void SetUp() override
    {
        const TAlbarixData defaults;
        AlbarixData()->Assign(defaults);
        AddTarget(*AlbarixData(), "Home");
        dialog.AppEventActivate(nullptr);
    }
    // The defaults are restored for tests outside this fixture too, since the shared options
    // outlive the dialog.
    void TearDown() override
    {
        const TAlbarixData defaults;
        AlbarixData()->Assign(defaults);
    }

    // Opens the dialog at `index`, runs `act` on it while it is shown, then presses OK or
    // Cancel; the dialog's answer.
    int Open(uitest::ScriptedPrompter& script, const std::function<void(TFrmOptions&)>& act,
        bool ok, int index = -1)
    {
        // The handler is only registered here and runs inside ShowModal below. It calls the
        // button's handler after `act`, and the result it returns becomes the dialog's answer. An
        // ASSERT that fails in `act` leaves only `act`, so the dialog is still closed with OK or
        // Cancel.
        script.ExpectDialog("FrmOptions", [&](QDialog& shown) {
            auto& options = dynamic_cast<TFrmOptions&>(shown);
            act(options);
            (ok ? options.bt_OKClick() : options.bt_CancelClick());
            return shown.result();
        });
        // The default index of -1 opens the dialog without a preselected node.
        return dialog.ShowModal(index);
    }

    // Selects the tree entry of a node of the copy, as a click does (binding it).
    void Select(TFrmOptions& options, TKivo_Node* node)
    {
        // The node has to come from options.Data(), because the tree shows the dialog's copy and
        // not the application's own nodes.
        const QModelIndex entry = options.Tree()->Get(node);
        ASSERT_TRUE(entry.isValid());
        // Changing the current entry is what brings up the node's frame, so tests that use a
        // frame's controls select the node first.
        options.Tree()->setCurrentIndex(entry);
    }

    // This is declared before the dialog, so it is registered before the dialog is built and is
    // still there while the dialog is destroyed.
    ScriptedNewServer newServer;
    TFrmOptions dialog;
};

} // namespace

TEST_F(OptionsDialog, CancelKeepsTheApplicationsOptionsAndTheNextOpeningShowsThem)
{
    uitest::ScriptedPrompter script;
    EXPECT_EQ(Open(
                  script,
                  [&](TFrmOptions& options) {
                      // The two pointers must differ: if the dialog worked on the application's
                      // own node, an edit would take effect at once and Cancel could not undo it.
                      EXPECT_NE(options.Data().PublishOption(), AlbarixData()->PublishOption());
                      options.Data().PublishOption()->SetConnections(7);
                      options.Data().ImportOption()->SetSubtitleFromFileName(true);
                  },
                  false),
        TFrmOptions::kResultCancel);
    // The 7 set in the dialog is dropped and the default of 4 still stands.
    EXPECT_EQ(AlbarixData()->PublishOption()->GetConnections(), 4);
    EXPECT_FALSE(AlbarixData()->ImportOption()->GetSubtitleFromFileName());

    Open(
        script,
        [&](TFrmOptions& options) {
            // The same dialog object is opened again, so a 7 here would mean that the cancelled
            // copy had been kept instead of being taken anew from the application's options.
            EXPECT_EQ(options.Data().PublishOption()->GetConnections(), 4);
            options.Data().PublishOption()->SetConnections(2);
        },
        true);
    EXPECT_EQ(AlbarixData()->PublishOption()->GetConnections(), 2);
    // OK brings the whole copy back, so the saved target has to survive a change made to another
    // option.
    EXPECT_EQ(TargetNames(*AlbarixData()), std::vector<std::string> { "Home" });
}

TEST_F(OptionsDialog, ResetGivesDefaultsOnlyWhenOKFollows)
{
    // These values all differ from the defaults, so a reset that leaves one of them alone shows up
    // below.
    AlbarixData()->PublishOption()->SetConnections(6);
    AlbarixData()->WindowsEditorOption()->SetBigIcons(true);
    AlbarixData()->Options()->SetDisplayName("Optionen");
    uitest::ScriptedPrompter script;
    // Cancel has to come first: it leaves the 6 connections, the big icons and "Home" in place for
    // the second round, while OK overwrites them.
    for (const bool ok : { false, true }) {
        SCOPED_TRACE(ok ? "Reset, then OK" : "Reset, then Cancel");
        Open(
            script,
            [&](TFrmOptions& options) {
                options.bt_resetClick();
                // A fresh option data has no display names: the tree shows the node names.
                const std::vector<std::string> texts = TreeTexts(*options.Tree());
                // front() on an empty vector is undefined, so the check stops `act` before it is
                // reached.
                ASSERT_FALSE(texts.empty());
                // The application's node was renamed to "Optionen" above, so seeing "Options"
                // shows that the tree was rebuilt from the fresh data.
                EXPECT_EQ(texts.front(), "Options");
                // The seven entries are the "Options" root and the option nodes below it. "Home"
                // would make an eighth, so the count also shows that the saved target is gone from
                // the tree.
                EXPECT_EQ(texts.size(), 7u);
                // The frame shown before the reset belonged to a node of the replaced data, so
                // none may stay visible.
                EXPECT_EQ(
                    options.Panel()->Frame() == nullptr || options.Panel()->Frame()->isHidden(),
                    true);
            },
            ok);
        if (!ok) {
            EXPECT_EQ(AlbarixData()->PublishOption()->GetConnections(), 6);
            EXPECT_TRUE(AlbarixData()->WindowsEditorOption()->GetBigIcons());
            EXPECT_EQ(TargetNames(*AlbarixData()), std::vector<std::string> { "Home" });
        }
    }
    const TAlbarixData defaults;
    // The expected value is read from a fresh object, so this check holds when the default
    // changes.
    EXPECT_EQ(AlbarixData()->PublishOption()->GetConnections(),
        defaults.PublishOption()->GetConnections());
    EXPECT_FALSE(AlbarixData()->WindowsEditorOption()->GetBigIcons());
    // Defaults hold no saved targets, so a confirmed reset removes "Home" as well.
    EXPECT_TRUE(TargetNames(*AlbarixData()).empty());
    EXPECT_EQ(AlbarixData()->Options()->DisplayName(), "");
}

// Target names are compared with only the letters a to z upper-cased.
TEST(SavedTargetNames, OnlyAsciiLettersIgnoreCase)
{
    // In UTF-8 the two accented letters are C3 89 and C3 A9. They differ in a byte outside a to z,
    // so they count as different names. The last pair shows that a trailing space is not trimmed.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        { "ftp", "FTP", true },
        { "My Server 2", "my server 2", true },
        { "\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", false }, // "Été" and "été"
        { "\xc3\x89", "\xc3\xa9", false }, // "É" and "é"
        { "home", "home ", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(optionframes::SameServerName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// A duplicate name is refused with a warning and the dialog is shown again with what the user
// typed; a new name is added; a cancelled dialog adds nothing; and the target is dropped when
// the options dialog is cancelled.
TEST_F(OptionsDialog, AddingATargetAsksAgainForADuplicateName)
{
    uitest::ScriptedPrompter script;
    // The first answer clashes with "Home" apart from case. The second types nothing, so "HOME" is
    // still there and is refused again. The third is new and ends the asking.
    newServer.answers = { { 6, "HOME" }, { 6, "" }, { 6, "H\xc3\xb4me" } };
    Open(
        script,
        [&](TFrmOptions& options) {
            // One warning is expected for each of the two refused answers. They have to be
            // scripted before AddServer, which shows them before it returns.
            script.ExpectMessage(
                "A server with that name already exists. Please use a different name.",
                platform::IDOK);
            script.ExpectMessage("already exists", platform::IDOK);
            options.AddServer(0);
            EXPECT_EQ(
                TargetNames(options.Data()), (std::vector<std::string> { "Home", "H\xc3\xb4me" }));
            // The new entry is in the tree, below "FTP servers".
            const QModelIndex entry = options.Tree()->Get(options.Data().FTPServers()->GetChild(1));
            // Adding to the data is not enough: the tree has to get an entry for the new target
            // without being reopened.
            EXPECT_TRUE(entry.isValid());
            EXPECT_EQ(options.Tree()->GetNode(entry.parent()), options.Data().FTPServers());
            // Cancelled: nothing added.
            newServer.answers = { { 2, "Other" } };
            // The frame is bound to the list directly here, without selecting it in the tree, so
            // that AddServer has a list to work on.
            options.ServersFrame()->SetNode(options.Data().FTPServers());
            options.ServersFrame()->AddServer(-1);
            // The two are "Home" and the target added above; the cancelled "Other" is not among
            // them.
            EXPECT_EQ(options.Data().FTPServers()->GetChildCount(), 2);
        },
        false);
    EXPECT_EQ(newServer.shown[1], "HOME"); // shown again with what the user typed
    // The new target was only in the dialog's copy, and this opening ends with Cancel.
    EXPECT_EQ(TargetNames(*AlbarixData()), std::vector<std::string> { "Home" });
}

TEST_F(OptionsDialog, TheFrameAddsTargetsOfItsKindToItsList)
{
    uitest::ScriptedPrompter script;
    newServer.answers = { { 6, "Folder" } };
    Open(
        script,
        [&](TFrmOptions& options) {
            // Selecting the list node is what shows the servers frame, whose button is used next.
            Select(options, options.Data().FTPServers());
            ASSERT_EQ(options.Panel()->Frame(), options.ServersFrame());
            // The click shows the new-server dialog and returns after the scripted answer, so the
            // new child can be checked right away.
            options.ServersFrame()->bt_localfolder->click();
            ASSERT_EQ(options.Data().FTPServers()->GetChildCount(), 2);
            auto* added = dynamic_cast<TKivo_Server*>(options.Data().FTPServers()->GetChild(1));
            ASSERT_NE(added, nullptr);
            // The type comes from the button that was clicked; the scripted answer sets only the
            // name.
            EXPECT_EQ(added->ServerType(), -1);
            // The target was added by the frame and not by the dialog, yet the dialog's tree has
            // to show it too.
            EXPECT_TRUE(options.Tree()->Get(added).isValid());
        },
        true);
    EXPECT_EQ(TargetNames(*AlbarixData()), (std::vector<std::string> { "Home", "Folder" }));
}

TEST_F(OptionsDialog, DeleteIsOfferedForATargetOnlyAndLeavesNoFrame)
{
    uitest::ScriptedPrompter script;
    Open(
        script,
        [&](TFrmOptions& options) {
            Select(options, options.Data().FTPServers());
            ASSERT_EQ(options.TreePopup(), options.ServerPopup());
            // The popup's handler is called directly, since it decides whether Delete is visible
            // and no menu is opened here. The list and its targets share one popup, so this has to
            // be worked out again for each selection.
            options.pm_serverPopup();
            EXPECT_FALSE(options.DeleteItem()->isVisible());

            TKivo_Node* home = options.Data().FTPServers()->GetChild(0);
            Select(options, home);
            ASSERT_EQ(options.TreePopup(), options.ServerPopup());
            options.pm_serverPopup();
            EXPECT_TRUE(options.DeleteItem()->isVisible());

            Select(options, options.Data().PublishOption());
            // Other options have no popup at all.
            EXPECT_EQ(options.TreePopup(), nullptr);

            // The publish option was selected just before, so the target has to be the current
            // entry again when Delete is triggered.
            Select(options, home);
            options.DeleteItem()->trigger();
            EXPECT_EQ(options.Data().FTPServers()->GetChildCount(), 0);
            EXPECT_FALSE(options.Tree()->Get(home).isValid());
            TKivoW_AttributeFrame* shown = options.Panel()->Frame();
            // A frame still visible here would be bound to the node that was just deleted.
            EXPECT_TRUE(shown == nullptr || shown->isHidden());
        },
        true);
    EXPECT_TRUE(TargetNames(*AlbarixData()).empty());
}

TEST_F(OptionsDialog, AnIndexShowsThatNodesFrame)
{
    // The preorder index of the publish option in the application's tree is its index in the
    // copy too.
    int index = 0;
    while (AlbarixData()->Data()->Getn(index) != AlbarixData()->PublishOption()) {
        // Getn gives null past the last node, so the search stops with a failure instead of
        // running on when the option is not in the tree.
        ASSERT_NE(AlbarixData()->Data()->Getn(index), nullptr);
        ++index;
    }
    uitest::ScriptedPrompter script;
    Open(
        script,
        [&](TFrmOptions& options) {
            TKivoW_AttributeFrame* shown = options.Panel()->Frame();
            ASSERT_EQ(shown, options.PublishFrame());
            EXPECT_FALSE(shown->isHidden());
            // The index was found in the application's tree, but the frame must be bound to the
            // node at that place in the copy, or its edits would bypass OK and Cancel.
            EXPECT_EQ(shown->Node(), options.Data().PublishOption());
        },
        false, index);
    // Without an index no frame is shown.
    Open(
        script,
        [&](TFrmOptions& options) {
            TKivoW_AttributeFrame* shown = options.Panel()->Frame();
            EXPECT_TRUE(shown == nullptr || shown->isHidden());
        },
        false);
}

// A language change re-reads the application's options (the new display names come with them,
// unconfirmed edits go) and keeps the selected position in the tree.
TEST_F(OptionsDialog, LocaliseMeRereadsTheOptionsAndKeepsThePosition)
{
    uitest::ScriptedPrompter script;
    Open(
        script,
        [&](TFrmOptions& options) {
            Select(options, options.Data().PublishOption());
            // Only the row number is kept, because a model index taken now may no longer be valid
            // once the tree has been rebuilt.
            const int row = options.Tree()->currentIndex().row();
            // This edit goes into the copy and the new name below goes into the application's
            // options. After the re-read the first must be gone (4, not 8) and the second must be
            // shown.
            options.Data().PublishOption()->SetConnections(8);
            AlbarixData()->PublishOption()->SetDisplayName("Publication");
            options.LocaliseMe();
            EXPECT_EQ(options.Data().PublishOption()->GetConnections(), 4);
            const QModelIndex current = options.Tree()->currentIndex();
            EXPECT_EQ(current.row(), row);
            // The row alone could match by chance, so the entry is also checked to stand for the
            // publish option of the re-read data.
            EXPECT_EQ(options.Tree()->GetNode(current), options.Data().PublishOption());
            EXPECT_EQ(current.data(Qt::DisplayRole).toString().toStdString(), "Publication");
            ASSERT_EQ(options.Panel()->Frame(), options.PublishFrame());
            // A frame still bound to the old node would write to data that the dialog no longer
            // uses.
            EXPECT_EQ(options.PublishFrame()->Node(), options.Data().PublishOption());
        },
        false);
}

TEST_F(OptionsDialog, FramesWriteTheirNodesThroughTheSetters)
{
    uitest::ScriptedPrompter script;
    Open(
        script,
        [&](TFrmOptions& options) {
            TAlbarixData& copy = options.Data();
            Select(options, copy.PublishOption());
            TKivoWAO_PublishOptions& publish = *options.PublishFrame();
            EXPECT_EQ(publish.se_connections->value(), 4);
            // The number of connections is held to 1 to 8: 0 ends up as 1 here, and 12 below ends
            // up as 8.
            publish.se_connections->setValue(0);
            EXPECT_EQ(copy.PublishOption()->GetConnections(), 1);
            publish.se_connections->setValue(12);
            EXPECT_EQ(copy.PublishOption()->GetConnections(), 8);
            // A click toggles the box, which is on by default, so the option is off afterwards.
            publish.cb_sendmail->click();
            EXPECT_FALSE(copy.PublishOption()->GetSendEmail());

            Select(options, copy.ImportOption());
            options.ImportFrame()->rb_filename->click();
            EXPECT_TRUE(copy.ImportOption()->GetSubtitleFromFileName());

            Select(options, copy.WindowsEditorOption());
            TKivoWAO_WindowsEditorOption& window = *options.WindowFrame();
            window.cb_export->click();
            EXPECT_FALSE(copy.WindowsEditorOption()->GetExportWindow());
            // The two icon sizes exclude each other. Choosing very big leaves big off, and
            // choosing big next has to clear very big in the node as well.
            window.cb_verybigicon->click();
            EXPECT_TRUE(copy.WindowsEditorOption()->GetVeryBigIcons());
            EXPECT_FALSE(copy.WindowsEditorOption()->GetBigIcons());
            window.cb_bigicon->click();
            EXPECT_TRUE(copy.WindowsEditorOption()->GetBigIcons());
            EXPECT_FALSE(copy.WindowsEditorOption()->GetVeryBigIcons());

            Select(options, copy.ImagePanel());
            const TKivoWAO_ImagePanel& image = *options.ImageFrame();
            // Set 1 of the controls belongs to the focused border, and the text beside it follows
            // the value at once: 7 gives "7 pixels", and 1 in set 0 gives "1 pixel".
            image.Controls(1).width->setValue(7);
            EXPECT_EQ(copy.ImagePanel()->GetFocusedBorderWidth(), 7.0);
            EXPECT_EQ(image.Controls(1).size->text().toStdString(), "7 pixels");
            image.Controls(0).width->setValue(1);
            EXPECT_EQ(image.Controls(0).size->text().toStdString(), "1 pixel");
        },
        true);
    // After OK the application holds the limited value 8, not the 12 that was entered.
    EXPECT_EQ(AlbarixData()->PublishOption()->GetConnections(), 8);
    EXPECT_TRUE(AlbarixData()->ImportOption()->GetSubtitleFromFileName());
    EXPECT_EQ(AlbarixData()->ImagePanel()->GetFocusedBorderWidth(), 7.0);
}

TEST(ImagePanelFrame, PixelTextIsSingularOnlyForOne)
{
    // Zero takes the plural too, so the values on both sides of 1 are checked.
    for (const int value : { 0, 1, 2, 10 })
        EXPECT_EQ(TKivoWAO_ImagePanel::PixelText(value),
            std::to_string(value) + (value == 1 ? " pixel" : " pixels"));
}
