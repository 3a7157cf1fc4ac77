/*
 * Each idle call turns the time elapsed since the fade began into an alpha and a current mode,
 * which the callback reads from the object.
 */
#include "U_Kivo_BoxListAnimation.h"

#include "U_Kivo_StateVar.h"

void TKivo_BoxListAnimation::InitInfo()
{
    MakeNodeInfo("BoxListAnimation");
}

std::unique_ptr<TKivo_Node> TKivo_BoxListAnimation::Clone() const
{
    auto node = New<TKivo_BoxListAnimation>();
    node->Assign(*this);
    return node;
}

void TKivo_BoxListAnimation::SetPlaying(bool value)
{
    FPlaying = value;
    FBeginTime = -1.0;
}

void TKivo_BoxListAnimation::idle(TKivo_StateVar& state)
{
    if (!FPlaying)
        return;
    ++state.Animated;
    if (FBeginTime < 0) {
        // The first call after starting: the clock starts now, the old layout fully shown.
        ++state.Animated;
        FBeginTime = state.Time;
        FFraction = 0;
        FAlpha = 1.0;
    } else {
        const double elapsed = state.Time - FBeginTime;
        // Checked before the division, so a zero duration switches modes on the second call.
        if (elapsed >= FDuration || FDuration <= 0) {
            FPlaying = false;
            FRenderer = FNextRenderer;
            FAlpha = 1.0;
        } else {
            FFraction = elapsed / FDuration;
            // With duration 2, 0.5 s gives alpha 0.5 in the old mode, 1.5 s gives 0.5 in the new.
            if (FFraction < 0.5) {
                FAlpha = 1 - 2 * FFraction;
            } else {
                // Half time: the new layout takes over and fades in.
                FAlpha = 2 * FFraction - 1;
                FRenderer = FNextRenderer;
            }
        }
    }
    // Also runs on the call that ends the fade, delivering the final mode with FPlaying already
    // false.
    if (FOnChangeMode)
        FOnChangeMode(this);
}
