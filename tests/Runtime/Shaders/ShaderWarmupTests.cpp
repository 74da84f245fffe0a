// Shader warm-up over a null device of the Metal renderer that keeps its
// call record: shaders whose runtime form is made in place (passes sharing
// programs, subshaders sharing passes, variant counts per stage), variant
// collections, the frame bracket, the matrices and the instancing steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/GpuPrograms/ShaderWarmup.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/Shaders/SavedInstancingState.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"

namespace warmuptest
{
using namespace runtimetest;

// The comma expression makes the registration call while static objects are initialized, so the
// class is registered before gtest runs a fixture's SetUp. The bool itself is read nowhere; it
// only gives the call something to initialize.
[[maybe_unused]] const bool s_Registered = (AddRuntimeTestClassRegistration(&RegisterShaderVariantCollectionClass), true);

// Builds a set from keyword indices. The tests use it for the variants they create and again for
// the sets they look for, so both sides compare equal by content.
ShaderKeywordSet Keywords(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int k : keywords)
        set.Enable(k);
    return set;
}

constexpr int kInstancingOn = 25;

// Each test builds parsed programs and passes by hand, hangs them under real Shader objects with
// Make, runs a warm-up and then reads the device's call log. Programs and passes are reference
// counted: the test holds the reference it created and gives it up with Drop or Release once the
// shader holds its own. Shaders and collections are destroyed by the fixture.
class WarmupTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        std::vector<Object*> existing;
        Object::FindObjectsOfType(TypeOf<Shader>(), existing);
        // WarmupAllShaders takes in every live shader, so one left over from another test would
        // shift both the counts in the summary and the number of draws. A fatal failure here keeps
        // the test body from running.
        ASSERT_TRUE(existing.empty()) << "the summary counts only this test's shaders";
        device.EnableCallLog(true);
    }
    void TearDown() override
    {
        // Walks backwards with an unsigned index: the test happens before the decrement, so two
        // collections are visited as 1, 0 and an empty list skips the body. The collections go
        // before the base fixture takes down what they were made in.
        for (size_t i = m_Collections.size(); i-- > 0;)
            DestroySingleObject(m_Collections[i]);
        RuntimeTest::TearDown();
    }

    // A stage program of the variants' keyword sets; the vertex variants
    // read positions.  Optionally every variant carries an instancing
    // buffer of one vec4 per instance.
    static ParsedProgram* Program(int stage, const std::vector<ShaderKeywordSet>& sets, bool instanced = false)
    {
        // Variant i of the program carries sets[i], which lets tests predict by index which
        // variants get a GPU program. The caller receives a reference and must drop it.
        ParsedProgram* program = new ParsedProgram(static_cast<int>(sets.size()), stage);
        for (const ShaderKeywordSet& set : sets)
        {
            const char* code = stage == 1 ? "vertex" : "fragment";
            ParsedSubProgram* sub = new ParsedSubProgram("warm", stage == 1 ? 23 : 24, code, std::strlen(code), nullptr, set);
            sub->channelMask = stage == 1 ? 1 : -1;
            if (instanced)
            {
                ConstantBufferParam cb;
                cb.nameId = FastPropertyName("ZeruzInstancing_Props").index;
                cb.kind = kConstantBufferInstancing;
                // Two array elements of 16 bytes each make the 32. The 16-byte struct is also what
                // turns a 1600-byte buffer limit into 100 instances in the instancing test.
                cb.size = 32;
                StructParam s;
                s.nameId = FastPropertyName("PropsArray").index;
                s.structSize = 16;
                s.arraySize = 2;
                s.members.push_back(StructMember{FastPropertyName("_Color").index, 0, 0, 1, 4});
                cb.structs.push_back(s);
                sub->parameters.constantBuffers.push_back(cb);
            }
            program->AddSubProgram(sub);
        }
        return program;
    }
    // Gives one single-keyword set per variant, counting up from firstKeyword: Sets(3) is {40},
    // {41}, {42}. Two programs built from different counts therefore agree on their first
    // variants, which is how a fragment variant finds a vertex variant of the same keywords.
    static std::vector<ShaderKeywordSet> Sets(int count, int firstKeyword = 40)
    {
        std::vector<ShaderKeywordSet> sets;
        for (int i = 0; i < count; ++i)
            sets.push_back(Keywords({firstKeyword + i}));
        return sets;
    }
    // A normal pass holding the programs (either may be null).
    static ParsedPass* Pass(ParsedProgram* vertex, ParsedProgram* fragment, int lightMode = 0)
    {
        // The pass type stays at its default, and the light mode is what a collection entry's pass
        // type is matched against. The state keeps its own hold on both programs, so tests may
        // drop theirs right after building the shader and still reach the variants.
        ParsedPass* pass = new ParsedPass();
        pass->lightMode = lightMode;
        pass->state.AddProgram(1, vertex);
        pass->state.AddProgram(2, fragment);
        return pass;
    }
    static void Drop(ParsedProgram* p)
    {
        if (p != nullptr)
            p->Release();
    }
    // A shader whose runtime form has the subshaders of passes; each pass
    // gets a reference of the subshader that holds it.
    Shader* Make(const std::vector<std::vector<ParsedPass*>>& subShaders, const std::vector<int>& lods = {})
    {
        // Keep hands the shader to the fixture's owned list, which destroys it at tear-down. A
        // test that destroys the shader earlier has to take it out of that list first.
        Shader* shader = Keep(NewShader());
        ParsedShader* parsed = new ParsedShader();
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            ParsedSubShader* sub = new ParsedSubShader();
            // A list of LODs shorter than the list of subshaders is fine; the remaining subshaders
            // get 0.
            sub->lod = i < lods.size() ? lods[i] : 0;
            for (ParsedPass* p : subShaders[i])
            {
                // A pass listed under two subshaders is retained twice, once for each entry, on
                // top of the reference its creator still holds. Without this, the creator's
                // Release would leave the subshaders with a dead pass.
                p->Retain();
                sub->passes.push_back(p);
            }
            parsed->subShaders.push_back(sub);
        }
        // The parsed form now belongs to the shader and goes away with it, so no test frees it.
        shader->SetShaderFormShader(parsed);
        return shader;
    }
    ShaderVariantCollection* Collection()
    {
        // Recorded for TearDown at once, so a test that stops at a failed assertion still has its
        // collection destroyed.
        m_Collections.push_back(static_cast<ShaderVariantCollection*>(Object::Produce(
            TypeOf<ShaderVariantCollection>(), TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateObjectDefault)));
        return static_cast<ShaderVariantCollection*>(m_Collections.back());
    }

    int Count(const char* name) const
    {
        int n = 0;
        for (const GfxCallRecord& r : device.GetCallLog())
            n += std::string(r.name) == name ? 1 : 0;
        return n;
    }
    // The instance counts BindConstantBuffers was given with no buffers (the
    // warm-up's own calls, not the buffer set-up of the defaults' fill), in
    // order.
    std::vector<int> BoundInstanceCounts() const
    {
        std::vector<int> counts;
        // The rfind with position 0 is a starts-with test, and the count is whatever follows the
        // last comma. Arguments of "null, null, 0, 32" give " 32", and stoi skips the leading
        // space.
        for (const GfxCallRecord& r : device.GetCallLog())
            if (std::string(r.name) == "BindConstantBuffers" && r.arguments.rfind("null, null, 0,", 0) == 0)
                counts.push_back(std::stoi(r.arguments.substr(r.arguments.rfind(',') + 1)));
        return counts;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const GfxCallRecord& r : device.GetCallLog())
            names.push_back(r.name);
        return names;
    }

    // The instancing test changes the shared capabilities through SetInstancingCapsFlags and the
    // reference from GetInstancingCaps, and puts nothing back itself. As a member, this object
    // exists from before SetUp until after TearDown and so spans those changes.
    SavedInstancingState m_SavedInstancing;
    // Collections made by Collection(), destroyed last to first in TearDown.
    std::vector<Object*> m_Collections;
};

