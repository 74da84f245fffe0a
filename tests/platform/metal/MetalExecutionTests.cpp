// The stand-in carries out what it records on its own GLES context over
// llvmpipe: functions packed by the shader packer (with their GLSL ES
// twins) draw and compute, and the pixels land in texture memory where
// Metal puts them (row 0 at the top).  64 x 64 targets; every expected pixel
// comes from the clip-space maths of the scene.
#include "MetalTestSupport.h"

#include <cmath>
#include <fstream>
#include <sstream>

using metal_test::Fixture;

namespace
{
// Clip x maps to column (x + 1) / 2 * 64 and clip y to row (1 - y) / 2 * 64, so clip x -0.5 is
// column 16 and clip y 0.5 is row 16. ExecPixel relies on this width, so images read through it
// must be 64 pixels wide.
constexpr NSUInteger kExecSize = 64;

// Six packed floats, 24 bytes: the position at offset 0 and uv at offset 16. ExecPipeline's
// attribute offsets and stride repeat this layout, so the two must change together.
struct ExecVertex
{
    float x, y, z, w, u, v;
};

// Bytes of the per-draw block as the shaders read them, two float4 values in 32 bytes. The order
// of the members is part of the shader interface.
struct ExecPerDraw
{
    float color[4];
    float offset[4];
};

// A file that cannot be opened gives an empty string and no error here, so callers notice a
// missing shader only through the library or function made from it.
std::string ExecReadShader(const char* name)
{
    std::ifstream in(std::string(ZERUZ_METAL_TEST_SHADERS) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compiles one packed file and takes its entry point, main0. A failed library gives an empty
// reference instead of a null dereference, and the callers assert on it or pass the emptiness on.
MTLRef<MTLFunction> ExecFunction(Fixture& f, const char* file)
{
    NSError* error = nullptr;
    MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(f.device->newLibraryWithSource(ExecReadShader(file), nullptr, &error));
    if (!library)
        return MTLRef<MTLFunction>();
    return MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("main0"));
}

// The defaults describe the plain case: RGBA8 colour, one sample, no depth or stencil, no
// blending. A test changes only the fields it is about, and the formats and sample count must
// match the pass it draws into.
struct ExecPipelineOptions
{
    MTLPixelFormat color = MTLPixelFormatRGBA8Unorm;
    MTLPixelFormat depth = MTLPixelFormatInvalid;
    MTLPixelFormat stencil = MTLPixelFormatInvalid;
    NSUInteger samples = 1;
    bool blend = false;
    NSUInteger writeMask = MTLColorWriteMaskAll;
    const char* fragment = "ExecColor.frag.metal";
};

// Attribute 0: float4 position, attribute 1: float2 uv, both from vertex
// buffer 1 (buffer 0 is the per-draw block).
MTLRef<MTLRenderPipelineState> ExecPipeline(Fixture& f, const ExecPipelineOptions& o = ExecPipelineOptions())
{
    MTLRef<MTLRenderPipelineDescriptor> d = MTLRef<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    d->vertexFunction = ExecFunction(f, "ExecColor.vert.metal");
    d->fragmentFunction = ExecFunction(f, o.fragment);
    // A missing function ends in an empty pipeline reference, so the test's own ASSERT reports it.
    if (!d->vertexFunction || !d->fragmentFunction)
        return MTLRef<MTLRenderPipelineState>();
    MTLRef<MTLVertexDescriptor> vd = MTLRef<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
    // The values are format, offset and buffer index. The uv offset is 16 because the float4
    // before it takes 4 * 4 bytes.
    vd->attributes[0] = {MTLVertexFormatFloat4, 0, 1};
    vd->attributes[1] = {MTLVertexFormatFloat2, 16, 1};
    vd->layouts[1].stride = sizeof(ExecVertex);
    d->vertexDescriptor = vd;
    d->colorAttachments[0].pixelFormat = o.color;
    d->colorAttachments[0].writeMask = o.writeMask;
    if (o.blend)
    {
        d->colorAttachments[0].blendingEnabled = true;
        // Colour becomes source * a + destination * (1 - a), while alpha is taken from the source
        // unchanged. Red at alpha 0.5 over blue gives about (0.5, 0, 0.5) with alpha 0.5.
        d->colorAttachments[0].sourceRGBBlendFactor = MTLBlendFactorSourceAlpha;
        d->colorAttachments[0].destinationRGBBlendFactor = MTLBlendFactorOneMinusSourceAlpha;
        d->colorAttachments[0].sourceAlphaBlendFactor = MTLBlendFactorOne;
        d->colorAttachments[0].destinationAlphaBlendFactor = MTLBlendFactorZero;
    }
    d->depthAttachmentPixelFormat = o.depth;
    d->stencilAttachmentPixelFormat = o.stencil;
    d->sampleCount = o.samples;
    // The error text is dropped; a failure shows up as an empty reference, which callers have to
    // check before drawing.
    NSError* error = nullptr;
    return MTLRef<MTLRenderPipelineState>::Adopt(f.device->newRenderPipelineStateWithDescriptor(d.get(), &error));
}

// Draws `vertices` as triangles with one colour and clip-space offset; the
// vertex bytes go to a shared buffer of their own.
void ExecDraw(Fixture& f, MTLRenderCommandEncoder* e, const std::vector<ExecVertex>& vertices, const float color[4],
              float z = 0.0f)
{
    // Only the z part of the offset is used. The vertices have z 0 and w 1, so this value becomes
    // the depth of the whole draw.
    ExecPerDraw perDraw = {{color[0], color[1], color[2], color[3]}, {0, 0, z, 0}};
    // Both buffers are local references that go away when this function returns, before the
    // command buffer is even committed. This works because a Metal command buffer keeps the
    // resources it uses alive until it completes. Fresh buffers also mean that a later draw cannot
    // overwrite the data of an earlier one.
    MTLRef<MTLBuffer> constants = f.Buffer(sizeof(perDraw));
    memcpy(constants->contents(), &perDraw, sizeof(perDraw));
    MTLRef<MTLBuffer> vb = f.Buffer(vertices.size() * sizeof(ExecVertex));
    memcpy(vb->contents(), vertices.data(), vertices.size() * sizeof(ExecVertex));
    // The indices are fixed by the pipeline: the block at 0 and the vertices at 1, as in
    // ExecPipeline's vertex descriptor.
    e->setVertexBuffer(constants.get(), 0, 0);
    e->setVertexBuffer(vb.get(), 0, 1);
    e->drawPrimitives(MTLPrimitiveTypeTriangle, 0, vertices.size());
}

// Takes the lower left and upper right corners in clip space. x0 < x1 and y0 < y1 must hold, or
// the winding flips. The corner at y1 gets v 0, so an image is drawn with its first row at the
// top.
std::vector<ExecVertex> ExecQuad(float x0, float y0, float x1, float y1)
{
    // Two counter-clockwise triangles (y up); uv (0, 0) at the top left.
    ExecVertex a{x0, y0, 0, 1, 0, 1}, b{x1, y0, 0, 1, 1, 1}, c{x1, y1, 0, 1, 1, 0}, d{x0, y1, 0, 1, 0, 0};
    return {a, b, c, a, c, d};
}

// Pixel (x, y) of a read-back RGBA8 or BGRA8 image, y = 0 the top row.
const uint8_t* ExecPixel(const std::vector<uint8_t>& pixels, NSUInteger x, NSUInteger y)
{
    // Rows are tightly packed, four bytes a pixel: pixel (32, 37) starts at byte (37 * 64 + 32) *
    // 4 = 9600. Nothing checks the range.
    return pixels.data() + (y * kExecSize + x) * 4;
}

// Widening to int lets a failed comparison print numbers instead of characters, and one EXPECT_EQ
// covers all four channels. The bytes stay in memory order, so a BGRA image yields blue first.
std::vector<int> ExecRGBA(const std::vector<uint8_t>& pixels, NSUInteger x, NSUInteger y)
{
    const uint8_t* p = ExecPixel(pixels, x, y);
    return {p[0], p[1], p[2], p[3]};
}

const float kExecRed[4] = {1, 0, 0, 1};
const float kExecGreen[4] = {0, 1, 0, 1};
// These are in RGBA byte order; the tests with BGRA targets write out their own expected bytes.
const std::vector<int> kExecRedPixel = {255, 0, 0, 255};
const std::vector<int> kExecGreenPixel = {0, 255, 0, 255};
const std::vector<int> kExecBluePixel = {0, 0, 255, 255};
}

// One triangle is checked at its centre, near its edges and at the corners of the target, so a
// shape that is flipped, shifted or scaled wrongly misses at least one of the pixels.
TEST(MetalExecution, APackedTriangleFillsItsCentroidAndLeavesTheClearedCorners)
{
    Fixture f;
    MTLRef<MTLRenderPipelineState> pipeline = ExecPipeline(f);
    ASSERT_TRUE(pipeline);
    MTLRef<MTLTexture> target = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(target.get(), {0, 0, 1, 1}));
    e->setRenderPipelineState(pipeline.get());
    // Clip (-0.5, -0.5), (0.5, -0.5), (0, 0.5): centroid (0, -1/6), which is
    // column 32 and row (1 + 1/6) / 2 * 64 = 37.3 with row 0 at the top.
    ExecDraw(f, e, {{-0.5f, -0.5f, 0, 1, 0, 0}, {0.5f, -0.5f, 0, 1, 0, 0}, {0, 0.5f, 0, 1, 0, 0}}, kExecRed);
    e->endEncoding();
    cb->commit();
    // The pixels exist only once the device has run the buffer, so the wait must come before the
    // read.
    cb->waitUntilCompleted();
    std::vector<uint8_t> pixels = metal_test::ReadTexture(target.get());
    EXPECT_EQ(ExecRGBA(pixels, 32, 37), kExecRedPixel);
    for (NSUInteger corner : {0u, 63u})
    {
        EXPECT_EQ(ExecRGBA(pixels, corner, 0), kExecBluePixel) << corner;
        EXPECT_EQ(ExecRGBA(pixels, corner, 63), kExecBluePixel) << corner;
    }
    // The apex (clip y 0.5) is row 16; the base (clip y -0.5) row 48.
    EXPECT_EQ(ExecRGBA(pixels, 32, 18), kExecRedPixel);
    // Four rows above the apex, so still the clear colour. At row 18, checked just before, the
    // triangle reaches little more than one column to either side of the middle, which ties the
    // apex down closely.
    EXPECT_EQ(ExecRGBA(pixels, 32, 12), kExecBluePixel);
    // At row 46 the left edge is near column 16.8, so column 20 lies inside. Row 50 in the same
    // column is below the base at row 48.
    EXPECT_EQ(ExecRGBA(pixels, 20, 46), kExecRedPixel);
    EXPECT_EQ(ExecRGBA(pixels, 20, 50), kExecBluePixel);
    EXPECT_GT(cb->GPUEndTime(), 0.0);
    EXPECT_GE(cb->GPUEndTime(), cb->GPUStartTime());
    EXPECT_TRUE(f.device->validationReports().empty());
}

