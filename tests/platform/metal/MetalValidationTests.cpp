// Misuse is reported, once per misuse, through the log and the device's
// validation record; correct use reports nothing.
#include "MetalTestSupport.h"
#include "Runtime/Logging/LogAssert.h"

#include <functional>

using metal_test::Fixture;

namespace
{
// CountLog writes its findings to this counter and the flag below it. Both tests zero the counter
// before any work whose errors they count.
int g_LoggedErrors = 0;
// Starts true and can only drop to false until the next reset. With no errors logged it stays
// true, so it proves nothing without the check on the count.
bool g_LoggedWithLocation = true;
// Looks only at entries whose mode has the kError bit, so warnings and plain messages neither
// raise the count nor touch the location flag.
bool CountLog(const LogEntry& entry)
{
    if (entry.mode & kError)
    {
        ++g_LoggedErrors;
        // An empty file name or a line of 0 counts as a missing location. One such entry spoils
        // the flag for the whole case, even if later entries are complete.
        g_LoggedWithLocation = g_LoggedWithLocation && entry.file[0] != '\0' && entry.line > 0;
    }
    return false;  // counted, not printed
}

// The function names must match the strings Kit looks up. kmain has an empty body, so a dispatch
// with it exercises the encoder without writing to any resource.
const char* kShaders = R"(
#include <metal_stdlib>
using namespace metal;
struct VIn { float4 pos [[attribute(0)]]; };
vertex float4 vmain(VIn in [[stage_in]]) { return in.pos; }
fragment half4 fmain() { return half4(1); }
kernel void kmain(uint id [[thread_position_in_grid]]) { }
)";

// Compiles kShaders on the fixture's device and keeps the functions that Pipeline and the compute
// test build from. Only cases that need a pipeline make one, which spares the others the compile.
struct Kit
{
    MTLRef<MTLLibrary> library;
    MTLRef<MTLFunction> vertex, fragment, kernel;

    explicit Kit(Fixture& f)
    {
        NSError* error = nullptr;
        // By Cocoa convention a new... call hands its caller an owned reference, which is why such
        // results go through Adopt.
        library = MTLRef<MTLLibrary>::Adopt(f.device->newLibraryWithSource(kShaders, nullptr, &error));
        EXPECT_TRUE(library);
        vertex = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("vmain"));
        fragment = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("fmain"));
        kernel = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("kmain"));
    }

    // Builds a fresh state on each call. Colour format, sample count and depth format are the
    // three properties a render pass has to agree with, so the mismatch cases vary one of them and
    // leave the other two matching. The defaults describe a single-sampled pass without depth.
    MTLRef<MTLRenderPipelineState> Pipeline(Fixture& f, MTLPixelFormat color, NSUInteger samples = 1,
                                            MTLPixelFormat depth = MTLPixelFormatInvalid)
    {
        MTLRef<MTLRenderPipelineDescriptor> d = MTLRef<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
        d->vertexFunction = vertex;
        d->fragmentFunction = fragment;
        d->colorAttachments[0].pixelFormat = color;
        d->depthAttachmentPixelFormat = depth;
        d->sampleCount = samples;
        NSError* error = nullptr;
        MTLRef<MTLRenderPipelineState> p =
            MTLRef<MTLRenderPipelineState>::Adopt(f.device->newRenderPipelineStateWithDescriptor(d.get(), &error));
        // The error pointer may still be null here, so it is tested before its text is added to
        // the failure message.
        EXPECT_TRUE(p) << (error != nullptr ? error->localizedFailureReason() : "");
        return p;
    }
};

// An 8 by 8 BGRA8 layer. At 4 bytes a pixel one row is 32 bytes, the row pitch that the drawable
// read below passes to getBytes.
MTLRef<CAMetalLayer> Layer(Fixture& f, bool framebufferOnly)
{
    MTLRef<CAMetalLayer> layer = MTLRef<CAMetalLayer>::Adopt(new CAMetalLayer());
    layer->setDevice(f.device.get());
    layer->setPixelFormat(MTLPixelFormatBGRA8Unorm);
    layer->setFramebufferOnly(framebufferOnly);
    layer->setDrawableSize(8, 8);
    return layer;
}

