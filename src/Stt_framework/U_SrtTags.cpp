/*
 * Reads the HTML-like tags and applies them to the drawing state. Named tags are compared letter
 * by letter, while the font tag is cut out up to its ">" and taken apart with three PCRE2
 * expressions; its attributes stay in the prototype's fields until Clone copies them into the
 * tree. Later, Transform changes the font or moves the pen, and ParseColors spreads tag colours
 * over the style's slots. SrtTagsInit registers nothing unless SrtTagFactory already exists.
 */
#include "U_SrtTags.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace {

bool SameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a))
        == std::tolower(static_cast<unsigned char>(b));
}

// One compiled expression. The texts are matched as bytes (the UTF-8 form), so text that is not
// valid UTF-8 is matched like any other.
class Regex {
public:
    explicit Regex(const char* pattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0,
            &error, &offset, nullptr);
        if (!FCode)
            throw std::logic_error("bad tag expression");
    }
    ~Regex() { pcre2_code_free(FCode); }
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The first match anywhere in subject: the whole match and group 1, as offsets.
    bool Find(const std::string& subject, std::size_t& start, std::size_t& end,
        std::string* group1 = nullptr) const
    {
        // Match data is made per call, so a shared const expression keeps no state. A negative rc
        // means no match or an error, and both leave the outputs untouched.
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(FCode, nullptr);
        if (!md)
            return false;
        const int rc = pcre2_match(
            FCode, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md, nullptr);
        const bool found = rc > 0;
        if (found) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            start = ov[0];
            end = ov[1];
            if (group1 && rc > 1 && ov[2] != PCRE2_UNSET)
                *group1 = subject.substr(ov[2], ov[3] - ov[2]);
        }
        pcre2_match_data_free(md);
        return found;
    }

private:
    pcre2_code* FCode = nullptr;
};

const Regex& TagExpression()
{
    // Compiled on first use, then reused. The dot does not match a newline by default, so a tag
    // with a line break before its ">" fails.
    static const Regex r("<([a-zA-Z][a-zA-Z0-9]*).*?>");
    return r;
}

const Regex& AttributeExpression()
{
    // The value may be empty but holds only letters, digits and "#"; face="Courier New" does not
    // match because of its space.
    static const Regex r("([a-zA-Z][a-zA-Z0-9]*[ ]*=[ ]*[\"][a-zA-Z0-9#]*[\"])");
    return r;
}

