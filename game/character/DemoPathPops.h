// The path pops fixture's script: a path set piece over a straight track of
// the script's making, placing the scene's partner rider on its pose and
// popping the scene's four squares in turn from beside the shown square,
// stepped by the script in the level's place.
#pragma once
#include "game/character/PlayerPathDriver.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct Character;
struct DemoPathPops : ZeruzEngine::MonoBehaviour
{
    // The track runs 100 units of distance from (-5, 0) to (5, 0) along +x,
    // its up towards the camera, so the pose's right is screen down; the
    // timing curve covers half the track in 10 s and player 6's lateral
    // curve is t - 1.
    static constexpr float kTrackStartX = -5.0f;
    static constexpr float kTrackEndX = 5.0f;
    static constexpr float kTimingSlope = 0.05f;
    static constexpr int32_t kPoseEndFrame = 600;
    static constexpr int32_t kPopStartFrame = 30;
    static constexpr int32_t kPopInterval = 30;
    // Frames over which a pop blends to its place and grows to full size,
    // and its constant lift.
    static constexpr float kBlendFrames = 30.0f;
    static constexpr float kGrowFrames = 10.0f;
    static constexpr float kLift = 0.5f;

    rt::Ref<PlayerPathDriver> m_hDriver;
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<Character> m_hPartner;
    float m_fTime;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoPathPops, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoPathPops")
    {
        constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
        b.Field("m_hDriver", &DemoPathPops::m_hDriver, run)
            .Field("m_hRunner", &DemoPathPops::m_hRunner, run)
            .Field("m_hPartner", &DemoPathPops::m_hPartner, run)
            .Field("m_fTime", &DemoPathPops::m_fTime, run)
            .Method<&DemoPathPops::Start>("Start")
            .Method<&DemoPathPops::Update>("Update");
    }
};
}  // namespace Game
