/*
 * Runs a level prop from its placeholder to its retirement. Construction reads the placeholder's
 * config, makes or adopts the shown instance, gives pickups a trigger box and ends in Reset, which
 * hides the prop. Update drives the rest: StepWindow opens and closes the time window, OnTriggered
 * starts a flight to the player, and the flight's end calls Collect for the reaction, score and
 * cues. The placeholder carries position and the instance carries pose, so the two move
 * independently. The flags m_bAttracting, m_bCollected, m_bExpired and m_bRetired hold the stage
 * between calls, and Reset clears them.
 */
#include "game/levelobjects/LevelProp.h"

#include <algorithm>

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/probes/TriggerZone.h"
#include "game/services/GameAudioManager.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/flow/SoundChannelManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
namespace Z = ZeruzEngine;

// A missing curve and a curve without keys count the same: both give the caller's neutral value,
// such as 0 for a height or 1 for a scale.
float LevelProp::Evaluate(const Ref<Z::AnimationCurve>& curve, float t, float otherwise)
{
    return curve != nullptr && curve->get_length() > 0 ? curve->Evaluate(t) : otherwise;
}

Ref<SceneUtil> LevelProp::SceneUtils()
{
    // The scene utilities hold no state of their own that props need; one
    // set serves every prop.
    if (s_hSceneUtil == nullptr)
        s_hSceneUtil = rt::New<SceneUtil>();
    return s_hSceneUtil;
}

namespace
{
// Reads the main session. The result is null without a session or a player, so callers have to
// cope with a null player.
Ref<Character> PropSessionPlayer()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    return session != nullptr ? session->GetPlayer() : Ref<Character>();
}
}  // namespace

// Builds the pickup's look and its trigger as two separate children of the parent, which must not
// be null. A kind without a prefab leaves m_hInstance null but can still get its trigger.
void KQPickupInstance::Ctor(int32_t kind, Ref<Z::GameObject> parent)
{
    m_iKind = kind;
    m_hParent = parent;
    m_hInstance = LevelProp::LoadPickupPrefab(kind);
    if (m_hInstance != nullptr)
        m_hInstance->get_transform()->SetParent(parent->get_transform());
    m_hTrigger = nullptr;
    // Kinds 1 and 3 to 6 get a trigger box; for the others m_hTrigger stays null.
    if (kind == 1 || (kind >= 3 && kind <= 6))
    {
        m_hTrigger = rt::New<Z::GameObject>(rt::NewString(kTriggerName));
        m_hTrigger->get_transform()->SetParent(parent->get_transform());
        m_hTrigger->AddComponent<Z::BoxCollider>();
        // Kind 6's own zone type comes with the breakable prop.
        if (kind != 6)
            m_hTrigger->AddComponent<TriggerZone>();
    }
}

// Sets the values for which zero would be wrong. An end time of kNever keeps a prop without a
// config from expiring, and -1 marks a state hash or a score value as unset.
void LevelProp::Ctor()
{
    m_vMoveVelocity = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_fMoveDuration = kNever;
    m_fEndTime = kNever;
    m_iModelStateHash = -1;
    m_iRigStateHash = -1;
    m_iScoreValue = -1;
}

// Turns an authored frame into seconds at 60 frames a second, less the lead-in, so the prop shows
// a little before its frame. Frame 120 gives 2 s minus kLeadIn, and frame 0 gives 0 because the
// result can't go negative.
float LevelProp::StartTimeOf(int32_t frame)
{
    return std::max(static_cast<float>(frame) / 60.0f - kLeadIn, 0.0f);
}

