/*
 * Keeps the Metal textures behind texture ids, uploads pixel data into them and creates the
 * storage of render surfaces. Each id maps to a pooled entry that holds references to its texture
 * and an optional resolved texture, plus the sampler key that binding reads. A texture handed out
 * to outside code is also kept in a second cache, so an upload that replaces the entry's texture
 * queues a copy, and RefreshNativeTextures later blits the new contents into the object the caller
 * holds. Render surfaces keep their own references and publish their main texture through
 * RegisterTextureMetal. The pool and the cache must exist first, as no new entry can be made
 * without the pool.
 */
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GfxDoubleCache.h"
#include "Runtime/GfxDevice/metal/MetalFormatMapping.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"

namespace
{
// Ends a block's free list. Links are one byte, so a block can hold at most 255 entries, with
// indices 0 to 254.
constexpr uint8_t kNoFreeEntry = 0xFF;
}

TextureEntryPool::~TextureEntryPool()
{
    for (Block* block = m_First; block != nullptr;)
    {
        // The link is read before the block that contains it is freed.
        Block* next = block->next;
        ZERUZ_DELETE(block, kMemGfxDevice);
        block = next;
    }
}

// Threads the free list through the entries themselves: the first byte of entry 0 holds 1, that of
// entry 1 holds 2, and the last holds the end marker. The caller links the block into the pool.
TextureEntryPool::Block* TextureEntryPool::NewBlock()
{
    // Entries are graphics-device memory.
    Block* block = ZERUZ_NEW(Block, kMemGfxDevice);
    for (int i = 0; i < kBlockEntries; ++i)
    {
        const uint8_t next = i + 1 < kBlockEntries ? static_cast<uint8_t>(i + 1) : kNoFreeEntry;
        std::memcpy(&block->entries[i], &next, 1);
    }
    block->next = nullptr;
    block->firstFree = 0;
    block->freeCount = kBlockEntries;
    return block;
}

// Tries the block that served the last request, then searches from the first block, and adds a new
// one only when all are full. The entry comes back zeroed, so it starts with no textures and no
// state bits.
TextureEntryMetal* TextureEntryPool::Allocate()
{
    Block* block = m_AllocationCursor;
    if (block == nullptr || block->freeCount == 0)
    {
        block = m_First;
        Block* last = nullptr;
        while (block != nullptr && block->freeCount == 0)
        {
            // Remembers the tail so that a new block can be appended; it stays null only when the
            // pool has no blocks yet.
            last = block;
            block = block->next;
        }
        if (block == nullptr)
        {
            block = NewBlock();
            (last != nullptr ? last->next : m_First) = block;
        }
        m_AllocationCursor = block;
    }
    TextureEntryMetal* entry = &block->entries[block->firstFree];
    uint8_t next = 0;
    // The link has to be read before the memset wipes it. In a new block the first two calls
    // return entries 0 and 1, leaving 2 as the head; releasing entry 0 then stores 2 in it and
    // makes 0 the head, so it is the next one reused.
    std::memcpy(&next, entry, 1);
    block->firstFree = next;
    --block->freeCount;
    std::memset(entry, 0, sizeof *entry);
    return entry;
}

// Null and pointers from outside the pool are ignored. An entry must be released only once, or it
// would stand in the free list twice. Textures it refers to must have been released beforehand,
// since the entry is simply wiped.
void TextureEntryPool::Release(TextureEntryMetal* entry)
{
    if (entry == nullptr)
        return;
    Block* block = m_ReleaseCursor;
    if (block == nullptr || !Contains(block, entry))
    {
        block = m_First;
        while (block != nullptr && !Contains(block, entry))
            block = block->next;
        if (block == nullptr)
            return;
        m_ReleaseCursor = block;
    }
    const uint8_t index = static_cast<uint8_t>(entry - block->entries);
    std::memset(entry, 0, sizeof *entry);
    // Written after the wipe, because the link occupies the entry's first byte.
    std::memcpy(entry, &block->firstFree, 1);
    block->firstFree = index;
    ++block->freeCount;
}

size_t TextureEntryPool::GetBlockCount() const
{
    size_t n = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++n;
    return n;
}

size_t TextureEntryPool::GetFreeCount() const
{
    size_t n = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        n += block->freeCount;
    return n;
}

