/*
 * Holds the values a camera works from: a snapshot of one rider's position, axes and offsets,
 * extended by CameraInput with offset, anchor and noise settings, and a separate fixed-length
 * history of floats. Both capture methods go through CaptureRider, which overwrites the whole
 * snapshot, so values set by hand must be written after a capture. CameraDelayLine keeps its
 * newest sample first and shifts the rest on each push.
 */
#include "game/camera/CameraInput.h"

#include "game/character/Character.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

// Until the first capture the axes are zero vectors, not unit directions, so they cannot be used
// for orientation yet.
void RiderSnapshot::Ctor()
{
    m_position = m_forward = m_right = m_up = m_lateralVector = m_heightVector = Z::Vector3();
    m_fRollDrive = m_fPitchDrive = m_fYawDrive = m_fLateral = m_fHeight = 0.0f;
}

namespace
{
// Reads the character without a null check, so callers must pass a live one. The lead flag affects
// only which lateral offset the character returns.
void CaptureRider(RiderSnapshot* s, Character* c, bool lead)
{
    s->m_position = c->m_vTrackPosition;
    s->m_forward = c->m_vForward;
    s->m_right = c->GetTrackRight();
    s->m_up = c->GetTrackUp();
    s->m_fLateral = c->GetLateralOffset(lead);
    // Uses the right axis stored just above. With right (1, 0, 0) and an offset of 1.5 this is
    // (1.5, 0, 0); it is kept apart from m_position, which does not include it here.
    s->m_lateralVector = s->m_right * s->m_fLateral;
    // The height with its two additional parts: the ground and the surface
    // under the rider, as its placement raises it.
    s->m_fHeight = c->m_fHeightOffset + c->m_fPosedGroundHeight + c->m_fPosedSurfaceHeight;
    // Either the node or its transform may be missing; both cases end in null and fall back to the
    // track's up axis, which must therefore be stored before this point.
    Z::Transform* root = c->GetRootNode() != nullptr ? c->GetRootNode()->m_hTransform.Get() : nullptr;
    // The height is laid along the root's own up axis, so the vector leans with the rider where
    // the root is tilted against the track.
    s->m_heightVector = (root != nullptr ? root->get_up() : s->m_up) * s->m_fHeight;
    // A capture does not measure the drives but clears them, so a caller that wants them must set
    // them afterwards.
    s->m_fRollDrive = s->m_fPitchDrive = s->m_fYawDrive = 0.0f;
}
}  // namespace

void RiderSnapshot::Capture(rt::Ref<Character> character) { CaptureRider(this, character.Get(), false); }

void RiderSnapshot::CaptureLead(rt::Ref<Character> player) { CaptureRider(this, player.Get(), true); }

// The base part is reset first, then this class's own defaults. m_external, m_ignoreTimedSection
// and the tuning fields from m_fYawFromDrive onwards are not assigned here.
void CameraInput::Ctor()
{
    RiderSnapshot::Ctor();
    m_fHeightNorm = 0.0f;
    m_mode = 0;
    m_pathFlag = 1;
    m_currentNode = 0;
    m_nextNode = 0;
    m_fNodeFraction = 0.0f;
    m_fRunnerValue = 0.0f;
    // Behind and above the rider, looking at it.
    m_cameraOffset = Z::Vector3(0.0f, 2.0f, -6.0f);
    m_eulerOffset = Z::Vector3();
    m_lookOffset = Z::Vector3();
    m_fAnchorBlend = 0.0f;
    m_anchorPosition = Z::Vector3();
    // Identity, not zeros: a quaternion of four zeros is not a rotation.
    m_anchorRotation = Z::Quaternion::get_identity();
    m_fNoiseIntensity = 0.0f;
    m_noiseLinear = false;
    m_noiseAmplitude = Z::Vector3();
}

void CameraDelayLine::Ctor()
{
    // Fill and Push loop up to m_count, so it must not exceed the array's length; both come from
    // kCount.
    m_count = kCount;
    m_hSamples = rt::NewArray<float>(kCount);
}

// Overwrites the whole history with one value, so that older samples no longer show after a
// restart or a jump. Returns the line itself to allow chained calls.
rt::Ref<CameraDelayLine> CameraDelayLine::Fill(float value)
{
    float* s = m_hSamples->data();
    for (int32_t i = 0; i < m_count; ++i)
        s[i] = value;
    return this;
}

// Slot 0 holds the newest sample and slot k the one from k pushes earlier, so the delay is
// measured in pushes, not in seconds. Pushing 4 onto 3, 2, 1 gives 4, 3, 2, and the oldest value
// drops out.
rt::Ref<CameraDelayLine> CameraDelayLine::Push(float value)
{
    float* s = m_hSamples->data();
    // Runs from the end down so that each value is copied before it is overwritten. Going upwards
    // would turn 3, 2, 1 into 3, 3, 3.
    for (int32_t i = m_count - 1; i >= 1; --i)
        s[i] = s[i - 1];
    // Written last, once the previous newest value has moved to slot 1.
    s[0] = value;
    return this;
}
}  // namespace Game

