// Compute on the GLES device at level 3 on Mesa's software rasteriser:
// packed kernels filling compute buffers, the memory barriers between
// dependent dispatches as GL records them, loose uniforms, images of sRGB
// textures, counters sharing one slot, and the random-write targets.
#include "MesaGfxDevice.h"

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "platform/gl/GLESCallRecorder.h"
#include "tests/Runtime/Utilities/LogCapture.h"
#include "tools/shaderpacker/ComputeShaderPacker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Set-up and tear-down for the whole test run, not for one test: gtest calls SetUp once before the
// first test and TearDown once after the last, so the tests share one set of registered types and
// one object model.
class GlesComputeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Static initializers run first, then both type registrations, and the object model starts
        // last, when the types it is to work with are known. TearDown goes the other way round:
        // the object model shuts down before the static cleanups.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterComputeShaderClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registered while the program's statics are constructed, which is before RUN_ALL_TESTS, as gtest
// requires. gtest owns and deletes the environment; the pointer exists only to make the
// registration happen, so nothing reads it.
[[maybe_unused]] const testing::Environment* const s_GlesComputeEnvironment =
    testing::AddGlobalTestEnvironment(new GlesComputeEnvironment);

// Element i of "Result" gets i * i + bias.
const char* const kSquaresKernel =
    "#version 450\n"
    "#pragma kernel CSMain\n"
    "layout(local_size_x = 64) in;\n"
    "layout(std140, binding = 1) uniform Params { uint bias; };\n"
    "layout(std430, binding = 2) buffer Result { uint values[]; };\n"
    "void main() { uint i = gl_GlobalInvocationID.x; values[i] = i * i + bias; }\n";

// Lets a unique_ptr hold a ComputeShader, which has to end through DestroySingleObject because
// Object::Produce made it; a plain delete would bypass the object model.
struct ShaderDeleter
{
    void operator()(ComputeShader* s) const { DestroySingleObject(s); }
};
using ComputeShaderPtr = std::unique_ptr<ComputeShader, ShaderDeleter>;

using Calls = std::vector<std::string>;

// A program and what resolving it found: its kernel 0 and loose uniforms.
struct Kernel
{
    // Owned by the device and destroyed through the fixture's m_Programs, not by this struct.
    ComputeProgram* program = nullptr;
    ComputeShaderVariant variant;
    std::vector<ComputeShaderUniform> uniforms;
    // Valid only when program is not null: the kernels vector gets its one element after a
    // successful build and is empty otherwise. Tests therefore assert on program before they call
    // this.
    const ComputeShaderKernel& Resolved() const { return variant.kernels[0]; }
};

// Picks the recorded calls of exactly one function. The opening bracket is part of the comparison,
// so "glDispatchCompute" does not pick up "glDispatchComputeIndirect(...)".
Calls Named(const Calls& calls, const std::string& name)
{
    Calls out;
    for (const std::string& c : calls)
        if (c.compare(0, name.size() + 1, name + "(") == 0)
            out.push_back(c);
    return out;
}

// Where the calls starting with `prefix` stand in `calls`.
std::vector<size_t> Positions(const Calls& calls, const char* prefix)
{
    // Unlike Named, this matches a bare prefix: "glDrawArrays" also finds longer names that begin
    // so, and a caller who wants one function passes the bracket too. Indices come out in call
    // order, so comparing two of them tells which call came first.
    std::vector<size_t> out;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind(prefix, 0) == 0)
            out.push_back(i);
    return out;
}

// The integer arguments of a recorded call.
std::vector<long long> Arguments(const std::string& call)
{
    // Reads base 10, so a recorded "8192" compares equal to 0x2000. Text that is no number gives
    // -1 for each character skipped, which shifts what follows; an index into the result is the GL
    // parameter's position only if the arguments before it were recorded as single numbers.
    std::vector<long long> out;
    const size_t open = call.find('(');
    const char* p = call.c_str() + open + 1;
    while (*p != '\0' && *p != ')')
    {
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        out.push_back(end == p ? -1 : v);
        // When nothing was parsed, end equals p, and stepping one character on is what keeps the
        // loop from running forever.
        p = end == p ? p + 1 : end;
        while (*p == ',' || *p == ' ')
            ++p;
    }
    return out;
}

