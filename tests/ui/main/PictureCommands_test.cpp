// The picture and editing commands over a real engine, structure tree and thumbnail panel:
// adding runs and their undo steps, metadata of added pictures, drops, delete, rotation,
// cancelled and failing runs, runs that arrive while another works, and the clipboard by focus.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DateTime.h"
#include "F_AddPhoto.h"
#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "PictureCommands.h"
#include "PictureCommandsSupport.h"
#include "U_Kivo_CommandManager.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Morb3_StructView.h"
#include "U_TeskMetaData.h"
#include "U_TeskMetaStream.h"

namespace {

using picturetest::PictureFixture;

std::vector<std::string> FileNames(TKivo_Node* album)
{
    std::vector<std::string> names;
    for (int i = 0; i < album->GetChildCount(); ++i)
        names.push_back(album->GetChild(i)->GetName());
    return names;
}

TKivo_PhotoBoxList* Picture(TKivo_Node* album, int index)
{
    return dynamic_cast<TKivo_PhotoBoxList*>(album->GetChild(index));
}

} // namespace

TEST_F(PictureFixture, AddPicturesIsOneUndoStepAddFolderOnePerPicture)
{
    const std::vector<std::string> files = { Jpeg("a.jpg"), Jpeg("b.jpg"), Jpeg("c.jpg") };
    ASSERT_TRUE(commands.AddPictures(files));
    EXPECT_EQ(FileNames(album1), (std::vector<std::string> { "p1", "a.jpg", "b.jpg", "c.jpg" }));
    EXPECT_EQ(Picture(album1, 1)->FileName(), files[0]);
    EXPECT_EQ(Picture(album1, 1)->GetDisplayName(), "a.jpg");
    EXPECT_EQ(Picture(album1, 1)->Ext(), ".jpg");
    EXPECT_EQ(status, "4 photos in album");
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(progress.position, 3);
    commands.Undo();
    EXPECT_EQ(FileNames(album1), (std::vector<std::string> { "p1" }));

    // A folder: three pictures and a text file that no loader takes.
    const std::string folder = Folder("folder");
    for (const char* name : { "x.jpg", "y.jpg", "z.jpg" })
        Jpeg("folder/" + std::string(name));
    std::ofstream(folder + "/notes.txt") << "not a picture";
    progress.maximum = 310;
    ASSERT_TRUE(commands.AddFolder(folder));
    EXPECT_EQ(FileNames(album1), (std::vector<std::string> { "p1", "x.jpg", "y.jpg", "z.jpg" }));
    EXPECT_EQ(progress.position, 310); // the full bar, its designed maximum kept
    for (int undo = 3; undo > 0; --undo) {
        EXPECT_EQ(album1->GetChildCount(), 1 + undo);
        commands.Undo();
    }
    EXPECT_EQ(FileNames(album1), (std::vector<std::string> { "p1" }));
}

// The structure tree lays itself out once at the end of a run, not after each file: what it
// shows must still follow every step of the run, of a drop in the middle, and of each Undo
// and Redo after them, in order.
TEST_F(PictureFixture, TheTreeShowsEachStepOfARunAndOfItsUndo)
{
    tree.show();
    tree.expand(tree.Get(album1));
    tree.expand(tree.Get(album2));
    // The entries the tree has laid out below an album, top to bottom.
    const auto shown = [this](TKivo_Node* album) {
        std::vector<std::string> names;
        const QModelIndex entry = tree.Get(album);
        for (QModelIndex at = tree.indexBelow(entry); at.isValid() && at.parent() == entry;
             at = tree.indexBelow(at)) {
            EXPECT_TRUE(tree.visualRect(at).isValid()) << tree.GetNode(at)->GetName();
            names.push_back(tree.GetNode(at)->GetName());
        }
        return names;
    };
    using Names = std::vector<std::string>;

    const std::string folder = Folder("folder");
    for (const char* name : { "x.jpg", "y.jpg", "z.jpg" })
        Jpeg("folder/" + std::string(name));
    bool frozen = true;
    commands.ProcessMessages = [&] {
        frozen = frozen && !tree.updatesEnabled();
        QApplication::processEvents();
        // Something else leaves the project halfway: the tree takes that in at once.
        if (album1->GetChildCount() == 3 && album2->GetChildCount() == 1) {
            engine.BindNode(q1);
            engine.RemoveNode();
            EXPECT_EQ(shown(album2), Names {});
        }
    };
    ASSERT_TRUE(commands.AddFolder(folder));
    commands.ProcessMessages = [] { QApplication::processEvents(); };
    EXPECT_TRUE(frozen);
    EXPECT_TRUE(tree.updatesEnabled());
    EXPECT_EQ(shown(album1), (Names { "p1", "x.jpg", "y.jpg", "z.jpg" }));

    views.DoBindNode(TViewSender::Window, album1);
    ASSERT_TRUE(commands.DropFiles({ Path("d1.jpg"), Path("d2.jpg") }, 2));
    EXPECT_EQ(shown(album1), (Names { "p1", "x.jpg", "d1.jpg", "d2.jpg", "y.jpg", "z.jpg" }));

    const std::vector<std::pair<Names, Names>> afterUndo = {
        { { "p1", "x.jpg", "y.jpg", "z.jpg" }, {} }, // the drop
        { { "p1", "x.jpg", "y.jpg" }, {} }, // z
        { { "p1", "x.jpg", "y.jpg" }, { "q1" } }, // the removal within the run
        { { "p1", "x.jpg" }, { "q1" } }, // y
    };
    for (const auto& [first, second] : afterUndo) {
        commands.Undo();
        EXPECT_EQ(shown(album1), first);
        EXPECT_EQ(shown(album2), second);
    }
    commands.Redo();
    EXPECT_EQ(shown(album1), (Names { "p1", "x.jpg", "y.jpg" }));
}

