// Compute on the Metal device over the executing stand-in: kernels packed
// from GLSL 450 fill compute buffers that are read back, the threadgroup
// limit, the random-write targets, indirect dispatches read on the CPU and
// the compute-buffer reads.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/metal/MetalStandInGfxDevice.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tools/shaderpacker/ComputeShaderPacker.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
// googletest runs SetUp once before the first test and TearDown once after the last, so the
// registrations and the object model are shared by the whole run, while devices come and go with
// the fixture. TearDown undoes the work in reverse: the render manager goes while the object model
// still stands, and the static cleanups come last.
class MetalComputeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters: static initialisers, then class registrations, then the object model.
        // A class that a new test creates through Object::Produce has to be registered before
        // InitializeObjectModel.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterComputeShaderClass();
        // Command buffers execute with the render texture and camera classes.
        RegisterRenderTextureClass();
        RegisterGraphicsSettingsClass();
        RegisterCameraClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// googletest takes ownership of the environment and deletes it. The variable exists only so that
// its initialiser registers the environment before main runs the tests, which is why it may be
// unused.
[[maybe_unused]] const testing::Environment* const s_MetalComputeEnvironment =
    testing::AddGlobalTestEnvironment(new MetalComputeEnvironment);

// Both sinks are globals because the callbacks are plain functions with no user pointer. The
// fixture's SetUp empties them, so a test sees only its own output.
std::string g_Console;
std::vector<std::string> g_Log;
// Appends the formatted text to one running string, so several prints can be compared as a whole.
// vsnprintf cuts a message at 4095 characters plus the terminator.
int CaptureConsole(int, const char* format, va_list args)
{
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    g_Console += text;
    return 0;
}
// Keeps one entry per message, so tests can count the reports as well as compare their text.
bool CaptureLog(const LogEntry& entry)
{
    g_Log.emplace_back(entry.message);
    return false;
}

// The squares kernel: element i of "Result" gets i * i + bias.
const char* const kSquaresKernel =
    "#version 450\n"
    "layout(local_size_x = 64) in;\n"
    "layout(std140, binding = 1) uniform Params { uint bias; };\n"
    "layout(std430, binding = 2) buffer Result { uint values[]; };\n"
    "void main() { uint i = gl_GlobalInvocationID.x; values[i] = i * i + bias; }\n";

// The Metal buffer index the packer gave a GL block, from its bindings line.
int MetalIndexOf(const std::string& source, const std::string& block)
{
    // The leading space and the trailing newline make the match cover the whole last word of a
    // line: "Params" does not match a line that ends in "MoreParams".
    const std::string tail = " " + block + "\n";
    // Searching for the newline in front of the word finds it only at the start of a line.
    // Stepping by one from the last hit is enough to reach the next.
    for (size_t at = source.find("\nbuffer "); at != std::string::npos; at = source.find("\nbuffer ", at + 1))
    {
        const size_t end = source.find('\n', at + 1);
        // The length end - at takes in the closing newline, which the tail comparison needs.
        const std::string line = source.substr(at + 1, end - at);
        // The size test comes first because the subtraction is unsigned and would wrap on a line
        // shorter than the tail. The number starts at offset 7, the length of "buffer ": "buffer 2
        // Result" gives 2.
        if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return std::atoi(line.c_str() + 7);
    }
    // The value -1 means that no such line was found. The first test checks for it before it
    // builds a shader on the index.
    return -1;
}

