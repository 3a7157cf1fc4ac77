/*
 * Fills a value into an HTML page, escaped to suit the place where it lands. ReplaceEscaped looks
 * for each occurrence of a marker, PageScanner reads the page up to it as a small HTML and script
 * tokenizer, At turns the state reached into a Spot, and Escape chooses the escaping for that
 * Spot. The scanner sees the page as given and not the inserted values, and it moves forward only,
 * so offsets must be asked for in rising order. LinkPath stands apart and percent-encodes a path
 * for use in a link.
 */
#include "KivoPageText.h"

#include <cstdio>

namespace pagetext {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Changes ASCII letters only and byte for byte, so UTF-8 sequences and offsets stay as they are.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// An attribute whose value is a script: "onclick", "onload" and the others.
bool IsEventHandler(const std::string& name)
{
    // The name must already be in lower case, as the scanner stores it; a bare "on" does not
    // count.
    return name.size() > 2 && name.compare(0, 2, "on") == 0;
}

bool IsScriptOrStyle(Place place)
{
    return place == Place::ScriptString || place == Place::ScriptCode
        || place == Place::ScriptComment || place == Place::Style;
}

void AppendCode(std::string& out, const char* format, unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

// Quotes stay as they are, since they have no meaning between tags.
std::string EscapeText(std::string_view text)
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
        default:
            out += c;
        }
    }
    return out;
}

// Inside quotes only the ampersand and the quote itself end or change the value.
std::string EscapeQuotedAttribute(std::string_view text, char quote)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '"' && quote == '"')
            out += "&quot;";
        else if (c == '\'' && quote == '\'')
            out += "&#39;";
        else
            out += c;
    }
    return out;
}

// Without quotes every blank and every character that ends a value or opens markup would
// change the tag.
std::string EscapeBareAttribute(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Numeric references keep the value in one piece: "a b" becomes "a&#32;b", which a browser
        // reads back as a blank inside the value.
        if (IsSpace(c) || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '`'
            || c == '=' || c == '/')
            AppendCode(out, "&#%u;", static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out;
}

// A JavaScript string's content: the backslash, the literal's own quote (and "$" in a template
// literal), line breaks and other control characters, and "<", which could end the script
// element or open an HTML comment inside it.
std::string EscapeScript(std::string_view text, char quote)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        // The branches exclude each other, so a backslash added here is not escaped again. The
        // short forms for line breaks must come before the general test for control characters,
        // which would match them too.
        if (c == '\\')
            out += "\\\\";
        else if (c == quote || (quote == '`' && c == '$'))
            (out += '\\') += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (u < 0x20 || c == '<')
            AppendCode(out, "\\u%04X", u);
        else if (u == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80'
            && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            // U+2028 and U+2029 end a line in older scripts.
            AppendCode(out, "\\u%04X", 0x2000u + static_cast<unsigned char>(text[i + 2]) - 0x80u);
            // The three UTF-8 bytes E2 80 A8 give 0x2000 + 0xA8 - 0x80 = 0x2028. The two
            // continuation bytes are skipped here and the loop steps over the first.
            i += 2;
        } else
            out += c;
    }
    return out;
}

// A style sheet's text: every ASCII character that could end a string, a declaration, a rule
// or the element becomes a CSS escape (a backslash, its hexadecimal code and a blank).
std::string EscapeStyle(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass through, which keeps UTF-8 sequences whole. A semicolon becomes
        // "\3B " with its blank, because without it a following "a" would be read as another
        // hexadecimal digit.
        const bool plain = u >= 0x80 || IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == ' '
            || c == '_' || c == '-' || c == '.' || c == ',';
        if (plain)
            out += c;
        else
            AppendCode(out, "\\%X ", u);
    }
    return out;
}

} // namespace