// Encodes one whole pass with a single triangle. A null pipeline skips the bind and leaves the
// draw without one, which the missing-pipeline case relies on. The encoder is ended here because
// the test loop commits next, and an open encoder would add a second report.
void DrawInto(Fixture& f, MTLCommandBuffer* cb, MTLTexture* target, MTLRenderPipelineState* pipeline)
{
    MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(target, {0, 0, 0, 1}));
    if (pipeline != nullptr)
        e->setRenderPipelineState(pipeline);
    e->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    e->endEncoding();
    (void)f;
}
}

// Each case gets a new fixture and command buffer, commits one misuse, and must leave exactly one
// report of the expected kind and one logged error. A new case therefore has to be correct in
// every other respect: ranges valid, usage flags present, encoders ended.
TEST(MetalValidation, EachMisuseIsReportedOnce)
{
    struct Case
    {
        const char* name;
        // The loop also reads this to decide whether to commit a second time.
        MTLValidation kind;
        // Receives a buffer that is not yet committed. It may commit it itself, since the loop
        // checks the status before doing so.
        std::function<void(Fixture&, MTLCommandBuffer*)> misuse;
    };
    const Case cases[] = {
        {"two open encoders", MTLValidation::kTwoOpenEncoders,
         [](Fixture&, MTLCommandBuffer* cb) {
             MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
             // The second encoder is refused with null and the first stays open. It must still be
             // ended below, or the loop's commit would report an open encoder as well.
             EXPECT_EQ(cb->computeCommandEncoder(), nullptr);
             blit->endEncoding();
         }},
        {"encoding after end", MTLValidation::kEncodeAfterEnd,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<MTLBuffer> a = f.Buffer(16), b = f.Buffer(16);
             MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
             blit->endEncoding();
             // The copy fits both 16-byte buffers exactly, so the ended encoder is the only thing
             // wrong.
             blit->copyFromBuffer(a.get(), 0, b.get(), 0, 16);
         }},
        {"encoding into a committed buffer", MTLValidation::kEncodeAfterCommit,
         [](Fixture&, MTLCommandBuffer* cb) {
             cb->commit();
             EXPECT_EQ(cb->blitCommandEncoder(), nullptr);
         }},
        {"commit twice", MTLValidation::kCommitTwice, [](Fixture&, MTLCommandBuffer* cb) { cb->commit(); }},
        {"commit with an open encoder", MTLValidation::kCommitWithOpenEncoder,
         [](Fixture&, MTLCommandBuffer* cb) { cb->blitCommandEncoder(); }},
        {"completed handler after commit", MTLValidation::kHandlerAfterCommit,
         [](Fixture&, MTLCommandBuffer* cb) {
             cb->commit();
             // The handler must be dropped as well as reported. If it ran during the loop's wait,
             // it would fail the test.
             cb->addCompletedHandler([](MTLCommandBuffer*) { ADD_FAILURE() << "late handler ran"; });
         }},
        {"attachment format differs from the pipeline's", MTLValidation::kPipelinePassMismatch,
         [](Fixture& f, MTLCommandBuffer* cb) {
             Kit kit(f);
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8);
             // Both formats take 4 bytes a pixel and differ only in channel order, so comparing
             // sizes would miss this. The temporary pipeline reference lives until DrawInto
             // returns.
             DrawInto(f, cb, t.get(), kit.Pipeline(f, MTLPixelFormatBGRA8Unorm).get());
         }},
        {"sample count differs from the pipeline's", MTLValidation::kPipelinePassMismatch,
         [](Fixture& f, MTLCommandBuffer* cb) {
             Kit kit(f);
             MTLRef<MTLTexture> ms = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8, MTLTextureUsageRenderTarget, MTLStorageModePrivate, 4);
             // The formats agree; the target has 4 samples and the pipeline 1.
             DrawInto(f, cb, ms.get(), kit.Pipeline(f, MTLPixelFormatRGBA8Unorm, 1).get());
         }},
        {"depth attachment the pipeline lacks", MTLValidation::kPipelinePassMismatch,
         [](Fixture& f, MTLCommandBuffer* cb) {
             Kit kit(f);
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8);
             MTLRef<MTLTexture> depth = f.Texture(MTLPixelFormatDepth32Float, 8, 8, MTLTextureUsageRenderTarget, MTLStorageModePrivate);
             MTLRenderPassDescriptor* pass = Fixture::ClearPass(t.get(), {0, 0, 0, 1});
             // Kit's pipeline is built with the default depth format, MTLPixelFormatInvalid, so
             // colour and sample count match and only this attachment is extra.
             pass->depthAttachment.texture = depth;
             MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(pass);
             e->setRenderPipelineState(kit.Pipeline(f, MTLPixelFormatRGBA8Unorm).get());
             e->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
             e->endEncoding();
         }},
        {"draw without a pipeline", MTLValidation::kNoPipeline,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8);
             DrawInto(f, cb, t.get(), nullptr);
         }},
        {"dispatch without a pipeline", MTLValidation::kNoPipeline,
         [](Fixture&, MTLCommandBuffer* cb) {
             MTLComputeCommandEncoder* c = cb->computeCommandEncoder();
             // One threadgroup of 8 threads is a valid size, which leaves the missing pipeline
             // state as the sole error.
             c->dispatchThreadgroups(MTLSizeMake(1, 1, 1), MTLSizeMake(8, 1, 1));
             c->endEncoding();
         }},
        {"render target without render-target usage", MTLValidation::kMissingUsage,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8, MTLTextureUsageShaderRead);
             // endEncoding is called straight on the result, so the case counts on getting an
             // encoder in spite of the report, unlike the misuses above that return null.
             cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(t.get(), {0, 0, 0, 1}))->endEncoding();
         }},
        {"sampling a texture without shader-read usage", MTLValidation::kMissingUsage,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8);
             MTLRef<MTLTexture> rt = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8, MTLTextureUsageRenderTarget);
             MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(t.get(), {0, 0, 0, 1}));
             // Binding alone has to raise the report, as the case never draws. The pass renders to
             // another texture so that its attachment is not at fault.
             e->setFragmentTexture(rt.get(), 0);
             e->endEncoding();
         }},
        {"view format without pixel-format-view usage", MTLValidation::kMissingUsage,
         [](Fixture& f, MTLCommandBuffer*) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8);
             // The sRGB variant has the same texel size and would be a compatible view, so the
             // refusal comes from the missing usage flag.
             EXPECT_EQ(t->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm_sRGB), nullptr);
         }},
        {"CPU access to a private buffer", MTLValidation::kCPUAccessPrivate,
         [](Fixture& f, MTLCommandBuffer*) {
             MTLRef<MTLBuffer> b = f.Buffer(64, MTLResourceStorageModePrivate);
             EXPECT_EQ(b->contents(), nullptr);
         }},
        {"CPU upload to a private texture", MTLValidation::kCPUAccessPrivate,
         [](Fixture& f, MTLCommandBuffer*) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 2, 2, MTLTextureUsageShaderRead, MTLStorageModePrivate);
             uint8_t pixels[16] = {};
             // The pixel data is the right size, 2 rows of 8 bytes, so only the storage mode is
             // wrong.
             t->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, pixels, 8);
         }},
        {"CPU read of a framebuffer-only drawable", MTLValidation::kFramebufferOnlyRead,
         [](Fixture& f, MTLCommandBuffer*) {
             MTLRef<CAMetalLayer> layer = Layer(f, true);
             CAMetalDrawable* d = layer->nextDrawable();
             // A fatal assertion inside a lambda returns from the lambda only; the loop's checks
             // still run for this case.
             ASSERT_NE(d, nullptr);
             std::vector<uint8_t> pixels(8 * 8 * 4, 7);
             d->texture()->getBytes(pixels.data(), 32, MTLRegionMake2D(0, 0, 8, 8), 0);
             // The buffer was filled with 7, so an unchanged first byte shows that the refused
             // read wrote nothing there.
             EXPECT_EQ(pixels[0], 7);
         }},
        {"blit from a framebuffer-only drawable", MTLValidation::kFramebufferOnlyRead,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<CAMetalLayer> layer = Layer(f, true);
             CAMetalDrawable* d = layer->nextDrawable();
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatBGRA8Unorm, 8, 8);
             MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
             // Source and destination agree in format and size, so the framebuffer-only source is
             // the only fault.
             blit->copyFromTexture(d->texture(), 0, 0, MTLOriginMake(0, 0, 0), MTLSizeMake(8, 8, 1), t.get(), 0, 0,
                                   MTLOriginMake(0, 0, 0));
             blit->endEncoding();
         }},
        {"view in a format of another size", MTLValidation::kIncompatibleView,
         [](Fixture& f, MTLCommandBuffer*) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8, MTLTextureUsageShaderRead | MTLTextureUsagePixelFormatView);
             // The view usage is granted here, which leaves the size: RGBA8 has 4 bytes a texel
             // and R8 has 1.
             EXPECT_EQ(t->newTextureViewWithPixelFormat(MTLPixelFormatR8Unorm), nullptr);
         }},
        {"view of another texture type", MTLValidation::kIncompatibleView,
         [](Fixture& f, MTLCommandBuffer*) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8);
             // Keeping the texture's own format means no view usage is needed, so only the change
             // from 2D to 3D can be reported.
             EXPECT_EQ(t->newTextureViewWithPixelFormat(MTLPixelFormatRGBA8Unorm, MTLTextureType3D, NSMakeRange(0, 1),
                                                        NSMakeRange(0, 1)),
                       nullptr);
         }},
        {"upload past the texture's edge", MTLValidation::kOutOfRange,
         [](Fixture& f, MTLCommandBuffer*) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 4, 4);
             std::vector<uint8_t> pixels(4 * 4 * 4, 9);
             // Columns 2 to 5 are asked for in a texture 4 wide, so half the region lies outside.
             t->replaceRegion(MTLRegionMake2D(2, 0, 4, 4), 0, pixels.data(), 16);
             std::vector<uint8_t> after = metal_test::ReadTexture(t.get());
             // The upload must be dropped whole, not clipped. Clipping would leave 9s in columns 2
             // and 3. The check also relies on a new texture reading back as zeros.
             EXPECT_EQ(after, std::vector<uint8_t>(after.size(), 0));
         }},
        {"upload to a missing level", MTLValidation::kOutOfRange,
         [](Fixture& f, MTLCommandBuffer*) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 4, 4);
             uint8_t pixels[4] = {};
             // Level 1 of a 4 by 4 texture would be 2 by 2, so the 1 by 1 region would fit if the
             // level existed.
             t->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 1, pixels, 4);
         }},
        {"blit past the destination's edge", MTLValidation::kOutOfRange,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<MTLTexture> a = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8), b = f.Texture(MTLPixelFormatRGBA8Unorm, 4, 4);
             MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
             // The 8 by 8 region fits the source and overruns the 4 by 4 destination.
             blit->copyFromTexture(a.get(), 0, 0, MTLOriginMake(0, 0, 0), MTLSizeMake(8, 8, 1), b.get(), 0, 0,
                                   MTLOriginMake(0, 0, 0));
             blit->endEncoding();
         }},
        {"buffer copy past the end", MTLValidation::kOutOfRange,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<MTLBuffer> a = f.Buffer(64), b = f.Buffer(32);
             MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
             // The source range is fine, but the destination range ends at 16 + 32 = 48 in a
             // buffer of 32 bytes.
             blit->copyFromBuffer(a.get(), 0, b.get(), 16, 32);
             blit->endEncoding();
         }},
        {"store action left unknown", MTLValidation::kUnresolvedStoreAction,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8);
             // An unknown store action is allowed when the pass begins, but has to be settled
             // before the encoder ends. The correct-use test below does that with
             // setColorStoreAction.
             cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(t.get(), {0, 0, 0, 1}, MTLStoreActionUnknown))->endEncoding();
         }},
        {"storing a memoryless attachment", MTLValidation::kInvalidArgument,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8, MTLTextureUsageRenderTarget, MTLStorageModeMemoryless);
             // Memoryless contents exist only while the pass runs, so there is nothing to store
             // them in.
             cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(t.get(), {0, 0, 0, 1}, MTLStoreActionStore))->endEncoding();
         }},
        {"a stencil texture as colour attachment", MTLValidation::kInvalidArgument,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<MTLTexture> t = f.Texture(MTLPixelFormatStencil8, 8, 8, MTLTextureUsageRenderTarget);
             // Render-target usage is granted, so the report has to come from the format.
             cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(t.get(), {0, 0, 0, 1}))->endEncoding();
         }},
        {"resolve without a resolve texture", MTLValidation::kMissingResolveTexture,
         [](Fixture& f, MTLCommandBuffer* cb) {
             MTLRef<MTLTexture> ms = f.Texture(MTLPixelFormatRGBA8Unorm, 8, 8, MTLTextureUsageRenderTarget, MTLStorageModePrivate, 4);
             // ClearPass is given a resolving store action, and no resolveTexture is set on the
             // pass.
             cb->renderCommandEncoderWithDescriptor(Fixture::ClearPass(ms.get(), {0, 0, 0, 1}, MTLStoreActionMultisampleResolve))
                 ->endEncoding();
         }},
    };
    // The callback stays installed for all cases and is cleared after the loop, so later tests do
    // not log into these counters.
    SetLogEntryCallback(&CountLog);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reset before the fixture exists, so errors logged during its setup count against the
        // case too.
        g_LoggedErrors = 0;
        g_LoggedWithLocation = true;
        {
            // The inner scope destroys the fixture before the log count is checked, so an error
            // logged during teardown also shows up.
            Fixture f;
            MTLCommandBuffer* cb = f.queue->commandBuffer();
            c.misuse(f, cb);
            // Status values grow as a buffer advances, so anything below Committed has not been
            // committed yet. Cases that commit for themselves skip this.
            if (cb->status() < MTLCommandBufferStatusCommitted)
                cb->commit();
            // The lambda of that case made the first commit and the check above skipped its own,
            // so this is the second one.
            if (c.kind == MTLValidation::kCommitTwice)
                cb->commit();
            cb->waitUntilCompleted();
            // Compares the whole list, so a repeated report or a second kind fails as surely as a
            // missing one.
            EXPECT_EQ(f.Kinds(), std::vector<MTLValidation>{c.kind});
        }
        EXPECT_EQ(g_LoggedErrors, 1);
        EXPECT_TRUE(g_LoggedWithLocation);
    }
    SetLogEntryCallback(nullptr);
}