// Builds the form CreateComputeProgram reads: the Metal source text, then the threadgroup size as
// three 32-bit words in the host's byte order. The trailer is therefore 12 bytes, and the source
// has no terminator between it and the text.
std::vector<uint8_t> Blob(const std::string& source, uint32_t x, uint32_t y, uint32_t z)
{
    std::vector<uint8_t> blob(source.begin(), source.end());
    for (uint32_t v : {x, y, z})
        blob.insert(blob.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
    return blob;
}

// Objects made by Object::Produce have to go back through DestroySingleObject, not through delete.
// This lets a unique_ptr do so even when a failed ASSERT leaves the test early.
struct ShaderDeleter
{
    void operator()(ComputeShader* s) const { DestroySingleObject(s); }
};
using ComputeShaderPtr = std::unique_ptr<ComputeShader, ShaderDeleter>;

// Gives each test a new device and a freshly packed squares kernel. Shaders and buffers that are
// local to a test body are destroyed before TearDown runs, so they are released while their device
// still exists.
class MetalComputeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Console.clear();
        g_Log.clear();
        // A fatal assertion inside Create returns from Create alone. This wrapper makes SetUp stop
        // as well, before it uses a device that was not made.
        ASSERT_NO_FATAL_FAILURE(m_Metal.Create());
        m_Device = m_Metal.Device();
        ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders);
        // The packer reads its source from a path, so the kernel text goes through a temporary
        // file.
        const std::string path = testing::TempDir() + "metal_squares.comp";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(kSquaresKernel, f);
        std::fclose(f);
        std::string error;
        // The last argument names the entry point in the generated Metal source. The threadgroup
        // test depends on this name when it renames the function to provoke a failure.
        ASSERT_TRUE(PackMetalStageFile(PackerStage::kCompute, path, m_Source, error, "computeMain")) << error;
    }
    void TearDown() override
    {
        // The callbacks are removed before the device goes, so whatever its destruction prints
        // does not end up in the capture globals.
        SetPrintConsoleCallback(nullptr);
        SetLogEntryCallback(nullptr);
        m_Metal.Destroy();
    }
    // The squares kernel as a stored asset's Metal variant, awake.
    ComputeShaderPtr MakeSquares()
    {
        // The object is assembled by hand in the order a load would need: first the variant with
        // its constant buffer and kernel, then AwakeFromLoad, after which the kernel has its
        // device program. The caller owns the result.
        ComputeShader* s = static_cast<ComputeShader*>(
            Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        s->SetName("Squares");
        ComputeShaderVariant v;
        v.targetRenderer = MetalStandInGfxDevice::kRenderer;
        // The bind points below are already Metal buffer indices. The packer marks its own Metal
        // variant as resolved in the same way and leaves the GLES ones unresolved.
        v.resourcesResolved = true;
        ComputeShaderCB cb;
        cb.name = FastPropertyName("Params");
        // The block holds a single 4-byte uint, but std140 lays blocks out in steps of 16 bytes.
        cb.byteSize = 16;
        ComputeShaderParam bias;
        bias.name = FastPropertyName("bias");
        bias.type = 5;
        bias.rowCount = bias.colCount = 1;
        cb.params.push_back(bias);
        v.constantBuffers.push_back(cb);
        ComputeShaderKernel k;
        k.name = FastPropertyName("CSMain");
        ComputeShaderResource params;
        params.name = FastPropertyName("Params");
        // The index is looked up in the packed text instead of reusing the GLSL binding, because
        // the packer decides the Metal numbering.
        params.bindPoint = MetalIndexOf(m_Source, "Params");
        k.cbs.push_back(params);
        ComputeShaderResource result;
        result.name = FastPropertyName("Result");
        result.bindPoint = MetalIndexOf(m_Source, "Result");
        k.outBuffers.push_back(result);
        // The trailer has to agree with the kernel's local_size_x = 64; the two sizes GLSL leaves
        // out default to 1.
        k.code = Blob(m_Source, 64, 1, 1);
        k.threadGroupSize[0] = 64;
        v.kernels.push_back(k);
        s->GetVariants().push_back(v);
        // Comes last because the programs are made from the variants that are in place at this
        // moment.
        s->AwakeFromLoad(0);
        return ComputeShaderPtr(s);
    }
    // Looks only at the trace of the current command buffer and answers 0 when there is none. A
    // test that wants absolute counts calls m_Metal.Finish() first; otherwise it compares against
    // a count taken earlier.
    size_t CountOps(const char* op) const
    {
        size_t n = 0;
        if (MTLCommandBuffer* b = m_Device->GetCommandContext().GetCommandBuffer())
            for (const MTLTraceCommand& c : b->trace())
                n += c.op == op ? 1 : 0;
        return n;
    }

    MetalStandInGfxDevice m_Metal;
    // Borrowed from m_Metal. A test that destroys and recreates the device has to fetch it again.
    GfxDeviceMetal* m_Device = nullptr;
    // The squares kernel as packed Metal source, made anew in SetUp.
    std::string m_Source;
    MTLAutoreleasePool m_Pool;
};
} // namespace

