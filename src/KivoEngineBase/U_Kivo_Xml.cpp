/*
 * Turns a tree of named elements into XML text in two forms and reads such text back with pugixml.
 * Both writers go through AppendElement, which walks the tree with its own stack and takes the
 * differences in value and text handling from an OutputForm. Loading runs in a fixed order: read
 * the bytes, parse them into elements, then replace invalid UTF-8 in the values. Saving builds the
 * whole text in memory before the file is replaced. The fragment checker is a separate
 * hand-written scanner that decides whether a caption's markup can go into the output unescaped.
 */
#include "U_Kivo_Xml.h"

#include "File.h"
#include "StrUtils.h"
#include "U_Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <pugixml.hpp>

// The pointer leads into Props, so a later AddProp on the same element may invalidate it.
const std::string* TKivo_XmlElem::FindProp(std::string_view name) const
{
    for (const auto& p : Props)
        if (p.first == name)
            return &p.second;
    return nullptr;
}

// There is no check for an existing name: a second call with the same name adds a second
// attribute, and FindProp keeps returning the first.
void TKivo_XmlElem::AddProp(std::string name, std::string value)
{
    Props.emplace_back(std::move(name), std::move(value));
}

// Items owns the element from here on. The returned pointer stays good while the item is kept,
// because growth of the vector moves the unique_ptr and not the element; KivoXmlParse relies on
// this for the pointers on its stack.
TKivo_XmlElem* TKivo_XmlElem::AddItem(std::unique_ptr<TKivo_XmlElem> item)
{
    if (!item)
        return nullptr;
    item->Parent = this;
    Items.push_back(std::move(item));
    return Items.back().get();
}

namespace {

// Working byte by byte is enough for UTF-8: the bytes of a multi-byte character are all 0x80 or
// above and match none of the cases.
void AppendEscaped(std::string& out, const std::string& value)
{
    for (const char c : value) {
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
        case '\0':
            break;
        default:
            out += c;
        }
    }
}

// The low-level output both file forms share: tags, attribute order, CR LF lines and the
// depth-first walk. What differs is how a value and a text are put.
struct OutputForm {
    void (*value)(std::string& out, const std::string& value);
    // Nil when the form writes no element text.
    void (*text)(std::string& out, const TKivo_XmlElem& e);
};

// Leaves the tag without its closing bracket, because only the caller knows whether the element is
// empty and has to end with a slash.
void AppendStartTag(std::string& out, const TKivo_XmlElem& e, const OutputForm& form)
{
    out += '<';
    out += e.Name;
    for (const auto& p : e.Props) {
        out += ' ';
        out += p.first;
        out += "=\"";
        form.value(out, p.second);
        out += '"';
    }
}

// Depth-first without recursion: trees built in memory have no depth limit of their own.
void AppendElement(std::string& out, const TKivo_XmlElem& root, const OutputForm& form)
{
    struct Frame {
        const TKivo_XmlElem* elem;
        // Index of the next child to write, so the walk resumes here once a child's subtree is
        // done.
        size_t next;
    };
    std::vector<Frame> stack;
    // Writes the start of an element and, if it has no children, its end as well. Only elements
    // with children are pushed, so each frame on the stack still owes an end tag.
    auto open = [&](const TKivo_XmlElem& e) {
        AppendStartTag(out, e, form);
        // A CDATA text is written even when empty: readers of such files expect the section.
        const bool hasText
            = form.text && (!e.Text.empty() || e.TextKind == TKivo_XmlTextKind::CData);
        if (e.Items.empty() && !hasText) {
            out += "/>\r\n";
            return;
        }
        out += '>';
        if (hasText)
            form.text(out, e);
        if (e.Items.empty()) {
            out += "</";
            out += e.Name;
            out += ">\r\n";
            return;
        }
        // When an element has both, its text comes before the line break and the children after
        // it.
        out += "\r\n";
        stack.push_back({ &e, 0 });
    };
    open(root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.elem->Items.size()) {
            // The index moves on before open runs, because open may push onto the stack and leave
            // the reference f dangling; the next round fetches the top anew.
            const TKivo_XmlElem* child = f.elem->Items[f.next++].get();
            // A null entry writes nothing but still counts in Items, so its parent gets a start
            // and an end tag instead of an empty-element tag.
            if (child)
                open(*child);
            continue;
        }
        out += "</";
        out += f.elem->Name;
        out += ">\r\n";
        stack.pop_back();
    }
}

const OutputForm kNodeForm { AppendEscaped, nullptr };

