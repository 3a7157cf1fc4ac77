// A Delphi-style formatter that never raises and never hands outside text to printf.
// Specifiers: "%" ["index:"] ["-"] [width|"*"] ["." precision|"*"] type, with the types
// d u x (integers), e f g n m (floating point), s (text or character), p (pointer) and "%%".
// Widths and the precision of %s count characters (UTF-8 sequences), not bytes.
// %x writes upper-case digits, as files made on Windows have them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// One argument of the formatter (an element of Delphi's "array of const").
class TVarRec {
public:
    // Delphi passes an Integer and an Int64 apart: %x and %u show a negative Integer in 32 bits
    // and a negative Int64 in 64. `long` and `long long` are Int64 here.
    TVarRec(int v)
        : value_(std::int64_t { v })
    {
    }
    TVarRec(long v)
        : value_(std::int64_t { v })
        , int64_(true)
    {
    }
    TVarRec(long long v)
        : value_(std::int64_t { v })
        , int64_(true)
    {
    }
    TVarRec(unsigned v)
        : value_(std::int64_t { v })
    {
    }
    TVarRec(unsigned long v)
        : value_(static_cast<std::int64_t>(v))
        , int64_(true)
    {
    }
    TVarRec(unsigned long long v)
        : value_(static_cast<std::int64_t>(v))
        , int64_(true)
    {
    }
    TVarRec(double v)
        : value_(v)
    {
    }
    TVarRec(float v)
        : value_(double { v })
    {
    }
    TVarRec(char c)
        : value_(std::string(1, c))
    {
    }
    TVarRec(const char* s)
        : value_(std::string(s != nullptr ? s : ""))
    {
    }
    TVarRec(std::string_view s)
        : value_(std::string(s))
    {
    }
    TVarRec(const std::string& s)
        : value_(s)
    {
    }
    TVarRec(const void* p)
        : value_(reinterpret_cast<std::uintptr_t>(p))
    {
    }

    bool IsInteger() const { return std::holds_alternative<std::int64_t>(value_); }
    // An integer passed as 64 bits (see the constructors).
    bool IsInt64() const { return IsInteger() && int64_; }
    bool IsFloat() const { return std::holds_alternative<double>(value_); }
    bool IsString() const { return std::holds_alternative<std::string>(value_); }
    bool IsPointer() const { return std::holds_alternative<std::uintptr_t>(value_); }
    std::int64_t AsInteger() const { return std::get<std::int64_t>(value_); }
    double AsFloat() const { return std::get<double>(value_); }
    const std::string& AsString() const { return std::get<std::string>(value_); }
    std::uintptr_t AsPointer() const { return std::get<std::uintptr_t>(value_); }

private:
    std::variant<std::int64_t, double, std::string, std::uintptr_t> value_;
    bool int64_ = false;
};

// The separators and currency form that %e %f %g %n %m write (Delphi's format settings for
// numbers). Files are written with the invariant form, texts shown to the user with the
// regional one.
struct NumberFormat {
    char decimalSeparator = '.';
    std::string thousandSeparator = ",";
    std::string currencyString = "\xC2\xA4"; // the generic currency sign
    // Where an amount's currency string goes: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int currencyFormat = 0;
    // A negative amount: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$",
    // 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)",
    // 15 "(1 $)".
    int negCurrFormat = 0;
    // Decimals of %m without a precision.
    int currencyDecimals = 2;
};

// The invariant form with `decimalSeparator`; the thousands separator is "," or, beside a
// decimal comma, ".".
NumberFormat NumberFormatWithSeparator(char decimalSeparator);

// The user's regional form (LC_NUMERIC and LC_MONETARY of the environment), read once; what
// the locale leaves unset keeps the invariant value.
const NumberFormat& RegionalNumberFormat();

// The formatted text, or nothing when the arguments do not fit the pattern (a missing
// argument, a type that does not match, a bad specifier).
std::optional<std::string> TryFormat(
    std::string_view fmt, std::span<const TVarRec> args, const NumberFormat& numbers);
std::optional<std::string> TryFormat(
    std::string_view fmt, std::span<const TVarRec> args, char decimalSeparator = '.');

// The formatted text; the pattern itself when the arguments do not fit it.
std::string Format(
    std::string_view fmt, std::initializer_list<TVarRec> args, const NumberFormat& numbers);
std::string Format(
    std::string_view fmt, std::span<const TVarRec> args, const NumberFormat& numbers);
std::string Format(
    std::string_view fmt, std::initializer_list<TVarRec> args, char decimalSeparator = '.');
std::string Format(
    std::string_view fmt, std::span<const TVarRec> args, char decimalSeparator = '.');

// The decimal separator of the user's regional settings (LC_NUMERIC of the environment).
char RegionalDecimalSeparator();

// Delphi's general float text (FloatToStrF ffGeneral): `precision` significant digits,
// trailing zeros removed, scientific form ("1E-6", "1E20") for magnitudes below 0.00001
// or at least `precision`; `expDigits` is the minimum number of exponent digits.
std::string FloatToStrGeneral(
    double value, int precision = 15, int expDigits = 0, char decimalSeparator = '.');

// Round half to even, as Delphi's Round does.
std::int64_t Round(double value);

} // namespace platform