// Two passes pin down two separate conventions: which way up a target is drawn, and which way up
// an uploaded image is sampled. Checking them apart matters because two flips in one picture would
// cancel each other out.
TEST(MetalExecution, PositiveClipYIsTheUpperHalfAndTheFirstTextureRowIsVZero)
{
    Fixture f;
    MTLRef<MTLRenderPipelineState> colour = ExecPipeline(f);
    ExecPipelineOptions textured;
    textured.fragment = "ExecTexture.frag.metal";
    MTLRef<MTLRenderPipelineState> sampling = ExecPipeline(f, textured);
    ASSERT_TRUE(colour && sampling);

    // A triangle wholly above clip y 0 covers only rows above 32.
    MTLRef<MTLTexture> upper = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
    // A 1 x 2 BGRA texture: first uploaded row red, second green.
    MTLRef<MTLTexture> image = f.Texture(MTLPixelFormatBGRA8Unorm, 1, 2, MTLTextureUsageShaderRead);
    // BGRA byte order: (0, 0, 255, 255) is red and (0, 255, 0, 255) is green. With one texel per
    // row, a row is 4 bytes long, which is the last argument of the upload.
    const uint8_t rows[8] = {0, 0, 255, 255, 0, 255, 0, 255};
    image->replaceRegion(MTLRegionMake2D(0, 0, 1, 2), 0, rows, 4);
    MTLRef<MTLTexture> sampled = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);

    MTLCommandBuffer* cb = f.queue->commandBuffer();
    MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(upper.get(), {0, 0, 1, 1}));
    e->setRenderPipelineState(colour.get());
    ExecDraw(f, e, {{-0.5f, 0.25f, 0, 1, 0, 0}, {0.5f, 0.25f, 0, 1, 0, 0}, {0, 0.75f, 0, 1, 0, 0}}, kExecRed);
    e->endEncoding();
    // The first encoder has ended before this one begins, as a command buffer can have only one
    // encoder open at a time. The pipeline is set again because encoder state does not carry over.
    e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(sampled.get(), {0, 0, 0, 1}));
    e->setRenderPipelineState(sampling.get());
    e->setFragmentTexture(image.get(), 0);
    // The quad is drawn with the red constant, yet green is expected in its lower half, so the
    // colour must come from the texture and not from the block.
    ExecDraw(f, e, ExecQuad(-1, -1, 1, 1), kExecRed);
    e->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();

    std::vector<uint8_t> pixels = metal_test::ReadTexture(upper.get());
    // Clip y 0.25..0.75 is rows 8..24; the centroid (0, 0.417) row 18.7.
    EXPECT_EQ(ExecRGBA(pixels, 32, 18), kExecRedPixel);
    // A target drawn upside down would have the triangle in rows 40 to 56, and this pixel at row
    // 46 would be red.
    EXPECT_EQ(ExecRGBA(pixels, 32, 64 - 18), kExecBluePixel);
    for (NSUInteger y = 32; y < kExecSize; ++y)
    {
        EXPECT_EQ(ExecRGBA(pixels, 32, y), kExecBluePixel) << y;
    }
    // v runs 0 at the top to 1 at the bottom: the top half samples row 0.
    pixels = metal_test::ReadTexture(sampled.get());
    EXPECT_EQ(ExecRGBA(pixels, 32, 4), kExecRedPixel);
    // Row 28 has its centre at v = 28.5 / 64 = 0.445, close to the border between the two texels.
    // Pure red there, and pure green at row 36, also shows that the texels are not blended into
    // each other.
    EXPECT_EQ(ExecRGBA(pixels, 32, 28), kExecRedPixel);
    EXPECT_EQ(ExecRGBA(pixels, 32, 36), kExecGreenPixel);
    EXPECT_EQ(ExecRGBA(pixels, 32, 60), kExecGreenPixel);
}

