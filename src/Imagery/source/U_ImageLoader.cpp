/*
 * Loads a picture and its metadata by offering the file to a list of loaders in the order they
 * were registered, until one delivers the bitmap and the wanted metadata has been collected. On
 * top of that come a placeholder for pictures that fail and turning by EXIF orientation. The base
 * class guards its loaders' virtual methods with format checks and exception handling.
 * ImageLoadersInit sets the shared settings and empties the list, so loaders have to be registered
 * after it; the list and settings carry no lock and must not change while threads load.
 */
#include "U_ImageLoader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "DateTime.h"
#include "File.h"
#include "Registry.h"
#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_Log.h"
#include "U_SysUtils.h"
#include "U_TeskMetaStream.h"
#include "U_ThumbCache.h"
#include "U_UniFile.h"
#include "XdgFolders.h"

// The size a preview is measured against; TTeskIJL2Loader picks its decoding scale by it.
int PreviewRefWidth = 1920, PreviewRefHeight = 1200;
int ThumbWidth = 512, ThumbHeight = 512;
std::string ThumbExt = ".JPG";
std::string ThumbPath;
int ThumbQuality = 92;
// Unlike the settings above, this switch and the next are not reset by ImageLoadersInit.
bool LoaderLogEnabled = false;
bool UpdateJpegRatings = false;

namespace {

// Written by start-up (and by tests before they start threads); read by every loading thread.
std::vector<std::unique_ptr<TTeskImageLoader>> gLoaders;
// Points into gLoaders without owning, so it has to be reset whenever the list is cleared.
const TTeskImageLoader* gDefaultThumbLoader = nullptr;
TPlaceholderTextDrawer gTextDrawer;

// Counted in bytes, with the space or hyphen that ends a line included.
constexpr int kPlaceholderWrap = 20;
constexpr int kPlaceholderMargin = 20;
constexpr TColor32 kPlaceholderBack = 0xFF000000u;
constexpr TColor32 kPlaceholderInk = 0xFFFF0000u;

void LogException(const char* what)
{
    GlobalAddLogFmt(LK_ERROR, "Exception: %s", { std::string(what) });
}

} // namespace

const char* LoadResultToString(E_LOAD_RESULT result)
{
    switch (result) {
    case LOAD_ERROR:
        return "LOAD_ERROR";
    case LOAD_SUCCESS:
        return "LOAD_SUCCESS";
    case LOAD_INCOMPLETE:
        return "LOAD_INCOMPLETE";
    case LOAD_INVALID_FILENAME:
        return "LOAD_INVALID_FILENAME";
    case LOAD_INVALID_FILE_FORMAT:
        return "LOAD_INVALID_FILE_FORMAT";
    }
    return "unknown";
}

std::string LoadModeToString(E_LOAD_MODE mode)
{
    switch (mode) {
    case LM_FULLVIEW:
        return "LM_FULLVIEW";
    case LM_PREVIEW:
        return "LM_PREVIEW";
    case LM_THUMBNAIL:
        return "LM_THUMBNAIL";
    case LM_EXCLUSIVE_PREVIEW:
        return "LM_EXCLUSIVE_PREVIEW";
    case LM_EXCLUSIVE_THUMBNAIL:
        return "LM_EXCLUSIVE_THUMBNAIL";
    }
    return "unknown";
}

// ---- TTeskImageLoader ----

E_LOAD_RESULT TTeskImageLoader::DoLoadMetaData(
    TTeskMetaData& MetaData, const std::string& FileName, TMetaDataType& MetaDataType) const
{
    struct stat st { };
    // When stat fails, mtSystem stays in the set, so a later loader may still try.
    if (MetaDataType.Contains(mtSystem) && ::stat(FileName.c_str(), &st) == 0) {
        TSystemData& s = MetaData.SystemData;
        const timespec created = platform::CreationTime(AT_FDCWD, FileName.c_str(), 0, st);
        s.DateCreated = platform::DateTimeFromUnix(created.tv_sec, created.tv_nsec);
        s.DateAccessed = platform::DateTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
        s.DateModified = platform::DateTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        s.Size = st.st_size;
        MetaDataType.Exclude(mtSystem);
    }
    // The error stands even after the system data was filled in: the set, not this result, tells
    // what was delivered.
    return LOAD_ERROR;
}

