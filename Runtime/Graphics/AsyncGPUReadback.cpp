/*
 * Copies a range of a compute buffer or a region of a texture into CPU memory without stalling the
 * caller. The validators turn a request into a byte count, with 0 meaning refusal; Init sizes the
 * destination and creates the device data, a Request call fills the descriptor and starts the
 * copy, and Update polls it or waits. Dispose waits for a copy in flight before it frees anything,
 * and both Init and the destructor go through it. Initialised records sit on a process-wide doubly
 * linked list whose links change only under one mutex.
 */
#include "Runtime/Graphics/AsyncGPUReadback.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Source formats the copy cannot read back.
bool IsReadbackCompressedSourceFormat(int f)
{
    return (f >= 10 && f <= 12) || (f >= 24 && f <= 34) || (f >= 41 && f <= 59) || f == 64 || f == 65;
}

// Size of one dimension at a mip level, never below 1: 100 at mip 2 gives 25, and 4 at mip 5
// shifts to 0 and gives 1. Shifting a 32-bit value by 32 or more is undefined in C++, hence the
// separate case.
uint32_t ReadbackLevelSize(uint32_t size, uint32_t mip)
{
    const uint32_t s = mip >= 32 ? 0u : size >> mip;
    return s < 1 ? 1u : s;
}

// A function-local static is built on the first call, so the lock is ready even if a record is
// linked during static initialisation.
Mutex& ReadbackListLock()
{
    static Mutex lock;
    return lock;
}
AsyncGPUReadbackBuffer* g_ReadbackListHead = nullptr;
} // namespace

// Takes a plain snapshot of the texture, so that validation and the request work from the same
// values. The mip count is raised to at least 1, which keeps mip 0 valid.
ReadbackTextureSource GetReadbackTextureSource(const Texture& texture)
{
    ReadbackTextureSource s;
    s.textureID = texture.GetTextureID(false);
    s.textureFormat = int(GetTextureFormatOfTexture(texture));
    s.mipCount = uint32_t(texture.GetMipmapCount() < 1 ? 1 : texture.GetMipmapCount());
    s.width = uint32_t(texture.GetDataWidth());
    s.height = uint32_t(texture.GetDataHeight());
    s.depth = uint32_t(texture.GetDepthOrArrayLength());
    s.dimension = int(texture.GetDimension());
    s.sRGB = texture.GetStoredColorSpaceIsSRGB();
    return s;
}

uint32_t ValidateBufferReadback(const ReadbackComputeBuffer* computeBuffer, uint32_t size, uint32_t offset)
{
    if (computeBuffer == nullptr)
    {
        ErrorString("AsyncGPUReadback - ComputeBuffer is NULL");
        return 0;
    }
    if (computeBuffer->bufferHandle == nullptr || computeBuffer->bufferHandle->GetDesc().id == 0)
    {
        ErrorString("AsyncGPUReadback - ComputeBufferID is invalid");
        return 0;
    }
    // Widened before multiplying: 1073741824 elements of stride 16 are 17179869184 bytes, which
    // would wrap to 0 in 32 bits.
    const uint64_t srcSize = uint64_t(computeBuffer->count) * computeBuffer->stride;
    // 64-bit sum: a wrapping offset + size must not pass.
    if (size == 0 || uint64_t(offset) + size > srcSize)
    {
        ErrorStringMsg("AsyncGPUReadback - Out of bounds arguments - src offset:%u dst size:%u src size:%u", offset, size, uint32_t(srcSize));
        return 0;
    }
    return size;
}

