// One frame of 1,000 one-triangle draws on a 64 x 64 target: encoded
// through the Metal stand-in (which replays them on its GLES context and
// reads the pass back), and as the same GL calls made directly on one
// llvmpipe context (uniform and vertex uploads, draws, the read-back).  The
// cost ratio of the two is printed at the end.
#include "bench/support/BenchMedianReporter.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESFunctions.h"
#include "platform/metal/Metal.h"

#include <GLES3/gl32.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// Both benchmarks build the same 1,000 triangles with the same colour block, render them over a
// blue clear, and then test one pixel to prove that something was drawn. Set-up stays outside the
// timed loops, and each timed iteration is one whole frame that ends with a wait for its result.
// Each benchmark reports one item per frame, so the rates that main takes from the reporter are
// frames per second. Main turns them into milliseconds and a ratio after both have run.
constexpr int kMetalBenchDraws = 1000;
constexpr int kMetalBenchSize = 64;

// The shaders' vertex input is fed from these raw bytes. The position takes bytes 0 to 15 and u, v
// bytes 16 to 23, so the offset 16 and the 24-byte stride used in both benchmarks depend on this
// field order.
struct MetalBenchVertex
{
    float x, y, z, w, u, v;
};
// Where triangle 0 lands: its centroid (-0.9, -0.917) is column 3, row 61.
constexpr size_t kMetalBenchProbe = (61 * kMetalBenchSize + 3) * 4;

// Copied byte for byte into buffer index 0 on the Metal side and uniform binding 0 on the GL side.
// Two groups of four floats make 32 bytes with no padding.
struct MetalBenchBlock
{
    float color[4];
    float offset[4];
};

