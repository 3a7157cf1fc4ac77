/*
 * Turns queued album pictures into encoded JPEG streams, from the call that queues a picture to
 * the worker that makes its files. NPPublishPhoto checks the destinations and, under NPListMutex,
 * either appends an item or adds an output to the one at the back of the list. A worker later runs
 * publish, which reads the metadata, decodes once at a scale that suits every output, then scales,
 * corrects and encodes each output and hands the streams back to the exporter. The free functions
 * in between do the size arithmetic and pixel work, and rely on rotation being a multiple of 90.
 */
#include "U_AlbarixExporterPhoto.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "File.h"
#include "PictureCodecs.h"
#include "U_GDIPLoader.h"
#include "U_IJL2Loader.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Log.h"
#include "U_TeskBitmapFilters.h"
#include "U_TeskMetaData.h"
#include "U_TeskPicture.h"
#include "U_UniFile.h"

namespace {

const TMetaDataType kAllMetaData
    = { mtSystem, mtImage, mtTesk, mtExif, mtIPTC, mtXMP, mtOrientation, mtICC };
constexpr const char* kInvalidFormatText = "Invalid file format";

// Two nodes match when the file and all corrections match, because joined outputs share one
// decoded and corrected picture. Rotations are compared after ReadCorrections has normalised them,
// so -90 and 270 count as equal.
bool SamePhoto(const TKivo_PhotoBoxList& a, const TKivo_PhotoBoxList& b)
{
    const publishing::TPhotoCorrections x = publishing::ReadCorrections(a);
    const publishing::TPhotoCorrections y = publishing::ReadCorrections(b);
    return a.FileName() == b.FileName() && x.rotation == y.rotation && x.autoLevel == y.autoLevel
        && x.redEye == y.redEye && x.perfectlyClear == y.perfectlyClear
        && x.blackWhite == y.blackWhite && x.tint.r == y.tint.r && x.tint.g == y.tint.g
        && x.tint.b == y.tint.b && x.tint.a == y.tint.a;
}

// An odd number of quarter turns swaps width and height. Turns from different sources can simply
// be added first: 1 + 3 = 4 is even, so the sides stay as they were.
bool OddTurn(int quarterTurns)
{
    return (quarterTurns & 1) != 0;
}

// A JPEG held in memory, encoded from the bitmap; false (logged) when encoding failed.
bool Encode(const TBitmap32& bitmap, TTeskMetaData* meta, int quality, const std::string& dst,
    std::string& stream)
{
    const TTeskGDIPLoader writer;
    if (writer.SaveToJpgStream(bitmap, meta, stream, quality, -1) == LOAD_SUCCESS)
        return true;
    GlobalAddLogFmt(LK_ERROR, "Can't encode picture : '%s'", { dst });
    return false;
}

} // namespace

// ---- sizes and pixels -----------------------------------------------------------------------

publishing::TPixelSize publishing::FitSize(int width, int height, int boxWidth, int boxHeight)
{
    // This also keeps the divisions below away from zero.
    if (boxWidth < 1 || boxHeight < 1 || width < 1 || height < 1)
        return { width, height };
    // The larger ratio wins so that both sides fit. For 4000 x 3000 in a 1024 x 1024 box the
    // ratios are 3.91 and 2.93, and dividing by the first gives 1024 x 768.
    const double s
        = std::max(static_cast<double>(width) / boxWidth, static_cast<double>(height) / boxHeight);
    // The lower limit matters for very long pictures: 10000 x 10 in a 100 x 100 box has s = 100,
    // and the short side of 0.1 would round to 0.
    const auto side = [s](int length, int box) {
        const double fitted = std::nearbyint(length / s); // ties to even
        return std::clamp(static_cast<int>(std::min<double>(fitted, box)), 1, box);
    };
    return { side(width, boxWidth), side(height, boxHeight) };
}

