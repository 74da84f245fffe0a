/*
 * Moves a wrapped camera towards a requested view and adds a random sway on top. Ctor prepares the
 * camera, and in play mode also its target texture and the global shader values. After that, each
 * Update advances the sway, derives a goal from the view and the pivot, and eases the Transform
 * towards it. The sway fields and the node's recorded state carry the motion from one frame to the
 * next. Zones supply a weight for a point, and views can be copied or blended in place.
 */
#include "game/stage/StageCamera.h"

#include <cmath>

#include "game/camera/GameViewEffects.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Z::Vector3;

namespace
{
constexpr int32_t kStageCameraClearSolid = 2;

// Returns a reference, so the sway loops can write an axis as well as read it. Any k other than 0
// or 1 means z.
float& StageCameraAxis(Vector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
}  // namespace

void StageCameraView::Ctor()
{
    m_fFov = 55.0f;
    m_orbit = Vector3(0, 0, 0);
    m_offset = Vector3(0, 0, 0);
    m_tilt = Vector3(0, 0, 0);
    m_fSwayIntensity = 0.0f;
    m_swayAmplitude = Vector3(0, 0, 0);
}

// Copies value by value, so the two views stay independent. A new field has to be added here and
// in LerpTo.
void StageCameraView::CopyFrom(Ref<StageCameraView> other)
{
    m_fFov = other->m_fFov;
    m_orbit = other->m_orbit;
    m_offset = other->m_offset;
    m_tilt = other->m_tilt;
    m_fSwayIntensity = other->m_fSwayIntensity;
    m_swayAmplitude = other->m_swayAmplitude;
}

// Changes this view itself, so repeated calls close part of the remaining gap: from 55 towards 35
// with t = 0.5, the field of view becomes 45 and then 40.
void StageCameraView::LerpTo(Ref<StageCameraView> other, float t)
{
    m_fFov = Z::Mathf::Lerp(m_fFov, other->m_fFov, t);
    m_orbit = Vector3::Lerp(m_orbit, other->m_orbit, t);
    m_offset = Vector3::Lerp(m_offset, other->m_offset, t);
    m_tilt = Vector3::Lerp(m_tilt, other->m_tilt, t);
    m_fSwayIntensity = Z::Mathf::Lerp(m_fSwayIntensity, other->m_fSwayIntensity, t);
    m_swayAmplitude = Vector3::Lerp(m_swayAmplitude, other->m_swayAmplitude, t);
}

// The object has to carry a Camera, which is used right away; the effects component is optional
// and may sit on a child.
void StageCamera::Ctor(Ref<Z::GameObject> go)
{
    ResetSway();
    m_unused = Vector3(0, 0, 0);
    m_hNode = Services::GetObjectFactory()->GetSceneUtil()->WrapExisting(rt::NewString(""), go);
    m_hCamera = go->GetComponent<Z::Camera>();
    int32_t mask = 0;
    // The mask grows through 0x1, 0x401 and 0xC01 to 0x8C01; the last pass leaves all four layers
    // (0, 10, 11 and 15) visible.
    for (const int32_t bit : kCullingLayers)
    {
        mask |= bit;
        m_hCamera->set_cullingMask(mask);
    }
    m_hCamera->set_clearFlags(kStageCameraClearSolid);
    m_hCamera->set_allowHDR(false);
    m_hCamera->set_useOcclusionCulling(false);
    m_hCamera->set_allowMSAA(false);
    m_hEffects = go->GetComponentInChildren<GameViewEffects>();
    // Outside play mode no target is created, so the camera keeps its own output and the effect
    // globals are not touched.
    if (Z::Application::get_isPlaying())
    {
        Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
        m_hTarget = rt::New<Z::RenderTexture>(metrics->GetViewWidth(), metrics->GetViewHeight(), kDepthBits, kFormatARGB32);
        m_hTarget->set_name(Z::Api::Str(kTargetName));
        m_hCamera->set_rect(Z::Rect(0, 0, 1, 1));
        m_hCamera->set_targetTexture(m_hTarget);
        // A scene without the effects component keeps the shaders' own
        // global values.
        if (m_hEffects != nullptr)
        {
            Ref<GameViewEffects> e = m_hEffects;
            // The working values go back to their base before they are published below, so changes
            // from earlier use don't carry over.
            e->m_fFogValue = e->m_fFogBase;
            e->m_fPaletteBlendValue = e->m_fPaletteBlend;
            // The indices tie each value to its place in kGlobalNames; reordering that array would
            // send values to the wrong globals.
            Z::Shader::SetGlobalTexture(Z::Api::Str(kGlobalNames[0]), e->m_hPaletteTexture);
            Z::Shader::SetGlobalTexture(Z::Api::Str(kGlobalNames[1]), e->m_hPaletteTextureB);
            Z::Shader::SetGlobalFloat(Z::Api::Str(kGlobalNames[2]), e->m_fPaletteBlendValue);
            Z::Shader::SetGlobalFloat(Z::Api::Str(kGlobalNames[3]), e->m_fFogDensity);
            Z::Shader::SetGlobalFloat(Z::Api::Str(kGlobalNames[4]), e->m_fFogStart);
            Z::Shader::SetGlobalFloat(Z::Api::Str(kGlobalNames[5]), e->m_fFogEnd);
            Z::Shader::SetGlobalFloat(Z::Api::Str(kGlobalNames[6]), e->m_fFogFalloff);
            Z::Shader::SetGlobalTexture(Z::Api::Str(kGlobalNames[7]), e->m_hFogTexture);
            Z::Shader::SetGlobalTexture(Z::Api::Str(kGlobalNames[8]), e->m_hFogMaskTexture);
            Z::Shader::SetGlobalFloat(Z::Api::Str(kGlobalNames[9]), e->m_fFogValue);
            Z::Shader::SetGlobalColor(Z::Shader::PropertyToID(Z::Api::Str(kGlobalNames[10])), e->m_tintColor);
        }
    }
    LoadTextures();
}

// A texture that can't be loaded is skipped, and its global keeps whatever it held.
void StageCamera::LoadTextures()
{
    // The resources keep what they loaded: a later camera gets the same
    // textures back without reading them again.
    for (int i = 0; i < 2; ++i)
        if (Ref<Z::Texture2D> t = rt::Cast<Z::Texture2D>(Z::Resources::Load(Z::Api::Str(kTextureResources[i]))); t != nullptr)
            Z::Shader::SetGlobalTexture(Z::Api::Str(kTextureGlobals[i]), t);
}

// With every duration at 0, the next step that UpdateSway accepts runs past it on all axes and
// picks fresh targets before anything is divided by a duration.
void StageCamera::ResetSway()
{
    m_swayFrom = m_swayTo = m_swayElapsed = m_swayCurrent = m_swayDuration = Vector3(0, 0, 0);
}

// Each axis runs its own clock between two values, so the three drift out of step. When a clock
// runs out, that axis gets a new target and a new duration.
void StageCamera::UpdateSway(float dt, float intensity, Vector3 amplitude)
{
    if (dt < kSwayMinStep)
        return;
    m_swayElapsed = m_swayElapsed + Vector3(dt, dt, dt);
    for (int k = 0; k < 3; ++k)
    {
        if (StageCameraAxis(m_swayElapsed, k) <= StageCameraAxis(m_swayDuration, k))
            continue;
        StageCameraAxis(m_swayElapsed, k) = 0.0f;
        // The new leg starts from the current value, so the sway doesn't jump.
        StageCameraAxis(m_swayFrom, k) = StageCameraAxis(m_swayCurrent, k);
        const float a = StageCameraAxis(amplitude, k);
        // An amplitude of 0.2 gives a swing of 0.2 to 2, to either side with about equal chance.
        // An amplitude of 0 brings the axis to rest at 0.
        const float magnitude = Z::Random::Range(a, 10.0f * a);
        StageCameraAxis(m_swayTo, k) = Z::Random::get_value() > 0.5f ? magnitude : -magnitude;
        // Intensity 0 gives legs of 2.8 to 4 seconds, intensity 1 legs of 0.01 to 0.04. Keep it
        // within 0 to 1: much beyond that the bounds turn negative.
        StageCameraAxis(m_swayDuration, k) = Z::Random::Range(2.8f - 2.79f * intensity, 4.0f - 3.96f * intensity);
    }
    // Comes after the loop above, so expired clocks have been restarted and the eased fraction
    // stays within 0 to 1.
    for (int k = 0; k < 3; ++k)
        StageCameraAxis(m_swayCurrent, k) =
            Z::Mathf::Lerp(StageCameraAxis(m_swayFrom, k), StageCameraAxis(m_swayTo, k),
                           ObjectFactory::SineEase(StageCameraAxis(m_swayElapsed, k) / StageCameraAxis(m_swayDuration, k)));
}

void StageCamera::Update(Ref<StageCameraView> view, float dt, Vector3 pivot)
{
    UpdateSway(dt, view->m_fSwayIntensity, view->m_swayAmplitude);
    m_hCamera->set_fieldOfView(view->m_fFov);
    const Z::Quaternion orbit = Z::Quaternion::Euler(view->m_orbit);
    const Z::Quaternion tilt = Z::Quaternion::Euler(view->m_tilt);
    // Rebuilt from the direction alone, which drops any roll in the orbit; roll comes from the
    // tilt.
    const Z::Quaternion look = Z::Quaternion::LookRotation(orbit * Vector3(0, 0, 1), Vector3(0, 1, 0));
    Ref<TransformState> state = m_hNode->m_hTransformState;
    // The offset turns with the look direction: (0, 0, -5) keeps the camera five units behind the
    // pivot whatever the orbit.
    state->m_position = pivot + look * view->m_offset;
    Ref<Z::Transform> t = m_hNode->m_hTransform;
    // The record holds the goal while the Transform trails it, closing about a sixth of the gap
    // per frame at 60 frames a second. The cap at 1 prevents overshoot.
    t->set_localPosition(Vector3::Lerp(t->get_localPosition(), state->m_position, std::fmin(dt * 10.0f, 1.0f)));
    // Here the record itself is the eased rotation. The sway is added only to the Transform below,
    // so it never feeds into the next frame's easing.
    state->m_rotation = Z::Quaternion::Slerp(state->m_rotation, look * tilt, std::fmin(dt * 6.0f, 1.0f));
    t->set_localRotation(state->m_rotation * Z::Quaternion::Euler(m_swayCurrent));
}

// The new curve has no keys, so the zone weighs 0 until the scene supplies at least two.
void StageCameraZone::Ctor()
{
    m_fHeight = 2.0f;
    m_hWeightCurve = rt::New<Z::AnimationCurve>();
    m_hView = rt::New<StageCameraView>();
}

// The zone is an upright column starting at its own height: at y = 1 with height 2 it takes in 1
// up to, but not including, 3. The point has to be in the space of the zone's local position.
float StageCameraZone::GetWeight(Vector3 q)
{
    const Vector3 c = get_transform()->get_localPosition();
    if (q.y < c.y || q.y >= c.y + m_fHeight || m_hWeightCurve == nullptr || m_hWeightCurve->get_length() < 2)
        return 0.0f;
    const float dx = c.x - q.x, dz = c.z - q.z;
    // The curve is read by horizontal distance in units: offsets of 3 and 4 evaluate it at 5.
    return Z::Mathf::Clamp01(m_hWeightCurve->Evaluate(std::sqrt(dx * dx + dz * dz)));
}

// With these defaults GetLength gives 0.
void StageCameraShot::Ctor()
{
    m_fFov = 55.0f;
    m_fBlendIn = 0.0f;
    m_fBlendOut = 0.0f;
    m_fHold = 0.0f;
}
}  // namespace Game

