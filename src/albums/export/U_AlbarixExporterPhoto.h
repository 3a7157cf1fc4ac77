// The picture item of the work queue: one picture of an album published as fitted JPEGs with
// the picture's metadata, and thumbnails without. The item decodes the picture once for all
// its outputs (a JPEG much larger than the largest output is decoded at a reduced scale),
// turns it upright, applies the photo's rotation and corrections, encodes on its worker (one
// core, no thread pool) and queues the encoded files at the front of the queue, so that the
// next free worker sends them before older work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "U_AlbarixExporter.h"
#include "U_Bitmap32.h"
#include "U_ImageLoader.h"
#include "U_Kivo_Node.h"
#include "U_TeskScaler.h"

class TKivo_PhotoBoxList;
class TTeskMetaData;

// One output of a picture: the picture fitted into Width x Height to dstFileName, and, when
// thumbWidth or thumbHeight is above 0, a thumbnail cut from it to thumbFileName.
struct TAlbarixPhotoOutput {
    int Width = 0, Height = 0;
    std::string dstFileName;
    int thumbWidth = 0, thumbHeight = 0;
    std::string thumbFileName;
    int Quality = 90;
    std::int64_t estimate = 0; // what the fitted JPEG stands for in the progress
};

class TAlbarixExporterPhoto : public TAlbarixExporterObject {
public:
    TAlbarixExporterPhoto();
    ~TAlbarixExporterPhoto() override;
    void publish(TAlbarixExporterThread& worker) override;
    void releaseMem() override;

    std::unique_ptr<TKivo_PhotoBoxList> srcPhoto; // a clone of the picture node
    int Width = 0, Height = 0;
    std::string dstFileName;
    int thumbWidth = 0, thumbHeight = 0;
    std::string thumbFileName;
    int Quality = 90;
    EScaler Interpolation = SCALER_TESK_LANCZOS;
    // Further outputs of the same picture that joined this item; each is scaled from the first
    // output's processed picture when that is large enough, else from the decoded picture.
    std::vector<TAlbarixPhotoOutput> others;
};

namespace publishing {

struct TPixelSize {
    int width = 0, height = 0;
    bool operator==(const TPixelSize&) const = default;
};

// The size of a width x height picture fitted into the box: scaled by the larger of the two
// ratios (enlarged when smaller than the box), each side the nearest integer (halves to even)
// and at most the box's, at least 1. A box with a side below 1 leaves the size unchanged.
TPixelSize FitSize(int width, int height, int boxWidth, int boxHeight);

// The centred part of a width x height picture that a thumbWidth x thumbHeight thumbnail
// shows: the largest area of the thumbnail's own aspect (the centre square for a square
// thumbnail), so the thumbnail is never stretched.
TRect ThumbnailArea(int width, int height, int thumbWidth, int thumbHeight);

// The JPEG decoding reduction (1, 2, 4 or 8) for a width x height picture whose outputs need
// at most the given sizes (in the file's own pixel orientation): the largest reduction whose
// decoded picture is still at least as large as every need on both sides.
int JpegDecodeScale(int width, int height, const std::vector<TPixelSize>& needs);

// What the picture node says about how its published picture is made, read once.
struct TPhotoCorrections {
    int rotation = 0; // degrees, brought into 0 to 359
    bool autoLevel = false, redEye = false, perfectlyClear = false, blackWhite = false;
    TColor4b tint { 127, 127, 127, 127 };
};
TPhotoCorrections ReadCorrections(const TKivo_PhotoBoxList& photo);

// Turns the raster by the photo's rotation: 90, 180 and 270 degrees counter-clockwise.
void ApplyRotation(TBitmap32& bitmap, int rotation);
// Auto level, red eye, automatic correction (these two when their plug-in is there), black
// and white and tint, in that order, in place.
void ApplyCorrections(TBitmap32& bitmap, const TPhotoCorrections& corrections);
// Resamples the part `area` of src into the whole of dst (dst's size is the target) with the
// scaler on one core; false when the scaler could not be made or could not scale (no memory
// for its buffers), and dst must then not be used.
bool ScaleArea(const TBitmap32& src, const TRect& area, TBitmap32& dst, EScaler scaler);

// Decodes the picture once, upright by its EXIF orientation (in `meta`) and turned by the
// rotation, for outputs fitted into the boxes: a JPEG is decoded at the largest reduction
// that still covers every output. LOAD_SUCCESS when the picture was read.
E_LOAD_RESULT LoadPictureForOutputs(TBitmap32& bitmap, const TTeskMetaData& meta,
    const std::string& fileName, int rotation, const std::vector<TPixelSize>& boxes);

} // namespace publishing
