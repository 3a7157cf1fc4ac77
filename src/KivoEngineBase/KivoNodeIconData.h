// The PNG files of the node-type icons as built into the program (a source generated from
// data/icons/nodes at configure time).
#pragma once

#include <cstddef>

namespace kivoicons {

struct TIconData {
    const char* name; // the file name without ".png"
    const unsigned char* data;
    std::size_t size;
};
extern const TIconData kIcons[];
extern const std::size_t kIconCount;

} // namespace kivoicons
