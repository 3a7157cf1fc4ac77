// The eleven field kinds: their value texts, their elements in node files and their values in
// the settings store.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "Format.h"
#include "Registry.h"
#include "StrUtils.h"
#include "U_Kivo_Node.h"

// ---------------------------------------------------------------------------------------------
// Value texts

namespace {

std::string_view TrimSpaces(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

[[noreturn]] void BadNumber(std::string_view text, const char* kind)
{
    throw EKivoReadError("\"" + std::string(text.substr(0, 64)) + "\" is not a valid " + kind);
}

// Splits at every occurrence of `sep` (a character followed by a blank); an empty text gives
// no parts.
std::vector<std::string_view> SplitAt(std::string_view text, std::string_view sep)
{
    std::vector<std::string_view> parts;
    if (TrimSpaces(text).empty())
        return parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(TrimSpaces(text.substr(start)));
            return parts;
        }
        parts.push_back(TrimSpaces(text.substr(start, at - start)));
        start = at + sep.size();
    }
}

bool ReadsAsTrue(std::string_view text)
{
    if (text.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c != "TRUE"[i])
            return false;
    }
    return true;
}

std::uint8_t LowByte(std::string_view text)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(KivoTextToInt(text)) & 0xFFu);
}

// Narrows to single precision. The writer's 15 digits round the largest Single up to
// "3.40282346638529E38", which is that Single again; a value further out fits no Single and
// is refused (it would become an infinity, which no file may hold).
float ToSingle(double d, std::string_view text)
{
    constexpr double kLargestWritten = 3.40282346638529E38;
    if (std::fabs(d) > kLargestWritten)
        throw EKivoReadError(
            "\"" + std::string(text.substr(0, 64)) + "\" is beyond the range of the value");
    if (std::fabs(d) > std::numeric_limits<float>::max())
        return d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    return static_cast<float>(d);
}

// The writer's 15 digits round the largest Doubles up to "1.79769313486232E308", just past the
// largest finite Double. Such a text is that Double again, as the run-time reader of the
// Windows program clamps it; a number further out is not one this program wrote.
double LargestWrittenDouble(std::string_view text, const char* first, const char* last)
{
    constexpr long double kLargestWritten = 1.79769313486232E308L;
    long double wide = 0;
    const auto r = std::from_chars(first, last, wide, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || std::fabs(wide) > kLargestWritten
        || std::fabs(wide) < 1)
        BadNumber(text, "number");
    return wide < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
}

std::string ByteText(std::uint8_t v)
{
    return std::to_string(static_cast<unsigned>(v));
}

} // namespace

std::string KivoFloatToText(double value)
{
    return platform::FloatToStrGeneral(value, 15, 0, '.');
}

double KivoTextToFloat(std::string_view text)
{
    // "." or ",": files written under a comma-decimal locale open everywhere.
    std::string_view t = TrimSpaces(text);
    std::string s(t);
    size_t separators = 0;
    for (char& c : s)
        if (c == ',' || c == '.') {
            c = '.';
            ++separators;
        }
    const char* first = s.data();
    const char* last = s.data() + s.size();
    const bool plus = first != last && *first == '+';
    if (plus)
        ++first;
    if (separators > 1 || first == last || (plus && (*first == '+' || *first == '-')))
        BadNumber(text, "number");
    double value = 0;
    const auto r = std::from_chars(first, last, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range && r.ptr == last)
        return LargestWrittenDouble(text, first, last);
    // "inf" and "nan" parse, but no value of a file is one: the program computes with them.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(value))
        BadNumber(text, "number");
    return value;
}

std::int32_t KivoTextToInt(std::string_view text)
{
    std::string_view t = TrimSpaces(text);
    const bool plus = !t.empty() && t.front() == '+';
    if (plus)
        t.remove_prefix(1);
    // One sign at most: "+-1" is not a number.
    if (t.empty() || t.front() == '+' || (plus && t.front() == '-'))
        BadNumber(text, "integer");
    std::int32_t value = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value, 10);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        BadNumber(text, "integer");
    return value;
}