// Binary mode keeps the line ends as they are, which matters because MetalBenchTwin searches for
// '\n'. A file that cannot be opened gives an empty string, not an error.
std::string MetalBenchRead(const char* name)
{
    std::ifstream in(std::string(ZERUZ_METAL_BENCH_SHADERS) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The GLSL ES twin inside a packed Metal source.
std::string MetalBenchTwin(const std::string& source)
{
    const std::string open = "/* GLSL ES twin of ";
    const size_t at = source.find(open);
    const size_t start = source.find('\n', at) + 1;
    const size_t end = source.find("\nbindings\n", start);
    return at == std::string::npos || end == std::string::npos ? std::string() : source.substr(start, end - start + 1);
}

// Triangle i of the frame: small, spread over the target.
MetalBenchVertex MetalBenchTriangle(int i, int corner)
{
    // A grid of 32 columns with centres from -0.9 to 0.9, about 0.058 apart. Triangle 33 is column
    // 1, row 1, centred near (-0.842, -0.842). With 1,000 draws the last row, 31, holds only 8
    // triangles. Row numbers stay in the target up to 1,024 draws; more would push the centres
    // past 0.9.
    const float cx = -0.9f + 1.8f * static_cast<float>(i % 32) / 31.0f, cy = -0.9f + 1.8f * static_cast<float>(i / 32) / 31.0f;
    // Corners reach 0.05 from the centre, so the outermost lie at 0.95, still inside clip space.
    // Neighbours overlap, which cannot change the picture because all share one colour and depth.
    const float dx[3] = {-0.05f, 0.05f, 0.0f}, dy[3] = {-0.05f, -0.05f, 0.05f};
    return MetalBenchVertex{cx + dx[corner], cy + dy[corner], 0, 1, 0, 0};
}

void BM_MetalStandInFrame(benchmark::State& state)
{
    // Catches whatever is autoreleased during set-up and after the loop. The pool inside the loop
    // handles the objects of each frame, so they do not pile up over thousands of iterations.
    MTLAutoreleasePool outer;
    MTLRef<MTLDevice> device = MTLRef<MTLDevice>::Adopt(new MTLDevice());
    MTLRef<MTLCommandQueue> queue = MTLRef<MTLCommandQueue>::Adopt(device->newCommandQueue());
    MTLRef<MTLRenderPipelineDescriptor> d = MTLRef<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    MTLRef<MTLLibrary> vl = MTLRef<MTLLibrary>::Adopt(device->newLibraryWithSource(MetalBenchRead("ExecColor.vert.metal"), nullptr, nullptr));
    MTLRef<MTLLibrary> fl = MTLRef<MTLLibrary>::Adopt(device->newLibraryWithSource(MetalBenchRead("ExecColor.frag.metal"), nullptr, nullptr));
    if (!vl || !fl)
    {
        state.SkipWithError("the packed functions are missing");
        return;
    }
    d->vertexFunction = MTLRef<MTLFunction>::Adopt(vl->newFunctionWithName("main0"));
    d->fragmentFunction = MTLRef<MTLFunction>::Adopt(fl->newFunctionWithName("main0"));
    MTLRef<MTLVertexDescriptor> vd = MTLRef<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
    // Both attributes read from buffer index 1, because index 0 is taken by the colour blocks and
    // Metal numbers vertex buffers and constant buffers in one table. The same 1 appears in
    // layouts and in the setVertexBuffer call for the vertices.
    vd->attributes[0] = {MTLVertexFormatFloat4, 0, 1};
    vd->attributes[1] = {MTLVertexFormatFloat2, 16, 1};
    vd->layouts[1].stride = sizeof(MetalBenchVertex);
    d->vertexDescriptor = vd;
    // Has to agree with the format of the target texture, whose descriptor keeps its default
    // format.
    d->colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
    MTLRef<MTLRenderPipelineState> pipeline = MTLRef<MTLRenderPipelineState>::Adopt(device->newRenderPipelineStateWithDescriptor(d.get(), nullptr));
    MTLRef<MTLTextureDescriptor> td = MTLRef<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    td->width = td->height = kMetalBenchSize;
    td->usage = static_cast<MTLTextureUsage>(MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead);
    MTLRef<MTLTexture> target = MTLRef<MTLTexture>::Adopt(device->newTextureWithDescriptor(td.get()));
    // One shared buffer each for the blocks and the vertices of a frame.
    MTLRef<MTLBuffer> blocks = MTLRef<MTLBuffer>::Adopt(device->newBufferWithLength(256 * kMetalBenchDraws, MTLResourceStorageModeShared));
    MTLRef<MTLBuffer> vertices =
        MTLRef<MTLBuffer>::Adopt(device->newBufferWithLength(3 * sizeof(MetalBenchVertex) * kMetalBenchDraws, MTLResourceStorageModeShared));
    for (int i = 0; i < kMetalBenchDraws; ++i)
    {
        MetalBenchBlock b = {{1, 0, 0, 1}, {0, 0, 0, 0}};
        // Each 32-byte block gets a 256-byte slot, so the block of draw i is found by offset
        // alone. The slot size must stay the same here, in the buffer length and in
        // setVertexBufferOffset.
        memcpy(static_cast<uint8_t*>(blocks->contents()) + 256 * i, &b, sizeof(b));
        for (int c = 0; c < 3; ++c)
        {
            MetalBenchVertex v = MetalBenchTriangle(i, c);
            // Triangle i owns vertices 3i to 3i + 2, the range its draw call names. Both buffers
            // are filled once, before timing, and are only read by the frames.
            memcpy(static_cast<uint8_t*>(vertices->contents()) + (3 * i + c) * sizeof(v), &v, sizeof(v));
        }
    }
    for (auto _ : state)
    {
        MTLAutoreleasePool pool;
        MTLCommandBuffer* cb = queue->commandBuffer();
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        pass->colorAttachments[0].texture = target;
        // Clearing to blue wipes the red of the previous frame, and the store action keeps the
        // result for getBytes after the loop.
        pass->colorAttachments[0].loadAction = MTLLoadActionClear;
        pass->colorAttachments[0].storeAction = MTLStoreActionStore;
        pass->colorAttachments[0].clearColor = {0, 0, 1, 1};
        MTLRenderCommandEncoder* e = cb->renderCommandEncoderWithDescriptor(pass);
        e->setRenderPipelineState(pipeline.get());
        // Each buffer is bound once per encoder. The draws then only move the offset at index 0,
        // which needs a buffer already bound there.
        e->setVertexBuffer(blocks.get(), 0, 0);
        e->setVertexBuffer(vertices.get(), 0, 1);
        for (int i = 0; i < kMetalBenchDraws; ++i)
        {
            e->setVertexBufferOffset(256 * static_cast<NSUInteger>(i), 0);
            // The vertex buffer's offset stays 0 and the start vertex selects the triangle: draw 2
            // uses block offset 512 and vertices 6 to 8.
            e->drawPrimitives(MTLPrimitiveTypeTriangle, 3 * static_cast<NSUInteger>(i), 3);
        }
        e->endEncoding();
        cb->commit();
        // Keeps the frame's execution inside the measured time; without the wait, an iteration
        // could end with work still pending.
        cb->waitUntilCompleted();
    }
    std::vector<uint8_t> pixels(kMetalBenchSize * kMetalBenchSize * 4);
    target->getBytes(pixels.data(), kMetalBenchSize * 4, MTLRegionMake2D(0, 0, kMetalBenchSize, kMetalBenchSize), 0);
    // Red 255 with blue 0 can only come from a triangle, since the clear colour has red 0 and blue
    // 255. The probe is byte 15,628 of 16,384, and only the last frame is tested.
    if (pixels[kMetalBenchProbe] != 255 || pixels[kMetalBenchProbe + 2] != 0)
        state.SkipWithError("the stand-in did not draw the first triangle");
    device->waitUntilIdle();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_DirectGlesFrame(benchmark::State& state)
{
    std::shared_ptr<EAGLContext> context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3, nullptr);
    // The context has to be current before the first GL call below, and it stays so until the
    // clean-up is done.
    if (!context || context->GL() == nullptr || !SetCurrentEAGLContext(context))
    {
        state.SkipWithError("no GLES context");
        return;
    }
    const GLESFunctions* gl = context->GL();
    const std::string vs = MetalBenchTwin(MetalBenchRead("ExecColor.vert.metal"));
    const std::string fs = MetalBenchTwin(MetalBenchRead("ExecColor.frag.metal"));
    GLuint program = gl->glCreateProgram();
    for (const auto& stage : {std::make_pair(GL_VERTEX_SHADER, &vs), std::make_pair(GL_FRAGMENT_SHADER, &fs)})
    {
        GLuint shader = gl->glCreateShader(static_cast<GLenum>(stage.first));
        const char* text = stage.second->c_str();
        gl->glShaderSource(shader, 1, &text, nullptr);
        gl->glCompileShader(shader);
        gl->glAttachShader(program, shader);
        // The shader is attached by now, so GL only marks it for deletion and frees it when the
        // program goes.
        gl->glDeleteShader(shader);
    }
    gl->glLinkProgram(program);
    GLuint target = 0, framebuffer = 0, vao = 0, buffers[2] = {};
    gl->glGenTextures(1, &target);
    gl->glBindTexture(GL_TEXTURE_2D, target);
    gl->glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kMetalBenchSize, kMetalBenchSize);
    gl->glGenFramebuffers(1, &framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    gl->glGenVertexArrays(1, &vao);
    gl->glBindVertexArray(vao);
    gl->glGenBuffers(2, buffers);
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glUseProgram(program);
    std::vector<MetalBenchVertex> vertices;
    for (int i = 0; i < kMetalBenchDraws; ++i)
        for (int c = 0; c < 3; ++c)
            vertices.push_back(MetalBenchTriangle(i, c));
    // One block serves all draws, as its contents are the same for each of them; it is still
    // uploaded anew every time to match the per-draw blocks of the other benchmark.
    const MetalBenchBlock block = {{1, 0, 0, 1}, {0, 0, 0, 0}};
    std::vector<uint8_t> pixels(kMetalBenchSize * kMetalBenchSize * 4);
    for (auto _ : state)
    {
        gl->glViewport(0, 0, kMetalBenchSize, kMetalBenchSize);
        gl->glClearColor(0, 0, 1, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < kMetalBenchDraws; ++i)
        {
            gl->glBindBuffer(GL_UNIFORM_BUFFER, buffers[0]);
            // Allocating new storage for each draw lets the driver leave the old store to earlier
            // draws instead of waiting for them. The data is copied during the call.
            gl->glBufferData(GL_UNIFORM_BUFFER, sizeof(block), &block, GL_STREAM_DRAW);
            gl->glBindBufferRange(GL_UNIFORM_BUFFER, 0, buffers[0], 0, sizeof(block));
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
            // Only the three vertices of triangle i are uploaded, which is why the draw below
            // starts at vertex 0.
            gl->glBufferData(GL_ARRAY_BUFFER, 3 * sizeof(MetalBenchVertex), &vertices[3 * static_cast<size_t>(i)], GL_STREAM_DRAW);
            // The attribute pointers take the buffer bound to GL_ARRAY_BUFFER at this moment, so
            // the bind must come first. The null pointer means offset 0 in that buffer.
            gl->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(MetalBenchVertex), nullptr);
            gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(MetalBenchVertex), reinterpret_cast<const void*>(16));
            gl->glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 1);
        }
        // Reading into client memory blocks until the draws are finished, so this is the
        // counterpart of waitUntilCompleted and ends the frame's cost.
        gl->glReadPixels(0, 0, kMetalBenchSize, kMetalBenchSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    if (pixels[kMetalBenchProbe] != 255 || pixels[kMetalBenchProbe + 2] != 0)
        state.SkipWithError("the direct calls did not draw the first triangle");
    // The GL objects are deleted while their context is still current; the context is let go only
    // afterwards.
    gl->glDeleteBuffers(2, buffers);
    gl->glDeleteVertexArrays(1, &vao);
    gl->glDeleteFramebuffers(1, &framebuffer);
    gl->glDeleteTextures(1, &target);
    gl->glDeleteProgram(program);
    SetCurrentEAGLContext(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
}

// Wall-clock time also counts work done on other threads, which the CPU time of the benchmark
// thread would leave out.
BENCHMARK(BM_MetalStandInFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_DirectGlesFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double standIn = reporter.rates["BM_MetalStandInFrame"], direct = reporter.rates["BM_DirectGlesFrame"];
    if (standIn > 0 && direct > 0)
        std::printf("Metal stand-in: %.2f ms a frame, direct GL %.2f ms a frame, cost ratio %.3f\n",
                    1000.0 / standIn, 1000.0 / direct, direct / standIn);
    benchmark::Shutdown();
    return 0;
}
