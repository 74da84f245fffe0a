// Uploading a 200,000-vertex mesh (positions, normals, one UV set) into the
// GLES device on a real ES 3 context of Mesa's software rasteriser, against
// a raw glBufferData of the same vertex bytes on the same context.  Prints
// the time ratio.
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/gl/EAGLContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// Sets up a GLES context, device and mesh once, then times the mesh's own upload and a bare buffer
// upload of the same vertex data. UploadWorld creates that state on first use, and both benchmarks
// skip with an error if its mesh is null. Each one measures itself with a steady clock and stores
// the mean in g_UploadUs, from which main prints the comparison.
constexpr uint32_t kUploadBenchVertices = 200000;
// Slot 0 is the mesh upload and slot 1 the raw one, in microseconds per iteration. The library may
// run a benchmark several times to settle on an iteration count, and the last run's value stays.
double g_UploadUs[2] = {};
std::shared_ptr<EAGLContext> g_UploadContext;
// The platform hook takes a plain function pointer, so the context is handed over through a
// global.
std::shared_ptr<EAGLContext> UploadBenchContext()
{
    return g_UploadContext;
}

// The constructor returns early when EGL, the context or the device is unavailable. mesh is
// assigned after those checks, so a non-null mesh implies a usable device, and the benchmarks test
// only that.
struct UploadBenchWorld
{
    GfxDeviceGLES* device = nullptr;
    Mesh* mesh = nullptr;
    UploadBenchWorld()
    {
        if (!IsEGLAvailable())
            return;
        g_UploadContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        if (!g_UploadContext)
            return;
        GlesPlatformHooks hooks;
        hooks.eaglContext = &UploadBenchContext;
        // The context and the hook that returns it are in place before the device is created.
        SetGlesPlatformHooks(hooks);
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterMeshClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        mesh = static_cast<Mesh*>(CreateMesh(kMemBaseObject, kCreateObjectDefault));
        std::vector<Vector3f> p(kUploadBenchVertices), n(kUploadBenchVertices, Vector3f(0.0f, 1.0f, 0.0f));
        std::vector<float> uv(size_t(kUploadBenchVertices) * 2);
        for (uint32_t i = 0; i < kUploadBenchVertices; ++i)
        {
            // A grid 400 wide and 500 deep: vertex 850 has x = 50 and z = 2.
            const float x = float(i % 400), z = float(i / 400);
            p[i] = Vector3f(x, std::sin(x * 0.1f), z);
            uv[i * 2] = x / 400.0f;
            uv[i * 2 + 1] = z / 500.0f;
        }
        mesh->SetVertices(p.data(), p.size());
        mesh->SetNormals(n.data(), n.size());
        mesh->SetUVs(0, uv.data(), 2, kUploadBenchVertices);
    }
};
UploadBenchWorld& UploadWorld()
{
    // Constructed on the first call, which comes from a benchmark body and so after main has
    // started, not during static initialisation.
    static UploadBenchWorld world;
    return world;
}

void BM_MeshUploadToDevice(benchmark::State& state)
{
    UploadBenchWorld& w = UploadWorld();
    if (w.mesh == nullptr)
    {
        state.SkipWithError("no GLES context");
        return;
    }
    const std::vector<Vector3f> p = [&] {
        std::vector<Vector3f> out(kUploadBenchVertices);
        w.mesh->GetVertices(out.data());
        return out;
    }();
    // The clock starts after the setup, so the position copy above is not counted.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // Marks the vertices dirty without changing them.
        w.mesh->SetChannelsDirty(1, false);
        w.mesh->UploadToDevice();
        // GL calls may return before their work is complete; waiting here charges the upload to
        // the iteration that issued it. The raw benchmark ends its iterations the same way.
        w.device->GetFunctionTable().glFinish();
    }
    g_UploadUs[0] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
}
BENCHMARK(BM_MeshUploadToDevice)->Unit(benchmark::kMicrosecond);

void BM_RawBufferData(benchmark::State& state)
{
    UploadBenchWorld& w = UploadWorld();
    if (w.mesh == nullptr)
    {
        state.SkipWithError("no GLES context");
        return;
    }
    GlesFunctionTable& gl = w.device->GetFunctionTable();
    // Taken from the same mesh, so both benchmarks send the same vertex bytes.
    const VertexData& vd = w.mesh->GetVertexData();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // A new buffer object is generated and deleted in each iteration, so its creation and
        // removal count towards the raw time.
        GLuint name = 0;
        gl.glGenBuffers(1, &name);
        gl.glBindBuffer(GL_ARRAY_BUFFER, name);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vd.GetDataSize()), vd.GetDataPtr(), GL_STATIC_DRAW);
        // Unbinds before the delete, leaving no array buffer bound for whatever uses the context
        // next.
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glDeleteBuffers(1, &name);
        gl.glFinish();
    }
    g_UploadUs[1] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
}
BENCHMARK(BM_RawBufferData)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Without a context both slots are still 0, and the guard prints 0.00x instead of dividing by
    // zero. Above 1 means the mesh path is slower: 3,000 us against 2,000 us prints 1.50x.
    std::printf("200,000-vertex mesh upload %.0f us, raw glBufferData of its bytes %.0f us: %.2fx\n", g_UploadUs[0],
        g_UploadUs[1], g_UploadUs[1] > 0 ? g_UploadUs[0] / g_UploadUs[1] : 0.0);
    benchmark::Shutdown();
    return 0;
}
