// Applying a pass on the null device: with the variant cached and the
// device states found by state key, against the same pass building its
// device states on every apply.  Ends with the ratio line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/SerializedShader.h"

namespace
{
// Times applying one shader pass in two ways, with its device states looked up or built anew on
// each apply. The pass is described in memory with literal state values, then parsed by a scene
// object that first installs a null device and a program factory which compiles nothing. Both
// benchmarks make their own scene and the same ApplyPass call; a single flag on the pass separates
// them. The reporter collects their times by function name, and main prints how much faster the
// cached way is.
SerializedShaderFloatValue BenchLiteral(float v)
{
    SerializedShaderFloatValue value;
    value.val = v;
    return value;
}

// An alpha-blended pass with a stencil operation and two stage programs.
SerializedPass BenchPass()
{
    SerializedPass pass;
    pass.m_State.m_Name = "Bench";
    // Bits 1 and 2 match the two stages filled by the loop below; a stage added there needs its
    // bit here.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    for (int stage = 1; stage <= 2; ++stage)
    {
        SerializedSubProgram sub;
        sub.m_GpuProgramType = stage == 1 ? kGpuProgramTypeMetalVertex : kGpuProgramTypeMetalFragment;
        sub.m_Code.assign({'p'});
        // Both stages ask for one four-component vector, so an apply has parameter values to
        // handle besides the states.
        sub.AddVectorParam("_Color", 0, 0, 0, 4);
        pass.m_Programs[stage].m_SubPrograms.push_back(sub);
    }
    SerializedShaderState& s = pass.m_State;
    s.zWrite = BenchLiteral(0);
    s.zTest = BenchLiteral(4);
    s.culling = BenchLiteral(2);
    s.zClip = BenchLiteral(1);
    s.stencilReadMask = s.stencilWriteMask = BenchLiteral(255);
    s.rtBlend[0].srcBlend = BenchLiteral(5);
    s.rtBlend[0].destBlend = BenchLiteral(10);
    s.rtBlend[0].srcBlendAlpha = BenchLiteral(1);
    s.rtBlend[0].destBlendAlpha = BenchLiteral(0);
    s.rtBlend[0].colMask = BenchLiteral(15);
    s.stencilOp.comp = BenchLiteral(3);
    s.stencilOp.pass = BenchLiteral(2);
    s.stencilOpFront.comp = s.stencilOpBack.comp = BenchLiteral(8);
    return pass;
}

// A null device answering as the Metal renderer, whose programs the bench
// back end makes without compiling anything.
class BenchDevice : public GfxDeviceNull
{
public:
    BenchDevice() { SetRendererKind(16, 1, 0); }
};

// Only the stage is taken from the type; the code bytes are ignored. A type other than the Metal
// vertex one becomes a fragment program.
GpuProgram* BenchBackEnd(int type, const void*, size_t, GpuProgramCreationParams&)
{
    GpuProgram* program = new GpuProgram();
    program->stage = type == kGpuProgramTypeMetalVertex ? kGpuProgramStageVertex : kGpuProgramStageFragment;
    return program;
}

struct BenchScene
{
    BenchScene()
    {
        // The factory and the device must be in place before the pass is built and applied, since
        // its programs are of the Metal types.
        SetGpuProgramFactoryMetal(&BenchBackEnd);
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        SerializedPass stored = BenchPass();
        pass = BuildParsedPass(stored, nullptr);
        // No material takes part, so the context is given the global property sheet as its source
        // of values.
        context.globalProperties = &GetGlobalShaderProperties();
    }
    // The pass is released while the device and factory are still set. The global pointers are
    // then cleared before the device, a member, is destroyed.
    ~BenchScene()
    {
        pass->Release();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        SetGpuProgramFactoryMetal(nullptr);
    }
    BenchDevice device;
    ParsedPass* pass = nullptr;
    PassApplyContext context;
};

void BM_ApplyCached(benchmark::State& state)
{
    BenchScene scene;
    // This apply before the timing fills the caches, so the timed ones find the variant and the
    // states ready. It also shows whether the pass works at all, a result of -1 meaning that
    // nothing was applied.
    if (scene.pass->ApplyPass(0, nullptr, scene.context, nullptr, 0, nullptr, nullptr, nullptr) == -1)
        state.SkipWithError("the pass applies nothing");
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.pass->ApplyPass(0, nullptr, scene.context, nullptr, 0, nullptr, nullptr, nullptr));
    state.SetItemsProcessed(state.iterations());
}

void BM_ApplyRebuildingStates(benchmark::State& state)
{
    BenchScene scene;
    // The path a pass takes when its states depend on global values.
    scene.pass->state.dynamic = true;
    // There is no apply beforehand, so the first timed one also selects the variant; over many
    // iterations that cost hardly shows.
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.pass->ApplyPass(0, nullptr, scene.context, nullptr, 0, nullptr, nullptr, nullptr));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ApplyCached);
BENCHMARK(BM_ApplyRebuildingStates);

class PassRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            m_Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Divides the peer's time by the engine's, so larger is better: 100 ns cached against 250 ns
    // rebuilding prints 2.50x. The engine's time is the divisor and must therefore be above zero.
    void PrintSpeedUp(const char* label, const char* engine, const char* peer)
    {
        if (m_Times.count(engine) == 0 || m_Times.count(peer) == 0 || m_Times[engine] <= 0)
            return;
        std::printf("ratio %-28s %6.2fx faster than the peer\n", label, m_Times[peer] / m_Times[engine]);
    }

private:
    std::map<std::string, double> m_Times;
};
}  // namespace

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PassRatioReporter reporter;
    // Has to run with this reporter before the line below, which reads the times it stored.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The two strings are looked up as map keys and must equal the registered function names, or
    // no ratio is printed.
    reporter.PrintSpeedUp("apply pass cached", "BM_ApplyCached", "BM_ApplyRebuildingStates");
    benchmark::Shutdown();
    ExecuteStaticCleanups();
    return 0;
}
