/*
 * Reads and writes picture files through the codec functions and turns their failures, and the
 * exceptions caught on the writing side, into E_LOAD_RESULT values. On reading, the metadata path
 * takes the size and the EXIF tags from the file's bytes without decoding the picture, while the
 * loading path hands the whole file to the decoder under the bitmap's lock. On writing, each file
 * method gives its stream method to SaveFile, which encodes in memory, replaces the file and then
 * updates the separate metadata stream. JPEG and TIFF take their tags from ExifTagsForWriting,
 * which fits the record's tags to the bitmap being written.
 */
#include "U_GDIPLoader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>

#include "File.h"
#include "PictureCodecs.h"
#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_ExifProperties.h"
#include "U_FileAccessLock.h"
#include "U_JpegSegments.h"
#include "U_Log.h"
#include "U_TeskMetaStream.h"
#include "U_UniFile.h"

namespace {

// Compared with an upper-cased extension that includes the dot, so a new entry needs both.
constexpr const char* kValidExtensions[]
    = { ".EMF", ".GIF", ".ICO", ".JPG", ".JPE", ".JPEG", ".JFIF", ".BMP", ".PNG", ".WMF" };

constexpr std::int32_t kTagImageWidth = 0x0100, kTagImageHeight = 0x0101;
constexpr std::int32_t kTagOrientation = 0x0112;
constexpr std::int32_t kTagXResolution = 0x011A, kTagYResolution = 0x011B;
constexpr std::int32_t kTagRating = 0x4746, kTagRatingPercent = 0x4749;
constexpr std::int32_t kTagIccProfile = 0x8773, kTagThumbnailData = 0x501B;
constexpr std::int32_t kTagPixelXDimension = 0xA002, kTagPixelYDimension = 0xA003;

void LogException(const std::exception& e)
{
    GlobalAddLogFmt(LK_ERROR, "Exception: %s", { std::string(e.what()) });
}

// Sets the tag (ifd, id) to this type and value, adding it when absent.
void PutTag(TExifList& list, TExifIfd ifd, std::int32_t id, TExifTagType type, TExifValue value,
    std::int32_t length)
{
    // The directory belongs to the key, since the same id may occur in several directories.
    TExifTag* tag = list.GetTagById(ifd, id);
    if (tag == nullptr) {
        tag = &list.Add();
        tag->TagId = id;
        tag->Ifd = ifd;
    }
    // Type, value and length change together: TagBytes refuses a tag whose value kind does not fit
    // its type, and cuts raw bytes by the length.
    tag->TagType = type;
    tag->Value = std::move(value);
    tag->Length = length;
}

// A rating tag against its value: absent and >= 0 adds it, present and < 0 removes it,
// present otherwise becomes a SHORT with the value.
void ApplyRating(TExifList& list, std::int32_t id, std::int32_t rating)
{
    const bool present = list.GetTagById(TExifIfd::Primary, id) != nullptr;
    if (present && rating < 0)
        list.RemoveTag(TExifIfd::Primary, id);
    else if (rating >= 0)
        PutTag(list, TExifIfd::Primary, id, ettShort, std::int64_t { rating }, 2);
}

// The reference letter and the value are set independently. The length 2 counts the letter and its
// closing NUL. Three zeros count as no position, and a value tag already in the list then stays as
// it is.
void ApplyGps(TExifList& list, std::int32_t refId, const std::string& ref, std::int32_t valueId,
    const double (&dms)[3])
{
    if (ref.size() == 1)
        PutTag(list, TExifIfd::Gps, refId, ettASCII, ref, 2);
    if (dms[0] == 0 && dms[1] == 0 && dms[2] == 0)
        return;
    std::vector<std::int32_t> pairs;
    // Degrees, minutes and seconds become one pair each: 52, 30 and 12.5 give {52, 1, 30, 1, 25,
    // 2}, six numbers of 4 bytes, hence the length 24.
    for (double v : dms) {
        std::int32_t num = 0, den = 1;
        RationalApproximation(v, num, den);
        pairs.push_back(num);
        pairs.push_back(den);
    }
    PutTag(list, TExifIfd::Gps, valueId, ettRational, std::move(pairs), 24);
}

// A size tag copied from the source now tells this picture's size; SHORT while it fits.
void ApplySize(TExifList& list, TExifIfd ifd, std::int32_t id, int value)
{
    TExifTag* tag = list.GetTagById(ifd, id);
    // A size tag that the source did not have is not added.
    if (tag == nullptr)
        return;
    // 4000 stays in a SHORT tag; 70000 does not fit 16 bits and turns the tag into a LONG of 4
    // bytes. A LONG tag stays LONG even for small values.
    if (tag->TagType == ettShort && value <= 0xFFFF)
        tag->Value = std::int64_t { value };
    else
        PutTag(list, ifd, id, ettLong, std::int64_t { value }, 4);
}

bool ReadPictureFile(const std::string& filename, std::string& data)
{
    // The limit bounds how much of a file is taken into memory.
    return static_cast<bool>(
        platform::ReadRegularFile(filename, data, codec::kMaxPictureFileBytes));
}

// Encodes into memory, then replaces the file; the metadata, when given, into its own stream.
template <class Encode>
E_LOAD_RESULT SaveFile(const std::string& filename, TTeskMetaData* MetaData, Encode encode)
{
    try {
        errno = 0;
        TPictureStream stream;
        const E_LOAD_RESULT result = encode(stream);
        // Returns before the file is touched, so a picture already stored under this name survives
        // a failed encoding.
        if (result != LOAD_SUCCESS)
            return result;
        if (const platform::FileResult written = platform::ReplaceFile(filename, stream);
            !written) {
            GlobalAddLogFmt(LK_ERROR, "Cannot write the picture %s", { written.message });
            return LOAD_ERROR;
        }
        // Done only once the new picture is in place. An exception here still gives LOAD_ERROR
        // although the picture has been written.
        if (MetaData != nullptr)
            TTeskMetaStream(filename).update(*MetaData);
        return LOAD_SUCCESS;
    } catch (const std::exception& e) {
        LogException(e);
        return LOAD_ERROR;
    }
}

} // namespace

