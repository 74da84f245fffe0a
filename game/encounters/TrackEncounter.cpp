#include "game/encounters/TrackEncounter.h"

#include "game/encounters/ContactProp.h"
#include "game/encounters/TrackEncounterSet.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "game/actors/ThrowTargetZone.h"
#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Z::Quaternion;
using Z::Vector2;
using Z::Vector3;

namespace
{
// The property block's colour and flash entries of the shader table.
constexpr int32_t kEncounterColourEntry = 5;
constexpr int32_t kEncounterFlashEntry = 12;
// The smallest positive float step: an animator update that applies a
// state at once without advancing it.
constexpr float kEncounterEpsilon = 1.401298e-45f;

float EncounterCurve(Ref<Z::AnimationCurve> c, float t) { return c != nullptr ? c->Evaluate(t) : 0.0f; }
// A stage's scale factor: 1 without a curve.  Data leaves a stage's
// unauthored curves keyless rather than missing: those count as none.
float StageScale(TrackEncounterStage* s, float t)
{
    return s != nullptr && s->scaleCurve != nullptr && s->scaleCurve->get_length() > 0 ? s->scaleCurve->Evaluate(t) : 1.0f;
}
// The part a stage adds to another's scale: none without a curve.
float StageScaleAdd(TrackEncounterStage* s, float t) { return s != nullptr ? EncounterCurve(s->scaleCurve, t) : 0.0f; }
Vector3 StagePosition(TrackEncounterStage* s, float t)
{
    return s != nullptr ? Vector3(EncounterCurve(s->positionCurveX, t), EncounterCurve(s->positionCurveY, t), EncounterCurve(s->positionCurveZ, t))
                        : Vector3(0, 0, 0);
}
Vector3 StageEuler(TrackEncounterStage* s, float t)
{
    return s != nullptr ? Vector3(EncounterCurve(s->rotationCurveX, t), EncounterCurve(s->rotationCurveY, t), EncounterCurve(s->rotationCurveZ, t))
                        : Vector3(0, 0, 0);
}
}  // namespace

void TrackEncounterValues::Ctor()
{
    m_iActiveLength = 80;
    m_iAppearLength = 30;
    m_iExitLength = 30;
    m_fPulseRate = 1.0f;
    m_bFaceTarget = true;
}

void TrackEncounterEntry::Ctor() { m_hValues = rt::New<TrackEncounterValues>(); }

void TrackEncounterConfig::Ctor()
{
    startTime = exitTime = activeTime = -1.0f;
    activeDuration = FrameTime::ToSeconds(80);
    appearDuration = exitDuration = FrameTime::ToSeconds(30);
    pulseRate = 1.0f;
    faceTarget = true;
    useTargetZone = false;
}

Ref<TrackEncounterConfig> TrackEncounterConfig::FromEntry(Ref<TrackEncounterEntry> entry)
{
    Ref<TrackEncounterConfig> c = rt::New<TrackEncounterConfig>();
    Ref<TrackEncounterValues> v = entry->m_hValues;
    c->startTime = FrameTime::ToSeconds(entry->m_iFrame);
    c->exitTime = v->m_bExit ? FrameTime::ToSeconds(v->m_iExitFrame + entry->m_iFrame) : -1.0f;
    c->activeTime = v->m_bExit ? -1.0f : FrameTime::ToSeconds(v->m_iActiveFrame + entry->m_iFrame);
    c->activeDuration = FrameTime::ToSeconds(v->m_iActiveLength);
    c->rotation = v->m_rotation;
    c->offset = v->m_offset;
    c->drift = v->m_drift;
    c->appearDuration = FrameTime::ToSeconds(v->m_iAppearLength);
    c->startOffset = v->m_startOffset;
    c->exitDuration = FrameTime::ToSeconds(v->m_iExitLength);
    c->exitOffset = v->m_exitOffset;
    c->pulseRate = v->m_fPulseRate;
    c->pulseCurveX = v->m_hPulseCurveX;
    c->pulseCurveY = v->m_hPulseCurveY;
    c->pulseCurveZ = v->m_hPulseCurveZ;
    c->targetOffset = v->m_targetOffset;
    c->objectReference = v->m_hObject;
    c->faceTarget = v->m_bFaceTarget;
    c->useTargetZone = v->m_bUseTargetZone;
    return c;
}

void TrackEncounterStage::Ctor() { rate = 1.0f; }

void TrackEncounterEffects::Ctor()
{
    copies = rt::New<List<Ref<Z::GameObject>>>();
    kinds = rt::New<List<int32_t>>();
}

void TrackEncounterEffects::Add(int32_t kind, Ref<Z::GameObject> copy)
{
    copy->SetActive(false);
    copies->Add(copy);
    kinds->Add(kind);
}

Ref<Z::GameObject> TrackEncounterEffects::Take(int32_t kind, Vector3 position, Quaternion rotation)
{
    for (int32_t i = 0; i < copies->get_Count(); ++i)
    {
        Ref<Z::GameObject> copy = copies->get_Item(i);
        if (kinds->get_Item(i) != kind || !Z::Object::op_Implicit(copy.Get()) || copy->get_activeSelf())
            continue;
        copy->get_transform()->SetPositionAndRotation(position, rotation);
        copy->SetActive(true);
        // Its animators start their first state on the frame it shows.
        Ref<rt::Array<Ref<Z::Animator>>> animators = copy->GetComponentsInChildren<Z::Animator>(false);
        for (int32_t k = 0; k < animators->get_Length(); ++k)
            animators->data()[k]->Update(kEncounterEpsilon);
        return copy;
    }
    return nullptr;
}

void TrackEncounterEffects::Release(Ref<Z::GameObject>& copy)
{
    if (Z::Object::op_Implicit(copy.Get()))
        copy->SetActive(false);
    copy = nullptr;
}

void TrackEncounterTunables::Ctor()
{
    indicatorMargin = 0.04f;
    indicatorSize = 0.1f;
    indicatorOffset = Z::Vector2(0.0f, 0.0f);
    nearDistance = 1.5f;
    propShowFraction = 0.5f;
    noTouchWindow = 0.25f;
    engagedSlowdown = 0.5f;
    lingerTime = 0.5f;
    maxHealth = 3;
    targetZoneScale = Vector3(1, 1, 1);
    referenceHeight = 0.0f;
    hitSoundDistance = 30.0f;
}

