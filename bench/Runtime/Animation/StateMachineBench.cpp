// 1,000 controllers of two layers, each layer a state machine of eight
// states that play one-dimensional blend trees and leave through
// three-condition transitions, stepped once per frame; against a plain loop
// that reads the same condition records and parameter values.  Cost ratio
// and layer steps per second printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/kinema/statemachine.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "tools/databuilder/ControllerAssets.h"

namespace
{
// Steps a crowd of controllers that share one compiled constant, while each has its own memory,
// workspace and parameter values. The rig is built once on first use, and both benchmarks call its
// Frame at the start of every iteration to move the Ready flag on. The engine benchmark then
// evaluates each layer, which may change the current state; the plain loop only reads that state
// and tests its transitions. The two therefore share state, and the plain loop starts from
// wherever earlier steps left the machines. The reporter saves the rates from which main prints
// the cost.
constexpr int kControllers = 1000;
constexpr int kStates = 8;
constexpr float kFrame = 1.0f / 60.0f;

// The bindings carry the clips as an untyped pointer; here it is the rig's array of lengths, so
// the index must stay below m_ClipCount.
float StateMachineBenchClipLength(const kinema::AnimationSetBindings& b, uint32_t i) { return static_cast<const float*>(b.m_Clips)[i]; }

databuilder::ControllerDescription BenchController()
{
    using namespace databuilder;
    ControllerDescription d;
    // The order matters twice. The rig writes values by slot within each type, with Speed and Lean
    // as floats 0 and 1, and the plain loop pairs the first three parameters with the three
    // conditions by position.
    d.parameters = {{"Speed", kControllerFloat, 0.5f, 0, false}, {"Gear", kControllerInt, 0.0f, 2, false},
                    {"Ready", kControllerBool, 0.0f, 0, false}, {"Lean", kControllerFloat, 0.0f, 0, false}};
    for (int machine = 0; machine < 2; ++machine)
    {
        ControllerStateMachine sm;
        sm.name = machine == 0 ? "Base" : "Upper";
        for (int s = 0; s < kStates; ++s)
        {
            ControllerState state;
            state.name = "S" + std::to_string(s);
            state.blendParameter = machine == 0 ? "Speed" : "Lean";
            state.blendChildren = {{"slow" + std::to_string(s), 0.0f, 1.0f}, {"mid" + std::to_string(s), 0.5f, 1.0f},
                                   {"fast" + std::to_string(s), 1.0f, 1.5f}};
            state.loop = true;
            // Each state leads to the next two, wrapping at the end: S7 goes to S0 and S1.
            for (int k = 1; k <= 2; ++k)
            {
                ControllerTransition t;
                t.destination = "S" + std::to_string((s + k) % kStates);
                // As the plain loop reads the modes, 3 is greater than, 6 is equal and 1 is a set
                // flag. The first transition needs Speed above 0.2 and Gear 1, the second Speed
                // above 0.4 and Gear 2, and both need Ready.
                t.conditions = {{3, "Speed", 0.2f * float(k)}, {6, "Gear", float(k)}, {1, "Ready", 0.0f}};
                t.duration = 0.2f;
                // Only the second transition has an exit time. The plain loop does not look at it,
                // as it tests conditions alone.
                t.hasExitTime = k == 2;
                t.exitTime = 0.8f;
                t.interruptionSource = 1;
                state.transitions.push_back(t);
            }
            sm.states.push_back(state);
        }
        sm.defaultState = "S0";
        d.stateMachines.push_back(sm);
        ControllerLayer layer;
        layer.name = sm.name;
        // Machine and layer get the same index, which is why both benchmarks can use the layer
        // number to pick the state machine constant.
        layer.stateMachine = uint32_t(machine);
        layer.weight = 1.0f;
        d.layers.push_back(layer);
    }
    return d;
}

// Fixes the constructor arguments so that the deque can build one in place with an empty
// emplace_back.
struct StateMachineBenchAllocator final : kinema::memory::ChainedAllocator
{
    StateMachineBenchAllocator() : ChainedAllocator(8192, kMemAnimation) {}
};

struct StateMachineBenchRig
{
    // Declared first and so destroyed last: the compiled constant made from it is used until the
    // rig's destructor has run.
    kinema::memory::ChainedAllocator constantAlloc{1 << 16, kMemAnimation};
    databuilder::CompiledController compiled;
    std::vector<float> lengths;
    kinema::AnimationSetBindings clips{};
    // Each animator's records in one allocator of its own, as they are made
    // together when its graph is built.
    std::deque<StateMachineBenchAllocator> animatorAllocs;
    std::vector<kinema::ControllerMemory*> memories;
    std::vector<kinema::ControllerWorkspace*> workspaces;
    std::vector<kinema::GotoStateInfo> gotos;
    uint32_t frame = 0;

