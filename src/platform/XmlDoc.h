// A small XML document for the program's own readers and editors (picture XMP, project and
// template files): elements with prefixed names, text values and attributes. Nodes are
// handles that never need a null check: an empty handle answers every query with nothing and
// ignores every edit, so lookups can be chained.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
} // namespace pugi

namespace platform {

// "rdf:Description" splits into the prefix "rdf" and the local name "Description"; a name
// without a colon has an empty prefix.
std::string_view XmlPrefix(std::string_view name);
std::string_view XmlLocalName(std::string_view name);

struct XmlAttribute {
    std::string name; // as written, "xmlns:xmp"
    std::string value; // entities decoded
};

class XmlNode {
public:
    XmlNode() = default;
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XmlNode& other) const { return node_ == other.node_; }

    // The element's name as written, its prefix and its local name.
    std::string Name() const;
    std::string Prefix() const;
    std::string LocalName() const;

    // The element's text: its first text or CDATA child, empty when it has none.
    std::string Value() const;
    // Replaces the element's text (the first text child, or a new one when it has none).
    void SetValue(std::string_view value);

    // Child elements only; text, comments and instructions are passed over.
    XmlNode FirstChild() const;
    XmlNode NextSibling() const;
    XmlNode Parent() const;
    std::vector<XmlNode> Children() const;
    // The first child element with this qualified name (exact case).
    XmlNode Child(std::string_view name) const;
    // The first child element whose local name matches, whatever its prefix.
    XmlNode ChildByLocalName(std::string_view localName, bool ignoreCase = false) const;

    bool HasAttribute(std::string_view name) const;
    std::string Attribute(std::string_view name, std::string_view fallback = {}) const;
    void SetAttribute(std::string_view name, std::string_view value);
    std::vector<XmlAttribute> Attributes() const;
    // The namespaces this element declares: ("", uri) for "xmlns", (p, uri) for "xmlns:p".
    std::vector<std::pair<std::string, std::string>> NamespaceDeclarations() const;

    // A new last child element; an empty handle when this handle is empty.
    XmlNode AppendChild(std::string_view name);
    // False when `child` is not a child of this element.
    bool RemoveChild(const XmlNode& child);

private:
    friend class XmlDoc;
    explicit XmlNode(pugi::xml_node_struct* node)
        : node_(node)
    {
    }
    pugi::xml_node_struct* node_ = nullptr;
};

enum class XmlEncoding {
    Utf8, // the bytes are UTF-8 whatever they declare
    Auto, // a byte-order mark or the declaration decides, UTF-8 otherwise
};

struct XmlSaveOptions {
    std::string indent = "\t"; // empty: everything on one line
    bool declaration = false; // <?xml version="1.0" encoding="UTF-8"?> first
};

class XmlDoc {
public:
    XmlDoc();
    ~XmlDoc();
    XmlDoc(const XmlDoc&) = delete;
    XmlDoc& operator=(const XmlDoc&) = delete;

    // Replaces the content with the parsed text. False for text that is not well-formed XML;
    // the document then holds what was read before the error.
    bool Load(std::string_view text, XmlEncoding encoding = XmlEncoding::Utf8);
    // The document as UTF-8 text; empty for an empty document.
    std::string Save(const XmlSaveOptions& options = {}) const;
    void Clear();
    bool IsEmpty() const;

    // The root element (an empty handle when there is none).
    XmlNode Root() const;
    // Clears the document and gives it a new root element.
    XmlNode SetRoot(std::string_view name);

private:
    pugi::xml_document* doc_;
};

} // namespace platform
