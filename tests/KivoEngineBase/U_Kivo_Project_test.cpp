// Clips, root and projects: the project file byte by byte, loading what it can place, failing
// cleanly on damaged files, the structure events and the bound and focused nodes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KivoProjectNodes.h"
#include "KivoRenderTestSupport.h"
#include "U_Kivo_Command.h"

namespace {

namespace fs = std::filesystem;

// Starts with the UTF-8 byte order mark. The hex escape ends at the angle bracket because that is
// no hex digit. The attribute order and the CRLF belong to the bytes that NewProjectBytes
// compares.
const std::string kHead
    = "\xEF\xBB\xBF<?xml encoding=\"UTF-8\" version=\"1.0\" standalone=\"no\"?>\r\n";

// Puts CRLF after each line, the last one included, so the result can stand for a complete file
// when compared with FileText.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text = kHead;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// Gives each test an empty folder of its own. The process id and the test name in its path keep
// test processes that run side by side out of each other's files.
class ProjectFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test of the fixture and again in several plain tests below, so
        // registering the same types repeatedly has to be harmless.
        RegisterProjectTestTypes();
        folder = fs::temp_directory_path()
            / ("kivo-project-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left; a missing folder is
        // no error here. FailedSaveLeavesTheEarlierFileWhole counts the folder's entries and needs
        // this empty start.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (folder / name).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A file that cannot be opened comes back as an empty string, so tests assert the save before
    // they compare contents.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder;
};

// A project with two clips: the first holds an item and a group with an item.
std::unique_ptr<TKivo_Project> SampleProject()
{
    auto project = New<TKivo_Project>();
    project->SetName("Trip");
    for (const char* name : { "Server A", "Server B" }) {
        std::unique_ptr<TKivo_Clip> clip = New<TKivo_Clip>();
        clip->SetName(name);
        project->AddClip(clip);
    }
    // Tests address this tree by depth-first index: 0 Root, 1 Server A, 2 its Group, 3 Beach, 4
    // Album, 5 Dune, 6 Server B, 7 its Group. Adding or moving a node here shifts the numbers
    // passed to Getn.
    TKivo_Clip* first = project->Clip(0);
    auto* item = AddTestChild<TKivoTest_Item>(first, "Beach");
    // Ampersand, quotes and angle brackets all need escaping inside an attribute value, so the
    // round trip covers them.
    item->s = "Sun & \"sea\" <3>";
    item->d = 0.5;
    item->c = MakeColor4b(1, 2, 3, 255);
    auto* group = AddTestChild<TKivo_Group>(first, "Album");
    AddTestChild<TKivoTest_Item>(group, "Dune")->i = -7;
    auto properties = New<TKivoTest_Properties>();
    properties->fileName = "/home/me/Trip.zarn";
    project->SetProperties(std::move(properties));
    return project;
}

// Pins the smallest file: a root without clips writes no Children element, and a project that was
// given no properties writes no element for them.
TEST_F(ProjectFile, NewProjectBytes)
{
    auto project = New<TKivo_Project>();
    project->SetName("New Project #0");
    EXPECT_EQ(project->FileText(),
        Lines({ "<TKivo_Project>", "<Name Value=\"New Project #0\"/>", "<Root>",
            "<Name Value=\"Root\"/>", "</Root>", "</TKivo_Project>" }));
}

TEST_F(ProjectFile, ClipsAndPropertiesInFileOrder)
{
    auto project = New<TKivo_Project>();
    project->SetName("P");
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Clip>();
    clip->SetName("C");
    project->AddClip(clip);
    AddTestChild<TKivo_Group>(project->Clip(0), "G");
    auto properties = New<TKivoTest_Properties>();
    properties->fileName = "/home/me/p.zarn";
    project->SetProperties(std::move(properties));
    const std::string text = project->FileText();
    // Project fields, then the root with the clips, then the properties node; the clip holds
    // its group, the group the clip's content.
    const char* order[] = { "<TKivo_Project>", "<Name Value=\"P\"/>", "<Root>",
        "<Name Value=\"Root\"/>", "<Children>", "<TKivo_Clip>", "<Name Value=\"C\"/>", "<Children>",
        "<Group>", "<Name Value=\"G\"/>", "</Root>", "<TestProperties>",
        "<Name Value=\"TestProperties\"/>", "<FileName Value=\"/home/me/p.zarn\"/>",
        "</TestProperties>", "</TKivo_Project>" };
    // Each search starts at the previous match, so the lines must appear in this order while
    // others may stand between them. The second Children entry can only match after the clip's
    // name and is therefore the clip's own. Neighbouring entries must differ, or one line would
    // satisfy both.
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = text.find(std::string(line) + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

TEST_F(ProjectFile, LoadThenSaveIsByteIdentical)
{
    const std::string first = (folder / "first.zarn").string();
    const std::string second = (folder / "second.zarn").string();
    ASSERT_TRUE(SampleProject()->Save(first));
    auto project = New<TKivo_Project>();
    TXMLParserInfo info;
    ASSERT_TRUE(project->Load(first, info));
    EXPECT_EQ(
        TreeText(project->Root()), "Root(Server A(Group(Beach,Album(Dune))),Server B(Group))");
    // Index 3 is Beach: Root 0, Server A 1, its Group 2, then the item.
    auto* beach = dynamic_cast<TKivoTest_Item*>(project->Getn(3));
    ASSERT_NE(beach, nullptr);
    EXPECT_EQ(beach->s, "Sun & \"sea\" <3>");
    ASSERT_TRUE(project->Save(second));
    // Comparing two saves, not a fixed text, shows that loading kept everything the writer puts
    // out, without tying the test to the exact layout.
    EXPECT_EQ(Read(first), Read(second));
}

TEST_F(ProjectFile, LegacyUnescapedValuesAndOtherRootNames)
{
    // Older versions wrote values unescaped and named the root element otherwise.
    const std::string path = Write("legacy.zarn",
        Lines({ "<Projet>", "<Name Value=\"Tom & Jerry <3>\"/>", "<Root>", "<Name Value=\"Root\"/>",
            "<Children>", "<TKivo_Clip>", "<Name Value=\"R&D > all\"/>", "</TKivo_Clip>",
            "</Children>", "</Root>", "</Projet>" }));
    auto project = New<TKivo_Project>();
    TXMLParserInfo info;
    ASSERT_TRUE(project->Load(path, info));
    EXPECT_EQ(project->GetName(), "Tom & Jerry <3>");
    ASSERT_EQ(project->Count(), 1);
    EXPECT_EQ(project->Clip(0)->GetName(), "R&D > all");
    // Reading accepts the raw characters but writing escapes them, so a legacy file changes its
    // bytes on the first save even if nobody edited it.
    const std::string text = project->FileText();
    EXPECT_NE(text.find("<Name Value=\"Tom &amp; Jerry &lt;3&gt;\"/>"), std::string::npos);
    EXPECT_NE(text.find("<Name Value=\"R&amp;D &gt; all\"/>"), std::string::npos);
}

TEST_F(ProjectFile, ItemsThatFindNoPlaceAreSkipped)
{
    int progress = 0;
    TXMLParserInfo info;
    info.OnProgress = [&](float p) {
        // A finished load reports exactly once, with 100; the count is checked after the load
        // because this handler alone would pass if it never ran.
        EXPECT_EQ(p, 100.0f);
        ++progress;
    };
    // No root: no clips, progress still reported. An item of a registered type that is no
    // properties node is skipped; a second properties element replaces the first.
    const std::string path = Write("odd.zarn",
        Lines({ "<TKivo_Project>", "<Name Value=\"Odd\"/>", "<Item>", "<Count Value=\"3\"/>",
            "</Item>", "<TestProperties>", "<FileName Value=\"one\"/>", "</TestProperties>",
            "<Unknown/>", "<TestProperties>", "<FileName Value=\"two\"/>", "</TestProperties>",
            "</TKivo_Project>" }));
    auto project = New<TKivo_Project>();
    ASSERT_TRUE(project->Load(path, info));
    EXPECT_EQ(progress, 1);
    EXPECT_EQ(project->Count(), 0);
    auto* properties = dynamic_cast<TKivoTest_Properties*>(project->Properties());
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->fileName, "two");
}

// Loading fills the gap with a node of the type registered in SetUp, whereas a project that is
// merely created and saved has no properties element, as NewProjectBytes shows.
TEST_F(ProjectFile, FileWithoutPropertiesGetsTheRegisteredKind)
{
    const std::string path = Write(
        "bare.zarn", Lines({ "<TKivo_Project>", "<Name Value=\"Bare\"/>", "</TKivo_Project>" }));
    auto project = New<TKivo_Project>();
    TXMLParserInfo info;
    ASSERT_TRUE(project->Load(path, info));
    EXPECT_NE(dynamic_cast<TKivoTest_Properties*>(project->Properties()), nullptr);
}

TEST_F(ProjectFile, DamagedFilesFailWithTheCauseAndKeepWhatWasRead)
{
    struct Case {
        const char* name;
        std::string bytes; // empty: the path is a folder
        platform::FileCode code;
        // Clips the project still holds after the failure; a failed load does not empty it.
        int clipsRead;
    };
    // A complete clip placed ahead of the damaged one, so a case can show that content read before
    // the error survives.
    const std::string good = "<TKivo_Clip>\r\n<Name Value=\"Good\"/>\r\n</TKivo_Clip>\r\n";
    auto withClips = [&](const std::string& second) {
        return kHead + "<TKivo_Project>\r\n<Root>\r\n<Children>\r\n" + good + second
            + "</Children>\r\n</Root>\r\n</TKivo_Project>\r\n";
    };
    // The first case closes the project while Root is still open and yields no clip. In the next
    // two, an Alpha without a value and the number 1.2.3 fail deep inside the second clip. That
    // clip already counts by then, which makes 2 with the good one.
    const Case cases[] = {
        { "syntax", kHead + "<TKivo_Project>\r\n<Root>\r\n</TKivo_Project>\r\n",
            platform::FileCode::BadFormat, 0 },
        { "attribute",
            withClips("<TKivo_Clip>\r\n<Children>\r\n<Group>\r\n<Alpha/>\r\n</Group>\r\n"
                      "</Children>\r\n</TKivo_Clip>\r\n"),
            platform::FileCode::BadFormat, 2 },
        { "number",
            withClips("<TKivo_Clip>\r\n<Children>\r\n<Group>\r\n<Children>\r\n<Item>\r\n"
                      "<Number Value=\"1.2.3\"/>\r\n</Item>\r\n</Children>\r\n</Group>\r\n"
                      "</Children>\r\n</TKivo_Clip>\r\n"),
            platform::FileCode::BadFormat, 2 },
        { "folder", "", platform::FileCode::NotRegularFile, 0 },
    };
    for (const Case& test : cases) {
        std::string path = (folder / test.name).string();
        // Empty bytes select the folder case: the path exists but is no regular file, which has
        // its own code apart from BadFormat.
        if (test.bytes.empty())
            fs::create_directories(path);
        else
            Write(test.name, test.bytes);
        // A new project for each case keeps clips left by one failure out of the next count.
        auto project = New<TKivo_Project>();
        TXMLParserInfo info;
        int progress = 0;
        info.OnProgress = [&](float) { ++progress; };
        const platform::FileResult result = project->LoadFile(path, info);
        EXPECT_EQ(result.code, test.code) << test.name << ": " << result.message;
        // The message has to name the file, since the code alone does not tell which one failed.
        EXPECT_NE(result.message.find(path), std::string::npos) << test.name;
        EXPECT_EQ(project->Count(), test.clipsRead) << test.name;
        EXPECT_EQ(progress, 0) << test.name;
    }
    auto project = New<TKivo_Project>();
    TXMLParserInfo info;
    // A missing file goes through Load, which reports only success or failure, while the cases
    // above use LoadFile for the code and message.
    EXPECT_FALSE(project->Load((folder / "missing.zarn").string(), info));
}

TEST_F(ProjectFile, FailedSaveLeavesTheEarlierFileWhole)
{
    const std::string path = (folder / "kept.zarn").string();
    ASSERT_TRUE(SampleProject()->Save(path));
    const std::string before = Read(path);
    // A file size limit makes the write of a larger project fail part-way, as a full disk
    // would (and does so for root too).
    auto big = New<TKivo_Project>();
    // The name alone takes 64 KiB, four times the 16 KiB limit set below, so the write cannot
    // complete.
    big->SetName(std::string(64 * 1024, 'x'));
    struct rlimit old { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. Raising it back up to the untouched hard limit needs no
    // privileges, so the restore below can work for an ordinary user.
    small.rlim_cur = 16 * 1024;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that SaveFile can return.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the signal setting hold for the whole process, so both are put back right
    // after this call and before any check can write output.
    const platform::FileResult result = big->SaveFile(path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_FALSE(result);
    EXPECT_NE(result.message.find(path), std::string::npos);
    EXPECT_EQ(Read(path), before);
    // One entry means that only kept.zarn is there: the failed save left no partial file beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator {}), 1);
}

TEST_F(ProjectFile, SaveRefusesAReadOnlyProjectFile)
{
    const std::string path = (folder / "locked.zarn").string();
    ASSERT_TRUE(SampleProject()->Save(path));
    const std::string before = Read(path);
    ::chmod(path.c_str(), 0444);
    auto other = New<TKivo_Project>();
    // The folder itself stays writable, so the refusal has to come from the file's own mode. For
    // the same reason TearDown can still delete the file.
    EXPECT_FALSE(other->Save(path));
    EXPECT_EQ(Read(path), before);
}

// ---------------------------------------------------------------------------------------------
// Events, bound and focused nodes

struct EventLog {
    std::vector<std::string> lines;
    // The handlers hold a pointer to this log, so it must stay in place while the project raises
    // events. Attaching replaces handlers set earlier.
    void Attach(TKivo_Project& p)
    {
        p.OnInsertClip = [this](TKivo_Project*, TKivo_Clip* c, int range) {
            lines.push_back("insert clip " + c->GetName() + " " + std::to_string(range));
        };
        p.OnRemoveClip = [this](TKivo_Project*, int range) {
            lines.push_back("remove clip " + std::to_string(range));
        };
        p.OnInsertNode = [this](TKivo_Project*, TKivo_Node* parent, TKivo_Node* node) {
            lines.push_back("insert " + node->GetName() + " into " + parent->GetName());
        };
        p.OnExtractNode = [this](TKivo_Project*, TKivo_Node* parent, TKivo_Node* node) {
            // The node still exists while the event runs.
            lines.push_back("extract " + node->GetName() + " from " + parent->GetName());
        };
        p.OnBindNode = [this](TKivo_Project*, TKivo_Node* node) {
            lines.push_back("bind " + node->GetName());
        };
    }
};

TEST(Project, ClipEventsReportRanges)
{
    auto project = New<TKivo_Project>();
    EventLog log;
    log.Attach(*project);
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Clip>();
    clip->SetName("C");
    EXPECT_TRUE(project->AddClip(clip));
    // An empty pointer is refused and raises no event, which the two lines expected at the end
    // confirm.
    std::unique_ptr<TKivo_Clip> none;
    EXPECT_FALSE(project->AddClip(none));
    EXPECT_TRUE(project->RemoveClip());
    // The only clip went with the call before, so there is nothing left to remove and no second
    // remove event.
    EXPECT_FALSE(project->RemoveClip());
    // Switches off the reporting, not the change: the clip below is added without a line in the
    // log.
    project->SetCallbackEnabled(false);
    std::unique_ptr<TKivo_Clip> quiet = New<TKivo_Clip>();
    project->AddClip(quiet);
    EXPECT_EQ(log.lines, (std::vector<std::string> { "insert clip C 0", "remove clip 0" }));
}

TEST(Project, RemovingANodeClearsPointersIntoIt)
{
    RegisterProjectTestTypes();
    auto project = SampleProject();
    EventLog log;
    log.Attach(*project);
    auto* album = dynamic_cast<TKivo_Group*>(project->Getn(4));
    ASSERT_NE(album, nullptr);
    auto* dune = dynamic_cast<TKivoTest_Item*>(album->GetChild(0));
    // Covers both ways a pointer can go stale: the bound node lies inside the removed album, the
    // focused node is the album itself. Both must be null afterwards.
    project->BindNode(dune);
    project->SetFocused(album);
    // The album is freed by its parent before the event: the event names it, nothing reads it.
    TKivo_Node* group = project->GetParentNode(album);
    std::vector<std::pair<TKivo_Node*, TKivo_Node*>> extracted;
    // Takes the place of the log's handler, which reads names from the nodes. This one stores only
    // the addresses, and they are compared but never followed.
    project->OnExtractNode = [&](TKivo_Project*, TKivo_Node* parent, TKivo_Node* node) {
        extracted.emplace_back(parent, node);
    };
    EXPECT_TRUE(project->RemoveNode(album));
    EXPECT_EQ(project->Node(), nullptr);
    EXPECT_EQ(project->Focused(), nullptr);
    EXPECT_EQ(extracted, (std::vector<std::pair<TKivo_Node*, TKivo_Node*>> { { group, album } }));
    EXPECT_EQ(TreeText(project->Clip(0)), "Server A(Group(Beach))");
    // Nothing bound, nothing given: nothing to remove.
    EXPECT_FALSE(project->RemoveNode());
    // The root has no parent to remove it from, so naming it is refused just like naming nothing.
    EXPECT_FALSE(project->RemoveNode(project->Root()));
}

TEST(Project, AddAndInsertGoIntoTheBoundNode)
{
    RegisterProjectTestTypes();
    auto project = SampleProject();
    EventLog log;
    log.Attach(*project);
    std::unique_ptr<TKivo_Node> item = New<TKivoTest_Item>();
    item->SetName("X");
    EXPECT_FALSE(project->AddNode(item)); // nothing bound
    // A refused add leaves the node with the caller; the test relies on that, as it adds the same
    // item again once a clip is bound.
    ASSERT_TRUE(item);
    // Binding from code adds no line to the log, since the list expected at the end holds nothing
    // but the two inserts.
    project->BindNode(project->Clip(1));
    EXPECT_TRUE(project->AddNode(item));
    std::unique_ptr<TKivo_Node> first = New<TKivoTest_Item>();
    first->SetName("Y");
    // Position 0 puts Y ahead of the X added before it, giving Group(Y,X). Both events name Group
    // as the parent because the clip passes its children on to its group.
    EXPECT_TRUE(project->InsertNode(0, first));
    std::unique_ptr<TKivo_Node> plain = New<TKivo_Node>();
    EXPECT_FALSE(project->AddNode(plain)); // a clip takes renderables only
    EXPECT_TRUE(plain);
    EXPECT_EQ(TreeText(project->Clip(1)), "Server B(Group(Y,X))");
    EXPECT_EQ(
        log.lines, (std::vector<std::string> { "insert X into Group", "insert Y into Group" }));
}

TEST(Project, TreeQueriesStartAtTheRoot)
{
    RegisterProjectTestTypes();
    auto project = SampleProject();
    EXPECT_EQ(project->Getn(0), project->Root());
    // The root counts as 0, so its first clip is 1. Geti is the inverse of Getn.
    EXPECT_EQ(project->Geti(project->Clip(0)), 1);
    EXPECT_EQ(project->GetParentNode(project->Clip(0)), project->Root());
    EXPECT_EQ(project->GetParentNode(project->Root()), nullptr);
    auto copy = project->Clone();
    auto* clone = dynamic_cast<TKivo_Project*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // Equal file texts cover the names, the children and the properties in one comparison, but
    // nothing that is not written to the file.
    EXPECT_EQ(clone->FileText(), project->FileText());
}

// ---------------------------------------------------------------------------------------------
// Clips and the root

TEST(Clip, ChildrenGoIntoItsGroup)
{
    auto clip = New<TKivo_Clip>();
    // A new clip already has its group, and that group remains its single direct child; added
    // items become children of the group.
    EXPECT_EQ(clip->GetChildCount(), 1);
    EXPECT_EQ(clip->GetChild(0), clip->Group());
    EXPECT_EQ(clip->GetNodeType(), "TKivo_Clip");
    EXPECT_EQ(clip->GetDuration(), 0.0);
    std::unique_ptr<TKivo_Node> plain = New<TKivo_Node>();
    EXPECT_FALSE(clip->Add(plain));
    auto* item = AddTestChild<TKivoTest_Item>(clip.get(), "I");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(clip->Group()->GetChildCount(), 1);
    // Remove refuses the item although the clip's group holds it, so this goes before the Extract
    // below, which does hand it out.
    EXPECT_FALSE(clip->Remove(item));
    // The clip refused this node earlier, so it is a stranger here and Extract answers null.
    EXPECT_EQ(clip->Extract(plain.get()), nullptr);
    EXPECT_NE(clip->Extract(item), nullptr);
    auto copy = clip->Clone();
    EXPECT_NE(dynamic_cast<TKivo_Clip*>(copy.get()), nullptr);
}

TEST(Root, TakesClipsOnlyAndOnlyAtTheEnd)
{
    auto root = New<TKivo_Root>();
    EXPECT_EQ(root->GetName(), "Root");
    std::unique_ptr<TKivo_Node> group = New<TKivo_Group>();
    EXPECT_FALSE(root->Add(group));
    std::unique_ptr<TKivo_Node> clip = New<TKivo_Clip>();
    // Refused even though position 0 of an empty root is also its end: clips enter through Add
    // alone.
    EXPECT_FALSE(root->Insert(0, clip));
    // Taken before Add, which receives the owning pointer by reference; the address serves to
    // recognise the clip afterwards.
    TKivo_Node* raw = clip.get();
    EXPECT_TRUE(root->Add(clip));
    EXPECT_EQ(root->Clip(0), raw);
    // An index past the last clip gives null, so callers can probe without checking the count
    // first.
    EXPECT_EQ(root->Clip(1), nullptr);
    // The root does not give up a clip through the general node calls; projects remove clips with
    // RemoveClip.
    EXPECT_EQ(root->Extract(raw), nullptr);
    EXPECT_FALSE(root->Remove(raw));
}

TEST(Clips, LevelledPrerenderSharesTheRange)
{
    auto clips = New<TKivo_Clips>();
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TKivo_Clip> clip = New<TKivo_Clip>();
        clips->AddClip(clip);
    }
    std::vector<float> reported;
    TKivo_LevelVar level;
    level.Level = 0;
    // Level is where the reported range starts and LevelScale how much of it this call may fill.
    // With 0 and 1, three clips end at 1/3, 2/3 and 1. The comparison is exact, so computing the
    // thirds differently can fail it through rounding alone.
    level.LevelScale = 1;
    level.OnLevel = [&](float l) { reported.push_back(l); };
    TKivo_StateVar state;
    clips->PreRender(state, level);
    // Without a device the clips prepare nothing and report nothing; the list still does.
    EXPECT_EQ(reported, (std::vector<float> { 1.0f / 3, 2.0f / 3, 1.0f }));
}

TEST(Clip, PrerenderClearsToBlueAndReportsItsThird)
{
    kivo3d::TPainterDevice device(8, 8);
    TKivo_StateVar state = kivotest::UnitSceneState(device, 8, 8);
    auto clip = New<TKivo_Clip>();
    auto* item = AddTestChild<TKivoTest_Item>(clip.get(), "I");
    std::vector<float> reported;
    TKivo_LevelVar level;
    // A range that starts at 0.5 and spans 0.25 tells an offset error from a scale error, which 0
    // and 1 would hide.
    level.Level = 0.5f;
    level.LevelScale = 0.25f;
    level.OnLevel = [&](float l) { reported.push_back(l); };
    clip->PreRender(state, level);
    // Opaque blue, with alpha in the top byte and blue in the lowest.
    EXPECT_EQ(kivotest::Probe(device.Image(), 4, 4), 0xFF0000FFu);
    // The group reports its own progress inside its third; the clip ends at that third.
    ASSERT_FALSE(reported.empty());
    // The clip's share is a third of 0.25, so the last report is about 0.5833, not the 0.75 where
    // the full range would end.
    EXPECT_EQ(reported.back(), 0.5f + 0.25f / 3);
    // Without a device nothing is prepared and nothing reported.
    reported.clear();
    // A default state carries no device; the list is cleared first so that reports from the
    // earlier pass cannot hide a new one.
    clip->PreRender(TKivo_StateVar(), level);
    EXPECT_TRUE(reported.empty());
    clip->PostRender(PRL_HIGH);
    // The release travels from the clip through its group to the item and reaches it once.
    EXPECT_EQ(item->released, 1);
}

} // namespace
