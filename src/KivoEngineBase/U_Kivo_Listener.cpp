/*
 * Default size query with an empty body: the caller's preset width and height stand.
 */
#include "U_Kivo_Listener.h"

void TKivo_Listener::GetIdealViewPort(int&, int&, const kivo3d::Viewport&) { }