// Gives each test its own device and keeps lists of the programs, buffers and textures to free.
// Helpers that create something add it to a list, so a test that stops at a failed ASSERT still
// releases it in TearDown.
class GlesCompute : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside Create would only return from Create; the macro makes SetUp
        // return as well, so the lines below do not use a device that was not made.
        ASSERT_NO_FATAL_FAILURE(m_Mesa.Create({.recordCreation = true, .level = 3}));
        m_Device = m_Mesa.Device();
        ASSERT_EQ(GetGraphicsCaps().gles.level, 3);
        ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders);
    }
    void TearDown() override
    {
        // A failed ASSERT can leave a test between Start and Stop. Stopping here keeps the
        // recording from running on into the next test.
        if (IsGLESCallRecording())
            StopGLESCallRecording();
        // Taken by reference because the device is given the address of the pointer.
        for (ComputeProgram*& p : m_Programs)
            m_Device->DestroyComputeProgram(&p);
        for (GfxBuffer* b : m_Buffers)
            m_Device->DeleteBuffer(b);
        for (TextureID t : m_Textures)
            m_Device->DeleteTexture(t);
        // Comes last, since every deletion above goes through the device that m_Mesa holds.
        m_Mesa.Destroy();
    }
    // Packs source with the single kernel CSMain and wakes the shader. AwakeFromLoad has to follow
    // the packing, which fills in the data it loads from. A packing error is reported with EXPECT
    // because gtest's ASSERT macros need a function returning void; tests check the kernel's
    // program afterwards.
    ComputeShaderPtr Pack(const char* source)
    {
        ComputeShader* s = static_cast<ComputeShader*>(
            Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        s->SetName("Kernels");
        std::string error;
        EXPECT_TRUE(PackComputeShader(source, {"CSMain"}, *s, error)) << error;
        s->AwakeFromLoad(0);
        return ComputeShaderPtr(s);
    }
    // A program from ES 3.10 source, resolved; its program is null when
    // it does not build.
    const Kernel& Program(const std::string& source)
    {
        // The entry lives in a deque because references to its elements survive later emplace_back
        // calls; with a vector, a second Program() could leave the first returned reference
        // dangling.
        Kernel& k = m_Kernels.emplace_back();
        k.program = m_Device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source.data()), source.size(), "Test");
        // A failed build returns before m_Programs is touched, so TearDown is never handed a null
        // program.
        if (k.program == nullptr)
            return k;
        m_Programs.push_back(k.program);
        // Makes the one kernel slot that Resolved() reads, before the device fills in what it
        // finds in the program.
        k.variant.kernels.resize(1);
        m_Device->ResolveComputeProgramResources(k.program, 0, &k.variant, &k.uniforms, false);
        return k;
    }
    // Makes a buffer of 4-byte elements with a compute id of its own, deleted in TearDown. The
    // size is in bytes: 64 gives 16 uints.
    BufferGLES* Buffer(uint32_t target, uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.stride = 4;
        desc.target = target;
        desc.id = m_Device->CreateComputeBufferID();
        GfxBuffer* b = m_Device->CreateBuffer(desc);
        // No initial data is given. Several tests rely on the words no kernel wrote reading back
        // as 0.
        m_Device->InitializeBuffer(b, nullptr, 0);
        m_Buffers.push_back(b);
        return static_cast<BufferGLES*>(b);
    }
    // Makes `program` current with `buffer` bound for writing at `binding`.
    void BindWriting(ComputeProgram* program, GfxBuffer* buffer, uint32_t binding)
    {
        // The program is made current first, so the resources bound next are there for its
        // dispatch.
        m_Device->SetComputeProgramCommandBuffer(program, nullptr);
        const uint32_t bindPoints[1] = {binding};
        const uint32_t zero[1] = {0};
        const uint8_t kinds[1] = {0};
        const uint32_t ids[1] = {buffer->GetDesc().id};
        GfxBuffer* const objects[1] = {buffer};
        GfxComputeResources r;
        // The target arrays run in parallel, with targetCount entries each. The resource struct
        // holds only pointers to these locals, so they must stay alive until
        // UpdateComputeResources returns.
        r.targetCount = 1;
        r.targets[0] = bindPoints;
        // Rows 1 and 2 carry a texture and its mip in BindImage. Both stay zero here, and the
        // buffer is named through targetBufferIds and targetBuffers instead.
        r.targets[1] = zero;
        r.targets[2] = zero;
        r.targetKinds = kinds;
        r.targetBufferIds = ids;
        r.targetBuffers = objects;
        m_Device->UpdateComputeResources(&r);
    }
    // The same, then one group of `program`.
    void DispatchWriting(ComputeProgram* program, GfxBuffer* buffer, uint32_t binding)
    {
        // Binds afresh on every call, so a run of these calls can switch buffers between
        // dispatches. One group means as many invocations as the kernel's local size.
        BindWriting(program, buffer, binding);
        m_Device->DispatchComputeProgram(program, 1, 1, 1);
    }
    // Binds mip 0 of `texture` as the image target at `bindPoint`.
    void BindImage(uint32_t bindPoint, uint32_t texture)
    {
        // Does not choose a program: a test that dispatches afterwards must make its program
        // current itself. The bind point holds the image unit combined with
        // kComputeOutputTextureBit.
        const uint32_t bindPoints[1] = {bindPoint};
        const uint32_t ids[1] = {texture};
        const uint32_t mips[1] = {0};
        GfxComputeResources r;
        r.targetCount = 1;
        r.targets[0] = bindPoints;
        r.targets[1] = ids;
        r.targets[2] = mips;
        m_Device->UpdateComputeResources(&r);
    }
    std::vector<uint32_t> Read(GfxBuffer* buffer, size_t words)
    {
        // Filled with a pattern no test expects, so a readback that copies nothing cannot pass for
        // zeros.
        std::vector<uint32_t> out(words, 0xEEEEEEEEu);
        m_Device->GetComputeBufferData(buffer, out.data(), words * 4, 0);
        return out;
    }

    MesaGfxDevice m_Mesa;
    // Borrowed from m_Mesa, and null until SetUp has created the device.
    GfxDeviceGLES* m_Device = nullptr;
    std::vector<ComputeProgram*> m_Programs;
    std::deque<Kernel> m_Kernels;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<TextureID> m_Textures;
};
} // namespace

