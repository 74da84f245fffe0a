// Material.SetFloat by id through the managed API against the engine's own
// call, and Mesh.vertices set and read back for 100,000 vertices against
// memcpy of the same bytes both ways; each pair runs in the same process,
// so the figures are ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace ZE = ZeruzEngine;

namespace
{
// Shared by the mesh and the memcpy benchmark, so that both move the same number of bytes.
constexpr int kRenderingBenchVertices = 100000;

// In static storage, which the collector scans.
rt::Ref<ZE::Material> s_RenderingBenchMaterial;
rt::Ref<ZE::Mesh> s_RenderingBenchMesh;
rt::Ref<rt::Array<ZE::Vector3>> s_RenderingBenchVertices;

// Starts the engine on a null device, then prepares one material and one mesh. The managed
// references are kept in the statics above and not as members, because this object is allocated
// with plain new, outside the storage the collector is said to scan.
struct RenderingBenchWorld
{
    GfxDeviceNull device;
    ::Material* material = nullptr;
    // Looked up once in the setup and used by both material benchmarks, so neither one times the
    // lookup by name.
    int32_t glowID = 0;

    RenderingBenchWorld()
    {
        ExecuteStaticInitializers();
        // The classes have to be registered before InitializeObjectModel, and so before the first
        // Produce call. Another engine class needed by a benchmark belongs in this group.
        RegisterCoreModuleTypes();
        RegisterShaderClass();
        RegisterMaterialClass();
        RegisterMeshClass();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        CreateFileSystem();
        const char* const args[] = {""};
        InitializeScriptingRuntime(".", ".", 1, args);
        CreateManagedAttributeManager();
        auto* mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "Game.dll"})
            mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // One number for each assembly name pushed above, in the same order: Game.dll comes third
        // and gets the 1. The two lists must grow together, and both are filled before
        // AwakeFromLoad.
        mono->m_AssemblyTypes = {2, 2, 1};
        mono->AwakeFromLoad(0);

        // Both material benchmarks write to this one object, the native one through this pointer
        // and the managed one through the wrapper made from it below.
        material = static_cast<::Material*>(Object::Produce(TypeOf<::Material>(), TypeOf<::Material>(), 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        s_RenderingBenchMaterial = rt::FromObject<ZE::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(material)));
        glowID = ZE::Shader::PropertyToID(rt::NewString("_Glow"));
        // Sets the property once during setup, so the first timed call is not also the first write
        // of that property.
        s_RenderingBenchMaterial->SetFloat(glowID, 0.0f);

        s_RenderingBenchMesh = rt::New<ZE::Mesh>();
        s_RenderingBenchVertices = rt::NewArray<ZE::Vector3>(kRenderingBenchVertices);
        // Gives each vertex its own position: index 3 becomes (3, 1.5, -3). Every index is below
        // 2^24, so the conversion to float is exact.
        for (int32_t i = 0; i < kRenderingBenchVertices; ++i)
            (*s_RenderingBenchVertices)[i] = ZE::Vector3(float(i), float(i) * 0.5f, -float(i));
    }
};
RenderingBenchWorld& World()
{
    // Allocated once and never deleted, so the destructor does not run at exit and the device that
    // the engine points to stays valid.
    static RenderingBenchWorld* s_World = new RenderingBenchWorld();
    return *s_World;
}

void BM_MaterialSetFloatByIdManaged(benchmark::State& state)
{
    // World() comes before the static material is read, since its constructor is what fills that
    // reference.
    const int32_t id = World().glowID;
    ZE::Material* material = s_RenderingBenchMaterial.Get();
    float v = 0.0f;
    for (auto _ : state)
    {
        material->SetFloat(id, v);
        // Moves the value on between calls, so the loop does not store one constant throughout.
        v += 1.0f;
    }
}
BENCHMARK(BM_MaterialSetFloatByIdManaged);

void BM_MaterialSetFloatByIdNative(benchmark::State& state)
{
    // The engine's setter takes the id wrapped in this type. It is filled before the loop, so the
    // timed part is the call alone.
    FastPropertyName name;
    name.index = World().glowID;
    ::Material* material = World().material;
    float v = 0.0f;
    for (auto _ : state)
    {
        material->SetFloat(name, v);
        v += 1.0f;
        // Makes the compiler assume that memory is read here, so an inlined store to the material
        // cannot be removed or merged with the next one.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MaterialSetFloatByIdNative);

// Written into the mesh and read back as a new array.
void BM_MeshVerticesSetAndGet100000(benchmark::State& state)
{
    // The result is not needed; the call makes sure that the static mesh and vertex array exist.
    World();
    for (auto _ : state)
    {
        s_RenderingBenchMesh->set_vertices(s_RenderingBenchVertices);
        // The array is released at the end of each pass, so its allocation, and any collection
        // that this sets off, is part of the measured time.
        rt::Ref<rt::Array<ZE::Vector3>> back = s_RenderingBenchMesh->get_vertices();
        benchmark::DoNotOptimize(back.Get());
    }
    // The factor 2 counts the bytes once going in and once coming back. With a Vector3 of three
    // floats that is 2 x 100,000 x 12 = 2,400,000 bytes per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kRenderingBenchVertices * int64_t(sizeof(ZE::Vector3)));
}
BENCHMARK(BM_MeshVerticesSetAndGet100000);

void BM_MemcpyOf100000VerticesBothWays(benchmark::State& state)
{
    // Three buffers mirror the round trip: source, mesh storage, result. The vectors initialise
    // their elements, so the memory has been written before timing starts.
    std::vector<ZE::Vector3> from(kRenderingBenchVertices), into(kRenderingBenchVertices), back(kRenderingBenchVertices);
    for (auto _ : state)
    {
        std::memcpy(into.data(), from.data(), from.size() * sizeof(ZE::Vector3));
        // Forces the first copy to be complete in memory, so the compiler cannot skip the middle
        // buffer and copy straight from source to result.
        benchmark::ClobberMemory();
        std::memcpy(back.data(), into.data(), into.size() * sizeof(ZE::Vector3));
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kRenderingBenchVertices * int64_t(sizeof(ZE::Vector3)));
}
BENCHMARK(BM_MemcpyOf100000VerticesBothWays);
}  // namespace

// Written out in place of BENCHMARK_MAIN so that a managed exception, thrown as a pointer, ends in
// a readable message and exit code 1.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try
    {
        // Building the world here puts startup inside the try block and ahead of any benchmark.
        World();
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (System::Exception* e)
    {
        // An exception may carry no message, in which case an empty string is printed. The
        // converted text is a temporary that lives until the end of this full expression, so its
        // pointer is valid for the whole fprintf call.
        std::fprintf(stderr, "%s: %s\n", e->rt_class->name.c_str(), e->_message.Get() ? rt::ToUtf8(e->_message.Get()).c_str() : "");
        return 1;
    }
    return 0;
}
