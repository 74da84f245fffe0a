/*
 * Creates, fills, samples and deletes GL textures and samplers, skipping redundant binds through
 * two layers of shadow state. The lower layer, gl.textureCache, holds the active unit and each
 * cached unit's texture and sampler; helpers that edit a texture bind it on the active unit, work,
 * and then rebind what the cache had there. The upper layer, GlesDeviceTextureState, remembers
 * what drawing last asked of a unit and binds through the lower one. Both trust their records, so
 * deleting a texture has to clear its name from them before GL hands the same name out again.
 */
#include "Runtime/GfxDevice/opengles/GlesTextures.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

#include <GLES2/gl2ext.h>

#include <algorithm>

namespace
{
constexpr uint32_t kGlTextureExternal = 0x8D65;
constexpr uint32_t kGlTextureBuffer = 0x8C2A;
constexpr uint32_t kGlMirrorClampToEdge = 0x8743;
constexpr uint32_t kGlMaxAnisotropy = 0x84FE;
constexpr uint32_t kGlTextureLodBias = 0x8501;
// kGlSrgbDecode is the parameter; the next two constants are the values written to it.
constexpr uint32_t kGlSrgbDecode = 0x8A48;
constexpr uint32_t kGlDecode = 0x8A49;
constexpr uint32_t kGlSkipDecode = 0x8A4A;
constexpr uint32_t kGlTextureSparse = 0x91A6;
constexpr uint32_t kGlNumSparseLevels = 0x91AA;
constexpr uint32_t kGlVirtualPageSizeX = 0x9195;
constexpr uint32_t kGlVirtualPageSizeY = 0x9196;
constexpr uint32_t kGlTextureCubeMapArray = 0x9009;

bool IsMultisampleTarget(uint32_t target)
{
    return target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}

bool IsArrayTarget(uint32_t target)
{
    return target == GL_TEXTURE_2D_ARRAY || target == kGlTextureCubeMapArray;
}

// Without a translation table the result is an all-zero entry, static so that the returned
// reference stays valid. Its immutable flag is 0, which sends callers down the mutable storage
// paths.
const GlesFormatEntry& Entry(const GlesFunctionTable& gl, int format)
{
    static const GlesFormatEntry kNone = {0, 0, 0, 0};
    return gl.translation ? gl.translation->GetFormat(format) : kNone;
}

// The range test guards the cast: ids of 0 or below, or past the table, count as uncompressed.
bool IsCompressed(int format)
{
    return format > 0 && format < GlesTranslation::kFormatCount &&
           IsCompressedGraphicsFormat(static_cast<GraphicsFormat>(format));
}

// Level 1 takes the unsized format as internal format of mutable storage.
uint32_t MutableInternal(const GlesFunctionTable& gl, const GlesFormatEntry& e)
{
    return gl.Caps().gles.level == 1 ? e.format : e.internalFormat;
}

// The binding of the active unit, to undo a temporary one.
struct SavedBinding
{
    uint32_t name, target;
};

// Takes the old binding from the cache instead of querying GL. Pair it with Restore, and keep the
// active unit unchanged in between, since Restore binds on whichever unit is active then.
SavedBinding BindTemporarily(GlesFunctionTable& gl, uint32_t name, uint32_t target)
{
    if (gl.textureCache.activeUnit < 0 || gl.textureCache.activeUnit >= kGlesCachedTextureUnits)
        ActivateGlTextureUnit(gl, 0);
    const int unit = gl.textureCache.activeUnit;
    SavedBinding saved = {gl.textureCache.names[unit], gl.textureCache.targets[unit]};
    BindGlTexture(gl, name, target);
    return saved;
}

void Restore(GlesFunctionTable& gl, const SavedBinding& saved)
{
    BindGlTexture(gl, saved.name, saved.target);
}

// External textures accept clamp-to-edge only, whatever was asked. Otherwise code 0 and unknown
// codes repeat, and mirror-once falls back to mirroring where the capability is absent.
GLint WrapMode(const GraphicsCaps& caps, uint32_t target, int wrap)
{
    if (target == kGlTextureExternal)
        return GL_CLAMP_TO_EDGE;
    switch (wrap)
    {
        case 1: return GL_CLAMP_TO_EDGE;
        case 2: return GL_MIRRORED_REPEAT;
        case 3: return caps.hasMirrorOnce ? kGlMirrorClampToEdge : GL_MIRRORED_REPEAT;
        default: return GL_REPEAT;
    }
}

// Some drivers list mirror-once wrapping and still refuse it; those mirror,
// which reads the same over -1 to 1.
template<class Set>
void SetWrap(GlesFunctionTable& gl, GLint mode, Set set)
{
    set(mode);
    // The error is read after a mirror-once request only, so the common modes cost no glGetError
    // call.
    if (mode == static_cast<GLint>(kGlMirrorClampToEdge) && gl.glGetError() == GL_INVALID_ENUM)
        set(GL_MIRRORED_REPEAT);
}

// Magnification never reads mips, so filters 1 and 2 both become plain linear.
GLint MagFilter(int filter)
{
    return filter == 0 ? GL_NEAREST : GL_LINEAR;
}

// A mipmapped filter on a texture without mips would leave it incomplete, hence the plain filters
// there. With mips, filter 1 is linear inside the nearest level and filter 2 also blends between
// two levels.
GLint MinFilter(uint32_t target, int filter, bool mipmaps)
{
    if (target == kGlTextureExternal || !mipmaps)
        return filter == 0 ? GL_NEAREST : GL_LINEAR;
    return filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

// Mip bias is a desktop texture parameter only.
bool HasMipBias(const GraphicsCaps& caps)
{
    return caps.isDesktopLevelA;
}

// Counts the halvings down to 1, both ends included: 8 gives 4 (8, 4, 2, 1), 5 gives 3 (5, 2, 1),
// and 0 or 1 gives 1.
int MipCountOfSize(uint32_t size)
{
    int count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}
}

void ActivateGlTextureUnit(GlesFunctionTable& gl, int unit)
{
    if (gl.cachingEnabled && gl.textureCache.activeUnit == unit)
        return;
    gl.glActiveTexture(GL_TEXTURE0 + unit);
    // Recorded even with caching disabled, because BindGlTexture and BindTemporarily read the
    // active unit from here.
    if (unit >= 0 && unit < kGlesCachedTextureUnits)
        gl.textureCache.activeUnit = unit;
}

// Binds on the active unit. The cache has one slot per unit, holding the last name and its target,
// and both must match for the GL call to be skipped.
void BindGlTexture(GlesFunctionTable& gl, uint32_t name, uint32_t target)
{
    GlesTextureBindingCache& cache = gl.textureCache;
    // An unknown active unit (during a reset) is made known first, so that
    // the binding is recorded for the right unit.
    if (cache.activeUnit < 0 || cache.activeUnit >= kGlesCachedTextureUnits)
        ActivateGlTextureUnit(gl, 0);
    const int unit = cache.activeUnit;
    if (gl.cachingEnabled && cache.names[unit] == name && cache.targets[unit] == target)
        return;
    gl.glBindTexture(target, name);
    cache.names[unit] = name;
    cache.targets[unit] = target;
}

void BindGlTextureOnUnit(GlesFunctionTable& gl, int unit, uint32_t name, uint32_t target)
{
    ActivateGlTextureUnit(gl, unit);
    BindGlTexture(gl, name, target);
}

// Finds the units through the cache, not through GL, and binds 0 to the target recorded for each.
// The active unit is moved along the way and put back at the end.
void UnbindGlTextureEverywhere(GlesFunctionTable& gl, uint32_t name)
{
    GlesTextureBindingCache& cache = gl.textureCache;
    const int previous = cache.activeUnit;
    const int units = std::min(gl.Caps().maxTextureUnits, kGlesCachedTextureUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        if (cache.names[unit] != name)
            continue;
        ActivateGlTextureUnit(gl, unit);
        BindGlTexture(gl, 0, cache.targets[unit]);
    }
    // A negative unit means that none was known, so there is nothing to go back to.
    if (previous >= 0)
        ActivateGlTextureUnit(gl, previous);
}

// The generated name becomes a texture of the given target at its first bind, inside
// AllocateGlTextureStorage. The level count which that call returns is dropped here.
uint32_t CreateGlTexture(GlesFunctionTable& gl, uint32_t target, int format, int mipCount, int samples, int width,
                         int height, int depth)
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    AllocateGlTextureStorage(gl, name, target, format, mipCount, samples, width, height, depth);
    return name;
}

