/*
 * Reads a SubStation Alpha override block into flag and value pairs, then applies the set ones to
 * a drawing context. parse steps over an optional slash and hands the rest to MatchTag, which
 * clears the flags, finds the closing brace, records the block's size and cuts the body at its
 * backslashes. ReadCode takes one such piece at a time and may stop the loop. Transform runs later
 * and writes just the values whose flag is set, so a block leaves everything it does not mention
 * as it was.
 */
#include "U_SsaTag.h"

#include "Format.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool StartsWith(std::string_view s, std::string_view prefix)
{
    // substr shortens itself to the text's length, so a text shorter than the prefix compares
    // unequal and nothing is read past its end.
    return s.substr(0, prefix.size()) == prefix;
}

std::int32_t RoundTo(double v)
{
    // The clamp comes before the cast because converting a double outside the integer's range is
    // undefined. Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5
    // gives 4.
    return std::int32_t(std::clamp<double>(std::nearbyint(v), INT32_MIN, INT32_MAX));
}

// Numbered alignment (keypad layout) to the legacy SSA value; 0 for numbers without one.
std::int32_t LegacyAlignment(std::int32_t n)
{
    static constexpr std::int32_t kLegacy[] = { 0, 1, 2, 3, 9, 10, 11, 5, 6, 7 };
    return n >= 1 && n <= 9 ? kLegacy[n] : 0;
}

} // namespace

double SsaStrToFloat(std::string_view Text, double Default)
{
    std::string kept;
    bool separator = false;
    // Walking from the right makes the last separator the decimal one: "1,234.5" keeps the point,
    // drops the comma and becomes "1234.5". Inserting at the front restores the reading order.
    for (std::size_t k = Text.size(); k-- > 0;) {
        const char c = Text[k];
        if ((c >= '0' && c <= '9') || c == '-') {
            kept.insert(kept.begin(), c);
        } else if ((c == ',' || c == '.') && !separator) {
            separator = true;
            kept.insert(kept.begin(), '.');
        }
    }
    double v = 0;
    return stt::TryReadFloat(kept, v) ? v : Default;
}

std::unique_ptr<TSrtTag> TSsaTag::Clone() const
{
    // Flag and value pairs are copied one by one, so a pair added to the class must be added here
    // too or clones lose it.
    auto c = std::make_unique<TSsaTag>();
    c->Align = Align;
    c->AlignValue = AlignValue;
    c->Bold = Bold;
    c->BoldValue = BoldValue;
    c->Italic = Italic;
    c->ItalicValue = ItalicValue;
    c->PosX = PosX;
    c->PosXValue = PosXValue;
    c->PosY = PosY;
    c->PosYValue = PosYValue;
    c->Rotation = Rotation;
    c->RotationValue = RotationValue;
    c->ScaleX = ScaleX;
    c->ScaleXValue = ScaleXValue;
    c->ScaleY = ScaleY;
    c->ScaleYValue = ScaleYValue;
    c->Spacing = Spacing;
    c->SpacingValue = SpacingValue;
    c->Strikeout = Strikeout;
    c->StrikeoutValue = StrikeoutValue;
    c->Underline = Underline;
    c->UnderlineValue = UnderlineValue;
    c->FontName = FontName;
    c->FontNameValue = FontNameValue;
    c->FontSize = FontSize;
    c->FontSizeValue = FontSizeValue;
    return c;
}

bool TSsaTag::parse(const std::string& Text, int i, int m)
{
    // i is the index of the opening brace, which is not tested here, and m is one past the last
    // readable character. For "{/\b1}" MatchTag counts 3 + 2 = 5 and the slash makes it 6.
    const bool slash = i + 1 < m && Text[i + 1] == '/';
    if (!MatchTag(Text, slash ? i + 2 : i + 1, m))
        return false;
    // The whole block, slash included, is the tag: nothing of it is drawn.
    if (slash)
        ++FSize;
    return true;
}

bool TSsaTag::MatchTag(const std::string& Text, int b, int m)
{
    // The flags are cleared first because the same object can read several blocks. The values keep
    // their old contents, so a value means something only while its flag is true.
    Align = Bold = Italic = PosX = PosY = Rotation = ScaleX = ScaleY = Spacing = Strikeout
        = Underline = FontName = FontSize = false;
    FEndTag = false;
    if (b < 0 || b > m)
        return false;
    int j = b;
    while (j < m && Text[j] != '}')
        ++j;
    // A block without a closing brace before m is no tag; FSize then keeps its previous value.
    if (j >= m)
        return false;
    std::string_view body(Text.data() + b, std::size_t(j - b));
    // The two extra characters are the braces.
    FSize = int(body.size()) + 2;
    // min turns npos into the body's length, so a body of spaces becomes empty instead of being
    // cut beyond its end.
    body.remove_prefix(std::min(body.find_first_not_of(' '), body.size()));
    const std::size_t first = body.find('\\');
    if (first == std::string_view::npos)
        return true; // a comment: recognised, sets nothing
    // Text before the first backslash is dropped: "{note\i1}" still sets italic.
    body.remove_prefix(first);
    bool stop = false;
    while (!body.empty() && !stop) {
        // The search starts at 1 because body[0] is the current code's own backslash. "\b1\fs20"
        // gives next = 3, so "\b1" is read first and "\fs20" in the second round.
        const std::size_t next = body.find('\\', 1);
        ReadCode(body.substr(0, next), stop);
        body.remove_prefix(next == std::string_view::npos ? body.size() : next);
    }
    return true;
}

