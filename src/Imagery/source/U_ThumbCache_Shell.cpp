// The desktop's thumbnails: the freedesktop thumbnail cache that file managers fill. A
// thumbnail there is a PNG named by the MD5 of the file's URI; its Thumb::URI and
// Thumb::MTime text chunks say which file, at which modification time, it shows. One that
// does not match the file as it is now is stale and not used. Nothing here writes the cache.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "File.h"
#include "PictureCodecs.h"
#include "U_Bitmap32.h"
#include "U_ThumbCache.h"
#include "XdgFolders.h"

namespace thumbs {
namespace {

// A desktop thumbnail is at most 1024 pixels square; a larger file is not one.
constexpr std::size_t kMaxThumbnailFileBytes = 16u << 20;

// ---- MD5 (RFC 1321) ----

constexpr std::array<std::uint32_t, 64> kSines = { 0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
    0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
    0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
    0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
    0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391 };
constexpr std::array<int, 16> kShifts
    = { 7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21 };

std::uint32_t RotateLeft(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void Md5Block(std::array<std::uint32_t, 4>& state, const unsigned char* block)
{
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8
            | std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f = 0;
        int g = 0;
        switch (i / 16) {
        case 0:
            f = (b & c) | (~b & d), g = i;
            break;
        case 1:
            f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d, g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d), g = (7 * i) % 16;
            break;
        }
        const std::uint32_t next
            = b + RotateLeft(a + f + kSines[i] + m[g], kShifts[i / 16 * 4 + i % 4]);
        a = d, d = c, c = b, b = next;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
}

// ---- PNG text chunks ----

std::uint32_t BigEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The value of the uncompressed text chunk (tEXt, or iTXt without compression) named `key`;
// false when the file has none. Every length is checked against the bytes there.
bool PngText(std::string_view png, std::string_view key, std::string& value)
{
    const auto* p = reinterpret_cast<const unsigned char*>(png.data());
    std::size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const std::uint32_t length = BigEndian32(p + pos);
        if (length > png.size() - pos - 12)
            return false;
        const std::string_view type = png.substr(pos + 4, 4);
        const std::string_view data = png.substr(pos + 8, length);
        if (type == "IEND")
            return false;
        const std::size_t nul = data.find('\0');
        if (nul != std::string_view::npos && data.substr(0, nul) == key) {
            if (type == "tEXt") {
                value = data.substr(nul + 1);
                return true;
            }
            // iTXt: key, 0, compression flag, method, language, 0, translated key, 0, text.
            if (type == "iTXt" && nul + 2 < data.size() && data[nul + 1] == 0) {
                const std::size_t lang = data.find('\0', nul + 3);
                const std::size_t translated
                    = lang == std::string_view::npos ? lang : data.find('\0', lang + 1);
                if (translated != std::string_view::npos) {
                    value = data.substr(translated + 1);
                    return true;
                }
            }
        }
        pos += 12 + std::size_t { length };
    }
    return false;
}

class TFreedesktopProvider : public TShellThumbProvider {
public:
    bool Extract(TBitmap32& bitmap, const std::string& filename) const override
    {
        struct stat st { };
        const std::string uri = FileUri(filename);
        const std::string cache = platform::CacheFolder();
        if (uri.empty() || cache.empty() || ::stat(filename.c_str(), &st) != 0)
            return false;
        const std::string name = Md5Hex(uri) + ".png";
        for (const char* size : { "normal", "large" })
            if (TryThumbnail(
                    cache + "/thumbnails/" + size + "/" + name, uri, st.st_mtim.tv_sec, bitmap))
                return true;
        return false;
    }

private:
    static bool TryThumbnail(
        const std::string& thumbnail, const std::string& uri, std::int64_t mtime, TBitmap32& bitmap)
    {
        std::string png;
        if (!platform::ReadRegularFile(thumbnail, png, kMaxThumbnailFileBytes))
            return false;
        std::string thumbUri, thumbTime;
        if (!PngText(png, "Thumb::URI", thumbUri) || thumbUri != uri
            || !PngText(png, "Thumb::MTime", thumbTime) || thumbTime != std::to_string(mtime))
            return false;
        TBitmap32 decoded;
        std::string error;
        if (!codec::DecodePng(png, decoded, error))
            return false;
        return bitmap.Assign(decoded);
    }
};

class TNullProvider : public TShellThumbProvider {
public:
    bool Extract(TBitmap32&, const std::string&) const override { return false; }
};

// Characters a file URI's path keeps as they are; every other byte is escaped.
bool KeptInUri(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::strchr("!$&'()*+,-./:=@_~", c) != nullptr;
}

} // namespace

std::unique_ptr<TShellThumbProvider> FreedesktopThumbProvider()
{
    return std::make_unique<TFreedesktopProvider>();
}

std::unique_ptr<TShellThumbProvider> NullThumbProvider()
{
    return std::make_unique<TNullProvider>();
}

std::string FileUri(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return {};
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c != 0 && KeptInUri(c)) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::string Md5Hex(std::string_view bytes)
{
    std::array<std::uint32_t, 4> state = { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 };
    std::string tail(bytes.substr(bytes.size() / 64 * 64));
    for (std::size_t i = 0; i + 64 <= bytes.size(); i += 64)
        Md5Block(state, reinterpret_cast<const unsigned char*>(bytes.data() + i));
    // Padding: 0x80, zeros to 56 bytes modulo 64, then the length in bits (little-endian).
    tail += '\x80';
    while (tail.size() % 64 != 56)
        tail += '\0';
    const std::uint64_t bits = std::uint64_t { bytes.size() } * 8;
    for (int i = 0; i < 8; ++i)
        tail += static_cast<char>((bits >> (8 * i)) & 0xFF);
    for (std::size_t i = 0; i < tail.size(); i += 64)
        Md5Block(state, reinterpret_cast<const unsigned char*>(tail.data() + i));
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::uint32_t word : state)
        for (int i = 0; i < 4; ++i) {
            const unsigned byte = (word >> (8 * i)) & 0xFF;
            hex += kHex[byte >> 4];
            hex += kHex[byte & 15];
        }
    return hex;
}

} // namespace thumbs
