#include "U_Localise.h"

#include "InstanceSlot.h"

namespace {

// Set and emptied by the localiser's constructor and destructor (the main thread), read by any
// thread; a translation holds the localiser until it returns.
platform::InstanceSlot<ILocaliser> gApplicationLocaliser;

} // namespace

std::string Localise(std::string_view text)
{
    const platform::InstanceSlot<ILocaliser>::Ref localiser(gApplicationLocaliser);
    if (localiser.get() == nullptr)
        return std::string(text);
    return localiser.get()->localise(std::string(text));
}

bool RegisterApplicationLocaliser(ILocaliser* localiser)
{
    return gApplicationLocaliser.TrySet(localiser);
}

void UnregisterApplicationLocaliser(ILocaliser* localiser)
{
    gApplicationLocaliser.Clear(localiser);
}