// Reads one code, its backslash included. The order of the tests matters, since several names are
// prefixes of others. Unknown codes of exactly three characters, and longer unmatched ones
// beginning with "\f" such as "\fad(100,200)", are ignored and reading goes on.
void TSsaTag::ReadCode(std::string_view code, bool& stop)
{
    std::int32_t n = 0;
    if (StartsWith(code, "\\pos(")) {
        // For "\pos(10,20)" args is "10,20)": x is read up to the comma, y up to the parenthesis.
        const std::string_view args = code.substr(5);
        const std::size_t comma = args.find(',');
        if (comma == std::string_view::npos)
            return;
        double x = 0, y = 0;
        if (!stt::TryReadFloat(args.substr(0, comma), x))
            return;
        PosX = true;
        PosXValue = RoundTo(x);
        const std::string_view rest = args.substr(comma + 1);
        const std::size_t close = rest.find(')');
        if (close != std::string_view::npos && stt::TryReadFloat(rest.substr(0, close), y)) {
            PosY = true;
            // Y loses its sign while X keeps it: "\pos(-5,-20)" gives -5 and 20.
            PosYValue = RoundTo(std::fabs(y));
        } else {
            // X was accepted before Y was read, so it is withdrawn when Y is unreadable or the
            // parenthesis is missing.
            PosX = false;
        }
        return;
    }
    // Three characters are a backslash, a letter and one digit. Just '1' switches the style on;
    // any other character switches it off.
    if (code.size() == 3) {
        const bool on = code[2] == '1';
        switch (code[1]) {
        case 'b':
            Bold = true;
            BoldValue = on;
            return;
        case 'i':
            Italic = true;
            ItalicValue = on;
            return;
        case 's':
            Strikeout = true;
            StrikeoutValue = on;
            return;
        case 'u':
            Underline = true;
            UnderlineValue = on;
            return;
        // "\a6" also has three characters but carries a number, so it goes on to the alignment
        // tests below.
        case 'a':
            break;
        default:
            return;
        }
    }
    if (StartsWith(code, "\\an")) {
        // Must be tested before plain "\a", which would match too. "\an8" becomes legacy value 6;
        // a number outside 1 to 9 leaves the alignment untouched.
        if (stt::TryReadInt(code.substr(3), n) && LegacyAlignment(n) != 0) {
            Align = true;
            AlignValue = LegacyAlignment(n);
        }
    } else if (code.size() >= 2 && code[1] == 'a') {
        if (stt::TryReadInt(code.substr(2), n)) {
            Align = true;
            // Already in the legacy numbering, so it is stored unconverted.
            AlignValue = n;
        }
    } else if (StartsWith(code, "\\fn")) {
        FontName = true;
        FontNameValue = std::string(code.substr(3));
    } else if (StartsWith(code, "\\fr")) {
        Rotation = true;
        // The longer prefix "\frz" is cut off whole, so "\frz45" and "\fr45" both give 45. An
        // unreadable angle counts as 0.
        RotationValue = RoundTo(SsaStrToFloat(code.substr(StartsWith(code, "\\frz") ? 4 : 3), 0));
    } else if (StartsWith(code, "\\fscx")) {
        ScaleX = true;
        // An unreadable scale falls back to 100 percent.
        ScaleXValue = RoundTo(SsaStrToFloat(code.substr(5), 100));
    } else if (StartsWith(code, "\\fscy")) {
        ScaleY = true;
        ScaleYValue = RoundTo(SsaStrToFloat(code.substr(5), 100));
    } else if (StartsWith(code, "\\fsp")) {
        // Assigning the result means that an unreadable number also clears the flag of an earlier
        // "\fsp" in the block.
        Spacing = stt::TryReadInt(code.substr(4), n);
        if (Spacing)
            SpacingValue = n;
    } else if (StartsWith(code, "\\fs")) {
        // "\fscx", "\fscy" and "\fsp" begin with "\fs" as well, so this test has to follow theirs.
        FontSize = stt::TryReadInt(code.substr(3), n);
        if (FontSize)
            FontSizeValue = n;
    } else if (!(StartsWith(code, "\\f") && code.size() >= 4)) {
        // A code this reader does not know (a colour, "\N"): the rest of the block is skipped.
        stop = true;
    }
}

// Alignment and position are not written to the context here; they stay in their public fields.
void TSsaTag::Transform(TDrawContext& context)
{
    auto style = [&](bool set, bool on, std::uint8_t bit) {
        // A set flag with a false value removes the bit, so "\b0" ends bold that came from the
        // context.
        if (set)
            context.Font.Style = on ? (context.Font.Style | bit) : (context.Font.Style & ~bit);
    };
    style(Bold, BoldValue, stt::fsBold);
    style(Italic, ItalicValue, stt::fsItalic);
    style(Underline, UnderlineValue, stt::fsUnderline);
    if (Spacing)
        context.Spacing = std::uint8_t(SpacingValue);
    style(Strikeout, StrikeoutValue, stt::fsStrikeOut);
    if (FontName)
        context.Font.Name = FontNameValue;
    if (FontSize)
        context.Font.SetSize(FontSizeValue);
    if (Rotation)
        context.Rotation = RotationValue;
    if (ScaleX)
        context.ScaleX = ScaleXValue;
    if (ScaleY)
        context.ScaleY = ScaleYValue;
}

void SsaTagInit()
{
    // Without a factory nothing is registered, so SrtTagFactory must be created before this call.
    if (SrtTagFactory)
        SrtTagFactory->Check(std::make_unique<TSsaTag>());
}
