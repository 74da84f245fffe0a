// The main actor of a section whose attached props stand around player 0
// and keep facing the player (or a point 2.8 to the player's side), and
// that fires level events 20 and 21 at four fixed frames.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
struct FacingPropsActor : LevelActor
{
    // The cue frames, taken in order; the first also decides a seek's state.
    static constexpr int32_t s_iCueFrames[4] = {600, 1200, 1800, 2400};
    static constexpr int32_t kCueCount = 4;
    static constexpr int32_t kCueEvent = 20;
    static constexpr int32_t kOddCueEvent = 21;
    static constexpr int32_t kPlacedEvent = 22;
    static constexpr int32_t kSidePlacedEvent = 23;
    // Props that face, and props put beside the player.
    static constexpr int32_t kLeftProp = 1006, kRightProp = 1009;
    static constexpr int32_t kSidePropA = 1011, kSidePropB = 1012;
    static constexpr float kSideSpan = 2.8f;
    static constexpr float kDrop = 0.8f;
    static constexpr float kShift = 0.4f;
    // Aim sides: left of the player, right of it, the player itself.
    static constexpr int32_t kAimLeft = 0, kAimRight = 1, kAimPlayer = 2;

    int32_t m_iCue;
    int32_t m_iSideCount;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hProps;
    Ref<List<int32_t>> m_hAimSides;

    void Ctor();
    void OnSeek() override;
    void TickEarly(float dt, float levelTime) override;
    void Tick(float dt, float levelTime) override;
    void OnPropAttached(int32_t propId, Ref<ZeruzEngine::GameObject> prop, bool kept) override;
    void OnPropDetached(Ref<ZeruzEngine::GameObject> prop) override;

    ZERUZ_CLASS(FacingPropsActor, LevelActor, "Game.dll", "Game", "FacingPropsActor");
};
}  // namespace Game
