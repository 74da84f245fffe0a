/*
 * Animates a two-sided switch object and reports its gate hits to the runner, and sets up the
 * track area and animated toggle records. On each Update, a side picks its hit, appear or idle
 * entry and a time within it; ShowEntry then poses that side's two nodes and ShowFrame swaps their
 * meshes. m_aShownMeshes remembers what each node shows, so any code that changes a node's mesh
 * must keep it in step. Reset empties both together.
 */
#include "game/levelobjects/TwinZone.h"

#include <algorithm>
#include <cmath>

#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
float Curve(Z::AnimationCurve* c, float t)
{
    return c->Evaluate(t);
}
}  // namespace

void TwinZoneProp::Ctor()
{
    // Until a real position is set, the object lies beyond every point of the track.
    m_fPosition = std::numeric_limits<float>::max();
    m_iModelStateHash = -1;
    m_iRigStateHash = -1;
    // The slots start out null. Reset and FirstSideFired accept that, but once m_hAnims is set,
    // Update needs both zones and every node it poses.
    m_aZones = rt::NewArray<Ref<TriggerZone>>(2);
    m_aNodes = rt::NewArray<Ref<SceneNode>>(4);
    m_aSideNodes = rt::NewArray<Ref<SceneNode>>(2);
    m_aShownMeshes = rt::NewArray<Ref<Z::Mesh>>(4);
}

void TwinZoneProp::Reset()
{
    // Only this object's own state is cleared. Update asks the zones whether they fired, so a zone
    // that still says so would start the hit animation again from 0.
    m_bHit = false;
    m_fHitTime = 0.0f;
    // The scene utilities only when a node shows a frame: an object
    // without nodes resets without the factory.
    Ref<SceneUtil> util;
    for (int32_t i = 0; i < 4; ++i)
    {
        if (Ref<SceneNode> node = (*m_aNodes)[i]; node != nullptr)
        {
            if (util == nullptr)
                util = Services::GetObjectFactory()->GetSceneUtil();
            // Taking the mesh away hides the node. The remembered mesh must be cleared with it, or
            // ShowFrame would take the same frame as already shown and leave the node empty.
            util->ReplaceMesh(node->m_hGameObject, nullptr, true);
        }
        (*m_aShownMeshes)[i] = nullptr;
    }
}

void TwinZoneProp::ShowFrame(int32_t nodeIndex, Ref<TwinZoneAnim> anim, float t)
{
    // An entry without frames (or with fewer meshes than it counts) moves
    // its nodes but has no mesh to show past its list.
    const int32_t listed = anim->m_hFrames != nullptr ? anim->m_hFrames->get_Count() : 0;
    const int32_t count = std::min(anim->m_iFrameCount, listed);
    // Leaves the current mesh in place, and keeps the clamp below from getting an upper bound of
    // -1.
    if (count <= 0)
        return;
    // With 8 frames, t 0.5 gives frame 4, while t 1 gives 8 and is clamped to 7. A t past 1
    // therefore holds the last frame.
    const int32_t frame = std::clamp(static_cast<int32_t>(static_cast<float>(count) * t), 0, count - 1);
    Ref<Z::Mesh> mesh = anim->m_hFrames->get_Item(frame);
    // Skips the swap while t stays within one frame, which is the usual case between two updates.
    if ((*m_aShownMeshes)[nodeIndex].Get() == mesh.Get())
        return;
    Services::GetObjectFactory()->GetSceneUtil()->ReplaceMesh((*m_aNodes)[nodeIndex]->m_hGameObject, mesh, true);
    (*m_aShownMeshes)[nodeIndex] = mesh;
}

void TwinZoneProp::ShowEntry(int32_t nodeIndex, Ref<TwinZoneAnim> e, float t, float mirror)
{
    SceneNode* node = (*m_aNodes)[nodeIndex].Get();
    TransformState* state = node->m_hTransformState.Get();
    // Height is added to the node's resting y, while Depth replaces z outright. x keeps whatever
    // the transform state holds.
    state->m_position.y = node->m_localPosition.y + Curve(e->Height.Get(), t);
    state->m_position.z = Curve(e->Depth.Get(), t);
    Z::Transform* transform = node->m_hTransform.Get();
    transform->set_localPosition(state->m_position);
    // The curve multiplies the node's own scale, so a value of 1 shows it at its built size.
    transform->set_localScale(node->m_localScale * Curve(e->Scale.Get(), t));
    // Mirroring left to right keeps a turn about x and reverses turns about y and z. A y curve
    // value of 30 turns side 0 by 30 degrees and side 1 by -30.
    transform->set_localRotation(Z::Quaternion::Euler(Curve(e->EulerX.Get(), t), mirror * Curve(e->EulerY.Get(), t), mirror * Curve(e->EulerZ.Get(), t)));
    ShowFrame(nodeIndex, e, t);
}