Ref<TrackEncounterTunables> TrackEncounterTunablesSource::Find(bool variant)
{
    if (TrackEncounter::s_hTunables != nullptr)
        return TrackEncounter::s_hTunables;
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(Z::Api::Str(kPrefabPath));
    Ref<TrackEncounterTunablesSource> source = prefab != nullptr ? prefab->GetComponent<TrackEncounterTunablesSource>() : nullptr;
    Ref<TrackEncounterTunables> found = source == nullptr ? nullptr : variant ? source->m_hVariantTunables : source->m_hTunables;
    return found != nullptr ? found : rt::New<TrackEncounterTunables>();
}

void TrackEncounter::StaticInit()
{
    if (s_hashed)
        return;
    for (int32_t i = 0; i < 5; ++i)
        s_stateHashes[i] = Z::Animator::StringToHash(Z::Api::Str(kStateNames[i]).Get());
    s_hashed = true;
}

void TrackEncounter::PlayState(int32_t state)
{
    if (animator == nullptr)
        return;
    StaticInit();
    animator->Play(s_stateHashes[state]);
}

void TrackEncounter::CrossFadeState(int32_t state)
{
    if (animator == nullptr)
        return;
    StaticInit();
    // No time offset: the state starts where a plain cross-fade starts it.
    animator->CrossFade(s_stateHashes[state], kCrossFade, -1, -std::numeric_limits<float>::infinity(), 0.0f);
}

void TrackEncounter::Engage()
{
    engaged = true;
    engagedElapsed = 0.0f;
    CrossFadeState(kEngagedState);
}

void TrackEncounter::Ctor()
{
    exitTime = appearTime = activeTime = -1.0f;
    activeDuration = FrameTime::ToSeconds(80);
    appearDuration = exitDuration = FrameTime::ToSeconds(30);
    pulseRate = 1.0f;
    faceTarget = true;
    lingerCountdown = -1.0f;
    sinceHit = FLT_MAX;
    preActiveProgress = 1.0f;
    for (int32_t& id : sounds)
        id = 0;
    playerDistance = playerLateral = 0.0f;
    frameOffset = Vector3(0, 0, 0);
    frameRotation = Quaternion::get_identity();
    finishScale = Vector3(1, 1, 1);
    finishPlace = Vector3(0, 0, 0);
    idleSpanBeats = 1.0f;
    idlePhase = pulsePhase = 0.0f;
}

void TrackEncounter::Setup(Ref<TrackEncounterConfig> config, Ref<SceneNode> root, Ref<LevelRunner> levelRunner)
{
    runner = levelRunner;
    variant = runner != nullptr && rt::ToUtf8(runner->get_gameObject()->get_name().Get()).find(kVariantMarker) != std::string::npos;
    tunables = TrackEncounterTunablesSource::Find(variant);
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    anchor = util->CreateNode(Z::Api::Str(kAnchorName), root->m_hGameObject);
    if (config->objectReference != nullptr)
        creature = util->WrapNode(config->objectReference, anchor->m_hGameObject, Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(0, 0, 0));
    else
        creature = util->InstantiateNamedPrefab(Z::Api::Str(kPrefabNames[variant ? 1 : 0]), anchor->m_hGameObject);
    propertyBlock = rt::New<RendererPropertyBlock>();
    if (creature->m_hRenderer != nullptr)
        propertyBlock->AddRenderer(creature->m_hRenderer);
    // Below the creature, inactive ones too: a skin other than its own
    // renderer is the one whose first blend shape the phases animate.
    morphRenderer = nullptr;
    Ref<rt::Array<Ref<Z::SkinnedMeshRenderer>>> skins = creature->m_hGameObject->GetComponentsInChildren<Z::SkinnedMeshRenderer>(true);
    for (int32_t i = 0; i < skins->get_Length() && morphRenderer == nullptr; ++i)
        if (static_cast<Z::Renderer*>((*skins)[i].Get()) != creature->m_hRenderer.Get())
            morphRenderer = (*skins)[i];
    Ref<Z::GameObject> marker = util->FindChildByName(creature->m_hGameObject, Z::Api::Str(kActiveMarkerName), true);
    activeMarker = marker != nullptr ? marker->GetComponent<Z::Renderer>() : nullptr;
    contact = util->FindChildByName(creature->m_hGameObject, Z::Api::Str(kContactName), true);
    if (contact != nullptr)
    {
        // The hit zone re-arms after every hit and tells the encounter the damage.
        hitZone = contact->GetComponent<ThrowTargetZone>();
        if (hitZone == nullptr)
            hitZone = contact->AddComponent<ThrowTargetZone>();
        hitZone->m_bRearm = true;
        // Initialised now, so its box and pick-up sphere reach the runner's
        // zone scan (nothing else arms a zone added at run time).
        hitZone->Init();
        hitZone->AddHitHandler(ThrowTargetZoneHandler::Bind<&TrackEncounter::TakeDamage>(this));
        contactProp = rt::New<ContactProp>(contact, runner, LevelProp::CollectedHandler::Bind<&TrackEncounter::StartLinger>(this),
                                           LevelProp::HeldHandler::Bind<&TrackEncounter::SetTouched>(this));
        if (runner != nullptr)
            runner->AddRuntimeProp(contactProp);
    }
    // The first animator below the creature keeps its state while hidden.
    animator = creature->m_hGameObject->GetComponentInChildren<Z::Animator>(true);
    if (animator != nullptr)
        animator->set_keepAnimatorControllerStateOnDisable(true);
    exitTime = config->exitTime;
    activeTime = config->activeTime;
    appearTime = config->startTime - config->appearDuration;
    activeDuration = config->activeDuration;
    rotation = config->rotation;
    offset = config->offset;
    drift = config->drift;
    appearDuration = config->appearDuration;
    startOffset = config->startOffset;
    exitDuration = config->exitDuration;
    exitOffset = config->exitOffset;
    pulseRate = config->pulseRate;
    pulseCurveX = config->pulseCurveX;
    pulseCurveY = config->pulseCurveY;
    pulseCurveZ = config->pulseCurveZ;
    faceTarget = config->faceTarget;
    useTargetZone = config->useTargetZone;
    targetOffset = config->targetOffset;
    targetZone = nullptr;
    if (useTargetZone && contact != nullptr)
    {
        // An authored creature brings its own box; a made one gets a box
        // beside its contact child.
        if (config->objectReference == nullptr)
        {
            targetZone = util->CreateNode(Z::Api::Str(kTargetZoneName), contact->get_transform()->get_parent()->get_gameObject())->m_hGameObject;
            targetZone->get_transform()->set_localScale(tunables->targetZoneScale);
            targetZone->AddComponent<Z::BoxCollider>();
        }
        else
        {
            Ref<rt::Array<Ref<Z::BoxCollider>>> boxes = contact->get_transform()->get_parent()->GetComponentsInChildren<Z::BoxCollider>(true);
            for (int32_t i = 0; i < boxes->get_Length() && targetZone == nullptr; ++i)
                if ((*boxes)[i]->get_gameObject().Get() != contact.Get())
                    targetZone = (*boxes)[i]->get_gameObject();
        }
    }
    idleSpanBeats = 1.0f / GetStageRate(kIdleStage);
    ComputeIdlePhase();
    ComputePulsePhase();
    // Without the game's audio (no sound table loaded) the ids stay 0.
    Ref<GameAudioManager> audio = Services::m_hAudio;
    for (int32_t i = 0; i < kSoundCount; ++i)
        sounds[i] = audio != nullptr ? audio->GetSoundId(rt::NewString(kSoundNames[variant ? 1 : 0][i])) : 0;
    maxHealth = health = tunables->maxHealth;
    stageRamps = rt::NewArray<Ref<CurveRGBA>>(kStageCount);
    for (int32_t i = 0; i < kStageCount; ++i)
        if (Ref<TrackEncounterStage> stage = GetStage(i); stage != nullptr && stage->colourRamp != nullptr)
            (*stageRamps)[i] = Services::GetObjectFactory()->GetRampCurve(stage->colourRamp, 0, 0);
    Reset(true);
}

