// The English texts the albums, publish targets and the publication engine hand to the log
// (which translates each record) or to Localise, so that the program's localiser carries them.
#pragma once

#include "U_InCodeTexts.h"

namespace albums {

localisation::InCodeTexts InCodeTexts();

} // namespace albums
