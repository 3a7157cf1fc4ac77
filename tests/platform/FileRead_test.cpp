/*
 * Checks that ReadRegularFile returns a file's bytes unchanged, keeps to a size cap and refuses
 * other kinds of file without waiting on them. The fixture makes a folder for the test files and
 * removes it afterwards.
 */
#include "FileRead.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::FileReadResult;
using platform::ReadRegularFile;

namespace {

class FileRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("albarix_fileread_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir_;
};

TEST_F(FileRead, ReadsRegularFilesWholeUpToTheCap)
{
    std::string big(200000, '\0');
    // As 7 is odd, the pattern runs through all 256 byte values, zero and line breaks included.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    const std::string path = Write("big.bin", big);
    std::string out = "stale";
    EXPECT_EQ(ReadRegularFile(path, out), FileReadResult::Ok);
    EXPECT_EQ(out, big);
    EXPECT_EQ(ReadRegularFile(path, out, big.size()), FileReadResult::Ok);
    // The cap is inclusive: 200000 lets the file through, 199999 refuses it and empties the string
    // instead of leaving a part.
    EXPECT_EQ(ReadRegularFile(path, out, big.size() - 1), FileReadResult::TooLarge);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(ReadRegularFile(Write("empty", ""), out), FileReadResult::Ok);
    EXPECT_TRUE(out.empty());
}

TEST_F(FileRead, RefusesWhatIsNotARegularFileAtOnce)
{
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string out;
    // A FIFO with no writer would block a plain reader for ever.
    EXPECT_EQ(ReadRegularFile(fifo, out), FileReadResult::NotRegularFile);
    EXPECT_EQ(ReadRegularFile(dir_.string(), out), FileReadResult::NotRegularFile);
    // This device never ends, yet the answer is not TooLarge: the kind of file decides before the
    // size.
    EXPECT_EQ(ReadRegularFile("/dev/zero", out, 1024), FileReadResult::NotRegularFile);
    EXPECT_EQ(ReadRegularFile((dir_ / "missing").string(), out), FileReadResult::CannotOpen);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
