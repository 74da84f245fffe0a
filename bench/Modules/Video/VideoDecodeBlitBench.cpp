// BlitVideoDecodePlanes3 of a 1280 x 720 frame (planar Y, Cb and Cr) into a
// render texture on the GLES device over Mesa's software rasteriser, beside
// a raw GLES full-screen quad drawn with the same pass's fragment shader,
// cross-compiled from the same source, sampling the same plane textures
// into a framebuffer of the same size; both wait for the device in every
// iteration.  Ends with the time ratio of the medians (target at most 1.2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Modules/Video/Public/VideoDecode.h"
#include "bench/support/BenchMedianReporter.h"
#include "bench/support/RawGlesQuad.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "platform/gl/EAGLContext.h"
#include "tools/shaderpacker/ShaderPacker.h"

void RegisterPlayerSettingsClass();
void RegisterMaterialClass();
void InstallMaterialTextureQuery();

namespace
{
constexpr int kWidth = 1280, kHeight = 720;

std::shared_ptr<EAGLContext> g_Context;
std::shared_ptr<EAGLContext> BenchContext() { return g_Context; }
int BenchAPI() { return 3; }
int BenchRenderer() { return 11; }
GfxDeviceGLES* g_Device = nullptr;
Texture2D* g_Planes[3] = {};
RenderTexture* g_Target = nullptr;
std::string g_FragmentText;

uint8_t g_Fill = 0;
void FillPlane(Texture2D*, uint8_t* pixel, int x, int y, int, int) { *pixel = static_cast<uint8_t>(g_Fill + x * 3 + y * 5); }

GLuint NameOf(const Texture* t) { return GLuint(reinterpret_cast<uintptr_t>(g_Device->GetNativeTexturePointer(t->GetTextureIDValue()))); }

void BM_BlitVideoDecodePlanes3(benchmark::State& state)
{
    GlesFunctionTable& gl = g_Device->GetFunctionTable();
    for (auto _ : state)
    {
        BlitVideoDecodePlanes3(0, g_Planes[0], g_Planes[1], g_Planes[2], g_Target);
        g_Device->FinishCommands();
        gl.glFinish();
        g_Device->ReleasePerFrameGeometry();
    }
    uint8_t pixel[4] = {};
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, g_Device->GetFramebufferCache()->GetColorFramebuffer(g_Target->GetColorSurface()).name);
    gl.glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    if (pixel[3] != 255)
        state.SkipWithError("the decode pass did not reach the target");
    g_Device->InvalidateState();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RawGlesDecodeQuad(benchmark::State& state)
{
    g_Device->FinishCommands();
    GlesFunctionTable& gl = g_Device->GetFunctionTable();
    // The pass's own fragment shader behind a plain full-screen quad.
    const char* vertex = "#version 300 es\n"
                         "layout(location = 0) in vec2 position;\n"
                         "out highp vec2 vs_TEXCOORD0;\n"
                         "void main() { vs_TEXCOORD0 = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
    RawGlesQuad quad;
    quad.Create(gl, vertex, g_FragmentText.c_str(), kWidth, kHeight);
    const GLuint program = quad.program;
    static const char* const kSamplers[3] = {"_MainTex", "_SecondTex", "_ThirdTex"};
    for (int i = 0; i < 3; ++i)
    {
        gl.glUniform1i(gl.glGetUniformLocation(program, kSamplers[i]), i);
        gl.glActiveTexture(GL_TEXTURE0 + i);
        gl.glBindTexture(GL_TEXTURE_2D, NameOf(g_Planes[i]));
        gl.glBindSampler(i, 0);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    if (!quad.linked)
        state.SkipWithError("the raw decode program did not link");
    for (auto _ : state)
    {
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl.glFinish();
    }
    uint8_t pixel[4] = {};
    gl.glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    if (pixel[3] != 255)
        state.SkipWithError("the raw quad did not reach the target");
    state.SetItemsProcessed(int64_t(state.iterations()));
    quad.Release();
    g_Device->InvalidateState();
}

bool LoadDecodeShader(ScriptMapper*& mapper, Shader*& shader, std::string& error)
{
    const std::string folder = std::string(ZERUZ_BENCH_SOURCE_DIR) + "/data/shaders";
    std::vector<uint8_t> bytes;
    if (!PackShaderFile(folder + "/VideoDecode.shader", bytes, error))
        return false;
    SetRealGfxDeviceRendererQuery(&BenchRenderer);
    shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*shader, bytes);
    SetRealGfxDeviceRendererQuery(nullptr);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    mapper->AddShader(shader, core::string("Hidden/VideoDecode"));
    SetManagerPtrInContext(kScriptMapper, mapper);
    // The raw side's fragment shader: the same file through the same compilers.
    std::ifstream in(folder + "/VideoDecode_YCbCr_TO_RGB1.frag");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint32_t> spirv;
    PackedStage stage;
    if (!CompileGlslToSpirv(PackerStage::kFragment, text.str(), {}, spirv, error) || !CrossCompileGles(PackerStage::kFragment, spirv, stage, error))
        return false;
    g_FragmentText = stage.source;
    return true;
}
}  // namespace

