// The records of the camera path (the keys' camera part and the evaluated
// state) and the camera samples taken from the players.
#include "game/flow/CameraPath.h"

#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/levelobjects/CameraKeySetup.h"
#include "game/levelobjects/LevelEventParams.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

// Sets up, copies and compares the camera part of a level key, gives the evaluated path state its
// defaults, and samples a character's track pose for the camera. Both sample methods go through
// one helper and differ only in the flag passed on to the lateral offset query. Key copying,
// comparison and field registration cover the same set of members, so a member added to a key has
// to go into all three. The two record types are registered at the end, outside the namespace.
void CameraKeySetup::Ctor()
{
    forward = Z::Vector3(0.0f, 0.0f, 1.0f);
    up = Z::Vector3(0.0f, 1.0f, 0.0f);
    mode = kFixed;
    easeCurve = rt::New<Z::AnimationCurve>();
    anchorPointName = rt::NewString("");
}

// Overwrites every registered field of this key from o, which must not be null. The curve goes
// through CopyCurve, while anchor and anchorPointName are plain reference assignments, so both
// keys then refer to the same anchor object.
void CameraKeySetup::CopyFrom(Ref<CameraKeySetup> o)
{
    position = o->position;
    forward = o->forward;
    up = o->up;
    mode = o->mode;
    easeKind = o->easeKind;
    easeCurve = LevelData::CopyCurve(o->easeCurve);
    styleId = o->styleId;
    playerSlot = o->playerSlot;
    option = o->option;
    anchorKind = o->anchorKind;
    anchorPlayer = o->anchorPlayer;
    anchor = o->anchor;
    anchorPointName = o->anchorPointName;
}

// Within a thousandth, as the other event records compare.
bool CameraKeySetup::Equals(Ref<CameraKeySetup> o)
{
    using namespace LevelData;
    // The vectors go through the tolerant comparison, but modes, slots, kinds and the style must
    // match exactly. The && chain stops at the first difference, so the curve is compared only
    // once the pose, mode and ease kind agree.
    return Near(position, o->position) && Near(forward, o->forward) && Near(up, o->up) && mode == o->mode && easeKind == o->easeKind &&
           SameCurve(easeCurve, o->easeCurve) && styleId == o->styleId && playerSlot == o->playerSlot && option == o->option &&
           anchorKind == o->anchorKind && anchorPlayer == o->anchorPlayer && SameObject(anchor.Get(), o->anchor.Get()) &&
           SameText(anchorPointName.Get(), o->anchorPointName.Get());
}

// Starts with an orthonormal set of axes and an identity anchor rotation, because an all-zero
// vector or quaternion describes no direction or rotation.
void CameraPathState::Ctor()
{
    forward = Z::Vector3(0.0f, 0.0f, 1.0f);
    up = Z::Vector3(0.0f, 1.0f, 0.0f);
    right = Z::Vector3(1.0f, 0.0f, 0.0f);
    mode = CameraKeySetup::kMainPlayer;
    anchorRotation = Z::Quaternion::get_identity();
}

namespace
{
// The order matters: right and lateralOffset must be set before sideOffset, and up and extraValue
// before upOffset. With right at (1, 0, 0) and a lateral offset of 2, sideOffset becomes (2, 0,
// 0).
void Fill(CameraTargetSample* s, Character* c, bool lead)
{
    s->position = c->m_vTrackPosition;
    s->forward = c->m_vForward;
    s->right = c->GetTrackRight();
    s->up = c->GetTrackUp();
    s->lateralOffset = c->GetLateralOffset(lead);
    s->sideOffset = s->right * s->lateralOffset;
    // The secondary offset with the ground and surface heights the
    // placement adds.
    s->extraValue = c->m_fHeightOffset + c->m_fPosedGroundHeight + c->m_fPosedSurfaceHeight;
    // Either the root node or its transform may be absent; the height offset then runs along the
    // track's up instead of the body's. On a tilted body the two directions differ, so upOffset
    // need not be parallel to s->up.
    Z::Transform* body = c->GetRootNode() != nullptr ? c->GetRootNode()->m_hTransform.Get() : nullptr;
    s->upOffset = (body != nullptr ? body->get_up() : s->up) * s->extraValue;
    // The pose update names no step that keeps the three drive values (only
    // their accessors are named), so the character supplies 0 for each.
    s->value0 = s->value1 = s->value2 = 0.0f;
}
}  // namespace

void CameraTargetSample::FillFromMainPlayer(Ref<Character> character) { Fill(this, character.Get(), true); }

void CameraTargetSample::FillFromPlayer(Ref<Character> character) { Fill(this, character.Get(), false); }
}  // namespace Game

void Game::CameraKeySetup::rt_Describe(rt::ClassBuilder<CameraKeySetup>& b)
{
    using T = CameraKeySetup;
    b.Ctor<&T::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("position", &T::position)
        .Field("forward", &T::forward)
        .Field("up", &T::up)
        .Field("mode", &T::mode)
        .Field("easeKind", &T::easeKind)
        .Field("easeCurve", &T::easeCurve)
        .Field("styleId", &T::styleId)
        .Field("playerSlot", &T::playerSlot)
        .Field("option", &T::option)
        .Field("anchorKind", &T::anchorKind)
        .Field("anchorPlayer", &T::anchorPlayer)
        .Field("anchor", &T::anchor)
        .Field("anchorPointName", &T::anchorPointName);
}

// Unlike the key setup, this state is not flagged serializable.
void Game::CameraPathState::rt_Describe(rt::ClassBuilder<CameraPathState>& b)
{
    using T = CameraPathState;
    b.Ctor<&T::Ctor>()
        .Field("position", &T::position)
        .Field("forward", &T::forward)
        .Field("right", &T::right)
        .Field("up", &T::up)
        .Field("sideOffset", &T::sideOffset)
        .Field("upOffset", &T::upOffset)
        .Field("value0", &T::value0)
        .Field("value1", &T::value1)
        .Field("value2", &T::value2)
        .Field("lateral", &T::lateral)
        .Field("rawLateral", &T::rawLateral)
        .Field("extra", &T::extra)
        .Field("mode", &T::mode)
        .Field("option", &T::option)
        .Field("fromStyle", &T::fromStyle)
        .Field("toStyle", &T::toStyle)
        .Field("rawProgress", &T::rawProgress)
        .Field("playerSlot", &T::playerSlot)
        .Field("anchorWeight", &T::anchorWeight)
        .Field("anchorPosition", &T::anchorPosition)
        .Field("anchorRotation", &T::anchorRotation)
        .Field("ignoreTimedSection", &T::ignoreTimedSection);
}

ZERUZ_REGISTER(Game::CameraKeySetup)
ZERUZ_REGISTER(Game::CameraPathState)
