// The publish target, the video kinds, the album menu and the project properties as nodes,
// and the walks over albums.
#include <gtest/gtest.h>

#include <functional>

#include "AlbumKindTypes.h"
#include "HostingService.h"
#include "U_AlbarixData.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_AlbumMenu.h"
#include "U_Kivo_AlbumVisitors.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_BoxListRenderer.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Server.h"
#include "U_Kivo_VideoAlbum.h"

namespace {

// Moves a node into a parent and returns a raw pointer that stays usable because the parent now
// owns the node. The pointer is taken before the move, since node is empty afterwards. Add binds
// to a named base-class unique_ptr, so the typed pointer is converted into owned first. The check
// is an EXPECT because a gtest ASSERT can't be used in a function that returns a value.
template <class T> T* Put(TKivo_Node& parent, std::unique_ptr<T> node)
{
    T* raw = node.get();
    std::unique_ptr<TKivo_Node> owned = std::move(node);
    EXPECT_TRUE(parent.Add(owned)) << raw->ClassName();
    return raw;
}

// The picture goes through a base-class pointer for the same reason as in Put. The ASSERT leaves
// only this helper when Add refuses, so the calling test runs on with one picture fewer.
void AddPicture(TKivo_BoxList& album, const std::string& file)
{
    auto picture = New<TKivo_PhotoAlbum>();
    picture->SetFileName(file);
    std::unique_ptr<TKivo_Node> node = std::move(picture);
    ASSERT_TRUE(album.Add(node));
}

} // namespace

TEST(NodeKinds, NewNodesOfTheOtherKinds)
{
    auto video = New<TKivo_VideoAlbum>();
    EXPECT_EQ(video->Name(), "Video");
    // The folder name stays empty while the video only has its default name. Setting "Holiday"
    // below makes the folder name follow it.
    EXPECT_EQ(video->FolderName(), "");
    EXPECT_EQ(video->GetNodeType(), "VideoAlbum");
    EXPECT_EQ(video->Get().BitRate, 1024);
    EXPECT_EQ(video->Get().Format, ZarnVF_43);
    EXPECT_EQ(video->Get().MaxImageWidth, 640);
    EXPECT_EQ(video->Get().QuantizerScale, 1);
    video->SetName("Holiday");
    EXPECT_EQ(video->FolderName(), "Holiday");
    // Pins QuantizerScale as the last field. The index is taken from the field count, so a field
    // appended after it fails here.
    EXPECT_EQ(video->GetFieldName(video->GetFieldCount() - 1), "QuantizerScale");

    auto channel = New<TKivo_MediaChannel>();
    EXPECT_EQ(channel->Name(), "Media channel");
    EXPECT_EQ(channel->FolderName(), "BoxList");
    // The qualified call skips virtual dispatch and asks the base class directly. Both ways must
    // give the same folder name.
    EXPECT_EQ(channel->TKivo_BoxList::FolderName(), "BoxList");
    EXPECT_EQ(channel->MaxWidth(), 640);
    EXPECT_EQ(channel->MaxHeight(), 480);
    EXPECT_EQ(channel->FileExt(), ".php");
    EXPECT_EQ(channel->Format(), ZarnVF_43);
    // The page values the grid declares too keep the grid's places in the file.
    auto grid = New<TKivo_BoxList>();
    // The loop runs over the grid's count, not the channel's: the channel's list must begin with
    // the grid's fields at the same indexes, and fields of its own may only follow them.
    for (int i = 0; i < grid->GetFieldCount(); ++i)
        EXPECT_EQ(channel->GetFieldName(i), grid->GetFieldName(i));

    auto target = New<TKivo_Server>();
    EXPECT_EQ(target->Name(), "Server");
    // Without a hosting service a new target is a local folder (see the engine's tests).
    EXPECT_EQ(target->ServerType(), HostingFtpHost.empty() ? -1 : 1);
    EXPECT_EQ(target->Host(), HostingFtpHost);
    EXPECT_EQ(target->Port(), 21);
    EXPECT_TRUE(target->PassiveMode());
    EXPECT_TRUE(target->AutoMenu());
    const char* fields[] = { "Host", "Port", "User", "Passwd", "Folder", "ServerType", "ServerName",
        "WebUrl", "AutoMenu", "Template", "ServerLink", "ServerLinkLabel", "PassiveMode" };
    // The target's own thirteen fields are expected at the very end of its list, in exactly the
    // order of the table. Inserting, dropping or swapping one shifts the names compared from that
    // point on.
    const int first = target->GetFieldCount() - 13;
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(target->GetFieldName(first + i), fields[i]);

    auto menu = New<TKivo_AlbumMenu>();
    EXPECT_EQ(menu->Name(), "Menu");
    EXPECT_EQ(menu->Folder(), "Menu");
    EXPECT_EQ(menu->GetFTPFileName(), "index.html");

    auto properties = New<TKivo_AlbarixProjectProperties>();
    EXPECT_EQ(properties->Name(), "Properties");
    EXPECT_EQ(properties->GetNodeType(), "AlbarixProjectProperties");
    properties->SetFileName("/p/x.zarn");
    properties->SetModified(true);
    // Clone returns a base pointer, so the cast also proves that the copy has the same class. The
    // file name and the modified flag must travel with it.
    auto copy = properties->Clone();
    auto* copied = dynamic_cast<TKivo_AlbarixProjectProperties*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->FileName(), "/p/x.zarn");
    EXPECT_TRUE(copied->Modified());
}

