// The HTML-like tag kinds of subtitle texts: line break, the four style tags and their "!"
// forms that clear the style again, and the font tag with its size, face and colour. Names match
// in either case; the opening character may be "<" or "{" except for the font tag's "<".
#pragma once

#include "U_SrtTagParser.h"
#include "U_TypeSetting.h"

#include <cstdint>
#include <memory>
#include <string>

namespace stt {

// Clone and ClassName of a tag kind without fields of its own.
template <class Self> class TagOf : public TSrtTag {
public:
    const char* ClassName() const override { return Self::kClassName; }
    std::unique_ptr<TSrtTag> Clone() const override { return std::make_unique<Self>(); }
};

// A tag named `name` ("i", "!i", "br") followed by ">"; its size is the name, the two brackets
// and, when closing, the slash.
template <class Self> class NamedTag : public TagOf<Self> {
public:
    bool MatchTag(const std::string& Text, int b, int m) override;
    int Size() const override;
};

// A style tag that sets (Clears false) or clears (Clears true) one font style bit.
template <class Self, std::uint8_t StyleBit, bool Clears> class StyleTag : public NamedTag<Self> {
public:
    void Transform(TDrawContext& context) override;
};

} // namespace stt

// "<br>" / "</br>": a new line.
class TSrtBRTag final : public stt::NamedTag<TSrtBRTag> {
public:
    static constexpr const char* kClassName = "TSrtBRTag";
    static constexpr const char* kName = "br";
    int CountLines() const override;
    void TrimAroundLineBreaks(TSrtBloc& root) override;
    void Transform(TDrawContext& context) override;
};

class TSrtITag final : public stt::StyleTag<TSrtITag, stt::fsItalic, false> {
public:
    static constexpr const char* kClassName = "TSrtITag";
    static constexpr const char* kName = "i";
};
class TSrtBTag final : public stt::StyleTag<TSrtBTag, stt::fsBold, false> {
public:
    static constexpr const char* kClassName = "TSrtBTag";
    static constexpr const char* kName = "b";
};
class TSrtUTag final : public stt::StyleTag<TSrtUTag, stt::fsUnderline, false> {
public:
    static constexpr const char* kClassName = "TSrtUTag";
    static constexpr const char* kName = "u";
};
class TSrtSTag final : public stt::StyleTag<TSrtSTag, stt::fsStrikeOut, false> {
public:
    static constexpr const char* kClassName = "TSrtSTag";
    static constexpr const char* kName = "s";
};
class TSrtNITag final : public stt::StyleTag<TSrtNITag, stt::fsItalic, true> {
public:
    static constexpr const char* kClassName = "TSrtNITag";
    static constexpr const char* kName = "!i";
};
class TSrtNBTag final : public stt::StyleTag<TSrtNBTag, stt::fsBold, true> {
public:
    static constexpr const char* kClassName = "TSrtNBTag";
    static constexpr const char* kName = "!b";
};
class TSrtNUTag final : public stt::StyleTag<TSrtNUTag, stt::fsUnderline, true> {
public:
    static constexpr const char* kClassName = "TSrtNUTag";
    static constexpr const char* kName = "!u";
};
class TSrtNSTag final : public stt::StyleTag<TSrtNSTag, stt::fsStrikeOut, true> {
public:
    static constexpr const char* kClassName = "TSrtNSTag";
    static constexpr const char* kName = "!s";
};

// "<font size="N" face="F" color="#RRGGBB">" ... "</font>": attribute values in double quotes;
// a colour of eight digits carries 255 minus its first byte as alpha.
class TSrtFontTag final : public TSrtTag {
public:
    static constexpr const char* kClassName = "TSrtFontTag";
    const char* ClassName() const override { return kClassName; }
    bool MatchTag(const std::string& Text, int i, int m) override;
    std::unique_ptr<TSrtTag> Clone() const override;
    using TSrtTag::parse;
    bool parse(const std::string& Text, int i, int m) override;
    int Size() const override { return FEndTag ? 7 : FSize; }
    bool HasColoredText() const override;
    int ParseColors(TTypeSettingEntry& TS, int& index) override;
    void Transform(TDrawContext& context) override;

    std::int32_t FSize = 4;
    bool FFontSize = false;
    std::int32_t FFontSizeValue = 0;
    bool FFontFace = false;
    std::string FFontFaceValue;
    bool FFont_Color_Defined = false;
    TBGRA FFontColorValue {};
};

// Registers one prototype of each kind above with SrtTagFactory, in the order tags are tried.
void SrtTagsInit();
