// The directories of a TIFF-structured file (TIFF, and the camera raw files built on it), read
// where they lie: libtiff and most editors write a directory after the picture data it
// describes, so a reader that looks only at the start of a file would miss it. Every offset
// and count comes from the file and is checked against the file's size before it is read; a
// source over an open file reads the directories alone, never the picture data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

// A file's bytes where they are asked for: a file held in memory, or an open descriptor.
class TByteSource {
public:
    explicit TByteSource(std::string_view data)
        : data_(data)
        , size_(data.size())
    {
    }
    // The descriptor stays the caller's and must outlive the source.
    TByteSource(int fd, std::uint64_t size)
        : fd_(fd)
        , size_(size)
    {
    }
    std::uint64_t Size() const { return size_; }
    // The `count` bytes at `offset` into `out`; false (out empty) when they do not all lie in
    // the file or cannot be read.
    bool Read(std::uint64_t offset, std::size_t count, std::string& out) const;

private:
    std::string_view data_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// One directory entry with its value's bytes as the file holds them (in its byte order).
struct TTiffEntry {
    std::uint16_t Tag = 0, Type = 0;
    std::uint32_t Count = 0;
    std::string Value; // empty when the value is larger than kMaxTiffValueBytes
};

// Values larger than this (strip tables of huge pictures, embedded previews) are not read.
constexpr std::size_t kMaxTiffValueBytes = std::size_t { 1 } << 20;

// The header and directories of a classic TIFF ("II*\0" or "MM\0*"; BigTIFF is not read here).
class TTiffStructure {
public:
    explicit TTiffStructure(const TByteSource& source);
    bool Valid() const { return valid_; }
    // The offset of the first directory.
    std::uint32_t FirstDirectory() const { return first_; }
    // The entries of the directory at `offset` and the offset of the one after it (0: none).
    // False when the directory does not lie in the file.
    bool ReadDirectory(
        std::uint32_t offset, std::vector<TTiffEntry>& entries, std::uint32_t& next) const;
    // Numbers of a value in the file's byte order; `at` must leave room in `bytes`.
    std::uint16_t U16(std::string_view bytes, std::size_t at) const;
    std::uint32_t U32(std::string_view bytes, std::size_t at) const;
    // The first value of a BYTE, SHORT, LONG or IFD entry; false for other types or no value.
    bool Number(const TTiffEntry& entry, std::uint32_t& value) const;
    // The bytes one value of a type takes; 0 for a type this reader does not know.
    static std::size_t TypeSize(std::uint16_t type);

private:
    TByteSource source_;
    bool valid_ = false, bigEndian_ = false;
    std::uint32_t first_ = 0;
};

// The pixel size of the first picture, as DecodeTiff delivers it (width and height swapped for
// orientations 5 to 8, which the decoder turns); false when the directory cannot be read.
bool ReadTiffSize(const TByteSource& source, int& width, int& height);

} // namespace codec
