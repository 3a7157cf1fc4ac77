// The child list of the engine's containers: an owned list of nodes that hands the renderable
// calls on to the entries that are renderables, skipping the others (timers, for one).
#pragma once

#include <memory>
#include <vector>

#include "U_Kivo_Renderable.h"

class TKivo_Renderables {
public:
    TKivo_Renderables() = default;
    TKivo_Renderables(const TKivo_Renderables&) = delete;
    TKivo_Renderables& operator=(const TKivo_Renderables&) = delete;

    // Appends; false (node left with the caller) for nil.
    bool Add(std::unique_ptr<TKivo_Node>& node);
    // Inserts at index (0 to Count); false for nil or an index outside that range.
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node);
    // Takes the node out and frees it; false when it is not in the list.
    bool Remove(TKivo_Node* node);
    // Takes the node out and hands it back; nil when it is not in the list.
    std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node);
    int Count() const { return static_cast<int>(FNodes.size()); }
    // The entry at index; nil outside the list.
    TKivo_Node* Item(int index) const;
    int IndexOf(const TKivo_Node* node) const;
    // Frees the entries, then appends a clone of each entry of src in order.
    void Assign(const TKivo_Renderables& src);

    // Each child gets its own copy of the state.
    void PreRender(const TKivo_StateVar& state);
    // Child i of n is prerendered with the share [base + i·scale/n, base + (i+1)·scale/n] and
    // the end of its share is reported after it.
    void PreRender(const TKivo_StateVar& state, const TKivo_LevelVar& level);
    // Three sweeps: RenderLightON in order, Render in order, RenderLightOFF in reverse order.
    void Render(const TKivo_StateVar& state);
    void PostRender(KIVO_POSTRENDER_LEVEL level);
    void PreRenderAudio(const TKivo_StateVar& state);
    int RenderAudio(const TKivo_StateVar& state);
    void PostRenderAudio(const TKivo_StateVar& state);
    // Every renderable entry is fully prerendered (true for an empty list).
    bool isFullyPrerendered() const;

private:
    std::vector<std::unique_ptr<TKivo_Node>> FNodes;
};
