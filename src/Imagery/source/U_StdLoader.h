// The last loader of the list: it reads BMP, PNG, TIFF, GIF, Photoshop and a few older formats
// (PBM/PGM/PPM, SGI, TGA, PCX, CUT), choosing the decoder by the file's content rather than
// its name, and it is the catch-all metadata reader: the program's own stream, XMP, IPTC and
// ICC data of any file. It also decodes pictures held in memory. Stateless: one instance
// serves every thread.
#pragma once

#include "U_ImageLoader.h"

class TTeskStdLoader : public TTeskImageLoader {
public:
    // Delivers mtSystem, mtTesk, mtXMP, mtIPTC and mtICC; LOAD_SUCCESS when nothing wanted
    // is left, else LOAD_INCOMPLETE.
    E_LOAD_RESULT DoLoadMetaData(TTeskMetaData& MetaData, const std::string& FileName,
        TMetaDataType& MetaDataType) const override;
    // .BMP .PNG .TIF .TIFF .GIF .CUT .DIB .PBM .PPM .PSD .RGB .SGI .PSP .PSPIMAGE in any case.
    bool IsValidFormat(const std::string& filename) const override;
    // Appends the bitmap as a Windows bitmap; LOAD_ERROR when it cannot be encoded.
    E_LOAD_RESULT SaveToStream(
        const TBitmap32& bitmap, TTeskMetaData* MetaData, TPictureStream& stream) const override;
    // The bitmap as a Windows bitmap into the file (its folders made first, replaced
    // atomically); the quality has no effect. LOAD_ERROR when it could not be written.
    E_LOAD_RESULT SaveThumbFile(
        const TBitmap32& bitmap, const std::string& filename, int quality) const override;
    // Reads metadata from every file, whatever its format.
    E_LOAD_RESULT LoadMetaDataFromFile(TTeskMetaData* MetaData, const std::string& filename,
        TMetaDataType& MetaDataType) const override;
    // Reads the whole file and decodes it by content; the mode is ignored.
    E_LOAD_RESULT LoadFromValidFile(
        TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const override;

    // Decodes a picture held in memory: the formats above by content; a PNG with its
    // transparency (one transparent colour; alpha of grey-alpha and RGBA pictures; a palette
    // with partial transparency shows opaque). LOAD_ERROR, the bitmap as it was, for data
    // no decoder here reads.
    E_LOAD_RESULT LoadFromStream(TBitmap32* bitmap, std::string_view Stream) const;
};