// Follows the kernel through three stages: a plain dispatch, one with a bias from a property
// sheet, and two in one command buffer whose constant buffer does not change between them.
TEST_F(MetalComputeTest, APackedKernelFillsAComputeBufferWithTheSquaresOfItsIndices)
{
    ASSERT_GE(MetalIndexOf(m_Source, "Result"), 0) << m_Source;
    ComputeShaderPtr shader = MakeSquares();
    ASSERT_EQ(shader->GetKernelCount(), 1);
    ASSERT_NE(shader->GetKernelBinding(0)->program, nullptr);
    ComputeBuffer buffer(256, 4, 0);
    // The filler matches no expected square, so an element the kernel skipped shows up in the
    // comparison.
    std::vector<uint32_t> before(256, 0xDEADBEEFu);
    buffer.SetData(before.data(), before.size() * 4, 0);
    const int kernel = shader->FindKernel(FastPropertyName("CSMain"));
    ASSERT_EQ(kernel, 0);
    ASSERT_TRUE(shader->SetBufferParam(kernel, FastPropertyName("Result"), buffer.GetBufferHandle(), false));
    // Four groups of 64 threads cover the 256 elements exactly. No bias has been set, so the
    // expected values are the bare squares.
    ASSERT_TRUE(shader->Dispatch(kernel, 4, 1, 1));
    std::vector<uint32_t> values(256, 0);
    buffer.GetData(values.data(), values.size() * 4, 0);
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(values[i], i * i) << i;

    // A value from the global sheet reaches the kernel's constant buffer.
    ShaderPropertySheet sheet(kMemDefault);
    // The sheet holds a float while the kernel declares a uint. The expected 1000 shows that the
    // number is converted; copying its bits would give 0x447A0000 instead.
    sheet.SetFloat(FastPropertyName("bias"), 0, 1000.0f);
    // Two groups write elements 0 to 127, so element 127 becomes 16129 + 1000 = 17129, and element
    // 128 keeps 16384 from the first dispatch.
    ASSERT_TRUE(shader->Dispatch(kernel, 2, 1, 1, &sheet));
    buffer.GetData(values.data(), values.size() * 4, 0);
    EXPECT_EQ(values[0], 1000u);
    EXPECT_EQ(values[127], 127u * 127u + 1000u);
    EXPECT_EQ(values[128], 128u * 128u) << "two groups of 64 reach element 127 only";
    // The same value again: the buffer is clean, but the new encoder still
    // gets it.
    std::vector<uint32_t> zero(256, 0);
    // Clearing the buffer makes the last check meaningful, since element 5 already held 1025 from
    // the dispatch before.
    buffer.SetData(zero.data(), zero.size() * 4, 0);
    // Twice in one command buffer: each dispatch's encoder binds the
    // constant buffer, the second with its bytes unchanged.
    m_Metal.Finish();
    // The Finish above closed the previous command buffer, so the trace examined below holds just
    // these two dispatches.
    ASSERT_TRUE(shader->Dispatch(kernel, 1, 1, 1, &sheet));
    ASSERT_TRUE(shader->Dispatch(kernel, 1, 1, 1, &sheet));
    const int params = MetalIndexOf(m_Source, "Params");
    int binds = 0;
    if (MTLCommandBuffer* b = m_Device->GetCommandContext().GetCommandBuffer())
        for (const MTLTraceCommand& c : b->trace())
        {
            // A bind can be traced in two forms. The single call has the index as its third
            // argument; the range call has a start and a length, so start 0 with length 3 covers
            // indices 0, 1 and 2.
            if (c.op == "setBuffer:offset:atIndex:" && c.args.size() == 3 && c.args[2] == params)
                ++binds;
            if (c.op == "setBuffers:offsets:withRange:" && c.args.size() == 2 && c.args[0] <= params && params < c.args[0] + c.args[1])
                ++binds;
        }
    // One bind per dispatch. A count of 1 would mean that the second encoder was left without its
    // constant buffer because the bytes had not changed.
    EXPECT_EQ(binds, 2);
    buffer.GetData(values.data(), values.size() * 4, 0);
    EXPECT_EQ(values[5], 25u + 1000u);
}

