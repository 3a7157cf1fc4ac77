// The texts a publication run gives its user: refusals, failures and warnings, in the program's
// own words for the log files and in the language in force for the windows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "U_Log.h"

namespace publishing {

// A text of a run for its user. Made from an in-code format (a literal, which the catalogue
// lists) whose every "%s" takes the next argument, the log keeps it in the program's words and
// translated, and the windows are given it in the language in force. Made from a std::string,
// it is a text from outside the program (a server's reply) and stays as it stands.
class RunText {
public:
    // An argument: a text as it stands (a name, a path, a system's cause), or one of the
    // program's in-code texts, translated with the format (see InCode).
    struct Arg {
        Arg(std::string value)
            : text(std::move(value))
        {
        }
        Arg(const char* value)
            : text(value != nullptr ? value : "")
        {
        }
        std::string text;
        bool inCode = false;
    };
    static Arg InCode(std::string text);

    RunText() = default;
    RunText(const char* format, std::vector<Arg> args = {});
    RunText(std::string text);

    bool empty() const { return FFormat == nullptr && FText.empty(); }
    // The text in the program's own words, as the log files keep it.
    std::string English() const;
    // The text in the language in force.
    std::string Shown() const;
    // Adds the record (both forms) to the log. Any thread.
    void Log(TLog_Kind kind) const;

private:
    std::string Filled(bool translated) const;

    const char* FFormat = nullptr;
    std::vector<Arg> FArgs;
    std::string FText;
};

} // namespace publishing
