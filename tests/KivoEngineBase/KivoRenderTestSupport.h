// Helpers for drawing tests: a device whose scene is one unit wide (x from -0.5 to 0.5, y up),
// as the render panel sets it up, quads in the engine's vertex format, and pixel probes.
#pragma once

#include <cstdint>

#include <QColor>
#include <QImage>

#include "KivoPainterDevice.h"
#include "U_Kivo_BaseTypes.h"
#include "U_Kivo_Matrixf.h"
#include "U_Kivo_StateVar.h"

namespace kivotest {

// A registry holding the engine's own types as start-up leaves it (other tests of this
// executable end the process-wide one).
inline void FreshBaseRegistry()
{
    KivoNodeInfosInit();
    RegisterBaseNodeTypes();
}

// The panel's projection on a width x height device: the scene is one unit wide.
inline void SetUnitScene(IKivoDevice& device, int width, int height)
{
    kivo3d::Matrix m;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    MatrixOrthoOffCenter(m, -0.5f, 0.5f, -0.5f / aspect, 0.5f / aspect, -10, 10);
    device.SetTransform(kivo3d::TS_PROJECTION, m);
    MatrixIdentity(m);
    device.SetTransform(kivo3d::TS_VIEW, m);
    device.SetTransform(kivo3d::TS_WORLD, m);
    device.SetRenderState(kivo3d::RS_LIGHTING, 0);
    device.SetRenderState(kivo3d::RS_CULLMODE, kivo3d::CULL_NONE);
    device.SetFVF(kivo3d::FVF_XYZ_DIFFUSE_TEX1);
}

// The state a panel hands to its scene for this device.
inline TKivo_StateVar UnitSceneState(kivo3d::TPainterDevice& device, int width, int height)
{
    SetUnitScene(device, width, height);
    TKivo_StateVar state;
    state.D3DD = &device;
    device.GetViewport(state.ViewPort);
    state.AspectRatio = static_cast<float>(width) / static_cast<float>(height);
    return state;
}

// The four corners of the quad [x0, x1] x [y0, y1] in fan order, uv (0, 0) at the bottom left.
struct Quad {
    kivo3d::Vertex v[4];
};
inline Quad MakeQuad(float x0, float y0, float x1, float y1, kivo3d::Color color)
{
    Quad q;
    q.v[0] = { x0, y0, 0, color, 0, 0 };
    q.v[1] = { x1, y0, 0, color, 1, 0 };
    q.v[2] = { x1, y1, 0, color, 1, 1 };
    q.v[3] = { x0, y1, 0, color, 0, 1 };
    return q;
}

// The pixel's straight colour as 0xAARRGGBB.
inline std::uint32_t Probe(const QImage& image, int x, int y)
{
    return image.pixel(x, y);
}

// True when each channel of got is within tolerance of want.
inline bool Near(std::uint32_t got, std::uint32_t want, int tolerance = 2)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((got >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (a - b > tolerance || b - a > tolerance)
            return false;
    }
    return true;
}

} // namespace kivotest
