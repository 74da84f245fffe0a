// Draws as a render loop issues them, on the GLES device over a real ES 3
// context of Mesa's software rasteriser: 1,000 draws cycling 4 GLSL
// programs, each draw with its own world matrix and six material vectors of
// which one changes per draw.  The peer makes the same draws with the
// uniform cache and the binding cache off.  Prints the time ratio and the GL
// calls per draw of both.
#include "bench/Runtime/GfxDevice/opengles/GlesBench.h"

#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Both benchmarks replay the same draw loop against one lazily built DrawBench, which holds the
// device, the target, the programs and the property sheet, and differ only in the caching flag
// they pass. Each draw changes one vector in the sheet, packs the sheet through the program's
// parameter table into a byte buffer, hands program and buffer to the device, moves the world
// matrix and draws. RunDrawBench files the GL calls per draw in g_CallsPerDraw under the
// benchmark's name, and main prints them beside the median times.
constexpr int kDraws = 1000;
constexpr int kPrograms = 4;
constexpr int kValues = 6;

// Each program mixes the six values its own way.
std::string DrawBenchProgram(int variant)
{
    // Variant 0 yields " + _V0 * 1.0 + ... + _V5 * 6.0" and variant 3 runs from 4.0 to 9.0, so the
    // four sources differ. Each value takes part in the sum, because a GLSL compiler may drop a
    // uniform that nothing reads.
    std::string sum;
    for (int v = 0; v < kValues; ++v)
        sum += " + _V" + std::to_string(v) + " * " + std::to_string(variant + v + 1) + ".0";
    std::string uniforms;
    for (int v = 0; v < kValues; ++v)
        uniforms += "uniform vec4 _V" + std::to_string(v) + ";\n";
    // The sum starts with a plus sign, so vec4(0.0) stands before it as the left operand. Both
    // stages travel in one string, each in its own #ifdef block with its own #version line.
    return "#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\nuniform mat4 zeruz_ObjectToWorld;\n" + uniforms +
           "out vec4 color;\nvoid main() { color = vec4(0.0)" + sum +
           "; gl_Position = zeruz_ObjectToWorld * in_POSITION0; }\n#endif\n"
           "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nin vec4 color;\nout vec4 c;\n"
           "void main() { c = color; }\n#endif\n";
}

struct DrawBenchProgramSet
{
    std::unique_ptr<GlslGpuProgramGLES> program;
    GpuProgramParameterTable table;
};

struct DrawBench
{
    GfxDeviceGLES* device = nullptr;
    RenderSurfaceBase* target = nullptr;
    GfxBuffer* vertices = nullptr;
    VertexDeclaration* decl = nullptr;
    DrawBenchProgramSet programs[kPrograms];
    std::unique_ptr<ShaderPropertySheet> sheet;
    // Refilled for each draw. The parameter block given to the device points into this buffer, so
    // it must not change between PackValues and SetShadersThreadable.
    dynamic_array<uint8_t> packed;

    DrawBench()
    {
        // An early return leaves device null, which RunDrawBench and the destructor both test.
        if (!IsEGLAvailable())
            return;
        if (!ArePropertyNamesInitialized())
            InitPropertyNames();
        device = glesbench::StartDevice(3, true);
        if (device == nullptr)
            return;
        // Console output goes to QuietGlesConsole only while the programs are built; the null
        // after the loop takes the callback off again.
        SetConsolePrintCallback(&QuietGlesConsole);
        target = glesbench::BindColorTarget(device, 64, 64);
        device->SetViewport(RectInt{0, 0, 64, 64});
        for (int i = 0; i < kPrograms; ++i)
        {
            const std::string code = DrawBenchProgram(i);
            GpuProgramCreationParams params;
            programs[i].program =
                std::make_unique<GlslGpuProgramGLES>(device->GetFunctionTable(), code.data(), code.size(), params);
            // params ends with this iteration, so the table is copied to live as long as its
            // program.
            if (params.ownedParameters != nullptr)
                programs[i].table = *params.ownedParameters;
        }
        SetConsolePrintCallback(nullptr);
        // The triangle is 0.2 wide in a clip space of 2, about 6 of the target's 64 pixels, which
        // keeps pixel work small beside the cost of issuing the draw.
        const float triangle[] = {-0.1f, -0.1f, 0, 0.1f, -0.1f, 0, 0, 0.1f, 0};
        GfxBufferDesc desc;
        desc.size = sizeof(triangle);
        vertices = device->CreateBuffer(desc);
        device->InitializeBuffer(vertices, triangle, sizeof(triangle));
        VertexChannelsInfo layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        decl = device->GetVertexDeclaration(layout);
        sheet = std::make_unique<ShaderPropertySheet>(kMemShader);
        // All six vectors need a value up front, since a draw in Run sets just one of them.
        for (int v = 0; v < kValues; ++v)
            sheet->SetVector(FastPropertyName(("_V" + std::to_string(v)).c_str()), ShaderVector4f{0.1f, 0.1f, 0.1f, 1}, 0);
    }
    ~DrawBench()
    {
        if (device != nullptr)
        {
            // The programs are unbound before they are destroyed, and they, the buffer and the
            // target go while the device still runs, so StopDevice comes last.
            device->SetShadersThreadable(nullptr, nullptr);
            for (DrawBenchProgramSet& p : programs)
                p.program.reset();
            device->DeleteBuffer(vertices);
            device->DestroyRenderSurface(&target);
        }
        glesbench::StopDevice(device);
    }

