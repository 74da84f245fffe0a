// The set-up of the track objects from their authored sources, the
// anchor-reset registry and the warm-up of objects before play.
#include <cstdlib>

#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/services/GameAudioManager.h"
#include "game/levelobjects/LevelObject.h"
#include "game/levelobjects/TrackHitObjects.h"
#include "game/levelobjects/TrackObjectSources.h"
#include "game/levelobjects/TwinZone.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The two animated children of a switch or pad model (content names).
constexpr const char* kPartNames[2] = {"PartA", "PartB"};
// Reach of IsNearRail to either side of a segment's start: a start of 100 covers positions 80 to
// 120, both ends included.
constexpr float kNearRail = 20.0f;

// Gives -1, meaning no state, when the flag is off or the name is null or empty.
int32_t StateHash(bool named, System::String* name)
{
    // The null test has to stand before get_Length, which would otherwise be called on a missing
    // name.
    return named && name != nullptr && name->get_Length() != 0 ? Z::Animator::StringToHash(name) : -1;
}

// The item's model k, copied and wrapped at (x, y, 0) with no parent.
Ref<SceneNode> ModelOf(SceneUtil* util, TrackObjectItem* item, int32_t k, float x, float y = 0.0f)
{
    // Each call makes a fresh copy, so records built from the same authored model do not share an
    // object, and scaling or hiding one leaves the model itself alone.
    Ref<Z::GameObject> copy = rt::Cast<Z::GameObject>(Z::Object::Instantiate((*item->m_aModels)[k].Get()));
    return util->WrapNode(copy, nullptr, Z::Vector3(x, y, 0.0f), Z::Vector3(1.0f, 1.0f, 1.0f), Z::Vector3());
}

// A template because the switch and speed tunables are separate types with the same gate fields.
// Missing tunables give a size of 1, so a gate can still be placed without them.
template<class Record>
float GateSize(Record* r, bool alt)
{
    return r == nullptr ? 1.0f : alt ? r->m_fAltGateSize : r->m_fGateSize;
}

// Missing tunables give a depth of 1 here as well.
template<class Record>
float GateDepth(Record* r)
{
    return r == nullptr ? 1.0f : r->m_fGateDepth;
}

// An authoring error stops the build with the runtime's failure.
void Require(bool present, const char* what)
{
    if (!present)
        rt::RaiseNamed("System", "NullReferenceException", what);
}

// An item's settings, which it must carry with its models and gates.
template<class Settings>
Ref<Settings> SettingsOf(TrackObjectItem* item, const char* what)
{
    Ref<Settings> s = item->m_hObject->GetComponent<Settings>();
    // The builders index both arrays without looking again: switches and dual triggers read
    // entries 0 and 1, pads read entry 0 alone. An item therefore needs at least that many models
    // and gates.
    Require(s != nullptr && item->m_aModels != nullptr && item->m_aGates != nullptr, what);
    return s;
}

// The source's items, with the runtime list made anew to hold them; none
// without a source.
template<class Record>
List<Ref<TrackObjectItem>>* StartList(TrackObjectSource* source, Ref<List<Ref<Record>>>* list)
{
    // With no source the runtime list is left as it was, and the null result makes the calling
    // builder return early.
    if (!Z::Object::op_Implicit(source))
        return nullptr;
    // The count is passed on as the new list's size because a builder adds one record for each
    // item.
    List<Ref<TrackObjectItem>>* items = source->m_hItems.Get();
    *list = rt::New<List<Ref<Record>>>(items->get_Count());
    return items;
}

// Switches off the colliders, trigger zones and level scripts found under a warm-up copy. WarmUp
// calls it before ActivateRecursively, so those found here are already disabled when the copy's
// hierarchy is switched on.
void DisableIn(Z::GameObject* root)
{
    Ref<rt::Array<Ref<Z::Collider>>> colliders = root->GetComponentsInChildren<Z::Collider>(false);
    for (int32_t i = 0; i < colliders->get_Length(); ++i)
        (*colliders)[i]->set_enabled(false);
    Ref<rt::Array<Ref<TriggerZone>>> zones = root->GetComponentsInChildren<TriggerZone>(false);
    for (int32_t i = 0; i < zones->get_Length(); ++i)
        (*zones)[i]->set_enabled(false);
    Ref<rt::Array<Ref<LevelObject>>> scripts = root->GetComponentsInChildren<LevelObject>(false);
    for (int32_t i = 0; i < scripts->get_Length(); ++i)
        (*scripts)[i]->set_enabled(false);
}
}  // namespace