// Finds a fraction close to `value` whose two parts fit a signed 32-bit number; the sign goes to
// the numerator and the denominator stays positive.
void RationalApproximation(double value, std::int32_t& numerator, std::int32_t& denominator)
{
    // Continued fraction, stopping before a term leaves 32 bits or the value is met.
    constexpr double kLimit = 2147483647.0;
    const bool negative = value < 0;
    double x = std::fabs(value);
    // Infinity, NaN and values too large for 32 bits end here as plus or minus 2147483647 over 1;
    // NaN takes the positive one because it does not compare as negative.
    if (!std::isfinite(x) || x >= kLimit) {
        numerator = negative ? -2147483647 : 2147483647;
        denominator = 1;
        return;
    }
    double h0 = 0, h1 = 1, k0 = 1, k1 = 0; // h/k: the previous two convergents
    double rest = x;
    for (int i = 0; i < 40; ++i) {
        const double a = std::floor(rest);
        // Each whole part extends the fraction by one step. For 2.75 the parts are 2, 1 and 3, and
        // the fractions 2/1, 3/1 and (3 * 3 + 2) / (3 * 1 + 1) = 11/4, which meets the value.
        const double h2 = a * h1 + h0, k2 = a * k1 + k0;
        // Tested before the new fraction is taken over, so the last one that fits remains: 1e-10
        // would need a denominator of 1e10 and ends as 0/1.
        if (h2 > kLimit || k2 > kLimit)
            break;
        h0 = h1, h1 = h2, k0 = k1, k1 = k2;
        const double frac = rest - a;
        // The first test also keeps the division below away from zero. The tolerance is relative
        // above 1 and absolute below it.
        if (frac < 1e-12 || std::fabs(h1 / k1 - x) < 1e-12 * std::max(1.0, x))
            break;
        rest = 1 / frac;
    }
    if (k1 == 0) {
        h1 = std::round(x), k1 = 1;
    }
    numerator = static_cast<std::int32_t>(negative ? -h1 : h1);
    denominator = static_cast<std::int32_t>(k1);
}

