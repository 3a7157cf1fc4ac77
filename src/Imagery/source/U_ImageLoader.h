// The picture loaders and the one way the program reads a picture file: an ordered list of
// loaders, each taking the formats it knows, tried from the first until the pixels and the
// wanted metadata parts are delivered. Loaders are registered during start-up only and hold
// no state, so one instance serves every thread and the list is read without a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "U_TeskMetaData.h"

class TBitmap32;

enum E_LOAD_RESULT : std::uint8_t {
    LOAD_ERROR, // the operation failed (also: an exception was caught)
    LOAD_SUCCESS, // done completely
    LOAD_INCOMPLETE, // metadata: some requested parts could not be delivered
    LOAD_INVALID_FILENAME, // the file does not exist
    LOAD_INVALID_FILE_FORMAT, // the loader does not take this file, or no bitmap was given
};

enum E_LOAD_MODE : std::uint8_t {
    LM_FULLVIEW, // the whole picture at full size
    LM_PREVIEW, // for viewing and publishing; a loader may decode at a reduced scale
    LM_THUMBNAIL, // a small picture; a loader may use a thumbnail stored in the file
    LM_EXCLUSIVE_PREVIEW,
    LM_EXCLUSIVE_THUMBNAIL, // only a ready thumbnail (routed to LoadThumbDBFile)
};

// "LOAD_SUCCESS" and so on: the member's name, for results printed by tools and logs.
const char* LoadResultToString(E_LOAD_RESULT result);
// The member name of the mode, or "unknown".
std::string LoadModeToString(E_LOAD_MODE mode);

// A picture held in memory: a whole file's bytes or what a writer produced. Writers replace
// or append to it as each one says.
using TPictureStream = std::string;

class TTeskImageLoader {
public:
    TTeskImageLoader() = default;
    virtual ~TTeskImageLoader() = default;
    TTeskImageLoader(const TTeskImageLoader&) = delete;
    TTeskImageLoader& operator=(const TTeskImageLoader&) = delete;

