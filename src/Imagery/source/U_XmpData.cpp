/*
 * Keeps one picture's XMP as an XML tree and moves it between that tree, a JPEG's APP1 segment and
 * a side-car file. Loading strips the packet wrapper, parses the text and caches two ratings as
 * integers. Writing into a JPEG goes the other way: the tree takes orientation and size from the
 * owner, becomes a wrapped and padded packet, and is spliced into the JPEG bytes. The external
 * flag set while loading decides whether UpdateRatings writes the side-car or the picture, so a
 * load comes before it.
 */
#include "U_XmpData.h"

#include <algorithm>
#include <charconv>

#include <unistd.h>

#include "File.h"
#include "StrUtils.h"
#include "U_ExifRatings.h"
#include "U_JpegSegments.h"
#include "U_Log.h"
#include "U_TeskMetaData.h"

namespace {

// The packet wrapper of the XMP standard: its header (the begin attribute holds a UTF-8
// byte-order mark) and its writable trailer.
const std::string kPacketHeader
    = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
const std::string kPacketTrailer = "<?xpacket end=\"w\"?>";

// Side-car files larger than this are not XMP a user would keep beside a picture.
constexpr std::size_t kMaxSideCarSize = 16 * 1024 * 1024;
// Padding written after the packet so that a later edit can grow it in place.
constexpr std::size_t kMaxPadding = 2048;

// The RDF element has to be the root's first child, because FindRdfNode looks nowhere else.
std::string Skeleton()
{
    return std::string("<xmp:xmpmeta xmlns:xmp=\"adobe:ns:meta/\">\n") + "\t<rdf:RDF xmlns:rdf=\""
        + std::string(kRdfNamespace) + "\">\n" + "\t</rdf:RDF>\n" + "</xmp:xmpmeta>";
}

// Removes every processing instruction starting with `start` (through its ">"); the first
// one removed is returned. One without a closing ">" stays, and the removal ends there. One
// pass over the text, however many instructions it holds.
std::string RemoveInstructions(std::string& text, std::string_view start)
{
    std::string first;
    bool haveFirst = false;
    std::string kept;
    // Marks the end of the last removed instruction. The text between two instructions is copied
    // once, so a packet's header and trailer both go in the same pass.
    size_t from = 0;
    for (;;) {
        const size_t begin = text.find(start, from);
        if (begin == std::string::npos)
            break;
        const size_t close = text.find('>', begin);
        if (close == std::string::npos)
            break;
        if (!haveFirst) {
            first = text.substr(begin, close + 1 - begin);
            haveFirst = true;
        }
        kept.append(text, from, begin - from);
        from = close + 1;
    }
    // Without a match the text stays as it was; otherwise the tail behind the last removed
    // instruction still has to be copied before the swap.
    if (haveFirst) {
        kept.append(text, from, std::string::npos);
        text.swap(kept);
    }
    return first;
}

// The whole trimmed text must be one integer: "3" and "+3" give 3, while "4.5", an empty text or a
// number too large for 32 bits give false.
bool ParseRating(const std::string& text, std::int32_t& value)
{
    const std::string trimmed = platform::Trim(text);
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // std::from_chars takes a minus sign but no plus sign, so a plus is stepped over by hand.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return first != last && error == std::errc() && end == last;
}

// UTF-16 with a byte-order mark becomes UTF-8; a UTF-8 mark is dropped.
std::string SideCarText(const std::string& bytes)
{
    if (bytes.size() >= 2
        && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        const bool little = bytes[0] == '\xFF';
        std::u16string wide;
        // Starts behind the mark and needs a full pair, so an odd last byte is dropped. The
        // unsigned char casts keep bytes from 0x80 up from sign-extending into the other half.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
            const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
            wide += static_cast<char16_t>(lo | (hi << 8));
        }
        return platform::Utf16ToUtf8(wide);
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    return bytes;
}

std::string ReplaceExtension(const std::string& fileName, std::string_view extension)
{
    // A dot counts only behind the last slash: "a/b.jpg" becomes "a/b.xmp", but "a.b/c" has no
    // extension and becomes "a.b/c.xmp".
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.rfind('.');
    const bool hasExtension
        = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? fileName.substr(0, dot) : fileName) + std::string(extension);
}

