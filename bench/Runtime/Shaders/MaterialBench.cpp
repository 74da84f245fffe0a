// Materials and the render-node instance writer, each beside a peer doing
// the same work plainly: SetFloat and GetFloat on a built 16-property
// material against absl::flat_hash_map<int, float> store and find, and the
// writer filling 500 instances of world and inverse-world matrices against a
// loop making the same copies and inverses.  Ends with one ratio line each.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramCreation.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/InstancedDrawing.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// Times material float access and the instance writer against plain code doing equal work. One
// scene type builds a shader and material in memory on a null device, for the material benchmarks;
// another builds nodes, records and an instancing layout, for the writer and its peer. Each
// benchmark function makes its own scene as a local before the timed loop and drops it on return,
// so nothing carries over between runs. The reporter keeps times by function name, and main
// divides each engine time by that of its peer.
constexpr int kMaterialProperties = 16;
constexpr uint32_t kWriterInstances = 500;

// A null device, so nothing is drawn; the renderer kind set here goes with the Metal program types
// and factory that the scene uses.
class MaterialBenchDevice : public GfxDeviceNull
{
public:
    MaterialBenchDevice() { SetRendererKind(16, 1, 0); }
};

// Makes an empty program and sets its stage without looking at the code bytes. Any type other than
// the Metal vertex one counts as fragment, which is enough for the two types the scene creates.
GpuProgram* MaterialBenchBackEnd(int type, const void*, size_t, GpuProgramCreationParams&)
{
    GpuProgram* program = new GpuProgram();
    program->stage = type == kGpuProgramTypeMetalVertex ? kGpuProgramStageVertex : kGpuProgramStageFragment;
    return program;
}

// The strings must stay the same as the property names in MaterialBenchScene, or the material
// benchmarks would address properties the shader does not have.
std::vector<FastPropertyName> MaterialBenchNames()
{
    std::vector<FastPropertyName> names;
    for (int i = 0; i < kMaterialProperties; ++i)
        names.emplace_back(("_MaterialBench" + std::to_string(i)).c_str());
    return names;
}

// A shader of 16 float properties and one pass, built as loading does.
struct MaterialBenchScene
{
    MaterialBenchScene()
    {
        // The factory and both device pointers are set before the shader is loaded, so that
        // programs created from here on use the bench's own back end and device.
        SetGpuProgramFactoryMetal(&MaterialBenchBackEnd);
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        SerializedShader& form = *shader->GetParsedForm();
        form.m_Name = "Bench/Material";
        for (int i = 0; i < kMaterialProperties; ++i)
        {
            SerializedProperty p;
            p.m_Name = ("_MaterialBench" + std::to_string(i)).c_str();
            p.m_Type = 2;
            // Property i defaults to the value i, so property 3 starts at 3.0.
            p.m_DefValue[0] = static_cast<float>(i);
            form.m_PropInfo.m_Props.push_back(p);
        }
        SerializedPass pass;
        // Bits 1 and 2 stand for the two stages that the loop below fills, giving a mask of 6.
        // Mask and loop have to change together.
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        for (int stage = 1; stage <= 2; ++stage)
        {
            SerializedSubProgram sub;
            sub.m_GpuProgramType = stage == 1 ? kGpuProgramTypeMetalVertex : kGpuProgramTypeMetalFragment;
            // One byte of code is enough, since the back end ignores the content.
            sub.m_Code.assign({'p'});
            pass.m_Programs[stage].m_SubPrograms.push_back(sub);
        }
        SerializedSubShader sub;
        // push_back copies, so the pass must be complete before this line and the subshader before
        // the next.
        sub.m_Passes.push_back(pass);
        form.m_SubShaders.push_back(sub);
        // The parsed form has to be filled in by now. The threaded step comes first and the other
        // one after it, as in a real load.
        shader->AwakeFromLoadThreaded();
        shader->AwakeFromLoad(0);
        material = Material::CreateMaterial(shader, 0);
    }
    // Undoes the constructor in reverse: the material goes before the shader it was made from, and
    // both go while the device is still set. The global pointers are cleared last, because the
    // device is a member and ends with this object.
    ~MaterialBenchScene()
    {
        DestroySingleObject(material);
        DestroySingleObject(shader);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        SetGpuProgramFactoryMetal(nullptr);
    }
    MaterialBenchDevice device;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

void BM_MaterialSetFloat(benchmark::State& state)
{
    MaterialBenchScene scene;
    const std::vector<FastPropertyName> names = MaterialBenchNames();
    float value = 0.0f;
    size_t i = 0;
    for (auto _ : state)
    {
        scene.material->SetFloat(names[i], value);
        // The mask wraps the index without a division and works because 16 is a power of two:
        // after 15 comes 16 & 15 = 0.
        i = (i + 1) & (kMaterialProperties - 1);
        value += 1.0f;
    }
    // Reading a value back uses the result of the stores.
    benchmark::DoNotOptimize(scene.material->GetFloat(names[3]));
}

void BM_PeerMapStore(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = MaterialBenchNames();
    absl::flat_hash_map<int, float> peer;
    // All keys are inserted beforehand, so the timed stores overwrite entries and never grow the
    // map.
    for (int i = 0; i < kMaterialProperties; ++i)
        peer[names[static_cast<size_t>(i)].index] = static_cast<float>(i);
    float value = 0.0f;
    size_t i = 0;
    for (auto _ : state)
    {
        peer[names[i].index] = value;
        // Keeps the compiler from merging or dropping stores that nothing reads.
        benchmark::ClobberMemory();
        i = (i + 1) & (kMaterialProperties - 1);
        value += 1.0f;
    }
    benchmark::DoNotOptimize(peer.size());
}

void BM_MaterialGetFloat(benchmark::State& state)
{
    MaterialBenchScene scene;
    const std::vector<FastPropertyName> names = MaterialBenchNames();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene.material->GetFloat(names[i]));
        i = (i + 1) & (kMaterialProperties - 1);
    }
}

