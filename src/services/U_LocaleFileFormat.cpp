/*
 * Turns the tables of stored strings into sections of an ini file and back, and defines the text
 * encodings their values use. An entry's section is named by a hexadecimal position and the
 * table's suffix, and the count in the global section bounds what is read back. Save and Load
 * carry translations; Save_original and Load_original carry the untranslated entries. Load matches
 * a file against entries already in the table, so the originals have to be there first; what it
 * cannot match is dropped, or kept for edition. A translation file's dates are written and parsed
 * here too.
 */
#include "U_LocaleFileFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "IniFile.h"
#include "StrUtils.h"
#include "U_StoredStrings.h"

using platform::IniFile;

namespace {

// Widens byte by byte, which is right for ASCII alone; the caller passes decimal digits.
void AppendAscii(std::u16string& out, std::string_view ascii)
{
    for (char c : ascii)
        out.push_back(static_cast<char16_t>(c));
}

// Gives -1 for anything but a hexadecimal digit, so callers must test the sign before using the
// result.
int HexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character code after a "#": "$" and up to 4 hexadecimal digits, or up to 5 decimal
// digits, taken modulo 65536; no digits give 0. `pos` is left after the code.
char16_t ReadCharCode(std::u16string_view value, std::size_t& pos)
{
    // The digit limits keep the sum far below 32 bits, and the mask does the wrapping: "#99999"
    // gives 99999 - 65536 = 34463. A sixth decimal digit is not consumed and is left for the
    // caller to judge.
    std::uint32_t code = 0;
    if (pos < value.size() && value[pos] == '$') {
        ++pos;
        for (int n = 0; n < 4 && pos < value.size() && HexDigit(value[pos]) >= 0; ++n, ++pos)
            code = code * 16 + std::uint32_t(HexDigit(value[pos]));
    } else {
        for (int n = 0; n < 5 && pos < value.size() && value[pos] >= '0' && value[pos] <= '9';
             ++n, ++pos)
            code = code * 10 + std::uint32_t(value[pos] - '0');
    }
    return static_cast<char16_t>(code & 0xFFFF);
}

// Whether a value has exactly the shape EncodePlainValue gives an encoded value: quoted parts
// and #codes only, at least one code, a lone quote allowed only as the last character.
bool IsEncodedPlain(std::string_view v)
{
    bool hasCode = false;
    std::size_t pos = 0;
    while (pos < v.size()) {
        if (v[pos] == '\'') {
            // TextToLiteral ends with a quote even after a code, so "a" and a line feed become
            // 'a'#10' and the last quote opens nothing. Without this case such a value would count
            // as unterminated and be taken as plain text.
            if (++pos == v.size())
                break; // the lone closing quote after a code
            for (;;) {
                if (pos >= v.size())
                    return false;
                const auto c = static_cast<unsigned char>(v[pos]);
                if (c == '\'') {
                    // A doubled quote is content and keeps the part open; a single one closes it.
                    if (pos + 1 < v.size() && v[pos + 1] == '\'') {
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                // The encoder turns control characters into codes, so a raw one inside quotes
                // proves the value was not encoded.
                if (c < 0x20)
                    return false;
                ++pos;
            }
        } else if (v[pos] == '#') {
            ++pos;
            std::size_t digits = 0;
            if (pos < v.size() && v[pos] == '$') {
                ++pos;
                while (digits < 4 && pos < v.size()
                    && std::isxdigit(static_cast<unsigned char>(v[pos])))
                    ++pos, ++digits;
            } else {
                while (digits < 5 && pos < v.size() && v[pos] >= '0' && v[pos] <= '9')
                    ++pos, ++digits;
            }
            // A "#" without digits is ordinary text, although ReadCharCode would accept it as 0. A
            // value such as "#abc" therefore stays plain.
            if (digits == 0)
                return false;
            hasCode = true;
        } else {
            return false;
        }
    }
    // Quotes alone are not enough: 'abc' without a code is a plain value whose quotes belong to
    // the text.
    return hasCode;
}

// The cast to unsigned matters: where char is signed, the bytes of non-ASCII UTF-8 characters are
// negative and would pass as control characters.
bool HasControl(std::string_view text)
{
    return std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string ReadLiteral(const IniFile& ini, std::string_view section, std::string_view key)
{
    return LiteralToText(ini.ReadString(section, key));
}

void WriteLiteral(
    IniFile& ini, std::string_view section, std::string_view key, std::string_view text)
{
    ini.WriteString(section, key, TextToLiteral(text));
}

// The sections of a table that a file holds, in entry order: those named by their position
// below the file's count. Walking the file's own sections rather than every position below the
// count keeps a huge count in a small file from running through billions of positions; a
// position whose section is missing is passed over.
std::vector<std::string> SectionsToRead(const IniFile& ini, const TStored_Strings& table)
{
    const std::int32_t count = ini.ReadInteger(localisation::kGlobalSection, table.CountKey(), 0);
    const std::string_view suffix = table.SectionSuffix();
    std::vector<std::pair<std::uint32_t, std::string>> found;
    if (count <= 0)
        return {};
    for (std::string& name : ini.SectionNames()) {
        // At most eight digits are let through, so the index fits in 32 bits. Only the length of
        // the suffix is used here; its text is checked by the name comparison below.
        if (name.size() <= suffix.size() || name.size() > suffix.size() + 8)
            continue;
        const std::string_view digits
            = std::string_view(name).substr(0, name.size() - suffix.size());
        std::uint32_t index = 0;
        bool ok = true;
        for (char c : digits) {
            const int d = HexDigit(static_cast<char16_t>(c));
            ok = ok && d >= 0;
            index = index * 16 + std::uint32_t(d < 0 ? 0 : d);
        }
        // Rebuilding the name from the index rejects a wrong suffix and odd padding: "00001"
        // parses to 1, but the name for 1 starts with "0001". That leaves one accepted digit width
        // for a position.
        if (ok && index < std::uint32_t(count)
            && platform::SameText(name, localisation::EntrySectionName(index, suffix)))
            found.emplace_back(index, std::move(name));
    }
    // Sorts by number, not by name: as text, "10000" would come before "FFFF" although its
    // position is higher.
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& f : found)
        names.push_back(std::move(f.second));
    return names;
}

// The key is written only for entries that require validation, and LoadTranslation reads it under
// the same condition.
void SaveTranslation(const TStored_string& e, IniFile& ini, const std::string& sec)
{
    WriteLiteral(ini, sec, "locale", e.locale());
    ini.WriteInteger(sec, "locale_rev", e.locale_rev());
    if (e.ValidationRequired())
        localisation::WritePlain(ini, sec, "key", e.key());
}

// ValidationRequired has to be set on the entry before this call, otherwise the key in the file is
// ignored.
void LoadTranslation(TStored_string& e, const IniFile& ini, const std::string& sec)
{
    e.set_locale(ReadLiteral(ini, sec, "locale"));
    e.set_locale_rev(ini.ReadInteger(sec, "locale_rev", 0));
    if (e.ValidationRequired())
        e.set_key(localisation::ReadPlain(ini, sec, "key"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Quoted literals

std::u16string TextToLiteral(std::u16string_view text)
{
    // `quoted` tells whether a quote is open in the output. Empty text gives '', "it's" gives
    // 'it''s', and a lone line feed gives ''#10'.
    std::u16string out;
    out.reserve(text.size() + 2);
    out.push_back(u'\'');
    bool quoted = true;
    for (char16_t c : text) {
        if (c < 0x20) {
            // Only the first code of a run closes the quote, so carriage return and line feed come
            // out as #13#10 with nothing between them.
            if (quoted)
                out.push_back(u'\'');
            quoted = false;
            out.push_back(u'#');
            AppendAscii(out, std::to_string(unsigned(c)));
            continue;
        }
        // Reopening the quote also separates a code from digits that follow it: a line feed and
        // "5" become #10'5', not #105.
        if (!quoted)
            out.push_back(u'\'');
        quoted = true;
        out.push_back(c);
        if (c == u'\'')
            out.push_back(u'\'');
    }
    out.push_back(u'\''); // closes the quote, or is the lone quote after trailing codes
    return out;
}

// Reads more than TextToLiteral writes: parts may be joined by spaces or "+", so 'a' + 'b' gives
// ab, and codes may be hexadecimal. Reading stops at a control character or at other text outside
// quotes, keeping what was decoded until then.
std::u16string LiteralToText(std::u16string_view value)
{
    std::u16string out;
    bool quoted = false;
    bool appended = false;
    std::size_t pos = 0;
    while (pos < value.size()) {
        const char16_t c = value[pos];
        if (c < 0x20)
            break;
        if (c == u' ' || c == u'+') {
            if (quoted) {
                out.push_back(c);
                appended = true;
            }
            ++pos;
        } else if (c == u'#') {
            ++pos;
            // Inside quotes "#" is an ordinary character; outside it starts a code, and
            // ReadCharCode moves `pos` past the digits.
            out.push_back(quoted ? c : ReadCharCode(value, pos));
            appended = true;
        } else if (c == u'\'') {
            // Two quotes stand for one only while a quote is open. Outside, the first merely opens
            // a part, which is how '' decodes to empty text.
            if (quoted && pos + 1 < value.size() && value[pos + 1] == u'\'') {
                out.push_back(c);
                appended = true;
                pos += 2;
            } else {
                quoted = !quoted;
                ++pos;
            }
        } else if (quoted) {
            out.push_back(c);
            appended = true;
            ++pos;
        } else {
            break;
        }
    }
    // Nothing decoded means the value was not a literal, so an unquoted Hello comes back whole.
    // The literal '' is excluded because it really means empty text.
    if (!appended && !value.empty() && value != u"''")
        return std::u16string(value);
    return out;
}

std::string TextToLiteral(std::string_view text)
{
    return platform::Utf16ToUtf8(TextToLiteral(platform::Utf8ToUtf16(text)));
}

// Decoding runs on UTF-16 because a code is one UTF-16 unit: #233 is a single unit but takes two
// bytes in UTF-8.
std::string LiteralToText(std::string_view value)
{
    return platform::Utf16ToUtf8(LiteralToText(platform::Utf8ToUtf16(value)));
}

// ---------------------------------------------------------------------------------------------
// Plain values, section names, dates

std::string localisation::EncodePlainValue(std::string_view text)
{
    // A control character yields at least one code in the literal, and that is how
    // DecodePlainValue recognises it. Text that merely looks encoded needs the escape below: "#65"
    // is written as #35'65', since written bare it would read back as "A".
    if (HasControl(text))
        return TextToLiteral(text);
    if (!IsEncodedPlain(text))
        return std::string(text);
    // The text itself looks encoded: its first character ("'" or "#") goes as a code, so the
    // written value has one and reads back as this text.
    return "#" + std::to_string(static_cast<unsigned char>(text[0]))
        + TextToLiteral(text.substr(1));
}

std::string localisation::DecodePlainValue(std::string_view value)
{
    // Values not in the encoder's exact shape pass unchanged, so hand-written plain text keeps its
    // quotes and "#" signs.
    return IsEncodedPlain(value) ? LiteralToText(value) : std::string(value);
}

void localisation::WritePlain(
    IniFile& ini, std::string_view section, std::string_view key, std::string_view text)
{
    ini.WriteString(section, key, EncodePlainValue(text));
}

std::string localisation::ReadPlain(
    const IniFile& ini, std::string_view section, std::string_view key, std::string_view fallback)
{
    // The fallback serves a missing key only; a key present with an empty value gives empty text.
    if (!ini.ValueExists(section, key))
        return std::string(fallback);
    return DecodePlainValue(ini.ReadString(section, key));
}

std::string localisation::EntrySectionName(std::uint32_t index, std::string_view suffix)
{
    // Four digits is a minimum: 10 gives "000A" and 65536 gives "10000". A 32-bit index needs at
    // most eight, so the buffer suffices. SectionsToRead relies on this exact form.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04X", index);
    return digits + std::string(suffix);
}

std::string localisation::EnUsDateTimeText(platform::TDateTime value)
{
    const platform::DateTimeParts p = platform::DecodeDateTime(value);
    // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM. Milliseconds are not written, so
    // they are lost on a round trip.
    const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%04d %d:%02d:%02d %s", p.month, p.day, p.year, hour12,
        p.minute, p.second, p.hour < 12 ? "AM" : "PM");
    return text;
}

bool localisation::TryParseEnUsDateTime(std::string_view text, platform::TDateTime& out)
{
    // Numbers and words in order; separators only split them.
    std::vector<int> numbers;
    // Digit counts are kept beside the values because they decide the date order and whether a
    // year is abbreviated.
    std::vector<int> widths;
    std::string word;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c >= '0' && c <= '9') {
            std::size_t end = pos;
            long v = 0;
            // Nine digits always fit in an int; a tenth makes the whole text invalid.
            while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - pos < 9)
                v = v * 10 + (text[end++] - '0');
            if (end < text.size() && text[end] >= '0' && text[end] <= '9')
                return false;
            numbers.push_back(int(v));
            widths.push_back(int(end - pos));
            pos = end;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            // Each run of letters is stored in capitals with a space after it, so separate words
            // stay distinct: "p.m." becomes "P M " and is refused below.
            while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos])))
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos++])));
            word += ' ';
        } else if (c == '/' || c == '-' || c == '.' || c == ':' || c == ' ' || c == ','
            || c == '\t') {
            ++pos;
        } else {
            return false;
        }
    }
    // Three numbers make a date; up to four more are hour, minute, second and millisecond, each 0
    // when absent.
    if (numbers.size() < 3 || numbers.size() > 7)
        return false;
    platform::DateTimeParts p;
    if (widths[0] == 4) { // yyyy-mm-dd
        p.year = numbers[0], p.month = numbers[1], p.day = numbers[2];
    } else {
        p.month = numbers[0], p.day = numbers[1], p.year = numbers[2];
        // Only years written with one or two digits are expanded: 49 becomes 2049 and 50 becomes
        // 1950, while "0049" stays 49.
        if (widths[2] <= 2)
            p.year += p.year < 50 ? 2000 : 1900;
    }
    p.hour = numbers.size() > 3 ? numbers[3] : 0;
    p.minute = numbers.size() > 4 ? numbers[4] : 0;
    p.second = numbers.size() > 5 ? numbers[5] : 0;
    p.millisecond = numbers.size() > 6 ? numbers[6] : 0;
    if (word == "PM " || word == "P ") {
        if (p.hour < 1 || p.hour > 12)
            return false;
        // Taking the hour modulo 12 first makes 12 PM noon instead of 24; 1 PM gives 13. In the AM
        // branch the same step turns 12 into 0.
        p.hour = p.hour % 12 + 12;
    } else if (word == "AM " || word == "A ") {
        if (p.hour < 1 || p.hour > 12)
            return false;
        p.hour %= 12;
    } else if (!word.empty()) {
        return false;
    }
    return platform::TryEncodeDateTime(p, out);
}

