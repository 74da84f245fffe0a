// The process-wide capability record: what the current device can do.  The
// back ends fill it before their device is built; the device base and the
// shader code read it.
#pragma once
#include <cstdint>
#include <string>

#include "Runtime/Utilities/CallbackArray.h"

enum GraphicsFormatUsage : uint32_t
{
    kUsageSample = 0,
    kUsageLinear = 1,
    kUsageRender = 3,
    kUsageBlend = 4,
    kUsageSetPixels = 7,
    kUsageLoadStore = 8,
    kUsageMSAA2x = 9,
    kUsageMSAA4x = 10,
    kUsageMSAA8x = 11,
    kUsageMSAA16x = 12,
};

// The OpenGL ES part of the record, filled by the GLES capability routine.
struct GlesCaps
{
    int level = 0;
    bool forceClamped = false;
    int maxVertexAttribs = 0;
    int maxSamples = 1;
    int hasVertexTextures = 0;
    int maxUniformBufferBindings = 0;
    int maxTransformFeedbackBuffers = 0;
    int maxShaderStorageBufferBindings = 0;
    int maxAtomicCounterBufferBindings = 0;
    int maxUniformBlockSize = 0;
    int maxUniformComponents = 0;
    int64_t maxUniformArrayHint = 0;
    int maxInstancingBatchSize = -1;
    int runtimeInstancingArraySize = 2;
    int glesMajorVersion = 0;
    int programTypes[10] = {};
    int programTypeCount = 0;
    int bufferUploadTarget = 1;

    bool isVideoCore = false, isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false,
         isNVIDIA = false, isAMD = false, isVega = false, isVivante = false, isES2OnlyGPU = false,
         useFramebufferInvalidate = false, framebufferInvalidateDisabled = false;

    bool hasSRGBDecode = false, hasTextureView = false, hasES3Compatibility = false, hasES31Compatibility = false,
         hasUniformBuffers = false, hasDebugLabel = false, hasBlitFramebuffer = false, hasReadDrawFramebuffers = false;
    int drawFramebufferTarget = 0;
    bool hasBlitScaled = false, hasInvalidateFramebuffer = false, hasMRT = false, desktopCompatWorkaround = false,
         hasDepth24 = false, hasTextureSwizzle = false, hasTextureStorage = false, hasTextureBuffer = false,
         isESLevelB = false, hasTextureRG = false, hasTextureBaseLevel = false, hasDirectStateAccess = false,
         hasSeamlessCubemap = false, hasTextureStorageES2 = false, hasSamplerObjects = false, hasMapBuffer = false,
         hasMapBufferRange = false, hasCopyBuffer = false, hasVertexArrayObject = false, hasIndirectDraw = false,
         hasDrawBaseVertex = false, hasPackedDepthStencil = false, hasFenceSync = false, hasProgramPointSize = false,
         hasMultiview = false, hasClipDistance = false, hasDepthClamp = false, isES31OrAboveB = false,
         hasMultisampleTextures = false, hasHighPrecisionFragment = false, hasShaderTextureLod = false,
         isVivanteCopy = false, hasMipMaxLevelCopy = false, isAdrenoES2Only = false, bindBuffersToOwnTarget = false,
         hasPolygonMode = false, hasES2Compatibility = false, hasDisjointTimerQuery = false, es2CompatNotIntel = false,
         hasInternalFormatQuery = false, hasDepthNonlinear = false, hasCoverageSample = false,
         hasFboRenderMipmap = false;
    // Chooses one GLSL source rewrite.
    bool es2NotVivanteOrTegra = false;

    int glMajor = 0;
    int glMinor = 0;
};

// The Metal part of the record, filled by the Metal capability routine.
struct MetalCaps
{
    bool familyGPU1v3 = false, familyGPU2v1 = false, familyGPU3v1 = false, familyGPU3v2 = false;
    bool vendorAMD = false, vendorApple = false, vendorIntel = false, vendorNVIDIA = false;
    bool memorylessStorage = false, deferredStoreActions = false;
    bool depthResolve = false, indirectDraws = false;
    bool noThirdGPUFamily = false;
    bool os10 = false, os10WithFamily1v3 = false, os9 = false, olderThanOS81 = false;
    bool os10b = false, os10WithFamily3v2 = false;
    bool family3v2Flags[2] = {};
    bool wideColor = false;
    bool hasSetVertexBufferOffset = false, hasTextureViewSlices = false, hasFunctionLabel = false;
    bool hasASTC = false;
    bool splitCommandBufferCommits = false;
    bool intelDriverFlag = true;
    int osVersion = 0;
    // Fixed per-stage limits and counts of the device.
    int pairValues[2] = {};
    int fixedValue15 = 0;
    int stageLimits[14] = {};
    bool fixedFlags[4] = {};
};