// Records the same work as the direct test into a command buffer and runs it from there, with a
// counter copy added at the end.
TEST_F(MetalComputeTest, ACommandBufferDispatchFillsTheBufferAsTheDirectDispatchDoes)
{
    ComputeShaderPtr shader = MakeSquares();
    ComputeBuffer buffer(256, 4, 0), counted(4, 4, kComputeBufferCounter), target(4, 4, 0);
    std::vector<uint32_t> values(256, 0xDEADBEEFu);
    buffer.SetData(values.data(), values.size() * 4, 0);
    // The counter is kept apart from the elements, and 41 occurs nowhere else in the test, so
    // finding it in the target proves that the copy took place.
    counted.SetCounterValue(41);
    const uint32_t bias = 0;
    RenderingCommandBuffer* commands = RenderingCommandBuffer::Create();
    // The commands name the shader by instance ID and properties by index, and the counter copy
    // takes the addresses of its two buffers. All of these have to stay alive until
    // ExecuteCommandBuffer has run.
    commands->AddSetComputeBufferParam(shader->GetInstanceID(), 0, FastPropertyName("Result").index, buffer.GetBufferHandle());
    // Passes the raw bytes of a uint, unlike the float that goes through a property sheet in the
    // direct test.
    commands->AddSetComputeParamData(shader->GetInstanceID(), FastPropertyName("bias").index, &bias, sizeof bias);
    commands->AddDispatchCompute(shader->GetInstanceID(), 0, 4, 1, 1);
    commands->AddCopyCounterValue(&counted, &target, 4);
    RenderNodeQueue queue;
    commands->ExecuteCommandBuffer(CommandDefaultContext(), queue);
    commands->Release();
    queue.Cleanup(false);
    buffer.GetData(values.data(), values.size() * 4, 0);
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(values[i], i * i) << i;
    // The explicit bias of 0 stays whatever the global sheet says later.
    EXPECT_FALSE(shader->HasValueFeed(FastPropertyName("bias")));
    // The copy was recorded with a destination offset of 4 bytes, which is element 1 of the 4-byte
    // elements. The array starts as zeros, so 41 can only come from the buffer.
    uint32_t copied[4] = {};
    target.GetData(copied, sizeof copied, 0);
    EXPECT_EQ(copied[1], 41u);
}

// Builds its own shader because the output is an image, not a buffer. The kernel writes a gradient
// whose bytes can be worked out from the pixel position.
TEST_F(MetalComputeTest, AKernelWritesARandomWriteTextureThatReadsBackAsWritten)
{
    const std::string path = testing::TempDir() + "metal_image.comp";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Red and green are the coordinate times 16 over 255, so the stored byte is the coordinate
    // times 16, at most 240. The blue value 0.5 is 127.5 in 8 bits and is expected as 128.
    std::fputs("#version 450\n"
               "layout(local_size_x = 4, local_size_y = 4) in;\n"
               "layout(binding = 0, rgba8) uniform writeonly image2D Output;\n"
               "void main() { ivec2 p = ivec2(gl_GlobalInvocationID.xy); imageStore(Output, p, vec4(vec2(p * 16) / 255.0, 0.5, 1.0)); }\n",
               f);
    std::fclose(f);
    std::string source, error;
    ASSERT_TRUE(PackMetalStageFile(PackerStage::kCompute, path, source, error, "computeMain")) << error;
    ComputeShader* s = static_cast<ComputeShader*>(
        Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Ownership is taken at once, so a failing assertion further down still destroys the shader.
    ComputeShaderPtr shader(s);
    s->SetName("Image");
    ComputeShaderVariant v;
    v.targetRenderer = MetalStandInGfxDevice::kRenderer;
    ComputeShaderKernel k;
    k.name = FastPropertyName("CSMain");
    ComputeShaderResource output;
    output.name = FastPropertyName("Output");
    output.bindPoint = 0;
    output.texDimension = 2;
    k.outBuffers.push_back(output);
    k.code = Blob(source, 4, 4, 1);
    v.kernels.push_back(k);
    s->GetVariants().push_back(v);
    s->AwakeFromLoad(0);

    // A 16 x 16 colour surface made for random writes (surface flag 1 << 4).
    RenderSurfaceBase* image = m_Device->CreateRenderColorSurface(TextureID{9100}, 16, 16, 1, 1, 2, 0, 1u << 4);
    ASSERT_NE(image, nullptr);
    // The texture is named by the ID the surface was created with, so the surface has to exist
    // before the dispatch resolves it.
    ASSERT_TRUE(s->SetTextureParam(0, FastPropertyName("Output"), TextureID{9100}, 2, 0, false, false));
    // Four by four groups of 4 x 4 threads touch each of the 16 x 16 pixels once.
    ASSERT_TRUE(s->Dispatch(0, 4, 4, 1));
    // The dispatch has to be finished before the surface's bytes are read.
    m_Metal.Finish();
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = m_Metal.ReadSurface(image, width, height);
    ASSERT_EQ(width, 16);
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    for (int y : {0, 5, 15})
        for (int x : {0, 9, 15})
        {
            // Rows are packed with 16 pixels of 4 bytes. Pixel (9, 5) starts at byte (5 * 16 + 9)
            // * 4 = 356 and should read 144, 80, 128, 255.
            const uint8_t* p = pixels.data() + (y * 16 + x) * 4;
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{x * 16, y * 16, 128, 255})) << x << ", " << y;
        }
    m_Device->DestroyRenderSurface(&image);
}

