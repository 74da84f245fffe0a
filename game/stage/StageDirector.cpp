/*
 * Builds a stage scene once in Start and then advances it frame by frame in Step. Start wraps the
 * main camera before it builds the presenter and overlay cameras, because the presenter's quad
 * shows that camera's target texture; actors, zones and sequences are then collected from the
 * scene. Step moves the actors, rebuilds the view from the base view, lets the zones and at most
 * one sequence shot pull it, and hands view and pivot to the stage camera. Sequences advance only
 * through Step: they read the player from the director and blend their shot into its shared view.
 */
#include "game/stage/StageDirector.h"

#include <cmath>

#include "game/flow/SoundChannelManager.h"
#include "game/input/GameInput.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Z::Vector3;

namespace
{
constexpr int32_t kStageClearSolid = 2;
constexpr int32_t kStageClearNothing = 4;

// Copies the search result into a list, which is empty rather than null when nothing is found, so
// callers can loop over it without a check.
template<typename T>
Ref<List<Ref<T>>> StageFindAll()
{
    Ref<List<Ref<T>>> list = rt::New<List<Ref<T>>>();
    Ref<rt::Array<Ref<T>>> found = Z::Object::FindObjectsOfType<T>();
    if (found != nullptr)
        for (int32_t i = 0; i < found->get_Length(); ++i)
            list->Add((*found)[i]);
    return list;
}

// Both callers pass half the screen height, which makes one world unit cover one screen pixel, so
// the quad and the bars can be sized directly in pixels.
Ref<Z::Camera> StageOrthoCamera(const char* name, float depth, float halfHeight)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Z::Api::Str(name));
    Ref<Z::Camera> camera = go->AddComponent<Z::Camera>();
    camera->set_depth(depth);
    camera->set_orthographic(true);
    camera->set_allowHDR(false);
    camera->set_allowMSAA(false);
    camera->set_orthographicSize(halfHeight);
    return camera;
}
}  // namespace

void StageAnimatorState::Ctor() { m_stateName = rt::NewString(""); }

void StageEvent::Ctor() { m_stateName = rt::NewString(""); }

void StageSequence::Ctor()
{
    m_hEvents = rt::New<List<Ref<StageEvent>>>();
    m_hPrerequisites = rt::New<List<Ref<StageSequence>>>();
}

// Must run before the first Update: it finds the trigger box, clears the run state and derives
// durations. For camera shots and speed curves the stored duration is overwritten; the other kinds
// keep theirs.
void StageSequence::Init()
{
    m_hBox = GetComponent<Z::BoxCollider>();
    m_triggered = false;
    m_fElapsed = 0.0f;
    for (int32_t i = 0; i < m_hEvents->get_Count(); ++i)
    {
        Ref<StageEvent> e = m_hEvents->get_Item(i);
        // m_done is a serialized field, so a stored true would otherwise silence the event from
        // the start.
        e->m_done = false;
        if (e->m_kind == StageEvent::kCameraShot)
            e->m_fDuration = e->m_hShot != nullptr ? e->m_hShot->GetLength() : 0.0f;
        else if (e->m_kind == StageEvent::kSpeedCurve)
        {
            // The curve lasts until its last key: keys at 0, 1.5 and 4 give a duration of 4. A
            // missing or empty curve gives 0, so the event is finished the first time it comes
            // due.
            const int32_t keys = e->m_hCurve != nullptr ? e->m_hCurve->get_length() : 0;
            e->m_fDuration = keys > 0 ? e->m_hCurve->GetKey(keys - 1).get_time() : 0.0f;
        }
    }
}

