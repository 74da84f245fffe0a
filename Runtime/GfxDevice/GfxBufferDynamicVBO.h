// The dynamic vertex buffer of real devices: every chunk is reserved in the
// calling thread's transient vertex and index buffers and written through
// BeginBufferWrite.  On devices that do not draw quads, quad chunks become
// triangles written straight into a transient index reservation.
#pragma once
#include <cstddef>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/TransientGeometryBuffers.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxBufferDynamicVBO : public DynamicVBO
{
public:
    // Quads converted per chunk, and vertices drawn per piece of a chunk of
    // consecutive quads: what 16-bit indices reach.
    static constexpr uint32_t kMaxQuadIndices = 16384;
    static constexpr uint32_t kMaxQuadPieceVertices = 16384;

    explicit GfxBufferDynamicVBO(GfxDevice& device) : DynamicVBO(device) {}
    ~GfxBufferDynamicVBO() override;

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, int renderMode,
                  void** vertexData, void** indexData) override;
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(VertexDeclaration* declaration) override;
    // Reservations reuse the transient buffers: nothing waits for the frame.
    void ReleaseRetiredBuffers() override {}
    // Deletes the transient buffers this device made, on every thread.
    void ReleaseTransientBuffers();
    // Gives every buffer back to the device (before the device goes).
    void ReleaseBuffers() { ReleaseTransientBuffers(); }

    // The calling thread's transient buffers of this device.
    size_t GetBufferCount() const;

private:
    void ClearChunk();

    GfxBufferHandle m_VertexHandle;
    GfxBufferHandle m_IndexHandle;
    bool m_VertexMapped = false;
    bool m_IndexMapped = false;
    bool m_ConvertQuads = false;
    dynamic_array<uint16_t> m_QuadScratch;
};
