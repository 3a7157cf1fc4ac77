// The album kinds as nodes: what a new one looks like, their fingerprints, the export states
// of an album and its pictures, and reading pictures from a project element.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Xml.h"

namespace {

// The path needs no file behind it: the tests here use made-up ones such as "/p/a.jpg".
std::unique_ptr<TKivo_PhotoAlbum> Picture(const std::string& file)
{
    auto picture = New<TKivo_PhotoAlbum>();
    picture->SetFileName(file);
    return picture;
}

// The ASSERT leaves only this helper, so a test goes on after a failed Add, with the failure
// recorded.
template <class T> void AddPicture(T& album, const std::string& file)
{
    std::unique_ptr<TKivo_Node> node = Picture(file);
    ASSERT_TRUE(album.Add(node));
}

// Gives null when the child is not a picture node, which the reading test uses to check a child's
// type.
TKivo_PhotoAlbum* PictureAt(TKivo_BoxList& album, int index)
{
    return dynamic_cast<TKivo_PhotoAlbum*>(album.GetChild(index));
}

} // namespace

TEST(AlbumKinds, NewNodeOfEachKind)
{
    struct Case {
        // A function and not a ready node, so that the table can be copied from its initialiser
        // list and each case builds its own node as a pointer to the common base.
        std::function<std::unique_ptr<TKivo_BoxList>()> make;
        std::string name, folder, type;
        int columns, rows, frameWidth;
    };
    // Name, folder name and type are separate values: only some kinds have a name of their own,
    // the folder is "BoxList" throughout, and the Media RSS type is spelled "Piclens". The image
    // wall alone differs in its grid and frame width.
    const Case cases[] = {
        { [] { return New<TKivo_Album>(); }, "BoxList", "BoxList", "Album", 3, 3, 20 },
        { [] { return New<TKivo_Slide>(); }, "Slide", "BoxList", "Slide", 3, 3, 20 },
        { [] { return New<TKivo_ImageWall>(); }, "ImageWall", "BoxList", "ImageWall", 4, 4, 6 },
        { [] { return New<TKivo_PicLens>(); }, "BoxList", "BoxList", "Piclens", 3, 3, 20 },
        { [] { return New<TKivo_SlideShow>(); }, "SlideShow", "BoxList", "SlideShow", 3, 3, 20 },
    };
    for (const Case& c : cases) {
        const std::unique_ptr<TKivo_BoxList> node = c.make();
        // Adds the kind to each failure message of this round, since the same lines run for all
        // five.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(node->Name(), c.name);
        EXPECT_EQ(node->FolderName(), c.folder);
        EXPECT_EQ(node->GetNodeType(), c.type);
        EXPECT_EQ(node->ThumbnailColumns(), c.columns);
        EXPECT_EQ(node->ThumbnailRows(), c.rows);
        EXPECT_EQ(node->FrameWidth(), c.frameWidth);
        auto* exportable = AsExportable(node.get());
        // Stops the test here, because the next lines use the pointer.
        ASSERT_NE(exportable, nullptr);
        EXPECT_TRUE(exportable->ExportEnabled());
        EXPECT_EQ(exportable->LastExportState(), "");
        // The visitor fields follow the grid's, in this order.
        const int n = node->GetFieldCount();
        const bool withDuration = c.type != "ImageWall";
        // Counted back from the end, so fields added earlier in the list do not disturb the test.
        // With 20 fields the block would start at 16, or at 17 for the image wall, which has no
        // PhotoDuration.
        const int first = n - (withDuration ? 4 : 3);
        EXPECT_EQ(node->GetFieldName(first), "PasswordEnabled");
        EXPECT_EQ(node->GetFieldName(first + 1), "Logins");
        EXPECT_EQ(node->GetFieldName(first + 2), "Passwords");
        if (withDuration)
            EXPECT_EQ(node->GetFieldName(first + 3), "PhotoDuration");
    }
    // The photo album writes its texts in black.
    EXPECT_EQ(Color4bToHexARGB(New<TKivo_Album>()->TextColor()), "FF000000");
    EXPECT_DOUBLE_EQ(New<TKivo_Album>()->PhotoDuration(), 5.0);
}

