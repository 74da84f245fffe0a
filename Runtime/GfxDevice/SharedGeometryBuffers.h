// One frame's shared vertex and index buffers: pieces are reserved during
// the frame and handed out as chunks; the end of the frame starts them over.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobs.h"

class GfxDevice;
class GfxBuffer;

class SharedGeometryBuffers
{
public:
    explicit SharedGeometryBuffers(GfxDevice& device) : m_Device(device) {}
    ~SharedGeometryBuffers();
    SharedGeometryBuffers(const SharedGeometryBuffers&) = delete;
    SharedGeometryBuffers& operator=(const SharedGeometryBuffers&) = delete;

    // kind 1 the vertex buffer, any other the index buffer.  A buffer too
    // small for the piece is replaced by a larger one; the old one lives
    // until the end of the frame, since earlier draws still use it.
    GfxGeometryChunk Reserve(int kind, uint32_t count, uint32_t stride);
    void ReleasePerFrame();
    void ReleaseAll();

private:
    struct Piece
    {
        GfxBuffer* buffer = nullptr;
        uint64_t capacity = 0;
        uint64_t used = 0;
    };
    GfxDevice& m_Device;
    Piece m_Pieces[2];
    std::vector<GfxBuffer*> m_Retired;
};
