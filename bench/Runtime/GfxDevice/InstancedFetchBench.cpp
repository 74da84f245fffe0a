// The value fetch of one instanced draw: 500 renderers, the 16 built-in
// instanced properties, each found in the renderer's own sheet (light
// probes, lightmap scale-offset, matrices) or else in the shared sheet
// (rendering layer, LOD fade, sprite values), fetched and packed into the
// instance data.  Its peer copies the same bytes from pointers resolved in
// advance.
#include "Runtime/GfxDevice/InstancedPropertyFetch.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kFetchBenchRenderers = 500;

// Relies on the order of the row constants: the rendering layer is a float, rows from
// kInstancedObjectToWorld on are matrices, and what remains are vectors.
ShaderPropertyKind KindOfRow(int row)
{
    if (row == kInstancedRenderingLayer)
        return kShaderPropFloat;
    return row >= kInstancedObjectToWorld ? kShaderPropMatrix : kShaderPropVector;
}

// Also depends on row order. Rows before kInstancedSHAr are left out of the renderers' sheets, so
// their lookup has to fall back to the shared sheet.
bool RowIsPerRenderer(int row) { return row >= kInstancedSHAr; }

// Builds the sheets and the instance buffer that both benchmarks use. The shared sheet holds every
// row, so a row missing from a renderer's sheet is still found.
struct InstancedFetchScene
{
    std::unique_ptr<ShaderPropertySheet> shared;
    std::vector<std::unique_ptr<ShaderPropertySheet>> renderers;
    size_t strideBytes = 0;
    size_t rowOffset[kBuiltinInstancedPropertyCount] = {};
    std::vector<uint8_t> instanceData;

    InstancedFetchScene()
    {
        // Names come first, and only if nothing has set them up yet; the built-in property table
        // is initialized after them.
        if (!ArePropertyNamesInitialized())
            InitPropertyNames();
        InitBuiltinInstancedProperties();
        shared = std::make_unique<ShaderPropertySheet>(kMemShader);
        for (int row = 0; row < kBuiltinInstancedPropertyCount; ++row)
        {
            // The offset is the sum of the sizes of the rows before it. Rows of 4, 16 and 16 bytes
            // would start at 0, 4 and 20 and make a stride of 36.
            rowOffset[row] = strideBytes;
            strideBytes += kShaderPropElementBytes[KindOfRow(row)];
        }
        for (int row = 0; row < kBuiltinInstancedPropertyCount; ++row)
            Fill(*shared, row, 0.5f);
        for (int i = 0; i < kFetchBenchRenderers; ++i)
        {
            auto sheet = std::make_unique<ShaderPropertySheet>(kMemShader);
            for (int row = 0; row < kBuiltinInstancedPropertyCount; ++row)
            {
                // Renderer i stores values starting at i, unlike the shared sheet's 0.5, so the
                // two sources hold different data.
                if (RowIsPerRenderer(row))
                    Fill(*sheet, row, float(i));
            }
            renderers.push_back(std::move(sheet));
        }
        // One stride per renderer, packed without gaps.
        instanceData.resize(strideBytes * kFetchBenchRenderers);
    }

    // Stores one element of the row's kind. Sixteen floats are prepared, enough for a matrix: a
    // value of 0.5 gives 0.5, 1.5 and so on up to 15.5. Smaller kinds need only the first of them.
    static void Fill(ShaderPropertySheet& sheet, int row, float value)
    {
        const FastPropertyName name = GetBuiltinInstancedProperty(row).name;
        float values[16];
        for (int c = 0; c < 16; ++c)
            values[c] = value + float(c);
        sheet.SetArray(name, KindOfRow(row), values, 1);
    }
};

// Nanoseconds per draw of the last run of each: the fetch, then its peer.
double g_FetchNsPerDraw[2] = {0, 0};

// Built at the first call and kept, so neither benchmark times the setup and both read the same
// sheets.
InstancedFetchScene& FetchScene()
{
    static InstancedFetchScene s_Scene;
    return s_Scene;
}