// The combinations add up to 2 for A, 1 for B, 3 for C and 0 for D, which is 6. Only 4 of them
// draw, because A's two passes are counted without having a program to draw with.
TEST_F(WarmupTest, TheSummaryCountsPassesWithoutProgramsOnceAndSharedPassesAndProgramsOnce)
{
    // A: two passes with no programs (1 each, nothing drawn) and a grab
    // pass (0).  B: one pass in two subshaders (1).  C: vertex 8 variants,
    // fragment 3 (3 draws).  D: a pass of its own driven by C's fragment
    // program (0: the program is warmed already).
    ParsedPass* empty1 = Pass(nullptr, nullptr);
    ParsedPass* empty2 = Pass(nullptr, nullptr);
    ParsedPass* grab = new ParsedPass();
    // A pass of this type is left out of the count altogether, unlike a normal pass with no
    // programs, which counts as one.
    grab->type = kParsedPassGrab;
    Make({{empty1, grab, empty2}});
    ParsedProgram* bv = Program(1, Sets(1));
    ParsedProgram* bf = Program(2, Sets(1));
    ParsedPass* shared = Pass(bv, bf);
    Make({{shared}, {shared}});
    ParsedProgram* cv = Program(1, Sets(8));
    ParsedProgram* cf = Program(2, Sets(3));
    ParsedPass* c = Pass(cv, cf);
    Make({{c}});
    ParsedProgram* dv = Program(1, Sets(8));
    // C and D both have 8 vertex variants against the same 3 fragment variants, so cf drives both
    // passes. Its 3 variants are warmed for whichever pass comes first and not repeated for the
    // other.
    ParsedPass* d = Pass(dv, cf);
    Make({{d}});
    for (ParsedProgram* p : {bv, bf, cv, cf, dv})
        Drop(p);
    for (ParsedPass* p : {empty1, empty2, grab, shared, c, d})
        p->Release();

    OutputCapture output;
    WarmupAllShaders();
    std::smatch m;
    // regex_match must cover the whole console text, so a second summary or any stray line fails
    // the test. The captured group is the elapsed time in seconds with three decimals.
    ASSERT_TRUE(std::regex_match(output.console, m, std::regex(R"(Shader warmup: 4 shaders 6 combinations (\d+\.\d{3})s\n)")))
        << output.console;
    EXPECT_LT(std::stod(m[1]), 10.0);
    EXPECT_EQ(Count("DrawBuffers"), 1 + 3) << "B once, C once per fragment variant, A and D not at all";

    // A second run has sets of its own: the same counts again.
    device.ClearCallLog();
    OutputCapture again;
    WarmupAllShaders();
    // The first 40 characters end just after "combinations ", which leaves out the time that
    // differs from run to run. The length fits only while both counts are single digits.
    EXPECT_EQ(again.console.substr(0, 40), "Shader warmup: 4 shaders 6 combinations ");
    EXPECT_EQ(Count("DrawBuffers"), 4);
}

