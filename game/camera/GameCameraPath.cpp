// The game camera driven by the runner's camera path: the level start's
// whole-level view, the evaluated path state with the level's camera tuning
// poured into the camera's own input record, and the snap after a seek or
// the follow of every running frame from it.
#include "game/camera/CameraInput.h"
#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/flow/CameraPath.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
float Unit(float v) { return Z::Mathf::Clamp(v, -1.0f, 1.0f); }

// The settings' tuning as the record takes it: weights into [-1, 1],
// stiffnesses and the noise intensity into [0, 1], the rest as it stands.
void CopySettings(CameraInput* in, const RenderFxSettings* s)
{
    in->m_cameraOffset = s->m_cameraOffset + s->m_rigOffset;
    in->m_lookOffset = s->m_lookOffset + s->m_rigOffset;
    in->m_eulerOffset = s->m_eulerOffset;
    in->m_fLateralFollow = Unit(s->m_fLateralFollow);
    in->m_fHeightFollow = Unit(s->m_fHeightFollow);
    in->m_fFollowStiffness = Z::Mathf::Clamp01(s->m_fFollowStiffness);
    in->m_fPitchFromDrive = Unit(s->m_fPitchFromDrive);
    in->m_fPitchFromHeight = s->m_fPitchFromHeight;
    in->m_fPitchStiffness = Z::Mathf::Clamp01(s->m_fPitchStiffness);
    in->m_fYawFromDrive = Unit(s->m_fYawFromDrive);
    in->m_fYawFromLateral = s->m_fYawFromLateral;
    in->m_fYawStiffness = Z::Mathf::Clamp01(s->m_fYawStiffness);
    in->m_fRollFromDrive = Unit(s->m_fRollFromDrive);
    in->m_fRollFromLateral = s->m_fRollFromLateral;
    in->m_fRollStiffness = Z::Mathf::Clamp01(s->m_fRollStiffness);
    in->m_fOrbitFromDrive = Unit(s->m_fOrbitFromDrive);
    in->m_fOrbitFromLateral = s->m_fOrbitFromLateral;
    in->m_fOrbitStiffness = Z::Mathf::Clamp01(s->m_fOrbitStiffness);
    in->m_fRaise = s->m_fRaise;
    in->m_fRaiseStiffness = Z::Mathf::Clamp01(s->m_fRaiseStiffness);
    in->m_fDistanceFromLateral = s->m_fDistanceFromLateral;
    in->m_fDistanceFromHeight = s->m_fDistanceFromHeight;
    in->m_fDistanceStiffness = Z::Mathf::Clamp01(s->m_fDistanceStiffness);
    in->m_noiseAmplitude = Z::Vector3(s->m_fNoiseAmplitudeX, s->m_fNoiseAmplitudeY, s->m_fNoiseAmplitudeZ);
    in->m_fNoiseIntensity = Z::Mathf::Clamp01(s->m_fNoiseIntensity);
    in->m_noiseLinear = s->m_noiseLinear;
}
}  // namespace

void GameCamera::Begin(bool altSession)
{
    // The alternate session's level draws only its own, remapped layers
    // beneath the main session's camera.
    BeginWholeLevelView(altSession);
}

void GameCamera::FillInput(const CameraPathState* st)
{
    CameraInput* in = m_hInput.Get();
    in->m_position = st->position;
    in->m_forward = st->forward;
    in->m_right = st->right;
    in->m_up = st->up;
    in->m_lateralVector = st->sideOffset;
    in->m_heightVector = st->upOffset;
    in->m_fRollDrive = st->value0;
    in->m_fPitchDrive = st->value1;
    in->m_fYawDrive = st->value2;
    // The normalised lateral offset is the curves' input; the raw one is
    // what the delay line follows.
    in->m_fLateral = st->lateral;
    in->m_fHeight = st->rawLateral;
    in->m_fHeightNorm = st->extra;
    in->m_mode = st->mode;
    in->m_pathFlag = st->option;
    in->m_currentNode = st->fromStyle;
    in->m_nextNode = st->toStyle;
    in->m_fNodeFraction = st->rawProgress;
    in->m_fAnchorBlend = st->anchorWeight;
    in->m_anchorPosition = st->anchorPosition;
    in->m_anchorRotation = st->anchorRotation;
    in->m_ignoreTimedSection = st->ignoreTimedSection;
    // Without the level's settings the record keeps its own defaults.
    if (m_hRunner != nullptr && m_hRunner->m_hFxSettings != nullptr)
        CopySettings(in, m_hRunner->m_hFxSettings.Get());
}

void GameCamera::ApplyPathState(rt::Ref<CameraPathState> state)
{
    if (m_hCamera == nullptr || state == nullptr)
        return;
    FillInput(state.Get());
    Snap(m_hInput, Z::Vector2());
}

void GameCamera::UpdateFrame(rt::Ref<CameraPathState> state, float dt)
{
    if (m_hCamera == nullptr || state == nullptr)
        return;
    FillInput(state.Get());
    Update(m_hInput, Z::Vector2(), dt);
}
}  // namespace Game
