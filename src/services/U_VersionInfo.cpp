/*
 * Finds a named section in an ELF file, decodes it into a version block and serves the result as
 * cached texts and numbers. A load runs from TCustomversion_Info through TVersionBlock::Load to
 * ReadElfSection, and the byte order travels along as one extra leading byte. The cached fields
 * are mutable and filled by const methods, so ClearInfos must run before another file is loaded: a
 * load that stops early leaves fields as they were. VInfoLoaded turns true only at the end of a
 * full load, and the getters load again while it is false.
 */
#include "U_VersionInfo.h"

#include "File.h"
#include "Format.h"
#include "StrUtils.h"
#include "XdgFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/uloc.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kVersionSection[] = ".albarix_version";
constexpr char kMagic[8] = { 'A', 'L', 'B', 'X', 'V', 'E', 'R', '1' };
constexpr std::uint64_t kMaxSectionSize = 1 << 20; // version data is a few hundred bytes
// Must equal the number of 32-bit fields in TFixedFileInfo, which Load fills word by word.
constexpr size_t kFixedWords = 13;

// A short read counts as a failure, so callers never decode a partly filled buffer.
bool ReadAt(int fd, std::uint64_t offset, void* buf, size_t size)
{
    return platform::ReadAt(fd, offset, buf, size) == static_cast<std::int64_t>(size);
}

// Reads unsigned integers in the byte order an ELF file declares.
struct Decoder {
    bool bigEndian;
    // Byte i of the result comes from p[i], or from the mirrored position for big-endian data. The
    // bytes 12 34 (hex) give 0x3412 in little-endian and 0x1234 in big-endian order. The result
    // holds at most 8 bytes, and the caller must make sure that p has them.
    std::uint64_t Get(const std::uint8_t* p, int bytes) const
    {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t { p[bigEndian ? bytes - 1 - i : i] } << (8 * i);
        return v;
    }
};

// Where one class of ELF file keeps the fields the reader needs.
struct ElfLayout {
    // The first row holds offsets within the file header, apart from headerSize and addrBytes, the
    // width of an address or offset field. The second row holds the size of a section header and
    // the offsets within it.
    size_t headerSize, shoff, shentsize, shnum, shstrndx, addrBytes;
    size_t secSize, secName, secType, secOffset, secBytes, secLink;
};
constexpr ElfLayout kElf32 { 52, 0x20, 0x2E, 0x30, 0x32, 4, 0x28, 0, 4, 0x10, 0x14, 0x18 };
constexpr ElfLayout kElf64 { 64, 0x28, 0x3A, 0x3C, 0x3E, 8, 0x40, 0, 4, 0x18, 0x20, 0x28 };

struct SectionHeader {
    std::uint32_t name = 0, type = 0, link = 0;
    std::uint64_t offset = 0, size = 0;
};

bool ReadSectionHeader(
    int fd, const ElfLayout& L, const Decoder& d, std::uint64_t at, SectionHeader& out)
{
    // Sized for the larger of the two layouts; a layout with a bigger secSize would need a bigger
    // buffer.
    std::uint8_t raw[0x40];
    if (!ReadAt(fd, at, raw, L.secSize))
        return false;
    out.name = static_cast<std::uint32_t>(d.Get(raw + L.secName, 4));
    out.type = static_cast<std::uint32_t>(d.Get(raw + L.secType, 4));
    out.offset = d.Get(raw + L.secOffset, static_cast<int>(L.addrBytes));
    out.size = d.Get(raw + L.secBytes, static_cast<int>(L.addrBytes));
    out.link = static_cast<std::uint32_t>(d.Get(raw + L.secLink, 4));
    return true;
}

bool FitsFile(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize)
{
    // Subtracting after the first test avoids the wrap that offset + size could suffer: offset 100
    // with a size of 2^64 - 50 would add up to 50 and seem to fit.
    return offset <= fileSize && size <= fileSize - offset;
}

std::string Hex4(unsigned v)
{
    char buf[8];
    // The mask keeps the text at exactly four lower-case digits, so 0x409 gives "0409" and 0x104E4
    // gives "04e4".
    std::snprintf(buf, sizeof buf, "%.4x", v & 0xFFFF);
    return buf;
}