void TrackEncounter::SetCreatureActive(bool on) { creature->m_hGameObject->SetActive(on); }

void TrackEncounter::PlayAtCreature(int32_t sound, float pitch, float maxDistance)
{
    Ref<ObjectFactory> factory = Services::m_hObjectFactory;
    Ref<SoundChannelManager> channels = factory != nullptr ? factory->GetSoundChannels() : nullptr;
    if (channels == nullptr || sounds[sound] == 0)
        return;
    channels->PlaySoundEx(sounds[sound], false, creature->m_hTransform, maxDistance > 0.0f, 0.0f, 1.0f, pitch, 0.0f, 0.0f, 0.0f, Vector3(0, 0, 0),
                          maxDistance);
}

void TrackEncounter::ShowContact(bool on)
{
    propShown = on;
    if (contact != nullptr)
        contact->SetActive(on);
}

void TrackEncounter::ShowRenderer(bool on)
{
    if (Z::Object::op_Implicit(creature->m_hRenderer.Get()))
        creature->m_hRenderer->set_enabled(on);
}

void TrackEncounter::ShowMarker(bool on)
{
    if (Z::Object::op_Implicit(activeMarker.Get()))
        activeMarker->set_enabled(on);
}

void TrackEncounter::SetMorph(float weight)
{
    if (Z::Object::op_Implicit(morphRenderer.Get()))
        morphRenderer->SetBlendShapeWeight(0, weight);
}

void TrackEncounter::SetMarkerScale(float scale)
{
    if (Z::Object::op_Implicit(activeMarker.Get()))
        activeMarker->get_transform()->set_localScale(Vector3(scale, scale, 1.0f));
}

bool TrackEncounter::IsVisible() { return creature->m_hGameObject->get_activeSelf(); }

float TrackEncounter::GetFlash() { return propertyBlock->m_hBlock->GetFloat(ShaderPropertyIds::Get(kEncounterFlashEntry)); }

Z::Color TrackEncounter::GetColour() { return propertyBlock->m_hBlock->GetColor(ShaderPropertyIds::Get(kEncounterColourEntry)); }

Ref<TrackEncounterStage> TrackEncounter::GetStage(int32_t stage)
{
    Ref<List<Ref<TrackEncounterStage>>> stages = tunables != nullptr ? tunables->stages : nullptr;
    return stages != nullptr && stage < stages->get_Count() ? stages->get_Item(stage) : nullptr;
}

void TrackEncounter::ApplyStage(int32_t stage, float t, Vector3 baseScale)
{
    TrackEncounterStage* s = GetStage(stage).Get();
    TransformState* rest = creature->m_hTransformState.Get();
    Z::Transform* c = creature->m_hTransform.Get();
    c->set_localPosition(rest->m_position + StagePosition(s, t));
    c->set_localRotation(rest->m_rotation * Quaternion::Euler(StageEuler(s, t)));
    c->set_localScale(baseScale * (StageScale(s, t) * (1.0f + StageScaleAdd(GetStage(kTouchStage).Get(), touchProgress))));
}

void TrackEncounter::ApplyIdleStage(float beat)
{
    TrackEncounterStage* idle = GetStage(kIdleStage).Get();
    TrackEncounterStage* pre = GetStage(kPreActiveStage).Get();
    TransformState* rest = creature->m_hTransformState.Get();
    Z::Transform* c = creature->m_hTransform.Get();
    const float b = 1.0f - beat;
    c->set_localPosition(rest->m_position + StagePosition(idle, b) + StagePosition(pre, preActiveProgress));
    c->set_localRotation(rest->m_rotation * Quaternion::Euler(StageEuler(idle, b) + StageEuler(pre, preActiveProgress)));
    const float bump = 1.0f + StageScaleAdd(pre, preActiveProgress) + StageScaleAdd(GetStage(kTouchStage).Get(), touchProgress);
    c->set_localScale(rest->m_scale * (StageScale(idle, b) * bump));
    if (touched)
        return;
    if (preActiveProgress < 0.999f)
        ApplyStageColour(kPreActiveStage, preActiveProgress);
    else
        ApplyStageColour(kIdleStage, b);
}

float TrackEncounter::GetStageRate(int32_t stage)
{
    Ref<TrackEncounterStage> s = GetStage(stage);
    // A rate of 0 would stop the stage's clock: it counts as 1.
    return s != nullptr && std::fabs(s->rate) > kPulseEpsilon ? s->rate : 1.0f;
}

float TrackEncounter::GetStageSpan(int32_t stage) { return GetBeatLength() / GetStageRate(stage); }

float TrackEncounter::GetBeatLength()
{
    const int32_t bpm = runner != nullptr ? runner->GetBpm() : -1;
    return bpm > 0 ? 60.0f / static_cast<float>(bpm) : 0.5f;
}

