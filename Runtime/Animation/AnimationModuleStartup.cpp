// Registers the animation module with the runtime module list when the
// static-initialiser pass runs, ahead of engine start-up.
#include "Runtime/Animation/KinemaAnimation.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
void AnimationModuleStartupInit(void*) { RegisterAnimationModule(); }
void AnimationModuleStartupCleanup(void*) {}
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_AnimationModuleStartup, AnimationModuleStartupInit, AnimationModuleStartupCleanup, 0, nullptr);
