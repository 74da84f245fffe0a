// Metal GPU programs on the stand-in: both blob layouts and their bounds,
// the per-remap function cache, library compilation with its defines and
// messages, and the tessellation settings a post-tessellation vertex
// function brings.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/metal/Metal.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string g_ProgramConsole;
MTLDevice* g_ProgramMTLDevice = nullptr;

int ProgramCaptureConsole(int, const char* format, va_list args)
{
    char line[4096];
    std::vsnprintf(line, sizeof line, format, args);
    g_ProgramConsole += line;
    return 0;
}

constexpr const char* kVertexSource = "struct In { float4 p [[attribute(0)]]; };\n"
                                      "vertex float4 vprog(In in [[stage_in]]) { return in.p; }\n";
constexpr const char* kFragmentSource = "fragment half4 fshader() { return half4(1); }\n";

class MetalProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_ProgramConsole.clear();
        SetPrintConsoleCallback(&ProgramCaptureConsole);
        MTLStandInDeviceConfig config;
        config.execute = false;
        g_ProgramMTLDevice = new MTLDevice(config);
        MetalPlatformHooks hooks;
        hooks.mainMetalDevice = [] { return g_ProgramMTLDevice; };
        SetMetalPlatformHooks(hooks);
        GetGraphicsCaps() = GraphicsCaps();
        m_Device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
        ASSERT_NE(m_Device, nullptr);
        g_ProgramConsole.clear();
    }
    void TearDown() override
    {
        m_Device.reset();
        MTLRelease(g_ProgramMTLDevice);
        g_ProgramMTLDevice = nullptr;
        SetPrintConsoleCallback(nullptr);
        SetMetalPlatformHooks(MetalPlatformHooks());
        GetGraphicsCaps() = GraphicsCaps();
    }
    static void PutWord(std::vector<uint8_t>& blob, size_t at, uint32_t value)
    {
        if (blob.size() < at + 4)
            blob.resize(at + 4);
        for (int i = 0; i < 4; ++i)
            blob[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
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
        std::vector<uint8_t> blob(36);
        const uint32_t sourceOffset = static_cast<uint32_t>(36 + name.size() + 1);
        PutWord(blob, 0, kMetalProgramBlobMagic);
        PutWord(blob, 4, 36);
        PutWord(blob, 8, version);
        PutWord(blob, 12, sourceOffset);
        PutText(blob, 36, name, true);
        PutText(blob, sourceOffset, source, false);
        return blob;
    }

    std::unique_ptr<GfxDeviceMetal> m_Device;
    MTLAutoreleasePool m_Pool;
};

