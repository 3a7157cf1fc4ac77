// The saved publish targets of the options.
#pragma once

#include "KivoZarnChildList.h"

class TKivoZarn_FTPServers : public options::TOptionListNode {
public:
    static constexpr const char* kClassName = "TKivoZarn_FTPServers";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    std::string GetNodeType() const override { return "FTPServers"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Publish targets only; Add itself takes any node, so callers ask here first.
    bool Accept(const TKivo_Node* node) const override;
};