// Both 0 and 0xFFFFFFFF stand for no texture. The name is left at the latter, so a second call
// does nothing.
void DeleteGlTexture(GlesFunctionTable& gl, uint32_t& name)
{
    if (name == 0 || name == 0xFFFFFFFFu)
        return;
    // Must come before the deletion: GL drops the bindings of a deleted texture by itself, but the
    // cache would keep the name and skip the bind of a new texture that reuses it.
    UnbindGlTextureEverywhere(gl, name);
    gl.glDeleteTextures(1, &name);
    name = 0xFFFFFFFFu;
}

// Returns the number of mip levels to sample, which can be lower than mipCount for
// block-compressed formats. Storage that is already immutable is left alone, and the count is
// still returned.
int AllocateGlTextureStorage(GlesFunctionTable& gl, uint32_t name, uint32_t target, int format, int mipCount,
                             int samples, int width, int height, int depth)
{
    const GraphicsCaps& caps = gl.Caps();
    const GlesCaps& gles = caps.gles;
    const int dimension = gl.translation ? gl.translation->DimensionOfTarget(target) : -1;

    int levelsInUse = mipCount;
    if (mipCount >= 2)
    {
        uint32_t block = 1;
        if (format > 0 && format < GlesTranslation::kFormatCount)
        {
            const FormatDesc& desc = GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format));
            if (IsCompressed(format))
                block = std::max({desc.blockWidth, desc.blockHeight, desc.blockDepth, uint8_t(1)});
        }
        const int blockMips = MipCountOfSize(block);
        // Drops the levels smaller than a block. With 4x4 blocks blockMips is 3, so 10 mips leave
        // 10 - 3 + 1 = 8, and a chain of only 2 leaves 1.
        levelsInUse = mipCount < blockMips ? 1 : mipCount - blockMips + 1;
    }
    // With hasMipMaxLevelCopy the whole chain is allocated, though the maximum level set below
    // still stops at levelsInUse - 1: for 10 mips of 4x4 blocks, 10 levels are stored and level 7
    // is the last one read.
    const int storageLevels = gles.hasMipMaxLevelCopy ? mipCount : levelsInUse;

    const SavedBinding saved = BindTemporarily(gl, name, target);
    const bool multisample = IsMultisampleTarget(target) && gles.hasMultisampleTextures;
    const GlesFormatEntry& e = Entry(gl, format);

    // Immutable storage can't be specified again, so a texture that reports it skips the whole
    // allocation. The flag stays 0 where texture storage isn't supported and the query isn't made.
    GLint immutable = 0;
    if (gles.hasTextureStorage)
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    if (immutable != 1 && dimension >= 2 && dimension <= 6)
    {
        // Multisample targets have no filter state, and setting it on them is a GL error.
        if (!multisample)
        {
            // GL's default minification filter expects mips, so a single-level texture would be
            // incomplete until its real sampler state is applied.
            gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
            gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            if (gles.hasTextureBaseLevel)
                gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
            if (caps.hasMipMaxLevel)
                gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levelsInUse - 1);
        }
        // Matters only together with multisample: it tells whether the storage function for this
        // target was loaded. If not, the mutable path is taken even for a format that allows
        // immutable storage.
        const bool multisampleStorage = target == GL_TEXTURE_2D_MULTISAMPLE ? gl.glTexStorage2DMultisample != nullptr
                                                                             : gl.glTexStorage3DMultisample != nullptr;
        if (!e.immutable || (multisample && !multisampleStorage))
        {
            const bool compressed = IsCompressed(format);
            const uint32_t internal = MutableInternal(gl, e);
            if (dimension == 2)
            {
                if (compressed)
                    gl.glCompressedTexImage2D(target, 0, e.internalFormat, width, height, 0, 0, nullptr);
                else if (multisample)
                    gl.glTexImage2DMultisample(target, samples, internal, width, height, GL_TRUE);
                else
                    gl.glTexImage2D(target, 0, internal, width, height, 0, e.format, e.type, nullptr);
            }
            else if (dimension == 4)
            {
                // Mutable cube storage is specified face by face; glTexStorage2D further down
                // allocates all six at once.
                for (int face = 0; face < 6; ++face)
                {
                    const uint32_t faceTarget = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
                    if (compressed)
                        gl.glCompressedTexImage2D(faceTarget, 0, e.internalFormat, width, height, 0, 0, nullptr);
                    else
                        gl.glTexImage2D(faceTarget, 0, internal, width, height, 0, e.format, e.type, nullptr);
                }
            }
            else if (compressed)
                gl.glCompressedTexImage3D(target, 0, e.internalFormat, width, height, depth, 0, 0, nullptr);
            else
                gl.glTexImage3D(target, 0, internal, width, height, depth, 0, e.format, e.type, nullptr);
            // The calls above specify level 0 only. Generating mipmaps makes GL define the
            // remaining levels, so that later uploads into them find storage.
            if (mipCount > 1 && target != kGlTextureExternal)
                gl.glGenerateMipmap(target);
        }
        else if (dimension == 3 || dimension == 5 || dimension == 6)
        {
            if (multisample)
                gl.glTexStorage3DMultisample(target, samples, e.internalFormat, width, height, depth, GL_FALSE);
            else
                gl.glTexStorage3D(target, storageLevels, e.internalFormat, width, height, depth);
        }
        else if (multisample)
            gl.glTexStorage2DMultisample(target, samples, e.internalFormat, width, height, GL_TRUE);
        else
            gl.glTexStorage2D(target, storageLevels, e.internalFormat, width, height);
    }
    // Reached on all paths, including the one that allocates nothing, so the caller's binding
    // survives.
    Restore(gl, saved);
    return levelsInUse;
}

