// A span of the main track sampled once: its level times, the track
// distance it covers and the track's pose at its end, where riders placed
// by a section's actor run to.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct LevelRunner;
struct Character;

struct TrackSpanSample : System::Object
{
    float m_fEndTime;
    float m_fStartTime;
    float m_fDistance;
    ZeruzEngine::Vector3 m_vPosition;
    ZeruzEngine::Vector3 m_vForward;
    ZeruzEngine::Vector3 m_vUp;

    void Ctor();
    // A runner without the main track or its first track-time curve
    // leaves the record empty at the span's times.
    void Sample(Ref<LevelRunner> runner, int32_t startFrame, int32_t endFrame);
    bool Contains(float t) { return m_fStartTime <= t && t <= m_fEndTime; }
    // The share of the span run at t; an empty span is at its end.
    float Progress(float t);
    // Character `slot` (c) on the sample's pose at level time t: facing
    // the track's end direction, its runner's lateral curve across, its
    // runner's forward distance ahead, (1 - blend) of the span's distance
    // behind, and the offsets of the runner's record of it when it has one.
    void Place(Ref<LevelRunner> runner, Ref<Character> c, int32_t slot, float t, float blend);
    ZERUZ_CLASS(TrackSpanSample, System::Object, "Game.dll", "Game", "TrackSpanSample")
    {
        b.Ctor<&TrackSpanSample::Ctor>()
            .Field("m_fEndTime", &TrackSpanSample::m_fEndTime)
            .Field("m_fStartTime", &TrackSpanSample::m_fStartTime)
            .Field("m_fDistance", &TrackSpanSample::m_fDistance)
            .Field("m_vPosition", &TrackSpanSample::m_vPosition)
            .Field("m_vForward", &TrackSpanSample::m_vForward)
            .Field("m_vUp", &TrackSpanSample::m_vUp);
    }
};
}  // namespace Game
