// The Metal stand-in: a recording, validating device behind a C++ facade
// that keeps the framework's object and selector names.
//
// Objects are reference counted: `new...` methods and `MTLCreate...`
// functions hand out +1 references, every other getter hands out borrowed or
// autoreleased ones.  Each thread has its own stack of autorelease pools
// (`MTLAutoreleasePool`).  Committed command buffers run in queue order on the
// device's GPU-order thread, which carries out clears, store and resolve
// actions, blits and presents on real texture memory; their completed
// handlers run once each on the device's completion thread.  Misuse is logged
// and kept as a validation report on the device.  Draws and dispatches of
// functions that carry a GLSL ES twin (the shader packer's output) are
// carried out on the device's own GLES context on the GPU-order thread, and
// the rendered pixels read back into texture memory at the end of the pass;
// functions without a twin draw nothing.
//
// Threads: a command buffer and its encoders are encoded by one thread at a
// time; commit, the waits, status and the trace may be used from any
// thread.  Devices, queues and resource creation are thread-safe; a
// texture's CPU uploads and reads are serialised against the GPU-order
// thread.  A layer is driven by one thread; its presented frame may be read
// from any thread.  Labels belong to the thread that owns the object.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Fixed at 64 bits, so sizes, offsets and the enums based on it have one width on 32-bit and
// 64-bit hosts. Being unsigned, a subtraction that goes below zero wraps to a huge value; compare
// before subtracting in range checks.
typedef uint64_t NSUInteger;
typedef int64_t NSInteger;
typedef double CFTimeInterval;

// A start and a count, not a start and an end: {2, 3} covers 2, 3 and 4. The encoders use it for
// slot ranges and texture views use it for levels and slices.
struct NSRange
{
    NSUInteger location;
    NSUInteger length;
};
inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return NSRange{location, length}; }

struct MTLOrigin
{
    NSUInteger x, y, z;
};
// Counts texels in regions and copies, but threadgroups or threads in compute dispatches. A
// dimension that is not used has to be 1, since a 0 makes the product, and so the whole extent,
// empty.
struct MTLSize
{
    NSUInteger width, height, depth;
};
struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};
inline MTLOrigin MTLOriginMake(NSUInteger x, NSUInteger y, NSUInteger z) { return MTLOrigin{x, y, z}; }
inline MTLSize MTLSizeMake(NSUInteger w, NSUInteger h, NSUInteger d) { return MTLSize{w, h, d}; }
// Fills the third dimension with origin 0 and depth 1, so a 2D region still has a volume: 64 by 32
// gives 64 * 32 * 1 = 2048 texels.
inline MTLRegion MTLRegionMake2D(NSUInteger x, NSUInteger y, NSUInteger w, NSUInteger h) { return MTLRegion{{x, y, 0}, {w, h, 1}}; }
inline MTLRegion MTLRegionMake3D(NSUInteger x, NSUInteger y, NSUInteger z, NSUInteger w, NSUInteger h, NSUInteger d)
{
    return MTLRegion{{x, y, z}, {w, h, d}};
}

// Held in doubles, so a viewport may start and end between pixels, unlike the scissor rectangle,
// which counts whole pixels. znear and zfar give the depth range that normalised depth is mapped
// to.
struct MTLViewport
{
    double originX, originY, width, height, znear, zfar;
};
struct MTLScissorRect
{
    NSUInteger x, y, width, height;
};
struct MTLClearColor
{
    double red, green, blue, alpha;
};
inline MTLClearColor MTLClearColorMake(double r, double g, double b, double a) { return MTLClearColor{r, g, b, a}; }
// What a buffer takes up inside a heap. To pack several, round the running offset up to align
// before adding size: with align 256 an offset of 300 moves to 512.
struct MTLSizeAndAlign
{
    NSUInteger size;
    NSUInteger align;
};

// ---------------------------------------------------------------------------
// Enumerations

enum MTLFeatureSet : NSUInteger
{
    // These values double as bit positions in MTLStandInDeviceConfig::featureSets. The eight
    // listed here run from 0 to 7, which is why that mask's default of 0xFF covers them all; a new
    // value needs its own bit there.
    MTLFeatureSet_iOS_GPUFamily1_v1 = 0,
    MTLFeatureSet_iOS_GPUFamily2_v1 = 1,
    MTLFeatureSet_iOS_GPUFamily1_v2 = 2,
    MTLFeatureSet_iOS_GPUFamily2_v2 = 3,
    MTLFeatureSet_iOS_GPUFamily3_v1 = 4,
    MTLFeatureSet_iOS_GPUFamily1_v3 = 5,
    MTLFeatureSet_iOS_GPUFamily2_v3 = 6,
    MTLFeatureSet_iOS_GPUFamily3_v2 = 7,
};

enum MTLPixelFormat : NSUInteger
{
    // Zero stands for no format, so value-initialised format arrays, such as colorFormats in the
    // render pipeline state, start out as having no attachments.
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    // An sRGB format mostly sits one above its linear partner, as here with 10 and 11, but this is
    // no general rule: the ASTC formats break it. Convert between the two by a table or a switch,
    // not by adding one.
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatRG8Unorm = 30,
    MTLPixelFormatRG8Unorm_sRGB = 31,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatR32Uint = 53,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Unorm = 60,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRGB9E5Float = 93,
    MTLPixelFormatRG32Uint = 103,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Unorm = 110,
    MTLPixelFormatRGBA16Uint = 113,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Uint = 123,
    MTLPixelFormatRGBA32Float = 125,
    MTLPixelFormatPVRTC_RGB_2BPP = 160,
    MTLPixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    MTLPixelFormatPVRTC_RGB_4BPP = 162,
    MTLPixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    MTLPixelFormatPVRTC_RGBA_2BPP = 164,
    MTLPixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    MTLPixelFormatPVRTC_RGBA_4BPP = 166,
    MTLPixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    MTLPixelFormatEAC_R11Unorm = 170,
    MTLPixelFormatEAC_R11Snorm = 172,
    MTLPixelFormatEAC_RG11Unorm = 174,
    MTLPixelFormatEAC_RG11Snorm = 176,
    MTLPixelFormatEAC_RGBA8 = 178,
    MTLPixelFormatEAC_RGBA8_sRGB = 179,
    MTLPixelFormatETC2_RGB8 = 180,
    MTLPixelFormatETC2_RGB8_sRGB = 181,
    MTLPixelFormatETC2_RGB8A1 = 182,
    MTLPixelFormatETC2_RGB8A1_sRGB = 183,
    // In the ASTC group the sRGB entries come first and the linear ones lie 18 higher: 4x4 is 186
    // and 204, 12x12 is 200 and 218. The gaps inside each run belong to block sizes that are not
    // listed.
    MTLPixelFormatASTC_4x4_sRGB = 186,
    MTLPixelFormatASTC_5x5_sRGB = 188,
    MTLPixelFormatASTC_6x6_sRGB = 190,
    MTLPixelFormatASTC_8x8_sRGB = 194,
    MTLPixelFormatASTC_10x10_sRGB = 198,
    MTLPixelFormatASTC_12x12_sRGB = 200,
    MTLPixelFormatASTC_4x4_LDR = 204,
    MTLPixelFormatASTC_5x5_LDR = 206,
    MTLPixelFormatASTC_6x6_LDR = 208,
    MTLPixelFormatASTC_8x8_LDR = 212,
    MTLPixelFormatASTC_10x10_LDR = 216,
    MTLPixelFormatASTC_12x12_LDR = 218,
    MTLPixelFormatGBGR422 = 240,
    // The combined format holds depth and stencil in one texture, so a pass using it can name the
    // same texture for both attachments. The two formats above it carry just one of these planes.
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
    MTLPixelFormatDepth32Float_Stencil8 = 260,
    MTLPixelFormatBGRA10_XR = 552,
    MTLPixelFormatBGRA10_XR_sRGB = 553,
    MTLPixelFormatBGR10_XR = 554,
    MTLPixelFormatBGR10_XR_sRGB = 555,
};

enum MTLTextureType : NSUInteger
{
    // The type decides how slices are counted. A cube has six, one for each face, and a cube array
    // of length 4 has 4 * 6 = 24; MTLTexture::sliceCount gives that figure, while arrayLength
    // stays 4.
    MTLTextureType1D = 0,
    MTLTextureType1DArray = 1,
    MTLTextureType2D = 2,
    MTLTextureType2DArray = 3,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureTypeCubeArray = 6,
    MTLTextureType3D = 7,
};

enum MTLTextureUsage : NSUInteger
{
    // The other values are bits to be combined, such as read plus render target = 1 | 4 = 5.
    // Unknown is zero and cannot be tested with a mask, so compare for equality. Combining two
    // values gives a plain integer that must be cast back to the enum.
    MTLTextureUsageUnknown = 0,
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
    MTLTextureUsagePixelFormatView = 0x10,
};

enum MTLStorageMode : NSUInteger
{
    // The numbers are also the storage field of MTLResourceOptions once shifted left by four, so
    // the two enums have to change together.
    MTLStorageModeShared = 0,
    MTLStorageModeManaged = 1,
    MTLStorageModePrivate = 2,
    MTLStorageModeMemoryless = 3,
};

enum MTLCPUCacheMode : NSUInteger
{
    MTLCPUCacheModeDefaultCache = 0,
    MTLCPUCacheModeWriteCombined = 1,
};

enum MTLResourceOptions : NSUInteger
{
    // Two fields packed in one value: the CPU cache mode in the low four bits and the storage mode
    // above them. The zero entries of both fields are the defaults, so an options value of 0 means
    // shared storage with the default cache mode.
    MTLResourceCPUCacheModeDefaultCache = 0,
    MTLResourceCPUCacheModeWriteCombined = 1,
    MTLResourceStorageModeShared = 0 << 4,
    MTLResourceStorageModeManaged = 1 << 4,
    MTLResourceStorageModePrivate = 2 << 4,
    MTLResourceStorageModeMemoryless = 3 << 4,
    MTLResourceOptionCPUCacheModeDefault = 0,
};
// Shifts the storage mode down to its MTLStorageMode value. Private with write-combined is 0x20 |
// 1 = 0x21, and 0x21 >> 4 = 2, which is MTLStorageModePrivate; the cache bit drops out.
constexpr NSUInteger kMTLResourceStorageModeShift = 4;

enum MTLPurgeableState : NSUInteger
{
    // KeepCurrent is a question and not a state: passing it to setPurgeableState asks for the
    // present state without changing it. That is why the stored states begin at NonVolatile.
    MTLPurgeableStateKeepCurrent = 1,
    MTLPurgeableStateNonVolatile = 2,
    MTLPurgeableStateVolatile = 3,
    MTLPurgeableStateEmpty = 4,
};