// ---------------------------------------------------------------------------------------------
// Entries and tables in the files

void Tin_code_string::Save(IniFile& ini, bool with_locale) const
{
    // Tag, comment and obsolete mark are written only when set, unlike in SaveOriginal, which
    // writes them in any case along with the protected flag.
    const std::string sec = SectionName();
    WriteLiteral(ini, sec, "original", original());
    ini.WriteInteger(sec, "revision", revision);
    if (!tag().empty())
        WriteLiteral(ini, sec, "tag", tag());
    if (!comment.empty())
        WriteLiteral(ini, sec, "comment", comment);
    if (obsolete)
        ini.WriteString(sec, "obsolete", "1");
    if (with_locale)
        SaveTranslation(*this, ini, sec);
}

void Tin_code_string::SaveOriginal(IniFile& ini) const
{
    const std::string sec = SectionName();
    WriteLiteral(ini, sec, "original", original());
    WriteLiteral(ini, sec, "tag", tag());
    WriteLiteral(ini, sec, "comment", comment);
    ini.WriteInteger(sec, "revision", revision);
    ini.WriteBool(sec, "obsolete", obsolete);
    ini.WriteBool(sec, "protected", ValidationRequired());
}

void Tin_comp_string::Save(IniFile& ini, bool with_locale) const
{
    const std::string sec = SectionName();
    // The control text identifies the entry: the component table's Load looks entries up by it,
    // not by their original text.
    localisation::WritePlain(ini, sec, "control", StringForSorting());
    WriteLiteral(ini, sec, "original", original());
    ini.WriteInteger(sec, "revision", revision);
    if (!comment.empty())
        WriteLiteral(ini, sec, "comment", comment);
    if (obsolete)
        ini.WriteString(sec, "obsolete", "1");
    if (with_locale)
        SaveTranslation(*this, ini, sec);
}

