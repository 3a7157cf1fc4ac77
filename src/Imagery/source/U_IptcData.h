// IPTC datasets (record 2) of a picture, as Photoshop keeps them in its APP13 segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTeskMetaData;

// The identifier of the Photoshop APP13 segment: "Photoshop 3.0" and a NUL.
inline constexpr std::string_view kIptcJpegIdentifier { "Photoshop 3.0\0", 14 };

struct TIptcSegment {
    std::uint8_t IptcType = 0; // the record-2 dataset number
    std::string Value; // the dataset's bytes

    void AssignTo(TIptcSegment& target) const { target = *this; }
};

class TIptcList {
public:
    TIptcSegment& Add();
    // The last segment with this dataset number, or null.
    TIptcSegment* GetSegmentByType(std::uint8_t type);
    const TIptcSegment* GetSegmentByType(std::uint8_t type) const;
    std::string GetTypeValue(std::uint8_t type) const;
    // Replaces the value of the last segment of the type, or adds one.
    void SetTypeValue(std::uint8_t type, std::string_view value);
    void Clear() { segments_.clear(); }
    std::size_t Count() const { return segments_.size(); }
    TIptcSegment& operator[](std::size_t index) { return segments_[index]; }
    const TIptcSegment& operator[](std::size_t index) const { return segments_[index]; }
    auto begin() const { return segments_.begin(); }
    auto end() const { return segments_.end(); }

private:
    std::vector<TIptcSegment> segments_;
};

class TIptcData {
public:
    explicit TIptcData(TTeskMetaData* owner)
        : FOwner(owner)
    {
    }

    void Clear() { FIptcSegments.Clear(); }
    void Assign(const TIptcData& source) { FIptcSegments = source.FIptcSegments; }
    bool HasIptc() const { return FIptcSegments.Count() > 0; }
    TIptcList& IptcSegments() { return FIptcSegments; }
    const TIptcList& IptcSegments() const { return FIptcSegments; }

    // Reads the datasets of a JPEG file's Photoshop segment; false (and nothing kept) when it
    // has none or the segment is malformed.
    bool ReadIPTC(const std::string& fileName);
    bool ReadIptcFromJpeg(std::string_view jpeg);
    // Puts the datasets into the JPEG, replacing a Photoshop segment it already has. True at
    // once when there are none; a block too large for one segment is left out (logged).
    bool AddJpegITPC(std::string& jpeg);
    bool InsertIptcSegment(std::string& jpeg);

#define IPTC_PROPERTY(Name, Dataset)                                                               \
    std::string Name() const                                                                       \
    {                                                                                              \
        return FIptcSegments.GetTypeValue(Dataset);                                                \
    }                                                                                              \
    void Set##Name(std::string_view value)                                                         \
    {                                                                                              \
        FIptcSegments.SetTypeValue(Dataset, value);                                                \
    }
    IPTC_PROPERTY(Title, 5)
    IPTC_PROPERTY(Urgency, 10)
    IPTC_PROPERTY(Keywords, 25)
    IPTC_PROPERTY(Instructions, 40)
    IPTC_PROPERTY(Creator, 80)
    IPTC_PROPERTY(CreatorTitle, 85)
    IPTC_PROPERTY(City, 90)
    IPTC_PROPERTY(State, 95)
    IPTC_PROPERTY(CountryCode, 100)
    IPTC_PROPERTY(Country, 101)
    IPTC_PROPERTY(TransmissionReference, 103)
    IPTC_PROPERTY(Headline, 105)
    IPTC_PROPERTY(Credit, 110)
    IPTC_PROPERTY(Source, 115)
    IPTC_PROPERTY(Copyright, 116)
    IPTC_PROPERTY(Description, 120)
    IPTC_PROPERTY(DescriptionWriter, 122)
#undef IPTC_PROPERTY

private:
    TTeskMetaData* FOwner;
    TIptcList FIptcSegments;
};
