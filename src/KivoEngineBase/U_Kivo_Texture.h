// The base of the image textures: a renderable that is complete after one prerender step.
#pragma once

#include "U_Kivo_Renderable.h"

class TKivo_Texture : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_Texture";
    const char* ClassName() const override { return kClassName; }

    TKivo_Texture();

    void InitInfo() override;
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Copies the node part.
    void Assign(const TKivo_Texture& source) { TKivo_Node::Assign(source); }
};