// The combinations are 1 for A, 1 for B and 3 for C, so 5, while the programs to draw are 4. Steps
// are measured in the latter: the pass without programs uses up no step of its own.
TEST_F(WarmupTest, AStepwiseRunWarmsWhatOneRunDoesInStepsOfProgramsOrSharesOfTheRestAndPrintsOnceAtTheEnd)
{
    // As above: B's shared pass (1 draw), C driven by its 3 fragment
    // variants, A's pass without programs (1, nothing drawn) and D's warmed
    // program (none).
    ParsedPass* empty = Pass(nullptr, nullptr);
    Make({{empty}});
    ParsedProgram* bv = Program(1, Sets(1));
    ParsedProgram* bf = Program(2, Sets(1));
    ParsedPass* shared = Pass(bv, bf);
    Make({{shared}, {shared}});
    ParsedProgram* cv = Program(1, Sets(8));
    ParsedProgram* cf = Program(2, Sets(3));
    ParsedPass* c = Pass(cv, cf);
    Make({{c}});
    ParsedProgram* dv = Program(1, Sets(8));
    ParsedPass* d = Pass(dv, cf);
    Make({{d}});
    for (ParsedProgram* p : {bv, bf, cv, cf, dv})
        Drop(p);
    for (ParsedPass* p : {empty, shared, c, d})
        p->Release();

    OutputCapture output;
    ShaderWarmupRun run;
    // One program a step (none asked for counts as one), each in a frame
    // of its own.
    std::vector<bool> done;
    std::vector<int> draws, frames;
    // The bound of 8 ends the loop even if the run never reports being done. The empty check has
    // to come first, since back() on an empty vector is undefined.
    for (int i = 0; i < 8 && (done.empty() || !done.back()); ++i)
    {
        // Asks for 0, 1, 0, 1 programs in turn. A request for 0 still has to make progress, or a
        // caller that rounds its budget down would never finish.
        done.push_back(run.Step(i % 2));
        draws.push_back(Count("DrawBuffers"));
        frames.push_back(Count("BeginFrame"));
    }
    // The fourth step draws the last program and reports the end in the same call; no extra empty
    // step is needed to learn that the run is over.
    EXPECT_EQ(done, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(draws, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4}));
    std::smatch m;
    // Matching the entire console after four steps shows that the first three printed nothing.
    ASSERT_TRUE(std::regex_match(output.console, m, std::regex(R"(Shader warmup: 4 shaders 5 combinations (\d+\.\d{3})s\n)")))
        << output.console;
    for (size_t i = 0; i < cf->GetVariantCount(); ++i)
        EXPECT_NE(cf->GetVariant(i)->GetGpuProgram(), nullptr) << i;

    // Enough programs: the whole run in one step, as the one-call warm-up.
    device.ClearCallLog();
    OutputCapture again;
    EXPECT_TRUE(run.Step(4)) << "a finished run starts over";
    EXPECT_EQ(Count("DrawBuffers"), 4);
    EXPECT_EQ(again.console.substr(0, 40), "Shader warmup: 4 shaders 5 combinations ");

    // Shared over three calls: 2 of the 4, then 1 of 2, then the last.
    device.ClearCallLog();
    OutputCapture spread;
    std::vector<int> shares;
    for (int left = 3; left >= 1; --left)
    {
        // The share is what remains divided by the calls left, rounded up: 4 over 3 gives 2, then
        // 2 over 2 gives 1, then 1 over 1 gives 1. The last call, with one left, takes everything
        // that remains and so must finish.
        EXPECT_EQ(run.StepShare(left), left == 1) << left;
        shares.push_back(Count("DrawBuffers"));
    }
    // The log is not cleared between the calls, so these are running totals.
    EXPECT_EQ(shares, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(spread.console.substr(0, 40), "Shader warmup: 4 shaders 5 combinations ");
}