std::string Escape(std::string_view text, const Spot& spot)
{
    std::string out;
    switch (spot.place) {
    case Place::Text:
        return EscapeText(text);
    case Place::Attribute:
        return EscapeQuotedAttribute(text, spot.attributeQuote);
    case Place::BareAttribute:
        return EscapeBareAttribute(text);
    case Place::ScriptString:
        out = EscapeScript(text, spot.stringQuote);
        break;
    case Place::ScriptCode:
        // In bare code the value brings its own quotes, so abc arrives as the string literal "abc"
        // and not as an identifier.
        out = '"' + EscapeScript(text, '"') + '"';
        break;
    case Place::ScriptComment: {
        // Neither a line break nor "*/" may end the comment.
        for (const char c : EscapeScript(text, 0))
            out += c == '/' ? std::string("\\/") : std::string(1, c);
        break;
    }
    case Place::Style:
        out = EscapeStyle(text);
        break;
    }
    // A browser decodes the attribute first and runs the script or style afterwards, so the
    // escapes go on in the opposite order. In onclick="f('...')" the value a'"b first becomes
    // a\'"b and then a\'&quot;b.
    if (spot.inAttribute && IsScriptOrStyle(spot.place))
        out = spot.attributeQuote ? EscapeQuotedAttribute(out, spot.attributeQuote)
                                  : EscapeBareAttribute(out);
    return out;
}

// ---- the scanner ----------------------------------------------------------------------------

PageScanner::PageScanner(std::string_view page)
    : FPage(page)
{
}

// Steps over the characters before offset, not the one at it, so the Spot describes what text
// inserted there would become part of. A smaller offset than before does not rewind; it gets the
// state already reached.
Spot PageScanner::At(std::size_t offset)
{
    while (FPos < offset && FPos < FPage.size()) {
        Step(FPage[FPos]);
        ++FPos;
    }
    Spot spot;
    auto scriptSpot = [&](bool inAttribute) {
        spot.inAttribute = inAttribute;
        // Stays 0 for an unquoted value, which makes Escape choose the bare attribute form.
        spot.attributeQuote = inAttribute && FState == State::QuotedValue ? FQuote : 0;
        // Has to be tested first: FScript is Script::Code inside a style too and would be taken
        // for script.
        if (FInStyle) {
            spot.place = Place::Style;
        } else if (FScript == Script::String) {
            spot.place = Place::ScriptString;
            spot.stringQuote = FScriptQuote;
        } else if (FScript == Script::Code) {
            spot.place = Place::ScriptCode;
        } else {
            spot.place = Place::ScriptComment;
        }
    };
    switch (FState) {
    // Comments and declarations are handled as text, since turning ">" into "&gt;" already keeps
    // the value from closing them.
    case State::Data:
    case State::TagOpen:
    case State::Comment:
    case State::Declaration:
        spot.place = Place::Text;
        break;
    case State::RawText:
        // Title and textarea are raw text as well but hold neither script nor style, so their
        // content is escaped as ordinary text.
        if (FInScript || FInStyle)
            scriptSpot(false);
        else
            spot.place = Place::Text;
        break;
    case State::QuotedValue:
    case State::BareValue:
        if (FInScript || FInStyle) {
            scriptSpot(true);
        } else {
            spot.place = FState == State::QuotedValue ? Place::Attribute : Place::BareAttribute;
            spot.attributeQuote = FState == State::QuotedValue ? FQuote : 0;
        }
        break;
    case State::BeforeValue:
        // The text would begin an unquoted value: of an event handler it would be its script.
        if (IsEventHandler(FAttributeName)) {
            // The value becomes a complete string literal and then a bare attribute, so abc is
            // written as &#34;abc&#34;.
            spot = { Place::ScriptCode, true, 0 };
            break;
        }
        if (FAttributeName == "style") {
            spot = { Place::Style, true, 0 };
            break;
        }
        spot.place = Place::BareAttribute;
        break;
    // Inside a tag but outside a value, the bare form is used because it lets no blank, quote, "="
    // or ">" through.
    default:
        spot.place = Place::BareAttribute;
    }
    return spot;
}

bool PageScanner::EndsRawText(std::size_t at) const
{
    // "</name" followed by a blank, "/", ">" or the page's end.
    const std::string_view rest = FPage.substr(at);
    // FRawTextElement is in lower case already, so only the page's side needs Lower. The character
    // after the name decides whether it is complete: "</scripts>" does not close a script.
    const std::size_t n = FRawTextElement.size();
    if (rest.size() < n + 2 || rest[1] != '/')
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (Lower(rest[2 + k]) != FRawTextElement[k])
            return false;
    return rest.size() == n + 2 || IsSpace(rest[n + 2]) || rest[n + 2] == '/' || rest[n + 2] == '>';
}

