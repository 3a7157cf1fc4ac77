#include "Format.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

struct Spec {
    bool left = false;
    int width = -1;
    int precision = -1;
    char type = 0;
};

std::string SpecialFloat(double v)
{
    if (std::isnan(v))
        return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// The exact decimal value of a finite double: value = 0.DIGITS x 10^point, no leading zeros,
// digits empty for zero. Number texts round this string themselves, half away from zero, as
// the Windows run-time formatter that our file formats come from does (printf rounds a tie to
// even: "%.1f" of 0.25 would give "0.2" where the files hold "0.3").
struct Decimal {
    std::string digits;
    int point = 0;
    bool negative = false;
};

Decimal ExactDecimal(double v)
{
    Decimal d;
    d.negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0)
        return d;
    // v = mantissa * 2^shift with an odd mantissa: the expansion ends -shift places after the
    // point, so a fixed text with that many places is exact.
    int e2 = 0;
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(v, &e2), 53));
    int shift = e2 - 53;
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        ++shift;
    }
    char buf[1600]; // 309 integer digits, a point and at most 1074 places
    const auto r
        = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, shift < 0 ? -shift : 0);
    const std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    const size_t dot = text.find('.');
    d.point = static_cast<int>(dot == std::string_view::npos ? text.size() : dot);
    for (const char c : text)
        if (c != '.')
            d.digits += c;
    size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0')
        ++lead;
    d.digits.erase(0, lead);
    d.point -= static_cast<int>(lead);
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps the first `keep` digits, rounding the rest half away from zero; the digits are exact,
// so a first dropped digit of 5 or more is at least half a unit.
void RoundDigits(Decimal& d, int keep)
{
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    if (static_cast<size_t>(keep) >= d.digits.size())
        return;
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        size_t i = d.digits.size();
        while (i > 0 && d.digits[i - 1] == '9')
            d.digits[--i] = '0';
        if (i == 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[i - 1];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// The digit of place 10^(point - 1 - index), "0" beyond the stored digits.
char DigitAt(const Decimal& d, int index)
{
    return index >= 0 && static_cast<size_t>(index) < d.digits.size()
        ? d.digits[static_cast<size_t>(index)]
        : '0';
}

void GroupThousands(std::string& intPart, const std::string& separator)
{
    for (size_t i = intPart.size(); i > 3; i -= 3)
        intPart.insert(i - 3, separator);
}

std::string FixedText(double v, int decimals, const std::string* thousands, char sep)
{
    if (!std::isfinite(v))
        return SpecialFloat(v);
    Decimal d = ExactDecimal(v);
    RoundDigits(d, d.point + decimals);
    std::string intPart;
    for (int k = 0; k < d.point; ++k)
        intPart += DigitAt(d, k);
    if (intPart.empty())
        intPart = "0";
    if (thousands != nullptr)
        GroupThousands(intPart, *thousands);
    std::string s = d.negative ? "-" + intPart : intPart;
    if (decimals > 0) {
        s += sep;
        for (int k = 0; k < decimals; ++k)
            s += DigitAt(d, d.point + k);
    }
    return s;
}

// Delphi %m: the amount with its thousands, placed in the currency form of `numbers`.
std::string CurrencyText(double v, int decimals, const NumberFormat& numbers)
{
    if (!std::isfinite(v))
        return SpecialFloat(v);
    static constexpr const char* kPositive[] = { "$1", "1$", "$ 1", "1 $" };
    static constexpr const char* kNegative[] = { "($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$",
        "1$-", "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)" };
    const std::string amount
        = FixedText(std::fabs(v), decimals, &numbers.thousandSeparator, numbers.decimalSeparator);
    const char* form = v < 0 ? kNegative[std::clamp(numbers.negCurrFormat, 0, 15)]
                             : kPositive[std::clamp(numbers.currencyFormat, 0, 3)];
    std::string s;
    for (const char* c = form; *c != '\0'; ++c) {
        if (*c == '$')
            s += numbers.currencyString;
        else if (*c == '1')
            s += amount;
        else
            s += *c;
    }
    return s;
}

// Delphi %e: one digit before the point, `precision` significant digits, "E+000" exponent.
std::string ScientificText(double v, int precision, char sep)
{
    if (!std::isfinite(v))
        return SpecialFloat(v);
    precision = std::clamp(precision, 1, 18);
    Decimal d = ExactDecimal(v);
    RoundDigits(d, precision);
    const int exp = d.digits.empty() ? 0 : d.point - 1;
    std::string s = d.negative ? "-" : "";
    s += DigitAt(d, 0);
    if (precision > 1) {
        s += sep;
        for (int k = 1; k < precision; ++k)
            s += DigitAt(d, k);
    }
    std::string expText = std::to_string(exp < 0 ? -exp : exp);
    while (expText.size() < 3)
        expText.insert(expText.begin(), '0');
    return s + "E" + (exp < 0 ? "-" : "+") + expText;
}

// Delphi's "E+003"-less exponent text: "E", sign only when negative, at least `digits` digits.
std::string ExponentText(int exp, int digits)
{
    std::string s = std::to_string(exp < 0 ? -exp : exp);
    while (static_cast<int>(s.size()) < digits)
        s.insert(s.begin(), '0');
    return std::string("E") + (exp < 0 ? "-" : "") + s;
}

bool ContinuesCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters of UTF-8 text: every byte that does not continue a sequence starts one.
size_t CharCount(std::string_view s)
{
    size_t n = 0;
    for (const char c : s)
        n += ContinuesCharacter(c) ? 0 : 1;
    return n;
}

// The bytes of the first `count` characters; a character is never cut in half.
size_t CharPrefixBytes(std::string_view s, size_t count)
{
    size_t i = 0;
    for (size_t seen = 0; i < s.size(); ++i) {
        if (!ContinuesCharacter(s[i]) && seen++ == count)
            break;
    }
    return i;
}

bool ParseNumber(
    std::string_view fmt, size_t& i, std::span<const TVarRec> args, size_t& argIndex, int& out)
{
    if (i < fmt.size() && fmt[i] == '*') {
        ++i;
        if (argIndex >= args.size() || !args[argIndex].IsInteger())
            return false;
        const std::int64_t v = args[argIndex++].AsInteger();
        out = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(v, 4096)));
        return true;
    }
    if (i >= fmt.size() || fmt[i] < '0' || fmt[i] > '9')
        return false;
    std::int64_t v = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        v = v * 10 + (fmt[i] - '0');
        if (v > 4096)
            return false;
        ++i;
    }
    out = static_cast<int>(v);
    return true;
}

