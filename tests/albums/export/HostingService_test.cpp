// The hosting service against a real web server on loopback that plays the service's site: the
// two start-up answers and what replaces them when the site fails, the time limit, the notices
// after a publication, and the addresses built from the settings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "HostingService.h"
#include "Process.h"
#include "Registry.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// hosting_test_server.py on a port the system picks; stopped with the test.
class HostingSite {
public:
    explicit HostingSite(const fs::path& logFile)
        : log_(logFile)
    {
        // Beside this file, in the source folder CTest names: the compiler's name of this file
        // may be relative to the build (a compiler cache shortens paths below its base).
        const char* source = std::getenv("ALBARIX_SOURCE_DIR");
        // The environment variable takes precedence; the path derived from __FILE__ serves runs
        // started without it.
        const std::string script = source
            ? std::string(source) + "/tests/albums/hosting_test_server.py"
            : (fs::path(__FILE__).parent_path().parent_path() / "hosting_test_server.py").string();
        std::string error;
        port_ = testsupport::StartAnnouncingServer(
            server_, { "/usr/bin/python3", "-u", script, log_.string() }, {}, error);
    }
    ~HostingSite()
    {
        // Kill comes first, since Wait on a server that is still running would not return by
        // itself.
        server_.Kill();
        server_.Wait();
    }
    // The port doubles as the sign of success, so a server that failed to start leaves no positive
    // number here.
    bool Running() const { return port_ > 0; }
    // The web address of a site that behaves as `kind` says (see the script).
    std::string Url(const std::string& kind) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + kind;
    }
    // The paths requested so far, in order.
    std::vector<std::string> Requests() const
    {
        // A log that does not exist yet reads as an empty list, which is what a test expecting no
        // requests needs.
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    // The script receives this path as an argument and records its requests there; Requests reads
    // them back.
    fs::path log_;
    platform::ChildProcess server_;
    int port_ = 0;
};

using testsupport::ScopedEnv;

class Hosting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests running at the same time out of each other's
        // folders. Leftovers under the same name are removed first.
        folder_ = fs::temp_directory_path()
            / ("albarix-hosting-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The settings store's hives are the test's own.
        userHive_.emplace("ALBARIX_REGISTRY_USER", (folder_ / "user.reg").string());
        machineHive_.emplace("ALBARIX_REGISTRY_MACHINE", (folder_ / "machine.reg").string());
        site_.emplace(folder_ / "requests.log");
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(site_->Running());
    }
    void TearDown() override
    {
        // The order matters: the service is shut down while its settings are still in place, and
        // the site is stopped before the folder holding its log is deleted.
        hosting::HostingDone();
        // The limits outlive a single test, so the defaults are restored here for the next one.
        hosting::SetTimeLimits({});
        site_.reset();
        env_.clear();
        userHive_.reset();
        machineHive_.reset();
        fs::remove_all(folder_);
    }
    // The three settings from the environment.
    void Configure(const std::optional<std::string>& webUrl)
    {
        // Earlier overrides go first, so that no two objects hold the same variable at once. An
        // empty webUrl still sets the variable, whereas std::nullopt leaves it unset.
        env_.clear();
        env_.emplace_back(std::make_unique<ScopedEnv>("ALBARIX_HOSTING_WEB_URL", webUrl));
        env_.emplace_back(
            std::make_unique<ScopedEnv>("ALBARIX_HOSTING_ALBUM_URL", "https://albums.test/"));
        env_.emplace_back(
            std::make_unique<ScopedEnv>("ALBARIX_HOSTING_FALLBACK_FTP_HOST", "ftp.fallback.test"));
    }

    fs::path folder_;
    std::optional<ScopedEnv> userHive_;
    std::optional<ScopedEnv> machineHive_;
    std::optional<HostingSite> site_;
    // Held by pointer, so the objects stay where they are when the vector grows.
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

