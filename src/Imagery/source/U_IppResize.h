// Draws one bitmap into another at an offset: plainly (mode 1), or resized by the resize
// library's one-call resize (any other mode is the library's interpolation code). The library
// is bound once at start-up, apart from the scaler front's binding; without it only the plain
// draw and the same-size copy work. Start-up also fixes the thread count of the library's
// parallel runtime through "OMP_NUM_THREADS".
#pragma once

class TBitmap32;

// Sets "OMP_NUM_THREADS" to ThreadCount (one digit: 1 to 9; 0 or less leaves it alone), then
// loads the resize library from the program's folder, once. A missing library leaves the
// binding unloaded; a library without one of its four entries is an assertion failure.
void InitIppResize(int ThreadCount);
// Releases the library (program end).
void DoneIppResize();
// Tests: refuse the library (unloading it) or allow it again (loading it).
void SetIppResizeAllowed(bool allowed);
bool IppResizeLoaded();

// Draws Src into Dst with Src's top-left corner at (X, Y), clipped to Dst. At (0, 0) with equal
// sizes the pixels are copied. Mode 1 draws by Src's draw mode and master alpha; another mode
// resizes through the library by Dst width / Src width and Dst height / Src height, and does
// nothing when the library is not loaded. Threaded asks the library for its threaded form.
void DrawResizedBitmap32(
    TBitmap32& Dst, int X, int Y, const TBitmap32& Src, int Mode, bool Threaded);
