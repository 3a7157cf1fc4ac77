#include "U_ThumbCache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>
#include <mutex>

#include "CacheTag.h"
#include "U_Bitmap32.h"
#include "U_Log.h"
#include "U_TeskScaler.h"
#include "U_UniFile.h"
#include "XdgFolders.h"

namespace {

// Written by start-up and shut-down only; read by every thread in between.
std::unique_ptr<TTeskthumbDBMenCache> gShellThumbCache;

const TMetaDataType kCacheFileParts { mtSystem, mtImage, mtTesk, mtExif, mtIPTC, mtXMP };

// What the file system takes: a name within a folder, and a whole path, in bytes.
constexpr std::size_t kMaxNameBytes = NAME_MAX;
constexpr std::size_t kMaxPathBytes = PATH_MAX - 1;
// Cache names that the picture's own path cannot give go into this folder of the cache.
constexpr const char* kHashedFolder = "~long/";

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// True when a segment of the relative path, split at "/" (and at "\" too when
// `backslashSplits`), is "." or "..": such a name could resolve outside the cache folder.
bool HasDotSegment(const std::string& relative, bool backslashSplits)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        const bool end = i == relative.size() || relative[i] == '/'
            || (backslashSplits && relative[i] == '\\');
        if (!end)
            continue;
        const std::string_view segment(relative.data() + start, i - start);
        if (segment == "." || segment == "..")
            return true;
        start = i + 1;
    }
    return false;
}

std::string Slashed(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Whether `path` lies inside `folder` (both absolute, compared by their components).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const std::filesystem::path p = path.lexically_normal();
    const std::filesystem::path f = folder.lexically_normal();
    auto [fEnd, pAt] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return fEnd == f.end() || (std::next(fEnd) == f.end() && fEnd->empty());
}

// Gives the cache folder its cache tag before the first thumbnail goes there, once per
// folder and process. The options' "Clear cache" empties only a tagged folder. A folder of the
// user's cache area, a new folder and an empty one are the program's own and get the tag; any
// other folder that a setting names (it may be one of the user's) is never tagged.
void MarkCacheFolder()
{
    static std::mutex lock;
    static std::string marked; // guarded by lock: the ThumbPath last looked at
    const std::lock_guard guard(lock);
    if (ThumbPath.empty() || marked == ThumbPath)
        return;
    marked = ThumbPath;
    std::string folder = ThumbPath;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (platform::HasCacheTag(folder))
        return;
    std::error_code error;
    const std::string cacheArea = platform::CacheFolder();
    const bool own = (!cacheArea.empty() && IsInside(folder, cacheArea))
        || !std::filesystem::exists(folder, error) || std::filesystem::is_empty(folder, error);
    if (!own)
        return;
    std::filesystem::create_directories(folder, error);
    if (const platform::FileResult written = platform::WriteCacheTag(folder); !written)
        GlobalAddLog(LK_WARNING, written.message);
}

// s = the larger of the two ratios to the box; the new size is the old one divided by s,
// rounded half to even. Smaller pictures grow to touch the box.
void FitIntoBox(int width, int height, int& fittedWidth, int& fittedHeight)
{
    const long double rx = static_cast<long double>(width) / ThumbWidth;
    const long double ry = static_cast<long double>(height) / ThumbHeight;
    const float s = static_cast<float>(std::max(rx, ry));
    fittedWidth
        = std::max(1, static_cast<int>(std::nearbyint(width / static_cast<long double>(s))));
    fittedHeight
        = std::max(1, static_cast<int>(std::nearbyint(height / static_cast<long double>(s))));
}

