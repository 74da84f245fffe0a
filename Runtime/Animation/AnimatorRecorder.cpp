// The animator's recorder hooks: each recorded step keeps a frame of the
// controller memory and the animator's root; playback restores the frame at
// a time and steps the state machines by what is left up to it.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/kinema/avatarevaluation.h"
#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

// m_RecorderMode is 2 while recording, 1 during playback and 0 otherwise. A negative frame count
// is prepared as 0, and a playback time of -1 means that none is set.
void Animator::StartRecording(int32_t frameCount)
{
    m_Recorder.Prepare(frameCount < 0 ? 0 : frameCount);
    m_RecorderMode = 2;
    m_PlaybackTime = -1.0f;
    SyncRecorderHold();
}

void Animator::StopRecording()
{
    // A playback in progress is left alone; only StopPlayback ends that.
    if (m_RecorderMode != 2)
        return;
    m_RecorderMode = 0;
    // Without a recorder the speed cannot run backwards.
    SetSpeed(m_Speed);
}

void Animator::StartPlayback()
{
    // A negative last index means no frame is stored, so the mode stays as it was.
    if (m_Recorder.GetLastFrameIndex() < 0)
        return;
    m_RecorderMode = 1;
    SyncRecorderHold();
}

void Animator::StopPlayback()
{
    if (m_RecorderMode != 1)
        return;
    m_RecorderMode = 0;
    // Drops the part of the last seek that was not yet stepped, so that it cannot leak into a
    // later playback.
    m_PendingPlaybackDelta = 0.0f;
    SetSpeed(m_Speed);
}

void Animator::SetPlaybackTime(float time)
{
    if (m_RecorderMode == 1)
        SeekPlayback(time);
}

// Time of the oldest kept frame, or -1 when nothing is recorded.
float Animator::GetRecorderStartTime() const
{
    const int32_t first = m_Recorder.GetFirstFrameIndex();
    return first >= 0 ? m_Recorder.GetFrames()[size_t(first)].time : -1.0f;
}

float Animator::GetRecorderStopTime() const
{
    const int32_t last = m_Recorder.GetLastFrameIndex();
    return last >= 0 ? m_Recorder.GetFrames()[size_t(last)].time : -1.0f;
}

void Animator::SyncRecorderHold()
{
    for (AnimatorControllerPlayable* c : m_ControllerPlayables)
        c->SetStateMachinesHeld(IsInRecorderPlayback());
    if (m_ControllerPlayable != nullptr)
        m_ControllerPlayable->SetStateMachinesHeld(IsInRecorderPlayback());
}

// The holds are refreshed first, then a backward recording seeks, and only then is the pending
// time stepped. With the current frame at 2.0, a delta of 0.1 and a speed of -1, the seek goes to
// 1.9.
void Animator::PrepareRecorderInput(float delta)
{
    SyncRecorderHold();
    // Recording run backwards walks back through its own frames.
    if (m_RecorderMode == 2 && m_Speed < 0.0f)
        SeekPlayback(m_Recorder.GetCurrentFrameTime() + delta * m_Speed);
    if (!IsInRecorderPlayback())
        return;
    // Taken and cleared before stepping: a second step without a new seek advances by zero instead
    // of repeating the remainder.
    const float pending = m_PendingPlaybackDelta;
    m_PendingPlaybackDelta = 0.0f;
    PlaybackControllerTime(pending);
}

// Restores the frame the recorder finds and leaves the rest for PrepareRecorderInput. For a frame
// at 1.0 and a requested time of 1.03, the pending delta is 0.03.
void Animator::SeekPlayback(float time)
{
    kinema::animation::AvatarMemory* avatarFrame = nullptr;
    kinema::ControllerMemory* controllerFrame = nullptr;
    const float frameTime = m_Recorder.SeekFrame(time, avatarFrame, controllerFrame);
    if (avatarFrame == nullptr)
    {
        m_PendingPlaybackDelta = 0.0f;
        m_PlaybackTime = -1.0f;
        return;
    }
    if (m_AvatarMemory == nullptr)
        m_AvatarMemory = kinema::animation::CreateAvatarMemory(m_Allocator);
    *m_AvatarMemory = *avatarFrame;
    m_PlaybackTime = time;
    // Before the first frame the first frame's state stands.
    m_PendingPlaybackDelta = time > frameTime ? time - frameTime : 0.0f;
    if (m_ControllerPlayable != nullptr && controllerFrame != nullptr)
        m_ControllerPlayable->RestoreRecordedFrame(*controllerFrame);
}

void Animator::PlaybackControllerTime(float delta)
{
    if (m_ControllerPlayable == nullptr || !m_ControllerPlayable->IsValid())
        return;
    kinema::ControllerMemory& memory = *m_ControllerPlayable->GetControllerMemory();
    // Only a zero delta on an enabled animator leaves the flag at 0.
    if (memory.m_FirstEval == 0 && (delta != 0.0f || !GetEnabled()))
        memory.m_FirstEval = 1;
    m_ControllerPlayable->UpdateControllerStateMachines(delta);
}

void Animator::RecordFrame(float delta)
{
    if (m_RecorderMode != 2 || m_Speed < 0.0f || GetRuntimeAnimatorController() == nullptr || m_ControllerPlayable == nullptr ||
        !m_ControllerPlayable->IsValid())
        return;
    if (m_AvatarMemory == nullptr)
        m_AvatarMemory = kinema::animation::CreateAvatarMemory(m_Allocator);
    // Where the step left the animator.
    if (Transform* own = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr)
    {
        // This pose is what ApplyRootMotion puts back on the transform during playback.
        const Vector3f p = own->GetPosition();
        const Quaternionf q = own->GetRotation();
        m_AvatarMemory->m_AvatarX.t = kinema::float3(p.x, p.y, p.z);
        m_AvatarMemory->m_AvatarX.q = kinema::float4(q.x, q.y, q.z, q.w);
    }
    // The recorder gets scaled time: a delta of 0.02 at speed 0.5 is passed as 0.01.
    m_Recorder.RecordFrame(*m_AvatarMemory, m_ControllerPlayable->GetControllerMemory(), m_Speed * delta);
}
