/*
 * Gives a renderable a duration that is never negative or NaN and can also be reached as the field
 * "Duration".
 */
#include "U_Kivo_Sequence.h"

TKivo_Sequence::TKivo_Sequence()
{
    AddFieldd(
        "Duration", [this] { return GetDuration(); }, [this](const double& v) { SetDuration(v); });
}

double TKivo_Sequence::GetDuration() const
{
    return FDuration;
}

std::unique_ptr<TKivo_Node> TKivo_Sequence::Clone() const
{
    auto node = New<TKivo_Sequence>();
    node->Assign(*this);
    return node;
}

void TKivo_Sequence::SetDuration(double value)
{
    // Also refuses NaN, which no comparison finds above 0.
    FDuration = value > 0 ? value : 0.0;
}

void TKivo_Sequence::Assign(const TKivo_Sequence& sequence)
{
    TKivo_Renderable::Assign(sequence);
    // Goes through the virtual getter and setter, so a derived class's own handling of the
    // duration takes part.
    SetDuration(sequence.GetDuration());
}
