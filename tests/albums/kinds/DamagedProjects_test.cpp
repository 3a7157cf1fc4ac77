// Project files damaged by hand, by another program or by a newer version, opened as the
// program opens them: what cannot be read fails with the file, the value and the cause; what
// this version cannot keep is skipped and named; texts that are not UTF-8 read repaired while
// file names keep their bytes. The file on disk never changes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_Album_Reg.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_ManagedEngine.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"

namespace fs = std::filesystem;

namespace {

// Builds a project through the engine, saves it, and opens damaged copies of its text to compare
// the outcome with a table. The fixture's SetUp registers the node types and makes a folder that
// all files of the test share. WrittenProject returns the undamaged text, Damage derives each
// variant from it, and the loop in the test writes the variant, loads it with a new engine and
// then either looks for parts of the error message or runs a check on the loaded project.
std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps line ends and stray bytes as they are, which the comparison after loading
    // needs. A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The temporary stream replaces any earlier content and closes at the end of the statement, so
    // the text is on disk before the next step opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// `text` with the first `from` after `after` replaced by `to`; empty when either is missing.
std::string Damage(const std::string& text, const std::string& after, const std::string& from,
    const std::string& to)
{
    // With text "a=1 b=1", after "b", from "1" and to "2", the search starts at 4, finds the "1"
    // at 6 and gives "a=1 b=2"; the earlier "1" stays.
    const size_t start = text.find(after);
    const size_t at = start == std::string::npos ? start : text.find(from, start);
    if (at == std::string::npos)
        return {};
    return text.substr(0, at) + to + text.substr(at + from.size());
}

class DamagedProjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        KivoNodeInfosInit();
        RegisterBaseNodeTypes();
        RegisterAlbumNodeTypes();
        // The process id keeps test programs running at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("albarix-damaged-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // A picture whose file name is not UTF-8, as Linux allows: it must stay found.
        picture = (folder / "caf\xE9.jpg").string();
        WriteFile(picture, "x");
    }
    void TearDown() override
    {
        fs::remove_all(folder);
        // Runs the same steps as SetUp without the album types, so a later test that needs those
        // must register them itself.
        KivoNodeInfosInit();
        RegisterBaseNodeTypes();
    }

    // The program's own file of a target with the album "Summer" (two visitors, one picture).
    std::string WrittenProject()
    {
        TKivo_ManagedEngine engine;
        TKivo_Project* project = engine.AddProject();
        engine.BindProject(project);
        std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
        // The plain pointer is taken before AddClip, which gets the unique_ptr by reference and
        // may leave it empty.
        TKivo_Clip* target = clip.get();
        project->AddClip(clip);
        std::unique_ptr<TKivo_Node> node = New<TKivo_Album>();
        auto* album = static_cast<TKivo_Album*>(node.get());
        album->SetName("Summer");
        album->SetTitle("Sun and sea");
        album->SetLogins({ "ann", "bob" });
        std::unique_ptr<TKivo_Node> photo = New<TKivo_PhotoAlbum>();
        static_cast<TKivo_PhotoAlbum*>(photo.get())->SetFileName(picture);
        photo->SetName("beach");
        album->Add(photo);
        target->Add(node);
        const fs::path path = folder / "written.zarn";
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(engine.Save(path.string()));
        return ReadFile(path);
    }

    fs::path folder;
    // Full path as raw bytes; the test compares it with FileName() after loading.
    std::string picture;
};

// Gives null unless the project holds exactly one clip and the node two levels below it is an
// album. The count is tested first, so an empty project is never indexed.
TKivo_Album* SummerOf(TKivo_Project& project)
{
    return project.Count() == 1
        ? dynamic_cast<TKivo_Album*>(project.Clip(0)->GetChild(0)->GetChild(0))
        : nullptr;
}

} // namespace