void Game::StageCameraView::rt_Describe(rt::ClassBuilder<StageCameraView>& b)
{
    // A view is a plain object held by a zone's m_hView; the serializable flag lets its values be
    // stored with the zone.
    b.Ctor<&StageCameraView::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_fFov", &StageCameraView::m_fFov)
        .Field("m_orbit", &StageCameraView::m_orbit)
        .Field("m_offset", &StageCameraView::m_offset)
        .Field("m_tilt", &StageCameraView::m_tilt)
        .Field("m_fSwayIntensity", &StageCameraView::m_fSwayIntensity)
        .Field("m_swayAmplitude", &StageCameraView::m_swayAmplitude)
        .Method<&StageCameraView::CopyFrom>("CopyFrom")
        .Method<&StageCameraView::LerpTo>("LerpTo");
}

void Game::StageCamera::rt_Describe(rt::ClassBuilder<StageCamera>& b)
{
    // No Ctor is named, as the only one needs the GameObject to wrap.
    b.Field("m_swayFrom", &StageCamera::m_swayFrom)
        .Field("m_swayTo", &StageCamera::m_swayTo)
        .Field("m_swayElapsed", &StageCamera::m_swayElapsed)
        .Field("m_unused", &StageCamera::m_unused)
        .Field("m_swayCurrent", &StageCamera::m_swayCurrent)
        .Field("m_swayDuration", &StageCamera::m_swayDuration)
        .Field("m_hEffects", &StageCamera::m_hEffects)
        .Field("m_hCamera", &StageCamera::m_hCamera)
        .Field("m_hTarget", &StageCamera::m_hTarget)
        .Field("m_hNode", &StageCamera::m_hNode)
        .Method<&StageCamera::ResetSway>("ResetSway")
        .Method<&StageCamera::UpdateSway>("UpdateSway")
        .Method<&StageCamera::Update>("Update");
}