// One frame as the back end and the shell encode it, with every kind of
// encoder, deferred store actions, a resolve, a dispatch and a present.
TEST(MetalValidation, CorrectUseReportsNothing)
{
    SetLogEntryCallback(&CountLog);
    g_LoggedErrors = 0;
    {
        Fixture f;
        Kit kit(f);
        MTLRef<CAMetalLayer> layer = Layer(f, true);
        // Sample count, colour format and depth format must match the ms and depth textures below,
        // or the draw reports a pipeline mismatch.
        MTLRef<MTLRenderPipelineState> msaa = kit.Pipeline(f, MTLPixelFormatBGRA8Unorm, 4, MTLPixelFormatDepth32Float);
        NSError* error = nullptr;
        MTLRef<MTLComputePipelineState> compute =
            MTLRef<MTLComputePipelineState>::Adopt(f.device->newComputePipelineStateWithFunction(kit.kernel.get(), &error));
        ASSERT_TRUE(compute);
        MTLRef<MTLTexture> ms = f.Texture(MTLPixelFormatBGRA8Unorm, 8, 8, MTLTextureUsageRenderTarget, MTLStorageModePrivate, 4);
        // Memoryless depth works here because the pass clears it on load and discards it at the
        // end.
        MTLRef<MTLTexture> depth = f.Texture(MTLPixelFormatDepth32Float, 8, 8, MTLTextureUsageRenderTarget, MTLStorageModeMemoryless, 4);
        MTLRef<MTLTexture> sampled = f.Texture(MTLPixelFormatBGRA8Unorm, 8, 8);
        MTLRef<MTLBuffer> vertices = f.Buffer(256), indices = f.Buffer(64);
        MTLRef<MTLSamplerDescriptor> sd = MTLRef<MTLSamplerDescriptor>::Adopt(new MTLSamplerDescriptor());
        MTLRef<MTLSamplerState> sampler = MTLRef<MTLSamplerState>::Adopt(f.device->newSamplerStateWithDescriptor(sd.get()));

        MTLCommandBuffer* cb = f.queue->commandBuffer();
        // A command buffer allows one open encoder at a time, so the compute, render and blit
        // encoders are each ended before the next is requested.
        MTLComputeCommandEncoder* c = cb->computeCommandEncoder();
        c->setComputePipelineState(compute.get());
        c->setBuffer(vertices.get(), 0, 0);
        c->setTexture(sampled.get(), 0);
        c->dispatchThreadgroups(MTLSizeMake(4, 1, 1), MTLSizeMake(64, 1, 1));
        c->endEncoding();

        CAMetalDrawable* drawable = layer->nextDrawable();
        ASSERT_NE(drawable, nullptr);
        // Begins with the store action undecided; it is settled just before the encoder ends.
        MTLRenderPassDescriptor* pass = Fixture::ClearPass(ms.get(), {0, 1, 0, 1}, MTLStoreActionUnknown);
        // The drawable keeps its own reference to the texture, so this wraps it without Adopt.
        // Resolving into a framebuffer-only texture is allowed; only reading it is not.
        pass->colorAttachments[0].resolveTexture = MTLRef<MTLTexture>(drawable->texture());
        pass->depthAttachment.texture = depth;
        pass->depthAttachment.loadAction = MTLLoadActionClear;
        pass->depthAttachment.storeAction = MTLStoreActionDontCare;
        MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(pass);
        e->setRenderPipelineState(msaa.get());
        e->setVertexBuffer(vertices.get(), 0, 1);
        // Changes just the offset of the buffer already bound at index 1, so it has to follow the
        // bind.
        e->setVertexBufferOffset(16, 1);
        e->setFragmentTexture(sampled.get(), 0);
        e->setFragmentSamplerState(sampler.get(), 0);
        e->setViewport({0, 0, 8, 8, 0, 1});
        e->setScissorRect({0, 0, 8, 8});
        // Six 16-bit indices take 12 bytes, well inside the 64-byte index buffer.
        e->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indices.get(), 0);
        // Must come before endEncoding, where an unknown action would be reported.
        e->setColorStoreAction(MTLStoreActionMultisampleResolve, 0);
        e->endEncoding();

        MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
        // Fills the index buffer exactly, 64 of 64 bytes. It is encoded after the draw that reads
        // those indices.
        blit->copyFromBuffer(vertices.get(), 0, indices.get(), 0, 64);
        blit->endEncoding();
        // Presentation is scheduled on the command buffer, so it has to be requested before the
        // commit.
        cb->presentDrawable(drawable);
        cb->commit();
        cb->waitUntilCompleted();
        // Waits for the whole device, not just this buffer, before the presented frames are
        // counted.
        f.device->waitUntilIdle();
        EXPECT_EQ(layer->presentedFrameCount(), 1u);
        EXPECT_TRUE(f.device->validationReports().empty());
    }
    SetLogEntryCallback(nullptr);
    // Checked after the fixture is gone, so its teardown has to be silent as well.
    EXPECT_EQ(g_LoggedErrors, 0);
}
