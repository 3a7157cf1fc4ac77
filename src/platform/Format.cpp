#include "Format.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {
namespace {

struct Spec {
    bool left = false;
    int width = -1;
    int precision = -1;
    char type = 0;
};

// printf is only ever called with a format we build from digits here, never with outside text.
std::string PrintDouble(const char* fmt, int precision, double value)
{
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, fmt, precision, value);
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt, precision, value);
    big.resize(static_cast<size_t>(n));
    return big;
}

std::string SpecialFloat(double v)
{
    if (std::isnan(v))
        return "NAN";
    return v < 0 ? "-INF" : "INF";
}

std::string ReplaceDot(std::string s, char sep)
{
    for (char& c : s)
        if (c == '.')
            c = sep;
    return s;
}

// Delphi's "E+003"-less exponent text: "E", sign only when negative, at least `digits` digits.
std::string ExponentText(int exp, int digits)
{
    std::string s = std::to_string(exp < 0 ? -exp : exp);
    while (static_cast<int>(s.size()) < digits)
        s.insert(s.begin(), '0');
    return std::string("E") + (exp < 0 ? "-" : "") + s;
}

std::string FixedText(double v, int decimals, bool thousands, char sep)
{
    if (!std::isfinite(v))
        return SpecialFloat(v);
    std::string s = PrintDouble("%.*f", decimals, v);
    if (thousands) {
        const size_t start = (s[0] == '-') ? 1 : 0;
        size_t dot = s.find('.');
        if (dot == std::string::npos)
            dot = s.size();
        for (size_t i = dot; i > start + 3; i -= 3)
            s.insert(i - 3, 1, ',');
    }
    return ReplaceDot(s, sep);
}

// Delphi %e: one digit before the point, `precision` significant digits, "E+000" exponent.
std::string ScientificText(double v, int precision, char sep)
{
    if (!std::isfinite(v))
        return SpecialFloat(v);
    if (precision < 1)
        precision = 1;
    if (precision > 18)
        precision = 18;
    std::string s = PrintDouble("%.*E", precision - 1, v);
    const size_t e = s.find('E');
    const int exp = std::stoi(s.substr(e + 1));
    std::string expText = std::to_string(exp < 0 ? -exp : exp);
    while (expText.size() < 3)
        expText.insert(expText.begin(), '0');
    return ReplaceDot(s.substr(0, e), sep) + "E" + (exp < 0 ? "-" : "+") + expText;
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

std::optional<std::string> FormatOne(const Spec& spec, const TVarRec& arg, char sep)
{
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
            // Negative 32-bit values print as their unsigned 32-bit form, as Delphi's do.
            const std::uint64_t u = v >= 0
                ? static_cast<std::uint64_t>(v)
                : (v >= std::numeric_limits<std::int32_t>::min()
                        ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))
                        : static_cast<std::uint64_t>(v));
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
        if (arg.AsInteger() >= std::numeric_limits<std::int32_t>::min()
            && arg.AsInteger() <= std::numeric_limits<std::uint32_t>::max())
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
            s = FixedText(v, spec.precision < 0 ? 2 : std::min(spec.precision, 18), false, sep);
        else if (spec.type == 'N' || spec.type == 'M')
            s = FixedText(v, spec.precision < 0 ? 2 : std::min(spec.precision, 18), true, sep);
        else
            s = FloatToStrGeneral(v, spec.precision < 0 ? 15 : spec.precision, 0, sep);
        break;
    }
    case 'S':
        if (!arg.IsString())
            return std::nullopt;
        s = arg.AsString();
        if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < s.size())
            s.resize(static_cast<size_t>(spec.precision));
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
    if (spec.width > static_cast<int>(s.size())) {
        const std::string pad(static_cast<size_t>(spec.width) - s.size(), ' ');
        s = spec.left ? s + pad : pad + s;
    }
    return s;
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
    std::string e = PrintDouble("%.*e", precision - 1, value);
    const size_t epos = e.find('e');
    const int exp = std::stoi(e.substr(epos + 1));
    std::string digits;
    for (size_t k = 0; k < epos; ++k)
        if (e[k] >= '0' && e[k] <= '9')
            digits += e[k];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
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

std::optional<std::string> TryFormat(std::string_view fmt, std::span<const TVarRec> args, char sep)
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
        auto piece = FormatOne(spec, args[argIndex++], sep);
        if (!piece)
            return std::nullopt;
        out += *piece;
    }
    return out;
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

char RegionalDecimalSeparator()
{
    static const char sep = [] {
        char result = '.';
        if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
            const char* radix = nl_langinfo_l(RADIXCHAR, loc);
            if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0')
                result = radix[0];
            freelocale(loc);
        }
        return result;
    }();
    return sep;
}

std::int64_t Round(double value)
{
    return static_cast<std::int64_t>(std::nearbyint(value));
}

} // namespace platform