// Starting needs the player's anchor inside the box and the prerequisites started, both in the
// same call. After that the box is no longer consulted, so the player may walk out while the
// timeline runs on.
void StageSequence::Update(Ref<StageDirector> director, bool* shot, float dt)
{
    *shot = false;
    if (!m_triggered)
    {
        Ref<StagePlayerActor> player = director->GetPlayerActor();
        if (m_hBox == nullptr || player == nullptr || !ObjectFactory::IsPointInBox(m_hBox, player->GetModelAnchorPosition()))
            return;
    }
    // Prerequisites need only have started, not finished. One that sits earlier in the director's
    // list and starts this frame counts at once; one that sits later counts from the next frame.
    // Null entries are passed over.
    for (int32_t i = 0; i < m_hPrerequisites->get_Count(); ++i)
    {
        Ref<StageSequence> p = m_hPrerequisites->get_Item(i);
        if (p != nullptr && !p->m_triggered)
            return;
    }
    m_triggered = true;
    // The starting call already adds its dt, so an event with start 0 acts in that same frame as
    // long as dt is above 0; the comparison below is strict.
    m_fElapsed += dt;
    for (int32_t i = 0; i < m_hEvents->get_Count(); ++i)
    {
        Ref<StageEvent> e = m_hEvents->get_Item(i);
        if (e->m_done || !(m_fElapsed > e->m_fStart))
            continue;
        const float local = m_fElapsed - e->m_fStart;
        // Marked before the switch, so the event still acts in the call that finishes it. A
        // duration of 0 therefore acts once, and a longer one acts in each call until it runs out:
        // start 1 and duration 0.5 act at 1.2 and 1.4, then for the last time at 1.6.
        e->m_done = e->m_fDuration <= local;
        switch (e->m_kind)
        {
            case StageEvent::kPlayState:
                if (e->m_hAnimator != nullptr)
                    e->m_hAnimator->Play(e->m_stateName.Get());
                break;
            case StageEvent::kPlaySound:
                if (Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels(); channels != nullptr)
                    channels->PlaySound(e->m_soundId, false, nullptr, false, 0.0f, 0.0f);
                break;
            case StageEvent::kSpeedCurve:
                // The finishing call samples at or past the last key, so the last factor this
                // event sets comes from the end of the curve. Nothing here puts the factor back
                // afterwards.
                if (e->m_hCurve != nullptr && director->GetPlayerActor() != nullptr)
                    director->GetPlayerActor()->SetSpeedFactor(e->m_hCurve->Evaluate(local));
                break;
            case StageEvent::kCameraShot:
                if (e->m_hShot != nullptr)
                    *shot = true;
                break;
            default:
                break;
        }
    }
}

// Blends view and pivot toward the first camera shot in list order that is due and not done, then
// returns, so overlapping shots of one sequence do not stack. It relies on Update having moved the
// clock and the done marks for this frame.
void StageSequence::ApplyCameraShot(Ref<StageCameraView> view, Vector3* pivot)
{
    if (!m_triggered)
        return;
    for (int32_t i = 0; i < m_hEvents->get_Count(); ++i)
    {
        Ref<StageEvent> e = m_hEvents->get_Item(i);
        if (e->m_done || e->m_kind != StageEvent::kCameraShot || !(m_fElapsed > e->m_fStart) || e->m_hShot == nullptr)
            continue;
        Ref<StageCameraShot> s = e->m_hShot;
        const float t = m_fElapsed - e->m_fStart;
        // The shot's weight over its life. With a blend in of 1, a hold of 2 and a blend out of 1,
        // t = 0.5 gives SineEase(0.5), t = 2 gives 1 and t = 3.5 gives 1 - SineEase(0.5). t is
        // above 0 here, so a blend in of 0 skips the first branch and its division.
        float a;
        if (t <= s->m_fBlendIn)
            a = ObjectFactory::SineEase(t / s->m_fBlendIn);
        else if (t <= s->m_fBlendIn + s->m_fHold)
            a = 1.0f;
        else
            a = 1.0f - ObjectFactory::SineEase((t - s->m_fBlendIn - s->m_fHold) / s->m_fBlendOut);
        Ref<StageCameraView> shotView = rt::New<StageCameraView>();
        shotView->m_fFov = s->m_fFov;
        // The shot's transform serves as data: its local angles are the orbit and its local
        // position is the pivot to blend toward.
        Ref<Z::Transform> st = s->get_transform();
        shotView->m_orbit = st->get_localEulerAngles();
        view->LerpTo(shotView, a);
        *pivot = Vector3::Lerp(*pivot, st->get_localPosition(), a);
        return;
    }
}

