/*
 * Names the user's language from the environment and the system's from its configuration files,
 * both through LanguageName, which falls back to English when no locale is set.
 */
#include "LogSystem.h"

#include <cstdlib>
#include <fstream>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace logsys {

namespace {

// The value of KEY=value in a small system file, quotes removed; empty when absent.
std::string ReadKeyValue(const char* file, std::string_view key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The "=" must follow the key directly, so "LANGUAGE=" does not match "LANG"; the first
        // match wins.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0
            && line[key.size()] == '=') {
            std::string v = line.substr(key.size() + 1);
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

// "fr_FR.UTF-8@euro" as the display name of its language and country.
std::string LanguageName(std::string id)
{
    // "fr_FR.UTF-8@euro" becomes "fr_FR"; without either mark the whole text stays.
    id = id.substr(0, id.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX")
        id = "en";
    const icu::Locale loc(id.c_str());
    icu::UnicodeString name;
    // Passing the locale twice gives the name in its own language.
    loc.getDisplayName(loc, name);
    std::string out;
    name.toUTF8String(out);
    return out.empty() ? id : out;
}

} // namespace

std::string UserLanguageName()
{
    for (const char* var : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* v = std::getenv(var);
        // An empty variable counts as unset, so the next one is tried.
        if (v != nullptr && *v != '\0')
            return LanguageName(v);
    }
    return LanguageName("C");
}

std::string SystemLanguageName()
{
    std::string id = ReadKeyValue("/etc/default/locale", "LANG");
    if (id.empty())
        id = ReadKeyValue("/etc/locale.conf", "LANG");
    return LanguageName(id);
}

} // namespace logsys
