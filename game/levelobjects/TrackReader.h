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
    // Scratch of the mirrored path's right vector.
    TrackFrame frame;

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

    // The path queries, mirrored like the rest; the right vector of a
    // mirrored path is rebuilt from its mirrored up and forward.
    ZeruzEngine::Vector3 EvaluatePathPosition(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral) const;
    ZeruzEngine::Vector3 EvaluatePathUp(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral) const;
    ZeruzEngine::Vector3 EvaluatePathForward(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral) const;
    ZeruzEngine::Vector3 EvaluatePathRight(int32_t group, int32_t platformIndex, bool skipPlatforms, float u, float lateral);
    ZeruzEngine::Vector3 EvaluatePlayerPathPosition(int32_t slot, int32_t platformIndex, bool skipPlatforms, float u, float lateral) const
    {
        return EvaluatePathPosition(slot + 1, platformIndex, skipPlatforms, u, lateral);
    }
    ZeruzEngine::Vector3 EvaluatePlayerPathUp(int32_t slot, int32_t platformIndex, bool skipPlatforms, float u, float lateral) const
    {
        return EvaluatePathUp(slot + 1, platformIndex, skipPlatforms, u, lateral);
    }
    ZeruzEngine::Vector3 EvaluatePlayerPathForward(int32_t slot, int32_t platformIndex, bool skipPlatforms, float u, float lateral) const
    {
        return EvaluatePathForward(slot + 1, platformIndex, skipPlatforms, u, lateral);
    }
    ZeruzEngine::Vector3 EvaluatePlayerPathRight(int32_t slot, int32_t platformIndex, bool skipPlatforms, float u, float lateral)
    {
        return EvaluatePathRight(slot + 1, platformIndex, skipPlatforms, u, lateral);
    }
    ZeruzEngine::Vector3 EvaluateSharedPathForward(float u) const { return EvaluatePathForward(0, -1, true, u, 0.0f); }

    // In mirror mode a request for right also asks for up and forward.
    void EvaluateFrame(int32_t flags, TrackFrame* out, Ref<TrackPlatformList> platforms, Ref<TrackDetourList> detours,
                       int32_t platformIndex, bool skipPlatforms, float u, float lateral) const;
    void EvaluateFrameInGroup(int32_t flags, TrackFrame* out, int32_t group, int32_t platformIndex, bool skipPlatforms, float u,
                              float lateral) const;
    void EvaluateFrameForPlayer(int32_t flags, TrackFrame* out, int32_t slot, int32_t platformIndex, bool skipPlatforms, float u,
                                float lateral) const
    {
        EvaluateFrameInGroup(flags, out, slot + 1, platformIndex, skipPlatforms, u, lateral);
    }
    void EvaluateSampleFrame(int32_t flags, TrackFrame* out, int32_t sampleIndex, Ref<TrackPlatformList> platforms,
                             Ref<TrackDetourList> detours, int32_t platformIndex, bool skipPlatforms, float lateral) const;
    void EvaluateSampleFrameInGroup(int32_t flags, TrackFrame* out, int32_t sampleIndex, int32_t group, int32_t platformIndex,
                                    bool skipPlatforms, float lateral) const;
    void EvaluateSampleFrameForPlayer(int32_t flags, TrackFrame* out, int32_t sampleIndex, int32_t slot, int32_t platformIndex,
                                      bool skipPlatforms, float lateral) const
    {
        EvaluateSampleFrameInGroup(flags, out, sampleIndex, slot + 1, platformIndex, skipPlatforms, lateral);
    }
    void MirrorFrame(TrackFrame* out) const;

    // The character's names for the same queries: a line is a player slot,
    // a zone a platform, the time scale the length.
    void SetMode(int32_t m)
    {
        mode = m;
        if (m == kMirrored)
            mirrorNormal = ZeruzEngine::Vector3(1.0f, 0.0f, 0.0f);
        mirrorPivot = ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
    }
    void SetMirror(int32_t m, ZeruzEngine::Vector3 pivot, ZeruzEngine::Vector3 normal)
    {
        mode = m;
        mirrorPivot = pivot;
        mirrorNormal = normal;
    }
    float GetTimeScale() const { return GetLength(); }
    ZeruzEngine::Vector3 GetDirection(float u) const { return EvaluateRight(u); }
    ZeruzEngine::Vector3 EvaluatePosition(int32_t line, int32_t zone, bool ignoreZones, float u, float lateral) const
    {
        return EvaluatePlayerPathPosition(line, zone, ignoreZones, u, lateral);
    }
    ZeruzEngine::Vector3 EvaluateUp(int32_t line, int32_t zone, bool ignoreZones, float u, float lateral) const
    {
        return EvaluatePlayerPathUp(line, zone, ignoreZones, u, lateral);
    }
    ZeruzEngine::Vector3 EvaluateForward(int32_t line, int32_t zone, bool ignoreZones, float u, float lateral) const
    {
        return EvaluatePlayerPathForward(line, zone, ignoreZones, u, lateral);
    }
    void Sample(int32_t parts, TrackFrame* out, int32_t line, int32_t zone, bool ignoreZones, float u, float lateral) const
    {
        EvaluateFrameForPlayer(parts, out, line, zone, ignoreZones, u, lateral);
    }

    ZERUZ_STRUCT(Reader, "Game.dll", "Game", "Reader", true)
    {
        b.Field("m_hClipSurface", &Reader::m_hClipSurface)
            .Field("mode", &Reader::mode)
            .Field("mirrorNormal", &Reader::mirrorNormal)
            .Field("mirrorPivot", &Reader::mirrorPivot)
            .Field("frame", &Reader::frame);
    }
};
}  // namespace Game