// Works on the texture currently bound to the target and binds nothing itself. The tile size is
// written even on failure, while firstTailLevel is set on success only.
bool CreateSparseGlTexture(GlesFunctionTable& gl, uint32_t target, int format, int mipCount, int width, int height,
                           int& tileWidth, int& tileHeight, int& firstTailLevel)
{
    const GlesFormatEntry& e = Entry(gl, format);
    GLint x = 0, y = 0;
    gl.glGetInternalformativ(target, e.internalFormat, kGlVirtualPageSizeX, 1, &x);
    gl.glGetInternalformativ(target, e.internalFormat, kGlVirtualPageSizeY, 1, &y);
    tileWidth = x;
    tileHeight = y;
    // Base dimensions must be whole multiples of the page size: with 128x128 pages, 1024x512
    // passes and 1000x512 is refused. A size of 0 means the format reported no page size, and
    // testing it first keeps the modulo from dividing by zero.
    if (x <= 0 || y <= 0 || width % x != 0 || height % y != 0)
    {
        DebugStringToFileFormat(__FILE__, 1517, kError,
                                "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                                "%ix%i; trying to create texture of size %ix%i",
                                x, y, width, height);
        return false;
    }
    // Has to precede glTexStorage2D, because the storage call fixes whether the texture is sparse.
    gl.glTexParameteri(target, kGlTextureSparse, 1);
    gl.glTexStorage2D(target, mipCount, e.internalFormat, width, height);
    GLint tail = 0;
    gl.glGetTexParameteriv(target, kGlNumSparseLevels, &tail);
    firstTailLevel = tail;
    // Levels from the tail on are too small to be managed page by page, so they are committed
    // once, up front. For a 1024 wide texture with tail 3, the width passed is 1024 >> 3 = 128. If
    // tail equals mipCount there is no tail to commit.
    if (tail < mipCount)
        CommitGlTexturePages(gl, target, tail, 0, 0, 0, std::max(width >> tail, 1), std::max(height >> tail, 1), 1,
                             true);
    return true;
}

