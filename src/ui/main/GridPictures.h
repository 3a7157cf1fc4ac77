// The two pictures the thumbnail grid shows in place of a thumbnail: one while the picture is
// still being loaded, one for a file that cannot be shown (damaged, not a picture, missing).
#pragma once

#include <memory>

#include "U_Bitmap32.h"

namespace gridpictures {

// An hourglass on a pale blue-grey square.
std::unique_ptr<TBitmap32> WaitPicture();
// A picture frame crossed out in red on a pale red square.
std::unique_ptr<TBitmap32> InvalidPicture();

} // namespace gridpictures