// Lifts the gate by half its size and moves it back by half its depth. For a box centred on its
// own origin, size 4 and depth 2 give position (0, 2, -1) and scale (4, 4, 2): it stands from
// height 0 to 4 and reaches from -2 to 0 in depth, all in the parent's space.
void LevelRunner::PlaceGate(Z::Transform* gate, float size, float depth)
{
    gate->set_localPosition(Z::Vector3(0.0f, size * 0.5f, depth * -0.5f));
    gate->set_localScale(Z::Vector3(size, size, depth));
}

// Looks at the segments' starts alone; a position deep inside a long segment is not near by this
// test.
bool LevelRunner::IsNearRail(float position)
{
    // The null test sits in the loop condition, so a level without rail segments falls through to
    // false.
    for (int32_t i = 0; m_hRailSegments != nullptr && i < m_hRailSegments->get_Count(); ++i)
    {
        const float start = m_hRailSegments->get_Item(i)->m_fStart;
        if (start - kNearRail <= position && position <= start + kNearRail)
            return true;
    }
    return false;
}

// Files a component under one of two lists, in order of registration. The builders in this file
// pass true, which selects m_hAnchorComponents.
void LevelRunner::RegisterAnchorComponent(Ref<Z::Component> component, bool anchor)
{
    // Bound by reference so that a list made on first use is stored in the member itself and not
    // in a local.
    Ref<List<Ref<Z::Component>>>& list = anchor ? m_hAnchorComponents : m_hPendingRestore;
    if (list == nullptr)
        list = rt::New<List<Ref<Z::Component>>>();
    // A component already listed is not added again, so registering it twice is harmless to the
    // list's contents.
    if (PoolDetail::IndexOf(list.Get(), component) < 0)
        list->Add(component);
}

// Makes one TwinZoneProp per item, with two sides that each own a model, two parts and a gate.
// Both models are made in a first loop and the gates handled in a second, which may hide a model
// the first one stored.
void LevelRunner::BuildSwitchObjects()
{
    EnsureTimedLists();
    List<Ref<TrackObjectItem>>* items = StartList(m_hSwitchSource.Get(), &m_hSwitchObjects);
    if (items == nullptr)
        return;
    SceneUtil* util = Services::GetObjectFactory()->GetSceneUtil().Get();
    // May be null; GateSize and GateDepth then fall back to 1.
    SwitchEffectTunables* gates = Services::GetTunables()->GetSwitchEffects().Get();
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        TrackObjectItem* item = items->get_Item(i).Get();
        Ref<SwitchSettings> s = SettingsOf<SwitchSettings>(item, "a switch item lacks its settings, models or gates");
        Ref<TwinZoneProp> r = rt::New<TwinZoneProp>();
        // Frames become seconds at 60 per second: frame 90 gives 1.5.
        r->m_fStartTime = static_cast<float>(s->m_iFrame) * 0.016666668f;
        r->m_fPosition = s->m_fPosition;
        r->m_bNearMarker = IsNearRail(s->m_fPosition);
        r->m_iType = s->m_iType;
        r->m_bSideA = s->m_bSideA, r->m_fSideA = s->m_fSideA;
        r->m_bSideB = s->m_bSideB, r->m_fSideB = s->m_fSideB;
        // One flag decides both the player's reaction and whether the two state names are hashed;
        // with it off both hashes are -1.
        r->m_bPlayerReaction = s->m_bStateHashes;
        r->m_iModelStateHash = StateHash(s->m_bStateHashes, s->m_sModelState.Get());
        r->m_iRigStateHash = StateHash(s->m_bStateHashes, s->m_sRigState.Get());
        r->m_hRunner = Ref<LevelRunner>(this);
        r->m_hPlaceholder = util->WrapGameObject(item->m_hObject);
        const float lateral[2] = {s->m_fLateralA, s->m_fLateralB};
        const bool off[2] = {s->m_bOffA, s->m_bOffB};
        for (int32_t k = 0; k < 2; ++k)
        {
            Ref<SceneNode> model = ModelOf(util, item, k, lateral[k]);
            (*r->m_aSideNodes)[k] = model;
            // The four parts lie flat at 2 * k + n: side 0 fills entries 0 and 1, side 1 fills 2
            // and 3. A part that is not found leaves null in its entry.
            for (int32_t n = 0; n < 2; ++n)
            {
                Ref<SceneNode> part = util->FindNode(model->m_hGameObject, rt::NewString(kPartNames[n]), false);
                if (part != nullptr && k == 1)
                {
                    // The second side mirrors the first.
                    part->m_localScale = Z::Vector3(-1.0f, 1.0f, 1.0f);
                    // The node keeps its own copy of the scale, so both the copy and the transform
                    // are written to stay in step.
                    part->m_hTransform->set_localScale(part->m_localScale);
                }
                (*r->m_aNodes)[2 * k + n] = part;
            }
        }
        for (int32_t k = 0; k < 2; ++k)
        {
            // The gate is the item's own object and not a copy, so placing it changes the authored
            // object in the scene.
            Ref<Z::GameObject> gate = (*item->m_aGates)[k];
            PlaceGate(gate->get_transform().Get(), GateSize(gates, s->m_bAltSize), GateDepth(gates));
            Ref<TriggerZone> zone = gate->GetComponent<TriggerZone>();
            // Placed before it is armed, so its box is read at its place.
            zone->Arm();
            (*r->m_aZones)[k] = zone;
            // A side that is off still has its zone armed and stored, but its model is hidden and
            // the zone gets neither an anchor registration nor a handler, so its triggers do not
            // reach this record.
            if (off[k])
            {
                (*r->m_aSideNodes)[k]->m_hGameObject->SetActive(false);
                continue;
            }
            // Registration is chosen per source, so either all of its active sides' zones are
            // registered or none are.
            if (m_hSwitchSource->m_bRegister)
                RegisterAnchorComponent(zone, true);
            // Both zones of a record report to the same method.
            zone->add_Triggered(TriggerZone::Handler::Bind<&TwinZoneProp::OnZoneTriggered>(r.Get()));
        }
        m_hSwitchObjects->Add(r);
    }
}