TRect publishing::ThumbnailArea(int width, int height, int thumbWidth, int thumbHeight)
{
    // A thumbnail with one side of 0 is square.
    if (thumbWidth < 1)
        thumbWidth = thumbHeight;
    if (thumbHeight < 1)
        thumbHeight = thumbWidth;
    int w = width, h = height;
    // Comparing cross products tells which side is too long without dividing, and 64 bits keep the
    // products from overflowing. For 4000 x 3000 and a 100 x 100 thumbnail, 400000 > 300000, so
    // the width is cut to 3000 and the area runs from x = 500 to 3500 at full height.
    if (std::int64_t { width } * thumbHeight > std::int64_t { height } * thumbWidth)
        w = std::max(1,
            static_cast<int>(std::lround(static_cast<double>(height) * thumbWidth / thumbHeight)));
    else
        h = std::max(1,
            static_cast<int>(std::lround(static_cast<double>(width) * thumbHeight / thumbWidth)));
    w = std::min(w, width);
    h = std::min(h, height);
    const int x = (width - w) / 2, y = (height - h) / 2;
    return { x, y, x + w, y + h };
}

int publishing::JpegDecodeScale(int width, int height, const std::vector<TPixelSize>& needs)
{
    // Tried from the strongest reduction down, so the first that covers is the largest. For 4000 x
    // 3000 with a need of 1024 x 768, 8 gives 500 x 375 and 4 gives 1000 x 750, both too small, so
    // 2 is returned.
    for (int scale : { 8, 4, 2 }) {
        // The decoder's picture is the size divided by the scale, at least this large.
        const int w = width / scale, h = height / scale;
        const bool covers = std::all_of(needs.begin(), needs.end(),
            [&](const TPixelSize& need) { return w >= need.width && h >= need.height; });
        if (covers && w > 0 && h > 0)
            return scale;
    }
    return 1;
}

publishing::TPhotoCorrections publishing::ReadCorrections(const TKivo_PhotoBoxList& photo)
{
    TPhotoCorrections c;
    // The remainder of a negative number is negative in C++, hence the second step: -90 stays -90,
    // becomes 270 after adding 360, and the last remainder brings 360 and above back into range.
    c.rotation = ((photo.Rotation() % 360) + 360) % 360;
    c.autoLevel = photo.AutoLevel();
    c.redEye = photo.AthentechRedEye();
    c.perfectlyClear = photo.AthentechPerfectlyClear();
    c.blackWhite = photo.BlackWhite();
    c.tint = photo.Tint();
    return c;
}

void publishing::ApplyRotation(TBitmap32& bitmap, int rotation)
{
    // The photo's angle runs counter-clockwise while the bitmap's turns are named the other way
    // round, so 90 and 270 trade places. An angle that is not a multiple of 90 leaves the bitmap
    // unchanged.
    switch (((rotation % 360) + 360) % 360) {
    case 90:
        bitmap.Rotate270();
        break;
    case 180:
        bitmap.Rotate180();
        break;
    case 270:
        bitmap.Rotate90();
        break;
    default:
        break;
    }
}

void publishing::ApplyCorrections(TBitmap32& bitmap, const TPhotoCorrections& corrections)
{
    if (corrections.autoLevel && !bitmap.Empty()) {
        TTeskHistogramStretchFilter filter;
        filter.SetBitmap(&bitmap);
        filter.SetEnabled(true);
        filter.Apply();
    }
    if (corrections.redEye && RedEyeAvailable()) {
        TBitmap32 copy;
        copy.Assign(bitmap);
        TTeskFotoNationRedEyeBitmapFilter filter;
        filter.SetBitmap(&copy);
        filter.SetEnabled(true);
        filter.Apply();
        bitmap.Assign(copy);
    }
    if (corrections.perfectlyClear && PerfectlyClearAvailable()) {
        TTeskPerfectlyClearBitmapFilter filter;
        filter.SetBitmap(&bitmap);
        filter.SetEnabled(true);
        filter.Apply();
    }
    // Gray must come before the tint: the other way round, the conversion would remove the colour
    // the tint had just added.
    if (corrections.blackWhite)
        ColorToGrayscale(bitmap, bitmap);
    // 127 in every channel is neutral, being the same value that is passed as the reference for
    // the gain, so such a tint is skipped.
    const TColor4b& t = corrections.tint;
    if (t.r != 127 || t.g != 127 || t.b != 127 || t.a != 127)
        ApplyChannelGain(bitmap, bitmap, t.r, t.g, t.b, t.a, 127, 127, 127, 127);
}

