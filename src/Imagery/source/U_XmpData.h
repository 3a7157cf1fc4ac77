// The XMP document of one picture: read from the picture's APP1 segment or from a ".xmp"
// side-car file, its two ratings, the few edits the library makes, and the packet it writes
// back into a JPEG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "XmlDoc.h"

class TTeskMetaData;

// The namespaces the library reads and writes.
inline constexpr std::string_view kXmpNamespace = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view kMicrosoftPhotoNamespace = "http://ns.microsoft.com/photo/1.0";
inline constexpr std::string_view kXmpTiffNamespace = "http://ns.adobe.com/tiff/1.0/";
inline constexpr std::string_view kXmpExifNamespace = "http://ns.adobe.com/exif/1.0/";
inline constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// The identifier that opens an XMP APP1 segment: the basic namespace and a NUL (29 bytes).
inline constexpr std::string_view kXmpJpegIdentifier { "http://ns.adobe.com/xap/1.0/\0", 29 };
// The largest packet written into a JPEG (the segment also holds 2 length bytes and the id).
constexpr std::size_t kXmpMaxPacket = 65502;

// The XMP packet of a JPEG (the bytes after the identifier); false when it has none.
bool ReadXmpPacket(std::string_view jpeg, std::string& packet);

class TXmpData {
public:
    explicit TXmpData(TTeskMetaData* owner);

    // Empties the document and forgets the ratings; the optional header stays.
    void Clear();
    // Copies the document and the ratings; the owner stays.
    void Assign(const TXmpData& source);

    // JPEG files (by their content): the embedded packet; any file: else "name.xmp" beside it.
    bool LoadXmpForFile(const std::string& fileName);
    bool LoadXmpFromJpgFile(const std::string& fileName);
    // False when the picture has no XMP or the packet is not XML.
    bool LoadXmpFromJpgStream(std::string_view jpeg);
    // A side-car file (UTF-8, or UTF-16 with a byte-order mark); true when it held XMP.
    bool LoadXmpFile(const std::string& fileName);
    bool SaveXmpSideCar(const std::string& fileName);
    // Puts the packet into the JPEG, replacing an XMP segment it already has.
    bool AddJpgXmp(std::string& jpeg) { return InsertXmpSegment(jpeg); }
    // Writes the ratings back into the picture file (JPEG) or its side-car.
    bool UpdateRatings(const std::string& fileName);
    // Removes the rdf:Description that declares this namespace; false when there is none.
    bool DeleteSchema(std::string_view namespaceUri);

    bool ParseXmpPacket(std::string_view packet);
    std::string BuildXmpPacket(std::size_t maxSize);
    bool InsertXmpSegment(std::string& jpeg);

    // The text of property `name` in the Description that declares the namespace.
    std::string GetXmpProperty(std::string_view namespaceUri, std::string_view name) const;
    bool SetXmpProperty(std::string_view namespaceUri, std::string_view prefix, bool create,
        std::string_view value, std::string_view name);
    bool DeleteXmpProperty(std::string_view namespaceUri, std::string_view name);

    std::int32_t XmpRating() const { return FXmpRating; }
    // Below 0 removes xmp:Rating, otherwise writes it.
    void SetXmpRating(std::int32_t value);
    std::int32_t MSPhotoRating() const { return FMsPhotoRating; }
    void SetMSPhotoRating(std::int32_t value);

    bool HasXmp() const;
    bool External() const { return FExternal; }
    const std::string& OptionalHeader() const { return FOptionalHeader; }
    // The document, open to any edit: a reload through it frees every element, so the rdf:RDF
    // element is looked up in it each time and never kept.
    platform::XmlDoc& XmlDoc() { return FXml; }
    const platform::XmlDoc& XmlDoc() const { return FXml; }

private:
    platform::XmlNode FindRdfNode() const;
    platform::XmlNode FindXmpDescription(
        std::string_view namespaceUri, std::string_view name) const;
    void ReadXmpRatings();
    void EnsureXmpSkeleton();
    // Sets every attribute-form property `name` of the namespace on the rdf:Descriptions.
    void SetXmpAttributes(
        std::string_view namespaceUri, std::string_view name, std::string_view value);
    void UpdateXmpFromOwner();

    TTeskMetaData* FOwner;
    platform::XmlDoc FXml;
    bool FExternal = false;
    std::string FRdfTag;
    std::string FOptionalHeader;
    std::string FBOM;
    std::int32_t FMsPhotoRating = -1;
    std::int32_t FXmpRating = -1;
};
