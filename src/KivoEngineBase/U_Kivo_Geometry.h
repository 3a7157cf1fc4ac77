// The geometries of a shape: a plane (a quad centred on the origin) and a box (a frame: a
// rectangle with a rectangular hole in the middle), both at z = 0, in vertex buffers of the
// device's one vertex format. A geometry builds its buffer at the first prerender pass after a
// change and releases it at every post-render; a render pass refills a buffer whose values
// changed in between.
#pragma once

#include "IKivoDevice.h"
#include "U_Kivo_Renderable.h"

class TKivo_Geometry : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_Geometry";
    const char* ClassName() const override { return kClassName; }

    TKivo_Geometry();

    void InitInfo() override;
    std::unique_ptr<TKivo_Node> Clone() const override;

    // The node part and Diffuse.
    void Assign(const TKivo_Geometry& source);

    // The vertex colour; setting it marks the vertex data out of date (under the node lock).
    TColor4b Diffuse() const;
    void SetDiffuse(const TColor4b& value);

protected:
    // Guarded by the node lock.
    TColor4b FDiffuse;
    bool FUpdated = true; // the vertex data must be rebuilt
};

class TKivo_Plane : public TKivo_Geometry {
public:
    static constexpr const char* kClassName = "TKivo_Plane";
    const char* ClassName() const override { return kClassName; }

    TKivo_Plane();

    void InitInfo() override;
    std::string GetNodeType() const override { return "Plane"; }
    std::unique_ptr<TKivo_Node> Clone() const override;

    using TKivo_Renderable::PreRender;
    // Makes the buffer when the data are out of date; counts as prepared even when the
    // device could not make one (it then draws nothing until the next post-render).
    void PreRender(const TKivo_StateVar& state) override;
    // Draws the quad (a fan of two triangles) unless Width or Height is 0.
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    // Writes the four vertices into the buffer; nothing without one.
    virtual void FillVertexBuffer(const TKivo_StateVar& state);

    // The geometry part, Width and Height; Slice and Stack become 1.
    void Assign(const TKivo_Plane& source);

    double Width() const;
    void SetWidth(double value);
    double Height() const;
    void SetHeight(double value);
    // Kept (at least 1) and not used by the quad.
    int Slice() const;
    void SetSlice(int value);
    int Stack() const;
    void SetStack(int value);

private:
    // Guarded by the node lock.
    kivo3d::VertexBufferPtr FVertexBuffer;
    kivo3d::Vertex FVertexArray[4];
    double FWidth = 0, FHeight = 0;
    int FSlice = 0, FStack = 0;
};

class TKivo_Box : public TKivo_Geometry {
public:
    static constexpr const char* kClassName = "TKivo_Box";
    const char* ClassName() const override { return kClassName; }

    TKivo_Box();

    void InitInfo() override;
    std::string GetNodeType() const override { return "Box"; }
    std::unique_ptr<TKivo_Node> Clone() const override;

    using TKivo_Renderable::PreRender;
    void PreRender(const TKivo_StateVar& state) override;
    // Draws the frame's eight outer cells (16 triangles), or the whole quad when there is no
    // hole; nothing unless Width and Height are above 0 or without a buffer.
    void Render(const TKivo_StateVar& state) override;
    void PostRender(KIVO_POSTRENDER_LEVEL level) override;
    // Writes the vertices, their alpha the Diffuse alpha times the state's; nothing without a
    // buffer.
    virtual void FillVertexBuffer(const TKivo_StateVar& state);

    // The geometry part and the four sizes.
    void Assign(const TKivo_Box& source);

    double Width() const;
    void SetWidth(double value);
    double Height() const;
    void SetHeight(double value);
    double CutWidth() const;
    void SetCutWidth(double value);
    double CutHeight() const;
    void SetCutHeight(double value);
    // Whether the frame has a hole: all four sizes above 0. Filling and drawing both ask it.
    bool HasCut() const;

private:
    void SetSize(double& field, double value);

    // Guarded by the node lock.
    kivo3d::VertexBufferPtr FVertexBuffer;
    kivo3d::Vertex FVertexArray[48];
    double FWidth = 0.5, FHeight = 0.5, FCutWidth = 0.2, FCutHeight = 0.2;
};