// Builds the thumbnail from the picture into `thumb` and writes the cache file (when the
// picture has one). The result is the picture's load.
E_LOAD_RESULT BuildThumbnail(TBitmap32& thumb, TTeskMetaData* MetaData, const std::string& FileName,
    const std::string& cacheFile, const TTeskImageLoader& writer)
{
    TTeskMetaData meta;
    const E_LOAD_RESULT result
        = LoadPictureFile(&thumb, &meta, FileName, { mtExif, mtOrientation }, LM_PREVIEW);
    if (MetaData != nullptr)
        MetaData->Assign(meta);
    if (result != LOAD_SUCCESS)
        return result;
    int w = 0, h = 0;
    FitIntoBox(thumb.Width(), thumb.Height(), w, h);
    TBitmap32 fitted;
    if (!fitted.SetSize(w, h)
        || !ScaleBitmap32(thumb, fitted, SCALER_TESK_FASTLINEAR, 1, nullptr)) {
        thumb.SetSize(0, 0);
        return LOAD_ERROR;
    }
    if (meta.MetaDataType.Contains(mtExif) || meta.MetaDataType.Contains(mtOrientation))
        TurnUpright(fitted, meta.ExifData.Orientation);
    thumb.Assign(fitted);
    // A failed write leaves no cache file; the thumbnail is still delivered.
    if (!cacheFile.empty()) {
        MarkCacheFolder();
        writer.SaveThumbFile(thumb, cacheFile, ThumbQuality);
    }
    return result;
}

// True when no name between "/" is longer than a folder takes.
bool NamesFit(std::string_view relative)
{
    std::size_t start = 0;
    for (std::size_t slash = relative.find('/'); slash != std::string_view::npos;
         slash = relative.find('/', start)) {
        if (slash - start > kMaxNameBytes)
            return false;
        start = slash + 1;
    }
    return relative.size() - start <= kMaxNameBytes;
}

// The first bytes of `name`, at most `bytes` of them, cut between two characters.
std::string LeadingCharacters(const std::string& name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return name;
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// The cache's name of the picture at `relative` (below ThumbPath): the picture's path and
// ThumbExt when that fits the file system, as every cache of earlier versions named it.
// Otherwise a picture's name too long for one more extension keeps its folder and the start
// of its name, followed by the hash of its whole path; a path that still does not fit (a
// Windows name longer in UTF-8 than a folder takes, a path near the system's limit) is named
// by that hash alone, in one folder of the cache. Empty when even that cannot fit.
std::string FittedCacheName(const std::string& relative)
{
    const std::string plain = relative + ThumbExt;
    if (NamesFit(plain) && ThumbPath.size() + plain.size() <= kMaxPathBytes)
        return ThumbPath + plain;
    const std::string hash = thumbs::Md5Hex(relative);
    if (ThumbExt.size() + hash.size() + 1 > kMaxNameBytes)
        return {};
    const std::size_t slash = relative.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
    const std::string name = relative.substr(folder.size());
    const std::string shortened = folder
        + LeadingCharacters(name, kMaxNameBytes - ThumbExt.size() - hash.size() - 1) + "~" + hash
        + ThumbExt;
    if (NamesFit(shortened) && ThumbPath.size() + shortened.size() <= kMaxPathBytes)
        return ThumbPath + shortened;
    const std::string hashed = kHashedFolder + hash + ThumbExt;
    return ThumbPath.size() + hashed.size() <= kMaxPathBytes ? ThumbPath + hashed : std::string();
}

} // namespace

// ---- TTeskthumbDBMenCache ----

TTeskthumbDBMenCache::TTeskthumbDBMenCache(std::unique_ptr<thumbs::TShellThumbProvider> Provider)
    : FProvider(std::move(Provider))
{
}

TTeskthumbDBMenCache::~TTeskthumbDBMenCache()
{
    clear();
}

bool TTeskthumbDBMenCache::LoadThumbDBFile(TBitmap32& bitmap, const std::string& filename) const
{
    try {
        return FProvider != nullptr && FProvider->Extract(bitmap, filename);
    } catch (const std::exception& e) {
        GlobalAddLogFmt(LK_ERROR, "Exception: %s", { std::string(e.what()) });
        return false;
    }
}

void TTeskthumbDBMenCache::clear()
{
    std::lock_guard lock(FCrit);
    thumbs.clear();
}

bool TTeskthumbDBMenCache::read(TBitmap32&, const std::string&)
{
    return false;
}

bool TTeskthumbDBMenCache::push(TBitmap32& bitmap, const std::string& filename)
{
    std::lock_guard lock(FCrit);
    return LoadThumbDBFile(bitmap, filename);
}

bool TTeskthumbDBMenCache::pushr(TBitmap32&, const std::string&)
{
    return true;
}

void TTeskthumbDBMenCache::SetProvider(std::unique_ptr<thumbs::TShellThumbProvider> Provider)
{
    FProvider = std::move(Provider);
}

