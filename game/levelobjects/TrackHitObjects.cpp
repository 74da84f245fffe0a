/*
 * Animates a pad's parts from curves and frame meshes, and passes zone triggers of pads and boosts
 * on to their runner. PadObject::Update picks one entry for each part: hit once the zone has
 * fired, otherwise appear and then idle. ShowEntry turns that entry and a time fraction into the
 * node's position, scale and rotation, then ShowFrame swaps its mesh. Reset puts a pad back to
 * hidden and unhit so that the same object can be played again.
 */
#include "game/levelobjects/TrackHitObjects.h"

#include <algorithm>

#include "game/levelobjects/LevelProp.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void PadObject::Ctor()
{
    m_iModelStateHash = -1;
    m_iRigStateHash = -1;
    m_aParts = rt::NewArray<Ref<SceneNode>>(kParts);
}

// Without animations only the flags and the hit time are cleared; model and parts are left as they
// are.
void PadObject::Reset()
{
    m_bVisible = false;
    m_bHit = false;
    m_fHitTime = 0.0f;
    if (m_aAnims == nullptr)
        return;
    if (m_hModel != nullptr && m_hModel->m_hGameObject != nullptr)
        m_hModel->m_hGameObject->SetActive(false);
    for (int32_t k = 0; k < kParts; ++k)
        if (SceneNode* part = m_aParts->data()[k].Get())
        {
            LevelProp::SceneUtils()->ReplaceMesh(part->m_hGameObject, nullptr, true);
            // Cleared together with the shown mesh, because ShowFrame skips a mesh equal to this
            // one: a stale value would leave the part empty when the same frame comes first again.
            part->m_hMesh = nullptr;
        }
}

void PadObject::ShowFrame(int32_t part, ZonePropAnim* entry, float t)
{
    if (entry->frames == nullptr || entry->frameCount <= 0)
        return;
    // With 10 frames, t = 0.37 gives frame 3, while t = 1 would give 10 and is held at 9. A hit
    // running past its duration therefore stays on the last frame.
    const int32_t frame = std::clamp(static_cast<int32_t>(static_cast<float>(entry->frameCount) * t), 0, entry->frameCount - 1);
    // The list can hold fewer meshes than frameCount says; the part then keeps the mesh it has.
    if (frame >= entry->frames->get_Count())
        return;
    SceneNode* node = m_aParts->data()[part].Get();
    Ref<Z::Mesh> mesh = entry->frames->get_Item(frame);
    if (mesh.Get() == node->m_hMesh.Get())
        return;
    LevelProp::SceneUtils()->ReplaceMesh(node->m_hGameObject, mesh, true);
    node->m_hMesh = mesh;
}

void PadObject::ShowEntry(int32_t part, ZonePropAnim* entry, float t)
{
    SceneNode* node = m_aParts->data()[part].Get();
    TransformState* state = node->m_hTransformState.Get();
    Ref<Z::Transform> transform = node->m_hTransform;
    // Height is an offset from the node's own local height, while depth replaces z outright and x
    // keeps its value in the state.
    state->m_position.y = node->m_localPosition.y + LevelProp::Evaluate(entry->Height, t, 0.0f);
    state->m_position.z = LevelProp::Evaluate(entry->Depth, t, 0.0f);
    transform->set_localPosition(state->m_position);
    const float uniform = LevelProp::Evaluate(entry->Scale, t, 1.0f);
    // Rebuilt from the node's local scale on each call, so factors never pile up over frames. A
    // local x of 2 with Scale 0.5 and ScaleX 3 gives 3.
    state->m_scale = node->m_localScale * uniform;
    state->m_scale.x *= LevelProp::Evaluate(entry->ScaleX, t, 1.0f);
    state->m_scale.y *= LevelProp::Evaluate(entry->ScaleY, t, 1.0f);
    state->m_scale.z *= LevelProp::Evaluate(entry->ScaleZ, t, 1.0f);
    transform->set_localScale(state->m_scale);
    transform->set_localRotation(Z::Quaternion::Euler(LevelProp::Evaluate(entry->EulerX, t, 0.0f), LevelProp::Evaluate(entry->EulerY, t, 0.0f), LevelProp::Evaluate(entry->EulerZ, t, 0.0f)));
    ShowFrame(part, entry, t);
}

