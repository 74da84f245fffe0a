/*
 * Places the game camera each frame from a CameraInput record, either eased toward its target
 * (Update) or jumped onto it (Snap). Both take the same route: read the offsets, turn drives and
 * offsets into angles, build a blended frame around the rider, aim at a target, then orbit about
 * that target. The pose lives twice, in the camera's engine transform and in its node's
 * TransformState; the stored copy is what the next frame blends from and what RestorePose puts
 * back. Ctor must find the level's camera object first, because nearly all later work returns
 * early without m_hCamera. PublishShaderGlobals then hands the finished pose to the shaders; Snap
 * calls it itself, while Update leaves it to the caller.
 */
#include "game/camera/GameCamera.h"

#include <cmath>

#include "game/camera/CameraInput.h"
#include "game/camera/GameViewEffects.h"
#include "game/camera/RenderFxSettings.h"
#include "game/flow/CameraPath.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/GameViewPresenter.h"
#include "game/flow/LevelRunner.h"
#include "game/input/GameInput.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/scene/TransformState.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "game/services/Vector3d.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/GL.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Z::Quaternion;
using Z::Vector3;

// Paired by index with s_targetLayers: entry i here is replaced by entry i there. Both are filled
// by the first camera constructed and shared by later ones.
rt::Ref<rt::Array<int32_t>> GameCamera::s_sourceLayers;
rt::Ref<rt::Array<int32_t>> GameCamera::s_targetLayers;
// Each axis starts at a different time, so the three noise legs do not all end on the same frame.
Vector3 GameCamera::s_initialNoiseTime(0.0f, 0.025f, 0.038333334f);
// Shader property ids in the order of kGlobalNames, looked up on the first publish.
// PublishShaderGlobals addresses them by position, so the order of the names is part of the
// contract.
rt::Ref<rt::Array<int32_t>> GameCamera::s_globalIds;

namespace
{
// The session's game-view render target, or none: a session without a
// game view (no flow, or a project without its shader) leaves the cameras
// drawing to the screen.
Ref<Z::RenderTexture> GameViewTarget(Ref<LevelRunner> runner)
{
    // A null runner is passed on as a null session rather than dereferenced.
    return GameViewPresenter::GetTarget(runner != nullptr ? runner->GetSession() : nullptr);
}
// The camera's fog distance until the level's effects give one.
constexpr float kDefaultFogEnd = 300.0f;
// Shared fallback for cameras whose runner has no settings; created by Settings() on first need.
rt::Ref<RenderFxSettings> s_hDefaultSettings;

rt::Ref<System::String> Str(const char* s) { return rt::NewString(s); }
// The shift is done unsigned so that layer 31 gives the top bit without overflowing a signed int.
// Layer 5 gives 32.
int32_t Bit(int32_t layer) { return static_cast<int32_t>(1u << layer); }

// The warm-up layer a drawn layer moves to, or the layer itself.
int32_t WarmUpLayer(int32_t layer)
{
    // The main and warm-up tables are parallel, so the index of a match picks the replacement.
    for (int32_t i = 0; i < 4; ++i)
        if (GameCamera::kMainLayers[i] == layer)
            return GameCamera::kWarmUpLayers[i];
    return layer;
}

// curve(|x|) x Sign(x), Sign(0) = 1.
float Signed(Z::AnimationCurve* curve, float x) { return curve->Evaluate(Z::Mathf::Abs(x)) * Z::Mathf::Sign(x); }

// Rider and camera positions are summed in double and narrowed once at the end. Near 10000
// neighbouring floats are about 0.001 apart, so each float step in between could add a visible
// jitter.
Vector3d Wide(Vector3 v) { return Vector3d(v.x, v.y, v.z); }
Vector3 Narrow(Vector3d v) { return Vector3(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)); }

// Used for both cameras, so that the background camera's view volume always gets the same three
// values as the main one's.
void SetCameraClips(Z::Camera* camera, float fov, float farClip, float nearClip)
{
    camera->set_fieldOfView(fov);
    camera->set_farClipPlane(farClip);
    camera->set_nearClipPlane(nearClip);
}
}  // namespace

// The factors start at 1 because UpdatePulse divides by m_fRate and by m_fRate * m_fWidth; a zero
// in either would make the pulse a division by zero. The fields not set here keep their own
// initial values.
void CameraPulseTarget::Ctor()
{
    m_fAmount = 1.0f;
    m_fRate = 1.0f;
    m_fWidth = 1.0f;
}

// Returns the shift, a multiple of 100, that brings v back into -100..100; the caller adds it.
// Values already within that range, the ends included, give 0. For v = 2350 the first loop takes
// off 2000, leaving 350, and the second takes off 300, so the result is -2300 and v + shift is 50.
float GameCamera::WrapToOrigin(float v)
{
    float shift = 0.0f;
    if (v < -100.0f)
    {
        // Steps of 1000 come first to keep the number of turns low for far positions; the steps of
        // 100 then finish the job.
        while (v + shift < -1000.0f)
            shift += 1000.0f;
        while (v + shift < -100.0f)
            shift += 100.0f;
    }
    else if (v > 100.0f)
    {
        while (v + shift > 1000.0f)
            shift -= 1000.0f;
        while (v + shift > 100.0f)
            shift -= 100.0f;
    }
    return shift;
}

// Turns a stiffness into this frame's share of the way to the target, capped at 1 so a long frame
// cannot overshoot. With w = 1/60, stiffness 0 gives 1 (arrive at once), 0.5 gives about 0.51 and
// 1 gives 1/60. Higher stiffness therefore means slower following.
float GameCamera::BlendFactor(float w, float stiffness) { return Z::Mathf::Min(w * (60.0f - 59.0f * stiffness), 1.0f); }