enum GpuSkinningCapsBits : uint32_t
{
    kGpuSkinningSupported = 1u << 0,
    kGpuSkinningWantsMeshSkinChannels = 1u << 2,
    kGpuSkinningCompute = 1u << 4,
    kGpuSkinningBlendShapes = 1u << 6,
};
enum GpuComputeCapsBits : uint32_t
{
    kGpuComputeWritesVertexBuffers = 1u << 1,
};

struct GraphicsCaps
{
    static constexpr int kGraphicsFormatCount = 147;
    static constexpr int kVertexFormatCount = 13;

    std::string rendererString;
    std::string vendorString;
    std::string driverVersionString;
    std::string fixedVersionString;
    std::string driverLibraryString;
    std::string versionString;
    std::string fullVersionString;
    uint32_t vendorID = 0;
    uint32_t rendererID = 0;

    bool usesOpenGLTextureCoords = false;  // clip-space depth runs from -1 to 1
    bool usesReverseZ = false;
    // The texture-origin flag: a texture's rows are kept in the order GL
    // draws them, bottom first, so drawing into a render texture needs no
    // flipped projection.
    bool glTextureOrigin = false;
    bool hasZeroStrideVertexStreams = false;  // shader caps bit 0x1
    bool hasNativeRenderPass = false;
    // The recording client takes the real device's default vertex-stream
    // buffers as its own.
    bool shareDefaultVertexBuffers = false;
    uint32_t shaderCapsFlags = 0;
    bool isRecentDeviceGeneration = false;
    float videoMemoryMB = 0;
    bool renderLoopFlag = false;  // fixed values the render loops read
    int renderLoopCount = 0;

    int maxAnisoLevel = 1;
    int maxTextureUnits = 8;
    int maxConstantBufferSize = 0;
    int maxTextureSize = 4096;
    int maxCubeMapSize = 4096;
    int maxRenderTextureSize = 4096;
    int maxTextureArraySlices = 1;
    // Whether arrays of cube maps can be sampled.
    bool hasCubeArrayTextures = false;
    // Whether textures can load only some of their top mip levels and grow
    // later (the texture streaming manager works only then).
    bool hasMipStreaming = false;
    int maxMRTs = 8;
    int maxRandomWrites = 0;
    // The hardware tier shaders are chosen for (0 to 2); variants built for
    // another tier are dropped, those for tier 3 run on every tier.
    int activeGraphicsTier = 1;
    // The shader requirement bits the device meets; a variant needing any
    // other bit is dropped.
    uint32_t shaderRequirementsMask = 0;

    bool hasAnisoFilter = false, isDesktopLevelA = false, hasMipMaxLevel = false, hasStereo = false, hasMSAA = false,
         hasMultisampledRenderToTexture = false, hasLayeredRendering = false, hasMultiviewMSAA = false,
         hasSeparateMRTBlend = false, hasBlendMinMax = false, hasAdvancedBlend = false,
         hasAdvancedBlendCoherent = false, has32BitIndices = true, hasTimerQuery = false, isES31OrAboveA = false,
         hasMirrorOnce = false, isESLevelA = false, has3DTextures = false, isAboveES2A = false;
    int npotSupport = 0;
    bool hasSRGB = false, has3DAndArrayTextures = false, hasShadowSamplers = false, hasShadowSamplers2 = false,
         hasShadowSamplers3 = false, hasLayerFromAnyShader = false, hasDepthTexture = false, hasShadowMaps = false,
         isAdrenoPowerVRVivanteOrMali = false, isAdrenoOrPowerVR = false, isDesktopLevelB = false;
    int singlePassStereoMethod = 0;
    int hasSparseTextures = 0;
    int copyTextureSupport = 0;
    bool isES2Level = false;
    int npotSupportCopy = 0;
    // Set by a device that cannot update mip 0 of an existing texture in
    // place: external pixels then replace the whole texture.
    bool noExternalPixelsSubImageUpdate = false;
    // Whether meshes may be skinned or blended by compute work on the device.
    bool hasGPUSkinning = false, hasGPUBlendShapes = false;
    // What the device's skinning operations can do (GpuSkinningCapsBits) and
    // what its compute work may write (GpuComputeCapsBits).
    uint32_t gpuSkinningCaps = 0;
    uint32_t gpuComputeCaps = 0;
    // Whether quads are drawn as they are, and whether transient geometry
    // may be appended behind earlier draws on a GLES device.
    bool hasNativeQuads = false, hasTransientBufferAppend = false;
    // Instanced draws; compute programs and draws whose arguments come from
    // a device buffer (indirect draws need both).
    bool hasInstancing = true, hasComputeShaders = false, hasIndirectDrawArguments = false;
    // Whether the device fences GPU work between queues; graphics start-up
    // makes the GPU fence pool only then.
    bool hasGPUFences = false;
    // Clears of part of a target: refused by the device (drawn instead), or
    // always drawn with the clear shader.
    bool noScissoredClear = false, needsShaderClear = false;
    // Set by a device whose pixel read-back returns the top row first: the
    // rows read into a texture are then turned over.
    bool readbackRowsTopFirst = false;

