// Text helpers: UTF-8 inside, UTF-16 and Windows-1252 only at the edges that need them.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16; malformed input becomes U+FFFD per bad sequence.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// True when every byte sequence is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view text);
// The text with each malformed sequence (a stray or truncated byte, an overlong form, a
// surrogate, a code point past U+10FFFF) replaced by U+FFFD; valid text comes back unchanged.
std::string RepairUtf8(std::string_view text);

// UTF-8 to Windows-1252 ("ANSI"); characters the code page lacks become "?".
std::string Utf8ToAnsi(std::string_view text);
// Windows-1252 to UTF-8; the five unassigned bytes map to the C1 control of the same value.
std::string AnsiToUtf8(std::string_view text);
// Bytes that are valid UTF-8 are kept; otherwise the whole text is read as Windows-1252.
std::string Utf8OrAnsiToUtf8(std::string_view text);

// Unicode simple case mapping per code point (ICU); the length may change.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Case-insensitive equality and ordering by upper-cased text (the order Windows lists keys in).
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);

// Delphi Trim: removes leading and trailing characters at or below the blank.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Replaces every occurrence of `from` (non-empty) by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

} // namespace platform