void BM_PeerMapFind(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = MaterialBenchNames();
    absl::flat_hash_map<int, float> peer;
    for (int i = 0; i < kMaterialProperties; ++i)
        peer[names[static_cast<size_t>(i)].index] = static_cast<float>(i);
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = peer.find(names[i].index);
        // The test against end belongs to the measured work, as a plain lookup has to allow for a
        // missing key.
        benchmark::DoNotOptimize(it != peer.end() ? it->second : 0.0f);
        i = (i + 1) & (kMaterialProperties - 1);
    }
}

// World matrices of 500 nodes, one record per instance.
struct WriterScene
{
    // The buffer has 128 bytes per instance, two 4x4 float matrices of 64 bytes each, 64,000 bytes
    // in all.
    WriterScene() : nodes(kWriterInstances), records(kWriterInstances), buffer(128 * kWriterInstances)
    {
        for (uint32_t i = 0; i < kWriterInstances; ++i)
        {
            nodes[i].worldMatrix.SetIdentity();
            // An offset along x and a scale of 2 along y make the inverse differ from the matrix.
            // Node 3 has x offset 3, and its inverse has x offset -3 and y scale 0.5.
            nodes[i].worldMatrix.Get(0, 3) = static_cast<float>(i);
            nodes[i].worldMatrix.Get(1, 1) = 2.0f;
            // Record i refers to node i, so instances are written in node order.
            records[i] = InstanceRecord{i, 0, {0, 0}};
        }
        StructParam s;
        s.nameId = FastPropertyName("Props").index;
        // The element size covers both members, at offsets 0 and 64. The constant buffer's 256
        // bytes are two such elements; the scene's own buffer is sized separately, for all 500
        // instances.
        s.structSize = 128;
        s.arraySize = 2;
        s.members.push_back(StructMember{FastPropertyName("zeruz_ObjectToWorldArray").index, 0, 0, 4, 4});
        s.members.push_back(StructMember{FastPropertyName("zeruz_WorldToObjectArray").index, 64, 0, 4, 4});
        ConstantBufferParam cb;
        cb.nameId = FastPropertyName("ZeruzInstancing_Props").index;
        cb.kind = kConstantBufferInstancing;
        cb.size = 256;
        cb.structs.push_back(s);
        GpuProgramParameterTable table;
        table.constantBuffers.push_back(cb);
        // Only entry 1 has a table, the same index that MaterialBenchScene uses for its vertex
        // stage.
        const GpuProgramParameterTable* tables[6] = {nullptr, &table, nullptr, nullptr, nullptr, nullptr};
        layout.Build(tables);
        // The context keeps raw pointers into this object's vectors. They must not be resized
        // afterwards, and a copy of the scene would still point into the original.
        context.instances = records.data();
        context.instanceRecordCount = kWriterInstances;
        // The slots are derived from the layout's mask, so Build has to run first.
        context.slots = GetInstanceRecordSlots(layout.builtinMask);
        context.nodes = nodes.data();
    }
    std::vector<RenderNode> nodes;
    std::vector<InstanceRecord> records;
    std::vector<uint8_t> buffer;
    InstancingLayout layout;
    NodeInstancingContext context;
};

