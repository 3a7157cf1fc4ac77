/*
 * QtFileFilter cuts the filter at each "|" into descriptions and pattern lists, cuts each list at
 * ";" and passes the trimmed patterns through AnyCasePattern. The pieces are views into the
 * caller's text until they are appended to the result.
 */
#include "FileFilters.h"

#include <vector>

namespace {

// Empty parts are kept, so "a;" gives "a" and "", and an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string filedialogs::AnyCasePattern(std::string_view pattern)
{
    std::string out;
    // A letter grows to four characters, "j" to "[jJ]", so this is the upper bound.
    out.reserve(pattern.size() * 4);
    for (const char c : pattern) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        if (!lower && !upper) {
            out += c;
            continue;
        }
        const char small = lower ? c : static_cast<char>(c - 'A' + 'a');
        out += '[';
        out += small;
        out += static_cast<char>(small - 'a' + 'A');
        out += ']';
    }
    return out;
}

std::string filedialogs::QtFileFilter(std::string_view filter)
{
    const std::vector<std::string_view> parts = Split(filter, '|');
    std::string out;
    // With three parts the loop stops at i = 2, since parts[3] does not exist.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (std::string_view pattern : Split(parts[i + 1], ';')) {
            pattern = Trimmed(pattern);
            if (pattern.empty())
                continue;
            if (!patterns.empty())
                patterns += ' ';
            patterns += AnyCasePattern(pattern);
        }
        // Skipping before the ";;" is written leaves no empty entry between two separators.
        if (patterns.empty())
            continue;
        if (!out.empty())
            out += ";;";
        out += Trimmed(parts[i]);
        out += " (" + patterns + ")";
    }
    return out;
}
