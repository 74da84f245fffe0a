/*
 * Turns a render texture descriptor into device surfaces and back again. The descriptor is filled
 * by the setters, by SetRenderTextureDesc or by Transfer; CreateInternal then checks it, picks the
 * sample count, texture IDs and flags, and makes a colour and a depth surface, plus a resolved one
 * where multisampling needs it. ReleaseSurfaces undoes that but keeps the descriptor, so the
 * texture can be created again. Textures join a global linked list when they awake, which
 * ReleaseAll walks, and a shared byte counter follows what the created ones take up.
 */
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/DynamicResolutionScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"

int GetActiveColorSpace();

RuntimeTypeRecord RenderTexture::s_TypeRecord;

namespace
{
struct RTFormatInfo
{
    // The first two are graphics format numbers, the third is bytes per pixel. An srgb of 0 means
    // there is no sRGB variant, and CreateInternal then stays with the linear format.
    int linear, srgb, bytes;
};
// Graphics formats and bytes per pixel of the render texture formats.
const RTFormatInfo kRTFormatTable[kRTFormatCount] = {
    {8, 4, 4},   {144, 0, 4}, {48, 0, 8},  {145, 0, 4}, {69, 0, 2},  {67, 0, 2},  {71, 0, 2},  {142, 0, 4}, {75, 0, 4},  {143, 0, 8},
    {24, 0, 8},  {52, 0, 16}, {50, 0, 8},  {46, 0, 4},  {49, 0, 4},  {45, 0, 2},  {5, 0, 1},   {44, 0, 16}, {42, 0, 8},  {41, 0, 4},
    {59, 57, 4}, {146, 0, 4}, {74, 0, 4},  {22, 0, 4},  {32, 0, 8},  {6, 0, 2},   {86, 85, 8}, {84, 83, 4}, {21, 0, 2},
};

// A power of two has a single bit set, so clearing the lowest bit leaves nothing: 64 & 63 is 0,
// while 96 & 95 is 64. Zero and negative sizes count as not a power of two.
bool RenderTexturePowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Ends of the intrusive list threaded through m_ListPrev and m_ListNext. Both are null when the
// list is empty; LinkAtEnd and Unlink keep them in step.
RenderTexture* s_ListHead = nullptr;
RenderTexture* s_ListTail = nullptr;
// Sum of m_GPUMemorySize over the created textures: CreateInternal adds a texture's size and
// ReleaseSurfaces subtracts the same stored number.
int64_t s_RenderTextureMemory = 0;
uint64_t s_GrabCount = 0;

int ErrorContext(const Object* o) { return o != nullptr ? o->GetInstanceID() : 0; }

void RenderTextureError(const char* message, const Object* context)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError, ErrorContext(context));
}
void RenderTextureWarning(const char* message, const Object* context)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kScriptingWarning, ErrorContext(context));
}

// Counts the levels down to 1x1 from the larger side, rounding down at each halving. 256x64 gives
// 9 levels, and so does 300x200 (300, 150, 75, 37, 18, 9, 4, 2, 1). A size of 1 gives one level.
int CalculateMipCount(int width, int height)
{
    int size = std::max(width, height);
    int count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

// True only when both the colour and the depth format can be used at this sample count, since the
// two surfaces are created with the same number of samples. An index of 0 or below is refused
// before it is turned into a usage.
bool SupportsSamples(const GraphicsCaps& caps, int colorFormat, int depthFormat, int samples)
{
    const int index = GetSampleCountIndex(samples);
    if (index <= 0)
        return false;
    const uint32_t usage = GetMSAAUsageForSampleCountIndex(index);
    const bool color = caps.IsFormatSupported(colorFormat, usage);
    const bool depth = caps.IsFormatSupported(depthFormat, usage);
    return color == depth && color;
}

bool IsMemorylessSurface(const RenderSurfaceBase* s) { return s != nullptr && (s->flags & kSurfaceCreateMemoryless) != 0; }
} // namespace

// Built on the first call and shared from then on. The reference is writable, so a change made
// through it is seen by every later check in this file.
RenderTextureCaps& GetRenderTextureCaps()
{
    static RenderTextureCaps s_Caps;
    return s_Caps;
}

RenderTextureEnvironment& GetRenderTextureEnvironment()
{
    static RenderTextureEnvironment s_Environment;
    return s_Environment;
}

int64_t GetRenderTextureMemoryCounter() { return s_RenderTextureMemory; }
uint64_t GetRenderTextureGrabCount() { return s_GrabCount; }

// Compares raw bytes, so two descriptors match only if each field is the same. This is the same
// test the texture pool's key equality uses.
bool RenderTextureDesc::operator==(const RenderTextureDesc& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }

// The three table lookups answer 0 for a format outside the table, so callers may pass an
// unchecked number but have to treat 0 as no format.
int GetRenderTextureFormatBytesPerPixel(int format) { return format >= 0 && format < kRTFormatCount ? kRTFormatTable[format].bytes : 0; }
// Format 1 takes 2 bytes per pixel and format 2 takes 4; 0, meaning no depth buffer, and anything
// else take none.
int GetDepthBufferBytesPerPixel(int depthBufferFormat) { return depthBufferFormat == 1 ? 2 : depthBufferFormat == 2 ? 4 : 0; }
int GetRenderTextureLinearGraphicsFormat(int format) { return format >= 0 && format < kRTFormatCount ? kRTFormatTable[format].linear : 0; }
int GetRenderTextureSRGBGraphicsFormat(int format) { return format >= 0 && format < kRTFormatCount ? kRTFormatTable[format].srgb : 0; }
bool IsDepthRTFormat(int format) { return format == kRTFormatDepth || format == kRTFormatShadowMap; }

bool IsRenderTextureFormatSupported(int format)
{
    if (format < 0 || format >= kRTFormatCount)
        return false;
    // The two default formats are placeholders, so they are resolved first. Only the linear
    // variant is asked about.
    return GetGraphicsCaps().IsFormatSupported(GetRenderTextureLinearGraphicsFormat(RenderTexture::ResolveColorFormat(format)), kUsageRender);
}

// Replaces the two placeholder formats with the device's current choice and passes other values
// through untouched, including ones out of range. Without a device the fallbacks are ARGBHalf and
// ARGB32, so the answer can differ before and after a device exists; that is why CreateInternal
// resolves again.
int RenderTexture::ResolveColorFormat(int format)
{
    GfxDevice* device = PeekGfxDevice();
    if (format == kRTFormatDefaultHDR)
        return device != nullptr ? int(device->GetDefaultHDRRTFormat()) : kRTFormatARGBHalf;
    if (format == kRTFormatDefault)
        return device != nullptr ? int(device->GetDefaultRTFormat()) : kRTFormatARGB32;
    return format;
}

// ---- construction and the list of render textures ------------------------