// Rewrites a picture or its side-car in one step, keeping its attributes, and never one its
// owner made read-only. A refusal is logged: the callers only learn "false".
bool RewriteUserFile(const std::string& fileName, std::string_view bytes)
{
    const platform::FileResult written
        = platform::ReplaceFile(fileName, bytes, platform::kReplaceUserFile);
    if (!written)
        GlobalAddLog(LK_WARNING, written.message);
    return static_cast<bool>(written);
}

// The namespace a prefix stands for at this element: its own declaration or the nearest
// ancestor's.
std::string NamespaceOf(platform::XmlNode node, std::string_view prefix)
{
    // Walks upwards from the element, so an inner declaration hides an outer one of the same
    // prefix. An undeclared prefix gives an empty string.
    for (; node; node = node.Parent())
        for (const auto& [declared, uri] : node.NamespaceDeclarations())
            if (declared == prefix)
                return uri;
    return {};
}

// UpdateRatings goes by the name although loading goes by content, so a JPEG named ".jpe" can be
// read but its embedded packet is not rewritten.
bool IsJpegName(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string ext = platform::UpperCase(fileName.substr(dot));
    return ext == ".JPG" || ext == ".JPEG";
}

} // namespace

bool ReadXmpPacket(std::string_view jpeg, std::string& packet)
{
    TJpegSegment segment;
    if (!FindJpegSegment(jpeg, kJpegAPP1, kXmpJpegIdentifier, segment))
        return false;
    // The identifier is cut off with its NUL, so the packet starts at the XMP text. When no
    // segment is found the caller's string is left alone.
    packet = std::string(JpegSegmentData(jpeg, segment).substr(kXmpJpegIdentifier.size()));
    return true;
}

TXmpData::TXmpData(TTeskMetaData* owner)
    : FOwner(owner)
{
}

void TXmpData::Clear()
{
    FXml.Clear();
    FExternal = false;
    FRdfTag.clear();
    FXmpRating = -1;
    FMsPhotoRating = -1;
}

// The tree is copied by saving it to text and parsing that again, so nodes taken from this
// object's old document must not be used afterwards. The external flag and the optional header
// keep this object's values.
void TXmpData::Assign(const TXmpData& source)
{
    if (&source == this)
        return;
    const std::string text = source.FXml.Save();
    FXml.Clear();
    if (!text.empty())
        FXml.Load(text);
    FRdfTag = source.FRdfTag;
    FXmpRating = source.FXmpRating;
    FMsPhotoRating = source.FMsPhotoRating;
}

bool TXmpData::HasXmp() const
{
    return static_cast<bool>(FXml.Root().FirstChild());
}

// Compares the local name, so the prefix may be any. A null node tells the callers that there is
// no RDF element.
platform::XmlNode TXmpData::FindRdfNode() const
{
    const platform::XmlNode first = FXml.Root().FirstChild();
    return platform::SameText(first.LocalName(), "RDF") ? first : platform::XmlNode();
}

// A missing or non-integer property gives -1. Without an RDF element the ratings keep their
// earlier values, so it is the Clear at the start of LoadXmpFile and LoadXmpForFile that resets
// them.
void TXmpData::ReadXmpRatings()
{
    const platform::XmlNode rdf = FindRdfNode();
    if (!rdf)
        return;
    FRdfTag = rdf.Prefix();
    std::int32_t value = -1;
    FXmpRating = ParseRating(GetXmpProperty(kXmpNamespace, "Rating"), value) ? value : -1;
    value = -1;
    FMsPhotoRating
        = ParseRating(GetXmpProperty(kMicrosoftPhotoNamespace, "Rating"), value) ? value : -1;
}