// Builds the whole prop in a fixed order: defaults, config, instance, renderer, trigger, Reset.
// The placeholder must not be null. A null instance means the prop loads its kind's prefab itself,
// and a null trigger means TakeTrigger makes one.
void LevelProp::Ctor(int32_t kind, bool, Ref<Z::GameObject> placeholder, Ref<Z::GameObject> instance, Ref<Z::GameObject> trigger,
                     Ref<LevelRunner> runner, float scale, float yawDegrees)
{
    // The defaults go in first, since TakePlaceholder then overwrites the start and end times when
    // there is a config.
    Ctor();
    InitAnims();
    Ref<SceneUtil> util = SceneUtils();
    Ref<LevelPropConfig> config = TakePlaceholder(kind, placeholder, instance, runner);
    if (config != nullptr)
    {
        if (IsPickupKind(kind))
        {
            m_bRespawn = config->m_bRespawn;
            m_bPlayerReaction = config->m_bPlayerReaction;
            if (m_bPlayerReaction)
            {
                // An unset or empty state name becomes -1, which ReactOnCollect tests before it
                // plays anything. Hashing an empty name instead would give a number that looks
                // like a real state.
                auto hash = [](System::String* name) {
                    return name == nullptr || name->get_Length() == 0 ? -1 : Z::Animator::StringToHash(name);
                };
                m_iModelStateHash = hash(config->m_sModelState.Get());
                m_iRigStateHash = hash(config->m_sRigState.Get());
            }
        }
    }
    // Kind 2 gets no instance, renderer or trigger here; it is its placeholder alone. IsTargetable
    // therefore doesn't ask it to be visible, and Reset doesn't put its placeholder back.
    if (kind == 2)
    {
        Reset();
        return;
    }
    if (!m_bInstanceSupplied)
    {
        DropPreview(placeholder);
        // Kind 5 also drops the placeholder's children. This has to come before the instance and
        // the trigger are parented below, or they would be destroyed too. Counting down keeps the
        // remaining indices valid whether or not a child leaves the list at once.
        if (kind == 5)
            for (int32_t i = placeholder->get_transform()->get_childCount() - 1; i >= 0; --i)
                Z::Object::Destroy(placeholder->get_transform()->GetChild(i)->get_gameObject().Get());
    }
    if (kind == 0 || IsPickupKind(kind))
    {
        Ref<Z::GameObject> go = m_bInstanceSupplied ? instance : LoadPickupPrefab(kind);
        if (go != nullptr)
        {
            // A made instance goes under the placeholder and so follows its flight and drift. A
            // supplied one is wrapped without a parent being passed.
            m_hInstance = util->WrapNode(go, m_bInstanceSupplied ? Ref<Z::GameObject>() : placeholder, Z::Vector3(0.0f, 0.0f, 0.0f),
                                         Z::Vector3(scale, scale, scale), Z::Vector3(0.0f, yawDegrees, 0.0f));
            if (kind == 0)
                m_hAnimator = go->GetComponent<Z::Animator>();
            // A made instance's own pose record gives way to the kind's shared one.
            if (!m_bInstanceSupplied && kind != 0)
                if (Ref<PickupAnimTunables> own = go->GetComponent<PickupAnimTunables>(); own != nullptr)
                    Z::Object::Destroy(own.Get());
        }
        // Pickups are posed by curves from their kind's shared record, while kind 0 is posed by
        // its animator. Update and Collect test both handles, so a missing one just skips that
        // part.
        if (kind != 0)
            m_hAnims = AnimsOf(kind);
        if (kind == 3 && config != nullptr)
            m_iScoreValue = config->m_iScoreValue;
    }
    if (m_hInstance != nullptr)
    {
        m_hRenderer = rt::Cast<Z::Renderer>(util->FindComponentInChildren(m_hInstance->m_hGameObject, Z::TypeObjectOf(rt::ClassOf<Z::Renderer>()), true));
        // Takes the renderer's real state. SetVisible ignores a call that changes nothing, so a
        // wrong value here would let Reset leave the prop showing.
        m_bVisible = m_hRenderer != nullptr && m_hRenderer->get_enabled();
    }
    if (IsPickupKind(kind))
    {
        TakeTrigger(trigger);
        const Z::Vector3 ps = placeholder->get_transform()->get_localScale();
        TransformState* state = m_hTriggerNode->m_hTransformState.Get();
        if (kind == 5)
        {
            // Kind 5 has a fixed box that ignores the config's size options. For a unit box it
            // reaches from 0 to 2.4 in height and from -1.5 to 18.5 in depth, in the placeholder's
            // space.
            state->m_scale = Z::Vector3(3.4f, 2.4f, 20.0f);
            state->m_position = Z::Vector3(0.0f, 1.2f, 8.5f);
        }
        else
        {
            const bool wide = config != nullptr && config->m_bWideTrigger;
            const bool extra = config != nullptr && config->m_bTriggerExtra;
            const float base = wide ? 5.6f : 1.6f;
            const Z::Vector3 e = extra ? Z::Vector3(config->m_fExtraX, config->m_fExtraY, config->m_fExtraZ) : Z::Vector3(0.0f, 0.0f, 0.0f);
            const float depth = config != nullptr && config->m_bShallowTrigger ? 0.5f : 10.0f;
            // Dividing by the placeholder's scale cancels it for the authored size, but the 2.4
            // margin still scales. At scale 1 a narrow box is 1.6 + 2.4 = 4 wide; at scale 2 it is
            // 0.8 + 2.4 = 3.2 locally, 6.4 in the parent's units. No component of the
            // placeholder's scale may be zero.
            state->m_scale = Z::Vector3((base + e.x) / ps.x + 2.4f, (base + e.y) / ps.y + 2.4f, (depth + e.z) / ps.z);
            // Moves the box back by half its depth, so that it ends at the placeholder. A depth of
            // 10 gives a centre at -5 and a span from -10 to 0.
            state->m_position = Z::Vector3(0.0f, 0.0f, -0.5f * state->m_scale.z);
        }
        // The node's own record has to match the state, because Update raises the box from
        // m_localPosition when the prop has a height offset.
        m_hTriggerNode->m_localScale = state->m_scale;
        m_hTriggerNode->m_localPosition = state->m_position;
        state->ApplyTo(m_hTriggerNode->m_hTransform);
        if (config != nullptr)
            m_hTriggerZone->m_bFollowsMotion = config->m_bZoneFlag;
    }
    // The config is destroyed after its last read; what the prop still needs from it has been
    // copied into fields by now.
    if (config != nullptr)
        Z::Object::Destroy(config.Get());
    // Reset comes last because it works on the renderer, animator and trigger found above. It
    // leaves the prop hidden and its trigger off until StepWindow opens the window.
    Reset();
}

// Binds the prop to its placeholder and runner and reads its time window. The config is returned,
// or null without one, so the constructor can read the rest before destroying it.
Ref<LevelPropConfig> LevelProp::TakePlaceholder(int32_t kind, Ref<Z::GameObject> placeholder, Ref<Z::GameObject> instance, Ref<LevelRunner> runner)
{
    m_iKind = kind;
    m_hRunner = runner;
    m_hPlaceholder = SceneUtils()->WrapGameObject(placeholder);
    m_hParentTransform = placeholder->get_transform()->get_parent();
    m_bInstanceSupplied = instance != nullptr;
    Ref<LevelPropConfig> config = placeholder->GetComponent<LevelPropConfig>();
    if (config != nullptr)
    {
        m_fStartTime = StartTimeOf(config->m_iStartFrame);
        // The end has no lead-in: end frame 600 is exactly 10 s, whereas a start frame is moved
        // earlier by StartTimeOf.
        m_fEndTime = static_cast<float>(config->m_iEndFrame) / 60.0f;
    }
    return config;
}

// Removes the placeholder's own mesh and renderer, which would otherwise be drawn along with the
// made instance. The placeholder object stays, since it carries the prop's position.
void LevelProp::DropPreview(Ref<Z::GameObject> placeholder)
{
    if (Ref<Z::MeshFilter> filter = placeholder->GetComponent<Z::MeshFilter>(); filter != nullptr)
        Z::Object::Destroy(filter.Get());
    if (Ref<Z::MeshRenderer> renderer = placeholder->GetComponent<Z::MeshRenderer>(); renderer != nullptr)
        Z::Object::Destroy(renderer.Get());
}

// Opens and closes the prop's time window. Returns true just on the call that shows the prop,
// which is Update's signal to switch the trigger on.
bool LevelProp::StepWindow(float levelTime)
{
    // The end is tested before the start, so a prop first reached after its window expires without
    // ever being shown. A collected prop doesn't expire; its collect phase ends it instead.
    if (levelTime >= m_fEndTime && !m_bCollected && !m_bExpired)
    {
        m_bExpired = true;
        SetTriggerEnabled(false);
        // Starts the expiry clock at the time already past the end, not at zero. Update adds to
        // it, so an end found 5 s late with a one-second expiry retires the prop in the same
        // Update.
        m_fTimeSinceEnd = levelTime - m_fEndTime;
        // An end found long after it passed (a seek) shows no fade.
        if (m_fTimeSinceEnd < 0.25f && m_hAnimator != nullptr && m_hAnimator->get_enabled())
        {
            m_hAnimator->CrossFade(StateHash(kExpireStates, 0), 0.25f, 0, -std::numeric_limits<float>::infinity());
            m_hAnimator->CrossFade(StateHash(kExpireStates, 1), 0.25f, 1, 0.0f);
        }
        return false;
    }
    if (levelTime >= m_fStartTime && !m_bVisible && !m_bCollected)
    {
        SetVisible(true);
        if (m_hAnimator != nullptr)
        {
            // The animator is enabled before the states are played, since Reset switched it off.
            // The tiny Update then applies the first pose at once, so the prop isn't drawn in its
            // old one.
            m_hAnimator->set_enabled(true);
            PlayStates(kAppearStates);
            m_hAnimator->Update(Z::Mathf::Epsilon);
        }
        return true;
    }
    return false;
}