// Takes a two-kernel source through the whole path: pack it, inspect the variants, store the
// object, read it into a second one and run both kernels there.
TEST_F(MetalComputeTest, APackedComputeAssetReadBackRunsEachOfItsKernels)
{
    const std::string path = testing::TempDir() + "metal_two_kernels.compute";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("#version 450\n"
               "#pragma kernel Squares\n"
               "#pragma kernel Fill\n"
               "layout(local_size_x = 32) in;\n"
               "layout(std140, binding = 0) uniform Params { uint bias; uint fill; };\n"
               "layout(std430, binding = 1) buffer Result { uint values[]; };\n"
               "void main()\n"
               "{\n"
               "    uint i = gl_GlobalInvocationID.x;\n"
               "#ifdef Squares\n"
               "    values[i] = i * i + bias;\n"
               "#else\n"
               "    values[i] = fill;\n"
               "#endif\n"
               "}\n",
               f);
    std::fclose(f);
    ComputeShaderPtr packed(static_cast<ComputeShader*>(
        Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault)));
    std::string error;
    ASSERT_TRUE(PackComputeShaderFile(path, *packed, error)) << error;
    packed->SetName("Packed");
    // Two GLES variants come first, with target levels 3 and 4, and the Metal one is last. The
    // indices used below rely on that order.
    ASSERT_EQ(packed->GetVariants().size(), 3u);
    for (int v = 0; v < 2; ++v)
    {
        const ComputeShaderVariant& gles = packed->GetVariants()[static_cast<size_t>(v)];
        EXPECT_EQ(gles.targetRenderer, 11);
        EXPECT_EQ(gles.targetLevel, 3 + v);
        EXPECT_FALSE(gles.resourcesResolved);
        ASSERT_EQ(gles.kernels.size(), 2u);
        const std::string text(gles.kernels[0].code.begin(), gles.kernels[0].code.end());
        // Calling rfind with position 0 tries only the start of the text, so this is a "begins
        // with" check.
        EXPECT_EQ(text.rfind("#version 310 es", 0), 0u) << text;
    }
    const ComputeShaderVariant& metal = packed->GetVariants()[2];
    EXPECT_EQ(metal.targetRenderer, 16);
    EXPECT_TRUE(metal.resourcesResolved);
    ASSERT_EQ(metal.kernels.size(), 2u);
    EXPECT_EQ(metal.kernels[1].name, FastPropertyName("Fill"));
    EXPECT_EQ(metal.kernels[0].threadGroupSize[0], 32u);
    // The constant buffer belongs to the variant, not to a kernel, so it lists both members
    // although each kernel reads just one of them.
    ASSERT_EQ(metal.constantBuffers.size(), 1u);
    EXPECT_EQ(metal.constantBuffers[0].params.size(), 2u);
    ASSERT_EQ(metal.kernels[0].outBuffers.size(), 1u);
    EXPECT_EQ(metal.kernels[0].outBuffers[0].name, FastPropertyName("Result"));

    // Stored and read back, then awake on the Metal device.
    std::vector<uint8_t> bytes;
    // The packed object itself is never awakened. What runs below is solely what survived being
    // written and read.
    WriteObjectToVector(*packed, bytes);
    ComputeShaderPtr shader(static_cast<ComputeShader*>(
        Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault)));
    ReadObjectFromVector(*shader, bytes);
    shader->AwakeFromLoad(0);
    ASSERT_EQ(shader->GetKernelCount(), 2);
    ComputeBuffer buffer(64, 4, 0);
    const int squares = shader->FindKernel(FastPropertyName("Squares"));
    const int fill = shader->FindKernel(FastPropertyName("Fill"));
    ASSERT_EQ(squares, 0);
    ASSERT_EQ(fill, 1);
    // Buffers are bound per kernel, so both need the call, whereas the value set below is given
    // once for the shader.
    for (int k : {squares, fill})
        shader->SetBufferParam(k, FastPropertyName("Result"), buffer.GetBufferHandle(), false);
    const uint32_t seven = 7;
    shader->SetValueParam(FastPropertyName("fill"), 4, &seven, false);
    // Two groups of 32 fill all 64 elements, so the next dispatch has a known background.
    ASSERT_TRUE(shader->Dispatch(fill, 2, 1, 1));
    std::vector<uint32_t> values(64, 0);
    buffer.GetData(values.data(), values.size() * 4, 0);
    EXPECT_EQ(values[0], 7u);
    EXPECT_EQ(values[63], 7u);
    // One group writes elements 0 to 31 only. Element 31 becomes 961, as bias was never set, and
    // element 32 still holds the 7.
    ASSERT_TRUE(shader->Dispatch(squares, 1, 1, 1));
    buffer.GetData(values.data(), values.size() * 4, 0);
    EXPECT_EQ(values[31], 31u * 31u);
    EXPECT_EQ(values[32], 7u) << "one group of 32";
}