// One of three variants is warmed, the shader is destroyed, and the next step has to finish
// without touching the other two.
TEST_F(WarmupTest, AStepwiseRunSkipsTheProgramsOfAShaderDestroyedBetweenItsSteps)
{
    ParsedProgram* vertex = Program(1, Sets(3));
    ParsedProgram* fragment = Program(2, Sets(3));
    ParsedPass* pass = Pass(vertex, fragment);
    Shader* shader = Make({{pass}});
    // With the test's references gone, the passes and programs are held only by the shader and,
    // once it has started, by the run.
    pass->Release();
    Drop(vertex);
    Drop(fragment);

    OutputCapture output;
    ShaderWarmupRun run;
    ASSERT_FALSE(run.Step(1));
    EXPECT_EQ(Count("DrawBuffers"), 1);
    // The run holds the passes it listed, so the shader's runtime form
    // going with it leaves nothing dangling (the sanitizer build sees it).
    owned.erase(std::find(owned.begin(), owned.end(), shader));
    DestroySingleObject(shader);
    // Asked for one program, the step finds none it may still warm, passes over the rest and
    // reports the end at once.
    EXPECT_TRUE(run.Step(1));
    EXPECT_EQ(Count("DrawBuffers"), 1) << "the destroyed shader's other variants are skipped";
    // The shader still counts because the run had listed it at its start, while the combinations
    // include only the one that was warmed.
    EXPECT_EQ(output.console.substr(0, 40), "Shader warmup: 1 shaders 1 combinations ");
}

// With 8 vertex and 3 fragment variants the fragment stage drives, giving 3 combinations rather
// than 8 or 24. Each driving variant's keywords then select the partner in the other stage.
TEST_F(WarmupTest, TheStageWithFewerVariantsDrivesAndEachOfItsVariantsGetsAProgram)
{
    ParsedProgram* vertex = Program(1, Sets(8));
    ParsedProgram* fragment = Program(2, Sets(3));
    ParsedPass* pass = Pass(vertex, fragment);
    Make({{pass}});
    pass->Release();
    OutputCapture output;
    WarmupAllShaders();
    EXPECT_EQ(output.console.substr(0, 40), "Shader warmup: 1 shaders 3 combinations ");
    EXPECT_EQ(Count("DrawBuffers"), 3);
    for (size_t i = 0; i < fragment->GetVariantCount(); ++i)
        EXPECT_NE(fragment->GetVariant(i)->GetGpuProgram(), nullptr) << i;
    // The vertex variants of the fragment variants' keywords were chosen.
    for (size_t i = 0; i < vertex->GetVariantCount(); ++i)
        EXPECT_EQ(vertex->GetVariant(i)->GetGpuProgram() != nullptr, i < 3) << i;
    Drop(vertex);
    Drop(fragment);
}

