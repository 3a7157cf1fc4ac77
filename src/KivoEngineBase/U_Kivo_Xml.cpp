#include "U_Kivo_Xml.h"

#include "AtomicFile.h"
#include "FileRead.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

const std::string* TKivo_XmlElem::FindProp(std::string_view name) const
{
    for (const auto& p : Props)
        if (p.first == name)
            return &p.second;
    return nullptr;
}

void TKivo_XmlElem::AddProp(std::string name, std::string value)
{
    Props.emplace_back(std::move(name), std::move(value));
}

TKivo_XmlElem* TKivo_XmlElem::AddItem(std::unique_ptr<TKivo_XmlElem> item)
{
    if (!item)
        return nullptr;
    item->Parent = this;
    Items.push_back(std::move(item));
    return Items.back().get();
}

namespace {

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

void AppendStartTag(std::string& out, const TKivo_XmlElem& e)
{
    out += '<';
    out += e.Name;
    for (const auto& p : e.Props) {
        out += ' ';
        out += p.first;
        out += "=\"";
        AppendEscaped(out, p.second);
        out += '"';
    }
}

// Depth-first without recursion: trees built in memory have no depth limit of their own.
void AppendElement(std::string& out, const TKivo_XmlElem& root)
{
    struct Frame {
        const TKivo_XmlElem* elem;
        size_t next;
    };
    std::vector<Frame> stack;
    auto open = [&](const TKivo_XmlElem& e) {
        AppendStartTag(out, e);
        if (e.Items.empty()) {
            out += "/>\r\n";
            return;
        }
        out += ">\r\n";
        stack.push_back({ &e, 0 });
    };
    open(root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.elem->Items.size()) {
            const TKivo_XmlElem* child = f.elem->Items[f.next++].get();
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

} // namespace

std::string KivoXmlToText(const TKivo_XmlElem& root)
{
    std::string out
        = "\xEF\xBB\xBF<?xml encoding=\"UTF-8\" version=\"1.0\" standalone=\"no\"?>\r\n";
    AppendElement(out, root);
    return out;
}

std::unique_ptr<TKivo_XmlElem> KivoXmlParse(std::string_view bytes, std::string& error)
{
    // Only entity decoding: no line-end or whitespace normalisation, so values read back
    // exactly as they were written, line breaks included.
    pugi::xml_document doc;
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
    std::vector<Frame> stack { { top, root.get(), 1 } };
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        for (pugi::xml_attribute a = f.src.first_attribute(); a; a = a.next_attribute())
            f.dst->AddProp(a.name(), a.value());
        for (pugi::xml_node c = f.src.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            if (f.depth >= kKivoXmlMaxDepth) {
                error = "elements nest deeper than " + std::to_string(kKivoXmlMaxDepth) + " levels";
                return nullptr;
            }
            TKivo_XmlElem* item = f.dst->AddItem(std::make_unique<TKivo_XmlElem>(c.name(), f.dst));
            stack.push_back({ c, item, f.depth + 1 });
        }
    }
    return root;
}

std::unique_ptr<TKivo_XmlElem> KivoXmlLoadFromFile(const std::string& path, std::string& error)
{
    std::string bytes;
    switch (platform::ReadRegularFile(path, bytes)) {
    case platform::FileReadResult::Ok:
        break;
    case platform::FileReadResult::NotRegularFile:
        error = path + ": not a regular file";
        return nullptr;
    case platform::FileReadResult::CannotOpen:
        error = path + ": cannot open the file (" + std::strerror(errno) + ")";
        return nullptr;
    default:
        error = path + ": cannot read the file (" + std::strerror(errno) + ")";
        return nullptr;
    }
    std::string why;
    auto root = KivoXmlParse(bytes, why);
    if (!root)
        error = path + ": " + why;
    return root;
}

bool KivoXmlSaveToFile(const std::string& path, const TKivo_XmlElem& root, std::string& error)
{
    if (!platform::WriteFileAtomically(path, KivoXmlToText(root))) {
        error = path + ": cannot write the file (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}