// The language's display name (like "English (United States)") from its Windows language id.
std::string LanguageDisplayName(std::uint32_t languageId)
{
    char locale[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(languageId, locale, sizeof locale, &status);
    if (U_FAILURE(status) || locale[0] == '\0')
        return {};
    UChar name[256] = {};
    status = U_ZERO_ERROR;
    // The null display locale selects ICU's default locale, so the language of the returned name
    // depends on the process's settings. A name too long for the buffer comes back as a failure
    // and gives an empty text.
    const int32_t n = uloc_getDisplayName(locale, nullptr, name, 255, &status);
    if (U_FAILURE(status) || n <= 0)
        return {};
    return platform::Utf16ToUtf8(std::u16string_view(
        reinterpret_cast<const char16_t*>(name), static_cast<size_t>(std::min(n, 255))));
}

// A whole text as a number with `separator` as the decimal point: optional blanks around it,
// a sign, digits with at most one separator, an optional exponent.
std::optional<double> StrictNumber(std::string_view text, char separator)
{
    std::string t = platform::Trim(text);
    if (t.empty())
        return std::nullopt;
    // The number is rebuilt with '.' as its point because std::from_chars ignores the locale and
    // knows no other decimal point.
    std::string s;
    size_t i = 0;
    if (t[0] == '+' || t[0] == '-')
        s += t[i++];
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            s += c;
            // At least one digit is required, before or after the separator: ".5" and "5." pass, a
            // lone "." does not.
            digits = true;
        } else if (c == separator && !point) {
            s += '.';
            point = true;
        } else {
            // A second separator also ends up here, and the check for leftover text then rejects
            // the whole input. This is how "1.2.3" fails and reaches the looser path in
            // VersionToFloat.
            break;
        }
    }
    if (!digits)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        s += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            s += t[i++];
        const size_t expStart = i;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            s += t[i];
        // An exponent mark without digits, as in "1e" or "1e+", makes the whole text invalid.
        if (i == expStart)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    double v = 0;
    // std::from_chars accepts a leading minus but not a plus, so a plus is stepped over. s is not
    // empty here, since a digit was found.
    const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// ---- reading the section ----

