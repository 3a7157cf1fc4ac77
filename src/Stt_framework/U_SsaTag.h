// SubStation Alpha override blocks in subtitle texts: "{" override codes "}", each code a
// backslash and its name and value ("{\b1\fs20\pos(10,20)}"). The notation has no closing
// blocks: a block holds the rest of the text. Codes it does not know end the reading of the block.
#pragma once

#include "U_SrtTagParser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TSsaTag final : public TSrtTag {
public:
    static constexpr const char* kClassName = "TSsaTag";
    const char* ClassName() const override { return kClassName; }
    bool MatchTag(const std::string& Text, int b, int m) override;
    std::unique_ptr<TSrtTag> Clone() const override;
    using TSrtTag::parse;
    // Also reads "{/...}": the codes after the slash, the slash counted in the size.
    bool parse(const std::string& Text, int i, int m) override;
    int Size() const override { return FSize; }
    void Transform(TDrawContext& context) override;

    // Each flag says whether the block sets the value after it.
    std::int32_t FSize = 2;
    bool Align = false;
    std::int32_t AlignValue = 0; // legacy SSA alignment
    bool Bold = false, BoldValue = false;
    bool Italic = false, ItalicValue = false;
    bool PosX = false;
    std::int32_t PosXValue = 0;
    bool PosY = false;
    std::int32_t PosYValue = 0;
    bool Rotation = false;
    std::int32_t RotationValue = 0;
    bool ScaleX = false;
    std::int32_t ScaleXValue = 0;
    bool ScaleY = false;
    std::int32_t ScaleYValue = 0;
    bool Spacing = false;
    std::int32_t SpacingValue = 0;
    bool Strikeout = false, StrikeoutValue = false;
    bool Underline = false, UnderlineValue = false;
    bool FontName = false;
    std::string FontNameValue;
    bool FontSize = false;
    std::int32_t FontSizeValue = 0;

private:
    void ReadCode(std::string_view code, bool& stop);
};

// A number of an override code: from the right, digits and "-" are kept, the first "," or "."
// met is the decimal separator, every other character is dropped; Default when the rest is no
// number.
double SsaStrToFloat(std::string_view Text, double Default);

// Registers the override block's prototype with SrtTagFactory (after the HTML-like tags).
void SsaTagInit();