void StageDirector::Ctor()
{
    m_hBaseView = rt::New<StageCameraView>();
    m_hAnimatorStates = rt::New<List<Ref<StageAnimatorState>>>();
    m_quadRect = Z::Rect(0, 0, 0, 0);
    m_hView = rt::New<StageCameraView>();
    // Indexed by slot - 1, since slot 0 is the player. A slot without a marker stays null.
    m_hExtraActors = rt::NewArray<Ref<StageActor>>(kExtraActors);
    m_hZones = rt::New<List<Ref<StageCameraZone>>>();
    m_hOthers = rt::New<List<Ref<Z::Component>>>();
    m_hSequences = rt::New<List<Ref<StageSequence>>>();
    m_hActors = rt::New<List<Ref<StageActor>>>();
}

// Width divided by 2.35, capped at the screen height and rounded to the nearest pixel: 1920x1080
// gives 817. A screen wider than 2.35:1, such as 2560x1080, would need 1089, so the cap returns
// 1080 and the bars get height 0.
int32_t StageDirector::BandHeight(int32_t width, int32_t height)
{
    return int32_t(std::fmin(float(width) / kBandWidth * 100.0f, float(height)) + 0.5f);
}

// Half the leftover height, with halves rounded up: 1080 - 817 = 263 gives 132. Two such bars and
// the band total 1081, so an odd remainder makes the bars overlap the band slightly instead of
// leaving a gap.
int32_t StageDirector::BarHeight(int32_t width, int32_t height)
{
    return int32_t(float(height - BandHeight(width, height)) * 0.5f + 0.5f);
}

// Measured from the screen centre: at height 1080 with bars of 132 the centres are -474 and 474,
// which puts each bar's outer edge on the screen edge at 540.
float StageDirector::BarCentre(int32_t index, int32_t width, int32_t height)
{
    const float bar = float(BarHeight(width, height)), half = float(height) * 0.5f;
    return index == 0 ? bar / 2 - half : half - bar / 2;
}

void StageDirector::Start()
{
    Ref<GameAudioManager> audio = Services::GetAudio();
    if (!audio->IsInitialised())
        audio->Init();
    Services::GetInput()->EnsureSetup(false);
    // Must come before BuildPresentation, which ends by giving this camera's target to the quad's
    // material. The scene needs a main camera, as its game object is read at once.
    m_hCamera = rt::New<StageCamera>(Z::Camera::get_main()->get_gameObject());
    BuildPresentation();
    CreateActors();
    m_hZones = StageFindAll<StageCameraZone>();
    m_hSequences = StageFindAll<StageSequence>();
    // Each sequence needs Init before the first Step, since its Update reads the box and the
    // durations set there.
    for (int32_t i = 0; i < m_hSequences->get_Count(); ++i)
        m_hSequences->get_Item(i)->Init();
    for (int32_t i = 0; i < m_hAnimatorStates->get_Count(); ++i)
        if (Ref<StageAnimatorState> s = m_hAnimatorStates->get_Item(i); s != nullptr && s->m_hAnimator != nullptr)
            s->m_hAnimator->Play(s->m_stateName.Get());
}