TTeskthumbDBMenCache* ShellThumbCache()
{
    return gShellThumbCache.get();
}

void ShellThumbCacheInit(std::unique_ptr<thumbs::TShellThumbProvider> Provider)
{
    if (Provider == nullptr)
        Provider = thumbs::FreedesktopThumbProvider();
    gShellThumbCache = std::make_unique<TTeskthumbDBMenCache>(std::move(Provider));
}

void ShellThumbCacheDone()
{
    gShellThumbCache.reset();
}

// ---- the cache files ----

std::string ThumbFileName(const std::string& Path)
{
    if (ThumbPath.empty() || Path.find('\0') != std::string::npos)
        return {};
    std::string relative;
    if (Path.size() >= 3 && IsDriveLetter(Path[0]) && Path[1] == ':' && Path[2] == '\\') {
        if (HasDotSegment(Path.substr(3), true))
            return {};
        relative = std::string(1, Path[0]) + "/" + Slashed(Path.substr(3));
    } else if (Path.size() > 2 && Path[0] == '\\' && Path[1] == '\\') {
        if (HasDotSegment(Path.substr(2), true))
            return {};
        relative = "UNC" + Slashed(Path.substr(1));
    } else if (!Path.empty() && Path[0] == '/') {
        const std::size_t first = Path.find_first_not_of('/');
        if (first == std::string::npos)
            return {};
        relative = Path.substr(first);
        if (HasDotSegment(relative, false))
            return {};
    } else {
        return {};
    }
    // The extension is a setting: it must not lead out of the folder either.
    if (HasDotSegment(relative + ThumbExt, false))
        return {};
    return FittedCacheName(relative);
}

E_LOAD_RESULT LoadCachedThumbnail(
    TBitmap32* Bitmap, TTeskMetaData* MetaData, const std::string& FileName)
{
    const TTeskImageLoader* writer = DefaultThumbLoader();
    if (writer == nullptr || Bitmap == nullptr)
        return LOAD_ERROR;
    try {
        TBitmap32 thumb;
        const std::string cacheFile = ThumbFileName(FileName);
        E_LOAD_RESULT result = LOAD_ERROR;
        if (!cacheFile.empty() && UniFileExists(cacheFile)) {
            result = writer->LoadThumbFile(thumb, cacheFile);
            if (result != LOAD_SUCCESS)
                result = LoadPictureFile(&thumb, nullptr, cacheFile, kCacheFileParts, LM_PREVIEW);
        }
        // No usable cache file: build it (a damaged one is overwritten).
        if (result != LOAD_SUCCESS)
            result = BuildThumbnail(thumb, MetaData, FileName, cacheFile, *writer);
        if (result != LOAD_SUCCESS || !Bitmap->Assign(thumb)) {
            Bitmap->SetSize(0, 0);
            return result == LOAD_SUCCESS ? LOAD_ERROR : result;
        }
        return result;
    } catch (const std::exception& e) {
        GlobalAddLogFmt(LK_ERROR, "Exception: %s", { std::string(e.what()) });
        Bitmap->SetSize(0, 0);
        return LOAD_ERROR;
    }
}

E_LOAD_RESULT LoadThumbnailPreferShell(
    TBitmap32* Bitmap, TTeskMetaData* MetaData, const std::string& FileName, int Level)
{
    if (Level != 1)
        return LoadCachedThumbnail(Bitmap, MetaData, FileName);
    if (Bitmap == nullptr)
        return LOAD_ERROR;
    if (const TTeskthumbDBMenCache* shell = ShellThumbCache();
        shell != nullptr && shell->LoadThumbDBFile(*Bitmap, FileName))
        return LOAD_SUCCESS;
    E_LOAD_RESULT result
        = LoadPictureFile(Bitmap, MetaData, FileName, kCacheFileParts, LM_EXCLUSIVE_THUMBNAIL);
    if (result == LOAD_SUCCESS)
        return result;
    const std::string cacheFile = ThumbFileName(FileName);
    if (const TTeskImageLoader* reader = DefaultThumbLoader();
        reader != nullptr && !cacheFile.empty() && UniFileExists(cacheFile))
        result = reader->LoadThumbFile(*Bitmap, cacheFile);
    return result;
}
