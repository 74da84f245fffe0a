// The boss targets fixture's script: the boss encounter's actor over the
// scene's two anchors (a wolf under the first, two obstacles under the
// second) with no boss, stepped each frame at the scene's time as the level
// runner steps its main actor, the runner placing the objects it tracks
// after the actor's ride step.  At its hit frame the script reports the
// hits the targets' throw zones would: five on the first obstacle and a
// kill on the wolf.  The kill's debris comes from the fixture's prefab, and
// the game view fades along the fixture's curve toward its tint while it
// flies.  Over the game's audio (bin/DemoBossSounds) the targets find
// their sounds by name and the script steps the sound channels each frame,
// logging the hit frame's time.  With m_bWolfPack (bin/DemoWolfPack) the
// wolf pack's actor runs the same scene in its place: it owns the wolf
// only, and the obstacles are nothing to it.  With a player speed
// (bin/DemoBossPickups) a player faces -x at that speed, so the kill throws
// its pickups along -x with the debris; the script steps the runner's
// props after the actor, as the runner does.  With the pack and bananas
// (bin/DemoPackBananas) the bananas are the runner's one level prop, a
// kind-1 pickup, and the wolf is the pack's leader, so its kill brings them
// out ahead of the player, launched with its debris.  A press of
// kStoreKey stores the last frame played as the checkpoint; one of kSeekKey
// seeks the runner back to it, the actor among its actors, and plays on
// over the stored frames' times.  From the store on, each frame's target
// states are logged, so a frame played again after the seek can be set
// against the same frame played straight.
#pragma once
#include <cstdint>

#include "game/actors/CerberusEncounterActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct ScoreSystem;

inline constexpr const char kBossTargetsLogPrefix[] = "[DemoBossTargets] ";

struct DemoBossTargets : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kAnchorAName[] = "AnchorA";
    static constexpr const char kAnchorBName[] = "AnchorB";
    static constexpr const char kHitObstacleName[] = "Rock0";
    static constexpr const char kWolfName[] = "Wolf0";
    static constexpr int32_t kObstacleHits = 5;
    // 'c' and 'r'.
    static constexpr int32_t kStoreKey = 99;
    static constexpr int32_t kSeekKey = 114;

    int32_t m_iHitFrame;
    int32_t m_iObstacleDamage;
    int32_t m_iWolfDamage;
    Ref<ZeruzEngine::GameObject> m_hExplosionPrefab;
    Ref<ZeruzEngine::AnimationCurve> m_hGameViewFade;
    ZeruzEngine::Color m_cGameViewTint;
    bool m_bGameAudio;
    bool m_bWolfPack;
    float m_fPlayerSpeed;
    Ref<ZeruzEngine::GameObject> m_hBananas;
    Ref<LevelActor> m_hActor;
    Ref<LevelRunner> m_hRunner;
    int32_t m_iFrame;
    // Each frame's level time, by frame (0 the start), and the frame stored
    // (-1 none); after a seek, the clock's lead over the level time.
    Ref<List<float>> m_hFrameTimes;
    int32_t m_iStoredFrame;
    float m_fTimeShift;
    Ref<ScoreSystem> m_hScore;

    void Start();
    void Update();
    void FreshScore();
    void Seek();
    void LogStates();
    ZERUZ_CLASS(DemoBossTargets, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoBossTargets");
};
}  // namespace Game