void StageDirector::BuildPresentation()
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const int32_t w = metrics->GetScreenWidth(), h = metrics->GetScreenHeight();
    const float half = float(h) * 0.5f;
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();

    m_hPresenterCamera = StageOrthoCamera(kPresenterName, 0.0f, half);
    const int32_t layer = Z::LayerMask::NameToLayer(Z::Api::Str(kPresenterLayer));
    // A layer index outside 0 to 31 gives mask 0, so the presenter draws nothing instead of
    // shifting by an invalid amount. The unsigned 1 keeps the shift well defined for layer 31.
    m_hPresenterCamera->set_cullingMask(layer >= 0 && layer < 32 ? int32_t(1u << layer) : 0);
    m_hPresenterCamera->set_backgroundColor(Z::Color(0, 0, 0, 1));
    m_hPresenterCamera->set_clearFlags(kStageClearSolid);
    m_hPresenterCamera->get_transform()->SetSiblingIndex(0);

    const int32_t bandHeight = BandHeight(w, h);
    m_hQuad = util->InstantiateNamedPrefab(Z::Api::Str(kQuadPrefab));
    m_hQuad->m_hGameObject->set_name(Z::Api::Str(kQuadName));
    // Parent first: the local position and scale that follow are meant relative to the camera, and
    // reparenting afterwards could rewrite them.
    m_hQuad->m_hTransform->set_parent(m_hPresenterCamera->get_transform());
    m_hQuad->m_hTransform->set_localPosition(Vector3(0, 0, kQuadDistance));
    m_hQuad->m_hTransform->set_localScale(Vector3(float(w), float(bandHeight), 1));
    // Centred on the origin like the quad: 1920x1080 gives x -960, y -408.5, width 1920 and height
    // 817.
    m_quadRect = Z::Rect(-float(w) / 2, -float(bandHeight) / 2, float(w), float(bandHeight));
    Ref<Z::Renderer> quadRenderer = m_hQuad->m_hGameObject->GetComponent<Z::Renderer>();
    // Works on a copy, so the float and the texture set on it do not reach the prefab's shared
    // material. The director owns the copy and destroys it in OnDestroy.
    m_hQuadMaterial = rt::Cast<Z::Material>(Z::Object::Instantiate(quadRenderer->get_sharedMaterial().Get()));
    m_hQuadMaterial->SetFloat(Z::Api::Str(kQuadFloat), 0.0f);
    quadRenderer->set_sharedMaterial(m_hQuadMaterial);

    // Depth 1 draws after the presenter's 0, and clearing nothing leaves the presented band on
    // screen beside the bars.
    m_hOverlayCamera = StageOrthoCamera(kOverlayName, 1.0f, half);
    // This is a bit mask, not a layer index: 32 is 1 << 5, so only layer 5 is drawn.
    m_hOverlayCamera->set_cullingMask(kOverlayMask);
    m_hOverlayCamera->set_useOcclusionCulling(false);
    m_hOverlayCamera->set_clearFlags(kStageClearNothing);
    m_hOverlayCamera->get_transform()->SetSiblingIndex(1);

    const int32_t barHeight = BarHeight(w, h);
    m_hBars = rt::NewArray<Ref<SceneNode>>(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<SceneNode> bar = util->InstantiateNamedPrefab(Z::Api::Str(kBarPrefab));
        bar->m_hGameObject->set_name(Z::Api::Str(kBarNames[i]));
        bar->m_hTransform->set_parent(m_hOverlayCamera->get_transform());
        bar->m_hTransform->set_localScale(Vector3(float(w), float(barHeight), kBarDepth));
        bar->m_hTransform->set_localPosition(Vector3(0, BarCentre(i, w, h), kBarDepth));
        bar->m_hGameObject->GetComponent<Z::Renderer>()->get_material()->set_color(Z::Color(0, 0, 0, 1));
        (*m_hBars)[i] = bar;
    }
    m_hQuadMaterial->set_mainTexture(m_hCamera->GetTarget());
}

// Slot 5, for example, lands at index 4 of the extra actors. If two markers share a slot, the one
// found later holds it, while both actors stay in m_hActors and are updated.
void StageDirector::CreateActors()
{
    Ref<rt::Array<Ref<StageCharacterMarker>>> markers = Z::Object::FindObjectsOfType<StageCharacterMarker>();
    for (int32_t i = 0; markers != nullptr && i < markers->get_Length(); ++i)
    {
        Ref<StageCharacterMarker> marker = (*markers)[i];
        const int32_t slot = marker->m_slot;
        Ref<StageActor> actor;
        if (slot == 0)
        {
            m_hPlayerActor = rt::New<StagePlayerActor>(0, marker->get_gameObject());
            actor = m_hPlayerActor;
        }
        else if (slot >= 1 && slot <= kExtraActors)
        {
            actor = rt::New<StageActor>(slot, marker->get_gameObject());
            (*m_hExtraActors)[slot - 1] = actor;
        }
        else
            // A slot outside the character table has no place to go.
            continue;
        m_hActors->Add(actor);
    }
}

