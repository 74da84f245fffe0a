// Material property writes through the renderer's animation binding
// against the property block's own component store with the same values,
// and decompressing a 10,000-key rotation curve against copying the
// unpacked keys.  Ratios printed at the end.
#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/RendererAnimationBinding.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Writes per iteration, not in total: each timed iteration pushes the whole value array through
// the setter.
constexpr int kBindingBenchWrites = 100000;
constexpr int kBindingBenchKeys = 10000;

// Brings up the engine once, on first use, and returns the same renderer from then on. Both
// property benchmarks therefore write to the same custom property sheet. The static pointer guards
// against registering the classes twice, because the library may call a benchmark function several
// times. The object and device stay alive until the process ends.
MeshRenderer& BindingBenchRenderer()
{
    static MeshRenderer* s_Renderer = nullptr;
    if (s_Renderer != nullptr)
        return *s_Renderer;
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterTransformClasses();
    RegisterPhysicsClasses();
    RegisterShaderRuntime();
    RegisterRendererClasses();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    SetGfxDevice(new GfxDeviceNull());
    GameObject* go = CreateGameObjectWithComponents("Animated", {"Transform", "MeshRenderer"});
    s_Renderer = go->QueryComponent<MeshRenderer>();
    return *s_Renderer;
}

// A slow sine between 0 and 1, starting at 0.5 and near 1 at index 1571. Neighbouring values
// differ only slightly, and both setters receive the same sequence.
std::vector<float> BindingBenchValues()
{
    std::vector<float> v(kBindingBenchWrites);
    for (int i = 0; i < kBindingBenchWrites; ++i)
        v[size_t(i)] = 0.5f + 0.5f * std::sin(0.001f * float(i));
    return v;
}

void BM_BindingSetFloatValue(benchmark::State& state)
{
    MeshRenderer& renderer = BindingBenchRenderer();
    RendererMaterialAnimationBinding binding;
    GenericBinding generic;
    // The property path is resolved once, outside the timing: GenerateBinding turns the text into
    // a generic binding, and BindValue turns that into the bound curve used by each write.
    binding.GenerateBinding("material._Color.b", false, generic);
    BoundCurve bound;
    // The target is set before BindValue, which receives this curve along with the renderer.
    bound.targetObject = &renderer;
    binding.BindValue(renderer, generic, bound);
    const std::vector<float> values = BindingBenchValues();
    for (auto _ : state)
        for (float v : values)
            binding.SetFloatValue(bound, v);
    // Reading the hash after the loop uses the final state of the sheet, so the writes have a
    // visible result.
    benchmark::DoNotOptimize(renderer.GetCustomProperties()->GetHash());
}

void BM_SheetSetVectorComponent(benchmark::State& state)
{
    MeshRenderer& renderer = BindingBenchRenderer();
    ShaderPropertySheet* sheet = renderer.GetOrCreateCustomProperties();
    const FastPropertyName name("_Color");
    const std::vector<float> values = BindingBenchValues();
    // Component 2 is the blue channel, the same one the binding reaches through
    // "material._Color.b". The name is hashed or looked up before the loop, so only the store
    // itself is timed.
    for (auto _ : state)
        for (float v : values)
            sheet->SetVectorComponent(name, 2, ShaderVector4f{0, 0, 0, 0}, kShaderPropFlagGammaColor, v);
    benchmark::DoNotOptimize(sheet->GetHash());
}

// Builds a smooth rotation about the y axis. Key i sits at i * 0.02 with half-angle 0.001 * i, so
// key 1000 is at time 20 with a rotation of 2 radians. Sine and cosine of one angle keep each
// quaternion at unit length.
QuaternionCurve BindingBenchCurve()
{
    std::vector<KeyframeTpl<Quaternionf>> keys;
    for (int i = 0; i < kBindingBenchKeys; ++i)
    {
        const float a = 0.001f * float(i);
        KeyframeTpl<Quaternionf> k(float(i) * 0.02f, Quaternionf(0.0f, std::sin(a), 0.0f, std::cos(a)));
        k.inSlope = k.outSlope = Quaternionf(0.0f, std::cos(a), 0.0f, -std::sin(a));
        keys.push_back(k);
    }
    QuaternionCurve c;
    c.curve.Assign(keys.data(), keys.size());
    return c;
}

void BM_DecompressQuaternionCurve(benchmark::State& state)
{
    CompressedAnimationCurve packed;
    // Packing happens once before the loop; only unpacking is measured, into one curve object
    // reused by all iterations.
    CompressQuaternionCurve(BindingBenchCurve(), packed);
    QuaternionCurve out;
    for (auto _ : state)
    {
        DecompressQuaternionCurve(packed, out);
        benchmark::DoNotOptimize(out.curve.GetKey(0).time);
    }
}

void BM_CopyUnpackedKeys(benchmark::State& state)
{
    const QuaternionCurve source = BindingBenchCurve();
    // The static_cast matters: written as size_t(kBindingBenchKeys), this line would parse as a
    // function declaration instead of a vector.
    std::vector<KeyframeTpl<Quaternionf>> out(static_cast<size_t>(kBindingBenchKeys));
    for (auto _ : state)
    {
        // Copies all keys from the address of the first, which relies on the curve storing them
        // contiguously and on the key type being plain data.
        std::memcpy(out.data(), &source.curve.GetKey(0), sizeof(KeyframeTpl<Quaternionf>) * size_t(kBindingBenchKeys));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_BindingSetFloatValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SheetSetVectorComponent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecompressQuaternionCurve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyUnpackedKeys)->Unit(benchmark::kMicrosecond);

// Keeps CPU time per iteration, not a rate, since these benchmarks set no item count. The times
// are in each benchmark's own unit, so both sides of a ratio must be registered with the same one.
class BindingBenchReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BindingBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double binding = reporter.times["BM_BindingSetFloatValue"];
    const double direct = reporter.times["BM_SheetSetVectorComponent"];
    const double decompress = reporter.times["BM_DecompressQuaternionCurve"];
    const double copy = reporter.times["BM_CopyUnpackedKeys"];
    // Time over time: above 1 means the binding costs more than the direct store. Runs excluded by
    // a filter read as 0 and print nothing.
    if (binding > 0 && direct > 0)
        std::printf("binding SetFloatValue / SetVectorComponent: %.3f\n", binding / direct);
    // The copy is on top here, so the result is the fraction of memcpy speed that decompression
    // reaches: 50 against 500 microseconds prints 0.100.
    if (decompress > 0 && copy > 0)
        std::printf("memcpy of the keys / DecompressQuaternionCurve: %.3f\n", copy / decompress);
    return 0;
}