namespace
{
TextureEntryPool* g_TextureEntryPool = nullptr;

// Handed-out texture objects by id (strong).
struct NativeTextureKeys
{
    // The hash table uses these two values to mark unused and erased slots, so neither may be used
    // as a texture id.
    static uint32_t Empty() { return 0xFEFEFEFEu; }
    static uint32_t Deleted() { return 0xFFFFFFFFu; }
};
using NativeTextureCache =
    GfxDoubleCache<uint32_t, MTLTexture*, GfxGenericHash, MemCmpEqualTo, GfxDoubleCacheConcurrencyPolicy::LocklessGet, NativeTextureKeys>;
NativeTextureCache* g_NativeTextures = nullptr;

void CreateTextureStatics(void*)
{
    CreateMetalTextureStatics();
}
void DestroyTextureStatics(void*)
{
    DestroyMetalTextureStatics();
}
} // namespace

ZERUZ_STATIC_INITIALIZER(s_TextureEntryPoolInitializer, CreateTextureStatics, DestroyTextureStatics, 0, nullptr);

// Each object is made only if it is missing, so calling this again does no harm.
void CreateMetalTextureStatics()
{
    if (g_TextureEntryPool == nullptr)
        g_TextureEntryPool = new TextureEntryPool();
    if (g_NativeTextures == nullptr)
        g_NativeTextures = new NativeTextureCache();
}

void DestroyMetalTextureStatics()
{
    // The cache holds plain pointers, so its references are released one by one before it is
    // deleted.
    if (g_NativeTextures != nullptr)
        g_NativeTextures->Clear([](MTLTexture* texture) { MTLRelease(texture); });
    delete g_NativeTextures;
    g_NativeTextures = nullptr;
    delete g_TextureEntryPool;
    g_TextureEntryPool = nullptr;
}

TextureEntryPool* GetTextureEntryPool()
{
    return g_TextureEntryPool;
}

// ---- the texture table ----

TextureEntryMetal* GetTextureEntryMetal(TextureID id)
{
    return static_cast<TextureEntryMetal*>(GetResourceIdMap().GetResource(id.m_ID));
}

MTLTexture* GetTextureMetal(TextureID id)
{
    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    // The pointer is borrowed from the entry; a caller that keeps it needs a reference of its own.
    return entry != nullptr ? entry->texture : nullptr;
}

namespace
{
// Takes its own reference to the texture and publishes the entry under the id. Returns null, with
// nothing kept, when there is no pool or the id is beyond the map's range.
TextureEntryMetal* NewTextureEntry(TextureID id, MTLTexture* texture)
{
    TextureEntryMetal* entry = g_TextureEntryPool != nullptr ? g_TextureEntryPool->Allocate() : nullptr;
    if (entry == nullptr)
        return nullptr;
    entry->texture = MTLRetain(texture);
    GetResourceIdMap().UpdateResource(id.m_ID, entry);
    // Past the range the map stored nothing: the entry goes back.
    if (id.m_ID > ResourceIdMap::kMaxId)
    {
        MTLRelease(entry->texture);
        g_TextureEntryPool->Release(entry);
        return nullptr;
    }
    return entry;
}

// Retains the new texture before releasing the old, so replacing a texture with itself cannot
// destroy it. Null empties the slot.
void Replace(MTLTexture*& slot, MTLTexture* texture)
{
    MTLTexture* old = slot;
    slot = MTLRetain(texture);
    MTLRelease(old);
}

// Slices as an entry compares them: array length for array types, 6 for a
// cube, else 1.
NSUInteger ShapeSlices(const MTLTexture& t)
{
    switch (t.textureType())
    {
        case MTLTextureType1DArray:
        case MTLTextureType2DArray:
        case MTLTextureTypeCubeArray:
            return t.arrayLength();
        case MTLTextureTypeCube:
            return 6;
        default:
            return 1;
    }
}

// A refresh copies each slice and level of the old texture from the new one, so type, level count,
// slices and size all have to agree.
bool SameShape(const MTLTexture& a, const MTLTexture& b)
{
    return a.textureType() == b.textureType() && a.mipmapLevelCount() == b.mipmapLevelCount() && ShapeSlices(a) == ShapeSlices(b) &&
           a.width() == b.width() && a.height() == b.height() && a.depth() == b.depth();
}

// Drops only the cache's reference. The entry's state bit is left alone, so the caller has to
// clear it or discard the entry.
void EraseNativeTexture(TextureID id)
{
    if (g_NativeTextures != nullptr)
        g_NativeTextures->Erase(id.m_ID, [](MTLTexture* texture) { MTLRelease(texture); });
}
} // namespace

// An existing entry keeps its sampler key and state bits. Its resolved texture belonged to the old
// texture and is dropped, so SetResolvedTextureMetal must be called after this, not before.
void RegisterTextureMetal(TextureID id, MTLTexture* texture)
{
    if (TextureEntryMetal* entry = GetTextureEntryMetal(id))
    {
        Replace(entry->texture, texture);
        Replace(entry->resolvedTexture, nullptr);
        return;
    }
    NewTextureEntry(id, texture);
}

