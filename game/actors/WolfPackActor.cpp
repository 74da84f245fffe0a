/*
 * Runs a group of wolves that the player shoots at, using the static helpers of
 * CerberusEncounterActor for most of a wolf's behaviour and keeping here what is particular to
 * this section. Init gathers the wolves into two lists that share one index, and hits, steps and
 * resets go through them. UpdateTargets moves each wolf on, animation events start sounds and
 * attacks, and OnHit turns a kill into pickups or, for the leader's first kill, the bananas.
 * Restart puts wolves and bananas back for another run, so Init has to come first.
 */
#include "game/actors/WolfPackActor.h"

#include "game/character/InspectorAttributes.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"

namespace Game
{
namespace Z = ZeruzEngine;

// Defaults for the designer's values and empty holders for the run's state. The lists must exist
// here because Init clears them without a null test, and a leader index of -1 matches no wolf.
void WolfPackActor::Ctor()
{
    m_cDestroyWolfColor = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_fWarningDuration = 1.0f;
    m_iCustomRampBegin = 500;
    m_iCustomRampEnd = 560;
    m_iLeaderIndex = -1;
    m_iRollOffDistance = 150;
    m_hWolfSounds = rt::New<WolfSounds>();
    m_hWolves = rt::New<List<Ref<WolfTarget>>>();
    m_hWolfIndex = rt::New<List<Ref<Z::Transform>>>();
}

void WolfPackActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    // The window takes its two frames when it is made, so it is built here from the fields' final
    // values and not in Ctor.
    m_hCustomRampWindow = rt::New<FrameWindow>(m_iCustomRampBegin, m_iCustomRampEnd);
    // A colour curve that is already set wins; the ramp texture is turned into one only when the
    // curve is empty. The warning ramp below follows the same rule, and without a factory the
    // curve stays null.
    if (m_hCustomRampTexture != nullptr && m_hCustomColorCurve == nullptr)
        if (Ref<ObjectFactory> factory = Services::GetObjectFactory())
            m_hCustomColorCurve = factory->GetRampCurve(m_hCustomRampTexture, 0, 0);
    if (m_hWarningRamp != nullptr && m_hAttackColorCurve == nullptr)
        if (Ref<ObjectFactory> factory = Services::GetObjectFactory())
            m_hAttackColorCurve = factory->GetRampCurve(m_hWarningRamp, 0, 0);
    // The fade ends 0.1 after the time of its last key, so a last key at 0.8 gives 0.9. With no
    // curve, or one without keys, the end is 0.1.
    const int32_t keys = m_hDestroyWolfFade != nullptr ? m_hDestroyWolfFade->get_length() : 0;
    m_fDestroyWolfFadeEnd = (keys > 0 ? m_hDestroyWolfFade->GetKey(keys - 1).get_time() : 0.0f) + 0.1f;
    m_hWolfSounds->LookUp();
    m_hObstacleStateHashes = CerberusEncounterActor::StateHashes(m_hObstacleStates);
    // Both lists are emptied together before they are filled, so a repeated Init does not enter a
    // wolf twice and the shared index stays valid.
    m_hWolves->Clear();
    m_hWolfIndex->Clear();
    CerberusEncounterActor::GatherWolves(this, m_hWolves, m_hWolfIndex);
    m_iLeaderIndex = -1;
    // The leader is found by comparing object pointers and remembered as a position in m_hWolves,
    // the number OnHit compares with. With no leader set the loop does not run and the index stays
    // -1.
    for (int32_t i = 0; i < m_hWolves->get_Count() && m_hLeaderWolf != nullptr; ++i)
        if (m_hWolves->get_Item(i)->m_hNode->m_hGameObject.Get() == m_hLeaderWolf.Get())
            m_iLeaderIndex = i;
    // Stays null when there are no bananas or no runner, and OnHit then treats the leader like any
    // other wolf.
    if (m_hBananas != nullptr && runner != nullptr)
        m_hLeaderEntry = runner->FindEntryForObject(m_hBananas->get_transform());
}

