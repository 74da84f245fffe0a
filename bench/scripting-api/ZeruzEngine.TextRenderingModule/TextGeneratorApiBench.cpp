// Populates answered from the generator's cache against populates that run
// the engine, and GetVerticesInternal of 8,000 vertices against memcpy of
// the same bytes; each pair runs in the same process, so the figures are
// ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace ZE = ZeruzEngine;

namespace
{
// In static storage, which the collector scans (the world itself is on
// the native heap).
rt::Ref<ZE::Font> s_TextBenchFont;

// Starts the engine on a null device and loads one dynamic font from a file, which all the
// populate calls then use.
struct TextBenchWorld
{
    GfxDeviceNull device;

    TextBenchWorld()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        // The font class lives in its own namespace and is registered with the others, ahead of
        // InitializeObjectModel, so that Produce can create a font further down.
        TextRendering::RegisterFontClass();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        // Raises the texture limit and allows each format all its uses before the font's texture
        // is created.
        GetGraphicsCaps().maxTextureSize = 16384;
        for (uint32_t& usage : GetGraphicsCaps().formatUsage)
            usage = 0xFFFFFFFFu;
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        CreateFileSystem();
        const char* const args[] = {""};
        InitializeScriptingRuntime(".", ".", 1, args);
        CreateManagedAttributeManager();
        auto* mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.TextRenderingModule.dll", "Game.dll"})
            mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // Four names, four numbers: each entry belongs to the name at the same position.
        mono->m_AssemblyTypes = {2, 2, 2, 1};
        mono->AwakeFromLoad(0);

        auto* native = static_cast<TextRendering::Font*>(Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0,
                                                                         kMemBaseObject, kCreateObjectDefault));
        native->Reset();
        // The benchmark needs this font file to be installed at exactly this path. It is opened in
        // binary mode so that the bytes arrive unchanged.
        std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
        // The extra parentheses around the first argument matter: without them the line would
        // declare a function instead of a vector.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TextRendering::FontImpl& f = native->GetImpl();
        // The font data, size and texture are all set between Reset and AwakeFromLoad. Reset comes
        // first so that it cannot overwrite them, and AwakeFromLoad last so that it sees them
        // complete.
        f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        f.m_FontData.assign(bytes.begin(), bytes.end());
        native->m_FontSize = 16;
        // The font refers to its texture by instance id, not by pointer.
        native->SetTexture(Texture2D::CreateFromCode(0x20, kMemBaseObject)->GetInstanceID());
        native->AwakeFromLoad(0);
        s_TextBenchFont = rt::FromObject<ZE::Font>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(native)));
    }
    // Gives each caller equal settings. The cache benchmark relies on that, since a cached result
    // only answers for the text and settings it was made with.
    ZE::TextGenerationSettings Settings() const
    {
        ZE::TextGenerationSettings s;
        s.font = s_TextBenchFont;
        s.color = ZE::Color(1, 1, 1, 1);
        s.lineSpacing = 1;
        s.scaleFactor = 1;
        s.generationExtents = ZE::Vector2(2000, 2000);
        s.horizontalOverflow = 1;
        s.verticalOverflow = 1;
        return s;
    }
};
TextBenchWorld& World()
{
    static TextBenchWorld* s_World = new TextBenchWorld();
    return *s_World;
}

void BM_PopulateWithErrorFromCache(benchmark::State& state)
{
    // rt::New needs a running scripting runtime; main has called World() before any benchmark
    // starts.
    rt::Ref<ZE::TextGenerator> g = rt::New<ZE::TextGenerator>();
    rt::Ref<System::String> text = rt::NewString("Score 0123456789 combo x12");
    const ZE::TextGenerationSettings s = World().Settings();
    // Fills the cache outside the loop, so each timed call repeats a request that has already been
    // answered.
    g->PopulateWithError(text, s);
    for (auto _ : state)
        benchmark::DoNotOptimize(g->PopulateWithError(text, s));
}
BENCHMARK(BM_PopulateWithErrorFromCache);

void BM_PopulateWithErrorRunningTheEngine(benchmark::State& state)
{
    rt::Ref<ZE::TextGenerator> g = rt::New<ZE::TextGenerator>();
    rt::Ref<System::String> text = rt::NewString("Score 0123456789 combo x12");
    const ZE::TextGenerationSettings s = World().Settings();
    for (auto _ : state)
    {
        // Drops the cached result, so the next populate has to generate the text again. The cost
        // of Invalidate itself is included in the time.
        g->Invalidate();
        benchmark::DoNotOptimize(g->PopulateWithError(text, s));
    }
}
BENCHMARK(BM_PopulateWithErrorRunningTheEngine);

// 2,000 visible characters make 8,000 vertices.
rt::Ref<ZE::TextGenerator> EightThousandVertices()
{
    // Cycles through a to z without spaces or line breaks, so every character is visible and
    // yields a quad: 2,000 x 4 = 8,000 vertices. Index 27 gives b.
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text.push_back(char('a' + i % 26));
    // Sized for the 2,000 characters from the start.
    rt::Ref<ZE::TextGenerator> g = rt::New<ZE::TextGenerator>(2000);
    g->PopulateWithError(rt::NewString(text.c_str()), World().Settings());
    return g;
}

void BM_GetVerticesInternal8000(benchmark::State& state)
{
    rt::Ref<ZE::TextGenerator> g = EightThousandVertices();
    // Reserved at full size before the loop, so the list does not have to grow while it is being
    // timed.
    rt::Ref<ZE::TextGenerator::VertexList> list = rt::New<ZE::TextGenerator::VertexList>(8000);
    for (auto _ : state)
    {
        g->GetVerticesInternal(list.GetObject());
        // Reading the size keeps the result of the call in use.
        benchmark::DoNotOptimize(list->_size);
    }
    // Reports how many vertices the list really holds. The comparison with memcpy is only
    // meaningful when this shows 8,000, because the count in the memcpy benchmark is fixed.
    state.counters["vertices"] = list->_size;
}
BENCHMARK(BM_GetVerticesInternal8000);

void BM_MemcpyOf8000Vertices(benchmark::State& state)
{
    // Uses the managed vertex type, so the element size matches that of the list above.
    std::vector<ZE::UIVertex> from(8000), to(8000);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(ZE::UIVertex));
        benchmark::DoNotOptimize(to.data());
        // Keeps the repeated copies of unchanged data from being treated as redundant.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOf8000Vertices);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try
    {
        // Engine startup and font loading happen here, inside the try block and before any timing.
        World();
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (System::Exception* e)
    {
        std::fprintf(stderr, "%s: %s\n", e->rt_class->name.c_str(), e->_message.Get() ? rt::ToUtf8(e->_message.Get()).c_str() : "");
        return 1;
    }
    return 0;
}
