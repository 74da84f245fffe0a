/*
 * Poses a scene node from an entry's curves at a normalized time and swaps in the mesh frame that
 * belongs to that time. PickupPose::Apply writes the transform first and then hands the same entry
 * and time to ShowFrame, which picks its index through FrameAt. The node's m_hMesh remembers the
 * mesh on show between calls.
 */
#include "game/levelobjects/PickupAnims.h"

#include <algorithm>

#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

PickupAnim* PickupAnimTunables::Entry(int32_t i)
{
    return anims != nullptr && i >= 0 && i < anims->get_Count() ? anims->get_Item(i).Get() : nullptr;
}

int32_t PickupPose::FrameAt(int32_t count, float t)
{
    // At t = 1 the product equals count, one past the last frame, hence the upper clamp: 8 frames
    // give 4 at t = 0.5 and 7 at t = 1. The count must be at least 1, which ShowFrame checks
    // first.
    return std::clamp(static_cast<int32_t>(static_cast<float>(count) * t), 0, count - 1);
}

void PickupPose::ShowFrame(SceneNode* node, PickupSubAnim* e, float t)
{
    if (node == nullptr || e == nullptr || e->Meshes == nullptr || e->m_iFrameCount <= 0)
        return;
    const int32_t frame = FrameAt(e->m_iFrameCount, t);
    // m_iFrameCount is stored apart from the list, so it can exceed it; the current mesh then
    // stays.
    if (frame >= e->Meshes->get_Count())
        return;
    Ref<Z::Mesh> mesh = e->Meshes->get_Item(frame);
    // Several calls in a row usually land on the same frame, so the mesh is replaced only on a
    // change.
    if (mesh.Get() == node->m_hMesh.Get())
        return;
    LevelProp::SceneUtils()->ReplaceMesh(node->m_hGameObject, mesh, true);
    node->m_hMesh = mesh;
}

void PickupPose::Apply(SceneNode* node, PickupSubAnim* e, float t, float k)
{
    if (node == nullptr || e == nullptr)
        return;
    // Posed from the part's rest each time: a pose without a height or depth
    // keeps the rest, not whatever the last pose left in the state.
    Z::Vector3 p = node->m_localPosition;
    p.y = LevelProp::Evaluate(e->Height, t, p.y);
    p.z = LevelProp::Evaluate(e->Depth, t, p.z);
    // Only the position goes into the state; scale and rotation are written to the transform
    // alone.
    node->m_hTransformState->m_position = p;
    Ref<Z::Transform> tr = node->m_hTransform;
    tr->set_localPosition(p);
    tr->set_localScale(node->m_localScale * (LevelProp::Evaluate(e->Scale, t, 1.0f) * k));
    tr->set_localRotation(Z::Quaternion::Euler(LevelProp::Evaluate(e->Pitch, t, 0.0f), LevelProp::Evaluate(e->Spin, t, 0.0f), LevelProp::Evaluate(e->Roll, t, 0.0f)));
    ShowFrame(node, e, t);
}
}  // namespace Game

void Game::PickupSubAnim::rt_Describe(rt::ClassBuilder<PickupSubAnim>& b)
{
    b.Flags(rt::kClassSerializable)
        .Field("Scale", &PickupSubAnim::Scale)
        .Field("Spin", &PickupSubAnim::Spin)
        .Field("Pitch", &PickupSubAnim::Pitch)
        .Field("Roll", &PickupSubAnim::Roll)
        .Field("Height", &PickupSubAnim::Height)
        .Field("Depth", &PickupSubAnim::Depth)
        .Field("m_iFrameCount", &PickupSubAnim::m_iFrameCount)
        .Field("Meshes", &PickupSubAnim::Meshes);
}

void Game::PickupAnim::rt_Describe(rt::ClassBuilder<PickupAnim>& b)
{
    b.Flags(rt::kClassSerializable).Field("m_fDuration", &PickupAnim::m_fDuration).Field("m_fPieceDelay", &PickupAnim::m_fPieceDelay).Field("SubAnims", &PickupAnim::SubAnims);
}

void Game::PickupAnimTunables::rt_Describe(rt::ClassBuilder<PickupAnimTunables>& b)
{
    b.Field("anims", &PickupAnimTunables::anims);
}

ZERUZ_REGISTER(Game::PickupSubAnim)
ZERUZ_REGISTER(Game::PickupAnim)
ZERUZ_REGISTER(Game::PickupAnimTunables)