void StageDirector::Update() { Step(Z::Time::get_smoothDeltaTime()); }

void StageDirector::OnDestroy()
{
    // Looping over the members' addresses lets the loop clear the members themselves. op_Implicit
    // tells whether the engine object still exists, as it may be gone before this runs.
    for (Ref<Z::Camera>* camera : {&m_hPresenterCamera, &m_hOverlayCamera})
    {
        if (Z::Object::op_Implicit(camera->Get()))
            Z::Object::Destroy((*camera)->get_gameObject().Get());
        *camera = nullptr;
    }
    // The quad and the bars are children of the two cameras and go with them, so only the
    // references are dropped here.
    m_hQuad = nullptr;
    m_hBars = nullptr;
    if (Z::Object::op_Implicit(m_hQuadMaterial.Get()))
        Z::Object::Destroy(m_hQuadMaterial.Get());
    m_hQuadMaterial = nullptr;
    // m_hCamera is null if Start never ran. The target's graphics memory is released before the
    // texture object itself is destroyed.
    if (m_hCamera != nullptr && Z::Object::op_Implicit(m_hCamera->GetTarget().Get()))
    {
        m_hCamera->GetTarget()->Release();
        Z::Object::Destroy(m_hCamera->GetTarget().Get());
    }
}

// The order carries the result: actors move first so that the pivot is this frame's position,
// zones then shape the view, a shot pulls view and pivot on top of that, and the camera reads both
// last. With no player, the sequences do not advance either.
void StageDirector::Step(float dt)
{
    for (int32_t i = 0; i < m_hActors->get_Count(); ++i)
        m_hActors->get_Item(i)->Update(this, dt);
    // Without a player actor the scene has no pivot to film.
    if (m_hPlayerActor == nullptr)
        return;
    Vector3 pivot = m_hPlayerActor->GetNode()->m_hTransform->get_position();
    // Starting from the base view each frame keeps the blends below from piling up in m_hView.
    m_hView->CopyFrom(m_hBaseView);
    const Vector3 probe = pivot + Vector3(0, 0.5f, 0);
    // Each zone blends what the zones before it left behind, so where zones overlap the list order
    // affects the result.
    for (int32_t i = 0; i < m_hZones->get_Count(); ++i)
    {
        Ref<StageCameraZone> zone = m_hZones->get_Item(i);
        m_hView->LerpTo(zone->m_hView, zone->GetWeight(probe));
    }
    bool applied = false;
    for (int32_t i = 0; i < m_hSequences->get_Count(); ++i)
    {
        bool shot = false;
        Ref<StageSequence> s = m_hSequences->get_Item(i);
        s->Update(this, &shot, dt);
        // The first sequence to report a shot wins the frame. Later ones are still updated, so
        // their timelines keep running.
        if (shot && !applied)
        {
            s->ApplyCameraShot(m_hView, &pivot);
            applied = true;
        }
    }
    m_hCamera->Update(m_hView, dt, pivot);
}

// The slot must lie in 0 to 17, as any value but 0 indexes the array directly. The result is null
// where no marker filled the slot.
Ref<StageActor> StageDirector::GetActor(int32_t slot)
{
    if (slot == 0)
        return m_hPlayerActor;
    return (*m_hExtraActors)[slot - 1];
}

// Unlike GetActor, this gives null for slot 0 and below. Keeping the slot at 17 or less is up to
// the caller.
Ref<StageActor> StageDirector::GetExtraActor(int32_t slot)
{
    if (slot < 1)
        return nullptr;
    return (*m_hExtraActors)[slot - 1];
}
}  // namespace Game

