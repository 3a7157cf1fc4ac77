/*
 * Turns the process's parameters into a flat list of entries that the switch lookups search. The
 * raw parameters are kept beside the entries, so a change of switch characters can rebuild the
 * list from them; a rebuild drops whatever callers changed in the entries.
 */
#include "U_CmdLine.h"

#include "StrUtils.h"

#include <sys/stat.h>

#include <fstream>

std::vector<std::string> ProcessParameters()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    bool first = true;
    // Each argument ends in a NUL here, so spaces and line breaks inside one survive; if the file
    // cannot be opened, the list is empty.
    while (std::getline(in, arg, '\0')) {
        if (!first)
            args.push_back(arg);
        first = false;
    }
    return args;
}

namespace {

bool NamesExistingFile(const std::string& text)
{
    struct stat st;
    return !text.empty() && ::stat(text.c_str(), &st) == 0;
}

} // namespace

TCmdLine::TCmdLine()
    : TCmdLine(ProcessParameters())
{
}

TCmdLine::TCmdLine(std::vector<std::string> parameters)
    : parameters_(std::move(parameters))
{
    ParseCommandLine();
}

int TCmdLine::IndexOf(std::string_view text) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (platform::SameText(entries_[i], text))
            return static_cast<int>(i);
    return -1;
}

std::string TCmdLine::GetSwitchParam(std::string_view aSwitch) const
{
    // "-lang=fr" is held as "lang", "fr", so asking for "lang" gives "fr".
    const int i = FindSwitchIndex(aSwitch);
    if (i < 0 || i + 1 >= Count())
        return {};
    return entries_[static_cast<size_t>(i) + 1];
}

void TCmdLine::SetSwitchChars(std::set<char> chars)
{
    FSwitchChars = std::move(chars);
    ParseCommandLine();
}

bool TCmdLine::IsSwitch(const std::string& entry) const
{
    if (entry.empty() || FSwitchChars.count(entry[0]) == 0)
        return false;
    // A "/" that starts a path with further folders is no switch character.
    return entry[0] != '/' || entry.find('/', 1) == std::string::npos;
}

void TCmdLine::ParseCommandLine()
{
    entries_.clear();
    for (const std::string& parameter : parameters_) {
        const std::string text = platform::Trim(parameter);
        if (text.empty())
            continue;
        const size_t eq = text.find('=');
        // With "=" in front there is no name to split off: "=x" stays whole, and the last loop
        // strips its "=" as a switch character.
        if (eq == std::string::npos || eq == 0 || NamesExistingFile(text)) {
            entries_.push_back(text);
            continue;
        }
        entries_.push_back(platform::Trim(text.substr(0, eq)));
        entries_.push_back(text.substr(eq + 1));
    }
    // Values pass through here too: "-a=-b" ends as "a", "b".
    for (std::string& entry : entries_) {
        entry = platform::Trim(entry);
        if (IsSwitch(entry))
            entry.erase(0, 1);
    }
}
