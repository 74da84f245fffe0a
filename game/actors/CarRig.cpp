/*
 * CarModel prepares the car's visible parts, and CarRig runs its sounds, animator layers and drift
 * combo. Each has a Setup that fills parallel lists matched by index, which the later methods
 * walk. Update places the car on player 0's body and mixes the sounds; UpdateDrift scores the
 * drift and plays turn, edge and drift-end poses on car and rider. The rig does not tint the model
 * itself: its caller passes the drift intensity on to CarModel::UpdateEffects. ResetSounds sets
 * the volume scale to 1, so a fade has to be set after it.
 */
#include "game/actors/CarRig.h"

#include <cmath>
#include <string>

#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/GameUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ReactionTable.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Sources = Ref<List<Ref<Z::AudioSource>>>;

namespace
{
// The lists built in Setup can outlive the engine objects in them, so their items are tested with
// this and not just against null.
bool CarAlive(Ref<Z::Object> o)
{
    return o != nullptr && o->m_CachedPtr != nullptr;
}

Ref<Z::GameObject> CarChild(Ref<Z::GameObject> root, const char* name)
{
    return root != nullptr ? SceneUtil::FindChildByName(root, rt::NewString(name), true) : nullptr;
}

Ref<Z::Transform> CarChildTransform(Ref<Z::GameObject> root, const char* name)
{
    Ref<Z::GameObject> go = CarChild(root, name);
    return go != nullptr ? go->get_transform() : nullptr;
}

// Every source on the named child and below it, in hierarchy order.
Sources CarSourcesUnder(Ref<Z::GameObject> root, const char* name)
{
    // The list is returned empty, not null, when the child is missing, so the loops over it need
    // no null test.
    Sources list = rt::New<List<Ref<Z::AudioSource>>>();
    if (Ref<Z::GameObject> go = CarChild(root, name))
    {
        Ref<rt::Array<Ref<Z::AudioSource>>> found = go->GetComponentsInChildren<Z::AudioSource>(true);
        for (int32_t i = 0; found != nullptr && i < found->get_Length(); ++i)
            list->Add(found->data()[i]);
    }
    return list;
}

int32_t CarStateHash(const char* name)
{
    return Z::Animator::StringToHash(rt::NewString(name));
}

// The duration is in seconds. A null or dead animator is skipped here, so callers pass the rider's
// animator on without testing it.
void CarCrossFade(Ref<Z::Animator> animator, int32_t hash, float duration, int32_t layer)
{
    if (CarAlive(animator))
        animator->CrossFadeInFixedTime(hash, duration, layer);
}

Ref<Z::Animator> CarPlayerAnimator(Ref<Character> p)
{
    Ref<CharacterModel> model = p != nullptr ? p->GetModel() : nullptr;
    return model != nullptr ? model->m_hAnimator : nullptr;
}

// A score event shown where the object is on screen; nothing when it is
// off screen or the level has no camera.
void CarScoreEventAtObject(Ref<GameSessionState> session, int32_t kind, Ref<Z::Transform> at, int32_t value)
{
    Ref<LevelRunner> runner = session->m_hRunner;
    Ref<GameCamera> camera = runner != nullptr ? runner->GetGameCamera() : nullptr;
    Ref<Z::Camera> cam = camera != nullptr ? camera->GetCamera() : nullptr;
    if (!CarAlive(cam) || !CarAlive(at))
        return;
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const Z::Vector3 vp = cam->WorldToViewportPoint(at->get_position());
    Z::Vector2 hud;
    // hud is read only after ViewportToHud has returned true, since that call is what fills it in;
    // without screen metrics no event is raised.
    if (metrics != nullptr &&
        GameFlowController::ViewportToHud(vp, cam->get_farClipPlane(), static_cast<float>(metrics->GetViewWidth()), static_cast<float>(metrics->GetViewHeight()), &hud))
        session->RaiseScoreEventAt(kind, value, hud.x, hud.y, 0.0f);
}

void CarSpatialise(Ref<Z::AudioSource> s, float blend, Ref<Z::AnimationCurve> curve, float range)
{
    if (!CarAlive(s))
        return;
    s->set_spatialBlend(blend);
    // Without a curve only the blend changes, and the source keeps the rolloff and distance it was
    // authored with.
    if (curve == nullptr)
        return;
    // The custom curve takes effect only in Custom mode, so mode and curve are set together.
    s->set_rolloffMode(Z::AudioRolloffMode::Custom);
    s->set_maxDistance(range);
    s->SetCustomCurve(Z::AudioSourceCurveType::CustomRolloff, curve);
}

void CarPreload(Ref<Z::AudioSource> s)
{
    if (!CarAlive(s))
        return;
    // Loading the clip during setup keeps the first Play from having to wait for its data.
    if (Ref<Z::AudioClip> clip = s->get_clip())
        clip->LoadAudioData();
}
}  // namespace

void CarModel::Ctor()
{
    m_hSpinParts = rt::New<List<Ref<Z::Transform>>>();
    m_hRenderers = rt::New<List<Ref<Z::Renderer>>>();
    m_hBlocks = rt::New<List<Ref<RendererPropertyBlock>>>();
    m_hBaseColors = rt::New<List<Z::Color>>();
    m_hWheels = rt::New<List<Ref<Z::Transform>>>();
    m_hWheelRotations = rt::New<List<Z::Quaternion>>();
    // Stands in until Setup reads the real light, and stays if there is none.
    m_fLightIntensity = 1.0f;
}

