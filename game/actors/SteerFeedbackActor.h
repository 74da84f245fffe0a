// The main actor of a song section that feeds the player's steering back:
// a looping sound on one channel every instance shares, its level rising
// with how far the rider moves across the track, and a 2D screen effect
// turning with the steering.  Tutorial hint 15 shows on the fourth run
// that reaches frame 5184 leaning within a band.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace Game
{
struct SteerFeedbackActor : LevelActor
{
    static constexpr const char kLoopSound[] = "steer_loop";
    static constexpr const char kEffectName[] = "SteerRing";
    static constexpr int32_t kHint = 15;
    static constexpr int32_t kHintFrame = 5184;
    static constexpr int32_t kHintRuns = 4;
    // Opened once per process and kept; -1 while none is open.
    static inline int32_t s_iChannel = -1;

    float m_fOverrideSpeed;
    float m_fOverrideRate;
    // The new look of the level's props of kinds 4, 1 and 3.
    Ref<ZeruzEngine::Mesh> m_hPropKind4Mesh;
    Ref<ZeruzEngine::Material> m_hPropKind4Material;
    Ref<ZeruzEngine::Mesh> m_hPropKind1Mesh;
    Ref<ZeruzEngine::Material> m_hPropKind1Material;
    Ref<ZeruzEngine::Mesh> m_hPropKind3Mesh;
    Ref<ZeruzEngine::Material> m_hPropKind3Material;
    float m_fLoopLevel;
    bool m_bHasEffect;
    Effect2DHandle m_hEffect;
    float m_fEffectAngle;
    int32_t m_iHintCount;
    bool m_bHintArmed;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void OnLevelReset(bool deactivating) override;
    void OnSeekCompleted() override { ApplyOverride(); }
    void Tick(float dt, float levelTime) override { UpdateFeedback(dt, levelTime); }
    void TickLast(float dt, float levelTime) override { CheckHint(dt, levelTime); }
    void OnEffect2DSpawned(Effect2DHandle handle) override;
    void OnDisable() { StopLoop(); }
    void StopLoop();
    void Restart();
    void EndLoop();
    void ApplyOverride();
    void CheckHint(float dt, float levelTime);
    void UpdateFeedback(float dt, float levelTime);
    // The loop's level one frame on, from the distance moved across the
    // track in the frame and the stick's deflection.
    static float NextLoopLevel(float level, float distance, float stick, float dt);

    ZERUZ_CLASS(SteerFeedbackActor, LevelActor, "Game.dll", "Game", "SteerFeedbackActor");
};
}  // namespace Game