void SetResolvedTextureMetal(TextureID id, MTLTexture* texture)
{
    if (TextureEntryMetal* entry = GetTextureEntryMetal(id))
        Replace(entry->resolvedTexture, texture);
}

void DeleteTextureMetal(TextureID id)
{
    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr)
        return;
    // State bit 0 means the texture was handed out, so the cache has something to erase. This must
    // be read before the entry is released and wiped.
    if ((entry->state & 1) != 0)
        EraseNativeTexture(id);
    MTLRelease(entry->resolvedTexture);
    MTLRelease(entry->texture);
    // The id is unmapped before the entry returns to the pool, so it cannot lead to an entry
    // reused for another texture.
    GetResourceIdMap().UpdateResource(id.m_ID, nullptr);
    if (g_TextureEntryPool != nullptr)
        g_TextureEntryPool->Release(entry);
}

// Fills the six bytes that TextureBindingsMetal compares and looks samplers up by. Slots already
// bound keep their sampler until the texture is bound again.
void SetTextureSamplerKeyMetal(TextureID id, const TextureSamplerParams& params)
{
    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr)
        return;
    entry->samplerKey[0] = static_cast<uint8_t>(params.filter);
    entry->samplerKey[1] = static_cast<uint8_t>(params.wrapU);
    entry->samplerKey[2] = static_cast<uint8_t>(params.wrapV);
    entry->samplerKey[3] = static_cast<uint8_t>(params.wrapW);
    entry->samplerKey[4] = static_cast<uint8_t>(params.anisotropy);
    // Only bit 0 records mipmaps; the other bits of this byte are preserved.
    entry->samplerKey[5] = static_cast<uint8_t>((entry->samplerKey[5] & ~1u) | (params.hasMipMap != 0 ? 1u : 0u));
}

// The first call caches the current texture with an extra reference and sets state bit 0. Later
// calls return that same object even after an upload has given the entry another texture, so the
// caller's pointer stays usable.
MTLTexture* GetNativeTexturePointerMetal(TextureID id)
{
    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr || g_NativeTextures == nullptr)
        return nullptr;
    if ((entry->state & 1) == 0)
    {
        entry->state |= 1;
        MTLTexture* texture = entry->texture;
        return g_NativeTextures->Get(id.m_ID, [texture](uint32_t) { return MTLRetain(texture); });
    }
    return g_NativeTextures->Find(id.m_ID);
}

size_t GetMetalNativeTextureCacheSize()
{
    return g_NativeTextures != nullptr ? g_NativeTextures->GetEntryCount() : 0;
}

// ---- uploads ----