// The text without the characters XML cannot hold; malformed UTF-8 becomes U+FFFD first, so
// a strict reader never meets a byte it refuses.
std::string XmlChars(std::string_view text)
{
    // Declared outside the block because text is made to view it and is read until the end of the
    // function.
    std::string valid;
    if (!platform::IsValidUtf8(text)) {
        valid = platform::Utf16ToUtf8(platform::Utf8ToUtf16(text));
        text = valid;
    }
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        // U+FFFE and U+FFFF
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF
            && (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            // U+FFFE is EF BF BE and U+FFFF is EF BF BF: clearing the low bit of the third byte
            // gives BE for both, so one test catches them. Two bytes are skipped here and the
            // loop's increment takes the third.
            i += 2;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

void AppendAlbumValue(std::string& out, const std::string& value)
{
    out += XmlChars(value);
}

// Quotes stay as they are, since only attribute values need them escaped.
void AppendTextEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
}

void AppendAlbumText(std::string& out, const TKivo_XmlElem& e)
{
    // Cleaned before the kind is looked at, so the fragment test and the section split see exactly
    // what will be written. Otherwise a control character between "]]" and ">" would hide a
    // section end from the split and then vanish.
    const std::string text = XmlChars(e.Text);
    switch (e.TextKind) {
    case TKivo_XmlTextKind::Raw:
        out += text;
        break;
    case TKivo_XmlTextKind::Markup:
        if (KivoXmlIsWellFormedFragment(text))
            out += text;
        else
            AppendTextEscaped(out, text);
        break;
    case TKivo_XmlTextKind::CData:
        // "]]>" would end the section early: the section closes after "]]" and a new one
        // starts with ">".
        out += "<![CDATA[";
        out += platform::ReplaceAll(text, "]]>", "]]]]><![CDATA[>");
        out += "]]>";
        break;
    }
}

const OutputForm kAlbumForm { AppendAlbumValue, AppendAlbumText };

// Works on single bytes: those of a non-ASCII letter are all 0x80 or above and are accepted
// without decoding.
bool IsNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Returns the index past the name, or i itself when no name starts there; callers take an
// unchanged index as "no name".
size_t ScanName(std::string_view t, size_t i)
{
    if (i >= t.size() || !IsNameStart(static_cast<unsigned char>(t[i])))
        return i;
    while (i < t.size() && IsNameChar(static_cast<unsigned char>(t[i])))
        ++i;
    return i;
}

// The code points XML 1.0 allows. NUL, most controls, the surrogates D800 to DFFF, U+FFFE and
// U+FFFF fall into the gaps.
bool IsXmlChar(unsigned long v)
{
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF)
        || (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
}

// A reference starting at t[i] == '&'; on success `i` is past its ';'.
bool ScanReference(std::string_view t, size_t& i)
{
    size_t j = i + 1;
    if (j < t.size() && t[j] == '#') {
        ++j;
        const bool hex = j < t.size() && t[j] == 'x';
        if (hex)
            ++j;
        unsigned long v = 0;
        const size_t digits = j;
        // At most eight digits are read, so v cannot overflow even a 32-bit unsigned long: eight
        // hex digits reach 0xFFFFFFFF at most. A ninth digit then stands where the semicolon must
        // be, and the reference is refused.
        for (; j < t.size() && j - digits < 8; ++j) {
            const char c = t[j];
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0)
                break;
            // For the hex digits 41, v becomes 4 and then 4 * 16 + 1 = 65, the letter A.
            v = v * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        }
        if (j == digits || j >= t.size() || t[j] != ';' || !IsXmlChar(v))
            return false;
        i = j + 1;
        return true;
    }
    // With no name after the ampersand, end equals j and the empty name matches none of the five,
    // so a lone ampersand is refused.
    const size_t end = ScanName(t, j);
    const std::string_view name = t.substr(j, end - j);
    if (end >= t.size() || t[end] != ';'
        || (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos"))
        return false;
    i = end + 1;
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t SkipBlanks(std::string_view t, size_t i)
{
    while (i < t.size() && IsBlank(t[i]))
        ++i;
    return i;
}

// The rest of a start tag after its name; pushes the name unless the tag is empty.
bool ScanStartTag(
    std::string_view t, size_t& i, std::string_view name, std::vector<std::string_view>& open)
{
    // Attribute names met so far in this tag, as views into t; a repeated name makes the tag
    // malformed.
    std::vector<std::string_view> seen;
    for (;;) {
        const size_t before = i;
        i = SkipBlanks(t, i);
        if (i >= t.size())
            return false;
        if (t[i] == '>') {
            open.push_back(name);
            ++i;
            return true;
        }
        if (t.substr(i, 2) == "/>") {
            i += 2;
            return true;
        }
        if (i == before)
            return false; // attributes are separated by blanks
        const size_t end = ScanName(t, i);
        if (end == i)
            return false;
        const std::string_view attr = t.substr(i, end - i);
        for (const auto& s : seen)
            if (s == attr)
                return false;
        seen.push_back(attr);
        i = SkipBlanks(t, end);
        if (i >= t.size() || t[i] != '=')
            return false;
        i = SkipBlanks(t, i + 1);
        if (i >= t.size() || (t[i] != '"' && t[i] != '\''))
            return false;
        const char quote = t[i++];
        // The other kind of quote is plain text inside the value. ScanReference moves i past a
        // reference itself, so only the remaining characters are stepped over one at a time.
        while (i < t.size() && t[i] != quote) {
            if (t[i] == '<')
                return false;
            if (t[i] == '&') {
                if (!ScanReference(t, i))
                    return false;
            } else {
                ++i;
            }
        }
        if (i >= t.size())
            return false;
        ++i;
    }
}

} // namespace

// Makes one forward pass in which each branch either moves i past a construct or refuses the text.
// The names of unclosed tags are kept innermost last, so an end tag has to match the last one: b
// opened, i opened, then b closed is refused because i is still on top. An empty text is well
// formed.
bool KivoXmlIsWellFormedFragment(std::string_view t)
{
    std::vector<std::string_view> open;
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '&') {
            if (!ScanReference(t, i))
                return false;
        } else if (c == '>') {
            // A lone ">" is allowed in text, but not right after "]]", a sequence XML reserves for
            // the end of a CDATA section.
            if (i >= 2 && t.substr(i - 2, 2) == "]]")
                return false;
            ++i;
        } else if (c != '<') {
            ++i;
        } else if (t.substr(i, 4) == "<!--") {
            // The search starts after the four opening characters, so the opening dashes cannot
            // also serve as the closing ones.
            const size_t end = t.find("-->", i + 4);
            if (end == std::string_view::npos)
                return false;
            // XML allows no double dash inside a comment and no dash right before the closing
            // mark: a body of "a-" would put three dashes in a row.
            const std::string_view body = t.substr(i + 4, end - i - 4);
            if (body.find("--") != std::string_view::npos || (!body.empty() && body.back() == '-'))
                return false;
            i = end + 3;
        } else if (t.substr(i, 9) == "<![CDATA[") {
            const size_t end = t.find("]]>", i + 9);
            if (end == std::string_view::npos)
                return false;
            i = end + 3;
        } else if (t.substr(i, 2) == "</") {
            const size_t end = ScanName(t, i + 2);
            if (end == i + 2 || open.empty() || open.back() != t.substr(i + 2, end - i - 2))
                return false;
            i = SkipBlanks(t, end);
            if (i >= t.size() || t[i] != '>')
                return false;
            open.pop_back();
            ++i;
        } else {
            const size_t end = ScanName(t, i + 1);
            if (end == i + 1)
                return false; // also "<!" and "<?": no declarations or instructions here
            const std::string_view name = t.substr(i + 1, end - i - 1);
            // ScanStartTag takes i by reference and goes on right behind the name.
            i = end;
            if (!ScanStartTag(t, i, name, open))
                return false;
        }
    }
    return open.empty();
}

