// The file dialogs' filters. The commands write them as "Description|pattern;pattern|..." pairs;
// the dialogs take "Description (pattern pattern);;...". The desktop's own dialogs compare names
// with letter case, so every letter of a pattern is written to match either case: "*.jpg"
// finds "IMG.JPG" too.
#pragma once

#include <string>
#include <string_view>

namespace filedialogs {

// "*.jpg" -> "*.[jJ][pP][gG]"; characters other than ASCII letters are kept.
std::string AnyCasePattern(std::string_view pattern);

// "Desc|a;b|Other|c" -> "Desc (A B);;Other (C)" where A, B, C are the any-case patterns.
// Blank patterns are dropped; a pair without patterns, or a trailing "|", adds no entry.
std::string QtFileFilter(std::string_view filter);

} // namespace filedialogs