void PadObject::Update(float dt, float levelTime)
{
    if (m_aAnims == nullptr)
        return;
    // Tested before the level time, so a fired zone ends appear and idle for good until it no
    // longer reports having fired.
    if (m_hZone != nullptr && m_hZone->HasFired())
    {
        // The hit plays on the frame delta alone, whatever the level time does.
        m_fHitTime += dt;
        for (int32_t k = 0; k < kParts; ++k)
        {
            ZonePropAnim* entry = Entry(k, kHit);
            ShowEntry(k, entry, m_fHitTime / entry->duration);
        }
        return;
    }
    if (levelTime < m_fTime)
        return;
    if (!m_bVisible)
    {
        m_bVisible = true;
        if (m_hModel != nullptr && m_hModel->m_hGameObject != nullptr)
            m_hModel->m_hGameObject->SetActive(true);
    }
    const float e = levelTime - m_fTime;
    // Durations are per part, so one part may idle while another still appears. At 0.5 past
    // m_fTime, a duration of 2 gives t = 0.25.
    for (int32_t k = 0; k < kParts; ++k)
    {
        ZonePropAnim* appear = Entry(k, kAppear);
        if (e <= appear->duration)
            ShowEntry(k, appear, e / appear->duration);
        else
        {
            ZonePropAnim* idle = Entry(k, kIdle);
            // The pulse runs backwards through the entry: a pulse of 1 shows its start, 0 its end.
            ShowEntry(k, idle, 1.0f - m_hRunner->GetBeatPulse(1.0f / idle->duration));
        }
    }
}

void PadObject::OnZoneTriggered()
{
    m_hRunner->OnPadHit(Ref<PadObject>(this));
}

void BoostObject::Ctor()
{
    m_aZones = rt::NewArray<Ref<TriggerZone>>(2);
    m_aLateral = rt::NewArray<float>(2);
    m_aSecondary = rt::NewArray<float>(2);
    m_aSideNodes = rt::NewArray<Ref<SceneNode>>(2);
}

// 0 is also the answer when neither zone has fired, and 1 wins when both have, so the result only
// means something after a trigger.
int32_t BoostObject::FiredSide()
{
    TriggerZone* second = (*m_aZones)[1].Get();
    return second != nullptr && second->HasFired() ? 1 : 0;
}

void BoostObject::OnZoneTriggered()
{
    m_hRunner->OnBoostHit(Ref<BoostObject>(this));
}
}  // namespace Game

void Game::PadObject::rt_Describe(rt::ClassBuilder<PadObject>& b)
{
    b.Ctor<&PadObject::Ctor>()
        .Field("m_fTime", &PadObject::m_fTime)
        .Field("m_bHit", &PadObject::m_bHit)
        .Field("m_vValue", &PadObject::m_vValue)
        .Field("m_fValueC", &PadObject::m_fValueC)
        .Field("m_iCurveSet", &PadObject::m_iCurveSet)
        .Field("m_bImpulse", &PadObject::m_bImpulse)
        .Field("m_fImpulseValue", &PadObject::m_fImpulseValue)
        .Field("m_bPlayerReaction", &PadObject::m_bPlayerReaction)
        .Field("m_iModelStateHash", &PadObject::m_iModelStateHash)
        .Field("m_iRigStateHash", &PadObject::m_iRigStateHash)
        .Field("m_hRunner", &PadObject::m_hRunner)
        .Field("m_hModel", &PadObject::m_hModel)
        .Field("m_aParts", &PadObject::m_aParts)
        .Field("m_hZone", &PadObject::m_hZone)
        .Field("m_bVisible", &PadObject::m_bVisible)
        .Field("m_fHitTime", &PadObject::m_fHitTime)
        .Field("m_aAnims", &PadObject::m_aAnims);
}

void Game::BoostObject::rt_Describe(rt::ClassBuilder<BoostObject>& b)
{
    b.Ctor<&BoostObject::Ctor>()
        .Field("m_aZones", &BoostObject::m_aZones)
        .Field("m_aLateral", &BoostObject::m_aLateral)
        .Field("m_aSecondary", &BoostObject::m_aSecondary)
        .Field("m_hRunner", &BoostObject::m_hRunner)
        .Field("m_hNode", &BoostObject::m_hNode)
        .Field("m_aSideNodes", &BoostObject::m_aSideNodes);
}

void Game::SwitchEffect::rt_Describe(rt::ClassBuilder<SwitchEffect>& b)
{
    b.Field("duration", &SwitchEffect::duration)
        .Field("elapsed", &SwitchEffect::elapsed)
        .Field("scale", &SwitchEffect::scale)
        .Field("curveSet", &SwitchEffect::curveSet)
        .Field("side", &SwitchEffect::side)
        .Field("flag", &SwitchEffect::flag);
}

ZERUZ_REGISTER(Game::PadObject)
ZERUZ_REGISTER(Game::BoostObject)
ZERUZ_REGISTER(Game::SwitchEffect)
