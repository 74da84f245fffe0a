// A section where the player fights a pack of mecha wolves without the
// boss: the wolves are the boss encounter's wolf targets; the pack adds
// the bike laser's colour ramp over a frame window, the player's loop
// sounds switched on from frame 601 and a leader whose kill brings out
// the bananas prop.
#pragma once
#include <cstdint>

#include "game/actors/CerberusEncounterActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

namespace ZeruzEngine
{
struct Texture2D;
}

namespace Game
{
struct CurveRGBA;
struct FrameWindow;
struct LevelProp;

struct WolfPackActor : LevelActor
{
    // The player's loop sounds are silent up to this frame.
    static constexpr int32_t kLoopsSilentFrame = 600;
    // Where the bananas come out ahead of the player, and how high.
    static constexpr float kBananasAhead = 40.0f;
    static constexpr float kBananasUp = 1.2f;
    // The pack's pickups and the bananas drift for a quarter second.
    static constexpr float kLaunchValue = 0.25f;

    // The pack's larger pools, shared by key with the boss section's.
    static constexpr int32_t kExplosionPoolSize = 16;
    static constexpr int32_t kProjectilePoolSize = 48;

    Ref<ZeruzEngine::GameObject> m_hExplosionTemplate;
    Ref<ZeruzEngine::GameObject> m_hBodyProjectileTemplate;
    // A kill's game-view colour and fade; the wolves' attack colour.
    ZeruzEngine::Color m_cDestroyWolfColor;
    Ref<ZeruzEngine::AnimationCurve> m_hDestroyWolfFade;
    float m_fWarningDelay;
    float m_fWarningDuration;
    Ref<ZeruzEngine::Texture2D> m_hWarningRamp;
    Ref<CurveRGBA> m_hAttackColorCurve;
    int32_t m_iCustomRampBegin;
    int32_t m_iCustomRampEnd;
    Ref<ZeruzEngine::Texture2D> m_hCustomRampTexture;
    Ref<CurveRGBA> m_hCustomColorCurve;
    Ref<ZeruzEngine::GameObject> m_hBananas;
    Ref<ZeruzEngine::GameObject> m_hLeaderWolf;
    // The hit and kill sounds' custom maximum distance.
    int32_t m_iRollOffDistance;
    // The Animator states in which a wolf's attack collider is on.
    Ref<List<Ref<System::String>>> m_hObstacleStates;

    Ref<FrameWindow> m_hCustomRampWindow;
    int32_t m_iLeaderIndex;
    bool m_bLeaderKilled;
    Ref<LevelProp> m_hLeaderEntry;
    float m_fDestroyWolfFadeEnd;
    Ref<List<Ref<WolfTarget>>> m_hWolves;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hWolfIndex;
    Ref<WolfSounds> m_hWolfSounds;
    Ref<List<int32_t>> m_hObstacleStateHashes;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void OnSetup() override;
    void TickAfterPlayers(float dt, float levelTime) override { UpdateTargets(dt, levelTime); }
    void TickLast(float, float) override { ApplyBlocks(); }
    void ApplyBlocks();
    void OnTriggerVolume(Ref<ZeruzEngine::Transform> volume, int32_t value) override { OnHit(volume, value); }
    // Script command 30 plays a wolf's sound; 50 and 51 start a wolf's attack with the
    // projectile's first or second launch state.
    static constexpr int32_t kSecondAttackCommand = 51;
    void OnScriptCommand(Ref<System::Object> target, int32_t value, float time) override { OnAnimationEvent(target, value, time); }
    void OnAnimationEvent(Ref<System::Object> target, int32_t value, float time);

    void Restart();
    void UpdateTargets(float dt, float levelTime);
    void OnHit(Ref<ZeruzEngine::Transform> zone, int32_t damage);
    ZERUZ_CLASS(WolfPackActor, LevelActor, "Game.dll", "Game", "WolfPackActor");
};
}  // namespace Game