// An 8-bit alpha texture (a glyph atlas) samples as (0, 0, 0, a), and a
// region written after a first draw reaches the next one.  Rows: 255 over
// 64, then the lower row rewritten to 200.
TEST(MetalExecution, AnAlphaOnlyTextureSamplesAsBlackWithItsAlphaAndTakesLaterRegionWrites)
{
    // The same texture is drawn twice with a CPU write in between, so a copy kept from the first
    // draw would show up as the old alpha in the second.
    Fixture f;
    ExecPipelineOptions textured;
    textured.fragment = "ExecTexture.frag.metal";
    MTLRef<MTLRenderPipelineState> sampling = ExecPipeline(f, textured);
    ASSERT_TRUE(sampling);
    MTLRef<MTLTexture> glyphs = f.Texture(MTLPixelFormatA8Unorm, 1, 2, MTLTextureUsageShaderRead);
    const uint8_t rows[2] = {255, 64};
    glyphs->replaceRegion(MTLRegionMake2D(0, 0, 1, 2), 0, rows, 1);
    // Every call makes a new target, so no pixel of the first draw can pass for a result of the
    // second. Because the lambda waits for completion, the CPU write that follows it cannot race
    // with the draw.
    auto draw = [&]() {
        MTLRef<MTLTexture> target = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
        MTLCommandBuffer* cb = f.queue->commandBuffer();
        MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(target.get(), {0, 0, 1, 1}));
        e->setRenderPipelineState(sampling.get());
        e->setFragmentTexture(glyphs.get(), 0);
        ExecDraw(f, e, ExecQuad(-1, -1, 1, 1), kExecRed);
        e->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        return metal_test::ReadTexture(target.get());
    };
    std::vector<uint8_t> pixels = draw();
    // Blending is off, so the sampled alpha replaces the clear colour's alpha. Row 4 falls in the
    // upper texel with 255 and row 60 in the lower one with 64.
    EXPECT_EQ(ExecRGBA(pixels, 32, 4), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(ExecRGBA(pixels, 32, 60), (std::vector<int>{0, 0, 0, 64}));
    const uint8_t lower = 200;
    // The region starts at y 1 and is one row high, so only the lower texel changes from 64 to
    // 200. The upper one must still read 255 afterwards.
    glyphs->replaceRegion(MTLRegionMake2D(0, 1, 1, 1), 0, &lower, 1);
    pixels = draw();
    EXPECT_EQ(ExecRGBA(pixels, 32, 4), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(ExecRGBA(pixels, 32, 60), (std::vector<int>{0, 0, 0, 200}));
    EXPECT_TRUE(f.device->validationReports().empty());
}

// The result depends on three things together: the triangle's own direction, the winding declared
// as front, and the side that is culled. The table flips them in turn, so an inverted winding or a
// swapped cull mode fails some row.
TEST(MetalExecution, BackFaceCullingKeepsTheFacesTheWindingMakesFront)
{
    Fixture f;
    MTLRef<MTLRenderPipelineState> pipeline = ExecPipeline(f);
    ASSERT_TRUE(pipeline);
    // The triangle runs counter-clockwise in clip space (y up).
    const std::vector<ExecVertex> ccw = {{-0.5f, -0.5f, 0, 1, 0, 0}, {0.5f, -0.5f, 0, 1, 0, 0}, {0, 0.5f, 0, 1, 0, 0}};
    // Swapping the last two vertices reverses the direction but covers the same pixels, so one
    // sample point serves both triangles.
    const std::vector<ExecVertex> cw = {ccw[0], ccw[2], ccw[1]};
    // In the first case a counter-clockwise triangle is front-facing and survives back culling. In
    // the second, clockwise is front, so the same triangle is a back face and disappears. The
    // fifth culls front faces, so that back face is drawn again.
    struct Case
    {
        MTLWinding winding;
        MTLCullMode cull;
        bool clockwiseTriangle;
        bool drawn;
    } cases[] = {
        {MTLWindingCounterClockwise, MTLCullModeBack, false, true},
        {MTLWindingClockwise, MTLCullModeBack, false, false},
        {MTLWindingClockwise, MTLCullModeBack, true, true},
        {MTLWindingCounterClockwise, MTLCullModeBack, true, false},
        {MTLWindingClockwise, MTLCullModeFront, false, true},
        {MTLWindingClockwise, MTLCullModeNone, true, true},
    };
    for (const Case& c : cases)
    {
        MTLRef<MTLTexture> target = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
        MTLCommandBuffer* cb = f.queue->commandBuffer();
        MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(target.get(), {0, 0, 1, 1}));
        e->setRenderPipelineState(pipeline.get());
        e->setFrontFacingWinding(c.winding);
        e->setCullMode(c.cull);
        ExecDraw(f, e, c.clockwiseTriangle ? cw : ccw, kExecRed);
        e->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        // (32, 37) is the centroid: red if the triangle was drawn, the blue clear colour if it was
        // culled.
        EXPECT_EQ(ExecRGBA(metal_test::ReadTexture(target.get()), 32, 37), c.drawn ? kExecRedPixel : kExecBluePixel)
            << "winding " << c.winding << " cull " << c.cull << " clockwise triangle " << c.clockwiseTriangle;
    }
}

