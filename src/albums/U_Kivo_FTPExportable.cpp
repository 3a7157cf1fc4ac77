#include "U_Kivo_FTPExportable.h"

#include "StrUtils.h"

std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string ReplaceAllFromStart(
    std::string_view oldText, std::string_view newText, std::string_view text)
{
    if (oldText.empty())
        return std::string(text);
    if (newText.find(oldText) != std::string_view::npos)
        return platform::ReplaceAll(text, oldText, newText);
    std::string out(text);
    // Restarting at the beginning can only find an occurrence that the replacement formed
    // with the text before it, which starts at most oldText.size() - 1 characters earlier;
    // resuming there answers the same as restarting, without the quadratic walk.
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = out.find(oldText, from);
        if (at == std::string::npos)
            return out;
        out.replace(at, oldText.size(), newText);
        from = at >= oldText.size() - 1 ? at - (oldText.size() - 1) : 0;
    }
}

std::string HtmlEscapeMarked(std::string_view text)
{
    constexpr std::string_view kMark = "!!!tmpand!!!";
    std::string out(text);
    out = ReplaceAllFromStart("&", "!!!tmpand!!!amp;", out);
    out = ReplaceAllFromStart("<", "!!!tmpand!!!lt;", out);
    out = ReplaceAllFromStart(">", "!!!tmpand!!!gt;", out);
    out = ReplaceAllFromStart("\"", "!!!tmpand!!!quot;", out);
    out = ReplaceAllFromStart("'", "!!!tmpand!!!#39;", out);
    return ReplaceAllFromStart(kMark, "&", out);
}