TEST_F(Hosting, StartupTakesTheSiteAnswersOrFallsBack)
{
    struct Case {
        const char* site;
        const char* host;
        const char* root;
    };
    const Case cases[] = {
        { "ok", "ftp.hosting.test", "/srv/albums/" },
        { "redirect", "ftp.hosting.test", "/srv/albums/" },
        { "missing", "ftp.fallback.test", "" },
        { "broken", "ftp.fallback.test", "" },
        { "twolines", "ftp.fallback.test", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        // The added slash must not be doubled: the first logged path below begins with "/ok/en/",
        // as it would without it.
        Configure(site_->Url(c.site) + "/");
        hosting::HostingInit();
        EXPECT_EQ(HostingFtpHost, c.host);
        // When the start-up answers cannot be used, the host comes from the settings but the root
        // folder stays empty, since no setting replaces it.
        EXPECT_EQ(HostingRootFolder, c.root);
        hosting::HostingDone();
        // HostingDone empties both globals, so each case starts without values from the one
        // before.
        EXPECT_EQ(HostingFtpHost, "");
        EXPECT_EQ(HostingRootFolder, "");
    }
    const std::vector<std::string> requests = site_->Requests();
    // The log keeps growing over all cases; only its first two entries belong to "ok". The
    // assertion guards the indexing that follows.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], "/ok/en/software/getFtpServer.php");
    EXPECT_EQ(requests[1], "/ok/en/software/getRootHtaccess.php");

    // Nobody listening at all.
    Configure("http://127.0.0.1:1");
    // The connection fails here without any answer, and the result must be the same as for a site
    // that answers badly.
    hosting::HostingInit();
    EXPECT_EQ(HostingFtpHost, "ftp.fallback.test");
    EXPECT_EQ(HostingRootFolder, "");
}

TEST_F(Hosting, ASiteThatNeverAnswersIsGivenUpWithinTheLimit)
{
    // The limits are in milliseconds. At 0.7 s each, four requests take about 2.8 s, so the 15 s
    // bound below leaves ample room for a slow machine.
    hosting::SetTimeLimits({ 500, 700 });
    Configure(site_->Url("silent"));
    const auto start = std::chrono::steady_clock::now();
    hosting::HostingInit();
    hosting::SendPublicationNotices("anne", true);
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(HostingFtpHost, "ftp.fallback.test");
    // Four requests of 0.7 s each; the site itself would hold every one for a minute.
    EXPECT_LT(spent, std::chrono::seconds(15));
    // Two start-up requests and two notices: a timeout on one must not keep the next from being
    // sent.
    EXPECT_EQ(site_->Requests().size(), 4u);
}

TEST_F(Hosting, NoticesSendTheEscapedLowerCaseUserName)
{
    Configure(site_->Url("redirect"));
    hosting::HostingInit();
    // The name is lower-cased before it is escaped, beyond ASCII too: the capital letter C3 89
    // goes out as %C3%A9. Space, "&" and "=" are escaped, or they would break up the query.
    hosting::SendPublicationNotices("Anne Marie&Co=\xC3\x89t\xC3\xA9", false);
    hosting::SendPublicationNotices("Bob", true);
    const std::vector<std::string> requests = site_->Requests();
    // Each request shows up twice, first at "redirect" and then at "ok" where it is sent on, with
    // its query intact. Two start-up requests, one notice for the first user and two for the
    // second make ten lines.
    const std::vector<std::string> expected = {
        "/redirect/en/software/getFtpServer.php",
        "/ok/en/software/getFtpServer.php",
        "/redirect/en/software/getRootHtaccess.php",
        "/ok/en/software/getRootHtaccess.php",
        // Without SendEmail only the update notice goes out.
        "/redirect/en/software/updatemod.php?login=anne%20marie%26co%3D%C3%A9t%C3%A9",
        "/ok/en/software/updatemod.php?login=anne%20marie%26co%3D%C3%A9t%C3%A9",
        "/redirect/en/software/updatemod.php?login=bob",
        "/ok/en/software/updatemod.php?login=bob",
        "/redirect/en/pubnotice.php?user=bob",
        "/ok/en/pubnotice.php?user=bob",
    };
    EXPECT_EQ(requests, expected);
}

TEST_F(Hosting, NoWebAddressSendsNothing)
{
    Configure("");
    hosting::HostingInit();
    hosting::SendPublicationNotices("anne", true);
    EXPECT_EQ(HostingFtpHost, "ftp.fallback.test");
    EXPECT_EQ(HostingRootFolder, "");
    // With no web address the icon address shrinks to its bare path.
    EXPECT_EQ(hosting::HostingFeedIconAddress(), "/i/albarix_cooliris.png");
    EXPECT_TRUE(site_->Requests().empty());
}

TEST_F(Hosting, SettingsComeFromTheStoreUnlessTheEnvironmentSetsThem)
{
    // Variables set on the machine running the tests would hide the stored values, so all three
    // are unset for this test.
    const ScopedEnv unset[] = { { "ALBARIX_HOSTING_WEB_URL", std::nullopt },
        { "ALBARIX_HOSTING_ALBUM_URL", std::nullopt },
        { "ALBARIX_HOSTING_FALLBACK_FTP_HOST", std::nullopt } };
    EXPECT_EQ(hosting::ReadHostingSettings().webUrl, "") << "nothing configured: no service";
    {
        platform::Registry reg;
        ASSERT_TRUE(reg.OpenKey(hosting::kHostingSettingsKey, true));
        ASSERT_TRUE(reg.WriteString("WebUrl", site_->Url("ok")));
        ASSERT_TRUE(reg.WriteString("AlbumUrl", "https://stored.test/"));
        ASSERT_TRUE(reg.WriteString("FallbackFtpHost", "ftp.stored.test"));
    }
    const hosting::HostingSettings stored = hosting::ReadHostingSettings();
    EXPECT_EQ(stored.webUrl, site_->Url("ok"));
    EXPECT_EQ(stored.albumUrl, "https://stored.test/");
    EXPECT_EQ(stored.fallbackFtpHost, "ftp.stored.test");
    hosting::HostingInit();
    EXPECT_EQ(HostingFtpHost, "ftp.hosting.test");
    // The two requests prove that HostingInit itself used the stored address, not just
    // ReadHostingSettings.
    EXPECT_EQ(site_->Requests().size(), 2u);
    hosting::HostingDone();

    // Set, even to nothing, the environment wins.
    Configure("");
    const hosting::HostingSettings overridden = hosting::ReadHostingSettings();
    // An empty variable must hide the stored address; falling back to the store would make it
    // impossible to switch the service off from the environment.
    EXPECT_EQ(overridden.webUrl, "");
    EXPECT_EQ(overridden.albumUrl, "https://albums.test/");
    EXPECT_EQ(overridden.fallbackFtpHost, "ftp.fallback.test");
}

TEST_F(Hosting, AddressesFromTheSettings)
{
    Configure("http://127.0.0.1:1/");
    hosting::SetTimeLimits({ 200, 200 });
    hosting::HostingInit();
    // The album set address lower-cases the user name and ends in a slash; the user's web address
    // below keeps the case and has no slash.
    EXPECT_EQ(hosting::HostingAlbumSetAddress("Anne.Smith"), "https://albums.test/anne.smith/");
    EXPECT_EQ(hosting::HostingUserWebUrl("Anne.Smith"), "https://albums.test/Anne.Smith");
    EXPECT_EQ(hosting::HostingFeedIconAddress(), "http://127.0.0.1:1/i/albarix_cooliris.png");
}

} // namespace