// Applies to the texture bound to the target, with the region given in texels. Does nothing when
// the entry point wasn't loaded.
void CommitGlTexturePages(GlesFunctionTable& gl, uint32_t target, int level, int x, int y, int z, int width,
                          int height, int depth, bool commit)
{
    if (gl.glTexPageCommitment)
        gl.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// A buffer texture has no texels of its own; it reads the buffer's memory, interpreted by the
// format's internal format.
void AttachGlTextureBuffer(GlesFunctionTable& gl, uint32_t texture, int format, uint32_t buffer)
{
    const SavedBinding saved = BindTemporarily(gl, texture, kGlTextureBuffer);
    if (gl.glTexBuffer)
        gl.glTexBuffer(kGlTextureBuffer, Entry(gl, format).internalFormat, buffer);
    Restore(gl, saved);
}

// Writes to the texture bound to the target, so the caller binds it first;
// ApplyGlTextureSamplerState does that for a given name. Multisample textures are fetched without
// a sampler and reject these parameters, hence the early return.
void ApplyGlSamplerState(GlesFunctionTable& gl, uint32_t target, const GlesSamplerDesc& desc, int decodeIndex)
{
    if (IsMultisampleTarget(target))
        return;
    const GraphicsCaps& caps = gl.Caps();
    const GLenum axes[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    const int wraps[3] = {desc.wrapU, desc.wrapV, desc.wrapW};
    // The R axis exists only where 3D textures do, so wrapW is ignored elsewhere.
    for (int axis = 0; axis < (caps.has3DTextures ? 3 : 2); ++axis)
        SetWrap(gl, WrapMode(caps, target, wraps[axis]),
                [&](GLint mode) { gl.glTexParameteri(target, axes[axis], mode); });
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, MagFilter(desc.filter));
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, MinFilter(target, desc.filter, desc.hasMipmaps));
    if (desc.anisotropy > 0 && caps.hasAnisoFilter)
        gl.glTexParameteri(target, kGlMaxAnisotropy, std::min(caps.maxAnisoLevel, desc.anisotropy));
    if (HasMipBias(caps))
        gl.glTexParameterf(target, kGlTextureLodBias, desc.mipBias);
    if (caps.hasShadowSamplers)
    {
        // Mode 1 turns comparison off and mode 0 makes shadow lookups pass when the reference is
        // less than or equal to the stored depth. Other modes keep what the texture already had.
        if (desc.compareMode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (desc.compareMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    if (caps.gles.hasSRGBDecode)
    {
        // Index 0 returns the stored sRGB values unconverted and index 1 converts them to linear.
        // With another index the parameter is left as it is.
        if (decodeIndex == 0)
            gl.glTexParameteri(target, kGlSrgbDecode, kGlSkipDecode);
        else if (decodeIndex == 1)
            gl.glTexParameteri(target, kGlSrgbDecode, kGlDecode);
    }
}

void ApplyGlTextureSamplerState(GlesFunctionTable& gl, uint32_t name, uint32_t target, const GlesSamplerDesc& desc,
                                int decodeIndex)
{
    if (name == 0 || name == 0xFFFFFFFFu)
        return;
    const SavedBinding saved = BindTemporarily(gl, name, target);
    ApplyGlSamplerState(gl, target, desc, decodeIndex);
    Restore(gl, saved);
}

// Codes 0 to 3 pick red, green, blue and alpha, 4 reads as zero and 5 as one. A code outside that
// range leaves its channel's swizzle unchanged. The texture must already be bound.
void SetGlTextureSwizzle(GlesFunctionTable& gl, uint32_t target, int red, int green, int blue, int alpha)
{
    static const GLint kChannels[6] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
    const int channels[4] = {red, green, blue, alpha};
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        if (channels[i] >= 0 && channels[i] < 6)
            gl.glTexParameteri(target, names[i], kChannels[channels[i]]);
}

// The channels an unswizzled GL pixel format reads as, in the swizzle codes.
static bool GlesNativeChannelsOfPixelFormat(uint32_t pixelFormat, int (&channels)[4])
{
    int count = 0;
    switch (pixelFormat)
    {
        case GL_RED: case GL_RED_INTEGER: count = 1; break;
        case GL_RG: case GL_RG_INTEGER: count = 2; break;
        case GL_RGB: case GL_RGB_INTEGER: count = 3; break;
        case GL_RGBA: case GL_RGBA_INTEGER: count = 4; break;
        default: return false;
    }
    // Channels the format lacks read as 0 for colour and 1 for alpha: a two-channel format gives
    // 0, 1, 4, 5.
    for (int i = 0; i < 4; ++i)
        channels[i] = i < count ? i : (i == 3 ? 5 : 4);
    return true;
}

// Compares what GL would return for the format's pixel layout with what its descriptor asks for,
// and sets a swizzle only when they differ. Compressed formats and unlisted pixel layouts are left
// untouched.
void ApplyGlFormatSwizzle(GlesFunctionTable& gl, uint32_t name, uint32_t target, int format)
{
    if (!gl.Caps().gles.hasTextureSwizzle || format <= 0 || format >= GlesTranslation::kFormatCount ||
        IsCompressed(format))
        return;
    // Alpha-only formats live in a red channel and BGR orders in RGB storage;
    // formats GL already reads as their descriptor says need no swizzle.
    int native[4];
    if (!GlesNativeChannelsOfPixelFormat(Entry(gl, format).format, native))
        return;
    const FormatDesc& desc = GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format));
    int wanted[4];
    bool same = true;
    for (int i = 0; i < 4; ++i)
    {
        wanted[i] = static_cast<int>(desc.components[i]);
        same = same && wanted[i] == native[i];
    }
    // The descriptor names the channel each memory position holds, a swizzle
    // names the position each channel reads: the same for orders that are
    // their own inverse (BGRA), the inverse for the others (alpha first).
    if (desc.colorComponents > 0)
    {
        bool permutation = true;
        for (int i = 0; i < 4; ++i)
            permutation = permutation && wanted[i] < 4;
        // Following the mapping twice must lead back to the start. BGRA, 2, 1, 0, 3, does; 3, 0,
        // 1, 2 does not, since position 0 leads to 3 and 3 leads to 2.
        bool selfInverse = true;
        for (int i = 0; i < 4; ++i)
            if (wanted[i] < 4 && wanted[wanted[i]] != i)
                selfInverse = false;
        // Only a full permutation of the four channels can be inverted: 3, 0, 1, 2 becomes 1, 2,
        // 3, 0. A mapping with constants that isn't its own inverse is marked as same, which
        // leaves the texture without a swizzle.
        if (!selfInverse && permutation)
        {
            int inverse[4];
            for (int i = 0; i < 4; ++i)
                inverse[wanted[i]] = i;
            for (int i = 0; i < 4; ++i)
                wanted[i] = inverse[i];
        }
        else if (!selfInverse)
            same = true;
    }
    if (same)
        return;
    const SavedBinding saved = BindTemporarily(gl, name, target);
    SetGlTextureSwizzle(gl, target, wanted[0], wanted[1], wanted[2], wanted[3]);
    Restore(gl, saved);
}

// Fills a whole level. Formats with immutable storage are written in place through the SubImage
// calls, as their levels can't be specified again; mutable ones mostly have the level respecified
// along with the data.
void UploadGlTextureImage(GlesFunctionTable& gl, uint32_t name, uint32_t target, int faceOrLayer, int format,
                          int level, int width, int height, int depthOrLayers, int imageSize, const void* data)
{
    const SavedBinding saved = BindTemporarily(gl, name, target);
    // Face uploads name the face in the target, while the texture itself is bound as a cube map.
    // Array layers go in as the z offset instead.
    const uint32_t target2D = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + faceOrLayer : target;
    const GlesFormatEntry& e = Entry(gl, format);
    const bool compressed = IsCompressed(format);
    const bool array = IsArrayTarget(target);
    // Array textures use SubImage even with mutable storage: glTexImage3D would respecify the
    // entire level and lose the other layers. The level must therefore have been allocated before.
    if (compressed && array)
        gl.glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depthOrLayers, e.internalFormat,
                                     imageSize, data);
    else if (e.immutable)
    {
        if (compressed)
            gl.glCompressedTexSubImage2D(target2D, level, 0, 0, width, height, e.internalFormat, imageSize, data);
        else if (target == GL_TEXTURE_3D)
            gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depthOrLayers, e.format, e.type, data);
        else if (array)
            gl.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depthOrLayers, e.format, e.type,
                               data);
        else
            gl.glTexSubImage2D(target2D, level, 0, 0, width, height, e.format, e.type, data);
    }
    else if (compressed)
        gl.glCompressedTexImage2D(target2D, level, e.internalFormat, width, height, 0, imageSize, data);
    else if (target == GL_TEXTURE_3D)
        gl.glTexImage3D(target, level, MutableInternal(gl, e), width, height, depthOrLayers, 0, e.format, e.type,
                        data);
    else if (array)
        gl.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depthOrLayers, e.format, e.type, data);
    else
        gl.glTexImage2D(target2D, level, MutableInternal(gl, e), width, height, 0, e.format, e.type, data);
    Restore(gl, saved);
}

