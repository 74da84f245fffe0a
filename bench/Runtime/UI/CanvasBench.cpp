// A canvas of 1,000 quads (four materials, two textures, half of them
// overlapping) rebuilt on two job workers from dirty renderers into filled
// buffers, and a frame with nothing dirty, beside a plain loop that
// transforms and writes the same 4,000 vertices and 6,000 indices with the
// same colour maths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchBuild.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

Object* MakeCanvasBenchTexture();
void SetCanvasBenchTexture(UI::CanvasRenderer& renderer, Object* texture);

namespace
{
// At 4 vertices and 6 indices per quad this gives 4,000 and 6,000. The highest vertex number,
// 3,999, fits the 16-bit indices of the plain loop.
constexpr int kQuads = 1000;

struct CanvasBenchScene
{
    // Order matters: classes are registered before the object model is initialised, and the device
    // and job queue are set up before the first mesh, material or canvas is made.
    CanvasBenchScene()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterMeshClass();
        RegisterShaderRuntime();
        UI::RegisterUIClasses();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        SetGfxDevice(CreateNullGfxDevice());
        CreateJobQueue("CanvasBench", "Worker", 2);
        // One unit square shared by all renderers; the scale of 20 set on each transform gives the
        // quad its size.
        quad = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        // Two triangles that share the diagonal from corner 0 to corner 2.
        const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
        quad->SetVertices(p, 4);
        quad->SetUVs(0, uv, 2, 4);
        quad->SetIndices(idx, 6, 0, kPrimitiveTriangles, 0);
        for (int i = 0; i < 4; ++i)
            materials.push_back(Material::CreateMaterial(nullptr, 0));
        Object* textures[2] = {MakeCanvasBenchTexture(), MakeCanvasBenchTexture()};
        GameObject* root = CreateGameObjectWithHideFlags("Bench Canvas", true, 0, {"RectTransform", "Canvas"});
        canvas = root->QueryComponent<UI::Canvas>();
        for (int i = 0; i < kQuads; ++i)
        {
            GameObject* go = CreateGameObjectWithHideFlags("Bench Quad", true, 0, {"RectTransform", "CanvasRenderer"});
            Transform* t = go->QueryComponent<Transform>();
            t->SetParent(root->QueryComponent<Transform>(), 0);
            // Even quads stand apart on a grid, odd ones overlap their neighbour.
            const float x = static_cast<float>((i / 2) % 25) * 40.0f + ((i & 1) ? 10.0f : 0.0f);
            // Integer division puts two quads in each grid cell, 25 cells to a row. Quads 52 and
            // 53 both fall in cell 26, column 1 of row 1: quad 52 sits at (40, 40) and reaches
            // (60, 60), quad 53 starts at (50, 50) and overlaps it. The next cell begins at 80, so
            // pairs stay apart.
            const float y = static_cast<float>((i / 2) / 25) * 40.0f + ((i & 1) ? 10.0f : 0.0f);
            t->SetLocalPosition(Vector3f(x, y, 0));
            t->SetLocalScale(Vector3f(20, 20, 1));
            UI::CanvasRenderer* r = go->QueryComponent<UI::CanvasRenderer>();
            r->SetMesh(quad);
            // The slot count is set before slot 0 is filled.
            r->SetMaterialCount(1);
            r->SetMaterial(materials[static_cast<size_t>(i % 4)], 0);
            // The texture changes every 4 quads and the material every quad, so the 8 combinations
            // repeat every 8 quads and direct neighbours never share a material.
            SetCanvasBenchTexture(*r, textures[(i / 4) % 2]);
            renderers.push_back(r);
        }
        // Does the first build here, outside any timed loop.
        Frame();
    }
    // One frame's work: the manager updates the canvases, then the geometry of this canvas is
    // completed. Both calls sit inside the timed loops, so an iteration covers the finished
    // geometry and not just the update.
    void Frame()
    {
        UI::GetCanvasManager().UpdateCanvases();
        UI::CompleteCanvasGeometry(canvas->GetBatchData());
    }
    Mesh* quad = nullptr;
    std::vector<Material*> materials;
    UI::Canvas* canvas = nullptr;
    std::vector<UI::CanvasRenderer*> renderers;
};

// Builds the scene on first use and keeps it. The library may call a benchmark function several
// times while it looks for an iteration count, and the costly setup must not run again each time.
// State left by one canvas benchmark is therefore visible to the next.
CanvasBenchScene& Scene()
{
    static CanvasBenchScene s_Scene;
    return s_Scene;
}

