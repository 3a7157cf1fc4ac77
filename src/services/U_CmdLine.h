// The program's command-line parameters as a list: each trimmed, split at its first "=" into
// two entries, one leading switch character removed; lookups ignore case.
// On Linux "/" also starts absolute paths, so a parameter beginning with "/" counts as a
// switch only when it holds no further "/" ("/co" is the switch co, "/home/me/trip.zarn"
// stays a path), and a parameter that names an existing file is never split at "=".
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

class TCmdLine {
public:
    // The running process's parameters (after the program name).
    TCmdLine();
    // The given parameters (after the program name).
    explicit TCmdLine(std::vector<std::string> parameters);

    // The list, which callers may read and change like any string list.
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& operator[](int index) const
    {
        return entries_.at(static_cast<size_t>(index));
    }
    const std::vector<std::string>& Strings() const { return entries_; }
    std::vector<std::string>& Strings() { return entries_; }
    // The index of the first entry equal to text without regard to case, or -1.
    int IndexOf(std::string_view text) const;

    bool FindSwitch(std::string_view aSwitch) const { return FindSwitchIndex(aSwitch) >= 0; }
    int FindSwitchIndex(std::string_view aSwitch) const { return IndexOf(aSwitch); }
    // The entry after the first one equal to Switch; empty when Switch is missing or last.
    std::string GetSwitchParam(std::string_view aSwitch) const;

    const std::set<char>& SwitchChars() const { return FSwitchChars; }
    // Stores the new set and parses the parameters again.
    void SetSwitchChars(std::set<char> chars);

    void ParseCommandLine();

private:
    bool IsSwitch(const std::string& entry) const;

    std::vector<std::string> parameters_; // as the process received them
    std::vector<std::string> entries_;
    std::set<char> FSwitchChars { '-', '/', '=' };
};

// The running process's parameters after the program name (from /proc/self/cmdline).
std::vector<std::string> ProcessParameters();
