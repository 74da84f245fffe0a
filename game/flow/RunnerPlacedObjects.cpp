// The objects the timeline places on the track (kind 18) and the two
// sequences that move the main player's body into the first and out of
// the second at their key times.
#include <algorithm>
#include <cfloat>

#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/PlacedObjectRecord.h"
#include "game/flow/SoundChannelManager.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void PlacedObjectRecord::Ctor()
{
    // KeyTime and PlaceTrackObject use the map without a null test, so it has to exist from
    // construction.
    keyTimes = rt::New<Dictionary<int32_t, float>>();
}

// A missing key gives the largest float, so a test such as t >= KeyTime(5) stays false for
// ordinary times and the step waits. Keys 0 to 3 belong to the first sequence, 4 to 7 to the
// second.
float PlacedObjectRecord::KeyTime(int32_t key)
{
    float time = FLT_MAX;
    // FLT_MAX is returned by name on a miss, whatever TryGetValue has left in time.
    return keyTimes->TryGetValue(key, &time) ? time : FLT_MAX;
}

// The name is hashed on the first call and kept in a function static, since the steps need it
// again for each placed object.
int32_t PlacedObjectRecord::CharacterFirstStateHash()
{
    static const int32_t hash = Z::Animator::StringToHash(rt::NewString(kCharacterFirstState));
    return hash;
}

int32_t PlacedObjectRecord::CharacterSecondStateHash()
{
    static const int32_t hash = Z::Animator::StringToHash(rt::NewString(kCharacterSecondState));
    return hash;
}

void PlacedObjectRecord::rt_Describe(rt::ClassBuilder<PlacedObjectRecord>& b)
{
    b.Ctor<&PlacedObjectRecord::Ctor>()
        .Field("state", &PlacedObjectRecord::state)
        .Field("enterStateHash", &PlacedObjectRecord::enterStateHash)
        .Field("exitStateHash", &PlacedObjectRecord::exitStateHash)
        .Field("keepAfter", &PlacedObjectRecord::keepAfter)
        .Field("startOffset", &PlacedObjectRecord::startOffset)
        .Field("amplitudeX", &PlacedObjectRecord::amplitudeX)
        .Field("amplitudeY", &PlacedObjectRecord::amplitudeY)
        .Field("noCharacterAnimation", &PlacedObjectRecord::noCharacterAnimation)
        .Field("noOffsetX", &PlacedObjectRecord::noOffsetX)
        .Field("noOffsetY", &PlacedObjectRecord::noOffsetY)
        .Field("noOffsetZ", &PlacedObjectRecord::noOffsetZ)
        .Field("animator", &PlacedObjectRecord::animator)
        .Field("node", &PlacedObjectRecord::node)
        .Field("savedBodyPosition", &PlacedObjectRecord::savedBodyPosition)
        .Field("keyTimes", &PlacedObjectRecord::keyTimes)
        .Field("childNode", &PlacedObjectRecord::childNode)
        .Field("depthOffset", &PlacedObjectRecord::depthOffset);
}

namespace
{
// A curve that isn't set counts as zero, so it adds no movement.
float At(const Ref<Z::AnimationCurve>& curve, float x)
{
    return curve != nullptr ? curve->Evaluate(x) : 0.0f;
}

// A state played from its start and posed at once.
void PlayNow(Z::Animator* animator, int32_t hash)
{
    if (animator == nullptr)
        return;
    animator->Play(hash);
    // The tiny step makes the animator take up the new state now instead of showing the old pose
    // until its next update.
    animator->Update(Z::Mathf::Epsilon);
}

Z::GameObject* ObjectOf(PlacedObjectRecord* k)
{
    return k->node != nullptr ? k->node->m_hGameObject.Get() : nullptr;
}

// Does nothing for a record whose node or object is gone; IsShown reports such a record as hidden.
void SetShown(PlacedObjectRecord* k, bool shown)
{
    if (Z::GameObject* go = ObjectOf(k); go != nullptr)
        go->SetActive(shown);
}

bool IsShown(PlacedObjectRecord* k)
{
    Z::GameObject* go = ObjectOf(k);
    // Reads the object's own flag, so it answers what SetShown last set even under an inactive
    // parent.
    return go != nullptr && go->get_activeSelf();
}
}  // namespace