void TwinZoneProp::Update(float delta, float levelTime)
{
    // A switch built without its animation record only reports hits.
    if (m_hAnims == nullptr)
        return;
    List<Ref<TwinZoneAnim>>* anims = m_hAnims->m_hAnims.Get();
    for (int32_t side = 0; side < 2; ++side)
    {
        const float mirror = side == 0 ? 1.0f : -1.0f;
        Ref<TwinZoneAnim> entry;
        float t = 0.0f;
        // The hit is tested first, so it cuts short the appear animation and plays even before the
        // start time. The sides are judged separately: one can play its hit while the other idles.
        if ((*m_aZones)[side]->HasFired())
        {
            m_fHitTime += delta;
            entry = anims->get_Item(TwinZoneAnimTunables::kHit);
            // This t is not limited to 1. With a duration of 0.5 and a hit time of 0.75 it is 1.5,
            // so the curves are read past their normal range and the mesh stays on its last frame.
            // Durations must not be zero, as the idle and appear steps divide by theirs too.
            t = m_fHitTime / entry->m_fDuration;
        }
        else if (levelTime >= m_fStartTime)
        {
            Ref<TwinZoneAnim> appear = anims->get_Item(TwinZoneAnimTunables::kAppear);
            // With a start time of 10 and a duration of 0.5, level time 10.2 gives t 0.4 and 10.5
            // still gives t 1; anything later falls to idle.
            if (levelTime - m_fStartTime <= appear->m_fDuration)
            {
                entry = appear;
                t = (levelTime - m_fStartTime) / appear->m_fDuration;
            }
            else
            {
                entry = anims->get_Item(TwinZoneAnimTunables::kIdle);
                // Idle follows the runner's beat rather than the time since the start, with the
                // inverse of the entry's duration passed as the rate.
                t = m_hRunner->GetBeatPulse(1.0f / entry->m_fDuration);
            }
        }
        else
            continue;
        // Reached only with an entry chosen. Before the start time an unfired side is skipped, so
        // its nodes stay as Reset left them, without meshes.
        ShowEntry(2 * side, entry, t, mirror);
        ShowEntry(2 * side + 1, entry, t, mirror);
    }
}

void TwinZoneProp::OnZoneTriggered()
{
    // The call does not say which zone fired; FirstSideFired can tell. m_bHit is not set here
    // either.
    m_hRunner->OnTwinZoneHit(Ref<TwinZoneProp>(this));
}

bool TwinZoneProp::FirstSideFired()
{
    TriggerZone* first = (*m_aZones)[0].Get();
    // False can mean that the second side fired or that neither did, so the answer names a side
    // only after a hit. If both have fired, the first side wins.
    return first != nullptr && first->HasFired();
}

void TrackArea::Ctor()
{
    m_fFactor = 1.0f;
    // An empty string rather than null, which Prepare treats the same way.
    m_sName = rt::NewString("");
    m_iNameHash = -1;
}

void TrackArea::Prepare()
{
    m_bInside = false;
    m_fBlend = 0.0f;
    // The hash is worked out only here, so Prepare must run again after the name changes. Null is
    // tested before the length is read, and -1 stands for no name.
    m_iNameHash = m_sName == nullptr || m_sName->get_Length() == 0 ? -1 : Z::Animator::StringToHash(m_sName.Get());
}

void AnimatedToggle::Ctor()
{
    m_iCount = 8;
    m_iStateA = -1;
    m_iStateB = -1;
    // Created here so that entries can be added without a null check.
    m_hTimes = rt::New<Dictionary<int32_t, float>>();
}
}  // namespace Game

void Game::TwinZoneAnim::rt_Describe(rt::ClassBuilder<TwinZoneAnim>& b)
{
    b.Field("m_fDuration", &TwinZoneAnim::m_fDuration)
        .Field("Scale", &TwinZoneAnim::Scale)
        .Field("EulerX", &TwinZoneAnim::EulerX)
        .Field("EulerY", &TwinZoneAnim::EulerY)
        .Field("EulerZ", &TwinZoneAnim::EulerZ)
        .Field("Height", &TwinZoneAnim::Height)
        .Field("Depth", &TwinZoneAnim::Depth)
        .Field("m_iFrameCount", &TwinZoneAnim::m_iFrameCount)
        .Field("m_hFrames", &TwinZoneAnim::m_hFrames);
}

void Game::TwinZoneAnimTunables::rt_Describe(rt::ClassBuilder<TwinZoneAnimTunables>& b)
{
    b.Field("m_hAnims", &TwinZoneAnimTunables::m_hAnims);
}

