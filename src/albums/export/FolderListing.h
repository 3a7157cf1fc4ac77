// Folder listings of the publication: the template folders, the program's main-menu folder and
// the folder import read folders through this one routine, so that what they find comes in
// the same order on every file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace publishing {

struct FolderEntry {
    std::string name; // without its folder
    std::string path; // folder + "/" + name
    bool isFolder = false;
    bool isFile = false; // a regular file (links followed); neither for devices, pipes, sockets
};

// Orders by name with ASCII letters folded to one case and every other byte by its value;
// names equal so compared keep their byte order (so "B" comes before "b", both before "c").
bool FoldedNameLess(std::string_view a, std::string_view b);
// Compares like FoldedNameLess without the tie-break: <0, 0 or >0.
int CompareFolded(std::string_view a, std::string_view b);

// The entries of a folder other than "." and "..", sorted by FoldedNameLess. Empty when the
// folder does not exist or cannot be read; an entry that vanishes while listed is left out.
std::vector<FolderEntry> ListFolder(const std::string& folder);

} // namespace publishing
