// The program's own rating and comment of a picture live beside the picture's bytes, in the
// file's extended attribute "user." + U+0005 + "TeskSummaryInformation", so they survive
// renames and leave the picture untouched. The attribute holds the XML text alone.
#pragma once

#include <cstddef>
#include <string>

class TTeskMetaData;

// The attribute that holds the stream.
extern const char* const kTeskMetaStreamAttribute;
// Larger attribute contents are not read: the record is a few hundred bytes.
constexpr std::size_t kTeskMetaStreamMaxSize = 1024 * 1024;

class TTeskMetaStream {
public:
    explicit TTeskMetaStream(std::string fileName)
        : FFileName(std::move(fileName))
    {
    }

    // Takes Interest and Comment from the file's stream. A missing file, a file system without
    // user attributes, a missing or oversized stream or bad content change nothing.
    void load(TTeskMetaData& metaData) const;
    // Writes the stream from the record, replacing the old one. False when the file system
    // refuses it (no user attributes, read-only file) or the record is malformed.
    bool update(const TTeskMetaData& metaData) const;

private:
    std::string FFileName;
    int FStreamHeadSize = 20; // the bytes of a stream record before its name
};