// Moves the placeholder with a speed that falls evenly to zero over m_fMoveDuration. With velocity
// 4 and duration 2, the speed after 0.5 s is 3 and the whole drift covers about 4 units.
void LevelProp::StepDrift(float delta)
{
    if (!m_bMoving)
        return;
    m_fMoveTime += delta;
    // The lower bound on the duration avoids a division by zero. Past the duration the clamp gives
    // 0, so the drift adds nothing more even though m_bMoving stays set.
    const float left = Z::Mathf::Clamp01(1.0f - m_fMoveTime / std::max(m_fMoveDuration, std::numeric_limits<float>::min()));
    Ref<Z::Transform> t = GetTransform();
    t->set_position(t->get_position() + m_vMoveVelocity * (delta * left));
}

void LevelProp::InitAnims()
{
    // Looked up once: a level without a kind's record would otherwise pay
    // a failed load for it on every prop it builds.
    if (s_bAnimsLookedUp)
        return;
    s_bAnimsLookedUp = true;
    Ref<PickupAnimTunables>* slots[3] = {&s_hAnimsKind1, &s_hAnimsKind3, &s_hAnimsKind5};
    // The slots and kAnimPrefabs share one order, kinds 1, 3 and 5, and have to be changed
    // together. A slot that stays null makes AnimsOf return null, and Update then uses one-second
    // lengths.
    for (int32_t i = 0; i < 3; ++i)
        if (*slots[i] == nullptr)
            *slots[i] = rt::Cast<PickupAnimTunables>(SceneUtil::GetPrefabComponent(rt::NewString(kAnimPrefabs[i]), rt::NewString("PickupAnimTunables")));
}

Ref<PickupAnimTunables> LevelProp::AnimsOf(int32_t kind)
{
    return kind == 1 ? s_hAnimsKind1 : kind == 3 ? s_hAnimsKind3 : kind == 5 ? s_hAnimsKind5 : Ref<PickupAnimTunables>();
}

// Poses the instance for one entry at t, its progress from 0 to 1, with o as the height offset in
// the placeholder's space. It moves just the instance, so the flight and the drift of the
// placeholder are untouched.
void LevelProp::PoseInstance(PickupAnim* e, float t, float o)
{
    SceneNode* node = m_hInstance.Get();
    if (node == nullptr || e == nullptr)
        return;
    Ref<Z::Transform> tr = node->m_hTransform;
    Z::Vector3 p = tr->get_localPosition();
    // The height is written outright, replacing what ApplyHeightOffset set earlier in the same
    // Update. That is why o is added again here; without it the offset would be lost.
    p.y = o + Evaluate(e->Height, t, 0.0f);
    p.z = Evaluate(e->Depth, t, 0.0f);
    tr->set_localPosition(p);
    // The curve multiplies the recorded scale, not the current one, so repeated calls don't
    // compound. A curve value of 1.2 on a recorded scale of 2 gives 2.4 on every call.
    tr->set_localScale(node->m_localScale * Evaluate(e->Scale, t, 1.0f));
    tr->set_localRotation(Z::Quaternion::Euler(0.0f, Evaluate(e->Spin, t, 0.0f), 0.0f));
    // A replaced look keeps its one mesh.
    if (!m_bConverted)
        PickupPose::ShowFrame(node, e, t);
}

// Poses a prop that is waiting to be taken: the appear entry runs first, then the idle entry
// pulses on the runner's beat. The appear progress comes from level time, so a prop reached 0.5 s
// into a 2 s entry starts at 0.25.
void LevelProp::StepShown(PickupAnimTunables* anims, float delta, float levelTime, float o)
{
    StepDrift(delta);
    PickupAnim* appear = anims->Entry(PickupAnimTunables::kAppear);
    const float since = levelTime - m_fStartTime;
    if (appear != nullptr && levelTime >= m_fStartTime && since < appear->m_fDuration)
    {
        PoseInstance(appear, since / appear->m_fDuration, o);
        return;
    }
    // An idle entry without a length has no beat span to pulse over.
    PickupAnim* idle = anims->Entry(PickupAnimTunables::kIdle);
    // Idle posing is skipped while the renderer is off screen. The length test also protects the
    // division in the call below.
    if (idle != nullptr && idle->m_fDuration > 0.0f && m_hRenderer != nullptr && m_hRenderer->get_isVisible() && m_hRunner != nullptr)
        PoseInstance(idle, m_hRunner->GetBeatPulse(1.0f / idle->m_fDuration), o);
}

// Takes the supplied trigger or makes one under the placeholder, then connects it to OnTriggered.
// A supplied trigger has to carry a TriggerZone already, because it is used without a null test.
void LevelProp::TakeTrigger(Ref<Z::GameObject> trigger)
{
    if (trigger == nullptr)
    {
        trigger = rt::New<Z::GameObject>(rt::NewString(KQPickupInstance::kTriggerName));
        trigger->get_transform()->SetParent(m_hPlaceholder->m_hTransform, false);
        trigger->AddComponent<Z::BoxCollider>();
        trigger->AddComponent<TriggerZone>();
    }
    m_hTriggerCollider = trigger->GetComponent<Z::BoxCollider>();
    m_hTriggerZone = trigger->GetComponent<TriggerZone>();
    m_hTriggerNode = SceneUtils()->WrapGameObject(trigger);
    m_hTriggerZone->add_Triggered(TriggerZone::Handler::Bind<&LevelProp::OnTriggered>(this));
    // Level props answer to the players that accept prop zones.
    m_hTriggerZone->SetKind(1);
    m_hTriggerZone->Arm();
}

// Returns a new copy of the kind's prefab, or null when the kind is outside the table, has no path
// or fails to load. Callers test for null before using it.
Ref<Z::GameObject> LevelProp::LoadPickupPrefab(int32_t kind)
{
    if (kind < 0 || kind >= kPrefabKinds || kPrefabPaths[kind] == nullptr)
        return nullptr;
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(rt::NewString(kPrefabPaths[kind]));
    return prefab != nullptr ? rt::Cast<Z::GameObject>(Z::Object::Instantiate(prefab.Get())) : nullptr;
}

// Resets the prop for a run and looks up its two sound ids.
void LevelProp::Begin()
{
    Reset();
    // The sound names join with the game's sound table; without the table
    // (no audio set up) both stay 0, silent.
    Ref<GameAudioManager> audio = Services::m_hAudio;
    m_iSoundId = audio != nullptr ? audio->GetSoundId(rt::NewString(kCollectSoundName)) : 0;
    m_iSoundId2 = audio != nullptr ? audio->GetSoundId(rt::NewString(kHitSoundName)) : 0;
}

