/*
 * Turns a scene marker into a chain of root node, pivot and body, so that position, facing and the
 * model's own pose change separately. The marker overload of Ctor has to run first, because Reset,
 * Update and the position getters use the nodes it creates. For the player, Update reads the axes
 * and hands them to Walk, which smooths them, moves and turns the character, feeds the animator
 * and then corrects the result with rays. The node's position lives both in its Transform and in a
 * recorded state; Walk starts from the record, and SetPosition writes both.
 */
#include "game/stage/StageActors.h"

#include <cmath>

#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/flow/NameTables.h"
#include "game/input/GameInput.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "game/stage/StageDirector.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Z::Vector2;
using Z::Vector3;

namespace
{
// The engine's smallest positive float step: the animator applies the
// reset values at once without advancing.
constexpr float kStageActorEpsilon = 1.401298e-45f;

// Sets the layer's weight to 0; an animator that lacks the layer is left as it is.
void StageActorResetLayer(Ref<Z::Animator> animator, const char* name)
{
    const int32_t index = animator->GetLayerIndex(Z::Api::Str(name).Get());
    if (index >= 0)
        animator->SetLayerWeight(index, 0.0f);
}

// Writes the Transform and its recorded state together so that they agree. Scale is not touched.
void StageActorPlace(Ref<SceneNode> node, Vector3 position, Z::Quaternion rotation)
{
    node->m_hTransform->set_localPosition(position);
    node->m_hTransform->set_localRotation(rotation);
    node->m_hTransformState->m_position = position;
    node->m_hTransformState->m_rotation = rotation;
}
}  // namespace

// Slot -1 stands for no slot. This overload creates no nodes, so Reset and GetPosition can't be
// used after it alone.
void StageActor::Ctor()
{
    m_slot = -1;
    m_fSpeedFactor = 1.0f;
    m_inputScale = Vector2(1, 1);
    m_visible = true;
    m_hInitialPose = rt::New<TransformState>();
}

void StageActor::Ctor(int32_t slot, Ref<Z::GameObject> marker)
{
    Ctor();
    m_slot = slot;
    // The pose and the parent are read before the marker moves under the pivot, since its local
    // values would then be relative to the pivot.
    Ref<Z::Transform> t = marker->get_transform();
    m_hInitialPose->m_scale = t->get_localScale();
    m_hInitialPose->m_position = t->get_localPosition();
    m_hInitialPose->m_rotation = t->get_localRotation();
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    Ref<Z::Transform> parent = t->get_parent();
    // A slot outside the name table borrows name 0, while m_slot keeps the number it was given.
    const int32_t nameIndex = slot >= 0 && slot < NameTables::kCharacterCount ? slot : 0;
    m_hNode = util->CreateNode(rt::NewString(NameTables::kCharacterNodeNames[nameIndex]), parent != nullptr ? parent->get_gameObject() : nullptr);
    m_hPivot = util->CreateNode(Z::Api::Str(kPivotName), m_hNode->m_hGameObject);
    m_hBody = util->WrapExisting(rt::NewString(""), marker);
    t->set_parent(m_hPivot->m_hTransform);
    // Cleared only after the re-parenting. The node carries the marker's old pose, so a pose left
    // on the body would count twice.
    StageActorPlace(m_hBody, Vector3(0, 0, 0), Z::Quaternion::get_identity());
    t->set_localScale(Vector3(1, 1, 1));
    m_hBody->m_hTransformState->m_scale = Vector3(1, 1, 1);
    // SceneNode keeps its own local position and scale beside the TransformState, so these are
    // brought in line as well.
    m_hBody->m_localPosition = Vector3(0, 0, 0);
    m_hBody->m_localScale = Vector3(1, 1, 1);
    // Collected once: a renderer added under the marker later is not switched by SetVisible.
    m_hRenderers = marker->GetComponentsInChildren<Z::Renderer>();
    m_hModel = marker->GetComponent<CharacterModel>();
    if (m_hModel != nullptr)
        m_hModel->Init(marker, nullptr);
    // Virtual, and called from an ordinary method on a complete object, so a player actor runs
    // StagePlayerActor::Reset here.
    Reset();
}