// Returns the bytes for all requested slices together, tightly sized by the destination format
// rather than the source format. The order of the tests matters: the mip index is checked before
// it is used to derive the level sizes.
uint32_t ValidateTextureReadback(const ReadbackTextureSource* texture, uint32_t mipIndex, uint32_t x, uint32_t width, uint32_t y,
                                 uint32_t height, uint32_t z, uint32_t depth, int dstTextureFormat)
{
    if (texture == nullptr)
    {
        ErrorString("AsyncGPUReadback - Texture is NULL");
        return 0;
    }
    if (texture->textureID == 0)
    {
        ErrorString("AsyncGPUReadback - TextureID is invalid");
        return 0;
    }
    if (IsReadbackCompressedSourceFormat(texture->textureFormat))
    {
        ErrorString("AsyncGPUReadback - Compressed texture format is not supported");
        return 0;
    }
    if (mipIndex >= texture->mipCount)
    {
        ErrorStringMsg("AsyncGPUReadback - Invalid mipIndex: %u", mipIndex);
        return 0;
    }
    if (width == 0 || height == 0 || depth == 0)
    {
        ErrorString("AsyncGPUReadback - width, height and depth cannot be 0");
        return 0;
    }
    const uint32_t levelWidth = ReadbackLevelSize(texture->width, mipIndex);
    const uint32_t levelHeight = ReadbackLevelSize(texture->height, mipIndex);
    // Only a 3D texture loses depth with each mip. Array layers and cube faces keep their number,
    // so a 2D array of 6 layers still has 6 at mip 3, while a 3D texture of depth 6 has 1.
    const uint32_t srcDepth = texture->dimension == kTexDim3D ? ReadbackLevelSize(texture->depth, mipIndex) : texture->depth;
    // ComputeTextureSize takes ints, so larger values are capped instead of turning negative. The
    // bounds test below still uses the uncapped width and height.
    const int64_t layerBytes = ComputeTextureSize(int(width > INT32_MAX ? INT32_MAX : width), int(height > INT32_MAX ? INT32_MAX : height),
                                                  TextureFormat(dstTextureFormat));
    // A layer of 16384 bytes read over 6 slices gives 98304. A negative layer size becomes 0
    // first, since converting it to unsigned would make it huge.
    const uint64_t total = uint64_t(layerBytes < 0 ? 0 : layerBytes) * depth;
    // 64-bit sums; a destination too large for the 32-bit size is refused
    // the same way rather than allocated short.
    if (uint64_t(x) + width > levelWidth || uint64_t(y) + height > levelHeight || uint64_t(z) + depth > srcDepth || total > UINT32_MAX)
    {
        ErrorStringMsg("AsyncGPUReadback - Out of bounds arguments - src offset:(%u,%u,%u) dst dim:(%u,%u,%u) src dim:(%u,%u,%u)", x, y, z,
                       width, height, depth, levelWidth, levelHeight, srcDepth);
        return 0;
    }
    return uint32_t(total);
}

uint32_t ValidateTextureReadback(const Texture* texture, uint32_t mipIndex, uint32_t x, uint32_t width, uint32_t y, uint32_t height,
                                 uint32_t z, uint32_t depth, int dstTextureFormat)
{
    // The cast picks the other overload, which reports the null; a bare nullptr would match both.
    if (texture == nullptr)
        return ValidateTextureReadback(static_cast<const ReadbackTextureSource*>(nullptr), mipIndex, x, width, y, height, z, depth,
                                       dstTextureFormat);
    const ReadbackTextureSource source = GetReadbackTextureSource(*texture);
    return ValidateTextureReadback(&source, mipIndex, x, width, y, height, z, depth, dstTextureFormat);
}

// Checks the finished descriptor instead of the caller's arguments, and works for buffers and
// textures alike. A buffer is passed as a resource of its byte size by 1 by 1 with one mip.
bool ValidateReadbackRegion(const AsyncReadbackRequestDesc& desc, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipCount)
{
    // A null destination is refused here, which also covers a record whose allocation returned
    // null.
    if (desc.srcID == 0 || desc.dst == nullptr)
        return false;
    // Format and dimension go together: both 0 for a buffer, both set for a texture. One without
    // the other describes neither.
    if ((desc.graphicsFormat == 0) != (desc.dimension == 0))
        return false;
    if (IsCompressedGraphicsFormat(GraphicsFormat(desc.graphicsFormat)))
        return false;
    if (desc.mipIndex >= mipCount)
        return false;
    // The descriptor numbers dimensions one lower than the texture source does, so 2 means 3D
    // here.
    const uint32_t srcDepth = desc.dimension == 2 ? ReadbackLevelSize(depth, desc.mipIndex) : depth;
    return uint64_t(desc.x) + desc.width <= ReadbackLevelSize(width, desc.mipIndex) &&
           uint64_t(desc.y) + desc.height <= ReadbackLevelSize(height, desc.mipIndex) && uint64_t(desc.z) + desc.depth <= srcDepth;
}

// ---------------------------------------------------------------------------

AsyncGPUReadbackBuffer::AsyncGPUReadbackBuffer()
{
    // Construction neither links the record nor creates device data; both wait for Init.
    std::memset(m_Embedded, 0, sizeof(m_Embedded));
}

AsyncGPUReadbackBuffer::~AsyncGPUReadbackBuffer()
{
    Dispose();
}

