/*
 * Introduces the engine's built-in node classes to the node registry. The categories are announced
 * before the first type is registered, so a listener knows all six by the time types arrive; then
 * one fresh prototype per class is handed over together with its category name.
 */
#include "U_Kivo_BaseTypes.h"

#include "U_Kivo_Audio.h"
#include "U_Kivo_Geometry.h"
#include "U_Kivo_Group.h"
#include "U_Kivo_ImageTexture.h"
#include "U_Kivo_Interpolator.h"
#include "U_Kivo_Material.h"
#include "U_Kivo_Node.h"
#include "U_Kivo_Shape.h"
#include "U_Kivo_Text.h"
#include "U_Kivo_TextureTransform.h"
#include "U_Kivo_Timer.h"
#include "U_Kivo_VideoClip.h"

int RegisterBaseNodeTypes(const TCheckEntryEvent& callback)
{
    // The default argument makes an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (callback) {
        for (const char* entry : { "Clip", "Object", "Audio", "Animation", "Text", "Material" })
            callback(entry);
    }
    // Sums what the 17 registrations below return; with 1 for each success, a total under 17 tells
    // the caller that some type was not taken.
    int registered = 0;
    // One prototype per type, in the order the registry lists them.
    registered += RegisterNodeType(New<TKivo_Video>(), "Clip");
    registered += RegisterNodeType(New<TKivo_Menu>(), "Clip");
    registered += RegisterNodeType(New<TKivo_Group>(), "Object");
    registered += RegisterNodeType(New<TKivo_Transform>(), "Object");
    registered += RegisterNodeType(New<TKivo_Shape>(), "Object");
    registered += RegisterNodeType(New<TKivo_ImageTexture>(), "Object");
    registered += RegisterNodeType(New<TKivo_TextureTransform>(), "Object");
    registered += RegisterNodeType(New<TKivo_Plane>(), "Object");
    registered += RegisterNodeType(New<TKivo_Box>(), "Object");
    registered += RegisterNodeType(New<TKivo_Switch>(), "Object");
    registered += RegisterNodeType(New<TKivo_Audio>(), "Audio");
    registered += RegisterNodeType(New<TKivo_Timer>(), "Animation");
    registered += RegisterNodeType(New<TKivo_Interpolatorv3fv>(), "Animation");
    registered += RegisterNodeType(New<TKivo_Interpolatorc4bv>(), "Animation");
    registered += RegisterNodeType(New<TKivo_Text>(), "Text");
    registered += RegisterNodeType(New<TKivo_FontStyle>(), "Text");
    registered += RegisterNodeType(New<TKivo_GouraudMaterial>(), "Material");
    return registered;
}
