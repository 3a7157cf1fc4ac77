/*
 * Loads still pictures into a TBitmap32, choosing the decoder by the data's content and not by the
 * file's name. A file is read into memory whole and then follows the same path as a stream: a
 * table of recognisers, then PNG, then a last attempt as a Windows bitmap. Metadata is gathered
 * separately, with the caller's set of wanted kinds shrinking as each is found. Saving writes BMP
 * data, either to a stream or through one to a thumbnail file. Decoder errors and standard
 * exceptions end up in the log and reach callers as result codes.
 */
#include "U_StdLoader.h"

#include <exception>

#include "File.h"
#include "PictureCodecs.h"
#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_FileAccessLock.h"
#include "U_Log.h"
#include "U_TeskMetaStream.h"
#include "U_UniFile.h"

namespace {

// Used by IsValidFormat alone and compared with an upper-case extension, so new entries need
// capitals and the dot. Decoding ignores the list: a JPEG named .BMP still loads as a JPEG.
constexpr const char* kValidExtensions[] = { ".BMP", ".PNG", ".TIF", ".TIFF", ".GIF", ".CUT",
    ".DIB", ".PBM", ".PGM", ".PPM", ".PSD", ".RGB", ".SGI", ".PSP", ".PSPIMAGE" };

using TDecoder = bool (*)(std::string_view, TBitmap32&, std::string&);

// Gives DecodeTiff the TDecoder signature by fixing its page argument.
bool DecodeFirstTiffPage(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    return codec::DecodeTiff(data, bitmap, error, 0);
}

bool IsGif(std::string_view d)
{
    // substr from 0 never throws and returns what there is, so short or empty data simply compares
    // unequal. The other signature tests rely on this too.
    return d.substr(0, 6) == "GIF87a" || d.substr(0, 6) == "GIF89a";
}
bool IsBmp(std::string_view d)
{
    // Data under 26 bytes is not claimed here, but can still reach DecodeBmp as the last resort of
    // DecodeByContent.
    return d.size() >= 26 && d.substr(0, 2) == "BM";
}
bool IsJpeg(std::string_view d)
{
    // The literal is compared up to its terminating zero, so this form suits only signatures
    // without a zero byte.
    return d.substr(0, 3) == "\xFF\xD8\xFF";
}

// The formats told apart by content, in the order they are asked: those with a signature
// first, then the two whose headers can only be checked for sense.
struct TContentFormat {
    bool (*Recognises)(std::string_view);
    TDecoder Decode;
};
constexpr TContentFormat kFormats[] = {
    { codec::IsTiff, DecodeFirstTiffPage },
    { IsGif, codec::DecodeGif },
    { IsBmp, codec::DecodeBmp },
    { IsJpeg, codec::DecodeJpeg },
    { codec::IsPsd, codec::DecodePsd },
    { codec::IsPnm, codec::DecodePnm },
    { codec::IsSgi, codec::DecodeSgi },
    { codec::IsPcx, codec::DecodePcx },
    { codec::IsTga, codec::DecodeTga },
    { codec::IsCut, codec::DecodeCut },
};

// A PNG with its transparency: one transparent colour clears exactly the pixels of that
// colour; grey-alpha and RGBA pictures keep their alpha; everything else shows opaque.
bool DecodePngWithTransparency(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    codec::TPngTransparencyInfo info;
    // Read ahead of the pixels, because the transparency mode decides below what happens to the
    // decoded alpha.
    if (!codec::ReadPngTransparency(data, info)) {
        error = "the PNG header is damaged";
        return false;
    }
    // Decoding goes to a separate bitmap, so that a damaged picture does not leave the caller's
    // half filled.
    TBitmap32 decoded;
    if (!codec::DecodePng(data, decoded, error))
        return false;
    // Partial transparency in other colour types, such as a palette picture, does not qualify and
    // is made opaque below.
    const bool keepAlpha = info.Mode == codec::TPngTransparency::Partial
        && (info.ColourType == 4 || info.ColourType == 6);
    if (!keepAlpha) {
        const std::size_t count = std::size_t(decoded.Width()) * std::size_t(decoded.Height());
        TColor32* p = decoded.Bits();
        const bool bit = info.Mode == codec::TPngTransparency::Bit;
        for (std::size_t i = 0; i < count; ++i) {
            // Alpha is forced to 255 before the comparison, so TransparentColour has to carry full
            // alpha as well. With 0xFFFF0000 as that colour, a pixel 0x00FF0000 becomes
            // 0xFFFF0000, matches, and is stored as 0x00FF0000.
            const TColor32 opaque = p[i] | 0xFF000000u;
            p[i] = bit && opaque == info.TransparentColour ? (opaque & 0x00FFFFFFu) : opaque;
        }
    }
    if (!bitmap.Assign(decoded)) {
        error = "not enough memory for the picture";
        return false;
    }
    return true;
}

bool DecodeByContent(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    // The first recogniser that accepts the data decides. If its decoder then fails, that error is
    // final and no later format is tried.
    for (const TContentFormat& format : kFormats)
        if (format.Recognises(data))
            return format.Decode(data, bitmap, error);
    if (data.substr(0, 4) == "\x89PNG")
        return DecodePngWithTransparency(data, bitmap, error);
    // Anything else is given to the bitmap's own reader, a Windows bitmap's.
    if (!codec::DecodeBmp(data, bitmap, error)) {
        // Replaces the bitmap reader's own message, which would mislead for data that was never a
        // bitmap.
        error = data.empty() ? "the file is empty" : "not a picture format this loader reads";
        return false;
    }
    // Pictures from this fallback are shown fully opaque, whatever alpha the reader left.
    bitmap.ResetAlpha(255);
    return true;
}

} // namespace

