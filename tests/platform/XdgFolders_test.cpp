/*
 * Checks how the platform functions turn HOME, the XDG variables and the user-dirs.dirs file into
 * folder paths, and how they create folders. The fixture gives a test its own temporary directory,
 * a fixed HOME and unset XDG variables, so expected paths can stand as literals. Changes to the
 * environment go through a guard that puts the old values back, because the environment is shared
 * by the whole process and would otherwise leak into later tests.
 */
#include "XdgFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and restores them afterwards.
class EnvGuard {
public:
    ~EnvGuard()
    {
        // An empty optional means the variable did not exist before, so it is removed again and
        // not left behind as an empty string.
        for (auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    void Set(const std::string& name, const char* value)
    {
        // Only the first change of a name records the old value. The fixture unsets
        // XDG_CONFIG_HOME and a test may then set it to dir_; recording again would restore the
        // fixture's value instead of the one from before the test.
        if (saved_.find(name) == saved_.end()) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? ::setenv(name.c_str(), value, 1) : ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class XdgFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/albarix-folders-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        env_.Set("HOME", "/home/ann");
        for (const char* v :
            { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS" })
            env_.Set(v, nullptr);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string dir_;
    EnvGuard env_;
};

TEST_F(XdgFoldersTest, FollowTheXdgVariablesOrTheirDefaults)
{
    struct Case {
        const char* variable;
        const char* value; // null: unset
        std::function<std::string()> get;
        std::string expected;
    };
    // A closing slash is dropped and a relative value counts as unset. In the list
    // "rel:/opt/share/:/usr/share" the first absolute entry is taken, which gives "/opt/share".
    const Case cases[] = {
        { "XDG_CONFIG_HOME", nullptr, platform::ConfigFolder, "/home/ann/.config" },
        { "XDG_CONFIG_HOME", "/etc/conf/", platform::ConfigFolder, "/etc/conf" },
        { "XDG_DATA_HOME", nullptr, platform::AppDataFolder, "/home/ann/.local/share" },
        { "XDG_DATA_HOME", "/data", platform::AppDataFolder, "/data" },
        { "XDG_DATA_HOME", "relative/data", platform::AppDataFolder, "/home/ann/.local/share" },
        { "XDG_CACHE_HOME", nullptr, platform::CacheFolder, "/home/ann/.cache" },
        { "XDG_CACHE_HOME", "/var/cache/ann", platform::CacheFolder, "/var/cache/ann" },
        { "XDG_DATA_DIRS", nullptr, platform::SharedDataFolder, "/usr/local/share" },
        { "XDG_DATA_DIRS", "rel:/opt/share/:/usr/share", platform::SharedDataFolder, "/opt/share" },
        { "HOME", "/home/bob/", platform::HomeFolder, "/home/bob" },
    };
    for (const Case& c : cases) {
        // The guard ends with each pass and restores the fixture's values, so a case sees only its
        // own variable changed.
        EnvGuard local;
        local.Set(c.variable, c.value);
        EXPECT_EQ(c.get(), c.expected) << c.variable << "=" << (c.value ? c.value : "(unset)");
    }
}

TEST_F(XdgFoldersTest, DocumentsComeFromUserDirsElseHome)
{
    env_.Set("XDG_CONFIG_HOME", dir_.c_str());
    EXPECT_EQ(platform::DocumentsFolder(), "/home/ann"); // no user-dirs.dirs
    struct Case {
        std::string file;
        std::string expected;
    };
    // The last assignment wins, and an escaped quote does not end the value. "$HOMEBOY" must not
    // be read as $HOME followed by "BOY"; like a relative or unterminated value it falls back to
    // the home folder.
    const Case cases[] = {
        { "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/ann/Dokumente" },
        { "# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n",
            "/srv/docs" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "/home/ann/My \"Docs\"" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/ann" },
        { "XDG_DOCUMENTS_DIR=\"relative\"\n", "/home/ann" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", "/home/ann" },
        { "XDG_DOCUMENTS_DIR=\"$HOMEBOY\"\n", "/home/ann" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/ann/b" },
    };
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before DocumentsFolder reads it.
        std::ofstream(dir_ + "/user-dirs.dirs", std::ios::trunc) << c.file;
        EXPECT_EQ(platform::DocumentsFolder(), c.expected) << c.file;
    }
}

TEST_F(XdgFoldersTest, CreatesFoldersOnDemand)
{
    const std::string deep = dir_ + "/a/b/c/";
    EXPECT_EQ(platform::EnsureUserFolder(deep), dir_ + "/a/b/c");
    struct stat st { };
    ASSERT_EQ(::stat((dir_ + "/a/b").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mode is checked on a folder in the middle of the path: parents made on the way must be
    // private to the user too.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(platform::CreateFolders(deep)); // already there
    std::ofstream(dir_ + "/file") << "x";
    EXPECT_FALSE(platform::CreateFolders(dir_ + "/file"));
    EXPECT_FALSE(platform::CreateFolders(dir_ + "/file/sub"));
    EXPECT_EQ(platform::EnsureUserFolder(dir_ + "/file/sub"), "");
    EXPECT_FALSE(platform::CreateFolders(""));
}

TEST_F(XdgFoldersTest, KnowsTheExecutableAndTheCurrentFolder)
{
    EXPECT_EQ(fs::path(platform::ExecutablePath()).filename(), "tests_platform");
    EXPECT_EQ(platform::CurrentFolder(), fs::current_path().string());
}

} // namespace
