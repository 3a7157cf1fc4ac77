// nodes-roundtrip IN OUT: reads a node file whose root element names a registered node type
// (the engine's own types and the sample types of the tests), and writes the tree back in the
// engine's file form. Prints the number of nodes read; a file that does not load gives one
// line on standard error and exit code 1.
#include <cstdio>
#include <string>

#include "../KivoEngineBase/KivoSampleNodes.h"
#include "U_Kivo_Node.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Xml.h"
#include "harness.h"

namespace {

int CountNodes(const TKivo_Node& node)
{
    int n = 1;
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (const TKivo_Node* child = node.GetChild(i))
            n += CountNodes(*child);
    return n;
}

} // namespace

std::unique_ptr<TKivo_Node> HarnessReadNodeFile(const std::string& path, std::string& error)
{
    std::unique_ptr<TKivo_XmlElem> xml;
    if (platform::FileResult loaded = KivoXmlLoadFromFile(path, xml); !loaded) {
        error = loaded.message;
        return nullptr;
    }
    std::unique_ptr<TKivo_Node> node = TKivo_Node::GenInstance(FindNodeInfo(xml->Name));
    if (!node) {
        error = path + ": the root element \"" + xml->Name.substr(0, 80)
            + "\" names no registered node type";
        return nullptr;
    }
    TXMLParserInfo info;
    try {
        node->AssignXML(xml.get(), info);
    } catch (const EKivoReadError& e) {
        error = path + ": " + e.what();
        return nullptr;
    }
    return node;
}

int HarnessNodesRoundtrip(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: albarix-harness nodes-roundtrip IN OUT\n");
        return 2;
    }
    // Start-up registered the engine's own types; the tests' sample types join them.
    RegisterSampleNodeTypes();
    std::string error;
    int result = 1;
    if (std::unique_ptr<TKivo_Node> node = HarnessReadNodeFile(argv[0], error)) {
        const platform::FileResult saved = KivoXmlSaveToFile(argv[1], *node->GenXML(nullptr));
        if (saved) {
            std::printf("%d nodes\n", CountNodes(*node));
            result = 0;
        } else {
            error = saved.message;
        }
    }
    if (result != 0) {
        for (char& c : error)
            if (c == '\n' || c == '\r')
                c = ' ';
        std::fprintf(stderr, "albarix-harness nodes-roundtrip: %s\n", error.c_str());
    }
    return result;
}