// String arrays. Every item stands in single quotes, items joined by ";". Items that files
// have always held correctly (no quote except one right after a backslash that is not the
// item's first character, no backslash at the end unless the item is that one backslash) are
// written exactly as they always were. Inside other items a quote that would end the item is
// doubled, and backslashes at the end are each written as a quote followed by the backslash,
// so that no backslash stands before the closing quote. Neither sequence can occur in the
// older form, where a quote that ends an item is followed only by ";" or the end.
namespace {

std::string QuoteItem(const std::string& x)
{
    if (x == "\\")
        return "'\\'";
    const size_t lastOther = x.find_last_not_of('\\');
    const size_t trailing = lastOther == std::string::npos ? 0 : lastOther + 1;
    std::string out = "'";
    for (size_t k = 0; k < x.size(); ++k) {
        const char c = x[k];
        if (c == '\'')
            out += (k >= 2 && x[k - 1] == '\\') ? "'" : "''";
        else if (c == '\\' && k >= trailing)
            out += "'\\";
        else
            out += c;
    }
    out += '\'';
    return out;
}

} // namespace

std::string KivoStringArrayToText(const AOWS& items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ';';
        out += QuoteItem(items[i]);
    }
    return out;
}

AOWS KivoTextToStringArray(std::string_view text)
{
    AOWS items;
    const size_t n = text.size();
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < n && text[i] == ' ')
            ++i;
    };
    // A quote ends its item only where a separator, another item or the end follows: the
    // older writer put a name such as "it's" between quotes as it stood.
    auto endsItem = [&](size_t quote) {
        size_t k = quote + 1;
        while (k < n && text[k] == ' ')
            ++k;
        return k == n || text[k] == ';' || text[k] == '\'';
    };
    skipSpaces();
    while (i < n && text[i] == '\'') {
        ++i;
        const size_t first = i;
        std::string item;
        bool closed = false;
        bool protects = false; // the last character read was a backslash that shields a quote
        while (i < n) {
            const char c = text[i];
            if (c != '\'') {
                item += c;
                protects = c == '\\' && i != first;
                ++i;
                continue;
            }
            if (protects) {
                item += '\'';
                ++i;
            } else if (i + 1 < n && text[i + 1] == '\'') {
                item += '\'';
                i += 2;
            } else if (i + 1 < n && text[i + 1] == '\\') {
                item += '\\';
                i += 2;
            } else if (endsItem(i)) {
                closed = true;
                ++i;
                break;
            } else {
                item += '\'';
                ++i;
            }
            protects = false;
        }
        // A list that does not read whole is damaged: taking what was read before the damage
        // would lose the rest without a word at the next save.
        if (!closed)
            throw EKivoReadError("\"" + std::string(text.substr(0, 64))
                + "\" is not a valid list of texts: an item lacks its closing quote");
        items.push_back(std::move(item));
        skipSpaces();
        if (i < n && text[i] == ';')
            ++i;
        skipSpaces();
    }
    if (i < n)
        throw EKivoReadError("\"" + std::string(text.substr(0, 64))
            + "\" is not a valid list of texts: every item stands in single quotes");
    return items;
}

std::string KivoDoubleArrayToText(const AOD& items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += "; ";
        out += KivoFloatToText(items[i]);
    }
    return out;
}

AOD KivoTextToDoubleArray(std::string_view text)
{
    AOD out;
    for (const std::string_view part : SplitAt(text, "; "))
        out.push_back(KivoTextToFloat(part));
    return out;
}

std::string KivoColorArrayToText(const AOC4B& items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += "; ";
        const TColor4b& c = items[i];
        out += ByteText(c.r) + ", " + ByteText(c.g) + ", " + ByteText(c.b) + ", " + ByteText(c.a);
    }
    return out;
}

AOC4B KivoTextToColorArray(std::string_view text)
{
    AOC4B out;
    for (const std::string_view part : SplitAt(text, "; ")) {
        const auto c = SplitAt(part, ", ");
        if (c.size() != 4)
            throw EKivoReadError(
                "\"" + std::string(part.substr(0, 64)) + "\" is not a colour of four components");
        out.push_back(MakeColor4b(LowByte(c[0]), LowByte(c[1]), LowByte(c[2]), LowByte(c[3])));
    }
    return out;
}

