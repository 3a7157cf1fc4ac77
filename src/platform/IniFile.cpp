/*
 * Keeps an INI file as an ordered list of sections, each with an ordered list of lines, and reads
 * and writes it as bytes or text. Loading runs from file to bytes to UTF-8 text, where the lines
 * are split and added; saving runs the same way back. Beside each list stands a map from folded
 * name to position, which the lookups go through, so a change to a list must keep its map in step.
 * Pointers and references to sections last only until a section is added or removed.
 */
#include "IniFile.h"

#include "File.h"
#include "StrUtils.h"

namespace platform {

namespace {

// Folds a section or key name for lookup.
std::string Fold(std::string_view name)
{
    // Lookups and insertions must share this one folding, or stored names would no longer be
    // found.
    return UpperCase(name);
}

// Names and values never carry a line end into the file.
std::string OneLine(std::string_view text)
{
    // Replacement is one for one, so a CR LF pair becomes two blanks.
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // An odd last byte forms no unit and is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Without the unsigned cast a byte such as 0xE9 could be sign-extended and overwrite the
        // high byte in the OR.
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return out;
}

} // namespace

bool TryParseIniInteger(std::string_view text, std::int32_t& out)
{
    const std::string t = Trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    unsigned base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing is left after the sign or the prefix: "", "-", "$" and "0x" are not numbers.
    if (i == t.size())
        return false;
    std::uint64_t value = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        // The limit is checked after each digit, so the value before this step is at most
        // 0xFFFFFFFF and the 64-bit product cannot overflow, however long the text is.
        value = value * base + digit;
        if (value > 0xFFFFFFFFull)
            return false;
    }
    std::int64_t v;
    // "$FFFFFFFF" therefore reads as -1, where the decimal 4294967295 is refused. In decimal the
    // negative side reaches one further: -2147483648 fits, 2147483648 does not.
    if (base == 16) // hexadecimal spans the whole 32-bit pattern, as written by Windows tools
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    else if (value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return false;
    else
        v = static_cast<std::int64_t>(value);
    // The sign is applied in 64 bits, where 2147483648 can still be negated. The output is written
    // only here, so it keeps its old value on failure.
    out = static_cast<std::int32_t>(negative ? -v : v);
    return true;
}

FileResult IniFile::LoadFromFile(const std::string& path)
{
    std::string bytes;
    FileResult result = ReadRegularFile(path, bytes, kMaxFileBytes);
    // Clearing before the result is looked at is what drops the old content when the read fails.
    Clear();
    if (result)
        LoadFromBytes(bytes);
    return result;
}

void IniFile::LoadFromBytes(std::string_view bytes)
{
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        LoadFromText(Utf16ToUtf8(DecodeUtf16(bytes.substr(2), false)));
    } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        LoadFromText(Utf16ToUtf8(DecodeUtf16(bytes.substr(2), true)));
    } else {
        // A mark left in place would stand before the "[" of the first line, which would then not
        // be seen as a section, and the lines under it would be skipped.
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        LoadFromText(Utf8OrAnsiToUtf8(bytes));
    }
}

void IniFile::LoadFromText(std::string_view text)
{
    Clear();
    // Points into sections_, which may move when a section is added; it stays valid because it is
    // set anew from each FindOrAdd call.
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end;
        // CR, LF and CR LF each count as one line end.
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
        // Blank lines and comments are not stored, so a file that is loaded and saved loses them.
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            // "[ Main ]" names the section "Main". A header that appears again returns to the
            // first section of that name, so its lines are added there.
            current = &FindOrAdd(Trim(std::string_view(line).substr(1, line.size() - 2)));
            continue;
        }
        if (current == nullptr) // lines before the first section belong to none
            continue;
        // The first "=" splits the line: "a = b=c" gives the key "a" and the value " b=c", with
        // the blank after the sign kept. A line without one becomes a key with an empty value and
        // is saved as "key=".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            AddLine(*current, line, {});
        else
            AddLine(*current, TrimRight(std::string_view(line).substr(0, eq)), line.substr(eq + 1));
    }
}