float TrackEncounter::BeatPulse(float spanBeats, float shift, float fallback)
{
    return runner != nullptr && runner->GetBpm() > 0 ? runner->GetBeatPulseSpanAt(spanBeats, shift) : fallback;
}

void TrackEncounter::ComputeIdlePhase()
{
    const float e = appearTime + appearDuration;
    const int32_t bpm = runner != nullptr ? runner->GetBpm() : -1, offsetFrames = runner != nullptr ? runner->m_iBeatOffsetFrames : 0;
    idlePhase = e - FrameTime::ToSeconds(TrackEncounterSet::SnapFrameToBeat(bpm, offsetFrames, FrameTime::ToFrames(e), idleSpanBeats));
}

void TrackEncounter::ComputePulsePhase()
{
    const float e = appearTime + appearDuration;
    const int32_t bpm = runner != nullptr ? runner->GetBpm() : -1, offsetFrames = runner != nullptr ? runner->m_iBeatOffsetFrames : 0;
    const float beats = std::fabs(pulseRate) < kPulseEpsilon ? 1.0f : 1.0f / pulseRate;
    pulsePhase = e - FrameTime::ToSeconds(TrackEncounterSet::SnapFrameToBeat(bpm, offsetFrames, FrameTime::ToFrames(e), beats));
}

float TrackEncounter::Ease(Ref<Z::AnimationCurve> curve, float t, float linear)
{
    return curve != nullptr && curve->get_length() > 0 ? curve->Evaluate(t) : linear;
}

void TrackEncounter::ApplyStageColour(int32_t stage, float t)
{
    CurveRGBA* ramp = stageRamps != nullptr ? (*stageRamps)[stage].Get() : nullptr;
    if (ramp == nullptr || !ramp->HasKeys())
        return;
    propertyBlock->SetColor(ShaderPropertyIds::Get(kEncounterColourEntry), ramp->Evaluate(t));
    colourApplied = true;
}

void TrackEncounter::Reset(bool setupOnly)
{
    SetCreatureActive(false);
    ShowRenderer(true);
    ShowMarker(false);
    if (variant)
        SetMarkerScale(1.0f);
    else
        SetMorph(100.0f);
    pulseOffset = Vector3(0, 0, 0);
    creature->m_hTransformState->ApplyTo(creature->m_hTransform);
    propertyBlock->SetFloat(ShaderPropertyIds::Get(kEncounterFlashEntry), 0.0f);
    if (setupOnly)
        return;
    preActiveElapsed = GetPreActiveSpan();
    activeElapsed = engagedElapsed = exitElapsed = finishElapsed = hitElapsed = appearElapsed = 0.0f;
    active = engaged = preActiveStarted = exiting = finished = finishedShown = touched = nearReported = false;
    if (contactProp != nullptr)
    {
        const int32_t bpm = runner != nullptr ? runner->GetBpm() : 0;
        contactProp->ResetContact(GetPreActiveSpan(), bpm > 0 ? 60.0f / static_cast<float>(bpm) : 0.0f);
    }
    ShowContact(false);
    preActiveProgress = 1.0f;
    touchProgress = 0.0f;
    lingerCountdown = -1.0f;
    health = maxHealth;
    sinceHit = FLT_MAX;
    if (hitZone != nullptr)
        hitZone->get_gameObject()->SetActive(true);
    if (targetZone != nullptr)
        targetZone->SetActive(true);
    TrackEncounterEffects::Release(activeEffect);
    TrackEncounterEffects::Release(finishEffect);
}

void TrackEncounter::ApplyPropertyBlock() { propertyBlock->Apply(); }

void TrackEncounter::UpdatePulseOffset(float pulse)
{
    if (std::fabs(pulseRate) < kPulseEpsilon)
    {
        pulseOffset = Vector3(0, 0, 0);
        return;
    }
    pulseOffset = EvaluatePulseCurves(1.0f - pulse);
}

Vector3 TrackEncounter::EvaluatePulseCurves(float t)
{
    return Vector3(EncounterCurve(pulseCurveX, t), EncounterCurve(pulseCurveY, t), EncounterCurve(pulseCurveZ, t));
}

void TrackEncounter::SetTrackFrame(Ref<LevelTrack> levelTrack, float distance, float lateral, Vector3 offsetOnTrack,
                                   Quaternion rotationOnTrack)
{
    track = levelTrack;
    playerDistance = distance;
    playerLateral = lateral;
    frameOffset = offsetOnTrack;
    frameRotation = rotationOnTrack;
}

Quaternion TrackEncounter::FacingRotation(Vector3 local)
{
    const Vector3 look(-(local.x + playerLateral), -(local.y - tunables->referenceHeight), local.z);
    // The engine's look turns anything this short into identity too, with a
    // warning; a creature rising through the player's line gives such.
    if (look.get_magnitude() <= 0.00001f)
        return Quaternion::get_identity();
    return Quaternion::LookRotation(look);
}

void TrackEncounter::Place(Vector3 local, float appearProgress)
{
    anchor->m_hTransformState->m_position = local;
    if (track == nullptr)
    {
        anchor->m_hTransform->set_localPosition(local);
        return;
    }
    // Faces back along the track, so its right is the player's left.
    const float d = local.z / track->GetTimeScale() + playerDistance;
    const Quaternion along = Quaternion::LookRotation(frameRotation * -track->EvaluateForward(d), frameRotation * track->EvaluateUp(d));
    const Vector3 position = track->EvaluatePosition(d) + frameOffset + along * Vector3(1, 0, 0) * local.x + along * Vector3(0, 1, 0) * local.y;
    const Quaternion authored = Quaternion::Euler(rotation);
    // One with a target zone keeps its authored turn.
    Quaternion turn = authored;
    if (!useTargetZone && faceTarget)
        turn = appearProgress >= 0.0f ? Quaternion::Lerp(authored, FacingRotation(local), appearProgress) : FacingRotation(local);
    else if (!useTargetZone && active)
        turn = Quaternion::Lerp(authored, FacingRotation(local), 4.0f * activeElapsed);
    anchor->m_hTransform->set_position(position);
    anchor->m_hTransform->set_rotation(along * turn);
}

