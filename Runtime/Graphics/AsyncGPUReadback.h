// One asynchronous GPU read-back: the destination memory of a compute-buffer
// or texture-region copy and its link to the device's read-back data, with
// the validation that sizes the destination before a request is made.
#pragma once
#include <climits>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"

class GfxBuffer;
class Texture;
struct GfxAsyncReadbackData;

// What the device is asked to copy.  Buffer requests: x = byte offset,
// width = byte count, graphicsFormat and dimension 0.
struct AsyncReadbackRequestDesc
{
    uint32_t srcID = 0;
    void* dst = nullptr;
    uint32_t graphicsFormat = 0;
    uint32_t dimension = 0;  // 1 2D, 2 3D, 3 cube, 4 2D array, 5 cube array
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t mipIndex = 0;
};

// The compute buffer as a read-back sees it: its device buffer (whose ID is
// the source) and its element count and stride.
struct ReadbackComputeBuffer
{
    GfxBuffer* bufferHandle = nullptr;
    uint32_t count = 0;
    uint32_t stride = 0;
};

// The texture as a read-back sees it; filled from a Texture by
// GetReadbackTextureSource.
struct ReadbackTextureSource
{
    uint32_t textureID = 0;
    int textureFormat = 0;  // TextureFormat of the texture itself
    uint32_t mipCount = 1;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;  // slices, faces or layers
    int dimension = 0;  // TextureDimension
    bool sRGB = false;
};
ReadbackTextureSource GetReadbackTextureSource(const Texture& texture);

// Bytes the request needs, or 0 after logging why it is refused.
uint32_t ValidateBufferReadback(const ReadbackComputeBuffer* computeBuffer, uint32_t size, uint32_t offset);
uint32_t ValidateTextureReadback(const ReadbackTextureSource* texture, uint32_t mipIndex, uint32_t x, uint32_t width, uint32_t y,
                                 uint32_t height, uint32_t z, uint32_t depth, int dstTextureFormat);
uint32_t ValidateTextureReadback(const Texture* texture, uint32_t mipIndex, uint32_t x, uint32_t width, uint32_t y, uint32_t height,
                                 uint32_t z, uint32_t depth, int dstTextureFormat);
// The device-independent check of a descriptor against a resource; silent.
bool ValidateReadbackRegion(const AsyncReadbackRequestDesc& desc, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipCount);

class AsyncGPUReadbackBuffer
{
public:
    enum : int32_t { kStatusInFlight = 1, kStatusNoData = INT_MAX };
    enum : uint32_t { kEmbeddedSize = 64 };

    AsyncGPUReadbackBuffer();
    ~AsyncGPUReadbackBuffer();
    AsyncGPUReadbackBuffer(const AsyncGPUReadbackBuffer&) = delete;
    AsyncGPUReadbackBuffer& operator=(const AsyncGPUReadbackBuffer&) = delete;

    void Init(uint32_t size, bool temporary);
    int32_t RequestBuffer(const ReadbackComputeBuffer* computeBuffer, uint32_t size, uint32_t offset);
    int32_t RequestTexture(const ReadbackTextureSource* texture, uint32_t mipIndex, uint32_t x, uint32_t width, uint32_t y,
                           uint32_t height, uint32_t z, uint32_t depth, int dstTextureFormat);
    int32_t RequestTexture(const Texture* texture, uint32_t mipIndex, uint32_t x, uint32_t width, uint32_t y, uint32_t height,
                           uint32_t z, uint32_t depth, int dstTextureFormat);
    int32_t Update(bool wait);
    int32_t GetStatus() const;
    void Dispose();

    void* GetData() const { return m_Buffer; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetLayerDataSize() const { return m_LayerDataSize; }
    const AsyncReadbackRequestDesc& GetDesc() const { return m_Desc; }
    GfxAsyncReadbackData* GetDeviceData() const { return m_Data; }
    bool UsesEmbeddedArea() const { return m_Buffer == m_Embedded; }

    // The process-wide list of initialised records.
    static AsyncGPUReadbackBuffer* GetFirstLive();
    AsyncGPUReadbackBuffer* GetNextLive() const { return m_Next; }

private:
    void Link();
    void Unlink();

    AsyncGPUReadbackBuffer* m_Prev = nullptr;
    AsyncGPUReadbackBuffer* m_Next = nullptr;
    bool m_Linked = false;
    GfxAsyncReadbackData* m_Data = nullptr;
    AsyncReadbackRequestDesc m_Desc;
    void* m_Buffer = nullptr;
    MemLabelId m_Label = kMemDefault;
    uint32_t m_LayerDataSize = 0;
    uint32_t m_Size = 0;
    alignas(16) uint8_t m_Embedded[kEmbeddedSize];
};