RenderTexture::RenderTexture(MemLabelId label) : Texture(label)
{
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = 1;
    GfxDevice* device = PeekRealGfxDevice();
    // The second ID is reserved up front for a depth surface that can be sampled; CreateInternal
    // decides whether it is used. It comes from the device if there is one, otherwise from the
    // global allocator, and the destructor makes the same choice when giving it back.
    m_SecondaryTexID = device != nullptr ? device->CreateTextureID() : AllocateTextureID();
    m_ResolvedColorFormat = m_Desc.colorFormat;
}

RenderTexture::~RenderTexture()
{
    if (m_SecondaryTexID.IsValid())
    {
        if (GfxDevice* device = PeekRealGfxDevice())
            device->FreeTextureID(m_SecondaryTexID);
        else
            ReleaseTextureID(m_SecondaryTexID);
    }
    // Does nothing if CleanupBeforeDestroy already took the texture off the list; otherwise it
    // keeps the list from pointing at freed memory.
    Unlink();
}

RenderTexture* RenderTexture::CreateFromCode(MemLabelId label)
{
    RenderTexture* texture = static_cast<RenderTexture*>(ProduceObjectOfClass<RenderTexture>(label, ObjectCreationMode(0)));
    // The object gets its instance ID before Reset runs. The texture is not on the list yet:
    // AwakeFromLoad does that.
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    return texture;
}

RenderTexture* RenderTexture::GetFirstInList() { return s_ListHead; }

void RenderTexture::LinkAtEnd()
{
    // Makes a second call a move to the end. Linking a node that is still in the list would cut
    // its old neighbours off.
    Unlink();
    m_ListPrev = s_ListTail;
    m_ListNext = nullptr;
    if (s_ListTail != nullptr)
        s_ListTail->m_ListNext = this;
    else
        s_ListHead = this;
    s_ListTail = this;
    m_Linked = true;
}

void RenderTexture::Unlink()
{
    // An unlinked node has null neighbours, just like the only member of a list. Without this
    // test, unlinking it would set head and tail to null and lose the other textures.
    if (!m_Linked)
        return;
    if (m_ListPrev != nullptr)
        m_ListPrev->m_ListNext = m_ListNext;
    else
        s_ListHead = m_ListNext;
    if (m_ListNext != nullptr)
        m_ListNext->m_ListPrev = m_ListPrev;
    else
        s_ListTail = m_ListPrev;
    m_ListPrev = m_ListNext = nullptr;
    m_Linked = false;
}

// Takes the texture out of everything that refers to it, from the outside in: first the pool, if
// the texture has an entry there, then the device surfaces, the list and the secondary texture ID.
// The base class comes last, while the steps before it still have a whole texture to work on.
void RenderTexture::CleanupBeforeDestroy()
{
    if (m_TempEntry != nullptr)
        if (RenderBufferManager* pool = PeekRenderBufferManager())
            pool->GetTextures().Forget(this);
    Release();
    if (RenderTextureEnvironment& env = GetRenderTextureEnvironment(); env.renderTextureReleased != nullptr)
        env.renderTextureReleased(this);
    Unlink();
    UnregisterTextureID(m_SecondaryTexID);
    Texture::CleanupBeforeDestroy();
}

// Brings a loaded or freshly made descriptor into range, then puts the texture on the list. The
// order matters: the clamped sizes and formats have to be in place before the resolved format,
// texel size and mip count are worked out from them. Awaking again moves the texture to the end of
// the list.
void RenderTexture::AwakeFromLoad(int awakeMode)
{
    Texture::AwakeFromLoad(awakeMode);
    SanitizeDesc(m_Desc);
    // A stored format out of range keeps the default rather than indexing
    // past the format table.
    if (m_Desc.colorFormat < 0 || m_Desc.colorFormat >= kRTFormatCount)
        m_Desc.colorFormat = 0;
    if (m_Desc.depthBufferFormat < 0 || m_Desc.depthBufferFormat > 2)
        m_Desc.depthBufferFormat = 2;
    // Cached because surface creation and sampler settings read the resolved format, not
    // m_Desc.colorFormat.
    m_ResolvedColorFormat = ResolveColorFormat(m_Desc.colorFormat);
    LinkAtEnd();
    UpdateTexelSizeAndMipCount(WantsMipMaps());
}

// The number of slices by dimension: a cube has its six faces, whatever volumeDepth holds. A cube
// array reports volumeDepth as it stands, with no factor of six.
int RenderTexture::GetDataDepth() const
{
    switch (m_Desc.dimension)
    {
        case kTexDim3D:
        case kTexDim2DArray:
        case kTexDimCubeArray: return m_Desc.volumeDepth;
        case kTexDimCUBE: return 6;
        default: return 1;
    }
}

void RenderTexture::UpdateTexelSizeAndMipCount(bool hasMips)
{
    // One level unless mips are wanted. With a width or height of 0 the old texel size is kept,
    // which avoids dividing by zero. The new texel height is positive, so a sign set by
    // SetVerticalOrientation is lost here.
    m_MipCount = 1;
    if (m_Desc.width != 0 && m_Desc.height != 0)
    {
        m_TexelSizeX = 1.0f / float(m_Desc.width);
        m_TexelSizeY = 1.0f / float(m_Desc.height);
        if (hasMips)
            m_MipCount = CalculateMipCount(m_Desc.width, m_Desc.height);
    }
}

// Tells whether the texture will really get mips, which takes more than the flag: the device must
// render to mipmapped targets, and for a size such as 300x256 npotSupport must be at least 2. The
// flag itself is left alone.
bool RenderTexture::WantsMipMaps() const
{
    if ((m_Desc.flags & kRTFlagMipMap) == 0 || !GetRenderTextureCaps().mipMappedRenderTargets)
        return false;
    if (!RenderTexturePowerOfTwo(m_Desc.width) || !RenderTexturePowerOfTwo(m_Desc.height))
        return GetGraphicsCaps().npotSupport >= 2;
    return true;
}

// A depth or shadow map format counts as depth only if the device has that kind of texture.
// Without the capability the texture is treated as one with a colour format.
bool RenderTexture::IsDepthOnly() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (m_Desc.colorFormat == kRTFormatDepth && caps.hasDepthTexture) || (m_Desc.colorFormat == kRTFormatShadowMap && caps.hasShadowMaps);
}

// ---- descriptor checks ---------------------------------------------------

void RenderTexture::SanitizeDesc(RenderTextureDesc& d)
{
    // Repairs silently, where ValidateDesc reports and refuses. The clamps run before the cube
    // rule, so a cube stored as 0x512 ends as 1x1. Depth and shadow map formats lose their mip
    // flag.
    d.width = std::max(d.width, 1);
    d.height = std::max(d.height, 1);
    d.volumeDepth = std::max(d.volumeDepth, 1);
    d.antiAliasing = std::clamp(d.antiAliasing, 1, 32);
    if (IsDepthRTFormat(d.colorFormat))
        d.flags &= ~kRTFlagMipMap;
    if (d.dimension == kTexDimCUBE)
        d.height = d.width;
}

