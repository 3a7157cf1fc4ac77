// A temporary application-data folder for one test, and small readers of the files the log writes.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Points XDG_DATA_HOME at a fresh folder for the test's lifetime.
class TempDataHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/albarix-log-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
        setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadOld_)
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_, old_;
    bool hadOld_ = false;
};

inline bool FileExists(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The lines of a file the log wrote: checks the byte-order mark and that every line ends in
// CR LF, and returns the lines without them.
inline std::vector<std::string> ReadLogLines(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    std::vector<std::string> lines;
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << path;
    if (bytes.size() < 3)
        return lines;
    size_t start = 3;
    while (start < bytes.size()) {
        const size_t crlf = bytes.find("\r\n", start);
        EXPECT_NE(crlf, std::string::npos) << "last line without CR LF in " << path;
        if (crlf == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        const std::string line = bytes.substr(start, crlf - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "lone line break in " << path;
        lines.push_back(line);
        start = crlf + 2;
    }
    return lines;
}

// The text part of a record line (after the second TAB); the whole line when it has none.
inline std::string TextOf(const std::string& line)
{
    const size_t t1 = line.find('\t');
    const size_t t2 = t1 == std::string::npos ? std::string::npos : line.find('\t', t1 + 1);
    return t2 == std::string::npos ? line : line.substr(t2 + 1);
}