void Game::RiderSnapshot::rt_Describe(rt::ClassBuilder<RiderSnapshot>& b)
{
    // The strings are the names the runtime knows these members by, so a renamed member needs its
    // string checked as well.
    b.Ctor<&RiderSnapshot::Ctor>()
        .Field("m_position", &RiderSnapshot::m_position)
        .Field("m_forward", &RiderSnapshot::m_forward)
        .Field("m_right", &RiderSnapshot::m_right)
        .Field("m_up", &RiderSnapshot::m_up)
        .Field("m_lateralVector", &RiderSnapshot::m_lateralVector)
        .Field("m_heightVector", &RiderSnapshot::m_heightVector)
        .Field("m_fRollDrive", &RiderSnapshot::m_fRollDrive)
        .Field("m_fPitchDrive", &RiderSnapshot::m_fPitchDrive)
        .Field("m_fYawDrive", &RiderSnapshot::m_fYawDrive)
        .Field("m_fLateral", &RiderSnapshot::m_fLateral)
        .Field("m_fHeight", &RiderSnapshot::m_fHeight)
        .Method<&RiderSnapshot::Capture>("Capture")
        .Method<&RiderSnapshot::CaptureLead>("CaptureLead");
}

ZERUZ_REGISTER(Game::RiderSnapshot)

void Game::CameraInput::rt_Describe(rt::ClassBuilder<CameraInput>& b)
{
    // Lists only the fields this class adds; the snapshot's fields are described with
    // RiderSnapshot above.
    b.Ctor<&CameraInput::Ctor>()
        .Field("m_fHeightNorm", &CameraInput::m_fHeightNorm)
        .Field("m_mode", &CameraInput::m_mode)
        .Field("m_external", &CameraInput::m_external)
        .Field("m_ignoreTimedSection", &CameraInput::m_ignoreTimedSection)
        .Field("m_pathFlag", &CameraInput::m_pathFlag)
        .Field("m_currentNode", &CameraInput::m_currentNode)
        .Field("m_nextNode", &CameraInput::m_nextNode)
        .Field("m_fNodeFraction", &CameraInput::m_fNodeFraction)
        .Field("m_fRunnerValue", &CameraInput::m_fRunnerValue)
        .Field("m_cameraOffset", &CameraInput::m_cameraOffset)
        .Field("m_eulerOffset", &CameraInput::m_eulerOffset)
        .Field("m_lookOffset", &CameraInput::m_lookOffset)
        .Field("m_fAnchorBlend", &CameraInput::m_fAnchorBlend)
        .Field("m_anchorPosition", &CameraInput::m_anchorPosition)
        .Field("m_anchorRotation", &CameraInput::m_anchorRotation)
        .Field("m_fNoiseIntensity", &CameraInput::m_fNoiseIntensity)
        .Field("m_noiseLinear", &CameraInput::m_noiseLinear)
        .Field("m_noiseAmplitude", &CameraInput::m_noiseAmplitude)
        .Field("m_fYawFromDrive", &CameraInput::m_fYawFromDrive)
        .Field("m_fYawFromLateral", &CameraInput::m_fYawFromLateral)
        .Field("m_fYawStiffness", &CameraInput::m_fYawStiffness)
        .Field("m_fPitchFromDrive", &CameraInput::m_fPitchFromDrive)
        .Field("m_fPitchFromHeight", &CameraInput::m_fPitchFromHeight)
        .Field("m_fPitchStiffness", &CameraInput::m_fPitchStiffness)
        .Field("m_fRollFromDrive", &CameraInput::m_fRollFromDrive)
        .Field("m_fRollFromLateral", &CameraInput::m_fRollFromLateral)
        .Field("m_fRollStiffness", &CameraInput::m_fRollStiffness)
        .Field("m_fLateralFollow", &CameraInput::m_fLateralFollow)
        .Field("m_fHeightFollow", &CameraInput::m_fHeightFollow)
        .Field("m_fFollowStiffness", &CameraInput::m_fFollowStiffness)
        .Field("m_fOrbitFromDrive", &CameraInput::m_fOrbitFromDrive)
        .Field("m_fOrbitFromLateral", &CameraInput::m_fOrbitFromLateral)
        .Field("m_fOrbitStiffness", &CameraInput::m_fOrbitStiffness)
        .Field("m_fRaise", &CameraInput::m_fRaise)
        .Field("m_fRaiseStiffness", &CameraInput::m_fRaiseStiffness)
        .Field("m_fDistanceFromLateral", &CameraInput::m_fDistanceFromLateral)
        .Field("m_fDistanceFromHeight", &CameraInput::m_fDistanceFromHeight)
        .Field("m_fDistanceStiffness", &CameraInput::m_fDistanceStiffness);
}

ZERUZ_REGISTER(Game::CameraInput)

void Game::CameraDelayLine::rt_Describe(rt::ClassBuilder<CameraDelayLine>& b)
{
    // Describes the count beside the array because the loops depend on both.
    b.Ctor<&CameraDelayLine::Ctor>()
        .Field("m_count", &CameraDelayLine::m_count)
        .Field("m_hSamples", &CameraDelayLine::m_hSamples)
        .Method<&CameraDelayLine::Fill>("Fill")
        .Method<&CameraDelayLine::Push>("Push")
        .Method<&CameraDelayLine::Sample>("Sample");
}

ZERUZ_REGISTER(Game::CameraDelayLine)
