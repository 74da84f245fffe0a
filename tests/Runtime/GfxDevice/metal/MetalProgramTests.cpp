// Metal GPU programs on the stand-in: both blob layouts and their bounds,
// the per-remap function cache, library compilation with its defines and
// messages, and the tessellation settings a post-tessellation vertex
// function brings; and the device's own clear programs.
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalClearShaders.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Collects every message the console callback receives. Tests compare it with whole expected
// strings, so one extra message fails them, and they clear it before a step whose output they
// check on its own.
std::string g_ProgramConsole;
// The hook in SetUp captures nothing, so it can only reach the Metal device through this global.
// SetUp creates the object with new and TearDown releases that reference.
MTLDevice* g_ProgramMTLDevice = nullptr;

// Formats each message and appends it to the captured text, ignoring the leading integer. Messages
// join with nothing between them, so expected strings must contain exactly the newlines that the
// messages carry themselves.
int ProgramCaptureConsole(int, const char* format, va_list args)
{
    // vsnprintf cuts a message to 4095 characters plus the terminator. Compile errors quote the
    // whole shader source, so a test that looks for that source needs one short enough to fit.
    char line[4096];
    std::vsnprintf(line, sizeof line, format, args);
    g_ProgramConsole += line;
    return 0;
}

// Takes one float4 at attribute 0, which gives the pipeline tests a vertex attribute to lay out.
// Blobs that use this source must name vprog as the entry point, because the function is looked up
// by name.
constexpr const char* kVertexSource = "struct In { float4 p [[attribute(0)]]; };\n"
                                      "vertex float4 vprog(In in [[stage_in]]) { return in.p; }\n";
// A source without inputs or buffers, usable with any pipeline key here. Its entry point fshader
// must match the name put in the blob.
constexpr const char* kFragmentSource = "fragment half4 fshader() { return half4(1); }\n";