TEST_F(MetalProgramTest, BothBlobLayoutsGiveTheirNameSourceAndTessellationWords)
{
    // The older layout: the first word is the source offset, the name at 4.
    std::vector<uint8_t> old;
    PutWord(old, 0, 40);
    PutText(old, 4, "vprog", true);
    PutText(old, 40, kVertexSource, false);
    std::unique_ptr<GpuProgram> oldProgram(CreateGpuProgramMetal(kGpuProgramTypeMetalVertex, old.data(), old.size()));
    auto* a = static_cast<GpuProgramMetal*>(oldProgram.get());
    EXPECT_EQ(a->GetEntryName(), "vprog");
    EXPECT_EQ(a->GetSource(), kVertexSource);
    EXPECT_EQ(a->GetHeader().version, 0u);
    EXPECT_EQ(a->GetKind(), GpuProgramMetal::kKindVertex);
    EXPECT_TRUE(a->IsSupported());
    EXPECT_NE(a->GetFunction(kMetalNoRemap), nullptr);

    // Version 1 has no tessellation buffer index, whatever follows.
    std::vector<uint8_t> v1 = Blob("fshader", kFragmentSource, 1);
    for (int i = 0; i < 4; ++i)
        PutWord(v1, 16 + 4 * i, 10u + i);
    PutWord(v1, 32, 77);
    MetalProgramBlobHeader header;
    ASSERT_TRUE(ReadMetalProgramBlob(v1.data(), v1.size(), header));
    EXPECT_EQ(header.tessBufferIndex, 0u);
    EXPECT_EQ(header.partitionMode, 10u);
    EXPECT_EQ(header.windingOrder, 11u);
    EXPECT_EQ(header.maxTessFactor, 12u);
    EXPECT_EQ(header.patchesPerThreadgroup, 13u);
    std::vector<uint8_t> v2 = v1;
    PutWord(v2, 8, 2);
    ASSERT_TRUE(ReadMetalProgramBlob(v2.data(), v2.size(), header));
    EXPECT_EQ(header.tessBufferIndex, 77u);

    std::unique_ptr<GpuProgram> fragment(CreateGpuProgramMetal(kGpuProgramTypeMetalFragment, v1.data(), v1.size()));
    EXPECT_EQ(static_cast<GpuProgramMetal*>(fragment.get())->GetKind(), GpuProgramMetal::kKindFragment);
    EXPECT_EQ(static_cast<GpuProgramMetal*>(fragment.get())->GetEntryName(), "fshader");
    EXPECT_TRUE(fragment->IsSupported());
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
        PutWord(b, 12, static_cast<uint32_t>(b.size()));
        cases.push_back({"source offset at the end", b});
    }
    {
        std::vector<uint8_t> b = Blob("vprog", kVertexSource);
        PutWord(b, 4, static_cast<uint32_t>(b.size() + 10));
        cases.push_back({"name offset outside", b});
    }
    {
        std::vector<uint8_t> b;
        PutWord(b, 0, 4);
        PutText(b, 4, "vprog", false);  // the source starts at the name, which never ends
        cases.push_back({"name without terminator", b});
    }
    {
        std::vector<uint8_t> b = Blob("vprog", kVertexSource);
        b.resize(30);
        cases.push_back({"header cut short", b});
    }
    cases.push_back({"three bytes", std::vector<uint8_t>{1, 2, 3}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<GpuProgram> program(CreateGpuProgramMetal(kGpuProgramTypeMetalVertex, c.blob.data(), c.blob.size()));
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
    const uint64_t remap = 0x7654321076543210ull;
    EXPECT_EQ(MetalRemapDefines(kMetalNoRemap), "#define XLT_REMAP_I {7,6,5,4,3,2,1,0}\n#define XLT_REMAP_O {7,6,5,4,3,2,1,0}");
    EXPECT_EQ(MetalRemapDefines(remap), "#define XLT_REMAP_I {0,1,2,3,4,5,6,7}\n#define XLT_REMAP_O {0,1,2,3,4,5,6,7}");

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
        MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(CreateMetalLibrary(c.source.data(), c.source.size(), c.remap));
        ASSERT_TRUE(library);
        EXPECT_EQ(library->fastMathEnabled(), c.fastMath);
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
    MTLFunction* remapped = p->GetFunction(0x7654321076543210ull);
    ASSERT_NE(remapped, nullptr);
    EXPECT_NE(remapped, plain) << "another remap compiles its own library";
    EXPECT_EQ(p->GetFunction(kMetalNoRemap), plain) << "the cache answers the second request";
    EXPECT_EQ(p->GetFunctionCache().Size(), 2u);

    // A missing entry point.
    std::vector<uint8_t> wrong = Blob("absent", kFragmentSource);
    std::unique_ptr<GpuProgram> missing(CreateGpuProgramMetal(kGpuProgramTypeMetalFragment, wrong.data(), wrong.size()));
    EXPECT_FALSE(missing->IsSupported());
    EXPECT_EQ(g_ProgramConsole, "Metal: Failed to get shader entry point 'absent'\n");
    auto* m = static_cast<GpuProgramMetal*>(missing.get());
    EXPECT_EQ(m->GetFunction(kMetalNoRemap), nullptr);
    EXPECT_EQ(g_ProgramConsole, "Metal: Failed to get shader entry point 'absent'\nMetal: Failed to get shader entry point 'absent'\n");
    EXPECT_EQ(m->GetFunctionCache().Size(), 0u);

    // Source that does not compile: its error, then the whole source.
    g_ProgramConsole.clear();
    const std::string broken = "fragment half4 fshader() { return half4(1);\n";
    std::vector<uint8_t> bad = Blob("fshader", broken);
    std::unique_ptr<GpuProgram> failed(CreateGpuProgramMetal(kGpuProgramTypeMetalFragment, bad.data(), bad.size()));
    EXPECT_FALSE(failed->IsSupported());
    EXPECT_EQ(g_ProgramConsole.rfind("Compilation failed\nprogram_source:", 0), 0u) << g_ProgramConsole;
    EXPECT_NE(g_ProgramConsole.find("\n\n" + broken), std::string::npos) << g_ProgramConsole;
}

TEST_F(MetalProgramTest, APostTessellationVertexFunctionSettlesItsTessellationSettings)
{
    const std::string source = "struct P { float4 p [[attribute(0)]]; };\n"
                               "kernel void patchKernel(uint id [[thread_position_in_grid]]) { }\n"
                               "[[patch(triangle, 3)]] vertex float4 vprog(patch_control_point<P> in [[stage_in]]) { return 0; }\n";
    struct Case
    {
        uint32_t caps;
        uint32_t patchesPerThreadgroup, maxTessFactor;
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
        GetGraphicsCaps().shaderCapsFlags = c.caps;
        std::vector<uint8_t> blob = Blob("vprog", source);
        PutWord(blob, 24, c.maxTessFactor);
        PutWord(blob, 28, c.patchesPerThreadgroup);
        std::unique_ptr<GpuProgram> program(CreateGpuProgramMetal(kGpuProgramTypeMetalVertex, blob.data(), blob.size()));
        auto* p = static_cast<GpuProgramMetal*>(program.get());
        ASSERT_TRUE(p->IsSupported());
        EXPECT_EQ(p->GetHeader().patchesPerThreadgroup, c.expectedPatches);
        EXPECT_EQ(p->GetHeader().maxTessFactor, c.expectedFactor);
        EXPECT_EQ(p->GetPatchKernel() != nullptr, c.tessellated);
        EXPECT_EQ(p->GetTessFactorStepFunction(), c.tessellated ? 1u : 0u);
        EXPECT_EQ(p->GetControlPointCount(), c.tessellated ? 3 : -1);
        EXPECT_EQ(p->GetPatchType(), c.tessellated ? uint64_t(MTLPatchTypeTriangle) : 0u);
    }
}

TEST(MetalFunctionCache, HashProbingGrowthAndRehashFollowTheTableRules)
{
    // The integer mix of each half, folded (values worked out by hand from
    // the mix's five steps); the fold does not tell the halves apart.
    EXPECT_EQ(MetalRemapHash(0x0000000200000001ull), 0x56e139fau);
    EXPECT_EQ(MetalRemapHash(1), 0xdfc85891u);
    EXPECT_EQ(MetalRemapHash(1ull << 32), 0xdfc85891u);
    EXPECT_EQ(MetalRemapHash(0x0000000100000001ull), 0u) << "equal halves cancel";

    MTLStandInDeviceConfig config;
    config.execute = false;
    MTLRef<MTLDevice> device = MTLRef<MTLDevice>::Adopt(new MTLDevice(config));
    MTLAutoreleasePool pool;
    MTLRef<MTLLibrary> library =
        MTLRef<MTLLibrary>::Adopt(device->newLibraryWithSource(kFragmentSource, nullptr, nullptr));
    MTLRef<MTLFunction> function = MTLRef<MTLFunction>::Adopt(library->newFunctionWithName("fshader"));
    const NSUInteger base = function->retainCount();

    MetalFunctionCache cache;
    EXPECT_EQ(cache.BucketCount(), 0u);
    EXPECT_EQ(cache.Find(5), nullptr);
    cache.Insert(5, function.get());
    EXPECT_EQ(cache.BucketCount(), 64u) << "the first growth";
    EXPECT_EQ(function->retainCount(), base + 1);
    // Two thirds of 64 is 42: that many fit, the 43rd doubles the table.
    for (uint64_t key = 6; key < 5 + 42; ++key)
        cache.Insert(key, function.get());
    EXPECT_EQ(cache.BucketCount(), 64u);
    {
        MetalFunctionCache grown;
        for (uint64_t key = 5; key < 5 + 43; ++key)
            grown.Insert(key, function.get());
        EXPECT_EQ(grown.BucketCount(), 128u);
        for (uint64_t key = 5; key < 5 + 43; ++key)
            ASSERT_EQ(grown.Find(key), function.get()) << key;
    }

    // A full table holding mostly deleted entries is cleaned at its own
    // size instead of growing.
    for (uint64_t key = 6; key < 5 + 42; ++key)
        EXPECT_TRUE(cache.Erase(key));
    EXPECT_FALSE(cache.Erase(6));
    EXPECT_EQ(cache.Find(6), nullptr);
    EXPECT_EQ(cache.Size(), 1u);
    for (uint64_t key = 2000; key < 2019; ++key)
        cache.Insert(key, function.get());
    EXPECT_EQ(cache.BucketCount(), 64u);
    EXPECT_EQ(cache.Size(), 20u);
    EXPECT_EQ(cache.Find(5), function.get());
    for (uint64_t key = 2000; key < 2019; ++key)
        ASSERT_EQ(cache.Find(key), function.get()) << key;
    EXPECT_EQ(function->retainCount(), base + 20);
    cache.Clear();
    EXPECT_EQ(function->retainCount(), base);
}
}