// Follows the switch builder's course with one model and one gate per item, and adds the animation
// lists for pads that can use them.
void LevelRunner::BuildPadObjects()
{
    EnsureTimedLists();
    List<Ref<TrackObjectItem>>* items = StartList(m_hPadSource.Get(), &m_hPadObjects);
    if (items == nullptr)
        return;
    SceneUtil* util = Services::GetObjectFactory()->GetSceneUtil().Get();
    SpeedEffectTunables* gates = Services::GetTunables()->GetSpeedEffects().Get();
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        TrackObjectItem* item = items->get_Item(i).Get();
        Ref<PadSettings> s = SettingsOf<PadSettings>(item, "a pad item lacks its settings, models or gates");
        Ref<PadObject> p = rt::New<PadObject>();
        // The same frame conversion as for switches: frame 45 gives 0.75 seconds.
        p->m_fTime = static_cast<float>(s->m_iFrame) * 0.016666668f;
        p->m_vValue = s->m_vValue;
        p->m_fValueC = s->m_fValueC;
        p->m_iCurveSet = s->m_iCurveSet;
        p->m_bImpulse = s->m_bImpulse;
        p->m_fImpulseValue = s->m_fImpulseValue;
        p->m_bPlayerReaction = s->m_bStateHashes;
        p->m_iModelStateHash = StateHash(s->m_bStateHashes, s->m_sModelState.Get());
        p->m_iRigStateHash = StateHash(s->m_bStateHashes, s->m_sRigState.Get());
        p->m_hRunner = Ref<LevelRunner>(this);
        // The model stands at its item's place, as its gate does: its parts'
        // animations set their depth outright, so a model left at the
        // origin would show them there.
        Ref<Z::GameObject> copy = rt::Cast<Z::GameObject>(Z::Object::Instantiate((*item->m_aModels)[0].Get()));
        p->m_hModel = util->WrapNode(copy, item->m_hObject, Z::Vector3(), Z::Vector3(1.0f, 1.0f, 1.0f), Z::Vector3());
        // A missing part stays null here and is what keeps the pad from being given animations
        // further down.
        for (int32_t n = 0; n < 2; ++n)
            (*p->m_aParts)[n] = util->FindNode(p->m_hModel->m_hGameObject, rt::NewString(kPartNames[n]), false);
        Ref<Z::GameObject> gate = (*item->m_aGates)[0];
        // As with the switches, the gate is placed before its zone is armed.
        PlaceGate(gate->get_transform().Get(), GateSize(gates, s->m_bAltSize), GateDepth(gates));
        p->m_hZone = gate->GetComponent<TriggerZone>();
        p->m_hZone->Arm();
        if (m_hPadSource->m_bRegister)
            RegisterAnchorComponent(p->m_hZone, true);
        p->m_hZone->add_Triggered(TriggerZone::Handler::Bind<&PadObject::OnZoneTriggered>(p.Get()));
        // The pad animates when its model has both parts and both parts'
        // lists reach the hit entry; any other pad only reports its hits.
        if ((*p->m_aParts)[0] != nullptr && (*p->m_aParts)[1] != nullptr && gates != nullptr && gates->m_hPartAAnims != nullptr && gates->m_hPartBAnims != nullptr &&
            gates->m_hPartAAnims->get_Count() > PadObject::kHit && gates->m_hPartBAnims->get_Count() > PadObject::kHit)
        {
            // Made only for pads that pass the test above, with PartA's list at 0 and PartB's at 1
            // to match m_aParts.
            p->m_aAnims = rt::NewArray<PadObject::Anims>(PadObject::kParts);
            (*p->m_aAnims)[0] = gates->m_hPartAAnims;
            (*p->m_aAnims)[1] = gates->m_hPartBAnims;
        }
        m_hPadObjects->Add(p);
    }
}