TEST_F(GlesCompute, APackedKernelFillsAComputeBufferWithTheSquaresOfItsIndices)
{
    ComputeShaderPtr shader = Pack(kSquaresKernel);
    ASSERT_EQ(shader->GetKernelCount(), 1);
    ASSERT_NE(shader->GetKernelBinding(0)->program, nullptr);
    const ComputeShaderKernel& kernel = shader->GetKernels()[0];
    EXPECT_EQ(kernel.threadGroupSize[0], 64u);
    ASSERT_EQ(kernel.outBuffers.size(), 1u);
    EXPECT_EQ(kernel.outBuffers[0].bindPoint, 2);
    ASSERT_EQ(kernel.cbs.size(), 1u);
    // 256 elements of 4 bytes, which the first dispatch covers exactly: 4 groups of 64
    // invocations.
    ComputeBuffer buffer(256, 4, 0);
    // A recognisable old content shows that each element was really written, including element 0,
    // whose square is 0.
    std::vector<uint32_t> before(256, 0xDEADBEEFu);
    buffer.SetData(before.data(), before.size() * 4, 0);
    ASSERT_TRUE(shader->SetBufferParam(0, FastPropertyName("Result"), buffer.GetBufferHandle(), false));
    // No property sheet is passed, and the results show bias as 0: element 3 must be 9, not 9 plus
    // something.
    ASSERT_TRUE(shader->Dispatch(0, 4, 1, 1));
    std::vector<uint32_t> values(256, 0);
    buffer.GetData(values.data(), values.size() * 4, 0);
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(values[i], i * i) << i;

    // A sheet value reaches the kernel's constant buffer; two groups of 64
    // stop at element 127.
    ShaderPropertySheet sheet(kMemDefault);
    // The sheet holds a float while the kernel declares a uint, so the value has to be converted.
    // Element 0 reads 1000, where a raw copy of the float's bits would give 0x447A0000.
    sheet.SetFloat(FastPropertyName("bias"), 0, 1000.0f);
    ASSERT_TRUE(shader->Dispatch(0, 2, 1, 1, &sheet));
    buffer.GetData(values.data(), values.size() * 4, 0);
    EXPECT_EQ(values[0], 1000u);
    EXPECT_EQ(values[127], 127u * 127u + 1000u);
    // Element 128 lies outside the 2 * 64 = 128 invocations of this dispatch and keeps 16384 from
    // the first one, without the bias.
    EXPECT_EQ(values[128], 128u * 128u);
}