TEST_F(PictureFixture, AddedPicturesTakeDateRatingAndSizeFromTheFile)
{
    const std::string dated = Jpeg("dated.jpg");
    ASSERT_EQ(picturetest::Run(
                  "exiftool -q -overwrite_original \"-ModifyDate=2011:07:09 10:20:30\" " + dated),
        0);
    const std::string plain = Jpeg("plain.jpg", 64);
    TTeskMetaData rated;
    rated.Interest = 4;
    const bool attributes = TTeskMetaStream(plain).update(rated);
    // Without an EXIF date the file's creation: its birth where the file system keeps one,
    // else its last write; the status change (the attributes above, a chmod) never counts.
    ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);
    struct stat st { };
    ASSERT_EQ(::stat(plain.c_str(), &st), 0);
    struct statx born { };
    ASSERT_EQ(::statx(AT_FDCWD, plain.c_str(), 0, STATX_BTIME, &born), 0);
    const timespec created = (born.stx_mask & STATX_BTIME) != 0
        ? timespec { time_t(born.stx_btime.tv_sec), long(born.stx_btime.tv_nsec) }
        : st.st_mtim;

    ASSERT_TRUE(commands.AddPictures({ dated, plain, Path("missing.jpg") }));
    TKivo_PhotoBoxList* a = Picture(album1, 1);
    TKivo_PhotoBoxList* b = Picture(album1, 2);
    TKivo_PhotoBoxList* c = Picture(album1, 3);
    EXPECT_DOUBLE_EQ(a->Date(), ExifDateToDateTime("2011:07:09 10:20:30"));
    EXPECT_DOUBLE_EQ(b->Date(), platform::DateTimeFromUnix(created.tv_sec, created.tv_nsec));
    if (attributes) {
        EXPECT_EQ(b->Range(), 4);
    }
    EXPECT_EQ(b->Size(), static_cast<std::int32_t>(st.st_size / 1024));
    EXPECT_GT(b->Size(), 0);
    // A file that is not there keeps the node's defaults, not the previous file's values.
    const auto fresh = New<TKivo_PhotoBoxList>();
    EXPECT_EQ(c->FileName(), Path("missing.jpg"));
    EXPECT_EQ(c->Date(), fresh->Date());
    EXPECT_EQ(c->Range(), fresh->Range());
    EXPECT_EQ(c->Size(), fresh->Size());
}

TEST_F(PictureFixture, DroppedFilesLandAtTheDropInDroppedOrderAsOneStep)
{
    commands.AddPictures({ Jpeg("a.jpg"), Jpeg("b.jpg"), Jpeg("c.jpg") });
    ASSERT_TRUE(commands.DropFiles({ Path("d1.jpg"), Path("d2.jpg"), Path("d3.jpg") }, 2));
    EXPECT_EQ(FileNames(album1),
        (std::vector<std::string> {
            "p1", "a.jpg", "d1.jpg", "d2.jpg", "d3.jpg", "b.jpg", "c.jpg" }));
    ASSERT_TRUE(commands.DropFiles({ Path("e.jpg") }, -1));
    EXPECT_EQ(FileNames(album1).back(), "e.jpg");
    EXPECT_FALSE(engine.Auto());

    commands.Undo(); // the single drop
    commands.Undo(); // the three dropped together
    EXPECT_EQ(FileNames(album1), (std::vector<std::string> { "p1", "a.jpg", "b.jpg", "c.jpg" }));
}