// The pools go under keys that CerberusEncounterActor declares, while the templates and pool sizes
// are this actor's own.
void WolfPackActor::OnSetup()
{
    LevelActor::OnSetup();
    CerberusEncounterActor::RegisterPool(CerberusEncounterActor::kExplosionKey, &m_hExplosionTemplate, kExplosionPoolSize);
    CerberusEncounterActor::RegisterPool(CerberusEncounterActor::kProjectileKey, &m_hBodyProjectileTemplate, kProjectilePoolSize);
}

// Resets the ride mode, every wolf and the bananas. The bananas are switched off after their
// Reset, so they are hidden whatever state the reset leaves, until the leader is killed again.
void WolfPackActor::Restart()
{
    Ref<GameSessionState> session = GetSession();
    if (Ref<Player> player = rt::Cast<Player>(session != nullptr ? session->GetPlayerByIndex(0) : nullptr))
        player->SetRideMode(1);
    for (int32_t i = 0; i < m_hWolves->get_Count(); ++i)
        CerberusEncounterActor::ResetWolf(this, m_hWolves->get_Item(i));
    if (m_hLeaderEntry != nullptr)
    {
        m_bLeaderKilled = false;
        m_hLeaderEntry->Reset();
        if (Ref<Z::Transform> t = m_hLeaderEntry->GetTransform())
            t->get_gameObject()->SetActive(false);
    }
}

void WolfPackActor::UpdateTargets(float dt, float t)
{
    Ref<GameSessionState> session = GetSession();
    Ref<Character> c = session != nullptr ? session->GetPlayerByIndex(0) : nullptr;
    // The laser is tinted only while the time is inside the window, with the window's progress as
    // the place on the curve. Outside it nothing is set here.
    if (m_hCustomRampTexture != nullptr && m_hCustomColorCurve != nullptr && m_hCustomRampWindow->Contains(t))
        if (Ref<Player> player = rt::Cast<Player>(c))
            player->SetLaserTint(m_hCustomColorCurve->Evaluate(m_hCustomRampWindow->GetProgress(t)));
    for (int32_t i = 0; i < m_hWolves->get_Count(); ++i)
    {
        Ref<WolfTarget> w = m_hWolves->get_Item(i);
        // Read before StepWolf, so that the fade below can compare the wolf's debris before and
        // after this step.
        const bool hadDebris = w->m_hDebris != nullptr;
        CerberusEncounterActor::StepWolf(this, w, dt, m_hObstacleStateHashes);
        // Tested after the step, so a wolf that StepWolf marks dead goes to the fade in the same
        // frame and no longer runs its attack.
        if (w->m_bDead)
            CerberusEncounterActor::StepGameViewFade(this, w, hadDebris, m_cDestroyWolfColor, m_hDestroyWolfFade, m_fDestroyWolfFadeEnd);
        else
            CerberusEncounterActor::StepWolfAttack(this, w, dt, m_hAttackColorCurve, m_fWarningDelay, m_fWarningDuration);
    }
    // The rig's loops are silent up to and including kLoopsSilentFrame and at full volume from the
    // next frame on.
    if (c != nullptr)
        c->SetRigLoopVolume(FrameTime::ToFrames(t) <= kLoopsSilentFrame ? 0.0f : 1.0f);
}

// The value says what the event asks for. A sound accepts any living component as its place, an
// attack needs a living Animator to find the wolf by, and other values are ignored.
void WolfPackActor::OnAnimationEvent(Ref<System::Object> target, int32_t value, float)
{
    if (value == CerberusEncounterActor::kWolfSoundCommand)
    {
        Ref<Z::Component> source = rt::Cast<Z::Component>(target);
        if (source != nullptr && source->m_CachedPtr != nullptr)
            CerberusEncounterActor::PlayWolfEvent(m_hWolfSounds, source->get_transform());
        return;
    }
    if (value != CerberusEncounterActor::kAttackCommand && value != kSecondAttackCommand)
        return;
    Ref<Z::Animator> animator = rt::Cast<Z::Animator>(target);
    if (animator == nullptr || animator->m_CachedPtr == nullptr)
        return;
    // Both attack commands take the same path and differ only in the state the projectile is
    // given.
    CerberusEncounterActor::LaunchAttack(m_hWolves, animator,
                                         value == kSecondAttackCommand ? CerberusEncounterActor::kProjectileSecondState
                                                                       : CerberusEncounterActor::kProjectileLaunchState);
}

