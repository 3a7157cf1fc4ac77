// The thumbnail-border option of the photo grids: widths and colours of a thumbnail in normal,
// focused and selected state.
#pragma once

#include "KivoZarnChildList.h"

class TKivoZarn_ImagePanel : public options::TOptionListNode {
public:
    static constexpr const char* kClassName = "TKivoZarn_ImagePanel";
    const char* ClassName() const override { return kClassName; }

    // The colours start from the system colours as they stand now; a later change of them does
    // not reach a node already made.
    TKivoZarn_ImagePanel();
    void InitInfo() override;
    std::string GetNodeType() const override { return "ImagePanel"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Any node (nothing puts children here).
    bool Accept(const TKivo_Node* node) const override { return node != nullptr; }

    // The node part, the child list (clones), then the six values.
    void Assign(const TKivoZarn_ImagePanel& source);

    double GetDefaultBorderWidth() const { return FDefaultBorderWidth; }
    void SetDefaultBorderWidth(double value) { FDefaultBorderWidth = value; }
    TColor4b GetDefaultBorderColor() const { return FDefaultBorderColor; }
    void SetDefaultBorderColor(const TColor4b& value) { FDefaultBorderColor = value; }
    double GetFocusedBorderWidth() const { return FFocusedBorderWidth; }
    void SetFocusedBorderWidth(double value) { FFocusedBorderWidth = value; }
    TColor4b GetFocusedBorderColor() const { return FFocusedBorderColor; }
    void SetFocusedBorderColor(const TColor4b& value) { FFocusedBorderColor = value; }
    double GetSelectedBorderWidth() const { return FSelectedBorderWidth; }
    void SetSelectedBorderWidth(double value) { FSelectedBorderWidth = value; }
    TColor4b GetSelectedBorderColor() const { return FSelectedBorderColor; }
    void SetSelectedBorderColor(const TColor4b& value) { FSelectedBorderColor = value; }

private:
    double FDefaultBorderWidth = 1.0;
    TColor4b FDefaultBorderColor;
    double FFocusedBorderWidth = 3.0;
    TColor4b FFocusedBorderColor;
    double FSelectedBorderWidth = 3.0;
    TColor4b FSelectedBorderColor;
};
