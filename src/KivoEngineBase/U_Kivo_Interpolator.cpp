/*
 * Stores key times, a current fraction and, in the two typed classes, an array of values that runs
 * parallel to the keys. Edits of whole key frames change the key array first and then the value
 * array at the same index, while the plain key calls leave the values alone. The constructors
 * publish these arrays as named fields whose accessors go through the ordinary getters and
 * setters.
 */
#include "U_Kivo_Interpolator.h"

#include <algorithm>

#include "U_Kivo_NodeIcons.h"

namespace {

// The array steps shared by keys and values. Each array is checked on its own: a file may
// bring fewer values than keys, and a step must never reach past either array.
template <class T> void AppendZero(std::vector<T>& items)
{
    items.push_back(T {});
}

template <class T> void DeleteAt(std::vector<T>& items, int index)
{
    if (index >= 0 && index < static_cast<int>(items.size()))
        items.erase(items.begin() + index);
}

template <class T> void InsertZeroAt(std::vector<T>& items, int index)
{
    // Unlike deletion, an index equal to the size is valid and appends: with 3 items, 3 adds a
    // fourth and 4 is ignored.
    if (index >= 0 && index <= static_cast<int>(items.size()))
        items.insert(items.begin() + index, T {});
}

} // namespace

TKivo_Interpolator::TKivo_Interpolator()
{
    // The accessors capture `this`, so a clone must get its own from its constructor; Assign
    // copies plain data and leaves them alone.
    AddFielddv(
        "Key", [this] { return FKey; }, [this](const AOD& v) { SetKey(v); });
    AddFieldd(
        "Fraction", [this] { return Time(); }, [this](const double& v) { SetTime(v); });
}

void TKivo_Interpolator::InitInfo()
{
    MakeNodeInfo("Interpolator");
}

double TKivo_Interpolator::GetDuration() const
{
    // The whole array is scanned because nothing keeps the keys sorted: 0, 5, 2 gives 5. The start
    // value doubles as the answer for an empty array.
    double duration = -1.0;
    for (const double key : FKey)
        duration = std::max(duration, key);
    return duration;
}

std::string TKivo_Interpolator::GetNodeType() const
{
    return "Interpolator";
}

std::unique_ptr<TKivo_Node> TKivo_Interpolator::Clone() const
{
    auto node = New<TKivo_Interpolator>();
    node->Assign(*this);
    return node;
}

void TKivo_Interpolator::idle(TKivo_StateVar&) { }

void TKivo_Interpolator::AddKey()
{
    AppendZero(FKey);
}

void TKivo_Interpolator::DeleteKey(int index)
{
    DeleteAt(FKey, index);
}

void TKivo_Interpolator::InsertKey(int index)
{
    InsertZeroAt(FKey, index);
}

void TKivo_Interpolator::AddKeyFrame()
{
    AddKey();
}

void TKivo_Interpolator::DeleteKeyFrame(int index)
{
    DeleteKey(index);
}

void TKivo_Interpolator::InsertKeyFrame(int index)
{
    InsertKey(index);
}

void TKivo_Interpolator::Assign(const TKivo_Interpolator& other)
{
    TKivo_Node::Assign(other);
    FKey = other.FKey;
    FFraction = other.FFraction;
}

// ---------------------------------------------------------------------------------------------
// Value interpolators

template <class V> void TKivo_ValueInterpolator<V>::AddKeyFrame()
{
    TKivo_Interpolator::AddKeyFrame();
    AppendZero(FValue);
}

template <class V> void TKivo_ValueInterpolator<V>::DeleteKeyFrame(int index)
{
    // The two deletions are checked separately: with 3 keys and 1 value, index 2 removes a key and
    // leaves the value.
    TKivo_Interpolator::DeleteKeyFrame(index);
    DeleteAt(FValue, index);
}

template <class V> void TKivo_ValueInterpolator<V>::InsertKeyFrame(int index)
{
    TKivo_Interpolator::InsertKeyFrame(index);
    InsertZeroAt(FValue, index);
}

template <class V>
void TKivo_ValueInterpolator<V>::AssignValues(const TKivo_ValueInterpolator& other)
{
    TKivo_Interpolator::Assign(other);
    FValue = other.FValue;
}

// The member templates are defined in this file and the header declares these two instances
// extern, so another value type needs a line in both places.
template class TKivo_ValueInterpolator<TVector3f>;
template class TKivo_ValueInterpolator<TColor4b>;

TKivo_Interpolatorv3fv::TKivo_Interpolatorv3fv()
{
    AddFieldv3fv(
        "Value", [this] { return FValue; }, [this](const AOV3F& v) { SetValue(v); });
}

void TKivo_Interpolatorv3fv::InitInfo()
{
    MakeNodeInfo("Interpolatorv3fv", KivoNodeIcon("BM_TIMER"));
}

std::string TKivo_Interpolatorv3fv::GetNodeType() const
{
    return "Interpolatorv3fv";
}

std::unique_ptr<TKivo_Node> TKivo_Interpolatorv3fv::Clone() const
{
    auto node = New<TKivo_Interpolatorv3fv>();
    // Picks the overload for this class, which copies the values too; the inherited one for
    // TKivo_Interpolator would bring keys and fraction without them.
    node->Assign(*this);
    return node;
}

TKivo_Interpolatorc4bv::TKivo_Interpolatorc4bv()
{
    AddFieldc4bv(
        "Value", [this] { return FValue; }, [this](const AOC4B& v) { SetValue(v); });
}

void TKivo_Interpolatorc4bv::InitInfo()
{
    MakeNodeInfo("Interpolatorc4bv", KivoNodeIcon("BM_TIMER"));
}

std::string TKivo_Interpolatorc4bv::GetNodeType() const
{
    return "Interpolatorc4bv";
}

std::unique_ptr<TKivo_Node> TKivo_Interpolatorc4bv::Clone() const
{
    auto node = New<TKivo_Interpolatorc4bv>();
    node->Assign(*this);
    return node;
}