// An oversized threadgroup is merely reported, while a blob that is too short or lacks the entry
// point yields no program at all.
TEST_F(MetalComputeTest, AThreadgroupAboveThePipelinesLimitIsReportedAndStillMakesAProgram)
{
    // The limit is changed between Destroy and Create so that the new device is made with it. The
    // old device pointer is invalid from here until it is fetched again.
    m_Metal.Destroy();
    m_Metal.maxThreadsPerThreadgroup = 1024;
    ASSERT_NO_FATAL_FAILURE(m_Metal.Create());
    m_Device = m_Metal.Device();
    SetPrintConsoleCallback(&CaptureConsole);
    // Only the trailer differs from the usual blob: 32 * 32 * 2 = 2048 threads against a limit of
    // 1024. The source still declares 64, so the reported number comes from the trailer.
    const std::vector<uint8_t> blob = Blob(m_Source, 32, 32, 2);
    ComputeProgram* program = m_Device->CreateComputeProgram(blob.data(), blob.size(), "Wide.CSMain");
    EXPECT_NE(program, nullptr);
    EXPECT_EQ(g_Console, "Metal: Compute shader (Wide.CSMain) has 2048 threads in a threadgroup which is more than the supported max of 1024 in this device\n");
    // Destroying takes the address of the pointer and clears it.
    m_Device->DestroyComputeProgram(&program);
    EXPECT_EQ(program, nullptr);

    // A blob shorter than its trailer, or without the entry point, makes none.
    g_Console.clear();
    // One byte less than the 12-byte trailer.
    const uint8_t shortBlob[11] = {};
    EXPECT_EQ(m_Device->CreateComputeProgram(shortBlob, sizeof shortBlob, "Short"), nullptr);
    EXPECT_EQ(g_Console, "Metal: Failed to create compute library\n");
    // Both names are 11 characters long, so the text keeps its length. The search can resume at
    // the same position because the replacement does not contain the old name.
    std::string renamed = m_Source;
    for (size_t at = renamed.find("computeMain"); at != std::string::npos; at = renamed.find("computeMain", at))
        renamed.replace(at, 11, "otherMain00");
    const std::vector<uint8_t> noEntry = Blob(renamed, 64, 1, 1);
    g_Console.clear();
    EXPECT_EQ(m_Device->CreateComputeProgram(noEntry.data(), noEntry.size(), "NoEntry"), nullptr);
    // Searches for the message instead of comparing the whole console, so other text around it is
    // accepted.
    EXPECT_NE(g_Console.find("Metal: Failed to get shader entry point\n"), std::string::npos) << g_Console;
}