// Returns the prop to its state before its window: hidden, trigger off, placeholder back at its
// recorded pose. The time window, m_bTaken and m_bConverted are kept, so the same prop can be run
// again.
void LevelProp::Reset()
{
    m_bHeld = false;
    m_fHoldTime = 0.0f;
    m_bCollected = false;
    m_fCollectTime = 0.0f;
    m_fHeightOffset = 0.0f;
    m_bMoving = false;
    m_fMoveTime = 0.0f;
    m_vMoveVelocity = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_fMoveDuration = 0.0f;
    m_fTimeSinceEnd = 0.0f;
    m_fAttractTime = 0.0f;
    m_fAttractDuration = 0.0f;
    m_bExpired = false;
    m_bRetired = false;
    m_bAttracting = false;
    SetVisible(false);
    // Undoes what the flight and drift did to the placeholder's position and scale. Without this a
    // second run would start from where the prop was collected.
    if (m_iKind != 2 && m_hPlaceholder != nullptr)
        m_hPlaceholder->m_hTransformState->ApplyTo(m_hPlaceholder->m_hTransform);
    if (m_hAnimator != nullptr)
    {
        // Posed in its idle states before it stops, so it waits for its
        // window in its resting look.
        if (m_hPlaceholder != nullptr && m_hPlaceholder->m_hGameObject != nullptr && m_hPlaceholder->m_hGameObject->get_activeInHierarchy())
        {
            PlayStates(kIdleStates);
            m_hAnimator->Update(Z::Mathf::Epsilon);
        }
        // The animator is disabled after the idle pose is applied, as the Update above is what
        // puts that pose on the model.
        m_hAnimator->set_enabled(false);
    }
    SetTriggerEnabled(false);
    // Its zone fires again once its window shows it: a run started over
    // can take the prop a stopped run took.
    if (m_hTriggerZone != nullptr)
        m_hTriggerZone->Reset();
}

// Restores the state of a prop taken at m_fTakenAt for a seek to time T, without firing Collected,
// scoring or playing a reaction. Taken at 10 s, a pickup is shown with the player at 10.4, retired
// at 12, and no longer taken at 10 or earlier.
void LevelProp::SeekTaken(float T)
{
    if (!m_bTaken || m_fTakenAt >= T)
    {
        m_bTaken = false;
        return;
    }
    m_bCollected = true;
    // The collect clock is set to the time that would have passed, so Update goes on with the
    // collect pose from the right point.
    m_fCollectTime = T - m_fTakenAt;
    SetTriggerEnabled(false);
    if (m_hTriggerZone != nullptr)
        m_hTriggerZone->Disarm();
    // A pickup taken within its second's linger still shows with the
    // player until it ends; anything else is gone.
    const bool lingers = IsPickupKind() && m_fCollectTime <= 1.0f;
    m_bRetired = !lingers;
    SetVisible(lingers);
}

// Keeps m_bVisible and the renderer in step and returns early when nothing changes. m_bVisible is
// tracked even without a renderer, since StepWindow and OnTriggered depend on it.
void LevelProp::SetVisible(bool visible)
{
    if (visible == m_bVisible)
        return;
    m_bVisible = visible;
    if (m_hRenderer != nullptr)
        m_hRenderer->set_enabled(visible);
}

// Destroys just an instance the prop made itself; a supplied one is left to whoever passed it in.
// Later pose calls find a null instance and return.
void LevelProp::Release()
{
    if (m_hInstance != nullptr && !m_bInstanceSupplied)
        m_hInstance->Destroy();
    m_hInstance = nullptr;
    m_hRunner = nullptr;
}

// Changes the look through the shared mesh and material. The searches include inactive children,
// so a hidden prop can be changed as well.
void LevelProp::SetAppearance(Ref<Z::Mesh> mesh, Ref<Z::Material> material)
{
    Ref<Z::GameObject> go = m_hInstance != nullptr ? m_hInstance->m_hGameObject : nullptr;
    if (go == nullptr)
        return;
    // An unset mesh or material keeps the prop's own, so a section that
    // authors no look for a kind leaves its props visible.
    if (Ref<Z::MeshFilter> filter = go->GetComponentInChildren<Z::MeshFilter>(true); filter != nullptr && mesh != nullptr)
        filter->set_sharedMesh(mesh);
    Ref<Z::Renderer> renderer = m_hRenderer != nullptr ? m_hRenderer : go->GetComponentInChildren<Z::Renderer>(true);
    if (renderer != nullptr && material != nullptr)
        renderer->set_sharedMaterial(material);
}

// The prop's transform is the placeholder's, not the instance's, because flight and drift move the
// placeholder. It must not be null here or in GetPosition.
Ref<Z::Transform> LevelProp::GetTransform()
{
    return m_hPlaceholder->m_hTransform;
}

Z::Vector3 LevelProp::GetPosition()
{
    return m_hPlaceholder->m_hTransform->get_position();
}

// Converts the offset to the placeholder's space, where the instance and trigger are positioned.
// An offset of 1 under a height scale of 2 becomes 0.5.
float LevelProp::HeightOffsetInPlaceholder()
{
    if (!m_bHasHeightOffset || m_hPlaceholder == nullptr)
        return 0.0f;
    // A flattened placeholder would throw the instance to infinity.
    const float scale = m_hPlaceholder->m_hTransform->get_localScale().y;
    return scale != 0.0f ? m_fHeightOffset / scale : 0.0f;
}

void LevelProp::ApplyHeightOffset()
{
    if (!m_bHasHeightOffset || m_hInstance == nullptr || m_hPlaceholder == nullptr || m_hInstance->m_hTransform == nullptr)
        return;
    if (m_hPlaceholder->m_hTransform->get_localScale().y == 0.0f)
        return;
    // Starts from the recorded position, not the current one, so calling this on each Update
    // doesn't add the offset up.
    Z::Vector3 p = m_hInstance->m_localPosition;
    p.y += HeightOffsetInPlaceholder();
    m_hInstance->m_hTransform->set_localPosition(p);
}

// Starts a drift, or restarts one from zero time. StepDrift carries it out, and runs just while
// the prop is shown and neither attracted, collected nor expired.
void LevelProp::StartMove(Z::Vector3 velocity, float duration)
{
    m_bMoving = true;
    m_fMoveTime = 0.0f;
    m_vMoveVelocity = velocity;
    m_fMoveDuration = duration;
}

// Switches the collider and the zone together, so that the two don't disagree about whether the
// prop can be touched. Either may be missing.
void LevelProp::SetTriggerEnabled(bool enabled)
{
    if (m_hTriggerCollider != nullptr)
        m_hTriggerCollider->set_enabled(enabled);
    if (m_hTriggerZone != nullptr)
        m_hTriggerZone->SetCollidable(enabled);
}

