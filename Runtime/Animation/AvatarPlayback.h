// The frame store of an animator's recorder: per step a blob copy of the
// avatar evaluation memory and of the controller memory with the recorded
// time, in a ring of fixed capacity or (capacity 0) an array that grows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinema/memory.h"

namespace kinema
{
struct ControllerMemory;
namespace animation
{
struct AvatarMemory;
}
}  // namespace kinema

struct RecorderFrame
{
    kinema::animation::AvatarMemory* avatarMemory = nullptr;
    kinema::ControllerMemory* controllerMemory = nullptr;
    float time = 0.0f;
};

class AvatarPlayback
{
public:
    explicit AvatarPlayback(MemLabelId label);
    virtual ~AvatarPlayback();

    // Capacity 0 grows without limit; a ring is sized to that many empty
    // frames.  Clears what was recorded.
    void Prepare(int32_t capacity);
    void RecordFrame(const kinema::animation::AvatarMemory& avatarMemory, const kinema::ControllerMemory* controllerMemory, float delta);
    float SeekFrame(float time, kinema::animation::AvatarMemory*& avatarMemory, kinema::ControllerMemory*& controllerMemory);
    float GetCurrentFrameTime() const;
    float GetLastFrameTime() const;
    void Clear();

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetFirstFrameIndex() const { return m_FirstFrameIndex; }
    int32_t GetLastFrameIndex() const { return m_LastFrameIndex; }
    int32_t GetCurrentFrameIndex() const { return m_CurrentFrameIndex; }
    const std::vector<RecorderFrame>& GetFrames() const { return m_Frames; }

private:
    void FreeFrame(RecorderFrame& frame);

    std::vector<RecorderFrame> m_Frames;
    int32_t m_Capacity = -1;
    int32_t m_FirstFrameIndex = -1;
    int32_t m_LastFrameIndex = -1;
    int32_t m_CurrentFrameIndex = -1;
    kinema::memory::HeapAllocator m_Allocator;
};