TEST(AlbumKinds, PictureFingerprint)
{
    auto picture = Picture("/p/a.jpg");
    const std::string plain = picture->GetExportState();
    // Pinned to the letter because states are compared as text: with another format, states stored
    // earlier would no longer match and unchanged pictures would count as changed.
    EXPECT_EQ(plain, "/p/a.jpg0");
    struct Case {
        std::function<void(TKivo_PhotoAlbum&)> edit;
        bool changes;
    };
    // The first five edits must give a new fingerprint. The last four must leave it equal, so on
    // their own they do not make the picture count as changed.
    const Case cases[] = {
        { [](TKivo_PhotoAlbum& p) { p.SetRotation(90); }, true },
        { [](TKivo_PhotoAlbum& p) { p.SetBlackWhite(true); }, true },
        { [](TKivo_PhotoAlbum& p) { p.SetAthentechPerfectlyClear(true); }, true },
        { [](TKivo_PhotoAlbum& p) { p.SetAthentechRedEye(true); }, true },
        { [](TKivo_PhotoAlbum& p) { p.SetFileName("/p/b.jpg"); }, true },
        { [](TKivo_PhotoAlbum& p) { p.SetCaption("caption"); }, false },
        { [](TKivo_PhotoAlbum& p) { p.SetComments("comments"); }, false },
        { [](TKivo_PhotoAlbum& p) { p.SetAutoLevel(true); }, false },
        { [](TKivo_PhotoAlbum& p) { p.SetTint(MakeColor4b(1, 2, 3, 4)); }, false },
    };
    for (const Case& c : cases) {
        // A new picture for each case, so that one edit cannot hide or add to another.
        auto edited = Picture("/p/a.jpg");
        c.edit(*edited);
        EXPECT_EQ(edited->GetExportState() != plain, c.changes) << edited->GetExportState();
    }
}

TEST(AlbumKinds, AlbumFingerprintsFollowWhatTheirFilesCarry)
{
    // Which edit changes which kind's fingerprint: a caption only the photo album's (its
    // gallery carries the captions), the slide-show duration only the photo album's, the
    // visitors the photo album's and the Media RSS album's.
    struct Case {
        const char* what;
        std::function<void(TKivo_AlbumKind&)> edit;
        // In the same order as the kinds array in the loop below; a kind added to one must be
        // added to the other.
        bool album, slide, wall, piclens;
    };
    // The rotation row is false for all four kinds because a rotation shows in the picture's own
    // fingerprint. The picture can then be sent again without the album's files.
    const Case cases[] = {
        { "caption", [](TKivo_AlbumKind& a) { PictureAt(a, 0)->SetCaption("x"); }, true, false,
            false, false },
        { "rotation", [](TKivo_AlbumKind& a) { PictureAt(a, 0)->SetRotation(90); }, false, false,
            false, false },
        { "title", [](TKivo_AlbumKind& a) { a.SetTitle("New"); }, true, true, true, true },
        { "frame colour", [](TKivo_AlbumKind& a) { a.SetFrameColor(MakeColor4b(1, 2, 3, 4)); },
            true, true, true, true },
        { "picture added", [](TKivo_AlbumKind& a) { AddPicture(a, "/p/c.jpg"); }, true, true, true,
            true },
        { "protection on", [](TKivo_AlbumKind& a) { a.SetPasswordEnabled(true); }, true, false,
            false, true },
        { "visitor revoked",
            [](TKivo_AlbumKind& a) {
                // Protection is still off here, as in a new album, and the visitor lists count in
                // the fingerprint all the same.
                a.SetLogins({ "ann" });
                a.SetPasswords({ "pw" });
            },
            true, false, false, true },
        { "duration",
            [](TKivo_AlbumKind& a) {
                // For the three other kinds the cast gives null and nothing is edited, so their
                // fingerprints stay as they were.
                if (auto* album = dynamic_cast<TKivo_Album*>(&a))
                    album->SetPhotoDuration(7.5);
            },
            true, false, false, false },
    };
    // Finds the concrete kind and asks it for its fingerprint. The last cast is to a reference and
    // throws std::bad_cast for a kind not named here, so a new kind needs its own branch.
    auto state = [](TKivo_AlbumKind& a) -> std::string {
        if (auto* album = dynamic_cast<TKivo_Album*>(&a))
            return album->GetExportState();
        if (auto* slide = dynamic_cast<TKivo_Slide*>(&a))
            return slide->GetExportState();
        if (auto* wall = dynamic_cast<TKivo_ImageWall*>(&a))
            return wall->GetExportState();
        return dynamic_cast<TKivo_PicLens&>(a).GetExportState();
    };
    for (const Case& c : cases) {
        // Built anew for each case, so edits do not pile up from one row to the next.
        std::unique_ptr<TKivo_AlbumKind> kinds[] = { New<TKivo_Album>(), New<TKivo_Slide>(),
            New<TKivo_ImageWall>(), New<TKivo_PicLens>() };
        const bool expected[] = { c.album, c.slide, c.wall, c.piclens };
        for (int k = 0; k < 4; ++k) {
            TKivo_AlbumKind& kind = *kinds[k];
            AddPicture(kind, "/p/a.jpg");
            AddPicture(kind, "/p/b.jpg");
            // Taken after both pictures are in, so that adding them does not count as the change
            // under test.
            const std::string before = state(kind);
            c.edit(kind);
            // Fails both ways: when an edit that matters goes unnoticed, and when one that does
            // not matter would send the album again.
            EXPECT_EQ(state(kind) != before, expected[k]) << c.what << " " << kind.ClassName();
        }
    }
    // The protection part of the Media RSS album never holds a password in clear.
    auto piclens = New<TKivo_PicLens>();
    piclens->SetLogins({ "ann" });
    piclens->SetPasswords({ "secret-word" });
    // The fingerprint has to change with the visitors, as the table above shows, yet the
    // password's own text must not be found in it.
    EXPECT_EQ(piclens->GetExportState().find("secret-word"), std::string::npos);
}

