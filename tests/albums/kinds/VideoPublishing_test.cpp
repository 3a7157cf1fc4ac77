// Publishing videos with a stand-in converter: a script named "ffmpeg" in the program folder
// that logs its arguments, describes its input like the real one and writes its output, or
// fails in the way the test asks. The real converter is exercised by video_publication.py.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ExporterTestSupport.h"
#include "HostingService.h"
#include "TestSupport.h"
#include "U_AlbarixLocalExporter.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_VideoAlbum.h"
#include "U_Kivo_Xml.h"
#include "VideoConverter.h"

using namespace exportertest;

namespace {

// The stand-in converter. "mode" beside it chooses: ok (default), fail, nothing, empty,
// fail-mp4 (only the browsers' copy fails), sleep (the conversion never ends), probe-sleep (the
// probe never ends), no-duration.
constexpr const char* kFakeConverter = R"(#!/bin/sh
here=$(dirname "$0")
mode=$(cat "$here/mode" 2>/dev/null)
{ for a in "$@"; do printf '%s\n' "$a"; done; echo '--'; } >> "$here/argv.log"
if [ "$#" -eq 2 ]; then
  [ "$mode" = probe-sleep ] && exec sleep 30
  echo "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '$2':" >&2
  [ "$mode" = no-duration ] || echo "  Duration: 01:02:03.45, start: 0.000000, bitrate: 9 kb/s" >&2
  echo "At least one output file must be specified" >&2
  exit 1
fi
for out; do :; done
case "$mode" in
  fail-mp4) case "$out" in *.mp4) echo "Unknown encoder 'libx264'" >&2; exit 1 ;; esac ;;
  fail) printf 'half' > "$out"; echo "Error while opening encoder" >&2; exit 1 ;;
  nothing) exit 0 ;;
  empty) : > "$out"; exit 0 ;;
  sleep) printf 'begun' > "$out"; exec sleep 30 ;;
esac
printf 'converted:%s' "$out" > "$out"
)";

class VideoPublishing : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(program + "/viewers");
        WriteFile(program + "/viewers/video viewer.js", "// viewer");
        // The script finds its mode and its log through its own path, so it must lie in the
        // program folder. It also needs the execute bit to be started as a program.
        WriteFile(program + "/ffmpeg", kFakeConverter);
        ::chmod((program + "/ffmpeg").c_str(), 0755);
        fs::create_directories(site);
        // The probe limits are set through a free function and outlive a test. They are put back
        // both before and after each one, so the short limits of one test can't reach another.
        converter::SetProbeLimits({});
    }
    void TearDown() override { converter::SetProbeLimits({}); }

    // The script reads the mode at every start, so a test may change it between two calls. Without
    // the file, or with a word the script doesn't know, it converts normally.
    void Mode(const std::string& mode) { WriteFile(program + "/mode", mode); }

    std::unique_ptr<TAlbarixLocalExporter> Exporter(Recorder& events)
    {
        auto exporter = std::make_unique<TAlbarixLocalExporter>();
        exporter->Folder = site;
        exporter->SoftwareFolder = program;
        exporter->RetryCount = 1;
        exporter->Limits = QuickLimits();
        // A short grace period keeps the tests that stop a sleeping converter quick.
        exporter->Limits.commandKillGrace = std::chrono::milliseconds(200);
        events.Attach(*exporter);
        return exporter;
    }

    // Every argv the converter was called with, in order.
    std::vector<std::vector<std::string>> Calls() const
    {
        // The log has one argument per line and "--" after each call. The list starts with one
        // open entry and every "--" opens the next, so the last entry is always dropped: after a
        // finished call it is empty, and while the script is still writing it holds an incomplete
        // call that must not count.
        std::vector<std::vector<std::string>> calls(1);
        std::istringstream log(ReadFile(program + "/argv.log"));
        for (std::string line; std::getline(log, line);) {
            if (line == "--")
                calls.emplace_back();
            else
                calls.back().push_back(line);
        }
        calls.pop_back();
        return calls;
    }

    std::vector<std::string> WorkFiles() const
    {
        std::vector<std::string> names;
        // A data folder that was never created counts as no work files.
        if (fs::exists(appData + "/Corvantis"))
            for (const auto& entry : fs::directory_iterator(appData + "/Corvantis"))
                names.push_back(entry.path().filename().string());
        return names;
    }

    std::unique_ptr<TKivo_VideoAlbum> Album(const std::string& name)
    {
        auto album = New<TKivo_VideoAlbum>();
        album->SetName(name);
        album->SetFileName(temp / "my clip.mp4");
        return album;
    }

    // The order of these members matters. The paths are built from temp and dataHome from appData,
    // so temp comes first. Destruction runs the other way, so the environment variable is restored
    // before the folder goes.
    TempFolder temp { "video" };
    std::string program = temp / "program";
    std::string site = temp / "site";
    std::string appData = temp / "appdata";
    testsupport::ScopedEnv dataHome { "XDG_DATA_HOME", appData };
};

} // namespace