enum MTLLoadAction : NSUInteger
{
    // DontCare leaves the attachment's contents undefined at the start of the pass, so it suits
    // passes that cover each pixel. Use Load to draw on top of earlier contents.
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

enum MTLStoreAction : NSUInteger
{
    // The two resolve actions need a resolve texture on the attachment. Unknown puts the choice
    // off: it must be settled through one of the encoder's store-action setters before the encoder
    // ends.
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
    MTLStoreActionStoreAndMultisampleResolve = 3,
    MTLStoreActionUnknown = 4,
};

enum MTLCommandBufferStatus : NSUInteger
{
    // The values rise with progress and the last two are both final, so a test for "finished" must
    // accept Error as well as Completed. Waiting for Completed alone would miss a buffer that
    // failed.
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

enum MTLPrimitiveType : NSUInteger
{
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};

enum MTLIndexType : NSUInteger
{
    // The type sets the byte size of an index, 2 or 4, and with it the space a draw reads: six
    // indices take 12 bytes as UInt16 and 24 as UInt32.
    MTLIndexTypeUInt16 = 0,
    MTLIndexTypeUInt32 = 1,
};

enum MTLCullMode : NSUInteger
{
    MTLCullModeNone = 0,
    MTLCullModeFront = 1,
    MTLCullModeBack = 2,
};
enum MTLWinding : NSUInteger
{
    MTLWindingClockwise = 0,
    MTLWindingCounterClockwise = 1,
};
enum MTLTriangleFillMode : NSUInteger
{
    MTLTriangleFillModeFill = 0,
    MTLTriangleFillModeLines = 1,
};
enum MTLDepthClipMode : NSUInteger
{
    MTLDepthClipModeClip = 0,
    MTLDepthClipModeClamp = 1,
};

enum MTLCompareFunction : NSUInteger
{
    // The new value is on the left: Less passes when the incoming depth is below the stored one.
    // The numbers combine as bits, 1 for less, 2 for equal and 4 for greater, so LessEqual is 3
    // and Always is 7.
    MTLCompareFunctionNever = 0,
    MTLCompareFunctionLess = 1,
    MTLCompareFunctionEqual = 2,
    MTLCompareFunctionLessEqual = 3,
    MTLCompareFunctionGreater = 4,
    MTLCompareFunctionNotEqual = 5,
    MTLCompareFunctionGreaterEqual = 6,
    MTLCompareFunctionAlways = 7,
};
enum MTLStencilOperation : NSUInteger
{
    // The clamp and wrap forms differ at the ends of the range: in an 8-bit stencil, incrementing
    // 255 stays at 255 with clamp and goes to 0 with wrap. Decrementing 0 gives 0 and 255.
    MTLStencilOperationKeep = 0,
    MTLStencilOperationZero = 1,
    MTLStencilOperationReplace = 2,
    MTLStencilOperationIncrementClamp = 3,
    MTLStencilOperationDecrementClamp = 4,
    MTLStencilOperationInvert = 5,
    MTLStencilOperationIncrementWrap = 6,
    MTLStencilOperationDecrementWrap = 7,
};

enum MTLBlendFactor : NSUInteger
{
    MTLBlendFactorZero = 0,
    MTLBlendFactorOne = 1,
    MTLBlendFactorSourceColor = 2,
    MTLBlendFactorOneMinusSourceColor = 3,
    MTLBlendFactorSourceAlpha = 4,
    MTLBlendFactorOneMinusSourceAlpha = 5,
    MTLBlendFactorDestinationColor = 6,
    MTLBlendFactorOneMinusDestinationColor = 7,
    MTLBlendFactorDestinationAlpha = 8,
    MTLBlendFactorOneMinusDestinationAlpha = 9,
    MTLBlendFactorSourceAlphaSaturated = 10,
};
enum MTLBlendOperation : NSUInteger
{
    // Subtract is source minus destination and ReverseSubtract is destination minus source, each
    // after the factors are applied. Min and Max compare the plain colours and ignore the blend
    // factors.
    MTLBlendOperationAdd = 0,
    MTLBlendOperationSubtract = 1,
    MTLBlendOperationReverseSubtract = 2,
    MTLBlendOperationMin = 3,
    MTLBlendOperationMax = 4,
};
enum MTLColorWriteMask : NSUInteger
{
    // Just the two ends are named. The attachment's writeMask is a plain integer, so a mask for
    // some of the four channels can be stored there without a named value.
    MTLColorWriteMaskNone = 0,
    MTLColorWriteMaskAll = 0xF,
};

enum MTLSamplerMinMagFilter : NSUInteger
{
    MTLSamplerMinMagFilterNearest = 0,
    MTLSamplerMinMagFilterLinear = 1,
};
enum MTLSamplerMipFilter : NSUInteger
{
    // NotMipmapped samples the base level alone, even when the texture has more levels. Nearest
    // picks one level and Linear blends between two.
    MTLSamplerMipFilterNotMipmapped = 0,
    MTLSamplerMipFilterNearest = 1,
    MTLSamplerMipFilterLinear = 2,
};
enum MTLSamplerAddressMode : NSUInteger
{
    MTLSamplerAddressModeClampToEdge = 0,
    MTLSamplerAddressModeMirrorClampToEdge = 1,
    MTLSamplerAddressModeRepeat = 2,
    MTLSamplerAddressModeMirrorRepeat = 3,
};

enum MTLFunctionType : NSUInteger
{
    // Numbering starts at 1, so a zeroed function type matches none of the stages.
    MTLFunctionTypeVertex = 1,
    MTLFunctionTypeFragment = 2,
    MTLFunctionTypeKernel = 3,
};
enum MTLPatchType : NSUInteger
{
    MTLPatchTypeNone = 0,
    MTLPatchTypeTriangle = 1,
    MTLPatchTypeQuad = 2,
};

enum MTLVertexFormat : NSUInteger
{
    // The numbers are not contiguous: they jump from 39 to 45, and the single-component 8-bit and
    // 16-bit formats come last, after the vectors. A table indexed by this value needs entries for
    // the gap, or a lookup that handles it.
    MTLVertexFormatInvalid = 0,
    MTLVertexFormatUChar2 = 1,
    MTLVertexFormatUChar3 = 2,
    MTLVertexFormatUChar4 = 3,
    MTLVertexFormatChar2 = 4,
    MTLVertexFormatChar3 = 5,
    MTLVertexFormatChar4 = 6,
    MTLVertexFormatUChar2Normalized = 7,
    MTLVertexFormatUChar3Normalized = 8,
    MTLVertexFormatUChar4Normalized = 9,
    MTLVertexFormatChar2Normalized = 10,
    MTLVertexFormatChar3Normalized = 11,
    MTLVertexFormatChar4Normalized = 12,
    MTLVertexFormatUShort2 = 13,
    MTLVertexFormatUShort3 = 14,
    MTLVertexFormatUShort4 = 15,
    MTLVertexFormatShort2 = 16,
    MTLVertexFormatShort3 = 17,
    MTLVertexFormatShort4 = 18,
    MTLVertexFormatUShort2Normalized = 19,
    MTLVertexFormatUShort3Normalized = 20,
    MTLVertexFormatUShort4Normalized = 21,
    MTLVertexFormatShort2Normalized = 22,
    MTLVertexFormatShort3Normalized = 23,
    MTLVertexFormatShort4Normalized = 24,
    MTLVertexFormatHalf2 = 25,
    MTLVertexFormatHalf3 = 26,
    MTLVertexFormatHalf4 = 27,
    MTLVertexFormatFloat = 28,
    MTLVertexFormatFloat2 = 29,
    MTLVertexFormatFloat3 = 30,
    MTLVertexFormatFloat4 = 31,
    MTLVertexFormatInt = 32,
    MTLVertexFormatInt2 = 33,
    MTLVertexFormatInt3 = 34,
    MTLVertexFormatInt4 = 35,
    MTLVertexFormatUInt = 36,
    MTLVertexFormatUInt2 = 37,
    MTLVertexFormatUInt3 = 38,
    MTLVertexFormatUInt4 = 39,
    MTLVertexFormatUChar = 45,
    MTLVertexFormatChar = 46,
    MTLVertexFormatUCharNormalized = 47,
    MTLVertexFormatCharNormalized = 48,
    MTLVertexFormatUShort = 49,
    MTLVertexFormatShort = 50,
    MTLVertexFormatUShortNormalized = 51,
    MTLVertexFormatShortNormalized = 52,
    MTLVertexFormatHalf = 53,
};
enum MTLVertexStepFunction : NSUInteger
{
    // Says when the fetch moves to the next element of a buffer: Constant stays on one element,
    // PerVertex and PerInstance move with the vertex or the instance. The layout's stepRate slows
    // the instance case down.
    MTLVertexStepFunctionConstant = 0,
    MTLVertexStepFunctionPerVertex = 1,
    MTLVertexStepFunctionPerInstance = 2,
    MTLVertexStepFunctionPerPatch = 3,
    MTLVertexStepFunctionPerPatchControlPoint = 4,
};
enum MTLStepFunction : NSUInteger
{
    // The first five values agree with MTLVertexStepFunction; the rest walk a compute grid by
    // thread position. The two remain distinct types, so passing one for the other needs a cast.
    MTLStepFunctionConstant = 0,
    MTLStepFunctionPerVertex = 1,
    MTLStepFunctionPerInstance = 2,
    MTLStepFunctionPerPatch = 3,
    MTLStepFunctionPerPatchControlPoint = 4,
    MTLStepFunctionThreadPositionInGridX = 5,
    MTLStepFunctionThreadPositionInGridY = 6,
    MTLStepFunctionThreadPositionInGridXIndexed = 7,
    MTLStepFunctionThreadPositionInGridYIndexed = 8,
};

// Data types as function reflection reports them (the numbering the back
// end's vertex-format tables use).
enum MTLDataType : NSUInteger
{
    // This is a separate numbering from MTLVertexFormat: a three-float vector is 5 here and 30
    // there. Reflected types have to be translated, not cast, before they go into a vertex
    // descriptor. Matrix names give columns first, so Float2x3 is two columns of three.
    MTLDataTypeNone = 0,
    MTLDataTypeStruct = 1,
    MTLDataTypeArray = 2,
    MTLDataTypeFloat = 3,
    MTLDataTypeFloat2 = 4,
    MTLDataTypeFloat3 = 5,
    MTLDataTypeFloat4 = 6,
    MTLDataTypeFloat2x2 = 7,
    MTLDataTypeFloat2x3 = 8,
    MTLDataTypeFloat2x4 = 9,
    MTLDataTypeFloat3x2 = 10,
    MTLDataTypeFloat3x3 = 11,
    MTLDataTypeFloat3x4 = 12,
    MTLDataTypeFloat4x2 = 13,
    MTLDataTypeFloat4x3 = 14,
    MTLDataTypeFloat4x4 = 15,
    MTLDataTypeHalf = 16,
    MTLDataTypeHalf2 = 17,
    MTLDataTypeHalf3 = 18,
    MTLDataTypeHalf4 = 19,
    MTLDataTypeHalf2x2 = 20,
    MTLDataTypeHalf2x3 = 21,
    MTLDataTypeHalf2x4 = 22,
    MTLDataTypeHalf3x2 = 23,
    MTLDataTypeHalf3x3 = 24,
    MTLDataTypeHalf3x4 = 25,
    MTLDataTypeHalf4x2 = 26,
    MTLDataTypeHalf4x3 = 27,
    MTLDataTypeHalf4x4 = 28,
    MTLDataTypeInt = 29,
    MTLDataTypeInt2 = 30,
    MTLDataTypeInt3 = 31,
    MTLDataTypeInt4 = 32,
    MTLDataTypeUInt = 33,
    MTLDataTypeUInt2 = 34,
    MTLDataTypeUInt3 = 35,
    MTLDataTypeUInt4 = 36,
    MTLDataTypeShort = 37,
    MTLDataTypeShort2 = 38,
    MTLDataTypeShort3 = 39,
    MTLDataTypeShort4 = 40,
    MTLDataTypeUShort = 41,
    MTLDataTypeUShort2 = 42,
    MTLDataTypeUShort3 = 43,
    MTLDataTypeUShort4 = 44,
    MTLDataTypeChar = 45,
    MTLDataTypeChar2 = 46,
    MTLDataTypeChar3 = 47,
    MTLDataTypeChar4 = 48,
    MTLDataTypeUChar = 49,
    MTLDataTypeUChar2 = 50,
    MTLDataTypeUChar3 = 51,
    MTLDataTypeUChar4 = 52,
    MTLDataTypeBool = 53,
    MTLDataTypeBool2 = 54,
    MTLDataTypeBool3 = 55,
    MTLDataTypeBool4 = 56,
};

enum MTLTessellationPartitionMode : NSUInteger
{
    MTLTessellationPartitionModePow2 = 0,
    MTLTessellationPartitionModeInteger = 1,
    MTLTessellationPartitionModeFractionalOdd = 2,
    MTLTessellationPartitionModeFractionalEven = 3,
};
enum MTLTessellationFactorFormat : NSUInteger
{
    MTLTessellationFactorFormatHalf = 0,
};
enum MTLTessellationControlPointIndexType : NSUInteger
{
    // None means control points are read in order without an index buffer; the other two give the
    // width of the indices. Note that the 16-bit value is 1 here but 0 in MTLIndexType, so the two
    // cannot be cast into each other.
    MTLTessellationControlPointIndexTypeNone = 0,
    MTLTessellationControlPointIndexTypeUInt16 = 1,
    MTLTessellationControlPointIndexTypeUInt32 = 2,
};
enum MTLTessellationFactorStepFunction : NSUInteger
{
    MTLTessellationFactorStepFunctionConstant = 0,
    MTLTessellationFactorStepFunctionPerPatch = 1,
};

enum MTLPipelineOption : NSUInteger
{
    MTLPipelineOptionNone = 0,
};

// ---------------------------------------------------------------------------
// Objects, references and autorelease pools

class MTLObject
{
public:
    // An object is its address and its count. A copy would duplicate the count without any owner
    // behind it, so objects are shared through references instead.
    MTLObject(const MTLObject&) = delete;
    MTLObject& operator=(const MTLObject&) = delete;

