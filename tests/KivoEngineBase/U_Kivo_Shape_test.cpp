/*
 * Draws shapes on a 100 by 100 pixel painter device and reads single pixels back, so geometry,
 * colour, alpha and texture mapping are judged by what lands in the image. A Scene holds the
 * device with the state that points to it, and its Draw prepares a node before rendering it, the
 * order the buffers and textures depend on. Later tests leave drawing aside and check how a shape
 * owns, orders, copies and prepares its parts, and how the node types are registered.
 */
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "KivoRenderTestSupport.h"
#include "U_Kivo_Geometry.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_Material.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_Shape.h"
#include "U_Kivo_Texture.h"
#include "U_Kivo_TextureTransform.h"

using kivotest::Probe;

namespace {

// One scene unit spans the whole image, so a side of 0.5 covers 50 pixels, 25 to 74 when centred.
constexpr int kSize = 100;

// A texture of four texels (red, green / blue, white, row 0 first) made by its prerender
// and bound by its render the way image textures bind theirs.
class TFourTexels : public TKivo_Texture {
public:
    using TKivo_Renderable::PreRender;
    void PreRender(const TKivo_StateVar& state) override
    {
        // Returning early without a device leaves the level at 0, so a later pass can still make
        // the texture. Once it exists, further passes keep it.
        if (state.D3DD == nullptr || texture)
            return;
        state.D3DD->CreateTexture(2, 2, 1, 0, kivo3d::FMT_A8R8G8B8, kivo3d::POOL_MANAGED, texture);
        kivo3d::LockedRect locked;
        texture->LockRect(0, locked);
        const std::uint32_t texels[4] = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF };
        // Eight bytes are one row of two 32-bit texels. The second row is placed by Pitch, because
        // a locked surface may have rows longer than their texels.
        std::memcpy(locked.pBits, texels, 8);
        std::memcpy(static_cast<char*>(locked.pBits) + locked.Pitch, texels + 2, 8);
        texture->UnlockRect(0);
        SetPreRenderedLevel(KIVO_MAX_LEVEL);
    }
    void Render(const TKivo_StateVar& state) override
    {
        state.D3DD->SetTexture(0, texture);
        state.D3DD->SetTextureStageState(0, kivo3d::TSS_ALPHAOP, kivo3d::TOP_MODULATE);
    }
    kivo3d::TexturePtr texture;
};

struct Scene {
    kivo3d::TPainterDevice device { kSize, kSize };
    // Built from the device, which must therefore be declared first.
    TKivo_StateVar state = kivotest::UnitSceneState(device, kSize, kSize);

    void Draw(TKivo_Renderable& node)
    {
        node.PreRender(state);
        node.Render(state);
    }
    QImage Image() const { return device.Image(); }
};

std::unique_ptr<TKivo_Shape> ShapeOf(std::unique_ptr<TKivo_Geometry> geometry)
{
    // The shape takes the geometry over. A test that wants to change it afterwards keeps a plain
    // pointer from before the move.
    auto shape = New<TKivo_Shape>();
    shape->SetGeometry(std::move(geometry));
    return shape;
}

std::unique_ptr<TKivo_Box> MakeBox(double w, double h, double cw, double ch, TColor4b color)
{
    // Both cuts are set each time because a new box already has a cut of its own, 0.2 in height.
    auto box = New<TKivo_Box>();
    box->SetWidth(w);
    box->SetHeight(h);
    box->SetCutWidth(cw);
    box->SetCutHeight(ch);
    box->SetDiffuse(color);
    return box;
}

} // namespace

TEST(KivoPlane, DrawsAQuadInItsColourUnlessASideIsZero)
{
    struct Case {
        double w, h;
        bool drawn;
    };
    const Case cases[] = { { 0.5, 0.5, true }, { 0, 0.5, false }, { 0.5, 0, false } };
    for (const Case& c : cases) {
        Scene scene;
        auto plane = New<TKivo_Plane>();
        plane->SetWidth(c.w);
        plane->SetHeight(c.h);
        plane->SetDiffuse(MakeColor4b(255, 0, 0, 255));
        auto shape = ShapeOf(std::move(plane));
        scene.Draw(*shape);
        const QImage image = scene.Image();
        EXPECT_EQ(Probe(image, 50, 50), c.drawn ? 0xFFFF0000u : 0xFF000000u) << c.w << "x" << c.h;
        // Pixel 20 lies left of the quad's first column, 25, and stays black in all three cases.
        EXPECT_EQ(Probe(image, 20, 50), 0xFF000000u);
    }
}