// Keeps the projection in force at each draw.
class ProjectionDevice : public RendererDevice
{
public:
    ProjectionDevice() : RendererDevice(16) {}
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* decl) override
    {
        // Taken before the call is passed on, so each entry is the matrix the draw started with.
        // The warm-up restores the old matrix when it is done, which is why reading it afterwards
        // would not show the one used.
        projections.push_back(GetProjectionMatrix());
        RendererDevice::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, rangeCount, decl);
    }
    std::vector<Matrix4x4f> projections;
};

// Swaps in a recording device with known matrices, then checks the frame bracket, the matrix at
// each draw, the restored matrices and the geometry. A second run inside an open frame covers the
// case where the warm-up must not open one.
TEST_F(WarmupTest, TheDrawsHappenInOneFrameUnderTheFullScreenOrthoMatricesWhichAreRestored)
{
    ParsedProgram* vertex = Program(1, Sets(2));
    ParsedProgram* fragment = Program(2, Sets(2));
    ParsedPass* pass = Pass(vertex, fragment);
    Make({{pass}});
    pass->Release();
    Drop(vertex);
    Drop(fragment);

    ProjectionDevice drawing;
    // Both device pointers are set to the same object, so it does not matter which one a piece of
    // the warm-up goes through.
    SetRealGfxDevice(&drawing);
    SetGfxDevice(&drawing);
    Matrix4x4f projection;
    // A perspective projection and a translated view differ from the warm-up's own matrices, so a
    // missing restore shows up in the comparison below.
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    drawing.SetProjectionMatrix(projection);
    drawing.SetViewMatrix(view);
    drawing.EnableCallLog(true);
    // The warm-up opens a frame only when none is open; the expectations on BeginFrame and
    // EndFrame depend on starting outside one.
    ASSERT_FALSE(drawing.IsInsideFrame());

    OutputCapture output;
    WarmupAllShaders();
    std::vector<std::string> names;
    for (const GfxCallRecord& r : drawing.GetCallLog())
        names.push_back(r.name);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "BeginFrame");
    EXPECT_EQ(names.back(), "EndFrame");
    EXPECT_EQ(std::count(names.begin(), names.end(), "BeginFrame"), 1);
    EXPECT_FALSE(drawing.IsInsideFrame());
    Matrix4x4f ortho;
    // Covers 0 to 1 in x and y, with a depth range from -1 to 100.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    // Two variants in each stage with matching keywords give two combinations and one draw for
    // each. The assertion also keeps the loop below from passing on an empty list.
    ASSERT_EQ(drawing.projections.size(), 2u);
    for (const Matrix4x4f& at : drawing.projections)
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(at.m_Data[i], ortho.m_Data[i]) << i;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(drawing.GetProjectionMatrix().m_Data[i], projection.m_Data[i]) << i;
        EXPECT_FLOAT_EQ(drawing.GetViewMatrix().m_Data[i], view.m_Data[i]) << i;
    }
    // The three zeroed 60-byte vertices were the chunk drawn.
    const DynamicVBOChunkState& chunk = drawing.GetDynamicVBO().GetChunkState();
    EXPECT_EQ(chunk.vertexStride, 60u);
    EXPECT_EQ(chunk.vertexCount, 3u);
    // No indices are involved: the draw uses the three vertices in order.
    EXPECT_EQ(chunk.indexCount, 0u);

    // Inside a frame already: no frame of its own.
    drawing.BeginFrame();
    // Clears the test's own BeginFrame out of the log, so that the count of 0 below speaks only
    // for the warm-up.
    drawing.ClearCallLog();
    WarmupAllShaders();
    names.clear();
    for (const GfxCallRecord& r : drawing.GetCallLog())
        names.push_back(r.name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "BeginFrame"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "EndFrame"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "DrawBuffers"), 2);
    // A warm-up that found the frame open must leave it open for the caller, who ends it on the
    // next line.
    EXPECT_TRUE(drawing.IsInsideFrame());
    drawing.EndFrame();
    // The recording device is a local object, so both pointers return to the fixture's device
    // before it goes out of scope.
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
}