// Makes one BoostObject per item with two sides. Unlike the other two builders it does not call
// PlaceGate, so the gates keep their authored place and scale, and neither side can be switched
// off.
void LevelRunner::BuildDualTriggerObjects()
{
    EnsureTimedLists();
    List<Ref<TrackObjectItem>>* items = StartList(m_hDualTriggerSource.Get(), &m_hDualTriggerObjects);
    if (items == nullptr)
        return;
    SceneUtil* util = Services::GetObjectFactory()->GetSceneUtil().Get();
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        TrackObjectItem* item = items->get_Item(i).Get();
        Ref<DualTriggerSettings> s = SettingsOf<DualTriggerSettings>(item, "a dual trigger item lacks its settings, models or gates");
        Ref<BoostObject> r = rt::New<BoostObject>();
        r->m_hRunner = Ref<LevelRunner>(this);
        r->m_hNode = util->WrapGameObject(item->m_hObject);
        // Each point serves twice: its x and y place the side's model, and the same numbers are
        // kept as that side's lateral and secondary values.
        const Z::Vector2 points[2] = {s->m_vPointA, s->m_vPointB};
        for (int32_t k = 0; k < 2; ++k)
        {
            (*r->m_aSideNodes)[k] = ModelOf(util, item, k, points[k].x, points[k].y);
            (*r->m_aLateral)[k] = points[k].x;
            (*r->m_aSecondary)[k] = points[k].y;
            Ref<TriggerZone> zone = (*item->m_aGates)[k]->GetComponent<TriggerZone>();
            zone->Arm();
            (*r->m_aZones)[k] = zone;
            // When the source asks for it, both zones are registered, each as its own entry.
            if (m_hDualTriggerSource->m_bRegister)
                RegisterAnchorComponent(zone, true);
            zone->add_Triggered(TriggerZone::Handler::Bind<&BoostObject::OnZoneTriggered>(r.Get()));
        }
        m_hDualTriggerObjects->Add(r);
    }
}

// Mode 0 warms a copy, marked for destruction, and leaves the given object untouched; any other
// mode switches the object itself on and marks it to be switched off again.
void LevelRunner::WarmUp(Ref<Z::GameObject> object, int32_t mode)
{
    // Mode 0 compares sources because the entry's object is the copy. An object can therefore be
    // listed once under each mode, but not twice under one.
    for (int32_t i = 0; i < m_hWarmUp->get_Count(); ++i)
        if ((mode == 0 ? m_hWarmUp->get_Item(i)->m_hSource : m_hWarmUp->get_Item(i)->m_hObject).Get() == object.Get())
            return;
    Ref<WarmUpEntry> e = rt::New<WarmUpEntry>();
    if (mode == 0)
    {
        e->m_bDestroy = true;
        e->m_hSource = object;
        e->m_hObject = rt::Cast<Z::GameObject>(Z::Object::Instantiate(object.Get(), Z::Vector3(), Z::Quaternion::get_identity()));
        // This has to come before the activation on the next line, or the copy's colliders, zones
        // and scripts would go live with it.
        DisableIn(e->m_hObject.Get());
        ActivateRecursively(e->m_hObject);
    }
    else
    {
        e->m_bDeactivate = true;
        e->m_hObject = object;
        // Only the object's own switch is turned; children that are off by themselves stay off,
        // unlike in the copied case.
        object->SetActive(true);
    }
    m_hWarmUp->Add(e);
}