std::optional<std::vector<std::uint8_t>> ReadElfSection(
    const std::string& fileName, std::string_view sectionName)
{
    platform::UniqueFd file;
    struct stat st;
    // The size is taken from the open descriptor rather than the path, so the range checks below
    // describe the very file being read, even if its name is given to another file meanwhile.
    if (!platform::OpenRegularFile(fileName, O_RDONLY, file) || ::fstat(file.Get(), &st) != 0)
        return std::nullopt;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t ident[64] = {};
    // 52 bytes is the smaller of the two header sizes; up to 64 are read so that either class can
    // be decoded from this buffer. The signature is written as two literals because the E would
    // otherwise be taken as another digit of the hex escape.
    if (fileSize < 52 || !ReadAt(file.Get(), 0, ident, std::min<std::uint64_t>(64, fileSize))
        || std::memcmp(ident,
               "\x7F"
               "ELF",
               4)
            != 0)
        return std::nullopt;
    // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the byte order (1 for
    // little-endian, 2 for big-endian). They choose the layout and the decoder for everything that
    // follows.
    if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
        return std::nullopt;
    const ElfLayout& L = ident[4] == 2 ? kElf64 : kElf32;
    const Decoder d { ident[5] == 2 };
    if (fileSize < L.headerSize)
        return std::nullopt;
    const std::uint64_t shoff = d.Get(ident + L.shoff, static_cast<int>(L.addrBytes));
    const std::uint64_t shentsize = d.Get(ident + L.shentsize, 2);
    std::uint64_t shnum = d.Get(ident + L.shnum, 2);
    std::uint64_t shstrndx = d.Get(ident + L.shstrndx, 2);
    // Entries may be larger than the layout needs, so the table is stepped through by shentsize,
    // not by secSize. Rejecting smaller ones also keeps the division by shentsize below from
    // dividing by zero.
    if (shoff == 0 || shentsize < L.secSize)
        return std::nullopt;
    // Entry 0 describes no real section. Its size and link fields carry the section count and the
    // name table's index when these do not fit the file header, so it is read before either value
    // is settled.
    SectionHeader first;
    if (!FitsFile(shoff, shentsize, fileSize) || !ReadSectionHeader(file.Get(), L, d, shoff, first))
        return std::nullopt;
    if (shnum == 0)
        shnum = first.size; // more sections than the header field holds
    if (shstrndx == 0xFFFF)
        shstrndx = first.link;
    // The division comes before the multiplication: once shnum is at most fileSize / shentsize,
    // the product cannot overflow. The last test keeps the name table's index inside the section
    // table.
    if (shnum == 0 || shnum > fileSize / shentsize || !FitsFile(shoff, shnum * shentsize, fileSize)
        || shstrndx >= shnum)
        return std::nullopt;
    SectionHeader names;
    if (!ReadSectionHeader(file.Get(), L, d, shoff + shstrndx * shentsize, names)
        || !FitsFile(names.offset, names.size, fileSize))
        return std::nullopt;
    std::string wanted(sectionName);
    // Room for the terminating zero, which is compared too. Without it, a section whose name
    // merely begins with the wanted one would match.
    std::vector<char> nameBuf(wanted.size() + 1);
    for (std::uint64_t i = 1; i < shnum; ++i) {
        SectionHeader s;
        if (!ReadSectionHeader(file.Get(), L, d, shoff + i * shentsize, s))
            return std::nullopt;
        // The first test keeps the subtraction from wrapping. A name that starts outside the
        // table, or has too little room left in it, cannot match and is skipped without giving up
        // the search.
        if (s.name >= names.size || names.size - s.name < nameBuf.size())
            continue;
        if (!ReadAt(file.Get(), names.offset + s.name, nameBuf.data(), nameBuf.size())
            || std::memcmp(nameBuf.data(), wanted.c_str(), nameBuf.size()) != 0)
            continue;
        constexpr std::uint32_t kNoBits = 8;
        // The first section with the right name decides: if it is unusable, the search ends
        // without trying a later one of the same name. A section of type 8 occupies no bytes in
        // the file, so there is nothing to read.
        if (s.type == kNoBits || s.size > kMaxSectionSize || !FitsFile(s.offset, s.size, fileSize))
            return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<size_t>(s.size));
        if (!bytes.empty() && !ReadAt(file.Get(), s.offset, bytes.data(), bytes.size()))
            return std::nullopt;
        // The byte order travels with the data: the reader decodes it with the file's.
        bytes.insert(bytes.begin(), ident[5]);
        // The result is one byte longer than the section, and an empty section gives a single
        // byte. Callers must skip that byte, as Load does.
        return bytes;
    }
    return std::nullopt;
}

// ---- the version block ----

bool TVersionBlock::Load(const std::string& fileName)
{
    *this = TVersionBlock {};
    auto section = ReadElfSection(fileName, kVersionSection);
    // The minimum is 1 byte for the order, 8 for the magic, 52 for the fixed words and 4 for the
    // translation count, 65 in all. Up to and including the count, the reads below therefore need
    // no further range check.
    if (!section || section->size() < 1 + sizeof kMagic + 4 * (kFixedWords + 1))
        return false;
    const Decoder d { (*section)[0] == 2 };
    const std::uint8_t* p = section->data() + 1;
    const std::uint8_t* end = section->data() + section->size();
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0)
        return false;
    p += sizeof kMagic;
    std::uint32_t w[kFixedWords];
    for (size_t i = 0; i < kFixedWords; ++i, p += 4)
        w[i] = static_cast<std::uint32_t>(d.Get(p, 4));
    // The words are assigned by position, so the order of the fields in TFixedFileInfo is part of
    // the stored format.
    fixed_ = TFixedFileInfo { w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10],
        w[11], w[12] };
    const std::uint64_t count = d.Get(p, 4);
    p += 4;
    // Dividing the remaining bytes avoids an overflow in count * 4; with 10 bytes left, a count of
    // 2 passes and 3 fails. After a failure loaded_ is still false, so Fixed and QueryString
    // return nothing.
    if (count > static_cast<std::uint64_t>(end - p) / 4)
        return false;
    for (std::uint64_t i = 0; i < count; ++i, p += 4)
        translations_.push_back(static_cast<std::uint32_t>(d.Get(p, 4)));
    // Then "name\0value\0" pairs up to an empty name; a pair cut short by the end is dropped.
    while (p < end && *p != 0) {
        const auto* nameEnd = static_cast<const std::uint8_t*>(std::memchr(p, 0, end - p));
        if (nameEnd == nullptr)
            break;
        // If the name's zero is the last byte, the search length is 0 and nothing is found, which
        // drops the pair.
        const auto* valueEnd
            = static_cast<const std::uint8_t*>(std::memchr(nameEnd + 1, 0, end - nameEnd - 1));
        if (valueEnd == nullptr)
            break;
        strings_.emplace_back(std::string(reinterpret_cast<const char*>(p), nameEnd - p),
            std::string(reinterpret_cast<const char*>(nameEnd + 1), valueEnd - nameEnd - 1));
        p = valueEnd + 1;
    }
    // The byte-order byte put in front by ReadElfSection is not counted.
    size_ = section->size() - 1;
    loaded_ = true;
    return true;
}