bool publishing::ScaleArea(const TBitmap32& src, const TRect& area, TBitmap32& dst, EScaler scaler)
{
    if (src.Empty() || dst.Empty())
        return false;
    TTeskPictureBase s {}, d {};
    PictureFromBitmap32(src, s);
    PictureFromBitmap32(dst, d);
    TTeskScaler sc(s, TPictureRect { area.Left, area.Top, area.Right, area.Bottom }, d,
        TPictureRect { 0, 0, dst.Width(), dst.Height() }, scaler, 1);
    if (!sc.Initialized())
        return false;
    std::lock_guard lock(dst);
    return sc.scale(nullptr, nullptr);
}

E_LOAD_RESULT publishing::LoadPictureForOutputs(TBitmap32& bitmap, const TTeskMetaData& meta,
    const std::string& fileName, int rotation, const std::vector<TPixelSize>& boxes)
{
    // Without orientation metadata the picture counts as upright, which is 1 in EXIF.
    const std::int32_t orientation
        = meta.MetaDataType.Contains(mtOrientation) ? meta.ExifData.Orientation : 1;
    bool decoded = false;
    // The reduced decoding is a shortcut for JPEGs. Whenever it does not apply or fails, decoded
    // stays false and the general loader below takes over.
    if (JpegCodecLibraryLoaded() && TTeskIJL2Loader().IsValidFormat(fileName)) {
        std::string data;
        int width = 0, height = 0;
        if (platform::ReadRegularFile(fileName, data, codec::kMaxPictureFileBytes)
            && codec::ReadJpegSize(data, width, height)) {
            // The outputs' sizes on the upright, turned picture, brought back to the file's
            // own pixel orientation.
            const bool odd
                = OddTurn(OrientationTurn(orientation, width, height) / 90 + rotation / 90);
            std::vector<TPixelSize> needs;
            for (const TPixelSize& box : boxes) {
                // For a 6000 x 4000 file with an odd turn and a 1000 x 1000 box, the turned
                // picture is 4000 x 6000 and fits as 667 x 1000. Swapped back, the need is 1000 x
                // 667, which a reduction of 4 (1500 x 1000) still covers. A box with a side below
                // 1 needs the full size and so prevents any reduction.
                const TPixelSize fit = odd ? FitSize(height, width, box.width, box.height)
                                           : FitSize(width, height, box.width, box.height);
                needs.push_back(odd ? TPixelSize { fit.height, fit.width } : fit);
            }
            std::string error;
            decoded = codec::DecodeJpegScaled(
                data, JpegDecodeScale(width, height, needs), bitmap, error);
            if (!decoded)
                GlobalAddLogFmt(LK_WARNING, "Picture not decoded : '%s' %s", { fileName, error });
            else
                TurnUpright(bitmap, orientation);
        }
    }
    if (!decoded) {
        const E_LOAD_RESULT result
            = LoadPictureOriented(bitmap, fileName, kInvalidFormatText, LM_PREVIEW);
        if (result != LOAD_SUCCESS)
            return result;
    }
    // Both ways of loading meet here, and the photo's own rotation comes on top of the EXIF
    // orientation.
    ApplyRotation(bitmap, rotation);
    return LOAD_SUCCESS;
}

// ---- the item -------------------------------------------------------------------------------

TAlbarixExporterPhoto::TAlbarixExporterPhoto() = default;
TAlbarixExporterPhoto::~TAlbarixExporterPhoto() = default;

void TAlbarixExporterPhoto::releaseMem()
{
    // After this, publish returns at once, since it needs the node.
    srcPhoto.reset();
}