TEST_F(DamagedProjects, OpenFailsOrRepairsAndNeverTouchesTheFile)
{
    const std::string written = WrittenProject();
    // Pins the exact spelling of the list that two cases rewrite, and stops early when the written
    // text is empty.
    ASSERT_NE(written.find("<Logins Value=\"'ann';'bob'\"/>"), std::string::npos);
    // Anchor for the replacements: searching from the album's name leaves equal values earlier in
    // the file alone.
    const std::string summer = "<Name Value=\"Summer\"/>";
    struct Case {
        const char* name;
        std::string text;
        // Failure: the parts of the message besides the file; success: a check of the project.
        std::vector<std::string> error;
        // Needed whenever `error` is empty, since the loop then calls it and an empty function
        // would throw.
        std::function<void(TKivo_Project&)> check;
    };
    // The two size cases lie on either side of the limit: 1000000000 must be refused, while 65535
    // itself must load. Nested Damage calls pass an empty result on, so a failed inner replacement
    // is noticed too.
    const Case cases[] = {
        { "a list not in quotes", Damage(written, summer, "'ann';'bob'", "1,2,3"),
            { "\"Logins\"", "\"Summer\"", "\"1,2,3\" is not a valid list of texts" } },
        { "a list whose last quote is missing",
            Damage(written, summer, "'ann';'bob'", "'ann';'bob"),
            { "\"Logins\"", "closing quote" } },
        { "an infinite number",
            Damage(written, summer, "<Alpha Value=\"1\"", "<Alpha Value=\"inf\""),
            { "\"Alpha\"", "\"inf\" is not a valid number" } },
        { "not a number",
            Damage(written, summer, "<PhotoDuration Value=\"5\"", "<PhotoDuration Value=\"nan\""),
            { "\"PhotoDuration\"", "\"nan\"" } },
        { "a picture size past what JPEG holds",
            Damage(written, summer, "<MaxImageHeight Value=\"1024\"",
                "<MaxImageHeight Value=\"1000000000\""),
            { "\"MaxImageHeight\"", "more than 65535 pixels" } },
        { "a picture size JPEG holds",
            Damage(
                written, summer, "<MaxImageWidth Value=\"1024\"", "<MaxImageWidth Value=\"65535\""),
            {}, [](TKivo_Project& p) { EXPECT_EQ(SummerOf(p)->MaxImageWidth(), 65535); } },
        { "a picture of a type this version does not know",
            Damage(Damage(written, summer, "<PhotoAlbum>", "<PhotoAlbum2>"), summer,
                "</PhotoAlbum>", "</PhotoAlbum2>"),
            {},
            [](TKivo_Project& p) {
                // Both the opening and the closing tag were renamed, so the XML stays well formed
                // and just the type is unknown.
                EXPECT_EQ(SummerOf(p)->GetChildCount(), 0);
                EXPECT_EQ(
                    p.SkippedItems(), std::vector<std::string> { "\"PhotoAlbum2\" in \"Summer\"" });
            } },
        { "a value no field declares",
            Damage(written, summer, "<Quality ", "<Sharpness Value=\"3\"/>\r\n<Quality "), {},
            [](TKivo_Project& p) {
                EXPECT_EQ(SummerOf(p)->GetChildCount(), 1);
                EXPECT_EQ(
                    p.SkippedItems(), std::vector<std::string> { "\"Sharpness\" in \"Summer\"" });
            } },
        { "texts that are not UTF-8",
            Damage(
                Damage(written, summer, "Sun and sea", "Sun \xFF \xC0\xAF \xED\xA0\x80 \xE2\x82"),
                summer, "<Name Value=\"beach\"",
                "<Name Value=\"be\xF4\x90\x80\x80"
                "ach\""),
            {},
            [this](TKivo_Project& p) {
                TKivo_Album* album = SummerOf(p);
                // One mark replaces FF, two replace C0 AF, one replaces the three bytes ED A0 80,
                // and one the unfinished E2 82.
                EXPECT_EQ(album->Title(),
                    "Sun \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD");
                ASSERT_EQ(album->GetChildCount(), 1);
                // The literals are split before "ach" because a hex escape would otherwise take in
                // the letters "ac" as further digits.
                EXPECT_EQ(album->GetChild(0)->GetName(),
                    "be\xEF\xBF\xBD"
                    "ach");
                // The file name keeps its bytes: the picture is still found.
                EXPECT_EQ(dynamic_cast<TKivo_PhotoAlbum*>(album->GetChild(0))->FileName(), picture);
                // A repaired text is not reported as a skipped item.
                EXPECT_TRUE(p.SkippedItems().empty());
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.empty()) << "the damage did not take";
        const fs::path path = folder / "damaged.zarn";
        WriteFile(path, c.text);
        // A new engine for each case, alive until the checks on its project are done.
        TKivo_ManagedEngine engine;
        TXMLParserInfo info;
        platform::FileResult result;
        TKivo_Project* project = engine.Load(path.string(), info, &result);
        if (c.error.empty()) {
            ASSERT_NE(project, nullptr) << result.message;
            ASSERT_NE(SummerOf(*project), nullptr);
            c.check(*project);
        } else {
            EXPECT_EQ(project, nullptr);
            EXPECT_EQ(result.code, platform::FileCode::BadFormat);
            EXPECT_NE(result.message.find(path.string()), std::string::npos) << result.message;
            for (const std::string& part : c.error)
                EXPECT_NE(result.message.find(part), std::string::npos) << result.message;
        }
        // Compared with the damaged text, after failed and successful loads alike.
        EXPECT_EQ(ReadFile(path), c.text);
    }
}
