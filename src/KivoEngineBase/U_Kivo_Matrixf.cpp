/*
 * Builds 4x4 matrices into one that the caller owns. Nothing of its former content survives, so
 * the same matrix can be passed again and again. The translation builder starts from the identity;
 * the others set their elements on a cleared matrix.
 */
#include "U_Kivo_Matrixf.h"

#include <cmath>

void MatrixIdentity(kivo3d::Matrix& M)
{
    M = kivo3d::Matrix {};
    M._11 = M._22 = M._33 = M._44 = 1;
}

void MatrixTranslation(kivo3d::Matrix& M, float X, float Y, float Z)
{
    MatrixIdentity(M);
    M._41 = X;
    M._42 = Y;
    M._43 = Z;
}

void MatrixScaling(kivo3d::Matrix& M, float X, float Y, float Z)
{
    M = kivo3d::Matrix {};
    M._11 = X;
    M._22 = Y;
    M._33 = Z;
    M._44 = 1;
}

void MatrixTextureTranslation(kivo3d::Matrix& M, float U, float V)
{
    M = kivo3d::Matrix {};
    M._11 = M._22 = M._33 = 1;
    M._31 = U;
    M._32 = V;
    M._41 = M._42 = M._43 = M._44 = 1;
}

void MatrixTextureScaling(kivo3d::Matrix& M, float U, float V)
{
    M = kivo3d::Matrix {};
    M._11 = U;
    M._22 = V;
    M._33 = 1;
    M._44 = 1;
}

void MatrixRotationAxis(kivo3d::Matrix& M, float X, float Y, float Z, float Angle)
{
    // Angle 0 gives c = 1 and s = t = 0, hence the identity. A quarter turn about (0, 0, 1) takes
    // the row vector (1, 0, 0) to (0, 1, 0).
    const float c = std::cos(Angle), s = std::sin(Angle), t = 1 - c;
    M = kivo3d::Matrix {};
    M._11 = c + t * X * X;
    M._12 = t * X * Y + s * Z;
    M._13 = t * X * Z - s * Y;
    M._21 = t * X * Y - s * Z;
    M._22 = c + t * Y * Y;
    M._23 = t * Y * Z + s * X;
    M._31 = t * X * Z + s * Y;
    M._32 = t * Y * Z - s * X;
    M._33 = c + t * Z * Z;
    M._44 = 1;
}

void MatrixOrthoOffCenter(kivo3d::Matrix& M, float L, float R, float B, float T, float N, float F)
{
    M = kivo3d::Matrix {};
    // The extents are divisors, so R = L, T = B or F = N gives no finite matrix.
    M._11 = 2 / (R - L);
    M._22 = 2 / (T - B);
    M._33 = -2 / (F - N);
    M._41 = (R + L) / (R - L);
    M._42 = (T + B) / (T - B);
    M._43 = (F + N) / (F - N);
    M._44 = 1;
}