void Tin_comp_string::SaveOriginal(IniFile& ini) const
{
    const std::string sec = SectionName();
    localisation::WritePlain(ini, sec, "control", StringForSorting());
    WriteLiteral(ini, sec, "original", original());
    WriteLiteral(ini, sec, "comment", comment);
    ini.WriteInteger(sec, "revision", revision);
    ini.WriteBool(sec, "obsolete", obsolete);
    ini.WriteBool(sec, "protected", ValidationRequired());
}

void TStored_Strings::Save(IniFile& ini, bool with_locale) const
{
    // SectionsToRead takes this count as its upper bound, so sections at or beyond it are not read
    // back.
    ini.WriteInteger(localisation::kGlobalSection, CountKey(), static_cast<std::int64_t>(Count()));
    for (std::size_t i = 0; i < Count(); ++i)
        Items(i).Save(ini, with_locale);
}

void TStored_Strings::Save_original(IniFile& ini) const
{
    ini.WriteInteger(localisation::kGlobalSection, CountKey(), static_cast<std::int64_t>(Count()));
    for (std::size_t i = 0; i < Count(); ++i)
        Items(i).SaveOriginal(ini);
}

void Tin_code_strings::Load(const IniFile& ini, bool For_Edition)
{
    // Has to precede the loop, which touches only entries that the file names.
    ResetTranslations();
    for (const std::string& sec : SectionsToRead(ini, *this)) {
        const std::string original = ReadLiteral(ini, sec, "original");
        TStored_string* entry = Find(original);
        // Entries are matched by original text rather than position, so a file saved from a
        // differently ordered table still finds them. Unknown texts are skipped in normal use; for
        // edition they join the table marked obsolete, whatever the file says.
        if (entry == nullptr) {
            if (!For_Edition)
                continue;
            auto& added = static_cast<Tin_code_string&>(direct_add(original));
            added.set_tag(ReadLiteral(ini, sec, "tag"));
            added.comment = ReadLiteral(ini, sec, "comment");
            added.revision = ini.ReadInteger(sec, "revision", 0);
            // Set before LoadTranslation, which reads the key only when validation is required.
            added.set_ValidationRequired(ini.ReadBool(sec, "protected", false));
            added.obsolete = true;
            entry = &added;
        }
        LoadTranslation(*entry, ini, sec);
    }
}

