// The mount tint fixture's script: a solo board controller whose tinted
// part runs a red to blue ramp from frame 30 and whose rider's model takes
// its other material at frame 30, the script stepping the controller in
// the level's place.
#pragma once
#include "game/actors/MountControllers.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct DemoMountTint : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kRampStartFrame = 30;
    static constexpr int32_t kModelSwapFrame = 30;

    rt::Ref<MountControllerSolo> m_hMount;
    rt::Ref<LevelRunner> m_hRunner;
    float m_fTime;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoMountTint, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoMountTint")
    {
        b.Field("m_hMount", &DemoMountTint::m_hMount, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hRunner", &DemoMountTint::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_fTime", &DemoMountTint::m_fTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoMountTint::Start>("Start")
            .Method<&DemoMountTint::Update>("Update");
    }
};
}  // namespace Game