// Takes the spare at the front of the list before making a new one from the prefab. A spare leaves
// the list here, so the caller is then responsible for it. Null means there is neither a spare nor
// a prefab.
Ref<Z::GameObject> LevelRunner::GetSpareTrackObject()
{
    if (m_hSpareTrackObjects != nullptr && m_hSpareTrackObjects->get_Count() > 0)
    {
        Ref<Z::GameObject> spare = m_hSpareTrackObjects->get_Item(0);
        m_hSpareTrackObjects->RemoveAt(0);
        return spare;
    }
    const std::string path = std::string(PlacedObjectRecord::kPrefabFolder) + PlacedObjectRecord::kPrefabName;
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(rt::NewString(path.c_str()));
    if (prefab == nullptr)
        return nullptr;
    // Without the anchor the new object has no parent, and the local pose set later is then its
    // world pose.
    Ref<Z::Transform> parent = m_hAnchorA != nullptr ? m_hAnchorA->get_transform() : nullptr;
    return Z::Object::Instantiate<Z::GameObject>(prefab.Get(), parent.Get());
}

// Builds the record and leaves the object hidden; StepPlacedObjects brings it to life once t
// reaches the first key. Here t is the time that starts the keys, while the place on the track
// comes from the first parameter.
void LevelRunner::PlaceTrackObject(LevelEvent* event, float t)
{
    // The event reads three parameters; without them, a track or an
    // object there is nothing to place.
    if (event->m_aParams->get_Count() < 3)
        return;
    Ref<LevelTrack> track = GetTrack(0);
    if (track == nullptr)
        return;
    // Fetched after the parameter and track checks, because an early return past this point would
    // lose a spare taken off the list.
    Ref<Z::GameObject> object = GetSpareTrackObject();
    if (object == nullptr)
        return;
    LevelEventParam* p0 = event->Param(0).Get();
    LevelEventParam* p1 = event->Param(1).Get();
    LevelEventParam* p2 = event->Param(2).Get();
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    Ref<PlacedObjectRecord> k = rt::New<PlacedObjectRecord>();
    k->node = util->WrapGameObject(object);
    k->childNode = util->FindNode(object, rt::NewString(PlacedObjectRecord::kChildName), true);
    k->animator = object->GetComponentInChildren<Z::Animator>(true);
    k->enterStateHash = Z::Animator::StringToHash(rt::NewString(PlacedObjectRecord::kEnterState));
    k->exitStateHash = Z::Animator::StringToHash(rt::NewString(PlacedObjectRecord::kExitState));

    const float at = p0->m_fValue;
    const Z::Vector3 position = track->m_hPositionCurve->Evaluate(at);
    const Z::Vector3 forward = track->m_hForwardCurve->Evaluate(at).get_normalized();
    const Z::Vector3 up = track->m_hUpCurve->Evaluate(at).get_normalized();
    Z::Quaternion rotation = Z::Quaternion::LookRotation(forward, up);
    Z::Vector3 placed;
    // One sixtieth of a second: the key times below are counted in frames at that rate.
    const float frame = 0.016666668f;
    // The first parameter's integer chooses the sequence, and with it which of the two record
    // slots is replaced.
    if (p0->m_iValue != 0)
    {
        // Out of the object: it waits ahead of the rider, facing it.
        const float hold = static_cast<float>(p1->m_iValue);
        k->keyTimes->set_Item(4, t);
        // With t at 10 and a hold of 30 frames, key 5 falls at 10 + 114/60 = 11.9, key 6 at 12.25
        // and key 7 at about 12.57.
        k->keyTimes->set_Item(5, t + (hold + 84.0f) * frame);
        k->keyTimes->set_Item(6, t + (hold + 105.0f) * frame);
        k->keyTimes->set_Item(7, t + (hold + 124.0f) * frame);
        k->keepAfter = p1->m_bFlag;
        // The same hold in seconds. It is part of keys 5 to 7 as well, so a longer hold delays the
        // whole exit without stretching it.
        k->startOffset = hold * frame;
        // Multiplying from the left turns the object about the track's up vector. Its right axis
        // flips too, so a positive x offset below goes to the opposite side from the first
        // sequence.
        rotation = Z::Quaternion::AngleAxis(180.0f, up) * rotation;
        placed = position + forward * (p1->m_fValue + 8.0f);
        k->state = PlacedObjectRecord::kSecondStart;
        m_hTrackObjectA = k;
    }
    else
    {
        // Into the object: it stands just behind the event's point.
        k->keyTimes->set_Item(0, t);
        // Keys 1 to 3 come 0.3, about 0.67 and 1.5 seconds after the start.
        k->keyTimes->set_Item(1, t + 18.0f * frame);
        k->keyTimes->set_Item(2, t + 40.0f * frame);
        k->keyTimes->set_Item(3, t + 90.0f * frame);
        placed = position - forward * 2.0f;
        k->state = PlacedObjectRecord::kFirstStart;
        m_hTrackObjectB = k;
    }
    // The offset is laid along the object's own right and up axes, so it must come after the half
    // turn.
    placed = placed + (rotation * Z::Vector3::get_right()) * p0->m_vVector.x + (rotation * Z::Vector3::get_up()) * p0->m_vVector.y;
    // The same x and y serve as amplitudes for the body's curves, so a curve value of 1 stands for
    // the object's full offset.
    k->amplitudeX = p0->m_vVector.x;
    k->amplitudeY = p0->m_vVector.y;
    k->depthOffset = p0->m_vVector.z;
    k->noCharacterAnimation = p0->m_bFlag;
    // A vector component above 0.5 acts as a switch that keeps the body's offset on that axis at
    // zero.
    k->noOffsetX = p1->m_vVector.x > 0.5f;
    k->noOffsetY = p1->m_vVector.y > 0.5f;
    k->noOffsetZ = p1->m_vVector.z > 0.5f;
    // The parameter is an addition to normal size: 0 leaves the scale at 1 and 0.5 makes it 1.5.
    const float scale = p2->m_fValue + 1.0f;
    Ref<Z::Transform> transform = k->node->m_hTransform;
    transform->set_localRotation(rotation);
    transform->set_localPosition(placed);
    transform->set_localScale(Z::Vector3(scale, scale, scale));
    // Found by name; an object that doesn't carry the component goes through unchanged.
    if (Ref<Z::Component> helper = object->GetComponent(rt::NewString(PlacedObjectRecord::kRemovableComponent)); helper != nullptr)
        Z::Object::Destroy(helper.Get());
    // Has to end hidden: the second sequence takes a hidden object as the sign that it hasn't
    // begun.
    object->SetActive(false);
}