// Both drawing orders have to give the same picture. With a single order, a device that ignored
// depth could pass just because the nearer quad happened to come last.
TEST(MetalExecution, DepthLessKeepsTheNearerQuadWhicheverIsDrawnFirst)
{
    Fixture f;
    ExecPipelineOptions o;
    o.depth = MTLPixelFormatDepth32Float;
    MTLRef<MTLRenderPipelineState> pipeline = ExecPipeline(f, o);
    ASSERT_TRUE(pipeline);
    MTLRef<MTLDepthStencilDescriptor> dd = MTLRef<MTLDepthStencilDescriptor>::Adopt(new MTLDepthStencilDescriptor());
    // Comparison and writing are both needed. Without the write the stored depth would stay at
    // 1.0, both quads would pass, and the last one drawn would win.
    dd->depthCompareFunction = MTLCompareFunctionLess;
    dd->depthWriteEnabled = true;
    MTLRef<MTLDepthStencilState> less = MTLRef<MTLDepthStencilState>::Adopt(f.device->newDepthStencilStateWithDescriptor(dd.get()));
    // Both rounds share this texture, so the clear to 1.0 at the start of each pass is what keeps
    // depths of the first round out of the second.
    MTLRef<MTLTexture> depth = f.Texture(MTLPixelFormatDepth32Float, kExecSize, kExecSize, MTLTextureUsageRenderTarget, MTLStorageModePrivate);
    for (bool nearFirst : {false, true})
    {
        MTLRef<MTLTexture> target = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
        MTLRenderPassDescriptor* pass = Fixture::ClearPass(target.get(), {0, 0, 1, 1});
        pass->depthAttachment.texture = depth;
        pass->depthAttachment.loadAction = MTLLoadActionClear;
        pass->depthAttachment.clearDepth = 1.0;
        MTLCommandBuffer* cb = f.queue->commandBuffer();
        MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(pass);
        e->setRenderPipelineState(pipeline.get());
        e->setDepthStencilState(less.get());
        // Left quad red at depth 0.5 over columns 0..40, right quad green at
        // depth 0.25 over columns 24..64: the overlap 24..40 is green.
        const std::vector<ExecVertex> left = ExecQuad(-1, -1, 0.25f, 1), right = ExecQuad(-0.25f, -1, 1, 1);
        // With the near quad first, red at 0.5 fails against the stored 0.25 in the overlap. The
        // other way round, green at 0.25 passes against 0.5 and replaces red.
        if (nearFirst)
        {
            ExecDraw(f, e, right, kExecGreen, 0.25f);
            ExecDraw(f, e, left, kExecRed, 0.5f);
        }
        else
        {
            ExecDraw(f, e, left, kExecRed, 0.5f);
            ExecDraw(f, e, right, kExecGreen, 0.25f);
        }
        e->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        std::vector<uint8_t> pixels = metal_test::ReadTexture(target.get());
        // Column 10 is covered by the left quad alone, 32 lies in the overlap and 54 in the right
        // quad alone. The outer two show that both quads were really drawn.
        EXPECT_EQ(ExecRGBA(pixels, 10, 32), kExecRedPixel) << nearFirst;
        EXPECT_EQ(ExecRGBA(pixels, 32, 32), kExecGreenPixel) << nearFirst;
        EXPECT_EQ(ExecRGBA(pixels, 54, 32), kExecGreenPixel) << nearFirst;
    }
}

// Two independent passes share one command buffer: a blended quad on its own target, then a
// stencil mask followed by a draw limited by it.
TEST(MetalExecution, HalfRedBlendedOverBlueAndAStencilMaskLimitsADraw)
{
    Fixture f;
    ExecPipelineOptions blended;
    blended.blend = true;
    MTLRef<MTLRenderPipelineState> blend = ExecPipeline(f, blended);
    ExecPipelineOptions stencilled;
    stencilled.depth = MTLPixelFormatDepth32Float_Stencil8;
    stencilled.stencil = MTLPixelFormatDepth32Float_Stencil8;
    MTLRef<MTLRenderPipelineState> stencil = ExecPipeline(f, stencilled);
    // The options are reused after the pipeline above was built from them, so only maskOnly has
    // its colour writes turned off; its draw changes the stencil but no pixel.
    stencilled.writeMask = MTLColorWriteMaskNone;
    MTLRef<MTLRenderPipelineState> maskOnly = ExecPipeline(f, stencilled);
    ASSERT_TRUE(blend && stencil && maskOnly);

    MTLRef<MTLTexture> blendTarget = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(blendTarget.get(), {0, 0, 1, 1}));
    e->setRenderPipelineState(blend.get());
    // Alpha 0.5 is the blend weight, giving half of the red and leaving half of the blue clear
    // colour.
    const float halfRed[4] = {1, 0, 0, 0.5f};
    ExecDraw(f, e, ExecQuad(-1, -1, 1, 1), halfRed);
    e->endEncoding();

    // The stencil pass writes 1 under the left half, then draws red where
    // the stencil equals 1.
    auto makeState = [&](MTLCompareFunction compare, MTLStencilOperation pass) {
        MTLRef<MTLStencilDescriptor> s = MTLRef<MTLStencilDescriptor>::Adopt(new MTLStencilDescriptor());
        s->stencilCompareFunction = compare;
        s->depthStencilPassOperation = pass;
        MTLRef<MTLDepthStencilDescriptor> d = MTLRef<MTLDepthStencilDescriptor>::Adopt(new MTLDepthStencilDescriptor());
        d->frontFaceStencil = s;
        d->backFaceStencil = s;
        return MTLRef<MTLDepthStencilState>::Adopt(f.device->newDepthStencilStateWithDescriptor(d.get()));
    };
    MTLRef<MTLDepthStencilState> write = makeState(MTLCompareFunctionAlways, MTLStencilOperationReplace);
    MTLRef<MTLDepthStencilState> test = makeState(MTLCompareFunctionEqual, MTLStencilOperationKeep);
    MTLRef<MTLTexture> stencilTarget = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
    MTLRef<MTLTexture> depthStencil =
        f.Texture(MTLPixelFormatDepth32Float_Stencil8, kExecSize, kExecSize, MTLTextureUsageRenderTarget, MTLStorageModePrivate);
    MTLRenderPassDescriptor* pass = Fixture::ClearPass(stencilTarget.get(), {0, 0, 1, 1});
    // Depth and stencil share one combined texture, so it is attached in both places, matching the
    // formats both pipelines name.
    pass->depthAttachment.texture = depthStencil;
    pass->depthAttachment.loadAction = MTLLoadActionClear;
    pass->stencilAttachment.texture = depthStencil;
    pass->stencilAttachment.loadAction = MTLLoadActionClear;
    pass->stencilAttachment.clearStencil = 0;
    e = cb->renderCommandEncoderWithDescriptor(pass);
    e->setRenderPipelineState(maskOnly.get());
    e->setDepthStencilState(write.get());
    // Set once for both draws, since the reference value stays in the encoder when the pipeline
    // and the depth-stencil state change. The first draw writes 1 and the second compares against
    // 1.
    e->setStencilReferenceValue(1);
    // Clip x -1 to 0 is columns 0 to 31. The green is never to be seen: if it shows up at column
    // 16 or anywhere else, the colour mask was ignored.
    ExecDraw(f, e, ExecQuad(-1, -1, 0, 1), kExecGreen);
    e->setRenderPipelineState(stencil.get());
    e->setDepthStencilState(test.get());
    // The quad covers the whole target, so the stencil is all that keeps the right half blue.
    ExecDraw(f, e, ExecQuad(-1, -1, 1, 1), kExecRed);
    e->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();

    std::vector<uint8_t> pixels = metal_test::ReadTexture(blendTarget.get());
    const uint8_t* p = ExecPixel(pixels, 32, 32);
    // Half of 255 is 127.5, which may round to 127 or 128, hence the tolerance of one.
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[2], 128, 1);
    pixels = metal_test::ReadTexture(stencilTarget.get());
    // Column 16 lies in the masked left half, where the stencil is 1, and column 48 in the right
    // half, where it is still the cleared 0.
    EXPECT_EQ(ExecRGBA(pixels, 16, 32), kExecRedPixel);
    EXPECT_EQ(ExecRGBA(pixels, 48, 32), kExecBluePixel);
}

