// Emptying the thumbnail cache: only a folder with the cache tag is emptied, links are removed
// and never followed, and the folder itself and its tag stay.
#include "ClearFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "CacheTag.h"
#include "UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The parent folders are made first, so a case can name a deep path in one call, and the cache
// folder itself comes into being this way in the cases that do not tag it.
void Write(const fs::path& file, const std::string& text = "x")
{
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the file is closed and its text written out by the end of this
    // statement, before ClearFolder looks at it.
    std::ofstream(file) << text;
}

// Every entry below `folder`, as relative paths (links not followed).
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    // A missing folder gives an empty set here; the iterator below would throw on it.
    if (!fs::exists(fs::symlink_status(folder)))
        return names;
    // By default this iterator lists a link to a folder as an entry but does not go into it, so
    // files behind a link do not appear in the result.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    // The set is sorted, so comparing it does not depend on the order in which the file system
    // returns entries.
    return names;
}

struct ClearCase {
    const char* name;
    // Fills the cache folder `cache`; `outside` is a folder beside it that must survive.
    std::function<void(const fs::path& cache, const fs::path& outside)> fill;
    TClearFolderResult::Status status;
    int removed; // entries deleted
    std::set<std::string> left; // what stays in the cache folder
};

} // namespace

TEST(ClearFolder, EmptiesOnlyTaggedFoldersAndNeverFollowsLinks)
{
    // A failed ASSERT in here leaves only this helper, not the case or the test.
    const auto tagged = [](const fs::path& cache) {
        fs::create_directories(cache);
        ASSERT_TRUE(platform::WriteCacheTag(cache.string()));
    };
    const ClearCase cases[] = {
        { "nested folders are emptied, the folder and its tag kept",
            [&](const fs::path& cache, const fs::path&) {
                // The 9 removed entries are counted with their folders: a.JPG, home, me, pics,
                // b.JPG, .hidden, c.JPG, empty and deeper. The tag is not counted.
                tagged(cache);
                Write(cache / "a.JPG");
                Write(cache / "home/me/pics/b.JPG");
                Write(cache / "home/me/.hidden/c.JPG");
                fs::create_directories(cache / "empty/deeper");
            },
            TClearFolderResult::Emptied, 9, { "CACHEDIR.TAG" } },
        { "links to an outside folder and file are removed, their targets kept",
            [&](const fs::path& cache, const fs::path& outside) {
                tagged(cache);
                fs::create_directories(cache / "sub");
                // The links lie both at the top and one folder down, so the rule is checked at
                // both depths. The 5 removed entries are sub, dirlink, deeplink, filelink and
                // dangling; nothing behind a link counts.
                fs::create_directory_symlink(outside, cache / "dirlink");
                fs::create_directory_symlink(outside, cache / "sub/deeplink");
                fs::create_symlink(outside / "keep.txt", cache / "filelink");
                // The target does not exist, so a check that follows links would report this entry
                // as missing, yet it has to be removed and counted.
                fs::create_symlink(cache / "nowhere", cache / "dangling");
            },
            TClearFolderResult::Emptied, 5, { "CACHEDIR.TAG" } },
        { "a tagged folder with nothing in it",
            [&](const fs::path& cache, const fs::path&) { tagged(cache); },
            TClearFolderResult::Emptied, 0, { "CACHEDIR.TAG" } },
        { "a folder without the tag is left alone",
            [&](const fs::path& cache, const fs::path&) {
                Write(cache / "mine.txt");
                Write(cache / "sub/mine2.txt");
            },
            TClearFolderResult::NotCache, 0, { "mine.txt", "sub", "sub/mine2.txt" } },
        { "a tag that is a link to a tag elsewhere does not count",
            [&](const fs::path& cache, const fs::path& outside) {
                ASSERT_TRUE(platform::WriteCacheTag(outside.string()));
                Write(cache / "mine.txt");
                // The tag reached through this link is a valid one, so the refusal can only come
                // from the tag being a link. A link must not be able to mark a user's folder as a
                // cache.
                fs::create_symlink(outside / "CACHEDIR.TAG", cache / "CACHEDIR.TAG");
            },
            TClearFolderResult::NotCache, 0, { "CACHEDIR.TAG", "mine.txt" } },
        { "a tag without the signature does not count",
            [&](const fs::path& cache, const fs::path&) {
                // The file has the right name and even begins with "Signature: ", so the name
                // alone or the first word must not be enough.
                Write(cache / "CACHEDIR.TAG", "Signature: something else entirely, not ours");
                Write(cache / "mine.txt");
            },
            TClearFolderResult::NotCache, 0, { "CACHEDIR.TAG", "mine.txt" } },
        { "a missing folder", [](const fs::path&, const fs::path&) {}, TClearFolderResult::Missing,
            0, {} },
    };
    int n = 0;
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own (clear0, clear1 and so on), so nothing left by one
        // case can change the listing or the count of the next.
        const fs::path root = fs::path(uitest::TestFolder()) / ("clear" + std::to_string(n++));
        const fs::path cache = root / "ThumbsCache";
        const fs::path outside = root / "Pictures";
        // These two files are written before the case fills the cache, so that its links have real
        // targets which could be lost.
        Write(outside / "keep.txt");
        Write(outside / "album/photo.jpg");
        c.fill(cache, outside);
        // The path is passed with a trailing slash, so this spelling has to work for the tag check
        // and the removal alike.
        const TClearFolderResult result = ClearFolder(cache.string() + "/");
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.removed, c.removed);
        // No case expects a failed deletion, so a wrong count cannot hide behind entries that
        // could not be removed.
        EXPECT_EQ(result.failed, 0);
        EXPECT_EQ(Listing(cache), c.left);
        // Emptying keeps the folder itself, and a missing folder must not be created by the call.
        EXPECT_EQ(fs::exists(cache), c.name != std::string("a missing folder"));
        EXPECT_TRUE(fs::exists(outside / "keep.txt"));
        EXPECT_TRUE(fs::exists(outside / "album/photo.jpg"));
    }
}
