// The broad loader, fourth in the list: camera raw files of most makers (LibRaw: half size
// except for the full view, the camera's white balance, upright), JPEG 2000 (OpenJPEG), the common
// formats through our own decoders, and what is left of its list (Photo CD, DICOM) through
// GraphicsMagick. It delivers ready thumbnails (a JPEG's embedded EXIF thumbnail, a raw file's
// embedded one, or for .NEF, .CR2 and .DNG the file's first picture read as TIFF) and the EXIF
// values of JPEG, TIFF and raw files. Only the GraphicsMagick calls, which are not safe to run
// at the same time, are serialised through the process-wide lock "TTeskiemLoader".
#pragma once

#include <string_view>

#include "DateTime.h"
#include "U_ImageLoader.h"

class TTeskiemLoader : public TTeskImageLoader {
public:
    TTeskiemLoader();

    // Delivers mtSystem, and when mtImage or mtExif is wanted: mtImage (the pixel size of the
    // picture its loads deliver) and mtExif with mtOrientation (0 for the pictures its loads
    // turn upright themselves: camera raw files and TIFFs). Headers and a TIFF's directories
    // are read where they tell that; the whole file only where they cannot. Always
    // LOAD_ERROR, as the pack's metadata is never complete.
    E_LOAD_RESULT DoLoadMetaData(TTeskMetaData& MetaData, const std::string& FileName,
        TMetaDataType& MetaDataType) const override;
    // The extensions of its list (raw formats, JPEG 2000, Photo CD, DICOM and the common ones).
    bool IsValidFormat(const std::string& filename) const override;
    // A ready thumbnail only; LOAD_ERROR when the file holds none.
    E_LOAD_RESULT LoadThumbDBFile(TBitmap32& bitmap, const std::string& filename) const override;
    // Raw files upright, at half size except for LM_FULLVIEW; LOAD_ERROR for an empty result.
    E_LOAD_RESULT LoadFromValidFile(
        TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const override;

private:
    mutable TTeskMutex mutex;
};

// "2011:07:09 10:20:30" or "2011-07-09 10:20:30" (anywhere in the text) as a date-time; 0 when
// the text does not match, all parts are 0, or they make no valid date.
platform::TDateTime ParseExifDateTime(std::string_view Text);

// Module start and end: the catch-all reader's library.
void TeskiemLoaderInit();
void TeskiemLoaderDone();
