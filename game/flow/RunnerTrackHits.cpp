// The hits the track objects report: switches, speed pads and boosts.  A
// counted hit plays the player's states and, with its curve set in the
// tunables, the speed effect, camera shake, reaction, colour, session
// events and sound of that object.
#include <limits>

#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunRecords.h"
#include "game/flow/RunnerLists.h"
#include "game/flow/SoundChannelManager.h"
#include "game/levelobjects/TrackHitObjects.h"
#include "game/levelobjects/TwinZone.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameTunables.h"
#include "game/services/HitTunables.h"
#include "game/services/LevelTrigger.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ReactionTable.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The player's fixed states of the hits, hashed once.
struct HitStates
{
    // Index 1 holds the state for a true side and index 0 the one for a false side, matching the
    // lookup in OnSwitchHit.
    int32_t switchSide[2];
    int32_t boost;
    int32_t pad;
};

const HitStates& States()
{
    // Hashed on the first call and kept, so later hits cost no string work.
    static const HitStates s = {
        {Z::Animator::StringToHash(rt::NewString(LevelRunnerHits::kSwitchStateB)),
         Z::Animator::StringToHash(rt::NewString(LevelRunnerHits::kSwitchStateA))},
        Z::Animator::StringToHash(rt::NewString(LevelRunnerHits::kBoostState)),
        Z::Animator::StringToHash(rt::NewString(LevelRunnerHits::kPadState)),
    };
    return s;
}

void PlayOn(Z::Animator* animator, int32_t state)
{
    // A hash of -1 means no state. Playing from time 0 starts the state over when hits follow each
    // other closely.
    if (animator != nullptr && state != -1)
        animator->Play(state, 0, 0.0f);
}

// The object's own states when it names them, else the fixed state on
// both the model and the rig.
void PlayPlayerStates(Character* p, bool own, int32_t modelState, int32_t rigState, int32_t fixedState)
{
    Z::Animator* model = p->GetModel() != nullptr ? p->GetModel()->GetAnimator().Get() : nullptr;
    Z::Animator* rig = p->GetRig() != nullptr ? p->GetRig()->GetAnimator().Get() : nullptr;
    // The own flag decides for both animators together: an own hash of -1 leaves that animator as
    // it is and does not fall back to the fixed state.
    PlayOn(model, own ? modelState : fixedState);
    PlayOn(rig, own ? rigState : fixedState);
}

void PlaySlotColorFrom(LevelRunner* runner, Z::Texture2D* ramp, float duration)
{
    // A ramp that yields no curve leaves the slot's colour untouched.
    if (Ref<CurveRGBA> curve = GameTunables::GetRampCurve(Ref<Z::Texture2D>(ramp)); curve != nullptr)
        runner->PlaySlotColor(0, curve, 0.0f, duration);
}

Ref<Z::Transform> TransformOf(const Ref<SceneNode>& node)
{
    return node != nullptr ? node->m_hTransform : Ref<Z::Transform>();
}

SoundChannelManager* Channels()
{
    return Services::GetObjectFactory()->GetSoundChannels().Get();
}
}  // namespace

namespace LevelRunnerHits
{
int32_t SwitchReaction(bool side)
{
    return side ? 22 : 23;
}

int32_t SwitchSessionEvent(bool side)
{
    return side ? 11 : 12;
}
}  // namespace LevelRunnerHits