// Takes the export state of a new target, makes one edit and takes it again. An edit marked true
// must change the text, one marked false must leave it identical.
TEST(NodeKinds, TargetFingerprintLeavesPasswordAndPassiveModeAlone)
{
    struct Case {
        const char* what;
        std::function<void(TKivo_Server&)> edit;
        bool changes;
    };
    // Each edit has to move a value away from its default, or a "changes" case would prove
    // nothing. The port goes from 21 to 2121, the automatic menu from true to false, and type 0
    // differs from both possible defaults, -1 and 1.
    const Case cases[] = {
        { "password", [](TKivo_Server& s) { s.SetPasswd("secret"); }, false },
        { "passive", [](TKivo_Server& s) { s.SetPassiveMode(false); }, false },
        { "link", [](TKivo_Server& s) { s.SetServerLink("http://x"); }, false },
        { "host", [](TKivo_Server& s) { s.SetHost("ftp.example"); }, true },
        { "port", [](TKivo_Server& s) { s.SetPort(2121); }, true },
        { "user", [](TKivo_Server& s) { s.SetUser("ann"); }, true },
        { "folder", [](TKivo_Server& s) { s.SetFolder("/www"); }, true },
        { "type", [](TKivo_Server& s) { s.SetServerType(0); }, true },
        { "display name", [](TKivo_Server& s) { s.SetServerName("Home"); }, true },
        { "main menu", [](TKivo_Server& s) { s.SetAutoMenu(false); }, true },
        { "template", [](TKivo_Server& s) { s.SetTemplate(true); }, true },
        { "name", [](TKivo_Server& s) { s.SetName("Other"); }, true },
    };
    for (const Case& c : cases) {
        // A fresh target for each case keeps one edit from showing up in the next comparison.
        auto target = New<TKivo_Server>();
        const std::string before = target->GetExportState();
        c.edit(*target);
        EXPECT_EQ(target->GetExportState() != before, c.changes) << c.what;
    }
}

// Accept is only asked here and nothing is added, so each node stays owned by its table entry and
// the one target can answer for all of them.
TEST(NodeKinds, TargetTakesEveryKindThePublicationSends)
{
    auto target = New<TKivo_Server>();
    struct Case {
        std::unique_ptr<TKivo_Node> node;
        bool accepted;
    };
    Case cases[] = {
        { New<TKivo_Album>(), true },
        { New<TKivo_Slide>(), true },
        { New<TKivo_ImageWall>(), true },
        { New<TKivo_PicLens>(), true },
        { New<TKivo_VideoAlbum>(), true },
        { New<TKivo_MediaChannel>(), true },
        { New<TKivo_AlbumMenu>(), true },
        { New<TKivo_SlideShow>(), true },
        { New<TKivo_BoxList>(), false },
        { New<TKivo_PhotoAlbum>(), false },
    };
    // The entry is taken by reference because Case holds a unique_ptr and can't be copied.
    for (Case& c : cases)
        EXPECT_EQ(target->Accept(c.node.get()), c.accepted) << c.node->ClassName();
}

