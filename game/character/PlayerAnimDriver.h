// A set piece that keeps a group of scenery animators in step with the
// level, shows player 0's two pose parts for an early stretch of frames and
// silences player 6's rig loops late in the level.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"

namespace Game
{
struct PlayerAnimDriver : LevelActor
{
    static constexpr int32_t kPartsEndFrame = 849;
    static constexpr int32_t kLateStateFrame = 850;
    static constexpr int32_t kRigQuietFrame = 4200;
    static constexpr int32_t kPartnerSlot = 6;
    static constexpr const char kChildState[] = "Loop";
    static constexpr const char kEarlyState[] = "Intro";
    static constexpr const char kLateState[] = "Outro";

    Ref<ZeruzEngine::Component> m_hAnimRoot;
    int32_t m_iPartsFrame;
    Ref<rt::Array<Ref<ZeruzEngine::Animator>>> m_hChildAnimators;

    void Ctor() { m_iPartsFrame = 500; }
    // An animator state or parameter name as the Animator hashes it.
    static int32_t AnimatorHash(const char* name) { return ZeruzEngine::Animator::StringToHash(rt::NewString(name)); }
    void Init(Ref<LevelRunner> runner) override;
    // The runner's seek ends at the level time the level starts from.
    void OnSeekCompleted() override;
    void Reset(float levelTime);
    void Tick(float dt, float levelTime) override;
    void TickFrame(float levelTime);

    ZERUZ_CLASS(PlayerAnimDriver, LevelActor, "Game.dll", "Game", "PlayerAnimDriver");
};
}  // namespace Game