const Regex& NameExpression()
{
    static const Regex r("([a-zA-Z][a-zA-Z0-9]*)");
    return r;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// ---- named tags -----------------------------------------------------------------------------

namespace stt {

template <class Self> bool NamedTag<Self>::MatchTag(const std::string& Text, int b, int m)
{
    const int len = int(std::strlen(Self::kName));
    // Leaves room for the ">" at b + len. It must follow the name directly, so "<br/>" and "<i >"
    // do not match, and "br" is never taken for "b".
    if (b < 0 || b + len >= m)
        return false;
    for (int k = 0; k < len; ++k)
        if (!SameLetter(Text[b + k], Self::kName[k]))
            return false;
    return Text[b + len] == '>';
}

template <class Self> int NamedTag<Self>::Size() const
{
    // The 2 counts both brackets: "</br>" gives 2 + 2 + 1 = 5.
    return int(std::strlen(Self::kName)) + 2 + (this->FEndTag ? 1 : 0);
}

template <class Self, std::uint8_t StyleBit, bool Clears>
void StyleTag<Self, StyleBit, Clears>::Transform(TDrawContext& context)
{
    if (Clears)
        context.Font.Style &= std::uint8_t(~StyleBit);
    else
        context.Font.Style |= StyleBit;
}

// The template bodies are in this .cpp, so each tag class needs its lines here for other files to
// link; a new style tag needs one in both groups.
template class NamedTag<TSrtBRTag>;
template class NamedTag<TSrtITag>;
template class NamedTag<TSrtBTag>;
template class NamedTag<TSrtUTag>;
template class NamedTag<TSrtSTag>;
template class NamedTag<TSrtNITag>;
template class NamedTag<TSrtNBTag>;
template class NamedTag<TSrtNUTag>;
template class NamedTag<TSrtNSTag>;
template class StyleTag<TSrtITag, fsItalic, false>;
template class StyleTag<TSrtBTag, fsBold, false>;
template class StyleTag<TSrtUTag, fsUnderline, false>;
template class StyleTag<TSrtSTag, fsStrikeOut, false>;
template class StyleTag<TSrtNITag, fsItalic, true>;
template class StyleTag<TSrtNBTag, fsBold, true>;
template class StyleTag<TSrtNUTag, fsUnderline, true>;
template class StyleTag<TSrtNSTag, fsStrikeOut, true>;

} // namespace stt

int TSrtBRTag::CountLines() const
{
    return 1 + TSrtBloc::CountLines();
}

// The trim calls return false for a block left without own text, which lets the walk pass over
// tags and neighbouring breaks: "a <br><br> b" ends as "a" and "b". If root does not contain this
// block, Prev and Next return null and nothing is trimmed.
void TSrtBRTag::TrimAroundLineBreaks(TSrtBloc& root)
{
    // Blanks before the break, then after it, up to the first block that keeps text.
    for (TSrtBloc* b = root.Prev(this); b; b = root.Prev(b))
        if (b->TrimTrailingBlanks())
            break;
    for (TSrtBloc* b = root.Next(this); b; b = root.Next(b))
        if (b->TrimLeadingBlanks())
            break;
    TSrtBloc::TrimAroundLineBreaks(root);
}

void TSrtBRTag::Transform(TDrawContext& context)
{
    if (context.line < 0)
        return;
    ++context.line;
    if (context.line < int(context.lines.size())) {
        context.X = context.lines[context.line].X;
        context.Y = context.lines[context.line].Y;
    }
}

// ---- font tag -------------------------------------------------------------------------------

std::unique_ptr<TSrtTag> TSrtFontTag::Clone() const
{
    // FSize and FEndTag are not copied: ParseAt takes Size and EndTag from the prototype before it
    // clones.
    auto c = std::make_unique<TSrtFontTag>();
    c->FFontSize = FFontSize;
    c->FFontSizeValue = FFontSizeValue;
    c->FFontFace = FFontFace;
    c->FFontFaceValue = FFontFaceValue;
    c->FFont_Color_Defined = FFont_Color_Defined;
    c->FFontColorValue = FFontColorValue;
    return c;
}

bool TSrtFontTag::parse(const std::string& Text, int i, int m)
{
    static constexpr char kClose[] = "</font>";
    if (i >= 0 && i + 6 < m) {
        bool close = true;
        for (int k = 0; k < 7 && close; ++k)
            close = SameLetter(Text[i + k], kClose[k]);
        if (close) {
            FEndTag = true;
            return true;
        }
    }
    // MatchTag gets the position of the bracket here, not of the name as in TSrtTag::parse.
    return MatchTag(Text, i, m);
}

bool TSrtFontTag::MatchTag(const std::string& Text, int i, int m)
{
    // The prototype is reused for each tag, so the flags of the previous one have to go first.
    FFontSize = FFontFace = FFont_Color_Defined = false;
    FEndTag = false;
    // Only "<" opens a font tag.
    if (i < 0 || i >= m || Text[i] != '<')
        return false;
    int j = i + 1;
    while (j < m - 1 && Text[j] != '>')
        ++j;
    // Without a ">" the tag text runs to the last character and is refused below; a lone "<" at
    // the end leaves j at m, which this brings back into range.
    j = std::min(j, m - 1);
    const std::string tag = Text.substr(i, j - i + 1);
    FSize = int(tag.size());
    // The tag expression needs a closing ">", which can only be the tag text's last character.
    std::size_t start = 0, end = 0;
    std::string name;
    if (tag.back() != '>' || !TagExpression().Find(tag, start, end, &name) || Upper(name) != "FONT")
        return false;
    bool result = true;
    // Strips "<font" and the ">": <font size="12"> has 16 characters, so 10 remain from offset 5.
    // A bare "<font>" has 6 and leaves no attributes.
    std::string attributes = tag.size() > 6 ? tag.substr(5, tag.size() - 6) : std::string();
    while (!attributes.empty()) {
        if (!AttributeExpression().Find(attributes, start, end))
            break;
        const std::string a = attributes.substr(start, end - start);
        const std::size_t q1 = a.find('"'), q2 = a.find('"', q1 + 1);
        const std::string value = a.substr(q1 + 1, q2 - q1 - 1);
        // The attribute text loses everything up to its own second quote and one more character.
        const std::size_t aq1 = attributes.find('"');
        const std::size_t aq2 = attributes.find('"', aq1 + 1);
        // With size="12" color="#FF0000" after a leading space, the second quote is at 9, so 11
        // characters go and the next round starts at color. A match guarantees two quotes, so the
        // text shrinks each round and the loop ends.
        attributes.erase(0, std::min(attributes.size(), aq2 + 2));
        std::string attr_name;
        NameExpression().Find(a, start, end, &attr_name);
        attr_name = Upper(attr_name);
        if (attr_name == "SIZE") {
            FFontSize = true;
            stt::TryReadInt(value, FFontSizeValue); // keeps the previous size when no number
        } else if (attr_name == "FACE") {
            FFontFace = true;
            FFontFaceValue = value;
        } else if (attr_name == "COLOR") {
            FFont_Color_Defined = true;
            std::uint32_t v = 0;
            // Starts at 1 to skip the "#". "#40FF8000" gives R 255, G 128, B 0 and A 255 - 64 =
            // 191; six digits give A 255. A character that is no hex digit makes the whole tag
            // refused, so it is not read as a font tag.
            for (std::size_t k = 1; k < value.size(); ++k) {
                const int d = HexDigit(value[k]);
                if (d < 0)
                    result = false;
                else
                    v = v * 16 + std::uint32_t(d);
            }
            FFontColorValue.R = std::uint8_t(v >> 16);
            FFontColorValue.G = std::uint8_t(v >> 8);
            FFontColorValue.B = std::uint8_t(v);
            FFontColorValue.A = std::uint8_t(255 - (v >> 24));
        }
    }
    return result;
}

bool TSrtFontTag::HasColoredText() const
{
    return FFont_Color_Defined ? false : TSrtBloc::HasColoredText();
}

int TSrtFontTag::ParseColors(TTypeSettingEntry& TS, int& index)
{
    // A colour that the style already holds takes no slot.
    const TColor32 c = FFontColorValue.Color32;
    if (FFont_Color_Defined && c != TS.TextColor() && c != TS.BackGroundColor()
        && c != TS.OutlineColor() && c != TS.ShadowColor()) {
        int claimed = 0;
        switch (index) {
        case 0:
            TS.SetTextColor(c);
            claimed = 1;
            break;
        case 1:
            TS.SetShadowColor(c);
            claimed = 1;
            break;
        case 2:
            TS.SetOutlineColor(c);
            claimed = 1;
            break;
        default:
            // No slot left: the tag draws in the nearest style colour.
            FFontColorValue.Color32 = TS.NearestColor(c);
            break;
        }
        // Raised before the base call, because the tag's own text would otherwise see index 0 and
        // claim a slot as plain text. Past the third slot index still rises, but claimed stays 0.
        ++index;
        return claimed + TSrtBloc::ParseColors(TS, index);
    }
    return TSrtBloc::ParseColors(TS, index);
}

void TSrtFontTag::Transform(TDrawContext& context)
{
    if (FFontSize) {
        const std::int64_t size = FFontSizeValue;
        // Sizes 24 and -24 both give -24. The 64-bit value lets INT32_MIN be negated without
        // overflow, and the cap then gives -2147483647.
        context.Font.Height = int(-std::min<std::int64_t>(size < 0 ? -size : size, INT32_MAX));
    }
    if (FFontFace) {
        context.Font.Name = FFontFaceValue;
        context.Bitmap32Mode = true;
    }
    if (FFont_Color_Defined && context.OnGetColor)
        context.Font.Color = context.OnGetColor(FFontColorValue.Color32);
}

void SrtTagsInit()
{
    if (!SrtTagFactory)
        return;
    // The order does not decide between these kinds, since no tag text fits two of them.
    SrtTagFactory->Check(std::make_unique<TSrtBRTag>());
    SrtTagFactory->Check(std::make_unique<TSrtITag>());
    SrtTagFactory->Check(std::make_unique<TSrtBTag>());
    SrtTagFactory->Check(std::make_unique<TSrtUTag>());
    SrtTagFactory->Check(std::make_unique<TSrtSTag>());
    SrtTagFactory->Check(std::make_unique<TSrtFontTag>());
    SrtTagFactory->Check(std::make_unique<TSrtNITag>());
    SrtTagFactory->Check(std::make_unique<TSrtNBTag>());
    SrtTagFactory->Check(std::make_unique<TSrtNUTag>());
    SrtTagFactory->Check(std::make_unique<TSrtNSTag>());
}
