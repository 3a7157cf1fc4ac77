// The ICC colour profile of a picture, kept byte for byte as the JPEG's APP2 segments hold it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TTeskMetaData;

// "ICC_PROFILE" and a NUL open every profile chunk; then the chunk number and the chunk count.
inline constexpr std::string_view kIccJpegIdentifier { "ICC_PROFILE\0", 12 };
// Profile bytes one APP2 chunk carries at most.
constexpr std::size_t kIccMaxChunkData = 65533 - 14;

class TIccProfile {
public:
    explicit TIccProfile(TTeskMetaData* owner)
        : FOwner(owner)
    {
    }

    void Clear() { FIccData.clear(); }
    void Assign(const TIccProfile& source) { FIccData = source.FIccData; }
    bool HasIcc() const { return !FIccData.empty(); }
    const std::string& IccData() const { return FIccData; }
    void SetIccData(std::string_view data) { FIccData = data; }

    // Reads the profile of a JPEG file, joining its numbered chunks. False (and nothing kept)
    // when there is none or the chunks are incomplete or inconsistent.
    bool ReadIcc(const std::string& fileName);
    bool ReadIccFromJpeg(std::string_view jpeg);
    // Puts the profile into the JPEG, in as many chunks as it needs, replacing the profile the
    // JPEG already has. True at once when there is no profile.
    bool AddJpegICC(std::string& jpeg);
    bool InsertIccSegment(std::string& jpeg);

private:
    TTeskMetaData* FOwner;
    std::string FIccData;
};