// Drawing goes to a texture with four samples per pixel, and the end of the pass averages them
// into a single-sample texture that can be read back. An edge pixel with a mixed colour shows that
// both steps took place.
TEST(MetalExecution, AFourTimesMultisampledPassResolvesAnEdgePixelToAnIntermediateValue)
{
    Fixture f;
    ExecPipelineOptions o;
    o.samples = 4;
    MTLRef<MTLRenderPipelineState> pipeline = ExecPipeline(f, o);
    ASSERT_TRUE(pipeline);
    MTLRef<MTLTexture> msaa = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize, MTLTextureUsageRenderTarget,
                                        MTLStorageModePrivate, 4);
    MTLRef<MTLTexture> resolved = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
    // The store action asks for the resolve and resolveTexture names where it goes; both are
    // needed. The sample count of 4 has to be the same in the pipeline and in the texture drawn
    // to.
    MTLRenderPassDescriptor* pass = Fixture::ClearPass(msaa.get(), {0, 0, 1, 1}, MTLStoreActionMultisampleResolve);
    pass->colorAttachments[0].resolveTexture = resolved;
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(pass);
    e->setRenderPipelineState(pipeline.get());
    // The lower-right half below the diagonal y = x: the edge runs through
    // the centres of pixels (c, 63 - c).
    ExecDraw(f, e, {{-1, -1, 0, 1, 0, 0}, {1, -1, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0}}, kExecRed);
    e->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    std::vector<uint8_t> pixels = metal_test::ReadTexture(resolved.get());
    // Pixel (48, 56) is well below the diagonal and (48, 8) well above it, so these are pure
    // colours even after averaging.
    EXPECT_EQ(ExecRGBA(pixels, 48, 56), kExecRedPixel);
    EXPECT_EQ(ExecRGBA(pixels, 48, 8), kExecBluePixel);
    // With c = 32 the edge pixel is (32, 63 - 32) = (32, 31), cut through its centre.
    const uint8_t* edge = ExecPixel(pixels, 32, 31);
    // One to three covered samples out of four give a red of about 64, 128 or 191. The bounds
    // admit all of these but reject 0 and 255, so the test does not depend on the sample
    // positions.
    EXPECT_GT(edge[0], 20);
    EXPECT_LT(edge[0], 235);
    // Each sample is either pure red or pure blue, so the two shares add up to full intensity,
    // give or take rounding.
    EXPECT_NEAR(edge[0] + edge[2], 255, 2);
    EXPECT_TRUE(f.device->validationReports().empty());
}

// Both blocks live in one buffer at different offsets, and the second is written after the first
// command buffer was encoded but before either is committed. Each draw must read the block at its
// own offset.
TEST(MetalExecution, BackToBackBuffersReadTheOffsetsTheCPUWroteBetweenEncodingThem)
{
    Fixture f;
    MTLRef<MTLRenderPipelineState> pipeline = ExecPipeline(f);
    ASSERT_TRUE(pipeline);
    // Room for two slots of 256 bytes, far more than the 32 bytes a block takes.
    MTLRef<MTLBuffer> shared = f.Buffer(512);
    MTLRef<MTLBuffer> vertices = f.Buffer(6 * sizeof(ExecVertex));
    const std::vector<ExecVertex> quad = ExecQuad(-1, -1, 1, 1);
    memcpy(vertices->contents(), quad.data(), 6 * sizeof(ExecVertex));
    MTLRef<MTLTexture> targets[2] = {f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize),
                                     f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize)};
    const float* colours[2] = {kExecRed, kExecGreen};
    MTLCommandBuffer* buffers[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // Each buffer's block is written just before that buffer is encoded.
        ExecPerDraw block = {{colours[i][0], colours[i][1], colours[i][2], colours[i][3]}, {0, 0, 0, 0}};
        memcpy(static_cast<uint8_t*>(shared->contents()) + 256 * i, &block, sizeof(block));
        buffers[i] = f.queue->commandBuffer();
        MTLRenderCommandEncoder* e = buffers[i]->renderCommandEncoderWithDescriptor(Fixture::ClearPass(targets[i].get(), {0, 0, 1, 1}));
        e->setRenderPipelineState(pipeline.get());
        // Same buffer, different offset: 0 for the red draw and 256 for the green one. If the
        // offset were ignored, both targets would come out in the same colour.
        e->setVertexBuffer(shared.get(), 256 * i, 0);
        e->setVertexBuffer(vertices.get(), 0, 1);
        e->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 6);
        e->endEncoding();
    }
    buffers[0]->commit();
    buffers[1]->commit();
    // The buffers run in commit order on one queue, so waiting for the second also covers the
    // first.
    buffers[1]->waitUntilCompleted();
    EXPECT_EQ(ExecRGBA(metal_test::ReadTexture(targets[0].get()), 32, 32), kExecRedPixel);
    EXPECT_EQ(ExecRGBA(metal_test::ReadTexture(targets[1].get()), 32, 32), kExecGreenPixel);
}

// An encoder starts with no buffer arguments: a draw whose block argument
// its encoder never set does not read the block an earlier encoder bound
// at that index, and reads zeros (transparent black) instead.
TEST(MetalExecution, ABlockArgumentDoesNotCarryOverToTheNextEncoder)
{
    Fixture f;
    MTLRef<MTLRenderPipelineState> pipeline = ExecPipeline(f);
    ASSERT_TRUE(pipeline);
    MTLRef<MTLBuffer> block = f.Buffer(256);
    MTLRef<MTLBuffer> vertices = f.Buffer(6 * sizeof(ExecVertex));
    const std::vector<ExecVertex> quad = ExecQuad(-1, -1, 1, 1);
    memcpy(vertices->contents(), quad.data(), 6 * sizeof(ExecVertex));
    const ExecPerDraw red = {{kExecRed[0], kExecRed[1], kExecRed[2], kExecRed[3]}, {0, 0, 0, 0}};
    memcpy(block->contents(), &red, sizeof(red));
    MTLRef<MTLTexture> targets[2] = {f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize),
                                     f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize)};
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    for (int i = 0; i < 2; ++i)
    {
        MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(targets[i].get(), {0, 0, 1, 1}));
        e->setRenderPipelineState(pipeline.get());
        // Only the first encoder binds the block. The vertices are bound in both, so the second
        // draw still has its full quad and differs from the first in the block alone.
        if (i == 0)
            e->setVertexBuffer(block.get(), 0, 0);
        e->setVertexBuffer(vertices.get(), 0, 1);
        e->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 6);
        e->endEncoding();
    }
    cb->commit();
    cb->waitUntilCompleted();
    EXPECT_EQ(ExecRGBA(metal_test::ReadTexture(targets[0].get()), 32, 32), kExecRedPixel);
    // All zeros, not the blue clear colour, proves that the second quad was drawn: zero colour
    // came from the unset block, and its zero offset left the quad in place.
    EXPECT_EQ(ExecRGBA(metal_test::ReadTexture(targets[1].get()), 32, 32), (std::vector<int>{0, 0, 0, 0}));
}

