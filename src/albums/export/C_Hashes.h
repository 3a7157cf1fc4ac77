// The program's own hash component: SHA-1 digests for the visitor password file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

enum THashId { HID_NONE, HID_HAVAL, HID_SHA1, HID_RIPEMD };

// Raised by Update and Final of a hash whose Init has not run since its last Burn.
class EHashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The base of the hash algorithms: construction runs Init, destruction runs Burn.
class Thash {
public:
    virtual ~Thash() = default;

    virtual void Init() = 0;
    // Zeroes all state; the hash is then not initialised.
    virtual void Burn() = 0;
    // Throws EHashError "... : not initialized" unless Init ran since the last Burn.
    virtual void Update(const void* buffer, std::size_t size) = 0;
    // Pads, writes HashSize / 8 bytes of digest and burns; throws like Update.
    virtual void Final(void* digest) = 0;

    void UpdateStr(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // Init, update, then the digest in upper-case hexadecimal.
    std::string ComputeHash(std::string_view bytes);
    std::string ComputeHash(const void* buffer, std::size_t size);
    // The computed digest equals `hash` ignoring letter case; a hash starting with "$" is
    // compared with "$" + the digest.
    bool IsCorrectHash(std::string_view bytes, std::string_view hash);
    bool IsCorrectHash(const void* buffer, std::size_t size, std::string_view hash);

    // Runs Final and answers two upper-case hexadecimal digits per digest byte.
    std::string GetDigestString();
    std::string DigestString() { return GetDigestString(); }

    int HashSize() const { return fHashSize; }
    THashId HashID() const { return fHashID; }
    bool Initialized() const { return fInitialized; }

protected:
    THashId fHashID = HID_NONE;
    bool fInitialized = false;
    int fHashSize = 0; // digest size in bits
};

// SHA-1 (FIPS 180-1).
class THash_sha1 : public Thash {
public:
    THash_sha1();
    ~THash_sha1() override;

    void Init() override;
    void Burn() override;
    void Update(const void* buffer, std::size_t size) override;
    void Final(void* digest) override;

    // Init, UpdateStr, then the digest in Base64 without padding (27 characters).
    std::string ComputeHashb64(std::string_view bytes);
    // Runs Final and answers the RFC 4648 Base64 text of the digest, no "=" added.
    std::string GetDigestBase64();

private:
    void Compress();
    void AddLength(std::uint32_t bytes);

    std::uint32_t LenHi = 0, LenLo = 0; // message length in bits
    std::uint32_t Index = 0; // bytes waiting in HashBuffer
    std::uint32_t CurrentHash[5] = {};
    std::uint8_t HashBuffer[64] = {};
};
