// The engine's own node types and their registration.
#pragma once

#include "U_Kivo_NodeInfo.h"

// Tells `callback` (when given) the engine's categories "Clip", "Object", "Audio",
// "Animation", "Text" and "Material" in this order, registers one prototype of each engine
// node class under its category, and returns how many registrations succeeded. Each class
// joins the list here, in the list's order, as it is built.
int RegisterBaseNodeTypes(const TCheckEntryEvent& callback = nullptr);
