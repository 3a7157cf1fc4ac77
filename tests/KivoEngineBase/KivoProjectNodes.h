// Node classes for the project and engine tests, the harness and the benchmark: a drawable
// item that carries one field of each kind the engine edits, a properties node with a file
// name, and helpers that build and print small trees. RegisterProjectTestTypes files them
// (and the plain clip) under the category "Sample" unless the registry has them.
#pragma once

#include <memory>
#include <string>

#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Renderable.h"

class TKivoTest_Item : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivoTest_Item";
    const char* ClassName() const override { return kClassName; }

    std::string s;
    bool b = false;
    double d = 0;
    std::int32_t i = 0;
    TColor4b c;
    TVector3f v;
    TRotationf r;
    int released = 0; // how often it was told to let go of what it prepared

    TKivoTest_Item()
    {
        AddFields(
            "Text", [this] { return s; }, [this](const std::string& x) { s = x; });
        AddFieldb(
            "Flag", [this] { return b; }, [this](const bool& x) { b = x; });
        AddFieldd(
            "Number", [this] { return d; }, [this](const double& x) { d = x; });
        AddFieldi(
            "Count", [this] { return i; }, [this](const std::int32_t& x) { i = x; });
        AddFieldc4b(
            "Colour", [this] { return c; }, [this](const TColor4b& x) { c = x; });
        AddFieldv3f(
            "Position", [this] { return v; }, [this](const TVector3f& x) { v = x; });
        AddFieldrf(
            "Rotation", [this] { return r; }, [this](const TRotationf& x) { r = x; });
    }
    void InitInfo() override { MakeNodeInfo("Item"); }
    std::string GetNodeType() const override { return "Item"; }
    void PostRender(KIVO_POSTRENDER_LEVEL level) override
    {
        ++released;
        TKivo_Renderable::PostRender(level);
    }
    std::unique_ptr<TKivo_Node> Clone() const override
    {
        auto n = New<TKivoTest_Item>();
        n->TKivo_Node::Assign(*this);
        n->s = s, n->b = b, n->d = d, n->i = i, n->c = c, n->v = v, n->r = r;
        return n;
    }
};

class TKivoTest_Properties : public TKivo_ProjectProperties {
public:
    static constexpr const char* kClassName = "TKivoTest_Properties";
    const char* ClassName() const override { return kClassName; }
    std::string fileName;

    TKivoTest_Properties()
    {
        AddFields(
            "FileName", [this] { return fileName; },
            [this](const std::string& x) { fileName = x; });
    }
    void InitInfo() override { MakeNodeInfo("Properties"); }
    std::string GetNodeType() const override { return "TestProperties"; }
    std::unique_ptr<TKivo_Node> Clone() const override
    {
        auto n = New<TKivoTest_Properties>();
        n->TKivo_Node::Assign(*this);
        n->fileName = fileName;
        return n;
    }
};

inline void RegisterProjectTestTypes()
{
    // Other tests start the registry afresh or end it: look at what it holds, not at what
    // was done.
    if (NodeInfos() == nullptr) {
        KivoNodeInfosInit();
        RegisterBaseNodeTypes();
    }
    if (FindNodeInfo(TKivoTest_Item::kClassName) == nullptr) {
        RegisterNodeType(New<TKivoTest_Item>(), "Sample");
        RegisterNodeType(New<TKivoTest_Properties>(), "Sample");
        RegisterNodeType(New<TKivo_Clip>(), "Sample");
    }
    if (FindNodeInfo("Group") == nullptr)
        RegisterNodeType(New<TKivo_Group>(), "Object");
}

template <class T> T* AddTestChild(TKivo_Node* parent, const std::string& name)
{
    std::unique_ptr<TKivo_Node> node = New<T>();
    node->SetName(name);
    T* raw = static_cast<T*>(node.get());
    return parent->Add(node) ? raw : nullptr;
}

// The names of a subtree: "name(child,child(...))".
inline std::string TreeText(const TKivo_Node* node)
{
    std::string text = node->GetName();
    const int n = node->GetChildCount();
    if (n == 0)
        return text;
    text += "(";
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text += ",";
        text += TreeText(node->GetChild(i));
    }
    return text + ")";
}