TEST(KivoPlane, ANewSizeIsDrawnWithoutAnotherPrerender)
{
    Scene scene;
    auto planeNode = New<TKivo_Plane>();
    // Taken before the move, since the width is changed while the shape owns the plane.
    TKivo_Plane* plane = planeNode.get();
    plane->SetWidth(0.2);
    plane->SetHeight(0.2);
    auto shape = ShapeOf(std::move(planeNode));
    scene.Draw(*shape);
    EXPECT_EQ(Probe(scene.Image(), 20, 50), 0xFF000000u);
    // A width of 0.2 covers columns 40 to 59 and misses pixel 20; 0.8 covers 10 to 89 and includes
    // it. Render is called alone here, so the new size must reach the buffer without PreRender.
    plane->SetWidth(0.8);
    shape->Render(scene.state);
    EXPECT_EQ(Probe(scene.Image(), 20, 50), 0xFFFFFFFFu);
}

// Without a device no buffer can be made: the plane still counts as prepared and draws
// nothing until it is post-rendered and prepared again.
TEST(KivoPlane, NoBufferDrawsNothingUntilRebuilt)
{
    Scene scene;
    auto planeNode = New<TKivo_Plane>();
    planeNode->SetWidth(0.5);
    planeNode->SetHeight(0.5);
    auto shape = ShapeOf(std::move(planeNode));
    TKivo_StateVar noDevice = scene.state;
    noDevice.D3DD = nullptr;
    shape->PreRender(noDevice);
    EXPECT_TRUE(shape->FullyPrerendered());
    // Rendered with the working device, so the black pixel comes from the buffer that was never
    // made.
    shape->Render(scene.state);
    EXPECT_EQ(Probe(scene.Image(), 50, 50), 0xFF000000u);
    // Dropping the level is what makes the next PreRender build the buffer; a plane that counts as
    // prepared would not be built again.
    shape->PostRender(PRL_HIGH);
    EXPECT_FALSE(shape->FullyPrerendered());
    scene.Draw(*shape);
    EXPECT_EQ(Probe(scene.Image(), 50, 50), 0xFFFFFFFFu);
}

