/*
 * Holds up to four parts in typed slots and draws them as one object. Add finds the slot by the
 * node's dynamic type, while the setters name it directly; both free the part they displace. Child
 * access, the readiness check and PostRender go through Parts, which lists only the filled slots.
 * Render lets the material do the drawing when there is one and otherwise sets up the device
 * itself.
 */
#include "U_Kivo_Shape.h"

#include "U_Kivo_Geometry.h"
#include "U_Kivo_Material.h"
#include "U_Kivo_Matrixf.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Kivo_Texture.h"
#include "U_Kivo_TextureTransform.h"

namespace {

// Moves `node` into `slot` when it is a T; false (node untouched) otherwise.
template <class T> bool TakeInto(std::unique_ptr<T>& slot, std::unique_ptr<TKivo_Node>& node)
{
    // The cast of an empty pointer is null as well, so an empty `node` is refused like one of
    // another kind.
    T* part = dynamic_cast<T*>(node.get());
    if (part == nullptr)
        return false;
    // Ownership is let go before the slot takes it, so the part never has two owners; the caller's
    // pointer ends up null, which shows that the node was taken.
    node.release();
    slot.reset(part);
    return true;
}

// Clone answers a plain node pointer, so the type is checked before ownership moves to the typed
// one. An empty slot gives an empty result, and a clone of another type is freed and gives none.
template <class T> std::unique_ptr<T> CloneOf(const std::unique_ptr<T>& part)
{
    if (!part)
        return nullptr;
    std::unique_ptr<TKivo_Node> clone = part->Clone();
    T* typed = dynamic_cast<T*>(clone.get());
    if (typed == nullptr)
        return nullptr;
    clone.release();
    return std::unique_ptr<T>(typed);
}

// Moving a pointer to the same part into the slot would delete the part and leave the slot
// pointing at it, hence the comparison. An empty `value` frees the part and clears the slot.
template <class T> void Replace(std::unique_ptr<T>& slot, std::unique_ptr<T> value)
{
    if (value.get() != slot.get())
        slot = std::move(value);
    else
        (void)value.release(); // the same part handed in again stays where it is
}

} // namespace

TKivo_Shape::TKivo_Shape() = default;

// Defined here because the header only declares the part types, and freeing the slots needs them
// complete.
TKivo_Shape::~TKivo_Shape() = default;

void TKivo_Shape::InitInfo()
{
    MakeNodeInfo("Shape", KivoNodeIcon("BM_SHAPE"));
}

std::unique_ptr<TKivo_Node> TKivo_Shape::Clone() const
{
    auto node = New<TKivo_Shape>();
    node->Assign(*this);
    return node;
}

// Empty slots leave no gap, so an index does not stand for a kind: with only a geometry and a
// material, the geometry is child 0 and the material child 1.
std::vector<TKivo_Renderable*> TKivo_Shape::Parts() const
{
    std::vector<TKivo_Renderable*> parts;
    if (FTexture)
        parts.push_back(FTexture.get());
    if (FTextureTransform)
        parts.push_back(FTextureTransform.get());
    if (FGeometry)
        parts.push_back(FGeometry.get());
    if (FMaterial)
        parts.push_back(FMaterial.get());
    return parts;
}

int TKivo_Shape::GetChildCount() const
{
    return static_cast<int>(Parts().size());
}

TKivo_Node* TKivo_Shape::GetChild(int index) const
{
    const auto parts = Parts();
    return index >= 0 && index < static_cast<int>(parts.size()) ? parts[static_cast<size_t>(index)]
                                                                : nullptr;
}

// The first slot that fits ends the search. A refused node stays with the caller.
bool TKivo_Shape::Add(std::unique_ptr<TKivo_Node>& node)
{
    return TakeInto(FTexture, node) || TakeInto(FTextureTransform, node)
        || TakeInto(FGeometry, node) || TakeInto(FMaterial, node);
}

bool TKivo_Shape::Insert(int, std::unique_ptr<TKivo_Node>& node)
{
    return Add(node);
}

bool TKivo_Shape::Remove(TKivo_Node* node)
{
    // The extracted part is a temporary that dies at the end of this statement, which is what
    // frees it.
    return Extract(node) != nullptr;
}

std::unique_ptr<TKivo_Node> TKivo_Shape::Extract(TKivo_Node* node)
{
    if (node == nullptr)
        return nullptr;
    // The move hands the part to the caller and leaves the slot empty, so it drops out of Parts at
    // once.
    if (node == FTexture.get())
        return std::move(FTexture);
    if (node == FTextureTransform.get())
        return std::move(FTextureTransform);
    if (node == FGeometry.get())
        return std::move(FGeometry);
    if (node == FMaterial.get())
        return std::move(FMaterial);
    return nullptr;
}