// Only builds the argument list and starts nothing, so the program and work paths don't have to
// exist.
TEST_F(VideoPublishing, ConversionCommandLine)
{
    using Argv = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(TKivo_VideoAlbum&)> change;
        Argv options; // between the input and the audio settings
    };
    // Each row lists just the options between the input and the audio settings. The frame rate
    // appears only when one is chosen, and a width or height of 0 drops the "-s" option altogether
    // instead of writing a size such as 0x480.
    const Case cases[] = {
        { "defaults", [](TKivo_VideoAlbum&) {},
            { "-qscale", "10", "-b", "1024k", "-s", "640x480" } },
        { "30 fps, de-interlaced",
            [](TKivo_VideoAlbum& a) {
                a.Set(&TKivo_VideoAlbum::Values::FrameRate, ZarnVFR_30);
                a.Set(&TKivo_VideoAlbum::Values::Deinterlace, true);
            },
            { "-qscale", "10", "-b", "1024k", "-r", "30", "-s", "640x480", "-vf", "yadif" } },
        { "25 fps, other bit rate",
            [](TKivo_VideoAlbum& a) {
                a.Set(&TKivo_VideoAlbum::Values::FrameRate, ZarnVFR_25);
                a.Set(&TKivo_VideoAlbum::Values::BitRate, 300);
            },
            { "-qscale", "10", "-b", "300k", "-r", "25", "-s", "640x480" } },
        { "no width keeps the source size",
            [](TKivo_VideoAlbum& a) { a.Set(&TKivo_VideoAlbum::Values::MaxImageWidth, 0); },
            { "-qscale", "10", "-b", "1024k" } },
        { "no height keeps the source size",
            [](TKivo_VideoAlbum& a) { a.Set(&TKivo_VideoAlbum::Values::MaxImageHeight, 0); },
            { "-qscale", "10", "-b", "1024k" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto album = Album("clip");
        c.change(*album);
        // The list is passed without shell quoting, so paths with spaces stay single elements. The
        // "file:" prefix makes ffmpeg read the name as a local file even if it contains a colon.
        Argv expected { "/opt/my programs/ffmpeg", "-i", "file:" + (temp / "my clip.mp4") };
        expected.insert(expected.end(), c.options.begin(), c.options.end());
        expected.insert(expected.end(), { "-ac", "2", "-ar", "44100", "/work dir/1_video.flv" });
        EXPECT_EQ(
            album->ConversionCommand("/opt/my programs/ffmpeg", "/work dir/1_video.flv"), expected);
    }
}

TEST_F(VideoPublishing, ProbeReadsTheDuration)
{
    Recorder events;
    auto exporter = Exporter(events);
    auto album = Album("clip");
    EXPECT_EQ(album->ProbeDuration(*exporter), 3723);
    // The product is 975962112. It is computed in 64 bits because from 8192 seconds on it would no
    // longer fit a signed 32-bit integer.
    EXPECT_EQ(album->ConversionEstimate(3723), std::int64_t(3723) * 1024 * 256);
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string> { "-i", "file:" + (temp / "my clip.mp4") }));
    Mode("no-duration");
    EXPECT_EQ(album->ProbeDuration(*exporter), 0);
    EXPECT_TRUE(WorkFiles().empty());
    // The work folder must be open to its owner only, with no rights for group or others.
    EXPECT_EQ(
        fs::status(appData + "/Corvantis").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(VideoDuration, ParsesTheFirstDurationLine)
{
    struct Case {
        const char* info;
        std::int64_t seconds;
    };
    // In the second row the first line wins, giving 2 and not 3600. In the third, 10 hours and 59
    // seconds make 36059. Text without a readable duration gives 0, the same value a failed probe
    // returns.
    const Case cases[] = {
        { "Input #0\n  Duration: 01:02:03.45, start: 0.0, bitrate: 9 kb/s\n", 3723 },
        { "Duration: 00:00:02.00\r\nDuration: 01:00:00.00\r\n", 2 },
        { "Duration: 10:00:59.9x", 36059 }, // exactly ten characters before the last one
        { "Duration: 10:00:59.", 0 }, // too short
        { "  Duration: N/A, start: 0.000000, bitrate: N/A\n", 0 },
        { "no duration here\n", 0 },
        { "", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(converter::ParseDuration(c.info), c.seconds) << c.info;
}

TEST_F(VideoPublishing, ProbeStopsOnCancelAndAfterTheTimeLimit)
{
    Mode("probe-sleep");
    auto album = Album("clip");
    for (const bool cancel : { true, false }) {
        SCOPED_TRACE(cancel ? "cancelled" : "time limit");
        Recorder events;
        auto exporter = Exporter(events);
        events.cancelled = cancel;
        // Each round leaves just one way to stop. When cancelled, the limit of 60 seconds is too
        // long to matter; otherwise nothing cancels and the limit of 300 milliseconds has to end
        // the probe.
        converter::SetProbeLimits(
            { cancel ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(300),
                std::chrono::milliseconds(10) });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(album->ProbeDuration(*exporter), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_TRUE(WorkFiles().empty());
    }
}

TEST_F(VideoPublishing, AspectRatios)
{
    struct Case {
        int w, h;
        const char* ratio;
    };
    // The ratio is width by height with up to 15 significant digits and no trailing zeros, so 800
    // by 400 gives "2". A height of 0 gives "0" instead of a division by zero.
    const Case cases[] = { { 640, 480, "1.33333333333333" }, { 640, 360, "1.77777777777778" },
        { 800, 400, "2" }, { 640, 0, "0" } };
    for (const Case& c : cases) {
        auto album = Album("clip");
        album->Set(&TKivo_VideoAlbum::Values::MaxImageWidth, c.w);
        album->Set(&TKivo_VideoAlbum::Values::MaxImageHeight, c.h);
        const std::string text = KivoAlbumXmlToText(*album->DataXml());
        // Only the opening tag and the video element are searched for, so other content of the
        // file may change. Attribute order and the line breaks inside the video element are fixed.
        const std::string root = "<mediaChannel maxImageWidth=\"" + std::to_string(c.w)
            + "\" maxImageHeight=\"" + std::to_string(c.h)
            + "\" frameColor=\"0x000000\" backgroundColor=\"0x000000\" frameSize=\"0\" "
              "aspectRatio=\""
            + c.ratio + "\" autoPlay=\"true\">";
        EXPECT_NE(text.find(root), std::string::npos) << text;
        EXPECT_NE(text.find("<video aspectRatio=\"" + std::string(c.ratio)
                      + "\">\r\n<filename>videos/video.flv</filename>\r\n</video>"),
            std::string::npos)
            << text;
    }
}

TEST_F(VideoPublishing, ImportTemplateDerivesTheHeight)
{
    fs::create_directories(temp / "tmpl");
    WriteFile(temp / "tmpl/template.xml",
        "<?xml version=\"1.0\"?><BoxListTemplate><MaxImageWidth Value=\"800\"/>"
        "<MaxImageHeight Value=\"500\"/><FrameWidth Value=\"3\"/><FileExt Value=\".htm\"/>"
        "</BoxListTemplate>");
    struct Case {
        Zarn_VIDEO_FORMAT format;
        int height;
    };
    // The template says 800 by 500. With 4:3 the height becomes 800 * 3 / 4 = 600, with 16:9 it
    // becomes 800 * 9 / 16 = 450, and the source format keeps the template's 500.
    for (const Case c :
        { Case { ZarnVF_43, 600 }, Case { ZarnVF_169, 450 }, Case { ZarnVF_SRC, 500 } }) {
        auto album = Album("clip");
        // The format is set before the template, because the height derived from the template
        // depends on it.
        album->Set(&TKivo_VideoAlbum::Values::Format, c.format);
        album->SetTemplatePath(temp / "tmpl");
        EXPECT_EQ(album->Get().MaxImageWidth, 800);
        EXPECT_EQ(album->Get().MaxImageHeight, c.height) << int(c.format);
        EXPECT_EQ(album->Get().FrameWidth, 3);
        EXPECT_EQ(album->Get().FileExt, ".htm");
    }
    // An unreadable template leaves the template defaults.
    auto album = Album("clip");
    // The size becomes 768 by 576, which is neither the 640 by 480 of a new album nor the values
    // of the earlier template.
    album->SetTemplatePath(temp / "missing");
    EXPECT_EQ(album->Get().MaxImageWidth, 768);
    EXPECT_EQ(album->Get().MaxImageHeight, 576);
}

TEST_F(VideoPublishing, PublishedAlbumHoldsBothVideos)
{
    fs::create_directories(temp / "tmpl/css");
    WriteFile(temp / "tmpl/index.html", "<title>%TITLE%</title>%WIDTH%x%HEIGHT%");
    WriteFile(temp / "tmpl/css/page.css", "body{}");
    WriteFile(temp / "tmpl/template.xml", "<BoxListTemplate/>");
    auto album = Album("holiday");
    album->SetTemplatePath(temp / "tmpl");
    // The sizes are set after the template, since taking a template overwrites them.
    album->Set(&TKivo_VideoAlbum::Values::MaxImageWidth, 640);
    album->Set(&TKivo_VideoAlbum::Values::MaxImageHeight, 480);
    album->Set(&TKivo_VideoAlbum::Values::Title, std::string("Tom & Jerry"));
    album->Set(&TKivo_VideoAlbum::Values::FileExt, std::string(".html"));
    Recorder events;
    auto exporter = Exporter(events);
    EXPECT_TRUE(album->FTPExport(*exporter));
    RunToEnd(*exporter, 2);
    EXPECT_TRUE(exporter->Success());
    EXPECT_TRUE(events.errors.empty());
    const auto tree = ReadTree(site);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree)
        names.push_back(name);
    // The complete list is compared, so an extra file fails as well. The template's own
    // template.xml must not be published, and "video viewer.js" from the program folder arrives as
    // "viewer.js".
    EXPECT_EQ(names,
        (std::vector<std::string> { "holiday/css/page.css", "holiday/data.xml",
            "holiday/data.xml.js", "holiday/index.html", "holiday/videos/video.flv",
            "holiday/videos/video.mp4", "holiday/viewer.js" }));
    EXPECT_EQ(tree.at("holiday/index.html"), "<title>Tom &amp; Jerry</title>640x480");
    // The browsers' copy is made from the converted file, after it.
    const auto calls = Calls();
    // The three calls are the probe, the conversion to .flv and the one to .mp4. The count is
    // asserted because the lines below index into the list.
    ASSERT_EQ(calls.size(), 3u);
    const std::string flvWork = calls[1].back();
    EXPECT_EQ(tree.at("holiday/videos/video.flv"), "converted:" + flvWork);
    EXPECT_EQ(calls[2][std::find(calls[2].begin(), calls[2].end(), "-i") - calls[2].begin() + 1],
        "file:" + flvWork);
    EXPECT_NE(std::find(calls[2].begin(), calls[2].end(), "libx264"), calls[2].end());
    EXPECT_EQ(tree.at("holiday/videos/video.mp4"), "converted:" + calls[2].back());
    EXPECT_TRUE(WorkFiles().empty());
    ASSERT_FALSE(events.progress.empty());
    EXPECT_EQ(events.progress.back(), 1.0f);
}

// An album that never chose a template (a new one, or a project saved so) publishes the page of
// the video kinds' default template, filled with its own values, and keeps its settings; a page
// without an extension is still a web page. A template without a page publishes the rest and
// warns, naming the album.
TEST_F(VideoPublishing, AnAlbumWithoutATemplatePublishesTheDefaultPage)
{
    auto album = Album("holiday");
    album->Set(&TKivo_VideoAlbum::Values::Title, std::string("Tom & Jerry"));
    album->Set(&TKivo_VideoAlbum::Values::TextColor, TColor4b { 1, 2, 3, 255 });
    ASSERT_EQ(album->Get().TemplatePath, "");
    ASSERT_EQ(album->Get().FileExt, "");
    // A copy of the settings taken before publishing, to show further down that filling in the
    // default template didn't write its values back into the album.
    const TKivo_VideoAlbum::Values before = album->Get();
    for (const bool ftpNames : { false, true }) {
        SCOPED_TRACE(ftpNames ? "pages named by the album" : "plain pages");
        // The site is emptied each round, or the second one could pass on files left by the first.
        fs::remove_all(site);
        Recorder events;
        auto exporter = Exporter(events);
        exporter->IndexExt = ftpNames ? "" : ".html";
        EXPECT_TRUE(album->FTPExport(*exporter));
        RunToEnd(*exporter, 2);
        EXPECT_TRUE(exporter->Success());
        EXPECT_TRUE(exporter->Warnings().empty());
        const auto tree = ReadTree(site);
        ASSERT_EQ(tree.count("holiday/index.html"), 1u);
        const std::string& page = tree.at("holiday/index.html");
        EXPECT_NE(page.find("<h1>Tom &amp; Jerry</h1>"), std::string::npos) << page;
        // The text colour 1, 2, 3 is written as two hexadecimal digits per channel, and the alpha
        // value of 255 is left out.
        EXPECT_NE(page.find("--text: #010203"), std::string::npos) << page;
        // No percent sign may remain, which means every placeholder was filled. This holds only as
        // long as the default page itself uses no percent sign, for instance in its styles.
        EXPECT_EQ(page.find('%'), std::string::npos) << page;
        EXPECT_EQ(
            tree.at("holiday/style.css"), ReadFile(DefaultVideoTemplatePath() + "/style.css"));
        EXPECT_EQ(tree.count("holiday/template.xml"), 0u);
        EXPECT_EQ(album->PageName(!ftpNames), "index.html");
    }
    const TKivo_VideoAlbum::Values after = album->Get();
    EXPECT_EQ(after.TemplatePath, before.TemplatePath);
    EXPECT_EQ(after.MaxImageWidth, before.MaxImageWidth);
    EXPECT_EQ(after.FileExt, before.FileExt);
    EXPECT_EQ(after.TextColor.r, before.TextColor.r);

    fs::create_directories(temp / "Template/no-page");
    WriteFile(temp / "Template/no-page/style.css", "body{}");
    // This folder has a style sheet but no page. The run still succeeds: the style sheet and the
    // videos are published, and the lack of a page is reported as a warning and not as an error.
    album->Set(&TKivo_VideoAlbum::Values::TemplatePath, temp / "Template/no-page");
    fs::remove_all(site);
    Recorder events;
    auto exporter = Exporter(events);
    EXPECT_TRUE(album->FTPExport(*exporter));
    RunToEnd(*exporter, 2);
    EXPECT_TRUE(exporter->Success());
    EXPECT_EQ(exporter->Warnings(),
        std::vector<std::string> { "The album \"holiday\" is published without its page: its "
                                   "template \""
            + (temp / "Template/no-page") + "\" has no \"index.html\"" });
    const auto tree = ReadTree(site);
    EXPECT_EQ(tree.count("holiday/index.html"), 0u);
    EXPECT_EQ(tree.count("holiday/style.css"), 1u);
    EXPECT_EQ(tree.count("holiday/videos/video.mp4"), 1u);
}

TEST_F(VideoPublishing, AFailedConversionFailsItsVideoAndLeavesNothing)
{
    struct Case {
        const char* mode;
        const char* error;
    };
    // "fail" leaves a half-written output, so it also tests the clean-up. "fail-mp4" fails only
    // after the .flv was made, and that finished video must not be published either. "missing" is
    // no mode of the script: for it the program itself is moved away below.
    const Case cases[] = {
        { "fail", "Error while opening encoder" },
        { "fail-mp4", "videos/video.mp4 (exit status 1: Unknown encoder 'libx264')" },
        { "nothing", "no output file" },
        { "empty", "empty output file" },
        { "missing", "missing" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(site);
        fs::create_directories(site);
        Mode(c.mode);
        Recorder events;
        auto exporter = Exporter(events);
        std::optional<testsupport::ScopedEnv> noPath;
        if (std::string(c.mode) == "missing") {
            fs::rename(program + "/ffmpeg", program + "/ffmpeg.away");
            noPath.emplace("PATH", temp / "nowhere");
        }
        auto album = Album("holiday");
        album->FTPExport(*exporter);
        RunToEnd(*exporter, 2);
        EXPECT_FALSE(exporter->Success());
        // Exactly one error is expected, although neither of the two videos gets published.
        ASSERT_EQ(events.errors.size(), 1u);
        EXPECT_NE(events.errors[0].text.find(c.error), std::string::npos) << events.errors[0].text;
        EXPECT_NE(events.errors[0].text.find("videos/video."), std::string::npos);
        if (std::string(c.mode) == "missing") {
            EXPECT_NE(events.errors[0].text.find("ffmpeg"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(site + "/holiday/videos")) << events.errors[0].text;
        EXPECT_TRUE(WorkFiles().empty());
        if (fs::exists(program + "/ffmpeg.away"))
            fs::rename(program + "/ffmpeg.away", program + "/ffmpeg");
    }
}

TEST_F(VideoPublishing, ACancelledConversionLeavesNoWorkFile)
{
    // In this mode the probe still answers. The conversion writes a few bytes and then sleeps, so
    // a started work file exists when the cancel comes.
    Mode("sleep");
    Recorder events;
    auto exporter = Exporter(events);
    auto album = Album("holiday");
    album->FTPExportAsChild(*exporter, 0);
    exporter->NPStart(1);
    while (Calls().size() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    events.cancelled = true;
    // The workers are awaited and the exporter destroyed before anything is checked, so that the
    // work folder is looked at after all clean-up. A cancel must not be reported as an error.
    exporter->WaitForWorkers();
    exporter.reset();
    EXPECT_TRUE(events.errors.empty());
    EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(VideoPublishing, ChannelPublishesEveryVideo)
{
    auto channel = New<TKivo_MediaChannel>();
    channel->SetFolderName("channel");
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TKivo_Node> album = Album("v" + std::to_string(i));
        channel->Add(album);
    }
    // The sizes are set on the channel after the videos were added and must reach each of them,
    // replacing their own 640 by 480.
    channel->SetMaxWidth(800);
    channel->SetMaxHeight(400);
    for (int i = 0; i < 3; ++i) {
        const auto* album = dynamic_cast<TKivo_VideoAlbum*>(channel->GetChild(i));
        ASSERT_NE(album, nullptr);
        EXPECT_EQ(album->Get().MaxImageWidth, 800);
        EXPECT_EQ(album->Get().MaxImageHeight, 400);
    }
    Recorder events;
    auto exporter = Exporter(events);
    EXPECT_TRUE(channel->FTPExport(*exporter));
    RunToEnd(*exporter, 3);
    EXPECT_TRUE(exporter->Success());
    const auto tree = ReadTree(site);
    // Inside a channel the files are numbered by the video's position, from video_0 to video_2,
    // and not named after the albums v0 to v2.
    for (int i = 0; i < 3; ++i)
        for (const char* ext : { ".flv", ".mp4" })
            EXPECT_TRUE(tree.count("channel/videos/video_" + std::to_string(i) + ext)) << i << ext;
    const std::string& data = tree.at("channel/data.xml");
    // 800 by 400 gives the ratio 2. In a channel the filename element carries the ratio too,
    // unlike in the data file of a single video.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(data.find("<video aspectRatio=\"2\">\r\n<filename aspectRatio=\"2\">videos/video_"
                      + std::to_string(i) + ".flv</filename>"),
            std::string::npos)
            << data;
    EXPECT_TRUE(WorkFiles().empty());
}

TEST(TemplatePaths, StayBelowTheProgramTemplates)
{
    TempFolder temp("templates");
    const std::string root = temp / "Template";
    fs::create_directories(root + "/Default");
    fs::create_directories(root + "/Video/Cinema");
    fs::create_directories(root + "/Video/Deep/Default");
    fs::create_directories(temp / "secret");
    // A link right below the root is never taken for a template, also not before a real
    // folder of its name further down.
    fs::create_directories(root + "/Video/Linked");
    fs::create_directory_symlink(temp / "secret", root + "/Linked");
    struct Case {
        const char* stored;
        std::string resolved;
    };
    // What follows a "Template" folder in the stored path is looked up below the root, with
    // backslashes read as separators. A bare name is searched for in the tree, and the shallowest
    // match wins. Leading ".." parts are dropped, a path that ends in ".." gives nothing, and the
    // result need not exist: "/etc" becomes root + "/etc".
    const Case cases[] = {
        { "C:\\Program Files\\Albarix\\Template\\Video\\Cinema\\", root + "/Video/Cinema" },
        { "/old/place/Template/Video/Cinema", root + "/Video/Cinema" },
        { "Cinema", root + "/Video/Cinema" }, // found by its name, nested
        { "Default", root + "/Default" }, // the shallowest of two
        { "Linked", root + "/Video/Linked" },
        { "/x/Template/../../secret", root + "/secret" },
        { "../secret", root + "/secret" },
        { "/etc", root + "/etc" },
        { "/x/Template/Video/..", "" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKivo_BoxList::ResolveTemplatePath(c.stored, root), c.resolved) << c.stored;
}

// A project's template path is taken below the program's own templates, whatever it names.
TEST(TemplatePaths, AProjectsVideoAlbumUsesTheProgramsTemplates)
{
    auto album = New<TKivo_VideoAlbum>();
    album->Set(&TKivo_VideoAlbum::Values::TemplatePath, std::string("/etc"));
    // The album itself keeps "/etc" as it was set. The path is checked after a save and a read,
    // which is the way a project file takes.
    const std::unique_ptr<TKivo_XmlElem> xml = album->GenXML(nullptr);
    auto read = New<TKivo_VideoAlbum>();
    TXMLParserInfo info;
    read->AssignXML(xml.get(), info);
    EXPECT_EQ(read->Get().TemplatePath, TKivo_BoxList::TemplateFolder() + "etc");
}

// Protection files go only to the hosting service's host, written for protected visitors and
// deleted otherwise; other hosts never get them.
TEST_F(VideoPublishing, ProtectionFilesOnTheHostingServiceOnly)
{
    // The host name is a global, so it is saved here and restored at the end for the other tests.
    // Names ending in ".invalid" are reserved and never resolve.
    const std::string savedHost = HostingFtpHost;
    HostingFtpHost = "hosting.invalid";
    struct Case {
        const char* name;
        std::string host;
        bool protect;
        bool files;
    };
    const Case cases[] = {
        { "hosting, protected", "hosting.invalid", true, true },
        { "hosting, open", "hosting.invalid", false, false },
        { "other host, protected", "elsewhere.invalid", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(site);
        fs::create_directories(site + "/holiday");
        // An old password file is planted so that the three outcomes can be told apart: replaced,
        // deleted or left alone.
        WriteFile(site + "/holiday/.htpasswd", "old");
        Recorder events;
        auto exporter = Exporter(events);
        exporter->Host = c.host;
        exporter->User = "Ann";
        auto album = Album("holiday");
        album->Set(&TKivo_VideoAlbum::Values::PasswordEnabled, c.protect);
        album->Set(&TKivo_VideoAlbum::Values::Logins, AOWS { "guest" });
        album->Set(&TKivo_VideoAlbum::Values::Passwords, AOWS { "pw" });
        album->FTPExport(*exporter);
        RunToEnd(*exporter, 2);
        EXPECT_TRUE(exporter->Success());
        EXPECT_EQ(fs::exists(site + "/holiday/.htaccess"), c.files);
        const bool onHost = c.host == HostingFtpHost;
        // For the open album on the hosting service both parts are false, so the old file must be
        // gone. On the other host the second part is true: the planted file must still be there,
        // because nothing touches it.
        EXPECT_EQ(fs::exists(site + "/holiday/.htpasswd"), c.files || !onHost);
        // The path in .htaccess starts with the user name in lower case, so "Ann" becomes "/ann/".
        // The leading slash of the site path is cut off to avoid a double one.
        if (c.files) {
            EXPECT_EQ(ReadFile(site + "/holiday/.htpasswd"), HtpasswdText({ "guest" }, { "pw" }));
            // The target's start folder, then the album's folder.
            EXPECT_NE(ReadFile(site + "/holiday/.htaccess")
                          .find("/ann/" + site.substr(1) + "/holiday/.htpasswd"),
                std::string::npos);
        }
    }
    HostingFtpHost = savedHost;
}
