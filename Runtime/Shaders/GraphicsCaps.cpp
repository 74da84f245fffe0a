/*
 * Holds the shared graphics capabilities and answers what the device can do: whether the GPU meets
 * the minimum version, whether deferred rendering is possible, and which formats support which
 * usage. InitFormatUsages builds a usage mask per graphics format from the device's per-format
 * data. FindCompatibleFormat follows a chain of fallback formats until one supports the usage.
 * UpdateDeferredSupport sets the deferred flags and then runs the ready callbacks, so the
 * capabilities it reads must be filled in first.
 */
#include "Runtime/Shaders/GraphicsCaps.h"

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Strings/Format.h"

namespace
{
LazyStatic<GraphicsCaps> s_GraphicsCaps(kMemGfxDevice, "Rendering", "GraphicsCaps");
// Run at the end of each UpdateDeferredSupport call, so a callback can be invoked more than once.
CallbackArray s_CapsReady;

enum
{
    kRendererNone = 4,
    kRendererGLES2 = 8,
    kRendererGLES3 = 11,
    kRendererMetal = 16,
    kRendererGLCore = 17,
};

// Linear and sRGB graphics formats of each texture format (0 = none).
const uint8_t kTextureFormatGraphicsFormats[GraphicsCaps::kTextureFormatTableSize][2] = {
    {0, 0}, {54, 0}, {67, 0}, {7, 3}, {8, 4}, {88, 87}, {89, 0}, {69, 0}, {58, 56}, {21, 0},
    {97, 96}, {99, 98}, {101, 100}, {66, 0}, {59, 57}, {45, 0}, {46, 0}, {48, 0}, {49, 0}, {50, 0},
    {52, 0}, {141, 0}, {73, 0}, {51, 0}, {106, 0}, {109, 108}, {102, 0}, {104, 0}, {97, 96}, {101, 100},
    {111, 110}, {115, 114}, {113, 112}, {117, 116}, {118, 119}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {125, 0}, {126, 0}, {127, 0}, {128, 0}, {120, 119}, {122, 121}, {124, 123}, {130, 129}, {132, 131},
    {134, 133}, {136, 135}, {138, 137}, {140, 139}, {130, 129}, {132, 131}, {134, 133}, {136, 135}, {138, 137}, {140, 139},
    {118, 0}, {124, 0}, {6, 0}, {5, 0}, {118, 119}, {124, 123},
};

// First and second graphics formats of each render-texture format; only
// 0, 20, 26 and 27 have a second one of their own.
const uint8_t kRenderTextureFormatGraphicsFormats[GraphicsCaps::kRenderTextureFormatTableSize][2] = {
    {8, 4}, {144, 0}, {48, 0}, {145, 0}, {69, 0}, {67, 0}, {71, 0}, {142, 0}, {75, 0}, {143, 0},
    {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0}, {45, 0}, {5, 0}, {44, 0}, {42, 0}, {41, 0},
    {59, 57}, {146, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0}, {86, 85}, {84, 83}, {21, 0},
};

// The graphics format of render-texture format 1, which the deferred paths
// render their buffers in.
const int kDeferredBufferFormat = 144;
const uint32_t kDeferredShaderCapsBit = 1u << 7;
const uint64_t kDeferredMinimumMemoryMB = 450;
}  // namespace

GraphicsCaps& GetGraphicsCaps()
{
    return *s_GraphicsCaps;
}

CallbackArray& GetGraphicsCapsReadyCallbacks()
{
    return s_CapsReady;
}

std::string GraphicsCaps::GetUnsupportedGpuMessage(int renderer) const
{
    return GetUnsupportedGpuMessage(renderer, GetActiveColorSpace());
}

// An empty string means the GPU is accepted. The colour space is a parameter here, so the result
// depends only on the arguments and this object's fields.
std::string GraphicsCaps::GetUnsupportedGpuMessage(int renderer, int activeColorSpace) const
{
    const char* name = rendererString.c_str();
    // Checked before any version, so a GPU that fails both tests reports the linear rendering
    // problem. It applies to every renderer except kRendererNone.
    if (!hasSRGB && renderer != kRendererNone && activeColorSpace == 1)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", name).c_str();

    // Packs the version into one number for comparing: 3.1 becomes 31 and 2.0 becomes 20. This
    // orders versions correctly as long as the minor number has one digit.
    const int version = gles.glMajor * 10 + gles.glMinor;
    if (renderer == kRendererGLES2 || renderer == kRendererGLES3)
    {
        // The level sets the required version, not the renderer ID: 1 needs 2.0, 2 needs 3.0, and
        // 3 and 4 both need 3.1. Any other level is accepted unchecked.
        switch (gles.level)
        {
        case 3:
        case 4:
            if (version >= 31)
                return std::string();
            return Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                name, gles.glMajor, gles.glMinor).c_str();
        case 1:
            if (version >= 20)
                return std::string();
            return Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                name, gles.glMajor, gles.glMinor).c_str();
        case 2:
            // A version of 0 has no number worth showing, so it gets a message without one. It
            // must be tested before the general failure below, which would print 0.0.
            if (version == 0)
                return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", name).c_str();
            if (version >= 30)
                return std::string();
            return Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                name, gles.glMajor, gles.glMinor).c_str();
        default:
            return std::string();
        }
    }
    // Version 3.1 gives 31 and is refused, 3.2 gives 32 and passes. Renderers not named in this
    // function have no version requirement.
    if (renderer == kRendererGLCore && version < 32)
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", name,
            gles.glMajor, gles.glMinor).c_str();
    return std::string();
}