// Ends the prop: with m_bRetired set, Update returns at its top. The animator is left as it is,
// while RetireQuiet also stops it.
void LevelProp::Retire()
{
    SetVisible(false);
    m_bRetired = true;
}

void LevelProp::RetireQuiet()
{
    m_bRetired = true;
    if (m_hAnimator != nullptr)
        m_hAnimator->set_enabled(false);
    SetVisible(false);
}

void LevelProp::CollectSuppressed()
{
    m_bSuppressCollect = true;
    Collect();
    m_bSuppressCollect = false;
}

void LevelProp::FireCollected()
{
    if (Collected != nullptr)
        Collected->Invoke();
}

// Fills the whole table on the first call, then answers from it. The set chooses the group of
// states, and the layer must be 0 or 1.
int32_t LevelProp::StateHash(int32_t set, int32_t layer)
{
    if (!s_bStateHashesMade)
    {
        s_bStateHashesMade = true;
        for (int32_t i = 0; i < kStateSets; ++i)
            for (int32_t l = 0; l < 2; ++l)
                s_StateHashes[i][l] = Z::Animator::StringToHash(rt::NewString(kStateNames[i][l]));
    }
    return s_StateHashes[set][layer];
}

// Plays a set's two states, one on each animator layer. The animator must not be null; the callers
// test it first.
void LevelProp::PlayStates(int32_t set)
{
    m_hAnimator->Play(StateHash(set, 0), 0);
    m_hAnimator->Play(StateHash(set, 1), 1, 0.0f);
}

Z::Vector3 LevelProp::CarryAnchorOf(Character* player)
{
    // The model's second anchor is where the character carries things; a
    // model without one carries them at its first.
    Ref<CharacterModel> model = player != nullptr ? player->GetModel() : nullptr;
    return model != nullptr && model->m_hAnchor2 != nullptr ? player->GetModelAnchor2Position() : TargetOf(player);
}

