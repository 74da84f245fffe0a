// The glyph cache's look-up of cached glyphs (one map access on a 32-bit
// key through the builder) against a std::unordered_map of the same keys
// to the same entries, visited in the same order, in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <unordered_map>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "bench/game/ScriptWorld.h"
#include "game/services/Localization.h"
#include "game/services/Services.h"
#include "game/text/GlyphTextBuilder.h"

namespace
{
namespace Z = ZeruzEngine;
using Game::GlyphEntry;
using Game::GlyphTextBuilder;
using Game::Ref;

struct Glyphs
{
    Ref<GlyphTextBuilder> builder;
    // Keys in a fixed shuffled order, as (size, character).
    std::vector<std::pair<int32_t, uint16_t>> keys;
    std::unordered_map<uint32_t, GlyphEntry*> peer;
};

Glyphs& Setup()
{
    static Glyphs* g = [] {
        gamebench::StartScriptWorld({&RegisterShaderRuntime, &RegisterRendererClasses, &RegisterMeshClass, &RegisterTexture2DClass,
                                     &TextRendering::RegisterFontClass});
        InitializeObjectModelGraphics();
        GetGraphicsCaps().maxTextureSize = 16384;
        for (uint32_t& usage : GetGraphicsCaps().formatUsage)
            usage = 0xFFFFFFFFu;
        static GfxDeviceNull device;
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        GetScreenManagerIPhone();
        SetIsWorldPlaying(false);

        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TextRendering::Font* font =
            static_cast<TextRendering::Font*>(Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        font->Reset();
        font->GetImpl().m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        font->GetImpl().m_FontData.assign(bytes.begin(), bytes.end());
        font->m_FontSize = 16;
        font->SetTexture(Texture2D::CreateFromCode(0x20, kMemBaseObject)->GetInstanceID());
        font->AwakeFromLoad(0);

        Glyphs* made = new Glyphs;
        Z::Font* wrapper = rt::FromObject<Z::Font>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(font)));
        made->builder = GlyphTextBuilder::GetShared(wrapper, 0, false);
        for (int32_t size : {20, 32, 48})
            for (uint16_t c = 33; c < 127; ++c)
                if (Ref<GlyphEntry> e = made->builder->GetGlyph(size, c, false))
                {
                    made->keys.emplace_back(size, c);
                    made->peer.emplace(GlyphTextBuilder::MakeKey(size, c), e.Get());
                }
        std::mt19937 shuffle(138);
        std::shuffle(made->keys.begin(), made->keys.end(), shuffle);
        return made;
    }();
    return *g;
}

void BM_GlyphTextBuilderGetGlyph(benchmark::State& state)
{
    Glyphs& g = Setup();
    GlyphTextBuilder* b = g.builder.Get();
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& k = g.keys[i];
        benchmark::DoNotOptimize(b->GetGlyph(k.first, k.second, false).Get());
        i = i + 1 == g.keys.size() ? 0 : i + 1;
    }
}

void BM_UnorderedMapLookup(benchmark::State& state)
{
    Glyphs& g = Setup();
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& k = g.keys[i];
        auto it = g.peer.find(GlyphTextBuilder::MakeKey(k.first, k.second));
        benchmark::DoNotOptimize(it == g.peer.end() ? nullptr : it->second);
        i = i + 1 == g.keys.size() ? 0 : i + 1;
    }
}
}  // namespace

BENCHMARK(BM_GlyphTextBuilderGetGlyph);
BENCHMARK(BM_UnorderedMapLookup);
BENCHMARK_MAIN();