// Puts the node back at the marker's original pose and the pivot at no turn, then clears the
// animator. Slot and visibility stay as they are.
void StageActor::Reset()
{
    m_fSpeedFactor = 1.0f;
    m_inputScale = Vector2(1, 1);
    Ref<TransformState> nodeState = m_hNode->m_hTransformState;
    nodeState->m_rotation = m_hInitialPose->m_rotation;
    nodeState->m_scale = m_hInitialPose->m_scale;
    nodeState->m_position = m_hInitialPose->m_position;
    nodeState->ApplyTo(m_hNode->m_hTransform);
    StageActorPlace(m_hPivot, Vector3(0, 0, 0), Z::Quaternion::get_identity());
    Ref<Z::Animator> animator = m_hModel != nullptr ? m_hModel->GetAnimator() : nullptr;
    if (animator == nullptr)
        return;
    for (const char* name : kResetFloats)
        animator->SetFloat(Z::Api::Str(name).Get(), 0.0f);
    StageActorResetLayer(animator, kGestureLayer);
    // Only the player's slot has its walk layer cleared.
    if (m_slot == 0)
        StageActorResetLayer(animator, kWalkLayer);
    // Has to come last, so that the animator evaluates the floats and weights set above.
    animator->Update(kStageActorEpsilon);
}

void StageActor::Update(Ref<StageDirector>, float) {}

// Switches the renderers and leaves the object itself active. Hiding also puts the body back at
// the pivot's origin, undoing any local shift or turn it had gathered.
void StageActor::SetVisible(bool visible)
{
    m_visible = visible;
    if (!visible)
        StageActorPlace(m_hBody, Vector3(0, 0, 0), Z::Quaternion::get_identity());
    if (m_hRenderers == nullptr)
        return;
    for (int32_t i = 0; i < m_hRenderers->get_Length(); ++i)
        if (Ref<Z::Renderer> r = (*m_hRenderers)[i]; r != nullptr)
            r->set_enabled(visible);
}

// A world position, whereas the recorded m_position is relative to the node's parent; the two
// differ under a moved parent.
Vector3 StageActor::GetPosition() { return m_hNode->m_hTransform->get_position(); }

Vector3 StageActor::GetModelAnchorPosition()
{
    if (m_hModel != nullptr && m_hModel->m_hAnchor != nullptr)
        return m_hModel->m_hAnchor->get_position();
    return GetPosition();
}

Vector3 StageActor::GetModelSecondAnchorPosition()
{
    if (m_hModel != nullptr && m_hModel->m_hAnchor2 != nullptr)
        return m_hModel->m_hAnchor2->get_position();
    return GetPosition();
}

// Runs before StageActor::Ctor, whose marker overload ends in the virtual Reset.
void StagePlayerActor::InitCaches()
{
    m_smoothedInput = Vector2(0, 0);
    m_fCoastSpeed = 0.0f;
    m_moveDirection = m_facing = Vector3(0, 0, 1);
    m_facingPlane = Z::Plane();
    m_groundMask = GroundMask();
    // Zero is only a filler: m_hashesReady, not the value, tells whether the hashes are usable.
    m_turnHash = m_speedHash = 0;
    m_hashesReady = false;
}

void StagePlayerActor::Ctor()
{
    InitCaches();
    StageActor::Ctor();
}

void StagePlayerActor::Ctor(int32_t slot, Ref<Z::GameObject> marker)
{
    InitCaches();
    StageActor::Ctor(slot, marker);
}

void StagePlayerActor::Reset()
{
    StageActor::Reset();
    m_smoothedInput = Vector2(0, 0);
    m_fCoastSpeed = 0.0f;
    // Matches the untwisted pivot that the base Reset leaves. Otherwise the first step would turn
    // from the old heading.
    m_moveDirection = m_facing = Vector3(0, 0, 1);
}

// Shifts the recorded position without any ground or wall probe; the next Walk does the probing.
void StagePlayerActor::Move(Vector3 offset)
{
    SetPosition(m_hNode->m_hTransformState->m_position + offset);
}

// Both copies have to change. Walk starts from the record, so a move made on the Transform alone
// would be lost at the next frame.
void StagePlayerActor::SetPosition(Vector3 p)
{
    m_hNode->m_hTransformState->m_position = p;
    m_hNode->m_hTransform->set_localPosition(p);
}

