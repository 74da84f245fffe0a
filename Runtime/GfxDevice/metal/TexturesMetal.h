// The Metal device's texture store: one entry per engine texture id, the
// entries coming from a pool of fixed blocks.
#pragma once
#include <cstddef>
#include <cstdint>

class MTLTexture;

// One registered texture id: the texture, the single-sample texture a
// multisampled surface resolves into, the sampler key (filter, wrap u, v,
// w, anisotropy, flags bit 0: has mip levels) and the state (bit 0: the
// native object was handed out).  A new entry is zero but for the texture.
struct TextureEntryMetal
{
    MTLTexture* texture;
    MTLTexture* resolvedTexture;
    uint8_t samplerKey[6];
    uint8_t state;
    uint8_t padding;
};
static_assert(sizeof(TextureEntryMetal) == 24, "a texture entry is 24 bytes");

// Entries from a chain of blocks of 255.  A free entry holds the index of
// the next free entry of its block in its first byte.  Allocation stays on
// the block it last took from until that one is full, then takes the first
// block with room, else appends a block; a released entry goes back on the
// free list of its own block.
class TextureEntryPool
{
public:
    static constexpr int kBlockEntries = 255;

    TextureEntryPool() = default;
    ~TextureEntryPool();
    TextureEntryPool(const TextureEntryPool&) = delete;
    TextureEntryPool& operator=(const TextureEntryPool&) = delete;

    TextureEntryMetal* Allocate();
    // An entry this pool did not hand out is ignored.
    void Release(TextureEntryMetal* entry);
    size_t GetBlockCount() const;
    size_t GetFreeCount() const;

private:
    struct Block
    {
        TextureEntryMetal entries[kBlockEntries];
        Block* next;
        uint8_t firstFree;
        uint8_t freeCount;
    };
    static Block* NewBlock();
    static bool Contains(const Block* block, const TextureEntryMetal* entry)
    {
        return entry >= block->entries && entry < block->entries + kBlockEntries;
    }

    Block* m_First = nullptr;
    Block* m_AllocationCursor = nullptr;
    Block* m_ReleaseCursor = nullptr;
};

// The process-wide pool, made and destroyed by its static initializer;
// null outside that life.
TextureEntryPool* GetTextureEntryPool();

// ---- The texture store ----
// All of it runs on the thread that owns the real device.  Entries live in
// the engine-wide ResourceIdMap under their texture id.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <utility>
#include <vector>

struct MTLDevice;
struct RenderSurfaceMetal;
class MTLBlitCommandEncoder;

// Makes and destroys the entry pool and the native texture cache; their
// static initializer calls these, and so may a test binary that runs no
// static initializers.  Creating twice keeps the first.
void CreateMetalTextureStatics();
void DestroyMetalTextureStatics();

// Textures that replaced a handed-out one of the same shape, copied into
// the handed-out object after the next render encoder ends.
using MetalPendingRefreshList = std::vector<std::pair<MTLTexture*, TextureID>>;  // strong textures

// The entry of an id, null when missing; an id past the table's range logs
// the error and counts as missing.
TextureEntryMetal* GetTextureEntryMetal(TextureID id);
MTLTexture* GetTextureMetal(TextureID id);
// An existing entry takes the texture (retained) and drops its resolved
// texture; otherwise a new entry is stored.
void RegisterTextureMetal(TextureID id, MTLTexture* texture);
void SetResolvedTextureMetal(TextureID id, MTLTexture* texture);
void DeleteTextureMetal(TextureID id);
// The sampler key from the texture's sampling parameters.
void SetTextureSamplerKeyMetal(TextureID id, const TextureSamplerParams& params);
// The object callers outside the device may keep: the same one for as long
// as uploads keep the texture's shape.
MTLTexture* GetNativeTexturePointerMetal(TextureID id);
// The number of handed-out textures (tests).
size_t GetMetalNativeTextureCacheSize();

// Whether a compressed format is decoded on the CPU because the device
// cannot sample it.
bool IsTextureFormatDecompressedOnCPU(int textureFormat, int colorSpace);

// One upload: dimension 2, 3, 4 (cube) or 5 (2D array); `depth` is the depth
// or slice count, `sliceDistance` the source bytes between faces or slices.
struct MetalTextureUpload
{
    int dimension = 2;
    int textureFormat = 0;
    const uint8_t* bytes = nullptr;
    size_t sliceDistance = 0;
    int width = 0, height = 0, depth = 1;
    int mipCount = 1;
    bool sRGB = false;
};
// The level count a texture gets: no level smaller than the format's
// minimum texture size.
int MetalUploadMipCount(int uploadFormat, int dimension, int width, int height, int depth, int requested);
void UploadTextureMetal(MTLDevice& device, MetalPendingRefreshList& pending, TextureID id, const MetalTextureUpload& upload);
void UploadTextureSubData2DMetal(TextureID id, const uint8_t* bytes, int x, int y, int width, int height, int textureFormat,
                                 bool sRGB);
// Copies each pending texture into its handed-out object, then empties the
// list; the blit encoder is asked for only when there is work.
void RefreshNativeTextures(MetalPendingRefreshList& pending, MTLBlitCommandEncoder* (*getBlitEncoder)(void*), void* argument);
void ClearPendingRefreshes(MetalPendingRefreshList& pending);

// ---- Render-surface storage ----
// Surface flag bits the storage reads.
constexpr uint32_t kMetalSurfaceMipLevels = 1u << 1;
constexpr uint32_t kMetalSurfaceSRGB = 1u << 2;
constexpr uint32_t kMetalSurfaceRandomWrite = 1u << 4;
constexpr uint32_t kMetalSurfaceNoStorage = 1u << 6;
constexpr uint32_t kMetalSurfaceDynamicScale = 1u << 8;
constexpr uint32_t kMetalSurfaceMemoryless = 1u << 13;
constexpr uint32_t kMetalSurfaceNoDepthResolve = 1u << 14;

// What the storage asks of the device.
struct MetalSurfaceCaps
{
    bool memoryless = false;
    bool depthResolve = false;
    bool dynamicResolution = false;
};
bool CreateColorSurfaceStorageMetal(MTLDevice& device, const MetalSurfaceCaps& caps, RenderSurfaceMetal& surface, int format);
bool CreateDepthSurfaceStorageMetal(MTLDevice& device, const MetalSurfaceCaps& caps, RenderSurfaceMetal& surface, int depthFormat);
// Deleting the surface's texture id goes through the caller (the real
// device's DeleteTexture).
void DestroyRenderSurfaceStorageMetal(RenderSurfaceMetal& surface, void (*deleteTexture)(void*, TextureID), void* argument);
// False when the scaled size did not change (nothing made).
bool RecreateRenderSurfaceStorageMetal(MTLDevice& device, const MetalSurfaceCaps& caps, RenderSurfaceMetal& surface, float scaleX,
                                       float scaleY, void (*deleteTexture)(void*, TextureID), void* argument);
uint32_t GetSurfacePixelFormat(const RenderSurfaceBase* surface);
uint32_t GetSurfaceStencilPixelFormat(const RenderSurfaceBase* surface);
