// The 4x4 matrix builders of the engine and its panels. Each fills a whole matrix (every
// element not named is 0) for use with row vectors: a point is multiplied from the left.
#pragma once

#include "IKivoDevice.h"

void MatrixIdentity(kivo3d::Matrix& M);
// Identity with the translation in the fourth row.
void MatrixTranslation(kivo3d::Matrix& M, float X, float Y, float Z);
void MatrixScaling(kivo3d::Matrix& M, float X, float Y, float Z);
// For two-component texture coordinates, which are multiplied as (u, v, 1, 0): the translation
// sits in the third row; the fourth row is all ones.
void MatrixTextureTranslation(kivo3d::Matrix& M, float U, float V);
void MatrixTextureScaling(kivo3d::Matrix& M, float U, float V);
// A turn by Angle radians about the axis (X, Y, Z), which is taken as it is (not normalised).
void MatrixRotationAxis(kivo3d::Matrix& M, float X, float Y, float Z, float Angle);
// The orthographic projection of the box [L, R] x [B, T] x [N, F]. Its translation terms carry
// a plus sign: bounds symmetric about 0 give none, and L = -W, R = 0 maps 0..W onto -1..1.
void MatrixOrthoOffCenter(kivo3d::Matrix& M, float L, float R, float B, float T, float N, float F);