// Covers two ways of having nothing to draw on: a device that reports an invalid state, and one
// for which no geometry can be prepared. Neither prints a summary.
TEST_F(WarmupTest, AnInvalidDeviceStateOrNoGraphicsDeviceWarmsAndPrintsNothing)
{
    ParsedProgram* vertex = Program(1, Sets(1));
    ParsedProgram* fragment = Program(2, Sets(1));
    ParsedPass* pass = Pass(vertex, fragment);
    Make({{pass}});
    pass->Release();
    Drop(vertex);
    Drop(fragment);

    device.SetDeviceLost(true, true);
    {
        OutputCapture output;
        WarmupAllShaders();
        EXPECT_EQ(output.console, "");
        // The state is asked for inside the frame the warm-up opened, and the early way out still
        // closes that frame. The exact list also shows that no matrix or draw call was made.
        EXPECT_EQ(Names(), (std::vector<std::string>{"BeginFrame", "IsValidState", "EndFrame"}));
    }
    device.SetDeviceLost(false, true);
    // The same device yields geometry again once it is no longer lost, so the null result for the
    // other device below comes from that device and not from leftover state.
    EXPECT_NE(PrepareWarmupGeometry(device), nullptr);
    RendererDevice none(4);
    EXPECT_EQ(PrepareWarmupGeometry(none), nullptr);
    SetGfxDevice(&none);
    SetRealGfxDevice(&none);
    {
        OutputCapture output;
        WarmupAllShaders();
        EXPECT_EQ(output.console, "") << "no geometry: no summary";
    }
    // As the second device is local too, the pointers go back before it is destroyed.
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
}

// One combination can lead to several draws: the instance count climbs in steps of 32 up to what a
// buffer can hold. The later parts take away the rounding, the pass's flag and the buffers in
// turn, clearing the log before each run.
TEST_F(WarmupTest, WithInstancingEachThirtyTwoInstanceStepIsBoundAndDrawnThenZero)
{
    // Run-time sized buffers of 1600 bytes: 100 instances of one vec4.
    SetInstancingCapsFlags(kInstancingAvailable | kInstancingRuntimeSizedBuffers | kInstancingRoundCountTo32);
    InstancingCaps& caps = GetInstancingCaps();
    // At 16 bytes an instance, 1600 bytes hold 100 instances. The device limit on the next line is
    // the largest 32-bit value, so the buffer size alone decides.
    caps.maxBufferSize = 1600;
    caps.deviceInstanceLimit = 0xFFFFFFFFu;
    ParsedProgram* vertex = Program(1, {Keywords({kInstancingOn})}, true);
    ParsedProgram* fragment = Program(2, {Keywords({kInstancingOn})});
    ParsedPass* pass = Pass(vertex, fragment);
    // The keyword alone is not enough; without this flag the pass is warmed like any other, as the
    // third part shows.
    pass->hasInstancingVariant = true;
    Make({{pass}});
    Drop(vertex);
    Drop(fragment);

    OutputCapture output;
    WarmupAllShaders();
    // The steps are 32, 64 and 96; the next would be 128 and is cut to the 100 that fit. The
    // closing 0 unbinds the instance count and has no draw, hence five binds for four draws.
    EXPECT_EQ(BoundInstanceCounts(), (std::vector<int>{32, 64, 96, 100, 0}));
    EXPECT_EQ(Count("DrawBuffers"), 4);
    // Four draws still count as one combination, because they all use the same pair of variants.
    EXPECT_EQ(output.console.substr(0, 40), "Shader warmup: 1 shaders 1 combinations ");

    // Without rounding to 32: one bind of 32, one draw, then 0.
    SetInstancingCapsFlags(kInstancingAvailable | kInstancingRuntimeSizedBuffers);
    device.ClearCallLog();
    WarmupAllShaders();
    EXPECT_EQ(BoundInstanceCounts(), (std::vector<int>{32, 0}));
    EXPECT_EQ(Count("DrawBuffers"), 1);

    // A pass without an instancing variant draws once and binds nothing.
    pass->hasInstancingVariant = false;
    device.ClearCallLog();
    WarmupAllShaders();
    EXPECT_TRUE(BoundInstanceCounts().empty());
    EXPECT_EQ(Count("DrawBuffers"), 1);

    // Without instancing buffers the defaults cannot be filled: only the
    // reset to 0, nothing drawn.
    pass->hasInstancingVariant = true;
    // The program is still reachable after Drop because the pass keeps it alive, and the test
    // holds on to its own reference to the pass until the end.
    vertex->GetVariant(0)->parameters.constantBuffers.clear();
    device.ClearCallLog();
    WarmupAllShaders();
    // The reset to 0 happens even when filling the defaults fails, so the count never stays behind
    // for later draws.
    EXPECT_EQ(BoundInstanceCounts(), (std::vector<int>{0}));
    EXPECT_EQ(Count("DrawBuffers"), 0);
    pass->Release();
}

