// User text in HTML pages. An album's title, comments and bottom text are the user's own and
// go into pages made from templates that may not be ours, at any place of the page: element
// text, an attribute, a script, a style sheet. Each place needs its own escape so that the text
// stays text there; a text with nothing to escape for its place is put in unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pagetext {

enum class Place {
    Text, // element content, a comment, the content of "title" or "textarea"
    Attribute, // a quoted attribute value
    BareAttribute, // an unquoted attribute value, or a tag between its attributes
    ScriptString, // inside a string literal of a script
    ScriptCode, // a script outside any string: the text becomes a string literal of its own
    ScriptComment, // inside a script's comment
    Style, // a style sheet
};

// A place, and for a script or style inside an attribute (an event handler, "style") the
// attribute's quote ('"', '\'' or 0 when bare), whose escape is applied last.
struct Spot {
    Place place = Place::Text;
    bool inAttribute = false;
    char attributeQuote = 0;
    char stringQuote = 0; // ScriptString: the literal's quote ('"', '\'' or '`')
};

// `text` (UTF-8) escaped for `spot`.
std::string Escape(std::string_view text, const Spot& spot);

// Finds the places of a page (ASCII-compatible bytes: UTF-8 or Windows-1252), reading it from
// the start. It follows the HTML tokenizer's states closely enough for templates: tags and
// their attributes, comments, the raw text of "script" and "style", the strings and comments
// of scripts.
class PageScanner {
public:
    explicit PageScanner(std::string_view page);
    // The spot at `offset`; offsets must not go down from one call to the next.
    Spot At(std::size_t offset);

private:
    void Step(char c);
    void StepScript(char c);
    bool EndsRawText(std::size_t at) const;
    void OpenTag();

    enum class State {
        Data,
        TagOpen,
        TagName,
        EndTagName,
        InTag,
        AttributeName,
        AfterAttributeName,
        BeforeValue,
        QuotedValue,
        BareValue,
        Comment,
        Declaration,
        RawText,
    };
    enum class Script { Code, String, LineComment, BlockComment };

    std::string_view FPage;
    std::size_t FPos = 0;
    State FState = State::Data;
    std::string FTagName;
    std::string FAttributeName;
    std::string FRawTextElement; // "script", "style", "title" or "textarea" while in RawText
    char FQuote = 0; // of a quoted attribute value
    bool FEndTag = false;
    // The script (of a script element or an event-handler attribute) being read.
    bool FInScript = false;
    bool FInStyle = false;
    Script FScript = Script::Code;
    char FScriptQuote = 0;
    bool FEscaped = false;
    bool FSkip = false; // the second character of "//" or "/*"
    char FLast = 0; // in a block comment: the character before
    int FDashes = 0; // in an HTML comment: the dashes just read; -1 after "--!"
};

// Where `find` (ASCII, letter case ignored) occurs in `text` from `from` on; npos when it does
// not, or when it is empty.
std::size_t FindNoCase(std::string_view text, std::string_view find, std::size_t from = 0);

// Every occurrence of `find` (ASCII, letter case ignored) in `page` replaced by `value`
// escaped for its place.
std::string ReplaceEscaped(std::string_view page, std::string_view find, std::string_view value);

// A path in a link: "%", "#", "?", "\" and control characters percent-encoded, so that the
// link names the file whatever its folder is called.
std::string LinkPath(std::string_view path);

} // namespace pagetext
