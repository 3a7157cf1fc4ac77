// The language option: a node without values (the localiser remembers the language itself).
#pragma once

#include "U_Kivo_Node.h"

class TKivoZarn_LangOption : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivoZarn_LangOption";
    const char* ClassName() const override { return kClassName; }

    void InitInfo() override;
    std::string GetNodeType() const override { return "LangOption"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
};