std::optional<std::string> FormatOne(
    const Spec& spec, const TVarRec& arg, const NumberFormat& numbers)
{
    const char sep = numbers.decimalSeparator;
    std::string s;
    switch (spec.type) {
    case 'D':
    case 'U': {
        if (!arg.IsInteger())
            return std::nullopt;
        std::int64_t v = arg.AsInteger();
        std::string digits;
        bool negative = false;
        if (spec.type == 'U') {
            // A negative Integer prints as its unsigned 32-bit form, an Int64 as 64 bits.
            const std::uint64_t u = (v < 0 && !arg.IsInt64())
                ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))
                : static_cast<std::uint64_t>(v);
            digits = std::to_string(u);
        } else {
            negative = v < 0;
            digits = negative ? std::to_string(static_cast<std::uint64_t>(-(v + 1)) + 1)
                              : std::to_string(v);
        }
        while (static_cast<int>(digits.size()) < spec.precision)
            digits.insert(digits.begin(), '0');
        s = negative ? "-" + digits : digits;
        break;
    }
    case 'X': {
        if (!arg.IsInteger())
            return std::nullopt;
        std::uint64_t v = static_cast<std::uint64_t>(arg.AsInteger());
        if (!arg.IsInt64())
            v = static_cast<std::uint32_t>(v);
        static constexpr char kHex[] = "0123456789ABCDEF";
        do {
            s.insert(s.begin(), kHex[v & 15]);
            v >>= 4;
        } while (v != 0);
        while (static_cast<int>(s.size()) < spec.precision)
            s.insert(s.begin(), '0');
        break;
    }
    case 'E':
    case 'F':
    case 'G':
    case 'N':
    case 'M': {
        if (!arg.IsFloat() && !arg.IsInteger())
            return std::nullopt;
        const double v = arg.IsFloat() ? arg.AsFloat() : static_cast<double>(arg.AsInteger());
        if (spec.type == 'E')
            s = ScientificText(v, spec.precision < 0 ? 15 : spec.precision, sep);
        else if (spec.type == 'F')
            s = FixedText(v, spec.precision < 0 ? 2 : std::min(spec.precision, 18), nullptr, sep);
        else if (spec.type == 'N')
            s = FixedText(v, spec.precision < 0 ? 2 : std::min(spec.precision, 18),
                &numbers.thousandSeparator, sep);
        else if (spec.type == 'M')
            s = CurrencyText(v,
                std::clamp(spec.precision < 0 ? numbers.currencyDecimals : spec.precision, 0, 18),
                numbers);
        else
            s = FloatToStrGeneral(v, spec.precision < 0 ? 15 : spec.precision, 0, sep);
        break;
    }
    case 'S':
        if (!arg.IsString())
            return std::nullopt;
        s = arg.AsString();
        if (spec.precision >= 0)
            s.resize(CharPrefixBytes(s, static_cast<size_t>(spec.precision)));
        break;
    case 'P': {
        if (!arg.IsPointer())
            return std::nullopt;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(arg.AsPointer()));
        s = buf;
        break;
    }
    default:
        return std::nullopt;
    }
    const size_t chars = CharCount(s);
    if (spec.width > static_cast<int>(chars)) {
        const std::string pad(static_cast<size_t>(spec.width) - chars, ' ');
        s = spec.left ? s + pad : pad + s;
    }
    return s;
}