// Returns false when the hit is refused, in which case the object is not marked. True means the
// hit counted, even if a missing player or curve set cut its effects short.
bool LevelRunner::OnSwitchHit(Ref<TwinZoneProp> s)
{
    EnsureTimedLists();
    Ref<GameSessionState> main = Services::GetSession(false);
    Ref<Character> p = main->GetPlayer();
    // The busy test comes before the accept test, so a hit refused here does not touch the stored
    // switch position and time.
    if (p != nullptr && p->IsBusy())
        return false;
    if (!RunnerLists::AcceptSwitchHit(&m_fSwitchPosition, &m_fSwitchTime, s->m_fPosition))
        return false;
    Ref<GameTunables> tunables = Services::GetTunables();
    HitTunables* values = tunables->GetHitTunables().Get();
    Ref<SwitchEffect> e = rt::New<SwitchEffect>();
    e->curveSet = s->m_iType;
    // Without tunables the duration is 0, so the first step with a positive dt both applies the
    // effect and removes it.
    e->duration = values != nullptr ? HitEffects::SwitchDuration(values, s->m_iType) : 0.0f;
    EffectCurveSet* c = HitEffects::SetOf(tunables->GetSwitchEffects().Get(), s->m_iType);
    s->m_bHit = true;
    e->side = s->FirstSideFired();
    e->flag = s->m_bNearMarker;
    // The sign mirrors the camera's two turns in AddEffect: a true side turns by the curves as
    // they are, a false side by their negatives. The other additions ignore it.
    e->scale = e->side ? 1.0f : -1.0f;
    if (p == nullptr)
        return true;
    PlayPlayerStates(p.Get(), s->m_bPlayerReaction, s->m_iModelStateHash, s->m_iRigStateHash, States().switchSide[e->side ? 1 : 0]);
    // The side that fired picks both the flag to test and the value to apply, so a switch can push
    // the player on one side only.
    if (e->side ? s->m_bSideA : s->m_bSideB)
        p->ApplyPadValue(0, e->side ? s->m_fSideA : s->m_fSideB, values != nullptr ? values->m_fSwitchImpulseFactor : 1.0f);
    // Without a curve set the hit ends after the states and the push: no shake, reaction, colour,
    // events or sound, and no entry for StepHitEffects.
    if (c == nullptr)
        return true;
    p->StartSpeedEffect(c->m_fSpeedValue);
    main->AddCameraShake(false, c->m_fShakeAmplitude, c->m_fShakeDuration);
    main->OnLevelEvent(14, 0);
    Services::GetReactions()->Trigger(LevelRunnerHits::SwitchReaction(e->side));
    if (values != nullptr)
        PlaySlotColorFrom(this, values->m_hSwitchColorRamp.Get(), values->m_fSwitchColorDuration);
    main->OnLevelEvent3(LevelRunnerHits::SwitchSessionEvent(e->side), -1, 0);
    if (SoundChannelManager* channels = Channels(); channels != nullptr)
        channels->PlaySound((*m_aSoundIds)[0], false, TransformOf(p->m_hPivotNode), false, 0.0f, 0.0f);
    m_hSwitches->Add(e);
    return true;
}

// Follows the same order as OnSwitchHit, but the accept test looks only at the time of the last
// pad and not at a position.
bool LevelRunner::OnPadHit(Ref<PadObject> pad)
{
    EnsureTimedLists();
    Ref<GameSessionState> main = Services::GetSession(false);
    Ref<Character> p = main->GetPlayer();
    if (p != nullptr && p->IsBusy())
        return false;
    if (!RunnerLists::AcceptPadHit(&m_fPadTime))
        return false;
    Ref<GameTunables> tunables = Services::GetTunables();
    HitTunables* values = tunables->GetHitTunables().Get();
    Ref<SpeedOverride> o = rt::New<SpeedOverride>();
    o->fromSeek = false;
    o->soundPending = true;
    // Kept as a level time, because StepHitEffects works out the age as t minus this; a pad hit at
    // 12.0 is sampled at 0.5 when t is 12.5. Switch effects add up dt instead.
    o->startTime = m_fLevelTime;
    o->valueA = pad->m_vValue.x;
    o->valueB = pad->m_vValue.y;
    o->valueC = pad->m_fValueC;
    o->curveSet = pad->m_iCurveSet;
    EffectCurveSet* c = HitEffects::SetOf(tunables->GetSpeedEffects().Get(), pad->m_iCurveSet);
    pad->m_bHit = true;
    if (p == nullptr)
        return true;
    PlayPlayerStates(p.Get(), pad->m_bPlayerReaction, pad->m_iModelStateHash, pad->m_iRigStateHash, States().pad);
    if (pad->m_bImpulse)
        p->ApplyPadValue(0, pad->m_fImpulseValue, values != nullptr ? values->m_fPadImpulseFactor : 1.0f);
    // As with switches, the hit has already counted and its object is marked, but without curves
    // no speed override is added.
    if (c == nullptr)
        return true;
    p->StartSpeedEffect(c->m_fSpeedValue);
    main->AddCameraShake(false, c->m_fShakeAmplitude, c->m_fShakeDuration);
    main->OnLevelEvent(18, 0);
    Services::GetReactions()->Trigger(30);
    if (values != nullptr)
        PlaySlotColorFrom(this, values->m_hPadColorRamp.Get(), values->m_fPadColorDuration);
    main->OnLevelEvent3(15, -1, 0);
    // One argument is drawn between 1 and 1.15 on each hit, so pads in a row do not all play with
    // identical values.
    if (SoundChannelManager* channels = Channels(); channels != nullptr)
        channels->PlaySoundEx((*m_aSoundIds)[1], false, TransformOf(p->m_hBodyNode), false, 0.0f, 1.0f, Z::Random::Range(1.0f, 1.15f), 0.0f, 0.0f, 0.0f,
                              Z::Vector3(), 0.0f);
    m_hSpeedOverrides->Add(o);
    return true;
}

