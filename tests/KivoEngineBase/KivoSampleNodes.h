// Node classes for tests, the harness and the fuzz target: a container that carries one field
// of every kind, and a leaf that takes no children. Registered by RegisterSampleNodeTypes
// under the category "Sample".
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "U_Kivo_Node.h"
#include "U_Kivo_NodeInfo.h"

// Holds one field of each kind beside a list of children that it owns, so that editing, tree
// changes and copying can be tried on a single class. Add and Insert take a node out of the
// caller's pointer only on success, and Extract hands ownership back. Remove is built on Extract,
// and Clone on Assign, which copies the whole subtree.
class TKivoTest_Sample : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivoTest_Sample";
    const char* ClassName() const override { return kClassName; }

    std::string s;
    bool b = false;
    double d = 0;
    std::int32_t i = 0;
    TColor4b c;
    TVector3f v;
    TRotationf r;
    AOWS sv;
    AOD dv;
    AOC4B cv;
    AOV3F vv;
    // Owned here, in child order. No entry may be null, because Assign calls Clone on each one;
    // Add and Insert therefore refuse empty pointers.
    std::vector<std::unique_ptr<TKivo_Node>> children;

    // The accessors capture this, so they serve only the object they were made in, and each new
    // object sets up its own. Getters return copies: changing one element of an array field means
    // writing the whole array back through the setter.
    TKivoTest_Sample()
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
        AddFieldsv(
            "Strings", [this] { return sv; }, [this](const AOWS& x) { sv = x; });
        AddFielddv(
            "Numbers", [this] { return dv; }, [this](const AOD& x) { dv = x; });
        AddFieldc4bv(
            "Colours", [this] { return cv; }, [this](const AOC4B& x) { cv = x; });
        AddFieldv3fv(
            "Positions", [this] { return vv; }, [this](const AOV3F& x) { vv = x; });
    }

    void InitInfo() override { MakeNodeInfo("Sample node"); }
    std::string GetNodeType() const override { return "Sample"; }
    int GetChildCount() const override { return static_cast<int>(children.size()); }
    TKivo_Node* GetChild(int index) const override
    {
        return index >= 0 && index < GetChildCount() ? children[static_cast<size_t>(index)].get()
                                                     : nullptr;
    }
    bool Accept(const TKivo_Node* node) const override { return node != nullptr; }
    bool Add(std::unique_ptr<TKivo_Node>& node) override
    {
        if (!node)
            return false;
        // The caller's pointer is empty after this; whoever still needs the node must take its raw
        // address beforehand. After a false return the caller still owns the node.
        children.push_back(std::move(node));
        return true;
    }
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node) override
    {
        // An index equal to the count is allowed and appends. With two children, 0, 1 and 2 are
        // accepted, while -1 and 3 are refused.
        if (!node || index < 0 || index > GetChildCount())
            return false;
        children.insert(children.begin() + index, std::move(node));
        return true;
    }
    // The extracted pointer is a temporary, so the child is destroyed before this returns; use
    // Extract to keep it alive.
    bool Remove(TKivo_Node* node) override { return Extract(node) != nullptr; }
    std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node) override
    {
        const int k = getChildIndex(node);
        if (k < 0)
            return nullptr;
        // Moved out before the erase, which would otherwise destroy the node along with its slot.
        // Later children then move down by one index.
        std::unique_ptr<TKivo_Node> out = std::move(children[static_cast<size_t>(k)]);
        children.erase(children.begin() + k);
        return out;
    }
    void Assign(const TKivoTest_Sample& o)
    {
        // The base part is copied by the qualified call, since this Assign hides the inherited
        // one; the members of this class follow by hand, so a new field has to be added here as
        // well.
        TKivo_Node::Assign(o);
        s = o.s, b = o.b, d = o.d, i = o.i, c = o.c, v = o.v, r = o.r;
        sv = o.sv, dv = o.dv, cv = o.cv, vv = o.vv;
        // The old children are destroyed here, and raw pointers to them end with them. The new
        // ones are clones, so the two trees share no nodes.
        children.clear();
        for (const auto& child : o.children)
            children.push_back(child->Clone());
    }
    std::unique_ptr<TKivo_Node> Clone() const override
    {
        auto n = New<TKivoTest_Sample>();
        n->Assign(*this);
        return n;
    }
};

// Takes no children; its node type is its class name.
class TKivoTest_Leaf : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivoTest_Leaf";
    const char* ClassName() const override { return kClassName; }
    std::int32_t weight = 7;

    TKivoTest_Leaf()
    {
        AddFieldi(
            "Weight", [this] { return weight; }, [this](const std::int32_t& x) { weight = x; });
    }
    void InitInfo() override { MakeNodeInfo("Leaf node"); }
    std::unique_ptr<TKivo_Node> Clone() const override
    {
        auto n = New<TKivoTest_Leaf>();
        n->TKivo_Node::Assign(*this);
        // The base Assign does not know this member; without this line a clone would go back to
        // the default of 7.
        n->weight = weight;
        return n;
    }
};

inline int RegisterSampleNodeTypes()
{
    // The sum runs both registrations whatever the first one returns. The language leaves the
    // order of the two operands open, so don't rely on which class is registered first.
    return RegisterNodeType(New<TKivoTest_Sample>(), "Sample")
        + RegisterNodeType(New<TKivoTest_Leaf>(), "Sample");
}
