// The declarations of the package's core classes that are not templates
// over a caller's type.
#include "ui/Core/Tweens.h"

ZERUZ_REGISTER(ZeruzUI::ColorTweenChannels)
ZERUZ_REGISTER(ZeruzUI::ColorTweenCallback)
ZERUZ_REGISTER(ZeruzUI::FloatTweenCallback)
ZERUZ_REGISTER(ZeruzUI::ColorTween)
ZERUZ_REGISTER(ZeruzUI::FloatTween)
