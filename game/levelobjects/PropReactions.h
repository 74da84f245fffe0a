// What a collected row does to the ride: curves over the seconds since its
// collection, added each frame into the runner's camera and player
// reaction records and multiplied into the player's input scale.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace Game
{
// Twelve curves: the first six for every ride mode but 2, the last six for
// ride mode 2.
struct PropReactionTunables : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kPrefab[] = "Tunables/PropReactionTunables";
    static constexpr const char kComponent[] = "PropReactionTunables";
    Ref<ZeruzEngine::AnimationCurve> CameraDisplace;
    Ref<ZeruzEngine::AnimationCurve> PlayerInput;
    Ref<ZeruzEngine::AnimationCurve> PlayerDisplace;
    Ref<ZeruzEngine::AnimationCurve> PlayerScaleX;
    Ref<ZeruzEngine::AnimationCurve> PlayerScaleY;
    Ref<ZeruzEngine::AnimationCurve> PlayerScaleZ;
    Ref<ZeruzEngine::AnimationCurve> SportCarCameraDisplace;
    Ref<ZeruzEngine::AnimationCurve> SportCarPlayerInput;
    Ref<ZeruzEngine::AnimationCurve> SportCarPlayerDisplace;
    Ref<ZeruzEngine::AnimationCurve> SportCarPlayerScaleX;
    Ref<ZeruzEngine::AnimationCurve> SportCarPlayerScaleY;
    Ref<ZeruzEngine::AnimationCurve> SportCarPlayerScaleZ;

    // The game's record, from its tunables prefab; null when missing.
    static Ref<PropReactionTunables> Find();
    ZERUZ_CLASS(PropReactionTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PropReactionTunables");
};

// The runner's camera reaction record: the props add to the displacement
// and mark both modes 2 while a reaction runs.
struct CameraReaction : System::Object
{
    float m_fDisplaceAmount;
    float m_fDisplacePhase;
    int32_t m_iModeA;
    int32_t m_iModeB;
    // Back to no reaction, before the props add this frame's.
    void Clear();
    ZERUZ_CLASS(CameraReaction, System::Object, "Game.dll", "Game", "CameraReaction");
};

// The runner's player reaction record: a displacement and per-axis scale
// offsets the props add to.
struct PlayerReaction : System::Object
{
    float m_fScaleX;
    float m_fScaleY;
    float m_fScaleZ;
    float m_fDisplace;
    int32_t m_iModeA;
    int32_t m_iModeB;
    void Clear();
    ZERUZ_CLASS(PlayerReaction, System::Object, "Game.dll", "Game", "PlayerReaction");
};
}  // namespace Game
