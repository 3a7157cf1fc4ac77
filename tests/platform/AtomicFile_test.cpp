/*
 * Checks that WriteFileAtomically puts a complete new file in the place of the old one and leaves
 * nothing extra behind when it fails. Each test works in its own new folder, so the number of
 * entries there tells whether a temporary file stayed.
 */
#include "AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/albarix-atomic-XXXXXX";
        // mkdtemp writes the name it chose over the X characters, so the template is a writable
        // array and is copied to dir_ only afterwards.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static mode_t Mode(const std::string& path)
    {
        struct stat st { };
        ::stat(path.c_str(), &st);
        // Drops the file type bits that st_mode also holds: a regular file of mode 0640 has
        // 0100640 there.
        return st.st_mode & 07777;
    }
    size_t FilesInFolder() const
    {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    std::string dir_;
};

TEST_F(AtomicFileTest, ReplacesTheFileWholeAndKeepsItsPermissions)
{
    const std::string path = dir_ + "/project.zarn";
    ASSERT_TRUE(platform::WriteFileAtomically(path, "old"));
    ::chmod(path.c_str(), 0640);
    struct stat before { };
    ::stat(path.c_str(), &before);
    // Opened before the second write, so the stream refers to the old inode, which lives on after
    // its name has gone to the new file.
    std::ifstream heldByReader(path, std::ios::binary);
    const std::string data(300000, 'n');
    ASSERT_TRUE(platform::WriteFileAtomically(path, data));
    EXPECT_EQ(Read(path), data);
    EXPECT_EQ(Mode(path), 0640u);
    struct stat after { };
    ::stat(path.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);
    std::stringstream seen;
    seen << heldByReader.rdbuf();
    EXPECT_EQ(seen.str(), "old"); // a reader of the old file still reads all of it
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(AtomicFileTest, NewFilesTakeTheGivenModeOrTheUsualOne)
{
    platform::AtomicWriteOptions privateFile;
    privateFile.mode = 0600;
    privateFile.sync = false;
    ASSERT_TRUE(platform::WriteFileAtomically(dir_ + "/private", "p", privateFile));
    EXPECT_EQ(Mode(dir_ + "/private"), 0600u);
    // The usual mode depends on the umask, so the test sets one: 0666 without 022 is 0644. The old
    // mask is put back because it belongs to the whole process.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(platform::WriteFileAtomically(dir_ + "/usual", ""));
    ::umask(mask);
    EXPECT_EQ(Mode(dir_ + "/usual"), 0644u);
    EXPECT_EQ(Read(dir_ + "/usual"), "");
}

TEST_F(AtomicFileTest, FailsWithoutLeavingAnything)
{
    EXPECT_FALSE(platform::WriteFileAtomically(dir_ + "/missing/file", "x"));
    fs::create_directory(dir_ + "/folder");
    EXPECT_FALSE(platform::WriteFileAtomically(dir_ + "/folder", "x")); // cannot replace a folder
    EXPECT_TRUE(fs::is_directory(dir_ + "/folder"));
    // The one entry is the folder made above; a leftover temporary would make it two.
    EXPECT_EQ(FilesInFolder(), 1u);
}

} // namespace