TEST_F(GlesCompute, DependentDispatchesIssueOneStorageBarrierAndAQuietDispatchNone)
{
    ComputeShaderPtr shader = Pack(kSquaresKernel);
    ASSERT_NE(shader->GetKernelBinding(0)->program, nullptr);
    // Never uploaded: only the GPU writes it.
    ComputeBuffer buffer(64, 4, 0);
    ASSERT_TRUE(shader->SetBufferParam(0, FastPropertyName("Result"), buffer.GetBufferHandle(), false));
    // A reference to the live state, so the checks at the end see what the later dispatch left in
    // it.
    GlesDeviceState& state = m_Device->GetState();
    StartGLESCallRecording();
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    // Writes the same buffer again. It depends on the first dispatch's output, and that is what
    // calls for the barrier.
    ASSERT_TRUE(shader->Dispatch(0, 1, 1, 1));
    const Calls calls = StopGLESCallRecording();
    const std::vector<size_t> dispatches = Positions(calls, "glDispatchCompute(");
    const std::vector<size_t> barriers = Positions(calls, "glMemoryBarrier(");
    ASSERT_EQ(dispatches.size(), 2u);
    ASSERT_EQ(barriers.size(), 1u) << "the first dispatch reads nothing written";
    EXPECT_GT(barriers[0], dispatches[0]);
    EXPECT_LT(barriers[0], dispatches[1]);
    // 0x2000 is GL_SHADER_STORAGE_BARRIER_BIT. Comparing the whole argument also proves that no
    // other bit was added.
    EXPECT_EQ(Arguments(calls[barriers[0]]), std::vector<long long>{0x2000});

    // A dispatch that only reads a buffer nothing wrote owes nothing and
    // keeps the barrier time.
    const Kernel& reader = Program("#version 310 es\nlayout(local_size_x = 1) in;\n"
                                   "layout(std430, binding = 3) readonly buffer In { uint v[]; };\n"
                                   "layout(std430, binding = 4) buffer Out { uint w[]; };\n"
                                   "void main() { w[0] = v[0]; }\n");
    ASSERT_NE(reader.program, nullptr);
    // The read-only block is an input; the other one is written.
    ASSERT_EQ(reader.Resolved().inBuffers.size(), 1u);
    EXPECT_EQ(reader.Resolved().inBuffers[0].name, FastPropertyName("In"));
    EXPECT_EQ(reader.Resolved().inBuffers[0].bindPoint, 3);
    ASSERT_EQ(reader.Resolved().outBuffers.size(), 1u);
    EXPECT_EQ(reader.Resolved().outBuffers[0].name, FastPropertyName("Out"));
    BufferGLES* fresh = Buffer(0x10, 16);
    m_Device->SetComputeProgramCommandBuffer(reader.program, nullptr);
    const uint32_t bindPoints[1] = {3};
    const uint32_t ids[1] = {fresh->GetDesc().id};
    GfxBuffer* const objects[1] = {fresh};
    GfxComputeResources r;
    // Inputs travel in the buffer fields, not in the target fields that BindWriting fills, so the
    // device can tell this read from a write.
    r.bufferCount = 1;
    r.buffers[0] = bindPoints;
    r.buffers[1] = ids;
    r.bufferObjects = objects;
    // Copied by value before the dispatch; the comparison below would mean nothing against a
    // reference.
    const uint64_t counter = state.barrierCounter;
    StartGLESCallRecording();
    m_Device->UpdateComputeResources(&r);
    m_Device->DispatchComputeProgram(reader.program, 1, 1, 1);
    const Calls quiet = StopGLESCallRecording();
    EXPECT_EQ(Named(quiet, "glMemoryBarrier").size(), 0u);
    EXPECT_EQ(Named(quiet, "glDispatchCompute").size(), 1u);
    EXPECT_EQ(state.barrierCounter, counter);
    EXPECT_EQ(state.pendingBarriers, 0u);
}

// Sets a mat4[2], that is 2 * 16 = 32 floats or 128 bytes, with exactly enough data, too much and
// too little, then runs the kernel to see which values actually arrived.
TEST_F(GlesCompute, LooseUniformsTakeTheirDeclaredCountAndRefuseTooLittle)
{
    const Kernel& kernel = Program("#version 310 es\nlayout(local_size_x = 1) in;\nuniform mat4 transforms[2];\n"
                                   "layout(std430, binding = 0) buffer Out { vec4 o[]; };\n"
                                   "void main() { o[0] = transforms[0][0] + transforms[1][3]; }\n");
    ASSERT_NE(kernel.program, nullptr);
    ComputeProgram* const p = kernel.program;
    ASSERT_EQ(kernel.uniforms.size(), 1u);
    const ComputeShaderUniform& u = kernel.uniforms[0];
    EXPECT_EQ(u.name, FastPropertyName("transforms"));
    EXPECT_EQ(u.arraySize, 2);
    EXPECT_EQ(u.rows, 4);
    EXPECT_EQ(u.columns, 4);
    const uint32_t program = GfxDeviceGLES::GetComputeProgramName(p);
    BufferGLES* out = Buffer(0x10, 16);

    struct Case
    {
        size_t bytes;
        bool set;
        const char* message;
    };
    // 140 bytes are 35 floats and 124 bytes are 31, the counts named in the messages. Surplus data
    // is cut off and the uniform is still set; missing data leaves it unset.
    const Case cases[] = {
        {128, true, nullptr},
        {140, true, "ComputeShader: Trying to set uniform with 35 elements whereas only 32 were expected. The excess data is being discarded."},
        {124, false, "ComputeShader: Trying to set uniform with 31 elements whereas 32 were expected. Could not set uniform."},
    };
    float value = 1.0f;
    // First float of the last data that was accepted. A refused set must leave it alone, as the
    // program keeps its earlier values.
    float lastSet = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        std::vector<float> data(c.bytes / 4 + 1, 0.0f);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = value + static_cast<float>(i);
        LogCapture log;
        StartGLESCallRecording();
        m_Device->SetComputeUniform(p, &u, c.bytes, data.data());
        const Calls calls = StopGLESCallRecording();
        const Calls sets = Named(calls, "glProgramUniformMatrix4fv");
        // Fatal on purpose, because sets[0] is read further down when the set is expected to
        // happen.
        ASSERT_EQ(sets.size(), c.set ? 1u : 0u);
        if (c.message == nullptr)
            EXPECT_TRUE(LogCapture::Entries().empty());
        else
        {
            ASSERT_EQ(LogCapture::Entries().size(), 1u);
            EXPECT_EQ(LogCapture::Entries()[0].message, c.message);
            // The severity differs with the outcome: an assert when the excess is dropped, an
            // error when nothing is set.
            EXPECT_EQ(LogCapture::Entries()[0].mode, c.set ? kAssert : kError);
        }
        // What the kernel reads: element 0's first column plus element 1's
        // last, of the 32 floats set, or of the earlier ones.
        if (c.set)
            lastSet = value;
        DispatchWriting(p, out, 0);
        std::vector<uint32_t> words = Read(out, 4);
        float first = 0.0f;
        std::memcpy(&first, words.data(), 4);
        // The kernel adds float 0 and float 16 + 12 = 28, so the sum is v + (v + 28). That gives
        // 30 for v = 1 and 230 for v = 101; the refused third case, with v = 201, must still read
        // 230.
        EXPECT_EQ(first, 2.0f * lastSet + 28.0f);
        if (c.set)
        {
            EXPECT_EQ(Arguments(sets[0])[0], static_cast<long long>(program));
            // Argument 2 of glProgramUniformMatrix4fv is the matrix count. It stays 2 for the
            // 140-byte case as well.
            EXPECT_EQ(Arguments(sets[0])[2], 2) << sets[0];
        }
        // Moves each case's data well apart from the last, so values left over from an earlier
        // case cannot match by chance.
        value += 100.0f;
    }
}