void TrackEncounter::Update(float dt, float unscaled, float t, float pulse, bool holdActive)
{
    const float e = appearTime + appearDuration, age = t - e;
    colourApplied = false;
    const Vector3 restScale = creature->m_hTransformState->m_scale;
    if (!finished)
    {
        sinceHit += dt;
        propertyBlock->SetFloat(ShaderPropertyIds::Get(kEncounterFlashEntry), sinceHit < kFlashTime ? 1.0f : 0.0f);
        if (t >= exitTime && exitTime > 0.001f)
        {
            if (!exiting)
                PlayAtCreature(kExitSound, 1.0f);
            exiting = true;
            if (exitElapsed >= exitDuration)
                SetCreatureActive(false);
        }
        else if (t >= appearTime && !IsVisible())
        {
            SetCreatureActive(true);
            ShowRenderer(true);
            PlayState(kAppearState);
            if (animator != nullptr)
                animator->Update(kEncounterEpsilon);
            PlayAtCreature(kAppearSound, Z::Random::Range(0.8f, 1.2f));
            ApplyStageColour(kAppearStage, 0.0f);
        }
        if (t > e && !propShown)
            ShowContact(true);
        if (!engaged)
        {
            if (!preActiveStarted && activeTime > 0.0001f && t > activeTime - GetPreActiveSpan())
            {
                preActiveStarted = true;
                preActiveElapsed = 0.0f;
                CrossFadeState(kPreActiveState);
                PlayAtCreature(kPreActiveSound, 1.0f);
                if (variant)
                    SetMarkerScale(0.0f);
                else
                    SetMorph(100.0f);
            }
            if (!active && activeTime > 0.0001f && activeTime < t)
            {
                active = true;
                CrossFadeState(kActiveState);
                PlayAtCreature(kActiveSound, Z::Random::Range(0.8f, 1.2f));
                ShowMarker(true);
                if (effects != nullptr && !touched)
                    activeEffect = effects->Take(variant ? TrackEncounterEffects::kActiveB : TrackEncounterEffects::kActive,
                                                 creature->m_hTransform->get_position(), creature->m_hTransform->get_rotation());
            }
        }
    }
    if (touched && !finished)
    {
        if (active && activeDuration - activeElapsed <= tunables->noTouchWindow)
            touchProgress = hitElapsed = 0.0f;
        else
        {
            hitElapsed += unscaled;
            touchProgress = std::fmin(hitElapsed / GetTouchSpan(), 1.0f);
        }
        if (!holdActive)
            Finish();
    }
    // The pulse motion's pulse, over its own cycle and alignment.
    const float motionPulse = std::fabs(pulseRate) < kPulseEpsilon ? pulse : BeatPulse(1.0f / pulseRate, -pulsePhase, pulse);
    if (finished)
    {
        finishElapsed += unscaled;
        const float finishSpan = GetFinishSpan();
        if (finishElapsed < finishSpan)
        {
            const float t4 = Z::Mathf::Clamp01(finishElapsed / finishSpan);
            ApplyStage(kFinishStage, t4, finishScale);
            // It keeps its place by the player while it sinks to the
            // track's height.
            const float ease = 1.0f - std::cos(t4 * 1.57079633f);
            Vector3 at;
            if (exiting)
                at = Vector3::Lerp(offset, exitOffset, Ease(tunables->exitCurve, Z::Mathf::Clamp01(exitElapsed / exitDuration), Z::Mathf::Clamp01(exitElapsed / exitDuration)))
                     + pulseOffset + drift * age;
            else if (active)
                at = finishPlace;
            else if (propShown)
                at = offset + pulseOffset + drift * age;
            else
            {
                const float s0 = Ease(tunables->appearCurve, appearElapsed / appearDuration, appearElapsed / appearDuration);
                at = Vector3::Lerp(startOffset, EvaluatePulseCurves(appearDuration - appearElapsed - idlePhase) + offset, s0) + pulseOffset;
            }
            at.y = Z::Mathf::Lerp(at.y, 0.0f, ease);
            Place(at);
            ApplyStageColour(kFinishStage, t4);
        }
        if (finishEffect != nullptr)
        {
            Ref<Z::Transform> at = finishEffect->get_transform();
            at->set_position(at->get_position() + finishVelocity * (dt * Z::Mathf::Clamp(1.0f - 0.5f * finishElapsed, 0.7f, 1.0f)));
            if (finishElapsed > kFinishEffectTime)
                TrackEncounterEffects::Release(finishEffect);
        }
        EndColour();
        return;
    }
    if (active)
    {
        activeElapsed += engaged ? (1.0f - Z::Mathf::Clamp01(engagedElapsed / tunables->engagedSlowdown)) * dt : dt;
        if (engaged)
            engagedElapsed += dt;
        const float a = Z::Mathf::Clamp01(activeElapsed / std::fmax(activeDuration, FLT_MIN));
        const float k = Ease(tunables->activeCurve, a, 1.0f - a);
        ApplyStage(kActiveStage, k, restScale);
        if (useTargetZone)
        {
            // It moves from its place towards its target as the active
            // path runs out, and is gone at its end.
            Place(Vector3::Lerp(offset + pulseOffset, targetOffset, 1.0f - k) + drift * age);
            if (touched && !engaged)
                Engage();
            if (k <= kPulseEpsilon)
            {
                SetCreatureActive(false);
                finished = finishedShown = true;
            }
        }
        else
        {
            // Engaging counts only while more than the no-touch window remains.
            if (touched && !engaged && activeDuration - activeElapsed > tunables->noTouchWindow)
                Engage();
            // It closes in on the player: the authored part shrinks while the
            // lateral and height parts reach the player's own place.
            const Vector3 authored = (offset + pulseOffset + drift * age) * k;
            // Close enough to the player: its near sound, once a run.
            if (!engaged && !nearReported && authored.get_magnitude() < tunables->nearDistance)
            {
                nearReported = true;
                PlayAtCreature(kNearSound, 1.0f);
            }
            finishPlace = Vector3(-playerLateral * a, tunables->referenceHeight * a, 0.0f) + authored;
            Place(finishPlace);
        }
        if (!touched)
            ApplyStageColour(kActiveStage, 1.0f - BeatPulse(1.0f / GetStageRate(kActiveStage), 0.0f, pulse));
        if (!finished && a >= 1.0f && !engaged)
            Finish();
    }
    else if (exiting)
    {
        exitElapsed += dt;
        const float w = Z::Mathf::Clamp01(exitElapsed / exitDuration);
        ApplyStage(kExitStage, w, restScale);
        UpdatePulseOffset(motionPulse);
        Place(pulseOffset + Vector3::Lerp(offset, exitOffset, Ease(tunables->exitCurve, w, w)) + drift * age);
        ApplyStageColour(kExitStage, w);
    }
    else if (IsVisible() && t >= appearTime && t < e)
    {
        appearElapsed += dt;
        const float a0 = (t - appearTime) / appearDuration;
        ApplyStage(kAppearStage, a0, restScale);
        Place(Vector3::Lerp(startOffset, offset, Ease(tunables->appearCurve, a0, a0)) + drift * age, a0);
        ApplyStageColour(kAppearStage, a0);
        if (a0 > tunables->propShowFraction)
            ShowContact(true);
        if (touched && !engaged)
            Engage();
    }
    else if (IsVisible())
    {
        preActiveElapsed += dt;
        preActiveProgress = std::fmin(preActiveElapsed / GetPreActiveSpan(), 1.0f);
        ApplyIdleStage(BeatPulse(idleSpanBeats, -idlePhase, pulse));
        UpdatePulseOffset(motionPulse);
        Place(offset + pulseOffset + drift * age);
        if (touched && !engaged)
            Engage();
    }
    if (touched && !finished && touchProgress > 0.0001f && touchProgress < 0.999f)
        ApplyStageColour(kTouchStage, touchProgress);
    // While active the variant's marker grows in a tenth of a second and
    // spins; the other's skin loses its shape in a third.
    if (active && !finished)
    {
        if (variant)
        {
            SetMarkerScale(std::fmin(1.0f, 10.0f * activeElapsed));
            if (Z::Object::op_Implicit(activeMarker.Get()))
            {
                Ref<Z::Transform> m = activeMarker->get_transform();
                const Vector3 euler = m->get_localEulerAngles();
                m->set_localEulerAngles(Vector3(euler.x, euler.y, 2000.0f * activeElapsed));
            }
        }
        else
            SetMorph(std::fmax(0.0f, 100.0f - 300.0f * activeElapsed));
    }
    // A creature gone at the end of its exit is pointed at no more.
    if (propShown && !finished && IsVisible())
        UpdateOffscreen(dt);
    if (lingerCountdown >= 0.0f && !finished)
    {
        lingerCountdown -= dt;
        if (lingerCountdown < 0.0f)
        {
            lingerCountdown = 0.0f;
            Finish();
        }
    }
    EndColour();
}