bool IsTextureFormatDecompressedOnCPU(int textureFormat, int colorSpace)
{
    const TextureFormat format = static_cast<TextureFormat>(textureFormat);
    if (!IsCompressedTextureFormat(format))
        return false;
    // The sRGB and linear variants are separate graphics formats, so the device may support one
    // and not the other.
    const GraphicsFormat graphics = GetGraphicsFormat(format, colorSpace == 1 ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
    return !GetGraphicsCaps().IsFormatSupported(static_cast<int>(graphics), kUsageSample);
}

namespace
{
bool IsPVRTC(int format)
{
    // Relies on the PVRTC formats being consecutive in the enum.
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// 16 gives 4 and 5 gives 2; 1, 0 and negative values give 0.
int Log2Floor(int v)
{
    int n = 0;
    while (v > 1)
    {
        v >>= 1;
        ++n;
    }
    return n;
}

int64_t LevelBytes(int width, int height, int format)
{
    return ComputeTextureSize(width, height, static_cast<TextureFormat>(format));
}

MTLTextureType TextureTypeOfDimension(int dimension)
{
    switch (dimension)
    {
        case 3:
            return MTLTextureType3D;
        case 4:
            return MTLTextureTypeCube;
        case 5:
            return MTLTextureType2DArray;
        case 6:
            // Cube arrays are not reported in the capabilities; should a caller
            // still ask, the closest type that holds the faces is taken.
            return MTLTextureTypeCubeArray;
        default:
            return MTLTextureType2D;
    }
}

// Converts one image into the upload format: compressed sources through the
// CPU decoder into RGBA bytes, others through the image blitter.
void ConvertImage(int sourceFormat, int uploadFormat, int width, int height, const uint8_t* source, uint8_t* destination)
{
    const TextureFormat from = static_cast<TextureFormat>(sourceFormat);
    const TextureFormat to = static_cast<TextureFormat>(uploadFormat);
    if (IsCompressedTextureFormat(from))
    {
        DecompressNativeTextureFormat(from, to, width, height, source, static_cast<size_t>(LevelBytes(width, height, sourceFormat)),
                                      width, height, destination);
        return;
    }
    // The cast is needed because one image type serves as both source and destination; here it is
    // only the blit's source.
    ImageReference src(width, height, GetRowBytesFromWidthAndFormat(width, from), from, const_cast<uint8_t*>(source));
    ImageReference dst(width, height, GetRowBytesFromWidthAndFormat(width, to), to, destination);
    dst.BlitImage(src);
}
} // namespace

// Leaves out the smallest levels, those below the format's minimum size. With a minimum of 4, a
// 256 x 256 texture asking for 9 levels skips 2 and gets 7, ending at 4 x 4. The result is at
// least 1 and never longer than the full chain.
int MetalUploadMipCount(int uploadFormat, int dimension, int width, int height, int depth, int requested)
{
    int minimum = GetMinimumTextureSize(static_cast<TextureFormat>(uploadFormat));
    if ((dimension == 4 || dimension == 6) && (uploadFormat == kTexFormatPVRTC_RGB4 || uploadFormat == kTexFormatPVRTC_RGBA4))
        minimum = 16;
    const int skipped = Log2Floor(minimum);
    if (requested <= skipped)
        return 1;
    const int full = CalculateMipMapCount3D(width, height, dimension == 3 ? depth : 1);
    return std::min(full, requested - skipped);
}

// Always creates a new texture instead of writing into the old one, then points the id at it and
// fills it. With null bytes the texture is created and registered but left unfilled. References
// added to pending are released when that list is cleared.
void UploadTextureMetal(MTLDevice& device, MetalPendingRefreshList& pending, TextureID id, const MetalTextureUpload& upload)
{
    int sourceFormat = upload.textureFormat;
    int targetFormat = sourceFormat;
    if (IsTextureFormatDecompressedOnCPU(sourceFormat, upload.sRGB ? 1 : 0))
    {
        PrintUnsupportedCompressedFormatWarning(static_cast<TextureFormat>(sourceFormat));
        targetFormat = kTexFormatRGBA32;
    }
    int uploadFormat = targetFormat;
    // From here uploadFormat describes the bytes handed to Metal, which may differ from both the
    // source format and the target format.
    const uint32_t pixelFormat = TextureFormatToMetal(targetFormat, upload.sRGB, &uploadFormat);
    const int dim = upload.dimension;
    const bool arrayKind = dim == 5 || dim == 6;
    const int mipCount = MetalUploadMipCount(uploadFormat, dim, upload.width, upload.height, upload.depth, upload.mipCount);

    MTLRef<MTLTextureDescriptor> descriptor = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    descriptor->textureType = TextureTypeOfDimension(dim);
    descriptor->width = static_cast<NSUInteger>(std::max(upload.width, 1));
    descriptor->height = static_cast<NSUInteger>(std::max(upload.height, 1));
    // For arrays, upload.depth is the layer count and goes into arrayLength; only other textures
    // use it as depth.
    descriptor->depth = arrayKind ? 1 : static_cast<NSUInteger>(std::max(upload.depth, 1));
    descriptor->pixelFormat = static_cast<MTLPixelFormat>(pixelFormat);
    descriptor->arrayLength = arrayKind ? static_cast<NSUInteger>(std::max(upload.depth, 1)) : 1;
    descriptor->mipmapLevelCount = static_cast<NSUInteger>(mipCount);
    // Render-target use only where the format can be rendered to: a
    // compressed texture asking for it would not be created at all.
    descriptor->usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsagePixelFormatView |
                                                     (IsRenderableColorFormat(pixelFormat) ? static_cast<int>(MTLTextureUsageRenderTarget) : 0));
    MTLRef<MTLTexture> texture = MTLRef<MTLTexture>::Adopt(device.newTextureWithDescriptor(descriptor.get()));
    if (!texture)
    {
        // On failure the id loses its previous texture as well, and binding it falls back to the
        // default texture.
        DeleteTextureMetal(id);
        return;
    }

    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr)
        NewTextureEntry(id, texture.get());
    else
    {
        // Outside code holds the old texture. If the shape is unchanged, the new contents are
        // copied into it later; if not, the link is cut, and the next pointer request hands out
        // the new texture.
        if ((entry->state & 1) != 0)
        {
            if (entry->texture != nullptr && SameShape(*entry->texture, *texture))
                pending.emplace_back(MTLRetain(texture.get()), id);
            else
            {
                PrintConsole("You are reformatting texture, after you got pointer to it (through GetNativeTexturePtr).\n"
                             "The texture will be updated by creating new Native Texture, and texture returned to you before will "
                             "never be updated.\n");
                EraseNativeTexture(id);
                entry->state &= ~1u;
            }
        }
        Replace(entry->texture, texture.get());
    }

    if (upload.bytes == nullptr)
        return;
    const NSUInteger slices = ShapeSlices(*texture);
    const bool convert = sourceFormat != uploadFormat;
    const bool pvrtc = IsPVRTC(uploadFormat);
    // Array layers are walked by the outer slice loop, so the depth loop runs once for them.
    const int layers = arrayKind ? 1 : std::max(upload.depth, 1);
    for (NSUInteger s = 0; s < slices; ++s)
    {
        const uint8_t* source = upload.bytes + s * upload.sliceDistance;
        uint8_t* buffer = nullptr;
        // One buffer sized for level 0 serves the whole slice, since later levels are no larger.
        if (convert)
            buffer = static_cast<uint8_t*>(
                ZERUZ_MALLOC_ALIGNED(kMemTempAlloc, static_cast<size_t>(LevelBytes(upload.width, upload.height, uploadFormat)), 16));
        for (int level = 0; level < mipCount; ++level)
        {
            // Each side halves per level but stops at 1: an 8 x 2 image is 2 x 1 at level 2.
            const int w = std::max(1, upload.width >> level);
            const int h = std::max(1, upload.height >> level);
            const int d = std::max(1, layers >> level);
            const int64_t imageBytes = LevelBytes(w, h, uploadFormat);
            const int64_t rowBytes = LevelBytes(w, 1, uploadFormat);
            for (int z = 0; z < d; ++z)
            {
                const uint8_t* bytes = source;
                if (convert)
                {
                    ConvertImage(sourceFormat, uploadFormat, w, h, source, buffer);
                    bytes = buffer;
                }
                // Metal wants both strides to be 0 for PVRTC data, which has no plain rows.
                texture->replaceRegion(MTLRegionMake3D(0, 0, static_cast<NSUInteger>(z), static_cast<NSUInteger>(w),
                                                       static_cast<NSUInteger>(h), 1),
                                       static_cast<NSUInteger>(level), s, bytes, pvrtc ? 0 : static_cast<NSUInteger>(rowBytes),
                                       pvrtc ? 0 : static_cast<NSUInteger>(imageBytes));
                // Steps by the size in the source format, not the upload format. The source is
                // tightly packed, all depth images of one level before the next level; levels left
                // out lie at the end, and the next slice is reached through sliceDistance.
                source += LevelBytes(w, h, sourceFormat);
            }
        }
        if (buffer != nullptr)
            ZERUZ_FREE(kMemTempAlloc, buffer);
    }
}