// Takes just the objects that are off. One already on has nothing to gain, and listing it would
// let HoldWarmUpActivations switch it off.
void LevelRunner::WarmUpInactive(List<Ref<Z::GameObject>>* objects)
{
    if (objects == nullptr)
        return;
    for (int32_t i = 0; i < objects->get_Count(); ++i)
        if (Ref<Z::GameObject> o = objects->get_Item(i); Z::Object::op_Implicit(o.Get()) && !o->get_activeSelf())
            WarmUp(o, 1);
}

// Finds the objects that timeline events will need. Kind 11 warms the object itself when the event
// turns it on and it is still off; kind 3 warms a copy.
void LevelRunner::WarmUpTimelineEvents()
{
    // A missing event list counts as empty.
    const int32_t count = m_hTimelineEvents != nullptr ? m_hTimelineEvents->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        LevelEvent* event = m_hTimelineEvents->get_Item(i).Get();
        // Only the first parameter is read below, so an event that is not compiled or has no
        // parameters is passed over before it is touched.
        if (!IsCompiled(event) || event->m_aParams == nullptr || event->m_aParams->get_Count() < 1)
            continue;
        LevelEventParam* first = event->m_aParams->get_Item(0).Get();
        Ref<Z::GameObject> object = rt::Cast<Z::GameObject>(first->m_hObject);
        if (!Z::Object::op_Implicit(object.Get()))
            continue;
        // An event switching an object on warms it by activation; one
        // switching it off has nothing to prepare.
        if (event->m_iKind == 11 && first->m_bFlag && !object->get_activeSelf())
            WarmUp(object, 1);
        else if (event->m_iKind == 3)
            WarmUp(object, 0);
    }
}

// Switches the activated objects off for a while. Their entries and flags stay, so
// ResumeWarmUpActivations can find them; copies made for destruction are not touched.
void LevelRunner::HoldWarmUpActivations()
{
    for (int32_t i = 0; i < m_hWarmUp->get_Count(); ++i)
        if (WarmUpEntry* e = m_hWarmUp->get_Item(i).Get(); e->m_bDeactivate && Z::Object::op_Implicit(e->m_hObject.Get()))
            e->m_hObject->SetActive(false);
}

// Counterpart of HoldWarmUpActivations, and must follow it: without the hold the objects would
// still be on, and each entry would lose its flag here.
void LevelRunner::ResumeWarmUpActivations()
{
    for (int32_t i = 0; i < m_hWarmUp->get_Count(); ++i)
    {
        WarmUpEntry* e = m_hWarmUp->get_Item(i).Get();
        if (!e->m_bDeactivate || !Z::Object::op_Implicit(e->m_hObject.Get()))
            continue;
        // An object found on was switched on by something else during the hold. Dropping the flag
        // hands it over, so the warm-up no longer switches it off; the others go back on.
        if (e->m_hObject->get_activeSelf())
            e->m_bDeactivate = false;
        else
            e->m_hObject->SetActive(true);
    }
}

// Stores the ids in the order of kSoundNames, so one index serves for both arrays and the names
// need not be looked up at each use.
void LevelRunner::LookUpSoundIds()
{
    EnsureTimedLists();
    Ref<GameAudioManager> audio = Services::GetAudio();
    for (int32_t i = 0; i < LevelRunnerHits::kSoundCount; ++i)
        (*m_aSoundIds)[i] = audio->GetSoundId(rt::NewString(LevelRunnerHits::kSoundNames[i]));
}

// Switches on the object and then its children, depth first. The recursion is needed because
// activating a parent does not change a child's own switch. Each object visited is also moved to
// layer 0.
void LevelRunner::ActivateRecursively(Ref<Z::GameObject> object)
{
    object->SetActive(true);
    object->set_layer(0);
    Ref<Z::Transform> t = object->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        ActivateRecursively(t->GetChild(i)->get_gameObject());
}
}  // namespace Game
