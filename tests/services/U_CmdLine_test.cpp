/*
 * Checks how command line parameters become a flat list of entries and how switches are found in
 * it. A parameter may yield no entry, one or two, so positions in the list differ from positions
 * in the parameters. Some cases touch the disk, since a parameter that names an existing file is
 * kept whole.
 */
#include "U_CmdLine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::string>;

TEST(CmdLine, SplitsTrimsAndRemovesOneSwitchCharacter)
{
    struct Case {
        Entries parameters, entries;
    };
    // A parameter is cut at its first "=", and each half is trimmed and loses at most one switch
    // character. "-out=/tmp" therefore gives "out" and "tmp". An empty name is dropped, as in
    // "=x", but an empty value is kept, as in "a=".
    const Case cases[] = {
        { { "C:\\p.zarn", "/co" }, { "C:\\p.zarn", "co" } },
        { { "a=" }, { "a", "" } },
        { { "=x" }, { "x" } },
        { { "   ", "", "\t" }, {} },
        { { "-lang=fr" }, { "lang", "fr" } },
        { { "-out=/tmp" }, { "out", "tmp" } },
        { { "--verbose" }, { "-verbose" } },
        { { " -x = y " }, { "x", "y" } },
        { { "a=b=c" }, { "a", "b=c" } },
        { { "-CO", "-co" }, { "CO", "co" } },
        // "/" starts a switch only when no further "/" follows.
        { { "/home/me/trip.zarn" }, { "/home/me/trip.zarn" } },
        { { "/co", "/home/me/x.zarn", "-out=/srv/albums" },
            { "co", "/home/me/x.zarn", "out", "/srv/albums" } },
        { { "/" }, { "" } },
        { { "//" }, { "//" } },
    };
    for (const Case& c : cases) {
        TCmdLine cmd(c.parameters);
        EXPECT_EQ(cmd.Strings(), c.entries) << ::testing::PrintToString(c.parameters);
    }
}

TEST(CmdLine, AnExistingFileIsNeverSplitAtEquals)
{
    char tmpl[] = "/tmp/albarix-cmdline-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string existing = dir + "/trip=2024.zarn";
    std::ofstream(existing) << "<project/>";
    const std::string missing = dir + "/other=2025.zarn";
    // The third parameter is the existing file with spaces around it: trimming comes before the
    // file is looked up, so it is still recognised.
    TCmdLine cmd({ existing, missing, " " + existing + " " });
    EXPECT_EQ(cmd.Strings(), (Entries { existing, dir + "/other", "2025.zarn", existing }));
    // A relative name is looked up from the current folder.
    const fs::path saved = fs::current_path();
    fs::current_path(dir);
    TCmdLine relative({ "trip=2024.zarn" });
    EXPECT_EQ(relative.Strings(), Entries { "trip=2024.zarn" });
    fs::current_path(saved);
    fs::remove_all(dir);
}

TEST(CmdLine, LooksUpSwitchesAndTheirParameters)
{
    TCmdLine cmd({ "/home/me/p.zarn", "-lang=fr", "/co" });
    EXPECT_TRUE(cmd.FindSwitch("CO"));
    // The index counts entries, not parameters: the path is 0, "lang" 1, "fr" 2 and "co" 3.
    EXPECT_EQ(cmd.FindSwitchIndex("co"), 3);
    // A switch's parameter is the entry after it, and "co" is last. The empty answer is the same
    // as for a missing switch, so only FindSwitch tells the two apart.
    EXPECT_EQ(cmd.GetSwitchParam("co"), "");
    EXPECT_EQ(cmd.GetSwitchParam("LANG"), "fr");
    EXPECT_EQ(cmd.GetSwitchParam("missing"), "");
    EXPECT_FALSE(cmd.FindSwitch("c"));
    EXPECT_EQ(cmd.FindSwitchIndex("x"), -1);
    EXPECT_EQ(cmd.Count(), 4);
    EXPECT_EQ(cmd[0], "/home/me/p.zarn");

    // Changing the switch characters splits the original parameters again, which is why "/co" has
    // its slash back.
    cmd.SetSwitchChars({ '-' });
    EXPECT_EQ(cmd.Strings(), (Entries { "/home/me/p.zarn", "lang", "fr", "/co" }));
    EXPECT_FALSE(cmd.FindSwitch("co"));
    EXPECT_TRUE(cmd.FindSwitch("/CO"));
}

} // namespace