// Updates a rectangle of existing storage, so the level has to be allocated already. For a 3D
// texture the rectangle goes into slice 0.
void UploadGlTextureSubImage(GlesFunctionTable& gl, uint32_t name, uint32_t target, int format, int level, int x,
                             int y, int width, int height, int imageSize, const void* data)
{
    const SavedBinding saved = BindTemporarily(gl, name, target);
    const GlesFormatEntry& e = Entry(gl, format);
    if (IsCompressed(format))
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, e.internalFormat, imageSize, data);
    else if (target == GL_TEXTURE_3D)
        gl.glTexSubImage3D(target, level, x, y, 0, width, height, 1, e.format, e.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, e.format, e.type, data);
    Restore(gl, saved);
}

// Copies on the GPU, without binding either texture. Returns silently without copy support or when
// depth is below 1.
void CopyGlTextureImage(GlesFunctionTable& gl, uint32_t srcName, uint32_t target, int /*format*/, int srcMip,
                        int srcX, int srcY, int srcSlice, uint32_t dstName, int dstMip, int dstX, int dstY,
                        int dstSlice, int width, int height, int depth, int mipCount)
{
    if (gl.Caps().copyTextureSupport == 0 || depth < 1 || !gl.glCopyImageSubData)
        return;
    const bool is3D = target == GL_TEXTURE_3D;
    // In a 3D texture depth shrinks with each mip, so one call per mip covers it: 64x64x16 at mip
    // 2 copies 16x16x4. Other targets keep their layer count at all mips and are copied one layer
    // at a time.
    const int slices = is3D ? 1 : depth;
    for (int slice = 0; slice < slices; ++slice)
        for (int mip = 0; mip < mipCount; ++mip)
        {
            const int w = std::max(width >> mip, 1), h = std::max(height >> mip, 1);
            const int d = is3D ? std::max(depth >> mip, 1) : 1;
            gl.glCopyImageSubData(srcName, target, srcMip + mip, srcX, srcY, srcSlice + slice, dstName, target,
                                  dstMip + mip, dstX, dstY, dstSlice + slice, w, h, d);
        }
}