    // Returns the base type. MTLRetain wraps this call, accepts null and gives back the pointer
    // with its own type, so it can be used inside an expression.
    MTLObject* retain();
    // Gives up one reference, which must be one the caller owns. Once the last is gone the object
    // must not be touched, not even to ask for its count.
    void release();
    // Hands the reference to the calling thread's innermost pool.
    MTLObject* autorelease();
    // A snapshot: another thread may change the count before the caller looks at the result. Fit
    // for tests and logs, not for deciding whether an object may be changed or freed.
    NSUInteger retainCount() const;

    const char* className() const { return m_ClassName; }
    // Whether objects of this class answer the selector ("setLabel:").
    bool respondsToSelector(const char* selector) const;

    // Labels are set and read on the thread that owns the object.
    const std::string& label() const { return m_Label; }
    void setLabel(const std::string& label) { m_Label = label; }

protected:
    explicit MTLObject(const char* className) : m_ClassName(className) {}
    // Protected, so deleting through an MTLObject pointer does not compile and release is the way
    // out. Virtual, so that the derived class's members are destroyed too.
    virtual ~MTLObject() = default;

private:
    // Starts at 1, which is the +1 reference that a `new...` method passes to its caller. Whoever
    // receives a fresh object therefore adopts it and does not retain it again.
    std::atomic<int64_t> m_RetainCount{1};
    // The pointer is stored and not the text, so the name must outlive the object; the
    // constructors in this header pass string literals.
    const char* m_ClassName;
    std::string m_Label;
};

template <class T>
T* MTLRetain(T* object)
{
    if (object != nullptr)
        object->retain();
    return object;
}
// Accepts null, so cleanup code need not test first. It does not clear the caller's pointer, which
// may dangle afterwards.
template <class T>
void MTLRelease(T* object)
{
    if (object != nullptr)
        object->release();
}
template <class T>
T* MTLAutorelease(T* object)
{
    if (object != nullptr)
        object->autorelease();
    return object;
}

// A strong reference.  `Adopt` takes over a +1 reference (from `new...`);
// the constructor from a pointer retains.
template <class T>
class MTLRef
{
public:
    MTLRef() = default;
    // Adds a reference of its own. Given a fresh `new...` result the count becomes 2, and when
    // this MTLRef goes it falls back to 1 and the object leaks; use Adopt for those. The
    // conversion is implicit, so that slip compiles without a word.
    MTLRef(T* object) : m_Object(MTLRetain(object)) {}
    MTLRef(const MTLRef& o) : m_Object(MTLRetain(o.m_Object)) {}
    // Takes the pointer over and leaves the source null, so the count does not change and the
    // source's destructor has nothing to release.
    MTLRef(MTLRef&& o) noexcept : m_Object(o.m_Object) { o.m_Object = nullptr; }
    ~MTLRef() { MTLRelease(m_Object); }
    MTLRef& operator=(const MTLRef& o)
    {
        // The new object is retained before the old one is released. With self-assignment, or when
        // the old object holds the last reference to the new one, the other order could destroy
        // the object that is about to be stored.
        T* old = m_Object;
        m_Object = MTLRetain(o.m_Object);
        MTLRelease(old);
        return *this;
    }
    MTLRef& operator=(MTLRef&& o) noexcept
    {
        // Without this test a self-move would release the object, then store and clear the same
        // pointer, and lose the reference.
        if (this != &o)
        {
            MTLRelease(m_Object);
            m_Object = o.m_Object;
            o.m_Object = nullptr;
        }
        return *this;
    }
    static MTLRef Adopt(T* object)
    {
        // Writes the member directly and so bypasses the retaining constructor. The count stays as
        // it was, and the result now owes the release that the caller owed before.
        MTLRef r;
        r.m_Object = object;
        return r;
    }
    T* get() const { return m_Object; }
    // No null check here or in the dereference below; test with the bool conversion or get() when
    // the reference may be empty.
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    // Move-assigns an empty reference, which releases the held object and leaves null. Calling it
    // on an empty reference does nothing.
    void reset() { *this = MTLRef(); }

private:
    T* m_Object = nullptr;
};

// The calling thread's pools.  Popping drains every pool pushed after the
// token as well.  An object autoreleased with no pool in place is reported
// and kept until the thread ends.
void* MTLAutoreleasePoolPush();
// Takes a token from the matching push on the same thread. Since the pools pushed later go as
// well, popping an outer token ends the inner pools, and their tokens must not be used afterwards.
void MTLAutoreleasePoolPop(void* token);
size_t MTLAutoreleasePoolPendingCount();

// Ties a pool to a scope. Keep it as a local variable: the stack of pools belongs to the thread,
// so the destructor has to run on the thread that ran the constructor, and nested scopes then pop
// in reverse order. Pointers autoreleased inside are good until the scope ends unless they are
// retained.
class MTLAutoreleasePool
{
public:
    MTLAutoreleasePool() : m_Token(MTLAutoreleasePoolPush()) {}
    ~MTLAutoreleasePool() { MTLAutoreleasePoolPop(m_Token); }
    MTLAutoreleasePool(const MTLAutoreleasePool&) = delete;
    MTLAutoreleasePool& operator=(const MTLAutoreleasePool&) = delete;

private:
    void* m_Token;
};

class NSError : public MTLObject
{
public:
    // Takes the strings by value, so a caller can move them in. The accessors return references
    // into the object; copy the text if it must outlive an autoreleased error.
    NSError(std::string domain, NSInteger code, std::string description, std::string failureReason);
    const std::string& domain() const { return m_Domain; }
    NSInteger code() const { return m_Code; }
    const std::string& localizedDescription() const { return m_Description; }
    const std::string& localizedFailureReason() const { return m_FailureReason; }

private:
    std::string m_Domain;
    NSInteger m_Code;
    std::string m_Description;
    std::string m_FailureReason;
};

// ---------------------------------------------------------------------------
// Validation reports

enum class MTLValidation
{
    // The first five kinds are about the order of encoding and committing: one open encoder at a
    // time, no commands after the end or the commit, one commit, and none while an encoder is
    // still open.
    kTwoOpenEncoders,
    kEncodeAfterEnd,
    kEncodeAfterCommit,
    kCommitTwice,
    kCommitWithOpenEncoder,
    kPipelinePassMismatch,
    kMissingUsage,
    kCPUAccessPrivate,
    kFramebufferOnlyRead,
    kIncompatibleView,
    kOutOfRange,
    kNoPipeline,
    kUnresolvedStoreAction,
    kMissingResolveTexture,
    kHandlerAfterCommit,
    kInvalidArgument,
};
const char* MTLValidationName(MTLValidation kind);

// The kind is the stable part to test for; the message is free text for the log and may name the
// call that went wrong.
struct MTLValidationReport
{
    MTLValidation kind;
    std::string message;
};

// ---------------------------------------------------------------------------
// Descriptors

class MTLTextureDescriptor : public MTLObject
{
public:
    MTLTextureDescriptor() : MTLObject("MTLTextureDescriptor") {}
    static MTLTextureDescriptor* texture2DDescriptorWithPixelFormat(MTLPixelFormat format, NSUInteger width, NSUInteger height,
                                                                   bool mipmapped);  // autoreleased
    MTLTextureDescriptor* copy() const;

