/*
 * Stores copies of an animator's evaluation memory per recorded step and finds them again by time.
 * Prepare must come first, since recording is refused while the capacity is -1. RecordFrame then
 * adds frames, and SeekFrame walks them from oldest to newest and hands out pointers into the
 * store. Those copies belong to this object and last until their frame is overwritten or cleared.
 */
#include "Runtime/Animation/AvatarPlayback.h"

#include "Runtime/Animation/kinema/avatarevaluation.h"
#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/Logging/LogAssert.h"

AvatarPlayback::AvatarPlayback(MemLabelId label) : m_Allocator(label) {}

AvatarPlayback::~AvatarPlayback() { Clear(); }

void AvatarPlayback::FreeFrame(RecorderFrame& frame)
{
    if (frame.avatarMemory != nullptr)
        m_Allocator.Deallocate(frame.avatarMemory);
    if (frame.controllerMemory != nullptr)
        m_Allocator.Deallocate(frame.controllerMemory);
    frame = RecorderFrame();
}

void AvatarPlayback::Clear()
{
    for (RecorderFrame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.clear();
    m_FirstFrameIndex = -1;
    m_LastFrameIndex = -1;
    m_CurrentFrameIndex = -1;
}

void AvatarPlayback::Prepare(int32_t capacity)
{
    Clear();
    m_Capacity = capacity < 0 ? -1 : capacity;
    // A ring writes its frames in place.
    if (m_Capacity > 0)
        m_Frames.resize(static_cast<size_t>(m_Capacity));
}

void AvatarPlayback::RecordFrame(const kinema::animation::AvatarMemory& avatarMemory, const kinema::ControllerMemory* controllerMemory, float delta)
{
    if (m_Capacity == -1)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    RecorderFrame frame;
    // The first frame is at time 0 and ignores its delta: deltas 0.5, 0.25 and 0.25 give the times
    // 0, 0.25 and 0.5. This must read the current index before it advances below.
    frame.time = m_FirstFrameIndex == -1 ? 0.0f : m_Frames[static_cast<size_t>(m_CurrentFrameIndex)].time + delta;
    size_t size = 0;
    frame.avatarMemory = kinema::BlobCopy::Copy(avatarMemory, m_Allocator, size);
    if (controllerMemory != nullptr)
        frame.controllerMemory = kinema::SaveControllerMemory(*controllerMemory, m_Allocator, size);

    const bool ring = m_Capacity >= 1;
    // With capacity 3 the fourth record wraps to index 0, which equals the first index, so the
    // oldest frame becomes index 1. In a growing array the first index stays 0.
    m_CurrentFrameIndex = ring ? (m_CurrentFrameIndex + 1) % m_Capacity : m_CurrentFrameIndex + 1;
    if (m_FirstFrameIndex == -1 || m_FirstFrameIndex == m_CurrentFrameIndex)
        m_FirstFrameIndex = ring ? (m_FirstFrameIndex + 1) % m_Capacity : m_FirstFrameIndex + 1;
    m_LastFrameIndex = m_CurrentFrameIndex;

    if (ring)
    {
        RecorderFrame& slot = m_Frames[static_cast<size_t>(m_CurrentFrameIndex)];
        // The new copies already exist here, so the old slot can be released and the new pointers
        // handed over by plain assignment.
        FreeFrame(slot);
        slot = frame;
    }
    else
        m_Frames.push_back(frame);
}

float AvatarPlayback::SeekFrame(float time, kinema::animation::AvatarMemory*& avatarMemory, kinema::ControllerMemory*& controllerMemory)
{
    // With nothing recorded the two out pointers are left untouched.
    if (m_FirstFrameIndex == -1 || m_Frames.empty())
        return 0.0f;
    const bool ring = m_Capacity >= 1;
    int32_t chosen = m_LastFrameIndex;
    int32_t previous = -1;
    int32_t index = m_FirstFrameIndex;
    // Every recorded frame is visited once, from the oldest to the newest.
    for (;;)
    {
        // Picks the last frame that is not later than the asked time: with frames at 0, 0.25 and
        // 0.5, a time of 0.3 gives 0.25. A time before the first frame gives the first, one past
        // the end gives the last.
        if (m_Frames[static_cast<size_t>(index)].time > time)
        {
            chosen = previous == -1 ? m_FirstFrameIndex : previous;
            break;
        }
        if (index == m_LastFrameIndex)
            break;
        previous = index;
        index = ring ? (index + 1) % m_Capacity : index + 1;
    }
    m_CurrentFrameIndex = chosen;
    RecorderFrame& frame = m_Frames[static_cast<size_t>(chosen)];
    if (kinema::ControllerMemory* memory = frame.controllerMemory)
        for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            memory->m_StateMachineMemory[i]->m_RebindRequested = true;
    avatarMemory = frame.avatarMemory;
    controllerMemory = frame.controllerMemory;
    return frame.time;
}

float AvatarPlayback::GetCurrentFrameTime() const
{
    return m_CurrentFrameIndex == -1 ? -1.0f : m_Frames[static_cast<size_t>(m_CurrentFrameIndex)].time;
}

float AvatarPlayback::GetLastFrameTime() const
{
    return m_CurrentFrameIndex == -1 ? -1.0f : m_Frames[static_cast<size_t>(m_LastFrameIndex)].time;
}
