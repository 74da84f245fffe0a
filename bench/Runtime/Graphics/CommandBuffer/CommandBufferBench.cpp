// A command buffer of 10,000 DrawMesh and 10,000 SetGlobalVector commands
// executed through the null device, beside a loop making the same device
// calls directly (world matrix, pass, mesh draw, global vector) over one
// prepared render node.  Ends with the time ratio (target at most 1.5).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"
#include "Runtime/Graphics/CommandBuffer/ProceduralDraws.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramCreation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

// Declared by hand because main calls it ahead of InitializeObjectModel and CommandBenchScene
// later produces Mesh objects.
void RegisterMeshClass();

namespace
{
// Commands of each kind per iteration, and also the length of the matrix and vector tables. The
// text printed by main spells out 10,000, so the two have to change together.
constexpr int kCommandBenchDraws = 10000;

// Draws the null device counted: its DrawBuffers and DrawBufferBatches slots.
unsigned long long CommandBenchDrawCount(const GfxDeviceNull& device)
{
    // The slots count from the start of the device's life, so the benchmarks take a reading before
    // and after the timed loop and use the difference.
    return device.GetCallCount(83) + device.GetCallCount(80);
}

// Null device fitted with a dynamic vertex buffer object. The buffer object is built on *this,
// which works because the GfxDeviceNull base is complete by the time the member is initialised.
class CommandBenchDevice : public GfxDeviceNull
{
public:
    CommandBenchDevice() : vbo(new GfxBufferDynamicVBO(*this))
    {
        SetRendererKind(16, 1, 0);
        SetDynamicVBO(vbo);
    }
    // Runs before the base destructor, so the buffers are released while the device they were
    // built on still exists.
    ~CommandBenchDevice() override { vbo->ReleaseBuffers(); }
    GfxBufferDynamicVBO* vbo;
};

// Makes a program from its type alone and ignores the code bytes. Types other than the Metal
// vertex one become fragment programs.
GpuProgram* CommandBenchBackEnd(int type, const void*, size_t, GpuProgramCreationParams&)
{
    GpuProgram* program = new GpuProgram();
    program->stage = type == kGpuProgramTypeMetalVertex ? kGpuProgramStageVertex : kGpuProgramStageFragment;
    return program;
}

// One one-pass shader and its material, a quad mesh and the matrices and
// vectors the commands carry.
struct CommandBenchScene
{
    // Installs the program factory and the device first, so that whatever the shader, material and
    // mesh ask for while being set up reaches this scene's device and CommandBenchBackEnd.
    CommandBenchScene()
    {
        SetGpuProgramFactoryMetal(&CommandBenchBackEnd);
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        SerializedShader& form = *shader->GetParsedForm();
        form.m_Name = "Bench/CommandBuffer";
        SerializedPass pass;
        // Bits 1 and 2 give mask 6, matching the stage indices that the loop below fills in
        // m_Programs.
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        for (int stage = 1; stage <= 2; ++stage)
        {
            SerializedSubProgram sub;
            sub.m_GpuProgramType = stage == 1 ? kGpuProgramTypeMetalVertex : kGpuProgramTypeMetalFragment;
            // One byte is enough, since CommandBenchBackEnd never looks at the code.
            sub.m_Code.assign({'p'});
            pass.m_Programs[stage].m_SubPrograms.push_back(sub);
        }
        // The form is filled from the inside out: push_back copies, so the pass must be complete
        // before it enters the subshader, and the subshader before it enters the form.
        SerializedSubShader sub;
        sub.m_Passes.push_back(pass);
        form.m_SubShaders.push_back(sub);
        // Both awake steps come after the parsed form is filled and before the material is made
        // from the shader.
        shader->AwakeFromLoadThreaded();
        shader->AwakeFromLoad(0);
        material = Material::CreateMaterial(shader, 0);
        mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f p[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        mesh->SetVertices(p, 4);
        // Two triangles sharing the diagonal from corner 0 to corner 2.
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0);
        for (int i = 0; i < kCommandBenchDraws; ++i)
        {
            Matrix4x4f m;
            m.SetIdentity();
            // Translations form a 100 by 100 grid in steps of 0.01, so every draw has its own
            // matrix: i = 1234 gives x = 34 * 0.01 = 0.34 and y = 12 * 0.01 = 0.12.
            m.Get(0, 3) = float(i % 100) * 0.01f;
            m.Get(1, 3) = float(i / 100) * 0.01f;
            matrices.push_back(m);
            // The first component is the index, so successive global vector writes never carry the
            // same value.
            vectors.push_back({float(i), 1.0f, 2.0f, 3.0f});
        }
    }
    // Objects go first, the material ahead of the shader it was made from, while the device is
    // still installed. The global pointers are cleared before the device member itself is
    // destroyed.
    ~CommandBenchScene()
    {
        DestroySingleObject(material);
        DestroySingleObject(mesh);
        DestroySingleObject(shader);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        SetGpuProgramFactoryMetal(nullptr);
    }
    // Declared first and therefore destroyed last, after the tables and after the destructor body
    // has detached it.
    CommandBenchDevice device;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    std::vector<Matrix4x4f> matrices;
    std::vector<std::array<float, 4>> vectors;
    // Resolved once per scene, so neither timed loop pays for a name lookup.
    const int32_t vectorName = FastPropertyName("_CommandBenchVector").index;
};

// Times execution only: the 20,000 commands are recorded once, before the loop, and the same
// buffer is replayed in every iteration.
void BM_CommandBufferExecute(benchmark::State& state)
{
    CommandBenchScene scene;
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    for (int i = 0; i < kCommandBenchDraws; ++i)
    {
        // Commands name the mesh and material by instance ID, while the direct loop holds the
        // objects themselves. Each draw is followed by its vector, the order the direct loop keeps
        // too.
        buffer->AddDrawMesh(scene.mesh->GetInstanceID(), scene.matrices[size_t(i)], scene.material->GetInstanceID(), 0, 0, nullptr);
        buffer->AddSetGlobalVector(scene.vectorName, scene.vectors[size_t(i)].data());
    }
    RenderNodeQueue nodes;
    const unsigned long long drawsBefore = CommandBenchDrawCount(scene.device);
    for (auto _ : state)
    {
        buffer->ExecuteCommandBuffer(CommandDefaultContext(), nodes);
        // Part of the timed work: the queue is cleaned after each execution so that the next one
        // does not build on its nodes.
        nodes.Cleanup(false);
    }
    const unsigned long long draws = CommandBenchDrawCount(scene.device) - drawsBefore;
    // Guards against timing commands that drew nothing: 3 iterations must add exactly 30,000
    // draws.
    if (draws != static_cast<unsigned long long>(state.iterations()) * kCommandBenchDraws)
        state.SkipWithError("the commands did not draw every mesh");
    // One item is one whole iteration, so items_per_second means buffer executions per second,
    // which is the rate the reporter collects.
    state.SetItemsProcessed(int64_t(state.iterations()));
    buffer->Release();
}

// The baseline: the same matrices, material and vectors sent by a plain loop. One render node is
// filled before timing and reused for every draw.
void BM_DirectDeviceCalls(benchmark::State& state)
{
    CommandBenchScene scene;
    RenderNodeQueue nodes;
    nodes.nodes.resize_initialized(1);
    FillMeshRenderNode(nodes.nodes[0], *scene.mesh);
    PassApplyContext& context = CommandDefaultContext();
    ShaderPropertySheet& globals = CommandGlobalsOf(context);
    // Returns the scene's device, because the CommandBenchScene constructor has just installed it.
    GfxDevice& device = GetGfxDevice();
    const unsigned long long drawsBefore = CommandBenchDrawCount(scene.device);
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandBenchDraws; ++i)
        {
            const Matrix4x4f& m = scene.matrices[size_t(i)];
            device.SetWorldMatrixAndType(m, ComputeCommandTransformType(m));
            // The pass must be set before the draw, since it returns the channels that
            // DrawMeshRenderNode needs.
            const int channels = CommandMaterialSetPass(*scene.material, 0, context, scene.shader);
            DrawMeshRenderNode(nodes, 0, static_cast<uint32_t>(channels), 0);
            CommandSheetSetVector(globals, scene.vectorName, scene.vectors[size_t(i)].data());
        }
    }
    const unsigned long long draws = CommandBenchDrawCount(scene.device) - drawsBefore;
    if (draws != static_cast<unsigned long long>(state.iterations()) * kCommandBenchDraws)
        state.SkipWithError("the direct loop did not draw every mesh");
    state.SetItemsProcessed(int64_t(state.iterations()));
    nodes.Cleanup(false);
}

