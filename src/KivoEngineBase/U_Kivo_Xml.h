// The XML element tree that node subtrees are written to and read from, with the byte-exact
// writer of the engine's files and a reader that accepts what older versions wrote.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileResult.h"

// How the album data-file writer puts an element's text.
enum class TKivo_XmlTextKind {
    Raw, // as it stands (the caller escaped what it had to)
    Markup, // a caption or comment: kept as it stands when it is a well-formed XML fragment
            // (users put markup in captions), escaped otherwise
    CData, // inside a CDATA section; a "]]>" in the text splits it into two sections
};

// One element: a name, attributes in the order they were added, child elements and, in album
// data files only, a text. Node and field elements carry no text; every value is an attribute.
class TKivo_XmlElem {
public:
    explicit TKivo_XmlElem(std::string name, TKivo_XmlElem* parent = nullptr)
        : Name(std::move(name))
        , Parent(parent)
    {
    }

    std::string Name;
    TKivo_XmlElem* Parent; // not owned; nil for a root element
    std::vector<std::pair<std::string, std::string>> Props;
    std::vector<std::unique_ptr<TKivo_XmlElem>> Items;
    std::string Text; // album data files only; node files ignore it
    TKivo_XmlTextKind TextKind = TKivo_XmlTextKind::Raw;

    // The value of the first attribute of that exact name, nil when there is none.
    const std::string* FindProp(std::string_view name) const;
    void AddProp(std::string name, std::string value);
    // Appends `item` (nil is ignored) and makes this element its parent; returns it.
    TKivo_XmlElem* AddItem(std::unique_ptr<TKivo_XmlElem> item);
};

// Elements may nest this deep in a file we read; deeper files are refused rather than
// walked recursively (a hostile file must not exhaust the stack).
constexpr int kKivoXmlMaxDepth = 256;

// The file form: UTF-8 byte-order mark, the declaration (encoding "UTF-8", version "1.0",
// standalone "no", in that order), one element per line with CR LF and no indentation, and
// attribute values with "&", "<", ">" and the double quote escaped. Other characters, line
// breaks included, are written as they are; NUL characters cannot be stored in XML and are
// left out.
std::string KivoXmlToText(const TKivo_XmlElem& root);

// The album data-file form: UTF-8 byte-order mark, the declaration (version "1.0", encoding
// "UTF-8", standalone "no", in that order), one element per line with CR LF and no indentation,
// attributes in the order added. Attribute values and Raw texts are written without escaping
// (the albums escape what their formats ask for); texts follow their TKivo_XmlTextKind. An
// element with neither children nor text is an empty-element tag. Characters that XML cannot
// hold (controls other than tab, CR and LF; U+FFFE, U+FFFF) are left out everywhere, so no
// text can make the file unreadable.
std::string KivoAlbumXmlToText(const TKivo_XmlElem& root);

// True when `text` is a well-formed XML content fragment that a strict reader accepts inside
// an element: balanced tags, quoted attributes, only the five predefined entities and
// character references, no declaration, processing instruction or document type.
bool KivoXmlIsWellFormedFragment(std::string_view text);

// Parses a document (UTF-8 with or without byte-order mark, UTF-16 with byte-order mark) into
// its root element. Line breaks inside attribute values are kept as they stand, unknown
// entities and stray "<" or ">" inside values are taken literally. Nil with `error` set to one
// line when the text is not a document or nests deeper than kKivoXmlMaxDepth.
std::unique_ptr<TKivo_XmlElem> KivoXmlParse(std::string_view bytes, std::string& error);

// Replaces each invalid UTF-8 sequence in the attribute values of the node file's elements by
// U+FFFD, except in the values that name files and folders (FileName, Folder, ...), which keep
// their bytes. The number of values repaired.
int KivoRepairInvalidText(TKivo_XmlElem& root);

// Reads and parses a node file into `root` (nil on failure), its texts repaired as above (and
// the repair logged). The file's own failures (NotFound, NotRegularFile, ReadError, ...) or
// BadFormat for a text that is not a document; the message names the file and the cause.
platform::FileResult KivoXmlLoadFromFile(
    const std::string& path, std::unique_ptr<TKivo_XmlElem>& root);

// Writes the file form atomically (temporary file in the same folder, flushed to disk, then
// renamed over `path`), so a failed save leaves any earlier file whole.
platform::FileResult KivoXmlSaveToFile(const std::string& path, const TKivo_XmlElem& root);
