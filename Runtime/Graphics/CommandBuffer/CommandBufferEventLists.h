// The command buffers attached to the numbered events of a camera (25) or of
// a light's shared data (6), each with the pass mask it was attached with.
// Every attachment holds one reference on its buffer.
//
// Thread rule: main thread; the buffers' counts are atomic.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

constexpr int kCameraEventCount = 25;
constexpr int kLightCommandEventCount = 6;

class CommandBufferEventLists
{
public:
    explicit CommandBufferEventLists(int eventCount);
    // The new lists take the source's buffers (and its references); each
    // slot of the source then holds a fresh copy of its buffer.
    CommandBufferEventLists(CommandBufferEventLists& source);
    ~CommandBufferEventLists();
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;

    void Add(int event, RenderingCommandBuffer* buffer, uint32_t mask);
    // Every occurrence of the buffer leaves the event, one release each.
    void Remove(int event, RenderingCommandBuffer* buffer);
    void ClearEvent(int event);
    void ClearAll();
    const std::vector<RenderingCommandBuffer*>& GetEventList(int event) const { return m_Buffers[static_cast<size_t>(event)]; }
    const std::vector<uint32_t>& GetEventMasks(int event) const { return m_Masks[static_cast<size_t>(event)]; }
    size_t GetTotalCount() const;
    int GetEventCount() const { return static_cast<int>(m_Buffers.size()); }

    // Runs the buffers of the event whose mask shares a bit with mask.
    void Execute(int event, uint32_t mask, PassApplyContext& shaderState, RenderNodeQueue& nodes) const;

private:
    bool ValidEvent(int event) const { return event >= 0 && static_cast<size_t>(event) < m_Buffers.size(); }
    std::vector<std::vector<RenderingCommandBuffer*>> m_Buffers;
    std::vector<std::vector<uint32_t>> m_Masks;
};

// The lists of a camera, made on first use, by the camera's instance id;
// gone with the camera.
CommandBufferEventLists& GetCameraCommandBuffers(int32_t cameraID);
CommandBufferEventLists* PeekCameraCommandBuffers(int32_t cameraID);
void ReleaseCameraCommandBuffers(int32_t cameraID);
// Camera::AddCommandBuffer: async queue 3, then attached with mask -1.
void AddCameraCommandBuffer(int32_t cameraID, int event, RenderingCommandBuffer* buffer);
void RemoveCameraCommandBuffer(int32_t cameraID, int event, RenderingCommandBuffer* buffer);
// The lists of a light (6 events), by the light's instance id: each buffer
// carries the shadow passes it runs in (-1 all); the shadow code runs an
// event with the pass it draws.
CommandBufferEventLists& GetLightCommandBuffers(int32_t lightID);
CommandBufferEventLists* PeekLightCommandBuffers(int32_t lightID);
void ReleaseLightCommandBuffers(int32_t lightID);
void AddLightCommandBuffer(int32_t lightID, int event, RenderingCommandBuffer* buffer, uint32_t shadowPassMask);
void RemoveLightCommandBuffer(int32_t lightID, int event, RenderingCommandBuffer* buffer);
void RunLightCommandBuffers(int32_t lightID, int event, uint32_t shadowPassMask, RenderNodeQueue* nodes);
// Installs the camera's event hook, so the render loops' event points run
// the attached buffers.
void InstallCameraCommandBufferHooks();