TEST_F(GlesCompute, RandomWriteIndicesPastSevenAssertAndChangeNothing)
{
    BufferGLES* buffer = Buffer(0x10, 64);
    const TextureID texture = AllocateTextureID();
    // A valid target at index 2 gives the refused calls something they could disturb.
    m_Device->SetRandomWriteTargetBuffer(2, buffer);
    GlesDeviceState& state = m_Device->GetState();
    ASSERT_EQ(state.highestRandomWrite, 2);
    // The first index past the end, one below zero and one far outside.
    for (int index : {8, -1, 100})
    {
        SCOPED_TRACE(index);
        LogCapture log;
        m_Device->SetRandomWriteTargetTexture(index, texture);
        m_Device->SetRandomWriteTargetBuffer(index, buffer);
        // One entry from the texture call and one from the buffer call.
        ASSERT_EQ(LogCapture::Entries().size(), 2u);
        for (const CapturedLog& e : LogCapture::Entries())
        {
            EXPECT_EQ(e.message, "Random write target index out of bounds");
            EXPECT_EQ(e.mode, kAssert);
        }
        EXPECT_EQ(state.highestRandomWrite, 2);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(state.randomWriteTextures[i], 0u) << i;
            EXPECT_EQ(state.randomWriteBuffers[i], i == 2 ? buffer->GetDesc().id : 0u) << i;
        }
    }
    // Index 7 is the last one; clearing forgets them all.
    m_Device->SetRandomWriteTargetTexture(7, texture);
    // Setting index 7 raises the highest index straight from 2 to 7, with the slots between them
    // unused.
    EXPECT_EQ(state.highestRandomWrite, 7);
    EXPECT_TRUE(m_Device->HasRandomWriteTargets());
    m_Device->ClearRandomWriteTargets();
    EXPECT_FALSE(m_Device->HasRandomWriteTargets());
    EXPECT_EQ(state.randomWriteTextures[7], 0u);
    EXPECT_EQ(state.randomWriteBuffers[2], 0u);
}

TEST_F(GlesCompute, AnSrgbImageGoesThroughALinearViewAndWithoutViewsBindsNothing)
{
    const TextureID texture = AllocateTextureID();
    m_Textures.push_back(texture);
    std::vector<uint8_t> texels(16 * 16 * 4, 0x40);
    m_Device->UploadTexture2D(texture, 2, texels.data(), texels.size(), 16, 16, kFormatR8G8B8A8_SRGB, 1, 0);
    // Image unit 1 with the output-texture bit set. The recorded bind must name unit 1 alone, so
    // the bit may not reach GL.
    const uint32_t bindPoint = kComputeOutputTextureBit | 1u;
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool views = caps.gles.hasTextureView;

    // These caps are global, so the old value has to come back. Only EXPECT checks stand between
    // here and the restore: a failed ASSERT would leave the test and keep the cap off.
    caps.gles.hasTextureView = false;
    StartGLESCallRecording();
    BindImage(bindPoint, texture.m_ID);
    Calls calls = StopGLESCallRecording();
    // GL's image units accept no sRGB format, so without a linear view there is nothing valid to
    // bind and the call is left out.
    EXPECT_EQ(Named(calls, "glBindImageTexture").size(), 0u);
    EXPECT_EQ(Named(calls, "glTextureView").size(), 0u);
    caps.gles.hasTextureView = views;
    if (!views)
        GTEST_SKIP() << "this Mesa has no texture views";

    StartGLESCallRecording();
    BindImage(bindPoint, texture.m_ID);
    // The same bind again, to show that the view is kept and reused.
    BindImage(bindPoint, texture.m_ID);
    calls = StopGLESCallRecording();
    const Calls made = Named(calls, "glTextureView");
    ASSERT_EQ(made.size(), 1u) << "made once";
    // Argument 3 of glTextureView is the view's internal format, and 0x8058 is GL_RGBA8, the
    // linear counterpart of the texture's format. Argument 0 is the view's own name, compared with
    // the bound image below.
    EXPECT_EQ(Arguments(made[0])[3], 0x8058) << made[0];
    const Calls bound = Named(calls, "glBindImageTexture");
    ASSERT_EQ(bound.size(), 2u);
    for (const std::string& b : bound)
    {
        const std::vector<long long> a = Arguments(b);
        EXPECT_EQ(a[0], 1);
        EXPECT_EQ(a[1], Arguments(made[0])[0]) << "the view, not the sRGB texture";
        // Argument 6 of glBindImageTexture is the format, which has to agree with the view's.
        EXPECT_EQ(a[6], 0x8058);
    }
}

