// The boss section ridden on two level mounts: the same boss, wolves,
// obstacles, opponents and fades as the boss encounter, but at each
// restart the session's default player stands in for the player and rides
// mount A in ride mode 3 with its feet held on the mount by IK, then
// mount B in ride mode 6 from the switch frame.  The boss carries one
// further character on its third anchor, its heads take no hits and its
// renderers go off from the hide frame.
#pragma once
#include <cstdint>

#include "game/actors/CerberusEncounterActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"

namespace Game
{
struct Player;

struct CerberusMountedEncounterActor : CerberusEncounterActor
{
    // Level data: the boss state its three upper layers play at a restart.
    static constexpr const char kBossLayerState[] = "Layer";
    // Mount A stops following the rider's body after this frame (its
    // Animator still places it while it runs).
    static constexpr int32_t kMountAFollowEndFrame = 8220;
    // The boss anchor the carried character rides on.
    static constexpr int32_t kCarriedAnchor = 2;

    int32_t m_iBossHideFrame;
    Ref<ZeruzEngine::Transform> m_hMountA;
    Ref<ZeruzEngine::Transform> m_hLeftFootTarget;
    Ref<ZeruzEngine::Transform> m_hRightFootTarget;
    int32_t m_iMountSwitchFrame;
    Ref<ZeruzEngine::GameObject> m_hMountB;
    Ref<ZeruzEngine::Animator> m_hMountBAnimator;
    Ref<ZeruzEngine::Transform> m_hCarriedFollower;
    ZeruzEngine::Vector3 m_vMountBRestPosition;
    ZeruzEngine::Quaternion m_qMountBRestRotation;

    int32_t m_iCarriedCharacter;
    Ref<List<Ref<ZeruzEngine::Renderer>>> m_hBossRenderers;
    Ref<Character> m_hSavedPlayer;
    Ref<ZeruzEngine::Animator> m_hMountAAnimator;
    bool m_bFootIK;
    bool m_bMountBActive;
    float m_fMountSwitchTime;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { RestartMounted(); }
    void OnLevelReset(bool deactivating) override { RestorePlayer(deactivating); }
    void TickEarly(float dt, float levelTime) override { UpdateMountedTimeline(dt, levelTime); }
    void Tick(float dt, float levelTime) override { UpdateMountedRides(dt, levelTime); }
    void TickAfterPlayers(float dt, float levelTime) override { UpdateMountedTargets(dt, levelTime); }
    void TickLate(float, float) override { AlignMount(); }
    void OnTracksUpdated(Ref<TrackedObject>, Ref<TrackedObject>) override { ApplyFootIkWeight(); }
    void OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time) override;
    void OnScriptCommand(Ref<System::Object>, int32_t value, float) override { OnAnimationEvent(value); }

    void RestartMounted();
    void RestorePlayer(bool deactivating);
    void UpdateMountedTimeline(float dt, float levelTime);
    void UpdateMountedRides(float dt, float levelTime);
    void UpdateMountedTargets(float dt, float levelTime);
    void AlignMount();
    void ApplyFootIkWeight();
    void OnAnimationEvent(int32_t code);
    ZERUZ_CLASS(CerberusMountedEncounterActor, CerberusEncounterActor, "Game.dll", "Game", "CerberusMountedEncounterActor");

protected:
    void SetOpponentsDriven(bool driven) override;
    void PlaceCarried() override;

private:
    Ref<Character> Rider();
    Ref<Player> StandIn();
};
}  // namespace Game