// Pushes the property blocks in a pass of its own, apart from the stepping in UpdateTargets.
// Wolves without a block are passed over.
void WolfPackActor::ApplyBlocks()
{
    for (int32_t i = 0; i < m_hWolves->get_Count(); ++i)
        if (Ref<RendererPropertyBlock> block = m_hWolves->get_Item(i)->m_hBlock)
            block->Apply();
}

// Finds the wolf by the hit transform's place in m_hWolfIndex and uses that number in m_hWolves,
// so the two lists must keep the same order. A null or unknown zone gives -1 and does nothing.
void WolfPackActor::OnHit(Ref<Z::Transform> zone, int32_t damage)
{
    const int32_t i = zone != nullptr ? CerberusEncounterActor::IndexOf(m_hWolfIndex, zone) : -1;
    if (i < 0)
        return;
    Ref<WolfTarget> w = m_hWolves->get_Item(i);
    // Nothing below runs unless HitWolf returns true, so a hit it answers with false brings no
    // pickups.
    if (!CerberusEncounterActor::HitWolf(this, w, damage, m_hWolfSounds, m_iRollOffDistance))
        return;
    // The usual pickups come from every wolf but the leader, and from the leader too once
    // m_bLeaderKilled is set. With the leader at index 2, the first kill of wolf 2 goes on to the
    // bananas and a kill of wolf 0 returns here.
    if (m_hLeaderEntry == nullptr || m_bLeaderKilled || i != m_iLeaderIndex)
    {
        CerberusEncounterActor::SpawnKillPickups(this, w, kLaunchValue);
        return;
    }
    // The leader's kill brings the bananas out ahead of the player.
    m_bLeaderKilled = true;
    Ref<GameSessionState> session = GetSession();
    Ref<Character> c = session != nullptr ? session->GetPlayerByIndex(0) : nullptr;
    Ref<Z::Transform> bananas = m_hLeaderEntry->GetTransform();
    // The flag is already set at this point, so if the player or the bananas' transform is absent
    // the kill still counts as the leader's and drops nothing.
    if (c == nullptr || c->GetRootNode() == nullptr || bananas == nullptr)
        return;
    Ref<Z::Transform> root = c->GetRootNode()->m_hTransform;
    const Z::Quaternion turn = root->get_rotation();
    // The offset starts at the killed wolf and runs along the root's own axes, so when the root
    // leans the upward part leans with it.
    bananas->set_localPosition(w->m_hNode->m_hTransform->get_position() + root->get_forward() * kBananasAhead + (turn * Z::Vector3::get_up()) * kBananasUp);
    bananas->set_localRotation(turn);
    m_hLeaderEntry->Launch(w->m_vDebrisVelocity, kLaunchValue);
    // Switched on last, once place, rotation and launch are set, so the bananas do not show for a
    // moment where they were before.
    bananas->get_gameObject()->SetActive(true);
}
}  // namespace Game