std::string KivoAlbumXmlToText(const TKivo_XmlElem& root)
{
    // The hex escape of the last mark byte ends at the "<", which is not a hex digit, so the
    // literal needs no split there.
    std::string out
        = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n";
    AppendElement(out, root, kAlbumForm);
    return out;
}

std::string KivoXmlToText(const TKivo_XmlElem& root)
{
    std::string out
        = "\xEF\xBB\xBF<?xml encoding=\"UTF-8\" version=\"1.0\" standalone=\"no\"?>\r\n";
    AppendElement(out, root, kNodeForm);
    return out;
}

std::unique_ptr<TKivo_XmlElem> KivoXmlParse(std::string_view bytes, std::string& error)
{
    // Only entity decoding: no line-end or whitespace normalisation, so values read back
    // exactly as they were written, line breaks included.
    pugi::xml_document doc;
    // With this flag alone pugixml makes no nodes for comments, CDATA sections, declarations or
    // processing instructions. load_buffer parses a copy of its own, so bytes is left unchanged.
    const pugi::xml_parse_result r
        = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_escapes, pugi::encoding_auto);
    if (!r) {
        error = std::string("not a valid XML document (") + r.description() + " at byte "
            + std::to_string(r.offset) + ")";
        return nullptr;
    }
    const pugi::xml_node top = doc.document_element();
    if (!top) {
        error = "the document has no root element";
        return nullptr;
    }
    auto root = std::make_unique<TKivo_XmlElem>(top.name());
    struct Frame {
        pugi::xml_node src;
        TKivo_XmlElem* dst;
        int depth;
    };
    // The root is level 1, so with a limit of 256 an element on level 256 is accepted and a child
    // element of it is refused.
    std::vector<Frame> stack { { top, root.get(), 1 } };
    while (!stack.empty()) {
        // A copy, since the frame is popped before its children are pushed.
        const Frame f = stack.back();
        stack.pop_back();
        for (pugi::xml_attribute a = f.src.first_attribute(); a; a = a.next_attribute())
            f.dst->AddProp(a.name(), a.value());
        // The stack hands out the last child first, yet document order is kept: an element's
        // children are all added to its Items here, before the first of them is visited.
        for (pugi::xml_node c = f.src.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            if (f.depth >= kKivoXmlMaxDepth) {
                error = "elements nest deeper than " + std::to_string(kKivoXmlMaxDepth) + " levels";
                // root owns all that was built so far, so the partial tree is freed on this
                // return.
                return nullptr;
            }
            TKivo_XmlElem* item = f.dst->AddItem(std::make_unique<TKivo_XmlElem>(c.name(), f.dst));
            stack.push_back({ c, item, f.depth + 1 });
        }
    }
    return root;
}

