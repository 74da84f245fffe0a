// The level elements' actions on the session: its cues (which wait while
// the session is busy), camera shakes, screen cues, action prompts, signal
// and hits; and the runner's timed requests: colour ramps, mesh sequences,
// audio ramps and the audio service's list.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/actors/PooledBehaviour.h"
#include "game/character/Character.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEventParams.h"
#include "game/probes/TriggerZone.h"
#include "game/services/GameAudioManager.h"
#include "game/input/HintTracker.h"
#include "game/services/Effect2D.h"
#include "game/services/GameTunables.h"
#include "game/services/PrefabPool.h"
#include "game/services/ReactionMixer.h"
#include "game/services/ReactionTable.h"
#include "game/input/GameInput.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Whether the text holds the ASCII marker anywhere.
bool LevelElementNameHolds(System::String* text, const char* marker)
{
    // The marker is widened one char at a time because the engine's text is UTF-16, which is right
    // for ASCII markers only. The match is exact in case, an empty marker is found in any text,
    // and the text itself must not be null.
    std::u16string wanted;
    for (const char* c = marker; *c != 0; ++c)
        wanted.push_back(static_cast<char16_t>(*c));
    return std::u16string_view(text->Chars(), static_cast<size_t>(text->get_Length())).find(wanted) != std::u16string_view::npos;
}
}  // namespace

// The record must be given, since its frame count is read here, although RunSessionCue tests it
// again before use.
void LevelElement::SetUpSessionCue(Ref<SessionCueParams> record, int32_t idA, int32_t idB)
{
    SetMode(11);
    m_hSessionRecord = record;
    m_iSessionIdA = idA;
    m_iSessionIdB = idB;
    // A seek leaves the cue fired once its frames have run.
    m_fDuration = FrameTime::ToSeconds(record->m_iFrames);
}

// The sign of the length picks the direction. With a start of 10 and a length of -0.5, the start
// moves to 9.5 and the duration becomes 0.5, so the shake grows from 9.5 to 10. With a length of
// 0.5 it starts at 10 and fades until 10.5.
void LevelElement::SetUpCameraShake(float length, float amplitude)
{
    SetMode(27);
    m_bShakeReverse = length < 0.0f;
    if (m_bShakeReverse)
    {
        // The shake grows into the start it was authored at.
        m_fTime += length;
        // A linked element has no firing time until its section releases it, so only its stored
        // start moves; setting the activation time here would let it fire by time.
        if (!m_bLinked)
            SetActivationTime(m_fTime);
    }
    m_fDuration = m_bShakeReverse ? -length : length;
    m_fShakeAmplitude = amplitude;
}

// The window ends at the curve's last key: keys at 0, 0.2 and 0.6 give 0.6. A missing or empty
// curve gives 0, and the count is tested first because keys - 1 would otherwise be -1.
void LevelElement::SetUpBlendShapeCurve(int32_t slot, int32_t blendShapeIndex, Ref<Z::AnimationCurve> curve)
{
    SetMode(3);
    m_iSlot = slot;
    m_iSubIndex = blendShapeIndex;
    m_hCurve = curve;
    const int32_t keys = curve != nullptr ? curve->get_length() : 0;
    m_fDuration = keys > 0 ? curve->GetKey(keys - 1).m_Time : 0.0f;
}

void LevelElement::SetUpScreenCue(int32_t index, Ref<System::String> name, bool inViewport, float x, float y)
{
    SetMode(29);
    m_iScreenCueIndex = index;
    // The name is never left null, because both the lookup below and ShowScreenCue pass it on when
    // the index is -1.
    m_hScreenCueName = name != nullptr ? name : rt::NewString("");
    m_bScreenInViewport = inViewport;
    m_fScreenX = x;
    m_fScreenY = y;
    Ref<ScreenWavePreset> definition = index == -1 ? GameSessionState::FindScreenCue(m_hScreenCueName) : GameSessionState::FindScreenCue(index);
    m_fDuration = 0.0f;
    if (definition != nullptr)
    {
        Z::AnimationCurve* curve = definition->m_hCurveA.Get();
        const int32_t keys = curve != nullptr ? curve->get_length() : 0;
        // One key or none spans no time, so such a definition gets one second instead. With two or
        // more keys the last key's time is the length.
        m_fDuration = keys >= 2 ? curve->GetKey(keys - 1).m_Time : 1.0f;
    }
}