// Checks a descriptor against the device and stops at the first failure with a logged error. It
// also edits the descriptor: oversized power-of-two sizes shrink, colour memoryless gives way to
// random write, a missing depth buffer is added and the shadow sampling mode is reset. Edits made
// before a later check fails stay in place. The context only gives the log message an object to
// point at.
bool RenderTexture::ValidateDesc(RenderTextureDesc& d, GfxDevice& device, const GraphicsCaps& caps, const Object* context)
{
    (void)device;
    const RenderTextureCaps& rt = GetRenderTextureCaps();
    if (d.width < 1 || d.height < 1)
    {
        RenderTextureError("RenderTexture.Create failed: width & height must be larger than 0", context);
        return false;
    }
    // Tested before the size is reduced, so the halving below starts from equal sides and a cube
    // stays a cube.
    if (d.dimension == kTexDimCUBE && (!RenderTexturePowerOfTwo(d.width) || !RenderTexturePowerOfTwo(d.height) || d.width != d.height))
    {
        RenderTextureError("RenderTexture.Create failed: cube maps must be power of two and width must match height", context);
        return false;
    }
    const int maxSize = caps.maxRenderTextureSize;
    if (d.width > maxSize || d.height > maxSize)
    {
        if (!RenderTexturePowerOfTwo(d.width) || !RenderTexturePowerOfTwo(d.height))
        {
            RenderTextureError("RenderTexture.Create failed: requested size is too large.", context);
            return false;
        }
        // The loop below does not go under 4 per side, so with a limit of 3 or less it would not
        // end.
        if (maxSize <= 3)
        {
            DebugStringToFileFormat(__FILE__, __LINE__, kError, "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", maxSize);
            return false;
        }
        // Both sides halve together, which keeps the proportions until one reaches 4. With a limit
        // of 2048, 8192x1024 becomes 4096x512 and then 2048x256, while 8192x4 ends as 2048x4.
        while (d.width > maxSize || d.height > maxSize)
        {
            d.width = std::max(d.width / 2, 4);
            d.height = std::max(d.height / 2, 4);
        }
    }
    // A format outside the table is refused here rather than read past it.
    const int format = ResolveColorFormat(d.colorFormat);
    const int graphicsFormat = GetRenderTextureLinearGraphicsFormat(format);
    // The range test comes before the capability query, because an unknown format has the graphics
    // format 0. The same split picks the name for the message.
    if (format < 0 || format >= kRTFormatCount || !caps.IsFormatSupported(graphicsFormat, kUsageRender))
    {
        const char* name = format >= 0 && format < kRTFormatCount ? GetGraphicsFormatName(GraphicsFormat(graphicsFormat)) : "None";
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "RenderTexture.Create failed: format unsupported - %s (%d).", name, d.colorFormat);
        return false;
    }
    // Random write needs load and store support on top of the render support already checked.
    if ((d.flags & kRTFlagRandomWrite) != 0 && !caps.IsFormatSupported(graphicsFormat, kUsageLoadStore))
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "RenderTexture.Create failed: format unsupported for random writes - %s (%d).",
                                GetGraphicsFormatName(GraphicsFormat(graphicsFormat)), d.colorFormat);
        return false;
    }
    if ((!RenderTexturePowerOfTwo(d.width) || !RenderTexturePowerOfTwo(d.height)) && caps.npotSupport <= 0)
    {
        RenderTextureError("RenderTexture.Create failed: non-power-of-two sizes not supported.", context);
        return false;
    }
    switch (d.dimension)
    {
        case kTexDimCUBE:
            // Depth formats on a cube need a capability of their own in addition to plain cube
            // targets.
            if (!rt.cubeRenderTargets || (!rt.depthCubeRenderTargets && IsDepthRTFormat(d.colorFormat)))
            {
                RenderTextureError("RenderTexture.Create failed: cubemap not supported.", context);
                return false;
            }
            break;
        case kTexDimCubeArray:
            if (!rt.cubeArrayRenderTargets)
            {
                RenderTextureError("RenderTexture.Create failed: CubeArray textures are not supported.", context);
                return false;
            }
            break;
        case kTexDim2DArray:
            if (!rt.arrayRenderTargets)
            {
                RenderTextureError("RenderTexture.Create failed: 2DArray textures are not supported.", context);
                return false;
            }
            break;
        case kTexDim3D:
            // A volume texture with random write passes without volumeRenderTargets, since shaders
            // can write it without binding it as a target.
            if (!caps.has3DTextures || ((d.flags & kRTFlagRandomWrite) == 0 && !rt.volumeRenderTargets))
            {
                RenderTextureError("RenderTexture.Create failed: volume texture not supported.", context);
                return false;
            }
            break;
        case kTexDim2D: break;
        default:
            // Only a stored descriptor can get here: the setter refuses these.
            DebugStringToFileFormat(__FILE__, __LINE__, kError,
                                    "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)",
                                    d.dimension);
            return false;
    }
    // Bit 1 of memoryless stands for colour. A conflict with random write is settled in favour of
    // random write, with a warning instead of a failure.
    if ((d.flags & kRTFlagRandomWrite) != 0 && (d.memoryless & 1u) != 0)
    {
        RenderTextureWarning("RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, excluding "
                             "RenderTextureMemoryles.Color.",
                             context);
        d.memoryless &= ~1u;
    }
    // The same rule as IsDepthOnly, applied to the descriptor and capabilities passed in.
    const bool depthOnly = (d.colorFormat == kRTFormatDepth && caps.hasDepthTexture) || (d.colorFormat == kRTFormatShadowMap && caps.hasShadowMaps);
    if (d.dimension == kTexDim3D)
    {
        if (d.depthBufferFormat != 0 || depthOnly)
        {
            RenderTextureError("RenderTexture.Create failed: 3D textures with depth are not supported.", context);
            return false;
        }
    }
    else if (depthOnly && d.depthBufferFormat == 0)
    {
        RenderTextureWarning("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.",
                             context);
        // In a depth-only texture the depth surface is the content, so it cannot go without a
        // depth format. Format 1 is the 16 bit one.
        d.depthBufferFormat = 1;
    }
    if (d.colorFormat == kRTFormatShadowMap)
        d.shadowSamplingMode = 0;
    return true;
}

// ---- creation and release -------------------------------------------------

bool RenderTexture::Create()
{
    if (IsCreated())
        return true;
    return CreateInternal(false);
}