// A one-character setting of a monetary locale; nothing where the locale leaves it unset. The
// C library gives each as one byte holding the number; an unset one is the byte 0xFF (the -1 of
// a signed char), which localeconv() turns into CHAR_MAX. The C and POSIX locales leave them
// all unset. No setting of a locale is negative.
std::optional<int> MonetaryFlag(locale_t loc, nl_item item)
{
    const char* s = nl_langinfo_l(item, loc);
    if (s == nullptr)
        return std::nullopt;
    const auto value = static_cast<unsigned char>(s[0]);
    if (value == 0xFF || value == CHAR_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// Delphi's negative currency form for a POSIX one: symbol first or not, a space between symbol
// and amount or not, and where the sign goes (0 parentheses, 1 before all, 2 after all,
// 3 just before the symbol, 4 just after it).
int NegativeCurrencyForm(bool symbolFirst, bool space, int signPosition)
{
    static constexpr int kForms[2][2][5] = {
        { { 4, 5, 7, 6, 7 }, { 15, 8, 10, 13, 10 } },
        { { 0, 1, 3, 1, 2 }, { 14, 9, 11, 9, 12 } },
    };
    return kForms[symbolFirst ? 1 : 0][space ? 1 : 0][std::clamp(signPosition, 0, 4)];
}

NumberFormat ReadRegionalNumberFormat()
{
    NumberFormat f;
    if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, loc);
        if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0')
            f.decimalSeparator = radix[0];
        const char* thousands = nl_langinfo_l(THOUSEP, loc);
        if (thousands != nullptr && thousands[0] != '\0')
            f.thousandSeparator = thousands;
        freelocale(loc);
    }
    // A locale without grouping (the C locale) still gets one that cannot be mistaken for
    // the decimal separator.
    if (f.thousandSeparator.empty() || f.thousandSeparator == std::string(1, f.decimalSeparator))
        f.thousandSeparator = NumberFormatWithSeparator(f.decimalSeparator).thousandSeparator;
    if (locale_t loc = newlocale(LC_MONETARY_MASK, "", static_cast<locale_t>(nullptr))) {
        const char* symbol = nl_langinfo_l(CURRENCY_SYMBOL, loc);
        if (symbol != nullptr && symbol[0] != '\0')
            f.currencyString = symbol;
        const auto pFirst = MonetaryFlag(loc, P_CS_PRECEDES);
        const auto pSpace = MonetaryFlag(loc, P_SEP_BY_SPACE);
        if (pFirst && pSpace)
            f.currencyFormat = (*pFirst != 0 ? 0 : 1) + (*pSpace == 1 ? 2 : 0);
        const auto nFirst = MonetaryFlag(loc, N_CS_PRECEDES);
        const auto nSpace = MonetaryFlag(loc, N_SEP_BY_SPACE);
        const auto nSign = MonetaryFlag(loc, N_SIGN_POSN);
        if (nFirst && nSpace && nSign)
            f.negCurrFormat = NegativeCurrencyForm(*nFirst != 0, *nSpace == 1, *nSign);
        if (const auto digits = MonetaryFlag(loc, FRAC_DIGITS); digits && *digits <= 18)
            f.currencyDecimals = *digits;
        freelocale(loc);
    }
    return f;
}

} // namespace

