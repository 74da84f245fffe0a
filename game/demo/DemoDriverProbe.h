// A probe of a song level's player drivers, under the level's root after
// them: each frame the runner ticks it last, it logs player 6's place, its
// body's, the pose copy's and the carried marker's, its rig loop volume,
// the pop-in objects under its pop parent and the scales of the pieces
// under its piece parent, and after each seek the states its scenery
// animators play and the running times of the level's held cues, so a
// headless run shows the drivers and the tunables acting under the flow.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kDemoDriverLogPrefix[] = "[Drivers] ";

struct DemoDriverProbe : LevelActor
{
    static constexpr int32_t kPartnerSlot = 6;
    // The mode of a held cue's level element.
    static constexpr int32_t kHeldCueMode = 15;

    Ref<ZeruzEngine::Transform> m_hPopParent;
    Ref<ZeruzEngine::Transform> m_hAnimRoot;
    Ref<ZeruzEngine::Transform> m_hPoseCopy;
    Ref<ZeruzEngine::Transform> m_hPieceParent;
    Ref<ZeruzEngine::Transform> m_hCarried;
    bool m_bSeeked;

    void Ctor() { m_bSeeked = false; }
    void OnSeekCompleted() override;
    void TickLast(float dt, float levelTime) override;
    ZERUZ_CLASS(DemoDriverProbe, LevelActor, "Game.dll", "Game", "DemoDriverProbe");

private:
    void LogAnimators(int32_t frame);
    void LogHeldCues(int32_t frame);
};
}  // namespace Game