TEST(NodeKinds, TargetStateOperationsReachEveryExportableChild)
{
    auto target = New<TKivo_Server>();
    auto* a = Put(*target->Group(), New<TKivo_Album>());
    auto* b = Put(*target->Group(), New<TKivo_PicLens>());
    a->SetName("A");
    b->SetName("B");
    // The casts give both list elements one type. Without them the braces would mix TKivo_Album*
    // and TKivo_PicLens*, and the list would not compile.
    for (publishing::Exportable* e :
        { static_cast<publishing::Exportable*>(a), static_cast<publishing::Exportable*>(b) })
        e->SetLastExportState("stored");
    target->ResetExported("a"); // names compare exactly
    EXPECT_EQ(a->LastExportState(), "stored");
    target->ResetExported("A");
    EXPECT_EQ(a->LastExportState(), "");
    EXPECT_EQ(b->LastExportState(), "stored");
    // Clears the state without naming an album. B is the one to look at: it still held "stored"
    // after the reset by name, while A was already empty.
    target->unckeckChildrenExportState(1);
    EXPECT_EQ(b->LastExportState(), "");

    auto copy = target->Clone();
    auto* clone = dynamic_cast<TKivo_Server*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // The group holds two children, but only one of them counts as an album, so the clone of the
    // whole target gives 1 and not 2.
    EXPECT_EQ(CountAlbums(clone), 1);
}

TEST(NodeKinds, MarkExportEnabledOverEveryKind)
{
    auto project = New<TKivo_Group>();
    auto* target = Put(*project, New<TKivo_Server>());
    TKivo_Group& albums = *target->Group();
    std::vector<publishing::Exportable*> kinds;
    std::vector<TKivo_Node*> nodes;
    // The parameter is generic so that raw keeps the concrete class, which converts to both
    // pointer types. The two vectors are filled together, so an index means the same node in both.
    auto add = [&](auto node) {
        auto* raw = Put(albums, std::move(node));
        kinds.push_back(raw);
        nodes.push_back(raw);
    };
    add(New<TKivo_Album>());
    add(New<TKivo_Slide>());
    add(New<TKivo_ImageWall>());
    add(New<TKivo_PicLens>());
    add(New<TKivo_VideoAlbum>());
    add(New<TKivo_MediaChannel>());
    // The menu is kept out of the vectors because its flag follows another rule: it must stay off
    // while a sibling is marked and go on when a node inside it is.
    auto* menu = Put(albums, New<TKivo_AlbumMenu>());
    auto* inMenu = Put(*menu, New<TKivo_Slide>());
    // Nothing is reset between rounds, so each round also proves that marking one node switches
    // the previous one off. In round 1, for example, kinds[0] must be off again and only kinds[1]
    // on.
    for (std::size_t marked = 0; marked < nodes.size(); ++marked) {
        EXPECT_TRUE(MarkExportEnabled(project.get(), nodes[marked], false));
        for (std::size_t k = 0; k < kinds.size(); ++k)
            EXPECT_EQ(kinds[k]->ExportEnabled(), k == marked) << nodes[k]->ClassName();
        EXPECT_FALSE(menu->ExportEnabled());
    }
    // A node inside a menu: the menu above it is enabled too.
    MarkExportEnabled(project.get(), inMenu, false);
    EXPECT_TRUE(menu->ExportEnabled());
    EXPECT_TRUE(inMenu->ExportEnabled());
    EXPECT_FALSE(kinds[0]->ExportEnabled());
    // With no node given, the last argument decides: true enables every kind and reports success,
    // false makes the call return false.
    EXPECT_TRUE(MarkExportEnabled(project.get(), nullptr, true));
    for (auto* k : kinds)
        EXPECT_TRUE(k->ExportEnabled());
    EXPECT_FALSE(MarkExportEnabled(project.get(), nullptr, false));
}