// Index values, their width and the base vertex are tested together by drawing one half of the
// target and leaving the other alone.
TEST(MetalExecution, IndexedDrawsWithABaseVertexReachTheVerticesTheyName)
{
    Fixture f;
    MTLRef<MTLRenderPipelineState> pipeline = ExecPipeline(f);
    ASSERT_TRUE(pipeline);
    // Vertices 0..3 a left quad, 4..7 a right one; indices 0..3 with base
    // vertex 4 reach the right quad only.
    const ExecVertex v[8] = {{-1, -1, 0, 1, 0, 0}, {0, -1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}, {-1, 1, 0, 1, 0, 0},
                             {0, -1, 0, 1, 0, 0},  {1, -1, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}};
    MTLRef<MTLBuffer> vb = f.Buffer(sizeof(v));
    memcpy(vb->contents(), v, sizeof(v));
    ExecPerDraw block = {{1, 0, 0, 1}, {0, 0, 0, 0}};
    MTLRef<MTLBuffer> constants = f.Buffer(sizeof(block));
    memcpy(constants->contents(), &block, sizeof(block));
    // The same six indices are stored in both widths, 12 bytes and then 24. If the 32-bit ones
    // were read as 16-bit on a little-endian machine they would be 0, 0, 1, 0, 2, 0, two triangles
    // without area, and nothing would be drawn.
    for (MTLIndexType type : {MTLIndexTypeUInt16, MTLIndexTypeUInt32})
    {
        MTLRef<MTLBuffer> ib = f.Buffer(64);
        if (type == MTLIndexTypeUInt16)
        {
            const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
            memcpy(ib->contents(), indices, sizeof(indices));
        }
        else
        {
            const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
            memcpy(ib->contents(), indices, sizeof(indices));
        }
        MTLRef<MTLTexture> target = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
        MTLCommandBuffer* cb = f.queue->commandBuffer();
        MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(target.get(), {0, 0, 1, 1}));
        e->setRenderPipelineState(pipeline.get());
        e->setVertexBuffer(constants.get(), 0, 0);
        e->setVertexBuffer(vb.get(), 0, 1);
        // After the index buffer come its offset 0, one instance, base vertex 4 and base instance
        // 0. The base is added to each index, so index 2 fetches vertex 6, the corner (1, 1).
        e->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, type, ib.get(), 0, 1, 4, 0);
        e->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        std::vector<uint8_t> pixels = metal_test::ReadTexture(target.get());
        // Without the base vertex the left quad would be drawn, and the two expected colours would
        // change places.
        EXPECT_EQ(ExecRGBA(pixels, 48, 32), kExecRedPixel) << type;
        EXPECT_EQ(ExecRGBA(pixels, 16, 32), kExecBluePixel) << type;
    }
}

// A compute kernel writes to a shared buffer that the CPU then reads directly. Each slot must hold
// its own index, so threads that are missing, repeated or wrongly numbered all leave a trace.
TEST(MetalExecution, APackedKernelWritesEachThreadsIndexIntoASharedBuffer)
{
    Fixture f;
    MTLRef<MTLFunction> kernel = ExecFunction(f, "ExecIndex.comp.metal");
    ASSERT_TRUE(kernel);
    EXPECT_EQ(kernel->functionType(), MTLFunctionTypeKernel);
    NSError* error = nullptr;
    MTLRef<MTLComputePipelineState> pipeline =
        MTLRef<MTLComputePipelineState>::Adopt(f.device->newComputePipelineStateWithFunction(kernel.get(), &error));
    ASSERT_TRUE(pipeline);
    MTLRef<MTLBuffer> out = f.Buffer(256 * sizeof(uint32_t));
    // Filling with 0xFF makes an unwritten slot read 4294967295. A zeroed buffer would let slot 0
    // pass without any write.
    memset(out->contents(), 0xFF, 256 * sizeof(uint32_t));
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    MTLComputeCommandEncoder* e = cb->computeCommandEncoder();
    e->setComputePipelineState(pipeline.get());
    e->setBuffer(out.get(), 0, 0);
    // Four groups of 64 threads make 256 threads, one per slot of the buffer.
    e->dispatchThreadgroups(MTLSizeMake(4, 1, 1), MTLSizeMake(64, 1, 1));
    e->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    const uint32_t* values = static_cast<const uint32_t*>(out->contents());
    for (uint32_t i = 0; i < 256; ++i)
    {
        // An ASSERT stops at the first wrong slot, so a dead kernel reports one failure and not
        // 256.
        ASSERT_EQ(values[i], i);
    }
}

TEST(MetalExecution, APresentedDrawableHoldsTheDrawnPixels)
{
    Fixture f;
    ExecPipelineOptions o;
    // The pipeline's colour format must be that of the layer, because the drawable's texture is
    // the render target.
    o.color = MTLPixelFormatBGRA8Unorm;
    MTLRef<MTLRenderPipelineState> pipeline = ExecPipeline(f, o);
    ASSERT_TRUE(pipeline);
    MTLRef<CAMetalLayer> layer = MTLRef<CAMetalLayer>::Adopt(new CAMetalLayer());
    layer->setDevice(f.device.get());
    layer->setPixelFormat(MTLPixelFormatBGRA8Unorm);
    layer->setDrawableSize(kExecSize, kExecSize);
    CAMetalDrawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(drawable->texture(), {0, 0, 1, 1}));
    e->setRenderPipelineState(pipeline.get());
    ExecDraw(f, e, {{-0.5f, -0.5f, 0, 1, 0, 0}, {0.5f, -0.5f, 0, 1, 0, 0}, {0, 0.5f, 0, 1, 0, 0}}, kExecRed);
    e->endEncoding();
    // Presentation is recorded before the commit, since nothing can be added to a committed
    // buffer. The frame is read from the layer after completion, so the test sees what was
    // presented and not just what was drawn.
    cb->presentDrawable(drawable);
    cb->commit();
    cb->waitUntilCompleted();
    CAMetalPresentedFrame frame = layer->presentedFrame();
    // 64 * 64 * 4 = 16384 bytes. Checked with an ASSERT because ExecPixel would otherwise read
    // past the end of a smaller frame.
    ASSERT_EQ(frame.pixels.size(), kExecSize * kExecSize * 4);
    // BGRA: red is (0, 0, 255, 255) in memory order.
    EXPECT_EQ(ExecRGBA(frame.pixels, 32, 37), (std::vector<int>{0, 0, 255, 255}));
    // The corner keeps the clear colour, and blue comes first in BGRA memory order.
    EXPECT_EQ(ExecRGBA(frame.pixels, 0, 0), (std::vector<int>{255, 0, 0, 255}));
}