    // As it stands the descriptor gives a 1 by 1 2D texture in shared memory with one level that
    // shaders may read. Rendering into it or viewing it in another format needs the matching usage
    // bits as well.
    MTLTextureType textureType = MTLTextureType2D;
    MTLPixelFormat pixelFormat = MTLPixelFormatRGBA8Unorm;
    NSUInteger width = 1, height = 1, depth = 1;
    // A full chain halves the larger side until it reaches 1, so 256 by 64 has 9 levels: 256, 128,
    // 64, 32, 16, 8, 4, 2, 1. The smaller side stays at 1 once it gets there.
    NSUInteger mipmapLevelCount = 1;
    NSUInteger sampleCount = 1;
    // Counts whole cubes for a cube array, not faces, so it is not the number of slices in that
    // case.
    NSUInteger arrayLength = 1;
    MTLTextureUsage usage = MTLTextureUsageShaderRead;
    MTLStorageMode storageMode = MTLStorageModeShared;
    MTLCPUCacheMode cpuCacheMode = MTLCPUCacheModeDefaultCache;
};

class MTLSamplerDescriptor : public MTLObject
{
public:
    MTLSamplerDescriptor() : MTLObject("MTLSamplerDescriptor") {}
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilterNotMipmapped;
    // A value of 1 means no anisotropic filtering.
    NSUInteger maxAnisotropy = 1;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode rAddressMode = MTLSamplerAddressModeClampToEdge;
};

class MTLStencilDescriptor : public MTLObject
{
public:
    MTLStencilDescriptor() : MTLObject("MTLStencilDescriptor") {}
    // The defaults let each fragment pass and keep the stored value, so an untouched descriptor
    // has no visible effect.
    MTLCompareFunction stencilCompareFunction = MTLCompareFunctionAlways;
    // Three outcomes, each with its own operation: the stencil test fails, the stencil passes but
    // depth fails, or both pass. One of them applies to each sample tested.
    MTLStencilOperation stencilFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthStencilPassOperation = MTLStencilOperationKeep;
    // The read mask is applied to both the reference and the stored value before they are
    // compared; the write mask limits which bits an operation can change. An 8-bit stencil uses
    // the low eight bits of either.
    uint32_t readMask = 0xFFFFFFFF;
    uint32_t writeMask = 0xFFFFFFFF;
};

class MTLDepthStencilDescriptor : public MTLObject
{
public:
    MTLDepthStencilDescriptor() : MTLObject("MTLDepthStencilDescriptor") {}
    // Always passing with writes off amounts to no depth test. Both fields must be set for usual
    // depth testing, since a compare function alone would test against values that the draws do
    // not update.
    MTLCompareFunction depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    // Null means no stencil test for that side. The faces are separate references, so one
    // descriptor may be assigned to both.
    MTLRef<MTLStencilDescriptor> frontFaceStencil;
    MTLRef<MTLStencilDescriptor> backFaceStencil;
};

struct MTLVertexAttributeDescriptor
{
    // A plain integer, so no cast is needed to store a format, and no compiler check catches a
    // value from another enum. Invalid marks an unused slot.
    NSUInteger format = MTLVertexFormatInvalid;
    // In bytes from the start of the element. With a stride of 32 and an offset of 12, vertex 5 is
    // read at 5 * 32 + 12 = 172 from the bound buffer offset.
    NSUInteger offset = 0;
    NSUInteger bufferIndex = 0;
};
struct MTLVertexBufferLayoutDescriptor
{
    NSUInteger stride = 0;
    MTLVertexStepFunction stepFunction = MTLVertexStepFunctionPerVertex;
    // How many instances share an element under PerInstance: with 2, instances 0 and 1 read
    // element 0 and instances 2 and 3 read element 1.
    NSUInteger stepRate = 1;
};
// Sizes both the attribute and the layout tables, so indices 0 to 30 are valid. An attribute's
// bufferIndex picks its entry in layouts, and plain array access checks neither.
constexpr int kMTLMaxBufferArguments = 31;
class MTLVertexDescriptor : public MTLObject
{
public:
    MTLVertexDescriptor() : MTLObject("MTLVertexDescriptor") {}
    MTLVertexAttributeDescriptor attributes[kMTLMaxBufferArguments];
    MTLVertexBufferLayoutDescriptor layouts[kMTLMaxBufferArguments];
};

// The compute counterpart of the vertex attribute, with the same fields and meaning. It is a type
// of its own because its layout takes the wider MTLStepFunction.
struct MTLAttributeDescriptor
{
    NSUInteger format = MTLVertexFormatInvalid;
    NSUInteger offset = 0;
    NSUInteger bufferIndex = 0;
};
struct MTLBufferLayoutDescriptor
{
    NSUInteger stride = 0;
    MTLStepFunction stepFunction = MTLStepFunctionPerVertex;
    NSUInteger stepRate = 1;
};
class MTLStageInputOutputDescriptor : public MTLObject
{
public:
    MTLStageInputOutputDescriptor() : MTLObject("MTLStageInputOutputDescriptor") {}
    MTLAttributeDescriptor attributes[kMTLMaxBufferArguments];
    MTLBufferLayoutDescriptor layouts[kMTLMaxBufferArguments];
    // Used with the indexed grid steps, where an element number is looked up in the buffer at
    // indexBufferIndex first. With the other steps neither field matters.
    MTLIndexType indexType = MTLIndexTypeUInt16;
    NSUInteger indexBufferIndex = 0;
};

class MTLFunction;

struct MTLRenderPipelineColorAttachmentDescriptor
{
    // Invalid means the pipeline does not write this attachment. A used entry must have the format
    // of the texture that the render pass puts in the same slot.
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    // One and Zero give source * 1 + destination * 0, a plain overwrite, so turning blending on
    // without setting factors changes nothing. Usual transparency uses SourceAlpha and
    // OneMinusSourceAlpha: alpha 0.25 takes a quarter of the new colour and three quarters of the
    // old.
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactorZero;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperationAdd;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor destinationAlphaBlendFactor = MTLBlendFactorZero;
    MTLBlendOperation alphaBlendOperation = MTLBlendOperationAdd;
    NSUInteger writeMask = MTLColorWriteMaskAll;
};
// Bounds the slots in the pipeline descriptor, the pipeline state and the render pass alike, which
// lets slot n in one be compared with slot n in the others.
constexpr int kMTLMaxColorAttachments = 8;

class MTLRenderPipelineDescriptor : public MTLObject
{
public:
    MTLRenderPipelineDescriptor() : MTLObject("MTLRenderPipelineDescriptor") {}
    // Strong references: the descriptor keeps its functions and vertex layout alive, so the caller
    // may release its own after assigning them.
    MTLRef<MTLFunction> vertexFunction;
    MTLRef<MTLFunction> fragmentFunction;
    MTLRef<MTLVertexDescriptor> vertexDescriptor;
    MTLRenderPipelineColorAttachmentDescriptor colorAttachments[kMTLMaxColorAttachments];
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    MTLPixelFormat stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    // Part of the match between pipeline and pass, just like the formats above: a pipeline made
    // for 4 samples cannot draw into single-sample textures.
    NSUInteger sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    // The tessellation fields matter for pipelines whose vertex function works on patches. Others
    // can leave them at these values.
    MTLTessellationPartitionMode tessellationPartitionMode = MTLTessellationPartitionModePow2;
    NSUInteger maxTessellationFactor = 16;
    bool tessellationFactorScaleEnabled = false;
    MTLTessellationFactorFormat tessellationFactorFormat = MTLTessellationFactorFormatHalf;
    MTLTessellationControlPointIndexType tessellationControlPointIndexType = MTLTessellationControlPointIndexTypeNone;
    MTLTessellationFactorStepFunction tessellationFactorStepFunction = MTLTessellationFactorStepFunctionConstant;
    MTLWinding tessellationOutputWindingOrder = MTLWindingClockwise;
};

class MTLComputePipelineDescriptor : public MTLObject
{
public:
    MTLComputePipelineDescriptor() : MTLObject("MTLComputePipelineDescriptor") {}
    MTLRef<MTLFunction> computeFunction;
    MTLRef<MTLStageInputOutputDescriptor> stageInputDescriptor;
};

class MTLTexture;

struct MTLRenderPassAttachmentDescriptor
{
    // The texture with its level, slice and depth plane names one 2D image to render into. Slice
    // is for arrays and cubes, depthPlane for 3D textures; a null texture leaves the slot unused.
    MTLRef<MTLTexture> texture;
    NSUInteger level = 0;
    NSUInteger slice = 0;
    NSUInteger depthPlane = 0;
    MTLRef<MTLTexture> resolveTexture;
    NSUInteger resolveLevel = 0;
    NSUInteger resolveSlice = 0;
    NSUInteger resolveDepthPlane = 0;
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    // The default discards the result at the end of the pass. It suits a depth buffer that nobody
    // reads later, but a colour target that is to be shown or sampled has to ask for Store.
    MTLStoreAction storeAction = MTLStoreActionDontCare;
};
struct MTLRenderPassColorAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    // Opaque black. The clear values in this struct and the next two have an effect just when
    // loadAction is Clear.
    MTLClearColor clearColor{0, 0, 0, 1};
};
struct MTLRenderPassDepthAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    // The far end of the usual depth range, so that a Less test passes for the first thing drawn.
    // Reversed depth needs 0 and a Greater test.
    double clearDepth = 1.0;
};
struct MTLRenderPassStencilAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    uint32_t clearStencil = 0;
};

class MTLRenderPassDescriptor : public MTLObject
{
public:
    MTLRenderPassDescriptor() : MTLObject("MTLRenderPassDescriptor") {}
    static MTLRenderPassDescriptor* renderPassDescriptor();  // autoreleased
    // The attachments hold strong references, so a descriptor that is kept and reused also keeps
    // its textures alive. Clear the slots when targets are replaced, or the old ones stay in
    // memory.
    MTLRenderPassColorAttachmentDescriptor colorAttachments[kMTLMaxColorAttachments];
    MTLRenderPassDepthAttachmentDescriptor depthAttachment;
    MTLRenderPassStencilAttachmentDescriptor stencilAttachment;
};

class MTLCompileOptions : public MTLObject
{
public:
    MTLCompileOptions() : MTLObject("MTLCompileOptions") {}
    bool fastMathEnabled() const { return m_FastMath; }
    void setFastMathEnabled(bool enabled) { m_FastMath = enabled; }

private:
    // On unless the caller turns it off. It lets the compiler reorder and simplify floating-point
    // maths, so code that relies on NaN or exact rounding must switch it off.
    bool m_FastMath = true;
};

