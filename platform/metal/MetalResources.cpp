// Buffers, textures and views, samplers, libraries and functions.
#include "platform/metal/MetalInternal.h"

#include <cstring>

using metal_standin::FormatInfo;
using metal_standin::GetFormatInfo;
using metal_standin::LevelView;

// ---- resources

MTLResource::MTLResource(const char* className, MTLDevice* device, MTLStorageMode storage, MTLCPUCacheMode cache)
    : MTLObject(className), m_Device(device), m_StorageMode(storage), m_CPUCacheMode(cache)
{
    // This reference is dropped last in the destructor, so m_Device may be used for as long as the
    // resource lives.
    device->retain();
}

// Undoes what the resource took: its share of the heap, if it came from one, then the reference on
// the device.
MTLResource::~MTLResource()
{
    if (m_Heap != nullptr)
    {
        // An aliasable resource gave its bytes back in makeAliasable; giving them again would
        // count m_HeapSize twice.
        if (!m_Aliasable)
            m_Heap->Give(m_HeapSize);
        // This may be the last reference to the heap, so it goes only after Give has run.
        m_Heap->release();
    }
    m_Device->release();
}

// Returns the state before the call. Passing MTLPurgeableStateKeepCurrent changes nothing, so it
// serves as a plain query.
MTLPurgeableState MTLResource::setPurgeableState(MTLPurgeableState state)
{
    MTLPurgeableState old = m_Purgeable;
    if (state != MTLPurgeableStateKeepCurrent)
        m_Purgeable = state;
    return old;
}

// Returns the resource's bytes to the heap early while the object itself stays alive. Only the
// heap's accounting changes here; the contents are not touched. A second call does nothing, since
// the destructor and this method share the m_Aliasable flag to give the size back exactly once.
void MTLResource::makeAliasable()
{
    if (m_Heap == nullptr)
    {
        m_Device->reportValidation(MTLValidation::kInvalidArgument, "makeAliasable on a resource that is not from a heap");
        return;
    }
    if (m_Aliasable)
        return;
    m_Aliasable = true;
    m_Heap->Give(m_HeapSize);
}

// Both modes are unpacked from the one options word: the cache mode sits in the low four bits, the
// storage mode in the four bits from kMTLResourceStorageModeShift up. With a shift of 4, options
// 0x21 would give cache mode 1 and storage mode 2. The trailing parentheses on the array zero the
// new bytes.
MTLBuffer::MTLBuffer(MTLDevice* device, NSUInteger length, MTLResourceOptions options)
    : MTLResource("MTLBuffer", device, static_cast<MTLStorageMode>(options >> kMTLResourceStorageModeShift & 0xF),
                  static_cast<MTLCPUCacheMode>(options & 0xF)),
      m_Length(length), m_Options(options), m_Bytes(new uint8_t[length]())
{
}

// The pointer is into memory the buffer owns, so it lasts only as long as the buffer. Private and
// memoryless buffers report a validation error and give null, although m_Bytes exists for them
// too.
void* MTLBuffer::contents()
{
    if (m_StorageMode == MTLStorageModePrivate || m_StorageMode == MTLStorageModeMemoryless)
    {
        m_Device->reportValidation(MTLValidation::kCPUAccessPrivate, "contents of a buffer with private storage");
        return nullptr;
    }
    return m_Bytes.get();
}

// ---- textures

