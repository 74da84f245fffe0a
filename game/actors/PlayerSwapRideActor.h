// A section in which the controlled player is exchanged for the session's
// default player, who rides a creature with its feet held by IK, and is
// given back later.  The creature shows between two frames, is held at an
// anchor and let go along a curve and runs through a colour ramp; an
// emitter follows a curve over level frames; a puppet rides on the body
// and mirrors the player's model.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/levelobjects/FrameWindow.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
struct CurveRGBA;
struct Player;

struct PlayerSwapRideActor : LevelActor
{
    // The player model's parameters the puppet copies: two floats (the
    // lean and speed the wrap section's companion copies too) and a bool.
    static constexpr const char* kFloatParameters[2] = {"Lean", "Speed"};
    static constexpr const char kBoolParameter[] = "Grounded";
    static constexpr const char kColourProperty[] = "_Color";
    static constexpr int32_t kShowFrame = 2922;
    static constexpr int32_t kReleaseFrame = 3100;
    static constexpr int32_t kHideFrame = 4560;
    static constexpr int32_t kIKStartFrame = 4590;
    static constexpr int32_t kReturnFrame = 8220;
    static constexpr int32_t kRestoreFrame = 9020;
    static constexpr const char kReturnState[] = "SwapReturn";
    static constexpr int32_t kFootIKOnCommand = 10;
    static constexpr int32_t kFootIKOffCommand = 11;

    Ref<ZeruzEngine::Transform> m_hCreature;
    Ref<ZeruzEngine::Transform> m_hAnchor;
    Ref<ZeruzEngine::AnimationCurve> m_hReleaseCurve;
    Ref<ZeruzEngine::Texture2D> m_hRampTexture;
    int32_t m_iFadeStart;
    int32_t m_iFadeFrames;
    Ref<ZeruzEngine::ParticleSystem> m_hParticles;
    Ref<ZeruzEngine::AnimationCurve> m_hEmissionCurve;
    Ref<ZeruzEngine::Transform> m_hPuppet;
    Ref<ZeruzEngine::Transform> m_hLeftFootTarget;
    Ref<ZeruzEngine::Transform> m_hRightFootTarget;
    Ref<CurveRGBA> m_hRampColors;
    bool m_bFootIK;
    Ref<Player> m_hSavedPlayer;
    bool m_bReturnStarted;
    bool m_bCreatureShown;
    Ref<ZeruzEngine::Material> m_hMaterial;
    Ref<rt::Array<Ref<ZeruzEngine::Renderer>>> m_hRenderers;
    Ref<ZeruzEngine::Animator> m_hPuppetAnimator;
    Ref<FrameWindow> m_hIKWindow;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override;
    void OnLevelReset(bool deactivating) override;
    void TickEarly(float dt, float levelTime) override { UpdateIKWeight(dt, levelTime); }
    void Tick(float dt, float levelTime) override { Update(dt, levelTime); }
    void TickAfterPlayers(float dt, float levelTime) override { FollowBody(dt, levelTime); }
    void OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time) override;
    void OnScriptCommand(Ref<System::Object> target, int32_t value, float time) override;
    void UpdateIKWeight(float dt, float t);
    void Update(float dt, float t);
    void FollowBody(float dt, float t);

    ZERUZ_CLASS(PlayerSwapRideActor, LevelActor, "Game.dll", "Game", "PlayerSwapRideActor");

private:
    void SetCreatureShown(bool shown);
    void GiveBack(Ref<Player> current);
    // Once, at the return frame: the saved player's model plays the return
    // state from where the clip would be by now, unless that is past its end.
    void StartReturn(float t);
};
}  // namespace Game