// Each collection entry names a shader, a keyword set and a pass type. The four entries cover a
// type found in two passes, a type the shader does not have, a type found once, and an entry
// without a shader.
TEST_F(WarmupTest, ACollectionWarmsThePassesOfItsPassTypesOnceAndSkipsUnknownTypes)
{
    // Light mode 1 in subshader 0 (twice) and in subshader 1 above the
    // maximum LOD; light mode 2 once.
    ParsedProgram* vertex = Program(1, Sets(4));
    ParsedProgram* fragment = Program(2, Sets(4));
    ParsedPass* base1 = Pass(vertex, fragment, 1);
    ParsedPass* base2 = Pass(vertex, fragment, 1);
    ParsedPass* other = Pass(vertex, fragment, 2);
    ParsedPass* highLod = Pass(vertex, fragment, 1);
    Shader* shader = Make({{base1, other, base2}, {highLod}}, {100, 600});
    for (ParsedPass* p : {base1, base2, other, highLod})
        p->Release();
    // The subshader of LOD 600 is above 300 and is passed over, so its pass of type 1 adds no
    // draw. The one of LOD 100 stays in use.
    SetGlobalMaximumShaderLOD(300);

    ShaderVariantCollection* collection = Collection();
    collection->AddVariant(shader->GetInstanceID(), {Keywords({41}), 1});
    collection->AddVariant(shader->GetInstanceID(), {Keywords({42}), 15});
    collection->AddVariant(shader->GetInstanceID(), {Keywords({43}), 2});
    // Instance ID 0 leads to no shader, so the entry is skipped and the others are still warmed.
    collection->AddVariant(0, {Keywords({40}), 1});
    EXPECT_FALSE(collection->IsWarmedUp());
    device.ClearCallLog();
    OutputCapture output;
    collection->WarmUp();
    EXPECT_TRUE(collection->IsWarmedUp());
    // base1 and base2 share their programs yet are drawn once each: a collection goes by pass,
    // whereas the warm-up of all shaders counts shared programs once.
    EXPECT_EQ(Count("DrawBuffers"), 2 + 1) << "two passes of type 1, one of type 2, none of type 15";
    EXPECT_EQ(output.console, "") << "a collection prints no summary";
    // Its variants' programs: keywords 41 and 43, not 42 nor 40.
    for (size_t i = 0; i < fragment->GetVariantCount(); ++i)
    {
        // The variants carry keywords 40 to 43, so those at index 1 and 3 are expected to have a
        // program.
        const bool listed = fragment->GetVariant(i)->keywords == Keywords({41}) || fragment->GetVariant(i)->keywords == Keywords({43});
        EXPECT_EQ(fragment->GetVariant(i)->GetGpuProgram() != nullptr, listed) << i;
    }

    device.ClearCallLog();
    collection->WarmUp();
    // The empty log means that not even a frame is begun once the collection is marked as warmed.
    EXPECT_TRUE(device.GetCallLog().empty()) << "a second warm-up does nothing";
    Drop(vertex);
    Drop(fragment);
}