class MTLHeapDescriptor : public MTLObject
{
public:
    MTLHeapDescriptor() : MTLObject("MTLHeapDescriptor") {}
    // Has no usable default; set it to the sum of the aligned sizes that
    // heapBufferSizeAndAlignWithLength reports for the planned buffers.
    NSUInteger size = 0;
    MTLStorageMode storageMode = MTLStorageModePrivate;
    MTLCPUCacheMode cpuCacheMode = MTLCPUCacheModeDefaultCache;
};

// ---------------------------------------------------------------------------
// Resources and states

struct MTLDevice;
class MTLHeap;
namespace metal_standin
{
// Declared without their members, so code that includes this header does not depend on their
// layout. References and pointers to them are fine here, but making one or reading a member needs
// the full definition.
struct TextureStorage;
struct DeviceCore;
struct CommandBufferWork;
struct LayerShared;
struct RenderReplay;
struct ComputeReplay;
struct DrawCall;
}

class MTLResource : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device; }
    MTLStorageMode storageMode() const { return m_StorageMode; }
    MTLCPUCacheMode cpuCacheMode() const { return m_CPUCacheMode; }
    // Returns the state before the call. When memory comes back from Volatile, the result must be
    // looked at: Empty means the contents were dropped and have to be filled in again.
    MTLPurgeableState setPurgeableState(MTLPurgeableState state);
    MTLHeap* heap() const { return m_Heap; }
    // Heap resources only: the memory may be reused by later heap
    // allocations; the resource must not be used any more.
    void makeAliasable();
    bool isAliasable() const { return m_Aliasable; }

protected:
    MTLResource(const char* className, MTLDevice* device, MTLStorageMode storage, MTLCPUCacheMode cache);
    ~MTLResource() override;
    MTLDevice* m_Device;
    MTLStorageMode m_StorageMode;
    MTLCPUCacheMode m_CPUCacheMode;
    MTLPurgeableState m_Purgeable = MTLPurgeableStateNonVolatile;
    // The reference runs from resource to heap, so a heap outlives the resources placed in it even
    // if its creator lets go first. Null for a resource that has no heap.
    MTLHeap* m_Heap = nullptr;  // retained
    // Zero unless a heap sets it, which it can do as a friend. It is kept here because the amount
    // taken must be known when the resource goes.
    NSUInteger m_HeapSize = 0;
    bool m_Aliasable = false;
    friend class MTLHeap;
};

class MTLBuffer : public MTLResource
{
public:
    // The object starts with one reference like any other, so the result of a direct `new` is
    // adopted too. The options carry both cache and storage mode.
    MTLBuffer(MTLDevice* device, NSUInteger length, MTLResourceOptions options);
    NSUInteger length() const { return m_Length; }
    // CPU address of the bytes; null (and a report) for private storage.
    void* contents();
    MTLResourceOptions resourceOptions() const { return m_Options; }

    // The stand-in's own access for the GPU-order thread and tests.
    uint8_t* bytes() { return m_Bytes.get(); }

private:
    NSUInteger m_Length;
    MTLResourceOptions m_Options;
    // Owned by this buffer alone, so an address from contents() dies with it. Hold a reference to
    // the buffer for as long as the address is in use.
    std::unique_ptr<uint8_t[]> m_Bytes;
};

class MTLTexture : public MTLResource
{
public:
    // For a view these accessors describe the view and not its parent, so format, type and counts
    // may differ while the memory is the same.
    MTLTextureType textureType() const { return m_Type; }
    MTLPixelFormat pixelFormat() const { return m_Format; }
    NSUInteger width() const { return m_Width; }
    NSUInteger height() const { return m_Height; }
    NSUInteger depth() const { return m_Depth; }
    NSUInteger mipmapLevelCount() const { return m_Levels; }
    NSUInteger arrayLength() const { return m_ArrayLength; }
    NSUInteger sampleCount() const { return m_SampleCount; }
    MTLTextureUsage usage() const { return m_Usage; }
    bool isFramebufferOnly() const { return m_FramebufferOnly; }
    MTLTexture* parentTexture() const { return m_Parent.get(); }
    // Maps the view's numbering onto its parent: for a view made with levels {2, 3}, level 0 here
    // is level 2 there, and level 2 is level 4. Slices work the same way.
    NSUInteger parentRelativeLevel() const { return m_BaseLevel; }
    NSUInteger parentRelativeSlice() const { return m_BaseSlice; }

    // For textures with a single slice. bytesPerRow is the distance between rows in the caller's
    // memory: 64 RGBA8 texels need 256 bytes. In block formats a row is a row of blocks, so 64
    // texels of ASTC 4x4 are 16 blocks of 16 bytes, again 256.
    void replaceRegion(MTLRegion region, NSUInteger level, const void* bytes, NSUInteger bytesPerRow);
    // bytesPerImage is the distance between depth planes in the source and matters for regions
    // deeper than 1, that is, for 3D textures.
    void replaceRegion(MTLRegion region, NSUInteger level, NSUInteger slice, const void* bytes, NSUInteger bytesPerRow,
                       NSUInteger bytesPerImage);
    // The reverse of replaceRegion, with the same meaning of the strides. The caller's memory must
    // have room for bytesPerRow times the rows. It reads what is there at the time, so wait for
    // the command buffer that writes the texture first.
    void getBytes(void* bytes, NSUInteger bytesPerRow, MTLRegion region, NSUInteger level);
    void getBytes(void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage, MTLRegion region, NSUInteger level,
                  NSUInteger slice);
    MTLTexture* newTextureViewWithPixelFormat(MTLPixelFormat format);
    // Returns a +1 reference to a texture that shares this one's memory, so a write through either
    // shows in both. Both ranges are relative to this texture and must lie inside it, and the
    // format has to be compatible in size.
    MTLTexture* newTextureViewWithPixelFormat(MTLPixelFormat format, MTLTextureType type, NSRange levels, NSRange slices);

    // Slices as the storage counts them: array length, x6 for cubes.
    NSUInteger sliceCount() const;
    metal_standin::TextureStorage* storage() const { return m_Storage.get(); }
    // Copying this pointer keeps the texel memory alive after the texture object is gone; the raw
    // pointer above gives no such hold. Work that runs later on another thread wants the shared
    // form.
    const std::shared_ptr<metal_standin::TextureStorage>& sharedStorage() const { return m_Storage; }
    // The stand-in's own CPU read of a level, for tests and the layer:
    // tightly packed rows, every sample; ignores storage mode and
    // framebuffer-only.
    std::vector<uint8_t> standInReadLevel(NSUInteger level, NSUInteger slice) const;

private:
    friend struct MTLDevice;
    friend class CAMetalLayer;
    // Both constructors are private: fresh textures come from the device or the layer, and views
    // from an existing texture.
    MTLTexture(MTLDevice* device, const MTLTextureDescriptor& desc);
    MTLTexture(MTLTexture* parent, MTLPixelFormat format, MTLTextureType type, NSRange levels, NSRange slices);
    bool CheckRegion(const char* op, MTLRegion region, NSUInteger level, NSUInteger slice) const;

    MTLTextureType m_Type;
    MTLPixelFormat m_Format;
    NSUInteger m_Width, m_Height, m_Depth, m_Levels, m_ArrayLength, m_SampleCount;
    MTLTextureUsage m_Usage;
    bool m_FramebufferOnly = false;
    // Set for views and null otherwise. It keeps the parent object alive, so parentTexture() can
    // return a plain pointer.
    MTLRef<MTLTexture> m_Parent;
    NSUInteger m_BaseLevel = 0, m_BaseSlice = 0;
    std::shared_ptr<metal_standin::TextureStorage> m_Storage;
};

class MTLSamplerState : public MTLObject
{
public:
    // The state holds plain values and no link to the descriptor, so later changes to the
    // descriptor cannot reach it. The public fields have no initialisers of their own; the
    // constructor has to set each one.
    MTLSamplerState(MTLDevice* device, const MTLSamplerDescriptor& desc);
    MTLDevice* device() const { return m_Device; }
    MTLSamplerMinMagFilter minFilter, magFilter;
    MTLSamplerMipFilter mipFilter;
    NSUInteger maxAnisotropy;
    MTLSamplerAddressMode sAddressMode, tAddressMode, rAddressMode;

private:
    MTLDevice* m_Device;
};

class MTLDepthStencilState : public MTLObject
{
public:
    explicit MTLDepthStencilState(MTLDevice* device);
    MTLDevice* device() const { return m_Device; }
    MTLCompareFunction depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    // Tell whether a face has a stencil test. The defaults match the null references below, so a
    // bare state tests neither depth nor stencil.
    bool hasFrontStencil = false, hasBackStencil = false;
    MTLStencilDescriptor* frontFaceStencil() const { return m_Front.get(); }
    MTLStencilDescriptor* backFaceStencil() const { return m_Back.get(); }

private:
    friend struct MTLDevice;
    MTLDevice* m_Device;
    MTLRef<MTLStencilDescriptor> m_Front, m_Back;
};

struct MTLVertexAttribute
{
    // The attribute's name as the function reports it; attributeIndex is the number that selects
    // the entry in the vertex descriptor's attributes. The type is in MTLDataType numbering, so it
    // needs translating before use as a vertex format.
    std::string name;
    NSUInteger attributeIndex = 0;
    MTLDataType attributeType = MTLDataTypeNone;
    bool active = true;
    bool patchData = false;
    bool patchControlPointData = false;
};

// The GLSL ES text a packed Metal function carries beside its source, and
// which GL binding each of its Metal buffer and texture indices uses.
struct MTLStandInTwin
{
    std::string glsl;
    // Each pair is the Metal index followed by the GL binding: {2, 0} puts Metal buffer 2 on GL
    // binding 0. Textures have a list of their own because their indices are a separate space, in
    // which 2 means something else.
    std::vector<std::pair<NSUInteger, int>> buffers;
    std::vector<std::pair<NSUInteger, int>> textures;
};

class MTLLibrary;
class MTLFunction : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device; }
    const std::string& name() const { return m_Name; }
    MTLFunctionType functionType() const { return m_Type; }
    MTLPatchType patchType() const { return m_PatchType; }
    NSInteger patchControlPointCount() const { return m_ControlPoints; }
    // The [[attribute(n)]] members of the stage input, in source order.
    const std::vector<MTLVertexAttribute>& vertexAttributes() const { return m_Attributes; }
    // The same list under both names: vertexAttributes is the question for vertex functions and
    // stageInputAttributes the one for kernels with stage input.
    const std::vector<MTLVertexAttribute>& stageInputAttributes() const { return m_Attributes; }
    // Null for a function whose library carried no twin.
    const std::shared_ptr<const MTLStandInTwin>& standInTwin() const { return m_Twin; }