void LevelElement::SetUpScreenEffect(int32_t index, Ref<System::String> name, Z::Vector2 point, bool scaleX, bool usesPlayerPoint, bool flag,
                                     bool endAtOnce, float p1, float p2, float p3, float p4, float duration)
{
    SetMode(32);
    Ref<ElementScreenEffect> e = rt::New<ElementScreenEffect>();
    e->m_iIndex = index;
    // Without a name the record keeps the empty string from its Ctor, so the hint search below has
    // a text to read.
    if (name != nullptr)
        e->m_hName = name;
    // At the player's point the authored point is dropped, so ShowScreenEffect passes 0, 0 beside
    // the anchor and the effect gets no further shift.
    e->m_vPoint = usesPlayerPoint ? Z::Vector2(0.0f, 0.0f) : point;
    e->m_bScaleX = scaleX;
    e->m_bUsesPlayerPoint = usesPlayerPoint;
    e->m_bFlag = flag;
    e->m_bEndAtOnce = endAtOnce;
    e->m_fP1 = p1;
    e->m_fP2 = p2;
    e->m_fP3 = p3;
    e->m_fP4 = p4;
    // The hint depends on the name alone, so an effect chosen by number shows it too when a name
    // holding the marker came with it. It is worked out once here rather than at each firing.
    e->m_bShowsHint = LevelElementNameHolds(e->m_hName.Get(), ElementScreenEffect::kHintMarker);
    m_hScreenEffect = e;
    m_fDuration = duration;
}

// A firing at or past the end of the window shows nothing, so a duration of 0 never shows the
// effect. Otherwise the elapsed time goes along with the spawn.
void LevelElement::ShowScreenEffect(float elapsed)
{
    ElementScreenEffect* e = m_hScreenEffect.Get();
    if (m_hRunner == nullptr || e == nullptr || !(elapsed < m_fDuration))
        return;
    Ref<GameSessionState> session = m_hRunner->GetSession();
    float x = e->m_vPoint.x;
    const float y = e->m_vPoint.y;
    Z::Vector2 point(0.0f, 0.0f);
    const Z::Vector2* anchor = nullptr;
    if (e->m_bUsesPlayerPoint)
    {
        const Z::Vector3 v = session->GetPlayerViewportPoint();
        point = Z::Vector2(v.x, v.y);
        // The anchor points at a local of this method, so it is good only until the method
        // returns. It stays null for an authored point, which then goes in as x and y.
        anchor = &point;
    }
    else if (e->m_bScaleX)
        x *= Services::GetScreenMetrics()->GetAspectFactor();
    const Z::Vector2 one(1.0f, 1.0f), none(0.0f, 0.0f);
    // The four values do not go in by their numbers: the time scale (P4) comes first, then the
    // loop length (P1), the elapsed time and the two sizes (P2, P3). Both calls must keep the same
    // order.
    Effect2DHandle handle =
        e->m_iIndex == -1
            ? session->SpawnEffect2DNamed(e->m_hName, anchor, e->m_bFlag, 0.0f, x, y, 0.0f, e->m_fP4, e->m_fP1, elapsed, e->m_fP2, e->m_fP3, one, none)
            : session->SpawnEffect2DAt(e->m_iIndex, anchor, e->m_bFlag, 0.0f, x, y, 0.0f, e->m_fP4, e->m_fP1, elapsed, e->m_fP2, e->m_fP3, one, none);
    if (e->m_bEndAtOnce)
        handle.EndNow();
    if (e->m_bShowsHint)
        Services::GetHints()->ShowEffectHint();
}

void LevelElement::RunSessionCue(float elapsed)
{
    if (m_hRunner == nullptr || m_hSessionRecord == nullptr)
        return;
    Ref<GameSessionState> session = m_hRunner->GetSession();
    if (session->IsCueBusy())
    {
        // Tried again next frame: this one did not count.
        m_bFired = false;
        // Taking the count back keeps GetFireCount free of the frames spent waiting.
        --m_iFireCount;
        return;
    }
    // The wait does not move the start, so a cue held back for half a second is run with half a
    // second's worth of frames already elapsed.
    session->RunCue(m_hSessionRecord, FrameTime::ToFrames(elapsed), m_iSessionIdA, m_iSessionIdB);
}

// The session is given what is left, not the full length: a shake of 0.5 first acted on at 0.1 is
// added with 0.4 to go.
void LevelElement::ShakeCamera(float elapsed)
{
    if (m_hRunner == nullptr || !(elapsed < m_fDuration))
        return;
    m_hRunner->GetSession()->AddCameraShake(m_bShakeReverse, m_fShakeAmplitude, m_fDuration - elapsed);
}

