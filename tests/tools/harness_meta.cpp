// meta FILE: the metadata record of a JPEG as the library fills it, one "name: value" per line.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "DateTime.h"
#include "Format.h"
#include "U_ExifProperties.h"
#include "U_JpegSegments.h"
#include "U_TeskMetaData.h"
#include "U_TeskMetaStream.h"
#include "harness.h"

namespace {

std::string Number(double value)
{
    // The decimal separator is given as a point, so the output keeps one form for whoever reads
    // it.
    return platform::FloatToStrGeneral(value, 15, 0, '.');
}

std::string When(platform::TDateTime value)
{
    // A date of exactly 0 counts as not present and gives an empty text; its line is still
    // printed, with nothing after the colon.
    return value == 0 ? "" : platform::FormatDateTimeISO(value);
}

platform::TDateTime FromStatx(const struct statx_timestamp& t)
{
    return platform::DateTimeFromUnix(t.tv_sec, static_cast<long>(t.tv_nsec));
}

// The file's dates and size; the creation time where the file system keeps one.
bool ReadSystemData(const char* path, TSystemData& data, std::string& error)
{
    struct statx st { };
    // Flags of 0 make statx follow a symbolic link, so the dates and size are those of the file it
    // points to.
    if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // statx succeeds for folders and devices too. errno says nothing about this case, so the
    // message is set by hand.
    if (!S_ISREG(st.stx_mode)) {
        error = "not a regular file";
        return false;
    }
    data.Size = static_cast<std::int64_t>(st.stx_size);
    data.DateAccessed = FromStatx(st.stx_atime);
    data.DateModified = FromStatx(st.stx_mtime);
    // Asking for the creation time does not guarantee it: the kernel sets STATX_BTIME in stx_mask
    // only when it filled the field. The fallback reads DateModified, so that must be assigned
    // first.
    data.DateCreated
        = (st.stx_mask & STATX_BTIME) != 0 ? FromStatx(st.stx_btime) : data.DateModified;
    return true;
}

std::string TagText(const TTeskMetaData& meta, std::int32_t id)
{
    const TExifTag* tag = meta.ExifList.GetTagById(TExifIfd::Primary, id);
    // A missing tag and a tag whose value is not text both end as a null pointer here and give an
    // empty result.
    const std::string* text = tag != nullptr ? std::get_if<std::string>(&tag->Value) : nullptr;
    // Going through c_str() cuts the text at its first zero byte, since Exif text may carry a
    // terminator or padding: "ABC" followed by two zero bytes prints as "ABC".
    return text != nullptr ? std::string(text->c_str()) : "";
}

// Control characters in a value (a comment with line breaks) are written as \xNN, so that every
// value stays on its own line.
void Line(const char* name, const std::string& value)
{
    std::string text;
    for (char ch : value) {
        // The cast matters where char is signed: byte 0xC3 of a UTF-8 letter would be -61, fall
        // below 0x20 and be escaped. With the cast it is 195 and passes unchanged, while a line
        // feed becomes \x0A.
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(ch));
            text += escaped;
        } else {
            text += ch;
        }
    }
    std::printf("%s: %s\n", name, text.c_str());
}
void Line(const char* name, long long value)
{
    std::printf("%s: %lld\n", name, value);
}
void YesNo(const char* name, bool value)
{
    // The chosen literal is a const char*, which converts to std::string and not to a number, so
    // this calls the escaping overload.
    Line(name, value ? "yes" : "no");
}

std::size_t SegmentBytes(const std::string& head, std::uint8_t marker, std::string_view identifier)
{
    std::size_t bytes = 0;
    // A JPEG segment's length counts its own two bytes, so 2 come off for each segment: lengths
    // 100 and 50 add up to 146. The identifier is not taken off. No matching segment gives 0.
    for (const TJpegSegment& s : FindJpegSegments(head, marker, identifier))
        bytes += s.Length - 2;
    return bytes;
}

