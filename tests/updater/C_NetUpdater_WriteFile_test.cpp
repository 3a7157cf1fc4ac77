// The control file of a release, written beside the executable: a line on top only for a
// newer running version, the file replaced in one step, nothing shown in a window.
#include "C_NetUpdater.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "DateTime.h"
#include "Prompter.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRunningVersion = ALBARIX_PROJECT_VERSION;
constexpr platform::TDateTime kNewYear2010 = 40179; // 2010-01-01 00:00

// Fails the test when a message box is shown.
class NoBoxPrompter : public platform::IPrompter {
public:
    int MessageBox(const std::string& text, const std::string&, unsigned) override
    {
        ADD_FAILURE() << "message box shown: " << text;
        return platform::IDNO;
    }
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test writes into a folder of its own beside the test executable, which the control file
// name reaches ("folder/albarix.htm", as a release may keep it).
class WriteUpdateFile : public testing::Test {
protected:
    void SetUp() override
    {
        folderName_ = "update-file-" + std::to_string(::getpid());
        folder_ = fs::read_symlink("/proc/self/exe").parent_path() / folderName_;
        fs::remove_all(folder_);
        platform::SetPrompter(&noBox_);
        updater_.SetControlFile(folderName_ + "/albarix.htm");
    }
    void TearDown() override
    {
        platform::SetPrompter(nullptr);
        fs::remove_all(folder_);
    }
    fs::path File() const { return folder_ / "albarix.htm"; }
    void Put(const std::string& text)
    {
        fs::create_directories(folder_);
        std::ofstream(File(), std::ios::binary) << text;
    }
    // Writes, returning what went to standard error.
    std::string Write(bool expectResult = true)
    {
        testing::internal::CaptureStderr();
        const bool result = updater_.WriteUpdateFile();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, expectResult) << err;
        return err;
    }

    NoBoxPrompter noBox_;
    TNetUpdater updater_;
    std::string folderName_;
    fs::path folder_;
};

TEST_F(WriteUpdateFile, AddsALineOnlyForANewerVersion)
{
    struct Case {
        const char* name;
        std::optional<std::string> before; // none: no file (nor folder) yet
        bool added;
    };
    const Case cases[] = {
        { "no file yet", std::nullopt, true },
        { "older text form", "0.9.0.0\t2010/01/01 00:00:00\r\nolder notes\r\n", true },
        { "older packed form", "01000000=\r\n", true }, // 1.0.0.0
        { "older after blank lines", "\r\n\r\n1.0\r\n", true },
        { "same version", std::string(kRunningVersion) + "\t2010/01/01 00:00:00\r\n", false },
        { "same version, fewer numbers", "1.0.0.1.0\r\n", false },
        { "newer version", "99.0\t2030/01/01 00:00:00\r\n0.9\r\n", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        if (c.before)
            Put(*c.before);
        const double before = platform::Now();
        const std::string err = Write();
        const std::string after = ReadFile(File());
        // The release time of the file's first version is read on the way.
        if (c.before && c.before->find("2010/01/01") != std::string::npos) {
            EXPECT_DOUBLE_EQ(updater_.WebUpdateDate(), kNewYear2010);
        }
        if (!c.added) {
            EXPECT_EQ(after, *c.before);
            EXPECT_NE(err.find("Update file not modified"), std::string::npos) << err;
            EXPECT_NE(err.find(std::string("Current version (") + kRunningVersion + ")"),
                std::string::npos)
                << err;
            continue;
        }
        EXPECT_EQ(err, "");
        const std::regex first(std::string("^") + kRunningVersion
            + "\t[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
        EXPECT_TRUE(std::regex_search(after, first)) << after;
        const size_t firstEnd = after.find("\r\n") + 2;
        EXPECT_EQ(after.substr(firstEnd), c.before.value_or("")); // every older line kept
        // The line reads back as the running version, released just now.
        platform::TDateTime released = 0;
        std::string version;
        ParseControlFile({ after.substr(0, firstEnd - 2) }, released, version);
        EXPECT_EQ(version, kRunningVersion);
        EXPECT_GE(released, before - 2.0 / 86400);
        EXPECT_LE(released, platform::Now() + 2.0 / 86400);
    }
}

TEST_F(WriteUpdateFile, ReplacesTheFileInOneStep)
{
    Put("0.9\r\n");
    // A reader that holds the old file keeps reading the old bytes: the new content went to a
    // new file that took the old one's name, not into the old one.
    const fs::path held = folder_ / "held";
    fs::create_hard_link(File(), held);
    struct stat oldStat { };
    ASSERT_EQ(::stat(File().c_str(), &oldStat), 0);
    Write();
    struct stat newStat { };
    ASSERT_EQ(::stat(File().c_str(), &newStat), 0);
    EXPECT_NE(newStat.st_ino, oldStat.st_ino);
    EXPECT_EQ(ReadFile(held), "0.9\r\n");
    EXPECT_NE(ReadFile(File()).find("\r\n0.9\r\n"), std::string::npos);
    // Nothing else is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_))
        ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST_F(WriteUpdateFile, AFileThatCannotBeWrittenIsAFailure)
{
    // A folder stands where the control file should be.
    fs::create_directories(File());
    const std::string err = Write(false);
    EXPECT_NE(err.find(File().string()), std::string::npos) << err;
    EXPECT_TRUE(fs::is_directory(File()));
}

TEST_F(WriteUpdateFile, AnUnknownRunningVersionWritesNothing)
{
    updater_.SetVersionFileName("no-such-program");
    const std::string err = Write();
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_NE(err.find("Current version () is lower or equal"), std::string::npos) << err;
}

} // namespace