// External textures have no mip chain to generate, so they are skipped.
void GenerateGlMipmaps(GlesFunctionTable& gl, uint32_t name, uint32_t target)
{
    if (target == kGlTextureExternal)
        return;
    const SavedBinding saved = BindTemporarily(gl, name, target);
    gl.glGenerateMipmap(target);
    Restore(gl, saved);
}

// Builds a sampler object, whose state replaces the texture's own parameters on the units it is
// bound to. The caller owns the returned name and frees it through DeleteGlSampler.
uint32_t CreateGlSampler(GlesFunctionTable& gl, uint32_t target, int filter, int wrapU, int wrapV, int wrapW,
                         int anisotropy, bool keepDecode)
{
    const GraphicsCaps& caps = gl.Caps();
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    const GLenum axes[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    const int wraps[3] = {wrapU, wrapV, wrapW};
    for (int axis = 0; axis < (caps.has3DTextures ? 3 : 2); ++axis)
        SetWrap(gl, WrapMode(caps, target, wraps[axis]),
                [&](GLint mode) { gl.glSamplerParameteri(sampler, axes[axis], mode); });
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, MagFilter(filter));
    // Passing false keeps the filter off the mips, so filters 1 and 2 both minify with plain
    // linear.
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, MinFilter(target, filter, false));
    if (anisotropy > 0 && caps.hasAnisoFilter)
        gl.glSamplerParameteri(sampler, kGlMaxAnisotropy, std::min(caps.maxAnisoLevel, anisotropy));
    if (!keepDecode && caps.gles.hasSRGBDecode)
        gl.glSamplerParameteri(sampler, kGlSrgbDecode, kGlSkipDecode);
    return sampler;
}