private:
    friend class MTLLibrary;
    MTLFunction(MTLDevice* device, std::string name, MTLFunctionType type);
    MTLDevice* m_Device;
    std::string m_Name;
    MTLFunctionType m_Type;
    MTLPatchType m_PatchType = MTLPatchTypeNone;
    // A count of -1 means that no control point count was declared, which differs from a patch
    // with zero of them. Test for a negative value before using it as a size.
    NSInteger m_ControlPoints = -1;
    std::vector<MTLVertexAttribute> m_Attributes;
    std::shared_ptr<const MTLStandInTwin> m_Twin;
};

class MTLLibrary : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device; }
    std::vector<std::string> functionNames() const;
    // +1 reference, nil when the library has no entry of that name.
    MTLFunction* newFunctionWithName(const std::string& name);
    bool fastMathEnabled() const { return m_FastMath; }
    const std::string& source() const { return m_Source; }

    // What the library knows about one function before anyone asks for it. type, patchType and
    // controlPoints have no defaults, so whoever builds an entry must set them. The twin is
    // shared, so functions made from the entry can point to the same GLSL text.
    struct Entry
    {
        std::string name;
        MTLFunctionType type;
        MTLPatchType patchType;
        NSInteger controlPoints;
        std::vector<MTLVertexAttribute> attributes;
        std::shared_ptr<const MTLStandInTwin> twin;
    };

private:
    friend struct MTLDevice;
    // Entries arrive ready-made and move in by value; source and fastMath are kept so that they
    // can be read back.
    MTLLibrary(MTLDevice* device, std::string source, bool fastMath, std::vector<Entry> entries);
    MTLDevice* m_Device;
    std::string m_Source;
    bool m_FastMath;
    std::vector<Entry> m_Entries;
};

class MTLRenderPipelineState : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device; }
    // Zeroed, so each slot starts as Invalid. Together with the depth and stencil formats and the
    // sample count, this is what a pass's attachments are held against.
    MTLPixelFormat colorFormats[kMTLMaxColorAttachments] = {};
    MTLPixelFormat depthFormat = MTLPixelFormatInvalid;
    MTLPixelFormat stencilFormat = MTLPixelFormatInvalid;
    NSUInteger sampleCount = 1;
    bool tessellation = false;
    MTLRef<MTLRenderPipelineDescriptor> descriptor;  // a copy of what made it
    // Unique per state for the life of the process: keys the GL program.
    const uint64_t standInSerial = NextStandInSerial();
    // One sequence serves render and compute states alike, so a serial is unique across both
    // kinds. An address would not do as a key, because the memory of a freed state may be used
    // again for a new one.
    static uint64_t NextStandInSerial();

private:
    friend struct MTLDevice;
    explicit MTLRenderPipelineState(MTLDevice* device) : MTLObject("MTLRenderPipelineState"), m_Device(device) {}
    MTLDevice* m_Device;
};

class MTLComputePipelineState : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device; }
    NSUInteger maxTotalThreadsPerThreadgroup() const { return m_MaxThreads; }
    // A fixed answer. Callers use it to shape threadgroups, whose size works best as a multiple of
    // it, such as 64 = 2 * 32.
    NSUInteger threadExecutionWidth() const { return 32; }
    MTLFunction* function() const { return m_Function.get(); }
    bool hasStageInput = false;
    // Drawn once, when the object is built, from the sequence that render states use.
    const uint64_t standInSerial = MTLRenderPipelineState::NextStandInSerial();

private:
    friend struct MTLDevice;
    explicit MTLComputePipelineState(MTLDevice* device) : MTLObject("MTLComputePipelineState"), m_Device(device) {}
    MTLDevice* m_Device;
    MTLRef<MTLFunction> m_Function;
    // The starting value equals the default in MTLStandInDeviceConfig; the device is a friend and
    // can put its configured limit here.
    NSUInteger m_MaxThreads = 512;
};

// An object with an identity and a device, but no signalled state that could be asked for.
class MTLFence : public MTLObject
{
public:
    explicit MTLFence(MTLDevice* device) : MTLObject("MTLFence"), m_Device(device) {}
    MTLDevice* device() const { return m_Device; }

private:
    MTLDevice* m_Device;
};

class MTLHeap : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device; }
    NSUInteger size() const { return m_Size; }
    MTLStorageMode storageMode() const { return m_StorageMode; }
    // Compare with size() for a rough idea of the room left. Another thread may allocate in
    // between, so the result of newBufferWithLength is what decides.
    NSUInteger usedSize() const;
    MTLPurgeableState setPurgeableState(MTLPurgeableState state);
    // +1 reference; nil when the heap has no room left.
    MTLBuffer* newBufferWithLength(NSUInteger length, MTLResourceOptions options);

private:
    friend struct MTLDevice;
    friend class MTLResource;
    MTLHeap(MTLDevice* device, const MTLHeapDescriptor& desc);
    void Give(NSUInteger bytes);
    MTLDevice* m_Device;
    NSUInteger m_Size;
    MTLStorageMode m_StorageMode;
    MTLPurgeableState m_Purgeable = MTLPurgeableStateNonVolatile;
    // Atomic because buffers in one heap can be created and released on different threads at the
    // same time.
    std::atomic<NSUInteger> m_Used{0};
};

// ---------------------------------------------------------------------------
// Command submission

enum class MTLTraceEncoder
{
    // Marks commands given to the command buffer itself and not to one of its encoders.
    kCommandBuffer,
    kRender,
    kCompute,
    kBlit,
};

// One encoded command: its selector, the encoder it went to (and that
// encoder's position in the buffer), and its integer arguments.
struct MTLTraceCommand
{
    MTLTraceEncoder encoder;
    int encoderIndex;
    std::string op;
    // Integers alone, in the order in which the command recorded them. Comparing traces is
    // therefore exact, with no rounding to allow for.
    std::vector<int64_t> args;
};

class MTLCommandQueue;
class MTLRenderCommandEncoder;
class MTLComputeCommandEncoder;
class MTLBlitCommandEncoder;
class MTLCommandEncoderBase;
class CAMetalDrawable;

class MTLCommandBuffer : public MTLObject
{
public:
    using Handler = std::function<void(MTLCommandBuffer*)>;

    MTLDevice* device() const { return m_Device; }
    MTLCommandQueue* commandQueue() const { return m_Queue; }
    // The acquire load means that a thread seeing Completed also sees what was written before that
    // status was published, such as the results of the work.
    MTLCommandBufferStatus status() const { return m_Status.load(std::memory_order_acquire); }

    // Must come before commit. The handler runs on the completion thread, so it should be brief,
    // guard what it shares with other threads and not call waitUntilIdle, which would wait for the
    // handler itself. One that keeps the buffer after it returns has to retain it.
    void addCompletedHandler(Handler handler);
    // Reserves the buffer's place in the queue before it is committed, so buffers encoded on
    // several threads run in the order of enqueue and not of commit.
    void enqueue();
    void commit();
    void waitUntilScheduled();
    // Call this after commit, as nothing can complete before it. Here the CPU stands idle until
    // the work is done; a completed handler avoids that.
    void waitUntilCompleted();
    // Valid once completed; seconds on the process's monotonic clock.
    CFTimeInterval GPUStartTime() const;
    // Subtract the start time for the duration. The clock has no fixed zero, so a single value
    // means little by itself.
    CFTimeInterval GPUEndTime() const;

    // One encoder may be open at a time, so end the previous one before asking for the next, of
    // whatever kind. The returned encoder is autoreleased: retain it if encoding goes on after the
    // current pool is drained.
    MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(MTLRenderPassDescriptor* descriptor);  // autoreleased
    MTLComputeCommandEncoder* computeCommandEncoder();                                                   // autoreleased
    MTLBlitCommandEncoder* blitCommandEncoder();                                                         // autoreleased
    // Shows the drawable once this buffer's work has completed.
    void presentDrawable(CAMetalDrawable* drawable);

    // The encoded commands, in order.
    std::vector<MTLTraceCommand> trace() const;

private:
    friend class MTLCommandQueue;
    friend class MTLCommandEncoderBase;
    friend class MTLRenderCommandEncoder;
    friend class MTLComputeCommandEncoder;
    friend class MTLBlitCommandEncoder;
    friend struct metal_standin::DeviceCore;
    MTLCommandBuffer(MTLDevice* device, MTLCommandQueue* queue);
    ~MTLCommandBuffer() override;
    bool CanEncode(const char* op);
    // Ops are string literals; the trace is built from them when asked for.
    void Record(MTLTraceEncoder encoder, int encoderIndex, const char* op, const int64_t* args, size_t count);
    void Record(MTLTraceEncoder encoder, int encoderIndex, const char* op, std::initializer_list<int64_t> args)
    {
        // The list's backing array lasts just until the calling expression ends, so the overload
        // that takes a pointer has to copy the arguments before it returns.
        Record(encoder, encoderIndex, op, args.begin(), args.size());
    }
    // The closure runs later, on another thread. It must own what it touches, through a strong
    // reference or shared storage, because the encoder and the caller's references may be gone by
    // then.
    void AddWork(std::function<void()> work);

    MTLDevice* m_Device;        // retained
    MTLCommandQueue* m_Queue;   // retained
    // Shared with the device, so the state behind the threads exists as long as a command buffer
    // needs it.
    std::shared_ptr<metal_standin::DeviceCore> m_Core;
    std::atomic<MTLCommandBufferStatus> m_Status{MTLCommandBufferStatusNotEnqueued};
    // A plain pointer and not a reference, since the encoder holds the buffer and two references
    // would form a cycle.
    MTLCommandEncoderBase* m_OpenEncoder = nullptr;  // encoding thread only
    // Numbers the encoders in the order they are opened; an encoder keeps its number for the
    // trace.
    int m_EncoderCount = 0;
    // A unique_ptr to an incomplete type needs the full type where it is destroyed. That is why
    // the destructor is declared above without a body and must stay out of the header.
    std::unique_ptr<metal_standin::CommandBufferWork> m_Work;
};

class MTLCommandQueue : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device; }
    // Each call gives a new buffer for one use; after commit it cannot take more commands. Retain
    // it to wait on it after the pool has drained.
    MTLCommandBuffer* commandBuffer();  // autoreleased

private:
    friend struct MTLDevice;
    friend class MTLCommandBuffer;
    friend struct metal_standin::DeviceCore;
    explicit MTLCommandQueue(MTLDevice* device);
    ~MTLCommandQueue() override;
    MTLDevice* m_Device;  // retained
    int m_Id;
};

class MTLCommandEncoderBase : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device; }
    // Has to be called before the command buffer opens another encoder or is committed. Letting go
    // of the encoder is no substitute for it.
    void endEncoding();
    bool isEnded() const { return m_Ended; }