// Writes a rectangle into level 0 of the existing texture. Nothing is converted, so the bytes must
// already be in the upload format, in tightly packed rows. Null data, empty sizes and negative
// origins are ignored.
void UploadTextureSubData2DMetal(TextureID id, const uint8_t* bytes, int x, int y, int width, int height, int textureFormat,
                                 bool sRGB)
{
    MTLTexture* texture = GetTextureMetal(id);
    if (texture == nullptr || bytes == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
        return;
    int uploadFormat = textureFormat;
    TextureFormatToMetal(textureFormat, sRGB, &uploadFormat);
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, static_cast<TextureFormat>(uploadFormat));
    texture->replaceRegion(MTLRegionMake2D(static_cast<NSUInteger>(x), static_cast<NSUInteger>(y), static_cast<NSUInteger>(width),
                                           static_cast<NSUInteger>(height)),
                           0, bytes, static_cast<NSUInteger>(rowBytes));
}

// Gives back the reference taken when each item was queued, whether or not its copy was made.
void ClearPendingRefreshes(MetalPendingRefreshList& pending)
{
    for (auto& item : pending)
        MTLRelease(item.first);
    pending.clear();
}

// Copies queued uploads into the textures outside code holds. The encoder is requested only when
// something is queued and is ended here, so the callback must supply one that nobody else goes on
// using. The list is emptied in the end, including items that were skipped.
void RefreshNativeTextures(MetalPendingRefreshList& pending, MTLBlitCommandEncoder* (*getBlitEncoder)(void*), void* argument)
{
    if (pending.empty())
        return;
    MTLBlitCommandEncoder* blit = getBlitEncoder(argument);
    for (auto& item : pending)
    {
        MTLTexture* current = GetTextureMetal(item.second);
        MTLTexture* cached = g_NativeTextures != nullptr ? g_NativeTextures->Find(item.second.m_ID) : nullptr;
        // Skips items that are out of date. If an id was uploaded twice before the refresh, only
        // the second texture is still current; if its handed-out pointer was forgotten, there is
        // nothing to copy into.
        if (blit == nullptr || current != item.first || cached == nullptr)
            continue;
        const NSUInteger slices = ShapeSlices(*cached);
        for (NSUInteger s = 0; s < slices; ++s)
        {
            for (NSUInteger level = 0; level < cached->mipmapLevelCount(); ++level)
            {
                // Sides are held at 1, so level 7 of a 256 x 64 texture is copied as 2 x 1.
                const MTLSize size = MTLSizeMake(std::max<NSUInteger>(1, cached->width() >> level),
                                                 std::max<NSUInteger>(1, cached->height() >> level),
                                                 std::max<NSUInteger>(1, cached->depth() >> level));
                blit->copyFromTexture(item.first, s, level, MTLOriginMake(0, 0, 0), size, cached, s, level, MTLOriginMake(0, 0, 0));
            }
        }
    }
    if (blit != nullptr)
        blit->endEncoding();
    ClearPendingRefreshes(pending);
}