void TrackEncounter::PlaceIndicator(float vx, float vy, float px, float py, Vector2 m, Vector2 c, float w, float h, Vector2* at, float* degrees)
{
    // The other coordinate stays within the view, so the indicator does.
    const float x = Z::Mathf::Clamp(px, -0.5f * w, 0.5f * w), y = Z::Mathf::Clamp(py, -0.5f * h, 0.5f * h);
    // How far a coordinate reaches into the band of size band at either
    // end of a half-span: positive towards the high end, negative towards
    // the low end, 0 outside both.
    auto corner = [](float v, float half, float band) {
        if (band <= 0.0f)
            return 0.0f;
        if (v > half - band)
            return Z::Mathf::Clamp01((v - (half - band)) / band);
        if (v < band - half)
            return -Z::Mathf::Clamp01(((band - half) - v) / band);
        return 0.0f;
    };
    if (vx <= 0.0f || vx >= 1.0f)
    {
        const bool left = vx <= 0.0f;
        const float f = corner(y, 0.5f * h, c.y);
        *at = Vector2(left ? -0.5f * w + m.x : 0.5f * w - m.x, y - m.y * f);
        // Left points at 180, right at 0; a top corner turns it up (to 135
        // or 45), a bottom one down.
        *degrees = left ? 180.0f - 45.0f * f : 45.0f * f;
        return;
    }
    const bool top = vy >= 1.0f;
    const float f = corner(x, 0.5f * w, c.x);
    *at = Vector2(x - m.x * f, top ? 0.5f * h - m.y : -0.5f * h + m.y);
    *degrees = top ? 90.0f - 45.0f * f : -90.0f + 45.0f * f;
}

void TrackEncounter::UpdateIndicator(float dt, float vx, float vy, float px, float py)
{
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const float w = static_cast<float>(screen->GetViewWidth()), h = static_cast<float>(screen->GetViewHeight());
    PlaceIndicator(vx, vy, px, py, Vector2(tunables->indicatorMargin * w, tunables->indicatorMargin * h),
                   Vector2(tunables->indicatorSize * w, tunables->indicatorSize * h), w, h, &indicatorTarget, &indicatorTargetRotation);
    // A handle keeps its slot after the effect's life ends: one that ran
    // out is made again, so the indicator stays while the creature is out
    // of view.
    if (indicatorEffect.IsAlive())
    {
        indicatorSmoothing += dt;
        const float k = Z::Mathf::Clamp01(indicatorSmoothing / kIndicatorSmoothing);
        indicatorPosition = Vector2::Lerp(indicatorPosition, indicatorTarget, k);
        indicatorRotation = Z::Mathf::Lerp(indicatorRotation, indicatorTargetRotation, k);
        indicatorEffect.SetPosition(indicatorPosition.x, indicatorPosition.y);
        indicatorEffect.SetRotation(indicatorRotation);
        return;
    }
    indicatorPosition = indicatorTarget;
    indicatorRotation = indicatorTargetRotation;
    indicatorSmoothing = 0.0f;
    Ref<GameSessionState> session = Services::HasSession() ? Services::GetSession(false) : nullptr;
    if (session != nullptr)
        indicatorEffect = session->SpawnEffect2DAt(kIndicatorEffect, nullptr, false, indicatorRotation, indicatorTarget.x, indicatorTarget.y, 0.0f,
                                                   1.0f, 0.0f, 0.0f, 1.0f, 1.0f, Z::Vector2(1.0f, 1.0f), Z::Vector2(0.0f, 0.0f));
}

void TrackEncounter::UpdateOffscreen(float dt)
{
    Ref<GameCamera> rig = runner != nullptr ? runner->GetGameCamera() : nullptr;
    Ref<Z::Camera> camera = rig != nullptr ? rig->GetCamera() : nullptr;
    if (camera == nullptr)
        return;
    const Vector3 v = camera->WorldToViewportPoint(creature->m_hTransform->get_position());
    // Only a creature ahead of the view is pointed at.
    const Vector2 inset = tunables->indicatorOffset;
    if (v.z <= 0.0f || (v.x > inset.x && v.x < 1.0f - inset.x && v.y > inset.y && v.y < 1.0f - inset.y))
        return;
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const float w = static_cast<float>(screen->GetViewWidth()), h = static_cast<float>(screen->GetViewHeight());
    UpdateIndicator(dt, v.x, v.y, (v.x - 0.5f) * w, (v.y - 0.5f) * h);
}

