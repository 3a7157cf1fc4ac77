#include "U_Bitmap32Qt.h"

#include "U_Bitmap32.h"

namespace qtview {

QImage AsQImage(TBitmap32& bitmap)
{
    if (bitmap.Empty())
        return QImage();
    return QImage(reinterpret_cast<uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
        bitmap.Stride(), QImage::Format_ARGB32);
}

QImage AsQImage(const TBitmap32& bitmap)
{
    if (bitmap.Empty())
        return QImage();
    // The const constructor makes a read-only image that copies before any change.
    return QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
        bitmap.Stride(), QImage::Format_ARGB32);
}

} // namespace qtview