// The namespace must be declared on the child of rdf:RDF itself; one declared further up is not
// seen. With a name, the match must also hold that property as a child element, so of two
// Descriptions for one namespace the one with the property is chosen. An empty name takes the
// first that declares it, which is what DeleteSchema uses.
platform::XmlNode TXmpData::FindXmpDescription(
    std::string_view namespaceUri, std::string_view name) const
{
    const platform::XmlNode rdf = FindRdfNode();
    if (!rdf)
        return {};
    for (platform::XmlNode e = rdf.FirstChild(); e; e = e.NextSibling()) {
        bool declares = false;
        for (const platform::XmlAttribute& a : e.Attributes())
            if (platform::XmlPrefix(a.name) == "xmlns" && platform::SameText(a.value, namespaceUri))
                declares = true;
        if (declares && (name.empty() || e.ChildByLocalName(name)))
            return e;
    }
    return {};
}

std::string TXmpData::GetXmpProperty(std::string_view namespaceUri, std::string_view name) const
{
    return FindXmpDescription(namespaceUri, name).ChildByLocalName(name).Value();
}

// FRdfTag is set along with the skeleton because SetXmpProperty builds the name of a new
// Description from it.
void TXmpData::EnsureXmpSkeleton()
{
    if (!FXml.Save().empty())
        return;
    FXml.Load(Skeleton());
    FRdfTag = FindRdfNode().Prefix();
}

// Changes the property where it exists. Otherwise create decides: false adds no property, though
// an empty document has its skeleton by then; true appends a Description holding just this one.
bool TXmpData::SetXmpProperty(std::string_view namespaceUri, std::string_view prefix, bool create,
    std::string_view value, std::string_view name)
{
    EnsureXmpSkeleton();
    platform::XmlNode property = FindXmpDescription(namespaceUri, name).ChildByLocalName(name);
    if (property) {
        property.SetValue(value);
        return true;
    }
    // A document without an rdf:RDF element has nowhere to put a new property.
    platform::XmlNode rdf = FindRdfNode();
    if (!create || !rdf)
        return false;
    platform::XmlNode description = rdf.AppendChild(FRdfTag + ":Description");
    // This declaration is what lets FindXmpDescription find the new property again.
    description.SetAttribute("xmlns:" + std::string(prefix), namespaceUri);
    description.AppendChild(std::string(prefix) + ":" + std::string(name)).SetValue(value);
    return true;
}

// Nothing to delete counts as success. The loop also takes out repeated elements of that name
// within the Description found.
bool TXmpData::DeleteXmpProperty(std::string_view namespaceUri, std::string_view name)
{
    platform::XmlNode description = FindXmpDescription(namespaceUri, name);
    if (!description)
        return true;
    while (platform::XmlNode property = description.ChildByLocalName(name))
        description.RemoveChild(property);
    return !description.ChildByLocalName(name);
}

bool TXmpData::DeleteSchema(std::string_view namespaceUri)
{
    platform::XmlNode description = FindXmpDescription(namespaceUri, {});
    return description && FindRdfNode().RemoveChild(description);
}

// 0 is written as the text "0"; removal needs a negative number, in line with the -1 that stands
// for a missing rating.
void TXmpData::SetXmpRating(std::int32_t value)
{
    FXmpRating = value;
    if (value < 0)
        DeleteXmpProperty(kXmpNamespace, "Rating");
    else
        SetXmpProperty(kXmpNamespace, "xmp", true, std::to_string(value), "Rating");
}

void TXmpData::SetMSPhotoRating(std::int32_t value)
{
    FMsPhotoRating = value;
    if (value < 0)
        DeleteXmpProperty(kMicrosoftPhotoNamespace, "Rating");
    else
        SetXmpProperty(
            kMicrosoftPhotoNamespace, "MicrosoftPhoto", true, std::to_string(value), "Rating");
}

