/*
 * Holds the registered animation module in a plain pointer that it does not own.
 */
#include "Runtime/Interfaces/IAnimation.h"

namespace
{
IAnimation* s_AnimationInterface = nullptr;
}

IAnimation* GetAnimationInterface() { return s_AnimationInterface; }

void SetAnimationInterface(IAnimation* animation) { s_AnimationInterface = animation; }