// Silent when the channels or the ids are absent. The index must lie within m_aSoundIds; the
// sequences here use 4 to 7.
void LevelRunner::PlayRunnerSound(int32_t index)
{
    SoundChannelManager* channels = Services::GetObjectFactory()->GetSoundChannels().Get();
    if (channels != nullptr && m_aSoundIds != nullptr)
        channels->PlaySound((*m_aSoundIds)[index], false, nullptr, false, 0.0f, 0.0f);
}

void LevelRunner::SetOverlay(bool on)
{
    if (m_hCamera != nullptr)
        m_hCamera->SetOverlay(on);
}

// Runs whichever sequences have reached their first key and aren't finished. The second is stepped
// last, so if both run in one call its body position and progress stand.
void LevelRunner::StepPlacedObjects(Ref<Character> p, float t)
{
    // The steps use the body's transform without testing it, so a character with no body node has
    // to stop here.
    if (!HasSlot(0) || p.Get() == nullptr || p->m_hBodyNode == nullptr)
        return;
    if (m_hTrackObjectB != nullptr && m_hTrackObjectB->state != PlacedObjectRecord::kFinished &&
        t >= m_hTrackObjectB->KeyTime(0))
        StepFirstSequence(p.Get(), m_hTrackObjectB.Get(), t);
    if (m_hTrackObjectA != nullptr && m_hTrackObjectA->state != PlacedObjectRecord::kFinished &&
        t >= m_hTrackObjectA->KeyTime(4))
        StepSecondSequence(p.Get(), m_hTrackObjectA.Get(), t);
}