TEST(AlbumKinds, AlbumFingerprintStartsWithItsFolder)
{
    auto album = New<TKivo_Album>();
    album->SetFolderName("summer");
    AddPicture(*album, "/p/a.jpg");
    const std::string state = album->GetExportState();
    // With start position 0, rfind tries the beginning only, so this asks whether the state starts
    // with the folder name, a colon and the first picture's path.
    EXPECT_EQ(state.rfind("summer:/p/a.jpg", 0), 0u) << state;
    EXPECT_NE(state.find("PasswordNotEnabled"), std::string::npos);
    // Twelve is the length of the expected ending: one slash, the eight letters of "comments" and
    // three more slashes.
    EXPECT_EQ(state.substr(state.size() - 12), "/comments///");
}

TEST(AlbumKinds, StatesAreStoredOnlyForNodesThatTookPartAndHaveNothingPending)
{
    auto album = New<TKivo_Album>();
    AddPicture(*album, "/p/a.jpg");
    AddPicture(*album, "/p/b.jpg");
    TKivo_PhotoAlbum* a = PictureAt(*album, 0);
    TKivo_PhotoAlbum* b = PictureAt(*album, 1);

    // A publication in which the album compared its state, queued both pictures, and b's
    // file was not written.
    ASSERT_TRUE(publishing::AlbumChanged(*album->Checker(), album->GetExportState(), false));
    // Puts the picture on record as part of this run; without that its state would not be stored,
    // even with nothing pending.
    publishing::PictureTakesPart(*a, 1);
    publishing::PictureTakesPart(*b, 1);
    // Leaves b with a file still to come. Nothing in this test reports it as written, so b is
    // pending when the states are stored.
    b->Checker()->Check("album/images/b.jpg");
    // One call on the album settles its pictures too, each on its own: b's pending file keeps back
    // b's state but neither a's nor the album's.
    album->CheckExported(1);
    EXPECT_EQ(album->LastExportState(), album->GetExportState());
    EXPECT_EQ(a->LastExportState(), a->GetExportState("a")); // with the name it went under
    EXPECT_EQ(b->LastExportState(), "");

    // The preview keeps its own state.
    album->Checker()->Mode = 0;
    // LastExportState answers for the checker's current mode, so the state stored under mode 1 is
    // not seen from mode 0.
    EXPECT_EQ(album->LastExportState(), "");
    // A check without a run stores nothing new.
    b->Checker()->Mode = 1;
    // Drops the pending file, but b has not taken part in a run since. An empty pending list alone
    // must not be enough to store a state.
    b->Checker()->Clear();
    album->CheckExported(1);
    EXPECT_EQ(b->LastExportState(), "");

    // Unchecking forgets the album's and every picture's state of that mode.
    album->UncheckExported(1);
    EXPECT_EQ(album->LastExportState(), "");
    // a has had a stored state since the first check, and the call went to the album alone, so the
    // album must have passed it on to its pictures.
    EXPECT_EQ(a->LastExportState(), "");
}

TEST(AlbumKinds, AlbumLeftOutOfAPublicationKeepsItsState)
{
    // Publishing only album B must not mark album A as published: the next full publication
    // queues A.
    std::unique_ptr<TKivo_Node> nodes[] = { New<TKivo_Album>(), New<TKivo_Album>() };
    // The array owns both albums; these pointers only borrow them. The static cast holds because
    // the line above created exactly this type.
    auto* albumA = static_cast<TKivo_Album*>(nodes[0].get());
    auto* albumB = static_cast<TKivo_Album*>(nodes[1].get());
    albumA->SetExportEnabled(false);
    // Stands in for a publication: an enabled album compares its state, and one left out is not
    // touched.
    for (auto& album : { albumA, albumB }) {
        // Besides comparing, the call notes on the checker that the album took part. CheckExported
        // relies on that note, which is why A ends up without a state.
        if (album->ExportEnabled())
            publishing::AlbumChanged(*album->Checker(), album->GetExportState(), false);
    }
    // Called for both albums, the one left out too, so it is the checker and not the caller that
    // has to tell them apart.
    for (auto& album : { albumA, albumB })
        album->CheckExported(1);
    EXPECT_EQ(albumB->LastExportState(), albumB->GetExportState());
    EXPECT_EQ(albumA->LastExportState(), "");
    albumA->SetExportEnabled(true);
    // A's stored state is still empty, so it counts as changed, while B's equals its current one
    // and it is not queued again.
    EXPECT_TRUE(publishing::AlbumChanged(*albumA->Checker(), albumA->GetExportState(), false));
    EXPECT_FALSE(publishing::AlbumChanged(*albumB->Checker(), albumB->GetExportState(), false));
}