void LevelElement::ShowScreenCue(float elapsed)
{
    if (m_hRunner == nullptr || !(elapsed < m_fDuration))
        return;
    // A point authored on the reference screen is narrowed to this one's
    // aspect about the centre.
    const float x = m_bScreenInViewport ? m_fScreenX : (m_fScreenX - 0.5f) / Services::GetScreenMetrics()->GetAspectFactor() + 0.5f;
    Ref<GameSessionState> session = m_hRunner->GetSession();
    // The choice between name and number must match the one in SetUpScreenCue, or the window would
    // come from another definition than the cue shown.
    if (m_iScreenCueIndex == -1)
        session->ShowScreenCueNamed(m_hScreenCueName, x, m_fScreenY);
    else
        session->ShowScreenCueAt(m_iScreenCueIndex, nullptr, x, m_fScreenY);
}

// There is no window test here: however late the firing, the prompt is asked for and told how many
// frames have gone by.
void LevelElement::ShowActionPrompt(float elapsed)
{
    if (m_hRunner == nullptr)
        return;
    // The fast style is the kind-1 prompt; the serial is the id its cue's
    // window asks for, so the window finds this prompt.
    m_hRunner->GetSession()->ShowActionPrompt(m_bFlag ? 1 : 0, 0, FrameTime::ToFrames(elapsed), 0, m_iValueB, m_bFlagB, m_vPoint.x,
                                              m_vPoint.y);
}

// The slot is kept in the target index, not in m_iSlot, because StartRamp reads it from there.
void LevelElement::SetUpPlayerRamp(int32_t slot, Ref<CurveRGBA> curve, float length)
{
    SetMode(2);
    m_iTargetIndex = slot;
    m_hRampCurve = curve;
    m_fDuration = length;
}

// The renderers are gathered once, at set-up, so one added under the object later is not tinted.
// The object must be given; one without renderers leaves an empty list, and StartRamp then does
// nothing.
void LevelElement::SetUpObjectRamp(Ref<Z::GameObject> object, Ref<CurveRGBA> curve, float length)
{
    SetMode(4);
    m_hRampCurve = curve;
    m_fDuration = length;
    m_aEffectTargets = rt::New<List<Ref<Z::Renderer>>>();
    Ref<rt::Array<Ref<Z::Renderer>>> renderers = object->GetComponentsInChildren<Z::Renderer>(true);
    for (int32_t i = 0; i < renderers->get_Length(); ++i)
        m_aEffectTargets->Add(renderers->data()[i]);
}

// The ints are copied, so a later change to the caller's list does not reach the element. A null
// list gives an empty array rather than none.
void LevelElement::SetUpAudioList(Ref<List<int32_t>> values)
{
    SetMode(14);
    const int32_t n = values != nullptr ? values->get_Count() : 0;
    m_hInts = rt::NewArray<int32_t>(n);
    for (int32_t i = 0; i < n; ++i)
        m_hInts->data()[i] = values->get_Item(i);
}

// The two general values hold the group and the target here, while an action prompt keeps its
// serial in the second. What they mean goes by the mode, so they must be read only under the right
// one.
void LevelElement::SetUpMixerRamp(int32_t group, int32_t target, float length)
{
    SetMode(18);
    m_iValueA = group;
    m_iValueB = target;
    m_fDuration = length;
}

void LevelElement::SetUpSessionSignal()
{
    SetMode(30);
}

void LevelElement::SetUpSessionValue(bool flag, float value)
{
    SetMode(31);
    m_bFlag = flag;
    m_fValue = value;
}

void LevelElement::SetUpTimedCue(bool flag)
{
    SetMode(15);
    m_bFlag = flag;
    // The hold length is read once, here; a later change to the tunables does not alter an element
    // already set up.
    Ref<HoldTunables> hold = Services::GetTunables()->GetHoldTunables();
    m_fDuration = hold != nullptr ? hold->m_fDuration : 0.0f;
}

void LevelElement::RunTimedCue(float elapsed)
{
    if (elapsed < m_fDuration)
        Services::GetSession(false)->RunTimedCue(m_bFlag, elapsed);
}

