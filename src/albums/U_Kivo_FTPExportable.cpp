/*
 * Escapes text for pages and data files and tracks, per node, which destinations are still to be
 * written. XmlEscape works in one pass, while HtmlEscapeMarked chains calls of ReplaceAllFromStart
 * and resolves its marker at the end. The tracker keeps separate lists and fingerprints for
 * preview and publication; Mode picks the one a call works on, so it must be set first.
 */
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
    // An empty string is found in any text, so without this exit it would go on to ReplaceAll.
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
        // The test keeps the unsigned subtraction from wrapping near the start. Replacing "ab" by
        // nothing in "aabb" hits at 1, leaves "ab" and resumes at 0, so the newly formed pair is
        // found as well.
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
    // Must stay last: once real "&" signs are back, the "&" step would escape them again. "<" goes
    // through "!!!tmpand!!!lt;" to "&lt;".
    return ReplaceAllFromStart(kMark, "&", out);
}

// ---- export-state tracker -------------------------------------------------------------------

TKivo_Checker::TKivo_Checker()
    : Mutex("Checker")
{
}

namespace {

// The mode as an index; anything but 0 counts as a publication.
int ModeIndex(int mode)
{
    return mode == 0 ? 0 : 1;
}

} // namespace

void TKivo_Checker::Check(const std::string& value)
{
    std::lock_guard<TKivo_Mutex> lock(Mutex);
    List[ModeIndex(Mode)].push_back(value);
}

void TKivo_Checker::Uncheck(const std::string& value)
{
    std::lock_guard<TKivo_Mutex> lock(Mutex);
    std::vector<std::string>& list = List[ModeIndex(Mode)];
    // Clears duplicates as well, so a path queued twice is gone after one call.
    std::erase_if(list, [&](const std::string& entry) { return platform::SameText(entry, value); });
}

void TKivo_Checker::Clear()
{
    std::lock_guard<TKivo_Mutex> lock(Mutex);
    List[ModeIndex(Mode)].clear();
}

bool TKivo_Checker::Empty() const
{
    return List[ModeIndex(Mode)].empty();
}

std::string TKivo_Checker::GetLastExportState() const
{
    return LastExportStateList[ModeIndex(Mode)];
}

void TKivo_Checker::SetLastExportState(const std::string& value)
{
    LastExportStateList[ModeIndex(Mode)] = value;
}
