// The group a scroll panel shows and routes its input to. It tells the panel when its layout
// mode changed and when a drag of its items starts, and says how large its content is.
#pragma once

#include <functional>

#include "U_Kivo_Group.h"

using TChangeModeEvent = std::function<void(TKivo_Node* Sender)>;
using TBeginDragEvent = std::function<void(TKivo_Node* Sender, TShiftState Shift, int X, int Y)>;

class TKivo_Listener : public TKivo_Group {
public:
    static constexpr const char* kClassName = "TKivo_Listener";
    const char* ClassName() const override { return kClassName; }

    // The size in pixels the content needs in `viewport`; the listener leaves both as given.
    virtual void GetIdealViewPort(int& Width, int& Height, const kivo3d::Viewport& viewport);

    const TChangeModeEvent& OnChangeMode() const { return FOnChangeMode; }
    void SetOnChangeMode(TChangeModeEvent value) { FOnChangeMode = std::move(value); }
    const TBeginDragEvent& OnBeginDrag() const { return FOnBeginDrag; }
    void SetOnBeginDrag(TBeginDragEvent value) { FOnBeginDrag = std::move(value); }

protected:
    // Main thread: assigned by the scroll panel, raised from the idle pass and the input calls.
    TChangeModeEvent FOnChangeMode;
    TBeginDragEvent FOnBeginDrag;
};
