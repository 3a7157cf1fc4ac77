// The marker segments at the head of a JPEG file (everything before the first scan), and the
// small tools the metadata inserters share: find a segment, build one, splice it into the
// picture. A whole JPEG is held in memory as a byte string; pictures come from anywhere, so
// every length and offset read from them is checked against the bytes that are really there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Marker codes the metadata code looks at.
constexpr std::uint8_t kJpegSOI = 0xD8;
constexpr std::uint8_t kJpegEOI = 0xD9;
constexpr std::uint8_t kJpegSOS = 0xDA;
constexpr std::uint8_t kJpegDQT = 0xDB;
constexpr std::uint8_t kJpegAPP0 = 0xE0;
constexpr std::uint8_t kJpegAPP1 = 0xE1;
constexpr std::uint8_t kJpegAPP2 = 0xE2;
constexpr std::uint8_t kJpegAPP13 = 0xED;

// The most data one segment can carry: the 16-bit length counts itself.
constexpr std::size_t kJpegMaxSegmentData = 65533;

// One marker segment. Positions are byte offsets into the picture.
struct TJpegSegment {
    std::uint8_t Marker = 0;
    std::size_t MarkerPos = 0; // the first 0xFF before the marker code (fill bytes included)
    std::size_t LengthPos = 0; // the 16-bit length field
    std::size_t Length = 0; // the value of the length field (2 or more)
    std::size_t End() const { return LengthPos + Length; }
    std::size_t DataPos() const { return LengthPos + 2; }
};

// True when the data starts with SOI: the only thing the inserters need to place a segment.
inline bool StartsWithSOI(std::string_view jpeg)
{
    return jpeg.size() >= 2 && jpeg[0] == '\xFF' && jpeg[1] == '\xD8';
}

// Every segment after SOI up to and including the first SOS, in file order. The walk stops at
// the first byte that is not a marker, at EOI, or at a segment that runs past the data; what
// was found before stays. Empty when the data does not start with SOI.
std::vector<TJpegSegment> ScanJpegSegments(std::string_view jpeg);

// The data bytes of a segment (after the length field).
std::string_view JpegSegmentData(std::string_view jpeg, const TJpegSegment& segment);

// The first segment before SOS with this marker whose data starts with `identifier` (any
// segment of the marker when `identifier` is empty). On success `Length` is its length field
// and `Offset` the position of that field. False when the data is not a JPEG or no segment
// matches; a segment too short to hold the identifier never matches.
bool FindJpegSegment(std::string_view jpeg, std::uint8_t marker, std::string_view identifier,
    int& Length, std::int64_t& Offset);
// The same, giving the whole segment.
bool FindJpegSegment(
    std::string_view jpeg, std::uint8_t marker, std::string_view identifier, TJpegSegment& found);
// Every matching segment before SOS.
std::vector<TJpegSegment> FindJpegSegments(
    std::string_view jpeg, std::uint8_t marker, std::string_view identifier);

// Where a new metadata segment goes when the picture has none of its kind: before the first
// segment with `landmark` (normally DQT), else right after SOI.
std::size_t JpegInsertPosition(const std::vector<TJpegSegment>& segments, std::uint8_t landmark);

// 0xFF, the marker, the big-endian length and the data; empty when the data does not fit one
// segment (more than kJpegMaxSegmentData bytes).
std::string MakeJpegSegment(std::uint8_t marker, std::string_view data);

// Rebuilds the picture as its bytes before `cut`, then `insert`, then its bytes from `resume`
// on (cut <= resume <= size).
void SpliceJpeg(std::string& jpeg, std::size_t cut, std::size_t resume, std::string_view insert);

// Reads the head of a JPEG file, from SOI through the header of the first SOS, without
// reading the compressed picture data. False when the file cannot be read or does not start
// with SOI; a broken segment chain ends the head early.
bool ReadJpegHead(const std::string& fileName, std::string& head);

// The largest picture file the metadata writers take into memory whole.
constexpr std::size_t kMaxJpegFileSize = std::size_t { 1 } << 30;
