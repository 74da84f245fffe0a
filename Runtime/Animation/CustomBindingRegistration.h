// Where a component's custom animation binding is registered: with the
// animation module when it is loaded, else straight with the binding cache,
// so a program that builds clips without the module (the data builder)
// still marks their curves as the binding's.  A null binding frees the slot.
//
// Thread rule: main thread.
#pragma once
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Interfaces/IAnimation.h"

inline void RegisterAnimationCustomBinding(const RuntimeTypeRecord* type, int customType, IAnimationBinding* binding)
{
    if (IAnimation* animation = GetAnimationInterface())
        animation->RegisterCustomBinding(type, customType, binding);
    else
        GetGenericAnimationBindingCache().RegisterCustomBinding(type, customType, binding);
}