// Handles one state per call. If a long frame passes several keys, the states catch up over the
// following calls instead of being skipped.
void LevelRunner::StepFirstSequence(Character* p, PlacedObjectRecord* k, float t)
{
    m_bSequenceActive = true;
    // Progress stays 0 until the last stage, where state 3 overwrites it.
    m_fSequenceProgress = 0.0f;
    const float u = t - k->KeyTime(0);
    Z::Transform* body = p->GetBodyTransform().Get();
    Ref<Z::Transform> inner = p->GetInnerTransform();
    Ref<GameTunables> tunables = Services::GetTunables();
    // The body moves off the track towards the object; the inner pivot
    // keeps the rig at track height.
    auto offsets = [&]() {
        // One curve drives both x and y. With amplitudeY 2 and a curve value of 0.5 the body rises
        // by 1 and the inner pivot drops by 1, which cancel out.
        const float xy = At(tunables->GetEntryCurveXY(), u);
        const float y = k->noOffsetY ? 0.0f : k->amplitudeY * xy;
        body->set_localPosition(Z::Vector3(k->noOffsetX ? 0.0f : k->amplitudeX * xy, y, k->noOffsetZ ? 0.0f : At(tunables->GetEntryCurveZ(), u)));
        if (inner != nullptr)
            inner->set_localPosition(Z::Vector3(0.0f, -y, 0.0f));
    };
    switch (k->state)
    {
    // Begins in the call that reaches key 0: the object appears and plays its enter state while
    // the body stays on the track.
    case 0:
        SetOverlay(true);
        SetShown(k, true);
        PlayNow(k->animator.Get(), k->enterStateHash);
        k->state = 1;
        PlayRunnerSound(6);
        break;
    case 1:
        if (t < k->KeyTime(1))
            break;
        p->SetStateFlags(true, false);
        // The model and the rig have separate animators, so both are put into the same state to
        // keep them together.
        if (!k->noCharacterAnimation)
        {
            if (Ref<CharacterModel> model = p->GetModel(); model != nullptr)
                PlayNow(model->GetAnimator().Get(), PlacedObjectRecord::CharacterFirstStateHash());
            if (Ref<CharacterRig> rig = p->GetRig(); rig != nullptr)
                PlayNow(rig->GetAnimator().Get(), PlacedObjectRecord::CharacterFirstStateHash());
        }
        // Applied in the same call that starts the character's state, so the body doesn't wait a
        // frame before moving.
        offsets();
        k->state = 2;
        PlayRunnerSound(5);
        break;
    case 2:
        // The body keeps following the curves while the object plays its exit state, and goes on
        // doing so in state 3.
        offsets();
        if (t >= k->KeyTime(2))
        {
            if (k->animator != nullptr)
                k->animator->Play(k->exitStateHash);
            k->state = 3;
        }
        break;
    case 3:
        if (t >= k->KeyTime(3))
        {
            SetOverlay(false);
            SetShown(k, false);
            // Body and inner pivot go back together; resetting one alone would leave the rig off
            // by the other's height.
            body->set_localPosition(Z::Vector3());
            if (inner != nullptr)
                inner->set_localPosition(Z::Vector3());
            // From here StepPlacedObjects passes this record over until ResetPlacedObjects sets it
            // back.
            k->state = PlacedObjectRecord::kFinished;
            m_fSequenceProgress = 1.0f;
            m_bSequenceActive = false;
        }
        else
        {
            offsets();
            // Keys 2 and 3 are 50 frames apart, so 25 frames after key 2 the progress is 0.5. A
            // span of zero counts as complete and avoids the division.
            const float span = k->KeyTime(3) - k->KeyTime(2);
            m_fSequenceProgress = span > 0.0f ? (t - k->KeyTime(2)) / span : 1.0f;
        }
        break;
    default:
        break;
    }
}

