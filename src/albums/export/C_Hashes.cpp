/*
 * Turns bytes into SHA-1 digests and writes them as hexadecimal or Base64 text. Init sets the five
 * starting words, Update gathers input into 64-byte blocks, Compress folds each full block into
 * CurrentHash, and Final pads the rest, writes the digest and burns the state. The text helpers
 * reach the algorithm through Init, Update and Final, so a digest can be taken once per Init. The
 * comparison helpers compute a fresh digest and match it against a stored text.
 */
#include "C_Hashes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// n has to lie between 1 and 31, because shifting a 32-bit value by 32 is undefined. The callers
// here pass 1, 5 and 30.
std::uint32_t Rol(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

} // namespace

// Final leaves the hash burnt, so a second call without a new Init throws instead of repeating the
// text.
std::string Thash::GetDigestString()
{
    std::vector<std::uint8_t> digest(static_cast<std::size_t>(fHashSize / 8));
    Final(digest.data());
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : digest) {
        // The high half of the byte comes first: 0xA9 gives index 10, "A", then index 9, "9".
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    // The digest does not stay in memory.
    std::memset(digest.data(), 255, digest.size());
    return out;
}

std::string Thash::ComputeHash(const void* buffer, std::size_t size)
{
    // Starting with Init drops whatever an earlier unfinished Update left behind.
    Init();
    Update(buffer, size);
    return GetDigestString();
}

std::string Thash::ComputeHash(std::string_view bytes)
{
    return ComputeHash(bytes.data(), bytes.size());
}

