// Shared by the tests of the timing and audio nodes: a registry holding the engine's own node
// types, and node files written and read back through it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_Node.h"
#include "U_Kivo_NodeInfo.h"

class KivoBaseTypesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KivoNodeInfosInit();
        RegisterBaseNodeTypes();
    }
    void TearDown() override { KivoNodeInfosDone(); }
};

inline std::string WriteNodeFile(const TKivo_Node& node)
{
    return KivoXmlToText(*node.GenXML(nullptr));
}

// Reads `bytes` into a node made for the root element's registered type; nil (and the test
// fails) when the type is unknown or the file does not parse.
inline std::unique_ptr<TKivo_Node> ReadNodeFile(const std::string& bytes)
{
    std::string error;
    auto xml = KivoXmlParse(bytes, error);
    EXPECT_NE(xml, nullptr) << error;
    if (!xml)
        return nullptr;
    std::unique_ptr<TKivo_Node> node = TKivo_Node::GenInstance(FindNodeInfo(xml->Name));
    EXPECT_NE(node, nullptr) << "no registered type " << xml->Name;
    if (node) {
        TXMLParserInfo info;
        node->AssignXML(xml.get(), info);
    }
    return node;
}

// The names of the element's items, in order.
inline std::vector<std::string> ItemNames(const TKivo_XmlElem& elem)
{
    std::vector<std::string> names;
    for (const auto& item : elem.Items)
        names.push_back(item->Name);
    return names;
}
