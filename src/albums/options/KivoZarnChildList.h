// The child protocol that several option nodes share: an owned list of nodes of any kind.
#pragma once

#include <memory>

#include "U_Kivo_Node.h"
#include "U_Kivo_Renderables.h"

namespace options {

// Add and Insert take any node (callers ask Accept first); Remove frees the child, Extract
// hands it back. Assign copies the node part and replaces the list by clones of the source's.
class TOptionListNode : public TKivo_Node {
public:
    int GetChildCount() const override { return FChildren.Count(); }
    TKivo_Node* GetChild(int index) const override { return FChildren.Item(index); }
    bool Add(std::unique_ptr<TKivo_Node>& node) override { return FChildren.Add(node); }
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node) override
    {
        return FChildren.Insert(index, node);
    }
    bool Remove(TKivo_Node* node) override { return FChildren.Remove(node); }
    std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node) override
    {
        return FChildren.Extract(node);
    }

    void Assign(const TOptionListNode& source)
    {
        TKivo_Node::Assign(source);
        FChildren.Assign(source.FChildren);
    }

protected:
    TKivo_Renderables FChildren;
};

} // namespace options