void TrackEncounter::EndColour()
{
    if (!colourApplied)
        propertyBlock->SetColor(ShaderPropertyIds::Get(kEncounterColourEntry), Z::Color(0, 0, 0, 0));
}

void TrackEncounter::SetTouched(bool value)
{
    if (touched == value)
        return;
    touched = value;
    if (value)
    {
        hitElapsed = 0.0f;
        TrackEncounterEffects::Release(activeEffect);
        ShowMarker(false);
    }
    else
        propertyBlock->SetColor(ShaderPropertyIds::Get(kEncounterColourEntry), Z::Color(0, 0, 0, 0));
}

void TrackEncounter::StartLinger() { lingerCountdown = tunables->lingerTime; }

void TrackEncounter::TakeDamage(int32_t amount)
{
    health -= amount;
    // The session places the event at the creature's point in the view,
    // or raises it without a place when the creature is out of view.
    Ref<GameSessionState> session = Services::HasSession() ? Services::GetSession(false) : nullptr;
    if (health <= 0)
    {
        if (session != nullptr)
            session->AddScoreEventAtTransform(kFinishScoreEvent, creature->m_hTransform, 0, Vector3(0, 0, 0));
        Finish();
        return;
    }
    // The flash starts.
    sinceHit = 0.0f;
    propertyBlock->SetFloat(ShaderPropertyIds::Get(kEncounterFlashEntry), 1.0f);
    if (session != nullptr)
        session->AddScoreEventAtTransform(kHitScoreEvent, creature->m_hTransform, 0, Vector3(0, 0, 0));
    PlayAtCreature(kHitSound, Z::Random::Range(0.95f, 1.05f), tunables->hitSoundDistance);
}

void TrackEncounter::Finish()
{
    // The finish stage scales what the exit or active stage left.
    finishScale = exiting || active ? creature->m_hTransform->get_localScale() : creature->m_hTransformState->m_scale;
    finishElapsed = 0.0f;
    finished = finishedShown = true;
    ShowContact(false);
    propShown = true;
    // What stays of it is the finish effect: the creature's body goes.
    ShowRenderer(false);
    ShowMarker(false);
    if (hitZone != nullptr)
        hitZone->get_gameObject()->SetActive(false);
    if (targetZone != nullptr)
        targetZone->SetActive(false);
    propertyBlock->SetFloat(ShaderPropertyIds::Get(kEncounterFlashEntry), 0.0f);
    propertyBlock->SetColor(ShaderPropertyIds::Get(kEncounterColourEntry), Z::Color(0, 0, 0, 0));
    if (!variant)
        PlayState(kFinishState);
    TrackEncounterEffects::Release(activeEffect);
    // The finish effect drifts on with the player.
    finishVelocity = Vector3(0, 0, 0);
    if (Ref<GameSessionState> session = runner != nullptr ? runner->GetSession() : nullptr; session != nullptr)
        if (Ref<Character> player = session->GetPlayer(); player != nullptr && player->GetRootNode() != nullptr)
            finishVelocity = player->GetRootNode()->m_hTransform->get_forward() * player->GetTrackSpeed();
    if (effects != nullptr && finishEffect == nullptr)
        finishEffect = effects->Take(variant ? TrackEncounterEffects::kFinishB : TrackEncounterEffects::kFinish, creature->m_hTransform->get_position(),
                                     creature->m_hTransform->get_rotation());
    PlayAtCreature(kFinishSound, 1.0f);
}

void TrackEncounter::Seek(float t)
{
    Reset(false);
    ComputeIdlePhase();
    ComputePulsePhase();
    const float e = appearTime + appearDuration;
    if (activeTime > 0.001f && t > activeTime - GetPreActiveSpan())
    {
        preActiveStarted = true;
        preActiveElapsed = t - (activeTime - GetPreActiveSpan());
    }
    if (activeTime > 0.001f && t > activeTime)
    {
        active = true;
        activeElapsed = t - activeTime;
        if (activeElapsed > activeDuration)
        {
            finished = finishedShown = true;
            finishElapsed = GetFinishSpan();
            return;
        }
    }
    else if (exitTime > 0.001f && t > exitTime)
    {
        exiting = true;
        exitElapsed = t - exitTime;
        if (exitElapsed > exitDuration)
        {
            finished = finishedShown = true;
            finishElapsed = GetFinishSpan();
            return;
        }
    }
    if (t > appearTime)
    {
        SetCreatureActive(true);
        PlayState(kAppearState);
        if (animator != nullptr)
            animator->Update(kEncounterEpsilon);
        if (t > e || (t - appearTime) / appearDuration > tunables->propShowFraction)
            ShowContact(true);
    }
}
}  // namespace Game

void Game::TrackEncounterValues::rt_Describe(rt::ClassBuilder<TrackEncounterValues>& b)
{
    using V = TrackEncounterValues;
    b.Ctor<&V::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_bExit", &V::m_bExit)
        .Field("m_iExitFrame", &V::m_iExitFrame)
        .Field("m_iActiveFrame", &V::m_iActiveFrame)
        .Field("m_iActiveLength", &V::m_iActiveLength)
        .Field("m_iAppearLength", &V::m_iAppearLength)
        .Field("m_iExitLength", &V::m_iExitLength)
        .Field("m_rotation", &V::m_rotation)
        .Field("m_offset", &V::m_offset)
        .Field("m_drift", &V::m_drift)
        .Field("m_startOffset", &V::m_startOffset)
        .Field("m_exitOffset", &V::m_exitOffset)
        .Field("m_targetOffset", &V::m_targetOffset)
        .Field("m_fPulseRate", &V::m_fPulseRate)
        .Field("m_hPulseCurveX", &V::m_hPulseCurveX)
        .Field("m_hPulseCurveY", &V::m_hPulseCurveY)
        .Field("m_hPulseCurveZ", &V::m_hPulseCurveZ)
        .Field("m_hObject", &V::m_hObject)
        .Field("m_bFaceTarget", &V::m_bFaceTarget)
        .Field("m_bUseTargetZone", &V::m_bUseTargetZone);
}

void Game::TrackEncounterEntry::rt_Describe(rt::ClassBuilder<TrackEncounterEntry>& b)
{
    b.Ctor<&TrackEncounterEntry::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_iFrame", &TrackEncounterEntry::m_iFrame)
        .Field("m_hValues", &TrackEncounterEntry::m_hValues);
}