std::optional<TFixedFileInfo> TVersionBlock::Fixed() const
{
    return loaded_ ? std::optional(fixed_) : std::nullopt;
}

std::optional<std::string> TVersionBlock::QueryString(std::string_view subBlock) const
{
    if (!loaded_ || translations_.empty())
        return std::nullopt;
    if (!subBlock.empty() && subBlock[0] == '\\')
        subBlock.remove_prefix(1);
    // Only the first translation can be queried. Its low half comes first: 0x04E40409 gives
    // "StringFileInfo\040904e4\".
    const std::string prefix
        = "StringFileInfo\\" + Hex4(translations_[0]) + Hex4(translations_[0] >> 16) + "\\";
    // The length test demands at least one character of name after the prefix and keeps both
    // substr calls within range.
    if (subBlock.size() <= prefix.size()
        || !platform::SameText(subBlock.substr(0, prefix.size()), prefix))
        return std::nullopt;
    const std::string_view name = subBlock.substr(prefix.size());
    // The first match wins when a name is stored twice. A stored empty value is returned as an
    // empty string, unlike a missing name, which gives nothing.
    for (const auto& [key, value] : strings_)
        if (platform::SameText(key, name))
            return value;
    return std::nullopt;
}

// ---- version texts ----

std::int32_t VersionToInt(std::string_view text)
{
    std::uint32_t parts[4] = { 0, 0, 0, 0 };
    int stored = 0;
    std::uint32_t current = 0;
    for (size_t i = 0; i < text.size() && stored < 4; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            current = current * 10 + static_cast<std::uint32_t>(c - '0'); // only low bits matter
        // A number ends at a point, a comma or the end of the text, and other characters are
        // passed over. "1..2" gives 1, 0, 2, and "1.2b3" gives 1 and 23.
        if (c == '.' || c == ',' || i + 1 == text.size()) {
            parts[stored++] = current;
            current = 0;
        }
    }
    const std::uint32_t packed = ((parts[0] & 0xFF) << 24) | ((parts[1] & 0xFF) << 16)
        | ((parts[2] & 0x3F) << 10) | (parts[3] & 0x3FF);
    return static_cast<std::int32_t>(packed);
}

double VersionToFloat(std::string_view text)
{
    if (text.empty())
        return 0;
    if (auto v = StrictNumber(text, '.'))
        return *v;
    const char separator = platform::RegionalDecimalSeparator();
    std::string s(text);
    // The first comma is turned into a point so that it can serve as the decimal one: "1, 2, 3, 4"
    // becomes "1. 2, 3, 4" and, after the removals, 1.234.
    const size_t comma = s.find(',');
    if (comma != std::string::npos)
        s[comma] = '.';
    const size_t point = s.find('.');
    if (point != std::string::npos) {
        s[point] = separator;
        if (point + 1 == s.size())
            s += '0';
    }
    // The character now standing at the first point's position is kept, whatever it is:
    // removals before that position shift the text under it.
    size_t i = 0;
    // The index stays put after an erase because the next character has moved into that place.
    // Without a point in the text, point is npos and nothing is exempt: "12 beta" gives 12.
    while (i < s.size()) {
        const char c = s[i];
        if ((c == ' ' || c == ',' || c == '.' || IsAsciiLetter(c)) && i != point)
            s.erase(i, 1);
        else
            ++i;
    }
    return StrictNumber(s, separator).value_or(0);
}

