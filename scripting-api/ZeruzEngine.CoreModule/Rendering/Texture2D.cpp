#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

ZERUZ_REGISTER(ZeruzEngine::Texture2D)