void LevelElement::SetUpMeshSequence(Ref<MeshSequenceParams> params)
{
    SetMode(33);
    m_fDuration = FrameTime::ToSeconds(params->m_iFrames);
    // Without an object the filter stays null, and ShowMeshSequence then leaves everything alone.
    m_hMeshFilter = params->m_hObject != nullptr ? params->m_hObject->GetComponent<Z::MeshFilter>() : nullptr;
    m_hBaseMesh = rt::Cast<Z::Mesh>(params->m_hBaseMesh);
    const int32_t n = params->m_aMeshes != nullptr ? params->m_aMeshes->get_Count() : 0;
    m_aMeshes = rt::New<List<Ref<Z::Mesh>>>(n);
    // Entries that are empty or not meshes are dropped, but the window keeps its length: four
    // entries with one dropped leave three meshes for the same number of frames.
    for (int32_t i = 0; i < n; ++i)
        if (Ref<Z::Mesh> mesh = rt::Cast<Z::Mesh>(params->m_aMeshes->get_Item(i)); mesh != nullptr)
            m_aMeshes->Add(mesh);
}

// A ramp is started even past its end: with a length of 2, an elapsed time of 0.5 leaves 1.5, and
// one of 3 leaves Epsilon.
void LevelElement::StartRamp(float elapsed)
{
    if (m_hRunner == nullptr || m_hRampCurve == nullptr)
        return;
    // What is left of the ramp, never nothing, so that a late first frame
    // still ends it.
    const float remaining = std::max(m_fDuration - elapsed, Z::Mathf::Epsilon);
    // The mode must be tested first, because a player ramp's set-up makes no renderer list to
    // count.
    if (m_iMode == 2)
        m_hRunner->PlaySlotColor(m_iTargetIndex, m_hRampCurve, elapsed, remaining);
    else if (m_aEffectTargets->get_Count() > 0)
        m_hRunner->PlayRendererTint(m_aEffectTargets, m_hRampCurve, elapsed, remaining);
}

void LevelElement::ShowMeshSequence(float elapsed)
{
    if (m_hRunner == nullptr || m_hMeshFilter == nullptr || m_aMeshes->get_Count() == 0)
        return;
    // The runner gets the whole length beside the elapsed time, not the remainder as in StartRamp.
    // A firing after the window goes straight to the last mesh, so the object ends up as if the
    // sequence had run.
    if (elapsed < m_fDuration)
        m_hRunner->PlayMeshSequence(m_hMeshFilter, m_aMeshes, elapsed, m_fDuration);
    else
        m_hMeshFilter->set_sharedMesh(m_aMeshes->get_Item(m_aMeshes->get_Count() - 1));
}

void LevelElement::HitPlayer()
{
    if (m_hRunner == nullptr)
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    if (m_fValue > 0.0f)
        session->DamagePlayerByValue(m_bFlag, m_fValue);
    else
        session->DamagePlayer(m_bFlag, 0);
}

void LevelElement::SetUpSpawn(int32_t kind, int32_t listId, int32_t targetIndex, int32_t subIndex, Ref<Z::GameObject> prefab, bool attachToPoint,
                              Ref<Z::Transform> parent, Z::Vector3 offset)
{
    // Any other kind is refused before a field is touched, so an earlier set-up stays whole.
    if (kind != 25 && kind != 26)
        return;
    SetMode(kind);
    m_iSpawnListId = listId;
    m_iTargetIndex = targetIndex;
    m_iSubIndex = subIndex;
    m_hPrefab = prefab;
    m_hPrefabName = prefab->get_name();
    m_bAttachToPoint = attachToPoint;
    m_hSpawnParent = parent;
    m_vSpawnOffset = offset;
    // The choice between pool and fresh copy is made here for good, so the scene's pool must exist
    // before this call; one added later is not used by this element.
    m_bPooled = PrefabPool::HasPool(m_hPrefabName);
}