// Unlike FindXmpDescription, this resolves the prefix through the ancestors, so a namespace
// declared on rdf:RDF or the root counts too. Missing attributes are not added.
void TXmpData::SetXmpAttributes(
    std::string_view namespaceUri, std::string_view name, std::string_view value)
{
    const platform::XmlNode rdf = FindRdfNode();
    for (platform::XmlNode e = rdf.FirstChild(); e; e = e.NextSibling())
        for (const platform::XmlAttribute& a : e.Attributes())
            if (platform::XmlLocalName(a.name) == name
                && platform::SameText(NamespaceOf(e, platform::XmlPrefix(a.name)), namespaceUri))
                e.SetAttribute(a.name, value);
}

void TXmpData::UpdateXmpFromOwner()
{
    if (FOwner == nullptr)
        return;
    // Editing tools write a property as an element or, as often, as an attribute of its
    // rdf:Description: both forms tell the written picture's orientation and size.
    const struct {
        std::string_view uri, prefix, name;
        std::string value;
    } properties[] = {
        { kXmpTiffNamespace, "tiff", "Orientation", std::to_string(FOwner->ExifData.Orientation) },
        { kXmpExifNamespace, "exif", "PixelXDimension", std::to_string(FOwner->ImageData.Width) },
        { kXmpExifNamespace, "exif", "PixelYDimension", std::to_string(FOwner->ImageData.Height) },
    };
    for (const auto& p : properties) {
        // With create false, a property the document lacks is not added; only elements already
        // there are updated.
        SetXmpProperty(p.uri, p.prefix, false, p.value, p.name);
        SetXmpAttributes(p.uri, p.name, p.value);
    }
}

// Drops the wrapper, which BuildXmpPacket adds again. An adobe-xap instruction is kept in
// FOptionalHeader; a packet without one leaves an earlier header in place.
bool TXmpData::ParseXmpPacket(std::string_view packet)
{
    std::string text(packet);
    RemoveInstructions(text, "<?xpacket");
    const std::string header = RemoveInstructions(text, "<?adobe-xap");
    if (!header.empty())
        FOptionalHeader = header;
    const bool loaded = FXml.Load(platform::Trim(text), platform::XmlEncoding::Utf8);
    ReadXmpRatings();
    return loaded;
}

std::string TXmpData::BuildXmpPacket(std::size_t maxSize)
{
    UpdateXmpFromOwner();
    std::string bytes = FXml.Save({ "\t", false });
    if (!FBOM.empty() && bytes.compare(0, FBOM.size(), FBOM) == 0)
        bytes.erase(0, FBOM.size());
    else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);

    // Without an optional header the text begins with a bare line break, which Trim removes below.
    // The size is taken before that, so the room is never overestimated.
    std::string text = FOptionalHeader + "\r\n" + bytes;
    const bool addHeader = text.find(kPacketHeader) == std::string::npos;
    const bool addTrailer = text.find(kPacketTrailer) == std::string::npos;
    // The wrapper added below counts against the room too, so that padding alone never pushes
    // a packet that fits over the limit.
    const std::size_t untrimmed = text.size() + (addHeader ? kPacketHeader.size() + 2 : 0)
        + (addTrailer ? kPacketTrailer.size() + 2 : 0);
    text = platform::Trim(text);
    if (maxSize > untrimmed) {
        // The full 2048 bytes become 20 lines of 101 bytes (100 spaces and a line feed) and 28
        // more spaces.
        const std::size_t padding = std::min(maxSize - untrimmed, kMaxPadding);
        const std::string line = std::string(100, ' ') + "\n";
        for (std::size_t i = 0; i < padding / 101; ++i)
            text += line;
        text.append(padding % 101, ' ');
    }
    if (addHeader)
        text = kPacketHeader + "\r\n" + text;
    // Added after the padding, so that the spaces lie inside the packet, between the document and
    // the trailer.
    if (addTrailer)
        text += "\r\n" + kPacketTrailer;
    return text;
}