// Valid indices run from 0 to 7, and a slot holds either a texture or a buffer. The answer for the
// highest index is -1 while nothing is set.
TEST_F(MetalComputeTest, RandomWriteTargetsKeepTheirHighestIndexAndRefuseIndicesPastSeven)
{
    ComputeBuffer buffer(4, 4, 0);
    SetLogEntryCallback(&CaptureLog);
    // One index past the top and one below zero. Each gives one log entry and leaves the targets
    // empty.
    m_Device->SetRandomWriteTargetTexture(8, TextureID{5});
    m_Device->SetRandomWriteTargetBuffer(-1, buffer.GetDeviceBuffer());
    ASSERT_EQ(g_Log.size(), 2u);
    EXPECT_EQ(g_Log[0], "Random write target index out of bounds");
    EXPECT_FALSE(m_Device->HasRandomWriteTargets());
    EXPECT_EQ(m_Device->GetHighestRandomWrite(), -1);
    m_Device->SetRandomWriteTargetTexture(3, TextureID{5});
    // Set after the texture at 3 but at a lower index, so the answer 3 shows that the maximum is
    // kept, not the latest index.
    m_Device->SetRandomWriteTargetBuffer(1, buffer.GetDeviceBuffer());
    EXPECT_EQ(m_Device->GetHighestRandomWrite(), 3);
    EXPECT_EQ(m_Device->GetRandomWriteTexture(3).m_ID, 5u);
    EXPECT_EQ(m_Device->GetRandomWriteBuffer(1), buffer.GetBufferHandle());
    EXPECT_EQ(m_Device->GetRandomWriteTexture(1).m_ID, 0u);
    // A buffer at 3 replaces its texture.
    m_Device->SetRandomWriteTargetBuffer(3, buffer.GetDeviceBuffer());
    EXPECT_EQ(m_Device->GetRandomWriteTexture(3).m_ID, 0u);
    EXPECT_TRUE(m_Device->HasRandomWriteTargets());
    m_Device->ClearRandomWriteTargets();
    EXPECT_FALSE(m_Device->HasRandomWriteTargets());
    EXPECT_EQ(m_Device->GetRandomWriteBuffer(1), 0u);
}

// A draw's random-write buffer is bound where its elements start, past the
// counter word every compute buffer begins with, as a kernel's is.
TEST_F(MetalComputeTest, ADrawBindsARandomWriteBufferAtItsFirstElementPastTheCounterWord)
{
    // Runs once per stage with its own buffer, because the device keeps a separate binding cache
    // for each stage.
    for (int stage : {1, 2})
    {
        ComputeBuffer buffer(4, 4, 0);
        BufferMetal* b = m_Device->FindComputeBuffer(buffer.GetBufferHandle());
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->GetDataOffset(), 4u);
        m_Device->MetalUpdateRandomWriteTarget(buffer.GetBufferHandle(), 1, stage, true);
        const MetalBufferBindingCache& bound = m_Device->GetBufferBindings(stage);
        EXPECT_EQ(bound.buffers[1].get(), b->GetAllocation().buffer.get()) << stage;
        // The bound offset is the allocation's place in its Metal buffer plus the counter word: an
        // allocation at 256 would be bound at 260.
        EXPECT_EQ(bound.offsets[1], b->GetAllocation().offset + 4) << stage;
    }
}