void Game::TwinZoneProp::rt_Describe(rt::ClassBuilder<TwinZoneProp>& b)
{
    // The list takes in working state such as m_fHitTime and m_aShownMeshes, not just the values
    // set when the switch is built.
    b.Field("m_fStartTime", &TwinZoneProp::m_fStartTime)
        .Field("m_bHit", &TwinZoneProp::m_bHit)
        .Field("m_fHitTime", &TwinZoneProp::m_fHitTime)
        .Field("m_fPosition", &TwinZoneProp::m_fPosition)
        .Field("m_bNearMarker", &TwinZoneProp::m_bNearMarker)
        .Field("m_bSideA", &TwinZoneProp::m_bSideA)
        .Field("m_fSideA", &TwinZoneProp::m_fSideA)
        .Field("m_bSideB", &TwinZoneProp::m_bSideB)
        .Field("m_fSideB", &TwinZoneProp::m_fSideB)
        .Field("m_iType", &TwinZoneProp::m_iType)
        .Field("m_bPlayerReaction", &TwinZoneProp::m_bPlayerReaction)
        .Field("m_iModelStateHash", &TwinZoneProp::m_iModelStateHash)
        .Field("m_iRigStateHash", &TwinZoneProp::m_iRigStateHash)
        .Field("m_hRunner", &TwinZoneProp::m_hRunner)
        .Field("m_hPlaceholder", &TwinZoneProp::m_hPlaceholder)
        .Field("m_aZones", &TwinZoneProp::m_aZones)
        .Field("m_aNodes", &TwinZoneProp::m_aNodes)
        .Field("m_aSideNodes", &TwinZoneProp::m_aSideNodes)
        .Field("m_hAnims", &TwinZoneProp::m_hAnims)
        .Field("m_aShownMeshes", &TwinZoneProp::m_aShownMeshes);
}

void Game::TwinZoneHit::rt_Describe(rt::ClassBuilder<TwinZoneHit>& b)
{
    b.Field("m_fValue", &TwinZoneHit::m_fValue)
        .Field("m_fDirection", &TwinZoneHit::m_fDirection)
        .Field("m_iType", &TwinZoneHit::m_iType)
        .Field("m_bFirstZone", &TwinZoneHit::m_bFirstZone)
        .Field("m_bNearMarker", &TwinZoneHit::m_bNearMarker);
}


void Game::TrackArea::rt_Describe(rt::ClassBuilder<TrackArea>& b)
{
    // Prepare overwrites m_bInside, m_fBlend and m_iNameHash, so values given to them earlier do
    // not last.
    b.Field("m_fMinX", &TrackArea::m_fMinX)
        .Field("m_fMaxX", &TrackArea::m_fMaxX)
        .Field("m_fMinY", &TrackArea::m_fMinY)
        .Field("m_fMaxY", &TrackArea::m_fMaxY)
        .Field("m_vPush", &TrackArea::m_vPush)
        .Field("m_fFactor", &TrackArea::m_fFactor)
        .Field("m_sName", &TrackArea::m_sName)
        .Field("m_bInside", &TrackArea::m_bInside)
        .Field("m_fBlend", &TrackArea::m_fBlend)
        .Field("m_iNameHash", &TrackArea::m_iNameHash);
}

void Game::AnimatedToggle::rt_Describe(rt::ClassBuilder<AnimatedToggle>& b)
{
    b.Field("m_iCount", &AnimatedToggle::m_iCount)
        .Field("m_iStateA", &AnimatedToggle::m_iStateA)
        .Field("m_iStateB", &AnimatedToggle::m_iStateB)
        .Field("m_bFlag", &AnimatedToggle::m_bFlag)
        .Field("m_vOffset", &AnimatedToggle::m_vOffset)
        .Field("m_hAnimator", &AnimatedToggle::m_hAnimator)
        .Field("m_hNode", &AnimatedToggle::m_hNode)
        .Field("m_hChildNode", &AnimatedToggle::m_hChildNode)
        .Field("m_vSecondOffset", &AnimatedToggle::m_vSecondOffset)
        .Field("m_hTimes", &AnimatedToggle::m_hTimes);
}

// Each type described above has its line here; a new record needs both.
ZERUZ_REGISTER(Game::TwinZoneAnim)
ZERUZ_REGISTER(Game::TwinZoneAnimTunables)
ZERUZ_REGISTER(Game::TwinZoneProp)
ZERUZ_REGISTER(Game::TwinZoneHit)
ZERUZ_REGISTER(Game::TrackArea)
ZERUZ_REGISTER(Game::AnimatedToggle)
