#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Graphics/ColorGamut.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace
{
bool MetalNameContains(const std::string& name, const char* word)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

constexpr uint32_t kMetalBaseShaderCaps = 0x10CFEB;
constexpr int kMetalASTCTextureFormatFirst = 48;
constexpr int kMetalASTCTextureFormatLast = 59;
}

void InitMetalGraphicsCaps(GraphicsCaps& caps, MTLDevice& device)
{
    MetalCaps& metal = caps.metal;
    metal = MetalCaps();
    const bool family1v3 = device.supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily1_v3);
    const bool family2v1 = device.supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily2_v1);
    const bool family3v1 = device.supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v1);
    const bool family3v2 = device.supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v2);
    metal.familyGPU1v3 = family1v3;
    metal.familyGPU2v1 = family2v1;
    metal.familyGPU3v1 = family3v1;
    metal.familyGPU3v2 = family3v2;
    const MetalPlatformHooks& hooks = GetMetalPlatformHooks();
    const int os = hooks.osVersionNumber != nullptr ? hooks.osVersionNumber() : 0;
    metal.osVersion = os;

    const std::string& name = device.name();
    PrintConsole("Initializing Metal device caps: %s\n", name.c_str());

    caps.rendererString = name;
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.fixedVersionString = "Metal";
    caps.fullVersionString = "Metal";
    metal.vendorAMD = MetalNameContains(name, "amd");
    metal.vendorApple = MetalNameContains(name, "apple");
    metal.vendorIntel = MetalNameContains(name, "intel");
    metal.vendorNVIDIA = MetalNameContains(name, "nvidia");
    caps.vendorID = 0;
    caps.rendererID = 0;

    caps.shaderCapsFlags = kMetalBaseShaderCaps;
    if (family2v1)
        caps.shaderCapsFlags |= 0x10;
    if (family3v2)
        caps.shaderCapsFlags |= 0x30000;
    caps.hasComputeShaders = (caps.shaderCapsFlags & 0x4000) != 0;
    caps.hasZeroStrideVertexStreams = (caps.shaderCapsFlags & 0x1) != 0;
    caps.genericField[0] = 1;
    caps.videoMemoryMB = static_cast<float>(hooks.graphicsMemoryMB != nullptr ? hooks.graphicsMemoryMB() : 0);

    const int maxSize = family3v1 ? 16384 : family1v3 ? 8192 : 16384;
    caps.maxTextureSize = maxSize;
    caps.maxCubeMapSize = maxSize;
    caps.maxRenderTextureSize = maxSize;
    caps.maxTextureArraySlices = 2048;
    // Every Metal device samples and renders any size, with mip levels; the
    // record's default would refuse every non-power-of-two render texture.
    caps.npotSupport = 2;
    caps.npotSupportCopy = 2;
    // Blit encoders copy between any two textures, the copy shader
    // converts between formats.
    caps.copyTextureSupport = 31;
    caps.maxMRTs = family2v1 ? 8 : 4;
    caps.maxRandomWrites = 8;
    // The fixed count the record keeps before the anisotropy limit, as on GLES.
    caps.renderLoopCount = 1;
    caps.maxAnisoLevel = 16;
    caps.maxTextureUnits = 31;
    caps.maxConstantBufferSize = 65536;
    caps.hasAnisoFilter = true;

    const bool wideDefault = GetActiveColorGamut() == kColorGamutDisplayP3 && family3v2;
    caps.defaultColorFormat = wideDefault ? 84 : 8;
    caps.defaultBackBufferFormat = wideDefault ? 83 : 4;
    caps.defaultHDRFormat = 48;
    // The back end clears depth to 1 - d and turns its comparisons round:
    // device projections map near to 1.
    caps.usesReverseZ = true;
    // Clip depth runs 0 to w: device projections take the engine's GL-style
    // depth row over, whichever device ran before in this process.
    caps.usesOpenGLTextureCoords = false;
    // Its textures' rows start at the top: render textures that allow it are
    // drawn with a flipped projection.
    caps.glTextureOrigin = false;

    uint32_t sampleBits = 0;
    if (device.supportsTextureSampleCount(2))
        sampleBits |= 0x200;
    if (device.supportsTextureSampleCount(4))
        sampleBits |= 0x400;
    if (device.supportsTextureSampleCount(8))
        sampleBits |= 0x800;
    caps.hasMSAA = sampleBits != 0;

    metal.memorylessStorage = family3v2;
    metal.deferredStoreActions = family3v2;
    metal.depthResolve = family3v1;
    metal.indirectDraws = family3v1;
    caps.hasIndirectDrawArguments = family3v1;
    metal.noThirdGPUFamily = !family3v1 && !family3v2;
    metal.os10 = os > 99999;
    metal.os10WithFamily1v3 = os > 99999 && family1v3;
    metal.os9 = os > 89999;
    metal.olderThanOS81 = os < 80100;
    metal.os10b = os > 99999;
    metal.os10WithFamily3v2 = os > 99999 && family3v2;
    metal.family3v2Flags[0] = family3v2;
    metal.family3v2Flags[1] = family3v2;
    metal.wideColor = family3v2;
    caps.hasMetalFeatureSet1 = family1v3;
    metal.hasSetVertexBufferOffset = MTLProtocolDeclaresSelector("MTLRenderCommandEncoder", "setVertexBufferOffset:atIndex:");
    metal.hasTextureViewSlices = MTLProtocolDeclaresSelector("MTLTexture", "newTextureViewWithPixelFormat:textureType:levels:slices:");
    metal.hasFunctionLabel = MTLProtocolDeclaresSelector("MTLFunction", "setLabel:");
    metal.hasASTC = family2v1;

    if (const char* split = std::getenv("ZERUZ_METAL_SPLITTING_CB_COMMITS"))
    {
        metal.splitCommandBufferCommits = std::atoi(split) != 0;
        // Said only when the variable turns splitting on.
        if (metal.splitCommandBufferCommits)
            PrintConsole("Metal command buffer splitting enabled: %d\n", metal.splitCommandBufferCommits ? 1 : 0);
    }
    metal.intelDriverFlag = !(metal.vendorIntel && os <= 101303);

    // Fixed values of the device.
    metal.pairValues[0] = 2;
    metal.pairValues[1] = 2;
    caps.gpuSkinningCaps = 0x71;
    caps.hasGPUSkinning = (caps.gpuSkinningCaps & kGpuSkinningSupported) != 0;
    metal.fixedValue15 = 15;
    const int limits[14] = {10, 8, 8, 8, 10, 10, 8, 8, 10, 10, 15, 15, 7, 31};
    std::copy(limits, limits + 14, metal.stageLimits);
    metal.fixedFlags[0] = metal.fixedFlags[1] = metal.fixedFlags[2] = true;
    metal.fixedFlags[3] = false;
    caps.hasInstancing = true;
    // Its fences pass at once, so the pool takes every fence back at the
    // next sync.
    caps.hasGPUFences = true;
    caps.hasSRGB = true;
    caps.hasDepthTexture = true;
    caps.hasShadowMaps = true;
    caps.has3DTextures = true;
    // Uploads and copies take 2D arrays as well (up to the slice limit).
    caps.has3DAndArrayTextures = true;
    caps.hasMipStreaming = true;
    caps.hasCubeArrayTextures = false;
    caps.renderTextureSupport = 1;

    // Format support: the legacy tables, then per graphics format.
    uint8_t textureUsages[GraphicsCaps::kTextureFormatTableSize] = {};
    for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 30, 31, 32, 33, 34, 41, 42, 43, 44,
                  45, 46, 47, 62, 63})
        textureUsages[t] = 1;
    if (family2v1)
        for (int t = kMetalASTCTextureFormatFirst; t <= kMetalASTCTextureFormatLast; ++t)
            textureUsages[t] = 1;
    uint8_t renderTextureFlags[GraphicsCaps::kRenderTextureFormatTableSize] = {};
    for (int r : {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25, 28})
        renderTextureFlags[r] = 1;
    if (family3v2)
        renderTextureFlags[26] = renderTextureFlags[27] = 1;
    caps.InitFormatUsages(sampleBits | 0x110, textureUsages, renderTextureFlags);

    for (int f : {32, 41, 42, 44})
        caps.formatUsage[f] &= ~0x10u;
    caps.formatUsage[52] &= ~0x1E10u;
    for (int f : {92, 93, 94})
        caps.formatUsage[f] |= 0x9u;
    for (int f : {0, 142, 143, 144, 145})
        caps.formatUsage[f] |= sampleBits | 0x119u;
    for (int f = 0; f < GraphicsCaps::kGraphicsFormatCount; ++f)
    {
        const FormatDesc& desc = GetGraphicsFormatDesc(static_cast<GraphicsFormat>(f));
        if ((caps.formatUsage[f] & 0x8u) != 0 && (desc.flags & FormatFlagUsage7WhenRenderable) != 0)
            caps.formatUsage[f] |= 0x80u;
    }
}
