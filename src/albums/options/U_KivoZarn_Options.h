// The clip of the option tree: its group holds the option nodes.
#pragma once

#include <memory>

#include "U_Kivo_Clip.h"

class TKivoZarn_Options : public TKivo_Clip {
public:
    static constexpr const char* kClassName = "TKivoZarn_Options";
    const char* ClassName() const override { return kClassName; }

    // Named "Options".
    void AfterConstruction() override;
    void InitInfo() override;
    std::string GetNodeType() const override { return "Zarn_Options"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // The group's own list, which takes option nodes as well as renderables. Remove stays the
    // node's and removes nothing.
    int GetChildCount() const override;
    TKivo_Node* GetChild(int index) const override;
    bool Add(std::unique_ptr<TKivo_Node>& node) override;
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node) override;
    std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node) override;
    // Any node.
    bool Accept(const TKivo_Node* node) const override;
};
