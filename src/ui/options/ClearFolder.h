// Emptying the thumbnail cache for the user ("Clear cache" of the options dialog).
#pragma once

#include <string>

// What emptying the cache folder found and did.
struct TClearFolderResult {
    enum Status {
        Missing, // no such folder: nothing to delete
        NotCache, // the folder holds no cache tag: left untouched
        Emptied, // the folder was gone through
    };
    Status status = Missing;
    int removed = 0; // files, links and folders deleted
    int failed = 0; // entries that could not be deleted
};

// Empties the cache folder `path` (with or without a trailing "/"): every file, link and
// sub-folder in it goes, sub-folders emptied first; a symbolic link is removed itself, never
// followed. The folder itself and its cache tag stay. A folder without the cache tag
// (platform::HasCacheTag) is left untouched, so that a cache setting pointing at a user's
// folder can never lose the user's files. Entries that cannot be removed are skipped and
// counted.
TClearFolderResult ClearFolder(const std::string& path);