bool TKivo_Shape::Accept(const TKivo_Node* node) const
{
    return dynamic_cast<const TKivo_Material*>(node) != nullptr
        || dynamic_cast<const TKivo_TextureTransform*>(node) != nullptr
        || dynamic_cast<const TKivo_Texture*>(node) != nullptr
        || dynamic_cast<const TKivo_Geometry*>(node) != nullptr;
}

// A shape without parts counts as ready, as there is nothing to wait for.
bool TKivo_Shape::GetFullyPrerendered() const
{
    for (const TKivo_Renderable* part : Parts())
        if (!part->GetFullyPrerendered())
            return false;
    return true;
}

void TKivo_Shape::PreRender(const TKivo_StateVar& state)
{
    if (FMaterial)
        FMaterial->PreRender(state);
    if (FTexture)
        FTexture->PreRender(state);
    if (FTextureTransform)
        FTextureTransform->PreRender(state);
    if (FGeometry)
        FGeometry->PreRender(state);
}

void TKivo_Shape::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    if (state.D3DD != nullptr) {
        state.D3DD->SetRenderState(kivo3d::RS_FILLMODE, kivo3d::FILL_SOLID);
        state.D3DD->SetRenderState(kivo3d::RS_LIGHTING, 0);
    }
    // The material gets the state alone; the level record goes to the other three parts.
    if (FMaterial)
        FMaterial->PreRender(state);
    if (FTexture)
        FTexture->PreRender(state, level);
    if (FTextureTransform)
        FTextureTransform->PreRender(state, level);
    if (FGeometry)
        FGeometry->PreRender(state, level);
}

void TKivo_Shape::Render(const TKivo_StateVar& state)
{
    IKivoDevice* device = state.D3DD;
    if (device == nullptr)
        return;
    // The caller's texture matrix is read before identity overwrites it. Both branches below may
    // change the matrix, so it is put back at the end and does not leak into the next shape.
    kivo3d::Matrix saved, identity;
    device->GetTransform(kivo3d::TS_TEXTURE0, saved);
    MatrixIdentity(identity);
    device->SetTransform(kivo3d::TS_TEXTURE0, identity);
    if (FMaterial) {
        // Handed over on each draw because a slot may have been refilled since the last one. These
        // are plain pointers; the shape stays the owner.
        FMaterial->SetGeometry(0, FGeometry.get());
        FMaterial->SetTexture(0, FTexture.get());
        FMaterial->SetTextureTransform(0, FTextureTransform.get());
        FMaterial->RenderMaterial(state);
    } else {
        // Without a material nothing else sets these states, and an earlier shape may have left
        // others. The shape of TKivo_Text is drawn this way.
        device->SetRenderState(kivo3d::RS_FILLMODE, kivo3d::FILL_SOLID);
        device->SetRenderState(kivo3d::RS_LIGHTING, 0);
        if (FTexture) {
            FTexture->Render(state);
            if (FTextureTransform)
                FTextureTransform->Render(state);
        } else {
            // Unbinds what an earlier shape left on stage 0, which would otherwise be drawn onto
            // this geometry.
            device->SetTexture(0, nullptr);
            device->SetTextureStageState(0, kivo3d::TSS_ALPHAOP, kivo3d::TOP_DISABLE);
        }
        if (FGeometry)
            FGeometry->Render(state);
    }
    device->SetTransform(kivo3d::TS_TEXTURE0, saved);
}

void TKivo_Shape::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    for (TKivo_Renderable* part : Parts())
        part->PostRender(level);
}

void TKivo_Shape::Assign(const TKivo_Shape& source)
{
    // Assigning a shape to itself would swap its parts for clones and free the originals, which
    // others may hold by pointer.
    if (&source == this)
        return;
    TKivo_Node::Assign(source);
    // The old parts are freed here, so pointers taken from this shape earlier are stale
    // afterwards; whoever keeps some must fetch them again.
    FTexture = CloneOf(source.FTexture);
    FTextureTransform = CloneOf(source.FTextureTransform);
    FGeometry = CloneOf(source.FGeometry);
    FMaterial = CloneOf(source.FMaterial);
}

void TKivo_Shape::SetTexture(std::unique_ptr<TKivo_Texture> value)
{
    Replace(FTexture, std::move(value));
}

void TKivo_Shape::SetTextureTransform(std::unique_ptr<TKivo_TextureTransform> value)
{
    Replace(FTextureTransform, std::move(value));
}

void TKivo_Shape::SetGeometry(std::unique_ptr<TKivo_Geometry> value)
{
    Replace(FGeometry, std::move(value));
}

void TKivo_Shape::SetMaterial(std::unique_ptr<TKivo_Material> value)
{
    Replace(FMaterial, std::move(value));
}