// Binds the camera to the level's objects under timeline and builds the second, background camera
// beneath it. Optional parts (counter node, backdrop, deferred behaviour, pulse target, effects)
// may be absent and are tested for null where they are used.
void GameCamera::Ctor(rt::Ref<LevelRunner> runner, rt::Ref<Z::GameObject> timeline)
{
    if (s_sourceLayers == nullptr)
    {
        // Lights that lit the drawn layers light their warm-up twins.
        s_sourceLayers = rt::NewArray<int32_t>(4);
        s_targetLayers = rt::NewArray<int32_t>(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            s_sourceLayers->data()[i] = kMainLayers[i];
            s_targetLayers->data()[i] = kWarmUpLayers[i];
        }
    }
    // -1 matches none of the modes Update and Snap act on, so nothing is placed until a record
    // brings a mode.
    m_mode = -1;
    // The rotations must start as identity: Update slerps from them and Orbit multiplies by them,
    // and an all-zero quaternion is not a rotation.
    m_yawRotation = m_pitchRotation = m_rollRotation = m_offsetRotation = Quaternion::get_identity();
    m_hLateralDelay = rt::New<CameraDelayLine>();
    m_hInput = rt::New<CameraInput>();
    m_hRunner = runner;
    // May be null in a level without effects; Update then uses kDefaultFogEnd.
    m_hEffects = timeline->GetComponentInChildren<GameViewEffects>(true);

    Ref<SceneUtil> util = rt::New<SceneUtil>();
    m_hCameraNode = util->FindNode(timeline, Str(kCameraObjectName), true);
    if (m_hCameraNode == nullptr || (m_hCamera = m_hCameraNode->m_hGameObject->GetComponent<Z::Camera>()) == nullptr)
    {
        // A level without its camera object: the camera stays inert (every
        // operation returns at once) rather than failing the runner's whole
        // set-up, which reports the level's own missing parts.
        m_hCameraNode = nullptr;
        m_hCamera = nullptr;
        return;
    }
    Ref<Z::GameObject> cameraObject = m_hCameraNode->m_hGameObject;
    Z::Camera* camera = m_hCamera.Get();
    // An event mask of 0 keeps this camera from sending mouse events to the objects it draws.
    camera->set_eventMask(0);
    int32_t mask = 0;
    for (int32_t layer : kMainLayers)
        mask |= Bit(layer);
    camera->set_cullingMask(mask);
    camera->set_clearFlags(kClearSolidColor);
    camera->set_allowHDR(false);
    camera->set_useOcclusionCulling(false);
    camera->set_allowMSAA(false);
    // A higher depth draws later, so this camera renders over the background camera, whose depth
    // is 0.
    camera->set_depth(1.0f);
    // The camera's own field of view and clips until the whole-level view
    // captures them: a reset before that view (a snap at the first running
    // frame) would otherwise give it a zero field of view and clips, which
    // no camera can render with.
    m_fBaseFieldOfView = camera->get_fieldOfView();
    m_fBaseFarClip = camera->get_farClipPlane();
    m_fBaseNearClip = camera->get_nearClipPlane();

    m_noiseTime = s_initialNoiseTime;

    // A marker already present under the camera is reused, so its position and rotation keep
    // counting as offsets; otherwise an empty one is made.
    Ref<Z::GameObject> marker = SceneUtil::FindChildByName(cameraObject, Str(kOffsetMarkerName), false);
    m_hOffsetMarker = marker != nullptr ? util->WrapGameObject(marker) : util->CreateNode(Str(kOffsetMarkerName), cameraObject);
    if (m_hOffsetMarker->m_hTransformState != nullptr)
        m_hOffsetMarker->m_hTransformState->m_scale = Vector3();
    // ReadOffsets adds the marker's scale to the look offset, so the scale has to start at zero
    // instead of the usual one; left at one it would push the look target by (1, 1, 1). The stored
    // state, the node and the engine transform each hold a copy, and all are set alike.
    m_hOffsetMarker->m_localScale = Vector3();
    m_hOffsetMarker->m_hTransform->set_localScale(Vector3());
    m_hOffsetMarker->m_hGameObject->set_hideFlags(static_cast<Z::HideFlags>(1));

    // Optional node that Update turns against the noise and the player's look.
    Ref<Z::GameObject> counter = SceneUtil::FindChildByName(cameraObject, Str(kCounterNodeName), false);
    m_hCounterNode = counter != nullptr ? util->WrapGameObject(counter) : nullptr;

    // The backdrop is found by its instance name: looking a tag up that the
    // project's tag table lacks logs an error for every object searched.
    Ref<Z::GameObject> backdrop = SceneUtil::FindChildByName(cameraObject, Str(kBackdropName), true);
    if (backdrop != nullptr)
        m_hBackdropNode = util->WrapGameObject(backdrop);
    else if (util->LoadPrefab(Str(kBackdropPrefab)) != nullptr)
    {
        // A level whose resources lack the prefab too goes without one.
        m_hBackdropNode = util->InstantiateNamedPrefab(Str(kBackdropPrefab), cameraObject);
        m_hBackdropNode->m_hGameObject->set_name(Str(kBackdropName));
    }
    // The resources may carry the backdrop's look as an object's material.
    if (m_hBackdropNode != nullptr && m_hBackdropNode->m_hRenderer != nullptr)
        if (Ref<Z::GameObject> look = util->LoadPrefab(Str(kBackdropMaterial)))
            if (Ref<Z::Renderer> from = look->GetComponent<Z::Renderer>())
                m_hBackdropNode->m_hRenderer->set_sharedMaterial(from->get_sharedMaterial());

    // Looked up by type name and kept disabled from here on; Snap switches it on once the camera
    // has a pose to jump to.
    m_hDeferredBehaviour = rt::Ref<Z::Behaviour>(static_cast<Z::Behaviour*>(cameraObject->GetComponent(Str(kDeferredBehaviourType).Get()).Get()));
    if (m_hDeferredBehaviour != nullptr)
        m_hDeferredBehaviour->set_enabled(false);
    m_hPulseTarget = cameraObject->GetComponent<CameraPulseTarget>();

    camera->set_rect(Z::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    // A null target means the camera draws to the screen.
    camera->set_targetTexture(GameViewTarget(m_hRunner));
    // Adds the runtime layer to the main layers chosen above. BeginWholeLevelView replaces this
    // whole mask when it warms up.
    camera->set_cullingMask(camera->get_cullingMask() | Bit(kRuntimeLayer));
    camera->set_allowMSAA(false);
    if (m_hPulseTarget != nullptr)
        m_hPulseTarget->m_fInputA = m_hPulseTarget->m_fInputB = 0.0f;
    // The background camera is a child of the main one, so it follows its pose without any code
    // here, and it shares its target so that the two pictures are composed in one image.
    m_hBackgroundNode = util->CreateNode(Str(kBackgroundNodeName), cameraObject);
    m_hBackgroundNode->m_hTransform->SetAsFirstSibling();
    m_hBackgroundCamera = m_hBackgroundNode->m_hGameObject->AddComponent<Z::Camera>();
    Z::Camera* background = m_hBackgroundCamera.Get();
    background->set_eventMask(0);
    background->set_depth(0.0f);
    background->set_cullingMask(Bit(kBackgroundLayers[0]));
    background->set_cullingMask(background->get_cullingMask() | Bit(kBackgroundLayers[1]));
    background->set_allowHDR(false);
    background->set_allowMSAA(camera->get_allowMSAA());
    background->set_useOcclusionCulling(false);
    background->set_clearFlags(kClearSolidColor);
    background->set_backgroundColor(Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
    background->set_rect(Z::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    background->set_targetTexture(camera->get_targetTexture());
    // Stays off until SetBackgroundCameraEnabled, which also changes how the main camera clears.
    background->set_enabled(false);
    // The backdrop goes on layer 0 whatever layer its prefab or level object had.
    if (m_hBackdropNode != nullptr)
        m_hBackdropNode->m_hGameObject->set_layer(0);
}

// Moves a subtree, inactive objects included, from the main layers to their warm-up twins, then
// changes the lights' culling masks to match. Without the second half the moved objects would lose
// their light. Layers outside the four pairs are left as they are.
void GameCamera::RemapLayers(rt::Ref<Z::GameObject> root)
{
    Ref<rt::Array<Ref<Z::Transform>>> all = root->GetComponentsInChildren<Z::Transform>(true);
    for (int32_t i = 0; i < all->get_Length(); ++i)
    {
        Ref<Z::GameObject> go = all->data()[i]->get_gameObject();
        const int32_t layer = go->get_layer();
        const int32_t moved = WarmUpLayer(layer);
        if (moved != layer)
            go->set_layer(moved);
    }
    Ref<rt::Array<Ref<Z::Light>>> lights = root->GetComponentsInChildren<Z::Light>(true);
    for (int32_t i = 0; i < lights->get_Length(); ++i)
    {
        Z::Light* light = lights->data()[i].Get();
        for (int32_t k = 0; k < 4; ++k)
        {
            // The mask is read again for each pair because the previous pair may have just changed
            // it; one light can cover several source layers.
            const int32_t mask = light->get_cullingMask();
            // Swaps one bit for another and keeps the rest. If the pair were 3 and 20, a mask
            // holding bit 3 would lose 8 and gain 1048576.
            if ((mask & Bit(s_sourceLayers->data()[k])) != 0)
                light->set_cullingMask((mask & ~Bit(s_sourceLayers->data()[k])) | Bit(s_targetLayers->data()[k]));
        }
    }
}

// Points both cameras at the session's current target. They must change together: the main camera
// may clear depth only, and relies on the background's colours being in the same image.
void GameCamera::RefreshRenderTarget()
{
    if (m_hCamera == nullptr)
        return;
    // Outside play mode there is no background camera.
    Ref<Z::RenderTexture> target = GameViewTarget(m_hRunner);
    if (m_hBackgroundCamera != nullptr)
        m_hBackgroundCamera->set_targetTexture(target);
    m_hCamera->set_targetTexture(target);
}


// Null when the level had no camera object, so callers have to test it.
rt::Ref<Z::Transform> GameCamera::GetCameraTransform() { return m_hCameraNode != nullptr ? m_hCameraNode->m_hTransform : nullptr; }

rt::Ref<Z::GameObject> GameCamera::GetOffsetMarkerObject() { return m_hOffsetMarker != nullptr ? m_hOffsetMarker->m_hGameObject : nullptr; }

// Pitch and yaw in degrees. Update lets them replace the look read from the controls but not the
// orbit input; they are ignored in an alternate session, and a held look takes precedence over
// them.
void GameCamera::SetLookOverride(float pitch, float yaw)
{
    m_lookOverride = true;
    m_lookOverrideAngles = Z::Vector2(pitch, yaw);
}

// Without a pulse target the value is dropped, not remembered for later.
void GameCamera::SetPulseInputA(float v)
{
    if (m_hPulseTarget != nullptr)
        m_hPulseTarget->m_fInputA = v;
}

void GameCamera::SetPulseInputB(float v)
{
    if (m_hPulseTarget != nullptr)
        m_hPulseTarget->m_fInputB = v;
}

void GameCamera::SetFollow2D(float first, float second)
{
    m_follow2D = true;
    m_follow2DValues = Z::Vector2(first, second);
}

// Does nothing when the state already matches, so it can be called every frame.
void GameCamera::SetBackgroundCameraEnabled(bool on)
{
    if (m_hBackgroundCamera == nullptr || m_hBackgroundCamera->get_enabled() == on)
        return;
    m_hBackgroundCamera->set_enabled(on);
    // With the background on, the main camera clears only depth, otherwise it would wipe out what
    // the background camera has just drawn. With it off, the main camera must clear the colour
    // itself.
    m_hCamera->set_clearFlags(on ? kClearDepth : kClearSolidColor);
}

// Aims the camera from one corner of the level's bounding box to the opposite one with a very wide
// view, so that the level's content is in sight at once. With warmUp the content is also moved to
// the warm-up layers and the camera draws only those.
void GameCamera::BeginWholeLevelView(bool warmUp)
{
    if (m_hCamera == nullptr)
        return;
    Z::Camera* camera = m_hCamera.Get();
    m_hCameraNode->m_hGameObject->SetActive(true);
    camera->set_depth(warmUp ? 0.0f : 1.0f);
    // The base values have to be read before the view is widened below. Reset and
    // RestoreBaseFieldOfView return to them; a second call before either has run would record 170
    // degrees as the base.
    m_fBaseFieldOfView = camera->get_fieldOfView();
    m_fBaseFarClip = camera->get_farClipPlane();
    m_fBaseNearClip = camera->get_nearClipPlane();
    // An empty box at the origin, so the origin is always framed.
    Z::Bounds bounds(Vector3::get_zero(), Vector3::get_zero());
    Ref<Z::GameObject> content = m_hRunner->GetContentRoot();
    if (content != nullptr)
    {
        // Inactive renderers are included, so parts of the level that are switched off still widen
        // the box.
        Ref<rt::Array<Ref<Z::Renderer>>> renderers = content->GetComponentsInChildren<Z::Renderer>(true);
        for (int32_t i = 0; i < renderers->get_Length(); ++i)
            bounds.Encapsulate(renderers->data()[i]->get_bounds());
    }
    const Vector3 lo = bounds.get_min(), hi = bounds.get_max();
    Z::Transform* t = m_hCameraNode->m_hTransform.Get();
    t->set_localPosition(lo);
    // A level with nothing to draw leaves an empty box: no direction to
    // look along.
    t->set_localRotation((hi - lo).get_sqrMagnitude() > 0.0f ? Quaternion::LookRotation(hi - lo) : Quaternion::get_identity());
    camera->set_fieldOfView(170.0f);
    camera->set_nearClipPlane(0.01f);
    // The far plane sits at the opposite corner: a box from (0, 0, 0) to (30, 40, 0) gives 50.
    camera->set_farClipPlane((hi - lo).get_magnitude());
    if (warmUp)
    {
        int32_t mask = 0;
        for (int32_t layer : kWarmUpLayers)
            mask |= Bit(layer);
        // Replaces the mask rather than adding to it, so objects outside the content root that
        // stay on the main layers are not drawn. RemapLayers then moves the content to where this
        // mask looks.
        camera->set_cullingMask(mask);
        if (content != nullptr)
            RemapLayers(content);
    }
}

// Puts the noise back to rest with the staggered start times. With both ends of each leg at zero,
// the noise value stays zero until an axis finishes its first leg and draws a target.
void GameCamera::ResetNoise()
{
    m_fNoiseIntensity = 0.0f;
    m_noiseLinear = false;
    m_noiseFrom = m_noiseTo = m_noiseAmplitude = m_noiseEuler = m_noiseValue = m_noiseDuration = m_noiseJitter = Vector3();
    m_noiseTime = s_initialNoiseTime;
}

// Clears the mode, the adds, the eased values and the noise, and gives both cameras their base
// view. The transform and the stored pose are not touched, so the camera stays where it is until a
// Snap or an Update moves it.
void GameCamera::Reset()
{
    m_mode = -1;
    m_external = false;
    if (m_hCamera != nullptr)
    {
        SetCameraClips(m_hBackgroundCamera.Get(), m_fBaseFieldOfView, m_fBaseFarClip, m_fBaseNearClip);
        SetCameraClips(m_hCamera.Get(), m_fBaseFieldOfView, m_fBaseFarClip, m_fBaseNearClip);
    }
    m_fFieldOfViewAdd = m_fNoiseIntensityAdd = m_fNoiseAmplitudeAdd = 0.0f;
    if (m_hCamera != nullptr)
    {
        // Both go together: with the background camera off, the main one has to clear to a colour
        // again.
        m_hBackgroundCamera->set_enabled(false);
        m_hCamera->set_clearFlags(kClearSolidColor);
    }
    m_fSharedValue = 0.0f;
    m_lookOverrideAngles = m_heldLook = m_heldOrbit = Z::Vector2();
    m_fOrbit = m_fDistance = 0.0f;
    m_lateralFollow = m_heightFollow = Vector3();
    m_yawRotation = m_pitchRotation = m_rollRotation = m_offsetRotation = Quaternion::get_identity();
    m_cameraOffset = m_eulerOffset = m_lookOffset = Vector3();
    ResetNoise();
    if (m_hPulseTarget != nullptr)
        m_hPulseTarget->m_fInputA = m_hPulseTarget->m_fInputB = 0.0f;
    m_residual = Vector3();
}

// Computes a falling ramp that restarts every beatLength / m_fRate and scales it into the room
// above the base value. With beat 0.5, time 0.625, phase 0, rate, width and amount 1 and base 0.2,
// the ramp is a quarter through its period, the pulse is 0.75 and the value is 0.2 + 0.8 * 0.75 =
// 0.8. beatLength must not be 0.
void GameCamera::UpdatePulse(float time, float beatLength)
{
    if (m_hPulseTarget == nullptr)
        return;
    CameraPulseTarget* p = m_hPulseTarget.Get();
    const float e = Z::Mathf::Clamp01(p->m_fBase + m_fPulseBaseAdd);
    const float x = p->m_fPhase * beatLength + time;
    const float period = beatLength / p->m_fRate;
    // The share of the period already passed, stretched by rate times width. A product below 1
    // makes the pulse reach zero before the period ends, and the clamp then holds it there.
    const float q = Z::Mathf::Clamp01((std::fmod(Z::Mathf::Abs(x), period) / period) / (p->m_fRate * p->m_fWidth));
    // Before time zero the absolute value runs backwards, so q is used as it is. With rate and
    // width 1 the ramp thus falls in the same direction on both sides of zero.
    const float pulse = x >= 0.0f ? 1.0f - q : q;
    p->m_fValue = e + (1.0f - e) * pulse * p->m_fAmount;
}

// Puts the transform back to the pose last stored by Update or Snap, undoing changes made to it
// since. An external camera is skipped because its transform is driven from elsewhere.
void GameCamera::RestorePose()
{
    if (m_hCameraNode == nullptr || m_external)
        return;
    TransformState* state = m_hCameraNode->m_hTransformState.Get();
    m_hCameraNode->m_hTransform->set_localPosition(state->m_position);
    m_hCameraNode->m_hTransform->set_localRotation(state->m_rotation);
}

void GameCamera::PublishShaderGlobals()
{
    if (m_hCamera == nullptr)
        return;
    // The ids are resolved once and kept for later publishes by any camera.
    if (s_globalIds == nullptr)
    {
        s_globalIds = rt::NewArray<int32_t>(7);
        for (int32_t i = 0; i < 7; ++i)
            s_globalIds->data()[i] = Z::Shader::PropertyToID(Str(kGlobalNames[i]));
    }
    const int32_t* ids = s_globalIds->data();
    Z::Transform* t = m_hCameraNode->m_hTransform.Get();
    const Vector3 p = t->get_localPosition();
    // The view matrix is built with the camera near the origin, where floats are finest. An x of
    // 2350 gives a shift of -2300, so the matrix is made at 50 and the shader receives +2300 to
    // get back to level coordinates.
    const Vector3 shift(WrapToOrigin(p.x), WrapToOrigin(p.y), WrapToOrigin(p.z));
    // The residual is what the last placement left between the wanted position and the stored one.
    // It enters the matrices only; the transform returns to p below.
    t->set_localPosition(p + shift + m_residual);
    // The matrix depends on the transform, so it has to be read between the move and the return at
    // the end of this block.
    const Z::Matrix4x4 view = m_hCamera->get_worldToCameraMatrix();
    // The true flag asks for the projection as used when rendering into a texture, which can
    // differ in vertical direction from the one for the screen.
    const Z::Matrix4x4 gpu = Z::GL::GetGPUProjectionMatrix(m_hCamera->get_projectionMatrix() * view, true);
    Z::Shader::SetGlobalMatrix(ids[0], view);
    Z::Shader::SetGlobalMatrix(ids[1], gpu);
    Z::Shader::SetGlobalVector(ids[2], Z::Vector4(-shift.x, -shift.y, -shift.z, 0.0f));
    // Undoes the temporary move; without it the camera would really jump by the shift. The axes
    // and angles read next do not depend on position.
    t->set_localPosition(p);
    const Vector3 up = t->get_up(), right = t->get_right(), euler = t->get_localEulerAngles();
    Z::Shader::SetGlobalVector(ids[3], Z::Vector4(up.x, up.y, up.z, 0.0f));
    Z::Shader::SetGlobalVector(ids[4], Z::Vector4(right.x, right.y, right.z, 0.0f));
    Z::Shader::SetGlobalVector(ids[5], Z::Vector4(euler.x, euler.y, euler.z, 0.0f));
    // Field of view relative to 75 degrees: 75 gives 1 and 60 gives 0.8.
    Z::Shader::SetGlobalFloat(ids[6], m_hCamera->get_fieldOfView() / 75.0f);
}

// Takes off what Update added to the field of view. Update adds to the camera's current value, so
// the base has to be back before the next one.
void GameCamera::RestoreBaseFieldOfView()
{
    if (m_hCamera != nullptr)
        m_hCamera->set_fieldOfView(m_fBaseFieldOfView);
}

// Moves three independent noise legs, one per axis, each easing from the value shown last to a
// random target in -10..10, and scales the result into Euler angles. Frames shorter than 1/120 s
// are skipped whole: the noise holds its value and their time is not counted.
void GameCamera::UpdateNoise(float dt)
{
    if (dt < 0.008333334f)
        return;
    m_noiseTime = m_noiseTime + Vector3(dt, dt, dt);
    // Length of a leg in seconds: 2.8 at intensity 0 and 0.02 at intensity 1, so stronger noise
    // changes target more often. Both ends stay above zero.
    const float base = m_fNoiseIntensity * -2.78f + 2.8f;
    // The floor of 0.0001 keeps the lengths positive, since the easing below divides by them.
    auto durations = [&] {
        m_noiseDuration = Vector3(Z::Mathf::Max(base + m_noiseJitter.x, 0.0001f), Z::Mathf::Max(base + m_noiseJitter.y, 0.0001f),
                                  Z::Mathf::Max(base + m_noiseJitter.z, 0.0001f));
    };
    durations();
    // The x axis runs its legs at the plain base length; y and z get a random variation. Starting
    // from the value currently shown, not the old target, avoids a jump when the leg's length
    // changed midway.
    if (m_noiseTime.x > m_noiseDuration.x)
    {
        m_noiseTime.x = 0.0f;
        m_noiseJitter.x = 0.0f;
        m_noiseFrom.x = m_noiseValue.x;
        m_noiseTo.x = Z::Random::Range(-10.0f, 10.0f);
    }
    // Pointers to the y and z parts, so that one loop body can handle both axes.
    float* times[2] = {&m_noiseTime.y, &m_noiseTime.z};
    float* lengths[2] = {&m_noiseDuration.y, &m_noiseDuration.z};
    float* jitters[2] = {&m_noiseJitter.y, &m_noiseJitter.z};
    float* from[2] = {&m_noiseFrom.y, &m_noiseFrom.z};
    float* to[2] = {&m_noiseTo.y, &m_noiseTo.z};
    const float* values[2] = {&m_noiseValue.y, &m_noiseValue.z};
    for (int32_t i = 0; i < 2; ++i)
    {
        if (*times[i] > *lengths[i])
        {
            *times[i] = 0.0f;
            *jitters[i] = Z::Random::Range(-0.1f * base, 0.1f * base);
            *from[i] = *values[i];
            *to[i] = Z::Random::Range(-10.0f, 10.0f);
        }
    }
    // Computed a second time because the loop may have drawn new jitter. A leg that has just
    // restarted must be measured with its own length.
    durations();
    auto value = [&](float from, float to, float time, float length) {
        const float t = time / length;
        return Z::Mathf::Lerp(from, to, m_noiseLinear ? t : ObjectFactory::SineEase(t));
    };
    m_noiseValue = Vector3(value(m_noiseFrom.x, m_noiseTo.x, m_noiseTime.x, m_noiseDuration.x), value(m_noiseFrom.y, m_noiseTo.y, m_noiseTime.y, m_noiseDuration.y),
                           value(m_noiseFrom.z, m_noiseTo.z, m_noiseTime.z, m_noiseDuration.z));
    // An amplitude of zero on an axis switches its rotation off while the noise itself keeps
    // running.
    m_noiseEuler = Vector3::Scale(m_noiseValue, m_noiseAmplitude);
}

// Returns the runner's settings or the shared default, so Update and Snap can use the result
// without a null test.
rt::Ref<RenderFxSettings> GameCamera::Settings()
{
    if (m_hRunner != nullptr && m_hRunner->m_hFxSettings != nullptr)
        return m_hRunner->m_hFxSettings;
    // A level without its settings component follows with the defaults
    // (a component without an engine object, so tested as a plain pointer).
    if (s_hDefaultSettings.Get() == nullptr)
        s_hDefaultSettings = rt::New<RenderFxSettings>();
    return s_hDefaultSettings;
}

// Overwrites the three offsets with the record's values plus the marker's, whose position, angles
// and scale stand for camera, Euler and look offset. Update and Snap later add raise and distance
// to m_lookOffset; this fresh start each time keeps those from piling up.
void GameCamera::ReadOffsets(CameraInput* input)
{
    Z::Transform* marker = m_hOffsetMarker->m_hTransform.Get();
    const Vector3 position = marker->get_localPosition(), euler = marker->get_localEulerAngles(), scale = marker->get_localScale();
    m_cameraOffset = input->m_cameraOffset + position;
    m_eulerOffset = input->m_eulerOffset + euler;
    m_lookOffset = input->m_lookOffset + scale;
    // Keeps the look target off the camera position when the two offsets are equal. Raise and
    // distance are added to both and cancel out, so without this the look direction would be zero.
    m_lookOffset.z += 0.001f;
}

GameCamera::Angles GameCamera::ComputeAngles(CameraInput* in, RenderFxSettings* s)
{
    const float L = in->m_fLateral, H = in->m_fHeightNorm;
    Angles a;
    a.yaw = in->m_fYawFromDrive * in->m_fYawDrive * 8.0f + in->m_fYawFromLateral * Signed(s->m_hYawCurve.Get(), L);
    a.pitch = in->m_fPitchFromDrive * in->m_fPitchDrive * 80.0f + in->m_fPitchFromHeight * Signed(s->m_hPitchCurve.Get(), H);
    a.roll = in->m_fRollFromDrive * in->m_fRollDrive * 80.0f + in->m_fRollFromLateral * Signed(s->m_hRollCurve.Get(), L);
    // The orbit is driven by the roll drive too, with its own weight.
    a.orbit = in->m_fOrbitFromDrive * in->m_fRollDrive * 80.0f + in->m_fOrbitFromLateral * Signed(s->m_hOrbitCurve.Get(), L);
    a.raise = in->m_fRaise * s->m_hRaiseCurve->Evaluate(Z::Mathf::Abs(L));
    // The lateral part of the distance is scaled by a second curve over height, so the two offsets
    // act together; the height part is simply added.
    a.distance = in->m_fDistanceFromLateral * s->m_hDistanceCurve->Evaluate(Z::Mathf::Abs(L)) * s->m_hDistanceScaleCurve->Evaluate(Z::Mathf::Abs(H)) +
                 in->m_fDistanceFromHeight * s->m_hHeightDistanceCurve->Evaluate(Z::Mathf::Abs(H));
    return a;
}

// Builds the rotation the offsets are expressed in, between the world's axes and the rider's. A
// blend of 0 gives the world axis and 1 the rider's. It also writes the blended up and the
// adjusted forward back into the record, so it should run once per filled record; a second run
// would blend again.
Quaternion GameCamera::Frame(CameraInput* in, RenderFxSettings* s, Vector3* upOut)
{
    const Vector3 up = Vector3::Normalize(Vector3::Slerp(Vector3::get_up(), in->m_up, s->m_fUpBlend));
    // Turns forward by the same rotation that took the rider's up to the blended one, so the two
    // keep their angle. It must come before m_up is overwritten.
    in->m_forward = Quaternion::FromToRotation(in->m_up, up) * in->m_forward;
    in->m_up = up;
    const Vector3 forward = Vector3::Normalize(Vector3::Slerp(Vector3::get_forward(), in->m_forward, s->m_fForwardBlend));
    *upOut = up;
    return Quaternion::LookRotation(forward, up);
}

// Swings the camera about the target, then applies the turns that leave its position alone.
// orbitInput.x is pitch and orbitInput.y is yaw, in degrees. The transform must already hold the
// placed pose, in the same coordinates as target.
void GameCamera::Orbit(Vector3 target, Vector3 up, Z::Vector2 orbitInput)
{
    Z::Transform* t = m_hCameraNode->m_hTransform.Get();
    t->RotateAround(target, up, orbitInput.y + m_fOrbitYaw);
    // The right axis is read after the yaw swing, so the pitch goes about the camera's new side
    // direction.
    t->RotateAround(target, t->get_right(), orbitInput.x + m_fOrbitPitch);
    // Multiplied on the right, so these turns act in the camera's own axes: yaw, pitch, roll, then
    // offset, noise and look. Another order would give a different view.
    t->set_localRotation(t->get_localRotation() * m_yawRotation * m_pitchRotation * m_rollRotation * m_offsetRotation);
}

// Advances the camera by one frame. dt drives only the noise; the easing uses the session's
// smoothed delta time. In modes 0 to 2 the pose is worked out relative to the rider and the
// rider's position is added last, to keep the precision of small numbers.
void GameCamera::Update(rt::Ref<CameraInput> record, Z::Vector2 rideOrbit, float dt)
{
    if (m_hCamera == nullptr)
        return;
    CameraInput* in = record.Get();
    RenderFxSettings* s = Settings().Get();
    // Cleared first, so a mode that does no placement publishes without a leftover from an earlier
    // frame.
    m_residual = Vector3();
    const float w = GameSessionState::GetSmoothedSpeedDeltaTime();
    // Runs before the record's noise values are taken over below, so the noise moves with the
    // intensity and amplitude of the previous Update or Snap.
    UpdateNoise(dt);
    m_mode = in->m_mode;
    m_external = in->m_external;
    // The rider factor: the player's override blend while its position
    // override is active.  The player defines no position override or
    // blend, so the factor is 1.
    const float k = 1.0f;
    m_fNoiseIntensity = Z::Mathf::Clamp01(in->m_fNoiseIntensity + m_fNoiseIntensityAdd);
    m_noiseLinear = in->m_noiseLinear;
    m_noiseAmplitude = in->m_noiseAmplitude * (1.0f + m_fNoiseAmplitudeAdd);
    ReadOffsets(in);

    Vector3 look;
    Z::Vector2 orbitInput;
    // In an alternate session the controls are not read, and look and orbit keep their initial
    // values.
    if (!m_hRunner->IsAlternateSession())
    {
        Ref<GameInput> input = Services::GetInput();
        const Z::Vector2 lookScale = input->GetLookScale(), orbitScale = input->GetOrbitScale();
        const float dx = input->GetLookDeflectionX(), dy = input->GetLookDeflectionY();
        // Vertical deflection turns about x, with its sign reversed, and horizontal deflection
        // about y. The orbit input uses the same layout with its own scale.
        look = Vector3(-dy * lookScale.x, dx * lookScale.y, 0.0f);
        orbitInput = Z::Vector2(-dy * orbitScale.x, dx * orbitScale.y);
        if (m_lookOverride)
            look = Vector3(m_lookOverrideAngles.x, m_lookOverrideAngles.y, 0.0f);
    }
    // While the look is held, the last values recorded before the hold are used again; otherwise
    // this frame's values are recorded for a later hold.
    if (m_hRunner->GetSession()->IsLookInputHeld())
    {
        look = Vector3(m_heldLook.x, m_heldLook.y, 0.0f);
        orbitInput = m_heldOrbit;
    }
    else
    {
        m_heldOrbit = orbitInput;
        m_heldLook = Z::Vector2(look.x, look.y);
    }
    // The look is applied after the offset and noise, in the frame they have already turned.
    m_offsetRotation = Quaternion::Euler(m_eulerOffset + m_noiseEuler) * Quaternion::Euler(look);
    // Gets the negated noise and look angles, but not the Euler offset, so that this child turns
    // against the camera's movement.
    if (m_hCounterNode != nullptr)
        m_hCounterNode->m_hTransform->set_localRotation(Quaternion::Euler(m_noiseEuler * -1.0f) * Quaternion::Euler(look * -1.0f));

    Z::Transform* t = m_hCameraNode->m_hTransform.Get();
    TransformState* state = m_hCameraNode->m_hTransformState.Get();
    // The unsigned cast sends -1 to a huge number, so this one test accepts exactly modes 0, 1 and
    // 2.
    if (static_cast<uint32_t>(m_mode) < 3u)
    {
        const float fYaw = BlendFactor(w, in->m_fYawStiffness) * k, fPitch = BlendFactor(w, in->m_fPitchStiffness) * k;
        const float fRoll = BlendFactor(w, in->m_fRollStiffness) * k, fOrbit = BlendFactor(w, in->m_fOrbitStiffness) * k;
        const float fFollow = BlendFactor(w, in->m_fFollowStiffness) * k, fRaise = BlendFactor(w, in->m_fRaiseStiffness) * k;
        const float fDistance = BlendFactor(w, in->m_fDistanceStiffness) * k;

        m_right = in->m_right;
        // m_fHeight carries the raw lateral offset here. This frame's value is pushed before
        // sampling, so a delay of 0 reads the current offset.
        m_hLateralDelay->Push(in->m_fHeight);
        // Smoothed twice: first taken from the past by the delay, then eased by the follow factor.
        m_fDelayedLateral = Z::Mathf::Lerp(m_fDelayedLateral, m_hLateralDelay->Sample(s->m_fLateralDelay), fFollow);
        // The scalar is delayed rather than the vector, so an old offset is laid along the rider's
        // present right axis and bends with the track.
        m_lateralFollow = m_right * m_fDelayedLateral;
        m_heightFollow = Vector3::Lerp(m_heightFollow, in->m_heightVector, fFollow);
        // An offset from the rider, not a level position; the rider's position joins in at the
        // placement.
        const Vector3 P = m_lateralFollow * in->m_fLateralFollow + m_heightFollow * in->m_fHeightFollow;

        const Angles a = ComputeAngles(in, s);
        m_yawRotation = Quaternion::Slerp(m_yawRotation, Quaternion::Euler(0.0f, a.yaw, 0.0f), fYaw);
        m_pitchRotation = Quaternion::Slerp(m_pitchRotation, Quaternion::Euler(a.pitch, 0.0f, 0.0f), fPitch);
        m_rollRotation = Quaternion::Slerp(m_rollRotation, Quaternion::Euler(0.0f, 0.0f, a.roll), fRoll);
        m_fOrbit = Z::Mathf::Lerp(m_fOrbit, a.orbit, fOrbit);
        m_fRaise = Z::Mathf::Lerp(m_fRaise, a.raise, fRaise);
        m_fDistance = Z::Mathf::Lerp(m_fDistance, a.distance, fDistance);

        Vector3 up;
        const Quaternion Q = Frame(in, s, &up);
        // The eased raise and distance go to the look target here and to the camera position
        // below, so they shift the camera without tilting it.
        m_lookOffset.y += m_fRaise;
        m_lookOffset.z += m_fDistance;
        m_fAnchorBlend = in->m_fAnchorBlend;
        // The anchor is given in level coordinates, so it is made relative to the rider like P;
        // the subtraction of two large positions is done in double.
        const Vector3 anchor = Narrow(Wide(in->m_anchorPosition) - Wide(in->m_position));
        // Blend 0 looks at the rider's target, 1 at the anchor's, each with the look offset turned
        // into its own frame.
        const Vector3 target = Vector3::Lerp(P + Q * m_lookOffset, anchor + in->m_anchorRotation * m_lookOffset, m_fAnchorBlend);

        // The stored pose before this frame, which the placement blends
        // from.
        const Vector3 previousPosition = state->m_position;
        const Quaternion previousRotation = state->m_rotation;
        const Vector3 position = P + Q * (m_cameraOffset + Vector3(0.0f, m_fRaise, m_fDistance));
        state->m_position = position;
        state->m_rotation = Quaternion::LookRotation(Vector3::Normalize(target - position), up);
        t->set_localPosition(state->m_position);
        t->set_localRotation(state->m_rotation);

        // With k = 1 both orbit angles take their new value at once; the easing of the yaw already
        // happened in m_fOrbit.
        m_fOrbitYaw = Z::Mathf::Lerp(m_fOrbitYaw, m_fOrbit - s->m_fOrbitYaw + rideOrbit.x, k);
        m_fOrbitPitch = Z::Mathf::Lerp(m_fOrbitPitch, s->m_fOrbitPitch + rideOrbit.y, k);
        // Runs while the pose and the target are both still relative to the rider.
        Orbit(target, up, orbitInput);

        Ref<GameSessionState> session = m_hRunner->GetSession();
        if (m_mode == 1 && !in->m_ignoreTimedSection && session->IsInTimedSection())
        {
            // Inside a timed section the camera turns with the section about
            // its pivot, unsmoothed.
            t->set_localPosition(t->get_localPosition() + in->m_position);
            session->RotateInSection(Ref<Z::Transform>(t), 1, 0, -session->GetSectionAngle());
            // Reads the turned pose back so that the next frame and RestorePose start from it.
            state->m_position = t->get_localPosition();
            state->m_rotation = t->get_localRotation();
        }
        else
        {
            // Placement: the rider position comes back in double precision.
            const Vector3d placed = Wide(t->get_localPosition()) + Wide(in->m_position);
            const Vector3d from = Wide(previousPosition);
            // With k = 1 this lands on the placed position, and the residual is then no more than
            // rounding. With a k of 0.25, a move from 100 to 108 would store 102 and leave 6 as
            // residual.
            const Vector3d blended = from + (placed - from) * static_cast<double>(Z::Mathf::Clamp01(k));
            state->m_position = Narrow(blended);
            state->m_rotation = Quaternion::Slerp(previousRotation, t->get_localRotation(), k);
            t->set_localPosition(state->m_position);
            t->set_localRotation(state->m_rotation);
            m_residual = Narrow(placed - blended);
        }
    }
    else if (m_mode == 3 && !m_external)
    {
        // Mode 3 holds the stored pose. In other modes, or when external, the transform is left as
        // it is.
        t->set_localPosition(state->m_position);
        t->set_localRotation(state->m_rotation);
    }

    Z::Camera* camera = m_hCamera.Get();
    // Adds to the camera's present value, so the base must be restored in between: an add of 2 on
    // 60 gives 62, and 64 the next frame if nothing resets it.
    camera->set_fieldOfView(camera->get_fieldOfView() + m_fFieldOfViewAdd);
    const float D = m_hEffects != nullptr ? m_hEffects->m_fFogEnd : kDefaultFogEnd;
    // The margin of 10 keeps the backdrop, placed at D, in front of the far plane. The default
    // gives 310.
    camera->set_farClipPlane(D + 10.0f);
    if (m_hBackdropNode != nullptr)
    {
        // Measures the diagonal of the view at distance D and uses it as the side of a square,
        // which covers the view at any aspect ratio: a 40 by 30 view gives 50. The field of view
        // and far plane must be final by now.
        const float size = (camera->ViewportToWorldPoint(Vector3(0.0f, 0.0f, D)) - camera->ViewportToWorldPoint(Vector3(1.0f, 1.0f, D))).get_magnitude();
        TransformState* backdrop = m_hBackdropNode->m_hTransformState.Get();
        backdrop->m_scale.x = size;
        backdrop->m_scale.y = size;
        backdrop->m_position.z = D;
        m_hBackdropNode->m_hTransform->set_localScale(backdrop->m_scale);
        m_hBackdropNode->m_hTransform->set_localPosition(backdrop->m_position);
    }
    // Comes last so that the background camera copies the final values and the two pictures line
    // up.
    SetCameraClips(m_hBackgroundCamera.Get(), camera->get_fieldOfView(), camera->get_farClipPlane(), camera->get_nearClipPlane());
}

// Puts the camera straight onto its target, for starts and jumps where easing from the old pose
// would show a sweep. Noise rotation and player look are left out of the pose. It ends by
// publishing, so the shaders match at once.
void GameCamera::Snap(rt::Ref<CameraInput> record, Z::Vector2 rideOrbit)
{
    if (m_hCamera == nullptr)
        return;
    CameraInput* in = record.Get();
    RenderFxSettings* s = Settings().Get();
    // Must precede the assignments below, since it would wipe the mode, noise and offsets they
    // set.
    Reset();
    if (m_hDeferredBehaviour != nullptr)
        m_hDeferredBehaviour->set_enabled(true);
    m_mode = in->m_mode;
    m_external = in->m_external;
    m_fNoiseIntensity = in->m_fNoiseIntensity;
    m_noiseLinear = in->m_noiseLinear;
    m_noiseAmplitude = in->m_noiseAmplitude;
    Z::Transform* t = m_hCameraNode->m_hTransform.Get();
    TransformState* state = m_hCameraNode->m_hTransformState.Get();
    // Outside modes 0 to 2 there is no pose to compute; mode 3 without an external camera
    // re-applies the stored one. The globals are published in either case.
    if (static_cast<uint32_t>(m_mode) >= 3u)
    {
        if (m_mode == 3 && !m_external)
        {
            t->set_localPosition(state->m_position);
            t->set_localRotation(state->m_rotation);
        }
        PublishShaderGlobals();
        return;
    }
    ReadOffsets(in);
    m_offsetRotation = Quaternion::Euler(m_eulerOffset);
    m_fDelayedLateral = in->m_fHeight;
    // Fills the whole history with the present offset, so that the next Updates do not read values
    // from before the jump.
    m_hLateralDelay->Fill(in->m_fHeight);
    m_right = in->m_right;
    m_lateralFollow = in->m_lateralVector;
    m_heightFollow = in->m_heightVector;
    // Unlike in Update, the rider's position is included from the start, so target, anchor and
    // position are all in level coordinates.
    const Vector3 P = in->m_position + m_lateralFollow * in->m_fLateralFollow + m_heightFollow * in->m_fHeightFollow;

    const Angles a = ComputeAngles(in, s);
    m_yawRotation = Quaternion::Euler(0.0f, a.yaw, 0.0f);
    m_pitchRotation = Quaternion::Euler(a.pitch, 0.0f, 0.0f);
    m_rollRotation = Quaternion::Euler(0.0f, 0.0f, a.roll);
    Vector3 up;
    const Quaternion Q = Frame(in, s, &up);
    m_lookOffset.y += a.raise;
    m_lookOffset.z += a.distance;
    m_fAnchorBlend = in->m_fAnchorBlend;
    const Vector3 target = Vector3::Lerp(P + Q * m_lookOffset, in->m_anchorPosition + in->m_anchorRotation * m_lookOffset, m_fAnchorBlend);
    const Vector3 position = P + Q * (m_cameraOffset + Vector3(0.0f, a.raise, a.distance));
    // The transform needs its pose before Orbit, which turns it from where it stands.
    t->set_localPosition(position);
    t->set_localRotation(Quaternion::LookRotation(Vector3::Normalize(target - position), up));

    m_fOrbitYaw = a.orbit - s->m_fOrbitYaw + rideOrbit.x;
    m_fOrbitPitch = s->m_fOrbitPitch + rideOrbit.y;
    Orbit(target, up, Z::Vector2());
    // Stored after the orbit, so the saved pose includes every turn and is the one the next Update
    // blends from.
    state->m_position = t->get_localPosition();
    state->m_rotation = t->get_localRotation();
    PublishShaderGlobals();
}
}  // namespace Game

// Describes the type to the runtime by field name. Each string is paired with its member by hand,
// so a renamed or added member needs its entry here changed as well.
void Game::CameraTargetSample::rt_Describe(rt::ClassBuilder<CameraTargetSample>& b)
{
    b.Field("forward", &CameraTargetSample::forward)
        .Field("right", &CameraTargetSample::right)
        .Field("up", &CameraTargetSample::up)
        .Field("position", &CameraTargetSample::position)
        .Field("sideOffset", &CameraTargetSample::sideOffset)
        .Field("upOffset", &CameraTargetSample::upOffset)
        .Field("value0", &CameraTargetSample::value0)
        .Field("value1", &CameraTargetSample::value1)
        .Field("value2", &CameraTargetSample::value2)
        .Field("lateralOffset", &CameraTargetSample::lateralOffset)
        .Field("extraValue", &CameraTargetSample::extraValue);
}

ZERUZ_REGISTER(Game::CameraTargetSample)

void Game::CameraPulseTarget::rt_Describe(rt::ClassBuilder<CameraPulseTarget>& b)
{
    // The runtime runs this constructor for new instances, which is how the pulse factors get
    // their nonzero defaults.
    b.Ctor<&CameraPulseTarget::Ctor>()
        .Field("m_fBase", &CameraPulseTarget::m_fBase)
        .Field("m_fValue", &CameraPulseTarget::m_fValue)
        .Field("m_fAmount", &CameraPulseTarget::m_fAmount)
        .Field("m_fPhase", &CameraPulseTarget::m_fPhase)
        .Field("m_fRate", &CameraPulseTarget::m_fRate)
        .Field("m_fWidth", &CameraPulseTarget::m_fWidth)
        .Field("m_fInputA", &CameraPulseTarget::m_fInputA)
        .Field("m_fInputB", &CameraPulseTarget::m_fInputB);
}

ZERUZ_REGISTER(Game::CameraPulseTarget)

void Game::GameCamera::rt_Describe(rt::ClassBuilder<GameCamera>& b)
{
    using C = GameCamera;
    // Fields are marked private while the methods carry no such flag. The static arrays are listed
    // separately from the instance fields.
    b.Ctor<&C::Ctor>()
        .Field("m_mode", &C::m_mode, rt::kFieldPrivate)
        .Field("m_external", &C::m_external, rt::kFieldPrivate)
        .Field("m_fOrbit", &C::m_fOrbit, rt::kFieldPrivate)
        .Field("m_fRaise", &C::m_fRaise, rt::kFieldPrivate)
        .Field("m_fDistance", &C::m_fDistance, rt::kFieldPrivate)
        .Field("m_fOrbitYaw", &C::m_fOrbitYaw, rt::kFieldPrivate)
        .Field("m_fOrbitPitch", &C::m_fOrbitPitch, rt::kFieldPrivate)
        .Field("m_fDelayedLateral", &C::m_fDelayedLateral, rt::kFieldPrivate)
        .Field("m_right", &C::m_right, rt::kFieldPrivate)
        .Field("m_lateralFollow", &C::m_lateralFollow, rt::kFieldPrivate)
        .Field("m_heightFollow", &C::m_heightFollow, rt::kFieldPrivate)
        .Field("m_yawRotation", &C::m_yawRotation, rt::kFieldPrivate)
        .Field("m_pitchRotation", &C::m_pitchRotation, rt::kFieldPrivate)
        .Field("m_rollRotation", &C::m_rollRotation, rt::kFieldPrivate)
        .Field("m_cameraOffset", &C::m_cameraOffset, rt::kFieldPrivate)
        .Field("m_eulerOffset", &C::m_eulerOffset, rt::kFieldPrivate)
        .Field("m_offsetRotation", &C::m_offsetRotation, rt::kFieldPrivate)
        .Field("m_lookOffset", &C::m_lookOffset, rt::kFieldPrivate)
        .Field("m_fAnchorBlend", &C::m_fAnchorBlend, rt::kFieldPrivate)
        .Field("m_fNoiseIntensity", &C::m_fNoiseIntensity, rt::kFieldPrivate)
        .Field("m_noiseLinear", &C::m_noiseLinear, rt::kFieldPrivate)
        .Field("m_noiseFrom", &C::m_noiseFrom, rt::kFieldPrivate)
        .Field("m_noiseTo", &C::m_noiseTo, rt::kFieldPrivate)
        .Field("m_noiseTime", &C::m_noiseTime, rt::kFieldPrivate)
        .Field("m_noiseAmplitude", &C::m_noiseAmplitude, rt::kFieldPrivate)
        .Field("m_noiseEuler", &C::m_noiseEuler, rt::kFieldPrivate)
        .Field("m_noiseValue", &C::m_noiseValue, rt::kFieldPrivate)
        .Field("m_noiseDuration", &C::m_noiseDuration, rt::kFieldPrivate)
        .Field("m_noiseJitter", &C::m_noiseJitter, rt::kFieldPrivate)
        .Field("m_fBaseFieldOfView", &C::m_fBaseFieldOfView, rt::kFieldPrivate)
        .Field("m_fBaseFarClip", &C::m_fBaseFarClip, rt::kFieldPrivate)
        .Field("m_fBaseNearClip", &C::m_fBaseNearClip, rt::kFieldPrivate)
        .Field("m_fFieldOfViewAdd", &C::m_fFieldOfViewAdd, rt::kFieldPrivate)
        .Field("m_fNoiseIntensityAdd", &C::m_fNoiseIntensityAdd, rt::kFieldPrivate)
        .Field("m_fNoiseAmplitudeAdd", &C::m_fNoiseAmplitudeAdd, rt::kFieldPrivate)
        .Field("m_fPulseBaseAdd", &C::m_fPulseBaseAdd, rt::kFieldPrivate)
        .Field("m_fEffectTotal", &C::m_fEffectTotal, rt::kFieldPrivate)
        .Field("m_fSharedValue", &C::m_fSharedValue, rt::kFieldPrivate)
        .Field("m_lookOverride", &C::m_lookOverride, rt::kFieldPrivate)
        .Field("m_lookOverrideAngles", &C::m_lookOverrideAngles, rt::kFieldPrivate)
        .Field("m_heldLook", &C::m_heldLook, rt::kFieldPrivate)
        .Field("m_heldOrbit", &C::m_heldOrbit, rt::kFieldPrivate)
        .Field("m_hCamera", &C::m_hCamera, rt::kFieldPrivate)
        .Field("m_hPulseTarget", &C::m_hPulseTarget, rt::kFieldPrivate)
        .Field("m_hRunner", &C::m_hRunner, rt::kFieldPrivate)
        .Field("m_hCameraNode", &C::m_hCameraNode, rt::kFieldPrivate)
        .Field("m_hBackdropNode", &C::m_hBackdropNode, rt::kFieldPrivate)
        .Field("m_hOffsetMarker", &C::m_hOffsetMarker, rt::kFieldPrivate)
        .Field("m_hCounterNode", &C::m_hCounterNode, rt::kFieldPrivate)
        .Field("m_hBackgroundCamera", &C::m_hBackgroundCamera, rt::kFieldPrivate)
        .Field("m_hBackgroundNode", &C::m_hBackgroundNode, rt::kFieldPrivate)
        .Field("m_hDeferredBehaviour", &C::m_hDeferredBehaviour, rt::kFieldPrivate)
        .Field("m_hLateralDelay", &C::m_hLateralDelay, rt::kFieldPrivate)
        .Field("m_residual", &C::m_residual, rt::kFieldPrivate)
        .Field("m_follow2D", &C::m_follow2D, rt::kFieldPrivate)
        .Field("m_follow2DValues", &C::m_follow2DValues, rt::kFieldPrivate)
        .Field("m_fPromptValue", &C::m_fPromptValue, rt::kFieldPrivate)
        .Field("m_hEffects", &C::m_hEffects, rt::kFieldPrivate)
        .Field("m_hInput", &C::m_hInput, rt::kFieldPrivate)
        .StaticField("s_sourceLayers", &C::s_sourceLayers, rt::kFieldPrivate)
        .StaticField("s_targetLayers", &C::s_targetLayers, rt::kFieldPrivate)
        .StaticField("s_globalIds", &C::s_globalIds, rt::kFieldPrivate)
        .Method<&C::GetCamera>("GetCamera")
        .Method<&C::GetCameraTransform>("GetCameraTransform")
        .Method<&C::GetCameraOffset>("GetCameraOffset")
        .Method<&C::GetOffsetMarkerObject>("GetOffsetMarkerObject")
        .Method<&C::GetBaseFieldOfView>("GetBaseFieldOfView")
        .Method<&C::SetFieldOfViewAdd>("SetFieldOfViewAdd")
        .Method<&C::SetNoiseIntensityAdd>("SetNoiseIntensityAdd")
        .Method<&C::SetNoiseAmplitudeAdd>("SetNoiseAmplitudeAdd")
        .Method<&C::SetPulseBaseAdd>("SetPulseBaseAdd")
        .Method<&C::GetSharedValue>("GetSharedValue")
        .Method<&C::SetSharedValue>("SetSharedValue")
        .Method<&C::SetLookOverride>("SetLookOverride")
        .Method<&C::SetPulseInputA>("SetPulseInputA")
        .Method<&C::SetPulseInputB>("SetPulseInputB")
        .Method<&C::SetFollow2D>("SetFollow2D")
        .Method<&C::SetPromptValue>("SetPromptValue")
        .Method<&C::SetBackgroundCameraEnabled>("SetBackgroundCameraEnabled")
        .Method<&C::BeginWholeLevelView>("BeginWholeLevelView")
        .Method<&C::Begin>("Begin")
        .Method<&C::ApplyPathState>("ApplyPathState")
        .Method<&C::UpdateFrame>("UpdateFrame")
        .Method<&C::UpdateBeat>("UpdateBeat")
        .Method<&C::Reset>("Reset")
        .Method<&C::RefreshRenderTarget>("RefreshRenderTarget")
        .Method<&C::UpdatePulse>("UpdatePulse")
        .Method<&C::RestorePose>("RestorePose")
        .Method<&C::Publish>("Publish")
        .Method<&C::RestoreBaseFieldOfView>("RestoreBaseFieldOfView");
}

ZERUZ_REGISTER(Game::GameCamera)