class MetalProgramTest : public testing::Test
{
protected:
    // The order matters: the console callback and the platform hooks are in place before the
    // graphics device is created, and the capabilities are back at their defaults so that nothing
    // from an earlier test decides how this device behaves.
    void SetUp() override
    {
        g_ProgramConsole.clear();
        SetPrintConsoleCallback(&ProgramCaptureConsole);
        MTLStandInDeviceConfig config;
        config.execute = false;
        g_ProgramMTLDevice = new MTLDevice(config);
        MetalPlatformHooks hooks;
        // The global is read when the hook is called, not when it is installed, so the hook sees
        // whatever device is current at that moment.
        hooks.mainMetalDevice = [] { return g_ProgramMTLDevice; };
        SetMetalPlatformHooks(hooks);
        // The capabilities are global to the process, and some tests here change shaderCapsFlags
        // or the metal flags. Both SetUp and TearDown reset them so such changes stay inside one
        // test.
        GetGraphicsCaps() = GraphicsCaps();
        // The factory's result is downcast without a check, which holds as long as
        // CreateGfxDeviceMetal makes a GfxDeviceMetal or returns null. Null is caught by the
        // assertion that follows.
        m_Device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
        ASSERT_NE(m_Device, nullptr);
        // Whatever device creation printed is dropped here, so a test can expect an empty console
        // at its start.
        g_ProgramConsole.clear();
    }
    // Undoes SetUp from the inside out. The graphics device goes first, while the Metal device it
    // was built on and the console callback are still there, and only then are the Metal device,
    // the callback and the hooks taken away.
    void TearDown() override
    {
        m_Device.reset();
        MTLRelease(g_ProgramMTLDevice);
        g_ProgramMTLDevice = nullptr;
        SetPrintConsoleCallback(nullptr);
        SetMetalPlatformHooks(MetalPlatformHooks());
        GetGraphicsCaps() = GraphicsCaps();
    }
    // Writes a 32-bit word lowest byte first, whatever the host's byte order or the alignment of
    // the offset. Writing 36 at offset 4, for example, stores 24 00 00 00 in hexadecimal at bytes
    // 4 to 7.
    static void PutWord(std::vector<uint8_t>& blob, size_t at, uint32_t value)
    {
        // The blob only ever grows, and the bytes added are zero. A word inside the existing range
        // is overwritten in place, which lets tests patch single header fields after Blob has
        // built the rest.
        if (blob.size() < at + 4)
            blob.resize(at + 4);
        for (int i = 0; i < 4; ++i)
            blob[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    // Copies text to an offset, growing the blob as needed. The closing zero byte is optional
    // because names need one to mark their end, while a source runs to the end of the blob, and
    // one test needs a name that never ends.
    static void PutText(std::vector<uint8_t>& blob, size_t at, const std::string& text, bool terminate)
    {
        if (blob.size() < at + text.size() + (terminate ? 1 : 0))
            blob.resize(at + text.size() + (terminate ? 1 : 0));
        std::memcpy(blob.data() + at, text.data(), text.size());
        if (terminate)
            blob[at + text.size()] = 0;
    }
    // A current-layout blob: header, the name at 36, then the source.
    static std::vector<uint8_t> Blob(const std::string& name, const std::string& source, uint32_t version = 2)
    {
        // The header is 36 zero bytes, so fields not written below read as zero. After the four
        // words set here come the partition mode at 16, the winding order at 20, the largest
        // tessellation factor at 24, the patches per threadgroup at 28 and the tessellation buffer
        // index at 32.
        std::vector<uint8_t> blob(36);
        // The source starts right after the name's zero byte. For the name vprog that is 36 + 5 +
        // 1 = 42.
        const uint32_t sourceOffset = static_cast<uint32_t>(36 + name.size() + 1);
        PutWord(blob, 0, kMetalProgramBlobMagic);
        PutWord(blob, 4, 36);
        PutWord(blob, 8, version);
        PutWord(blob, 12, sourceOffset);
        PutText(blob, 36, name, true);
        // No terminator is written. The source length is therefore the blob size minus the source
        // offset, and a zero here would become part of the text that GetSource returns.
        PutText(blob, sourceOffset, source, false);
        return blob;
    }

    std::unique_ptr<GfxDeviceMetal> m_Device;
    // Lives as long as the fixture object, so autoreleased Metal objects a test obtains, such as
    // descriptors, stay valid through the whole test body and through TearDown.
    MTLAutoreleasePool m_Pool;
};

TEST_F(MetalProgramTest, BothBlobLayoutsGiveTheirNameSourceAndTessellationWords)
{
    // The older layout: the first word is the source offset, the name at 4.
    std::vector<uint8_t> old;
    // The first word is 40 and not the magic number, which is how the reader tells this layout
    // from the newer one. The name and its zero take bytes 4 to 9, and the gap up to 40 stays
    // zero.
    PutWord(old, 0, 40);
    PutText(old, 4, "vprog", true);
    PutText(old, 40, kVertexSource, false);
    std::unique_ptr<GpuProgram> oldProgram(CreateGpuProgramMetal(kGpuProgramTypeMetalVertex, old.data(), old.size()));
    auto* a = static_cast<GpuProgramMetal*>(oldProgram.get());
    EXPECT_EQ(a->GetEntryName(), "vprog");
    EXPECT_EQ(a->GetSource(), kVertexSource);
    // The older layout has no version word, and the reader reports that as version 0.
    EXPECT_EQ(a->GetHeader().version, 0u);
    EXPECT_EQ(a->GetKind(), GpuProgramMetal::kKindVertex);
    EXPECT_EQ(a->stage, 1);
    // A level of 2 says nothing about success: a program whose entry point is absent from its
    // source has it too, as a later test shows. IsSupported is what tells the two apart.
    EXPECT_EQ(a->level, 2);
    EXPECT_TRUE(a->IsSupported());
    EXPECT_NE(a->GetFunction(kMetalNoRemap), nullptr);

    // Version 1 has no tessellation buffer index, whatever follows.
    std::vector<uint8_t> v1 = Blob("fshader", kFragmentSource, 1);
    // The four words at 16, 20, 24 and 28 get 10, 11, 12 and 13. Distinct values make a swapped
    // field visible in the checks below.
    for (int i = 0; i < 4; ++i)
        PutWord(v1, 16 + 4 * i, 10u + i);
    // Bytes 32 to 35 still belong to the 36-byte header that Blob makes, so this does not touch
    // the name at 36.
    PutWord(v1, 32, 77);
    MetalProgramBlobHeader header;
    ASSERT_TRUE(ReadMetalProgramBlob(v1.data(), v1.size(), header));
    EXPECT_EQ(header.tessBufferIndex, 0u);
    EXPECT_EQ(header.partitionMode, 10u);
    EXPECT_EQ(header.windingOrder, 11u);
    EXPECT_EQ(header.maxTessFactor, 12u);
    EXPECT_EQ(header.patchesPerThreadgroup, 13u);
    // The same bytes with only the version word changed. As 77 was there all along, the difference
    // in the result can only come from the version check.
    std::vector<uint8_t> v2 = v1;
    PutWord(v2, 8, 2);
    ASSERT_TRUE(ReadMetalProgramBlob(v2.data(), v2.size(), header));
    EXPECT_EQ(header.tessBufferIndex, 77u);

    std::unique_ptr<GpuProgram> fragment(CreateGpuProgramMetal(kGpuProgramTypeMetalFragment, v1.data(), v1.size()));
    EXPECT_EQ(static_cast<GpuProgramMetal*>(fragment.get())->GetKind(), GpuProgramMetal::kKindFragment);
    EXPECT_EQ(static_cast<GpuProgramMetal*>(fragment.get())->GetEntryName(), "fshader");
    EXPECT_TRUE(fragment->IsSupported());
}

namespace
{
// Joins the bytes of all writes into one string, so a single comparison shows their order, their
// sizes and whether one was lost.
struct RecordingScratch final : ScratchBuffer
{
    std::string bytes;
    // The size is passed explicitly, so the data needs no terminator and may contain zero bytes.
    void Write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};
}

// The Metal device keeps the base's program creation: the shader side picks
// the constructor by the program type and the running renderer.
TEST_F(MetalProgramTest, TheDeviceMakesProgramsByTypeAndHandsScratchWritesOn)
{
    // Program creation depends on the renderer that is running, so the device has to be registered
    // first. The registration is a plain global pointer, which is why it is set back to null
    // below, before TearDown destroys the device.
    SetRealGfxDevice(m_Device.get());
    // The calls go through the base class reference, the way code that knows nothing of Metal
    // would make them.
    GfxDevice& device = *m_Device;
    const std::vector<uint8_t> blob = Blob("fshader", kFragmentSource);
    GpuProgramCreationParams params;
    // An arbitrary mask that the blob does not contain. Finding 5 on the program afterwards proves
    // that the creation parameters were carried over.
    params.channelMask = 5;
    std::unique_ptr<GpuProgram> fragment(
        device.CreateGpuProgram(kGpuProgramTypeMetalFragment, blob.data(), blob.size(), AsGpuProgramParameters(&params)));
    // Uses dynamic_cast, unlike the direct tests, because the type that the factory picks is
    // itself what is being checked.
    auto* metal = dynamic_cast<GpuProgramMetal*>(fragment.get());
    ASSERT_NE(metal, nullptr);
    EXPECT_EQ(metal->GetEntryName(), "fshader");
    // Programs are shader memory.
    if (!GetMemoryManager().IsMallocOnly())
    {
        EXPECT_EQ(GetMemoryManager().FindOwner(metal), GetMemoryManager().GetAllocator(kMemShader));
    }
    EXPECT_EQ(fragment->channelMask, 5);
    // No data at all still yields an object, a dummy program, so the caller does not get null for
    // a type that Metal handles.
    std::unique_ptr<GpuProgram> empty(device.CreateGpuProgram(kGpuProgramTypeMetalVertex, nullptr, 0, nullptr));
    EXPECT_NE(dynamic_cast<GpuProgramDummyMetal*>(empty.get()), nullptr);
    // A program type of another renderer gives null instead. The one-byte data plays no part in
    // that, as the type alone rules the program out.
    std::unique_ptr<GpuProgram> gles(device.CreateGpuProgram(kGpuProgramTypeGLFirst, "x", 1, nullptr));
    EXPECT_EQ(gles, nullptr);
    SetRealGfxDevice(nullptr);

    RecordingScratch scratch;
    device.WriteScratchBuffer(&scratch, "abc", 3);
    device.WriteScratchBuffer(&scratch, "de", 2);
    // Writing to a null scratch buffer has to be harmless. The missing f in the expected text
    // shows that these bytes also reach no other buffer.
    device.WriteScratchBuffer(nullptr, "f", 1);
    EXPECT_EQ(scratch.bytes, "abcde");
}

// Offsets are read from serialized data: any that leave the blob give an
// empty program rather than reads past its end.
TEST_F(MetalProgramTest, ABlobWhoseOffsetsLeaveItGivesAnEmptyProgram)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> blob;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = Blob("vprog", kVertexSource);
        // The boundary case: an offset equal to the size points one past the last byte. It has to
        // be refused, since it leaves no source at all.
        PutWord(b, 12, static_cast<uint32_t>(b.size()));
        cases.push_back({"source offset at the end", b});
    }
    {
        std::vector<uint8_t> b = Blob("vprog", kVertexSource);
        // Here the source offset is still valid, so this case fails on the name offset alone.
        PutWord(b, 4, static_cast<uint32_t>(b.size() + 10));
        cases.push_back({"name offset outside", b});
    }
    {
        std::vector<uint8_t> b;
        // The word 4 is not the magic number, so the older layout applies and its source offset is
        // 4. The blob is nine bytes, four for the word and five for the name, and no zero follows,
        // so a plain string read would run past the end.
        PutWord(b, 0, 4);
        PutText(b, 4, "vprog", false);  // the source starts at the name, which never ends
        cases.push_back({"name without terminator", b});
    }
    {
        std::vector<uint8_t> b = Blob("vprog", kVertexSource);
        // Cuts six bytes off the 36-byte header. The magic number is still there, so the newer
        // layout is recognised, but its last field is incomplete and the offsets 36 and 42 now lie
        // outside.
        b.resize(30);
        cases.push_back({"header cut short", b});
    }
    // Too short even for the first word, so the reader must check the size before it can decide
    // between the two layouts.
    cases.push_back({"three bytes", std::vector<uint8_t>{1, 2, 3}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<GpuProgram> program(CreateGpuProgramMetal(kGpuProgramTypeMetalVertex, c.blob.data(), c.blob.size()));
        // Bad data gives an object and not null. The checks below show that it holds no source, no
        // entry name and no cached function.
        ASSERT_NE(program, nullptr);
        auto* p = static_cast<GpuProgramMetal*>(program.get());
        EXPECT_TRUE(p->GetSource().empty());
        EXPECT_TRUE(p->GetEntryName().empty());
        EXPECT_EQ(p->GetFunctionCache().Size(), 0u);
    }
    EXPECT_EQ(g_ProgramConsole, "") << "an empty program says nothing";
}

TEST_F(MetalProgramTest, RemapDefinesPrintEachFieldLowestFirstAndFastMathFollowsTheText)
{
    // Each half is eight four-bit fields, and the lowest prints first, so 0x76543210 becomes
    // 0,1,2,3,4,5,6,7. By the same rule the list 7 down to 0 printed for kMetalNoRemap corresponds
    // to 0x01234567 in each half.
    const uint64_t remap = 0x7654321076543210ull;
    EXPECT_EQ(MetalRemapDefines(kMetalNoRemap), "#define XLT_REMAP_I {7,6,5,4,3,2,1,0}\n#define XLT_REMAP_O {7,6,5,4,3,2,1,0}");
    EXPECT_EQ(MetalRemapDefines(remap), "#define XLT_REMAP_I {0,1,2,3,4,5,6,7}\n#define XLT_REMAP_O {0,1,2,3,4,5,6,7}");

    // Fast math is switched off by this text inside the source itself, not by a parameter. The
    // marker is a shader comment, so the code that is compiled stays the same.
    const std::string slow = std::string("// ZERUZ_DISABLE_FASTMATH\n") + kFragmentSource;
    struct Case
    {
        std::string source;
        uint64_t remap;
        bool fastMath;
        bool defines;
    } cases[] = {
        {kFragmentSource, kMetalNoRemap, true, false},
        {kFragmentSource, remap, true, true},
        {slow, kMetalNoRemap, false, false},
    };
    for (const Case& c : cases)
    {
        // CreateMetalLibrary returns a reference that the caller owns. Adopt takes it over without
        // another retain, so each library is released at the end of its loop pass.
        MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(CreateMetalLibrary(c.source.data(), c.source.size(), c.remap));
        ASSERT_TRUE(library);
        EXPECT_EQ(library->fastMathEnabled(), c.fastMath);
        // The text from MetalRemapDefines does not end in a newline, so one has to stand between
        // it and the source, or the last define would swallow the first source line. Without a
        // remap the source is compiled unchanged.
        const std::string expected = c.defines ? MetalRemapDefines(c.remap) + "\n" + c.source : c.source;
        EXPECT_EQ(library->source(), expected);
    }
}

TEST_F(MetalProgramTest, EachRemapCompilesOnceAndFailuresAreSaidEveryTimeAndNotCached)
{
    std::vector<uint8_t> blob = Blob("fshader", kFragmentSource);
    std::unique_ptr<GpuProgram> program(CreateGpuProgramMetal(kGpuProgramTypeMetalFragment, blob.data(), blob.size()));
    auto* p = static_cast<GpuProgramMetal*>(program.get());
    MTLFunction* plain = p->GetFunction(kMetalNoRemap);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(p->stage, 2);
    EXPECT_EQ(p->level, 2);
    // The remap is turned into defines in front of the source, so a function for another remap
    // cannot come from the library already compiled. It takes a compilation of its own.
    MTLFunction* remapped = p->GetFunction(0x7654321076543210ull);
    ASSERT_NE(remapped, nullptr);
    EXPECT_NE(remapped, plain) << "another remap compiles its own library";
    EXPECT_EQ(p->GetFunction(kMetalNoRemap), plain) << "the cache answers the second request";
    // Three requests were made with two different keys, so the cache holds two entries.
    EXPECT_EQ(p->GetFunctionCache().Size(), 2u);

    // A missing entry point.
    std::vector<uint8_t> wrong = Blob("absent", kFragmentSource);
    std::unique_ptr<GpuProgram> missing(CreateGpuProgramMetal(kGpuProgramTypeMetalFragment, wrong.data(), wrong.size()));
    // Creation already asks for the function without a remap. That is why support is known here
    // and why one message is on the console before the test calls GetFunction itself.
    EXPECT_FALSE(missing->IsSupported());
    EXPECT_EQ(missing->level, 2);
    EXPECT_EQ(g_ProgramConsole, "Metal: Failed to get shader entry point 'absent'\n");
    auto* m = static_cast<GpuProgramMetal*>(missing.get());
    // Nothing was stored for the failed lookup, so the request runs the whole attempt again and
    // prints the message a second time. Pipeline states behave differently: there a null result is
    // kept.
    EXPECT_EQ(m->GetFunction(kMetalNoRemap), nullptr);
    EXPECT_EQ(g_ProgramConsole, "Metal: Failed to get shader entry point 'absent'\nMetal: Failed to get shader entry point 'absent'\n");
    EXPECT_EQ(m->GetFunctionCache().Size(), 0u);

    // Source that does not compile: its error, then the whole source.
    g_ProgramConsole.clear();
    // The closing brace is missing, so the library itself fails to compile, whereas in the case
    // above it compiled and only the name was not found.
    const std::string broken = "fragment half4 fshader() { return half4(1);\n";
    std::vector<uint8_t> bad = Blob("fshader", broken);
    std::unique_ptr<GpuProgram> failed(CreateGpuProgramMetal(kGpuProgramTypeMetalFragment, bad.data(), bad.size()));
    EXPECT_FALSE(failed->IsSupported());
    // rfind with position 0 can only match at the very start, so a result of 0 means that the
    // output begins with this text. The rest of the compiler's error is left open.
    EXPECT_EQ(g_ProgramConsole.rfind("Compilation failed\nprogram_source:", 0), 0u) << g_ProgramConsole;
    // An empty line separates the error from the source, and the source must appear in full,
    // including its last newline.
    EXPECT_NE(g_ProgramConsole.find("\n\n" + broken), std::string::npos) << g_ProgramConsole;
}

TEST_F(MetalProgramTest, APostTessellationVertexFunctionSettlesItsTessellationSettings)
{
    // One source with both functions a tessellated program needs: the kernel that GetPatchKernel
    // finds, and a vertex function whose patch attribute supplies the triangle type and the three
    // control points checked below.
    const std::string source = "struct P { float4 p [[attribute(0)]]; };\n"
                               "kernel void patchKernel(uint id [[thread_position_in_grid]]) { }\n"
                               "[[patch(triangle, 3)]] vertex float4 vprog(patch_control_point<P> in [[stage_in]]) { return 0; }\n";
    struct Case
    {
        // The bit 0x20000 turns the tessellation settings on. The last case leaves it out and must
        // get back exactly the values stored in the blob.
        uint32_t caps;
        uint32_t patchesPerThreadgroup, maxTessFactor;
        // With the bit set, a patch count of 0 becomes 10 and a given 4 is kept. A factor of 7
        // becomes 8, 0 becomes 64, and 16 is kept.
        uint32_t expectedPatches, expectedFactor;
        bool tessellated;
    } cases[] = {
        {0x20000, 0, 7, 10, 8, true},
        {0x20000, 0, 0, 10, 64, true},
        {0x20000, 4, 16, 4, 16, true},
        {0, 0, 7, 0, 7, false},  // no tessellation on the device: left as read
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "caps " << c.caps << " factor " << c.maxTessFactor);
        // Has to be set before the program is created, because the settings are worked out from
        // the capabilities while the program is made and then written into its header.
        GetGraphicsCaps().shaderCapsFlags = c.caps;
        std::vector<uint8_t> blob = Blob("vprog", source);
        // Offsets 24 and 28 are the header words for the largest factor and the patches per
        // threadgroup. Both lie inside the header, so patching them moves neither the name nor the
        // source.
        PutWord(blob, 24, c.maxTessFactor);
        PutWord(blob, 28, c.patchesPerThreadgroup);
        std::unique_ptr<GpuProgram> program(CreateGpuProgramMetal(kGpuProgramTypeMetalVertex, blob.data(), blob.size()));
        auto* p = static_cast<GpuProgramMetal*>(program.get());
        ASSERT_TRUE(p->IsSupported());
        EXPECT_EQ(p->GetHeader().patchesPerThreadgroup, c.expectedPatches);
        EXPECT_EQ(p->GetHeader().maxTessFactor, c.expectedFactor);
        EXPECT_EQ(p->GetPatchKernel() != nullptr, c.tessellated);
        EXPECT_EQ(p->GetTessFactorStepFunction(), c.tessellated ? 1u : 0u);
        // A count of -1 means that the program takes no patches, so code must not use the number
        // as a size without checking it.
        EXPECT_EQ(p->GetControlPointCount(), c.tessellated ? 3 : -1);
        EXPECT_EQ(p->GetPatchType(), c.tessellated ? uint64_t(MTLPatchTypeTriangle) : 0u);
    }
}

