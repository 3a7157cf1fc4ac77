// The English texts a unit passes to Localise, listed next to the texts themselves, so that the
// program's localiser can carry them as its catalogue (and write them for translators) without
// any unit knowing the localiser.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace localisation {

struct InCodeText {
    std::string_view original; // the English text, exactly as the code passes it
    std::int32_t revision; // the catalogue revision at which the text last changed
    std::string_view tag; // a free category for translators ("log", "Ts")
};

using InCodeTexts = std::span<const InCodeText>;

} // namespace localisation