protected:
    MTLCommandEncoderBase(const char* className, MTLCommandBuffer* buffer, MTLTraceEncoder kind);
    ~MTLCommandEncoderBase() override;
    // False (and a report) when the encoder cannot take a command any more.
    bool Begin(const char* op);
    void Record(const char* op, std::initializer_list<int64_t> args = {});
    void Record(const char* op, const std::vector<int64_t>& args);
    void Report(MTLValidation kind, const std::string& message);
    // Hook for what a kind of encoder has to finish at the end. Render and compute encoders
    // override it, while the blit encoder keeps this empty body.
    virtual void OnEnd() {}

    MTLDevice* m_Device;
    // Kept until the encoder ends, so an encoder that is retained and left open keeps its command
    // buffer alive as well.
    MTLCommandBuffer* m_Buffer;  // retained until ended
    MTLTraceEncoder m_Kind;
    int m_Index;
    bool m_Ended = false;
};

class MTLRenderCommandEncoder : public MTLCommandEncoderBase
{
public:
    // Settings stay in force for later draws of this encoder until they are replaced, and do not
    // carry over to the next one. A pipeline must be set before the first draw.
    void setRenderPipelineState(MTLRenderPipelineState* state);
    void setDepthStencilState(MTLDepthStencilState* state);
    // Lives outside the depth-stencil state, so draws that differ just in the reference value can
    // share one state object.
    void setStencilReferenceValue(uint32_t value);
    void setCullMode(MTLCullMode mode);
    void setFrontFacingWinding(MTLWinding winding);
    void setTriangleFillMode(MTLTriangleFillMode mode);
    // Shifts depth by a constant part and a part that grows with the slope of the triangle; clamp
    // limits the sum. Used against shadow acne and for decals on a surface.
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setDepthClipMode(MTLDepthClipMode mode);
    void setViewport(MTLViewport viewport);
    // In whole pixels from the top left, and it must lie within the render target; clamp a
    // rectangle that hangs over the edge before passing it.
    void setScissorRect(MTLScissorRect rect);

    void setVertexBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index);
    // Moves the offset of the buffer already bound at this index, so it needs an earlier
    // setVertexBuffer for the same slot. Meant for stepping through one large buffer between
    // draws.
    void setVertexBufferOffset(NSUInteger offset, NSUInteger index);
    // The arrays start at 0 whatever the range: with {4, 2}, buffers[0] goes to slot 4 and
    // buffers[1] to slot 5. Both arrays need range.length entries.
    void setVertexBuffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSRange range);
    void setFragmentBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index);
    void setFragmentBufferOffset(NSUInteger offset, NSUInteger index);
    void setFragmentBuffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSRange range);
    // Buffers, textures and samplers have separate index spaces for each stage, so texture 0 and
    // buffer 0 do not collide, and neither do vertex and fragment texture 0.
    void setVertexTexture(MTLTexture* texture, NSUInteger index);
    void setVertexTextures(MTLTexture* const* textures, NSRange range);
    void setFragmentTexture(MTLTexture* texture, NSUInteger index);
    void setFragmentTextures(MTLTexture* const* textures, NSRange range);
    void setVertexSamplerState(MTLSamplerState* sampler, NSUInteger index);
    void setVertexSamplerStates(MTLSamplerState* const* samplers, NSRange range);
    void setFragmentSamplerState(MTLSamplerState* sampler, NSUInteger index);
    void setFragmentSamplerStates(MTLSamplerState* const* samplers, NSRange range);
    // Needed before drawPatches, as the factors say how finely each patch is split. instanceStride
    // is the distance between the factors of one instance and the next.
    void setTessellationFactorBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger instanceStride);
    void setTessellationFactorScale(float scale);

    // Vertex numbers run from vertexStart on: start 6 and count 3 read vertices 6, 7 and 8, once
    // for each instance.
    void drawPrimitives(MTLPrimitiveType type, NSUInteger vertexStart, NSUInteger vertexCount, NSUInteger instanceCount = 1,
                        NSUInteger baseInstance = 0);
    // The counts are read from the buffer when the draw is carried out, not when it is encoded, so
    // earlier work in the queue can write them. The buffer must stay unchanged by the CPU until
    // then.
    void drawPrimitivesIndirect(MTLPrimitiveType type, MTLBuffer* indirectBuffer, NSUInteger indirectBufferOffset);
    // indexBufferOffset is in bytes: starting at index 100 with 16-bit indices means 200.
    // baseVertex is added to each index and may be negative, so index 7 with -3 reads vertex 4.
    void drawIndexedPrimitives(MTLPrimitiveType type, NSUInteger indexCount, MTLIndexType indexType, MTLBuffer* indexBuffer,
                               NSUInteger indexBufferOffset, NSUInteger instanceCount = 1, NSInteger baseVertex = 0,
                               NSUInteger baseInstance = 0);
    void drawIndexedPrimitivesIndirect(MTLPrimitiveType type, MTLIndexType indexType, MTLBuffer* indexBuffer,
                                       NSUInteger indexBufferOffset, MTLBuffer* indirectBuffer,
                                       NSUInteger indirectBufferOffset);
    // Counts are in patches, not vertices: 10 patches of 3 control points read 30 control points.
    // The patch index buffer may be null when patches are drawn in order.
    void drawPatches(NSUInteger numberOfPatchControlPoints, NSUInteger patchStart, NSUInteger patchCount,
                     MTLBuffer* patchIndexBuffer, NSUInteger patchIndexBufferOffset, NSUInteger instanceCount,
                     NSUInteger baseInstance);

    // Deferred store actions: settle an attachment left at Unknown.
    void setColorStoreAction(MTLStoreAction action, NSUInteger index);
    // Meant for a pass whose depth store action was left at Unknown, and to be called before
    // endEncoding. Choosing late helps when it is not yet clear whether a later pass reads the
    // depth.
    void setDepthStoreAction(MTLStoreAction action);
    void setStencilStoreAction(MTLStoreAction action);

private:
    friend class MTLCommandBuffer;
    MTLRenderCommandEncoder(MTLCommandBuffer* buffer, MTLRenderPassDescriptor* descriptor);
    bool CheckDraw(const char* op);
    void CheckTexture(const char* op, MTLTexture* texture);
    void AddDraw(const metal_standin::DrawCall& call);
    void OnEnd() override;

    // Holds the pass for as long as the encoder lives, so the caller may let go of its descriptor
    // once the encoder exists.
    MTLRef<MTLRenderPassDescriptor> m_Pass;
    // Null until a pipeline is set, which is how a draw without one can be told apart.
    MTLRef<MTLRenderPipelineState> m_Pipeline;
    bool m_HasTessFactors = false;
    // The pass as the GPU-order thread replays it; null when not executed.
    std::shared_ptr<metal_standin::RenderReplay> m_Replay;
};

class MTLComputeCommandEncoder : public MTLCommandEncoderBase
{
public:
    // Gives the kernel for the dispatches that follow. The bindings below belong to this encoder
    // and stay until they are replaced.
    void setComputePipelineState(MTLComputePipelineState* state);
    void setBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index);
    void setBufferOffset(NSUInteger offset, NSUInteger index);
    void setBuffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSRange range);
    void setTexture(MTLTexture* texture, NSUInteger index);
    void setTextures(MTLTexture* const* textures, NSRange range);
    void setSamplerState(MTLSamplerState* sampler, NSUInteger index);
    void setSamplerStates(MTLSamplerState* const* samplers, NSRange range);
    // Sets the grid region over which stage input is fetched, for kernels that read their input
    // through a stage-input descriptor.
    void setStageInRegion(MTLRegion region);
    // Takes the number of groups and the size of each: {4, 2, 1} groups of {8, 8, 1} threads make
    // 8 * 64 = 512 threads. The 64 in a group must stay within the pipeline's
    // maxTotalThreadsPerThreadgroup.
    void dispatchThreadgroups(MTLSize threadgroups, MTLSize threadsPerThreadgroup);
    // Just the group counts come from the buffer, as three 32-bit values read when the dispatch
    // runs. The size of a group is still fixed here.
    void dispatchThreadgroupsWithIndirectBuffer(MTLBuffer* indirectBuffer, NSUInteger indirectBufferOffset,
                                                MTLSize threadsPerThreadgroup);

private:
    friend class MTLCommandBuffer;
    explicit MTLComputeCommandEncoder(MTLCommandBuffer* buffer);
    bool CheckDispatch(const char* op, MTLSize threadsPerThreadgroup);
    void OnEnd() override;
    // Takes either form of dispatch: the group counts directly, or a buffer and an offset to read
    // them from.
    void AddDispatch(MTLSize groups, MTLBuffer* indirect, NSUInteger offset);
    MTLRef<MTLComputePipelineState> m_Pipeline;
    std::shared_ptr<metal_standin::ComputeReplay> m_Replay;
};

class MTLBlitCommandEncoder : public MTLCommandEncoderBase
{
public:
    // Offsets and size are in bytes, and each offset plus size must fit within its buffer.
    void copyFromBuffer(MTLBuffer* source, NSUInteger sourceOffset, MTLBuffer* destination, NSUInteger destinationOffset,
                        NSUInteger size);
    // Sizes are in texels of the source level, and the same extent is written at the destination
    // origin. Nothing is scaled or converted, so both formats need the same texel layout.
    void copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel, MTLOrigin sourceOrigin,
                         MTLSize sourceSize, MTLTexture* destination, NSUInteger destinationSlice, NSUInteger destinationLevel,
                         MTLOrigin destinationOrigin);
    // Writes rows bytesPerRow apart from destinationOffset on. A 64 by 64 RGBA8 copy with 256
    // bytes per row fills 64 * 256 = 16384 bytes, which the buffer must have room for after the
    // offset.
    void copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel, MTLOrigin sourceOrigin,
                         MTLSize sourceSize, MTLBuffer* destination, NSUInteger destinationOffset,
                         NSUInteger destinationBytesPerRow, NSUInteger destinationBytesPerImage);
    // Fills the smaller levels from level 0, so level 0 has to be written first and the texture
    // needs more than one level.
    void generateMipmapsForTexture(MTLTexture* texture);

private:
    friend class MTLCommandBuffer;
    explicit MTLBlitCommandEncoder(MTLCommandBuffer* buffer);
};

// ---------------------------------------------------------------------------
// The device

// What a stand-in device answers to capability probes.
struct MTLStandInDeviceConfig
{
    std::string name = "Zeruz Stand-in GPU";
    // Feature sets answered yes, one bit per MTLFeatureSet value.
    uint64_t featureSets = 0xFF;
    // Sample counts answered yes, one bit per count.
    uint32_t sampleCounts = (1u << 1) | (1u << 2) | (1u << 4);
    // Lets a caller try the path for devices that have no heaps.
    bool heaps = true;
    // Whether committed work is carried out on the device's own GLES
    // context (off: recorded and validated only, for measuring callers).
    bool execute = true;
    // Every compute pipeline's maxTotalThreadsPerThreadgroup.
    NSUInteger maxTotalThreadsPerThreadgroup = 512;
};