// Gives a list made for this bitmap, or an empty one when the record has no EXIF. The record is
// not const because a given dpi is also stored in its own resolution tags.
TExifList ExifTagsForWriting(const TBitmap32& bitmap, TTeskMetaData& MetaData, float dpi)
{
    if (!MetaData.HasEXIF)
        return {};
    TExifList& own = MetaData.ExifList;
    // A dpi of -1 means that the resolution tags keep what the source had. Otherwise existing
    // RATIONAL tags are set to the rounded number over 1, so 96.4 becomes 96/1; absent ones are
    // not added.
    if (dpi > -1) {
        const auto rounded = static_cast<std::int32_t>(std::lround(dpi));
        for (std::int32_t id : { kTagXResolution, kTagYResolution })
            if (TExifTag* tag = own.GetTagById(TExifIfd::Primary, id);
                tag != nullptr && tag->TagType == ettRational)
                tag->Value = std::vector<std::int32_t> { rounded, 1 };
    }
    // From here on only the copy changes; the record keeps the source's sizes, profile and
    // thumbnail tags.
    TExifList list = own;
    const TExifData& e = MetaData.ExifData;
    // Only an existing orientation tag is updated, with the value from ExifData, which may differ
    // from the one in the list.
    if (TExifTag* tag = list.GetTagById(TExifIfd::Primary, kTagOrientation))
        tag->Value = std::int64_t { e.Orientation };
    ApplyRating(list, kTagRating, e.Rating);
    ApplyRating(list, kTagRatingPercent, e.MsRating);
    // Ids 1 to 4 of the GPS directory are the latitude reference, latitude, longitude reference
    // and longitude. Without a change the source's own fractions stay exactly as they were read.
    if (MetaData.GpsModified()) {
        ApplyGps(list, 1, e.GpsLatitudeRef(), 2, e.GpsLatitude);
        ApplyGps(list, 3, e.GpsLongitudeRef(), 4, e.GpsLongitude);
    }
    ApplySize(list, TExifIfd::Primary, kTagImageWidth, bitmap.Width());
    ApplySize(list, TExifIfd::Primary, kTagImageHeight, bitmap.Height());
    ApplySize(list, TExifIfd::Exif, kTagPixelXDimension, bitmap.Width());
    ApplySize(list, TExifIfd::Exif, kTagPixelYDimension, bitmap.Height());
    // The JPEG path adds the colour profile by itself through AddJpegICC, and embedded thumbnail
    // data would still show the source picture.
    for (TExifIfd ifd : { TExifIfd::Primary, TExifIfd::Exif }) {
        list.RemoveTag(ifd, kTagIccProfile);
        list.RemoveTag(ifd, kTagThumbnailData);
    }
    return list;
}

// ---- reading ----

bool TTeskGDIPLoader::IsValidFormat(const std::string& filename) const
{
    // Decides by the extension alone, in any letter case; the file is not opened.
    const std::string ext = platform::UpperCase(UniExtractFileExt(filename));
    for (const char* valid : kValidExtensions)
        if (ext == valid)
            return true;
    return false;
}

E_LOAD_RESULT TTeskGDIPLoader::DoLoadMetaData(
    TTeskMetaData& MetaData, const std::string& FileName, TMetaDataType& MetaDataType) const
{
    // MetaDataType is the set of parts still wanted. The base class goes first, and what it leaves
    // in the set is looked for here; each part found is taken out again.
    E_LOAD_RESULT result = TTeskImageLoader::DoLoadMetaData(MetaData, FileName, MetaDataType);
    const bool wantsExif = MetaDataType.Contains(mtExif) || MetaDataType.Contains(mtOrientation);
    if (!wantsExif && !MetaDataType.Contains(mtImage))
        return result;
    // A JPEG's head holds its size and its tags; other formats are read whole.
    std::string data;
    const bool jpeg = ReadJpegHead(FileName, data);
    // An unreadable file is no error of its own: the base class's result stands.
    if (!jpeg && !ReadPictureFile(FileName, data))
        return result;
    if (MetaDataType.Contains(mtImage)) {
        int w = 0, h = 0;
        // The size leaves the set only when it was really read, so the caller can see that it is
        // still missing.
        if (codec::ReadPictureSize(data, w, h)) {
            MetaData.ImageData.Width = w;
            MetaData.ImageData.Height = h;
            MetaDataType.Exclude(mtImage);
        }
    }
    // The orientation is one of the EXIF tags, so one successful read settles both parts. Only
    // this changes the result; finding the size alone does not.
    if (wantsExif && jpeg && ReadExifFromJpeg(data, MetaData)) {
        MetaDataType.Exclude(mtExif);
        MetaDataType.Exclude(mtOrientation);
        result = LOAD_INCOMPLETE;
    }
    return result;
}