namespace
{
// Counts the separately stored images per mip level. Each cube has 6 faces, so a cube array of
// length 3 has 18 slices. A 3D texture has one slice, since its depth lies inside each level's
// image. Storage size and view range checks both rest on this count.
NSUInteger SlicesOf(MTLTextureType type, NSUInteger arrayLength)
{
    switch (type)
    {
        case MTLTextureType1DArray:
        case MTLTextureType2DArray: return arrayLength;
        case MTLTextureTypeCube: return 6;
        case MTLTextureTypeCubeArray: return 6 * arrayLength;
        default: return 1;
    }
}

// The relation is not symmetric: a 2D array may be viewed as a cube, but a plain 2D texture may
// not. Multisampled and 3D textures allow only their own type, and a type not listed allows none.
bool ViewTypeAllowed(MTLTextureType from, MTLTextureType to)
{
    switch (from)
    {
        case MTLTextureType1D:
        case MTLTextureType1DArray: return to == MTLTextureType1D || to == MTLTextureType1DArray;
        case MTLTextureType2D: return to == MTLTextureType2D || to == MTLTextureType2DArray;
        case MTLTextureType2DArray:
        case MTLTextureTypeCube:
        case MTLTextureTypeCubeArray:
            return to == MTLTextureType2D || to == MTLTextureType2DArray || to == MTLTextureTypeCube ||
                   to == MTLTextureTypeCubeArray;
        case MTLTextureType2DMultisample: return to == MTLTextureType2DMultisample;
        case MTLTextureType3D: return to == MTLTextureType3D;
    }
    return false;
}
}

// Reduces the descriptor to what its type can use: 1D types get height 1, types other than 3D get
// depth 1, and types without an array get array length 1, whatever the descriptor says. The pixel
// format must be one GetFormatInfo knows, because its result is dereferenced below.
MTLTexture::MTLTexture(MTLDevice* device, const MTLTextureDescriptor& d)
    : MTLResource("MTLTexture", device, d.storageMode, d.cpuCacheMode), m_Type(d.textureType), m_Format(d.pixelFormat),
      m_Width(d.width), m_Height(d.textureType == MTLTextureType1D || d.textureType == MTLTextureType1DArray ? 1 : d.height),
      m_Depth(d.textureType == MTLTextureType3D ? d.depth : 1), m_Levels(d.mipmapLevelCount),
      m_ArrayLength(d.textureType == MTLTextureType1DArray || d.textureType == MTLTextureType2DArray ||
                            d.textureType == MTLTextureTypeCubeArray
                        ? d.arrayLength
                        : 1),
      m_SampleCount(d.sampleCount), m_Usage(d.usage)
{
    // Shared rather than owned outright, because views made later point at this same storage.
    auto s = std::make_shared<metal_standin::TextureStorage>();
    s->format = m_Format;
    s->width = m_Width;
    s->height = m_Height;
    s->depth = m_Depth;
    s->levels = m_Levels;
    s->slices = SlicesOf(m_Type, m_ArrayLength);
    s->samples = m_SampleCount;
    const FormatInfo& info = *GetFormatInfo(m_Format);
    // One image for each pair of slice and level: a cube with 3 levels has 6 * 3 = 18.
    s->images.resize(s->slices * s->levels);
    // Each image is sized for its own level. A level whose row takes 16 bytes, with 4 samples, 4
    // block rows and depth 1, gets 16 * 4 * 4 * 1 = 256 bytes, all zero.
    for (NSUInteger slice = 0; slice < s->slices; ++slice)
        for (NSUInteger level = 0; level < s->levels; ++level)
            s->Image(slice, level)
                .assign(metal_standin::RowBytes(info, s->LevelWidth(level)) * s->samples *
                            metal_standin::BlockRows(info, s->LevelHeight(level)) * s->LevelDepth(level),
                        0);
    m_Storage = std::move(s);
    setLabel(d.label());
}