// The list holds an ID without an object, a collection with one variant, an empty collection and
// the first one again. The missing entry must not stop the ones after it.
TEST_F(WarmupTest, TheGraphicsSettingsWarmTheirPreloadedCollectionsThatExist)
{
    ParsedProgram* vertex = Program(1, Sets(1));
    ParsedProgram* fragment = Program(2, Sets(1));
    ParsedPass* pass = Pass(vertex, fragment, 0);
    Shader* shader = Make({{pass}});
    pass->Release();
    Drop(vertex);
    Drop(fragment);
    ShaderVariantCollection* first = Collection();
    first->AddVariant(shader->GetInstanceID(), {Keywords({40}), 0});
    ShaderVariantCollection* empty = Collection();

    GraphicsSettings settings(kMemBaseObject);
    GraphicsVariantCollectionRef missing, a, b;
    missing.m_InstanceID = 123456789;
    a.m_InstanceID = first->GetInstanceID();
    b.m_InstanceID = empty->GetInstanceID();
    settings.m_PreloadedShaders = {missing, a, b, a};
    device.ClearCallLog();
    WarmupPreloadedShaders(settings);
    EXPECT_TRUE(first->IsWarmedUp());
    EXPECT_TRUE(empty->IsWarmedUp()) << "marked even with nothing to draw";
    EXPECT_EQ(Count("DrawBuffers"), 1) << "the second listing of the collection does nothing";
    // Of the four entries only the first listing of the filled collection reaches the device.
    EXPECT_EQ(Count("BeginFrame"), 1) << "an empty collection begins no frame";
}
// Drives the start-up events by hand to pin down their order: graphics start-up must leave the
// collection alone, and the event before the first scene does the work.
TEST_F(WarmupTest, AfterGraphicsStartTheSettingsDefinesAreChosenAndCollectionsWarmJustBeforeTheFirstScene)
{
    ParsedProgram* vertex = Program(1, Sets(1));
    ParsedProgram* fragment = Program(2, Sets(1));
    ParsedPass* pass = Pass(vertex, fragment, 0);
    Shader* shader = Make({{pass}});
    pass->Release();
    Drop(vertex);
    Drop(fragment);
    ShaderVariantCollection* collection = Collection();
    collection->AddVariant(shader->GetInstanceID(), {Keywords({40}), 0});
    GraphicsSettings settings(kMemBaseObject);
    GraphicsVariantCollectionRef ref;
    ref.m_InstanceID = collection->GetInstanceID();
    settings.m_PreloadedShaders = {ref};
    // Entries of other platforms first: the running renderer's is chosen.
    const int platform = static_cast<int>(GetShaderCompilerPlatformForRenderer(device.GetRenderer()));
    // Putting the foreign platform first makes a choice by position fail; the entry has to be
    // found by its shaderPlatform.
    PlatformShaderDefines other, running;
    other.shaderPlatform = platform + 1;
    other.defines[0] = 5;
    running.shaderPlatform = platform;
    running.defines[0] = 9;
    // Filling two separate slots shows that the whole array is taken over and not just its first
    // element.
    running.defines[2] = 3;
    settings.m_ShaderDefinesPerShaderCompiler = {other, running};
    // The callbacks take no arguments and find the settings through this manager slot. It has to
    // be filled before the first event.
    SetManagerPtrInContext(kGraphicsSettings, &settings);

    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    events.graphicsInitialized.Invoke();
    EXPECT_FALSE(collection->IsWarmedUp()) << "graphics start-up only schedules the warm-up";
    // A second start-up schedules it no second time.
    events.graphicsInitialized.Invoke();
    device.ClearCallLog();
    // Still 0 after two graphics start-ups, so the platform's defines have not been chosen yet at
    // this point.
    EXPECT_EQ(settings.GetCurrentPlatformDefines().defines[0], 0u);
    events.beforeFirstScene.Invoke();
    EXPECT_EQ(settings.GetCurrentPlatformDefines().shaderPlatform, platform);
    EXPECT_EQ(settings.GetCurrentPlatformDefines().defines[0], 9u);
    EXPECT_EQ(settings.GetCurrentPlatformDefines().defines[2], 3u);
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(Count("DrawBuffers"), 1);
    EXPECT_EQ(Count("BeginFrame"), 1);
    // The settings object is local, so the slot is emptied before it goes out of scope.
    SetManagerPtrInContext(kGraphicsSettings, nullptr);
}
}  // namespace warmuptest