void DeleteGlSampler(GlesFunctionTable& gl, uint32_t& name)
{
    if (name == 0 || name == 0xFFFFFFFFu)
        return;
    gl.glDeleteSamplers(1, &name);
    name = 0xFFFFFFFFu;
}

// Units outside the cache go straight to GL, which also keeps the samplers array from being
// indexed out of range.
void BindGlSampler(GlesFunctionTable& gl, int unit, uint32_t sampler)
{
    if (unit < 0 || unit >= kGlesCachedTextureUnits)
    {
        gl.glBindSampler(unit, sampler);
        return;
    }
    if (gl.cachingEnabled && gl.textureCache.samplers[unit] == sampler)
        return;
    gl.glBindSampler(unit, sampler);
    gl.textureCache.samplers[unit] = sampler;
}

// No dimension has alternative targets here, so the query needs no probe.
uint32_t GetGlTextureTarget(GlesFunctionTable& gl, int dimension, uint32_t /*name*/)
{
    return gl.translation ? gl.translation->TargetAt(dimension, 0) : GlesTranslation::DefaultTarget(dimension);
}

// The sampler is handled before the texture, so a changed code takes effect even when the same
// texture stays on the unit. Relies on state.activeUnit agreeing with gl.textureCache.activeUnit,
// because BindGlTexture works on the latter.
void BindDeviceTexture(GlesFunctionTable& gl, GlesDeviceTextureState& state, uint32_t name, uint32_t target, int unit,
                       int samplerCode)
{
    const GraphicsCaps& caps = gl.Caps();
    if (unit < 0 || unit >= caps.maxTextureUnits || unit >= kGlesCachedTextureUnits)
    {
        DebugStringToFileFormat(__FILE__, 81, kError, "%s", "OpenGL Error: Invalid texture unit!");
        return;
    }
    if (unit != state.activeUnit)
    {
        ActivateGlTextureUnit(gl, unit);
        state.activeUnit = unit;
    }
    GlesDeviceTextureState::Unit& u = state.units[unit];
    if (samplerCode != u.samplerCode && (caps.shaderCapsFlags & 0x4000) != 0)
    {
        uint32_t sampler = 0;
        // A code outside the table leaves sampler at 0, and binding 0 hands sampling back to the
        // texture's own parameters.
        if (samplerCode >= 0 && samplerCode < kGlesSamplerCodeCount)
        {
            uint32_t& slot = state.samplers[samplerCode];
            // Samplers are created on first use and kept per code, two bits per field from the
            // bottom: filter, wrapU, wrapV, wrapW. Code 86, binary 01 01 01 10, is filter 2 with
            // all three axes clamped.
            if (slot == 0)
                slot = CreateGlSampler(gl, target, samplerCode & 3, (samplerCode >> 2) & 3, (samplerCode >> 4) & 3,
                                       (samplerCode >> 6) & 3, 0, true);
            sampler = slot;
        }
        BindGlSampler(gl, unit, sampler);
        u.samplerCode = samplerCode;
    }
    // A unit used for the first time raises the count and binds regardless of its record. On later
    // calls comparing the name is enough, since a GL texture keeps the target of its first bind.
    if (unit >= state.unitsInUse)
        state.unitsInUse = unit + 1;
    else if (u.name == static_cast<int>(name))
        return;
    BindGlTexture(gl, name, target);
    u.name = static_cast<int>(name);
    u.target = target;
}

// Clears records only and makes no GL call. Without it, a new texture given the same GL name would
// match the old record and BindDeviceTexture would skip its bind.
void ForgetDeviceTexture(GlesFunctionTable& gl, GlesDeviceTextureState& state, uint32_t name)
{
    const int units = std::min(gl.Caps().maxTextureUnits, kGlesCachedTextureUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        GlesDeviceTextureState::Unit& u = state.units[unit];
        if (u.name != static_cast<int>(name))
            continue;
        u.name = -1;
        u.samplerCode = -1;
        u.target = 0;
    }
}

void DeleteDeviceSamplers(GlesFunctionTable& gl, GlesDeviceTextureState& state)
{
    for (uint32_t& sampler : state.samplers)
    {
        if (sampler != 0)
            DeleteGlSampler(gl, sampler);
        // DeleteGlSampler leaves 0xFFFFFFFF behind, but BindDeviceTexture takes 0 as the sign that
        // a sampler has yet to be created.
        sampler = 0;
    }
}