// Builds a view without checking anything: newTextureViewWithPixelFormat must have accepted the
// format, type and ranges first. The size is that of the parent's level at levels.location, never
// below 1: with location 3, a width of 256 becomes 32 and a width of 5 becomes 1.
MTLTexture::MTLTexture(MTLTexture* parent, MTLPixelFormat format, MTLTextureType type, NSRange levels, NSRange slices)
    : MTLResource("MTLTexture", parent->device(), parent->storageMode(), parent->cpuCacheMode()), m_Type(type),
      m_Format(format), m_Width(std::max<NSUInteger>(1, parent->width() >> levels.location)),
      m_Height(std::max<NSUInteger>(1, parent->height() >> levels.location)),
      m_Depth(std::max<NSUInteger>(1, parent->depth() >> levels.location)), m_Levels(levels.length),
      m_ArrayLength(type == MTLTextureTypeCube ? 1 : (type == MTLTextureTypeCubeArray ? slices.length / 6 : slices.length)),
      m_SampleCount(parent->sampleCount()), m_Usage(parent->usage()), m_FramebufferOnly(parent->isFramebufferOnly())
{
    // A view of a view is tied to the root texture, not to the view it was made from, so parent
    // links are never more than one step deep.
    MTLTexture* root = parent->parentTexture() != nullptr ? parent->parentTexture() : parent;
    m_Parent = MTLRef<MTLTexture>(root);
    // Ranges are given relative to the parent, while the storage is indexed from its own start, so
    // the offsets add up. Level 2 of a view that begins at level 1 is level 3 of the storage.
    m_BaseLevel = parent->m_BaseLevel + levels.location;
    m_BaseSlice = parent->m_BaseSlice + slices.location;
    // No texels are copied: a write through the view or through the parent shows in both.
    m_Storage = parent->m_Storage;
    if (type != MTLTextureType2DArray && type != MTLTextureType1DArray && type != MTLTextureTypeCubeArray)
        m_ArrayLength = 1;
}

NSUInteger MTLTexture::sliceCount() const
{
    return SlicesOf(m_Type, m_ArrayLength);
}

// Changes only the pixel format: type, levels and slices cover the whole texture. It goes through
// the full overload so that the same checks apply.
MTLTexture* MTLTexture::newTextureViewWithPixelFormat(MTLPixelFormat format)
{
    return newTextureViewWithPixelFormat(format, m_Type, NSMakeRange(0, m_Levels), NSMakeRange(0, sliceCount()));
}

// Runs the checks one after another; the first that fails reports its own validation error and
// returns null. Later checks rely on earlier ones having passed.
MTLTexture* MTLTexture::newTextureViewWithPixelFormat(MTLPixelFormat format, MTLTextureType type, NSRange levels,
                                                      NSRange slices)
{
    if (m_FramebufferOnly)
    {
        m_Device->reportValidation(MTLValidation::kFramebufferOnlyRead, "texture view of a framebuffer-only texture");
        return nullptr;
    }
    const FormatInfo* from = GetFormatInfo(m_Format);
    const FormatInfo* to = GetFormatInfo(format);
    // Must come before the layout comparison below, which reads through this pointer.
    if (to == nullptr)
    {
        m_Device->reportValidation(MTLValidation::kIncompatibleView, "texture view with an unknown pixel format");
        return nullptr;
    }
    // The usage flag is needed only when the format really changes; a view that picks other levels
    // or slices does without it.
    if (format != m_Format && (m_Usage & MTLTextureUsagePixelFormatView) == 0)
    {
        m_Device->reportValidation(MTLValidation::kMissingUsage,
                                   "texture view in another pixel format of a texture without MTLTextureUsagePixelFormatView");
        return nullptr;
    }
    bool depthOrStencil = metal_standin::IsDepthFormat(m_Format) || metal_standin::IsStencilFormat(m_Format) ||
                          metal_standin::IsDepthFormat(format) || metal_standin::IsStencilFormat(format);
    // The view reads the same bytes as its parent, so block size and bytes per block must match
    // for rows and offsets to keep their meaning. Depth and stencil formats can be viewed only as
    // themselves, even where the sizes agree.
    if (from->bytes != to->bytes || from->blockWidth != to->blockWidth || from->blockHeight != to->blockHeight ||
        (from->kind == metal_standin::FormatKind::kCompressed) != (to->kind == metal_standin::FormatKind::kCompressed) ||
        (depthOrStencil && format != m_Format))
    {
        m_Device->reportValidation(MTLValidation::kIncompatibleView, "texture view pixel format " + std::to_string(format) +
                                                                         " is not compatible with " + std::to_string(m_Format));
        return nullptr;
    }
    if (!ViewTypeAllowed(m_Type, type))
    {
        m_Device->reportValidation(MTLValidation::kIncompatibleView, "texture view type " + std::to_string(type) +
                                                                         " is not compatible with " + std::to_string(m_Type));
        return nullptr;
    }
    NSUInteger sliceTotal = sliceCount();
    // Types with a fixed number of slices must get exactly that many, and a cube array whole
    // groups of 6. A length of 0 passes the remainder test here but is refused below.
    bool sliceShape = (type == MTLTextureType2D || type == MTLTextureType1D) ? slices.length == 1
                      : type == MTLTextureTypeCube                            ? slices.length == 6
                      : type == MTLTextureTypeCubeArray                       ? slices.length % 6 == 0
                                                                              : true;
    // Each location is tested before it is subtracted, so the subtraction cannot wrap. Comparing
    // the length with what is left, rather than adding location and length, keeps a huge length
    // from overflowing into range. With 5 levels and location 3, at most 2 levels fit.
    if (levels.length == 0 || levels.location >= m_Levels || levels.length > m_Levels - levels.location ||
        slices.length == 0 || slices.location >= sliceTotal || slices.length > sliceTotal - slices.location || !sliceShape)
    {
        m_Device->reportValidation(MTLValidation::kOutOfRange, "texture view levels or slices out of range");
        return nullptr;
    }
    return new MTLTexture(this, format, type, levels, slices);
}