AsyncGPUReadbackBuffer* AsyncGPUReadbackBuffer::GetFirstLive()
{
    Mutex::AutoLock lock(ReadbackListLock());
    return g_ReadbackListHead;
}

// Adds the record at the head, so the list runs from newest to oldest. Linking twice would make
// the record its own neighbour, which m_Linked prevents.
void AsyncGPUReadbackBuffer::Link()
{
    Mutex::AutoLock lock(ReadbackListLock());
    if (m_Linked)
        return;
    m_Prev = nullptr;
    m_Next = g_ReadbackListHead;
    if (g_ReadbackListHead != nullptr)
        g_ReadbackListHead->m_Prev = this;
    g_ReadbackListHead = this;
    m_Linked = true;
}

void AsyncGPUReadbackBuffer::Unlink()
{
    Mutex::AutoLock lock(ReadbackListLock());
    // Dispose also runs on records that were never initialised. Without this test their null
    // m_Prev would send them to the branch that overwrites the head, and the whole list would be
    // lost.
    if (!m_Linked)
        return;
    if (m_Prev != nullptr)
        m_Prev->m_Next = m_Next;
    else
        g_ReadbackListHead = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
    m_Linked = false;
}

// Disposes first, so one record can serve many requests in turn. Up to 64 bytes use the embedded
// area and 65 or more are allocated; temporary only chooses the memory label of that allocation.
void AsyncGPUReadbackBuffer::Init(uint32_t size, bool temporary)
{
    Dispose();
    m_Desc = AsyncReadbackRequestDesc();
    m_Size = size;
    if (size <= kEmbeddedSize)
    {
        m_Buffer = m_Embedded;
    }
    else
    {
        // The label is stored because Dispose has to free with the one used here.
        m_Label = temporary ? kMemTempBackgroundJobAlloc : kMemDefault;
        m_Buffer = ZERUZ_MALLOC_ALIGNED(m_Label, size, 16);
    }
    m_Data = GetGfxDevice().CreateAsyncReadbackData();
    Link();
}

int32_t AsyncGPUReadbackBuffer::RequestBuffer(const ReadbackComputeBuffer* computeBuffer, uint32_t size, uint32_t offset)
{
    // Cleared before any test, so a refused request leaves an empty descriptor and not that of the
    // previous one.
    m_Desc = AsyncReadbackRequestDesc();
    if (ValidateBufferReadback(computeBuffer, size, offset) == 0)
        return kStatusNoData;
    // m_Data is null before Init and after Dispose, so either state ends here.
    if (m_Data == nullptr)
    {
        ErrorString("AsyncGPUReadback - Buffer has been disposed");
        return kStatusNoData;
    }
    // The request may be smaller than the size given to Init, but never larger.
    if (size > m_Size)
    {
        ErrorStringMsg("AsyncGPUReadback - Not enough space in the destination buffer: %u/%u", size, m_Size);
        return kStatusNoData;
    }
    AsyncReadbackRequestDesc desc;
    desc.srcID = computeBuffer->bufferHandle->GetDesc().id;
    desc.dst = m_Buffer;
    // A buffer is described as a single row: the byte offset goes into x and the byte count into
    // width.
    desc.x = offset;
    desc.width = size;
    desc.height = 1;
    desc.depth = 1;
    const uint64_t srcSize = uint64_t(computeBuffer->count) * computeBuffer->stride;
    // The region check takes 32-bit extents, so the size of a larger buffer is capped rather than
    // truncated.
    if (!ValidateReadbackRegion(desc, uint32_t(srcSize > UINT32_MAX ? UINT32_MAX : srcSize), 1, 1, 1))
        return kStatusNoData;
    m_Desc = desc;
    m_LayerDataSize = size;
    GfxAsyncReadbackRequestDesc request;
    request.buffer = computeBuffer->bufferHandle;
    request.rect.x = int(offset);
    request.rect.width = int(size);
    request.rect.height = 1;
    // Points at the member, not at the local desc, which is gone once this method returns.
    request.region = &m_Desc;
    GetGfxDevice().RequestAsyncReadback(m_Data, request);
    return m_Data->LoadStatus();
}

