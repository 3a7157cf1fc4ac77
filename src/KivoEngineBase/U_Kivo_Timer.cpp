/*
 * Keeps an owned, ordered list of timed nodes and wraps it in a node that forwards the child calls
 * to it. Nodes enter only through Insert, which Add and Assign also end in, so its type check
 * holds for the whole list; they leave through Extract or when Assign clears the list. Nothing
 * here takes a lock, so changing the list must not overlap with a call that walks it.
 */
#include "U_Kivo_Timer.h"

#include <algorithm>

#include "U_Kivo_NodeIcons.h"

// A derived class has to override this, or TKivo_Timables::Assign copies its nodes as plain
// TKivo_Timable objects.
std::unique_ptr<TKivo_Node> TKivo_Timable::Clone() const
{
    auto node = New<TKivo_Timable>();
    node->Assign(*this);
    return node;
}

// ---------------------------------------------------------------------------------------------
// The list

namespace {

// The cast of a null pointer gives null, so null is refused along with nodes of other types.
bool IsTimable(const TKivo_Node* node)
{
    return dynamic_cast<const TKivo_Timable*>(node) != nullptr;
}

} // namespace

TKivo_Node* TKivo_Timables::Item(int index) const
{
    return index >= 0 && index < Count() ? FNodes[static_cast<size_t>(index)].get() : nullptr;
}

bool TKivo_Timables::Add(std::unique_ptr<TKivo_Node>& node)
{
    return Insert(Count(), node);
}

bool TKivo_Timables::Insert(int index, std::unique_ptr<TKivo_Node>& node)
{
    if (!IsTimable(node.get()) || index < 0 || index > Count())
        return false;
    FNodes.insert(FNodes.begin() + index, std::move(node));
    return true;
}

bool TKivo_Timables::Remove(TKivo_Node* node)
{
    // The extracted owner is a temporary, so a found node is destroyed when this statement ends
    // and the caller's pointer dangles.
    return Extract(node) != nullptr;
}

std::unique_ptr<TKivo_Node> TKivo_Timables::Extract(TKivo_Node* node)
{
    const auto it
        = std::find_if(FNodes.begin(), FNodes.end(), [node](const std::unique_ptr<TKivo_Node>& n) {
              return node != nullptr && n.get() == node;
          });
    if (it == FNodes.end())
        return nullptr;
    // Ownership is taken out before the erase, which would otherwise destroy the node.
    std::unique_ptr<TKivo_Node> out = std::move(*it);
    FNodes.erase(it);
    return out;
}

void TKivo_Timables::Assign(const TKivo_Timables& other)
{
    // Without this test, assigning a list to itself would clear it before anything was cloned.
    if (&other == this)
        return;
    FNodes.clear();
    for (const auto& node : other.FNodes) {
        std::unique_ptr<TKivo_Node> copy = node->Clone();
        Add(copy);
    }
}

void TKivo_Timables::Idle(TKivo_StateVar& state)
{
    // A child must not add or remove nodes of this list from its idle call, since that would
    // invalidate the loop's iterators.
    for (const auto& node : FNodes)
        node->idle(state);
}

// ---------------------------------------------------------------------------------------------
// The timer

TKivo_Timer::TKivo_Timer()
{
    AddFieldb(
        "Enabled", [this] { return FEnabled; }, [this](const bool& v) { SetEnabled(v); });
}

int TKivo_Timer::GetChildCount() const
{
    return FChildren.Count();
}

TKivo_Node* TKivo_Timer::GetChild(int index) const
{
    return FChildren.Item(index);
}

void TKivo_Timer::InitInfo()
{
    MakeNodeInfo("Timer", KivoNodeIcon("BM_TIMER"));
}

double TKivo_Timer::GetDuration() const
{
    double duration = -1.0;
    for (int i = 0; i < FChildren.Count(); ++i)
        duration = std::max(duration, FChildren.Item(i)->Duration());
    return duration;
}

std::string TKivo_Timer::GetNodeType() const
{
    return "Timer";
}

std::unique_ptr<TKivo_Node> TKivo_Timer::Clone() const
{
    auto node = New<TKivo_Timer>();
    node->Assign(*this);
    return node;
}

bool TKivo_Timer::Add(std::unique_ptr<TKivo_Node>& node)
{
    return FChildren.Add(node);
}

bool TKivo_Timer::Insert(int index, std::unique_ptr<TKivo_Node>& node)
{
    return FChildren.Insert(index, node);
}

bool TKivo_Timer::Remove(TKivo_Node* node)
{
    return FChildren.Remove(node);
}

std::unique_ptr<TKivo_Node> TKivo_Timer::Extract(TKivo_Node* node)
{
    return FChildren.Extract(node);
}

bool TKivo_Timer::isTimer() const
{
    return true;
}

TKivo_Node* TKivo_Timer::getTimer() const
{
    return const_cast<TKivo_Timer*>(this);
}

bool TKivo_Timer::Accept(const TKivo_Node* node) const
{
    // The same test as in Insert, so a node accepted here can only be refused there for its index.
    return IsTimable(node);
}

void TKivo_Timer::idle(TKivo_StateVar& state)
{
    FChildren.Idle(state);
}

void TKivo_Timer::Assign(const TKivo_Timer& timer)
{
    TKivo_Node::Assign(timer);
    FChildren.Assign(timer.FChildren);
    FEnabled = timer.FEnabled;
}