// A 0.5 frame with a 0.2 hole on a 100-pixel scene: the frame covers pixels 25 to 74, the
// hole 40 to 59. The cells are triangles of one draw; none shows a seam.
TEST(KivoBox, FrameLeavesTheCentreOpen)
{
    struct Case {
        const char* what;
        double cw, ch;
        bool hole;
    };
    const Case cases[] = {
        { "hole", 0.2, 0.2, true },
        { "no cut width: a plain quad", 0, 0.2, false },
        // A negative cut is no hole: the fill and the draw agree on a plain quad, with no
        // stray triangles of the frame's layout.
        { "negative cut", -0.2, 0.2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        auto shape = ShapeOf(MakeBox(0.5, 0.5, c.cw, c.ch, MakeColor4b(0, 0, 255, 255)));
        scene.Draw(*shape);
        const QImage image = scene.Image();
        const std::uint32_t blue = 0xFF0000FF, black = 0xFF000000;
        // Every cell of the frame, the centre, and outside.
        const struct {
            int x, y;
            std::uint32_t want;
        } probes[] = {
            { 27, 27, blue },
            { 50, 27, blue },
            { 72, 27, blue },
            { 27, 50, blue },
            { 72, 50, blue },
            { 27, 72, blue },
            { 50, 72, blue },
            { 72, 72, blue },
            { 39, 50, blue },
            { 60, 50, blue },
            { 50, 50, c.hole ? black : blue },
            { 41, 41, c.hole ? black : blue },
            { 58, 58, c.hole ? black : blue },
            { 24, 50, black },
            { 75, 50, black },
        };
        // Columns 39 and 60 touch the hole from outside, 41 and 58 lie just within it, and 24 and
        // 75 are the first pixels beyond the frame. An edge that is off by a pixel or two
        // therefore shows. The row scanned afterwards, 30, lies in the band between 25 and 39 and
        // so crosses the left, middle and right cells.
        for (const auto& p : probes)
            EXPECT_EQ(Probe(image, p.x, p.y), p.want) << p.x << "," << p.y;
        // No seam between the cells: every pixel of the band's row is blue.
        for (int x = 25; x < 75; ++x)
            ASSERT_EQ(Probe(image, x, 30), blue) << x;
    }
}

// Nested groups of opacity 0.5 give the box's vertices alpha round(255 × 0.25) = 64.
TEST(KivoBox, VertexAlphaIsTheDiffuseAlphaTimesTheState)
{
    Scene scene;
    auto outer = New<TKivo_Group>();
    outer->SetAlpha(0.5);
    // Held as a node pointer because Add takes a reference to exactly that pointer type, and a
    // pointer to a derived type would not bind to it.
    std::unique_ptr<TKivo_Node> inner = New<TKivo_Group>();
    static_cast<TKivo_Group*>(inner.get())->SetAlpha(0.5);
    std::unique_ptr<TKivo_Node> shape
        = ShapeOf(MakeBox(0.5, 0.5, 0, 0, MakeColor4b(255, 255, 255, 255)));
    inner->Add(shape);
    outer->Add(inner);
    // The opacity travels down in the state, from the outer group to the inner one and then to the
    // box, so the whole tree is drawn from the outer group.
    scene.Draw(*outer);
    // Drawn without blending, the vertex alpha lands in the target as it is.
    EXPECT_EQ(Probe(scene.Image(), 50, 50) >> 24, 64u);
}

TEST(KivoColor, PaintsTheGeometryInItsColour)
{
    Scene scene;
    // The box itself is white, so green in the image can come from the material alone.
    auto shape = ShapeOf(MakeBox(0.5, 0.5, 0.2, 0.2, MakeColor4b(255, 255, 255, 255)));
    auto color = New<TKivo_Color>();
    color->SetColor(MakeColor4b(0, 255, 0, 255));
    shape->SetMaterial(std::move(color));
    scene.Draw(*shape);
    const QImage image = scene.Image();
    EXPECT_EQ(Probe(image, 27, 27), 0xFF00FF00u);
    EXPECT_EQ(Probe(image, 50, 50), 0xFF000000u);
    // The material's colour went to the geometry.
    EXPECT_TRUE(Color4bEqual(shape->Geometry()->Diffuse(), MakeColor4b(0, 255, 0, 255)));
    EXPECT_TRUE(shape->FullyPrerendered());
}

// The shape's texture matrix starts from identity; its texture transform scales by a half,
// so the plane shows only the first texel.
TEST(KivoShape, TextureAndItsTransformMapOntoThePlane)
{
    Scene scene;
    auto plane = New<TKivo_Plane>();
    plane->SetWidth(1);
    plane->SetHeight(1);
    auto shape = ShapeOf(std::move(plane));
    shape->SetTexture(std::make_unique<TFourTexels>());
    scene.Draw(*shape);
    QImage image = scene.Image();
    // The first texel shows at (10, 90) and the last at (90, 10): the texture's columns follow x,
    // while its rows run against y as Probe counts it.
    EXPECT_EQ(Probe(image, 10, 90), 0xFFFF0000u);
    EXPECT_EQ(Probe(image, 90, 10), 0xFFFFFFFFu);

    auto transform = New<TKivo_TextureTransform>();
    // Texture coordinates from 0 to 1 shrink to 0 to 0.5. The point at (90, 10), about 0.9 along
    // both axes, then reads about 0.45, still inside the first of two texels, which ends at 0.5.
    transform->SetScale(MakeVector3f(0.5f, 0.5f, 1));
    shape->SetTextureTransform(std::move(transform));
    // A leftover matrix on the device must neither mix into the shape's own mapping nor be lost,
    // so a conspicuous one is set before drawing.
    kivo3d::Matrix garbage;
    MatrixScaling(garbage, 7, 7, 7);
    scene.device.SetTransform(kivo3d::TS_TEXTURE0, garbage);
    scene.Draw(*shape);
    image = scene.Image();
    EXPECT_EQ(Probe(image, 90, 10), 0xFFFF0000u);
    // The texture matrix is put back.
    kivo3d::Matrix after;
    scene.device.GetTransform(kivo3d::TS_TEXTURE0, after);
    // Compared byte by byte: the saved matrix has to come back unchanged, not merely close to it.
    EXPECT_EQ(std::memcmp(&after, &garbage, sizeof after), 0);
}

TEST(KivoShape, PartsTakeTheirSlotsInChildOrder)
{
    auto shape = New<TKivo_Shape>();
    std::unique_ptr<TKivo_Node> material = New<TKivo_Color>(), plane = New<TKivo_Plane>(),
                                transform = New<TKivo_TextureTransform>(),
                                texture = std::make_unique<TFourTexels>(),
                                group = New<TKivo_Group>();
    TKivo_Node* rawPlane = plane.get();
    // Accept and Add agree on refusing a group, and after the refusal the caller still owns it.
    EXPECT_FALSE(shape->Accept(group.get()));
    EXPECT_FALSE(shape->Add(group));
    EXPECT_TRUE(group);
    ASSERT_TRUE(shape->Add(material));
    // The index is not honoured for a shape. The plane is inserted at 0 yet ends up as child 2,
    // because the order is fixed: texture, texture transform, geometry, material.
    ASSERT_TRUE(shape->Insert(0, plane));
    ASSERT_TRUE(shape->Add(transform));
    ASSERT_TRUE(shape->Add(texture));
    ASSERT_EQ(shape->GetChildCount(), 4);
    // TFourTexels does not override the class name, so it reports that of its base.
    EXPECT_STREQ(shape->GetChild(0)->ClassName(), TKivo_Texture::kClassName);
    EXPECT_STREQ(shape->GetChild(1)->ClassName(), TKivo_TextureTransform::kClassName);
    EXPECT_EQ(shape->GetChild(2), rawPlane);
    EXPECT_STREQ(shape->GetChild(3)->ClassName(), TKivo_Color::kClassName);

    // A second geometry takes the slot and frees the first.
    std::unique_ptr<TKivo_Node> box = New<TKivo_Box>();
    TKivo_Node* rawBox = box.get();
    ASSERT_TRUE(shape->Add(box));
    EXPECT_EQ(shape->GetChild(2), rawBox);
    EXPECT_EQ(shape->getChildIndex(rawPlane), -1);

    // Extract hands the part back; Remove frees it; both refuse what is not a part.
    std::unique_ptr<TKivo_Node> out = shape->Extract(rawBox);
    EXPECT_EQ(out.get(), rawBox);
    EXPECT_EQ(shape->Geometry(), nullptr);
    // An emptied slot leaves no gap in the child list: texture, transform and material remain and
    // are counted as three.
    EXPECT_EQ(shape->GetChildCount(), 3);
    // The box is still alive in out, but it is no longer a part and so is refused.
    EXPECT_FALSE(shape->Remove(rawBox));
    // Child 0 is the texture, the first slot in the order, which is why the texture slot is empty
    // afterwards.
    EXPECT_TRUE(shape->Remove(shape->GetChild(0)));
    EXPECT_EQ(shape->Texture(), nullptr);
}

TEST(KivoShape, CloneCopiesEachPart)
{
    auto shape = ShapeOf(MakeBox(0.3, 0.4, 0.1, 0.1, MakeColor4b(1, 2, 3, 4)));
    shape->SetTextureTransform(New<TKivo_TextureTransform>());
    auto clone = shape->Clone();
    auto* copy = static_cast<TKivo_Shape*>(clone.get());
    ASSERT_NE(copy->Geometry(), nullptr);
    // The clone needs a geometry of its own, because each shape owns its parts.
    EXPECT_NE(copy->Geometry(), shape->Geometry());
    EXPECT_DOUBLE_EQ(static_cast<TKivo_Box*>(copy->Geometry())->Height(), 0.4);
    EXPECT_TRUE(Color4bEqual(copy->Geometry()->Diffuse(), MakeColor4b(1, 2, 3, 4)));
    EXPECT_NE(copy->TextureTransform(), nullptr);
    // Slots that were empty in the original stay empty in the clone.
    EXPECT_EQ(copy->Texture(), nullptr);
    EXPECT_EQ(copy->Material(), nullptr);

    // Assigning a shape without parts empties the slots.
    copy->Assign(*New<TKivo_Shape>());
    // Assign replaces the parts and does not merge them: the geometry and transform copied above
    // are dropped. The temporary source lives until the end of the statement, long enough to be
    // read.
    EXPECT_EQ(copy->GetChildCount(), 0);
}

TEST(KivoShape, PreparedWhenEveryPartIs)
{
    Scene scene;
    auto shape = ShapeOf(MakeBox(0.5, 0.5, 0, 0, MakeColor4b(1, 2, 3, 4)));
    shape->SetMaterial(New<TKivo_GouraudMaterial>());
    shape->SetTextureTransform(New<TKivo_TextureTransform>());
    // The shape has no level of its own to go by here; its answer depends on its parts, and the
    // new box is not prepared yet.
    EXPECT_FALSE(shape->FullyPrerendered());
    shape->PreRender(scene.state, TKivo_LevelVar {});
    // The texture slot is empty, which does not keep the shape from counting as prepared.
    EXPECT_TRUE(shape->FullyPrerendered());
    // The request reaches the geometry, the material and the transform, and even the low level
    // takes each of them back to 0.
    shape->PostRender(PRL_LOW);
    for (int i = 0; i < shape->GetChildCount(); ++i)
        EXPECT_EQ(static_cast<TKivo_Renderable*>(shape->GetChild(i))->PreRenderedLevel(), 0);
}

TEST(KivoSceneTypes, RegisteredWithTheirDescriptorsAndFields)
{
    // Comes first because the lookups below go through the registry.
    kivotest::FreshBaseRegistry();
    struct Case {
        const char* type;
        const char* objectName;
        const char* category;
        std::vector<std::string> fields;
    };
    // Fields are listed in the order the node reports them, inherited ones first: Name, then
    // Diffuse, Height and Width, then the type's own. The comparison is by position, so moving a
    // field fails the test. The material is registered under its class name, while its object name
    // is the shorter form.
    const Case cases[] = {
        { "Shape", "Shape", "Object", { "Name" } },
        { "TextureTransform", "TextureTransform", "Object",
            { "Name", "Center", "Rotation", "Scale", "Translation" } },
        { "Plane", "Plane", "Object", { "Name", "Diffuse", "Height", "Width", "Slice", "Stack" } },
        { "Box", "Box", "Object",
            { "Name", "Diffuse", "Height", "Width", "CutHeight", "CutWidth" } },
        { "TKivo_GouraudMaterial", "GouraudMaterial", "Material", { "Name" } },
    };
    for (const Case& c : cases) {
        const TKivo_NodeInfo* info = FindNodeInfo(c.type);
        ASSERT_NE(info, nullptr) << c.type;
        EXPECT_EQ(info->objectName, c.objectName);
        EXPECT_EQ(info->entry, c.category);
        auto node = TKivo_Node::GenInstance(info);
        // A node made from a descriptor reports the registered type, such as "Box", and not its
        // class name.
        EXPECT_EQ(node->GetNodeType(), c.type);
        std::vector<std::string> fields;
        for (int i = 0; i < node->GetFieldCount(); ++i)
            fields.push_back(node->GetFieldName(i));
        EXPECT_EQ(fields, c.fields) << c.type;
    }
    // Defaults of new geometries.
    auto box = New<TKivo_Box>();
    EXPECT_DOUBLE_EQ(box->Width(), 0.5);
    EXPECT_DOUBLE_EQ(box->CutHeight(), 0.2);
    EXPECT_TRUE(Color4bEqual(box->Diffuse(), MakeColor4b(255, 255, 255, 255)));
    auto plane = New<TKivo_Plane>();
    // A new plane has no width and so draws nothing until a size is set, unlike a new box, which
    // starts at 0.5.
    EXPECT_DOUBLE_EQ(plane->Width(), 0);
    plane->SetSlice(-3);
    // A slice count below one is raised to 1, so -3 is stored as 1.
    EXPECT_EQ(plane->Slice(), 1);
}
