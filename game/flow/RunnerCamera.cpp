// The runner's camera step: player 0's pose and the level's camera settings
// into the camera's input record, then the game camera's snap on the first
// running frame and its follow on every later one.
#include "game/camera/CameraInput.h"
#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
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
void CopySettings(CameraInput* in, RenderFxSettings* s)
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

void LevelRunner::DriveCamera(float dt)
{
    if (m_hCamera == nullptr || m_hCamera->GetCamera() == nullptr)
        return;
    Ref<Character> player = GetSession()->GetPlayer();
    if (player.Get() == nullptr)
        return;
    if (m_hCameraInput == nullptr)
        m_hCameraInput = rt::New<CameraInput>();
    CameraInput* in = m_hCameraInput.Get();
    in->CaptureLead(player);
    // Without a settings component the record keeps its own defaults, which
    // are the settings' defaults.
    const float lateralRange = m_hFxSettings != nullptr ? m_hFxSettings->m_fLateralRange : 5.0f;
    const float heightRange = m_hFxSettings != nullptr ? m_hFxSettings->m_fHeightRange : 5.0f;
    if (m_hFxSettings != nullptr)
        CopySettings(in, m_hFxSettings.Get());
    // The record's lateral value is the normalised offset; its height slot
    // carries the raw lateral offset the camera's delay line follows.
    const float lateral = in->m_fLateral, height = in->m_fHeight;
    in->m_fLateral = Unit(lateral / (lateralRange + Z::Mathf::Epsilon));
    in->m_fHeight = lateral;
    in->m_fHeightNorm = Unit(height / (heightRange + Z::Mathf::Epsilon));
    if (!m_bCameraSnapped)
    {
        m_bCameraSnapped = true;
        m_hCamera->Snap(m_hCameraInput, Z::Vector2());
    }
    else
    {
        m_hCamera->Update(m_hCameraInput, Z::Vector2(), dt);
    }
}
}  // namespace Game
