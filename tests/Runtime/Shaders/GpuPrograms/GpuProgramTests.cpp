// Program type availability and the factory's choice per renderer.
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "tests/Runtime/Shaders/LogCapture.h"

namespace
{
// Checks which program types a renderer accepts and what the factory does with a creation request.
// The fixture lists 3 and 5 as the available GLES types. Test back ends count their calls, which
// tells a refusal by the factory from a failure inside the back end. The counters are global and
// outlive a test, so tests reset them, while TearDown resets the capabilities and hooks.
const char kUnrecognised[] =
    "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Zeruz version.";

int g_MetalCalls = 0;
// Plays a back end that cannot create the program; the counter shows that it was asked.
GpuProgram* FailingMetal(int, const void*, size_t, GpuProgramCreationParams&)
{
    ++g_MetalCalls;
    return nullptr;
}

int g_GlesCalls = 0;
// The linked stage lets the test recognise this program as the one the factory handed through.
GpuProgram* LinkedGles(int, const void*, size_t, GpuProgramCreationParams&)
{
    ++g_GlesCalls;
    GpuProgram* program = new GpuProgram();
    program->stage = kGpuProgramStageLinked;
    return program;
}

class GpuProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().gles.programTypeCount = 2;
        GetGraphicsCaps().gles.programTypes[0] = 3;
        GetGraphicsCaps().gles.programTypes[1] = 5;
    }
    void TearDown() override
    {
        GetGraphicsCaps().gles = GlesCaps();
        SetGpuProgramFactoryGLES(nullptr);
        SetGpuProgramFactoryMetal(nullptr);
    }
};
}  // namespace

// A result of 0 means no objection and 1 a refusal, but 0 does not promise a program: renderer 4
// answers 0 throughout, and so do the unknown types, yet creation gives null for them.
TEST_F(GpuProgramTest, AvailabilityPerRenderer)
{
    for (int t = 0; t < 30; ++t)
        EXPECT_EQ(CheckGpuProgramTypeSupport(t, 4), 0) << t;
    for (int t = 2; t <= 8; ++t)
    {
        // GLES types pass on renderers 11 and 17 if they are listed. Renderer 16 refuses even the
        // listed ones.
        const int expected = t == 3 || t == 5 ? 0 : 1;
        EXPECT_EQ(CheckGpuProgramTypeSupport(t, 11), expected) << t;
        EXPECT_EQ(CheckGpuProgramTypeSupport(t, 17), expected) << t;
        EXPECT_EQ(CheckGpuProgramTypeSupport(t, 16), 1) << t;
    }
    for (int renderer : {8, 11, 17})
    {
        EXPECT_EQ(CheckGpuProgramTypeSupport(23, renderer), 1);
        EXPECT_EQ(CheckGpuProgramTypeSupport(24, renderer), 1);
    }
    EXPECT_EQ(CheckGpuProgramTypeSupport(23, 16), 0);
    EXPECT_EQ(CheckGpuProgramTypeSupport(24, 16), 0);
    for (int t : {1, 9, 12, 13, 14, 15, 22, 25})
        EXPECT_EQ(CheckGpuProgramTypeSupport(t, 16), 1) << t;
    for (int t : {0, 26, 1000})
        EXPECT_EQ(CheckGpuProgramTypeSupport(t, 11), 0) << t;
}

TEST_F(GpuProgramTest, EmptyMetalVertexCodeGivesSupportedPlaceholderWithChannels)
{
    GpuProgramCreationParams params;
    // Mask and slots are copied as given, without being matched: 0x13 sets bits 0, 1 and 4, yet
    // slot 1 stays at -1 and slot 13 is kept.
    params.channelMask = 0x13;
    params.channelSlots[0] = 2;
    params.channelSlots[13] = 7;
    SetGpuProgramFactoryMetal(&FailingMetal);
    g_MetalCalls = 0;
    std::unique_ptr<GpuProgram> program(CreateGpuProgramForType(23, nullptr, 0, params, 16));
    ASSERT_NE(program, nullptr);
    EXPECT_NE(dynamic_cast<GpuProgramDummyMetal*>(program.get()), nullptr);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(program->stage, kGpuProgramStageUnset);
    EXPECT_EQ(program->level, 1);
    EXPECT_EQ(program->channelMask, 0x13);
    EXPECT_EQ(program->channelSlots[0], 2);
    EXPECT_EQ(program->channelSlots[1], -1);
    EXPECT_EQ(program->channelSlots[13], 7);
    // The factory builds the placeholder itself, without asking the back end.
    EXPECT_EQ(g_MetalCalls, 0);

    // The fragment program goes to the back end even without code.
    EXPECT_EQ(CreateGpuProgramForType(24, nullptr, 0, params, 16), nullptr);
    EXPECT_EQ(g_MetalCalls, 1);
    // Not on another renderer.
    EXPECT_EQ(CreateGpuProgramForType(23, nullptr, 0, params, 11), nullptr);
}

TEST_F(GpuProgramTest, UnknownTypesAreReportedOthersAreSilent)
{
    GpuProgramCreationParams params;
    LogCapture log;
    // Types 13 and 14 lie inside the range of known numbers but are reported just like 0 and 26.
    for (int t : {0, 13, 14, 26})
        EXPECT_EQ(CreateGpuProgramForType(t, nullptr, 0, params, 11), nullptr) << t;
    EXPECT_EQ(log.Count(kUnrecognised), 4);
    for (int t : {1, 4, 9, 12, 15, 22, 25})
        EXPECT_EQ(CreateGpuProgramForType(t, nullptr, 0, params, 11), nullptr) << t;
    // Without a device nothing is made.
    for (int t = 1; t < 26; ++t)
    {
        // The types reported as unrecognised are skipped, so the message count must still be 4
        // afterwards.
        if (t != 13 && t != 14)
        {
            EXPECT_EQ(CreateGpuProgramForType(t, nullptr, 0, params, 4), nullptr) << t;
        }
    }
    EXPECT_EQ(log.Count(kUnrecognised), 4);
}

TEST_F(GpuProgramTest, GlesTypesGoToTheBackEndWhenListed)
{
    GpuProgramCreationParams params;
    g_GlesCalls = 0;
    EXPECT_EQ(CreateGpuProgramForType(3, "x", 1, params, 11), nullptr);  // no back end yet
    SetGpuProgramFactoryGLES(&LinkedGles);
    std::unique_ptr<GpuProgram> program(CreateGpuProgramForType(3, "x", 1, params, 11));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->stage, kGpuProgramStageLinked);
    EXPECT_EQ(CreateGpuProgramForType(4, "x", 1, params, 11), nullptr);
    EXPECT_EQ(CreateGpuProgramForType(3, "x", 1, params, 16), nullptr);
    // The first request came before the hook was set, type 4 is not listed and renderer 16 is not
    // a GLES one, so a single call got through.
    EXPECT_EQ(g_GlesCalls, 1);
}

TEST_F(GpuProgramTest, CreationParamsOwnTheirTable)
{
    GpuProgramCreationParams params;
    EXPECT_EQ(params.ownedParameters, nullptr);
    EXPECT_EQ(params.channelMask, -1);
    EXPECT_EQ(params.channelSlots[5], -1);
    EXPECT_EQ(params.parameters.builtinMatrices[3].index, -1);
    // The pointer returned is the one params keeps, so the test does not delete it.
    GpuProgramParameterTable* table = params.CreateOwnedParameters();
    ASSERT_EQ(params.ownedParameters, table);
    EXPECT_EQ(table->packedSize, 0);
    EXPECT_EQ(table->builtinMatrices[0].index, -1);
}
