// Where one renderer puts one picture: the centre of the picture's cell in the list's scene is
// the translation. Positions belong to the renderers and are never written to files.
#pragma once

#include "KivoTransformValues.h"
#include "U_Kivo_Node.h"

class TKivo_PhotoPosition : public kivo::TransformValues<TKivo_Node> {
public:
    static constexpr const char* kClassName = "TKivo_PhotoPosition";
    const char* ClassName() const override { return kClassName; }

    TKivo_PhotoPosition();

    void AfterConstruction() override;
    void InitInfo() override;
    std::string GetNodeType() const override { return "Transform"; }
    // A new position with this one's node part and values.
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Copies the node part and all five values.
    void Assign(const TKivo_PhotoPosition& source);
};
