// One level's partner choreography: in stretches of the timeline bounded
// by fixed frames the partner (player 3) follows the player's lateral
// position beside it, then returns; both characters' loop sound fades out
// early in the level; the partner's effect ends late; and once the level's
// cue 200 runs the player's body rises along a curve.  Every frame number
// is the level's timing.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace Game
{
struct Character;

struct ScriptedPartnerSequence : LevelActor
{
    static constexpr int32_t kPartnerSlot = 3;
    static constexpr int32_t kFollowFrame = 1440;
    static constexpr int32_t kSecondFollowFrame = 1600;
    static constexpr int32_t kThirdFollowFrame = 1776;
    static constexpr int32_t kReturnFrame = 1880;
    static constexpr int32_t kDoneFrame = 1980;
    static constexpr int32_t kFadeStartFrame = 250;
    static constexpr int32_t kFadeEndFrame = 290;
    static constexpr int32_t kQuietFrom = 291;
    static constexpr int32_t kQuietUntil = 800;
    static constexpr int32_t kEffectEndFrame = 2135;
    static constexpr int32_t kRiseCue = 200;
    // A follow phase is 40 frames, the return 100.
    static constexpr float kFollowLength = 40.0f / 60.0f;
    static constexpr float kReturnLength = 100.0f / 60.0f;

    Ref<ZeruzEngine::AnimationCurve> m_hFollowCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hReturnCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hRiseCurve;
    float m_fTimer;
    int32_t m_iPhase;
    float m_fTargetLateral;
    float m_fStartLateral;
    Ref<ZeruzEngine::Transform> m_hPartnerBody;
    float m_fRiseTime;
    float m_fRiseLength;
    bool m_bRiseStarted;

    void OnSeek() override { Begin(); }
    void Tick(float dt, float levelTime) override { Step(dt, levelTime); }
    void Begin();
    void Step(float dt, float levelTime);

    ZERUZ_CLASS(ScriptedPartnerSequence, LevelActor, "Game.dll", "Game", "ScriptedPartnerSequence");

private:
    void FollowStep(float dt, Ref<Character> player);
    void SetPartnerLateral(float lateral);
    static float CurveAt(Ref<ZeruzEngine::AnimationCurve> curve, float t);
};
}  // namespace Game
