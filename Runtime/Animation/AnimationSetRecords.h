// The animation set's records that live with the value arrays, made and
// released for the set's build in a file of their own (see AnimationSet.h).
#pragma once
#include <cstdint>

#include "Runtime/Animation/AnimationSet.h"

// Clip entries zeroed, indices -1.
kinema::AnimationSetBindings* AnimationSetNewBindings(uint32_t clipCount, RuntimeBaseAllocator& alloc);
AnimationSetClip* AnimationSetEntries(kinema::AnimationSetBindings* bindings);
// Stores the value constant (the gravity weight looked up in it) and the
// root-motion flag.
void AnimationSetFinishBindings(kinema::AnimationSetBindings* bindings, const AnimationSetValue* values, uint32_t count, bool rootMotion,
                                RuntimeBaseAllocator& alloc);
void AnimationSetFreeBindings(kinema::AnimationSetBindings* bindings, RuntimeBaseAllocator& alloc);