E_LOAD_RESULT TTeskGDIPLoader::LoadFromValidFile(
    TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const
{
    LoaderLog("TeskGDIPLoader: Loading \"" + filename + "\" (" + LoadModeToString(LoadMode) + ")");
    std::string data;
    if (!ReadPictureFile(filename, data))
        return LOAD_ERROR;
    return LoadFromValidStream(bitmap, data, LoadMode);
}

E_LOAD_RESULT TTeskGDIPLoader::LoadFromValidStream(
    TBitmap32& bitmap, std::string_view stream, E_LOAD_MODE LoadMode) const
{
    std::string error;
    // Held for the whole decoding, so another thread that takes the same lock does not see a
    // half-filled bitmap.
    std::lock_guard lock(bitmap);
    if (codec::DecodePicture(stream, bitmap, error))
        return LOAD_SUCCESS;
    LoaderLog("TeskGDIPLoader: " + error);
    return LOAD_ERROR;
}

E_LOAD_RESULT TTeskGDIPLoader::LoadThumbDBFile(TBitmap32& bitmap, const std::string& filename) const
{
    return LoadFromValidFile(bitmap, filename, LM_EXCLUSIVE_THUMBNAIL);
}

// ---- writing ----

E_LOAD_RESULT TTeskGDIPLoader::SaveToJpgStream(const TBitmap32& bitmap, TTeskMetaData* MetaData,
    TPictureStream& Stream, int quality, float dpi) const
{
    try {
        std::string exif;
        if (MetaData != nullptr) {
            // With a dpi other than -1 this also changes the resolution tags in the caller's
            // record.
            const TExifList tags = ExifTagsForWriting(bitmap, *MetaData, dpi);
            if (tags.Count() > 0)
                exif = BuildExifSegmentData(tags);
        }
        Stream.clear();
        std::string error;
        if (!codec::EncodeJpeg(bitmap, quality, dpi, exif, Stream, error)) {
            LoaderLog("TeskGDIPLoader: " + error);
            return LOAD_ERROR;
        }
        if (MetaData == nullptr)
            return LOAD_SUCCESS;
        // XMP, IPTC and the colour profile are added to the finished JPEG one after the other.
        // When one fails, the stream holds an incomplete picture; the file methods drop it because
        // the result is not LOAD_SUCCESS.
        if (MetaData->XmpData.HasXmp()) {
            // The packet's pixel size tells this picture's size, as the EXIF tags do.
            const TImageData source = MetaData->ImageData;
            MetaData->ImageData = { bitmap.Width(), bitmap.Height() };
            const bool added = MetaData->XmpData.AddJpgXmp(Stream);
            // Put back before the result is looked at, so a failed AddJpgXmp leaves the source's
            // size in the record too.
            MetaData->ImageData = source;
            if (!added)
                return LOAD_ERROR;
        }
        if (MetaData->IptcData.HasIptc() && !MetaData->IptcData.AddJpegITPC(Stream))
            return LOAD_ERROR;
        if (MetaData->IccProfile.HasIcc() && !MetaData->IccProfile.AddJpegICC(Stream))
            return LOAD_ERROR;
        return LOAD_SUCCESS;
    } catch (const std::exception& e) {
        LogException(e);
        return LOAD_ERROR;
    }
}

E_LOAD_RESULT TTeskGDIPLoader::SaveToStream(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& stream) const
{
    // Quality 92, and -1 so that the resolution tags keep the source's values.
    return SaveToJpgStream(bitmap, MetaData, stream, 92, -1);
}

E_LOAD_RESULT TTeskGDIPLoader::SaveToBmpStream(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& Stream, float dpi) const
{
    std::string error;
    // The metadata does not go into the BMP itself; SaveToBmpFile hands it to SaveFile, which
    // stores it in the metadata stream. GIF and PNG work the same way.
    return codec::EncodeBmp(bitmap, dpi, Stream, error) ? LOAD_SUCCESS : LOAD_ERROR;
}

E_LOAD_RESULT TTeskGDIPLoader::SaveToGifStream(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& Stream) const
{
    std::string error;
    return codec::EncodeGif(bitmap, Stream, error) ? LOAD_SUCCESS : LOAD_ERROR;
}

E_LOAD_RESULT TTeskGDIPLoader::SaveToPngStream(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& Stream) const
{
    std::string error;
    return codec::EncodePng(bitmap, Stream, error) ? LOAD_SUCCESS : LOAD_ERROR;
}

E_LOAD_RESULT TTeskGDIPLoader::SaveToTiffStream(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& Stream, float dpi) const
{
    try {
        codec::TTiffTexts texts;
        if (MetaData != nullptr && MetaData->HasEXIF) {
            const TExifList tags = ExifTagsForWriting(bitmap, *MetaData, dpi);
            // Gives an empty string when the tag is absent or not a text, and cuts at the first
            // NUL. A TIFF gets only the fields filled below, not the whole tag list.
            auto text = [&](std::int32_t id) {
                const TExifTag* tag = tags.GetTagById(TExifIfd::Primary, id);
                const std::string* s
                    = tag != nullptr ? std::get_if<std::string>(&tag->Value) : nullptr;
                return s != nullptr ? std::string(s->c_str()) : std::string();
            };
            texts.Description = text(0x010E);
            texts.Make = text(0x010F);
            texts.Model = text(0x0110);
            texts.Software = text(0x0131);
            texts.DateTime = text(0x0132);
            texts.Artist = text(0x013B);
            texts.Copyright = text(0x8298);
            // Without an orientation tag that holds an integer, the field keeps its default from
            // TTiffTexts.
            if (const TExifTag* o = tags.GetTagById(TExifIfd::Primary, kTagOrientation))
                if (const auto* v = std::get_if<std::int64_t>(&o->Value))
                    texts.Orientation = static_cast<int>(*v);
        }
        std::string error;
        return codec::EncodeTiff(bitmap, dpi, texts, Stream, error) ? LOAD_SUCCESS : LOAD_ERROR;
    } catch (const std::exception& e) {
        LogException(e);
        return LOAD_ERROR;
    }
}

E_LOAD_RESULT TTeskGDIPLoader::SaveToJpgFile(const TBitmap32& bitmap, TTeskMetaData* MetaData,
    const std::string& filename, int quality, float dpi) const
{
    // MetaData serves twice: the lambda embeds it in the JPEG, and SaveFile writes it to the
    // metadata stream afterwards.
    return SaveFile(filename, MetaData,
        [&](TPictureStream& s) { return SaveToJpgStream(bitmap, MetaData, s, quality, dpi); });
}

E_LOAD_RESULT TTeskGDIPLoader::SaveToBmpFile(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, const std::string& filename, float dpi) const
{
    return SaveFile(filename, MetaData,
        [&](TPictureStream& s) { return SaveToBmpStream(bitmap, MetaData, s, dpi); });
}

E_LOAD_RESULT TTeskGDIPLoader::SaveToGifFile(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, const std::string& filename) const
{
    return SaveFile(filename, MetaData,
        [&](TPictureStream& s) { return SaveToGifStream(bitmap, MetaData, s); });
}

E_LOAD_RESULT TTeskGDIPLoader::SaveToPngFile(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, const std::string& filename) const
{
    return SaveFile(filename, MetaData,
        [&](TPictureStream& s) { return SaveToPngStream(bitmap, MetaData, s); });
}

E_LOAD_RESULT TTeskGDIPLoader::SaveToTiffFile(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, const std::string& filename, float dpi) const
{
    // Here too the record is used twice, since the TIFF itself carries only the texts and the
    // orientation.
    return SaveFile(filename, MetaData,
        [&](TPictureStream& s) { return SaveToTiffStream(bitmap, MetaData, s, dpi); });
}

E_LOAD_RESULT TTeskGDIPLoader::SaveThumbFile(
    const TBitmap32& bitmap, const std::string& filename, int quality) const
{
    try {
        // The directory may not exist yet, and without it the file could not be written.
        if (!UniForceDirectories(UniExcludeTrailingBackslash(UniExtractFileDir(filename))))
            return LOAD_ERROR;
        TPictureStream stream;
        // Without a record the thumbnail gets no EXIF, XMP, IPTC or colour profile.
        const E_LOAD_RESULT result = SaveToJpgStream(bitmap, nullptr, stream, quality, -1);
        if (result != LOAD_SUCCESS)
            return result;
        // Taken after the encoding, so other users of the file wait only while it is replaced.
        const TFileAccessHandle access = BeginExclusiveFileAccess(filename);
        // Ends the access on each way out, exceptions included. `name` is a reference, which holds
        // because `filename` outlives this object.
        struct EndAccess {
            TFileAccessHandle handle;
            const std::string& name;
            ~EndAccess() { EndExclusiveFileAccess(handle, name); }
        } end { access, filename };
        if (const platform::FileResult written = platform::ReplaceFile(filename, stream);
            !written) {
            GlobalAddLogFmt(LK_ERROR, "Cannot write the thumbnail %s", { written.message });
            return LOAD_ERROR;
        }
        return LOAD_SUCCESS;
    } catch (const std::exception& e) {
        LogException(e);
        return LOAD_ERROR;
    }
}