// Aims half a unit above the carry anchor along the player's own up direction, so the point stays
// over the character when it is tilted.
Z::Vector3 LevelProp::ValuedTargetOf(Character* player)
{
    if (player == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    const Z::Vector3 up = player->GetRootNode() != nullptr ? player->GetRootNode()->m_hTransform->get_up() : Z::Vector3(0.0f, 1.0f, 0.0f);
    return CarryAnchorOf(player) + up * 0.5f;
}

// Kind 3 flies to the point above the carry anchor; other kinds fly to the model's first anchor.
Z::Vector3 LevelProp::FlightTargetOf(Character* player)
{
    return m_iKind == 3 ? ValuedTargetOf(player) : TargetOf(player);
}

// Falls back from the model's anchor to the player's root, and to the world origin without a
// player.
Z::Vector3 LevelProp::TargetOf(Character* player)
{
    if (player == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    if (player->GetModel() != nullptr && player->GetModel()->m_hAnchor != nullptr)
        return player->GetModelAnchorPosition();
    return player->GetRootPosition();
}

// Converts a world point to the parent's space, so that the placeholder lands on it wherever the
// parent has moved. Without a parent, world and local are the same.
void LevelProp::PlaceAt(Z::Vector3 world)
{
    m_hPlaceholder->m_hTransform->set_localPosition(m_hParentTransform != nullptr ? m_hParentTransform->InverseTransformPoint(world) : world);
}

// Says whether the prop can be held as a target. Kinds 1, 3, 4 and 5 can't be.
bool LevelProp::IsTargetable()
{
    if (m_iKind == 1 || m_iKind == 3 || m_iKind == 4 || m_iKind == 5)
        return false;
    if (m_hPlaceholder == nullptr || m_hPlaceholder->m_hGameObject == nullptr || !m_hPlaceholder->m_hGameObject->get_activeInHierarchy())
        return false;
    if (m_bCollected || (m_iKind != 2 && !m_bVisible))
        return false;
    // Leaves a quarter second of grace after the end, the same limit StepWindow uses for its fade.
    return m_fTimeSinceEnd < 0.25f;
}

// Holding latches: the first true starts the hold clock and tells the listeners, while a repeated
// true or a false does nothing. Reset clears it.
void LevelProp::SetHeld(bool held)
{
    if (!held || m_bHeld)
        return;
    m_bHeld = true;
    m_fHoldTime = 0.0f;
    if (m_hAnimator != nullptr && !m_bExpired)
        PlayStates(kHeldStates);
    if (HeldChanged != nullptr)
        HeldChanged->Invoke(true);
}

// Starts the flight to the player. A hidden prop or one already in flight ignores the trigger, so
// a second touch can't restart the clock.
void LevelProp::OnTriggered()
{
    if (m_bAttracting || !m_bVisible)
        return;
    m_bAttracting = true;
    m_fAttractTime = 0.0f;
    const float base = m_bAttractOverride ? m_fAttractBase : kDefaultAttract;
    Ref<Character> player = PropSessionPlayer();
    const float d = Z::Vector3::Distance(GetPosition(), TargetOf(player.Get()));
    const float speed = player != nullptr ? player->GetTrackSpeed() : 0.0f;
    // A longer distance gives a longer flight, less half the way the player covers in the base
    // time. With base 0.4 and speed 20 that is 4 units: at distance 4 or less the flight takes
    // 0.04 s, at 10 it is 0.31 s, and from 12 on the full 0.4 s.
    m_fAttractDuration = Z::Mathf::Lerp(0.04f, base, Z::Mathf::Clamp01((d - base * speed * 0.5f) * 0.125f));
}

// Hashes the reaction names once; a non-zero first length marks the work as done. Table 0 has
// three states and the rest have two, so the empty third places are never read.
void LevelProp::InitReactions()
{
    if (s_ReactionLengths[0] != 0)
        return;
    static const char* const kStates[kReactionTables][3] = {
        {"CollectA", "CollectB", "CollectC"}, {"ScriptedCollectA", "ScriptedCollectB"}, {"PartnerCollectA", "PartnerCollectB"},
        {"FlyCollectA", "FlyCollectB"},       {"DriveCollectA", "DriveCollectB"},       {"DriveScriptedCollectA", "DriveScriptedCollectB"},
        {"BoardCollect", "BoardCollect"},     {"SurfCollectA", "SurfCollectB"},         {"CarCollectA", "CarCollectB"},
        {"PartnerVariantA", "PartnerVariantB"}};
    for (int32_t t = 0; t < kReactionTables; ++t)
    {
        s_ReactionLengths[t] = t == 0 ? 3 : 2;
        for (int32_t i = 0; i < s_ReactionLengths[t]; ++i)
            s_ReactionHashes[t][i] = Z::Animator::StringToHash(rt::NewString(kStates[t][i]));
    }
}

// Chooses the collect reaction for the player's present mode and returns its hash through the
// pointer. Returns false for mode 7, which plays none; the hash is then left unset. The mode tests
// run in order and the first match wins.
bool LevelProp::PickReaction(Character* player, LevelRunner* runner, int32_t* hash, bool* notify, bool* fallback)
{
    InitReactions();
    // (counter, table, notify, default reaction) of the first matching row.
    int32_t counter, table;
    *notify = true;
    *fallback = false;
    if (player->IsRideMode(5))
        counter = 7, table = 3;
    else if (player->IsRideMode(2))
        counter = 8, table = 8;
    else if (player->IsRideMode(3))
        player->IsScriptedStateActive() ? (counter = 5, table = 5) : (counter = 6, table = 4);
    else if (player->IsRideMode(1))
        counter = 4, table = 6;
    else if (player->IsRideMode(4))
        counter = 2, table = 7;
    else if (player->IsRideMode(7))
        return false;
    else
    {
        *notify = false;
        if (player->HasSecondaryIndex())
            runner != nullptr && runner->GetReactionVariantFlag() ? (counter = 9, table = 9) : (counter = 3, table = 2);
        else
        {
            *fallback = true;
            player->IsScriptedStateActive() ? (counter = 1, table = 1) : (counter = 0, table = 0);
        }
    }
    *hash = s_ReactionHashes[table][s_ReactionCounters[counter] % s_ReactionLengths[table]];
    ++s_ReactionCounters[counter];
    return true;
}

// Plays the player's answer to a collect. States authored in the config replace the kind's own
// reaction completely, hence the early return. Without them, kind 1 takes a reaction in turn and
// kind 5 blends the model and rig to one shared state.
void LevelProp::ReactOnCollect(Character* player)
{
    Ref<CharacterModel> model = player->GetModel();
    Ref<Z::Animator> modelAnimator = model != nullptr ? model->GetAnimator() : nullptr;
    Ref<CharacterRig> rig = player->GetRig();
    Ref<Z::Animator> rigAnimator = rig != nullptr ? rig->GetAnimator() : nullptr;
    if (m_bPlayerReaction)
    {
        if (m_iModelStateHash != -1 && modelAnimator != nullptr)
            modelAnimator->Play(m_iModelStateHash, 0, 0.0f);
        if (m_iRigStateHash != -1 && rigAnimator != nullptr)
            rigAnimator->Play(m_iRigStateHash, 0, 0.0f);
        // The level hears of it even without a model state.
        if ((player->IsRideMode(5) || player->IsRideMode(3)) && m_hRunner != nullptr)
            m_hRunner->NotifyPlayerAnimation(0, m_iModelStateHash, 0, 0.0f);
        return;
    }
    if (m_iKind == 1)
    {
        int32_t hash = -1;
        bool notify = false, fallback = false;
        if (!PickReaction(player, m_hRunner.Get(), &hash, &notify, &fallback))
            return;
        if (modelAnimator != nullptr)
            modelAnimator->Play(hash, 0, 0.0f);
        if (notify && m_hRunner != nullptr)
            m_hRunner->NotifyPlayerAnimation(0, hash, 0, 0.0f);
        if (fallback)
            player->OnDefaultCollectReaction();
    }
    else if (m_iKind == 5 && !player->IsRideMode2())
    {
        Character::InitClass();
        if (modelAnimator != nullptr)
            modelAnimator->CrossFadeInFixedTime(Character::StaticStateHash2, 0.15f, 0);
        if (rigAnimator != nullptr)
            rigAnimator->CrossFadeInFixedTime(Character::StaticStateHash2, 0.15f, 0);
    }
}

// Takes the prop once: marks it, tells the listeners, then for pickups plays the reaction, score,
// cue and camera shake. Listeners are told even when there is no session.
void LevelProp::Collect()
{
    if (m_bSuppressCollect || m_bCollected)
        return;
    // The mark is set before the listeners run, so a listener that calls Collect again returns at
    // the top. A recollectable prop of kind 0 stays unmarked and can be collected again.
    m_bCollected = !(m_iKind == 0 && m_bRecollectable);
    FireCollected();
    if (m_hAnimator != nullptr && !m_bExpired)
        PlayStates(kCollectStates);
    if (!IsPickupKind())
        return;
    SetTriggerEnabled(false);
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session == nullptr)
        return;
    if (Ref<Character> player = session->GetPlayer(); player != nullptr)
        ReactOnCollect(player.Get());
    // The popup point: the player's place on screen while it is in front
    // of the camera, else (and always in the fixed layout) the centre, 0.15
    // screen heights below it while the model is stowed.
    const bool fixed = session->IsFixedPopupLayout();
    Z::Vector3 p = session->GetPlayerViewportOffset(Z::Vector3(0.0f, 0.0f, 0.0f));
    // Written as a negated test so that a depth that isn't a number also goes to the centre.
    if (!(p.z > 0.0f) || fixed)
        p.x = 0.0f, p.y = session->IsPlayerModelStowed() ? -0.15f : 0.0f;
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    // Screen fractions become pixels here: -0.15 on a screen 1080 high is -162.
    p.x *= static_cast<float>(screen->GetScreenWidth());
    p.y *= static_cast<float>(screen->GetScreenHeight());
    session->OnPropCollected(m_iKind, p.x, p.y);
    const int32_t cue = m_iKind == 1 ? (fixed ? 17 : 4) : m_iKind == 3 ? (fixed ? 16 : 3) : 9;
    session->ShowScreenCue(cue, nullptr);
    const int32_t type = m_iKind == 1 ? 2 : m_iKind == 3 ? 9 : 3;
    // Just kind 3 passes an authored score value. Other kinds pass -1, the same value kind 3 has
    // when its config set none.
    const int32_t value = m_iKind == 3 ? m_iScoreValue : -1;
    session->RaiseScoreEventAt(type, value, p.x, p.y, p.z);
    // The fixed layout keeps the view still.
    if (!fixed)
        session->AddCameraShake(false, 0.5f, m_iKind == 5 ? 1.5f : 0.2f);
    if (m_iKind == 5)
    {
        // Without the game's object factory and its sound channels (no
        // audio set up) it is silent.
        Ref<ObjectFactory> factory = Services::m_hObjectFactory;
        Ref<SoundChannelManager> channels = factory != nullptr ? factory->GetSoundChannels() : nullptr;
        if (Ref<Character> player = PropSessionPlayer(); player != nullptr && channels != nullptr)
            channels->PlaySound(m_iSoundId, false, player->GetBodyTransform(), false, 0.0f, 0.0f);
    }
}

// Moves the prop one step on: window, height offset, flight or collect, shown pose, then
// retirement. Every path returns true. Level time drives the window, while delta drives the drift
// and the collect clock.
bool LevelProp::Update(float delta, float levelTime)
{
    if (m_bRetired || m_hPlaceholder == nullptr || m_hPlaceholder->m_hGameObject == nullptr)
        return true;
    // An inactive placeholder pauses the prop. One already attracted goes on, so a flight isn't
    // cut short when its section is switched off.
    if (!m_bAttracting && !m_hPlaceholder->m_hGameObject->get_activeInHierarchy())
        return true;
    if (StepWindow(levelTime))
        SetTriggerEnabled(true);
    ApplyHeightOffset();
    const float unscaled = GameSessionState::GetUnscaledDeltaTime();
    // A held target counts the time it is held, in unscaled time.
    if (m_bHeld && IsTargetable())
        m_fHoldTime += unscaled;
    Ref<Character> player = PropSessionPlayer();
    // In this ride mode kinds 1 and 3 skip the flight and the collect pose, and are taken as soon
    // as they are triggered.
    const bool instant = player != nullptr && player->IsRideMode2() && (m_iKind == 1 || m_iKind == 3);
    Ref<PickupAnimTunables> anims = rt::Cast<PickupAnimTunables>(m_hAnims);
    PickupAnim* collect = anims != nullptr ? anims->Entry(PickupAnimTunables::kCollect) : nullptr;
    // Without the kind's record a collect and an expiry last a second.
    const float collectLength = collect != nullptr ? collect->m_fDuration : 1.0f;
    const float o = HeightOffsetInPlaceholder();
    if (IsPickupKind())
    {
        // The box rises with the prop it stands for.
        if (m_bHasHeightOffset && m_hTriggerNode != nullptr)
        {
            Z::Vector3 p = m_hTriggerNode->m_localPosition;
            p.y += o;
            m_hTriggerNode->m_hTransform->set_localPosition(p);
        }
        if (m_bCollected)
        {
            // Placed again on each Update, because the player keeps moving while the collect pose
            // plays.
            PlaceAt(FlightTargetOf(player.Get()));
            // It rides with the player, turned as the player's root.
            if (player != nullptr && player->GetRootNode() != nullptr)
            {
                const Z::Quaternion root = player->GetRootNode()->m_hTransform->get_rotation();
                // Removing the parent's rotation first makes the placeholder's world rotation
                // equal the root's. The order of the product matters.
                m_hPlaceholder->m_hTransform->set_localRotation(
                    m_hParentTransform != nullptr ? Z::Quaternion::Inverse(m_hParentTransform->get_rotation()) * root : root);
            }
            m_fCollectTime += delta;
            // The collect entry runs on from where the flight left it.
            if (collect != nullptr)
                PoseInstance(collect, (m_fCollectTime + m_fAttractDuration) / (collectLength + m_fAttractDuration), o);
            if (instant || m_bConverted || m_fCollectTime > collectLength)
            {
                if (m_bRespawn)
                {
                    // A respawning prop starts over hidden with its trigger off. The next Update
                    // shows it again if its window is still open, and otherwise expires it.
                    Reset();
                    m_hTriggerZone->Arm();
                }
                else
                    SetVisible(false);
            }
        }
        else if (m_bAttracting)
        {
            if (instant || m_bConverted)
            {
                // The renderer is switched off ahead of the reaction. An instant prop that doesn't
                // respawn is then retired further down in this same Update; a respawning one is
                // reset on the next.
                if (m_hRenderer != nullptr)
                    m_hRenderer->set_enabled(false);
                Collect();
            }
            else
            {
                m_fAttractTime += unscaled;
                const float u = Z::Mathf::Clamp01(m_fAttractTime / m_fAttractDuration);
                // Closes a growing share of the distance still left, measured from the current
                // position, so the prop homes in on a moving player. At u = 0.5 it halves the gap,
                // and at 1 it is on the target.
                PlaceAt(Z::Vector3::Lerp(GetPosition(), FlightTargetOf(player.Get()), u));
                // The scale, unlike the position, blends from the recorded value, reaching 1 on
                // each axis at the end of the flight.
                m_hPlaceholder->m_hTransform->set_localScale(Z::Vector3::Lerp(m_hPlaceholder->m_hTransformState->m_scale, Z::Vector3(1.0f, 1.0f, 1.0f), u));
                // The height offset fades out over the flight.
                if (collect != nullptr)
                    PoseInstance(collect, m_fAttractTime / (collectLength + m_fAttractDuration), o * (1.0f - u));
                // By the time this holds, u is 1 and the prop has been placed on its target, so
                // the collect begins at the player.
                if (m_fAttractTime > m_fAttractDuration)
                    Collect();
            }
        }
    }
    if (anims != nullptr && !m_bCollected && !m_bAttracting && !m_bExpired)
        StepShown(anims.Get(), delta, levelTime, o);
    // The retirement test repeats the conditions of the collect branch, because Collect may have
    // run in this Update after that branch was passed over. Respawning props are left out, as
    // Reset handles them.
    if (m_bCollected && !m_bRespawn && !m_bRetired && (instant || m_bConverted || m_fCollectTime > collectLength))
        RetireQuiet();
    if (m_bExpired && !m_bRetired)
    {
        PickupAnim* expire = anims != nullptr ? anims->Entry(PickupAnimTunables::kExpire) : nullptr;
        const float expireLength = expire != nullptr ? expire->m_fDuration : 1.0f;
        // The expiry runs in unscaled time, so it keeps its length when the game's time is slowed.
        m_fTimeSinceEnd += unscaled;
        if (expire != nullptr)
            PoseInstance(expire, m_fTimeSinceEnd / expireLength, o);
        if (m_fTimeSinceEnd > expireLength)
            RetireQuiet();
    }
    return true;
}
}  // namespace Game