// Of the three draws made here only one may leave pixels: the packed pipeline with execution on.
// The others must still carry out their clear, so a pass without a usable draw ends in blue and
// not in undefined content.
TEST(MetalExecution, WithExecutionOffOrWithoutTwinsAPassKeepsItsClearColour)
{
    // A hand-written library carries no twin: its pipeline draws nothing.
    const char* kSource = "vertex float4 v(uint id [[vertex_id]]) { return float4(0); }\n"
                          "fragment float4 f() { return float4(1, 0, 0, 1); }\n";
    MTLStandInDeviceConfig off;
    off.execute = false;
    for (bool execute : {true, false})
    {
        Fixture f(execute ? MTLStandInDeviceConfig() : off);
        // Index 0 is the packed pipeline and index 1 the hand-written one; the loop below tells
        // them apart by position.
        std::vector<MTLRef<MTLRenderPipelineState>> pipelines = {ExecPipeline(f)};
        MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(f.device->newLibraryWithSource(kSource, nullptr, nullptr));
        ASSERT_TRUE(library);
        MTLRef<MTLRenderPipelineDescriptor> d = MTLRef<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
        d->vertexFunction = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("v"));
        d->fragmentFunction = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("f"));
        EXPECT_FALSE(d->vertexFunction->standInTwin());
        d->colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
        pipelines.push_back(MTLRef<MTLRenderPipelineState>::Adopt(f.device->newRenderPipelineStateWithDescriptor(d.get(), nullptr)));
        for (size_t i = 0; i < pipelines.size(); ++i)
        {
            // Creation has to succeed in all cases, also for the pipeline that is then skipped: a
            // missing twin or disabled execution affects drawing, not pipeline creation.
            ASSERT_TRUE(pipelines[i]);
            // The twinless pipeline is tried only where execution is on.
            if (!execute && i == 1)
                continue;
            MTLRef<MTLTexture> target = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
            MTLCommandBuffer* cb = f.queue->commandBuffer();
            MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(target.get(), {0, 0, 1, 1}));
            e->setRenderPipelineState(pipelines[i].get());
            ExecDraw(f, e, ExecQuad(-1, -1, 1, 1), kExecRed);
            e->endEncoding();
            cb->commit();
            cb->waitUntilCompleted();
            const bool drawn = execute && i == 0;
            EXPECT_EQ(ExecRGBA(metal_test::ReadTexture(target.get()), 32, 32), drawn ? kExecRedPixel : kExecBluePixel)
                << "execute " << execute << " pipeline " << i;
        }
    }
}

// Extra lines are put in front of the packed source, and the function's twin must take them over
// without losing its binding table. One fragment shader with a texture and one vertex shader with
// a block cover both kinds of binding.
TEST(MetalExecution, ATwinKeepsItsBindingsAndTakesTheRemapLinesAfterItsVersionLine)
{
    Fixture f;
    // The two lines end in newlines so that the shader text after them starts on a line of its
    // own. The same string is reused below to check the twin.
    const std::string remap = "#define XLT_REMAP_I {0,1,2,3,4,5,6,7}\n#define XLT_REMAP_O {1,0,2,3,4,5,6,7}\n";
    for (const char* file : {"ExecTexture.frag.metal", "ExecColor.vert.metal"})
    {
        const bool textured = std::string(file).find("Texture") != std::string::npos;
        MTLRef<MTLLibrary> library =
            MTLRef<MTLLibrary>::Adopt(f.device->newLibraryWithSource(remap + ExecReadShader(file), nullptr, nullptr));
        ASSERT_TRUE(library) << file;
        MTLRef<MTLFunction> function = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("main0"));
        ASSERT_TRUE(function && function->standInTwin()) << file;
        const MTLStandInTwin& twin = *function->standInTwin();
        // rfind with position 0 can match only at the start, so this is a prefix test. GLSL
        // requires #version before anything else but comments and white space, which is why the
        // lines have to come after it and cannot simply lead the text.
        EXPECT_EQ(twin.glsl.rfind("#version 310 es\n" + remap, 0), 0u) << twin.glsl;
        EXPECT_EQ(twin.glsl.find("bindings"), std::string::npos);
        using Bindings = std::vector<std::pair<NSUInteger, int>>;
        // Each file is expected to have one binding pair of zeros in one list and nothing in the
        // other: the fragment file in textures, the vertex file in buffers.
        const Bindings one = {{0, 0}}, none;
        EXPECT_EQ(twin.textures, textured ? one : none) << file;
        EXPECT_EQ(twin.buffers, textured ? none : one) << file;
    }
}

TEST(MetalExecution, APackedKernelWritesATextureThroughAnImage)
{
    Fixture f;
    MTLRef<MTLFunction> kernel = ExecFunction(f, "ExecImage.comp.metal");
    ASSERT_TRUE(kernel);
    MTLRef<MTLComputePipelineState> pipeline =
        MTLRef<MTLComputePipelineState>::Adopt(f.device->newComputePipelineStateWithFunction(kernel.get(), nullptr));
    ASSERT_TRUE(pipeline);
    // The kernel stores into this texture, so it needs the shader-write usage on top of the read
    // usage.
    MTLRef<MTLTexture> image = f.Texture(MTLPixelFormatRGBA8Unorm, 16, 16, MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite);
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    MTLComputeCommandEncoder* e = cb->computeCommandEncoder();
    e->setComputePipelineState(pipeline.get());
    e->setTexture(image.get(), 0);
    // 4 x 4 groups of 4 x 4 threads make a 16 x 16 grid, one thread for each texel.
    e->dispatchThreadgroups(MTLSizeMake(4, 4, 1), MTLSizeMake(4, 4, 1));
    e->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    std::vector<uint8_t> texels(16 * 16 * 4);
    // The destination is packed with 16 * 4 = 64 bytes a row, and the index computation in the
    // loop below uses the same row length.
    image->getBytes(texels.data(), 16 * 4, MTLRegionMake2D(0, 0, 16, 16), 0);
    for (NSUInteger y : {0u, 5u, 15u})
    {
        for (NSUInteger x : {0u, 9u, 15u})
        {
            const uint8_t* t = texels.data() + (y * 16 + x) * 4;
            // Red carries the column and green the row, each times 16: texel (9, 5) must be (144,
            // 80, 0, 255). The largest value is 15 * 16 = 240, which still fits a byte. Swapped
            // axes would show at texels where x and y differ.
            EXPECT_EQ((std::vector<int>{t[0], t[1], t[2], t[3]}), (std::vector<int>{static_cast<int>(x * 16), static_cast<int>(y * 16), 0, 255}))
                << x << ", " << y;
        }
    }
}