// ---- render-surface storage ----

namespace
{
// Limits the request to 1 to 4, then falls back to 4, which every Metal device supports. A request
// for 8 becomes 4, and so does 2 where the device lacks it.
NSUInteger ClampSampleCount(MTLDevice& device, int samples)
{
    NSUInteger s = static_cast<NSUInteger>(std::clamp(samples, 1, 4));
    if (!device.supportsTextureSampleCount(s))
        s = 4;
    return s;
}

// The descriptor of a surface's main texture, which it makes when the
// surface has none yet or is dynamically scaled; returned for the
// surface's further textures.
MTLRef<MTLTextureDescriptor> CreateSurfaceTextureDescriptor(MTLDevice& device, const MetalSurfaceCaps& caps, RenderSurfaceMetal& surface,
                                                          uint32_t pixelFormat, int width, int height)
{
    // Without a scaled size the surface's full size is used.
    if (width == 0 || height == 0)
    {
        width = surface.width;
        height = surface.height;
    }
    int dim = surface.dim;
    // A depth surface asked for as 3D is made as a plain 2D texture.
    if (surface.colorSurface == 0 && dim == 3)
        dim = 2;
    // The request flag overrides the surface's own sample count, which is how
    // CreateDepthSurfaceStorageMetal gets a single-sample descriptor for a multisampled surface.
    const int samples = (surface.resolveRequest & kMetalResolveRequestSingleSample) != 0 ? 1 : surface.samples;
    MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    d->depth = 1;
    d->arrayLength = 1;
    d->textureType = TextureTypeOfDimension(dim);
    if (samples > 1 && dim == 2)
        d->textureType = MTLTextureType2DMultisample;
    if (dim == 3)
        d->depth = std::max<NSUInteger>(1, surface.depth);
    if (dim == 5 || dim == 6)
        d->arrayLength = std::max<NSUInteger>(1, surface.depth);
    d->width = static_cast<NSUInteger>(std::max(width, 1));
    d->height = static_cast<NSUInteger>(std::max(height, 1));
    d->pixelFormat = static_cast<MTLPixelFormat>(pixelFormat);
    d->mipmapLevelCount = (surface.flags & kMetalSurfaceMipLevels) != 0
                              ? static_cast<NSUInteger>(CalculateMipMapCount3D(width, height, dim == 3 ? surface.depth : 1))
                              : 1;
    d->sampleCount = ClampSampleCount(device, samples);
    d->usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget |
                                            ((surface.flags & kMetalSurfaceRandomWrite) != 0 ? static_cast<int>(MTLTextureUsageShaderWrite) : 0));
    // Without the capability the flag is ignored and the default storage mode is kept.
    if ((surface.flags & kMetalSurfaceMemoryless) != 0 && caps.memoryless)
        d->storageMode = MTLStorageModeMemoryless;
    if (surface.texture == nullptr || (surface.flags & kMetalSurfaceDynamicScale) != 0)
    {
        // Remembered so that RecreateRenderSurfaceStorageMetal can work out the color format
        // again.
        if ((surface.flags & kMetalSurfaceDynamicScale) != 0 && caps.dynamicResolution)
            surface.pixelFormat = pixelFormat;
        MTLRelease(surface.texture);
        surface.texture = device.newTextureWithDescriptor(d.get());
        // The surface keeps the reference from creation, and the id's entry takes a second one.
        if (surface.texture != nullptr && surface.textureID.m_ID != 0)
            RegisterTextureMetal(surface.textureID, surface.texture);
    }
    return d;
}