    // Fills the file's dates and size when mtSystem is wanted (and removes it); LOAD_ERROR.
    // Concrete loaders call it first and decide their own result.
    virtual E_LOAD_RESULT DoLoadMetaData(
        TTeskMetaData& MetaData, const std::string& FileName, TMetaDataType& MetaDataType) const;
    // Writes the own metadata stream beside the file; LOAD_SUCCESS.
    virtual E_LOAD_RESULT DoUpdateMetaData(
        TTeskMetaData& MetaData, const std::string& FileName) const;
    virtual bool IsValidFormat(const std::string& filename) const { return false; }
    virtual bool IsMetaDataValidFormat(const std::string& filename) const
    {
        return IsValidFormat(filename);
    }
    // Encodes the bitmap into the stream; LOAD_ERROR unless a loader writes pictures.
    virtual E_LOAD_RESULT SaveToStream(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& stream) const
    {
        return LOAD_ERROR;
    }
    // Writes a thumbnail file (atomically); LOAD_ERROR when it could not be written.
    virtual E_LOAD_RESULT SaveThumbFile(
        const TBitmap32& bitmap, const std::string& filename, int quality) const
    {
        return LOAD_ERROR;
    }
    // The guarded entry to DoLoadMetaData: LOAD_INVALID_FILE_FORMAT for a file the loader
    // does not take or when DoLoadMetaData throws.
    virtual E_LOAD_RESULT LoadMetaDataFromFile(
        TTeskMetaData* MetaData, const std::string& filename, TMetaDataType& MetaDataType) const;
    virtual E_LOAD_RESULT LoadThumbDBFile(TBitmap32& bitmap, const std::string& filename) const
    {
        return LOAD_ERROR;
    }
    virtual E_LOAD_RESULT LoadFromValidFile(
        TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const
    {
        return LOAD_INVALID_FILE_FORMAT;
    }
    virtual E_LOAD_RESULT LoadFromValidStream(
        TBitmap32& bitmap, std::string_view stream, E_LOAD_MODE LoadMode) const
    {
        return LOAD_INVALID_FILE_FORMAT;
    }
    // True for the JPEG codec library loader, which is never asked for metadata.
    virtual bool SkipsMetaData() const { return false; }

    // LOAD_INVALID_FILE_FORMAT without a bitmap, for a file the loader does not take, or when
    // the loader throws; otherwise the loader's result.
    E_LOAD_RESULT LoadBitmapFromFile(
        TBitmap32* bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const;
    // Encodes with SaveToStream and replaces the file atomically; LOAD_ERROR (file untouched)
    // when encoding or writing failed. Never throws.
    E_LOAD_RESULT SaveToFile(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, const std::string& filename) const;
    E_LOAD_RESULT UpdateMetaDataToFile(TTeskMetaData& MetaData, const std::string& filename) const
    {
        return DoUpdateMetaData(MetaData, filename);
    }
    // A thumbnail cache file, whatever its extension, at full size.
    E_LOAD_RESULT LoadThumbFile(TBitmap32& bitmap, const std::string& filename) const
    {
        return LoadFromValidFile(bitmap, filename, LM_FULLVIEW);
    }
};

// ---- the loader list (filled during start-up only, read without a lock afterwards) ----

// Appends the loader (the list owns it); with the flag it also becomes DefaultThumbLoader.
void RegisterImageLoader(std::unique_ptr<TTeskImageLoader> Loader, bool IsThumbnailLoader);
// The registered loaders, in priority order.
const std::vector<std::unique_ptr<TTeskImageLoader>>& ImageLoaders();
// The loader that reads and writes the thumbnail cache files; null when none was registered.
const TTeskImageLoader* DefaultThumbLoader();
// Empties the list (start-up's end step, and tests that register their own loaders).
void ClearImageLoaders();

// ---- settings (written by start-up, read-only afterwards) ----

extern int PreviewRefWidth, PreviewRefHeight; // 1920 x 1200
extern int ThumbWidth, ThumbHeight; // 512 x 512
extern std::string ThumbExt; // ".JPG"
extern std::string ThumbPath; // always with a trailing "/"
extern int ThumbQuality; // 92
extern bool LoaderLogEnabled; // false: loaders' trace lines are not written
extern bool UpdateJpegRatings; // false

// ---- loading ----

// False when the file does not exist; else true when a loader takes its format.
bool CanLoadPicture(const std::string& FileName);
// Loads the pixels (when a bitmap is given) and the wanted metadata parts (when a metadata
// object is given) through the loader list. LOAD_INVALID_FILENAME for a missing file (bitmap
// and metadata untouched). With a bitmap the result is the bitmap's (the bitmap emptied on
// failure); with metadata only, LOAD_SUCCESS when every wanted part came, else
// LOAD_INCOMPLETE; MetaData->MetaDataType lists the parts delivered. Never throws.
E_LOAD_RESULT LoadPictureFile(TBitmap32* Bitmap, TTeskMetaData* MetaData,
    const std::string& FileName, TMetaDataType MetaDataType, E_LOAD_MODE LoadMode);
// LoadPictureFile, and on failure a placeholder picture with the text (result unchanged).
E_LOAD_RESULT LoadPictureOrPlaceholder(TBitmap32* Bitmap, TTeskMetaData* MetaData,
    const std::string& FileName, TMetaDataType MetaDataType, E_LOAD_MODE LoadMode,
    const std::string& PlaceholderText);
// Loads the pixels turned upright by the EXIF orientation (3 always, 6 and 8 only for a
// picture still wider than high), or the placeholder.
E_LOAD_RESULT LoadPictureOriented(TBitmap32& Bitmap, const std::string& FileName,
    const std::string& PlaceholderText, E_LOAD_MODE LoadMode);
// The same, also loading the wanted metadata parts into MetaData. When the pixels were
// turned, ExifData.Orientation becomes 1, so that a picture written from them with this
// metadata (EXIF and XMP orientation) is not turned a second time by its viewer.
E_LOAD_RESULT LoadPictureOriented(TBitmap32& Bitmap, TTeskMetaData& MetaData,
    const std::string& FileName, TMetaDataType MetaDataType, const std::string& PlaceholderText,
    E_LOAD_MODE LoadMode);
// The turn LoadPictureOriented applies: 0, 90, 180 or 270 degrees clockwise.
int OrientationTurn(std::int32_t orientation, int width, int height);
// Turns the bitmap as OrientationTurn says; true when it was turned.
bool TurnUpright(TBitmap32& bitmap, std::int32_t orientation);

// ---- the placeholder ----

// Draws text lines on a bitmap: measures (MeasureOnly) or draws each line at its place. The
// imaging library links no font engine; start-up installs a drawer from the Qt view.
struct TPlaceholderTextDrawer {
    // Width and height of one line in the placeholder's font (bold, 32 px).
    std::function<void(const std::string& line, int& width, int& height)> Measure;
    // Draws the line with its top-left corner at (x, y) in the colour, anti-aliased.
    std::function<void(
        TBitmap32& bitmap, int x, int y, const std::string& line, std::uint32_t color)>
        Draw;
};
// Installed once during start-up; without one, lines measure 0 x 0 and are not drawn.
void SetPlaceholderTextDrawer(TPlaceholderTextDrawer drawer);
// The text wrapped at 20 columns: a longer line breaks after its last space, hyphen or tab
// within the first 20 characters (a word without one stays whole).
std::vector<std::string> WrapPlaceholderText(const std::string& text);
// Draws the placeholder picture for the text into the bitmap.
void DrawPlaceholder(TBitmap32& bitmap, const std::string& text);

// ---- helpers the loaders share ----

// Creates the folder and every missing parent; true when it exists afterwards.
bool UniForceDirectories(const std::string& Path);
// A loader's trace line, written only while LoaderLogEnabled is set.
void LoaderLog(std::string_view Text);
// Per-thread imaging state: nothing is needed here; kept so threads start and end alike.
bool ImagingThreadInit();
void ImagingThreadDone();

// Start-up: the settings, the empty list, then the program's loaders in priority order.
void ImageLoadersInit();
void ImageLoadersDone();

// A lock shared by every object created with the same name in this process (an unnamed one is
// its own). The loaders around libraries that are not safe for concurrent use hold one.
class TTeskMutex {
public:
    explicit TTeskMutex(const std::string& name);
    TTeskMutex(const TTeskMutex&) = delete;
    TTeskMutex& operator=(const TTeskMutex&) = delete;
    // Waits without a time limit.
    void lock();
    void unlock();

private:
    std::shared_ptr<std::recursive_mutex> FMutex;
};
