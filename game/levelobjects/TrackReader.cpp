#include "game/levelobjects/TrackReader.h"

namespace Game
{
namespace Z = ZeruzEngine;

Z::Vector3 Reader::MirrorPoint(Z::Vector3 p) const
{
    return mode == kMirrored ? mirrorPivot + Z::Vector3::Reflect(p - mirrorPivot, mirrorNormal) : p;
}

Z::Vector3 Reader::MirrorDirection(Z::Vector3 d) const
{
    return mode == kMirrored ? Z::Vector3::Reflect(d, mirrorNormal) : d;
}

Z::Vector3 Reader::EvaluatePosition(float u) const { return MirrorPoint(m_hClipSurface->EvaluatePosition(u)); }
Z::Vector3 Reader::EvaluateForward(float u) const { return MirrorDirection(m_hClipSurface->EvaluateForward(u)); }
Z::Vector3 Reader::EvaluateUp(float u) const { return MirrorDirection(m_hClipSurface->EvaluateUp(u)); }

Z::Vector3 Reader::EvaluateRight(float u) const
{
    if (mode != kMirrored)
        return m_hClipSurface->EvaluateRight(u);
    return Z::Vector3::Cross(EvaluateUp(u), EvaluateForward(u));
}

Z::Vector3 Reader::EvaluateSurfaceUp(float u, float lateral) const
{
    return MirrorDirection(m_hClipSurface->EvaluateSurfaceUp(u, lateral));
}

Z::Vector3 Reader::EvaluateSurfacePoint(float u, float lateral) const
{
    LevelTrack* t = m_hClipSurface.operator->();
    const Z::Vector3 pos = t->EvaluatePosition(u);
    const Z::Vector3 up = t->EvaluateSurfaceUp(u, lateral);
    const Z::Vector3 p = pos + t->EvaluateRight(u) * lateral;
    float height = 0.0f;
    const bool onGround = t->GetSurfaceHeight(&height, u, lateral, p, up);
    if (mode != kMirrored)
        return onGround ? p + up * height : p;
    return MirrorPoint(pos) + EvaluateRight(u) * lateral + MirrorDirection(up) * height;
}
}  // namespace Game

ZERUZ_REGISTER(Game::Reader)