void Game::StageCameraZone::rt_Describe(rt::ClassBuilder<StageCameraZone>& b)
{
    b.Ctor<&StageCameraZone::Ctor>()
        .Field("m_fHeight", &StageCameraZone::m_fHeight)
        .Field("m_hWeightCurve", &StageCameraZone::m_hWeightCurve)
        .Field("m_hView", &StageCameraZone::m_hView)
        .Method<&StageCameraZone::GetWeight>("GetWeight");
}

void Game::StageCameraShot::rt_Describe(rt::ClassBuilder<StageCameraShot>& b)
{
    b.Ctor<&StageCameraShot::Ctor>()
        .Field("m_fFov", &StageCameraShot::m_fFov)
        .Field("m_fBlendIn", &StageCameraShot::m_fBlendIn)
        .Field("m_fBlendOut", &StageCameraShot::m_fBlendOut)
        .Field("m_fHold", &StageCameraShot::m_fHold);
}

void Game::StageCharacterMarker::rt_Describe(rt::ClassBuilder<StageCharacterMarker>& b)
{
    // A marker starts at slot 0, the player's, so other characters need their slot set in the
    // scene.
    b.Ctor<&StageCharacterMarker::Ctor>().Field("m_slot", &StageCharacterMarker::m_slot);
}

ZERUZ_REGISTER(Game::StageCameraView)
ZERUZ_REGISTER(Game::StageCamera)
ZERUZ_REGISTER(Game::StageCameraZone)
ZERUZ_REGISTER(Game::StageCameraShot)
ZERUZ_REGISTER(Game::StageCharacterMarker)