// The packed values of a constant buffer land converted at each parameter's
// offset; values outside buffers are read past.
TEST_F(MetalProgramTest, ParameterValuesAreConvertedToTheirTypesAtTheirOffsets)
{
    GpuProgramParameterTable table;
    ConstantBufferParam cbParam;
    cbParam.nameId = FastPropertyName("ProgramGlobals").index;
    cbParam.size = 48;
    // The table stores a copy. Parameters added below go into that copy, and cbParam serves later
    // only for its name and size.
    table.constantBuffers.push_back(cbParam);
    // The number after the name is the byte offset and the fourth argument the type: 0 float, 1
    // int, 2 bool, 3 half, 4 short. The sixth is the number of components and the seventh the
    // constant buffer, where -1 means that the value belongs to none.
    table.AddValueParam("_Loose", 0, 0, 0, 1, 4, -1, -1, 0, nullptr);
    table.AddValueParam("_Direction", 0, 0, 0, 1, 3, 0, -1, 0, nullptr);
    table.AddValueParam("_Scale", 12, 0, 0, 1, 1, 0, -1, 0, nullptr);  // std140 puts it in the vec3's last 4 bytes
    table.AddValueParam("_On", 16, 0, 2, 1, 1, 0, -1, 0, nullptr);
    table.AddValueParam("_Soft", 20, 0, 3, 1, 1, 0, -1, 0, nullptr);
    table.AddValueParam("_Small", 24, 0, 4, 1, 1, 0, -1, 0, nullptr);
    table.AddValueParam("_Count", 28, 0, 1, 1, 1, 0, -1, 0, nullptr);
    table.AddValueParam("_Tint", 32, 0, 3, 1, 4, 0, -1, 0, nullptr);
    table.Finish();

    std::vector<uint8_t> stream;
    // Appends one word to the packed stream. The position is kept as an offset and the pointer
    // taken after the resize, because growing the vector may move its storage.
    auto word = [&](uint32_t w) {
        const size_t at = stream.size();
        stream.resize(at + 4);
        std::memcpy(stream.data() + at, &w, 4);
    };
    // Copies the bit pattern of each float into a word. Converting by value instead would store
    // 0.25 as 0.
    auto floats = [&](std::initializer_list<float> values) {
        for (float f : values)
        {
            uint32_t w;
            std::memcpy(&w, &f, 4);
            word(w);
        }
    };
    // Writes the word that opens a value record: 1 in the upper half and the parameter's position
    // in its list in the lower half, so position 3 gives 0x00010003. The position is looked up by
    // name after Finish, so the test does not rely on the order in which parameters were added.
    auto record = [&](const dynamic_array<ValueParam>& list, const char* name) {
        const int32_t id = FastPropertyName(name).index;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].nameId == id)
                return word((1u << 16) | static_cast<uint32_t>(i));
        // FAIL returns from this lambda only. The test goes on with a stream that lacks the
        // record, but it is already marked as failed.
        FAIL() << name;
    };
    // The stream starts with the values outside any buffer. Its four floats have to be consumed
    // although they land nowhere, or every later record would be read from the wrong place.
    record(table.values, "_Loose");
    floats({9, 9, 9, 9});
    word(kValuesTerminator);
    const dynamic_array<ValueParam>& in = table.constantBuffers[0].values;
    // The float record comes first, so a four-scalar vec3 would overwrite it.
    record(in, "_Scale");
    floats({0.25f});
    record(in, "_Direction");
    // Four floats are sent for a parameter of three components. The extra 4 must be read but not
    // stored, since its place at offset 12 already holds the 0.25 of _Scale.
    floats({1, 2, 3, 4});
    record(in, "_On");
    // A conversion through an integer would turn 0.5 into 0. The expected result is 1, so any
    // value other than zero has to count as true.
    floats({0.5f});
    record(in, "_Soft");
    floats({1.0f});
    record(in, "_Small");
    // The fraction is cut towards zero, which gives -3. Rounding down would give -4.
    floats({-3.75f});
    record(in, "_Count");
    // 70000 does not fit in 16 bits, so the check below also shows that the full 32-bit integer is
    // written.
    floats({70000.9f});
    record(in, "_Tint");
    // The edge cases of the half conversion. Halves just above 1 are 1/1024 apart, so 1 + 1/2048
    // lies midway between 0x3C00 and 0x3C01. 65520 lies midway between the largest half, 65504,
    // and 65536, which a half cannot hold.
    floats({1.0f + 1.0f / 2048.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 65520.0f});
    word(kValuesTerminator);
    word(0);                   // no textures
    word(kBuffersTerminator);  // no buffers
    word(0xABCDEF01);          // what follows is the caller's

    MetalConstantBuffers& constants = m_Device->GetCommandContext().GetConstantBuffers();
    // Starts from an empty set, so the buffer added next is number 0, the number by which its
    // bytes are read back below.
    constants.Reset();
    // The key combines the name with the size of 48 bytes. It has to match the buffer in the
    // parameter table, since that is how the values find their destination.
    constants.AddConstantBuffer(MetalConstantBuffers::MakeKey(static_cast<uint32_t>(cbParam.nameId), 48), 48, false, 1, 0);
    std::vector<uint8_t> blob = Blob("vprog", kVertexSource);
    std::unique_ptr<GpuProgram> program(CreateGpuProgramMetal(kGpuProgramTypeMetalVertex, blob.data(), blob.size()));
    const uint8_t* end =
        static_cast<GpuProgramMetal*>(program.get())->ApplyParameters(table, stream.data(), constants, m_Device.get());
    // The returned pointer lies just behind the last word that was consumed. Four bytes remain,
    // exactly the extra word, so the caller can go on reading from there.
    ASSERT_EQ(end, stream.data() + stream.size() - 4);

    const uint8_t* bytes = constants.GetCurrentBytes(0);
    float direction[3], scale;
    // The buffer is a plain byte array, so values are copied out with memcpy instead of being read
    // through a cast pointer. This keeps clear of alignment and aliasing rules.
    std::memcpy(direction, bytes, 12);
    std::memcpy(&scale, bytes + 12, 4);
    EXPECT_EQ(direction[0], 1.0f);
    EXPECT_EQ(direction[2], 3.0f);
    EXPECT_EQ(scale, 0.25f) << "a float after a vec3 keeps its value";
    EXPECT_EQ(bytes[16], 1) << "a bool of 0.5 is true";
    uint16_t soft, small;
    std::memcpy(&soft, bytes + 20, 2);
    std::memcpy(&small, bytes + 24, 2);
    EXPECT_EQ(soft, 0x3C00);
    // Read as unsigned, the stored bits are 0xFFFD. The cast back to a signed type gives -3.
    EXPECT_EQ(static_cast<int16_t>(small), -3);
    int32_t count;
    std::memcpy(&count, bytes + 28, 4);
    EXPECT_EQ(count, 70000);
    uint16_t tint[4];
    std::memcpy(tint, bytes + 32, 8);
    EXPECT_EQ(tint[0], 0x3C01) << "halfway between two halves: away from zero";
    EXPECT_EQ(tint[1], 0x3800);
    // In a half, five exponent bits all set mean infinity or NaN, and only a mantissa other than
    // zero makes it a NaN. Both parts are checked, because losing the mantissa would turn the NaN
    // into infinity.
    EXPECT_EQ(tint[2] & 0x7C00, 0x7C00);
    EXPECT_NE(tint[2] & 0x03FF, 0) << "a NaN stays a NaN";
    EXPECT_EQ(tint[3], 0x7C00) << "halfway past the largest half: infinity";

    // A record naming no parameter of its list stops the reading.
    std::vector<uint8_t> broken(4);
    // Position 77 lies far beyond the single value in the loose list. The stream holds nothing
    // after this word, so the reader has to give up on the word itself, and it reports that with
    // null.
    const uint32_t bad = (1u << 16) | 77u;
    std::memcpy(broken.data(), &bad, 4);
    EXPECT_EQ(static_cast<GpuProgramMetal*>(program.get())->ApplyParameters(table, broken.data(), constants, m_Device.get()), nullptr);
}