    void Run(bool cached)
    {
        const VertexStreamSource stream{vertices, 12};
        DrawBuffersRange range = {};
        range.vertexCount = 3;
        Matrix4x4f world;
        world.SetIdentity();
        // The names are resolved once per run, which keeps string building and lookups out of the
        // draw loop.
        FastPropertyName names[kValues];
        for (int v = 0; v < kValues; ++v)
            names[v].Init(("_V" + std::to_string(v)).c_str());
        for (int i = 0; i < kDraws; ++i)
        {
            // Set on each draw in both modes, so that both pay for the call.
            device->SetCachingEnabled(cached);
            // Draw 7 takes program 3 and changes _V1. A program comes round every fourth draw, so
            // four of its six vectors have changed since its last use.
            DrawBenchProgramSet& p = programs[i % kPrograms];
            sheet->SetVector(names[i % kValues], ShaderVector4f{float(i % 17) / 17.0f, 0.2f, 0.3f, 1}, 0);
            packed.clear();
            p.table.PackValues(sheet.get(), nullptr, packed, 0, nullptr, nullptr);
            // One program object covers both stages, so only slot 1 is filled; its table, block
            // and size must sit in the same slot of parameters.
            GpuProgram* stages[kGfxShaderStageCount] = {};
            stages[1] = p.program.get();
            GfxShaderStageParameters parameters;
            parameters.owners[1] = &p.table;
            parameters.blocks[1] = packed.data();
            parameters.sizes[1] = static_cast<uint32_t>(packed.size());
            device->SetShadersThreadable(stages, &parameters);
            // Element 12 is the x translation. It steps from -0.5 to about 0.47 over 31 draws, so
            // neighbouring draws never share a matrix and the triangle stays inside the target.
            world.m_Data[12] = float(i % 31) / 31.0f - 0.5f;
            device->SetWorldMatrix(world);
            device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, decl);
        }
        // The device is shared with the other benchmark, so caching is switched back on.
        device->SetCachingEnabled(true);
    }
};

DrawBench& GetDrawBench()
{
    static DrawBench bench;
    return bench;
}

std::map<std::string, double> g_CallsPerDraw;

void RunDrawBench(benchmark::State& state, bool cached, const char* name)
{
    DrawBench& b = GetDrawBench();
    if (b.device == nullptr)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    // FinishCommands is part of the measured work, so its calls are spread over the 1,000 draws in
    // both modes.
    const double perDraw = glesbench::CallsPerUnit(state, kDraws, [&b, cached] {
        b.Run(cached);
        b.device->FinishCommands();
    });
    // Repetitions overwrite the same entry, so the last one stays. The key must equal the name
    // that main looks up.
    g_CallsPerDraw[name] = perDraw;
    // As a counter, so that bench.sh checks the calls of the cached against
    // the uncached run.
    state.counters["gl_calls_per_draw"] = perDraw;
}

void BM_CachedDraws(benchmark::State& state)
{
    RunDrawBench(state, true, "BM_CachedDraws");
}
void BM_UncachedDraws(benchmark::State& state)
{
    RunDrawBench(state, false, "BM_UncachedDraws");
}

BENCHMARK(BM_CachedDraws)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UncachedDraws)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    return glesbench::RunBenchmarks(argc, argv, [](const glesbench::Medians& medians) {
        glesbench::PrintCachedAgainstUncached(medians, "BM_CachedDraws", "BM_UncachedDraws", g_CallsPerDraw,
                                              std::to_string(kDraws) + " draws over " + std::to_string(kPrograms) + " programs",
                                              "draw");
    });
}