// The common gate for replaceRegion and getBytes: it reports what is wrong under the name in op
// and answers whether the copy may go ahead. Only single-sampled textures with CPU-visible storage
// pass.
bool MTLTexture::CheckRegion(const char* op, MTLRegion region, NSUInteger level, NSUInteger slice) const
{
    if (m_StorageMode == MTLStorageModePrivate || m_StorageMode == MTLStorageModeMemoryless)
    {
        m_Device->reportValidation(MTLValidation::kCPUAccessPrivate, std::string(op) + " on a texture with private storage");
        return false;
    }
    if (m_SampleCount != 1)
    {
        m_Device->reportValidation(MTLValidation::kInvalidArgument, std::string(op) + " on a multisampled texture");
        return false;
    }
    LevelView v = metal_standin::GetLevelView(const_cast<MTLTexture*>(this), slice, level);
    const MTLOrigin& o = region.origin;
    const MTLSize& s = region.size;
    // The order matters: the view's size and v.info are read only once level, slice and v.image
    // have passed. Extents are compared with the room left after the origin, so large values
    // cannot wrap: in a level 64 wide, x = 48 leaves 16, and a width of 17 is refused. The origin
    // must also fall on a block corner, so x = 6 fails for blocks 4 wide.
    if (level >= m_Levels || slice >= sliceCount() || v.image == nullptr || s.width == 0 || s.height == 0 || s.depth == 0 ||
        o.x > v.width || s.width > v.width - o.x || o.y > v.height || s.height > v.height - o.y || o.z > v.depth ||
        s.depth > v.depth - o.z || o.x % v.info->blockWidth != 0 || o.y % v.info->blockHeight != 0)
    {
        m_Device->reportValidation(MTLValidation::kOutOfRange, std::string(op) + " region (" + std::to_string(o.x) + ", " +
                                                                   std::to_string(o.y) + ", " + std::to_string(o.z) + ") size " +
                                                                   std::to_string(s.width) + "x" + std::to_string(s.height) + "x" +
                                                                   std::to_string(s.depth) + " lies outside level " +
                                                                   std::to_string(level) + " slice " + std::to_string(slice));
        return false;
    }
    return true;
}

