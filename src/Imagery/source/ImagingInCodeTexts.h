// The English texts the imaging library hands to the log (which translates each record), so
// that the program's localiser carries them.
#pragma once

#include "U_InCodeTexts.h"

namespace imaging {

localisation::InCodeTexts InCodeTexts();

} // namespace imaging
