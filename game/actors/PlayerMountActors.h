// Two actors that put the player on a mount for a level: from a start frame
// the mount model rides on the player's body, the player is in the mount's
// ride mode and the mount's Animator copies the player model's animation.
// The fade actor also fades the mount's renderers and fades in an optional
// object around the start; the plain one rides from the first frame.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
struct RendererPropertyBlock;

struct PlayerMountFadeActor : LevelActor
{
    // The player model's float parameters the mount copies.
    static constexpr const char* kParameters[3] = {"MountSpeed", "MountLean", "MountTurn"};
    static constexpr const char kFadeInProperty[] = "_FadeIn";
    // The mount's fade is the property of this shader-id entry.
    static constexpr int32_t kFadeEntry = 13;

    int32_t m_iStartFrame;
    Ref<ZeruzEngine::Transform> m_hMount;
    float m_fMountParamA;
    float m_fMountParamB;
    Ref<ZeruzEngine::Component> m_hFadeInObject;
    int32_t m_iFadeInStartFrame;
    int32_t m_iFadeInEndFrame;
    float m_fStartTime;
    float m_fMountFade;
    Ref<ZeruzEngine::Animator> m_hMountAnimator;
    Ref<RendererPropertyBlock> m_hMountBlock;
    Ref<RendererPropertyBlock> m_hFadeInBlock;
    Ref<List<Ref<ZeruzEngine::ParticleSystem>>> m_hParticles;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override;
    void OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time) override;
    void TickEarly(float dt, float levelTime) override { UpdateMountState(dt, levelTime); }
    void Tick(float dt, float levelTime) override { CopyAnimatorParameters(dt, levelTime); }
    // After the players' own updates: the body pose of the same frame.
    void TickAfterPlayers(float dt, float levelTime) override { FollowBody(dt, levelTime); }
    void OnFlowTick(float unscaledDt, float) override { FadeMount(unscaledDt); }
    void UpdateMountState(float dt, float t);
    void CopyAnimatorParameters(float dt, float t);
    void FollowBody(float dt, float t);
    void FadeMount(float unscaledDt);
    // The fade-in value at a level time.
    float FadeInAt(float t);

    ZERUZ_CLASS(PlayerMountFadeActor, LevelActor, "Game.dll", "Game", "PlayerMountFadeActor");

private:
    void WriteFadeIn(float t);
};

struct PlayerMountActor : LevelActor
{
    int32_t m_iStartFrame;
    ZeruzEngine::Vector3 m_vRestPosition;
    Ref<ZeruzEngine::Transform> m_hMount;
    float m_fStartTime;
    Ref<ZeruzEngine::Animator> m_hMountAnimator;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override;
    void OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time) override;
    void Tick(float dt, float levelTime) override { CopyAnimatorParameters(dt, levelTime); }
    void TickAfterPlayers(float dt, float levelTime) override { FollowBody(dt, levelTime); }
    void CopyAnimatorParameters(float dt, float t);
    void FollowBody(float dt, float t);

    ZERUZ_CLASS(PlayerMountActor, LevelActor, "Game.dll", "Game", "PlayerMountActor");
};
}  // namespace Game