// With the capability switched off, the arguments are read on the CPU and the work is encoded as a
// direct dispatch, or not at all.
TEST_F(MetalComputeTest, WithoutIndirectSupportAllZeroArgumentsEncodeNothingAndOthersDispatch)
{
    GetGraphicsCaps().metal.indirectDraws = false;
    ComputeShaderPtr shader = MakeSquares();
    // Six words hold two argument sets: zeros at byte 0 and one group at byte 12.
    ComputeBuffer buffer(256, 4, 0), args(6, 4, kComputeBufferIndirectArgs);
    const uint32_t words[6] = {0, 0, 0, 1, 1, 1};
    args.SetData(words, sizeof words, 0);
    shader->SetBufferParam(0, FastPropertyName("Result"), buffer.GetBufferHandle(), false);
    m_Metal.Finish();
    const char* dispatch = "dispatchThreadgroups:threadsPerThreadgroup:";
    // An empty dispatch still counts as success; it simply leaves no trace.
    ASSERT_TRUE(shader->DispatchIndirect(0, args.GetBufferHandle(), 0));
    EXPECT_EQ(CountOps(dispatch), 0u);
    ASSERT_TRUE(shader->DispatchIndirect(0, args.GetBufferHandle(), 12));
    EXPECT_EQ(CountOps(dispatch), 1u);
    // Arguments past the buffer's 24 bytes are refused.
    SetLogEntryCallback(&CaptureLog);
    // Three words from byte 16 would end at byte 28. The call returns true all the same, so the
    // refusal shows only in the log and in the unchanged count.
    ASSERT_TRUE(shader->DispatchIndirect(0, args.GetBufferHandle(), 16));
    EXPECT_EQ(CountOps(dispatch), 1u);
    EXPECT_EQ(g_Log.size(), 1u);
    // The single dispatched group wrote elements 0 to 63, so the last of them reads 3969.
    std::vector<uint32_t> values(64, 0);
    buffer.GetData(values.data(), values.size() * 4, 0);
    EXPECT_EQ(values[63], 63u * 63u);
}

// Applies one program, invalidates the state and applies it again, watching both the return value
// and the encoded pipeline.
TEST_F(MetalComputeTest, TheProgramIsDeviceMemoryAndInvalidatedStateForgetsItAndEncodesItsPipelineAgain)
{
    ComputeShaderPtr shader = MakeSquares();
    ComputeProgram* program = shader->GetKernelBinding(0)->program;
    ASSERT_NE(program, nullptr);
    // The program record is graphics-device memory.
    if (!GetMemoryManager().IsMallocOnly())
    {
        EXPECT_EQ(GetMemoryManager().FindOwner(program), GetMemoryManager().GetAllocator(kMemGfxDevice));
    }
    m_Device->SetComputeProgramCommandBuffer(program, nullptr);
    ASSERT_TRUE(m_Device->MetalApplyComputeProgram());
    m_Device->InvalidateState();
    EXPECT_FALSE(m_Device->MetalApplyComputeProgram()) << "no program until one is set again";
    m_Device->SetComputeProgramCommandBuffer(program, nullptr);
    // The first apply may already stand in this trace, so the check compares against a count taken
    // just before the second.
    const size_t before = CountOps("setComputePipelineState:");
    ASSERT_TRUE(m_Device->MetalApplyComputeProgram());
    EXPECT_EQ(CountOps("setComputePipelineState:"), before + 1);
}

// Asks for 64 bytes from a 16-byte buffer. The output is pre-filled, so words beyond the copied
// part can be seen to stay untouched.
TEST_F(MetalComputeTest, ReadingMoreThanABufferHoldsCopiesWhatIsThere)
{
    ComputeBuffer buffer(4, 4, 0);
    const uint32_t words[4] = {1, 2, 3, 4};
    buffer.SetData(words, sizeof words, 0);
    std::vector<uint32_t> out(16, 0xEEEEEEEEu);
    m_Device->GetComputeBufferData(buffer.GetDeviceBuffer(), out.data(), out.size() * 4, 0);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[3], 4u);
    EXPECT_EQ(out[4], 0xEEEEEEEEu);
    std::fill(out.begin(), out.end(), 0xEEEEEEEEu);
    // From byte 8 only two words remain, 3 and 4, and they land at the start of the output.
    m_Device->GetComputeBufferData(buffer.GetDeviceBuffer(), out.data(), out.size() * 4, 8);
    EXPECT_EQ(out[0], 3u);
    EXPECT_EQ(out[1], 4u);
    EXPECT_EQ(out[2], 0xEEEEEEEEu);
}