BENCHMARK(BM_BlitVideoDecodePlanes3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesDecodeQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    ExecuteStaticInitializers();
    RegisterCoreModuleTypes();
    RegisterShaderRuntime();
    RegisterScriptMapperClass();
    RegisterMaterialClass();
    RegisterTexture2DClass();
    RegisterRenderTextureClass();
    RegisterPlayerSettingsClass();
    InstallMaterialTextureQuery();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    setenv("LP_NUM_THREADS", "4", 0);
    g_Context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    if (g_Context == nullptr)
    {
        std::fprintf(stderr, "EGL with Mesa's surfaceless platform is needed\n");
        return 1;
    }
    GlesPlatformHooks hooks;
    hooks.eaglContext = &BenchContext;
    SetGlesPlatformHooks(hooks);
    GfxDeviceShellHooks shell;
    shell.selectedRenderingAPI = &BenchAPI;
    SetGfxDeviceShellHooks(shell);
    g_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
    SetRealGfxDevice(g_Device);
    SetGfxDevice(g_Device);
    CreateRenderSurfaceRegistry();
    ScriptMapper* mapper = nullptr;
    Shader* shader = nullptr;
    std::string error;
    if (!LoadDecodeShader(mapper, shader, error) || !IsVideoDecodeAvailable())
    {
        std::fprintf(stderr, "the decode shader: %s\n", error.c_str());
        return 1;
    }
    const int sizes[3][2] = {{kWidth, kHeight}, {kWidth / 2, kHeight / 2}, {kWidth / 2, kHeight / 2}};
    for (int i = 0; i < 3; ++i)
    {
        g_Fill = static_cast<uint8_t>(40 * i + 16);
        g_Planes[i] = CreateBuiltinTexture2D(nullptr, sizes[i][0], sizes[i][1], kTexFormatAlpha8, &FillPlane, 0, false);
        g_Planes[i]->SetFilterMode(0);
    }
    g_Target = RenderTexture::CreateFromCode(kMemBaseObject);
    g_Target->SetWidth(kWidth);
    g_Target->SetHeight(kHeight);
    g_Target->SetDepthBufferFormat(0);
    g_Target->Create();
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=6";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    BenchMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double blit = reporter.rates["BM_BlitVideoDecodePlanes3"], peer = reporter.rates["BM_RawGlesDecodeQuad"];
    if (blit > 0 && peer > 0)
        std::printf("1280 x 720 BlitVideoDecodePlanes3 / raw GLES draw of the same pass: time ratio %.3f (target at most 1.2)\n", peer / blit);
    benchmark::Shutdown();
    RenderTexture::SetActive(nullptr);
    ReleaseVideoDecodeResources();
    DestroySingleObject(g_Target);
    for (Texture2D* t : g_Planes)
        DestroySingleObject(t);
    SetManagerPtrInContext(kScriptMapper, nullptr);
    DestroySingleObject(mapper);
    DestroySingleObject(shader);
    CleanupRenderBufferManager();
    g_Device->SetShadersThreadable(nullptr, nullptr);
    DestroyRenderSurfaceRegistry();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    delete g_Device;
    return 0;
}