TEST(NodeKinds, FindAlbumByNameAndCounts)
{
    auto project = New<TKivo_Group>();
    auto* target = Put(*project, New<TKivo_Server>());
    auto* first = Put(*target->Group(), New<TKivo_Album>());
    first->SetName("Summer");
    auto* menu = Put(*target->Group(), New<TKivo_AlbumMenu>());
    auto* nested = Put(*menu, New<TKivo_Album>());
    nested->SetName("Winter");
    auto* story = Put(*target->Group(), New<TKivo_Slide>());
    story->SetName("Autumn");

    struct Case {
        TKivo_Node* start;
        std::string name;
        bool recursive;
        TKivo_Node* found;
    };
    // The start node itself is not enough to reach everything: from the group "Summer" is a direct
    // child, while from the project the server lies in between, so the same name needs the
    // recursive walk. The "summer" case shows that letter case counts.
    const Case cases[] = {
        { target->Group(), "Summer", false, first }, { target->Group(), "summer", false, nullptr },
        { target->Group(), "Winter", false, nullptr }, { target->Group(), "Winter", true, nested },
        { project.get(), "Summer", false, nullptr }, { project.get(), "Summer", true, first },
        { project.get(), "Autumn", true, nullptr }, // a photo story is not a photo album
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindAlbumByName(c.start, c.name, c.recursive), c.found) << c.name;

    EXPECT_EQ(CountImages(target), 0);
    // Summer and the nested Winter make 2. The walk goes through the menu, and the photo story is
    // not counted.
    EXPECT_EQ(CountAlbums(project.get()), 2);
    EXPECT_EQ(GetFirstAlbum(project.get()), first);
    AddPicture(*first, "/p/a.jpg");
    AddPicture(*story, "/p/b.jpg");
    AddPicture(*story, "/p/c.jpg");
    // One picture lies in the album and two in the story, which gives 3. Pictures below a photo
    // story count even though the story itself doesn't count as an album.
    EXPECT_EQ(CountImages(target), 3);

    auto group = New<TKivo_Group>();
    GetAlbumList(project.get(), group.get());
    // The list has three entries where CountAlbums found two, so the two walks don't select the
    // same nodes and one can't stand in for the other.
    ASSERT_EQ(group->GetChildCount(), 3);
    EXPECT_EQ(group->GetChild(0), first);
    // The listed nodes still belong to the project. Each is extracted and its pointer released
    // without deleting, because otherwise the group's destructor would delete nodes that the
    // project deletes again. Child 0 is taken each time, as the list shrinks under the loop.
    while (group->GetChildCount() > 0)
        (void)group->Extract(group->GetChild(0)).release();
}

TEST(NodeKinds, MediaChannelHandsItsSizesToItsVideos)
{
    auto channel = New<TKivo_MediaChannel>();
    // The video is added before the sizes are set, so the channel's setters have to pass the new
    // values on to children it already has.
    auto* video = Put(*channel, New<TKivo_VideoAlbum>());
    channel->SetMaxWidth(320);
    channel->SetMaxHeight(240);
    EXPECT_EQ(video->Get().MaxImageWidth, 320);
    EXPECT_EQ(video->Get().MaxImageHeight, 240);
    auto copy = channel->Clone();
    auto* clone = dynamic_cast<TKivo_MediaChannel*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetChildCount(), 1);
    EXPECT_EQ(clone->MaxWidth(), 320);
    EXPECT_EQ(clone->Name(), "Media channel");
}

// The channel's page texts travel with their quotes as "&quot;": opening and saving again
// keeps them as typed, however often it is done.
TEST(NodeKinds, MediaChannelTextsKeepTheirQuotesThroughSaves)
{
    auto channel = New<TKivo_MediaChannel>();
    channel->SetTitle("The \"big\" trip");
    channel->SetComments("say \"hi\"");
    channel->SetPDP("&quot; stays");
    std::unique_ptr<TKivo_Node> current = channel->Clone();
    // Each round saves what the previous round read. An escape that was written but not undone
    // would pile up, with a quote becoming "&quot;" and then "&amp;quot;", so several rounds show
    // what a single one might hide.
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<TKivo_XmlElem> xml = current->GenXML(nullptr);
        auto reread = New<TKivo_MediaChannel>();
        TXMLParserInfo info;
        reread->AssignXML(xml.get(), info);
        EXPECT_EQ(reread->Title(), "The \"big\" trip") << round;
        EXPECT_EQ(reread->Comments(), "say \"hi\"") << round;
        current = std::move(reread);
    }
    EXPECT_EQ(channel->Title(), "The \"big\" trip"); // saving never changed the live text
}