// ---- TVersionInfo ----

TCustomversion_Info::TCustomversion_Info()
{
    GetProcessInfos();
}

TCustomversion_Info::~TCustomversion_Info() = default;

TVersionInfo::TVersionInfo()
{
    // The base constructor has already loaded the running program. ClearInfos leaves the file name
    // alone, so without this line the first getter would load the program's data again.
    FFileName.clear();
    ClearInfos();
}

void TCustomversion_Info::SetFileName(const std::string& value)
{
    VInfoLoaded = false;
    FFileName = value;
    // Needed before the load, which returns early for a file without version data and would leave
    // the previous file's values in place.
    ClearInfos();
    LoadVersionInfo();
}

void TCustomversion_Info::GetProcessInfos()
{
    SetFileName(platform::ExecutablePath());
}

// Resets the cached values but not FFileName. A new cached field must be added here too, or it
// keeps its value when the file changes.
void TCustomversion_Info::ClearInfos() const
{
    FFileSize = 0;
    FComments.clear();
    FCompanyName.clear();
    FFileDescription.clear();
    FFileDate = 0;
    FFileFlags = FFileFlagsMask = 0;
    FFileMajorVersion = FFileMinorVersion = 0;
    FFileOS = FFileType = FFileSubtype = 0;
    FFileVersion.clear();
    FFileVersionFloat = 0;
    FInternalName.clear();
    FLanguageCount = 0;
    FLanguageName.clear();
    FLegalCopyright.clear();
    FLegalTrademark.clear();
    FOriginalFilename.clear();
    FProductMajorVersion = FProductMinorVersion = 0;
    FProductName.clear();
    FProductVersion.clear();
    FProductVersionFloat = 0;
    FTranslationValue = 0;
    Data = TVersionBlock {};
    VISize = 0;
    BaseStr.clear();
    VInfoLoaded = false;
}

void TCustomversion_Info::EnsureLoaded() const
{
    // A file without usable version data never sets the flag, so it is opened again at each getter
    // call. No lock is taken, although the load writes to the object.
    if (!VInfoLoaded)
        LoadVersionInfo();
}