// Has no busy or accept test, so a boost hit during another one restarts the clock, and with it
// the curves, and makes the delayed event due again.
void LevelRunner::OnBoostHit(Ref<BoostObject> boost)
{
    EnsureTimedLists();
    m_fBoostTime = 0.0f;
    m_bBoostActive = true;
    m_bBoostEventPending = true;
    // The side that fired indexes both target arrays, so the lateral and height offsets come from
    // the same side.
    const int32_t k = boost->FiredSide();
    Ref<GameSessionState> main = Services::GetSession(false);
    if (Ref<Character> p = main->GetPlayer(); p != nullptr)
    {
        if (p->GetModel() != nullptr)
            PlayOn(p->GetModel()->GetAnimator().Get(), States().boost);
        p->SetTargetLateralOffset((*boost->m_aLateral)[k], true);
        p->SetTargetHeightOffset((*boost->m_aSecondary)[k], true);
    }
    GetSession()->OnBoost();
    Services::GetReactions()->Trigger(10);
    if (HitTunables* values = Services::GetTunables()->GetHitTunables().Get(); values != nullptr)
        PlaySlotColorFrom(this, values->m_hBoostColorRamp.Get(), values->m_fBoostColorDuration);
    // The level is told the same state hash the model was given, and is told even when there is no
    // player.
    ForwardValueEvent(1, States().boost, 0, 0.0f);
}

namespace
{
// A curve the set leaves out adds nothing (or scales by 1).
float At(const Ref<Z::AnimationCurve>& curve, float x, float none = 0.0f)
{
    return curve != nullptr ? curve->Evaluate(x) : none;
}

// The camera's six additions of one effect, its turns by `scale`, and
// the player's along-track push; the effect's own sum and product.
void AddEffect(EffectCurveSet* c, float x, float scale, ObjectSnapshot* camera, ObjectSnapshot* player, float* sum, float* product)
{
    // A snapshot may be missing; its additions are then left out while the sum and product still
    // count. Offsets are added, so effects that overlap pile up on one another and on the
    // triggers' sums.
    if (camera != nullptr)
    {
        camera->positionChanged = 2;
        camera->positionOffset.y += At(c->c1, x);
        camera->positionOffset.z += At(c->c2, x);
        camera->scaleChanged = 2;
        camera->scaleOffset.z += At(c->c3, x);
        camera->rotationChanged = 2;
        camera->eulerOffset.y += scale * At(c->c4, x);
        camera->eulerOffset.z += scale * At(c->c5, x);
    }
    if (player != nullptr)
        player->secondaryOffset.z += At(c->c8, x);
    *sum += At(c->c0, x);
    *product *= At(c->c7, x, 1.0f);
}
}  // namespace