// A single-sample 2D texture a multisampled one resolves into (+1).
MTLTexture* CreateResolveTexture(MTLDevice& device, const RenderSurfaceMetal& surface, const MTLTextureDescriptor& descriptor,
                                 bool registerResolved)
{
    // Works on a copy, as the caller goes on using the descriptor.
    MTLRef<MTLTextureDescriptor> d = MTLRef<MTLTextureDescriptor>::Adopt(descriptor.copy());
    d->sampleCount = 1;
    d->textureType = MTLTextureType2D;
    // Memoryless contents last only for the render pass, while a resolved texture has to be
    // readable afterwards.
    if (d->storageMode == MTLStorageModeMemoryless)
        d->storageMode = MTLStorageModePrivate;
    MTLTexture* texture = device.newTextureWithDescriptor(d.get());
    if (texture == nullptr)
        return nullptr;
    if (surface.texture != nullptr && !surface.texture->label().empty())
        texture->setLabel(surface.texture->label() + " resolved");
    if (registerResolved && surface.textureID.m_ID != 0)
        SetResolvedTextureMetal(surface.textureID, texture);
    return texture;
}

// Takes over the reference it is given, where Replace adds one, so it suits textures just created.
// Null empties the slot.
void ReleaseInto(MTLTexture*& slot, MTLTexture* texture)
{
    MTLRelease(slot);
    slot = texture;
}
} // namespace

// A surface flagged as having no storage succeeds with nothing created.
bool CreateColorSurfaceStorageMetal(MTLDevice& device, const MetalSurfaceCaps& caps, RenderSurfaceMetal& surface, int format)
{
    if ((surface.flags & kMetalSurfaceNoStorage) != 0)
        return true;
    const uint32_t pixelFormat = RenderTextureFormatToMetal(format, (surface.flags & kMetalSurfaceSRGB) != 0);
    MTLRef<MTLTextureDescriptor> d =
        CreateSurfaceTextureDescriptor(device, caps, surface, pixelFormat, surface.scaledWidth, surface.scaledHeight);
    // The old resolve texture is dropped even when no new one follows. The new one is made after
    // the main texture, since registering that clears the id's resolved texture.
    ReleaseInto(surface.resolvedOrStencilTexture, nullptr);
    // Tests the clamped count in the descriptor, not the count the surface asked for.
    if (d->sampleCount > 1)
        surface.resolvedOrStencilTexture = CreateResolveTexture(device, surface, *d, true);
    return surface.texture != nullptr;
}

// Any nonzero depth format gets a 32-bit float depth texture, and format 2 adds a separate stencil
// texture. That one is kept in resolvedOrStencilTexture, the field where a color surface holds its
// resolve texture.
bool CreateDepthSurfaceStorageMetal(MTLDevice& device, const MetalSurfaceCaps& caps, RenderSurfaceMetal& surface, int depthFormat)
{
    const uint32_t pixelFormat = depthFormat != 0 ? MTLPixelFormatDepth32Float : MTLPixelFormatInvalid;
    const bool noStorage = (surface.flags & kMetalSurfaceNoStorage) != 0;
    const bool noResolve = (surface.flags & kMetalSurfaceNoDepthResolve) != 0;
    if (!noStorage)
    {
        MTLRef<MTLTextureDescriptor> d =
            CreateSurfaceTextureDescriptor(device, caps, surface, pixelFormat, surface.scaledWidth, surface.scaledHeight);
        ReleaseInto(surface.resolvedOrStencilTexture, nullptr);
        ReleaseInto(surface.depthResolveTexture, nullptr);
        ReleaseInto(surface.stencilResolveTexture, nullptr);
        const bool resolves = d->sampleCount > 1 && !noResolve && caps.depthResolve;
        if (resolves)
            surface.depthResolveTexture = CreateResolveTexture(device, surface, *d, false);
        if (depthFormat == 2)
        {
            // Copying the descriptor gives stencil the same size, sample count and storage as
            // depth; only the pixel format differs.
            MTLRef<MTLTextureDescriptor> stencil = MTLRef<MTLTextureDescriptor>::Adopt(d->copy());
            stencil->pixelFormat = MTLPixelFormatStencil8;
            surface.resolvedOrStencilTexture = device.newTextureWithDescriptor(stencil.get());
            if (resolves)
                surface.stencilResolveTexture = CreateResolveTexture(device, surface, *stencil, false);
        }
    }
    if (!noResolve && !caps.depthResolve)
    {
        // Without depth resolve: single-sample copies made for a pass that
        // asks for them.
        surface.depthFormat = depthFormat;
        if (!noStorage && (surface.resolveRequest & kMetalResolveRequestSingleSample) != 0)
        {
            // If the main texture exists and the surface is not dynamically scaled, this call only
            // builds a descriptor, and the request flag makes it single-sample.
            MTLRef<MTLTextureDescriptor> single =
                CreateSurfaceTextureDescriptor(device, caps, surface, pixelFormat, surface.scaledWidth, surface.scaledHeight);
            ReleaseInto(surface.depthResolveTexture, device.newTextureWithDescriptor(single.get()));
            if (surface.depthResolveTexture != nullptr && surface.texture != nullptr)
                surface.depthResolveTexture->setLabel(surface.texture->label());
            if (depthFormat == 2)
            {
                // The depth copy already exists, so the descriptor can be reused for stencil.
                single->pixelFormat = MTLPixelFormatStencil8;
                ReleaseInto(surface.stencilResolveTexture, device.newTextureWithDescriptor(single.get()));
                if (surface.stencilResolveTexture != nullptr && surface.resolvedOrStencilTexture != nullptr)
                    surface.stencilResolveTexture->setLabel(surface.resolvedOrStencilTexture->label());
            }
        }
    }
    else
        surface.depthFormat = depthFormat;
    // Success depends on the main texture alone; a surface without storage or with depth format 0
    // also counts as success.
    return noStorage || surface.texture != nullptr || depthFormat == 0;
}

