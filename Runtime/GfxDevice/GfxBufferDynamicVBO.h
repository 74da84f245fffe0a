// The dynamic vertex buffer of real devices: chunks follow one another in
// the device's own dynamic buffers, written through BeginBufferWrite.  A
// buffer that fills is retired until ReleaseRetiredBuffers (once a frame),
// so the GPU never reads memory that is being rewritten.  Quads become triangles
// through the device's quad index buffer, since no back end draws them.
#pragma once
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxBufferDynamicVBO : public DynamicVBO
{
public:
    explicit GfxBufferDynamicVBO(GfxDevice& device) : DynamicVBO(device) {}
    ~GfxBufferDynamicVBO() override;

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, int renderMode,
                  void** vertexData, void** indexData) override;
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(VertexDeclaration* declaration) override;
    void ReleaseRetiredBuffers() override;
    // Gives every buffer back to the device (before the device goes).
    void ReleaseBuffers();

    size_t GetBufferCount() const { return m_Free[0].size() + m_Free[1].size() + m_Retired[0].size() + m_Retired[1].size() + (m_Current[0] ? 1 : 0) + (m_Current[1] ? 1 : 0); }

private:
    GfxBuffer* TakeBuffer(int kind, uint64_t size);

    std::vector<GfxBuffer*> m_Free[2];
    std::vector<GfxBuffer*> m_Retired[2];
    GfxBuffer* m_Current[2] = {};
    uint64_t m_Start[2] = {};   // where the open chunk begins
    uint64_t m_Offset[2] = {};  // the first byte no chunk has used
    bool m_Mapped[2] = {};
    bool m_Drawable = false;
};