// Makes the surfaces from the descriptor and returns true at once if they exist. With
// skipValidation the caller vouches for the descriptor and for m_ResolvedColorFormat, which is
// then used as it stands. On failure the surfaces are released and the texture can be tried again.
// Size accounting, ID registration and the surface registry come only after both main surfaces
// exist.
bool RenderTexture::CreateInternal(bool skipValidation)
{
    if (IsCreated())
        return true;
    // Frees a surface that may still be there from before, since the assignments below would
    // overwrite its pointer.
    ReleaseSurfaces();
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RenderTextureCaps& rt = GetRenderTextureCaps();
    if (!skipValidation)
    {
        if (!ValidateDesc(m_Desc, device, caps, this))
            return false;
        m_ResolvedColorFormat = ResolveColorFormat(m_Desc.colorFormat);
    }
    // Also guards the path that skips validation, where nothing has checked these fields before
    // they select formats and dimensions.
    if (m_Desc.colorFormat < 0 || m_Desc.colorFormat >= kRTFormatCount || m_Desc.depthBufferFormat < 0 || m_Desc.depthBufferFormat > 2 ||
        m_Desc.dimension < kTexDim2D || m_Desc.dimension > kTexDimCubeArray)
        return false;

    const bool depthOnly = IsDepthOnly();
    // Repeats the repair from ValidateDesc for callers that skip it; after validation the depth
    // format is already set and this does nothing.
    if (depthOnly && m_Desc.dimension != kTexDim3D && m_Desc.depthBufferFormat == 0)
    {
        RenderTextureWarning("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.",
                             this);
        m_Desc.depthBufferFormat = 1;
    }
    bool mips = WantsMipMaps();

    const uint32_t f = m_Desc.flags;
    // A local count: lowering it below does not change m_Desc.antiAliasing, which keeps the number
    // asked for.
    int samples = std::clamp(m_Desc.antiAliasing, 1, 32);
    const bool wantsDepth = m_Desc.depthBufferFormat != 0;
    // Picks the sRGB variant only if conversion is wanted and the table has one. An entry of {59,
    // 57, 4} gives 57 with conversion and 59 without; an entry of {144, 0, 4} gives 144 either
    // way.
    const int colorGraphicsFormat = NeedsSRGBConversion() && GetRenderTextureSRGBGraphicsFormat(m_ResolvedColorFormat) != 0
                                        ? GetRenderTextureSRGBGraphicsFormat(m_ResolvedColorFormat)
                                        : GetRenderTextureLinearGraphicsFormat(m_ResolvedColorFormat);
    // With a depth buffer, colour and depth must agree on a count. It is halved until both formats
    // support it: a request for 8 tries 8, 4 and 2 and settles on 1 if none works. Arrays need a
    // capability of their own, and other dimensions drop straight to 1.
    if (samples > 1 && wantsDepth)
    {
        const bool dimOk = m_Desc.dimension == kTexDim2D || (m_Desc.dimension == kTexDim2DArray && rt.multisampledArrayRenderTargets);
        if (!rt.multisampledRenderTargets || !dimOk)
            samples = 1;
        else
        {
            const int depthGraphicsFormat = GetDepthStencilFormatForKind(m_Desc.depthBufferFormat);
            int s = samples;
            while (s > 1 && !SupportsSamples(caps, colorGraphicsFormat, depthGraphicsFormat, s))
                s /= 2;
            samples = s;
        }
    }
    const bool multisampled = samples > 1;
    // A multisampled surface is made without mips, even if WantsMipMaps said yes.
    if (multisampled)
        mips = false;
    // True if shaders may read the multisampled surface itself. It then carries the texture's ID
    // and no resolved copy is made.
    const bool msTexture = (f & kRTFlagBindMS) != 0 ||
                           (m_Desc.dimension == kTexDim2DArray ? rt.samplesMultisampledArray : rt.samplesMultisampled2D);

    // An ID left empty means the surface is not sampled through it. Exactly which surface gets
    // m_TexID, the ID materials use, is decided here: depth for depth-only textures, otherwise the
    // colour surface or its resolved copy.
    TextureID colorID, depthID;
    m_DepthHasTexID = false;
    if (depthOnly)
    {
        // A multisampled depth-only surface gives up the ID unless one of the two flags lets it
        // keep it.
        depthID = (multisampled && (f & kRTFlagBindMS) == 0 && (f & kRTFlagDepthOnlyMSKeepsID) == 0) ? TextureID() : m_TexID;
    }
    else
    {
        // A colour surface that is multisampled but cannot be read directly gets no ID; m_TexID is
        // kept for the resolved surface below.
        colorID = (!multisampled || msTexture) ? m_TexID : TextureID();
        // Depth next to a colour target becomes readable if the flag asks for it, or if the device
        // offers it and the texture is a plain 2D one or a suitable array. It needs the second ID,
        // because m_TexID belongs to colour.
        const bool sampledDepth =
            (f & kRTFlagSampledDepth) != 0 ||
            (wantsDepth && rt.samplesDepthOfColorTarget &&
             ((m_Desc.dimension == kTexDim2D && !multisampled) ||
              (m_Desc.dimension == kTexDim2DArray && (!multisampled || (msTexture && m_Desc.vrUsage != 0)))));
        if (sampledDepth)
        {
            depthID = m_SecondaryTexID;
            m_DepthHasTexID = true;
        }
    }

    uint32_t colorFlags = 0;
    if (mips)
        colorFlags |= kSurfaceCreateMipmap;
    if ((f & kRTFlagAutoGenerateMips) != 0)
        colorFlags |= 0x80;
    if (NeedsSRGBConversion())
        colorFlags |= kSurfaceCreateSRGB;
    if ((f & kRTFlagRandomWrite) != 0)
        colorFlags |= 0x10;
    // Surfaces are flipped unless the texture allows a vertical flip. The depth flags below follow
    // the same rule, so both surfaces agree.
    if ((f & kRTFlagAllowVerticalFlip) == 0)
        colorFlags |= kSurfaceCreateFlipped;
    // Two memoryless bits cover colour: 1 applies to a texture with one sample, 4 to a
    // multisampled one. A value of 1 with antiAliasing 4 therefore keeps real storage, while 5 is
    // memoryless in both cases.
    if (((m_Desc.memoryless & 1u) != 0 && m_Desc.antiAliasing == 1) || ((m_Desc.memoryless & 4u) != 0 && m_Desc.antiAliasing >= 2))
        colorFlags |= kSurfaceCreateMemoryless;
    if ((f & kRTFlagDynamicallyScalable) != 0 && rt.dynamicResolution)
        colorFlags |= kSurfaceCreateDynamicScale;
    // The colour surface exists even in a depth-only texture, as a placeholder marked unused. A
    // multisampled one without an ID is not marked, since it is drawn to and then resolved.
    if (depthOnly || (!multisampled && !colorID.IsValid()))
        colorFlags |= kSurfaceCreateNeverUsed;
    if (m_Desc.vrUsage != 0)
        colorFlags |= 0x200;
    if ((f & kRTFlagBindMS) != 0)
        colorFlags |= 0x4000;

    // The back ends here take graphics formats for surface storage.
    m_ColorSurface = device.CreateRenderColorSurface(colorID, m_Desc.width, m_Desc.height, samples, m_Desc.volumeDepth, m_Desc.dimension,
                                                     colorGraphicsFormat, colorFlags);
    // The single-sample copy that shaders read through m_TexID. ResolveAntiAliasedSurface fills it
    // from the multisampled surface.
    if (multisampled && !msTexture && !depthOnly && (f & (kRTFlagNoResolvedColor | kRTFlagBindMS)) == 0)
        m_ResolvedColorSurface = device.CreateRenderColorSurface(m_TexID, m_Desc.width, m_Desc.height, 1, m_Desc.volumeDepth, m_Desc.dimension,
                                                                 colorGraphicsFormat, colorFlags);

    uint32_t depthFlags = 0;
    if (m_Desc.colorFormat == kRTFormatShadowMap)
        depthFlags |= 0x8;
    if ((f & kRTFlagDepthSurfaceFlag) != 0)
        depthFlags |= 0x20;
    if ((m_Desc.memoryless & 2u) != 0)
        depthFlags |= kSurfaceCreateMemoryless;
    if ((f & kRTFlagAllowVerticalFlip) == 0)
        depthFlags |= kSurfaceCreateFlipped;
    if ((f & kRTFlagDynamicallyScalable) != 0 && rt.dynamicResolution)
        depthFlags |= kSurfaceCreateDynamicScale;
    // Without a depth format a depth surface is still made, because a null one counts as a failed
    // creation below. It is marked unused only if it has no ID either.
    if (!wantsDepth)
    {
        depthFlags |= kSurfaceCreateNoDynamicScale;
        if (!depthID.IsValid())
            depthFlags |= kSurfaceCreateNeverUsed;
    }
    if (m_Desc.vrUsage != 0)
        depthFlags |= 0x200;
    // Remembered as a member as well as passed on, since it tells whether the depth surface is
    // bound as a multisampled texture.
    m_DepthIsMSTexture = (f & kRTFlagBindMS) != 0 || (multisampled && (f & kRTFlagSampledDepth) != 0);
    if (m_DepthIsMSTexture)
        depthFlags |= 0x4000;
    m_DepthSurface = device.CreateRenderDepthSurface(depthID, m_Desc.width, m_Desc.height, samples, m_Desc.volumeDepth, m_Desc.dimension,
                                                     GetDepthStencilFormatForKind(m_Desc.depthBufferFormat), depthFlags);

    // Either one missing makes the whole creation fail. Releasing here returns the texture to its
    // uncreated state with the counter untouched, as the size is added only below.
    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        RenderTextureError("RenderTexture.Create failed", this);
        ReleaseSurfaces();
        return false;
    }

    // Measured after the surfaces exist, because the size of an uncreated texture is 0. The stored
    // value is what gets subtracted later, so the counter balances even if capabilities change in
    // between.
    m_GPUMemorySize = GetRuntimeMemorySize();
    s_RenderTextureMemory += m_GPUMemorySize;
    RegisterTextureID(m_TexID, this);
    if (m_DepthHasTexID)
        RegisterTextureID(m_SecondaryTexID, this);
    // The surfaces carry the texture's name as their debug label.
    device.SetRenderSurfaceDebugName(m_ColorSurface, GetName());
    device.SetRenderSurfaceDebugName(m_DepthSurface, GetName());
    // The device start-up normally made the registry; tools and tests may
    // create textures without it.
    CreateRenderSurfaceRegistry();
    if (RenderSurfaceRegistry* registry = GetRenderSurfaceRegistry())
    {
        // Lets a bound surface be traced back to its texture. Only the two main surfaces are
        // entered, matching the two removed in ReleaseSurfaces.
        registry->Set(m_ColorSurface, this);
        registry->Set(m_DepthSurface, this);
    }
    SetStoredColorSpace(NeedsSRGBConversion() ? 1 : 0);
    // Uses the final mips value, which multisampling may have cleared, instead of asking
    // WantsMipMaps again.
    UpdateTexelSizeAndMipCount(mips);
    // Has to come after the surfaces are made: ApplySettings returns without effect on an
    // uncreated texture.
    ApplySettings();
    return true;
}