void Tin_comps_strings::Load(const IniFile& ini, bool For_Edition)
{
    ResetTranslations();
    for (const std::string& sec : SectionsToRead(ini, *this)) {
        const std::string control = localisation::ReadPlain(ini, sec, "control");
        if (TStored_string* entry = Find(control)) {
            LoadTranslation(*entry, ini, sec);
            continue;
        }
        if (!For_Edition)
            continue;
        const std::string original = ReadLiteral(ini, sec, "original");
        const std::int32_t revision = ini.ReadInteger(sec, "revision", 0);
        Tin_code_strings* inCode = Owner() != nullptr ? Owner()->InCodeTable() : nullptr;
        // This writes into the other table's entries, replacing a translation they may have. The
        // in-code table's own Load resets and fills the same entries, so the order of the two
        // loads matters.
        if (TStored_string* code = inCode != nullptr ? inCode->Find(original) : nullptr) {
            // The text is known to the code: its translation serves there, its revision
            // judged against the in-code entry's own.
            const std::int32_t localeRev = ini.ReadInteger(sec, "locale_rev", 0);
            code->set_locale(ReadLiteral(ini, sec, "locale"));
            // Revisions of the two entries count separately, so only older, equal or newer is
            // carried over. With file revision 3 and in-code revision 7, a locale_rev of 2 becomes
            // 6, 3 becomes 7 and 4 becomes 8.
            code->set_locale_rev(localeRev < revision ? code->revision - 1
                    : localeRev > revision            ? code->revision + 1
                                                      : code->revision);
            if (code->ValidationRequired())
                code->set_key(localisation::ReadPlain(ini, sec, "key"));
            continue;
        }
        TStored_string& added = direct_add(control);
        // The component table is keyed by control, so the original text is set separately here,
        // while the in-code table passes it to direct_add as the key.
        added.set_original(original);
        added.comment = ReadLiteral(ini, sec, "comment");
        added.revision = revision;
        added.set_ValidationRequired(ini.ReadBool(sec, "protected", false));
        added.obsolete = true;
        LoadTranslation(added, ini, sec);
    }
}

