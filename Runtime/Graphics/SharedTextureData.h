// The reference-counted CPU pixel store of a texture, the extraction of one
// image and mip level into any destination image, and the mip arithmetic the
// upload paths share.
//
// Thread rule: the count is atomic and the last release frees the store on
// whatever thread drops it; a store with more than one holder is read-only.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemLabel.h"

class SharedTextureData;
SharedTextureData* CreateSharedTextureData(MemLabelId label, int width, int height, TextureFormat format, int64_t imageSize, int imageCount,
                                           int mipCount, bool allocate = true, bool fill = true);

class SharedTextureData
{
    friend SharedTextureData* CreateSharedTextureData(MemLabelId, int, int, TextureFormat, int64_t, int, int, bool, bool);

public:
    // Created by CreateSharedTextureData.  Storage is image size x image count plus one pixel of the format (none
    // for compressed formats); filled with 205 when `fill`.  Sizes are 64-bit
    // so that a layout read from a file cannot wrap.
    SharedTextureData(const SharedTextureData&) = delete;
    SharedTextureData& operator=(const SharedTextureData&) = delete;

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // A private copy with count 1 under `label`.
    SharedTextureData* Clone(MemLabelId label) const;
    bool HasSameLayout(const SharedTextureData& other) const;

    uint8_t* GetData() const { return m_Data; }
    int64_t GetDataSize() const { return m_ImageSize * m_ImageCount; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int64_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    MemLabelId GetLabel() const { return m_Label; }

    // The view of (image, mip); false for compressed formats and for indices
    // outside the store.
    bool GetImageReference(ImageReference& out, int image, int mip) const;
    // Copies image `imageIndex` at level 0 (or, with matchSize, the level
    // nearest the destination's size) into the destination, decoding block
    // and crunched formats; blit mode 0 pads the rest by edge repeat.
    bool ExtractImage(ImageReference& destination, int blitMode, bool matchSize, int imageIndex) const;

private:
    SharedTextureData(MemLabelId label, int width, int height, TextureFormat format, int64_t imageSize, int imageCount, int mipCount,
                      bool allocate, bool fill);
    ~SharedTextureData();

    MemLabelId m_Label;
    mutable std::atomic<int> m_RefCount{1};
    uint8_t* m_Data = nullptr;
    int m_Width;
    int m_Height;
    TextureFormat m_Format;
    int64_t m_ImageSize;
    int m_ImageCount;
    int m_MipCount;
};

// A plain description of pixels with a mip chain, as an upload instruction
// carries them.
struct TextureImageDescription
{
    uint8_t* pixels = nullptr;
    int64_t imageSize = 0;
    int width = 0;
    int height = 0;
    int imageCount = 0;
    TextureFormat format = kTexFormatNone;
    int mipCount = 0;
};

bool ExtractImageFromDescription(const TextureImageDescription& description, ImageReference& destination, int blitMode, bool matchSize,
                                 int imageIndex);

// With every size rounded up to a power of two, the larger per-axis
// difference of the base-2 logarithms, at least 0.
int GetMipLevelForSize(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

// Writes level `mip` of image `image` of `source` into the matching level of
// `target`.  With allowBlockCopy and a compressed target, copies the blocks
// of the best-matching source level into the top-left corner and zeroes the
// rest; otherwise extracts with the blit mode.
bool WriteTextureLevel(const TextureImageDescription& source, const TextureImageDescription& target, int image, int mip, int blitMode,
                       bool allowBlockCopy);

// Moves, per face of a cube map, the kept smallest `keep` bytes of each
// `faceSize` face from `source` into `destination` one after another.
void RepackCubemapFaces(const uint8_t* source, int64_t faceSize, int64_t keep, uint8_t* destination);