    StateMachineBenchRig()
    {
        compiled = databuilder::CompileController(BenchController(), constantAlloc);
        // Lengths cycle from 0.8 to 1.4 in steps of 0.1, so the clips do not all run in step.
        for (size_t i = 0; i < compiled.clips.size(); ++i)
            lengths.push_back(0.8f + 0.1f * float(i % 7));
        clips.m_ClipCount = uint32_t(lengths.size());
        // Taken only after the vector is full, since a later push_back could move the storage and
        // leave this pointer dangling.
        clips.m_Clips = lengths.data();
        // Two entries per controller, at c * 2 + layer: controller 3, layer 1 uses entry 7.
        gotos.resize(size_t(kControllers) * 2);
        for (int c = 0; c < kControllers; ++c)
        {
            // A deque does not move its elements when it grows at the end, so allocators handed
            // out earlier stay where they are.
            kinema::memory::ChainedAllocator& alloc = animatorAllocs.emplace_back();
            kinema::ControllerMemory* m = kinema::CreateControllerMemory(*compiled.constant, alloc);
            kinema::ControllerWorkspace* w = kinema::CreateControllerWorkspace(*compiled.constant, kinema::GetStateMachineRecords(), alloc);
            kinema::AttachStateMachineWorkspaces(*compiled.constant, *w);
            // The spread decides who can move. Controller 17 gets Speed 0.7, Lean 1.0 and Gear 2,
            // which suits the second transition; one with Gear 0 meets neither.
            m->m_Values->m_FloatValues[0] = float(c % 10) / 10.0f;
            m->m_Values->m_FloatValues[1] = float(c % 3) / 2.0f;
            m->m_Values->m_IntValues[0] = c % 3;
            memories.push_back(m);
            workspaces.push_back(w);
        }
    }
    ~StateMachineBenchRig()
    {
        for (size_t c = 0; c < memories.size(); ++c)
        {
            // Records go back to the allocator they came from, in reverse order of creation, while
            // the allocators are still alive; the members are destroyed only after this body.
            kinema::DestroyControllerWorkspace(workspaces[c], kinema::GetStateMachineRecords(), animatorAllocs[c]);
            kinema::DestroyControllerMemory(memories[c], animatorAllocs[c]);
        }
    }
    // Each frame a tenth of the controllers is ready to leave its state.
    void Frame()
    {
        // In frame 3 the flag is set for controllers 7, 17, 27 and so on. Controller 7 has Gear 1
        // and meets the first transition's conditions, 17 has Gear 2 and meets the second's, and
        // 27 has Gear 0 and meets none.
        ++frame;
        for (int c = 0; c < kControllers; ++c)
            memories[size_t(c)]->m_Values->m_BoolValues[0] = (uint32_t(c) + frame) % 10 == 0 ? 1 : 0;
    }
};

StateMachineBenchRig& BenchRig()
{
    static StateMachineBenchRig rig;
    return rig;
}

void BM_StateMachineStep(benchmark::State& state)
{
    StateMachineBenchRig& rig = BenchRig();
    const kinema::ControllerConstant& constant = *rig.compiled.constant;
    int64_t steps = 0;
    for (auto _ : state)
    {
        // Timed here and in the plain loop alike, so its cost is part of both rates.
        rig.Frame();
        for (int c = 0; c < kControllers; ++c)
        {
            kinema::ControllerMemory& m = *rig.memories[size_t(c)];
            kinema::ControllerWorkspace& w = *rig.workspaces[size_t(c)];
            for (uint32_t layer = 0; layer < 2; ++layer)
            {
                kinema::StateMachineInput in;
                in.m_DeltaTime = kFrame;
                in.m_Clips = &rig.clips;
                in.m_ClipLength = &StateMachineBenchClipLength;
                in.m_Values = m.m_Values.Get();
                in.m_Goto = &rig.gotos[size_t(c) * 2 + layer];
                in.m_LayerIndex = layer;
                kinema::EvaluateStateMachine(*constant.m_StateMachineArray[layer], in, *w.m_StateMachineOutput[layer], *m.m_StateMachineMemory[layer],
                                             *w.m_StateMachineWorkspace[layer]);
                benchmark::DoNotOptimize(w.m_StateMachineOutput[layer]->m_Mixers[0].m_NextWeight);
            }
            // Counts layers, not controllers: one iteration adds 2,000.
            steps += 2;
        }
    }
    state.SetItemsProcessed(steps);
}

// The same condition records of the current state's transitions tested
// against the same parameter values, with each parameter's slot known.
void BM_PlainConditionLoop(benchmark::State& state)
{
    StateMachineBenchRig& rig = BenchRig();
    const kinema::ControllerConstant& constant = *rig.compiled.constant;
    const kinema::ValueArrayConstant& parameters = *constant.m_Values;
    int64_t steps = 0;
    for (auto _ : state)
    {
        rig.Frame();
        for (int c = 0; c < kControllers; ++c)
        {
            kinema::ControllerMemory& m = *rig.memories[size_t(c)];
            const kinema::ValueArray& values = *m.m_Values;
            for (uint32_t layer = 0; layer < 2; ++layer)
            {
                const kinema::StateMachineConstant& sm = *constant.m_StateMachineArray[layer];
                const kinema::StateConstant& s = *sm.m_StateConstantArray[m.m_StateMachineMemory[layer]->m_CurrentStateIndex];
                // Stays at -1 when nothing passes. The first transition that passes ends the
                // search, so their order is their priority.
                int fired = -1;
                for (uint32_t t = 0; t < s.m_TransitionConstantCount && fired < 0; ++t)
                {
                    const kinema::TransitionConstant& tr = *s.m_TransitionConstantArray[t];
                    bool all = true;
                    for (uint32_t k = 0; k < tr.m_ConditionConstantCount && all; ++k)
                    {
                        const kinema::ConditionConstant& cond = *tr.m_ConditionConstantArray[k];
                        // Condition k is taken to test parameter k. This holds only while
                        // BenchController lists Speed, Gear and Ready in the same order in both
                        // places.
                        const kinema::ValueConstant& p = parameters.m_ValueArray[k];
                        // The default case serves the flag test; a condition with any other mode
                        // would also be read as a flag.
                        switch (cond.m_ConditionMode)
                        {
                            case 3: all = values.m_FloatValues[p.m_Index] > cond.m_EventThreshold; break;
                            case 6: all = float(values.m_IntValues[p.m_Index]) == cond.m_EventThreshold; break;
                            default: all = values.m_BoolValues[p.m_Index] != 0; break;
                        }
                    }
                    if (all)
                        fired = int(t);
                }
                benchmark::DoNotOptimize(fired);
            }
            steps += 2;
        }
    }
    state.SetItemsProcessed(steps);
}

class StateMachineRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

BENCHMARK(BM_StateMachineStep);
BENCHMARK(BM_PlainConditionLoop);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    StateMachineRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double step = reporter.rates["BM_StateMachineStep"], plain = reporter.rates["BM_PlainConditionLoop"];
    if (step > 0 && plain > 0)
    {
        // Time per step is the inverse of the rate, so the plain rate goes on top: 50 million
        // against 5 million steps per second prints a cost of 10.
        std::printf("State machine step / plain condition loop cost %.2f\n", plain / step);
        std::printf("Layer steps per second %.0f\n", step);
    }
    benchmark::Shutdown();
    return 0;
}
