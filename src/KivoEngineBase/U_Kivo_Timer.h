// Timed content: the timable base, the owned list of timables and the timer, the container
// that receives the engine's idle calls for the timables below a clip.
#pragma once

#include <memory>
#include <vector>

#include "U_Kivo_Node.h"

// The base of every node a timer takes.
class TKivo_Timable : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_Timable";
    const char* ClassName() const override { return kClassName; }

    std::unique_ptr<TKivo_Node> Clone() const override;
};

// An owned list of timables.
class TKivo_Timables {
public:
    int Count() const { return static_cast<int>(FNodes.size()); }
    // The node at `index`; nil outside the list.
    TKivo_Node* Item(int index) const;
    // Take only timables; `index` must lie within 0..Count. True when taken; on refusal
    // `node` stays with the caller.
    bool Add(std::unique_ptr<TKivo_Node>& node);
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node);
    // Frees the node; false when it is not in the list.
    bool Remove(TKivo_Node* node);
    // Hands the node back; nil when it is not in the list.
    std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node);
    // Frees the current nodes, then appends a clone of each node of `other`.
    void Assign(const TKivo_Timables& other);
    // `idle` of every node in order.
    void Idle(TKivo_StateVar& state);

private:
    std::vector<std::unique_ptr<TKivo_Node>> FNodes;
};

class TKivo_Timer : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivo_Timer";
    const char* ClassName() const override { return kClassName; }

    TKivo_Timer();

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }

    int GetChildCount() const override;
    TKivo_Node* GetChild(int index) const override;
    void InitInfo() override;
    // The largest duration of the children, -1 without children.
    double GetDuration() const override;
    std::string GetNodeType() const override;
    std::unique_ptr<TKivo_Node> Clone() const override;
    bool Add(std::unique_ptr<TKivo_Node>& node) override;
    bool Insert(int index, std::unique_ptr<TKivo_Node>& node) override;
    bool Remove(TKivo_Node* node) override;
    std::unique_ptr<TKivo_Node> Extract(TKivo_Node* node) override;
    bool isTimer() const override;
    TKivo_Node* getTimer() const override;
    // True exactly for timables.
    bool Accept(const TKivo_Node* node) const override;
    // Idles the children whatever Enabled holds: the flag is kept and saved, not consulted.
    void idle(TKivo_StateVar& state) override;

    using TKivo_Node::Assign;
    // Name, DisplayName, clones of the children, Enabled.
    void Assign(const TKivo_Timer& timer);

private:
    TKivo_Timables FChildren;
    bool FEnabled = true;
};