void Game::StageAnimatorState::rt_Describe(rt::ClassBuilder<StageAnimatorState>& b)
{
    b.Ctor<&StageAnimatorState::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_hAnimator", &StageAnimatorState::m_hAnimator)
        .Field("m_stateName", &StageAnimatorState::m_stateName);
}

void Game::StageEvent::rt_Describe(rt::ClassBuilder<StageEvent>& b)
{
    using E = StageEvent;
    b.Ctor<&E::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_done", &E::m_done)
        .Field("m_kind", &E::m_kind)
        .Field("m_fStart", &E::m_fStart)
        .Field("m_fDuration", &E::m_fDuration)
        .Field("m_soundId", &E::m_soundId)
        .Field("m_hAnimator", &E::m_hAnimator)
        .Field("m_stateName", &E::m_stateName)
        .Field("m_hShot", &E::m_hShot)
        .Field("m_hCurve", &E::m_hCurve);
}

// The unserialized fields are run state that Init and Update set. No methods are registered here,
// because the director calls Init and Update itself.
void Game::StageSequence::rt_Describe(rt::ClassBuilder<StageSequence>& b)
{
    using S = StageSequence;
    b.Ctor<&S::Ctor>()
        .Field("m_hEvents", &S::m_hEvents)
        .Field("m_hPrerequisites", &S::m_hPrerequisites)
        .Field("m_triggered", &S::m_triggered, rt::kFieldNotSerialized)
        .Field("m_fElapsed", &S::m_fElapsed, rt::kFieldNotSerialized)
        .Field("m_hBox", &S::m_hBox, rt::kFieldNotSerialized);
}

// The base view and the animator states are the stored input; the fields marked not serialized are
// filled at run time. The three methods are registered by name for the engine to call.
void Game::StageDirector::rt_Describe(rt::ClassBuilder<StageDirector>& b)
{
    using D = StageDirector;
    b.Ctor<&D::Ctor>()
        .Field("m_hBaseView", &D::m_hBaseView)
        .Field("m_hAnimatorStates", &D::m_hAnimatorStates)
        .Field("m_hPlayerActor", &D::m_hPlayerActor, rt::kFieldNotSerialized)
        .Field("m_hPresenterCamera", &D::m_hPresenterCamera, rt::kFieldNotSerialized)
        .Field("m_hQuadMaterial", &D::m_hQuadMaterial, rt::kFieldNotSerialized)
        .Field("m_quadRect", &D::m_quadRect, rt::kFieldNotSerialized)
        .Field("m_hQuad", &D::m_hQuad, rt::kFieldNotSerialized)
        .Field("m_hOverlayCamera", &D::m_hOverlayCamera, rt::kFieldNotSerialized)
        .Field("m_hBars", &D::m_hBars, rt::kFieldNotSerialized)
        .Field("m_hCamera", &D::m_hCamera, rt::kFieldNotSerialized)
        .Field("m_hView", &D::m_hView, rt::kFieldNotSerialized)
        .Field("m_hExtraActors", &D::m_hExtraActors, rt::kFieldNotSerialized)
        .Field("m_hZones", &D::m_hZones, rt::kFieldNotSerialized)
        .Field("m_hOthers", &D::m_hOthers, rt::kFieldNotSerialized)
        .Field("m_hSequences", &D::m_hSequences, rt::kFieldNotSerialized)
        .Field("m_hActors", &D::m_hActors, rt::kFieldNotSerialized)
        .Method<&D::Start>("Start")
        .Method<&D::Update>("Update")
        .Method<&D::OnDestroy>("OnDestroy");
}

ZERUZ_REGISTER(Game::StageAnimatorState)
ZERUZ_REGISTER(Game::StageEvent)
ZERUZ_REGISTER(Game::StageSequence)
ZERUZ_REGISTER(Game::StageDirector)
