/*
 * Keeps an ordered, owning list of nodes and forwards each protocol call to the entries that
 * AsRenderable accepts. Ownership moves in through Add and Insert and out through Extract, on
 * which Remove is built. The list takes no lock of its own, so callers must keep changes to it
 * apart from a running sweep.
 */
#include "U_Kivo_Renderables.h"

bool TKivo_Renderables::Add(std::unique_ptr<TKivo_Node>& node)
{
    if (!node)
        return false;
    // The move empties the caller's pointer, so after success the list is the sole owner.
    FNodes.push_back(std::move(node));
    return true;
}

bool TKivo_Renderables::Insert(int index, std::unique_ptr<TKivo_Node>& node)
{
    // An index equal to Count is accepted and appends.
    if (!node || index < 0 || index > Count())
        return false;
    FNodes.insert(FNodes.begin() + index, std::move(node));
    return true;
}

bool TKivo_Renderables::Remove(TKivo_Node* node)
{
    // The pointer Extract returns is a temporary, so the node is destroyed at the end of this
    // statement.
    return Extract(node) != nullptr;
}

std::unique_ptr<TKivo_Node> TKivo_Renderables::Extract(TKivo_Node* node)
{
    const int index = IndexOf(node);
    if (node == nullptr || index < 0)
        return nullptr;
    // The node is moved out before the erase; erasing first would destroy it.
    std::unique_ptr<TKivo_Node> out = std::move(FNodes[static_cast<size_t>(index)]);
    FNodes.erase(FNodes.begin() + index);
    return out;
}

TKivo_Node* TKivo_Renderables::Item(int index) const
{
    return index >= 0 && index < Count() ? FNodes[static_cast<size_t>(index)].get() : nullptr;
}

int TKivo_Renderables::IndexOf(const TKivo_Node* node) const
{
    for (int i = 0; i < Count(); ++i)
        if (FNodes[static_cast<size_t>(i)].get() == node)
            return i;
    return -1;
}

void TKivo_Renderables::Assign(const TKivo_Renderables& src)
{
    // Without this check, assigning a list to itself would clear the entries it is about to clone.
    if (&src == this)
        return;
    FNodes.clear();
    for (const auto& node : src.FNodes)
        FNodes.push_back(node->Clone());
}

void TKivo_Renderables::PreRender(const TKivo_StateVar& state)
{
    for (const auto& node : FNodes)
        if (TKivo_Renderable* r = AsRenderable(node.get()))
            r->PreRender(state);
}

void TKivo_Renderables::PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level)
{
    const int n = Count();
    if (n == 0)
        return;
    // The caller's range is split evenly over all entries, skipped ones included. With Level 0,
    // LevelScale 1 and four entries, share is 0.25; entry 2 starts at 0.5 and 0.75 is reported
    // after it. The early return above keeps n from being 0 here.
    const float base = level.Level, share = level.LevelScale / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        TKivo_Renderable* r = AsRenderable(FNodes[static_cast<size_t>(i)].get());
        if (r == nullptr)
            continue;
        // Copying the whole record hands OnLevel on too, so a child can report inside its own
        // share.
        TKivo_LevelVar child = level;
        child.Level = base + static_cast<float>(i) * share;
        child.LevelScale = share;
        r->PreRender(state, child);
        if (level.OnLevel)
            level.OnLevel(base + static_cast<float>(i + 1) * share);
    }
}

void TKivo_Renderables::Render(const TKivo_StateVar& state)
{
    // All lights go on before anything is drawn, so a light also affects siblings that stand
    // before it in the list. Switching off in reverse order undoes nested light state last in,
    // first out.
    for (const auto& node : FNodes)
        if (TKivo_Renderable* r = AsRenderable(node.get()))
            r->RenderLightON(state);
    for (const auto& node : FNodes)
        if (TKivo_Renderable* r = AsRenderable(node.get()))
            r->Render(state);
    for (auto it = FNodes.rbegin(); it != FNodes.rend(); ++it)
        if (TKivo_Renderable* r = AsRenderable(it->get()))
            r->RenderLightOFF(state);
}

void TKivo_Renderables::PostRender(KIVO_POSTRENDER_LEVEL level)
{
    for (const auto& node : FNodes)
        if (TKivo_Renderable* r = AsRenderable(node.get()))
            r->PostRender(level);
}

void TKivo_Renderables::PreRenderAudio(const TKivo_StateVar& state)
{
    for (const auto& node : FNodes)
        if (TKivo_Renderable* r = AsRenderable(node.get()))
            r->PreRenderAudio(state);
}

int TKivo_Renderables::RenderAudio(const TKivo_StateVar& state)
{
    // The children's results are dropped; the answer is 0 whatever they return.
    for (const auto& node : FNodes)
        if (TKivo_Renderable* r = AsRenderable(node.get()))
            r->RenderAudio(state);
    return 0;
}

void TKivo_Renderables::PostRenderAudio(const TKivo_StateVar& state)
{
    for (const auto& node : FNodes)
        if (TKivo_Renderable* r = AsRenderable(node.get()))
            r->PostRenderAudio(state);
}

bool TKivo_Renderables::isFullyPrerendered() const
{
    // Entries that are not renderables cannot hold the answer back; the first unfinished
    // renderable settles it.
    for (const auto& node : FNodes)
        if (const TKivo_Renderable* r = AsRenderable(node.get()); r && !r->GetFullyPrerendered())
            return false;
    return true;
}