void TCustomversion_Info::LoadVersionInfo() const
{
    VInfoLoaded = false;
    struct stat st;
    // Done ahead of the version data, so the size is known even for a regular file that has none.
    if (!FFileName.empty() && ::stat(FFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        FFileSize = st.st_size;
    if (FFileName.empty() || !Data.Load(FFileName)) {
        VISize = 0;
        return;
    }
    VISize = static_cast<int>(Data.Size());
    const auto& translations = Data.Translations();
    // Without a translation there is no path to the strings. The load ends here with VISize set,
    // but the fixed values stay unread and VInfoLoaded stays false.
    if (translations.empty())
        return;
    FTranslationValue = translations[0];
    FLanguageCount = static_cast<int>(translations.size());
    FLanguageName = LanguageDisplayName(FTranslationValue & 0xFFFF);
    // Must be built the same way as the prefix in QueryString, or no string would be found.
    BaseStr = "StringFileInfo\\" + Hex4(FTranslationValue) + Hex4(FTranslationValue >> 16) + "\\";
    const auto fixed = Data.Fixed();
    if (!fixed)
        return;
    FFileMajorVersion = fixed->dwFileVersionMS;
    FFileMinorVersion = fixed->dwFileVersionLS;
    FProductMajorVersion = fixed->dwProductVersionMS;
    FProductMinorVersion = fixed->dwProductVersionLS;
    FFileFlagsMask = fixed->dwFileFlagsMask;
    FFileFlags = fixed->dwFileFlags;
    FFileOS = fixed->dwFileOS;
    FFileType = fixed->dwFileType;
    FFileSubtype = fixed->dwFileSubtype;
    FFileDate = static_cast<double>(
        ((fixed->dwFileDateLS & 0xFFFF) << 16) | (fixed->dwFileDateMS & 0xFFFF));
    const auto value = [&](const char* key) {
        auto v = Data.QueryString(BaseStr + key);
        return v && !v->empty() ? *v : std::string();
    };
    FComments = value("Comments");
    FCompanyName = value("CompanyName");
    FFileDescription = value("FileDescription");
    FFileVersion = value("FileVersion");
    FInternalName = value("InternalName");
    FLegalCopyright = value("LegalCopyright");
    // The stored key is plural, unlike the field and its getter.
    FLegalTrademark = value("LegalTrademarks");
    FOriginalFilename = value("OriginalFilename");
    FProductName = value("ProductName");
    FProductVersion = value("ProductVersion");
    // VersionToFloat does not remove brackets, so "(1.2.3)" would read as 0; stripped to "1.2.3"
    // it gives 1.23. This has to happen before the two conversions below.
    for (std::string* v : { &FFileVersion, &FProductVersion }) {
        *v = platform::ReplaceAll(*v, "(", "");
        *v = platform::ReplaceAll(*v, ")", "");
    }
    FFileVersionFloat = VersionToFloat(FFileVersion);
    FProductVersionFloat = VersionToFloat(FProductVersion);
    VInfoLoaded = true;
}

std::string TCustomversion_Info::GetInfoVersionSubKey(std::string_view subKey) const
{
    // The load must come first because it fills BaseStr. The value is returned as stored, so
    // "FileVersion" asked for here keeps the brackets that FileVersion() lacks.
    EnsureLoaded();
    if (subKey.empty())
        return {};
    return Data.QueryString(BaseStr + std::string(subKey)).value_or(std::string());
}

// The field argument may be any expression over the members; it is evaluated after the load, which
// is how FileVersionInt computes its value on each call.
#define ALBARIX_VERSION_GETTER(type, name, field)                                                  \
    type TCustomversion_Info::name() const                                                         \
    {                                                                                              \
        EnsureLoaded();                                                                            \
        return field;                                                                              \
    }
ALBARIX_VERSION_GETTER(std::string, Comments, FComments)
ALBARIX_VERSION_GETTER(std::string, CompanyName, FCompanyName)
ALBARIX_VERSION_GETTER(std::string, FileDescription, FFileDescription)
ALBARIX_VERSION_GETTER(double, FileDate, FFileDate)
ALBARIX_VERSION_GETTER(std::uint32_t, FileFlags, FFileFlags)
ALBARIX_VERSION_GETTER(std::uint32_t, FileFlagsMask, FFileFlagsMask)
ALBARIX_VERSION_GETTER(std::uint32_t, FileMajorVersion, FFileMajorVersion)
ALBARIX_VERSION_GETTER(std::uint32_t, FileMinorVersion, FFileMinorVersion)
ALBARIX_VERSION_GETTER(std::uint32_t, FileOS, FFileOS)
ALBARIX_VERSION_GETTER(std::uint32_t, FileType, FFileType)
ALBARIX_VERSION_GETTER(std::uint32_t, FileSubtype, FFileSubtype)
ALBARIX_VERSION_GETTER(std::string, FileVersion, FFileVersion)
ALBARIX_VERSION_GETTER(std::int64_t, FileSize, FFileSize)
ALBARIX_VERSION_GETTER(double, FileVersionFloat, FFileVersionFloat)
ALBARIX_VERSION_GETTER(std::int32_t, FileVersionInt, VersionToInt(FFileVersion))
ALBARIX_VERSION_GETTER(std::string, InternalName, FInternalName)
ALBARIX_VERSION_GETTER(int, LanguageCount, FLanguageCount)
ALBARIX_VERSION_GETTER(std::string, LanguageName, FLanguageName)
ALBARIX_VERSION_GETTER(std::string, LegalCopyright, FLegalCopyright)
ALBARIX_VERSION_GETTER(std::string, LegalTrademark, FLegalTrademark)
ALBARIX_VERSION_GETTER(std::string, OriginalFilename, FOriginalFilename)
ALBARIX_VERSION_GETTER(std::uint32_t, ProductMajorVersion, FProductMajorVersion)
ALBARIX_VERSION_GETTER(std::uint32_t, ProductMinorVersion, FProductMinorVersion)
ALBARIX_VERSION_GETTER(std::string, ProductName, FProductName)
ALBARIX_VERSION_GETTER(std::string, ProductVersion, FProductVersion)
ALBARIX_VERSION_GETTER(double, ProductVersionFloat, FProductVersionFloat)
ALBARIX_VERSION_GETTER(std::uint32_t, TranslationValue, FTranslationValue)
#undef ALBARIX_VERSION_GETTER
