// The walk that ties the component table to live controls: for every component of a tree it
// reads the translatable properties the property list names and binds the table entry of each
// value to the component, so that applying a language can write the translation into that
// very property. With auto-creation the walk also builds the table (one entry per collected
// value); with updating it records English texts that changed.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Component.h"

class ILocaliser;
class Tin_comps_strings;
class Tsaved_props;

namespace localisation {

struct WalkCounters {
    std::int32_t nb_Parsed = 0; // components visited
    std::int32_t nb_updated = 0; // entries whose English text changed (updating only)
    std::int32_t nb_AddedOrMissing = 0; // entries added, or keys looked up in vain
    void reset() { *this = WalkCounters {}; }
};

// What one walk works with: the localiser's table, property list and counters; the localiser
// itself is passed over and handed, as ILocaliser, to the components that want it.
struct WalkContext {
    Tin_comps_strings* table = nullptr;
    Tsaved_props* props = nullptr;
    const components::Component* localiserComponent = nullptr;
    ILocaliser* localiser = nullptr;
    WalkCounters* counters = nullptr;
};

// Walks `component` and the components it owns; returns the number of entries bound.
int ParseComponents(const WalkContext& context, components::Component* component, bool Auto_create,
    bool Update_original, std::vector<std::string>* additionnal_source_list);

} // namespace localisation