void DestroyRenderSurfaceStorageMetal(RenderSurfaceMetal& surface, void (*deleteTexture)(void*, TextureID), void* argument)
{
    // The callback gets the id first; the surface's own references are dropped after that.
    if (surface.textureID.m_ID != 0 && deleteTexture != nullptr)
        deleteTexture(argument, surface.textureID);
    ReleaseInto(surface.texture, nullptr);
    ReleaseInto(surface.resolvedOrStencilTexture, nullptr);
    // The two resolve fields are filled only for depth surfaces.
    if (surface.colorSurface == 0)
    {
        ReleaseInto(surface.depthResolveTexture, nullptr);
        ReleaseInto(surface.stencilResolveTexture, nullptr);
    }
}

// Rebuilds a surface at a new scale. Returns false, leaving everything as it was, when dynamic
// resolution is unavailable or the rounded size has not changed.
bool RecreateRenderSurfaceStorageMetal(MTLDevice& device, const MetalSurfaceCaps& caps, RenderSurfaceMetal& surface, float scaleX,
                                       float scaleY, void (*deleteTexture)(void*, TextureID), void* argument)
{
    if (!caps.dynamicResolution)
        return false;
    // Rounds up, so a width of 1921 at scale 0.5 becomes 961.
    const uint16_t w = static_cast<uint16_t>(std::ceil(surface.width * scaleX));
    const uint16_t h = static_cast<uint16_t>(std::ceil(surface.height * scaleY));
    if (w == surface.scaledWidth && h == surface.scaledHeight)
        return false;
    // The new size must be stored before the create calls below, which read it from the surface.
    surface.scaledWidth = w;
    surface.scaledHeight = h;
    const uint32_t remembered = surface.pixelFormat;
    // Leaves the texture pointers null, so the create call makes a new main texture and registers
    // it under the same id.
    DestroyRenderSurfaceStorageMetal(surface, deleteTexture, argument);
    if (surface.colorSurface != 0)
        CreateColorSurfaceStorageMetal(device, caps, surface, MetalToRenderTextureFormat(remembered));
    else
        CreateDepthSurfaceStorageMetal(device, caps, surface, surface.depthFormat);
    return true;
}

// Returns 0, Metal's invalid pixel format, when there is no surface or no texture behind it.
uint32_t GetSurfacePixelFormat(const RenderSurfaceBase* surface)
{
    const RenderSurfaceMetal* s = static_cast<const RenderSurfaceMetal*>(surface);
    if (s == nullptr || (s->flags & kMetalSurfaceNoStorage) != 0 || s->texture == nullptr)
        return 0;
    return s->texture->pixelFormat();
}

uint32_t GetSurfaceStencilPixelFormat(const RenderSurfaceBase* surface)
{
    const RenderSurfaceMetal* s = static_cast<const RenderSurfaceMetal*>(surface);
    // Color surfaces are turned away because the same field holds their resolve texture, whose
    // format is not a stencil format.
    if (s == nullptr || s->colorSurface != 0 || (s->flags & kMetalSurfaceNoStorage) != 0 || s->resolvedOrStencilTexture == nullptr)
        return 0;
    return s->resolvedOrStencilTexture->pixelFormat();
}