// Writes to slice 0. The last 0 asks the full overload to derive the image stride from the row
// stride.
void MTLTexture::replaceRegion(MTLRegion region, NSUInteger level, const void* bytes, NSUInteger bytesPerRow)
{
    replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
}

// Validates everything before it takes the lock, so a refused call leaves the texture unchanged.
void MTLTexture::replaceRegion(MTLRegion region, NSUInteger level, NSUInteger slice, const void* bytes, NSUInteger bytesPerRow,
                               NSUInteger bytesPerImage)
{
    const char* op = "replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:";
    if (m_FramebufferOnly)
    {
        m_Device->reportValidation(MTLValidation::kFramebufferOnlyRead, std::string(op) + " on a framebuffer-only texture");
        return;
    }
    // Null bytes return without a report; a bad region has been reported by CheckRegion.
    if (bytes == nullptr || !CheckRegion(op, region, level, slice))
        return;
    const FormatInfo& info = *GetFormatInfo(m_Format);
    size_t rowBytes = metal_standin::RowBytes(info, region.size.width);
    // Rows are counted in blocks, not texels: a region 16 high has 4 rows in a format with blocks
    // 4 high.
    size_t rows = metal_standin::BlockRows(info, region.size.height);
    // Block formats of the older kind take 0 strides: rows are packed.
    if (bytesPerRow == 0)
        bytesPerRow = rowBytes;
    // Has to follow the row default, because it multiplies the final bytesPerRow.
    if (bytesPerImage == 0)
        bytesPerImage = bytesPerRow * rows;
    // The image stride matters only when there is more than one depth slice; at depth 1 it is
    // multiplied by z = 0, so a small value is let through.
    if (bytesPerRow < rowBytes || (region.size.depth > 1 && bytesPerImage < bytesPerRow * rows))
    {
        m_Device->reportValidation(MTLValidation::kInvalidArgument, std::string(op) + " bytes per row or image too small");
        return;
    }
    // Keeps the copy from interleaving with getBytes and standInReadLevel, which take the same
    // mutex. The level view is fetched anew once the lock is held.
    std::lock_guard<std::mutex> lock(m_Device->core()->memoryMutex);
    LevelView v = metal_standin::GetLevelView(this, slice, level);
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    // Source rows advance by the caller's strides, while the target's y advances by whole blocks.
    // With blocks 4 high and an origin y of 8, row 2 comes from 2 * bytesPerRow and lands at y =
    // 16.
    for (NSUInteger z = 0; z < region.size.depth; ++z)
        for (size_t r = 0; r < rows; ++r)
            memcpy(v.image->data() + v.Offset(region.origin.x, region.origin.y + r * info.blockHeight, region.origin.z + z),
                   src + z * bytesPerImage + r * bytesPerRow, rowBytes);
    // Called while memoryMutex is still held, after the last row has been written.
    metal_standin::Touch(this);
}

// Reads slice 0 and lets the full overload derive the image stride.
void MTLTexture::getBytes(void* bytes, NSUInteger bytesPerRow, MTLRegion region, NSUInteger level)
{
    getBytes(bytes, bytesPerRow, 0, region, level, 0);
}