// Turns the layer number into a single bit: layer 8 gives 256. The shift is unsigned so that layer
// 31 works too.
int32_t StagePlayerActor::GroundMask()
{
    const int32_t layer = Z::LayerMask::NameToLayer(Z::Api::Str(kGroundLayer));
    // A scene without the layer has no ground or walls to meet.
    return layer >= 0 && layer < 32 ? int32_t(1u << layer) : 0;
}

void StagePlayerActor::Update(Ref<StageDirector> director, float dt)
{
    Ref<GameInput> input = Services::GetInput();
    const Vector2 axes(input->GetHorizontal(false), input->GetVertical(false));
    // Walk has already sent the turn value to the animator, so it isn't needed here.
    const float turn = Walk(director->GetCameraTransform()->get_forward(), dt, axes);
    (void)turn;
}

// Works in a fixed order: smooth the input, move and turn, inform the animator, settle on the
// ground, back off from walls, store the position.
float StagePlayerActor::Walk(Vector3 cameraForward, float dt, Vector2 axes)
{
    // The pivot's world turn from the node's, which the frame leaves alone.
    const Z::Quaternion nodeRotation = m_hNode->m_hTransform->get_rotation();
    Z::Quaternion pivotRotation = m_hPivot->m_hTransform->get_localRotation();
    // Taken before the pivot turns, so its normal is the right-hand axis of last frame's heading
    // and the turn value below measures the change.
    m_facingPlane = Z::Plane((nodeRotation * pivotRotation) * Vector3(1, 0, 0), 0.0f);
    Vector2 i = Vector2(axes.x * m_fSpeedFactor * m_inputScale.x, axes.y * m_fSpeedFactor * m_inputScale.y);
    // Input under the dead zone is taken over unsmoothed, so letting go ends the walk at once and
    // starts the coast.
    if (i.get_magnitude() < kDeadZone)
        m_smoothedInput = i;
    else
    {
        // At 60 frames a second k is about 0.13. An input of 0.5 smooths to 0.067 and then 0.124,
        // so walking begins on the second frame. The cap at 1 prevents overshoot on long frames.
        const float k = std::fmin(dt * 8.0f, 1.0f);
        m_smoothedInput = Vector2(Z::Mathf::Lerp(m_smoothedInput.x, i.x, k), Z::Mathf::Lerp(m_smoothedInput.y, i.y, k));
    }
    const float m = m_smoothedInput.get_magnitude();
    float turn = 0.0f;
    // The frame's moves gather in the node's recorded position, which every
    // probe starts from; the Transform takes the result once at the end.
    Vector3 p = m_hNode->m_hTransformState->m_position;
    if (m >= kDeadZone)
    {
        // Walking stores up coast: at m = 1 it grows by 1.8 a second and reaches the 0.5 cap after
        // about 0.28 seconds.
        m_fCoastSpeed = std::fmin(m_fCoastSpeed + (m - kDeadZone) * dt * 2.0f, kMaxCoast);
        // The camera's height component is dropped, so looking down doesn't tip the walking
        // direction.
        const Z::Quaternion look = Z::Quaternion::LookRotation(Vector3(cameraForward.x, 0, cameraForward.z), Vector3(0, 1, 0));
        // Normalised so that input strength acts only through m in the step below.
        m_moveDirection = look * Vector3::Normalize(Vector3(m_smoothedInput.x, 0, m_smoothedInput.y));
        // The facing closes a fifth of the remaining angle per frame at 60 frames a second, while
        // the movement already follows the new direction.
        m_facing = Vector3::Normalize(Vector3::Slerp(m_facing, m_moveDirection, std::fmin(dt * 12.0f, 1.0f)));
        // A distance of 0.1 gives 0.5; from 0.2 on, the value is held at 1 or -1.
        turn = Z::Mathf::Clamp(m_facingPlane.GetDistanceToPoint(m_facing) / 0.2f, -1.0f, 1.0f);
        p = p + m_moveDirection * (m * kWalkSpeed * dt);
        pivotRotation = Z::Quaternion::LookRotation(m_facing);
        m_hPivot->m_hTransform->set_localRotation(pivotRotation);
    }
    else
    {
        // The store drains by 1 a second, so a full 0.5 carries the character on for half a
        // second, starting near 0.3 units a second and slowing to nothing.
        m_fCoastSpeed = std::fmax(m_fCoastSpeed - dt, 0.0f);
        p = p + m_moveDirection * (2.0f * m_fCoastSpeed * kCoastFactor * dt);
    }
    if (Ref<Z::Animator> animator = m_hModel != nullptr ? m_hModel->GetAnimator() : nullptr; animator != nullptr)
    {
        if (!m_hashesReady)
        {
            m_turnHash = Z::Animator::StringToHash(Z::Api::Str(kTurnParameter).Get());
            m_speedHash = Z::Animator::StringToHash(Z::Api::Str(kSpeedParameter).Get());
            m_hashesReady = true;
        }
        animator->SetFloat(m_turnHash, turn);
        animator->SetFloat(m_speedHash, m);
    }

    Z::RaycastHit hit;
    // Starts 1 above the feet and reaches 2 down, covering 1 up and 1 down. A hit at 0.7 lifts by
    // 0.3, one at 1.6 lowers by 0.6, and no hit keeps the height.
    if (Z::Physics::Raycast(p + Vector3(0, kGroundRise, 0), Vector3(0, -1, 0), &hit, kGroundReach, m_groundMask))
        p.y += kGroundRise - hit.get_distance();
    static const Z::Quaternion s_turns[5] = {Z::Quaternion::Euler(0, kWallAngles[0], 0), Z::Quaternion::Euler(0, kWallAngles[1], 0),
                                             Z::Quaternion::Euler(0, kWallAngles[2], 0), Z::Quaternion::Euler(0, kWallAngles[3], 0),
                                             Z::Quaternion::Euler(0, kWallAngles[4], 0)};
    // Uses the pivot rotation just computed, so the probes follow the new facing.
    const Vector3 forward = (nodeRotation * pivotRotation) * Vector3(0, 0, 1);
    for (const Z::Quaternion& q : s_turns)
    {
        const Vector3 direction = q * forward;
        // A hit at 0.3 pushes back 0.1 along the probe. Movement across the probe is kept, which
        // gives the slide. Each later probe starts from the corrected position, so the order of
        // angles matters.
        if (Z::Physics::Raycast(p + Vector3(0, kWallHeight, 0), direction, &hit, kWallReach, m_groundMask))
            p = p - direction * (kWallReach - hit.get_distance());
    }
    SetPosition(p);
    return turn;
}
}  // namespace Game

