#include "U_IEMLoader.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <fcntl.h>
#include <libexif/exif-data.h>
#include <pcre2.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>

#include "File.h"
#include "PictureCodecs.h"
#include "PictureCodecs_TiffDir.h"
#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_ExifProperties.h"
#include "U_FileAccessLock.h"
#include "U_JpegSegments.h"
#include "U_Log.h"
#include "U_UniFile.h"

namespace {

constexpr const char* kValidExtensions[] = { ".BMP", ".JPG", ".JPEG", ".GIF", ".PNG", ".ICO",
    ".TIF", ".TIFF", ".TGA", ".PSD", ".CR2", ".CRW", ".NEF", ".NRW", ".ERF", ".DCR", ".KDC", ".MRW",
    ".DNG", ".PEF", ".SRF", ".RAF", ".ORF", ".ARW", ".SR2", ".RW2", ".MEF", ".PCD", ".PCX", ".DCM",
    ".DICOM", ".RAW", ".JP2", ".J2K", ".3FR", ".PPM", ".MOS", ".WEBP" };

constexpr const char* kRawExtensions[]
    = { ".CR2", ".CRW", ".NEF", ".NRW", ".ERF", ".DCR", ".KDC", ".MRW", ".DNG", ".PEF", ".SRF",
          ".RAF", ".ORF", ".ARW", ".SR2", ".RW2", ".MEF", ".RAW", ".3FR", ".MOS" };

// The GraphicsMagick coder for the extensions it may be asked to read.
struct TMagickFormat {
    const char* Extension;
    const char* Coder;
};
constexpr TMagickFormat kMagickFormats[]
    = { { ".BMP", "BMP" }, { ".JPG", "JPEG" }, { ".JPEG", "JPEG" }, { ".GIF", "GIF" },
          { ".PNG", "PNG" }, { ".ICO", "ICO" }, { ".TIF", "TIFF" }, { ".TIFF", "TIFF" },
          { ".TGA", "TGA" }, { ".PCD", "PCD" }, { ".PCX", "PCX" }, { ".DCM", "DCM" },
          { ".DICOM", "DCM" }, { ".PPM", "PNM" }, { ".WEBP", "WEBP" } };

std::string UpperExt(const std::string& filename)
{
    return platform::UpperCase(UniExtractFileExt(filename));
}

bool IsRawExtension(const std::string& ext)
{
    for (const char* raw : kRawExtensions)
        if (ext == raw)
            return true;
    return false;
}

const char* MagickCoder(const std::string& ext)
{
    for (const TMagickFormat& f : kMagickFormats)
        if (ext == f.Extension)
            return f.Coder;
    return nullptr;
}

bool ReadPicture(const std::string& filename, std::string& data)
{
    const platform::FileResult read
        = platform::ReadRegularFile(filename, data, codec::kMaxPictureFileBytes);
    if (!read)
        LoaderLog("TeskiemLoader: " + read.message);
    return static_cast<bool>(read);
}

// Shared access to the file's name for the length of a scope.
struct TSharedAccess {
    explicit TSharedAccess(const std::string& name)
        : Name(name)
        , Handle(BeginSharedFileAccess(name))
    {
    }
    ~TSharedAccess() { EndSharedFileAccess(Handle, Name); }
    TSharedAccess(const TSharedAccess&) = delete;
    TSharedAccess& operator=(const TSharedAccess&) = delete;
    const std::string& Name;
    TFileAccessHandle Handle;
};

using TDecoder = bool (*)(std::string_view, TBitmap32&, std::string&);

bool IsJpeg(std::string_view d)
{
    return d.substr(0, 3) == "\xFF\xD8\xFF";
}

// Our own decoder for the format the first bytes show (the extension only settles a tie).
TDecoder OwnDecoder(std::string_view d, const std::string& ext)
{
    using codec::TPictureFormat;
    switch (codec::SniffFormat(d, ext)) {
    case TPictureFormat::Jpeg:
        return codec::DecodeJpeg;
    case TPictureFormat::Png:
        return codec::DecodePng;
    case TPictureFormat::Gif:
        return codec::DecodeGif;
    case TPictureFormat::Bmp:
        return codec::DecodeBmp;
    case TPictureFormat::Ico:
        return codec::DecodeIco;
    case TPictureFormat::Tiff:
        return [](std::string_view data, TBitmap32& b, std::string& e) {
            return codec::DecodeTiff(data, b, e, 0);
        };
    case TPictureFormat::Jpeg2000:
        return codec::DecodeJpeg2000;
    case TPictureFormat::Psd:
        return codec::DecodePsd;
    case TPictureFormat::Pnm:
        return codec::DecodePnm;
    case TPictureFormat::Pcx:
        return codec::DecodePcx;
    case TPictureFormat::Tga:
        return codec::DecodeTga;
    default:
        return nullptr;
    }
}

// ---- EXIF values ----

// The EXIF values the loader copies, as the file's tags hold them.
struct TPackExif {
    TExifList Tags;
    codec::TRawInfo Raw;
    bool HasRaw = false;
    // The tags come from a TIFF-structured file (a TIFF or a camera raw file), whose main
    // directory also lays out the file's own picture data.
    bool TiffTags = false;
    // The loads of this loader deliver the picture upright already: camera raw files (turned
    // by LibRaw) and TIFFs (turned by their own orientation).
    bool DeliveredUpright = false;
};

const TExifTag* FindTag(const TExifList& tags, std::int32_t id)
{
    if (const TExifTag* t = tags.GetTagById(TExifIfd::Exif, id))
        return t;
    return tags.GetTagById(TExifIfd::Primary, id);
}

bool TagText(const TExifList& tags, std::int32_t id, std::string& out)
{
    const TExifTag* t = FindTag(tags, id);
    const std::string* s = t != nullptr ? std::get_if<std::string>(&t->Value) : nullptr;
    if (s == nullptr)
        return false;
    out = s->c_str(); // up to the first NUL
    return true;
}

bool TagNumber(const TExifList& tags, std::int32_t id, double& out)
{
    const TExifTag* t = FindTag(tags, id);
    if (t == nullptr)
        return false;
    if (const auto* v = std::get_if<std::int64_t>(&t->Value)) {
        out = static_cast<double>(*v);
        return true;
    }
    if (const auto* r = std::get_if<std::vector<std::int32_t>>(&t->Value)) {
        if (r->size() < 2 || (*r)[1] == 0)
            return false;
        const bool unsignedRational = t->TagType == ettRational;
        const double num = unsignedRational ? double(std::uint32_t((*r)[0])) : double((*r)[0]);
        const double den = unsignedRational ? double(std::uint32_t((*r)[1])) : double((*r)[1]);
        out = num / den;
        return true;
    }
    return false;
}

// The user comment after its 8-byte character code; ASCII and undefined codes as they are.
std::string UserComment(const TExifList& tags)
{
    const TExifTag* t = FindTag(tags, 0x9286);
    const std::string* s = t != nullptr ? std::get_if<std::string>(&t->Value) : nullptr;
    if (s == nullptr || s->size() <= 8)
        return {};
    if (s->compare(0, 8, std::string("UNICODE\0", 8)) == 0)
        return {};
    std::string text = s->substr(8);
    text = text.c_str();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The tags of a TIFF's main directory that describe the picture, and so belong in a JPEG
// written from it; the others (strips, samples, compression, a raw file's colour data) lay
// out the file itself.
bool DescribesThePicture(std::int32_t id)
{
    switch (id) {
    case 0x010E: // image description
    case 0x010F: // make
    case 0x0110: // model
    case 0x0112: // orientation
    case 0x011A: // resolution
    case 0x011B:
    case 0x0128:
    case 0x0131: // software
    case 0x0132: // date and time
    case 0x013B: // artist
    case 0x8298: // copyright
    case 0x4746: // rating
    case 0x4749:
        return true;
    default:
        return id >= 0x9C9B && id <= 0x9C9F; // title, comment, author, keywords, subject
    }
}

void AddTextTag(TExifList& list, TExifIfd ifd, std::int32_t id, const std::string& text)
{
    TExifTag& tag = list.Add();
    tag.Ifd = ifd;
    tag.TagId = id;
    tag.TagType = ettASCII;
    tag.Value = text;
    tag.Length = static_cast<std::int32_t>(text.size() + 1);
}

void SetText(const char* const (&texts)[4], std::size_t count, double value, std::string& field)
{
    if (value >= 0 && value < double(count) && value == std::floor(value))
        field = texts[static_cast<std::size_t>(value)];
}

std::string CameraTimeText(std::int64_t timestamp)
{
    // LibRaw keeps the camera's clock as local time read through mktime.
    const std::time_t t = static_cast<std::time_t>(timestamp);
    std::tm parts {};
    if (timestamp <= 0 || localtime_r(&t, &parts) == nullptr)
        return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &parts);
    return text;
}

// The file's tags as a JPEG written from it carries them: a TIFF-structured file gives its
// EXIF, GPS and interoperability directories whole and of its main directory what describes
// the picture; a raw file whose structure names no camera or date takes LibRaw's.
void KeepTagsForWriting(const TPackExif& params, TExifList& list)
{
    for (const TExifTag& tag : params.Tags)
        if (!params.TiffTags
            || (tag.Ifd != TExifIfd::Thumbnail
                && (tag.Ifd != TExifIfd::Primary || DescribesThePicture(tag.TagId))))
            list.Add(tag);
    if (!params.HasRaw)
        return;
    const codec::TRawInfo& raw = params.Raw;
    if (!raw.Make.empty() && list.GetTagById(TExifIfd::Primary, 0x010F) == nullptr)
        AddTextTag(list, TExifIfd::Primary, 0x010F, raw.Make);
    if (!raw.Model.empty() && list.GetTagById(TExifIfd::Primary, 0x0110) == nullptr)
        AddTextTag(list, TExifIfd::Primary, 0x0110, raw.Model);
    const std::string taken = CameraTimeText(raw.Timestamp);
    if (!taken.empty() && list.GetTagById(TExifIfd::Primary, 0x0132) == nullptr
        && list.GetTagById(TExifIfd::Exif, 0x9003) == nullptr)
        AddTextTag(list, TExifIfd::Exif, 0x9003, taken);
}

// Copies the values into the metadata, each only when the file has it.
void CopyExifFromParams(const TPackExif& params, TTeskMetaData& meta)
{
    const TExifList& tags = params.Tags;
    meta.HasEXIF = tags.Count() > 0 || params.HasRaw;
    if (!meta.HasEXIF)
        return;
    KeepTagsForWriting(params, meta.ExifList);
    TExifData& e = meta.ExifData;
    double w = 0, h = 0;
    if (TagNumber(tags, 0xA002, w) && TagNumber(tags, 0xA003, h) && w > 0 && h > 0) {
        e.ImageWidth = static_cast<std::int32_t>(w);
        e.ImageHeight = static_cast<std::int32_t>(h);
    }
    TagText(tags, 0x010E, e.Description);
    if (!TagText(tags, 0x0110, e.CameraModel) && params.HasRaw)
        e.CameraModel = params.Raw.Model;
    TagText(tags, 0x0131, e.Software);
    TagText(tags, 0x013B, e.Artist);
    TagText(tags, 0x8298, e.Copyright);
    if (const std::string comment = UserComment(tags); !comment.empty())
        meta.Comment = comment;
    const std::string cameraTime = params.HasRaw ? CameraTimeText(params.Raw.Timestamp) : "";
    struct DateRow {
        std::int32_t id;
        platform::TDateTime& field;
    } dates[] = { { 0x0132, e.Date }, { 0x9003, e.DateOriginal }, { 0x9004, e.DateDigitized } };
    for (DateRow& row : dates) {
        std::string text;
        if (!TagText(tags, row.id, text))
            text = cameraTime;
        if (const platform::TDateTime value = ParseExifDateTime(text); value != 0)
            row.field = value;
    }
    double v = 0;
    struct NumberRow {
        std::int32_t id;
        double& field;
    } numbers[] = { { 0x9202, e.Aperture }, { 0x829D, e.FNumber }, { 0x829A, e.ExposureTime },
        { 0x9201, e.ShutterSpeed }, { 0x920A, e.FocalLength }, { 0x9206, e.SubjectDistance } };
    for (NumberRow& row : numbers)
        if (TagNumber(tags, row.id, v))
            row.field = v;
    if (TagNumber(tags, 0x8827, v))
        e.IsoSpeed = static_cast<std::int32_t>(v);
    if (params.HasRaw) {
        const codec::TRawInfo& raw = params.Raw;
        if (FindTag(tags, 0x829D) == nullptr && raw.Aperture > 0)
            e.FNumber = raw.Aperture;
        if (FindTag(tags, 0x829A) == nullptr && raw.Shutter > 0)
            e.ExposureTime = raw.Shutter;
        if (FindTag(tags, 0x920A) == nullptr && raw.FocalLength > 0)
            e.FocalLength = raw.FocalLength;
        if (FindTag(tags, 0x8827) == nullptr && raw.IsoSpeed > 0)
            e.IsoSpeed = static_cast<std::int32_t>(raw.IsoSpeed);
    }
    if (TagNumber(tags, 0xA001, v))
        e.ColorSpace = static_cast<std::int32_t>(v);
    // A raw file's is the turn LibRaw gives its picture.
    std::int32_t orientation = 0;
    if (params.HasRaw)
        orientation = codec::RawFlipOrientation(params.Raw.Flip);
    else if (TagNumber(tags, 0x0112, v))
        orientation = static_cast<std::int32_t>(v);
    // Nothing is left to turn in a picture this loader delivers upright.
    e.Orientation = params.DeliveredUpright ? 0 : orientation;
    e.OrgOrientation = orientation;
    static const char* const kDistance[4] = { "Unknown", "Macro", "Close", "Distant" };
    static const char* const kScene[4] = { "Standard", "Landscape", "Portrait", "Night Scene" };
    static const char* const kLevel[4] = { "Normal", "Soft", "Hard", "" };
    static const char* const kSaturation[4] = { "Normal", "Low", "High", "" };
    static const char* const kBalance[4] = { "Auto", "Manual", "", "" };
    if (TagNumber(tags, 0xA40C, v))
        SetText(kDistance, 4, v, e.SubjectDistanceRange);
    if (TagNumber(tags, 0xA406, v))
        SetText(kScene, 4, v, e.SceneCapture);
    if (TagNumber(tags, 0xA40A, v))
        SetText(kLevel, 3, v, e.Sharpness);
    if (TagNumber(tags, 0xA409, v))
        SetText(kSaturation, 3, v, e.Saturation);
    if (TagNumber(tags, 0xA403, v))
        SetText(kBalance, 2, v, e.WhiteBalance);
}

// The embedded EXIF thumbnail of a JPEG.
bool DecodeExifThumbnail(std::string_view jpeg, TBitmap32& bitmap, std::string& error)
{
    TJpegSegment segment;
    if (!IsJpeg(jpeg) || !FindJpegSegment(jpeg, kJpegAPP1, "Exif", segment)) {
        error = "the picture has no EXIF data";
        return false;
    }
    const std::string_view app1 = JpegSegmentData(jpeg, segment);
    std::unique_ptr<ExifData, void (*)(ExifData*)> exif(
        exif_data_new_from_data(reinterpret_cast<const unsigned char*>(app1.data()),
            static_cast<unsigned>(app1.size())),
        exif_data_unref);
    if (exif == nullptr || exif->data == nullptr || exif->size == 0) {
        error = "the EXIF data holds no thumbnail";
        return false;
    }
    const std::string_view thumb(reinterpret_cast<const char*>(exif->data), exif->size);
    return codec::DecodeJpeg(thumb, bitmap, error);
}

// ---- reading a file's metadata ----

// What a metadata request reads of a file: its head at once, a TIFF's directories where they
// lie (often after megabytes of picture data), and the whole file only where the size or the
// tags need it (camera raw files, formats without a header reader).
class TMetaFile {
public:
    bool Open(const std::string& name)
    {
        struct stat st { };
        const platform::FileResult opened = platform::OpenRegularFile(name, O_RDONLY, fd_);
        if (!opened || ::fstat(fd_.Get(), &st) != 0) {
            LoaderLog(
                "TeskiemLoader: " + (opened ? name + ": cannot read the file" : opened.message));
            return false;
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
        if (!codec::TByteSource(fd_.Get(), size_)
                 .Read(0, std::min<std::uint64_t>(size_, kHeadBytes), head_)) {
            LoaderLog("TeskiemLoader: " + name + ": cannot read the file");
            return false;
        }
        return true;
    }
    const std::string& Head() const { return head_; }
    codec::TByteSource Source() const { return codec::TByteSource(fd_.Get(), size_); }
    // The whole file (read once); null when it is larger than a picture may be or unreadable.
    const std::string* Whole()
    {
        if (!whole_ && size_ <= codec::kMaxPictureFileBytes
            && Source().Read(0, static_cast<std::size_t>(size_), data_))
            whole_ = true;
        return whole_ ? &data_ : nullptr;
    }

private:
    // Enough for every header read here and a JPEG's EXIF segment (at most 64 KiB, after JFIF).
    static constexpr std::uint64_t kHeadBytes = 128 * 1024;
    platform::UniqueFd fd_;
    std::uint64_t size_ = 0;
    std::string head_, data_;
    bool whole_ = false;
};

// The pixel size as the loads deliver the picture.
bool ReadSize(TMetaFile& file, codec::TPictureFormat format, const TPackExif& params,
    const std::string& ext, TTeskMutex& magickLock, int& w, int& h)
{
    if (params.HasRaw) {
        const bool turned = (params.Raw.Flip & 4) != 0;
        w = turned ? params.Raw.Height : params.Raw.Width;
        h = turned ? params.Raw.Width : params.Raw.Height;
        return w > 0 && h > 0;
    }
    // A header tells it (a TIFF's directory wherever it lies); no picture data is read.
    if (format == codec::TPictureFormat::Tiff && codec::ReadTiffSize(file.Source(), w, h))
        return true;
    if (codec::ReadHeaderSize(file.Head(), w, h, ext))
        return true;
    const std::string* data = file.Whole();
    if (data == nullptr)
        return false;
    if (codec::ReadPictureSize(*data, w, h, ext))
        return true;
    std::string error;
    if (const TDecoder decode = OwnDecoder(*data, ext)) {
        TBitmap32 picture;
        if (!decode(*data, picture, error))
            return false;
        w = picture.Width();
        h = picture.Height();
        return true;
    }
    if (const char* coder = MagickCoder(ext)) {
        std::lock_guard lock(magickLock);
        return codec::ReadMagickSize(*data, coder, w, h);
    }
    return false;
}

// The tags of a JPEG's EXIF segment, or of a TIFF-structured file's directories wherever they
// lie in the file.
void ReadTags(TMetaFile& file, codec::TPictureFormat format, TPackExif& params)
{
    if (format == codec::TPictureFormat::Jpeg) {
        TTeskMetaData scratch;
        if (ReadExifFromJpeg(file.Head(), scratch))
            params.Tags = scratch.ExifList;
        return;
    }
    // A raw file read whole already is walked in memory.
    const std::string* whole = params.HasRaw ? file.Whole() : nullptr;
    params.TiffTags = whole != nullptr
        ? ReadTiffExifProperties(codec::TByteSource(*whole), params.Tags)
        : ReadTiffExifProperties(file.Source(), params.Tags);
}

} // namespace

// ---- ParseExifDateTime ----

platform::TDateTime ParseExifDateTime(std::string_view Text)
{
    struct Pattern {
        pcre2_code* code = nullptr;
        Pattern()
        {
            int error = 0;
            PCRE2_SIZE offset = 0;
            const char* expression
                = R"((\d{4})[:-](\d{2})[:-](\d{2})\s(\d{2})[:](\d{2})[:](\d{2}))";
            code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression), PCRE2_ZERO_TERMINATED, 0,
                &error, &offset, nullptr);
        }
        ~Pattern() { pcre2_code_free(code); }
    };
    static const Pattern pattern; // compiled once; matching only reads it
    if (pattern.code == nullptr)
        return 0;
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match(
        pcre2_match_data_create_from_pattern(pattern.code, nullptr), pcre2_match_data_free);
    if (match == nullptr)
        return 0;
    const int groups = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(Text.data()),
        Text.size(), 0, 0, match.get(), nullptr);
    if (groups != 7) // the whole match and six groups
        return 0;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = 0;
        for (PCRE2_SIZE p = ovector[2 * (i + 1)]; p < ovector[2 * (i + 1) + 1]; ++p)
            v[i] = v[i] * 10 + (Text[p] - '0');
    }
    if (v[0] + v[1] + v[2] + v[3] + v[4] + v[5] == 0)
        return 0;
    platform::TDateTime result = 0;
    if (!platform::TryEncodeDateTime({ v[0], v[1], v[2], v[3], v[4], v[5], 0 }, result))
        return 0;
    return result;
}