// Adds to the snapshots' offsets without clearing them, so it belongs after StepTriggers, which
// clears them, and before ApplySnapshots, which wears them.
void LevelRunner::StepHitEffects(float dt, float t)
{
    EnsureTimedLists();
    Ref<GameTunables> tunables = Services::GetTunables();
    ObjectSnapshot* camera = m_hCameraSnapshot.Get();
    ObjectSnapshot* player = m_hPlayerSnapshot.Get();
    // The sum gathers each effect's c0 and the product its c7. Two effects with 3 and 2, and 1.2
    // and 0.5, give a sum of 5 and a product of 0.6.
    float sum = 0.0f, product = 1.0f;
    // Taken before the loop below removes anything, so totals that include an expiring last switch
    // are still handed on this frame.
    const bool any = m_hSwitches->get_Count() > 0 || m_hSpeedOverrides->get_Count() > 0;
    SwitchEffectTunables* switches = tunables->GetSwitchEffects().Get();
    // Runs backwards so that a removal shifts only entries already visited.
    for (int32_t i = m_hSwitches->get_Count() - 1; i >= 0; --i)
    {
        SwitchEffect* e = m_hSwitches->get_Item(i).Get();
        e->elapsed += dt;
        if (EffectCurveSet* c = HitEffects::SetOf(switches, e->curveSet); c != nullptr)
            AddEffect(c, e->elapsed, e->scale, camera, player, &sum, &product);
        // Tested after the effect was added, so the step that passes the duration still
        // contributes. An age exactly equal to the duration keeps the entry.
        if (e->elapsed > e->duration)
            m_hSwitches->RemoveAt(i);
    }
    SpeedEffectTunables* speeds = tunables->GetSpeedEffects().Get();
    Ref<Character> p = GetSession()->GetPlayer();
    for (int32_t i = m_hSpeedOverrides->get_Count() - 1; i >= 0; --i)
    {
        SpeedOverride* e = m_hSpeedOverrides->get_Item(i).Get();
        EffectCurveSet* c = HitEffects::SetOf(speeds, e->curveSet);
        // An override without a curve set adds nothing but stays in the list; this loop removes no
        // entries.
        if (c == nullptr)
            continue;
        const float x = t - e->startTime;
        AddEffect(c, x, 1.0f, camera, player, &sum, &product);
        // The weight scales the pad's first two values, while the third has its own curve. With a
        // weight of 0.5, a valueA of 4 moves the placement by 2 in x.
        const float w = At(c->c10, x);
        if (player != nullptr)
        {
            player->placementOffset.x += w * e->valueA;
            player->placementOffset.y += w * e->valueB;
            player->placementOffset.z += e->valueC * At(c->c9, x);
        }
        // Plays once per override, on the first step whose weight is above 0.8; clearing the flag
        // keeps later steps silent.
        if (w > 0.8f && e->soundPending)
        {
            e->soundPending = false;
            const int32_t sound = (*m_aSoundIds)[p != nullptr && p->UsesAltSounds(0) ? 3 : 2];
            if (SoundChannelManager* channels = Channels(); channels != nullptr)
                channels->PlaySound(sound, false, nullptr, false, 0.0f, 0.0f);
        }
    }
    // Falls back to 1 on each step, so the stored product scales nothing once no effect is left.
    m_fEffectProduct = 1.0f;
    if (any)
    {
        m_fEffectSum = sum, m_fEffectProduct = product;
        if (m_hCamera != nullptr)
            m_hCamera->SetEffectTotal(sum);
        // The input scale belongs to Player, so a character of another type, or none, is left out.
        if (Player* own = rt::Cast<Player>(p).Get(); own != nullptr)
            own->SetInputScaleB(false, product);
    }

    // What follows belongs to the boost alone; the timed effects above have run either way.
    if (!m_bBoostActive)
        return;
    m_fBoostTime += dt;
    // The event waits until the clock passes 0.04. With steps of 0.016 the clock reads 0.016,
    // 0.032 and 0.048, so it goes out on the third step, and clearing the flag keeps it to one.
    if (m_fBoostTime > 0.04f && m_bBoostEventPending)
    {
        m_bBoostEventPending = false;
        Services::GetSession(false)->OnLevelEvent3(13, -1, 0);
    }
    HitTunables* values = tunables->GetHitTunables().Get();
    // Without tunables there are no curves and no duration to end the boost, so it ends here.
    if (values == nullptr)
    {
        m_bBoostActive = false;
        return;
    }
    if (camera != nullptr)
    {
        camera->positionChanged = 2;
        camera->positionOffset.z += At(values->m_hBoostCameraCurve, m_fBoostTime);
    }
    if (player != nullptr)
    {
        player->positionChanged = 2;
        player->positionOffset.z += At(values->m_hBoostPlayerCurve, m_fBoostTime);
    }
    // Tested after the curves were added, so the step that runs past the duration still moves the
    // camera and player.
    if (m_fBoostTime > values->m_fBoostDuration)
        m_bBoostActive = false;
}

void LevelRunner::ResetHitState()
{
    EnsureTimedLists();
    // Only the switch effects are dropped here; the speed overrides stay in their list.
    m_hSwitches->Clear();
    // The pad clock too: a restart within half a second of a pad hit
    // would otherwise refuse the first pad after it.
    m_fSwitchTime = m_fSwitchPosition = m_fPadTime = std::numeric_limits<float>::max();
    m_fBoostTime = 0.0f;
    m_bBoostActive = false;
    m_bBoostEventPending = false;
}

// Used for a seek to the given position. Switches are marked by comparing places, pads are simply
// reset, and the gates of all three kinds of object are armed again.
void LevelRunner::ResetTrackHitObjects(float position)
{
    EnsureTimedLists();
    // A fired gate stays disarmed, so one passed before the seek would
    // never report its object again; the rays only look ahead, so the
    // gates behind the player stay quiet when armed.
    auto rearm = [](TriggerZone* zone) {
        if (zone != nullptr)
            zone->Reset();
    };
    for (int32_t i = 0; i < m_hSwitchObjects->get_Count(); ++i)
    {
        TwinZoneProp* s = m_hSwitchObjects->get_Item(i).Get();
        s->Reset();
        // Must follow Reset, so that the mark reflects the sought position. After a seek to 50, a
        // switch at 50 or before counts as hit and one at 60 does not.
        s->m_bHit = position >= s->m_fPosition;
        for (int32_t k = 0; k < s->m_aZones->get_Length(); ++k)
            rearm((*s->m_aZones)[k].Get());
    }
    for (int32_t i = 0; i < m_hPadObjects->get_Count(); ++i)
    {
        PadObject* p = m_hPadObjects->get_Item(i).Get();
        p->Reset();
        rearm(p->m_hZone.Get());
    }
    // These objects get no reset of their own, only their two gates are armed.
    for (int32_t i = 0; i < m_hDualTriggerObjects->get_Count(); ++i)
        for (int32_t k = 0; k < 2; ++k)
            rearm((*m_hDualTriggerObjects->get_Item(i)->m_aZones)[k].Get());
}
}  // namespace Game
