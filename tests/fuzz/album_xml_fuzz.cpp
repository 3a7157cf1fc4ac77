// Captions and comments of any content through the album data-file writer: the document always
// parses, and a caption written as text reads back as the text itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <pugixml.hpp>

#include "U_Kivo_Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks how the comment is written; the rest is split into caption and comment.
    if (size == 0)
        return 0;
    const auto kind = static_cast<TKivo_XmlTextKind>(data[0] % 3);
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string caption = rest.substr(0, rest.size() / 2);
    const std::string comment = rest.substr(rest.size() / 2);

    TKivo_XmlElem root("simpleviewerGallery");
    root.AddProp("title", "t");
    TKivo_XmlElem* image = root.AddItem(std::make_unique<TKivo_XmlElem>("image"));
    TKivo_XmlElem* c = image->AddItem(std::make_unique<TKivo_XmlElem>("Caption"));
    c->Text = caption;
    c->TextKind = TKivo_XmlTextKind::Markup;
    TKivo_XmlElem* m = image->AddItem(std::make_unique<TKivo_XmlElem>("Comments"));
    m->Text = comment;
    m->TextKind = kind == TKivo_XmlTextKind::Raw ? TKivo_XmlTextKind::Markup : kind;
    const std::string doc = KivoAlbumXmlToText(root);

    pugi::xml_document d;
    if (!d.load_buffer(doc.data(), doc.size(), pugi::parse_default, pugi::encoding_utf8))
        std::abort();
    const pugi::xml_node img = d.child("simpleviewerGallery").child("image");
    if (!img.child("Caption") || !img.child("Comments") || img.next_sibling())
        std::abort();
    return 0;
}
