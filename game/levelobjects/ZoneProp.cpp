#include "game/levelobjects/ZoneProp.h"

#include <algorithm>

#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelProp.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void ZoneProp::Ctor()
{
    modelStateHash = -1;
    rigStateHash = -1;
    root = rt::New<SceneNode>();
    parts = rt::NewArray<Ref<SceneNode>>(kParts);
    anims = rt::NewArray<Anims>(kParts);
}

void ZoneProp::Reset()
{
    visible = false;
    hit = false;
    hitTime = 0.0f;
    if (root->m_hGameObject != nullptr)
        root->m_hGameObject->SetActive(false);
    for (int32_t k = 0; k < kParts; ++k)
        if (SceneNode* part = parts->data()[k].Get())
        {
            LevelProp::SceneUtils()->ReplaceMesh(part->m_hGameObject, nullptr, true);
            part->m_hMesh = nullptr;
        }
}

void ZoneProp::ShowFrame(int32_t part, ZonePropAnim* entry, float t)
{
    if (entry->frames == nullptr || entry->frameCount <= 0)
        return;
    const int32_t frame = std::clamp(static_cast<int32_t>(static_cast<float>(entry->frameCount) * t), 0, entry->frameCount - 1);
    if (frame >= entry->frames->get_Count())
        return;
    SceneNode* node = parts->data()[part].Get();
    Ref<Z::Mesh> mesh = entry->frames->get_Item(frame);
    if (mesh.Get() == node->m_hMesh.Get())
        return;
    LevelProp::SceneUtils()->ReplaceMesh(node->m_hGameObject, mesh, true);
    node->m_hMesh = mesh;
}

void ZoneProp::ShowEntry(int32_t part, ZonePropAnim* entry, float t)
{
    SceneNode* node = parts->data()[part].Get();
    TransformState* state = node->m_hTransformState.Get();
    Ref<Z::Transform> transform = node->m_hTransform;
    state->m_position.y = node->m_localPosition.y + LevelProp::Evaluate(entry->Height, t, 0.0f);
    state->m_position.z = LevelProp::Evaluate(entry->Depth, t, 0.0f);
    transform->set_localPosition(state->m_position);
    const float uniform = LevelProp::Evaluate(entry->Scale, t, 1.0f);
    state->m_scale = node->m_localScale * uniform;
    state->m_scale.x *= LevelProp::Evaluate(entry->ScaleX, t, 1.0f);
    state->m_scale.y *= LevelProp::Evaluate(entry->ScaleY, t, 1.0f);
    state->m_scale.z *= LevelProp::Evaluate(entry->ScaleZ, t, 1.0f);
    transform->set_localScale(state->m_scale);
    transform->set_localRotation(Z::Quaternion::Euler(LevelProp::Evaluate(entry->EulerX, t, 0.0f), LevelProp::Evaluate(entry->EulerY, t, 0.0f), LevelProp::Evaluate(entry->EulerZ, t, 0.0f)));
    ShowFrame(part, entry, t);
}

void ZoneProp::Update(float dt, float levelTime)
{
    if (zone != nullptr && zone->HasFired())
    {
        // The hit plays on the frame delta alone, whatever the level time does.
        hitTime += dt;
        for (int32_t k = 0; k < kParts; ++k)
        {
            ZonePropAnim* entry = Entry(k, kHit);
            ShowEntry(k, entry, hitTime / entry->duration);
        }
        return;
    }
    if (levelTime < startTime)
        return;
    if (!visible)
    {
        visible = true;
        if (root->m_hGameObject != nullptr)
            root->m_hGameObject->SetActive(true);
    }
    const float e = levelTime - startTime;
    for (int32_t k = 0; k < kParts; ++k)
    {
        ZonePropAnim* appear = Entry(k, kAppear);
        if (e <= appear->duration)
            ShowEntry(k, appear, e / appear->duration);
        else
        {
            ZonePropAnim* idle = Entry(k, kIdle);
            ShowEntry(k, idle, 1.0f - runner->GetBeatPulse(1.0f / idle->duration));
        }
    }
}
}  // namespace Game

void Game::ZonePropAnim::rt_Describe(rt::ClassBuilder<ZonePropAnim>& b)
{
    b.Flags(rt::kClassSerializable)
        .Field("m_iReserved", &ZonePropAnim::m_iReserved)
        .Field("duration", &ZonePropAnim::duration)
        .Field("Scale", &ZonePropAnim::Scale)
        .Field("ScaleX", &ZonePropAnim::ScaleX)
        .Field("ScaleY", &ZonePropAnim::ScaleY)
        .Field("ScaleZ", &ZonePropAnim::ScaleZ)
        .Field("EulerX", &ZonePropAnim::EulerX)
        .Field("EulerY", &ZonePropAnim::EulerY)
        .Field("EulerZ", &ZonePropAnim::EulerZ)
        .Field("Height", &ZonePropAnim::Height)
        .Field("Depth", &ZonePropAnim::Depth)
        .Field("frameCount", &ZonePropAnim::frameCount)
        .Field("frames", &ZonePropAnim::frames);
}

void Game::ZonePropHit::rt_Describe(rt::ClassBuilder<ZonePropHit>& b)
{
    b.Ctor<&ZonePropHit::Ctor>()
        .Field("m_bUsed", &ZonePropHit::m_bUsed)
        .Field("handled", &ZonePropHit::handled)
        .Field("time", &ZonePropHit::time)
        .Field("hitVector", &ZonePropHit::hitVector)
        .Field("hitValue", &ZonePropHit::hitValue)
        .Field("type", &ZonePropHit::type);
}

void Game::ZoneProp::rt_Describe(rt::ClassBuilder<ZoneProp>& b)
{
    b.Ctor<&ZoneProp::Ctor>()
        .Field("startTime", &ZoneProp::startTime)
        .Field("hitVector", &ZoneProp::hitVector)
        .Field("hitValue", &ZoneProp::hitValue)
        .Field("reactsPlayer", &ZoneProp::reactsPlayer)
        .Field("reactionValue", &ZoneProp::reactionValue)
        .Field("visible", &ZoneProp::visible)
        .Field("hit", &ZoneProp::hit)
        .Field("hitTime", &ZoneProp::hitTime)
        .Field("type", &ZoneProp::type)
        .Field("usesStates", &ZoneProp::usesStates)
        .Field("modelStateHash", &ZoneProp::modelStateHash)
        .Field("rigStateHash", &ZoneProp::rigStateHash)
        .Field("runner", &ZoneProp::runner)
        .Field("zone", &ZoneProp::zone)
        .Field("root", &ZoneProp::root)
        .Field("parts", &ZoneProp::parts)
        .Field("anims", &ZoneProp::anims);
}

ZERUZ_REGISTER(Game::ZonePropAnim)
ZERUZ_REGISTER(Game::ZonePropHit)
ZERUZ_REGISTER(Game::ZoneProp)