bool TTeskStdLoader::IsValidFormat(const std::string& filename) const
{
    // Upper-casing makes the test independent of case: "a.Tiff" gives ".TIFF", which is in the
    // list.
    const std::string ext = platform::UpperCase(UniExtractFileExt(filename));
    for (const char* valid : kValidExtensions)
        if (ext == valid)
            return true;
    return false;
}

E_LOAD_RESULT TTeskStdLoader::LoadFromStream(TBitmap32* bitmap, std::string_view Stream) const
{
    if (bitmap == nullptr)
        return LOAD_ERROR;
    try {
        std::string error;
        // Held through decoding and the failure message, so other threads that lock the bitmap
        // never see it half decoded. An exception releases it before the handler logs.
        std::lock_guard lock(*bitmap);
        if (DecodeByContent(Stream, *bitmap, error))
            return LOAD_SUCCESS;
        LoaderLog("TeskStdLoader: " + error);
        return LOAD_ERROR;
    } catch (const std::exception& e) {
        GlobalAddLogFmt(LK_ERROR, "Exception: %s", { std::string(e.what()) });
        return LOAD_ERROR;
    }
}

E_LOAD_RESULT TTeskStdLoader::LoadFromValidFile(
    TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const
{
    LoaderLog("TeskStdLoader: Loading \"" + filename + "\" (" + LoadModeToString(LoadMode) + ")");
    std::string data;
    // The size limit goes to the reader, which reports an oversized or unreadable file through
    // read.message before any decoding starts.
    if (const platform::FileResult read
        = platform::ReadRegularFile(filename, data, codec::kMaxPictureFileBytes);
        !read) {
        LoaderLog("TeskStdLoader: " + read.message);
        return LOAD_ERROR;
    }
    const E_LOAD_RESULT result = LoadFromStream(&bitmap, data);
    if (result != LOAD_SUCCESS)
        LoaderLog("TeskStdLoader: Loading failed");
    return result;
}

E_LOAD_RESULT TTeskStdLoader::DoLoadMetaData(
    TTeskMetaData& MetaData, const std::string& FileName, TMetaDataType& MetaDataType) const
{
    // The base class goes first and may already remove kinds from MetaDataType; only those still
    // in the set are looked for below.
    TTeskImageLoader::DoLoadMetaData(MetaData, FileName, MetaDataType);
    if (MetaDataType.Contains(mtTesk)) {
        // No result is checked here: the kind counts as served once load returns, while an
        // exception leaves it in the set. The three kinds below are removed only when their reader
        // reports success.
        TTeskMetaStream(FileName).load(MetaData);
        MetaDataType.Exclude(mtTesk);
    }
    if (MetaDataType.Contains(mtXMP) && MetaData.XmpData.LoadXmpForFile(FileName))
        MetaDataType.Exclude(mtXMP);
    if (MetaDataType.Contains(mtIPTC) && MetaData.IptcData.ReadIPTC(FileName))
        MetaDataType.Exclude(mtIPTC);
    if (MetaDataType.Contains(mtICC) && MetaData.IccProfile.ReadIcc(FileName))
        MetaDataType.Exclude(mtICC);
    // What remains in the set tells the caller which kinds were not found.
    return MetaDataType.Empty() ? LOAD_SUCCESS : LOAD_INCOMPLETE;
}

E_LOAD_RESULT TTeskStdLoader::LoadMetaDataFromFile(
    TTeskMetaData* MetaData, const std::string& filename, TMetaDataType& MetaDataType) const
{
    if (MetaData == nullptr)
        return LOAD_INVALID_FILE_FORMAT;
    try {
        // MetaDataType is changed in place, so after an exception it may already lack the kinds
        // read before it.
        return DoLoadMetaData(*MetaData, filename, MetaDataType);
    } catch (const std::exception& e) {
        GlobalAddLogFmt(LK_ERROR, "Exception: %s", { std::string(e.what()) });
        return LOAD_INVALID_FILE_FORMAT;
    }
}

E_LOAD_RESULT TTeskStdLoader::SaveToStream(
    const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& stream) const
{
    try {
        std::string error;
        // MetaData is not consulted, so callers may pass nullptr, as SaveThumbFile does.
        if (codec::EncodeBmp(bitmap, -1, stream, error))
            return LOAD_SUCCESS;
        LoaderLog("TeskStdLoader: " + error);
        return LOAD_ERROR;
    } catch (const std::exception& e) {
        GlobalAddLogFmt(LK_ERROR, "Exception: %s", { std::string(e.what()) });
        return LOAD_ERROR;
    }
}

E_LOAD_RESULT TTeskStdLoader::SaveThumbFile(
    const TBitmap32& bitmap, const std::string& filename, int quality) const
{
    try {
        if (!UniForceDirectories(UniExcludeTrailingBackslash(UniExtractFileDir(filename))))
            return LOAD_ERROR;
        // The picture is encoded in memory before the file is locked. An encoding failure thus
        // leaves an existing thumbnail alone, and the lock covers only the write. The content is
        // BMP whatever the extension of filename.
        TPictureStream stream;
        if (SaveToStream(bitmap, nullptr, stream) != LOAD_SUCCESS)
            return LOAD_ERROR;
        const TFileAccessHandle access = BeginExclusiveFileAccess(filename);
        const platform::FileResult written = platform::ReplaceFile(filename, stream);
        // Released before the result is examined, so a failed write gives up the access as well.
        EndExclusiveFileAccess(access, filename);
        if (!written) {
            GlobalAddLogFmt(LK_ERROR, "Cannot write the thumbnail %s", { written.message });
            return LOAD_ERROR;
        }
        return LOAD_SUCCESS;
    } catch (const std::exception& e) {
        GlobalAddLogFmt(LK_ERROR, "Exception: %s", { std::string(e.what()) });
        return LOAD_ERROR;
    }
}