TEST_F(PictureFixture, DeleteLeavesThePublishTargetAlone)
{
    struct Case {
        const char* name;
        bool selectTarget;
        bool bindTarget;
    };
    for (const Case& c :
        { Case { "target selected", true, false }, Case { "target current", false, true } }) {
        SCOPED_TRACE(c.name);
        SelectOnly({ c.selectTarget ? static_cast<TKivo_Node*>(target) : p1 });
        if (c.bindTarget)
            views.DoBindNode(TViewSender::Window, target);
        const int before = album1->GetChildCount();
        commands.DeleteSelection();
        EXPECT_EQ(project->Clip(0), target);
        EXPECT_EQ(album1->GetChildCount(), before);
        views.DoBindNode(TViewSender::Window, album1);
    }
    // Two pictures selected: both go, and one Undo brings both back.
    commands.AddPictures({ Jpeg("a.jpg"), Jpeg("b.jpg") });
    SelectOnly({ Picture(album1, 1), Picture(album1, 2) });
    commands.DeleteSelection();
    EXPECT_EQ(FileNames(album1), (std::vector<std::string> { "p1" }));
    commands.Undo();
    EXPECT_EQ(FileNames(album1), (std::vector<std::string> { "p1", "a.jpg", "b.jpg" }));
}

TEST_F(PictureFixture, RotationIsOneStepAndNeverWraps)
{
    commands.AddPictures({ Jpeg("a.jpg"), Jpeg("b.jpg") });
    TKivo_PhotoBoxList* a = Picture(album1, 1);
    TKivo_PhotoBoxList* b = Picture(album1, 2);
    SelectOnly({ a, b });
    commands.Rotate(-90);
    EXPECT_EQ(a->Rotation(), -90);
    EXPECT_EQ(b->Rotation(), -90);
    commands.Undo();
    EXPECT_EQ(a->Rotation(), 0);
    EXPECT_EQ(b->Rotation(), 0);
    EXPECT_EQ(album1->GetChildCount(), 3); // the adding run is a step of its own
    for (int turn = 0; turn < 3; ++turn)
        commands.Rotate(-90);
    EXPECT_EQ(a->Rotation(), -270);
    commands.Rotate(90);
    EXPECT_EQ(b->Rotation(), -180);
}

// A run that stops early (Cancel, or an exception from a file) keeps what it added as one
// undo step, and the user's next edit is a step of its own.
TEST_F(PictureFixture, ARunStoppedAfterTwoKeepsTwoAsOneStep)
{
    enum class Stop { Cancel, Exception };
    for (Stop stop : { Stop::Cancel, Stop::Exception }) {
        SCOPED_TRACE(stop == Stop::Cancel ? "cancel" : "exception");
        std::vector<std::string> files;
        for (int i = 0; i < 5; ++i)
            files.push_back(Jpeg("f" + std::to_string(i) + ".jpg"));
        int pumped = 0;
        commands.ProcessMessages = [&] {
            // One pump when the window is shown, then one after each file.
            if (++pumped == 3) {
                if (stop == Stop::Cancel)
                    progress.cancelled = true;
                else
                    throw std::runtime_error("the disk went away");
            }
        };
        ASSERT_TRUE(commands.AddPictures(files));
        commands.ProcessMessages = [] {};
        progress.cancelled = false;
        EXPECT_EQ(album1->GetChildCount(), 3);
        EXPECT_FALSE(engine.Auto());
        EXPECT_TRUE(enabled);
        EXPECT_FALSE(progress.shown);

        SelectOnly({ p1 });
        commands.Rotate(-90);
        commands.Undo();
        EXPECT_EQ(p1->Rotation(), 0);
        EXPECT_EQ(album1->GetChildCount(), 3);
        commands.Undo();
        EXPECT_EQ(FileNames(album1), (std::vector<std::string> { "p1" }));
    }
}