TEST_F(GlesCompute, BuffersTakingTurnsInOneCounterSlotMoveTheirCountsWithBarriersOnlyAfterWrites)
{
    const Kernel& append = Program("#version 310 es\nlayout(local_size_x = 1) in;\n"
                                   "layout(std430, binding = 0) buffer Items { uint items[]; };\n"
                                   "layout(binding = 0, offset = 8) uniform atomic_uint Items_counter;\n"
                                   "void main() { uint i = atomicCounterIncrement(Items_counter); items[i] = i + 1u; }\n");
    ASSERT_NE(append.program, nullptr);
    ASSERT_EQ(append.Resolved().outBuffers.size(), 1u);
    EXPECT_EQ(append.Resolved().outBuffers[0].resolved[0], 0);
    // The counter's byte offset from the layout. 8 bytes is the third 4-byte counter, hence slot 2
    // in the owner checks below.
    EXPECT_EQ(append.Resolved().outBuffers[0].resolved[1], 8);
    BufferGLES* a = Buffer(0x50, 64);
    BufferGLES* b = Buffer(0x50, 64);
    // Different starting counts make it visible in the items whose count a dispatch used. Both
    // leave room within the 16 elements of each buffer.
    m_Device->SetComputeBufferCounterValue(a, 3);
    m_Device->SetComputeBufferCounterValue(b, 10);

    // Counts only barriers carrying 0x1000, GL_ATOMIC_COUNTER_BARRIER_BIT. It tests the bit, not
    // the whole value, so barriers for the storage blocks do not disturb the count.
    auto atomicBarriers = [](const Calls& calls) {
        size_t n = 0;
        for (const std::string& c : Named(calls, "glMemoryBarrier"))
            n += (Arguments(c)[0] & 0x1000) != 0 ? 1 : 0;
        return n;
    };
    struct Step
    {
        BufferGLES* buffer;
        size_t barriers;
        const char* why;
    };
    // A first; B takes the slot after A's dispatch wrote its count; A
    // takes it back after B's; B again after A's.  Each move waits once,
    // for the count the last dispatch wrote.
    const Step steps[] = {{a, 0, "nothing written yet"}, {b, 1, "A's count was written"}, {a, 1, "B's count was written"},
                          {b, 1, "A's count was written"}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.why);
        StartGLESCallRecording();
        DispatchWriting(append.program, s.buffer, 0);
        const Calls calls = StopGLESCallRecording();
        EXPECT_EQ(atomicBarriers(calls), s.barriers);
        EXPECT_EQ(m_Device->GetCounterSlotOwner(2), s.buffer);
    }
    // The owner again: its count stays in the slot, nothing is copied.
    StartGLESCallRecording();
    DispatchWriting(append.program, b, 0);
    const Calls again = StopGLESCallRecording();
    EXPECT_EQ(Named(again, "glCopyBufferSubData").size(), 0u);

    // A's counts ran 3, 4; B's 10, 11, 12: each dispatch appended at its
    // own count, so the moves carried the counts both ways.
    const std::vector<uint32_t> itemsA = Read(a, 6);
    const std::vector<uint32_t> itemsB = Read(b, 14);
    EXPECT_EQ(itemsA[2], 0u);
    // The kernel stores index + 1: A's first append goes to items[3] as 4, its second to items[4]
    // as 5. The zeros on either side show that no append started from another count.
    EXPECT_EQ(itemsA[3], 4u);
    EXPECT_EQ(itemsA[4], 5u);
    EXPECT_EQ(itemsA[5], 0u);
    EXPECT_EQ(itemsB[10], 11u);
    EXPECT_EQ(itemsB[11], 12u);
    EXPECT_EQ(itemsB[12], 13u);
    EXPECT_EQ(itemsB[13], 0u);
    // A's count, copied out of the slot when B took it, into a storage word.
    BufferGLES* copy = Buffer(0x10, 16);
    // The last argument is a byte offset, so the count lands in word 1 of the copy.
    m_Device->CopyComputeBufferCount(a, copy, 4);
    EXPECT_EQ(Read(copy, 2)[1], 0u) << "A owns no slot any more: nothing is copied";
    m_Device->CopyComputeBufferCount(b, copy, 4);
    // B started at 10 and was dispatched three times.
    EXPECT_EQ(Read(copy, 2)[1], 13u);
}

