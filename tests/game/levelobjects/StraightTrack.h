// A straight level track for tests: length units along +z, position
// (0, 0, length u), forward +z, right +x, up +y, width 6.
#pragma once

#include "game/levelobjects/LevelTrack.h"

namespace gametest
{
// Both keys carry the chord's slope as in and out tangent, which makes the cubic between them a
// straight line: length 10 from 0 to 10 gives slope 1 and the value 5 at time 5. The length
// divides, so it must not be zero, and the keys are added to whatever the curve already holds.
inline void TrackLine(ZeruzEngine::AnimationCurve* c, float length, float a, float b)
{
    const float slope = (b - a) / length;
    c->AddKey(ZeruzEngine::Keyframe(0.0f, a, slope, slope));
    c->AddKey(ZeruzEngine::Keyframe(length, b, slope, slope));
}

inline void TrackFlat(Game::CurveXYZ* c, float length, ZeruzEngine::Vector3 v)
{
    TrackLine(c->m_hX.Get(), length, v.x, v.x);
    TrackLine(c->m_hY.Get(), length, v.y, v.y);
    TrackLine(c->m_hZ.Get(), length, v.z, v.z);
}

inline rt::Ref<Game::LevelTrack> StraightTrack(float length)
{
    namespace Z = ZeruzEngine;
    rt::Ref<Game::LevelTrack> t = rt::New<Game::LevelTrack>();
    t->m_fLength = length;
    TrackLine(t->m_hPositionCurve->m_hX.Get(), length, 0.0f, 0.0f);
    TrackLine(t->m_hPositionCurve->m_hY.Get(), length, 0.0f, 0.0f);
    // Curve time runs from 0 to length, not from 0 to 1, so z equals the time: with length 20, u =
    // 0.25 is time 5 and z = 5.
    TrackLine(t->m_hPositionCurve->m_hZ.Get(), length, 0.0f, length);
    TrackFlat(t->m_hForwardCurve.Get(), length, Z::Vector3(0, 0, 1));
    TrackFlat(t->m_hRightCurve.Get(), length, Z::Vector3(1, 0, 0));
    TrackFlat(t->m_hUpCurve.Get(), length, Z::Vector3(0, 1, 0));
    TrackFlat(t->m_hLeftEdgeUpCurve.Get(), length, Z::Vector3(0, 1, 0));
    TrackFlat(t->m_hRightEdgeUpCurve.Get(), length, Z::Vector3(0, 1, 0));
    TrackLine(t->m_hWidthCurve.Get(), length, 6.0f, 6.0f);
    for (Z::AnimationCurve* c : {t->m_hColorCurve->m_hR.Get(), t->m_hColorCurve->m_hG.Get(), t->m_hColorCurve->m_hB.Get(), t->m_hColorCurve->m_hA.Get()})
        TrackLine(c, length, 0.0f, 0.0f);
    // Comes last, once the length and all curves are set, so that it works on the finished track.
    t->Rebuild(true);
    return t;
}
}  // namespace gametest