// The image panel's borders reach the renderer of every photo album below the node, the
// selected border also standing for the picture under the mouse; other kinds keep theirs.
TEST(NodeKinds, AlbumAppearanceReachesThePhotoAlbumsRenderers)
{
    TAlbarixData options;
    TKivoZarn_ImagePanel& panel = *options.ImagePanel();
    // The three states get different widths and colours, so a value that lands in the wrong state
    // is noticed.
    panel.SetDefaultBorderWidth(2);
    panel.SetDefaultBorderColor(MakeColor4b(10, 20, 30, 255));
    panel.SetFocusedBorderWidth(5);
    panel.SetFocusedBorderColor(MakeColor4b(40, 50, 60, 255));
    panel.SetSelectedBorderWidth(7);
    panel.SetSelectedBorderColor(MakeColor4b(70, 80, 90, 255));

    auto root = New<TKivo_Group>();
    auto* outer = Put(*root, New<TKivo_Album>());
    // A plain group stands between the root and the inner album, which proves that the walk goes
    // deeper than the direct children.
    auto* menu = Put(*root, New<TKivo_Group>());
    auto* inner = Put(*menu, New<TKivo_Album>());
    auto* wall = Put(*root, New<TKivo_ImageWall>());
    // The wall's own width is read before the options are applied, so the check at the end doesn't
    // depend on what that default is.
    const float wallWidth = wall->Renderer()->DefaultBorderWidth();

    SetAlbumAppearance(root.get(), options);
    for (TKivo_Album* album : { outer, inner }) {
        TKivo_BoxListRenderer& r = *album->Renderer();
        EXPECT_FLOAT_EQ(r.DefaultBorderWidth(), 2);
        EXPECT_TRUE(Color4bEqual(r.DefaultBorderColor(), MakeColor4b(10, 20, 30, 255)));
        EXPECT_FLOAT_EQ(r.FocusedBorderWidth(), 5);
        EXPECT_TRUE(Color4bEqual(r.FocusedBorderColor(), MakeColor4b(40, 50, 60, 255)));
        EXPECT_FLOAT_EQ(r.SelectedBorderWidth(), 7);
        EXPECT_TRUE(Color4bEqual(r.SelectedBorderColor(), MakeColor4b(70, 80, 90, 255)));
        // The panel was given no value for the border under the mouse. The renderer must show the
        // selected one: 7 wide in colour 70, 80, 90.
        EXPECT_FLOAT_EQ(r.OverBorderWidth(), 7);
        EXPECT_TRUE(Color4bEqual(r.OverBorderColor(), MakeColor4b(70, 80, 90, 255)));
    }
    EXPECT_FLOAT_EQ(wall->Renderer()->DefaultBorderWidth(), wallWidth);
}

// The options at their defaults and a new album name the same desktop colours: applying the
// options does not change how the grid's cells look.
TEST(NodeKinds, DefaultOptionsKeepTheBorderColoursOfANewAlbum)
{
    auto album = New<TKivo_Album>();
    // The reference is kept across SetAlbumAppearance and read again afterwards, so this relies on
    // the album changing its renderer in place and not replacing it.
    const TKivo_BoxListRenderer& r = *album->Renderer();
    const TColor4b before[]
        = { r.DefaultBorderColor(), r.FocusedBorderColor(), r.SelectedBorderColor() };
    TAlbarixData options;
    SetAlbumAppearance(album.get(), options);
    const TColor4b after[]
        = { r.DefaultBorderColor(), r.FocusedBorderColor(), r.SelectedBorderColor() };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Color4bEqual(before[i], after[i]))
            << i << ": " << Color4bToHex(before[i]) << " became " << Color4bToHex(after[i]);
    EXPECT_FALSE(Color4bEqual(before[0], before[1])) << "the focus stands out";
}