// Also one state per call, but here progress starts at 1 as the exit begins and falls to 0.
void LevelRunner::StepSecondSequence(Character* p, PlacedObjectRecord* k, float t)
{
    m_bSequenceActive = true;
    m_fSequenceProgress = 0.0f;
    // Negative during the hold: with 30 frames it runs from -0.5 up to 0, where the exit curves
    // start.
    const float u = t - k->KeyTime(4) - k->startOffset;
    Z::Transform* body = p->GetBodyTransform().Get();
    Ref<GameTunables> tunables = Services::GetTunables();
    // The body leaves the object back onto the rider's own line,
    // squashed as it lands.
    auto exit = [&](Z::Vector3* scale) {
        const float xy = At(tunables->GetExitCurveXY(), u);
        const float s = k->noCharacterAnimation ? 0.0f : At(tunables->GetExitSquashCurve(), u);
        *scale = Z::Vector3(1.0f - 0.3f * s, 1.0f - 0.3f * s, 1.0f + s);
        // The rider's own offsets are subtracted, so an amplitude of 3 at curve value 1 with a
        // lateral offset of 1 moves the body by 2. A switched-off axis gives plain zero, with
        // nothing subtracted.
        return Z::Vector3(k->noOffsetX ? 0.0f : k->amplitudeX * xy - p->GetLateralOffset(false),
                          k->noOffsetY ? 0.0f : k->amplitudeY * xy - p->GetSecondaryOffset(),
                          k->noOffsetZ ? 0.0f : At(tunables->GetExitCurveZ(), u));
    };
    Z::Vector3 scale;
    switch (k->state)
    {
    case 4:
        // This state lasts for the whole hold, so the test keeps the overlay, the enter state and
        // the sound from starting again on each call.
        if (!IsShown(k))
        {
            SetOverlay(true);
            SetShown(k, true);
            PlayNow(k->animator.Get(), k->enterStateHash);
            PlayRunnerSound(6);
        }
        // The start offset holds the body where it is, the object shown.
        if (u >= 0.0f)
        {
            // Saved at the end of the hold, so the blend in the next state starts from where the
            // body is then and doesn't jump.
            k->savedBodyPosition = body->get_localPosition();
            if (!k->noCharacterAnimation)
            {
                // Fades over 0.3 seconds rather than cutting as the first sequence does, and
                // touches the model's animator but not the rig's.
                if (Ref<CharacterModel> model = p->GetModel(); model != nullptr && model->GetAnimator() != nullptr)
                    model->GetAnimator()->CrossFadeInFixedTime(PlacedObjectRecord::CharacterSecondStateHash(), 0.3f);
                PlayRunnerSound(7);
            }
            k->state = 5;
            m_fSequenceProgress = 1.0f;
        }
        break;
    case 5:
    {
        const Z::Vector3 to = exit(&scale);
        // The target moves along the exit curves while the blend closes in on it. The ease
        // receives 2u, so its input reaches 1 after half a second.
        body->set_localPosition(Z::Vector3::Lerp(k->savedBodyPosition, to, ObjectFactory::SineEase(2.0f * u)));
        body->set_localScale(scale);
        // The hold cancels out, leaving 84 frames or 1.4 seconds. Progress is 0.5 at u = 0.35 and
        // 0 from u = 0.7, where the min holds it.
        const float span = k->KeyTime(5) - k->KeyTime(4) - k->startOffset;
        m_fSequenceProgress = 1.0f - (span > 0.0f ? std::min(2.0f * u / span, 1.0f) : 1.0f);
        if (t >= k->KeyTime(5))
        {
            // A kept object skips its exit state and sound and stays as it is.
            if (!k->keepAfter)
            {
                if (k->animator != nullptr)
                    k->animator->Play(k->exitStateHash);
                PlayRunnerSound(4);
            }
            k->state = 6;
        }
        break;
    }
    case 6:
        // The blend is over, so the body sits directly on the exit curves until key 6.
        body->set_localPosition(exit(&scale));
        body->set_localScale(scale);
        if (t >= k->KeyTime(6))
        {
            if (!k->keepAfter)
                p->SetStateFlags(false, true);
            body->set_localPosition(Z::Vector3());
            k->state = 7;
        }
        break;
    case 7:
        // The object outlasts the body's movement by 19 frames, the gap between keys 6 and 7.
        if (t >= k->KeyTime(7))
        {
            // A kept object leaves the overlay on along with it, and ResetPlacedObjects treats the
            // two as a pair as well.
            if (!k->keepAfter)
            {
                SetOverlay(false);
                SetShown(k, false);
            }
            k->state = PlacedObjectRecord::kFinished;
        }
        break;
    default:
        break;
    }
}

void LevelRunner::ResetPlacedObjects(Ref<Character> p, float t)
{
    // A seek starts each sequence again when the time is before its last
    // key and ends it when past, the body back on the track either way;
    // a second sequence kept after its end keeps its object shown.
    bool moved = false;
    for (PlacedObjectRecord* k : {m_hTrackObjectB.Get(), m_hTrackObjectA.Get()})
    {
        if (k == nullptr)
            continue;
        const int32_t first = k->FirstState();
        // Must be read before the state is overwritten below. A sequence that has left its first
        // state without finishing may have displaced the body.
        moved = moved || (k->state != first && k->state != PlacedObjectRecord::kFinished);
        const bool over = t >= k->KeyTime(first == PlacedObjectRecord::kSecondStart ? 7 : 3);
        const bool kept = over && first == PlacedObjectRecord::kSecondStart && k->keepAfter;
        // Compared before SetShown changes the answer, so the overlay is switched only when this
        // object's visibility is about to change.
        if (IsShown(k) != kept)
            SetOverlay(kept);
        SetShown(k, kept);
        k->state = over ? PlacedObjectRecord::kFinished : first;
    }
    m_bSequenceActive = false;
    m_fSequenceProgress = 0.0f;
    // When neither sequence was under way the body is left alone, as its pose didn't come from
    // here.
    if (moved && p.Get() != nullptr && p->m_hBodyNode != nullptr)
    {
        // Position, scale and inner pivot are all restored, since the first sequence moves the
        // pivot and the second changes the scale.
        p->GetBodyTransform()->set_localPosition(Z::Vector3());
        p->GetBodyTransform()->set_localScale(Z::Vector3::get_one());
        if (Ref<Z::Transform> inner = p->GetInnerTransform(); inner != nullptr)
            inner->set_localPosition(Z::Vector3());
    }
}

// Reads 1 while no sequence is active, the same value the first sequence ends on, so its end
// causes no jump.
float LevelRunner::GetSequenceProgress()
{
    return m_bSequenceActive ? m_fSequenceProgress : 1.0f;
}
}  // namespace Game

ZERUZ_REGISTER(Game::PlacedObjectRecord)