void BM_CanvasRebuildFromDirtyRenderers(benchmark::State& state)
{
    CanvasBenchScene& s = Scene();
    float tint = 0.5f;
    for (auto _ : state)
    {
        // Climbs from 0.5 in steps of 0.01 and falls back once past 0.9, so each pass sets a
        // colour that differs from the previous one.
        tint = tint > 0.9f ? 0.5f : tint + 0.01f;
        for (UI::CanvasRenderer* r : s.renderers)
            r->SetColor(ColorRGBAf(tint, 1.0f, 1.0f, 1.0f));
        s.Frame();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_CanvasRebuildFromDirtyRenderers);

void BM_CanvasFrameWithNothingDirty(benchmark::State& state)
{
    CanvasBenchScene& s = Scene();
    // An untimed frame first uses up changes still pending on the shared scene, so the loop starts
    // with nothing dirty whichever benchmark ran before.
    s.Frame();
    for (auto _ : state)
        s.Frame();
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_CanvasFrameWithNothingDirty);

// The peer: 4,000 vertices transformed by their quad's matrix, coloured by
// the same byte maths, and 6,000 indices, written into buffers of the same
// layout.
void BM_PlainQuadLoop(benchmark::State& state)
{
    // Column-major matrices, zero-filled, so only the scale, the 1s and the translation in
    // elements 12 and 13 need setting.
    std::vector<float> matrices(static_cast<size_t>(kQuads) * 16, 0.0f);
    for (int i = 0; i < kQuads; ++i)
    {
        float* m = &matrices[static_cast<size_t>(i) * 16];
        m[0] = m[5] = 20.0f;
        m[10] = m[15] = 1.0f;
        // Same 40-unit spacing, one quad per cell: quad 26 goes to (40, 40). The positions do not
        // change how much arithmetic the loop does.
        m[12] = static_cast<float>(i % 25) * 40.0f;
        m[13] = static_cast<float>(i / 25) * 40.0f;
    }
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A vertex takes 24 bytes: 12 for position, 4 for colour and 8 for texture coordinates, 96,000
    // bytes in total. The offsets in the copies below follow this layout.
    std::vector<uint8_t> vertices(static_cast<size_t>(kQuads) * 4 * 24);
    std::vector<uint16_t> indices(static_cast<size_t>(kQuads) * 6);
    float tint = 0.5f;
    for (auto _ : state)
    {
        tint = tint > 0.9f ? 0.5f : tint + 0.01f;
        const float draw[4] = {tint, 1.0f, 1.0f, 1.0f};
        uint8_t* out = vertices.data();
        for (int q = 0; q < kQuads; ++q)
        {
            const float* m = &matrices[static_cast<size_t>(q) * 16];
            for (int v = 0; v < 4; ++v)
            {
                // Treats each corner as a point with w = 1 and skips the fourth row, which an
                // affine matrix does not need. Corner (1, 1, 0) of quad 26 gives 20 + 40 = 60 in x
                // and y.
                const float pos[3] = {m[0] * p[v][0] + m[4] * p[v][1] + m[8] * p[v][2] + m[12], m[1] * p[v][0] + m[5] * p[v][1] + m[9] * p[v][2] + m[13],
                    m[2] * p[v][0] + m[6] * p[v][1] + m[10] * p[v][2] + m[14]};
                std::memcpy(out, pos, 12);
                uint8_t c[4];
                for (int k = 0; k < 4; ++k)
                {
                    // Clamping comes first because converting a float beyond the byte range is
                    // undefined. Adding 0.5 rounds to nearest: 0.5 becomes 128, and 1.0 gives
                    // 255.5, cut to 255.
                    const float f = std::fmin(std::fmax(1.0f * draw[k], 0.0f), 1.0f);
                    c[k] = static_cast<uint8_t>(f * 255.0f + 0.5f);
                }
                std::memcpy(out + 12, c, 4);
                std::memcpy(out + 16, uv[v], 8);
                out += 24;
            }
            // First vertex of this quad: quad 1 writes 4, 5, 6, 6, 7, 4. The sums below are
            // promoted to int, so the braces need the casts back to 16 bits.
            const uint16_t b = static_cast<uint16_t>(q * 4);
            const uint16_t quadIndices[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 2),
                static_cast<uint16_t>(b + 3), b};
            std::memcpy(&indices[static_cast<size_t>(q) * 6], quadIndices, sizeof(quadIndices));
        }
        // Exposing both buffer addresses lets the ClobberMemory call below count their contents as
        // read, so the writes cannot be removed.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_PlainQuadLoop);
} // namespace

// The engine is set up by the first call of Scene(), not at program start, so running the plain
// loop alone never creates it.
BENCHMARK_MAIN();