std::string IniFile::ToText() const
{
    std::string out;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        // A blank line separates sections; none goes before the first.
        if (s > 0)
            out += "\r\n";
        out += '[';
        out += sections_[s].name;
        out += "]\r\n";
        for (const auto& [key, value] : sections_[s].values) {
            out += key;
            out += '=';
            out += value;
            out += "\r\n";
        }
    }
    return out;
}

std::string IniFile::ToBytes() const
{
    const std::u16string text = Utf8ToUtf16(ToText());
    std::string out = "\xFF\xFE";
    out.reserve(2 + text.size() * 2);
    for (char16_t c : text) {
        // Low byte first by arithmetic, so the output does not depend on the byte order of the
        // machine.
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

FileResult IniFile::SaveToFile(const std::string& path) const
{
    return ReplaceFile(path, ToBytes());
}

const IniFile::Section* IniFile::Find(std::string_view section) const
{
    const auto it = index_.find(Fold(section));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

IniFile::Section& IniFile::FindOrAdd(std::string_view section)
{
    std::string folded = Fold(section);
    const auto it = index_.find(folded);
    if (it != index_.end())
        return sections_[it->second];
    // The size before the push is the position the new section will get.
    index_.emplace(std::move(folded), sections_.size());
    sections_.push_back(Section { OneLine(section), {}, {} });
    return sections_.back();
}

void IniFile::AddLine(Section& section, std::string key, std::string value)
{
    // The index entry comes first, while the key is still intact and the size is still the new
    // line's position. For a repeated key emplace changes nothing, so the index stays on the first
    // line although both lines are kept.
    section.index.emplace(Fold(key), section.values.size());
    section.values.emplace_back(std::move(key), std::move(value));
}

std::string IniFile::ReadString(
    std::string_view section, std::string_view key, std::string_view fallback) const
{
    if (const Section* s = Find(section)) {
        const auto it = s->index.find(Fold(key));
        if (it != s->index.end())
            return s->values[it->second].second;
    }
    return std::string(fallback);
}

std::int32_t IniFile::ReadInteger(
    std::string_view section, std::string_view key, std::int32_t fallback) const
{
    std::int32_t value;
    // A missing key reads as an empty string, which does not parse, so it takes the same way to
    // the fallback as a malformed number.
    return TryParseIniInteger(ReadString(section, key), value) ? value : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const
{
    // Words such as "true" are not integers and give the fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::SectionExists(std::string_view section) const
{
    return Find(section) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const
{
    const Section* s = Find(section);
    return s != nullptr && s->index.count(Fold(key)) != 0;
}

std::vector<std::string> IniFile::SectionNames() const
{
    std::vector<std::string> names;
    for (const Section& s : sections_)
        names.push_back(s.name);
    return names;
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const
{
    std::vector<std::string> names;
    if (const Section* s = Find(section)) {
        // A key that stands on several lines is listed once for each of them, in the spelling of
        // the file.
        for (const auto& kv : s->values)
            names.push_back(kv.first);
    }
    return names;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    Section& s = FindOrAdd(section);
    const auto it = s.index.find(Fold(key));
    // An existing key keeps its spelling and place; of repeated lines the first is changed, the
    // one ReadString returns.
    if (it != s.index.end())
        s.values[it->second].second = OneLine(value);
    else
        AddLine(s, OneLine(key), OneLine(value));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int64_t value)
{
    // Takes 64 bits, but ReadInteger accepts 32: 3000000000 is stored in full and reads back there
    // as the fallback.
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(std::string_view section)
{
    const auto it = index_.find(Fold(section));
    if (it == index_.end())
        return;
    // The position is copied out because erasing the map entry invalidates the iterator.
    const std::size_t at = it->second;
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(at));
    index_.erase(it);
    // Sections behind the erased one have moved up by one: after erasing position 1, positions 2
    // and 3 become 1 and 2.
    for (auto& [name, position] : index_) {
        if (position > at)
            --position;
    }
}

void IniFile::Clear()
{
    sections_.clear();
    index_.clear();
}

} // namespace platform
