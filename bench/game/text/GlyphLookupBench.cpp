// The glyph cache's look-up of cached glyphs (one map access on a 32-bit
// key through the builder) against a std::unordered_map of the same keys
// to the same entries, visited in the same order, in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/game/text/FontWorld.h"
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
        Z::Font* wrapper = gamebench::StartFontWorld();
        Glyphs* made = new Glyphs;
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