// Runs at the ">" of start and end tags alike and decides how the content after it is read. A "/"
// before the ">" changes nothing, so "<script/>" opens a script too.
void PageScanner::OpenTag()
{
    const bool raw = FTagName == "script" || FTagName == "style" || FTagName == "title"
        || FTagName == "textarea";
    FInScript = false;
    FInStyle = false;
    if (!FEndTag && raw) {
        FState = State::RawText;
        FRawTextElement = FTagName;
        FInScript = FTagName == "script";
        FInStyle = FTagName == "style";
        // Every raw element starts afresh, so a string or comment left open in an earlier script
        // does not carry over.
        FScript = Script::Code;
        FEscaped = FSkip = false;
    } else {
        FState = State::Data;
    }
    FEndTag = false;
}

// Expects c to be the character at FPos, because it looks one further to recognise a comment's
// start.
void PageScanner::StepScript(char c)
{
    if (FSkip) {
        FSkip = false;
        return;
    }
    switch (FScript) {
    case Script::Code:
        if (c == '"' || c == '\'' || c == '`') {
            FScript = Script::String;
            FScriptQuote = c;
        } else if (c == '/' && FPos + 1 < FPage.size()
            && (FPage[FPos + 1] == '/' || FPage[FPos + 1] == '*')) {
            FScript = FPage[FPos + 1] == '/' ? Script::LineComment : Script::BlockComment;
            // The comment's own "*" is no end of it: "/*/" is still open.
            FSkip = true;
            FLast = 0;
        }
        break;
    case Script::String:
        // The escaped character is consumed before any other test, so neither \" nor a backslash
        // at a line's end closes the string. An unescaped line break closes a quoted string but
        // not a template literal.
        if (FEscaped)
            FEscaped = false;
        else if (c == '\\')
            FEscaped = true;
        else if (c == FScriptQuote || ((c == '\n' || c == '\r') && FScriptQuote != '`'))
            FScript = Script::Code;
        break;
    case Script::LineComment:
        if (c == '\n' || c == '\r')
            FScript = Script::Code;
        break;
    case Script::BlockComment:
        if (c == '/' && FLast == '*')
            FScript = Script::Code;
        // Stored after the test, so that FLast is the character before c.
        FLast = c;
        break;
    }
}