TEST_F(GlesCompute, AGrabIntoATextureAKernelWroteWaitsForTheWriteOnce)
{
    const Kernel& green = Program("#version 310 es\nlayout(local_size_x = 8, local_size_y = 8) in;\n"
                                  "layout(binding = 0, rgba8) writeonly uniform highp image2D Output;\n"
                                  "void main() { imageStore(Output, ivec2(gl_GlobalInvocationID.xy), vec4(0.0, 1.0, 0.0, 1.0)); }\n");
    ASSERT_NE(green.program, nullptr);
    ASSERT_EQ(green.Resolved().outBuffers.size(), 1u);
    // The surface the grab reads from; the second one is both the grab's destination and the
    // kernel's image. The fixture does not track surfaces, so the test destroys both itself, and
    // its fatal checks stand before their creation.
    RenderSurfaceBase* target = m_Device->CreateRenderColorSurface(AllocateTextureID(), 16, 16, 1, 1, 2, kFormatR8G8B8A8_UNorm, 0);
    RenderSurfaceBase* into = m_Device->CreateRenderColorSurface(AllocateTextureID(), 16, 16, 1, 1, 2, kFormatR8G8B8A8_UNorm, 1u << 4);
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.depthSlice = -1;
    m_Device->SetRenderTargets(setup);
    m_Device->SetViewport(RectInt{0, 0, 16, 16});
    // Red, so that grabbed pixels can be told from the kernel's green.
    m_Device->Clear(1, GfxColor(1, 0, 0, 1), 1.0f, 0);

    // Grabs the current target into the second surface and returns how many framebuffer barriers
    // that took. 0x400 is GL_FRAMEBUFFER_BARRIER_BIT, and the check inside also fails on a barrier
    // of any other kind.
    auto grab = [&]() {
        StartGLESCallRecording();
        m_Device->GrabIntoRenderTexture(into, nullptr, 0, 0, 16, 16);
        const Calls calls = StopGLESCallRecording();
        const Calls barriers = Named(calls, "glMemoryBarrier");
        size_t framebuffer = 0;
        for (const std::string& b : barriers)
            framebuffer += Arguments(b)[0] == 0x400 ? 1 : 0;
        EXPECT_EQ(framebuffer, barriers.size());
        return framebuffer;
    };
    EXPECT_EQ(grab(), 0u) << "nothing wrote the texture";

    m_Device->SetComputeProgramCommandBuffer(green.program, nullptr);
    BindImage(kComputeOutputTextureBit, into->textureID.m_ID);
    // 2 by 2 groups of 8 by 8 invocations cover the 16 by 16 texture.
    m_Device->DispatchComputeProgram(green.program, 2, 2, 1);
    // Byte 1 is the green channel of the first texel. This readback must not settle the wait the
    // device still owes, or the next grab would count 0.
    EXPECT_EQ(m_Mesa.ReadTexture(into->textureID, 16, 16)[1], 255) << "the kernel wrote green";
    EXPECT_EQ(grab(), 1u) << "the kernel wrote it since the last framebuffer barrier";
    EXPECT_EQ(grab(), 0u) << "waited for already";
    const std::vector<uint8_t> grabbed = m_Mesa.ReadTexture(into->textureID, 16, 16);
    // Red 255 and green 0: the copy replaced what the kernel had stored.
    EXPECT_EQ(grabbed[0], 255);
    EXPECT_EQ(grabbed[1], 0);
    m_Device->DestroyRenderSurface(&into);
    m_Device->DestroyRenderSurface(&target);
}