TEST(MetalFunctionCache, HashProbingGrowthAndRehashFollowTheTableRules)
{
    // The integer mix of each half, folded (values worked out by hand from
    // the mix's five steps); the fold does not tell the halves apart.
    EXPECT_EQ(MetalRemapHash(0x0000000200000001ull), 0x56e139fau);
    EXPECT_EQ(MetalRemapHash(1), 0xdfc85891u);
    // Swapping the halves gives the same hash as the key 1, in line with a fold by exclusive or.
    EXPECT_EQ(MetalRemapHash(1ull << 32), 0xdfc85891u);
    // The remap 0x7654321076543210 used in this file has equal halves and so hashes to 0 as well.
    // Different keys can share a hash, so a lookup has to compare whole keys and probe onwards.
    EXPECT_EQ(MetalRemapHash(0x0000000100000001ull), 0u) << "equal halves cancel";

    MTLStandInDeviceConfig config;
    config.execute = false;
    // This test does not use the fixture and makes its own device. Declared first, the device is
    // destroyed last, after the pool, the library and the function.
    MTLRef<MTLDevice> device = MTLRef<MTLDevice>::Adopt(new MTLDevice(config));
    MTLAutoreleasePool pool;
    MTLRef<MTLLibrary> library =
        MTLRef<MTLLibrary>::Adopt(device->newLibraryWithSource(kFragmentSource, nullptr, nullptr));
    MTLRef<MTLFunction> function = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("fshader"));
    // The function may already be referenced elsewhere, so the counts below are measured against
    // this starting value and not against 1.
    const NSUInteger base = function->retainCount();

    MetalFunctionCache cache;
    EXPECT_EQ(cache.BucketCount(), 0u);
    // A new cache has no buckets, so a lookup must return before it reduces a hash to a position
    // in the table.
    EXPECT_EQ(cache.Find(5), nullptr);
    cache.Insert(5, function.get());
    EXPECT_EQ(cache.BucketCount(), 64u) << "the first growth";
    // The cache holds a reference of its own for each entry, so a cached function outlives the
    // caller's reference.
    EXPECT_EQ(function->retainCount(), base + 1);
    // Two thirds of 64 is 42: that many fit, the 43rd doubles the table.
    for (uint64_t key = 6; key < 5 + 42; ++key)
        cache.Insert(key, function.get());
    EXPECT_EQ(cache.BucketCount(), 64u);
    {
        // A second cache takes keys 5 to 47, which is 43 entries, one over the limit. Its scope
        // ends before the reference counts are checked again, so its 43 references are gone by
        // then.
        MetalFunctionCache grown;
        for (uint64_t key = 5; key < 5 + 43; ++key)
            grown.Insert(key, function.get());
        EXPECT_EQ(grown.BucketCount(), 128u);
        // Growing changes the bucket a key belongs to, so every entry has to be placed anew.
        // Looking up each key shows that none was lost on the way.
        for (uint64_t key = 5; key < 5 + 43; ++key)
            ASSERT_EQ(grown.Find(key), function.get()) << key;
    }

    // A full table holding mostly deleted entries is cleaned at its own
    // size instead of growing.
    for (uint64_t key = 6; key < 5 + 42; ++key)
        EXPECT_TRUE(cache.Erase(key));
    // Erasing a key a second time reports that nothing was there, although its slot may still be
    // marked as deleted.
    EXPECT_FALSE(cache.Erase(6));
    EXPECT_EQ(cache.Find(6), nullptr);
    EXPECT_EQ(cache.Size(), 1u);
    // At this point 1 entry is live and 41 are deleted, which together make the limit of 42.
    // Adding 19 more leaves only 20 live ones, so clearing out the deleted slots is enough and the
    // table stays at 64 buckets.
    for (uint64_t key = 2000; key < 2019; ++key)
        cache.Insert(key, function.get());
    EXPECT_EQ(cache.BucketCount(), 64u);
    EXPECT_EQ(cache.Size(), 20u);
    EXPECT_EQ(cache.Find(5), function.get());
    for (uint64_t key = 2000; key < 2019; ++key)
        ASSERT_EQ(cache.Find(key), function.get()) << key;
    // One reference for key 5 and one for each of the 19 new keys. The erased entries must have
    // given theirs back, or the count would be 41 higher.
    EXPECT_EQ(function->retainCount(), base + 20);
    cache.Clear();
    EXPECT_EQ(function->retainCount(), base);
}
}

namespace
{
using DepthStencilKey = GfxDeviceMetalBase::DepthStencilKey;

TEST_F(MetalProgramTest, DepthStencilStatesReverseDepthAndBuildOnlyTheFacesInUse)
{
    // The engine numbers its comparisons from 1 for never to 8 for always, with 2 for less. 0
    // means that no test is set, which Metal gets as always.
    GfxDepthState less;
    less.depthFunc = 2;
    less.depthWrite = true;
    GfxDepthState off;
    off.depthFunc = 0;
    GfxStencilState stencil;
    stencil.enabled = true;
    stencil.readMask = 0x0F;
    stencil.writeMask = 0xF0;
    // The two faces differ on purpose. The front comparison is 0, so no front descriptor is
    // expected, while the back uses 3 for equal and three different operations, so mixed-up
    // operation fields would show.
    stencil.frontCompare = 0;
    stencil.backCompare = 3;
    stencil.backFail = 2;
    stencil.backDepthFail = 6;
    stencil.backPass = 7;
    const DeviceDepthState* lessState = m_Device->CreateDepthState(less);
    const DeviceDepthState* offState = m_Device->CreateDepthState(off);
    const DeviceStencilState* stencilState = m_Device->CreateStencilState(stencil);

    // Builds a lookup key for a state. The memset clears the padding as well, so two keys made
    // from the same arguments agree byte for byte.
    auto key = [](const DeviceDepthState* d, const DeviceStencilState* s, bool depth, bool hasStencil) {
        DepthStencilKey k;
        std::memset(&k, 0, sizeof k);
        k.depthState = d;
        k.stencilState = s;
        k.hasDepth = depth ? 1 : 0;
        k.hasStencil = hasStencil ? 1 : 0;
        return k;
    };
    MTLDepthStencilState* a = m_Device->GetDepthStencilState(key(lessState, stencilState, true, true));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->depthCompareFunction, MTLCompareFunctionGreater) << "Less on a reversed depth range";
    EXPECT_TRUE(a->depthWriteEnabled);
    EXPECT_EQ(a->frontFaceStencil(), nullptr) << "front comparison 0: no front stencil";
    ASSERT_NE(a->backFaceStencil(), nullptr);
    // Only depth comparisons are reversed. The stencil comparison keeps its meaning.
    EXPECT_EQ(a->backFaceStencil()->stencilCompareFunction, MTLCompareFunctionEqual);
    EXPECT_EQ(a->backFaceStencil()->stencilFailureOperation, MTLStencilOperationReplace);
    EXPECT_EQ(a->backFaceStencil()->depthFailureOperation, MTLStencilOperationIncrementWrap);
    EXPECT_EQ(a->backFaceStencil()->depthStencilPassOperation, MTLStencilOperationDecrementWrap);
    EXPECT_EQ(a->backFaceStencil()->readMask, 0x0Fu);
    EXPECT_EQ(a->backFaceStencil()->writeMask, 0xF0u);
    EXPECT_EQ(m_Device->GetDepthStencilState(key(lessState, stencilState, true, true)), a) << "a hit";

    // The same two engine states, but for a pass without depth and stencil. The pass flags belong
    // to the key and override what the states ask for.
    MTLDepthStencilState* noDepth = m_Device->GetDepthStencilState(key(lessState, stencilState, false, false));
    ASSERT_NE(noDepth, nullptr);
    EXPECT_NE(noDepth, a);
    EXPECT_FALSE(noDepth->depthWriteEnabled) << "a pass without depth writes none";
    EXPECT_EQ(noDepth->backFaceStencil(), nullptr) << "a pass without stencil uses none";
    MTLDepthStencilState* always = m_Device->GetDepthStencilState(key(offState, nullptr, true, false));
    ASSERT_NE(always, nullptr);
    EXPECT_EQ(always->depthCompareFunction, MTLCompareFunctionAlways);