// Unlike the other draws, this one uses a shader of the project itself with its real buffer
// layout, so the blocks and the vertex descriptor are set up by hand and not through ExecPipeline
// and ExecDraw.
TEST(MetalExecution, TheProjectsUnlitColourShaderDrawsItsMaterialColour)
{
    Fixture f;
    MTLRef<MTLRenderPipelineDescriptor> d = MTLRef<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    d->vertexFunction = ExecFunction(f, "Unlit-Color.vert.metal");
    d->fragmentFunction = ExecFunction(f, "Unlit-Color.frag.metal");
    ASSERT_TRUE(d->vertexFunction && d->fragmentFunction);
    // Positions from vertex buffer 13, after the two matrix blocks.
    MTLRef<MTLVertexDescriptor> vd = MTLRef<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
    // Three floats at offset 0 of buffer 13, hence the stride of 12 bytes. The index must agree
    // with the setVertexBuffer call that binds the positions.
    vd->attributes[0] = {MTLVertexFormatFloat3, 0, 13};
    vd->layouts[13].stride = 12;
    d->vertexDescriptor = vd;
    d->colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
    MTLRef<MTLRenderPipelineState> pipeline = MTLRef<MTLRenderPipelineState>::Adopt(f.device->newRenderPipelineStateWithDescriptor(d.get(), nullptr));
    ASSERT_TRUE(pipeline);
    // Object to world: a translation by (0.25, 0.25); the camera's view
    // projection the identity.  The triangle's centroid (0, -1/6) moves to
    // (0.25, 1/12): column 40, row 29.3.
    float perDraw[32] = {};
    // The block holds two 4 x 4 matrices one after the other. Multiples of 5 (0, 5, 10, 15) are
    // the diagonal, so the loop makes both of them identities.
    for (int k = 0; k < 4; ++k)
    {
        perDraw[k * 5] = 1;
        perDraw[16 + k * 5] = 1;
    }
    // Matrices are stored column by column, so elements 12 and 13 are the x and y of the
    // translation column in the first matrix.
    perDraw[12] = 0.25f;
    perDraw[13] = 0.25f;
    float perCamera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Green appears in neither the clear colour nor the geometry, so a green pixel can only come
    // from the material block.
    const float material[4] = {0, 1, 0, 1};
    const float positions[9] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0};
    MTLRef<MTLBuffer> drawBlock = f.Buffer(sizeof(perDraw)), cameraBlock = f.Buffer(sizeof(perCamera)),
                      materialBlock = f.Buffer(sizeof(material)), vertices = f.Buffer(sizeof(positions));
    memcpy(drawBlock->contents(), perDraw, sizeof(perDraw));
    memcpy(cameraBlock->contents(), perCamera, sizeof(perCamera));
    memcpy(materialBlock->contents(), material, sizeof(material));
    memcpy(vertices->contents(), positions, sizeof(positions));
    MTLRef<MTLTexture> target = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(target.get(), {0, 0, 1, 1}));
    e->setRenderPipelineState(pipeline.get());
    // The camera block goes to index 0 and the per-draw block to index 1. Exchanging them would
    // feed the shader the wrong matrices.
    e->setVertexBuffer(cameraBlock.get(), 0, 0);
    e->setVertexBuffer(drawBlock.get(), 0, 1);
    e->setVertexBuffer(vertices.get(), 0, 13);
    // Fragment buffers have an index table of their own, so index 0 here does not replace the
    // camera block bound at vertex index 0.
    e->setFragmentBuffer(materialBlock.get(), 0, 0);
    e->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    e->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    std::vector<uint8_t> pixels = metal_test::ReadTexture(target.get());
    EXPECT_EQ(ExecRGBA(pixels, 40, 29), kExecGreenPixel);
    // Where the untranslated centroid would be: the clear colour.
    EXPECT_EQ(ExecRGBA(pixels, 24, 45), kExecBluePixel);
    EXPECT_EQ(ExecRGBA(pixels, 0, 0), kExecBluePixel);
}

// Metal descriptors are only recipes: a pipeline state takes what it needs when it is created. The
// test alters the descriptors after that point and expects a draw as if nothing had happened.
TEST(MetalExecution, APipelineKeepsWhatItWasMadeWithWhenItsDescriptorChangesAfterwards)
{
    Fixture f;
    MTLRef<MTLRenderPipelineDescriptor> d = MTLRef<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    d->vertexFunction = ExecFunction(f, "ExecColor.vert.metal");
    d->fragmentFunction = ExecFunction(f, "ExecColor.frag.metal");
    MTLRef<MTLVertexDescriptor> vd = MTLRef<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
    vd->attributes[0] = {MTLVertexFormatFloat4, 0, 1};
    vd->layouts[1].stride = sizeof(ExecVertex);
    d->vertexDescriptor = vd;
    d->colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
    MTLRef<MTLRenderPipelineState> pipeline = MTLRef<MTLRenderPipelineState>::Adopt(f.device->newRenderPipelineStateWithDescriptor(d.get(), nullptr));
    ASSERT_TRUE(pipeline);
    // Reused for something else: blending to black, positions read as two
    // floats from a stride that no longer fits.
    d->colorAttachments[0].blendingEnabled = true;
    // Both factors zero would turn any drawn colour black, so the red pixels below rule out that
    // the new blending took effect.
    d->colorAttachments[0].sourceRGBBlendFactor = MTLBlendFactorZero;
    d->colorAttachments[0].destinationRGBBlendFactor = MTLBlendFactorZero;
    vd->attributes[0].format = MTLVertexFormatFloat2;
    // With this stride and two-float positions, the three vertices would be read as (-0.5, -0.5),
    // (0, 1) and (0, 0). That triangle covers neither of the pixels checked below, so a pipeline
    // still looking at the changed descriptor is caught.
    vd->layouts[1].stride = 8;
    MTLRef<MTLTexture> target = f.Texture(MTLPixelFormatRGBA8Unorm, kExecSize, kExecSize);
    MTLCommandBuffer* cb = f.queue->commandBuffer();
    MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(target.get(), {0, 0, 1, 1}));
    e->setRenderPipelineState(pipeline.get());
    ExecDraw(f, e, {{-0.5f, -0.5f, 0, 1, 0, 0}, {0.5f, -0.5f, 0, 1, 0, 0}, {0, 0.5f, 0, 1, 0, 0}}, kExecRed);
    e->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    std::vector<uint8_t> pixels = metal_test::ReadTexture(target.get());
    // The centroid and a pixel near the lower left corner, both inside the triangle as it was
    // first described.
    EXPECT_EQ(ExecRGBA(pixels, 32, 37), kExecRedPixel);
    EXPECT_EQ(ExecRGBA(pixels, 20, 46), kExecRedPixel);
}
