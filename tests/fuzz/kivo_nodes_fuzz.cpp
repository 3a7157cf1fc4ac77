// The node file reader on arbitrary bytes: whatever loads must write, read back and write again
// to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../KivoEngineBase/KivoSampleNodes.h"
#include "AlbarixStartup.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Xml.h"

namespace {

std::unique_ptr<TKivo_Node> Read(std::string_view bytes)
{
    std::string error;
    std::unique_ptr<TKivo_XmlElem> xml = KivoXmlParse(bytes, error);
    if (!xml)
        return nullptr;
    // An unknown root still exercises the field and child readers through a sample node.
    std::unique_ptr<TKivo_Node> node = TKivo_Node::GenInstance(FindNodeInfo(xml->Name));
    if (!node)
        node = New<TKivoTest_Sample>();
    TXMLParserInfo info;
    try {
        node->AssignXML(xml.get(), info);
    } catch (const EKivoReadError&) {
        return nullptr;
    }
    return node;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    AlbarixInit(); // the engine's own node types
    RegisterSampleNodeTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::unique_ptr<TKivo_Node> node = Read({ reinterpret_cast<const char*>(data), size });
    if (!node)
        return 0;
    const std::string first = KivoXmlToText(*node->GenXML(nullptr));
    std::unique_ptr<TKivo_Node> back = Read(first);
    if (!back)
        std::abort(); // what we wrote does not load
    if (KivoXmlToText(*back->GenXML(nullptr)) != first)
        std::abort(); // what we wrote does not come back the same
    return 0;
}
