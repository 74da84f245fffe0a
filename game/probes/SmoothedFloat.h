// A float that follows its target at a rate independent of the frame rate:
// each step closes rate x dt of the remaining difference (all of it at 1 or
// more, none when negative).  The owner writes the target, then steps (the
// step answers the new value) or snaps.
#pragma once
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
struct SmoothedFloat
{
    float rate;
    float target;
    float value;

    SmoothedFloat() : rate(0.0f), target(0.0f), value(0.0f) {}
    explicit SmoothedFloat(float r) : rate(r), target(0.0f), value(0.0f) {}
    void Snap() { value = target; }
    float Step(float dt)
    {
        value = ZeruzEngine::Mathf::Lerp(value, target, rate * dt);
        return value;
    }

    ZERUZ_STRUCT(SmoothedFloat, "Game.dll", "Game", "SmoothedFloat", false)
    {
        b.Field("rate", &SmoothedFloat::rate).Field("target", &SmoothedFloat::target).Field("value", &SmoothedFloat::value);
    }
};

// The level objects' and the character's names for the same value.
using SmoothedValue = SmoothedFloat;
using LerpedFloat = SmoothedFloat;
}  // namespace Game