namespace {

// Values that name files and folders: a Linux name may hold any bytes, and changing one would
// lose the picture or folder it names.
constexpr std::string_view kPathFields[] = { "FileName", "TemplatePath", "ImagePath", "ThumbPath",
    "BackgroundImagePath", "Folder", "FolderName", "FileExt", "Ext" };

// Field names match whatever their letter case, as the readers look them up.
bool IsPathField(std::string_view name)
{
    // Covers ASCII letters only and does not depend on the locale: "A" is 65, and 65 + 32 = 97 is
    // "a".
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (const std::string_view path : kPathFields)
        if (name.size() == path.size()
            && std::equal(name.begin(), name.end(), path.begin(),
                [&](char a, char b) { return lower(a) == lower(b); }))
            return true;
    return false;
}

} // namespace

// Changes the tree in place and counts values, not sequences: one value with three bad sequences
// adds 1. The recursion is as deep as the tree, which KivoXmlParse keeps within kKivoXmlMaxDepth.
// Children must not be null, as each is dereferenced.
int KivoRepairInvalidText(TKivo_XmlElem& root)
{
    int repaired = 0;
    // The element's name decides, not the attribute's: under a path field all attributes keep
    // their bytes, while its child elements are still visited and judged by their own names.
    if (!IsPathField(root.Name))
        for (auto& [name, value] : root.Props)
            if (!platform::IsValidUtf8(value)) {
                value = platform::RepairUtf8(value);
                ++repaired;
            }
    for (const auto& item : root.Items)
        repaired += KivoRepairInvalidText(*item);
    return repaired;
}

platform::FileResult KivoXmlLoadFromFile(
    const std::string& path, std::unique_ptr<TKivo_XmlElem>& root)
{
    // Cleared first, so the caller holds null after a failure at the reading stage too.
    root.reset();
    std::string bytes;
    if (platform::FileResult read = platform::ReadRegularFile(path, bytes); !read)
        return read;
    std::string why;
    root = KivoXmlParse(bytes, why);
    if (!root)
        return platform::FileResult::Failure(platform::FileCode::BadFormat, path, why);
    // A repair is only logged and the load still succeeds; the file on disk is not touched. The
    // path goes through RepairUtf8 as well, because a file name may itself hold invalid bytes.
    if (const int repaired = KivoRepairInvalidText(*root); repaired > 0)
        GlobalAddLogFmt(LK_WARNING,
            "The file \"%s\" held %d texts that are not valid UTF-8: each invalid sequence now "
            "reads as U+FFFD",
            { platform::RepairUtf8(path), repaired });
    return platform::FileResult::Success();
}

platform::FileResult KivoXmlSaveToFile(const std::string& path, const TKivo_XmlElem& root)
{
    return platform::ReplaceFile(path, KivoXmlToText(root));
}