TEST(NodeKinds, AlbumKindsAreRegisteredInTheirGroupInOrder)
{
    // The registry is shared by the whole process. It is set up here, taken down further on and
    // set up again at the end, and that order matters: registering the kinds returns 11 with a
    // registry and 0 without one.
    KivoNodeInfosInit();
    EXPECT_EQ(publishing::RegisterAlbumKinds(), 11);
    const auto& names = NodeInfos()->CategoryNames();
    ASSERT_EQ(names, std::vector<std::string> { "Albarix" });
    std::vector<std::string> types;
    // The type names are collected in registration order and compared as a whole, so both the
    // order and the exact spelling, such as "Piclens", are fixed.
    for (const TKivo_NodeInfo* info : NodeInfos()->Category(0))
        types.push_back(info->instance->GetNodeType());
    EXPECT_EQ(types,
        (std::vector<std::string> { "Album", "Slide", "ImageWall", "PhotoAlbum", "BoxList",
            "PhotoBoxList", "Server", "VideoAlbum", "MediaChannel", "Piclens",
            "AlbarixProjectProperties" }));
    // A node made from the registry is a fresh node of its class, with no export state.
    std::unique_ptr<TKivo_Node> wall = TKivo_Node::GenInstance(FindNodeInfo("ImageWall"));
    ASSERT_NE(dynamic_cast<TKivo_ImageWall*>(wall.get()), nullptr);
    EXPECT_EQ(wall->Name(), "ImageWall");
    EXPECT_EQ(dynamic_cast<TKivo_ImageWall*>(wall.get())->ThumbnailColumns(), 4);
    KivoNodeInfosDone();
    EXPECT_EQ(publishing::RegisterAlbumKinds(), 0);
    // The registry as start-up leaves it, for the tests after this one.
    KivoNodeInfosInit();
    RegisterBaseNodeTypes();
}

TEST(NodeKinds, PublishingOneAlbumLeavesTheOthersToTheNextFullPublication)
{
    auto project = New<TKivo_Group>();
    auto* target = Put(*project, New<TKivo_Server>());
    auto* a = Put(*target->Group(), New<TKivo_Album>());
    auto* b = Put(*target->Group(), New<TKivo_PicLens>());
    // A run as the target makes it: every enabled album compares its fingerprint, the ones
    // that changed are queued; after the run the target checks its albums.
    auto run = [&] {
        std::vector<TKivo_Node*> queued;
        for (int i = 0; i < target->Group()->GetChildCount(); ++i) {
            TKivo_Node* child = target->Group()->GetChild(i);
            auto* exportable = AsExportable(child);
            if (exportable == nullptr || !exportable->ExportEnabled())
                continue;
            // The state is asked of a or b by their concrete types, so this lambda works only for
            // a group that holds exactly these two albums.
            const std::string state = child == a ? a->GetExportState() : b->GetExportState();
            if (publishing::AlbumChanged(*exportable->Checker(), state, false))
                queued.push_back(child);
        }
        // This has to come after all comparisons of the run: it settles what the next run compares
        // with, so calling it earlier would spoil the queue being built.
        target->CheckExported(1);
        return queued;
    };
    MarkExportEnabled(project.get(), b, false);
    // Only b is enabled, so only b is queued. The second run enables both but must queue a alone:
    // b's state is already recorded, and a, left out of the first run, must not have been recorded
    // as published. The third run finds nothing changed.
    EXPECT_EQ(run(), std::vector<TKivo_Node*> { b });
    MarkExportEnabled(project.get(), nullptr, true);
    EXPECT_EQ(run(), std::vector<TKivo_Node*> { a });
    EXPECT_EQ(run(), std::vector<TKivo_Node*> {});
}

TEST(NodeKinds, EachKindsPageNamesTheDataFileItsViewerReads)
{
    // The page fetches the file early; a name of another kind's file would be a failed request.
    const std::pair<std::unique_ptr<TKivo_BoxList>, const char*> kinds[] = {
        { New<TKivo_Album>(), "gallery.xml" },
        { New<TKivo_SlideShow>(), "images.ptm" },
        { New<TKivo_Slide>(), "data.xml" },
        { New<TKivo_ImageWall>(), "data.xml" },
        { New<TKivo_PicLens>(), "photos.rss" },
        { New<TKivo_BoxList>(), "" },
    };
    for (const auto& [album, file] : kinds) {
        std::string page = "href=\"%DATAFILE%\"";
        // The page is filled in place. The grid kinds also put a UTF-8 byte order mark in front
        // and a line break at the end, which the expected text includes. A plain box list has no
        // data file, so its href ends up empty.
        album->FillPageTemplate(page, "1");
        EXPECT_EQ(page, std::string("\xEF\xBB\xBFhref=\"") + file + "\"\r\n") << album->ClassName();
    }
    TKivo_VideoPageValues video;
    // The video filler returns its text instead of changing the argument, and adds neither a byte
    // order mark nor a line break.
    EXPECT_EQ(FillVideoPageTemplate("href=\"%DATAFILE%\"", video), "href=\"data.xml\"");
}
