// The 2D texture as scripts see it: the engine's wrapper class, which other
// modules' calls take and return.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
struct Texture2D : Texture
{
    ZERUZ_CLASS(Texture2D, Texture, ZERUZ_CORE_MODULE, "ZeruzEngine", "Texture2D") {}
};
}  // namespace ZeruzEngine
