// A chain of segments that flies from the strike point on player 0's
// model to a target (an object, or the point under the aim reticle),
// segments leaving one after another; with a target it reports its impact
// once the lead segment has travelled, and it ends when the last segment
// has been out for 0.4 s.  The session spawns it from its pool and steps it.
#pragma once
#include <cstdint>

#include "game/actors/SpawnedEffectBehaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct AnimationCurve;
struct Transform;
}  // namespace ZeruzEngine

namespace Game
{
// One segment's flight; pooled and shared by every strike.
struct ChainSegment : System::Object
{
    // Negative until the segment is launched.
    float m_fAge;
    Ref<ZeruzEngine::Transform> m_hTransform;
    ZeruzEngine::Quaternion m_qRotation;

    void Ctor();
    ZERUZ_CLASS(ChainSegment, System::Object, "Game.dll", "Game", "ChainSegment");
};

struct ChainStrike : SpawnedEffectBehaviour
{
    // Segments leave this far apart.
    static constexpr float kSegmentInterval = 1.0f / 120.0f;
    // The strike ends once its last segment has been out this long.
    static constexpr float kEndAge = 0.4f;
    static constexpr float kSpinRate = 4000.0f;
    static constexpr int32_t kSegmentPoolCount = 128;
    static constexpr int32_t kRecordCapacity = 64;
    // The impact's camera shake and reaction.
    static constexpr float kImpactShake = 0.1f;
    static constexpr float kImpactShakeTime = 0.5f;
    static constexpr int32_t kImpactReaction = 2;
    // The child of the player's model the strike leaves from.
    static constexpr const char kStrikePointName[] = "StrikePoint";

    Ref<ZeruzEngine::AnimationCurve> m_hHeadScaleCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hProgressCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hSegmentScaleCurve;
    Ref<ZeruzEngine::Transform> m_hHead;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hSegments;
    bool m_bStarted;
    bool m_bHasTarget;
    bool m_bImpactReported;
    float m_fElapsed;
    float m_fSpin;
    // Absolute with a target, else relative to the camera pivot.
    ZeruzEngine::Vector3 m_vEnd;
    ZeruzEngine::Vector3 m_vStart;
    ZeruzEngine::Vector3 m_vControl;
    ZeruzEngine::Vector3 m_vStartForward;
    ZeruzEngine::Quaternion m_qLaunchRotation;
    Ref<ZeruzEngine::Transform> m_hPivot;
    Ref<ZeruzEngine::Transform> m_hTarget;
    Ref<SharedPooledList<ChainSegment>> m_hRecords;
    // How long a segment flies before it stops turning and, for the lead
    // one, strikes; and how deep under the reticle a strike without a
    // target ends.  Both come with the prefab.
    float m_fTravelTime;
    float m_fAimDistance;

    void Ctor();
    // Registers the shared pool of segment records once per process.
    static void CreateSegmentPool();
    // Only before the flight starts.
    void SetTarget(Ref<ZeruzEngine::Transform> target);
    void SetLaunchRotation(ZeruzEngine::Quaternion rotation) { m_qLaunchRotation = rotation; }
    bool IsStarted() { return m_bStarted; }
    bool IsImpactReported() { return m_bImpactReported; }

    void Update(float dt) override;
    void OnRelease() override;
    // The strike point on player 0's model; null without a player.
    static Ref<ZeruzEngine::Transform> StrikePoint();
    ZERUZ_CLASS(ChainStrike, SpawnedEffectBehaviour, "Game.dll", "Game", "ChainStrike");

private:
    void Start();
    void PlaceSegment(int32_t i, ZeruzEngine::Quaternion roll);
    void ReportImpact();
};
}  // namespace Game
