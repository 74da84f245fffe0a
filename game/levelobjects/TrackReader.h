// A rider's view of a level track, as stored or mirrored across a plane:
// points across the plane through the pivot, directions across its normal
// (as given, not normalized), and the right vector rebuilt from the
// mirrored up and forward.  Every query but the length needs a track.
#pragma once
#include "game/levelobjects/LevelTrack.h"

namespace Game
{
struct Reader
{
    static constexpr int32_t kMirrored = 1;

    Ref<LevelTrack> m_hClipSurface;
    int32_t mode;
    ZeruzEngine::Vector3 mirrorNormal;
    ZeruzEngine::Vector3 mirrorPivot;

    Reader() : mode(0) {}
    explicit Reader(int32_t m) : mode(m)
    {
        if (m == kMirrored)
            mirrorNormal = ZeruzEngine::Vector3(1.0f, 0.0f, 0.0f);
    }
    Reader(int32_t m, ZeruzEngine::Vector3 pivot, ZeruzEngine::Vector3 normal) : mode(m), mirrorNormal(normal), mirrorPivot(pivot) {}

    Ref<LevelTrack> GetTrack() const { return m_hClipSurface; }
    void SetTrack(Ref<LevelTrack> track) { m_hClipSurface = track; }
    static bool IsMirrorMode(int32_t m) { return m == kMirrored; }
    float GetLength() const { return m_hClipSurface.Get() == nullptr ? 0.0f : m_hClipSurface->GetLength(); }

    ZeruzEngine::Vector3 MirrorPoint(ZeruzEngine::Vector3 p) const;
    ZeruzEngine::Vector3 MirrorDirection(ZeruzEngine::Vector3 d) const;

    float EvaluateWidth(float u) const { return m_hClipSurface->EvaluateWidth(u); }
    ZeruzEngine::Vector3 EvaluatePosition(float u) const;
    ZeruzEngine::Vector3 EvaluateForward(float u) const;
    ZeruzEngine::Vector3 EvaluateUp(float u) const;
    ZeruzEngine::Vector3 EvaluateRight(float u) const;
    ZeruzEngine::Vector3 EvaluateSurfaceUp(float u, float lateral) const;
    // The ground is probed on the stored track; in mirror mode the point is
    // rebuilt from the mirrored parts with the same lateral and height.
    ZeruzEngine::Vector3 EvaluateSurfacePoint(float u, float lateral) const;

    ZERUZ_STRUCT(Reader, "Game.dll", "Game", "Reader", true)
    {
        b.Field("m_hClipSurface", &Reader::m_hClipSurface)
            .Field("mode", &Reader::mode)
            .Field("mirrorNormal", &Reader::mirrorNormal)
            .Field("mirrorPivot", &Reader::mirrorPivot);
    }
};
}  // namespace Game
