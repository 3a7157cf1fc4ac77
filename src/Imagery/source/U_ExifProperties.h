// The EXIF tags of a JPEG as a flat list of (id, type, length, value), the form the metadata
// record keeps them in, read from the APP1 "Exif" segment and written back into one. The TIFF
// structure itself is libexif's work; this unit only maps between its entries and the list.
#pragma once

#include <string>
#include <string_view>

#include "U_TeskMetaData.h"

// Appends the tags of an APP1 segment's data ("Exif", two zero bytes, a TIFF structure) to
// `list`, directory by directory. Entries of a type the list cannot hold (SBYTE, SSHORT,
// FLOAT, DOUBLE) and empty entries are passed over. False when the data is not EXIF.
bool ReadExifProperties(std::string_view app1Data, TExifList& list);

namespace codec {
class TByteSource;
}

// Appends the tags of a TIFF-structured file (TIFF, and the raw formats built on it): its main
// directory, the one after it (as the thumbnail's), and the EXIF, GPS and interoperability
// directories, each read where it lies in the file. False when no directory could be read.
bool ReadTiffExifProperties(const codec::TByteSource& file, TExifList& list);
bool ReadTiffExifProperties(std::string_view file, TExifList& list);

// Reads the EXIF segment of a JPEG into the record: every tag into ExifList and through
// FillExifData; HasEXIF when at least one tag was read.
bool ReadExifFromJpeg(std::string_view jpeg, TTeskMetaData& meta);

// The data of an APP1 segment holding the tags: SHORT, LONG and SLONG as one value, rationals
// as all their pairs, texts with a closing NUL; a later tag of the same id and directory
// replaces an earlier one. Directory pointers, strip and thumbnail offsets and thumbnail tags
// are left out (the structure they point into is not carried over). Empty when no tag is
// left or the result does not fit one segment.
std::string BuildExifSegmentData(const TExifList& list);

// Puts the tags into the JPEG as its EXIF segment, replacing the one it has (else after APP0,
// else after SOI). False, and the JPEG unchanged, when there is nothing to write or it is not
// a JPEG.
bool InsertExifSegment(std::string& jpeg, const TExifList& list);