void Game::StageActor::rt_Describe(rt::ClassBuilder<StageActor>& b)
{
    using A = StageActor;
    b.Field("m_slot", &A::m_slot)
        .Field("m_fSpeedFactor", &A::m_fSpeedFactor)
        .Field("m_inputScale", &A::m_inputScale)
        .Field("m_hNode", &A::m_hNode)
        .Field("m_visible", &A::m_visible)
        .Field("m_hRenderers", &A::m_hRenderers)
        .Field("m_hBody", &A::m_hBody)
        .Field("m_hPivot", &A::m_hPivot)
        .Field("m_hInitialPose", &A::m_hInitialPose)
        .Field("m_hModel", &A::m_hModel)
        .Method<&A::SetVisible>("SetVisible")
        .Method<&A::GetPosition>("GetPosition");
}

void Game::StagePlayerActor::rt_Describe(rt::ClassBuilder<StagePlayerActor>& b)
{
    using A = StagePlayerActor;
    // The fields marked as not serialized are set again by InitCaches and Walk, so a stored value
    // would have no use.
    b.Field("m_smoothedInput", &A::m_smoothedInput)
        .Field("m_fCoastSpeed", &A::m_fCoastSpeed)
        .Field("m_moveDirection", &A::m_moveDirection)
        .Field("m_facing", &A::m_facing)
        .Field("m_facingPlane", &A::m_facingPlane)
        .Field("m_groundMask", &A::m_groundMask, rt::kFieldNotSerialized)
        .Field("m_turnHash", &A::m_turnHash, rt::kFieldNotSerialized)
        .Field("m_speedHash", &A::m_speedHash, rt::kFieldNotSerialized)
        .Field("m_hashesReady", &A::m_hashesReady, rt::kFieldNotSerialized)
        .Method<&A::Move>("Move");
}

ZERUZ_REGISTER(Game::StageActor)
ZERUZ_REGISTER(Game::StagePlayerActor)