    // Bit n-1 set: n components allowed, per vertex format.
    uint32_t vertexFormatComponents[kVertexFormatCount] = {};
    int vertexFormatComponentsCount = 0;

    int renderTextureSupport = 0;  // grab passes and image effects need it above 0
    bool hasMetalFeatureSet1 = false;
    bool supportsLegacyDeferred = false;  // rendering path 2
    bool supportsDeferred = false;        // rendering path 3
    // Both deferred paths copy their G-buffer depth into the camera depth
    // texture on every device, so a deferred camera needs no depth pass.
    bool deferredProvidesDepth = true;

    int defaultColorFormat = 0;  // graphics format of the default render texture
    int defaultBackBufferFormat = 0;
    int defaultHDRFormat = 0;
    int attenuationTextureFormat = 0;  // texture format of the light attenuation texture
    int genericField[8] = {};          // fields set through SetGraphicsCapsValue

    // Usage bits per graphics format: bit n set when usage n is supported.
    uint32_t formatUsage[kGraphicsFormatCount] = {};

    GlesCaps gles;
    MetalCaps metal;

    static constexpr int kTextureFormatTableSize = 66;
    static constexpr int kRenderTextureFormatTableSize = 29;

    // Empty when the device can run the project, else the message to show.
    // The first form reads the project's colour space.
    std::string GetUnsupportedGpuMessage(int renderer) const;
    std::string GetUnsupportedGpuMessage(int renderer, int activeColorSpace) const;
    // Computes the two deferred-path flags and fires the capabilities-ready
    // callbacks.  The first form reads the machine's physical memory.
    void UpdateDeferredSupport(int renderer);
    void UpdateDeferredSupport(int renderer, uint64_t physicalMemoryMB);
    // Fills the usage table from per-texture-format usage bytes and
    // per-render-texture-format support flags.
    void InitFormatUsages(uint32_t baseUsage, const uint8_t textureUsages[kTextureFormatTableSize],
        const uint8_t renderTextureFlags[kRenderTextureFormatTableSize]);

    // The format's own bit.
    bool IsFormatSupported(int format, uint32_t usage) const
    {
        return format >= 0 && format < kGraphicsFormatCount && usage < 32 && (formatUsage[format] & (1u << usage)) != 0;
    }
    // Mode 1 also accepts a format whose fallback chain reaches one with the
    // usage; every other mode asks for the format itself.
    bool IsFormatSupported(int format, uint32_t usage, int mode) const;
    // The first format of the fallback chain, the format itself included,
    // that has the usage; 0 when none.
    int FindCompatibleFormat(int format, uint32_t usage) const;
    void SetFormatSupported(int format, uint32_t usage, bool supported)
    {
        if (format < 0 || format >= kGraphicsFormatCount || usage >= 32)
            return;
        if (supported)
            formatUsage[format] |= 1u << usage;
        else
            formatUsage[format] &= ~(1u << usage);
    }
};

// The process-wide record, created on first use.
GraphicsCaps& GetGraphicsCaps();
// The walk behind FindCompatibleFormat with the fallback of each format
// given; the format table's own chains are fixed.
int FindCompatibleFormatInChain(const GraphicsCaps& caps, int format, uint32_t usage, int (*fallbackOf)(int format));
// Fired by UpdateDeferredSupport once the capabilities are final.
CallbackArray& GetGraphicsCapsReadyCallbacks();
