// The EXIF rating tags of a JPEG, written in place for the rating update of a picture file.
#pragma once

#include <string>

class TTeskMetaData;

// With an EXIF segment: writes the EXIF Rating and MsRating of `meta` into the Rating (0x4746)
// and RatingPercent (0x4749) entries of IFD0 where they exist as one SHORT; the segment keeps its
// size. False when the segment is malformed or such an entry has another type or count.
// Without one: inserts a small EXIF segment holding the XMP ratings of `meta` and room for
// later edits (after APP0, else before the first DQT, else after SOI).
bool UpdateExifRatings(std::string& jpeg, const TTeskMetaData& meta);
