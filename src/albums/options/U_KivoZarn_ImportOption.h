// The import option: how pictures and videos added from files are set up.
#pragma once

#include "U_Kivo_Node.h"

class TKivoZarn_ImportOption : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivoZarn_ImportOption";
    const char* ClassName() const override { return kClassName; }

    TKivoZarn_ImportOption();
    void InitInfo() override;
    std::string GetNodeType() const override { return "ImportOption"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Any node, though Add refuses every one.
    bool Accept(const TKivo_Node* node) const override { return node != nullptr; }

    // The node part, then the value.
    void Assign(const TKivoZarn_ImportOption& source);

    // A picture or video added from a file takes the file's base name as its comments.
    bool GetSubtitleFromFileName() const { return FSubtitleFromFileName; }
    void SetSubtitleFromFileName(bool value) { FSubtitleFromFileName = value; }

private:
    bool FSubtitleFromFileName = false;
};