int32_t AsyncGPUReadbackBuffer::RequestTexture(const ReadbackTextureSource* texture, uint32_t mipIndex, uint32_t x, uint32_t width,
                                               uint32_t y, uint32_t height, uint32_t z, uint32_t depth, int dstTextureFormat)
{
    m_Desc = AsyncReadbackRequestDesc();
    const uint32_t size = ValidateTextureReadback(texture, mipIndex, x, width, y, height, z, depth, dstTextureFormat);
    if (size == 0)
        return kStatusNoData;
    if (m_Data == nullptr)
    {
        ErrorString("AsyncGPUReadback - Buffer has been disposed");
        return kStatusNoData;
    }
    // Guards the subtraction below, which maps the accepted range to descriptor values starting at
    // 1.
    if (texture->dimension < kTexDim2D || texture->dimension > kTexDimCubeArray)
    {
        ErrorStringMsg("AsyncGPUReadback - Invalid texture dimension: %d", texture->dimension);
        return kStatusNoData;
    }
    if (size > m_Size)
    {
        ErrorStringMsg("AsyncGPUReadback - Not enough space in the destination buffer: %u/%u", size, m_Size);
        return kStatusNoData;
    }
    AsyncReadbackRequestDesc desc;
    desc.srcID = texture->textureID;
    desc.dst = m_Buffer;
    desc.graphicsFormat = uint32_t(GetGraphicsFormatForColorSpace(TextureFormat(dstTextureFormat),
                                                                  texture->sRGB ? kTexColorSpaceSRGB : kTexColorSpaceLinear,
                                                                  GetActiveColorSpace()));
    desc.dimension = uint32_t(texture->dimension - 1);
    desc.x = x;
    desc.y = y;
    desc.z = z;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    desc.mipIndex = mipIndex;
    if (!ValidateReadbackRegion(desc, texture->width, texture->height, texture->depth, texture->mipCount))
        return kStatusNoData;
    // The division is exact and depth is not 0, because validation built size as layer bytes times
    // depth: 98304 over 6 slices gives back 16384.
    m_LayerDataSize = size / depth;
    m_Desc = desc;
    GfxAsyncReadbackRequestDesc request;
    request.texture = TextureID(texture->textureID);
    request.mipLevel = int(mipIndex);
    request.rect.x = int(x);
    request.rect.y = int(y);
    request.rect.width = int(width);
    request.rect.height = int(height);
    request.region = &m_Desc;
    GetGfxDevice().RequestAsyncReadback(m_Data, request);
    return m_Data->LoadStatus();
}

int32_t AsyncGPUReadbackBuffer::RequestTexture(const Texture* texture, uint32_t mipIndex, uint32_t x, uint32_t width, uint32_t y,
                                               uint32_t height, uint32_t z, uint32_t depth, int dstTextureFormat)
{
    if (texture == nullptr)
        return RequestTexture(static_cast<const ReadbackTextureSource*>(nullptr), mipIndex, x, width, y, height, z, depth,
                              dstTextureFormat);
    const ReadbackTextureSource source = GetReadbackTextureSource(*texture);
    return RequestTexture(&source, mipIndex, x, width, y, height, z, depth, dstTextureFormat);
}

// Returns the status after one device update. The wait flag is set only around that call, so a
// waiting update does not make later polls wait.
int32_t AsyncGPUReadbackBuffer::Update(bool wait)
{
    if (m_Data == nullptr)
        return kStatusNoData;
    m_Data->waitRequested = wait;
    GetGfxDevice().UpdateAsyncReadbackData(m_Data);
    m_Data->waitRequested = false;
    return m_Data->LoadStatus();
}

int32_t AsyncGPUReadbackBuffer::GetStatus() const
{
    return m_Data == nullptr ? int32_t(kStatusNoData) : int32_t(m_Data->LoadStatus());
}

// Can be called repeatedly: the first call leaves m_Data and m_Buffer null and m_Size 0, and the
// next finds nothing to release.
void AsyncGPUReadbackBuffer::Dispose()
{
    if (m_Data != nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        // The device may still be writing into the destination.
        if (m_Data->LoadStatus() == kStatusInFlight)
        {
            m_Data->waitRequested = true;
            device.UpdateAsyncReadbackData(m_Data);
            m_Data->waitRequested = false;
        }
        // The device data goes before the destination memory it was told to write to.
        device.DeleteAsyncReadbackData(m_Data);
        m_Data = nullptr;
    }
    // The size tells allocated memory from the embedded area, which must not be freed, so this has
    // to run before m_Size is reset.
    if (m_Size > kEmbeddedSize && m_Buffer != nullptr)
        ZERUZ_FREE(m_Label, m_Buffer);
    m_Desc = AsyncReadbackRequestDesc();
    m_Buffer = nullptr;
    m_LayerDataSize = 0;
    m_Size = 0;
    Unlink();
}