TEST_F(GlesCompute, IndirectArgumentsAKernelWroteWaitForTheCommandBarrier)
{
    ComputeProgram* writer = Program("#version 310 es\nlayout(local_size_x = 1) in;\n"
                                     "layout(std430, binding = 0) buffer Args { uint a[]; };\n"
                                     "void main() { a[0] = 2u; a[1] = 1u; a[2] = 1u; }\n")
                                 .program;
    ComputeProgram* fill = Program("#version 310 es\nlayout(local_size_x = 4) in;\n"
                                   "layout(std430, binding = 1) buffer Values { uint v[]; };\n"
                                   "void main() { uint i = gl_GlobalInvocationID.x; v[i] = i + 1u; }\n")
                               .program;
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(fill, nullptr);
    // Room for exactly one set of arguments, three uints for the group counts in x, y and z.
    BufferGLES* args = Buffer(0x100, 12);
    BufferGLES* values = Buffer(0x10, 64);
    // Done before recording starts, so a barrier in the log belongs to the dispatches that follow.
    DispatchWriting(writer, args, 0);

    StartGLESCallRecording();
    BindWriting(fill, values, 1);
    m_Device->DispatchComputeProgramIndirect(fill, args, 0);
    // Arguments past the buffer's end are refused, not dispatched.
    LogCapture log;
    // Three uints from byte 4 end at byte 16, past the 12 the buffer has. The refusal leaves one
    // log entry and no second GL dispatch.
    m_Device->DispatchComputeProgramIndirect(fill, args, 4);
    const Calls calls = StopGLESCallRecording();
    EXPECT_EQ(LogCapture::Entries().size(), 1u);
    const Calls barriers = Named(calls, "glMemoryBarrier");
    ASSERT_EQ(barriers.size(), 1u);
    // 0x40 is GL_COMMAND_BARRIER_BIT, the one that covers indirect arguments written by a shader.
    // Only the bit is tested, since the barrier may carry others.
    EXPECT_NE(Arguments(barriers[0])[0] & 0x40, 0) << barriers[0];
    ASSERT_EQ(Named(calls, "glDispatchComputeIndirect").size(), 1u);
    const std::vector<uint32_t> read = Read(values, 10);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(read[i], i + 1) << i;
    // The arguments said 2 groups, and 2 * 4 invocations fill elements 0 to 7. Element 8 stays
    // untouched.
    EXPECT_EQ(read[8], 0u) << "two groups of four";
}

TEST_F(GlesCompute, VerticesAKernelWroteIntoAPlainVertexBufferAreReadBackAndDrawnAfterTheVertexBarrier)
{
    // The output of skinning: a vertex buffer with no compute id, bound to
    // the kernel as it is.
    ComputeProgram* writer = Program("#version 310 es\nlayout(local_size_x = 3) in;\n"
                                     "layout(std430, binding = 0) writeonly buffer Out { vec4 v[]; };\n"
                                     "void main() { uint i = gl_GlobalInvocationID.x; v[i] = vec4(float(i), -1.0, 0.5, 1.0); }\n")
                                 .program;
    ASSERT_NE(writer, nullptr);
    // Built by hand because Buffer() would assign a compute id. No id is set here, so the buffer
    // has to be added to m_Buffers separately for TearDown.
    GfxBufferDesc desc;
    // Three vertices of one vec4, 16 bytes each.
    desc.size = 3 * 16;
    desc.stride = 16;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageDynamic;
    GfxBuffer* vertices = m_Device->CreateBuffer(desc);
    m_Device->InitializeBuffer(vertices, nullptr, 0);
    m_Buffers.push_back(vertices);
    VertexChannelsInfo layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 4};
    VertexDeclaration* decl = m_Device->GetVertexDeclaration(layout);
    ASSERT_NE(decl, nullptr);

    StartGLESCallRecording();
    // A buffer made without a compute id binds by its object, with id 0.
    DispatchWriting(writer, vertices, 0);
    const VertexStreamSource stream{vertices, 16};
    DrawBuffersRange range = {};
    range.vertexCount = 3;
    // No index buffer is passed, so this is recorded as a glDrawArrays call.
    m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, decl);
    m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, decl);
    const Calls calls = StopGLESCallRecording();
    const std::vector<size_t> dispatches = Positions(calls, "glDispatchCompute(");
    const std::vector<size_t> barriers = Positions(calls, "glMemoryBarrier(");
    const std::vector<size_t> draws = Positions(calls, "glDrawArrays");
    ASSERT_EQ(dispatches.size(), 1u);
    ASSERT_EQ(draws.size(), 2u);
    // One barrier with the vertex bit between the write and the first
    // draw; the second draw waits for nothing.
    ASSERT_EQ(barriers.size(), 1u);
    EXPECT_GT(barriers[0], dispatches[0]);
    EXPECT_LT(barriers[0], draws[0]);
    // 0x1 is GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, needed before vertex fetch reads what a shader
    // stored.
    EXPECT_NE(Arguments(calls[barriers[0]])[0] & 0x1, 0) << calls[barriers[0]];

    float read[12];
    // -7 is no component of any vertex, so floats the readback missed would show.
    std::fill(std::begin(read), std::end(read), -7.0f);
    m_Device->GetComputeBufferData(vertices, read, sizeof(read), 0);
    for (int i = 0; i < 3; ++i)
    {
        // Vertex i is (i, -1, 0.5, 1), starting at float i * 4.
        EXPECT_EQ(read[i * 4 + 0], float(i)) << i;
        EXPECT_EQ(read[i * 4 + 1], -1.0f) << i;
        EXPECT_EQ(read[i * 4 + 2], 0.5f) << i;
        EXPECT_EQ(read[i * 4 + 3], 1.0f) << i;
    }
}