    // The other ordering comparisons turn round too.
    const std::pair<int, MTLCompareFunction> reversed[] = {
        {1, MTLCompareFunctionNever}, {3, MTLCompareFunctionEqual}, {4, MTLCompareFunctionGreaterEqual}, {5, MTLCompareFunctionLess},
        {6, MTLCompareFunctionNotEqual}, {7, MTLCompareFunctionLessEqual}, {8, MTLCompareFunctionAlways},
    };
    // Never, equal, not equal and always mean the same in either direction, so they stay as they
    // are. The ordering ones swap: 4, less or equal, becomes greater or equal, and 5, greater,
    // becomes less.
    for (const auto& [engine, metal] : reversed)
    {
        GfxDepthState d;
        d.depthFunc = static_cast<int8_t>(engine);
        // Calls the static creation function and not the device's cache, so the result belongs to
        // the caller and is adopted. States from GetDepthStencilState stay with the device and
        // must not be released here.
        MTLRef<MTLDepthStencilState> s =
            MTLRef<MTLDepthStencilState>::Adopt(GfxDeviceMetalBase::CreateDepthStencilState(key(m_Device->CreateDepthState(d), nullptr, true, false)));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->depthCompareFunction, metal) << engine;
    }
}

TEST_F(MetalProgramTest, AttachmentFormatSetsGetIndicesInOrderOfFirstAppearance)
{
    MetalAttachmentFormats first;
    // Unused colour slots and any padding must be zero, because the set is later compared with
    // memcmp over its full size.
    std::memset(&first, 0, sizeof first);
    first.colorFormats[0] = MTLPixelFormatBGRA8Unorm;
    first.depthFormat = MTLPixelFormatDepth32Float;
    first.sampleCount = 1;
    first.colorCount = 1;
    MetalAttachmentFormats samples = first;
    // Differs from the first set in the sample count alone, which is enough to make it a set of
    // its own.
    samples.sampleCount = 4;
    MetalAttachmentFormats second = first;
    second.colorFormats[1] = MTLPixelFormatRGBA16Float;
    second.colorCount = 2;

    EXPECT_EQ(m_Device->GetAttachmentFormatsIndex(first), 0);
    EXPECT_EQ(m_Device->GetAttachmentFormatsIndex(first), 0) << "the same formats, the same index";
    EXPECT_EQ(m_Device->GetAttachmentFormatsIndex(samples), 1);
    EXPECT_EQ(m_Device->GetAttachmentFormatsIndex(second), 2);
    EXPECT_EQ(m_Device->GetAttachmentFormatsIndex(samples), 1);
    ASSERT_NE(m_Device->GetAttachmentFormats(2), nullptr);
    EXPECT_EQ(std::memcmp(m_Device->GetAttachmentFormats(2), &second, sizeof second), 0);
    // Three different sets were registered, with indices 0 to 2. The first index past them gives
    // null.
    EXPECT_EQ(m_Device->GetAttachmentFormats(3), nullptr);
}
}

namespace
{
// Render pipelines from keys over programs built from blobs.
class MetalPipelineTest : public MetalProgramTest
{
protected:
    // Builds a program that is ready for a pipeline. The blob is local to this method, so the
    // program has to work from what it took over at creation. The channel fields are set by hand
    // because the blob says nothing about them.
    std::unique_ptr<GpuProgramMetal> Program(int type, const char* name, const std::string& source)
    {
        std::vector<uint8_t> blob = Blob(name, source);
        std::unique_ptr<GpuProgramMetal> p(static_cast<GpuProgramMetal*>(CreateGpuProgramMetal(type, blob.data(), blob.size())));
        p->channelMask = 1;  // the position channel
        // A slot of -1 means that the program does not read that channel. Only channel 0 is then
        // connected, to attribute 0.
        for (int& slot : p->channelSlots)
            slot = -1;
        p->channelSlots[0] = 0;
        return p;
    }
    // Keys carry the index of a format set and not the formats themselves. Asking twice for the
    // same formats returns the same index, so equal requests lead to equal keys.
    uint16_t Formats(MTLPixelFormat color, uint8_t samples)
    {
        MetalAttachmentFormats f;
        std::memset(&f, 0, sizeof f);
        f.colorFormats[0] = static_cast<uint16_t>(color);
        f.sampleCount = samples;
        f.colorCount = 1;
        return m_Device->GetAttachmentFormatsIndex(f);
    }
    // Fills a key with plain defaults that tests then change field by field. Clearing it first
    // keeps padding and unset fields the same in every key.
    metal::PipeKey Key(GpuProgramMetal* vertex, GpuProgramMetal* fragment, uint16_t formats)
    {
        metal::PipeKey k;
        std::memset(&k, 0, sizeof k);
        k.vertexProgram = vertex;
        k.fragmentProgram = fragment;
        // The serial belongs to the key because the address alone does not identify a program:
        // another one can later be created in the same memory.
        k.fragmentSerial = fragment != nullptr ? fragment->GetSerial() : 0;
        k.subpassRemap = kMetalNoRemap;
        k.attachmentFormatsIndex = formats;
        // Vertex stream n is bound at buffer 2 + n, which is why the layout checks below look at
        // entry 2.
        k.firstVertexBufferIndex = 2;
        // A stride of 0xFF marks a stream that is not bound. Zero cannot serve for that, because
        // it stands for a bound stream whose data does not advance.
        std::memset(k.streamStrides, 0xFF, sizeof k.streamStrides);
        return k;
    }
    const VertexDeclarationMetal* Declaration()
    {
        VertexChannelsInfo channels{};
        channels.channels[0] = {0, 0, 0, 3};  // stream 0, offset 0, float, 3 components
        return static_cast<const VertexDeclarationMetal*>(m_Device->GetVertexDeclaration(channels));
    }
};

TEST_F(MetalPipelineTest, VertexLayoutsFollowTheBoundStreamsAndANullProgramMakesNothing)
{
    auto vertex = Program(kGpuProgramTypeMetalVertex, "vprog", kVertexSource);
    auto fragment = Program(kGpuProgramTypeMetalFragment, "fshader", kFragmentSource);
    // A key without a fragment program gives null both through the vertex program's cache and from
    // the creation function itself.
    metal::PipeKey key = Key(vertex.get(), nullptr, Formats(MTLPixelFormatRGBA8Unorm, 1));
    EXPECT_EQ(vertex->GetPipelineState(key), nullptr);
    EXPECT_EQ(CreateRenderPipelineState(key), nullptr);

    key = Key(vertex.get(), fragment.get(), Formats(MTLPixelFormatRGBA8Unorm, 1));
    key.vertexDeclaration = Declaration();
    // Three floats of four bytes, as the declaration describes them.
    key.streamStrides[0] = 12;
    MTLRenderPipelineState* strided = vertex->GetPipelineState(key);
    ASSERT_NE(strided, nullptr);
    EXPECT_EQ(vertex->GetPipelineState(key), strided) << "a hit";
    const MTLVertexDescriptor& v = *strided->descriptor->vertexDescriptor;
    EXPECT_EQ(v.attributes[0].bufferIndex, 2u);
    EXPECT_NE(v.attributes[0].format, 0u);
    EXPECT_EQ(v.layouts[2].stride, 12u);
    EXPECT_EQ(v.layouts[2].stepFunction, MTLVertexStepFunctionPerVertex);

    // Only an absent stream's stride byte differs: another entry and state.
    metal::PipeKey other = key;
    // No attribute uses stream 3, yet the strides are part of the key as a whole. The result is a
    // second, separate state.
    other.streamStrides[3] = 40;
    MTLRenderPipelineState* second = vertex->GetPipelineState(other);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, strided);

    metal::PipeKey constant = key;
    // With a stride of 0 each vertex reads the same data. Metal expresses that with the constant
    // step function and a step rate of 0, and the layout still needs a real stride, here 16.
    constant.streamStrides[0] = 0;
    MTLRenderPipelineState* c = vertex->GetPipelineState(constant);
    ASSERT_NE(c, nullptr);
    const MTLVertexBufferLayoutDescriptor& layout = c->descriptor->vertexDescriptor->layouts[2];
    EXPECT_EQ(layout.stride, 16u);
    EXPECT_EQ(layout.stepRate, 0u);
    EXPECT_EQ(layout.stepFunction, MTLVertexStepFunctionConstant);
}

