#include <cmath>

#include <gtest/gtest.h>

#include "KivoPainterDevice.h"
#include "U_Kivo_Matrixf.h"

using kivo3d::Matrix;
using kivo3d::Vector4;

namespace {

constexpr float kPi = 3.14159265358979f;

void ExpectVector(const Vector4& got, const Vector4& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
    EXPECT_NEAR(got.w, want.w, 1e-5);
}

// A slow matrix product written out for each element, the oracle of Multiply.
float Element(const Matrix& a, const Matrix& b, int i, int j)
{
    return a.at(i, 0) * b.at(0, j) + a.at(i, 1) * b.at(1, j) + a.at(i, 2) * b.at(2, j)
        + a.at(i, 3) * b.at(3, j);
}

} // namespace

TEST(KivoMatrixf, BuildersMapPointsAsRowVectors)
{
    struct Case {
        const char* what;
        Matrix m;
        Vector4 in, out;
    };
    Matrix ortho, pixels, turn, move, scale, ident, texMove, texScale;
    MatrixOrthoOffCenter(ortho, -0.5f, 0.5f, -0.5f, 0.5f, -10, 10);
    MatrixOrthoOffCenter(pixels, -200, 0, -100, 0, -10, 10);
    MatrixRotationAxis(turn, 0, 0, 1, kPi / 2);
    MatrixTranslation(move, 1, 2, 3);
    MatrixScaling(scale, 2, 3, 4);
    MatrixIdentity(ident);
    MatrixTextureTranslation(texMove, 0.25f, 0.5f);
    MatrixTextureScaling(texScale, 0.5f, 0.25f);
    const Case cases[] = {
        { "unit scene edge", ortho, { 0.5f, 0.5f, 0, 1 }, { 1, 1, 0, 1 } },
        { "unit scene centre", ortho, { 0, 0, 0, 1 }, { 0, 0, 0, 1 } },
        { "pixel corner", pixels, { 200, 100, 0, 1 }, { 1, 1, 0, 1 } },
        { "pixel origin", pixels, { 0, 0, 0, 1 }, { -1, -1, 0, 1 } },
        { "quarter turn about z", turn, { 1, 0, 0, 1 }, { 0, 1, 0, 1 } },
        { "translation", move, { 1, 1, 1, 1 }, { 2, 3, 4, 1 } },
        { "scaling", scale, { 1, 1, 1, 1 }, { 2, 3, 4, 1 } },
        { "identity", ident, { 5, 6, 7, 1 }, { 5, 6, 7, 1 } },
        // Two-component texture coordinates travel as (u, v, 1, 0).
        { "texture translation", texMove, { 0.5f, 0.5f, 1, 0 }, { 0.75f, 1.0f, 1, 0 } },
        { "texture scaling", texScale, { 1, 1, 1, 0 }, { 0.5f, 0.25f, 1, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectVector(kivo3d::Transform(c.in, c.m), c.out);
    }
    // The symmetric projection's elements as they are documented.
    EXPECT_FLOAT_EQ(ortho._11, 2);
    EXPECT_FLOAT_EQ(ortho._22, 2);
    EXPECT_FLOAT_EQ(ortho._33, -0.1f);
    EXPECT_FLOAT_EQ(ortho._44, 1);
    EXPECT_FLOAT_EQ(ortho._41 + ortho._42 + ortho._43, 0);
}

TEST(KivoMatrixf, RotationAxisIsNotNormalised)
{
    // An axis of length 2 about z: c + t·Z² = cos a + (1 - cos a)·4 on _33.
    Matrix m;
    MatrixRotationAxis(m, 0, 0, 2, kPi / 2);
    EXPECT_NEAR(m._33, 4.0f, 1e-5);
    EXPECT_NEAR(m._12, 2.0f, 1e-5); // s·Z
}

TEST(KivoMatrixf, MultiplyMatchesTheElementwiseProduct)
{
    Matrix a, b;
    for (int i = 0; i < 16; ++i) {
        a.at(i / 4, i % 4) = static_cast<float>(i + 1);
        b.at(i / 4, i % 4) = static_cast<float>((i * 7) % 5 - 2);
    }
    const Matrix r = kivo3d::Multiply(a, b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(r.at(i, j), Element(a, b, i, j)) << i << "," << j;
}

// MultiplyTransform puts the new matrix in front: multiplying in a translation and then a
// rotation makes the rotation act first, so the origin stays at the translation's target;
// the other order turns the translated point.
TEST(KivoMatrixf, DeviceCompositionPutsTheNewMatrixFirst)
{
    kivo3d::TPainterDevice device(8, 8);
    Matrix move, turn, ident;
    MatrixTranslation(move, 1, 0, 0);
    MatrixRotationAxis(turn, 0, 0, 1, kPi / 2);
    MatrixIdentity(ident);

    device.SetTransform(kivo3d::TS_VIEW, ident);
    device.MultiplyTransform(kivo3d::TS_VIEW, move);
    device.MultiplyTransform(kivo3d::TS_VIEW, turn);
    Matrix view;
    device.GetTransform(kivo3d::TS_VIEW, view);
    ExpectVector(kivo3d::Transform({ 0, 0, 0, 1 }, view), { 1, 0, 0, 1 });
    ExpectVector(kivo3d::Transform({ 1, 0, 0, 1 }, view), { 1, 1, 0, 1 });

    device.SetTransform(kivo3d::TS_VIEW, ident);
    device.MultiplyTransform(kivo3d::TS_VIEW, turn);
    device.MultiplyTransform(kivo3d::TS_VIEW, move);
    device.GetTransform(kivo3d::TS_VIEW, view);
    ExpectVector(kivo3d::Transform({ 0, 0, 0, 1 }, view), { 0, 1, 0, 1 });
}

// A shape's texture matrix: identity, then scaling and translation multiplied in, so (u, v)
// becomes ((u + tx)·sx, (v + ty)·sy).
TEST(KivoMatrixf, TextureScalingThenTranslationTranslatesFirst)
{
    kivo3d::TPainterDevice device(8, 8);
    Matrix ident, scale, move, tex;
    MatrixIdentity(ident);
    MatrixTextureScaling(scale, 0.5f, 0.25f);
    MatrixTextureTranslation(move, 0, 3);
    device.SetTransform(kivo3d::TS_TEXTURE0, ident);
    device.MultiplyTransform(kivo3d::TS_TEXTURE0, scale);
    device.MultiplyTransform(kivo3d::TS_TEXTURE0, move);
    device.GetTransform(kivo3d::TS_TEXTURE0, tex);
    const Vector4 got = kivo3d::Transform({ 1, 1, 1, 0 }, tex);
    EXPECT_NEAR(got.x, 0.5f, 1e-6);
    EXPECT_NEAR(got.y, 1.0f, 1e-6); // (1 + 3) · 0.25
}