// Every line is printed in a fixed order even when its value is empty or zero, so the outputs for
// two files can be compared line by line.
void Print(const TTeskMetaData& meta, const std::string& head)
{
    const TExifData& e = meta.ExifData;
    Line("size", meta.SystemData.Size);
    Line("created", When(meta.SystemData.DateCreated));
    Line("accessed", When(meta.SystemData.DateAccessed));
    Line("modified", When(meta.SystemData.DateModified));
    YesNo("exif", meta.HasEXIF);
    Line("exif tags", static_cast<long long>(meta.ExifList.Count()));
    Line("make", TagText(meta, 0x010F));
    Line("model", e.CameraModel);
    Line("date taken", When(e.DateOriginal));
    Line("date", When(e.Date));
    Line("orientation", e.Orientation);
    Line("exposure time", Number(e.ExposureTime));
    Line("f-number", Number(e.FNumber));
    Line("iso", e.IsoSpeed);
    Line("focal length", Number(e.FocalLength));
    Line("aperture", Number(e.Aperture));
    Line("shutter speed", Number(e.ShutterSpeed));
    Line("exposure program", e.ExposureProgram);
    YesNo("flash", e.Flash);
    Line("white balance", e.WhiteBalance);
    Line("gps latitude", e.GpsLatitudeRef() + " " + e.GpsLatitudeStr());
    Line("gps longitude", e.GpsLongitudeRef() + " " + e.GpsLongitudeStr());
    // The ratings are printed source by source before the record's own Rating(), so that its
    // answer can be checked against them.
    Line("rating interest", meta.Interest);
    Line("rating xmp", meta.XmpData.XmpRating());
    Line("rating xmp percent", meta.XmpData.MSPhotoRating());
    Line("rating exif", e.Rating);
    Line("rating exif percent", e.MsRating);
    Line("rating", meta.Rating());
    Line("comment", meta.Comment);
    YesNo("xmp", meta.XmpData.HasXmp());
    // Counted from the raw segments in head and not from the parsed record, so the figure does not
    // depend on what the parser kept.
    Line("xmp bytes", static_cast<long long>(SegmentBytes(head, kJpegAPP1, kXmpJpegIdentifier)));
    YesNo("iptc", meta.IptcData.HasIptc());
    Line("iptc datasets", static_cast<long long>(meta.IptcData.IptcSegments().Count()));
    Line("iptc bytes", static_cast<long long>(SegmentBytes(head, kJpegAPP13, kIptcJpegIdentifier)));
    YesNo("icc", meta.IccProfile.HasIcc());
    // Unlike the XMP and IPTC figures, this is the size of the data the profile object holds, not
    // a sum over segments.
    Line("icc bytes", static_cast<long long>(meta.IccProfile.IccData().size()));
}

} // namespace

int HarnessMeta(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: albarix-harness meta FILE\n");
        return 2;
    }
    const char* path = argv[0];
    TTeskMetaData meta;
    std::string error;
    // Done before the file's content is read, so a missing path is reported with the system's
    // reason and not as a file that is no JPEG.
    if (!ReadSystemData(path, meta.SystemData, error)) {
        std::fprintf(stderr, "meta: cannot read %s: %s\n", path, error.c_str());
        return 1;
    }
    std::string head;
    // The head is read once and handed to the four readers below and to Print, which measures
    // segments in it.
    if (!ReadJpegHead(path, head)) {
        std::fprintf(stderr, "meta: %s is not a JPEG file or cannot be read\n", path);
        return 1;
    }
    ReadExifFromJpeg(head, meta);
    meta.XmpData.LoadXmpFromJpgStream(head);
    meta.IptcData.ReadIptcFromJpeg(head);
    meta.IccProfile.ReadIccFromJpeg(head);
    // Runs last, on the record the JPEG readers have already filled, and works from the path
    // instead of the head.
    TTeskMetaStream(path).load(meta);
    Print(meta, head);
    return 0;
}
