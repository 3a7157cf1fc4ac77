/*
 * Checks that rating and comment are kept in a user attribute of the picture file and come back
 * from there without a change to the picture itself. Each test works on files in its own temporary
 * folder. The tests that write attributes first probe whether the file system allows them and skip
 * themselves if not. They also use the system's attribute calls directly, so that writer and
 * reader are not checked only against each other.
 */
#include "U_TeskMetaStream.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include "File.h"
#include "MetaDataFixtures.h"
#include "U_JpegSegments.h"
#include "U_TeskMetaData.h"

using namespace fixtures;

namespace {

// The stream lives in a user attribute; some file systems (tmpfs on older kernels, some
// container overlays) refuse them, and then there is nothing to test here.
bool UserAttributesWork(const std::string& file, std::string& why)
{
    // Tries a real write, since that alone shows whether the file system agrees. The probe is
    // removed at once, leaving no attribute of its own on the file.
    if (setxattr(file.c_str(), "user.albarix-probe", "1", 1, 0) == 0) {
        removexattr(file.c_str(), "user.albarix-probe");
        return true;
    }
    why = std::strerror(errno);
    return false;
}

std::string Attribute(const std::string& file, const char* name)
{
    // An attribute that is missing, or longer than this buffer, makes getxattr return -1 and comes
    // back as an empty string.
    char buffer[4096];
    const ssize_t n = getxattr(file.c_str(), name, buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

} // namespace

TEST(TeskMetaStream, RatingAndCommentSurviveBesideThePicture)
{
    TempDir dir;
    const std::string file = dir.File("p.jpg");
    ASSERT_TRUE(WriteFile(file, TinyJpeg()));
    std::string why;
    // The probe needs an existing file, so it comes after the picture is written.
    if (!UserAttributesWork(file, why))
        GTEST_SKIP() << "the temporary folder's file system refuses user attributes: " << why;

    TTeskMetaData meta;
    meta.Interest = 4;
    // The literal is split because a hex escape takes all hex digits that follow: the "e" would
    // otherwise become part of \x9F.
    meta.Comment = "Stra\xC3\x9F"
                   "e <&> \"x\" \xE4\xB8\xAD";
    ASSERT_TRUE(TTeskMetaStream(file).update(meta));

    // The attribute holds the XML alone, not the backup header.
    const std::string stored = Attribute(file, kTeskMetaStreamAttribute);
    // The first "<" after the end of the XML declaration must open the root element.
    EXPECT_EQ(stored.find("<TeskMetaData"), stored.find('<', stored.find("?>")));
    EXPECT_EQ(stored.rfind("<?xml", 0), 0u);
    EXPECT_EQ(std::string(kTeskMetaStreamAttribute), "user.\x05TeskSummaryInformation");

    // A new record and a new stream object, so the values can come only from the file.
    TTeskMetaData back;
    TTeskMetaStream(file).load(back);
    EXPECT_EQ(back.Interest, 4);
    EXPECT_EQ(back.Comment, meta.Comment);

    // The picture bytes are untouched.
    std::string bytes;
    ASSERT_TRUE(platform::ReadRegularFile(file, bytes, 1 << 20));
    EXPECT_EQ(bytes, TinyJpeg());
}

TEST(TeskMetaStream, OtherStreamsAndBadContentChangeNothing)
{
    TempDir dir;
    const std::string file = dir.File("p.jpg");
    ASSERT_TRUE(WriteFile(file, "x"));
    std::string why;
    if (!UserAttributesWork(file, why))
        GTEST_SKIP() << "the temporary folder's file system refuses user attributes: " << why;

    const std::string good = "<TeskMetaData Interest=\"5\" Comment=\"c\"/>";
    // An interest of 9 means that nothing was read. The oversized row is the good XML plus as many
    // spaces as the limit allows, so its length alone goes over the limit and its content is no
    // reason to refuse it.
    struct Case {
        const char* what;
        std::string name;
        std::string content;
        int interest;
    } cases[] = {
        { "another stream", "user.other", good, 9 },
        { "same name in other letter case", "user.\x05teskSummaryInformation", good, 9 },
        { "not XML", kTeskMetaStreamAttribute, "garbage", 9 },
        { "oversized", kTeskMetaStreamAttribute, good + std::string(kTeskMetaStreamMaxSize, ' '),
            9 },
        { "the stream itself", kTeskMetaStreamAttribute, good, 5 },
    };
    for (const Case& c : cases) {
        removexattr(file.c_str(), kTeskMetaStreamAttribute);
        // Only the oversized row may fail to be stored; it is then passed over, as there is
        // nothing to load.
        if (setxattr(file.c_str(), c.name.c_str(), c.content.data(), c.content.size(), 0) != 0) {
            // Some file systems cap attribute sizes well below the reader's limit.
            EXPECT_EQ(std::string(c.what), "oversized") << std::strerror(errno);
            continue;
        }
        TTeskMetaData meta;
        meta.Interest = 9;
        TTeskMetaStream(file).load(meta);
        EXPECT_EQ(meta.Interest, c.interest) << c.what;
        removexattr(file.c_str(), c.name.c_str());
    }
}

TEST(TeskMetaStream, MissingFilesAndStreamsAreQuiet)
{
    TempDir dir;
    TTeskMetaData meta;
    meta.Interest = 2;
    meta.Comment = "keep";
    TTeskMetaStream(dir.File("missing.jpg")).load(meta);
    ASSERT_TRUE(WriteFile(dir.File("plain.jpg"), "x"));
    TTeskMetaStream(dir.File("plain.jpg")).load(meta);
    EXPECT_EQ(meta.Interest, 2);
    EXPECT_EQ(meta.Comment, "keep");
    // Loading from a missing file is silent, but writing to one must report failure.
    EXPECT_FALSE(TTeskMetaStream(dir.File("missing.jpg")).update(meta));
}
