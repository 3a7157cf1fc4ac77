// The English texts the windows, frames and widgets pass to Localise or to the log. The start-up
// registers them with the other libraries' texts; it stands below the window library, so the table
// lives here.
#pragma once

#include "U_InCodeTexts.h"

namespace uikit {

localisation::InCodeTexts InCodeTexts();

} // namespace uikit