// The mirror of replaceRegion, with the same checks and stride defaults and the copy turned round.
void MTLTexture::getBytes(void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage, MTLRegion region, NSUInteger level,
                          NSUInteger slice)
{
    const char* op = "getBytes:bytesPerRow:bytesPerImage:fromRegion:mipmapLevel:slice:";
    if (m_FramebufferOnly)
    {
        m_Device->reportValidation(MTLValidation::kFramebufferOnlyRead, std::string(op) + " reads a framebuffer-only texture");
        return;
    }
    if (bytes == nullptr || !CheckRegion(op, region, level, slice))
        return;
    const FormatInfo& info = *GetFormatInfo(m_Format);
    size_t rowBytes = metal_standin::RowBytes(info, region.size.width);
    size_t rows = metal_standin::BlockRows(info, region.size.height);
    if (bytesPerRow == 0)
        bytesPerRow = rowBytes;
    if (bytesPerImage == 0)
        bytesPerImage = bytesPerRow * rows;
    // The strides describe the caller's memory: too small a value would make one row or image
    // overwrite part of the one before it.
    if (bytesPerRow < rowBytes || (region.size.depth > 1 && bytesPerImage < bytesPerRow * rows))
    {
        m_Device->reportValidation(MTLValidation::kInvalidArgument, std::string(op) + " bytes per row or image too small");
        return;
    }
    std::lock_guard<std::mutex> lock(m_Device->core()->memoryMutex);
    LevelView v = metal_standin::GetLevelView(this, slice, level);
    uint8_t* dst = static_cast<uint8_t*>(bytes);
    // Only rowBytes are written per row, so any padding between the caller's rows keeps its old
    // content.
    for (NSUInteger z = 0; z < region.size.depth; ++z)
        for (size_t r = 0; r < rows; ++r)
            memcpy(dst + z * bytesPerImage + r * bytesPerRow,
                   v.image->data() + v.Offset(region.origin.x, region.origin.y + r * info.blockHeight, region.origin.z + z),
                   rowBytes);
}

// Reads a whole level without the storage mode, framebuffer-only and sample count checks of
// getBytes, so it also reaches textures that getBytes refuses. The lock covers the whole read, so
// a replaceRegion is seen completely or not at all.
std::vector<uint8_t> MTLTexture::standInReadLevel(NSUInteger level, NSUInteger slice) const
{
    std::lock_guard<std::mutex> lock(m_Device->core()->memoryMutex);
    return metal_standin::ReadLevelUnlocked(const_cast<MTLTexture*>(this), slice, level);
}

// ---- states

MTLSamplerState::MTLSamplerState(MTLDevice* device, const MTLSamplerDescriptor& d)
    : MTLObject("MTLSamplerState"), minFilter(d.minFilter), magFilter(d.magFilter), mipFilter(d.mipFilter),
      maxAnisotropy(d.maxAnisotropy), sAddressMode(d.sAddressMode), tAddressMode(d.tAddressMode),
      rAddressMode(d.rAddressMode), m_Device(device)
{
    setLabel(d.label());
}

MTLDepthStencilState::MTLDepthStencilState(MTLDevice* device) : MTLObject("MTLDepthStencilState"), m_Device(device)
{
}

// ---- libraries and functions

MTLFunction::MTLFunction(MTLDevice* device, std::string name, MTLFunctionType type)
    : MTLObject("MTLFunction"), m_Device(device), m_Name(std::move(name)), m_Type(type)
{
}

// The entries keep the order they are given in; functionNames and newFunctionWithName both walk
// them in that order.
MTLLibrary::MTLLibrary(MTLDevice* device, std::string source, bool fastMath, std::vector<Entry> entries)
    : MTLObject("MTLLibrary"), m_Device(device), m_Source(std::move(source)), m_FastMath(fastMath),
      m_Entries(std::move(entries))
{
}

std::vector<std::string> MTLLibrary::functionNames() const
{
    std::vector<std::string> names;
    for (const Entry& e : m_Entries)
        names.push_back(e.name);
    return names;
}

// Matches the exact name, case included, and the first entry wins. Each hit makes a new function
// object, so two calls with one name give two objects. An unknown name gives null without a
// validation report.
MTLFunction* MTLLibrary::newFunctionWithName(const std::string& name)
{
    for (const Entry& e : m_Entries)
    {
        if (e.name != name)
            continue;
        MTLFunction* f = new MTLFunction(m_Device, e.name, e.type);
        f->m_PatchType = e.patchType;
        f->m_ControlPoints = e.controlPoints;
        f->m_Attributes = e.attributes;
        f->m_Twin = e.twin;
        return f;
    }
    return nullptr;
}