// ---- TTeskiemLoader ----

TTeskiemLoader::TTeskiemLoader()
    : mutex("TTeskiemLoader")
{
}

bool TTeskiemLoader::IsValidFormat(const std::string& filename) const
{
    const std::string ext = UpperExt(filename);
    for (const char* valid : kValidExtensions)
        if (ext == valid)
            return true;
    return false;
}

E_LOAD_RESULT TTeskiemLoader::LoadFromValidFile(
    TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const
{
    LoaderLog("TeskiemLoader: Loading \"" + filename + "\" (" + LoadModeToString(LoadMode) + ")");
    std::string data;
    if (!ReadPicture(filename, data))
        return LOAD_ERROR;
    const std::string ext = UpperExt(filename);
    TBitmap32 picture;
    std::string error;
    bool done = false;
    if (IsRawExtension(ext) && codec::IsRawFile(data)) {
        codec::TRawOptions options;
        options.HalfSize = LoadMode != LM_FULLVIEW;
        options.CameraWhiteBalance = true;
        // Every raw picture comes upright, turned by its own orientation.
        options.Upright = true;
        done = codec::DecodeRaw(data, options, picture, error);
    } else if (TDecoder decode = OwnDecoder(data, ext)) {
        // A damaged file of a format we read is an error, not a half picture from another
        // reader that fills in what is missing.
        done = decode(data, picture, error);
    } else if (const char* coder = MagickCoder(ext)) {
        std::lock_guard lock(mutex);
        done = codec::DecodeWithMagick(data, coder, picture, error);
    } else {
        error = "not a picture format this loader reads";
    }
    if (!done || picture.Empty()) {
        if (!error.empty())
            LoaderLog("TeskiemLoader: " + error);
        LoaderLog("TeskiemLoader: Loading failed");
        return LOAD_ERROR;
    }
    std::lock_guard lock(bitmap);
    return bitmap.Assign(picture) ? LOAD_SUCCESS : LOAD_ERROR;
}

E_LOAD_RESULT TTeskiemLoader::LoadThumbDBFile(TBitmap32& bitmap, const std::string& filename) const
{
    const std::string ext = UpperExt(filename);
    TBitmap32 thumb;
    std::string error, data;
    bool done = false;
    {
        TSharedAccess access(filename);
        if (!ReadPicture(filename, data))
            return LOAD_ERROR;
    }
    if (ext == ".NEF" || ext == ".CR2" || ext == ".DNG")
        done = codec::DecodeTiff(data, thumb, error, 0);
    else if (IsJpeg(data))
        done = DecodeExifThumbnail(data, thumb, error);
    else if (IsRawExtension(ext))
        done = codec::DecodeRawThumbnail(data, thumb, error);
    else
        error = "the file holds no ready thumbnail";
    if (!done || thumb.Empty()) {
        LoaderLog("TeskiemLoader: " + error);
        return LOAD_ERROR;
    }
    std::lock_guard lock(bitmap);
    return bitmap.Assign(thumb) ? LOAD_SUCCESS : LOAD_ERROR;
}

E_LOAD_RESULT TTeskiemLoader::DoLoadMetaData(
    TTeskMetaData& MetaData, const std::string& FileName, TMetaDataType& MetaDataType) const
{
    TTeskImageLoader::DoLoadMetaData(MetaData, FileName, MetaDataType);
    if (!MetaDataType.Contains(mtImage) && !MetaDataType.Contains(mtExif))
        return LOAD_ERROR;
    const std::string ext = UpperExt(FileName);
    TSharedAccess access(FileName);
    TMetaFile file;
    if (!file.Open(FileName))
        return LOAD_ERROR;
    TPackExif params;
    std::string error;
    if (IsRawExtension(ext))
        if (const std::string* data = file.Whole())
            params.HasRaw = codec::ReadRawInfo(*data, params.Raw, error);
    const codec::TPictureFormat format = codec::SniffFormat(file.Head(), ext);
    params.DeliveredUpright = params.HasRaw || format == codec::TPictureFormat::Tiff;
    if (MetaDataType.Contains(mtImage)) {
        int w = 0, h = 0;
        if (ReadSize(file, format, params, ext, mutex, w, h)) {
            MetaData.ImageData.Width = w;
            MetaData.ImageData.Height = h;
        }
        MetaDataType.Exclude(mtImage);
    }
    if (MetaDataType.Contains(mtExif) || MetaDataType.Contains(mtOrientation)) {
        ReadTags(file, format, params);
        CopyExifFromParams(params, MetaData);
        MetaDataType.Exclude(mtExif);
        MetaDataType.Exclude(mtOrientation);
    }
    return LOAD_ERROR;
}

void TeskiemLoaderInit()
{
    codec::MagickInit();
}

void TeskiemLoaderDone()
{
    codec::MagickDone();
}
