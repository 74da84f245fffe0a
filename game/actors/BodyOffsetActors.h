// Two set pieces with player 0 and one extra player: once level event 200
// runs, player 0's body slides along a curve (its local z); the extra
// player's character effect ends after a fixed frame and the players'
// blend weights ramp from 1 to 0.  The twin one also slides the extra
// player's body along its own curve from frame 1520.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
struct Character;

struct TwinBodyOffsetActor : LevelActor
{
    static constexpr int32_t kPartnerIndex = 2;
    static constexpr int32_t kLatchEvent = 200;
    static constexpr int32_t kRampStartFrame = 280;
    static constexpr int32_t kRampEndFrame = 320;
    // A seek inside these frames finds the weight already at 0.
    static constexpr int32_t kWeightOffFrom = 321, kWeightOffTo = 799;
    static constexpr int32_t kPartnerFrame = 1520;
    static constexpr int32_t kEffectEndFrame = 2129;

    Ref<ZeruzEngine::AnimationCurve> m_hPartnerCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hPlayerCurve;
    float m_fPartnerTime;
    int32_t m_iPartnerState;
    float m_fPartnerOffset;
    Ref<ZeruzEngine::Transform> m_hPartnerBody;
    float m_fPlayerTime;
    float m_fPlayerCurveEnd;
    bool m_bLatched;

    void OnSeek() override;
    void Tick(float dt, float levelTime) override;

    ZERUZ_CLASS(TwinBodyOffsetActor, LevelActor, "Game.dll", "Game", "TwinBodyOffsetActor");
};

struct BodyOffsetActor : LevelActor
{
    static constexpr int32_t kPartnerIndex = 1;
    static constexpr int32_t kLatchEvent = 200;
    // After this frame the partner's effect ends and the second weight
    // ramps to 0 over half a second.
    static constexpr int32_t kRampFrame = 1739;

    Ref<ZeruzEngine::AnimationCurve> m_hPlayerCurve;
    float m_fPlayerTime;
    float m_fPlayerCurveEnd;
    bool m_bLatched;

    void OnSeek() override;
    void Tick(float dt, float levelTime) override;

    ZERUZ_CLASS(BodyOffsetActor, LevelActor, "Game.dll", "Game", "BodyOffsetActor");
};
}  // namespace Game