TEST_F(MetalPipelineTest, BlendingIsSetOnlyWhereTheRecordAndTheFormatAllowIt)
{
    auto vertex = Program(kGpuProgramTypeMetalVertex, "vprog", kVertexSource);
    auto fragment = Program(kGpuProgramTypeMetalFragment, "fshader", kFragmentSource);
    GfxBlendState plain;
    GfxBlendState alpha;
    // The expectations below give the meaning of these numbers: 5 is source alpha, 10 is one minus
    // source alpha, and operation 2 is reverse subtract.
    alpha.rt[0].srcBlend = 5;
    alpha.rt[0].dstBlend = 10;
    alpha.rt[0].blendOp = 2;
    alpha.rt[0].writeMask = 7;
    alpha.alphaToMask = 1;
    const DeviceBlendState* plainState = m_Device->CreateBlendState(plain);
    const DeviceBlendState* alphaState = m_Device->CreateBlendState(alpha);
    struct Case
    {
        const char* what;
        const DeviceBlendState* blend;
        MTLPixelFormat format;
        // Alpha to coverage needs several samples. The record asks for it each time alphaState is
        // used, but it takes effect only in the case with four.
        uint8_t samples;
        bool blending, alphaToCoverage;
        // The text expected on the console. The 53 in it is the numeric value of
        // MTLPixelFormatR32Uint. Only a record that really blends is reported, not the default
        // one.
        const char* said;
    } cases[] = {
        {"default record on an integer format", plainState, MTLPixelFormatR32Uint, 1, false, false, ""},
        {"blending on an integer format", alphaState, MTLPixelFormatR32Uint, 1, false, false, "Metal: Blending not supported for format 53\n"},
        {"blending, one sample", alphaState, MTLPixelFormatRGBA8Unorm, 1, true, false, ""},
        {"blending, four samples", alphaState, MTLPixelFormatRGBA8Unorm, 4, true, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_ProgramConsole.clear();
        metal::PipeKey key = Key(vertex.get(), fragment.get(), Formats(c.format, c.samples));
        key.blendState = c.blend;
        MTLRenderPipelineState* state = vertex->GetPipelineState(key);
        ASSERT_NE(state, nullptr) << g_ProgramConsole;
        const MTLRenderPipelineDescriptor& d = *state->descriptor;
        EXPECT_EQ(d.colorAttachments[0].blendingEnabled, c.blending);
        EXPECT_EQ(d.alphaToCoverageEnabled, c.alphaToCoverage);
        EXPECT_EQ(g_ProgramConsole, c.said);
        if (c.blending)
        {
            EXPECT_EQ(d.colorAttachments[0].sourceRGBBlendFactor, MTLBlendFactorSourceAlpha);
            EXPECT_EQ(d.colorAttachments[0].destinationRGBBlendFactor, MTLBlendFactorOneMinusSourceAlpha);
            EXPECT_EQ(d.colorAttachments[0].rgbBlendOperation, MTLBlendOperationReverseSubtract);
            EXPECT_EQ(d.colorAttachments[0].writeMask, 7u);
        }
        else
        {
            // When blending is refused for a format, the write mask of 7 is dropped with it and
            // all channels are written.
            EXPECT_EQ(d.colorAttachments[0].writeMask, static_cast<NSUInteger>(MTLColorWriteMaskAll));
        }
    }
}

TEST_F(MetalPipelineTest, ARefusedStateIsSaidOnceAndAReplacedFragmentProgramGetsItsOwnPipelines)
{
    auto vertex = Program(kGpuProgramTypeMetalVertex, "vprog", kVertexSource);
    // The name appears in the error message below, which lets the reader of a log find the shader.
    vertex->SetName("Hidden/Test");
    // A vertex function in the fragment stage: Metal refuses the state.
    auto wrong = Program(kGpuProgramTypeMetalFragment, "vprog", kVertexSource);
    // The type given at creation is not checked against the kind of function in the source. The
    // mismatch only comes to light when Metal builds the pipeline.
    const metal::PipeKey refused = Key(vertex.get(), wrong.get(), Formats(MTLPixelFormatRGBA8Unorm, 1));
    EXPECT_EQ(vertex->GetPipelineState(refused), nullptr);
    EXPECT_EQ(g_ProgramConsole, "Metal: Error creating pipeline state (Hidden/Test): Render pipeline state creation failed\n"
                                "Function 'vprog' is not a fragment function");
    g_ProgramConsole.clear();
    EXPECT_EQ(vertex->GetPipelineState(refused), nullptr);
    EXPECT_EQ(g_ProgramConsole, "") << "null is kept and not retried";

    // A fragment program destroyed and another made at its address.
    alignas(GpuProgramMetal) unsigned char storage[sizeof(GpuProgramMetal)];
    std::vector<uint8_t> blob = Blob("fshader", kFragmentSource);
    GpuProgramMetal* first = new (storage) GpuProgramMetal();
    first->CreateFromShaderFormSource(kGpuProgramTypeMetalFragment, "fshader", kFragmentSource, std::strlen(kFragmentSource));
    MTLRenderPipelineState* old = vertex->GetPipelineState(Key(vertex.get(), first, Formats(MTLPixelFormatRGBA8Unorm, 1)));
    ASSERT_NE(old, nullptr);
    // An object made with placement new has to be destroyed by an explicit call, since nothing
    // else ends its life. The storage itself is then free for the second program.
    first->~GpuProgramMetal();
    const std::string other = "fragment half4 fshader() { return half4(0); }\n";
    GpuProgramMetal* second = new (storage) GpuProgramMetal();
    second->CreateFromShaderFormSource(kGpuProgramTypeMetalFragment, "fshader", other.data(), other.size());
    // The condition that the whole case rests on: with equal addresses and equal formats, only the
    // serial can tell the two keys apart.
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(storage));
    MTLRenderPipelineState* fresh = vertex->GetPipelineState(Key(vertex.get(), second, Formats(MTLPixelFormatRGBA8Unorm, 1)));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old) << "the old program's pipeline is not met again";
    EXPECT_EQ(fresh->descriptor->fragmentFunction.get(), second->GetFunction(kMetalNoRemap));
    second->~GpuProgramMetal();
}

TEST_F(MetalPipelineTest, ATessellatedKeyTakesTheProgramsSettingsWithTheFactorCappedAt16)
{
    // Set before the programs are made, as the tessellation settings are worked out during
    // creation.
    GetGraphicsCaps().shaderCapsFlags = 0x20000;
    // P is read once for each control point and the float4 in Q once for each patch, so the layout
    // needs two buffers that step differently.
    const std::string source = "struct P { float4 p [[attribute(0)]]; };\n"
                               "struct Q { float4 f [[attribute(1)]]; patch_control_point<P> cp; };\n"
                               "[[patch(triangle, 3)]] vertex float4 vprog(Q in [[stage_in]]) { return 0; }\n";
    auto vertex = Program(kGpuProgramTypeMetalVertex, "vprog", source);
    auto fragment = Program(kGpuProgramTypeMetalFragment, "fshader", kFragmentSource);
    // The blob gives no factor, so the program settles on 64. The cap of 16 is applied only when
    // the pipeline is described, and the program's own header keeps 64.
    ASSERT_EQ(vertex->GetHeader().maxTessFactor, 64u);
    metal::PipeKey key = Key(vertex.get(), fragment.get(), Formats(MTLPixelFormatRGBA8Unorm, 1));
    key.tessellated = 1;
    MTLRenderPipelineState* state = vertex->GetPipelineState(key);
    ASSERT_NE(state, nullptr) << g_ProgramConsole;
    EXPECT_EQ(state->descriptor->maxTessellationFactor, 16u);
    EXPECT_EQ(state->descriptor->tessellationFactorFormat, MTLTessellationFactorFormatHalf);
    EXPECT_FALSE(state->descriptor->tessellationFactorScaleEnabled);
    const MTLVertexDescriptor& v = *state->descriptor->vertexDescriptor;
    // Control points come from the first vertex buffer, 2, and the data for each patch from the
    // next one, 3. Each holds one float4, hence the strides of 16.
    EXPECT_EQ(v.layouts[2].stepFunction, MTLVertexStepFunctionPerPatchControlPoint);
    EXPECT_EQ(v.layouts[2].stride, 16u);
    EXPECT_EQ(v.layouts[3].stepFunction, MTLVertexStepFunctionPerPatch);
    EXPECT_EQ(vertex->GetControlPointStride(), 16u);
    EXPECT_EQ(vertex->GetPatchDataStride(), 16u);
}
}

namespace
{
TEST_F(MetalPipelineTest, ComputePipelinesAreKeptPerKeyAndTheirStageInputFollowsTheIndexType)
{
    GetGraphicsCaps().metal.os9 = true;
    const std::string source = "kernel void tessFactors(uint id [[thread_position_in_grid]]) { }\n";
    MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(CreateMetalLibrary(source.data(), source.size(), kMetalNoRemap));
    MTLRef<MTLFunction> kernel = MTLRef<MTLFunction>::Adopt(GetMetalFunction(library.get(), "tessFactors"));
    ASSERT_TRUE(kernel);
    ComputePipeKey plain;
    std::memset(&plain, 0, sizeof plain);
    // The key stores a bare pointer, so the kernel reference above has to stay alive for as long
    // as the key is used.
    plain.function = kernel.get();
    MTLComputePipelineState* state = m_Device->GetComputePipelineState(plain);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(m_Device->GetComputePipelineState(plain), state);
    EXPECT_FALSE(state->hasStageInput);

    auto vertex = Program(kGpuProgramTypeMetalVertex, "vprog", kVertexSource);
    struct Case
    {
        // The size of one index in bytes: 2 or 4, or 0 for a draw without indices. With 0 the
        // stage input steps by the plain thread position and the index type stays at its 16-bit
        // default.
        uint32_t indexType;
        MTLIndexType expected;
        MTLStepFunction step;
    } cases[] = {{2, MTLIndexTypeUInt16, MTLStepFunctionThreadPositionInGridXIndexed},
                 {4, MTLIndexTypeUInt32, MTLStepFunctionThreadPositionInGridXIndexed},
                 {0, MTLIndexTypeUInt16, MTLStepFunctionThreadPositionInGridX}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.indexType);
        ComputePipeKey key = plain;
        key.stageInputProgram = vertex.get();
        key.vertexDeclaration = Declaration();
        key.indexType = c.indexType;
        key.firstBufferIndex = 5;
        std::memset(key.streamStrides, 0xFF, sizeof key.streamStrides);
        key.streamStrides[0] = 12;
        // The descriptor is built on its own first, so that its fields can be examined. The device
        // then creates a state from the same key.
        MTLRef<MTLComputePipelineDescriptor> d = MTLRef<MTLComputePipelineDescriptor>::Adopt(GfxDeviceMetal::DescribeComputePipeline(key));
        ASSERT_TRUE(d->stageInputDescriptor);
        const MTLStageInputOutputDescriptor& input = *d->stageInputDescriptor;
        EXPECT_EQ(input.attributes[0].bufferIndex, 5u);
        EXPECT_EQ(input.layouts[5].stride, 12u);
        EXPECT_EQ(input.layouts[5].stepFunction, c.step);
        EXPECT_EQ(input.indexType, c.expected);
        // The index buffer sits directly below the first vertex buffer, 5 - 1 = 4. Without indices
        // the field stays 0.
        EXPECT_EQ(input.indexBufferIndex, c.indexType != 0 ? 4u : 0u);
        MTLComputePipelineState* withInput = m_Device->GetComputePipelineState(key);
        ASSERT_NE(withInput, nullptr);
        EXPECT_NE(withInput, state);
        EXPECT_TRUE(withInput->hasStageInput);
    }