// Prints like the console reporter and also keeps each benchmark's rate, so that main can compare
// the two after the run.
class CommandBenchReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            // Single runs and medians pass; other aggregates such as mean or stddev are skipped.
            if (it == r.counters.end() || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
                continue;
            std::string name = r.benchmark_name();
            // Drops the suffix so that a median replaces the single-run rate under the plain name:
            // BM_DirectDeviceCalls_median becomes BM_DirectDeviceCalls.
            if (r.run_type == Run::RT_Aggregate)
                name = name.substr(0, name.size() - std::string("_median").size());
            rates[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

// The function names registered here are the keys main looks up in rates, so a rename has to be
// made in both places.
BENCHMARK(BM_CommandBufferExecute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectDeviceCalls)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Class registration comes before InitializeObjectModel, and the object model must be up
    // before a benchmark builds its scene.
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterShaderRuntime();
    RegisterMeshClass();
    InitializeObjectModel();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CommandBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter reads as 0 here, and the ratio is then not printed.
    const double buffer = reporter.rates["BM_CommandBufferExecute"], direct = reporter.rates["BM_DirectDeviceCalls"];
    // Rates are the inverse of times, so direct over buffer is buffer time over direct time: 750
    // against 500 iterations per second gives 1.5.
    if (buffer > 0 && direct > 0)
        std::printf("10,000 DrawMesh + SetGlobalVector commands / the same device calls made directly: time ratio %.3f\n",
                    direct / buffer);
    benchmark::Shutdown();
    ShutdownObjectModel();
    ExecuteStaticCleanups();
    return 0;
}