void TAlbarixExporterPhoto::publish(TAlbarixExporterThread& worker)
{
    using namespace publishing;
    if (!srcPhoto)
        return;
    const std::string fileName = srcPhoto->FileName();
    const TPhotoCorrections corrections = ReadCorrections(*srcPhoto);

    std::vector<TAlbarixPhotoOutput> outputs;
    // The item's own fields become output 0, so the loop treats it like those that joined later.
    outputs.push_back({ Width, Height, dstFileName, thumbWidth, thumbHeight, thumbFileName, Quality,
        estimatedSize });
    // estimatedSize holds the sum for all outputs, so the first one's share is what remains. With
    // 500 queued first and 300 joined, the item holds 800 and the first output gets back 500.
    for (const TAlbarixPhotoOutput& other : others) {
        outputs.push_back(other);
        outputs.front().estimate -= other.estimate;
    }
    std::vector<TPixelSize> boxes;
    for (const TAlbarixPhotoOutput& output : outputs)
        boxes.push_back({ output.Width, output.Height });

    TTeskMetaData meta;
    // Only metadata is read here, with no bitmap passed, because the decoding below needs the
    // orientation beforehand.
    LoadPictureFile(nullptr, &meta, fileName, kAllMetaData, LM_FULLVIEW);
    TBitmap32 decoded;
    if (LoadPictureForOutputs(decoded, meta, fileName, corrections.rotation, boxes)
        != LOAD_SUCCESS) {
        // Nothing is sent; the destinations stay pending, so the album is published again.
        GlobalAddLogFmt(LK_WARNING, "Picture not published : '%s'", { fileName });
        worker.Exporter->NPPictureSkipped(fileName);
        return;
    }
    // The pixels are upright now: the written EXIF and XMP say so.
    meta.ExifData.Orientation = 1;

    TBitmap32 first; // the first output's processed picture
    for (std::size_t i = 0; i < outputs.size() && !worker.ShouldStop(); ++i) {
        const TAlbarixPhotoOutput& output = outputs[i];
        const TPixelSize size
            = FitSize(decoded.Width(), decoded.Height(), output.Width, output.Height);
        TBitmap32 scaled;
        // A later output comes from the first one's processed picture when that covers it.
        const bool fromFirst = i > 0 && !first.Empty() && first.Width() >= size.width
            && first.Height() >= size.height;
        // The first picture already carries the corrections, which is why they are skipped for it
        // below; applying them again would, for example, tint twice.
        const TBitmap32& source = fromFirst ? first : decoded;
        if (size == TPixelSize { source.Width(), source.Height() })
            scaled.Assign(source);
        else if (!scaled.SetSize(size.width, size.height)
            || !ScaleArea(
                source, { 0, 0, source.Width(), source.Height() }, scaled, Interpolation)) {
            GlobalAddLogFmt(LK_ERROR, "Can't scale picture : '%s'", { fileName });
            return;
        }
        if (!fromFirst)
            ApplyCorrections(scaled, corrections);

        std::string stream;
        if (!Encode(scaled, &meta, output.Quality, output.dstFileName, stream))
            return;
        worker.Exporter->NPPublishStream(
            std::move(stream), "", output.dstFileName, checker, true, output.estimate);
        // The estimate now travels with the queued stream, so it leaves the item and is not
        // counted twice.
        estimatedSize -= output.estimate;

        if (output.thumbWidth > 0 || output.thumbHeight > 0) {
            const int tw = output.thumbWidth > 0 ? output.thumbWidth : output.thumbHeight;
            const int th = output.thumbHeight > 0 ? output.thumbHeight : output.thumbWidth;
            TBitmap32 thumb(tw, th);
            // Cut from the scaled picture, the thumbnail already has the corrections.
            if (!ScaleArea(scaled, ThumbnailArea(scaled.Width(), scaled.Height(), tw, th), thumb,
                    Interpolation)) {
                GlobalAddLogFmt(LK_ERROR, "Can't scale picture : '%s'", { fileName });
                return;
            }
            std::string thumbStream;
            if (!Encode(thumb, nullptr, output.Quality, output.thumbFileName, thumbStream))
                return;
            // The estimate is 0 because the output's whole share went with the fitted JPEG.
            worker.Exporter->NPPublishStream(
                std::move(thumbStream), "", output.thumbFileName, checker, true, 0);
        }
        if (i == 0)
            first.Assign(scaled);
    }
}

