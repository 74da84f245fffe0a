// The UI package's assembly: its classes file themselves under this name,
// apart from the engine's modules and the game.
#pragma once
#include "platform/managed/ManagedObject.h"

#define ZERUZ_UI_ASSEMBLY "ZeruzEngine.UI.dll"

namespace ZeruzUI
{
template<class T>
using Ref = rt::Ref<T>;
}  // namespace ZeruzUI
