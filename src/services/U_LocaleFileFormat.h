// The translation file and the original-strings file: UTF-16 INI files whose texts are stored as
// quoted literals ('Line one'#13#10'Line two') so that blanks, quotes and line breaks survive.
// This unit holds the literal codec, the names the files use, and the saving and loading of the
// two tables (the Save, Load, Save_original and Load_original operations of U_StoredStrings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DateTime.h"

namespace platform {
class IniFile;
}

// The quoted-literal form of a text: quoted, quotes doubled, characters below U+0020 written as
// #code outside the quotes; the closing quote is always written.
std::u16string TextToLiteral(std::u16string_view text);
std::string TextToLiteral(std::string_view text);
// Reads a quoted literal; a value that holds none (such as a plain word) is returned unchanged,
// and reading stops at a raw control character. The UTF-8 form turns a code naming half of a
// surrogate pair on its own into U+FFFD.
std::u16string LiteralToText(std::u16string_view value);
std::string LiteralToText(std::string_view value);

namespace localisation {

inline constexpr char kLocaleSection[] = "Locale";
inline constexpr char kGlobalSection[] = "Global";
inline constexpr char kOriginalSection[] = "Original";
// [Locale] "Ident" of a translation file (compared with case counting) and the "version" written.
inline constexpr char kLocaleIdent[] = "Tesk Unicode localisation file";
inline constexpr int kLocaleVersion = 1;

// Plain values (component keys, names, addresses) are written as they are, except that a value
// holding a control character (a line break could otherwise start a new key or section), or
// one that would read as such an encoded value, is written as a quoted literal with at least
// one #code; DecodePlainValue reverses exactly that and leaves every other value alone.
std::string EncodePlainValue(std::string_view text);
std::string DecodePlainValue(std::string_view value);
void WritePlain(
    platform::IniFile& ini, std::string_view section, std::string_view key, std::string_view text);
std::string ReadPlain(const platform::IniFile& ini, std::string_view section, std::string_view key,
    std::string_view fallback = {});

// "[0000_INCODE]": the entry's position in four or more upper-case hexadecimal digits, then the
// table's suffix.
std::string EntrySectionName(std::uint32_t index, std::string_view suffix);

// The moment in the en-US short date and long time form: "3/7/2026 2:05:09 PM".
std::string EnUsDateTimeText(platform::TDateTime value);
// Reads that form leniently: "/", "-" or "." between date parts, a two-digit year, a missing
// time or seconds, a 24-hour time, "AM"/"PM" in any case, or "yyyy-mm-dd hh:nn:ss".
bool TryParseEnUsDateTime(std::string_view text, platform::TDateTime& out);

} // namespace localisation