// ---- queuing --------------------------------------------------------------------------------

void TAlbarixExporter::NPPublishPhoto(const TKivo_PhotoBoxList& photo, TKivo_Checker* Checker,
    int Width, int Height, const std::string& dstFileName, int thumbWidth, int thumbHeight,
    const std::string& thumbFileName, int quality, std::int64_t estimate)
{
    TAlbarixPhotoOutput output;
    output.Width = Width;
    output.Height = Height;
    output.dstFileName = DestinationPath(Folder, dstFileName);
    const bool thumbnail = thumbWidth > 0 || thumbHeight > 0;
    if (thumbnail) {
        output.thumbWidth = thumbWidth;
        output.thumbHeight = thumbHeight;
        output.thumbFileName = DestinationPath(Folder, thumbFileName);
    }
    output.Quality = quality;
    // A negative estimate asks for a default of one hundredth of the source file: 5000000 bytes
    // count as 50000. Zero is kept as given.
    output.estimate = estimate < 0 ? UniFileSize(photo.FileName()) / 100 : estimate;
    // If either path is refused, neither the picture nor its thumbnail is queued.
    if (!AcceptDestination(output.dstFileName)
        || (thumbnail && !AcceptDestination(output.thumbFileName)))
        return;

    // Held to the end, so that the item at the back cannot change between the test below and the
    // joining.
    std::lock_guard<TKivo_Mutex> lock(NPListMutex);
    const auto record = [&] {
        if (!Checker)
            return;
        Checker->Check(output.dstFileName);
        if (thumbnail)
            Checker->Check(output.thumbFileName);
    };
    // The same picture queued again right away joins the item still waiting for it.
    auto* last
        = NPList.empty() ? nullptr : dynamic_cast<TAlbarixExporterPhoto*>(NPList.back().get());
    // Sizes and quality may differ, as each output carries its own, but checker and interpolation
    // exist once per item and must match. Only the back of the list is looked at, so a different
    // item queued in between starts a new one.
    if (last && !last->locked && last->checker == Checker && last->srcPhoto
        && last->Interpolation == Interpolation && SamePhoto(*last->srcPhoto, photo)) {
        // This and the sum below read output, so both come before it is moved into others.
        record();
        last->estimatedSize += output.estimate;
        last->others.push_back(std::move(output));
        FChanged.notify_all();
        return;
    }
    auto item = std::make_unique<TAlbarixExporterPhoto>();
    // The item owns its clone, so it does not depend on the caller's node when a worker gets to
    // it. The cast relies on Clone returning the node's own class.
    item->srcPhoto.reset(static_cast<TKivo_PhotoBoxList*>(photo.Clone().release()));
    item->Width = output.Width;
    item->Height = output.Height;
    item->dstFileName = output.dstFileName;
    item->thumbWidth = output.thumbWidth;
    item->thumbHeight = output.thumbHeight;
    item->thumbFileName = output.thumbFileName;
    item->Quality = output.Quality;
    item->Interpolation = Interpolation;
    item->estimatedSize = output.estimate;
    item->checker = Checker;
    record();
    NPAddObject(std::move(item), false);
}

void TAlbarixExporter::NPPublishPhoto(const TKivo_PhotoBoxList& photo, TKivo_Checker* Checker,
    int Width, int Height, const std::string& dstFileName, int quality, std::int64_t estimate)
{
    // Zero for both thumbnail sides means no thumbnail, so the empty name is not used.
    NPPublishPhoto(photo, Checker, Width, Height, dstFileName, 0, 0, "", quality, estimate);
}
