/*
 * Binds an optional resize library at run time and draws one bitmap into another through it.
 * Loading, unloading and the allow switch change one shared binding under an exclusive lock, while
 * a library draw holds the same lock shared until its call returns. Same-size copies and plain
 * draws return before the binding is looked at, so they work with no library loaded.
 */
#include "U_IppResize.h"

#include "U_Bitmap32.h"
#include "U_TeskScaler.h"

#include <dlfcn.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

using ResizeBitmap32ompFn = int (*)(const void*, int, int, int, int, int, int, void*, int, int, int,
    int, int, int, double, double, int);

constexpr int kPlainDraw = 1;
constexpr int kThreadedFlag = 65536;

// Written at start-up, at the end and by the tests' switch under `lock` held alone; every draw
// holds it shared, so the library is never released under a running call.
struct TBinding {
    std::shared_mutex lock;
    bool allowed = true;
    void* library = nullptr;
    ResizeBitmap32ompFn ResizeBitmap32omp = nullptr;
};

TBinding& Binding()
{
    static TBinding binding;
    return binding;
}

// RTLD_NOW makes an unresolved dependency fail here rather than during a later draw, and
// RTLD_LOCAL keeps the library's symbols from resolving those of others.
void* OpenBesideProgram(const char* file)
{
    const std::string path = scalerlib::BesideProgram(file);
    return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void LoadLocked(TBinding& b)
{
    // A second load is a no-op, and a refusal set earlier also holds against InitIppResize.
    if (b.library || !b.allowed)
        return;
    b.library = OpenBesideProgram(scalerlib::kResizeLibrary);
    if (!b.library)
        b.library = OpenBesideProgram(scalerlib::kResizeLibraryOld);
    if (!b.library)
        return;
    // All four entries are checked before giving up, so each missing one is reported, though only
    // ResizeBitmap32omp is kept.
    bool complete = true;
    for (const char* name : { "ResizeBitmap32", "ResizeBitmap32omp",
             "ResizeBitmap32WithMasterAlpha", "ippiFilter_bmp32" })
        if (!dlsym(b.library, name)) {
            std::fprintf(stderr, "Assertion failure: the resize library lacks %s\n", name);
            assert(false && "Assertion failure");
            complete = false;
        }
    if (!complete) {
        dlclose(b.library);
        b.library = nullptr;
        return;
    }
    b.ResizeBitmap32omp
        = reinterpret_cast<ResizeBitmap32ompFn>(dlsym(b.library, "ResizeBitmap32omp"));
}

void UnloadLocked(TBinding& b)
{
    if (b.library)
        dlclose(b.library);
    // Both pointers are cleared together, since draws test the function and IppResizeLoaded tests
    // the handle.
    b.library = nullptr;
    b.ResizeBitmap32omp = nullptr;
}

} // namespace

void InitIppResize(int ThreadCount)
{
    // This must precede the load, because an OpenMP runtime reads the variable when it starts. A
    // count of 12 is written as "9".
    if (ThreadCount > 0) {
        // The runtime reads one digit.
        const char value[2] = { char('0' + std::min(ThreadCount, 9)), 0 };
        ::setenv("OMP_NUM_THREADS", value, 1);
    }
    auto& b = Binding();
    std::lock_guard lock(b.lock);
    LoadLocked(b);
}

void DoneIppResize()
{
    auto& b = Binding();
    std::lock_guard lock(b.lock);
    UnloadLocked(b);
}

void SetIppResizeAllowed(bool allowed)
{
    auto& b = Binding();
    std::lock_guard lock(b.lock);
    b.allowed = allowed;
    if (allowed)
        LoadLocked(b);
    else
        UnloadLocked(b);
}

bool IppResizeLoaded()
{
    auto& b = Binding();
    std::shared_lock lock(b.lock);
    return b.library != nullptr;
}

void DrawResizedBitmap32(
    TBitmap32& Dst, int X, int Y, const TBitmap32& Src, int Mode, bool Threaded)
{
    if (Src.Empty() || Dst.Empty())
        return;
    // This shortcut comes before the mode test, so even mode 1 copies raw pixels here, without
    // Src's draw mode or master alpha.
    if (X == 0 && Y == 0 && Src.Width() == Dst.Width() && Src.Height() == Dst.Height()) {
        std::lock_guard lock(Dst);
        std::memcpy(Dst.Bits(), Src.Bits(), std::size_t(Src.Width()) * Src.Height() * 4);
        return;
    }
    if (Mode == kPlainDraw) {
        // A negative offset draws the picture partly outside, clipped, so a centred square
        // shows its middle rather than its top or left part.
        std::lock_guard lock(Dst);
        Dst.Draw(X, Y, Src);
        return;
    }
    // The part of Src that lands inside Dst, and where it lands.
    const int sx = X < 0 ? -X : 0, sy = Y < 0 ? -Y : 0;
    // With Src 100 wide, Dst 50 wide and X = -20, sx is 20, dx is 0 and w is min(80, 50) = 50.
    const int dx = std::max(X, 0), dy = std::max(Y, 0);
    const int w = std::min(Src.Width() - sx, Dst.Width() - dx);
    const int h = std::min(Src.Height() - sy, Dst.Height() - dy);
    // An offset past the edge gives a negative size: X = 60 in a Dst 50 wide makes w -10.
    if (w <= 0 || h <= 0)
        return;
    const double fx = double(Dst.Width()) / Src.Width(), fy = double(Dst.Height()) / Src.Height();
    auto& b = Binding();
    std::shared_lock binding_lock(b.lock);
    if (!b.ResizeBitmap32omp)
        return;
    std::lock_guard lock(Dst);
    const int status
        = b.ResizeBitmap32omp(Src.Bits(), Src.Width(), Src.Height(), sx, sy, w, h, Dst.Bits(),
            Dst.Width(), Dst.Height(), dx, dy, w, h, fx, fy, Mode + (Threaded ? kThreadedFlag : 0));
    if (status != 0)
        std::fprintf(stderr, "ResizeBitmap32Omp has returned a status %d\n", status);
}
