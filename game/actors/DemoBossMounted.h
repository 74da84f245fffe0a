// The boss mounted fixture's script: the mounted encounter's actor over the
// scene's level rider (player 0) and stand-in (the session's default
// player), whose model holds its left leg in the IK kit's component, two
// mounts with the stand-in's foot targets on the first, and a boss.  The
// level time starts at a fixed frame and counts one frame per update; at
// the script's frames the level sends the feet commands (11 lets them go
// from the mount, 10 holds them again).  The stand-in stands still; before the solve
// each frame the leg is posed straight again (its bones unturned), as the
// rider's animation would, so the kit's solve is all that moves the foot.
// As the boss targets fixture does, a press of its store key stores the
// last frame played and one of its seek key seeks the runner back to it
// (the actor among the runner's actors) to play the frames again.
#pragma once
#include <cstdint>

#include "game/actors/CerberusMountedEncounterActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
inline constexpr const char kBossMountedLogPrefix[] = "[DemoBossMounted] ";

struct DemoBossMounted : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kFirstFrame = 700;
    static constexpr int32_t kLegBones = 3;
    static constexpr const char* kLegNames[kLegBones] = {"Thigh", "Calf", "Foot"};

    int32_t m_iFeetHeldFrame;
    int32_t m_iFeetFreeFrame;
    int32_t m_iMountSwitchFrame;
    int32_t m_iBossHideFrame;
    ZeruzEngine::Vector3 m_vMountBRest;
    Ref<CerberusMountedEncounterActor> m_hActor;
    Ref<LevelRunner> m_hRunner;
    Ref<rt::Array<Ref<ZeruzEngine::Transform>>> m_hLeg;
    int32_t m_iFrame;
    // The frame stored (-1 none), counted from the first frame.
    int32_t m_iStoredFrame;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoBossMounted, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoBossMounted");
};
}  // namespace Game
