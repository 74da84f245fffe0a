// Crunched textures (formats 28, 29, 64, 65) back into plain DXT or ETC
// blocks.  The container header and its texture information are read here;
// turning a level's compressed stream into blocks is the job of a
// CrunchDecoder.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemLabel.h"

// The texture information of a crunched stream (40 bytes).
struct CrunchTextureInfo
{
    uint32_t structSize;
    uint32_t width;
    uint32_t height;
    uint32_t levels;
    uint32_t faces;
    uint32_t bytesPerBlock;
    uint32_t userData0;
    uint32_t userData1;
    uint32_t format;  // crunch format 0 to 12
    uint32_t reserved;
};
static_assert(sizeof(CrunchTextureInfo) == 40, "the texture information record is 40 bytes");

// Container layout, all fields big-endian: "Hx", header size (2), header
// check (2), data size (4), data check (2), width (2), height (2), levels
// (1), faces (1), format (1), flags (2), reserved (4), user data 0 and 1
// (4 each), four palette records of 8 bytes, table size (2), table offset
// (3), then one 4-byte data offset per level.
enum : uint32_t
{
    kCrunchHeaderFixedSize = 70,
    kCrunchMaxLevels = 16,
    kCrunchFormatCount = 13,
    // The largest side the texture classes create (Texture2D::InitTexture
    // and the loaders' layout checks): no caller holds a larger texture.
    kCrunchMaxTextureSide = 16384,
};

// Bytes per block of a crunch format (8 or 16); 0 past the last format.
uint32_t GetCrunchBytesPerBlock(uint32_t crunchFormat);
// The plain texture format a crunch format unpacks to; `fallback` for the
// formats without one.
TextureFormat GetTextureFormatOfCrunchFormat(uint32_t crunchFormat, TextureFormat fallback);

// Reads and checks the header; false for data that is not a whole,
// consistent header (signature, sizes, levels, faces, format, offsets).
bool CrunchReadTextureInfo(const void* data, size_t size, CrunchTextureInfo& info);
// The data offset of one level (after CrunchReadTextureInfo succeeded).
uint32_t CrunchLevelOffset(const void* data, uint32_t level);

class CrunchDecoder
{
public:
    virtual ~CrunchDecoder() = default;
    virtual bool GetTextureInfo(const void* data, size_t size, CrunchTextureInfo& info) = 0;
    virtual bool BeginUnpack(const void* data, size_t size) = 0;
    // Unpacks one level into `destinationCount` face buffers of
    // `destinationSize` bytes each, block rows `rowPitch` bytes apart.
    virtual bool UnpackLevel(void* const* destinations, uint32_t destinationCount, uint32_t destinationSize, uint32_t rowPitch, uint32_t level) = 0;
    virtual bool EndUnpack() = 0;
};

// The decoder CrunchUnpack uses by default: reads the container, has no
// block decoder, so unpacking a level fails.
class CrunchContainerDecoder : public CrunchDecoder
{
public:
    bool GetTextureInfo(const void* data, size_t size, CrunchTextureInfo& info) override;
    bool BeginUnpack(const void* data, size_t size) override;
    bool UnpackLevel(void* const* destinations, uint32_t destinationCount, uint32_t destinationSize, uint32_t rowPitch, uint32_t level) override;
    bool EndUnpack() override;

private:
    CrunchTextureInfo m_Info{};
    bool m_Open = false;
};

// Unpacks levels firstMip to mipCount - 1 of `imageCount` images.  In:
// inOutSize the data's size, inOutFormat the texture's format; out: the
// size of the returned blocks and their plain format.  The blocks are laid
// out image after image, each a mip chain from the first unpacked level;
// the caller frees them with `label`.  Null after an error message; a size
// past kCrunchMaxTextureSide, or more levels than the stream holds, is
// refused before anything is allocated.
void* CrunchUnpack(const void* data, size_t& inOutSize, TextureFormat& inOutFormat, int mipCount, int width, int height, int imageCount,
                   MemLabelId label, int firstMip);
void* CrunchUnpack(CrunchDecoder& decoder, const void* data, size_t& inOutSize, TextureFormat& inOutFormat, int mipCount, int width,
                   int height, int imageCount, MemLabelId label, int firstMip);