// Each attribute belongs to the field named just before it, so a new field must go in front of a
// whole group or after it, not between a field and its labels.
void Game::WolfPackActor::rt_Describe(rt::ClassBuilder<WolfPackActor>& b)
{
    b.Ctor<&WolfPackActor::Ctor>();
    // The headings and labels the level designer sees.
    Z::WithTexts(b)
        .Field("m_hExplosionTemplate", &WolfPackActor::m_hExplosionTemplate)
        .Attribute<Z::HeaderAttribute>("Mecha Wolves")
        .Attribute<InspectorLabelAttribute>("Explosion template")
        .Field("m_hBodyProjectileTemplate", &WolfPackActor::m_hBodyProjectileTemplate)
        .Attribute<InspectorLabelAttribute>("Body projectile template")
        .Field("m_cDestroyWolfColor", &WolfPackActor::m_cDestroyWolfColor)
        .Attribute<Z::HeaderAttribute>("Destroy wolf game view")
        .Attribute<InspectorLabelAttribute>("Color")
        .Field("m_hDestroyWolfFade", &WolfPackActor::m_hDestroyWolfFade)
        .Attribute<InspectorLabelAttribute>("Fade")
        .Field("m_fWarningDelay", &WolfPackActor::m_fWarningDelay)
        .Attribute<Z::HeaderAttribute>("Wolf attack warning")
        .Attribute<InspectorLabelAttribute>("Delay")
        .Field("m_fWarningDuration", &WolfPackActor::m_fWarningDuration)
        .Attribute<InspectorLabelAttribute>("Duration")
        .Field("m_hWarningRamp", &WolfPackActor::m_hWarningRamp)
        .Attribute<InspectorLabelAttribute>("Ramp")
        .Field("m_hAttackColorCurve", &WolfPackActor::m_hAttackColorCurve)
        .Attribute<InspectorLabelAttribute>("Attack color curve")
        .Field("m_iCustomRampBegin", &WolfPackActor::m_iCustomRampBegin)
        .Attribute<Z::HeaderAttribute>("Bike Laser")
        .Attribute<InspectorLabelAttribute>("Custom ramp begin")
        .Field("m_iCustomRampEnd", &WolfPackActor::m_iCustomRampEnd)
        .Attribute<InspectorLabelAttribute>("Custom ramp end")
        .Field("m_hCustomRampTexture", &WolfPackActor::m_hCustomRampTexture)
        .Attribute<InspectorLabelAttribute>("Custom ramp texture")
        .Field("m_hCustomColorCurve", &WolfPackActor::m_hCustomColorCurve)
        .Attribute<InspectorLabelAttribute>("Custom color curve")
        .Field("m_hBananas", &WolfPackActor::m_hBananas)
        .Attribute<Z::HeaderAttribute>("Bananas")
        .Field("m_hLeaderWolf", &WolfPackActor::m_hLeaderWolf)
        .Field("m_iRollOffDistance", &WolfPackActor::m_iRollOffDistance)
        .Attribute<InspectorLabelAttribute>("Roll off distance")
        .Field("m_hObstacleStates", &WolfPackActor::m_hObstacleStates)
        .Attribute<InspectorLabelAttribute>("Obstacle states");
    // State of the run, marked as not serialized: Ctor and Init make it anew, and stored copies of
    // the lists or the index could disagree with the wolves in the scene.
    b.Field("m_hCustomRampWindow", &WolfPackActor::m_hCustomRampWindow, rt::kFieldNotSerialized)
        .Field("m_iLeaderIndex", &WolfPackActor::m_iLeaderIndex, rt::kFieldNotSerialized)
        .Field("m_bLeaderKilled", &WolfPackActor::m_bLeaderKilled, rt::kFieldNotSerialized)
        .Field("m_hLeaderEntry", &WolfPackActor::m_hLeaderEntry, rt::kFieldNotSerialized)
        .Field("m_fDestroyWolfFadeEnd", &WolfPackActor::m_fDestroyWolfFadeEnd, rt::kFieldNotSerialized)
        .Field("m_hWolves", &WolfPackActor::m_hWolves, rt::kFieldNotSerialized)
        .Field("m_hWolfIndex", &WolfPackActor::m_hWolfIndex, rt::kFieldNotSerialized)
        .Field("m_hWolfSounds", &WolfPackActor::m_hWolfSounds, rt::kFieldNotSerialized)
        .Field("m_hObstacleStateHashes", &WolfPackActor::m_hObstacleStateHashes, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::WolfPackActor)
