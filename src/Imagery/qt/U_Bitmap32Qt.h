// The Qt view of a TBitmap32: a QImage over the bitmap's own pixels, for drawing with QPainter
// (text, the rendering device, the interface). It lives apart from the imaging library so that
// loaders, converters and their fuzzers link no Qt; only the parts that draw with Qt link it.
#pragma once

#include <QImage>

class TBitmap32;

namespace qtview {

// A QImage (Format_ARGB32, whose memory order is the bitmap's B, G, R, A) over these very
// pixels: what QPainter draws on it lands in the bitmap. Valid until the bitmap's size
// changes; a null QImage for an empty bitmap.
QImage AsQImage(TBitmap32& bitmap);
// The same view read-only, for drawing the bitmap somewhere else; a QImage that is painted on
// or changed takes a copy of its own and leaves the bitmap alone.
QImage AsQImage(const TBitmap32& bitmap);

} // namespace qtview