E_LOAD_RESULT TTeskImageLoader::DoUpdateMetaData(
    TTeskMetaData& MetaData, const std::string& FileName) const
{
    // With the switch on, the rating goes into the picture file itself, for these two extensions;
    // the metadata stream is updated in either case. Exceptions are not caught here and reach the
    // caller.
    if (UpdateJpegRatings) {
        const std::string ext = platform::UpperCase(UniExtractFileExt(FileName));
        if (ext == ".JPG" || ext == ".JPEG")
            MetaData.XmpData.UpdateRatings(FileName);
    }
    TTeskMetaStream stream(FileName);
    stream.update(MetaData);
    return LOAD_SUCCESS;
}

E_LOAD_RESULT TTeskImageLoader::LoadMetaDataFromFile(
    TTeskMetaData* MetaData, const std::string& filename, TMetaDataType& MetaDataType) const
{
    if (MetaData == nullptr || !IsMetaDataValidFormat(filename))
        return LOAD_INVALID_FILE_FORMAT;
    // If the loader throws midway, the kinds it had already removed from MetaDataType stay
    // removed.
    try {
        return DoLoadMetaData(*MetaData, filename, MetaDataType);
    } catch (const std::exception& e) {
        LogException(e.what());
        return LOAD_INVALID_FILE_FORMAT;
    }
}

