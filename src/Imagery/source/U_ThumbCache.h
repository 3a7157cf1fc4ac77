// Thumbnails for the picture grid, besides the full loaders: the desktop's own thumbnails
// (read only, through a provider) and the program's own cache, one JPEG per picture fitted
// into the ThumbWidth x ThumbHeight box, kept under ThumbPath in a tree that mirrors the
// picture's path. Start-up creates ShellThumbCache with the loader list (ImageLoadersInit).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "U_ImageLoader.h"

class TBitmap32;

namespace thumbs {

// Where the desktop's thumbnails come from. Implementations are stateless and thread-safe.
class TShellThumbProvider {
public:
    virtual ~TShellThumbProvider() = default;
    // Fills the bitmap with the desktop's thumbnail of the file; false (bitmap untouched)
    // when there is none that is still valid.
    virtual bool Extract(TBitmap32& bitmap, const std::string& filename) const = 0;
};

// The freedesktop thumbnail cache: $XDG_CACHE_HOME/thumbnails/normal, then large, the PNG
// named by the MD5 of the file's URI, taken only when its Thumb::URI and Thumb::MTime still
// match the file. Never writes there.
std::unique_ptr<TShellThumbProvider> FreedesktopThumbProvider();
// No desktop thumbnails at all.
std::unique_ptr<TShellThumbProvider> NullThumbProvider();

// The file:// URI the desktop names a local file by (absolute POSIX paths only; else empty).
std::string FileUri(const std::string& path);
// The MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

} // namespace thumbs

// The process-wide source of desktop thumbnails. Its memory list is never filled here: read
// always misses, push extracts under the lock and keeps nothing, pushr does nothing.
class TTeskthumbDBMenCache {
public:
    explicit TTeskthumbDBMenCache(std::unique_ptr<thumbs::TShellThumbProvider> Provider);
    virtual ~TTeskthumbDBMenCache();
    TTeskthumbDBMenCache(const TTeskthumbDBMenCache&) = delete;
    TTeskthumbDBMenCache& operator=(const TTeskthumbDBMenCache&) = delete;

    // The desktop's thumbnail of the file into the bitmap; false when there is none.
    bool LoadThumbDBFile(TBitmap32& bitmap, const std::string& filename) const;
    void clear();
    bool read(TBitmap32& bitmap, const std::string& filename);
    bool push(TBitmap32& bitmap, const std::string& filename);
    bool pushr(TBitmap32& bitmap, const std::string& filename);
    int MaxThumbs() const { return FMaxThumbs; }
    // Replaces the provider (start-up, and tests before they start threads).
    void SetProvider(std::unique_ptr<thumbs::TShellThumbProvider> Provider);

private:
    std::recursive_mutex FCrit;
    // Guarded by FCrit; stays empty (nothing adds entries).
    std::vector<std::pair<std::string, std::unique_ptr<TBitmap32>>> thumbs;
    int FMaxThumbs = 512;
    // Written by start-up only; read by every thread.
    std::unique_ptr<thumbs::TShellThumbProvider> FProvider;
};

// The one instance; null before start-up and after shut-down.
TTeskthumbDBMenCache* ShellThumbCache();
// Creates ShellThumbCache over the provider (the freedesktop cache when none is given).
void ShellThumbCacheInit(std::unique_ptr<thumbs::TShellThumbProvider> Provider = nullptr);
void ShellThumbCacheDone();

// The picture's file in the thumbnail cache: ThumbPath + the path without its leading "/" +
// ThumbExt for a POSIX path; ThumbPath + the drive letter + "/" + the rest for "C:\..."; and
// ThumbPath + "UNC" + the rest for "\\server\share\...". A name the file system would not
// take (the picture's name near the length limit, with ThumbExt added) is shortened and made
// unique by a hash of the picture's path. Empty for a relative path and for one with "." or
// ".." segments, which could leave the cache folder.
std::string ThumbFileName(const std::string& Path);
// The cached thumbnail of the picture, built from the picture (fitted into the box, turned
// upright) and written atomically when the cache has none or a damaged one. With MetaData,
// the picture's EXIF when it was built. LOAD_SUCCESS with the thumbnail in Bitmap; otherwise
// the load's failure and Bitmap empty.
E_LOAD_RESULT LoadCachedThumbnail(
    TBitmap32* Bitmap, TTeskMetaData* MetaData, const std::string& FileName);
// Level 1 (the quick first pass): the desktop's thumbnail, else the loaders' ready
// thumbnails, else an existing cache file. Any other level: LoadCachedThumbnail.
E_LOAD_RESULT LoadThumbnailPreferShell(
    TBitmap32* Bitmap, TTeskMetaData* MetaData, const std::string& FileName, int Level);