void GraphicsCaps::UpdateDeferredSupport(int renderer)
{
    UpdateDeferredSupport(renderer, GetPhysicalMemoryMBForMemoryManager());
}

// Takes the memory size as a parameter, so the decision can be made for a given amount instead of
// the machine's own.
void GraphicsCaps::UpdateDeferredSupport(int renderer, uint64_t physicalMemoryMB)
{
    // Cleared first, so that a repeated call cannot keep a flag from an earlier result.
    supportsLegacyDeferred = false;
    supportsDeferred = false;
    if ((shaderCapsFlags & kDeferredShaderCapsBit) != 0 && IsFormatSupported(kDeferredBufferFormat, kUsageRender))
    {
        // A size of 0 does not rule deferred out. Otherwise the limit is inclusive: 449 MB fails
        // and 450 MB passes.
        supportsLegacyDeferred = physicalMemoryMB == 0 || physicalMemoryMB >= kDeferredMinimumMemoryMB;
        // The newer path needs everything the legacy one needs plus 4 render targets at once. With
        // enough memory but maxMRTs of 3, only the legacy flag is set.
        supportsDeferred = supportsLegacyDeferred && maxMRTs >= 4;
    }
    // On Metal this can only take support away, and it leaves the legacy flag alone.
    if (renderer == kRendererMetal)
        supportsDeferred = supportsDeferred && hasMetalFeatureSet1;
    // Must stay last, so that callbacks see both flags in their final state. They also run when
    // deferred is not supported.
    s_CapsReady.Invoke();
}

// Rebuilds every mask from scratch. Both input arrays are indexed by the engine's format numbers,
// while the result is indexed by graphics format.
void GraphicsCaps::InitFormatUsages(uint32_t baseUsage, const uint8_t textureUsages[kTextureFormatTableSize],
    const uint8_t renderTextureFlags[kRenderTextureFormatTableSize])
{
    // Assigns instead of adding, which drops the result of an earlier call. The constant sets bits
    // 1, 4 and 8 for every format, whatever the device reported.
    for (uint32_t& mask : formatUsage)
        mask = baseUsage | 0x112u;
    for (int t = 0; t < kTextureFormatTableSize; ++t)
    {
        // Usages are added with OR because several texture formats can map to the same graphics
        // format, and a plain assignment would keep only the last. Formats without a counterpart
        // write to entry 0, which FindCompatibleFormatInChain never returns as a match.
        formatUsage[kTextureFormatGraphicsFormats[t][0]] |= textureUsages[t];
        if (kTextureFormatGraphicsFormats[t][1] != 0)
            formatUsage[kTextureFormatGraphicsFormats[t][1]] |= textureUsages[t];
    }
    for (int j = 0; j < kRenderTextureFormatTableSize; ++j)
    {
        // Only zero or not zero matters here: any set flag grants the render usage, and the value
        // itself is not stored.
        if (renderTextureFlags[j] == 0)
            continue;
        formatUsage[kRenderTextureFormatGraphicsFormats[j][0]] |= 1u << kUsageRender;
        // The test for 0 keeps formats without a second form from marking entry 0 as renderable.
        if (kRenderTextureFormatGraphicsFormats[j][1] != 0)
            formatUsage[kRenderTextureFormatGraphicsFormats[j][1]] |= 1u << kUsageRender;
    }
}

// Mode 1 also accepts a format that has a usable fallback, so true does not mean that the format
// itself works; FindCompatibleFormat tells which one to use. Any other mode asks about the exact
// format.
bool GraphicsCaps::IsFormatSupported(int format, uint32_t usage, int mode) const
{
    if (IsFormatSupported(format, usage))
        return true;
    return mode == 1 && FindCompatibleFormat(format, usage) != 0;
}

namespace
{
// Adapts the format description table to the plain int function pointer that the chain search
// takes.
int FallbackFromFormatTable(int format)
{
    return static_cast<int>(GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format)).fallbackFormat);
}
}  // namespace

int GraphicsCaps::FindCompatibleFormat(int format, uint32_t usage) const
{
    return FindCompatibleFormatInChain(*this, format, usage, &FallbackFromFormatTable);
}

// Returns the first format from the given one onward that supports the usage, or 0 if there is
// none. The fallback lookup is passed in, so the search can run on a chain other than the built-in
// table.
int FindCompatibleFormatInChain(const GraphicsCaps& caps, int format, uint32_t usage, int (*fallbackOf)(int format))
{
    const int kGraphicsFormatCount = GraphicsCaps::kGraphicsFormatCount;
    if (format <= 0 || format >= kGraphicsFormatCount)
        return 0;
    // At most one step per format: a chain that cycles without coming back
    // to its start would otherwise never end.
    int f = format;
    // In a chain 10, 20, 30, 20 the walk never meets its start again, so only this bound ends it.
    // A chain without repeats has fewer than kGraphicsFormatCount formats and is never cut short.
    for (int step = 0; step < kGraphicsFormatCount; ++step)
    {
        if (caps.IsFormatSupported(f, usage))
            return f;
        const int next = fallbackOf(f);
        // Ends the search when the chain returns to its start, points to itself or leaves the
        // valid range. The range test also keeps a bad value from reaching the next lookup.
        if (next == format || next == f || next <= 0 || next >= kGraphicsFormatCount)
            return 0;
        f = next;
    }
    return 0;
}