bool Thash::IsCorrectHash(const void* buffer, std::size_t size, std::string_view hash)
{
    std::string computed = ComputeHash(buffer, size);
    if (!hash.empty() && hash.front() == '$')
        computed.insert(computed.begin(), '$');
    // Equal lengths keep the loop below inside both texts. An empty `hash` ends here with false,
    // since a SHA-1 text has 40 characters, or 41 with the "$".
    if (computed.size() != hash.size())
        return false;
    for (std::size_t i = 0; i < hash.size(); ++i) {
        char a = computed[i], b = hash[i];
        // Only ASCII letters are folded, by their distance of 32 ('a' is 97, 'A' is 65), so the
        // result does not depend on the locale.
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

bool Thash::IsCorrectHash(std::string_view bytes, std::string_view hash)
{
    return IsCorrectHash(bytes.data(), bytes.size(), hash);
}

THash_sha1::THash_sha1()
{
    fHashSize = 160;
    fHashID = HID_SHA1;
    Init();
}

THash_sha1::~THash_sha1()
{
    // Burn has to be called here: in the base destructor the override of this class can no longer
    // be reached.
    Burn();
}

void THash_sha1::Init()
{
    // Clears buffered bytes and the length of an unfinished message, which would otherwise run
    // into the new one.
    Burn();
    CurrentHash[0] = 0x67452301;
    CurrentHash[1] = 0xEFCDAB89;
    CurrentHash[2] = 0x98BADCFE;
    CurrentHash[3] = 0x10325476;
    CurrentHash[4] = 0xC3D2E1F0;
    fInitialized = true;
}

void THash_sha1::Burn()
{
    LenHi = LenLo = Index = 0;
    std::memset(CurrentHash, 0, sizeof CurrentHash);
    std::memset(HashBuffer, 0, sizeof HashBuffer);
    fInitialized = false;
}

void THash_sha1::AddLength(std::uint32_t bytes)
{
    // The sum is made in 64 bits so that the carry reaches LenHi: LenLo 0xFFFFFFF8 plus one byte
    // (8 bits) gives LenLo 0 and LenHi one higher.
    const std::uint64_t bits
        = (static_cast<std::uint64_t>(LenHi) << 32 | LenLo) + static_cast<std::uint64_t>(bytes) * 8;
    LenHi = static_cast<std::uint32_t>(bits >> 32);
    LenLo = static_cast<std::uint32_t>(bits);
}

// Expects a full 64-byte block in HashBuffer, read as sixteen big-endian words, and leaves the
// buffer zeroed and Index at 0 for the next block.
void THash_sha1::Compress()
{
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = static_cast<std::uint32_t>(HashBuffer[4 * i]) << 24
            | static_cast<std::uint32_t>(HashBuffer[4 * i + 1]) << 16
            | static_cast<std::uint32_t>(HashBuffer[4 * i + 2]) << 8 | HashBuffer[4 * i + 3];
    // The sixteen words are stretched to eighty, each new one mixed from four earlier ones, so the
    // order of this loop matters.
    for (int i = 16; i < 80; ++i)
        w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2], d = CurrentHash[3],
                  e = CurrentHash[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        // t needs the old values of all five words, so it is computed before they move along by
        // one place.
        const std::uint32_t t = Rol(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rol(b, 30);
        b = a;
        a = t;
    }
    CurrentHash[0] += a;
    CurrentHash[1] += b;
    CurrentHash[2] += c;
    CurrentHash[3] += d;
    CurrentHash[4] += e;
    std::memset(w, 0, sizeof w);
    // Final relies on these zeros: it writes 0x80 and the length and takes the bytes between them
    // to be zero already.
    std::memset(HashBuffer, 0, sizeof HashBuffer);
    Index = 0;
}

void THash_sha1::Update(const void* buffer, std::size_t size)
{
    if (!fInitialized)
        throw EHashError("Sha1 : not initialized");
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (size > 0) {
        // Index is below 64 here, so n is at least 1 and the loop advances. With Index 60 and 10
        // bytes to add, 4 complete the block and 6 start the next.
        const std::size_t n = std::min<std::size_t>(size, 64 - Index);
        std::memcpy(HashBuffer + Index, p, n);
        Index += static_cast<std::uint32_t>(n);
        AddLength(static_cast<std::uint32_t>(n));
        p += n;
        size -= n;
        if (Index == 64)
            Compress();
    }
}

void THash_sha1::Final(void* digest)
{
    if (!fInitialized)
        throw EHashError("Sha1 : not initialized");
    // There is room for this byte, because Update compresses a block as soon as it is full.
    HashBuffer[Index++] = 0x80;
    // The length needs bytes 56 to 63. A tail of 55 bytes makes Index 56 and fits in one block; a
    // tail of 56 makes it 57, so this block is closed and the length goes into another.
    if (Index > 56) {
        std::memset(HashBuffer + Index, 0, 64 - Index);
        Compress();
    }
    for (int i = 0; i < 4; ++i) {
        HashBuffer[56 + i] = static_cast<std::uint8_t>(LenHi >> (24 - 8 * i));
        HashBuffer[60 + i] = static_cast<std::uint8_t>(LenLo >> (24 - 8 * i));
    }
    Compress();
    auto* out = static_cast<std::uint8_t*>(digest);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<std::uint8_t>(CurrentHash[i] >> (24 - 8 * j));
    Burn();
}

std::string THash_sha1::GetDigestBase64()
{
    std::vector<std::uint8_t> digest(static_cast<std::size_t>(fHashSize / 8));
    Final(digest.data());
    static const char kAlphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // The 20 bytes of a SHA-1 digest make six groups of three, or 24 characters, and leave two
    // bytes, which give three more.
    for (; i + 3 <= digest.size(); i += 3) {
        const std::uint32_t v = digest[i] << 16 | digest[i + 1] << 8 | digest[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = digest.size() - i;
    if (rest == 2) {
        const std::uint32_t v = digest[i] << 16 | digest[i + 1] << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
    } else if (rest == 1) {
        const std::uint32_t v = digest[i] << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
    }
    std::memset(digest.data(), 255, digest.size());
    return out;
}

std::string THash_sha1::ComputeHashb64(std::string_view bytes)
{
    Init();
    UpdateStr(bytes);
    return GetDigestBase64();
}
