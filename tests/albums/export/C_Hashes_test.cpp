// SHA-1 against the FIPS 180 vectors, the Base64 digest and the "not initialized" errors.
#include <gtest/gtest.h>

#include "C_Hashes.h"

TEST(Sha1, Fips180Vectors)
{
    // The lengths matter: 56 bytes leave no room for the padding and length field in the first
    // 64-byte block, and a million bytes fill exactly 15625 blocks.
    struct Case {
        std::string message;
        const char* hex;
    };
    const Case cases[] = {
        { "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D" },
        { "", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "84983E441C3BD26EBAAE4AA1F95129E5E54670F1" },
        { std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F" },
    };
    // One object serves all cases, so ComputeHash must not carry state over from the previous
    // message.
    THash_sha1 hash;
    // The size is in bits; the digest buffer holds 20 bytes.
    EXPECT_EQ(hash.HashSize(), 160);
    EXPECT_EQ(hash.HashID(), HID_SHA1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 20));
        EXPECT_EQ(hash.ComputeHash(c.message), c.hex);
        // Fed in uneven pieces across block boundaries.
        hash.Init();
        // Seven does not divide 64, so pieces straddle block ends. For the empty message the loop
        // never runs and the digest follows straight from Init.
        for (std::size_t i = 0; i < c.message.size(); i += 7)
            hash.UpdateStr(std::string_view(c.message).substr(i, 7));
        EXPECT_EQ(hash.GetDigestString(), c.hex);
    }
}

TEST(Sha1, Base64DigestAndComparison)
{
    THash_sha1 hash;
    // The 27 characters without padding; the ".htpasswd" line adds the "=".
    EXPECT_EQ(hash.ComputeHashb64("abc"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0");
    EXPECT_EQ(hash.ComputeHashb64(""), "2jmj7l5rSw0yVb/vlWAYkK/YBwk");
    EXPECT_TRUE(hash.IsCorrectHash("abc", "a9993e364706816aba3e25717850c26c9cd0d89d"));
    // Letter case and a leading "$" are ignored, but a shortened digest is not accepted as a
    // match.
    EXPECT_TRUE(hash.IsCorrectHash("abc", "$A9993E364706816ABA3E25717850C26C9CD0D89D"));
    EXPECT_FALSE(hash.IsCorrectHash("abd", "A9993E364706816ABA3E25717850C26C9CD0D89D"));
    EXPECT_FALSE(hash.IsCorrectHash("abc", "A9993E36"));
}

TEST(Sha1, UseAfterFinalIsRefused)
{
    THash_sha1 hash;
    EXPECT_TRUE(hash.Initialized());
    std::uint8_t digest[20];
    hash.Final(digest);
    EXPECT_FALSE(hash.Initialized());
    // The unary plus turns each lambda into a plain function pointer, giving both the one type the
    // list needs.
    for (auto step : { +[](THash_sha1& h) { h.UpdateStr("x"); },
             +[](THash_sha1& h) {
                 std::uint8_t d[20];
                 h.Final(d);
             } }) {
        try {
            step(hash);
            ADD_FAILURE() << "no error";
        } catch (const EHashError& e) {
            EXPECT_STREQ(e.what(), "Sha1 : not initialized");
        }
    }
    // Init makes a finished object usable again.
    hash.Init();
    EXPECT_NO_THROW(hash.UpdateStr("x"));
}
