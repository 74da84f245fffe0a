// The recording client's dynamic vertex buffer: chunks are staged in main-
// thread memory and their bytes travel through the command stream, where the
// render thread copies them into a chunk of the real device's buffer.
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeviceClient;
class GfxDeviceWorker;
class ThreadedStreamBuffer;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, int renderMode, void** vertexData,
                  void** indexData) override;
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(VertexDeclaration* declaration) override;
    void ReleaseRetiredBuffers() override;

    // The render thread's side of 10133 (chunk), 10134 (draw) and 10135
    // (retire) on the real device.
    static void RunCommand(uint32_t id, GfxDevice& device, ThreadedStreamBuffer& stream);

private:
    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t, 32> m_VertexStaging;
    dynamic_array<uint8_t, 32> m_IndexStaging;
    bool m_IndicesHandedOut = false;
    uint64_t m_OwnerThread;
};