std::string FloatToStrGeneral(double value, int precision, int expDigits, char sep)
{
    if (!std::isfinite(value))
        return SpecialFloat(value);
    if (precision < 1)
        precision = 1;
    if (precision > 18)
        precision = 18;
    if (value == 0)
        return "0";
    // The digits, rounded to `precision` significant ones, and the decimal exponent.
    Decimal d = ExactDecimal(value);
    RoundDigits(d, precision);
    const int exp = d.point - 1;
    const std::string& digits = d.digits;
    const std::string sign = value < 0 ? "-" : "";
    std::string out;
    if (exp >= precision || exp < -5) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += sep + digits.substr(1);
        return sign + out + ExponentText(exp, expDigits);
    }
    if (exp < 0) {
        out = "0";
        out += sep;
        out += std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exp) + 1;
        if (digits.size() <= intDigits) {
            out = digits + std::string(intDigits - digits.size(), '0');
        } else {
            out = digits.substr(0, intDigits) + sep + digits.substr(intDigits);
        }
    }
    return sign + out;
}

std::optional<std::string> TryFormat(
    std::string_view fmt, std::span<const TVarRec> args, const NumberFormat& numbers)
{
    std::string out;
    out.reserve(fmt.size() + 16);
    size_t argIndex = 0;
    for (size_t i = 0; i < fmt.size();) {
        const char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= fmt.size())
            return std::nullopt;
        if (fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Spec spec;
        // Optional "index:" (digits or "*" followed by a colon).
        {
            size_t k = i;
            int index = 0;
            size_t probeArg = argIndex;
            if (ParseNumber(fmt, k, args, probeArg, index) && k < fmt.size() && fmt[k] == ':') {
                argIndex = static_cast<size_t>(index);
                i = k + 1;
            }
        }
        if (i < fmt.size() && fmt[i] == '-') {
            spec.left = true;
            ++i;
        }
        if (i < fmt.size() && (fmt[i] == '*' || (fmt[i] >= '0' && fmt[i] <= '9'))) {
            if (!ParseNumber(fmt, i, args, argIndex, spec.width))
                return std::nullopt;
        }
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            if (!ParseNumber(fmt, i, args, argIndex, spec.precision))
                return std::nullopt;
        }
        if (i >= fmt.size())
            return std::nullopt;
        char type = fmt[i++];
        if (type >= 'a' && type <= 'z')
            type = static_cast<char>(type - 'a' + 'A');
        spec.type = type;
        if (argIndex >= args.size())
            return std::nullopt;
        auto piece = FormatOne(spec, args[argIndex++], numbers);
        if (!piece)
            return std::nullopt;
        out += *piece;
    }
    return out;
}

std::optional<std::string> TryFormat(std::string_view fmt, std::span<const TVarRec> args, char sep)
{
    return TryFormat(fmt, args, NumberFormatWithSeparator(sep));
}

std::string Format(std::string_view fmt, std::span<const TVarRec> args, const NumberFormat& numbers)
{
    auto result = TryFormat(fmt, args, numbers);
    return result ? std::move(*result) : std::string(fmt);
}

std::string Format(
    std::string_view fmt, std::initializer_list<TVarRec> args, const NumberFormat& numbers)
{
    return Format(fmt, std::span<const TVarRec>(args.begin(), args.size()), numbers);
}

std::string Format(std::string_view fmt, std::span<const TVarRec> args, char sep)
{
    auto result = TryFormat(fmt, args, sep);
    return result ? std::move(*result) : std::string(fmt);
}

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args, char sep)
{
    return Format(fmt, std::span<const TVarRec>(args.begin(), args.size()), sep);
}

NumberFormat NumberFormatWithSeparator(char decimalSeparator)
{
    NumberFormat f;
    f.decimalSeparator = decimalSeparator;
    if (decimalSeparator == ',')
        f.thousandSeparator = ".";
    return f;
}

const NumberFormat& RegionalNumberFormat()
{
    static const NumberFormat numbers = ReadRegionalNumberFormat();
    return numbers;
}

char RegionalDecimalSeparator()
{
    return RegionalNumberFormat().decimalSeparator;
}

std::int64_t Round(double value)
{
    return static_cast<std::int64_t>(std::nearbyint(value));
}

} // namespace platform