// These fields carry no flags, unlike the prop's own: this is the authored data the prop's
// constructor reads.
void Game::LevelPropConfig::rt_Describe(rt::ClassBuilder<LevelPropConfig>& b)
{
    b.Field("m_iStartFrame", &LevelPropConfig::m_iStartFrame)
        .Field("m_iEndFrame", &LevelPropConfig::m_iEndFrame)
        .Field("m_bRespawn", &LevelPropConfig::m_bRespawn)
        .Field("m_bWideTrigger", &LevelPropConfig::m_bWideTrigger)
        .Field("m_bShallowTrigger", &LevelPropConfig::m_bShallowTrigger)
        .Field("m_bTriggerExtra", &LevelPropConfig::m_bTriggerExtra)
        .Field("m_fExtraX", &LevelPropConfig::m_fExtraX)
        .Field("m_fExtraY", &LevelPropConfig::m_fExtraY)
        .Field("m_fExtraZ", &LevelPropConfig::m_fExtraZ)
        .Field("m_bPlayerReaction", &LevelPropConfig::m_bPlayerReaction)
        .Field("m_sModelState", &LevelPropConfig::m_sModelState)
        .Field("m_sRigState", &LevelPropConfig::m_sRigState)
        .Field("m_iScoreValue", &LevelPropConfig::m_iScoreValue)
        .Field("m_bZoneFlag", &LevelPropConfig::m_bZoneFlag);
}