// For each renderer and row, finds which sheet has the property, fetches a pointer to its value
// and copies that into the renderer's slot. The search is repeated for each value in each draw,
// and this is the cost that the peer leaves out.
void BM_InstancedValueFetch(benchmark::State& state)
{
    InstancedFetchScene& scene = FetchScene();
    ValueFetchBuilder builder;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        const BuiltinInstancedProperty* table = GetBuiltinInstancedProperties();
        for (int i = 0; i < kFetchBenchRenderers; ++i)
        {
            const ShaderPropertySheet* node = scene.renderers[static_cast<size_t>(i)].get();
            uint8_t* instance = scene.instanceData.data() + scene.strideBytes * static_cast<size_t>(i);
            // Moves the builder to this renderer's slot; the row offset set further down is
            // relative to it.
            builder.instanceDataBase = instance;
            for (int row = 0; row < kBuiltinInstancedPropertyCount; ++row)
            {
                const BuiltinInstancedProperty& property = table[row];
                const ShaderPropertyKind kind = KindOfRow(row);
                int index = -1, offset = 0;
                const int source = FindInstancedPropertySource(property.name, kind, node, scene.shared.get(), &index, &offset);
                // Any answer other than the node's sheet is taken as the shared one, which holds
                // because that sheet contains all rows.
                const ShaderPropertySheet* sheet = source == kInstancedSourceNodeSheet ? node : scene.shared.get();
                FetchedValue out;
                FetchValue(builder, out, kind, {property.name, 1}, {sheet->GetValuePtr(offset), offset, 1, 0});
                // Set before Destination() is called, so that the copy lands on this row and not
                // on the previous one.
                builder.offset = scene.rowOffset[row];
                // One element was asked for, and the size is scaled by how many the fetch reports
                // as available.
                std::memcpy(builder.Destination(), out.pointer, kShaderPropElementBytes[kind] * out.available);
            }
        }
        benchmark::DoNotOptimize(scene.instanceData.data());
        benchmark::ClobberMemory();
    }
    // An item is one renderer, so an iteration counts 500.
    state.SetItemsProcessed(state.iterations() * kFetchBenchRenderers);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * scene.instanceData.size()));
    g_FetchNsPerDraw[0] = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_InstancedValueFetch);

// Writes the same values to the same places as BM_InstancedValueFetch, but with the lookups done
// beforehand. The difference between the two is the price of searching and fetching.
void BM_InstancedValueFetchPeerCopy(benchmark::State& state)
{
    InstancedFetchScene& scene = FetchScene();
    // The same bytes from pointers resolved before the run.
    std::vector<const void*> sources;
    // Pointers are gathered by renderer and then by row, the order in which the timed loop walks
    // them with source++. Changing one loop without the other would put values in the wrong rows.
    for (int i = 0; i < kFetchBenchRenderers; ++i)
    {
        for (int row = 0; row < kBuiltinInstancedPropertyCount; ++row)
        {
            // Picks the sheet by the same rule that filled the sheets, so the property is present
            // in the one chosen.
            const ShaderPropertySheet* sheet = RowIsPerRenderer(row) ? scene.renderers[static_cast<size_t>(i)].get() : scene.shared.get();
            const int index = sheet->FindPropertyOfKind(GetBuiltinInstancedProperty(row).name, KindOfRow(row));
            // The pointers stay usable through the run because no sheet is changed after the scene
            // is built.
            sources.push_back(sheet->GetValuePtr(sheet->GetValueOffset(index)));
        }
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // Back to the first pointer for each draw.
        const void* const* source = sources.data();
        for (int i = 0; i < kFetchBenchRenderers; ++i)
        {
            uint8_t* instance = scene.instanceData.data() + scene.strideBytes * static_cast<size_t>(i);
            for (int row = 0; row < kBuiltinInstancedPropertyCount; ++row)
                std::memcpy(instance + scene.rowOffset[row], *source++, kShaderPropElementBytes[KindOfRow(row)]);
        }
        benchmark::DoNotOptimize(scene.instanceData.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFetchBenchRenderers);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * scene.instanceData.size()));
    g_FetchNsPerDraw[1] = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_InstancedValueFetchPeerCopy);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Here the ratio is fetch over copy: 3000 ns against 1000 ns prints 3.00, so lower is better.
    // It prints 0 when the peer has not run.
    std::printf("instanced value fetch of %d renderers: %.0f ns per draw, peer copy %.0f ns, ratio %.2f\n",
        kFetchBenchRenderers, g_FetchNsPerDraw[0], g_FetchNsPerDraw[1],
        g_FetchNsPerDraw[1] > 0 ? g_FetchNsPerDraw[0] / g_FetchNsPerDraw[1] : 0.0);
    benchmark::Shutdown();
    return 0;
}