// Handles one character while FPos still points at it; At moves on afterwards.
void PageScanner::Step(char c)
{
    switch (FState) {
    case State::Data:
        if (c == '<')
            FState = State::TagOpen;
        break;
    // Only a letter, "/", "!" or "?" makes the "<" markup: "a < b" falls back to data, and in
    // "<<b" the second "<" opens the tag.
    case State::TagOpen:
        if (c == '!') {
            FState = FPage.substr(FPos, 3) == "!--" ? State::Comment : State::Declaration;
            // The comment's own dashes do not end it: "<!-->" is taken as still open.
            FDashes = 0;
            // Passes over the two dashes; the step in At takes the "!" into account, so reading
            // goes on right after "<!--".
            if (FState == State::Comment)
                FPos += 2;
        } else if (c == '?') {
            FState = State::Declaration;
        } else if (c == '/' && !FEndTag) {
            FEndTag = true;
        } else if (IsAsciiLetter(c)) {
            FState = FEndTag ? State::EndTagName : State::TagName;
            FTagName.assign(1, Lower(c));
        } else if (c != '<') {
            FState = FEndTag ? State::Declaration : State::Data; // "</ x" is a bogus comment
            FEndTag = false;
        }
        break;
    case State::TagName:
    // End tags take the same path as start tags; FEndTag tells OpenTag which one it was.
    case State::EndTagName:
        if (IsSpace(c) || c == '/')
            FState = State::InTag;
        else if (c == '>')
            OpenTag();
        else
            FTagName += Lower(c);
        break;
    case State::InTag:
        if (c == '>')
            OpenTag();
        else if (!IsSpace(c) && c != '/') {
            FState = State::AttributeName;
            FAttributeName.assign(1, Lower(c));
        }
        break;
    case State::AttributeName:
    // A blank does not yet finish the attribute: in "a =x" the value still belongs to a, while in
    // "a b=x" the next name starts over with b.
    case State::AfterAttributeName:
        if (c == '>')
            OpenTag();
        else if (c == '=')
            FState = State::BeforeValue;
        else if (c == '/')
            FState = State::InTag;
        else if (IsSpace(c))
            FState = State::AfterAttributeName;
        else if (FState == State::AfterAttributeName) {
            FState = State::AttributeName;
            FAttributeName.assign(1, Lower(c));
        } else
            FAttributeName += Lower(c);
        break;
    case State::BeforeValue:
        if (IsSpace(c))
            break;
        if (c == '>') {
            OpenTag();
            break;
        }
        // An event handler's value is a script, a "style" attribute's a style sheet.
        FInScript = IsEventHandler(FAttributeName);
        FInStyle = FAttributeName == "style";
        FScript = Script::Code;
        FEscaped = FSkip = false;
        if (c == '"' || c == '\'') {
            FState = State::QuotedValue;
            FQuote = c;
        } else {
            FState = State::BareValue;
            if (FInScript)
                StepScript(c);
        }
        break;
    case State::QuotedValue:
        // The attribute's own quote is tested before the script sees it, because it ends the value
        // even in the middle of a script string.
        if (c == FQuote) {
            FState = State::InTag;
            FInScript = FInStyle = false;
        } else if (FInScript) {
            StepScript(c);
        }
        break;
    case State::BareValue:
        if (IsSpace(c) || c == '>') {
            FInScript = FInStyle = false;
            if (c == '>')
                OpenTag();
            else
                FState = State::InTag;
        } else if (FInScript) {
            StepScript(c);
        }
        break;
    // FDashes counts the dashes just read, and -1 marks "--!". Any other character sets it back to
    // 0, and a dash after "--!" starts again at 1.
    case State::Comment:
        // "-->" or "--!>" ends it.
        if (c == '>' && (FDashes >= 2 || (FDashes == -1)))
            FState = State::Data;
        else if (c == '!' && FDashes >= 2)
            FDashes = -1;
        else
            FDashes = c == '-' ? (FDashes < 0 ? 1 : FDashes + 1) : 0;
        break;
    case State::Declaration:
        if (c == '>')
            FState = State::Data;
        break;
    case State::RawText:
        // Tested before the script state, so "</script>" closes the element even inside a string
        // literal. The name is then read again through TagOpen as a normal end tag.
        if (c == '<' && EndsRawText(FPos)) {
            FState = State::TagOpen;
            FInScript = FInStyle = false;
        } else if (FInScript) {
            StepScript(c);
        }
        break;
    }
}

// ---- filling ---------------------------------------------------------------------------------

std::size_t FindNoCase(std::string_view text, std::string_view find, std::size_t from)
{
    // An empty marker would match at each position without advancing, and the loop in
    // ReplaceEscaped would not end.
    if (find.empty())
        return std::string_view::npos;
    // Adding on the left avoids the unsigned wrap that text.size() - find.size() would have for a
    // marker longer than the text.
    for (std::size_t at = from; at + find.size() <= text.size(); ++at) {
        std::size_t k = 0;
        while (k < find.size() && Lower(text[at + k]) == Lower(find[k]))
            ++k;
        if (k == find.size())
            return at;
    }
    return std::string_view::npos;
}

// Searching goes on behind the marker in the original page, so a value that contains the marker is
// not replaced again. The rising positions also meet the order the scanner needs.
std::string ReplaceEscaped(std::string_view page, std::string_view find, std::string_view value)
{
    std::string out;
    out.reserve(page.size());
    PageScanner scanner(page);
    std::size_t from = 0;
    for (std::size_t at; (at = FindNoCase(page, find, from)) != std::string_view::npos;
         from = at + find.size()) {
        out.append(page.substr(from, at - from));
        out += Escape(value, scanner.At(at));
    }
    out.append(page.substr(from));
    return out;
}

std::string LinkPath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        // "%" is encoded too, so a name such as "50%" becomes "50%25" and decodes to itself. "/"
        // is kept as the separator, and "a#b" becomes "a%23b" instead of pointing to a fragment.
        if (c == '%' || c == '#' || c == '?' || c == '\\' || u < 0x20 || u == 0x7F)
            AppendCode(out, "%%%02X", u);
        else
            out += c;
    }
    return out;
}

} // namespace pagetext