void Game::TrackEncounterConfig::rt_Describe(rt::ClassBuilder<TrackEncounterConfig>& b)
{
    using C = TrackEncounterConfig;
    b.Field("startTime", &C::startTime)
        .Field("exitTime", &C::exitTime)
        .Field("activeTime", &C::activeTime)
        .Field("activeDuration", &C::activeDuration)
        .Field("rotation", &C::rotation)
        .Field("offset", &C::offset)
        .Field("drift", &C::drift)
        .Field("appearDuration", &C::appearDuration)
        .Field("startOffset", &C::startOffset)
        .Field("exitDuration", &C::exitDuration)
        .Field("exitOffset", &C::exitOffset)
        .Field("pulseRate", &C::pulseRate)
        .Field("pulseCurveX", &C::pulseCurveX)
        .Field("pulseCurveY", &C::pulseCurveY)
        .Field("pulseCurveZ", &C::pulseCurveZ)
        .Field("targetOffset", &C::targetOffset)
        .Field("objectReference", &C::objectReference)
        .Field("faceTarget", &C::faceTarget)
        .Field("useTargetZone", &C::useTargetZone);
}

void Game::TrackEncounterEffects::rt_Describe(rt::ClassBuilder<TrackEncounterEffects>& b)
{
    b.Ctor<&TrackEncounterEffects::Ctor>().Field("copies", &TrackEncounterEffects::copies).Field("kinds", &TrackEncounterEffects::kinds);
}

void Game::TrackEncounterStage::rt_Describe(rt::ClassBuilder<TrackEncounterStage>& b)
{
    using S = TrackEncounterStage;
    b.Ctor<&S::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("rate", &S::rate)
        .Field("scaleCurve", &S::scaleCurve)
        .Field("rotationCurveX", &S::rotationCurveX)
        .Field("rotationCurveY", &S::rotationCurveY)
        .Field("rotationCurveZ", &S::rotationCurveZ)
        .Field("positionCurveX", &S::positionCurveX)
        .Field("positionCurveY", &S::positionCurveY)
        .Field("positionCurveZ", &S::positionCurveZ)
        .Field("colourRamp", &S::colourRamp);
}

void Game::TrackEncounterTunables::rt_Describe(rt::ClassBuilder<TrackEncounterTunables>& b)
{
    using T = TrackEncounterTunables;
    b.Ctor<&T::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("appearCurve", &T::appearCurve)
        .Field("exitCurve", &T::exitCurve)
        .Field("activeCurve", &T::activeCurve)
        .Field("propShowFraction", &T::propShowFraction)
        .Field("noTouchWindow", &T::noTouchWindow)
        .Field("engagedSlowdown", &T::engagedSlowdown)
        .Field("lingerTime", &T::lingerTime)
        .Field("maxHealth", &T::maxHealth)
        .Field("referenceHeight", &T::referenceHeight)
        .Field("hitSoundDistance", &T::hitSoundDistance)
        .Field("nearDistance", &T::nearDistance)
        .Field("indicatorMargin", &T::indicatorMargin)
        .Field("indicatorSize", &T::indicatorSize)
        .Field("indicatorOffset", &T::indicatorOffset)
        .Field("targetZoneScale", &T::targetZoneScale)
        .Field("stages", &T::stages);
}

void Game::TrackEncounter::rt_Describe(rt::ClassBuilder<TrackEncounter>& b)
{
    using E = TrackEncounter;
    b.Field("exitTime", &E::exitTime)
        .Field("appearTime", &E::appearTime)
        .Field("activeTime", &E::activeTime)
        .Field("activeDuration", &E::activeDuration)
        .Field("rotation", &E::rotation)
        .Field("offset", &E::offset)
        .Field("drift", &E::drift)
        .Field("appearDuration", &E::appearDuration)
        .Field("startOffset", &E::startOffset)
        .Field("exitDuration", &E::exitDuration)
        .Field("exitOffset", &E::exitOffset)
        .Field("pulseRate", &E::pulseRate)
        .Field("pulseCurveX", &E::pulseCurveX)
        .Field("pulseCurveY", &E::pulseCurveY)
        .Field("pulseCurveZ", &E::pulseCurveZ)
        .Field("faceTarget", &E::faceTarget)
        .Field("useTargetZone", &E::useTargetZone)
        .Field("targetOffset", &E::targetOffset)
        .Field("pulseOffset", &E::pulseOffset)
        .Field("creature", &E::creature)
        .Field("anchor", &E::anchor)
        .Field("propertyBlock", &E::propertyBlock)
        .Field("morphRenderer", &E::morphRenderer)
        .Field("activeMarker", &E::activeMarker)
        .Field("contact", &E::contact)
        .Field("contactProp", &E::contactProp, rt::kFieldNotSerialized)
        .Field("hitZone", &E::hitZone)
        .Field("targetZone", &E::targetZone)
        .Field("runner", &E::runner)
        .Field("effects", &E::effects, rt::kFieldNotSerialized)
        .Field("activeEffect", &E::activeEffect, rt::kFieldNotSerialized)
        .Field("finishEffect", &E::finishEffect, rt::kFieldNotSerialized)
        .Field("stageRamps", &E::stageRamps, rt::kFieldNotSerialized)
        .Field("tunables", &E::tunables, rt::kFieldNotSerialized)
        .Field("animator", &E::animator, rt::kFieldNotSerialized)
        .Field("track", &E::track, rt::kFieldNotSerialized)
        .Method<&E::TakeDamage>("TakeDamage")
        .Method<&E::SetTouched>("SetTouched")
        .Method<&E::StartLinger>("StartLinger");
}

ZERUZ_REGISTER(Game::TrackEncounterValues)
ZERUZ_REGISTER(Game::TrackEncounterEntry)
ZERUZ_REGISTER(Game::TrackEncounterConfig)
ZERUZ_REGISTER(Game::TrackEncounterEffects)
ZERUZ_REGISTER(Game::TrackEncounterStage)
ZERUZ_REGISTER(Game::TrackEncounterTunables)
ZERUZ_REGISTER(Game::TrackEncounter)

void Game::TrackEncounterTunablesSource::rt_Describe(rt::ClassBuilder<TrackEncounterTunablesSource>& b)
{
    using S = TrackEncounterTunablesSource;
    b.Field("m_hTunables", &S::m_hTunables).Field("m_hVariantTunables", &S::m_hVariantTunables);
}

ZERUZ_REGISTER(Game::TrackEncounterTunablesSource)