struct MTLDevice : public MTLObject
{
public:
    explicit MTLDevice(const MTLStandInDeviceConfig& config = MTLStandInDeviceConfig());

    const std::string& name() const { return m_Config.name; }
    bool supportsFeatureSet(MTLFeatureSet featureSet) const;
    // Asks about one bit of the configured mask. The default has bits 1, 2 and 4 set, 2 + 4 + 16 =
    // 22, so a count of 4 is supported and 8 is not. The mask is 32 bits wide, so it has no bit
    // for a count of 32 or more.
    bool supportsTextureSampleCount(NSUInteger count) const;

    // +1 references throughout.
    MTLCommandQueue* newCommandQueue();
    MTLBuffer* newBufferWithLength(NSUInteger length, MTLResourceOptions options);
    MTLBuffer* newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions options);
    // The caller must check for nil and, as with the other `new...` methods, release or adopt the
    // result.
    MTLTexture* newTextureWithDescriptor(MTLTextureDescriptor* descriptor);  // nil on failure
    MTLSamplerState* newSamplerStateWithDescriptor(MTLSamplerDescriptor* descriptor);
    MTLDepthStencilState* newDepthStencilStateWithDescriptor(MTLDepthStencilDescriptor* descriptor);
    // nil and *error (autoreleased) when the source has no entry point or
    // does not scan; the library text is also kept for tests.
    MTLLibrary* newLibraryWithSource(const std::string& source, MTLCompileOptions* options, NSError** error);
    MTLRenderPipelineState* newRenderPipelineStateWithDescriptor(MTLRenderPipelineDescriptor* descriptor, NSError** error);
    MTLComputePipelineState* newComputePipelineStateWithDescriptor(MTLComputePipelineDescriptor* descriptor,
                                                                   MTLPipelineOption options, void* reflection,
                                                                   NSError** error);
    // The short form for a kernel without stage input; one that has it needs the descriptor
    // variant above.
    MTLComputePipelineState* newComputePipelineStateWithFunction(MTLFunction* function, NSError** error);
    MTLHeap* newHeapWithDescriptor(MTLHeapDescriptor* descriptor);
    // Creates nothing; it is for planning the size of a heap before making it. Pass the same
    // options that the buffer will get.
    MTLSizeAndAlign heapBufferSizeAndAlignWithLength(NSUInteger length, MTLResourceOptions options) const;
    MTLFence* newFence();

    // Stand-in controls for tests.  In manual completion mode command
    // buffers stop after their commands ran (scheduled) until a test
    // completes them, oldest first.
    void setManualCompletion(bool manual);
    // Completes the oldest scheduled buffer; waits up to the timeout for one
    // to be scheduled.  False when none came.
    bool completeNextCommandBuffer(double timeoutSeconds = 5.0);
    // In manual mode this tells how many buffers are waiting for completeNextCommandBuffer.
    size_t pendingCompletionCount() const;
    // Blocks until every committed buffer has completed and its handlers ran.
    void waitUntilIdle();

    // Returns a copy, so the list can be walked while other threads go on reporting, and clearing
    // the device's list leaves it intact.
    std::vector<MTLValidationReport> validationReports() const;
    void clearValidationReports();
    // Public, because the resources and encoders that detect misuse hold just a device pointer.
    void reportValidation(MTLValidation kind, const std::string& message);

    // Returned as a shared pointer, so a holder keeps the core in existence even after the device
    // object is gone.
    std::shared_ptr<metal_standin::DeviceCore> core() const { return m_Core; }

private:
    // Private, so a device cannot be a local variable or be deleted directly; it ends through
    // release.
    ~MTLDevice() override;
    MTLStandInDeviceConfig m_Config;
    std::shared_ptr<metal_standin::DeviceCore> m_Core;
};

// ---------------------------------------------------------------------------
// The layer and its drawables

class CAMetalLayer;
class CAMetalDrawable : public MTLObject
{
public:
    // Borrowed from the drawable. To use the texture later, retain the texture or the drawable.
    MTLTexture* texture() const { return m_Texture.get(); }
    CAMetalLayer* layer() const { return m_Layer; }

private:
    friend class CAMetalLayer;
    friend class MTLCommandBuffer;
    friend struct metal_standin::DeviceCore;
    CAMetalDrawable(CAMetalLayer* layer, MTLTexture* texture);
    void Presented();  // completion thread
    // A plain pointer, because the layer's pool holds the drawables strongly and a reference back
    // would form a cycle that keeps both alive. The shared part below can be used even when the
    // layer is gone.
    CAMetalLayer* m_Layer;  // valid while the layer lives
    std::shared_ptr<metal_standin::LayerShared> m_Shared;
    MTLRef<MTLTexture> m_Texture;
    // Atomic because the flag matters to both the thread that asks for drawables and the
    // completion thread that presents them.
    std::atomic<bool> m_PresentPending{false};
};

// One presented frame: the drawable texture's pixels, tightly packed rows.
struct CAMetalPresentedFrame
{
    uint64_t serial = 0;  // 0: nothing presented yet
    // Together with the format these give the size of pixels: 64 by 32 in an 8-bit BGRA format is
    // 64 * 32 * 4 = 8192 bytes, with no padding between rows.
    NSUInteger width = 0, height = 0;
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    std::vector<uint8_t> pixels;
};

class CAMetalLayer : public MTLObject
{
public:
    CAMetalLayer();

    MTLDevice* device() const { return m_Device.get(); }
    // A drawable's texture is made for one device, format, framebuffer-only setting and size.
    // Changing any of them leaves pooled drawables out of date, so set these up before asking for
    // a drawable, and do not mix old drawables with new settings.
    void setDevice(MTLDevice* device);
    MTLPixelFormat pixelFormat() const { return m_PixelFormat; }
    void setPixelFormat(MTLPixelFormat format);
    bool framebufferOnly() const { return m_FramebufferOnly; }
    void setFramebufferOnly(bool value);
    MTLSize drawableSize() const { return m_DrawableSize; }
    void setDrawableSize(NSUInteger width, NSUInteger height);
    bool presentsWithTransaction() const { return m_PresentsWithTransaction; }
    // This setter and the one for drawsAsynchronously just store a flag that can be read back.
    void setPresentsWithTransaction(bool value) { m_PresentsWithTransaction = value; }
    bool drawsAsynchronously() const { return m_DrawsAsynchronously; }
    void setDrawsAsynchronously(bool value) { m_DrawsAsynchronously = value; }
    NSUInteger maximumDrawableCount() const { return m_MaximumDrawableCount; }
    void setMaximumDrawableCount(NSUInteger count);

    // An autoreleased drawable, or nil when every drawable of the pool is
    // held or waits for its present.
    CAMetalDrawable* nextDrawable();

    // Copies the whole frame, pixels included, which is costly to do often. Compare
    // presentedFrameCount first to see whether there is a new one.
    CAMetalPresentedFrame presentedFrame() const;
    uint64_t presentedFrameCount() const;

    // The layer object's lock, held while the shell creates its proxies.
    void lock();
    // Pairs with lock() on the same thread; each lock needs its unlock, on early returns too.
    void unlock();

private:
    friend class MTLCommandBuffer;
    friend class CAMetalDrawable;
    ~CAMetalLayer() override;
    void RebuildPool();

    MTLRef<MTLDevice> m_Device;
    MTLPixelFormat m_PixelFormat = MTLPixelFormatBGRA8Unorm;
    bool m_FramebufferOnly = true;
    // Starts at 0 by 0, so a size has to be set before there is anything to draw into.
    MTLSize m_DrawableSize{0, 0, 1};
    bool m_PresentsWithTransaction = false;
    bool m_DrawsAsynchronously = false;
    NSUInteger m_MaximumDrawableCount = 3;
    // Holds a reference to each drawable, so releasing one after use returns it to the pool's
    // keeping and does not destroy it.
    std::vector<MTLRef<CAMetalDrawable>> m_Pool;
    std::shared_ptr<metal_standin::LayerShared> m_Shared;
};

// ---------------------------------------------------------------------------
// Class objects of the framework bundle and protocol probes

class MTLClass
{
public:
    const char* name() const { return m_Name; }
    bool hasProperty(const char* property) const;
    bool respondsToSelector(const char* selector) const;
    // Adds a method for the selector; false when the class already has it.
    bool addMethod(const char* selector);
    // A new +1 instance of the descriptor class.
    MTLObject* newInstance() const;

    // Public data with no constructor, so a table of classes can be written with brace
    // initialisers. The name is a stored pointer and has to outlive the entry.
    const char* m_Name;
    std::vector<std::string> m_Properties;
    std::vector<std::string> m_Selectors;
    // Factory behind newInstance; a plain function pointer, so it cannot capture any state.
    MTLObject* (*m_Make)();
};

// Whether the protocol ("MTLTexture") declares the selector.
bool MTLProtocolDeclaresSelector(const char* protocol, const char* selector);

// "/System/Library/Frameworks/Metal.framework" as a loadable bundle.
class MetalFrameworkBundle
{
public:
    static const char* Path() { return "/System/Library/Frameworks/Metal.framework"; }
    bool Load();
    void Unload();
    bool IsLoaded() const { return m_Loaded; }
    // The descriptor class of that name; null when the bundle is not loaded
    // or has no such class.
    MTLClass* classNamed(const char* name) const;

private:
    // Decides whether classNamed finds anything, so Load has to come first. It belongs to this
    // bundle object, and another instance starts unloaded.
    bool m_Loaded = false;
};

// ---------------------------------------------------------------------------
// Choosing the stand-in

// The system's default device: the stand-in when it was enabled (the host's
// --metal), nil otherwise.  A +1 reference to the one process-wide device.
extern "C" MTLDevice* MTLCreateSystemDefaultDevice();
// The host's switch; exported from the executable so that the shell can find
// it on the main program.
extern "C" void ZeruzMetalStandInEnable(bool enabled);
// C linkage keeps the exported name unmangled, which a lookup by name in the running program
// depends on. The two functions below have C++ names and are for code that links to them directly.
extern "C" bool ZeruzMetalStandInEnabled();
// Takes effect for later calls of MTLCreateSystemDefaultDevice, so set it before the device is
// first asked for. Turning it off does not take back a device that was already handed out.
void SetMetalStandInEnabled(bool enabled);
bool IsMetalStandInEnabled();
// Stops every stand-in device's threads once their committed work is done
// and joins them.  A process calls it before it exits: the
// process-wide default device is never released, and the software
// rasteriser tears itself down in exit handlers, under a replay still
// running.
void MTLStandInStopDevices();