std::string KivoVectorArrayToText(const AOV3F& items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += "; ";
        const TVector3f& v = items[i];
        out += KivoFloatToText(v.x) + ", " + KivoFloatToText(v.y) + ", " + KivoFloatToText(v.z);
    }
    return out;
}

AOV3F KivoTextToVectorArray(std::string_view text)
{
    AOV3F out;
    for (const std::string_view part : SplitAt(text, "; ")) {
        const auto c = SplitAt(part, ", ");
        if (c.size() != 3)
            throw EKivoReadError(
                "\"" + std::string(part.substr(0, 64)) + "\" is not a vector of three components");
        out.push_back(MakeVector3f(ToSingle(KivoTextToFloat(c[0]), c[0]),
            ToSingle(KivoTextToFloat(c[1]), c[1]), ToSingle(KivoTextToFloat(c[2]), c[2])));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Elements

namespace {

const std::string& Attr(const TKivo_XmlElem& xml, const char* name)
{
    const std::string* v = xml.FindProp(name);
    if (v == nullptr)
        throw EKivoReadError(
            "the element \"" + xml.Name.substr(0, 64) + "\" lacks the attribute \"" + name + "\"");
    return *v;
}

float SingleAttr(const TKivo_XmlElem& xml, const char* name)
{
    const std::string& text = Attr(xml, name);
    return ToSingle(KivoTextToFloat(text), text);
}

// The largest side of a picture a value may ask for: JPEG cannot hold more.
constexpr std::int32_t kMaxPictureSide = 65535;

// The values that give a picture's width or height in pixels.
bool IsPictureSize(std::string_view field)
{
    for (const char* name : { "MaxImageWidth", "MaxImageHeight", "MaxWidth", "MaxHeight" })
        if (platform::SameText(field, name))
            return true;
    return false;
}

// Per value type: the attributes written and the value read back.
void PutValue(TKivo_XmlElem& e, const std::string& v)
{
    e.AddProp("Value", v);
}
void PutValue(TKivo_XmlElem& e, bool v)
{
    e.AddProp("Value", v ? "TRUE" : "FALSE");
}
void PutValue(TKivo_XmlElem& e, double v)
{
    e.AddProp("Value", KivoFloatToText(v));
}
void PutValue(TKivo_XmlElem& e, std::int32_t v)
{
    e.AddProp("Value", std::to_string(v));
}
void PutValue(TKivo_XmlElem& e, const TColor4b& v)
{
    e.AddProp("R", ByteText(v.r));
    e.AddProp("G", ByteText(v.g));
    e.AddProp("B", ByteText(v.b));
    e.AddProp("A", ByteText(v.a));
}
void PutValue(TKivo_XmlElem& e, const TVector3f& v)
{
    e.AddProp("X", KivoFloatToText(v.x));
    e.AddProp("Y", KivoFloatToText(v.y));
    e.AddProp("Z", KivoFloatToText(v.z));
}
void PutValue(TKivo_XmlElem& e, const TRotationf& v)
{
    e.AddProp("A", KivoFloatToText(v.a));
    e.AddProp("X", KivoFloatToText(v.x));
    e.AddProp("Y", KivoFloatToText(v.y));
    e.AddProp("Z", KivoFloatToText(v.z));
}
void PutValue(TKivo_XmlElem& e, const AOWS& v)
{
    e.AddProp("Value", KivoStringArrayToText(v));
}
void PutValue(TKivo_XmlElem& e, const AOD& v)
{
    e.AddProp("Value", KivoDoubleArrayToText(v));
}
void PutValue(TKivo_XmlElem& e, const AOC4B& v)
{
    e.AddProp("Value", KivoColorArrayToText(v));
}
void PutValue(TKivo_XmlElem& e, const AOV3F& v)
{
    e.AddProp("Value", KivoVectorArrayToText(v));
}

template <class V> V GetValue(const TKivo_XmlElem& e);
template <> std::string GetValue(const TKivo_XmlElem& e)
{
    return Attr(e, "Value");
}
template <> bool GetValue(const TKivo_XmlElem& e)
{
    return ReadsAsTrue(Attr(e, "Value"));
}
template <> double GetValue(const TKivo_XmlElem& e)
{
    return KivoTextToFloat(Attr(e, "Value"));
}
template <> std::int32_t GetValue(const TKivo_XmlElem& e)
{
    const std::string& text = Attr(e, "Value");
    const std::int32_t value = KivoTextToInt(text);
    if (value > kMaxPictureSide && IsPictureSize(e.Name))
        throw EKivoReadError("\"" + text.substr(0, 64) + "\" is more than "
            + std::to_string(kMaxPictureSide) + " pixels");
    return value;
}
template <> TColor4b GetValue(const TKivo_XmlElem& e)
{
    return MakeColor4b(
        LowByte(Attr(e, "R")), LowByte(Attr(e, "G")), LowByte(Attr(e, "B")), LowByte(Attr(e, "A")));
}
template <> TVector3f GetValue(const TKivo_XmlElem& e)
{
    return MakeVector3f(SingleAttr(e, "X"), SingleAttr(e, "Y"), SingleAttr(e, "Z"));
}
template <> TRotationf GetValue(const TKivo_XmlElem& e)
{
    const float a = SingleAttr(e, "A");
    return MakeRotationf(SingleAttr(e, "X"), SingleAttr(e, "Y"), SingleAttr(e, "Z"), a);
}
template <> AOWS GetValue(const TKivo_XmlElem& e)
{
    return KivoTextToStringArray(Attr(e, "Value"));
}
template <> AOD GetValue(const TKivo_XmlElem& e)
{
    return KivoTextToDoubleArray(Attr(e, "Value"));
}
template <> AOC4B GetValue(const TKivo_XmlElem& e)
{
    return KivoTextToColorArray(Attr(e, "Value"));
}
template <> AOV3F GetValue(const TKivo_XmlElem& e)
{
    return KivoTextToVectorArray(Attr(e, "Value"));
}

} // namespace

void TField::Assign(const TKivo_XmlElem&) { }

std::unique_ptr<TKivo_XmlElem> TField::GenXML(const std::string& name, TKivo_XmlElem* parent) const
{
    return std::make_unique<TKivo_XmlElem>(name, parent);
}

void TField::SaveReg(platform::RegRoot, const std::string&, const std::string&) const { }

void TField::LoadReg(platform::RegRoot, const std::string&, const std::string&) { }

template <class V> void TFieldOf<V>::Assign(const TKivo_XmlElem& xml)
{
    if (!setMethod)
        return;
    setMethod(GetValue<V>(xml));
    // A node that keeps a Double as a Single turns a value past the Single's range into an
    // infinity: refused, as the text "inf" is.
    if constexpr (std::is_same_v<V, double>)
        if (getMethod && !std::isfinite(getMethod()))
            throw EKivoReadError(
                "\"" + Attr(xml, "Value").substr(0, 64) + "\" is beyond the range of the value");
}

template <class V>
std::unique_ptr<TKivo_XmlElem> TFieldOf<V>::GenXML(
    const std::string& name, TKivo_XmlElem* parent) const
{
    auto e = TField::GenXML(name, parent);
    if (getMethod)
        PutValue(*e, getMethod());
    return e;
}

// ---------------------------------------------------------------------------------------------
// Settings store: strings, Booleans, Doubles, integers and colours; the other kinds are not
// stored.

namespace {

void WriteFailed(const std::string& key, const std::string& name)
{
    throw platform::RegistryError(
        "cannot write the setting \"" + name + "\" under \"" + key + "\"");
}

void Save(platform::Registry& r, const std::string& key, const std::string& n, const std::string& v)
{
    if (!r.WriteString(n, v))
        WriteFailed(key, n);
}
void Save(platform::Registry& r, const std::string& key, const std::string& n, bool v)
{
    if (!r.WriteDWord(n, v ? 1u : 0u))
        WriteFailed(key, n);
}
void Save(platform::Registry& r, const std::string& key, const std::string& n, double v)
{
    // IEEE 754, little-endian, whatever the host order.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    if (!r.WriteBinary(n, bytes, 8))
        WriteFailed(key, n);
}
void Save(platform::Registry& r, const std::string& key, const std::string& n, std::int32_t v)
{
    if (!r.WriteDWord(n, static_cast<std::uint32_t>(v)))
        WriteFailed(key, n);
}
void Save(platform::Registry& r, const std::string& key, const std::string& n, const TColor4b& v)
{
    const std::uint8_t parts[4] = { v.r, v.g, v.b, v.a };
    const char* suffix[4] = { "_R", "_G", "_B", "_A" };
    for (int i = 0; i < 4; ++i)
        if (!r.WriteDWord(n + suffix[i], parts[i]))
            WriteFailed(key, n + suffix[i]);
}

std::optional<std::string> Load(const platform::Registry& r, const std::string& n, std::string*)
{
    return r.ReadString(n);
}
std::optional<bool> Load(const platform::Registry& r, const std::string& n, bool*)
{
    const auto v = r.ReadDWord(n);
    return v ? std::optional<bool>(*v != 0) : std::nullopt;
}
std::optional<double> Load(const platform::Registry& r, const std::string& n, double*)
{
    const auto v = r.ReadBinary(n);
    if (!v)
        return std::nullopt;
    if (v->size() != 8)
        throw platform::RegistryError("the setting \"" + n + "\" is not a number of 8 bytes");
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>((*v)[static_cast<size_t>(i)]) << (8 * i);
    double d = 0;
    std::memcpy(&d, &bits, 8);
    return d;
}
std::optional<std::int32_t> Load(const platform::Registry& r, const std::string& n, std::int32_t*)
{
    const auto v = r.ReadDWord(n);
    return v ? std::optional<std::int32_t>(static_cast<std::int32_t>(*v)) : std::nullopt;
}
std::optional<TColor4b> Load(const platform::Registry& r, const std::string& n, TColor4b*)
{
    const char* suffix[4] = { "_R", "_G", "_B", "_A" };
    for (const char* s : suffix)
        if (!r.ValueExists(n + s))
            return std::nullopt;
    std::uint8_t parts[4];
    for (int i = 0; i < 4; ++i)
        parts[i] = static_cast<std::uint8_t>(r.ReadDWord(n + suffix[i]).value_or(0) & 0xFFu);
    return MakeColor4b(parts[0], parts[1], parts[2], parts[3]);
}

template <class V>
constexpr bool kStored
    = std::is_same_v<V,
          std::
              string> || std::is_same_v<V, bool> || std::is_same_v<V, double> || std::is_same_v<V, std::int32_t> || std::is_same_v<V, TColor4b>;

} // namespace

template <class V>
void TFieldOf<V>::SaveReg(
    platform::RegRoot root, const std::string& key, const std::string& valueName) const
{
    if constexpr (kStored<V>) {
        if (!getMethod)
            return;
        platform::Registry reg(root);
        if (!reg.OpenKey(key, true))
            throw platform::RegistryError("cannot open or create the settings key \"" + key + "\"");
        Save(reg, key, valueName, getMethod());
    }
}

template <class V>
void TFieldOf<V>::LoadReg(
    platform::RegRoot root, const std::string& key, const std::string& valueName)
{
    if constexpr (kStored<V>) {
        platform::Registry reg(root);
        if (!reg.OpenKey(key, false))
            return;
        const std::optional<V> v = Load(reg, valueName, static_cast<V*>(nullptr));
        if (v && setMethod)
            setMethod(*v);
    }
}

template class TFieldOf<std::string>;
template class TFieldOf<bool>;
template class TFieldOf<double>;
template class TFieldOf<std::int32_t>;
template class TFieldOf<TColor4b>;
template class TFieldOf<TVector3f>;
template class TFieldOf<TRotationf>;
template class TFieldOf<AOWS>;
template class TFieldOf<AOD>;
template class TFieldOf<AOC4B>;
template class TFieldOf<AOV3F>;