E_LOAD_RESULT TTeskImageLoader::LoadBitmapFromFile(
    TBitmap32* bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const
{
    if (bitmap == nullptr || !IsValidFormat(filename))
        return LOAD_INVALID_FILE_FORMAT;
    try {
        // An exclusive thumbnail has its own virtual method, so LoadFromValidFile does not see
        // this mode when called from here.
        if (LoadMode == LM_EXCLUSIVE_THUMBNAIL)
            return LoadThumbDBFile(*bitmap, filename);
        return LoadFromValidFile(*bitmap, filename, LoadMode);
    } catch (const std::exception& e) {
        LogException(e.what());
        return LOAD_INVALID_FILE_FORMAT;
    }
}

E_LOAD_RESULT TTeskImageLoader::SaveToFile(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, const std::string& filename) const
{
    try {
        // The picture is encoded completely in memory first, so a failing encoder leaves an
        // existing file as it was.
        TPictureStream stream;
        const E_LOAD_RESULT result = SaveToStream(bitmap, MetaData, stream);
        if (result != LOAD_SUCCESS)
            return result;
        if (const platform::FileResult written = platform::ReplaceFile(filename, stream);
            !written) {
            GlobalAddLogFmt(LK_ERROR, "Cannot write the picture %s", { written.message });
            return LOAD_ERROR;
        }
        return LOAD_SUCCESS;
    } catch (const std::exception& e) {
        LogException(e.what());
        return LOAD_ERROR;
    }
}

// ---- the list ----

void RegisterImageLoader(std::unique_ptr<TTeskImageLoader> Loader, bool IsThumbnailLoader)
{
    if (Loader == nullptr)
        return;
    // The address is taken before the move below empties Loader; the object itself stays where it
    // is. With several thumbnail loaders the last one registered wins.
    if (IsThumbnailLoader)
        gDefaultThumbLoader = Loader.get();
    gLoaders.push_back(std::move(Loader));
}

const std::vector<std::unique_ptr<TTeskImageLoader>>& ImageLoaders()
{
    return gLoaders;
}

const TTeskImageLoader* DefaultThumbLoader()
{
    return gDefaultThumbLoader;
}

// Destroys the loaders, so pointers obtained from DefaultThumbLoader or ImageLoaders must not be
// used afterwards.
void ClearImageLoaders()
{
    gDefaultThumbLoader = nullptr;
    gLoaders.clear();
}

// ---- loading ----

bool CanLoadPicture(const std::string& FileName)
{
    if (!UniFileExists(FileName))
        return false;
    // The loaders are asked by file name, so true means that one accepts the format, not that the
    // picture will decode.
    for (const auto& loader : gLoaders)
        if (loader->IsValidFormat(FileName))
            return true;
    return false;
}

E_LOAD_RESULT LoadPictureFile(TBitmap32* Bitmap, TTeskMetaData* MetaData,
    const std::string& FileName, TMetaDataType MetaDataType, E_LOAD_MODE LoadMode)
{
    // Returns before anything is reset: the bitmap and the metadata keep their earlier content.
    if (!UniFileExists(FileName))
        return LOAD_INVALID_FILENAME;
    E_LOAD_RESULT bitmapResult = LOAD_ERROR;
    E_LOAD_RESULT metaResult = LOAD_ERROR;
    // Shrinks as loaders deliver: each removes the kinds it has filled in, and the next is asked
    // for the rest.
    TMetaDataType wanted = MetaDataType;
    if (MetaData != nullptr) {
        MetaData->MetaDataType = {};
        MetaData->ResetValues();
    }
    for (const auto& loader : gLoaders) {
        if (bitmapResult == LOAD_SUCCESS && metaResult == LOAD_SUCCESS)
            break;
        if (Bitmap != nullptr && bitmapResult != LOAD_SUCCESS) {
            try {
                // A failure here may come from a loader that does not know the format, and the
                // last one tried decides the code returned. Callers should compare with
                // LOAD_SUCCESS and not rely on a particular error.
                bitmapResult = loader->LoadBitmapFromFile(Bitmap, FileName, LoadMode);
            } catch (...) {
                bitmapResult = LOAD_ERROR;
            }
        }
        // Loaders that skip metadata are passed over here but still get their turn at the bitmap.
        if (MetaData != nullptr && metaResult != LOAD_SUCCESS && !wanted.Empty()
            && !loader->SkipsMetaData()) {
            try {
                metaResult = loader->LoadMetaDataFromFile(MetaData, FileName, wanted);
            } catch (...) {
                metaResult = LOAD_ERROR;
            }
        }
    }
    // Asked for minus still missing gives what was delivered: with mtImage and mtOrientation asked
    // and mtOrientation left over, mtImage is recorded.
    if (MetaData != nullptr)
        MetaData->MetaDataType = MetaDataType - wanted;
    // The loaders' own codes are replaced, because several of them together may have completed the
    // set.
    metaResult = wanted.Empty() ? LOAD_SUCCESS : LOAD_INCOMPLETE;
    if (Bitmap != nullptr) {
        // Clears whatever a failed loader may have left in the bitmap.
        if (bitmapResult != LOAD_SUCCESS)
            Bitmap->SetSize(0, 0);
        // When a bitmap was asked for, its result alone is returned; missing metadata shows just
        // in MetaData->MetaDataType.
        return bitmapResult;
    }
    return MetaData != nullptr ? metaResult : LOAD_ERROR;
}

E_LOAD_RESULT LoadPictureOrPlaceholder(TBitmap32* Bitmap, TTeskMetaData* MetaData,
    const std::string& FileName, TMetaDataType MetaDataType, E_LOAD_MODE LoadMode,
    const std::string& PlaceholderText)
{
    const E_LOAD_RESULT result
        = LoadPictureFile(Bitmap, MetaData, FileName, MetaDataType, LoadMode);
    // The failure code is still returned, so a filled bitmap does not mean that the picture was
    // loaded.
    if (result != LOAD_SUCCESS && Bitmap != nullptr)
        DrawPlaceholder(*Bitmap, PlaceholderText);
    return result;
}

// The clockwise quarter turns apply to bitmaps wider than high: orientation 6 gives 90 for 4000 x
// 3000 but 0 for 3000 x 4000 or a square. 180 applies to every shape, so using orientation 3 twice
// would put the picture back upside down. Mirrored orientations are not turned.
int OrientationTurn(std::int32_t orientation, int width, int height)
{
    switch (orientation) {
    case 3:
        return 180;
    case 6:
        return width > height ? 90 : 0;
    case 8:
        return width > height ? 270 : 0;
    default:
        return 0;
    }
}

bool TurnUpright(TBitmap32& bitmap, std::int32_t orientation)
{
    const int turn = OrientationTurn(orientation, bitmap.Width(), bitmap.Height());
    switch (turn) {
    case 90:
        bitmap.Rotate90();
        break;
    case 180:
        bitmap.Rotate180();
        break;
    case 270:
        bitmap.Rotate270();
        break;
    default:
        break;
    }
    return turn != 0;
}

E_LOAD_RESULT LoadPictureOriented(TBitmap32& Bitmap, const std::string& FileName,
    const std::string& PlaceholderText, E_LOAD_MODE LoadMode)
{
    TTeskMetaData meta;
    return LoadPictureOriented(Bitmap, meta, FileName, {}, PlaceholderText, LoadMode);
}

E_LOAD_RESULT LoadPictureOriented(TBitmap32& Bitmap, TTeskMetaData& MetaData,
    const std::string& FileName, TMetaDataType MetaDataType, const std::string& PlaceholderText,
    E_LOAD_MODE LoadMode)
{
    // The set is a copy, so the caller's own stays unchanged, but MetaData may report
    // mtOrientation without having been asked for it.
    MetaDataType.Include(mtOrientation);
    const E_LOAD_RESULT result = LoadPictureOrPlaceholder(
        &Bitmap, &MetaData, FileName, MetaDataType, LoadMode, PlaceholderText);
    // A placeholder is not turned, nor is a picture whose orientation was not delivered. After a
    // turn the value becomes 1, so that it matches the bitmap and nobody turns it again.
    if (result == LOAD_SUCCESS && MetaData.MetaDataType.Contains(mtOrientation)
        && TurnUpright(Bitmap, MetaData.ExifData.Orientation))
        MetaData.ExifData.Orientation = 1;
    return result;
}

// ---- the placeholder ----

void SetPlaceholderTextDrawer(TPlaceholderTextDrawer drawer)
{
    gTextDrawer = std::move(drawer);
}

// Returns at least one line, an empty one for empty text, and DrawPlaceholder relies on that when
// it takes the first.
std::vector<std::string> WrapPlaceholderText(const std::string& text)
{
    std::vector<std::string> lines;
    // Line breaks in the text end lines too.
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        std::string rest = text.substr(start, nl == std::string::npos ? nl : nl - start);
        if (!rest.empty() && rest.back() == '\r')
            rest.pop_back();
        while (rest.size() > kPlaceholderWrap) {
            std::size_t cut = std::string::npos;
            // Finds the last break within the first 20 bytes. "The picture cannot be displayed
            // here" has it at index 18, giving "The picture cannot " and the rest "be displayed
            // here".
            for (std::size_t i = 0; i < kPlaceholderWrap; ++i)
                if (rest[i] == ' ' || rest[i] == '-' || rest[i] == '\t')
                    cut = i;
            // A word too long to break stays whole, together with what follows it on that line.
            if (cut == std::string::npos)
                break;
            lines.push_back(rest.substr(0, cut + 1));
            rest.erase(0, cut + 1);
        }
        lines.push_back(rest);
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

void DrawPlaceholder(TBitmap32& bitmap, const std::string& text)
{
    const std::vector<std::string> lines = WrapPlaceholderText(text);
    int w = 0, h = 0;
    if (gTextDrawer.Measure)
        gTextDrawer.Measure(lines.front(), w, h);
    const int count = static_cast<int>(lines.size());
    // Two lines measured at 100 x 16 make a bitmap of 140 x 76: two rows of 18 plus a margin of 20
    // on each side. Without a Measure function w and h stay 0.
    bitmap.SetSize(w + 2 * kPlaceholderMargin, count * (h + 2) + 2 * kPlaceholderMargin);
    bitmap.Clear(kPlaceholderBack);
    if (!gTextDrawer.Draw)
        return;
    for (int i = 0; i < count; ++i)
        gTextDrawer.Draw(bitmap, kPlaceholderMargin, kPlaceholderMargin + i * (h + 2), lines[i],
            kPlaceholderInk);
}

// ---- helpers ----

bool UniForceDirectories(const std::string& Path)
{
    const std::string dir = UniExcludeTrailingBackslash(Path);
    if (dir.empty())
        return false;
    if (UniDirectoryExists(dir))
        return true;
    const std::string parent = UniExcludeTrailingBackslash(UniExtractFileDir(dir));
    // The root (or a name without a folder) ends the climb.
    if (parent.empty() || parent == dir)
        return UniCreateDirectory(dir) || UniDirectoryExists(dir);
    // Parents are created first, from the top down. The second existence check accepts a folder
    // that someone else created in the meantime.
    return UniForceDirectories(parent) && (UniCreateDirectory(dir) || UniDirectoryExists(dir));
}

void LoaderLog(std::string_view Text)
{
    if (LoaderLogEnabled)
        GlobalAddLog(LK_CRITICAL, Text);
}

bool ImagingThreadInit()
{
    return true;
}

void ImagingThreadDone() { }

// Runs before the loaders are registered, as it empties the list. Defaults are set first, then
// stored settings replace the ones that are present.
void ImageLoadersInit()
{
    ShellThumbCacheInit();
    PreviewRefWidth = 1920;
    PreviewRefHeight = 1200;
    ThumbWidth = ThumbHeight = 512;
    ThumbExt = ".JPG";
    ThumbQuality = 92;
    // Thumbnails can always be rebuilt: they belong in the user's cache folder.
    const std::string cache = platform::CacheFolder();
    // Without a cache folder the path stays empty unless the settings name one.
    ThumbPath = cache.empty() ? std::string() : cache + "/Tesk/ThumbsCache/";
    try {
        platform::Registry reg(platform::RegRoot::HKCU);
        if (reg.OpenKeyReadOnly("Software\\tesk")) {
            if (auto ext = reg.ReadString("ThumbExt"))
                ThumbExt = *ext;
            if (auto path = reg.ReadString("ThumbPath"))
                ThumbPath = *path;
            if (auto quality = reg.ReadDWord("ThumbQuality"))
                ThumbQuality = static_cast<int>(*quality);
        }
    } catch (const std::exception&) {
        // An unreadable settings store leaves the defaults.
    }
    if (!ThumbPath.empty())
        ThumbPath = UniIncludeTrailingBackslash(ThumbPath);
    gLoaders.clear();
    gDefaultThumbLoader = nullptr;
    ImagingThreadInit();
}

// The loaders go before the thumbnail cache is shut down, the reverse of the start.
void ImageLoadersDone()
{
    ImagingThreadDone();
    ClearImageLoaders();
    ShellThumbCacheDone();
}

// ---- TTeskMutex ----

TTeskMutex::TTeskMutex(const std::string& name)
{
    static std::mutex tableLock; // guards the table; any thread
    static std::map<std::string, std::weak_ptr<std::recursive_mutex>> table;
    // Without a name the mutex is private to this object and its copies, and the table is not
    // touched.
    if (name.empty()) {
        FMutex = std::make_shared<std::recursive_mutex>();
        return;
    }
    // Held until the constructor ends, so two threads asking for the same new name cannot each
    // create a mutex.
    std::lock_guard guard(tableLock);
    // The table holds weak references: the mutex lives as long as some TTeskMutex uses it, and a
    // later request for the name creates a new one.
    std::weak_ptr<std::recursive_mutex>& slot = table[name];
    FMutex = slot.lock();
    if (FMutex == nullptr) {
        FMutex = std::make_shared<std::recursive_mutex>();
        slot = FMutex;
    }
}

// The mutex is recursive: a thread that holds it may lock it again, but has to unlock it as many
// times.
void TTeskMutex::lock()
{
    FMutex->lock();
}

void TTeskMutex::unlock()
{
    FMutex->unlock();
}