// Destroys the surfaces and takes back what CreateInternal recorded. With neither main surface
// present it returns early, so repeated calls subtract nothing and do not touch the device.
void RenderTexture::ReleaseSurfaces()
{
    if (m_ColorSurface == nullptr && m_DepthSurface == nullptr)
        return;
    if (RenderSurfaceRegistry* registry = GetRenderSurfaceRegistry())
    {
        // Entries go before the surfaces do; otherwise a lookup could find a texture under the
        // address of a destroyed surface.
        registry->Remove(m_ColorSurface);
        registry->Remove(m_DepthSurface);
    }
    s_RenderTextureMemory -= m_GPUMemorySize;
    m_GPUMemorySize = 0;
    GfxDevice& device = GetGfxDevice();
    const RenderTextureEnvironment& env = GetRenderTextureEnvironment();
    for (RenderSurfaceBase** s : {&m_ColorSurface, &m_ResolvedColorSurface, &m_DepthSurface})
    {
        if (*s == nullptr)
            continue;
        // The hook runs while the surface is still alive, so a handler can compare or read it but
        // must not keep it.
        if (env.renderSurfaceReleased != nullptr)
            env.renderSurfaceReleased(*s, this);
        device.DestroyRenderSurface(s);
        *s = nullptr;
    }
}

