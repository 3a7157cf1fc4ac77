// An INI file held in memory: sections of "key=value" lines, kept in the order they were first
// read or written, names matched without regard to case. Files are UTF-16LE with a byte-order
// mark, the form the translation files take; UTF-8 files (with or without a mark) are read too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileResult.h"

namespace platform {

class IniFile {
public:
    // A translation file holds a few thousand lines; this leaves room for far more.
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    // Replaces the content with the file's; an unreadable file leaves the content empty.
    FileResult LoadFromFile(const std::string& path);
    // Replaces the content with that of a file's bytes (UTF-16 by its mark, else UTF-8).
    void LoadFromBytes(std::string_view bytes);
    // Replaces the content with that of UTF-8 lines.
    void LoadFromText(std::string_view text);
    // The whole file as UTF-16LE with a byte-order mark, CR LF line ends.
    std::string ToBytes() const;
    // The whole file as UTF-8 lines.
    std::string ToText() const;
    // Writes ToBytes() over `path` in one step: on failure the old file stays.
    FileResult SaveToFile(const std::string& path) const;

    // The value, or `fallback` when the section or the key is missing.
    std::string ReadString(
        std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    // A decimal (or "$"/"0x" hexadecimal) 32-bit integer; `fallback` when missing or not one.
    std::int32_t ReadInteger(
        std::string_view section, std::string_view key, std::int32_t fallback) const;
    // True for any non-zero integer.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Section names in file order; key names of one section in order.
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;

    // Sets the value, appending the section and the key when missing. A line break can never
    // reach the file inside a name or a value: each CR or LF is written as a blank, so callers
    // encode values that may hold line breaks before writing them.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int64_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void EraseSection(std::string_view section);
    void Clear();

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
        // Upper-cased key -> position of its first line, which is the one read.
        std::unordered_map<std::string, std::size_t> index;
    };

    const Section* Find(std::string_view section) const;
    Section& FindOrAdd(std::string_view section);
    void AddLine(Section& section, std::string key, std::string value);

    std::vector<Section> sections_;
    // Upper-cased section name -> position in sections_.
    std::unordered_map<std::string, std::size_t> index_;
};

// Parses an integer as the INI reader does: blanks around it, an optional sign, decimal digits
// or "$"/"0x" hexadecimal; false when the text is not one or does not fit 32 bits.
bool TryParseIniInteger(std::string_view text, std::int32_t& out);

} // namespace platform