bool TXmpData::InsertXmpSegment(std::string& jpeg)
{
    const std::string packet = BuildXmpPacket(kXmpMaxPacket);
    // The largest packet accepted is 65501 bytes; with 2 length bytes and the 29-byte identifier
    // that makes 65532, within the 65535 a segment's 16-bit length can hold. On false the JPEG
    // bytes are unchanged.
    if (packet.empty() || packet.size() >= kXmpMaxPacket)
        return false;
    const std::vector<TJpegSegment> segments = ScanJpegSegments(jpeg);
    if (!StartsWithSOI(jpeg))
        return false;
    TJpegSegment found;
    std::size_t cut, resume;
    // An XMP segment already there is cut out and replaced. In the other cases cut equals resume,
    // a pure insertion, placed right behind the Exif segment if there is one.
    if (FindJpegSegment(jpeg, kJpegAPP1, kXmpJpegIdentifier, found)) {
        cut = found.MarkerPos;
        resume = found.End();
    } else if (FindJpegSegment(jpeg, kJpegAPP1, "Exif", found)) {
        cut = resume = found.End();
    } else {
        cut = resume = JpegInsertPosition(segments, kJpegDQT);
    }
    SpliceJpeg(
        jpeg, cut, resume, MakeJpegSegment(kJpegAPP1, std::string(kXmpJpegIdentifier) + packet));
    return true;
}

bool TXmpData::LoadXmpFromJpgStream(std::string_view jpeg)
{
    std::string packet;
    if (!ReadXmpPacket(jpeg, packet))
        return false;
    if (ParseXmpPacket(packet))
        return true;
    GlobalAddLog(LK_WARNING, "XMP packet is not well-formed XML");
    return false;
}

bool TXmpData::LoadXmpFromJpgFile(const std::string& fileName)
{
    std::string head;
    return ReadJpegHead(fileName, head) && LoadXmpFromJpgStream(head);
}

bool TXmpData::LoadXmpFile(const std::string& fileName)
{
    Clear();
    // Set before the read, so it stays true even when the file cannot be read or parsed.
    FExternal = true;
    std::string bytes;
    if (!platform::ReadRegularFile(fileName, bytes, kMaxSideCarSize))
        return false;
    ParseXmpPacket(SideCarText(bytes));
    if (FXml.IsEmpty())
        return false;
    ReadXmpRatings();
    return true;
}

bool TXmpData::LoadXmpForFile(const std::string& fileName)
{
    Clear();
    // A JPEG by its content, whatever its name says (".jpe", a renamed file).
    if (LoadXmpFromJpgFile(fileName))
        return true;
    // Also reached when the embedded packet is malformed, so a side-car can stand in for it.
    const std::string sideCar = ReplaceExtension(fileName, ".xmp");
    return access(sideCar.c_str(), F_OK) == 0 && LoadXmpFile(sideCar);
}

bool TXmpData::SaveXmpSideCar(const std::string& fileName)
{
    // An empty document writes nothing, so an existing side-car is not replaced by an empty file.
    const std::string text = FXml.Save({ "\t", true });
    return !text.empty() && RewriteUserFile(fileName, text);
}

bool TXmpData::UpdateRatings(const std::string& fileName)
{
    if (FExternal)
        return SaveXmpSideCar(ReplaceExtension(fileName, ".xmp"));
    std::string jpeg;
    if (!IsJpegName(fileName) || !platform::ReadRegularFile(fileName, jpeg, kMaxJpegFileSize))
        return false;
    // Both edits are made in the copy in memory, and the file is written only when both succeed,
    // so Exif and XMP ratings never go out half updated.
    if (FOwner == nullptr || !UpdateExifRatings(jpeg, *FOwner) || !InsertXmpSegment(jpeg))
        return false;
    return RewriteUserFile(fileName, jpeg);
}
