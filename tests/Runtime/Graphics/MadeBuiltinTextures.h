// The built-in textures graphics start-up made.  Their reset only forgets
// them, so a case that makes them destroys these itself, or the next case
// (or the next repeat of the program) finds them among the live textures.
#pragma once
#include <vector>

#include "Runtime/Graphics/BuiltinTextures.h"

class Texture;

// Found before the reset: the lookup reads the globals it clears.
inline std::vector<Texture*> MadeBuiltinTextures()
{
    std::vector<Texture*> made;
    for (const char* name : {"ZeruzNormalMap", "ZeruzWhite", "ZeruzBlack", "ZeruzRandomRotation", "ZeruzRed", "ZeruzGrey", "ZeruzLinearGrey",
                             "ZeruzGrayscaleRamp", "ZeruzHalo", "ZeruzAttenuation", "ZeruzDefault2D", "ZeruzDitherMask2D", "ZeruzNHxRoughness",
                             "ZeruzBlackCube", "ZeruzDefaultCube", "ZeruzDefault3D", "ZeruzDefault2DArray", "ZeruzDefaultCubeArray",
                             "ZeruzDitherMask3D"})
        if (Texture* t = FindBuiltinTexture(name))
            made.push_back(t);
    return made;
}