void BM_NodeWriterMatrices(benchmark::State& state)
{
    WriterScene scene;
    // The writer takes an array of destination pointers; the layout comes from one constant
    // buffer, so there is one.
    void* memory[1] = {scene.buffer.data()};
    for (auto _ : state)
    {
        // Writes instances 0 to 499 in a single call, over the same memory in each iteration.
        WriteNodeInstances(scene.layout.entries.data(), static_cast<uint32_t>(scene.layout.entries.size()), scene.layout.groupMask,
            memory, 0, kWriterInstances, nullptr, scene.context);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWriterInstances);
}

void BM_PeerMatrixLoop(benchmark::State& state)
{
    WriterScene scene;
    for (auto _ : state)
    {
        uint8_t* out = scene.buffer.data();
        for (uint32_t i = 0; i < kWriterInstances; ++i)
        {
            // Goes through the record's node index as well, so the peer pays for the same
            // indirection.
            const Matrix4x4f& world = scene.nodes[scene.records[i].nodeIndex].worldMatrix;
            Matrix4x4f inverse;
            Matrix4x4f::Invert3DAffine(world, inverse);
            // Uses the offsets declared in WriterScene, the world matrix first and its inverse 64
            // bytes on: instance 2 goes to bytes 256 and 320.
            std::memcpy(out + 128 * i, world.m_Data, 64);
            std::memcpy(out + 128 * i + 64, inverse.m_Data, 64);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWriterInstances);
}

BENCHMARK(BM_MaterialSetFloat);
BENCHMARK(BM_PeerMapStore);
BENCHMARK(BM_MaterialGetFloat);
BENCHMARK(BM_PeerMapFind);
BENCHMARK(BM_NodeWriterMatrices);
BENCHMARK(BM_PeerMatrixLoop);

class MaterialRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Repeated, the median (the library's aggregates follow the
        // repetitions and share their name): the mean's spread and the
        // coefficient of variation are no times.
        for (const Run& run : runs)
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median")
                m_Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* label, const char* engine, const char* peer)
    {
        // A filtered-out benchmark leaves no time, and a peer time of zero cannot be a divisor; in
        // both cases no line is printed.
        if (m_Times.count(engine) == 0 || m_Times.count(peer) == 0 || m_Times[peer] <= 0)
            return;
        // Below 1 the engine is faster than its peer, above 1 slower.
        std::printf("ratio %-28s %6.2fx the peer's time\n", label, m_Times[engine] / m_Times[peer]);
    }

private:
    std::map<std::string, double> m_Times;
};
}  // namespace

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    // The types are registered before the object model is initialized, and all of it before a
    // benchmark produces a Shader by type.
    RegisterCoreModuleTypes();
    RegisterShaderRuntime();
    InitializeObjectModel();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MaterialRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("material SetFloat", "BM_MaterialSetFloat", "BM_PeerMapStore");
    reporter.PrintRatio("material GetFloat", "BM_MaterialGetFloat", "BM_PeerMapFind");
    reporter.PrintRatio("node writer 500 matrices", "BM_NodeWriterMatrices", "BM_PeerMatrixLoop");
    benchmark::Shutdown();
    // The scenes are locals of the benchmark functions, so their objects are already destroyed by
    // the time the object model shuts down.
    ShutdownObjectModel();
    ExecuteStaticCleanups();
    return 0;
}