// The anchor is settled before an instance is taken, so a missing player or attachment point ends
// the spawn without leaving a stray copy behind.
void LevelElement::SpawnPrefab()
{
    if (m_hRunner == nullptr || m_hPrefab == nullptr)
        return;
    Ref<Z::Transform> anchor = m_hSpawnParent;
    // Kind 25 replaces the given parent with a point on the player, looked up at each firing. Kind
    // 26 uses the parent as it was set up.
    if (m_iMode == 25)
    {
        Ref<Character> player = m_hRunner->GetSession()->GetPlayerByIndex(m_iTargetIndex);
        if (player == nullptr)
            return;
        // A named attachment point of the player's model takes the place
        // of its root or body.
        if (m_iSubIndex != -1)
            anchor = m_hRunner->GetModelAttachment(m_iTargetIndex, m_iSubIndex);
        else
            anchor = m_bAttachToPoint ? player->GetRootNode()->m_hTransform : player->GetBodyTransform();
    }
    if (anchor == nullptr)
        return;
    Ref<Z::GameObject> instance;
    if (m_bPooled)
    {
        instance = PrefabPool::TakeTracked(m_hPrefabName);
        // When the pool gives no copy, this firing spawns nothing; it does not fall back to
        // instantiating the prefab.
        if (instance == nullptr)
            return;
        // A pooled copy's zones were parked with it: they look for the
        // player again, and its pooled life starts with the runner.
        Ref<rt::Array<Ref<TriggerZone>>> zones = instance->GetComponentsInChildren<TriggerZone>(true);
        for (int32_t i = 0; i < zones->get_Length(); ++i)
            zones->data()[i]->RegisterAndArm();
        if (Ref<RunnerPooledObject> pooled = instance->GetComponent<RunnerPooledObject>(); pooled != nullptr)
            pooled->Attach(m_hRunner, nullptr, nullptr);
    }
    else
        instance = rt::Cast<Z::GameObject>(Z::Object::Instantiate(m_hPrefab.Get(), Z::Vector3(0.0f, 0.0f, 0.0f), Z::Quaternion::get_identity()));
    // Its animators show their first pose on the frame it appears.
    Ref<rt::Array<Ref<Z::Animator>>> animators = instance->GetComponentsInChildren<Z::Animator>(false);
    // A step of Epsilon makes each active animator evaluate its pose while hardly moving its clip
    // on.
    for (int32_t i = 0; i < animators->get_Length(); ++i)
        animators->data()[i]->Update(Z::Mathf::Epsilon);
    Ref<Z::Transform> t = instance->get_transform();
    if (m_bAttachToPoint)
    {
        const Z::Quaternion rotation = anchor->get_rotation();
        t->set_rotation(rotation);
        // The offset is turned with the anchor: if that is rotated 90 degrees about y, an offset
        // of (0, 0, 1) lands at (1, 0, 0) from it. The instance is not made its child, so it does
        // not follow the anchor afterwards.
        t->set_position(anchor->get_position() + rotation * m_vSpawnOffset);
    }
    else
    {
        // Here the instance becomes the anchor's child and moves with it. The local rotation and
        // position are both written, so nothing is left of the pose a pooled copy had in its last
        // use.
        t->SetParent(anchor, false);
        t->set_localRotation(Z::Quaternion::get_identity());
        t->set_localPosition(m_vSpawnOffset);
    }
    // The instance must be registered by the way it was obtained, so that the runner keeps pooled
    // copies apart from instantiated ones.
    if (m_bPooled)
        m_hRunner->RegisterPooledObject(m_iSpawnListId, instance);
    else
        m_hRunner->RegisterRuntimeObject(m_iSpawnListId, instance);
}

void LevelElement::SetUpReaction(int32_t reactionId, int32_t frameOverride, Ref<Z::AnimationCurve> curve, float length, float rumbleA, float rumbleB)
{
    SetMode(28);
    // This length stands only for the plain rumble; once an entry is found it is replaced below.
    m_fDuration = length;
    m_fRumbleA = rumbleA;
    m_fRumbleB = rumbleB;
    m_hReaction = Services::GetReactions()->GetById(reactionId);
    if (m_hReaction == nullptr)
        return;
    m_hReactionRequest = rt::New<ReactionModifier>();
    m_hReactionRequest->m_iEndOverride = frameOverride;
    m_hReactionRequest->m_hEnvelope = curve;
    // Only -1 means no override. An override of 30 on a 60-frame entry gives a window of 30
    // frames, and one of 0 is taken as it is, which leaves no window to play in.
    m_fDuration = FrameTime::ToSeconds(frameOverride != -1 ? frameOverride : m_hReaction->m_iDuration);
}

void LevelElement::PlayReaction(float elapsed)
{
    if (m_hRunner == nullptr || !(elapsed < m_fDuration))
        return;
    if (m_hReaction != nullptr)
    {
        // The entry takes the place of the rumble, whose strengths are then not used.
        Services::GetReactions()->Play(m_hReaction, m_hReactionRequest, false, elapsed, 1.0f);
        return;
    }
    // The rumble fades over what is left of it.
    const float remaining = m_fDuration - elapsed;
    // With a length of 2 and 0.5 elapsed, k is 1.5 / 2 = 0.75, so a strength of 0.8 is sent as
    // 0.6. The window test above has already turned away a length of 0, which could not be divided
    // by.
    const float k = remaining / m_fDuration;
    Services::GetInput()->Rumble(m_fRumbleA * k, m_fRumbleB * k, remaining);
}
}  // namespace Game
