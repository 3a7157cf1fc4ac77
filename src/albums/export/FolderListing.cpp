/*
 * Reads a folder and sorts its entries so that the order does not depend on the file system. File
 * system errors arrive as error codes and shorten the list instead of throwing.
 */
#include "FolderListing.h"

#include <algorithm>
#include <filesystem>

namespace publishing {

namespace {

unsigned char Fold(char c)
{
    // Going through unsigned char puts bytes above 127 after ASCII whether or not char is signed.
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

} // namespace

int CompareFolded(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = Fold(a[i]), y = Fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one name begins the other, the shorter comes first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool FoldedNameLess(std::string_view a, std::string_view b)
{
    const int folded = CompareFolded(a, b);
    return folded != 0 ? folded < 0 : a < b;
}

std::vector<FolderEntry> ListFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<FolderEntry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return entries;
    // A read error midway ends the loop and keeps the entries gathered so far.
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        FolderEntry entry;
        entry.name = it->path().filename().string();
        entry.path = it->path().string();
        std::error_code statError;
        // The status follows links, so a link whose target is missing gives an error and is
        // skipped.
        const fs::file_status status = fs::status(it->path(), statError);
        if (statError)
            continue;
        entry.isFolder = fs::is_directory(status);
        entry.isFile = fs::is_regular_file(status);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
        [](const FolderEntry& a, const FolderEntry& b) { return FoldedNameLess(a.name, b.name); });
    return entries;
}

} // namespace publishing