TEST(AlbumKinds, CloneKeepsValuesAndPicturesButNoStates)
{
    auto album = New<TKivo_Album>();
    album->SetName("Trip");
    album->SetLogins({ "ann" });
    album->SetPasswords({ "pw" });
    album->SetPhotoDuration(3);
    AddPicture(*album, "/p/a.jpg");
    // Set on the album and on its picture, so that a state copied at either level would show. A
    // clone that kept them would pass for published although its own files never were.
    album->SetLastExportState("stored");
    PictureAt(*album, 0)->SetLastExportState("stored");
    const std::unique_ptr<TKivo_Node> copy = album->Clone();
    auto* clone = dynamic_cast<TKivo_Album*>(copy.get());
    // The clone must be of the same concrete kind, not just a common base.
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Name(), "Trip");
    EXPECT_EQ(clone->Logins(), AOWS { "ann" });
    EXPECT_EQ(clone->Passwords(), AOWS { "pw" });
    EXPECT_DOUBLE_EQ(clone->PhotoDuration(), 3);
    ASSERT_EQ(clone->GetChildCount(), 1);
    EXPECT_EQ(clone->LastExportState(), "");
    EXPECT_EQ(PictureAt(*clone, 0)->LastExportState(), "");
    EXPECT_EQ(PictureAt(*clone, 0)->FileName(), "/p/a.jpg");
}

TEST(AlbumKinds, ReadingKeepsOnlyPicturesWhoseFilesExist)
{
    // The node registry is shared by the whole test program, so this test starts it afresh and
    // adds the one type it reads; the end of the test restores it.
    KivoNodeInfosInit();
    RegisterNodeType(New<TKivo_PhotoAlbum>(), "Albarix");
    const std::string dir = std::filesystem::temp_directory_path() / "albarix_albumkinds_read";
    std::filesystem::create_directories(dir);
    const std::string present = dir + "/present.jpg";
    // The temporary stream closes at the end of the statement, so the file is on disk before
    // reading starts. Its content is no image: reading asks only that the file exists.
    std::ofstream(present) << "x";

    TKivo_XmlElem elem("Album");
    auto* title = elem.AddItem(std::make_unique<TKivo_XmlElem>("Title"));
    title->AddProp("Value", "A &quot;trip&quot;");
    auto* children = elem.AddItem(std::make_unique<TKivo_XmlElem>("Children"));
    // The missing file stands between two present ones, so the second kept picture moves from
    // place 1 of the element's list, counted without the gap, to child 1 of the album.
    for (const auto& [type, file] :
        { std::pair<std::string, std::string> { "PhotoBoxList", present },
            { "PhotoAlbum", dir + "/missing.jpg" }, { "PhotoAlbum", present } }) {
        auto* child = children->AddItem(std::make_unique<TKivo_XmlElem>(type));
        child->AddItem(std::make_unique<TKivo_XmlElem>("FileName"))->AddProp("Value", file);
    }
    std::vector<std::string> missing;
    TXMLParserInfo info;
    // Set before AssignXML, which reports through it while reading. The list is captured by
    // reference and has to outlive that call.
    info.OnInvalidFileName = [&](const std::string& name) { missing.push_back(name); };
    auto album = New<TKivo_Album>();
    album->AssignXML(&elem, info);
    ASSERT_EQ(album->GetChildCount(), 2);
    EXPECT_NE(PictureAt(*album, 0), nullptr); // the older name reads as a picture node
    EXPECT_EQ(PictureAt(*album, 1)->FileName(), present);
    // Exactly one report with the full path: the missing file is named once and the present ones
    // not at all.
    EXPECT_EQ(missing, std::vector<std::string> { dir + "/missing.jpg" });
    std::filesystem::remove_all(dir);
    // The registry as start-up leaves it, for the tests after this one.
    KivoNodeInfosInit();
    RegisterBaseNodeTypes();
}