    // A function that is no kernel: said once, null kept.
    ComputePipeKey wrong;
    std::memset(&wrong, 0, sizeof wrong);
    // A vertex function in place of a kernel. The first request reports the error, and the second
    // finds the stored null and prints nothing.
    wrong.function = vertex->GetFunction(kMetalNoRemap);
    g_ProgramConsole.clear();
    EXPECT_EQ(m_Device->GetComputePipelineState(wrong), nullptr);
    EXPECT_EQ(g_ProgramConsole.rfind("Metal: Error creating compute pipeline state: ", 0), 0u) << g_ProgramConsole;
    g_ProgramConsole.clear();
    EXPECT_EQ(m_Device->GetComputePipelineState(wrong), nullptr);
    EXPECT_EQ(g_ProgramConsole, "");
}
}

TEST_F(MetalProgramTest, ClearShadersAreTwoNamedProgramsWithTheirGlobalsAndVertexChannels)
{
    MetalClearShaders clear;
    ASSERT_TRUE(clear.Create(*m_Device)) << g_ProgramConsole;
    GpuProgramMetal* vertex = clear.GetVertexProgram();
    GpuProgramMetal* fragment = clear.GetFragmentProgram();
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(g_ProgramConsole, "");
    const struct
    {
        GpuProgramMetal* program;
        int kind;
        const char* entry;
        MTLFunctionType type;
    } programs[] = {{vertex, GpuProgramMetal::kKindVertex, "mtlClearVertexShader", MTLFunctionTypeVertex},
        {fragment, GpuProgramMetal::kKindFragment, "mtlClearFragmentShader", MTLFunctionTypeFragment}};
    for (const auto& p : programs)
    {
        EXPECT_EQ(p.program->GetName(), "Hidden/InternalClearMetal");
        EXPECT_EQ(p.program->GetKind(), p.kind);
        EXPECT_EQ(p.program->GetEntryName(), p.entry);
        MTLFunction* function = p.program->GetFunction(kMetalNoRemap);
        ASSERT_NE(function, nullptr) << p.entry;
        EXPECT_EQ(function->functionType(), p.type);
        EXPECT_NE(function->standInTwin(), nullptr) << p.entry;
    }
    // The packed text carries the stage inputs and the globals buffer the
    // parameters below describe.
    const std::string source = GetMetalClearShaderSource();
    EXPECT_NE(source.find("POSITION0 [[attribute(0)]]"), std::string::npos) << source;
    EXPECT_NE(source.find("COLOR0 [[attribute(3)]]"), std::string::npos) << source;
    EXPECT_NE(source.find("constant VGlobals& "), std::string::npos) << source;
    EXPECT_NE(source.find("[[buffer(0)]]"), std::string::npos) << source;

    const GpuProgramParameterTable* globals = clear.GetVertexParameters();
    ASSERT_NE(globals, nullptr);
    ASSERT_EQ(globals->constantBuffers.size(), 1u);
    const ConstantBufferParam& cb = globals->constantBuffers[0];
    EXPECT_EQ(cb.nameId, FastPropertyName("VGlobals").index);
    // Two 4 by 4 float matrices of 64 bytes each.
    EXPECT_EQ(cb.size, 128);
    EXPECT_EQ(cb.bindPoint, 0);
    EXPECT_EQ(cb.kind, kConstantBufferCheckedBuiltin);
    // Both matrices are the device's: the table keeps them as built-in
    // slots of the buffer, the object matrix at 0 and the view-projection
    // at 64, and no value of the buffer packs over them.
    EXPECT_TRUE(cb.values.empty());
    for (const auto& [name, offset] : {std::pair{"zeruz_ObjectToWorld", 0}, std::pair{"zeruz_MatrixVP", 64}})
    {
        int slot = -1;
        ASSERT_TRUE(FindPerDrawMatrixName(name, &slot)) << name;
        // The slot is used as an array index just below, so it is checked with an assertion, which
        // ends the test instead of reading outside the array.
        ASSERT_TRUE(slot >= 0 && slot < 6) << slot;
        const BuiltinMatrixSlot& matrix = globals->builtinMatrices[slot];
        EXPECT_EQ(matrix.index, offset) << name;
        EXPECT_EQ(matrix.rows, 4) << name;
        EXPECT_EQ(matrix.columns, 4) << name;
        // The name fills the lower 32 bits of the key and the size of 128 the upper ones. The cast
        // to unsigned comes first, because a negative name index would otherwise spread its sign
        // over the size.
        EXPECT_EQ(matrix.constantBufferKey, static_cast<uint32_t>(cb.nameId) | (uint64_t{128} << 32)) << name;
    }
    EXPECT_TRUE(globals->values.empty());
    ASSERT_NE(clear.GetFragmentParameters(), nullptr);
    EXPECT_TRUE(clear.GetFragmentParameters()->constantBuffers.empty());
    EXPECT_TRUE(clear.GetFragmentParameters()->values.empty());

    // 9 is bit 0 plus bit 3, for the position and colour channels. These are also the attribute
    // numbers in the shader text and the two slots that are not -1 below.
    EXPECT_EQ(vertex->channelMask, 9);
    EXPECT_EQ(vertex->GetFirstVertexBufferIndex(), 1) << "vertex streams follow VGlobals at buffer 0";
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        EXPECT_EQ(vertex->channelSlots[channel], channel == 0 ? 0 : channel == 3 ? 3 : -1) << channel;

    // Made once: a second call keeps them; Destroy forgets them and a
    // later call makes them anew.
    EXPECT_TRUE(clear.Create(*m_Device));
    EXPECT_EQ(clear.GetVertexProgram(), vertex);
    EXPECT_EQ(clear.GetFragmentProgram(), fragment);
    // After this call the vertex and fragment pointers held above no longer refer to live
    // programs, so from here on the test only looks at what the getters return.
    clear.Destroy();
    EXPECT_EQ(clear.GetVertexProgram(), nullptr);
    EXPECT_EQ(clear.GetFragmentProgram(), nullptr);
    EXPECT_EQ(clear.GetVertexParameters(), nullptr);
    EXPECT_EQ(clear.GetFragmentParameters(), nullptr);
    EXPECT_TRUE(clear.Create(*m_Device));
    EXPECT_NE(clear.GetVertexProgram(), nullptr);
}

namespace
{
// What the device held when the quad clear drew, and the quad itself.
struct QuadClearSnapshot
{
    // The starting values are ones that the clear does not produce, such as primitive -1, stencil
    // reference -2 and wireframe on. A field that was never filled in therefore fails its check.
    int begins = 0, ends = 0, primitive = -1;
    float color[4] = {};
    std::vector<std::array<float, 3>> vertices;
    GfxBlendState blend;
    GfxDepthState depth;
    GfxStencilState stencil;
    GfxRasterState raster;
    int stencilRef = -2;
    bool wireframe = true;
    // Kept only for comparing addresses. The snapshot owns neither the programs nor the parameter
    // tables.
    GpuProgram* programs[kGfxShaderStageCount] = {};
    const void* parameters[kGfxShaderStageCount] = {};
    Matrix4x4f world, view, projection;
};

// Replaces the immediate drawing calls with recording and does not pass them on to the base class,
// so no geometry is drawn. Everything else, including the clear itself, runs through the real
// device.
class QuadClearDevice : public GfxDeviceMetal
{
public:
    void ImmediateBegin(int primitive) override
    {
        ++snapshot.begins;
        snapshot.primitive = primitive;
    }
    void ImmediateColor(float r, float g, float b, float a) override
    {
        const float c[4] = {r, g, b, a};
        std::copy(c, c + 4, snapshot.color);
    }
    void ImmediateVertex(float x, float y, float z) override { snapshot.vertices.push_back({x, y, z}); }
    // Takes the snapshot when the quad is complete. At this moment all states of the clear are
    // still set, whereas after Clear returns the previous ones are back and nothing of this could
    // be seen.
    void ImmediateEnd() override
    {
        ++snapshot.ends;
        // Copies the state descriptions and not the pointers to the device's state objects, so the
        // test can compare field by field.
        snapshot.blend = GetBlendState()->sourceState;
        snapshot.depth = GetDepthState()->sourceState;
        snapshot.stencil = GetStencilState()->sourceState;
        snapshot.raster = GetRasterState()->sourceState;
        snapshot.stencilRef = GetStencilRef();
        snapshot.wireframe = GetWireframe();
        for (int stage = 0; stage < kGfxShaderStageCount; ++stage)
        {
            snapshot.programs[stage] = GetCommandContext().GetStageProgram(stage);
            snapshot.parameters[stage] = GetCommandContext().GetStageParameters(stage);
        }
        snapshot.world = GetWorldMatrix();
        snapshot.view = GetViewMatrix();
        snapshot.projection = GetProjectionMatrix();
    }
    QuadClearSnapshot snapshot;
};

// Compares the bits of all 16 floats without any tolerance. This is strict enough to show that a
// matrix was saved and put back, not computed again.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}
} // namespace