void Tin_code_strings::Load_original(const IniFile& ini)
{
    // Rebuilds the table from the file instead of matching against it, so former entries and their
    // translations do not carry over.
    Clear();
    for (const std::string& sec : SectionsToRead(ini, *this)) {
        const std::string original = ReadLiteral(ini, sec, "original");
        // The original text is the key of this table, so a section without one cannot become an
        // entry.
        if (original.empty())
            continue;
        auto& entry = static_cast<Tin_code_string&>(direct_add(original));
        entry.set_tag(ReadLiteral(ini, sec, "tag"));
        entry.comment = ReadLiteral(ini, sec, "comment");
        entry.revision = ini.ReadInteger(sec, "revision", 0);
        // Taken from the file here, whereas Load marks the entries it adds as obsolete itself.
        entry.obsolete = ini.ReadBool(sec, "obsolete", false);
        entry.set_ValidationRequired(ini.ReadBool(sec, "protected", false));
    }
}

void Tin_comps_strings::Load_original(const IniFile& ini)
{
    Clear();
    for (const std::string& sec : SectionsToRead(ini, *this)) {
        const std::string control = localisation::ReadPlain(ini, sec, "control");
        // Without a control there is nothing to find the entry by, so the section is passed over;
        // an empty original is accepted.
        if (control.empty())
            continue;
        TStored_string& entry = direct_add(control);
        entry.set_original(ReadLiteral(ini, sec, "original"));
        entry.comment = ReadLiteral(ini, sec, "comment");
        entry.revision = ini.ReadInteger(sec, "revision", 0);
        entry.obsolete = ini.ReadBool(sec, "obsolete", false);
        entry.set_ValidationRequired(ini.ReadBool(sec, "protected", false));
    }
}