// Builds two groups of parallel lists: renderers, blocks and base colors share one index, wheels
// and their rest rotations another. It records the present wheel rotations and light intensity as
// the rest state, so it has to run before UpdateWheels has turned a wheel or Hide has set the
// light to 0.
void CarModel::Setup()
{
    m_hRenderers = rt::New<List<Ref<Z::Renderer>>>();
    m_hBlocks = rt::New<List<Ref<RendererPropertyBlock>>>();
    m_hBaseColors = rt::New<List<Z::Color>>();
    Ref<System::String> colorName = rt::NewString(kColorProperty);
    Ref<rt::Array<Ref<Z::Renderer>>> found = GetComponentsInChildren<Z::Renderer>(true);
    for (int32_t i = 0; found != nullptr && i < found->get_Length(); ++i)
    {
        Ref<Z::Renderer> r = found->data()[i];
        m_hRenderers->Add(r);
        m_hBlocks->Add(rt::New<RendererPropertyBlock>(r));
        Ref<Z::Material> material = r->get_sharedMaterial();
        // A renderer whose material is missing or lacks the color property still gets an entry, in
        // white, which keeps the three lists the same length.
        m_hBaseColors->Add(CarAlive(material) && material->HasProperty(colorName) ? material->GetColor(colorName) : Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    // The wheels: every descendant named with the prefix, inactive ones
    // too, but the spinning parts, which follow the rider's roll instead.
    m_hWheels = rt::New<List<Ref<Z::Transform>>>();
    m_hWheelRotations = rt::New<List<Z::Quaternion>>();
    const std::string prefix = kWheelPrefix;
    Ref<rt::Array<Ref<Z::Transform>>> parts = GetComponentsInChildren<Z::Transform>(true);
    for (int32_t i = 0; parts != nullptr && i < parts->get_Length(); ++i)
    {
        Ref<Z::Transform> t = parts->data()[i];
        // The search returns the car's own transform as well; rolling that one would turn the
        // whole car.
        if (t.Get() == get_transform().Get() || PoolDetail::IndexOf(m_hSpinParts.Get(), t) >= 0)
            continue;
        Ref<System::String> name = t->get_gameObject()->get_name();
        // rfind limited to position 0 can match only at the start, so this tests for a prefix and
        // not for the text anywhere in the name.
        if (name == nullptr || rt::ToUtf8(name.Get()).rfind(prefix, 0) != 0)
            continue;
        m_hWheels->Add(t);
        m_hWheelRotations->Add(t->get_localRotation());
    }
    m_fWheelAngle = 0.0f;
    m_fGlow = 0.0f;
    // Hide sets the light to 0 and ResetAnimator brings back this value.
    if (CarAlive(m_hLight))
        m_fLightIntensity = m_hLight->get_intensity();
}

// Pushes the blocks whether or not they have changed; the check for an unchanged glow is in
// UpdateEffects.
void CarModel::ApplyPropertyBlocks()
{
    for (int32_t i = 0; i < m_hBlocks->get_Count(); ++i)
        if (Ref<RendererPropertyBlock> block = m_hBlocks->get_Item(i))
            block->Apply();
}

// The counterpart of Hide: it clears the hidden flag, so that Hide works again, and shows the
// renderers and the light. Every living renderer in the list is enabled, including one that was
// disabled when Setup found it.
void CarModel::ResetAnimator()
{
    m_bHidden = false;
    for (int32_t i = 0; i < m_hRenderers->get_Count(); ++i)
        if (CarAlive(m_hRenderers->get_Item(i)))
            m_hRenderers->get_Item(i)->set_enabled(true);
    if (CarAlive(m_hLight))
        m_hLight->set_intensity(m_fLightIntensity);
    // A restart starts without the last run's drift glow.
    UpdateEffects(nullptr, 0.0f);
    if (CarAlive(m_hAnimator))
    {
        for (const char* name : {kBlendParam, kTurnParam, kLeanParam})
            m_hAnimator->SetFloat(rt::NewString(name), 0.0f);
        m_hAnimator->SetBool(rt::NewString(kGroundedParam), false);
        // A zero-length update makes the animator evaluate the cleared parameters now, without
        // moving time on.
        m_hAnimator->Update(0.0f);
    }
}

void CarModel::UpdateWheels(Ref<Character> character, float dt)
{
    Ref<Player> player = rt::Cast<Player>(character);
    if (player == nullptr || m_hWheels->get_Count() == 0)
        return;
    // A wheel of unit height scaled by its own y: the angle it rolls
    // through is the distance over its radius.
    Ref<Z::Transform> first = m_hWheels->get_Item(0);
    // The first wheel's radius serves for all wheels, so they turn by the same angle.
    const float radius = CarAlive(first) ? 0.5f * std::fabs(first->get_localScale().y) : 0.0f;
    // Written as a negated comparison so that a NaN radius is turned away along with zero, before
    // the division.
    if (!(radius > 0.0f))
        return;
    // Distance over radius is an angle in radians, turned into degrees. With a y scale of 0.8 the
    // radius is 0.4; a speed of 12 over 1/60 s covers 0.2, which is 0.5 rad or about 28.6 degrees.
    m_fWheelAngle = std::fmod(m_fWheelAngle + player->GetSpeed() * dt / radius * Z::kRad2Deg, 360.0f);
    // fmod keeps the sign of its first operand, so rolling backwards can give -30, which becomes
    // 330.
    if (m_fWheelAngle < 0.0f)
        m_fWheelAngle += 360.0f;
    const Z::Quaternion roll = Z::Quaternion::Euler(m_fWheelAngle, 0.0f, 0.0f);
    // The total angle is applied to the stored rest rotation and not to the current one, so
    // rounding does not pile up and a wheel keeps its authored tilt.
    for (int32_t i = 0; i < m_hWheels->get_Count(); ++i)
        if (Ref<Z::Transform> wheel = m_hWheels->get_Item(i); CarAlive(wheel))
            wheel->set_localRotation(m_hWheelRotations->get_Item(i) * roll);
}

// Blends each renderer from its base color towards the level's drift color. With a base channel of
// 0.2, a target of 1 and a glow of 0.5 the result is 0.6. The level color is read only when the
// glow changes. A null level is accepted and gives white as the target, which has no effect at
// glow 0, the way ResetAnimator calls it.
void CarModel::UpdateEffects(Ref<Z::Component> level, float intensity)
{
    // Clamping first lets intensities outside 0 to 1 compare equal to the limit already shown.
    const float glow = Z::Mathf::Clamp01(intensity);
    // Unchanged blocks are not pushed again.
    if (glow == m_fGlow)
        return;
    m_fGlow = glow;
    Ref<LevelRunner> runner = rt::Cast<LevelRunner>(level);
    const Z::Color target = CarAlive(runner) ? runner->GetLevelColor(kDriftColorSlot) : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    Ref<System::String> colorName = rt::NewString(kColorProperty);
    for (int32_t i = 0; i < m_hBlocks->get_Count(); ++i)
        if (Ref<RendererPropertyBlock> block = m_hBlocks->get_Item(i))
            block->SetColor(colorName, Z::Color::Lerp(m_hBaseColors->get_Item(i), target, glow));
    ApplyPropertyBlocks();
}

void CarModel::Hide()
{
    // Repeated calls do nothing until ResetAnimator clears the flag.
    if (m_bHidden)
        return;
    m_bHidden = true;
    for (int32_t i = 0; i < m_hRenderers->get_Count(); ++i)
        if (CarAlive(m_hRenderers->get_Item(i)))
            m_hRenderers->get_Item(i)->set_enabled(false);
    // The light is dimmed and not disabled, so restoring its intensity is enough to bring it back.
    if (CarAlive(m_hLight))
        m_hLight->set_intensity(0.0f);
}

// The numbering follows the limb loop in CarDriveActor::OnScriptCommand; any value other than 0, 1
// or 2 gives the right foot.
Ref<Z::Transform> CarModel::GetControl(int32_t limb)
{
    switch (limb)
    {
        case 0: return m_hLeftHand;
        case 1: return m_hRightHand;
        case 2: return m_hLeftFoot;
        default: return m_hRightFoot;
    }
}

void CarRig::Ctor()
{
    // -1 means that no earlier one-shot is fading out.
    m_iPrevIdle = -1;
    m_iCurIdle = 0;
    m_fVolumeScale = 1.0f;
    m_hEngineLayers = rt::New<List<Ref<Z::AudioSource>>>();
    m_hIdlePool = rt::New<List<Ref<Z::AudioSource>>>();
    m_hStateSources = rt::New<List<Ref<Z::AudioSource>>>();
    m_hStateEntries = rt::New<List<Ref<CarRigStateSound>>>();
    m_hStateIndex = rt::New<Dictionary<int32_t, int32_t>>();
    m_aComboSounds = rt::NewArray<int32_t>(kComboSounds);
}

// Looks up the optional parts of the car by name. What is not found stays null or an empty list,
// and the mixing code skips it. With a null root nothing is set, so the empty lists from Ctor
// remain.
void CarRig::Setup(Ref<Z::GameObject> carRoot)
{
    if (carRoot == nullptr)
        return;
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    Ref<SceneUtil> util = factory != nullptr ? factory->GetSceneUtil() : nullptr;
    if (util != nullptr)
        m_hRoot = util->WrapGameObject(carRoot);
    else
    {
        // Before the scene utilities exist the root is wrapped as it is.
        m_hRoot = rt::New<SceneNode>();
        m_hRoot->m_hGameObject = carRoot;
        m_hRoot->m_hTransform = carRoot->get_transform();
    }
    Ref<CarModel> model = carRoot->GetComponent<CarModel>();
    // The animator assigned on the model comes first; one on the car's root is only the fallback.
    m_hAnimated = model != nullptr && CarAlive(model->m_hAnimator) ? model->m_hAnimator : carRoot->GetComponent<Z::Animator>();
    m_hLeftAnchor = CarChildTransform(carRoot, kLeftAnchor);
    m_hRightAnchor = CarChildTransform(carRoot, kRightAnchor);
    Ref<Z::GameObject> sound = CarChild(carRoot, kSoundObject);
    if (sound != nullptr)
    {
        if (Ref<Z::GameObject> go = CarChild(sound, kSpeedSource))
            m_hSpeedSource = go->GetComponent<Z::AudioSource>();
        if (Ref<Z::GameObject> go = CarChild(sound, kRevSource))
            m_hRevSource = go->GetComponent<Z::AudioSource>();
        m_hEngineLayers = CarSourcesUnder(sound, kEngineLayers);
        m_hIdlePool = CarSourcesUnder(sound, kIdlePool);
        if (Ref<Z::Transform> states = CarChildTransform(sound, kStateSounds))
        {
            for (int32_t i = 0; i < states->get_childCount(); ++i)
            {
                Ref<Z::Transform> child = states->GetChild(i);
                Ref<Z::AudioSource> s = child->GetComponent<Z::AudioSource>();
                // A child without a source is left out of both lists, because m_hStateEntries and
                // m_hStateSources have to stay matched by index.
                if (s == nullptr)
                    continue;
                // The count is taken before the entry is added, so it is the index the new entry
                // will get. If two children share a name, the later one replaces the earlier in
                // the lookup.
                m_hStateIndex->set_Item(Z::Animator::StringToHash(child->get_gameObject()->get_name().Get()), m_hStateEntries->get_Count());
                m_hStateEntries->Add(rt::New<CarRigStateSound>());
                m_hStateSources->Add(s);
            }
        }
        if (Ref<SpatialSoundSettings> settings = sound->GetComponent<SpatialSoundSettings>())
        {
            Ref<Z::AnimationCurve> curve;
            float range = 0.0f;
            // The time of the last key gives the maximum distance: a curve ending at 40 yields a
            // range of 40. With no keys the curve stays null and CarSpatialise sets the blend
            // alone.
            if (settings->m_hRolloff != nullptr && settings->m_hRolloff->get_length() > 0)
            {
                range = settings->m_hRolloff->GetKey(settings->m_hRolloff->get_length() - 1).m_Time;
                // One new curve is built from the keys and shared by all the sources below.
                curve = rt::New<Z::AnimationCurve>(settings->m_hRolloff->get_keys());
            }
            const float blend = settings->m_fSpatialBlend;
            CarSpatialise(m_hSpeedSource, blend, curve, range);
            CarSpatialise(m_hRevSource, blend, curve, range);
            for (Sources list : {m_hEngineLayers, m_hIdlePool, m_hStateSources})
                for (int32_t i = 0; i < list->get_Count(); ++i)
                    CarSpatialise(list->get_Item(i), blend, curve, range);
        }
    }
    CarPreload(m_hRevSource);
    for (Sources list : {m_hEngineLayers, m_hIdlePool, m_hStateSources})
        for (int32_t i = 0; i < list->get_Count(); ++i)
            CarPreload(list->get_Item(i));
    Ref<GameAudioManager> audio = Services::GetAudio();
    // The names are numbered from 1 while the array starts at 0, so element 0 holds the sound of
    // the first combo step. Without an audio manager the ids are 0.
    for (int32_t i = 0; i < kComboSounds; ++i)
        m_aComboSounds->data()[i] = audio != nullptr ? audio->GetSoundId(rt::NewString((std::string(kComboPrefix) + std::to_string(i + 1)).c_str())) : 0;
}

// Clears drift, pose and sound state. It leaves the volume scale at 1 through ResetSounds, so
// CarDriveActor::Restart sets the fade afterwards.
void CarRig::Reset()
{
    ResetSounds();
    m_iDriftCount = 0;
    m_bDrifting = false;
    // The zero timer lasts only until an UpdateDrift call without a drift, which raises it to the
    // first step time.
    m_fDriftTimer = m_fComboHold = m_fDriftFlash = m_fDriftIntensity = 0.0f;
    m_iEdgeState = m_iSteerState = m_iDriftSide = 0;
    m_bDriftEndPending = false;
    m_bPoseLayerOn = false;
    m_fPoseLayerWeight = 0.0f;
    if (CarAlive(m_hAnimated))
    {
        // On the car, layer 2 carries turns, edge poses and drift ends, and layer 3 the zone
        // states; both go back to the empty state.
        const int32_t empty = CarStateHash(Player::kEmptyStateName);
        m_hAnimated->Play(empty, 2, 0.0f);
        m_hAnimated->Play(empty, 3, 0.0f);
        m_hAnimated->SetLayerWeight(3, 0.0f);
    }
}

void CarRig::ResetSounds()
{
    // The previous one-shot is dropped but m_iCurIdle is kept, so mixing resumes from the same
    // one, fading in as the elapsed time starts from 0.
    m_iPrevIdle = -1;
    m_fContact = m_fSkid = m_fSpeedLevel = m_fIdleLevel = m_fRevLevel = m_fHighLevel = 0.0f;
    m_fVolumeScale = 1.0f;
    m_fIdleElapsed = 0.0f;
    // A volume of 0 also stops the source, see SetSourceVolume.
    SetSourceVolume(m_hRevSource, 0.0f);
    for (Sources list : {m_hEngineLayers, m_hIdlePool, m_hStateSources})
        for (int32_t i = 0; i < list->get_Count(); ++i)
            SetSourceVolume(list->get_Item(i), 0.0f);
    for (int32_t i = 0; i < m_hStateEntries->get_Count(); ++i)
    {
        m_hStateEntries->get_Item(i)->m_bActive = false;
        m_hStateEntries->get_Item(i)->m_fVolume = 0.0f;
    }
}

// Ties playback to volume: above 0.01 the source runs, at or below it the source stops, so
// inaudible loops take no voice. Play is called only on a stopped source, since calling it each
// tick would start the clip over.
void CarRig::SetSourceVolume(Ref<Z::AudioSource> source, float v)
{
    if (!CarAlive(source))
        return;
    if (v > 0.01f)
    {
        if (!source->get_isPlaying())
            source->Play();
    }
    else if (source->get_isPlaying())
        source->Stop();
    GameUtil::SetAudioVolume(source, Z::Mathf::Clamp01(v));
}

// Turning a state on fades the car's layer 3 to it and raises its sound; turning it off lowers the
// sound only. The layer's weight comes from the pose flag in UpdateDrift, so the state shows as
// far as that weight allows. A hash without a sound entry still gets the animation.
void CarRig::SetStateSound(int32_t stateHash, bool on)
{
    if (on)
        CarCrossFade(m_hAnimated, stateHash, 0.1f, 3);
    int32_t index = 0;
    if (m_hStateIndex->TryGetValue(stateHash, &index))
        m_hStateEntries->get_Item(index)->m_bActive = on;
}

void CarRig::Update(float dt)
{
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Character> p = session != nullptr ? session->GetPlayerByIndex(0) : nullptr;
    if (p == nullptr)
        return;
    if (m_hRoot != nullptr && CarAlive(m_hRoot->m_hTransform))
    {
        // The root takes the body's position and rotation outright, so anything else that moves
        // the car is overwritten here.
        Ref<Z::Transform> body = p->GetBodyTransform();
        m_hRoot->m_hTransform->SetPositionAndRotation(body->get_position(), body->get_rotation());
    }
    const Z::Vector2 v = p->GetVelocity2D();
    // Velocity times dt is the distance covered in this tick, which is what the thresholds in
    // UpdateEngineSounds are measured in. It runs before the rumble because it updates
    // m_fIdleLevel, tested below.
    UpdateEngineSounds(dt, v.x * dt, v.y * dt);
    Ref<Player> player = rt::Cast<Player>(p);
    float r = 0.0f;
    // The noise varies the rumble between about 0.08 and 0.16, and the speed ratio can raise it
    // further: at a ratio of 1 it is doubled.
    if (session->IsCharacterOnScreen(0) && !p->IsScriptedStateActive() && m_fIdleLevel * m_fVolumeScale > 0.02f)
        r = Z::Mathf::PerlinNoise(Z::Time::get_time() * 8.0f, 0.0f) * 0.08f + 0.08f;
    const float ratio = player != nullptr ? std::fabs(player->GetSpeedRatio()) : 0.0f;
    const float scale = player != nullptr ? player->GetRumbleScale() : 1.0f;
    // The levels are also written when r is 0, which ends a rumble started in an earlier tick.
    if (Ref<ReactionTable> reactions = Services::GetReactions())
        reactions->SetRumbleLevels(0.0f, r * (ratio + 1.0f) * scale, 0.0f, 0.0f);
}

void CarRig::UpdateEngineSounds(float dt, float dx, float dy)
{
    Ref<Character> p = Services::GetSession(false)->GetPlayerByIndex(0);
    if (p == nullptr)
        return;
    // Levels move by 8 per second, so a full fade takes an eighth of a second.
    const float k = 8.0f * dt;
    // An invisible player mutes every volume multiplied by g at once, while the levels behind them
    // go on changing.
    const float g = p->IsVisible() ? 1.0f : 0.0f;
    // Driving fades the rev sound in and the idle sound out; otherwise it is the reverse. The
    // speed level is measured only in the second branch and holds its last value during the first.
    if (p->GetDriveFlag() && p->GetDriveAmount() > 0.1f)
    {
        m_fIdleLevel -= k;
        m_fRevLevel += k;
        if (p->IsInContact())
        {
            m_fContact += k;
            const Z::Vector2 c = p->GetContactVector();
            m_fSkid = Z::Mathf::Clamp01(std::fmax(std::fabs(dx), std::fabs(dy)) / 0.12f) * Z::Mathf::Clamp01(std::fmax(std::fabs(c.x), std::fabs(c.y)));
        }
        else
        {
            m_fContact -= k;
            m_fSkid -= 20.0f * dt;
        }
    }
    else
    {
        m_fIdleLevel += k;
        m_fRevLevel -= k;
        // A sideways step of 0.4 in one tick gives the full level. At 12 units per second and 60
        // ticks the step is 0.2, which gives 0.5.
        m_fSpeedLevel = Z::Mathf::Clamp01(std::fabs(dx / 0.4f));
    }
    // The ramps above can overshoot, so the levels are brought back into 0 to 1 before they are
    // used as volumes.
    for (float* level : {&m_fContact, &m_fSkid, &m_fSpeedLevel, &m_fIdleLevel, &m_fRevLevel})
        *level = Z::Mathf::Clamp01(*level);

    // The idle one-shots, one after another in random order.
    m_fIdleElapsed += dt;
    const int32_t pool = m_hIdlePool->get_Count();
    // An empty pool or an index outside it gives null, which counts as ended below.
    Ref<Z::AudioSource> current = m_iCurIdle >= 0 && m_iCurIdle < pool ? m_hIdlePool->get_Item(m_iCurIdle) : nullptr;
    bool ended = !CarAlive(current);
    if (!ended)
    {
        Ref<Z::AudioClip> clip = current->get_clip();
        // A clip counts as ended a quarter second early, so that its tail overlaps the next one
        // during the cross-fade: a 2 s clip ends once past 1.75 s.
        ended = clip == nullptr || current->get_time() > clip->get_length() - 0.25f;
    }
    if (ended && pool > 0)
    {
        // With a single one-shot it follows itself.
        int32_t next = 0;
        // The upper bound is exclusive, so the draw stays within the pool. Drawing again on a
        // repeat needs at least two entries; with one the loop would never end.
        if (pool > 1)
            do
                next = Z::Random::Range(0, pool);
            while (next == m_iCurIdle);
        // When the same one-shot follows itself there is nothing to fade out, and -1 keeps the
        // code below from stopping the source that has just started.
        m_iPrevIdle = m_iCurIdle != next ? m_iCurIdle : -1;
        m_iCurIdle = next;
        m_fIdleElapsed = 0.0f;
        current = m_hIdlePool->get_Item(m_iCurIdle);
        if (CarAlive(current))
            current->Play();
    }

    // Engine layers: the speed layer and the high layer.
    for (int32_t i = 0; i < m_hEngineLayers->get_Count(); ++i)
    {
        Ref<Z::AudioSource> s = m_hEngineLayers->get_Item(i);
        if (!CarAlive(s))
            continue;
        // The first two layers keep playing even when silent, so a rise in volume is heard without
        // a restart.
        if (i < 2)
        {
            if (!s->get_isPlaying())
                s->Play();
        }
        else if (s->get_isPlaying())
            s->Stop();
    }
    // The high layer covers the top fifth of the speed level: 0.9 gives 0.5, and 0.8 or less gives
    // 0.
    m_fHighLevel = Z::Mathf::Clamp01((m_fSpeedLevel - 0.8f) / 0.2f);
    if (m_hEngineLayers->get_Count() > 0 && CarAlive(m_hEngineLayers->get_Item(0)))
    {
        Ref<Z::AudioSource> s = m_hEngineLayers->get_Item(0);
        // The base layer reaches full volume at a speed level of 0.1.
        GameUtil::SetAudioVolume(s, g * Z::Mathf::Clamp01(m_fSpeedLevel / 0.1f));
        s->set_pitch(1.0f);
    }
    if (m_hEngineLayers->get_Count() > 1 && CarAlive(m_hEngineLayers->get_Item(1)))
    {
        Ref<Z::AudioSource> s = m_hEngineLayers->get_Item(1);
        const bool high = m_fHighLevel > 0.2f;
        // Eases from the source's own volume towards the target, slowly up and four times faster
        // down. The 0.2 threshold is passed once the speed level exceeds 0.84.
        GameUtil::SetAudioVolume(s, Z::Mathf::Lerp(s->get_volume(), high ? m_fHighLevel : 0.0f, (high ? 2.0f : 8.0f) * dt) * g);
    }

    Ref<Player> player = rt::Cast<Player>(p);
    Ref<ActorTunables> t = Services::GetTunables() != nullptr ? Services::GetTunables()->GetActorTunables() : nullptr;
    const float ratio = player != nullptr ? std::fabs(player->GetSpeedRatio()) : 0.0f;
    // Without tunables or a curve the volume is 0, which stops the source.
    SetSourceVolume(m_hSpeedSource, t != nullptr && t->m_hSportCarSpeedSoundCurve != nullptr ? t->m_hSportCarSpeedSoundCurve->Evaluate(ratio) : 0.0f);
    SetSourceVolume(m_hRevSource, g * m_fRevLevel * m_fVolumeScale);

    // The idle cross-fade: the previous one-shot fades out over a quarter
    // second while the current one fades in.
    if (m_iPrevIdle >= 0 && m_iPrevIdle < pool)
    {
        Ref<Z::AudioSource> prev = m_hIdlePool->get_Item(m_iPrevIdle);
        // The two factors add up to 1 during the cross-fade: after 0.1 s the previous one-shot is
        // at 0.6 and the current one at 0.4. After a quarter second the previous source is stopped
        // and forgotten.
        if (m_fIdleElapsed < 0.25f)
        {
            if (CarAlive(prev))
                GameUtil::SetAudioVolume(prev, g * m_fVolumeScale * m_fIdleLevel * (1.0f - Z::Mathf::Clamp01(m_fIdleElapsed * 4.0f)));
        }
        else
        {
            if (CarAlive(prev))
                prev->Stop();
            m_iPrevIdle = -1;
        }
    }
    if (CarAlive(current))
    {
        // Starts the one-shot again if something stopped it, as ResetSounds does.
        if (!current->get_isPlaying())
            current->Play();
        GameUtil::SetAudioVolume(current, g * m_fIdleLevel * Z::Mathf::Clamp01(m_fIdleElapsed * 4.0f) * m_fVolumeScale);
        // The pitch drops with the speed level, down to 0.93 at full level.
        current->set_pitch(1.0f - 0.07f * m_fSpeedLevel);
    }

    for (int32_t i = 0; i < m_hStateEntries->get_Count(); ++i)
    {
        Ref<CarRigStateSound> e = m_hStateEntries->get_Item(i);
        // SetStateSound only flips the flag; the volume follows here over an eighth of a second,
        // and the source stops once it is near silence.
        e->m_fVolume = Z::Mathf::Clamp01(e->m_fVolume + (e->m_bActive ? k : -k));
        SetSourceVolume(m_hStateSources->get_Item(i), e->m_fVolume);
    }
}

// Counts drift steps into a combo, then drives camera, poses and layer weight from the same
// readings. The step timer and layer weight use the caller's dt; combo hold, flash and intensity
// use unscaled time, so a change of time scale does not stretch them.
void CarRig::UpdateDrift(float dt)
{
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Player> p = rt::Cast<Player>(session->GetPlayerByIndex(0));
    Ref<ActorTunables> t = Services::GetTunables() != nullptr ? Services::GetTunables()->GetActorTunables() : nullptr;
    if (p == nullptr || t == nullptr)
        return;
    const float udt = GameSessionState::GetUnscaledDeltaTime();
    const float w = p->GetLateralVelocity();
    const float v = p->GetSteerVector().x;
    const float z = p->GetSlideVector().x;
    const float s = std::fabs(p->GetSpeedRatio());
    // Step times: the first step's, falling to the tenth's.
    const float firstStep = t->m_fSportCarScoreFreqMaxTime, lastStep = t->m_fSportCarScoreFreqMinTime;
    // Besides the minimum speeds, sideways motion and steering must not oppose each other: w = -2
    // with v = -0.5 is a drift, w = -2 with v = 0.5 is not.
    const bool drifting = s >= 0.1f && std::fabs(w) >= 1.0f && std::fabs(z) >= 0.2f && std::fabs(v) >= 0.2f && !((w < 0.0f && v > 0.0f) || (w > 0.0f && v < 0.0f));
    if (drifting)
    {
        m_fDriftTimer += dt;
        // The wait shrinks as the combo grows. With 1.0 s for the first step and 0.1 s for the
        // last, a count of 3 needs 0.7 s; from a count of 9 on it stays at the last step's time.
        const float need = Z::Mathf::Lerp(firstStep, lastStep, static_cast<float>(m_iDriftCount) / 9.0f);
        if (need <= m_fDriftTimer)
        {
            // Runs on the first scored step of a drift only, so the hold time is renewed once per
            // drift and not at each step.
            if (!m_bDrifting)
            {
                m_bDrifting = true;
                m_fComboHold = t->m_fSportCarScoreResetDelay;
                m_bDriftEndPending = true;
                m_iDriftSide = w < 0.0f ? 1 : -1;
            }
            ++m_iDriftCount;
            m_fDriftTimer = 0.0f;
            m_fDriftFlash = 1.0f;
            // The event appears at the left anchor when the sideways velocity is negative, and
            // carries the new combo count as its value.
            CarScoreEventAtObject(session, kComboScoreKind, w < 0.0f ? m_hLeftAnchor : m_hRightAnchor, m_iDriftCount);
            Ref<ObjectFactory> factory = Services::GetObjectFactory();
            // Steps beyond the number of sounds repeat the last one.
            if (Ref<SoundChannelManager> channels = factory != nullptr ? factory->GetSoundChannels() : nullptr)
                channels->PlaySound(m_aComboSounds->data()[std::min(m_iDriftCount - 1, kComboSounds - 1)], false, nullptr, false, 0.0f, 0.0f);
        }
    }
    else
    {
        m_bDrifting = false;
        // The timer is filled in advance, so the next drift scores its first step at once instead
        // of after a full wait.
        m_fDriftTimer = firstStep;
        // The count survives a break for as long as the hold lasts, so a drift resumed in time
        // continues the combo.
        m_fComboHold -= udt;
        if (m_fComboHold < 0.0f)
            m_iDriftCount = 0;
        // The flash fades over half a second after the drift; during a drift it is not reduced.
        m_fDriftFlash = Z::Mathf::Clamp01(m_fDriftFlash - 2.0f * udt);
    }
    // The intensity follows the flash with easing: at 1/60 s it closes about 13 percent of the gap
    // per tick.
    m_fDriftIntensity = Z::Mathf::Lerp(m_fDriftIntensity, m_fDriftFlash, 8.0f * udt);

    Ref<GameCamera> camera = session->m_hRunner != nullptr ? session->m_hRunner->GetGameCamera() : nullptr;
    if (camera != nullptr)
    {
        camera->SetSpeedFactor(s * t->m_fSportCarCameraSpeed);
        camera->SetDriftFactorA(m_fDriftIntensity * t->m_fSportCarDriftShakeMultiplier);
        camera->SetDriftFactorB(m_fDriftIntensity * t->m_fSportCarDriftAdditiveFOV);
    }

    Ref<Z::Animator> rider = CarPlayerAnimator(p);
    const int32_t empty = CarStateHash(Player::kEmptyStateName);
    const int32_t steer = w > 4.0f ? -1 : (w < -4.0f ? 1 : 0);
    // Cross-fades start only when the state changes; starting them each tick would keep resetting
    // the pose.
    if (steer != m_iSteerState)
    {
        m_iSteerState = steer;
        if (steer != 0)
        {
            const int32_t hash = CarStateHash(steer < 0 ? kTurnRightState : kTurnLeftState);
            // The same state goes to the car's layer 2 and the rider's layer 3, as the rider's
            // layer 2 is taken by the seated state.
            CarCrossFade(m_hAnimated, hash, 0.3f, 2);
            CarCrossFade(rider, hash, 0.3f, 3);
        }
        else
        {
            CarCrossFade(m_hAnimated, empty, 0.1f, 2);
            CarCrossFade(rider, empty, 0.1f, 3);
        }
    }

    const float d = p->GetLateralOffset(false);
    const Z::Vector4 bounds = p->GetLateralBounds();
    // bounds.x is the lower limit and bounds.y the upper. With limits of -10 and 10 an offset of
    // 8.5 leaves 1.5, under 2, and gives 1. The lower side is tested first and wins if both are
    // near.
    const int32_t edge = d - bounds.x < 2.0f ? -1 : (bounds.y - d < 2.0f ? 1 : 0);
    if (edge != m_iEdgeState)
    {
        m_iEdgeState = edge;
        // Leaving an edge starts no fade of its own. Entering one comes after the turn handling on
        // the same layers, so it takes over if both change in one tick.
        if (edge != 0)
        {
            const int32_t hash = CarStateHash(edge < 0 ? kLeftEdgeState : kRightEdgeState);
            CarCrossFade(m_hAnimated, hash, 0.1f, 2);
            CarCrossFade(rider, hash, 0.1f, 3);
        }
    }

    // Set by the first scored step of a drift and cleared here, so the closing pose plays once,
    // when the car has slowed and the slide has settled. It uses the side stored at the start,
    // because the sideways velocity may have changed by now.
    if (m_bDriftEndPending && s < 0.5f && std::fabs(z) < 0.2f)
    {
        m_bDriftEndPending = false;
        const int32_t hash = CarStateHash(m_iDriftSide < 0 ? kDriftEndLeftState : kDriftEndRightState);
        CarCrossFade(m_hAnimated, hash, 0.1f, 2);
        CarCrossFade(rider, hash, 0.1f, 3);
    }

    const bool pose = p->GetPoseFlag();
    // The fall of the flag is found by comparing it with the last tick's value, so this test has
    // to come before that value is replaced.
    if (m_bPoseLayerOn && !pose)
        CarCrossFade(m_hAnimated, empty, 0.1f, 3);
    m_bPoseLayerOn = pose;
    // The weight takes a quarter second between 0 and 1, so the fade to the empty state above
    // finishes before the layer is off.
    m_fPoseLayerWeight = Z::Mathf::Clamp01(m_fPoseLayerWeight + (pose ? 4.0f : -4.0f) * dt);
    if (CarAlive(m_hAnimated))
        m_hAnimated->SetLayerWeight(3, m_fPoseLayerWeight);
}
}  // namespace Game

void Game::CarModel::rt_Describe(rt::ClassBuilder<CarModel>& b)
{
    using A = CarModel;
    // Marks what Setup and the later methods fill in; the animator, the controls, the spinning
    // parts and the light go without it.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hAnimator", &A::m_hAnimator)
        .Field("m_hLeftHand", &A::m_hLeftHand)
        .Field("m_hRightHand", &A::m_hRightHand)
        .Field("m_hLeftFoot", &A::m_hLeftFoot)
        .Field("m_hRightFoot", &A::m_hRightFoot)
        .Field("m_hSpinParts", &A::m_hSpinParts)
        .Field("m_hLight", &A::m_hLight)
        .Field("m_fLightIntensity", &A::m_fLightIntensity, run)
        .Field("m_hRenderers", &A::m_hRenderers, run)
        .Field("m_bHidden", &A::m_bHidden, run)
        .Field("m_hBlocks", &A::m_hBlocks, run)
        .Field("m_hBaseColors", &A::m_hBaseColors, run)
        .Field("m_hWheels", &A::m_hWheels, run)
        .Field("m_hWheelRotations", &A::m_hWheelRotations, run)
        .Field("m_fWheelAngle", &A::m_fWheelAngle, run)
        .Field("m_fGlow", &A::m_fGlow, run);
}

void Game::CarRig::rt_Describe(rt::ClassBuilder<CarRig>& b)
{
    using A = CarRig;
    b.Ctor<&A::Ctor>()
        .Field("m_iDriftCount", &A::m_iDriftCount)
        .Field("m_bDrifting", &A::m_bDrifting)
        .Field("m_fDriftTimer", &A::m_fDriftTimer)
        .Field("m_fComboHold", &A::m_fComboHold)
        .Field("m_fDriftFlash", &A::m_fDriftFlash)
        .Field("m_fDriftIntensity", &A::m_fDriftIntensity)
        .Field("m_hLeftAnchor", &A::m_hLeftAnchor)
        .Field("m_hRightAnchor", &A::m_hRightAnchor)
        .Field("m_iEdgeState", &A::m_iEdgeState)
        .Field("m_iSteerState", &A::m_iSteerState)
        .Field("m_iDriftSide", &A::m_iDriftSide)
        .Field("m_bDriftEndPending", &A::m_bDriftEndPending)
        .Field("m_bPoseLayerOn", &A::m_bPoseLayerOn)
        .Field("m_fPoseLayerWeight", &A::m_fPoseLayerWeight)
        .Field("m_iPrevIdle", &A::m_iPrevIdle)
        .Field("m_iCurIdle", &A::m_iCurIdle)
        .Field("m_fContact", &A::m_fContact)
        .Field("m_fSkid", &A::m_fSkid)
        .Field("m_fSpeedLevel", &A::m_fSpeedLevel)
        .Field("m_fIdleLevel", &A::m_fIdleLevel)
        .Field("m_fRevLevel", &A::m_fRevLevel)
        .Field("m_fHighLevel", &A::m_fHighLevel)
        .Field("m_fVolumeScale", &A::m_fVolumeScale)
        .Field("m_fIdleElapsed", &A::m_fIdleElapsed)
        .Field("m_hSpeedSource", &A::m_hSpeedSource)
        .Field("m_hRevSource", &A::m_hRevSource)
        .Field("m_hEngineLayers", &A::m_hEngineLayers)
        .Field("m_hIdlePool", &A::m_hIdlePool)
        .Field("m_hStateSources", &A::m_hStateSources)
        .Field("m_hStateEntries", &A::m_hStateEntries)
        .Field("m_hStateIndex", &A::m_hStateIndex)
        .Field("m_hAnimated", &A::m_hAnimated)
        .Field("m_hRoot", &A::m_hRoot)
        .Field("m_aComboSounds", &A::m_aComboSounds);
}

ZERUZ_REGISTER(Game::SpatialSoundSettings)
ZERUZ_REGISTER(Game::CarModel)
ZERUZ_REGISTER(Game::CarRigStateSound)
ZERUZ_REGISTER(Game::CarRig)