// The quad clear sets its programs and states through the device's own
// operations and gives every one of them back; the device's Clear draws it
// only inside an open pass.
TEST_F(MetalProgramTest, AQuadClearDrawsAtTheFarDistanceWithItsOwnStatesAndRestoresTheDevices)
{
    // The fixture's own device is destroyed before another one is set up. The factory only makes
    // the plain class, so the preparation step is called directly and the recording subclass is
    // created by hand.
    m_Device.reset();
    ASSERT_TRUE(PrepareGfxDeviceMetal());
    QuadClearDevice* device = new QuadClearDevice();
    // The fixture takes ownership, so TearDown destroys this device like any other. The raw
    // pointer stays in use because the snapshot exists only on the subclass.
    m_Device.reset(device);
    g_ProgramConsole.clear();
    MetalClearShaders& clear = device->GetClearShaders();

    // The states below differ from the ones the clear uses: source factor 5 against 1, depth
    // comparison 2 against 8, cull mode 1 against 0, depth bias 4 against 0. A state that the
    // clear forgot to set or to restore would show.
    GfxBlendState blend;
    blend.rt[0].srcBlend = 5;
    blend.alphaToMask = 1;
    GfxDepthState depth;
    depth.depthFunc = 2;
    GfxStencilState stencil;
    stencil.enabled = true;
    stencil.frontCompare = 3;
    GfxRasterState raster;
    raster.cullMode = 1;
    raster.depthBias = 4;
    const DeviceBlendState* userBlend = device->CreateBlendState(blend);
    const DeviceDepthState* userDepth = device->CreateDepthState(depth);
    const DeviceStencilState* userStencil = device->CreateStencilState(stencil);
    const DeviceRasterState* userRaster = device->CreateRasterState(raster);
    Matrix4x4f world, view, projection;
    world.SetIdentity();
    world.Get(0, 3) = 3;
    view.SetIdentity();
    view.Get(1, 3) = -2;
    projection.SetOrtho(-5, 5, -4, 4, 0.5f, 20);
    GpuProgram* userPrograms[kGfxShaderStageCount] = {};
    GfxShaderStageParameters userParameters;
    // Empty parameter sets: the device reads their buffers and matrices.
    GpuProgramParameterTable owners[kGfxShaderStageCount];
    for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
    {
        // Distinct addresses that serve only for comparison, one for each stage. They refer to no
        // object, so nothing in this test may call into these programs.
        userPrograms[stage] = reinterpret_cast<GpuProgram*>(0x1000 * stage);
        userParameters.owners[stage] = &owners[stage];
    }

    const struct
    {
        // Bit 1 clears colour, 2 depth and 4 stencil, and 7 asks for all three. The other columns
        // show that a part not asked for has its writes turned off: no colour mask, no depth write
        // or no stencil test.
        uint32_t flags;
        uint8_t writeMask;
        bool depthWrite, stencilTest;
    } cases[] = {{1, 15, false, false}, {2, 0, true, false}, {4, 0, false, true}, {7, 15, true, true}};
    for (const auto& c : cases)
    {
        // Everything is set again in each round, so one case cannot hide what another left behind.
        device->SetBlendState(userBlend);
        device->SetDepthState(userDepth);
        device->SetStencilState(userStencil, 7);
        device->SetRasterState(userRaster);
        device->SetWireframe(true);
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(view);
        device->SetWorldMatrix(world);
        // The device may keep the projection in a converted form, so the value to compare with
        // later is read back from the device and not taken from the matrix that was set.
        const Matrix4x4f deviceProjection = device->GetProjectionMatrix();
        device->SetShadersThreadable(userPrograms, &userParameters);
        device->snapshot = QuadClearSnapshot();

        // No pass open: nothing is drawn (that clear is the pass's load actions).
        device->Clear(c.flags, GfxColor(0.25f, 0.5f, 0.75f, 1.0f), 0.3f, 9);
        EXPECT_EQ(device->snapshot.begins, 0) << c.flags;
        MTLTextureDescriptor* d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 4, 4, false);
        d->usage = MTLTextureUsageRenderTarget;
        MTLTexture* target = g_ProgramMTLDevice->newTextureWithDescriptor(d);
        MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
        // This reference retains the texture for the pass. The one that came from creating it is
        // given back separately after the encoder has ended.
        pass->colorAttachments[0].texture = MTLRef<MTLTexture>(target);
        ASSERT_NE(device->GetCommandContext().BeginRenderEncoder(pass), nullptr);
        device->Clear(c.flags, GfxColor(0.25f, 0.5f, 0.75f, 1.0f), 0.3f, 9);
        device->GetCommandContext().EndRenderEncoder();
        MTLRelease(target);
        ASSERT_NE(clear.GetVertexProgram(), nullptr) << g_ProgramConsole;

        const QuadClearSnapshot& s = device->snapshot;
        EXPECT_EQ(s.begins, 1) << c.flags;
        EXPECT_EQ(s.ends, 1) << c.flags;
        EXPECT_EQ(s.primitive, kImmediateQuads);
        EXPECT_EQ((std::vector<float>(s.color, s.color + 4)), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
        // The corners of the unit square, in order around its edge. They fill the target because
        // the clear uses a projection that runs from 0 to 1 in both directions.
        EXPECT_EQ(s.vertices, (std::vector<std::array<float, 3>>{{0, 0, -100}, {0, 1, -100}, {1, 1, -100}, {1, 0, -100}}));
        for (int t = 0; t < 8; ++t)
        {
            const GfxBlendTargetState& rt = s.blend.rt[t];
            EXPECT_EQ(rt.writeMask, c.writeMask) << c.flags << " target " << t;
            // Source factor one, destination factor zero and operation 0: the colour replaces what
            // was there. This has to hold for all eight targets, not only the first.
            EXPECT_EQ((std::vector<int>{rt.srcBlend, rt.dstBlend, rt.srcBlendAlpha, rt.dstBlendAlpha, rt.blendOp, rt.blendOpAlpha}),
                      (std::vector<int>{1, 0, 1, 0, 0, 0}));
        }
        EXPECT_EQ(s.blend.separateMRTBlend, 0);
        EXPECT_EQ(s.blend.alphaToMask, 0);
        // 8 is the comparison that always passes, so the quad is drawn over any depth already
        // stored. Only depthWrite then decides whether depth changes.
        EXPECT_EQ(s.depth.depthFunc, 8);
        EXPECT_EQ(s.depth.depthWrite, c.depthWrite) << c.flags;
        EXPECT_EQ(s.stencil.enabled, c.stencilTest) << c.flags;
        EXPECT_EQ((std::vector<int>{s.stencil.readMask, s.stencil.writeMask, s.stencil.frontCompare, s.stencil.backCompare,
                                    s.stencil.frontFail, s.stencil.frontDepthFail, s.stencil.backFail, s.stencil.backDepthFail}),
                  (std::vector<int>{0xFF, 0xFF, 8, 8, 0, 0, 0, 0}));
        EXPECT_EQ(s.stencil.frontPass, c.stencilTest ? 1 : 0) << c.flags;
        EXPECT_EQ(s.stencil.backPass, c.stencilTest ? 1 : 0) << c.flags;
        EXPECT_EQ(s.stencilRef, 0);
        EXPECT_EQ(s.raster.cullMode, 0);
        EXPECT_EQ(s.raster.depthBias, 0);
        EXPECT_EQ(s.raster.slopeScaledDepthBias, 0.0f);
        EXPECT_EQ(s.raster.depthClip, 1);
        EXPECT_FALSE(s.wireframe);
        EXPECT_EQ(s.programs[1], clear.GetVertexProgram());
        EXPECT_EQ(s.programs[2], clear.GetFragmentProgram());
        EXPECT_EQ(s.parameters[1], clear.GetVertexParameters());
        EXPECT_EQ(s.parameters[2], clear.GetFragmentParameters());
        // The test had programs bound to these stages too. The clear has to unbind them while it
        // draws, since it brings programs for stages 1 and 2 only.
        for (int stage = 3; stage < kGfxShaderStageCount; ++stage)
            EXPECT_TRUE(s.programs[stage] == nullptr && s.parameters[stage] == nullptr) << stage;
        // The quad at z = -100 lies at the far distance of the 0..1 ortho.
        Matrix4x4f ortho, identity;
        // The far plane is at 100 and the view looks along negative z, so z = -100 lies exactly on
        // it. The matrix passes through the device's setter and getter, so it is compared in the
        // same form as the recorded one.
        ortho.SetOrtho(0, 1, 0, 1, -1, 100);
        identity.SetIdentity();
        device->SetProjectionMatrix(ortho);
        EXPECT_TRUE(SameMatrix(s.projection, device->GetProjectionMatrix()));
        EXPECT_TRUE(SameMatrix(s.world, identity));
        EXPECT_TRUE(SameMatrix(s.view, identity));
        device->SetProjectionMatrix(projection);

        // Everything given back.
        EXPECT_EQ(device->GetBlendState(), userBlend);
        EXPECT_EQ(device->GetDepthState(), userDepth);
        EXPECT_EQ(device->GetStencilState(), userStencil);
        EXPECT_EQ(device->GetStencilRef(), 7);
        EXPECT_EQ(device->GetRasterState(), userRaster);
        EXPECT_TRUE(device->GetWireframe());
        for (int stage = 1; stage < kGfxShaderStageCount; ++stage)
        {
            EXPECT_EQ(device->GetCommandContext().GetStageProgram(stage), userPrograms[stage]) << stage;
            EXPECT_EQ(device->GetCommandContext().GetStageParameters(stage), userParameters.owners[stage]) << stage;
        }
        EXPECT_TRUE(SameMatrix(device->GetWorldMatrix(), world));
        EXPECT_TRUE(SameMatrix(device->GetViewMatrix(), view));
        EXPECT_TRUE(SameMatrix(device->GetProjectionMatrix(), deviceProjection));
    }
    // Covers all four rounds: neither building the clear programs nor drawing with them printed
    // anything.
    EXPECT_EQ(g_ProgramConsole, "");
}