void Game::KQPickupInstance::rt_Describe(rt::ClassBuilder<KQPickupInstance>& b)
{
    // The cast picks the constructor without parameters, since Ctor is overloaded; without it the
    // name would be ambiguous.
    b.Ctor<static_cast<void (KQPickupInstance::*)()>(&KQPickupInstance::Ctor)>()
        .Flags(rt::kClassSerializable)
        .Field("m_iKind", &KQPickupInstance::m_iKind)
        .Field("m_hParent", &KQPickupInstance::m_hParent)
        .Field("m_hInstance", &KQPickupInstance::m_hInstance)
        .Field("m_hTrigger", &KQPickupInstance::m_hTrigger);
}

void Game::LevelProp::rt_Describe(rt::ClassBuilder<LevelProp>& b)
{
    // Each instance field is marked as not serialized: the prop is built from its placeholder and
    // config at run time, so its state isn't stored with the level. A new run-time field should
    // take the same flag.
    constexpr int kState = rt::kFieldNotSerialized;
    b.Ctor<static_cast<void (LevelProp::*)()>(&LevelProp::Ctor)>()
        .Field("m_iKind", &LevelProp::m_iKind, kState)
        .Field("m_bHeld", &LevelProp::m_bHeld, kState)
        .Field("m_fHoldTime", &LevelProp::m_fHoldTime, kState)
        .Field("m_bTargetFlagA", &LevelProp::m_bTargetFlagA, kState)
        .Field("m_bTargetFlagB", &LevelProp::m_bTargetFlagB, kState)
        .Field("m_bRecollectable", &LevelProp::m_bRecollectable, kState)
        .Field("m_bMoving", &LevelProp::m_bMoving, kState)
        .Field("m_bSuppressCollect", &LevelProp::m_bSuppressCollect, kState)
        .Field("m_fMoveTime", &LevelProp::m_fMoveTime, kState)
        .Field("m_vMoveVelocity", &LevelProp::m_vMoveVelocity, kState)
        .Field("m_fMoveDuration", &LevelProp::m_fMoveDuration, kState)
        .Field("m_bCollected", &LevelProp::m_bCollected, kState)
        .Field("m_fCollectTime", &LevelProp::m_fCollectTime, kState)
        .Field("m_bAttractOverride", &LevelProp::m_bAttractOverride, kState)
        .Field("m_fAttractBase", &LevelProp::m_fAttractBase, kState)
        .Field("m_bConverted", &LevelProp::m_bConverted, kState)
        .Field("m_hInstance", &LevelProp::m_hInstance, kState)
        .Field("m_hPlaceholder", &LevelProp::m_hPlaceholder, kState)
        .Field("m_bHasHeightOffset", &LevelProp::m_bHasHeightOffset, kState)
        .Field("m_fHeightOffset", &LevelProp::m_fHeightOffset, kState)
        .Field("m_hParentTransform", &LevelProp::m_hParentTransform, kState)
        .Field("m_hRunner", &LevelProp::m_hRunner, kState)
        .Field("HeldChanged", &LevelProp::HeldChanged, kState)
        .Field("Collected", &LevelProp::Collected, kState)
        .Field("m_fStartTime", &LevelProp::m_fStartTime, kState)
        .Field("m_fEndTime", &LevelProp::m_fEndTime, kState)
        .Field("m_bRespawn", &LevelProp::m_bRespawn, kState)
        .Field("m_fTimeSinceEnd", &LevelProp::m_fTimeSinceEnd, kState)
        .Field("m_bExpired", &LevelProp::m_bExpired, kState)
        .Field("m_bRetired", &LevelProp::m_bRetired, kState)
        .Field("m_bAttracting", &LevelProp::m_bAttracting, kState)
        .Field("m_fAttractTime", &LevelProp::m_fAttractTime, kState)
        .Field("m_fAttractDuration", &LevelProp::m_fAttractDuration, kState)
        .Field("m_hTriggerCollider", &LevelProp::m_hTriggerCollider, kState)
        .Field("m_hTriggerZone", &LevelProp::m_hTriggerZone, kState)
        .Field("m_hTriggerNode", &LevelProp::m_hTriggerNode, kState)
        .Field("m_bPlayerReaction", &LevelProp::m_bPlayerReaction, kState)
        .Field("m_iModelStateHash", &LevelProp::m_iModelStateHash, kState)
        .Field("m_iRigStateHash", &LevelProp::m_iRigStateHash, kState)
        .Field("m_iScoreValue", &LevelProp::m_iScoreValue, kState)
        .Field("m_hAnimator", &LevelProp::m_hAnimator, kState)
        .Field("m_hRenderer", &LevelProp::m_hRenderer, kState)
        .Field("m_hAnims", &LevelProp::m_hAnims, kState)
        .Field("m_bInstanceSupplied", &LevelProp::m_bInstanceSupplied, kState)
        .Field("m_bVisible", &LevelProp::m_bVisible, kState)
        .Field("m_bTaken", &LevelProp::m_bTaken, kState)
        .Field("m_fTakenAt", &LevelProp::m_fTakenAt, kState)
        .Field("m_iSoundId", &LevelProp::m_iSoundId, kState)
        .Field("m_iSoundId2", &LevelProp::m_iSoundId2, kState)
        .StaticField("s_hSceneUtil", &LevelProp::s_hSceneUtil, rt::kFieldPrivate)
        .StaticField("s_hAnimsKind1", &LevelProp::s_hAnimsKind1, rt::kFieldPrivate)
        .StaticField("s_hAnimsKind3", &LevelProp::s_hAnimsKind3, rt::kFieldPrivate)
        .StaticField("s_hAnimsKind5", &LevelProp::s_hAnimsKind5, rt::kFieldPrivate)
        .StaticField("s_bAnimsLookedUp", &LevelProp::s_bAnimsLookedUp, rt::kFieldPrivate)
        .Method<&LevelProp::OnTriggered>("OnTriggered")
        .Method<&LevelProp::Collect>("Collect")
        .Method<&LevelProp::Reset>("Reset");
}

ZERUZ_REGISTER(Game::LevelPropConfig)
ZERUZ_REGISTER(Game::KQPickupInstance)
ZERUZ_REGISTER(Game::LevelProp)
