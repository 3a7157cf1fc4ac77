/*
 * Reads, edits and writes XML trees on top of pugixml. XmlDoc owns the tree, and an XmlNode is a
 * bare pointer into it that its methods wrap in a pugi::xml_node for the length of a call. pugixml
 * answers a null node with empty results, which is how chained lookups on an empty handle work.
 * Handles do not keep the tree alive: Load, Clear, SetRoot and the end of the XmlDoc free the
 * nodes, and handles taken before that must not be used again.
 */
#include "XmlDoc.h"

#include <pugixml.hpp>

#include <sstream>

#include "StrUtils.h"

namespace platform {
namespace {

pugi::xml_node Wrap(pugi::xml_node_struct* node)
{
    return pugi::xml_node(node);
}

bool IsElement(const pugi::xml_node& node)
{
    return node.type() == pugi::node_element;
}

// Tests the given node itself before moving on, so callers pass the first candidate: the first
// child, or the sibling after the current element. The result is a null node when the siblings run
// out.
pugi::xml_node FirstElement(pugi::xml_node node)
{
    while (node && !IsElement(node))
        node = node.next_sibling();
    return node;
}

} // namespace

std::string_view XmlPrefix(std::string_view name)
{
    // The first colon splits the name, here and in XmlLocalName: "a:b:c" gives "a" and "b:c". Both
    // results are views into the caller's characters and last no longer than those.
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view {} : name.substr(0, colon);
}

std::string_view XmlLocalName(std::string_view name)
{
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string XmlNode::Name() const
{
    return node_ ? Wrap(node_).name() : "";
}
std::string XmlNode::Prefix() const
{
    return std::string(XmlPrefix(Wrap(node_).name()));
}
std::string XmlNode::LocalName() const
{
    return std::string(XmlLocalName(Wrap(node_).name()));
}

std::string XmlNode::Value() const
{
    // Later text is not joined on: an element holding "one", a child element and "two" has the
    // value "one".
    for (pugi::xml_node child = Wrap(node_).first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return child.value();
    return {};
}

void XmlNode::SetValue(std::string_view value)
{
    if (!node_)
        return;
    // The copy supplies the terminating null that set_value needs and a string_view does not
    // promise.
    const std::string text(value);
    for (pugi::xml_node child = Wrap(node_).first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            child.set_value(text.c_str());
            return;
        }
    Wrap(node_).append_child(pugi::node_pcdata).set_value(text.c_str());
}

XmlNode XmlNode::FirstChild() const
{
    return XmlNode(FirstElement(Wrap(node_).first_child()).internal_object());
}

XmlNode XmlNode::NextSibling() const
{
    return XmlNode(FirstElement(Wrap(node_).next_sibling()).internal_object());
}

XmlNode XmlNode::Parent() const
{
    const pugi::xml_node parent = Wrap(node_).parent();
    // The root's parent is pugixml's document node, which is not an element, so climbing up from
    // the root ends with an empty handle.
    return IsElement(parent) ? XmlNode(parent.internal_object()) : XmlNode();
}

std::vector<XmlNode> XmlNode::Children() const
{
    // The handles are collected before the caller sees them, so it can remove children while going
    // through the list.
    std::vector<XmlNode> children;
    for (XmlNode child = FirstChild(); child; child = child.NextSibling())
        children.push_back(child);
    return children;
}

XmlNode XmlNode::Child(std::string_view name) const
{
    for (XmlNode child = FirstChild(); child; child = child.NextSibling())
        if (Wrap(child.node_).name() == name)
            return child;
    return {};
}

XmlNode XmlNode::ChildByLocalName(std::string_view localName, bool ignoreCase) const
{
    for (XmlNode child = FirstChild(); child; child = child.NextSibling()) {
        const std::string_view local = XmlLocalName(Wrap(child.node_).name());
        if (ignoreCase ? SameText(local, localName) : local == localName)
            return child;
    }
    return {};
}

bool XmlNode::HasAttribute(std::string_view name) const
{
    return static_cast<bool>(Wrap(node_).attribute(std::string(name).c_str()));
}

std::string XmlNode::Attribute(std::string_view name, std::string_view fallback) const
{
    const pugi::xml_attribute attribute = Wrap(node_).attribute(std::string(name).c_str());
    // An attribute that is present but empty gives the empty string, not the fallback.
    return attribute ? std::string(attribute.value()) : std::string(fallback);
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value)
{
    if (!node_)
        return;
    const std::string key(name);
    pugi::xml_node node = Wrap(node_);
    pugi::xml_attribute attribute = node.attribute(key.c_str());
    if (!attribute)
        attribute = node.append_attribute(key.c_str());
    attribute.set_value(std::string(value).c_str());
}

std::vector<XmlAttribute> XmlNode::Attributes() const
{
    std::vector<XmlAttribute> attributes;
    for (const pugi::xml_attribute& a : Wrap(node_).attributes())
        attributes.push_back({ a.name(), a.value() });
    return attributes;
}

std::vector<std::pair<std::string, std::string>> XmlNode::NamespaceDeclarations() const
{
    // "xmlns:xmp" has the prefix "xmlns" and the local name "xmp", so it is listed under "xmp".
    // Declarations inherited from ancestors are not included.
    std::vector<std::pair<std::string, std::string>> declarations;
    for (const XmlAttribute& a : Attributes()) {
        if (a.name == "xmlns")
            declarations.emplace_back("", a.value);
        else if (XmlPrefix(a.name) == "xmlns")
            declarations.emplace_back(std::string(XmlLocalName(a.name)), a.value);
    }
    return declarations;
}

XmlNode XmlNode::AppendChild(std::string_view name)
{
    if (!node_)
        return {};
    return XmlNode(Wrap(node_).append_child(std::string(name).c_str()).internal_object());
}

bool XmlNode::RemoveChild(const XmlNode& child)
{
    // Only a direct child passes; a grandchild or a node of another document is refused. After a
    // successful removal, handles to the child and to nodes below it are dead.
    if (!node_ || !child.node_ || Wrap(child.node_).parent() != Wrap(node_))
        return false;
    return Wrap(node_).remove_child(Wrap(child.node_));
}

XmlDoc::XmlDoc()
    : doc_(new pugi::xml_document)
{
}

XmlDoc::~XmlDoc()
{
    delete doc_;
}

bool XmlDoc::Load(std::string_view text, XmlEncoding encoding)
{
    const pugi::xml_encoding how
        = encoding == XmlEncoding::Utf8 ? pugi::encoding_utf8 : pugi::encoding_auto;
    // parse_default drops comments, processing instructions, the declaration and whitespace-only
    // text, so Load followed by Save does not bring them back. load_buffer parses its own copy, so
    // `text` need not outlive the call.
    const pugi::xml_parse_result result
        = doc_->load_buffer(text.data(), text.size(), pugi::parse_default, how);
    return static_cast<bool>(result) && doc_->document_element();
}

std::string XmlDoc::Save(const XmlSaveOptions& options) const
{
    if (IsEmpty())
        return {};
    // pugixml's own declaration is suppressed because the one below is written by hand, naming the
    // encoding.
    unsigned flags = pugi::format_no_declaration;
    flags |= options.indent.empty() ? pugi::format_raw : pugi::format_indent;
    std::ostringstream out;
    if (options.declaration)
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << (options.indent.empty() ? "" : "\n");
    doc_->save(out, options.indent.c_str(), flags, pugi::encoding_utf8);
    return out.str();
}

void XmlDoc::Clear()
{
    doc_->reset();
}

bool XmlDoc::IsEmpty() const
{
    return !doc_->document_element();
}

XmlNode XmlDoc::Root() const
{
    return XmlNode(doc_->document_element().internal_object());
}

XmlNode XmlDoc::SetRoot(std::string_view name)
{
    doc_->reset();
    return XmlNode(doc_->append_child(std::string(name).c_str()).internal_object());
}

} // namespace platform
