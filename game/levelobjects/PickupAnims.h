// The pose curves of the props built from two or more parts: per kind a
// list of entries (appear, expire, idle, collect or broken), each with its
// length, a per-piece stagger, curves over a normalized time and sprite
// frames; a breakable's second part reads its own sub-entry.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace ZeruzEngine
{
struct Mesh;
}

namespace Game
{
struct SceneNode;

struct PickupSubAnim : System::Object
{
    Ref<ZeruzEngine::AnimationCurve> Scale;
    Ref<ZeruzEngine::AnimationCurve> Spin;
    Ref<ZeruzEngine::AnimationCurve> Pitch;
    Ref<ZeruzEngine::AnimationCurve> Roll;
    Ref<ZeruzEngine::AnimationCurve> Height;
    Ref<ZeruzEngine::AnimationCurve> Depth;
    int32_t m_iFrameCount;
    Ref<List<Ref<ZeruzEngine::Mesh>>> Meshes;
    ZERUZ_CLASS(PickupSubAnim, System::Object, "Game.dll", "Game", "PickupSubAnim");
};

struct PickupAnim : PickupSubAnim
{
    alignas(8) float m_fDuration;
    float m_fPieceDelay;
    Ref<List<Ref<PickupSubAnim>>> SubAnims;
    ZERUZ_CLASS(PickupAnim, PickupSubAnim, "Game.dll", "Game", "PickupAnim");
};

struct PickupAnimTunables : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kAppear = 0;
    static constexpr int32_t kExpire = 1;
    static constexpr int32_t kIdle = 2;
    static constexpr int32_t kCollect = 3;
    Ref<List<Ref<PickupAnim>>> anims;
    // The entry, or null when the list is short or missing.
    PickupAnim* Entry(int32_t i);
    ZERUZ_CLASS(PickupAnimTunables, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PickupAnimTunables");
};

struct PickupPose
{
    // The node posed from an entry at t: height and depth over its stored
    // local position, scale on its base scale times k, rotation from
    // pitch, spin and roll; then the entry's sprite frame.
    static void Apply(SceneNode* node, PickupSubAnim* e, float t, float k);
    // The frame at normalized time t of count frames, clamped to them.
    static int32_t FrameAt(int32_t count, float t);
    static void ShowFrame(SceneNode* node, PickupSubAnim* e, float t);
};
}  // namespace Game
