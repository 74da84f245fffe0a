// A serialized bundle of curves sampled at a fixed time step: set pieces
// and settings components author their per-frame motion as these.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace Game
{
using rt::Ref;

struct FrameCurveSet : System::Object
{
    float m_fTimeStep;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveA;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveB;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveC;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveD;

    // One frame at 60 per second and four curves without keys.
    void Ctor();
    ZERUZ_CLASS(FrameCurveSet, System::Object, "Game.dll", "Game", "FrameCurveSet");
};
}  // namespace Game
