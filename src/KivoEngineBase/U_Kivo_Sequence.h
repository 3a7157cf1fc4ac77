// The sequence: a renderable that lasts a given time and knows the sequences before and after it.
#pragma once

#include <atomic>

#include "U_Kivo_Renderable.h"

class TKivo_Sequence : public TKivo_Renderable {
public:
    static constexpr const char* kClassName = "TKivo_Sequence";
    const char* ClassName() const override { return kClassName; }

    TKivo_Sequence();

    // Seconds.
    double GetDuration() const override;
    // A sequence with the same names and duration; the neighbours are not copied.
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Stores `value` when it is above 0, otherwise 0.
    virtual void SetDuration(double value);

    // The neighbouring sequences; not owned: whoever links sequences keeps the links valid.
    TKivo_Sequence* Back = nullptr;
    TKivo_Sequence* Next = nullptr;

    using TKivo_Renderable::Assign;
    // Name, DisplayName and Duration.
    void Assign(const TKivo_Sequence& sequence);

private:
    // Atomic: the audio node sets it on the render threads while the main thread reads it.
    std::atomic<double> FDuration { 4.0 };
};