// Unbinds a texture that is still a render target before its surfaces are destroyed. At most one
// warning is logged: the active texture is tested first, then the colour slots, and depth only if
// neither matched. Any hit makes the back buffer active. Does nothing for null or without a
// device.
void CheckRenderTextureRelease(RenderTexture* texture)
{
    if (texture == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    bool warned = false;
    if (RenderTexture::GetActive(0) == texture)
    {
        RenderTextureWarning("Releasing render texture that is set to be RenderTexture.active!", texture);
        warned = true;
    }
    else
    {
        for (int i = 0; i < kMaxColorRenderTargets && !warned; ++i)
        {
            RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
            // Compared with all three surfaces, because a slot may hold the resolved copy or a
            // depth surface rather than the main colour one.
            if (active != nullptr && (active == texture->GetColorSurface() || active == texture->GetResolvedColorSurface() ||
                                      active == texture->GetDepthSurface()))
            {
                RenderTextureWarning("Releasing render texture that has a target bound as an active color surface!", texture);
                warned = true;
            }
        }
    }
    if (warned)
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    else if (texture->GetDepthSurface() != nullptr && device.GetActiveRenderDepthSurface() == texture->GetDepthSurface())
    {
        RenderTextureWarning("Releasing render texture that has a target bound as an active depth surface!", texture);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
}

void RenderTexture::Release()
{
    // Runs first, while the surface pointers can still be compared with what the device has bound.
    CheckRenderTextureRelease(this);
    // Cameras drawing into it go back to the screen.
    if (RenderTextureEnvironment& env = GetRenderTextureEnvironment(); env.renderTextureReleased != nullptr)
        env.renderTextureReleased(this);
    ReleaseSurfaces();
}

void RenderTexture::ReleaseAll()
{
    // Leaves the current target before the textures behind it lose their surfaces.
    SetBackBufferActive();
    // Release keeps a texture in the list, so m_ListNext is still good afterwards. A release hook
    // must not destroy the texture being visited.
    for (RenderTexture* t = s_ListHead; t != nullptr; t = t->m_ListNext)
        t->Release();
}

// Estimates the bytes from the descriptor and the surfaces present. A 1024x1024 2D texture with
// 4-byte colour, depth format 2, 4 samples and a resolved surface gives 4 MiB colour plus 4 MiB
// depth, times 4, plus 4 MiB resolved: 36 MiB.
int64_t RenderTexture::GetRuntimeMemorySize() const
{
    if (!IsCreated())
        return 0;
    const RenderTextureCaps& rt = GetRenderTextureCaps();
    const int64_t pixels = int64_t(m_Desc.width) * int64_t(m_Desc.height);
    const int64_t b = GetRenderTextureFormatBytesPerPixel(m_Desc.colorFormat);
    // A memoryless surface counts as free only if the device really supports it; otherwise it
    // takes up normal storage. Colour has separate support for the multisampled case.
    const bool memorylessSupported = m_Desc.antiAliasing > 1 ? rt.memorylessMultisampledRenderTargets : rt.memorylessRenderTargets;
    int64_t color = 0;
    if (m_ColorSurface != nullptr && !(IsMemorylessSurface(m_ColorSurface) && memorylessSupported))
        color = pixels * b;
    if (m_Desc.dimension == kTexDim3D || m_Desc.dimension == kTexDim2DArray || m_Desc.dimension == kTexDimCubeArray)
        color *= m_Desc.volumeDepth;
    else if (m_Desc.dimension == kTexDimCUBE)
        color *= 6;
    // A full mip chain adds 1/4 + 1/16 and so on, close to a third: 4194304 bytes become 5592405.
    if ((m_Desc.flags & kRTFlagMipMap) != 0)
        color += color / 3;
    int64_t total = color;
    if (m_DepthSurface != nullptr && !(IsMemorylessSurface(m_DepthSurface) && rt.memorylessRenderTargets))
        total += pixels * GetDepthBufferBytesPerPixel(m_Desc.depthBufferFormat);
    total *= m_Desc.antiAliasing;
    if (m_ResolvedColorSurface != nullptr)
        total += pixels * b;
    return total;
}

// Sends the sampler settings to the device for the texture's IDs. Needs both a created texture and
// a device, and is otherwise a no-op, so setters may call it at any time; CreateInternal calls it
// again once the surfaces exist.
void RenderTexture::ApplySettings()
{
    if (!IsCreated() || !IsGfxDeviceCreated())
        return;
    // Worked on as a copy, so the limits forced below do not overwrite the settings that are
    // stored and serialised.
    GLTextureSettings s = m_TextureSettings;
    // Filter mode 0 is forced for formats the device cannot filter linearly.
    if (!GetGraphicsCaps().IsFormatSupported(GetRenderTextureLinearGraphicsFormat(m_ResolvedColorFormat), kUsageLinear))
        s.m_FilterMode = 0;
    // Sampled depth forces the same wrap mode and no anisotropy. The colour ID is affected too,
    // since both IDs receive the same settings.
    if (IsDepthRTFormat(m_ResolvedColorFormat) || m_DepthHasTexID)
    {
        s.m_WrapU = s.m_WrapV = s.m_WrapW = 1;
        s.m_Aniso = 0;
    }
    if ((m_Desc.flags & kRTFlagNoAniso) != 0)
        s.m_Aniso = 0;
    const bool npot = !RenderTexturePowerOfTwo(m_Desc.width) || !RenderTexturePowerOfTwo(m_Desc.height);
    // The stored colour space matters only while the active one is 1; otherwise 0 is passed.
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    GfxDevice& device = GetGfxDevice();
    s.Apply(device, m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(), npot);
    if (m_DepthHasTexID)
        s.Apply(device, m_SecondaryTexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(), npot);
}

// ---- descriptor setters ---------------------------------------------------

bool RenderTexture::RefuseIfCreated(const char* message)
{
    // Returns true when the caller must stop, after logging its message. Surfaces are built from
    // the descriptor, so changing size or format afterwards would leave the two out of step.
    if (!IsCreated())
        return false;
    RenderTextureError(message, this);
    return true;
}

// Stores the width unclamped: 0 is accepted here and refused by ValidateDesc at creation. There is
// no test for an unchanged value, so setting the same width on a created texture logs the error as
// well.
void RenderTexture::SetWidth(int width)
{
    if (RefuseIfCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Desc.width = width;
    UpdateTexelSizeAndMipCount(WantsMipMaps());
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseIfCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    UpdateTexelSizeAndMipCount(WantsMipMaps());
}

void RenderTexture::SetColorFormat(int format)
{
    // The range is tested before anything is stored, because the number later indexes the format
    // table.
    if (format < 0 || format >= kRTFormatCount)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseIfCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
    // Kept in step with the descriptor at each change, so the format checks do not use the old
    // value.
    m_ResolvedColorFormat = ResolveColorFormat(format);
}

void RenderTexture::SetDepthBufferFormat(int format)
{
    if (format < 0 || format > 2)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    // Tested before the refusal, so repeating the current value on a created texture is silent.
    if (format == m_Desc.depthBufferFormat)
        return;
    if (RefuseIfCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthBufferFormat = format;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseIfCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    // A request for mips is dropped without a message if the device cannot render to mipmapped
    // targets, so the flag may read false after setting true.
    if (mipMap && GetRenderTextureCaps().mipMappedRenderTargets)
        m_Desc.flags |= kRTFlagMipMap;
    else
        m_Desc.flags &= ~kRTFlagMipMap;
    UpdateTexelSizeAndMipCount(WantsMipMaps());
}

namespace
{
// The setters that do nothing for an unchanged value.
bool RenderTextureFlagUnchanged(uint32_t flags, uint32_t bit, bool value) { return ((flags & bit) != 0) == value; }
void RenderTextureSetFlag(uint32_t& flags, uint32_t bit, bool value) { flags = value ? (flags | bit) : (flags & ~bit); }
} // namespace

void RenderTexture::SetAutoGenerateMips(bool autoGenerate)
{
    // The order of the two tests counts: an unchanged value returns before RefuseIfCreated can
    // log. The sRGB, dynamic scale and bindMS setters work the same way.
    if (RenderTextureFlagUnchanged(m_Desc.flags, kRTFlagAutoGenerateMips, autoGenerate) ||
        RefuseIfCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    RenderTextureSetFlag(m_Desc.flags, kRTFlagAutoGenerateMips, autoGenerate);
}

void RenderTexture::SetSRGB(bool srgb)
{
    if (RenderTextureFlagUnchanged(m_Desc.flags, kRTFlagSRGB, srgb) ||
        RefuseIfCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    RenderTextureSetFlag(m_Desc.flags, kRTFlagSRGB, srgb);
}

void RenderTexture::SetUseDynamicScale(bool dynamic)
{
    if (RenderTextureFlagUnchanged(m_Desc.flags, kRTFlagDynamicallyScalable, dynamic) ||
        RefuseIfCreated("Setting dynamic scaling of already created render texture is not supported!"))
        return;
    RenderTextureSetFlag(m_Desc.flags, kRTFlagDynamicallyScalable, dynamic);
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // Only the lower bound is enforced here. Creation clamps its own count to 32 and may lower it
    // further to what the formats support.
    if (samples < 1)
    {
        RenderTextureError("Invalid antiAliasing value (must be at least 1)", this);
        return;
    }
    if (samples == m_Desc.antiAliasing || RefuseIfCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetBindMS(bool bindMS)
{
    // Only switching on is limited to 2D and 2D arrays; switching off is accepted for any
    // dimension.
    if (bindMS && m_Desc.dimension != kTexDim2D && m_Desc.dimension != kTexDim2DArray)
    {
        RenderTextureError("Invalid operation for this texture type", this);
        return;
    }
    if (RenderTextureFlagUnchanged(m_Desc.flags, kRTFlagBindMS, bindMS) ||
        RefuseIfCreated("Setting bind as Texture2DMS of already created render texture is not supported!"))
        return;
    RenderTextureSetFlag(m_Desc.flags, kRTFlagBindMS, bindMS);
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_Desc.volumeDepth || RefuseIfCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetDimension(int dimension)
{
    // Refuses dimensions that ValidateDesc would not know how to check, leaving the old one in
    // place.
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError,
                                "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", dimension);
        return;
    }
    if (dimension == m_Desc.dimension || RefuseIfCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

// Unlike the size and format setters this one works on a created texture, because the mode is a
// sampler setting and not part of the surfaces. It is ignored for formats other than the shadow
// map.
void RenderTexture::SetShadowSamplingMode(int mode)
{
    if (m_Desc.colorFormat != kRTFormatShadowMap || mode == m_Desc.shadowSamplingMode)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

// Copies a whole descriptor into an uncreated texture. The refusal comes first, so a created
// texture is left unchanged and logs one error instead of one per field. Fields with rules go
// through their setters, so an invalid format logs an error and keeps the old value while the
// other fields are still taken.
void RenderTexture::SetRenderTextureDesc(const RenderTextureDesc& d)
{
    if (RefuseIfCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    m_Desc.vrUsage = d.vrUsage;
    m_Desc.memoryless = d.memoryless;
    // Flags inside the mask are taken straight from d. Flags outside it keep this texture's value,
    // unless one of the setters below handles them.
    const uint32_t copied = 0x2u | 0x8u | 0x10u | 0x20u | 0x40u | 0x80u | 0x100u | 0x200u | 0x400u | 0x1000u;
    m_Desc.flags = (m_Desc.flags & ~copied) | (d.flags & copied);
    SetWidth(d.width);
    SetHeight(d.height);
    // Has to come before SetShadowSamplingMode, which ignores its value unless the colour format
    // is already the shadow map.
    SetColorFormat(d.colorFormat);
    SetDepthBufferFormat(d.depthBufferFormat);
    SetMipMap((d.flags & kRTFlagMipMap) != 0);
    SetSRGB((d.flags & kRTFlagSRGB) != 0);
    SetAntiAliasing(d.antiAliasing);
    SetBindMS((d.flags & kRTFlagBindMS) != 0);
    SetShadowSamplingMode(d.shadowSamplingMode);
    SetDimension(d.dimension);
    m_Desc.volumeDepth = d.volumeDepth;
}

void RenderTexture::SetRenderTextureDescFromScript(const RenderTextureDesc& d)
{
    SetRenderTextureDesc(d);
    // A created texture refused the descriptor above, so it must not be marked either.
    if (!IsCreated())
        m_Desc.flags |= kRTFlagCreatedFromScript;
}

int RenderTexture::GetScaledWidth() const
{
    if (!IsDynamicallyScaled())
        return m_Desc.width;
    // Rounds up, so a scaled target does not lose its last partial pixel: 1001 wide at a scale of
    // 0.5 is 500.5 and gives 501.
    return int(std::ceil(double(m_Desc.width) * DynamicResolutionScaler::Get().GetWidthScale()));
}

int RenderTexture::GetScaledHeight() const
{
    if (!IsDynamicallyScaled())
        return m_Desc.height;
    return int(std::ceil(double(m_Desc.height) * DynamicResolutionScaler::Get().GetHeightScale()));
}

// The flag alone is not enough: without device support the scaled size equals the full size.
bool RenderTexture::IsDynamicallyScaled() const
{
    return (m_Desc.flags & kRTFlagDynamicallyScalable) != 0 && GetRenderTextureCaps().dynamicResolution;
}

// Conversion needs the sRGB flag and an active colour space of 1. The device's default HDR format
// is left out, compared with the format as written in the descriptor. CreateInternal uses the
// answer for the surface format, the surface flags and the stored colour space, which therefore
// agree.
bool RenderTexture::NeedsSRGBConversion() const
{
    if ((m_Desc.flags & kRTFlagSRGB) == 0 || GetActiveColorSpace() != 1)
        return false;
    GfxDevice* device = PeekGfxDevice();
    const int hdr = device != nullptr ? int(device->GetDefaultHDRRTFormat()) : kRTFormatARGBHalf;
    return m_Desc.colorFormat != hdr;
}

// ---- operations on created textures ---------------------------------------

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (!IsCreated())
        return;
    DiscardSurfaces(this, color, depth);
}

// A null texture stands for the back buffer, which has no resolved surface here. Discarding colour
// covers the resolved copy too. The contents are undefined afterwards, so this is only for targets
// about to be fully redrawn.
void RenderTexture::DiscardSurfaces(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* c = texture != nullptr ? texture->m_ColorSurface : device.GetBackBufferColorSurface();
    RenderSurfaceBase* r = texture != nullptr ? texture->m_ResolvedColorSurface : nullptr;
    RenderSurfaceBase* d = texture != nullptr ? texture->m_DepthSurface : device.GetBackBufferDepthSurface();
    if (color)
    {
        if (c != nullptr)
            device.DiscardContents(c);
        if (r != nullptr)
            device.DiscardContents(r);
    }
    if (depth && d != nullptr)
        device.DiscardContents(d);
}

// Generates mips on request, for textures that have them and do not have them generated
// automatically. Each refusal logs its own reason and leaves the surface as it was.
void RenderTexture::GenerateMips()
{
    if (m_ColorSurface == nullptr)
    {
        RenderTextureError("RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.", this);
        return;
    }
    if ((m_Desc.flags & kRTFlagMipMap) == 0)
    {
        RenderTextureError("RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).", this);
        return;
    }
    if ((m_Desc.flags & kRTFlagAutoGenerateMips) != 0)
    {
        RenderTextureError("RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
                           "autoGenerateMips to false to disable that behavior).",
                           this);
        return;
    }
    GetGfxDevice().GenerateRenderSurfaceMips(m_ColorSurface, 0);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    // No resolved surface means the colour surface is either single-sampled or read directly, so
    // there is nothing to do.
    if (m_ResolvedColorSurface != nullptr)
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, m_ResolvedColorSurface);
}

void RenderTexture::ResolveInto(RenderTexture* destination)
{
    // Resolves only between surfaces that exist; the destination is not created on demand.
    if (destination != nullptr && destination->m_ColorSurface != nullptr && m_ColorSurface != nullptr)
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, destination->m_ColorSurface);
}

// Cuts off the part left of and above the origin, then limits the size to the texture's. In a
// texture 256 wide, x = -10 with width 300 becomes x = 0 with width 290, and then 256.
void RenderTexture::ClipRectToSize(int& x, int& y, int& width, int& height) const
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Desc.width);
    height = std::min(height, m_Desc.height);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    // Creates the texture if needed, so a grab can be the first use of it.
    if (!CreateInternal(false))
        return;
    // A multisampled texture takes the pixels into its resolved copy, the one shaders read. If
    // that copy does not exist, the grab is skipped.
    RenderSurfaceBase* surface = m_Desc.antiAliasing > 1 ? m_ResolvedColorSurface : m_ColorSurface;
    if (surface == nullptr)
        return;
    ClipRectToSize(x, y, width, height);
    GrabIntoSurface(surface, m_DepthSurface, x, y, width, height);
}

void RenderTexture::GrabIntoSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height)
{
    // A memoryless surface has no lasting storage for the pixels to land in. The refused grab is
    // not counted.
    if (IsMemorylessSurface(color))
    {
        ErrorString("Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture.");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(color, depth, x, y, width, height);
    ++s_GrabCount;
}

// Stores the orientation as the sign of the texel height, positive for upright. The sign is set
// from the magnitude, so repeated calls do not flip it back and forth. With the OpenGL texture
// origin the sign is left alone.
void RenderTexture::SetVerticalOrientation(bool upright)
{
    if (GetGraphicsCaps().glTextureOrigin)
        return;
    const float magnitude = m_TexelSizeY < 0 ? -m_TexelSizeY : m_TexelSizeY;
    m_TexelSizeY = upright ? magnitude : -magnitude;
}

// Neither back end here acts on surface hints; the device list has no slot
// for them, so they stop at the texture.
void RenderTexture::HintSurfacesUnused(bool flag) { (void)flag; }
void RenderTexture::HintSurfaceValues(uint32_t mask, int a, int b, bool c, float value)
{
    (void)mask, (void)a, (void)b, (void)c, (void)value;
}

// ---- stored form -------------------------------------------------------------

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    // The order and names of these calls are the stored layout, so moving or renaming one changes
    // what existing data reads as. The memoryless, vrUsage and shadowSamplingMode fields are not
    // stored.
    Texture::Transfer(transfer);
    transfer.Transfer(m_Desc.width, "m_Width");
    transfer.Transfer(m_Desc.height, "m_Height");
    transfer.Transfer(m_Desc.antiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_Desc.depthBufferFormat, "m_DepthFormat");
    transfer.Transfer(m_Desc.colorFormat, "m_ColorFormat");
    // Single bits cannot be transferred by reference, so each travels as a bool of its own. The
    // bools start from the current flags, which gives the right values when writing and a default
    // when a field is absent on reading.
    bool mipMap = (m_Desc.flags & kRTFlagMipMap) != 0;
    bool generateMips = (m_Desc.flags & kRTFlagAutoGenerateMips) != 0;
    bool srgb = (m_Desc.flags & kRTFlagSRGB) != 0;
    bool dynamicScale = (m_Desc.flags & kRTFlagDynamicallyScalable) != 0;
    bool bindMS = (m_Desc.flags & kRTFlagBindMS) != 0;
    transfer.Transfer(mipMap, "m_MipMap");
    transfer.Transfer(generateMips, "m_GenerateMips");
    transfer.Transfer(srgb, "m_SRGB");
    transfer.Transfer(dynamicScale, "m_UseDynamicScale");
    // Aligns the stream after the five one-byte values, ahead of the settings that follow.
    transfer.Transfer(bindMS, "m_BindMS", kAlignBytesFlag);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Desc.dimension, "m_Dimension");
    transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
    // Only reading folds the bools back into the flags, and bits that are not stored keep their
    // value. Ranges are not checked here; AwakeFromLoad does that afterwards.
    if constexpr (TransferFunction::IsReading())
    {
        RenderTextureSetFlag(m_Desc.flags, kRTFlagMipMap, mipMap);
        RenderTextureSetFlag(m_Desc.flags, kRTFlagAutoGenerateMips, generateMips);
        RenderTextureSetFlag(m_Desc.flags, kRTFlagSRGB, srgb);
        RenderTextureSetFlag(m_Desc.flags, kRTFlagDynamicallyScalable, dynamicScale);
        RenderTextureSetFlag(m_Desc.flags, kRTFlagBindMS, bindMS);
    }
}

ZERUZ_IMPLEMENT_TRANSFER(RenderTexture)

void RegisterRenderTextureClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The base class must be registered first, because TypeOf<Texture>() is used as the parent
    // below.
    RegisterTextureClass();
    // A device that lost its resources releases every render texture; they
    // are created again on first use.
    GfxReloadHooks hooks;
    hooks.reloadTextures = [] { Texture::ReloadAll(true, true, false); };
    hooks.recreateRenderTextures = [] { RenderTexture::ReleaseAll(); };
    SetGfxReloadHooks(hooks);
    GfxRenderTargetHooks targets;
    // Ties the surface registry to the device: it is created with the device's render target
    // globals and destroyed with them.
    targets.createGlobals = &CreateRenderSurfaceRegistry;
    targets.activateBackBuffer = [] { RenderTexture::SetActive(nullptr, 0, -1, 0, 0); };
    targets.destroyGlobals = &DestroyRenderSurfaceRegistry;
    SetGfxRenderTargetHooks(targets);
    RegisterObjectClass(&RenderTexture::s_TypeRecord, {"RenderTexture", "", 84, TypeOf<Texture>(), false, false},
                        &ProduceObjectOfClass<RenderTexture>, sizeof(RenderTexture), "Core");
}
