// A level object that keeps itself on the level's track beside the player
// inside one or two windows of level frames, with fixed offsets to the
// right and up; between the windows it waits where the second begins.
#pragma once
#include <cstdint>

#include "game/levelobjects/LevelObject.h"
#include "game/levelobjects/LevelTrack.h"

namespace Game
{
struct TrackAnchoredObject : LevelObject
{
    // 480 s of level time.
    static constexpr int32_t kDefaultWindowEnd = 28800;

    float m_fDistanceOffset;
    float m_fRightOffset;
    float m_fUpOffset;
    int32_t m_iWindowAStart;
    int32_t m_iWindowAEnd;
    bool m_bUseWindowB;
    int32_t m_iWindowBStart;
    int32_t m_iWindowBEnd;
    bool m_bUseTrackCurves;
    // Right offset, up offset and distance of the last placement.
    ZeruzEngine::Vector3 m_vPlacement;
    Ref<ZeruzEngine::GameObject> m_hGameObject;
    float m_fWindowAStart;
    float m_fWindowAEnd;
    float m_fWindowBStart;
    float m_fWindowBEnd;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override {}
    void OnLevelReset(bool) override {}
    void FollowTimeline();
    void Tick(float dt, float levelTime) override;
    void UpdatePlacement(float levelTime, float right, float up, float distance);
    void Place(Ref<LevelTrack> track, float distance, float right, float up);
    ZeruzEngine::Vector3 GetPlacement() { return m_vPlacement; }

    ZERUZ_CLASS(TrackAnchoredObject, LevelObject, "Game.dll", "Game", "TrackAnchoredObject");

private:
    float TimelineDistance(float t);
};
}  // namespace Game
