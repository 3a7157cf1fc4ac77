#include "U_Localise.h"

#include <atomic>

namespace {

// Written by the localiser's constructor and destructor on the main thread, read by any thread.
std::atomic<ILocaliser*> gApplicationLocaliser { nullptr };

} // namespace

std::string Localise(std::string_view text)
{
    ILocaliser* localiser = gApplicationLocaliser.load(std::memory_order_acquire);
    if (localiser == nullptr)
        return std::string(text);
    return localiser->localise(std::string(text));
}

bool RegisterApplicationLocaliser(ILocaliser* localiser)
{
    ILocaliser* none = nullptr;
    return localiser != nullptr
        && gApplicationLocaliser.compare_exchange_strong(
            none, localiser, std::memory_order_acq_rel);
}

void UnregisterApplicationLocaliser(ILocaliser* localiser)
{
    ILocaliser* expected = localiser;
    gApplicationLocaliser.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}