// An import or a drop that arrives while a run pumps events waits for that run to end.
TEST_F(PictureFixture, ARunArrivingDuringAnotherWaitsForItsEnd)
{
    const std::string folder = Folder("folder");
    for (const char* name : { "x.jpg", "y.jpg" })
        Jpeg("folder/" + std::string(name));
    bool asked = false;
    commands.ProcessMessages = [&] {
        if (!asked && album1->GetChildCount() == 2) {
            asked = true;
            EXPECT_FALSE(commands.ImportPaths({ Path("h.jpg") }));
            EXPECT_FALSE(commands.DropFiles({ Path("d.jpg") }, 0));
        }
    };
    ASSERT_TRUE(commands.AddFolder(folder));
    EXPECT_TRUE(asked);
    EXPECT_EQ(
        FileNames(album1), (std::vector<std::string> { "d.jpg", "p1", "x.jpg", "y.jpg", "h.jpg" }));
    EXPECT_FALSE(commands.Running());
}

TEST_F(PictureFixture, CopyInATextFieldCopiesItsText)
{
    QWidget frame;
    auto* field = new QLineEdit(QStringLiteral("Summer trip"), &frame);
    field->selectAll();
    EXPECT_EQ(pictures::FocusTargetOf(field, &panel, &tree), pictures::TFocusTarget::TextEdit);
    EXPECT_EQ(pictures::FocusTargetOf(&tree, &panel, &tree), pictures::TFocusTarget::Views);
    EXPECT_EQ(
        pictures::FocusTargetOf(panel.RenderPanel(), &panel, &tree), pictures::TFocusTarget::Views);
    EXPECT_EQ(pictures::FocusTargetOf(&frame, &panel, &tree), pictures::TFocusTarget::Other);
    EXPECT_TRUE(pictures::EditText(field, pictures::TTextEdit::Copy));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Summer trip"));
    EXPECT_FALSE(pictures::EditText(&frame, pictures::TTextEdit::Copy));
    EXPECT_EQ(engine.Selection()->GetChildCount(), 0); // no nodes were copied
}

TEST_F(PictureFixture, CopyAndPasteDuplicateTheSelectedPictures)
{
    SelectOnly({ p1 });
    commands.CopySelection();
    views.DoBindNode(TViewSender::Window, album1);
    engine.BindNode(album1);
    commands.PasteSelection();
    EXPECT_EQ(FileNames(album1), (std::vector<std::string> { "p1", "p1" }));
}

// The "Add photos" window over a run: shown while it works, Cancel stops it after the file at
// work, and it is gone at the end.
TEST_F(PictureFixture, TheAddPhotosWindowCancelsAfterTheFileAtWork)
{
    QWidget owner;
    owner.resize(800, 600);
    TfrmAddPhoto window(&owner);
    commands.SetProgress(&window);
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(Jpeg("w" + std::to_string(i) + ".jpg"));
    std::vector<int> positions;
    commands.ProcessMessages = [&] {
        EXPECT_TRUE(window.isVisible());
        positions.push_back(window.pb_progress->value());
        if (album1->GetChildCount() == 3)
            window.bt_cancel->click();
    };
    ASSERT_TRUE(commands.AddPictures(files));
    EXPECT_EQ(window.pb_progress->maximum(), 5);
    EXPECT_EQ(positions, (std::vector<int> { 0, 1, 2 }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(album1->GetChildCount(), 3);

    // The next run starts afresh: its Cancel is not carried over.
    commands.ProcessMessages = [] {};
    ASSERT_TRUE(commands.AddPictures({ files[3] }));
    EXPECT_EQ(album1->GetChildCount(), 4);
    EXPECT_EQ(window.pb_progress->value(), 1);
}

TEST(AddPicturesFilter, AllImagesListsTheCameraFormatsFirst)
{
    const std::string filter = pictures::AddPicturesFilter();
    const std::string head = "All images|*.png; *.tif; *.dng; *.cr2; *.nef; *.mrw; *.jpg;";
    EXPECT_EQ(filter.substr(0, head.size()), head);
    const std::string tail = "|Portable Network Graphic (*.png)|*.png|Adobe (*.dng)|*.dng|"
                             "Canon (*.cr2)|*.cr2|Nikon (*.nef)|*.nef|Minolta (*.mrw)|*.mrw";
    EXPECT_EQ(filter.substr(filter.size() - tail.size()), tail);
    // Pairs of description and patterns, none empty.
    int bars = 0;
    for (char c : filter)
        bars += c == '|';
    EXPECT_EQ(bars % 2, 1);
    EXPECT_EQ(filter.find("||"), std::string::npos);
}
