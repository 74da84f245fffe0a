// The automatic navigation search against its plain peer, in one process so
// the figure is a ratio: FindSelectableInDirection from the middle of 1,000
// enabled selectables (a 40 x 25 grid of 12 x 10 rectangles) against a loop
// that reads the same rectangles' centres through their transforms and
// keeps the best dot / squared distance.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>

#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "ui/Widgets/Selectable.h"
#include "bench/ui/UIBenchWorld.h"

namespace
{
using namespace ZeruzUI;
using ::GameObject;
namespace ZE = ZeruzEngine;

constexpr int kSelectables = 1000;

// In static storage, which the collector scans.
Ref<List<Ref<Selectable>>> s_Selectables;
Ref<List<Ref<ZE::RectTransform>>> s_Rects;
Ref<Selectable> s_From;

struct World
{
    World()
    {
        uibench::StartWorld();
        GameObject* canvas = CreateGameObjectWithHideFlags("Canvas", true, 0, {"RectTransform", "Canvas"});
        UI::Canvas* c = canvas->QueryComponent<UI::Canvas>();
        c->SetRenderMode(0);
        UI::Canvas::UpdateCanvasRectTransform(c, true);
        s_Selectables = rt::New<List<Ref<Selectable>>>();
        s_Rects = rt::New<List<Ref<ZE::RectTransform>>>();
        for (int i = 0; i < kSelectables; ++i)
        {
            GameObject* go = CreateGameObjectWithHideFlags("selectable", true, 0, {"RectTransform"});
            go->QueryComponent<::Transform>()->SetParent(canvas->QueryComponent<::Transform>());
            auto* rect = go->QueryComponent<UI::RectTransform>();
            rect->SetSizeDelta(Vector2f(12, 10));
            rect->SetAnchoredPosition(Vector2f(-240 + 6 + 12 * (i % 40), -125 + 5 + 10 * (i / 40)));
            s_Selectables->Add(uibench::Managed<Selectable>(uibench::AddScript(*go, rt::ClassOf<Selectable>())));
            s_Rects->Add(uibench::Wrap<ZE::RectTransform>(rect));
        }
        s_From = s_Selectables->get_Item(12 * 40 + 20);
    }
};

void BM_NavigationSearchAmong1000Selectables(benchmark::State& state)
{
    Ref<Selectable> found;
    for (auto _ : state)
    {
        found = s_From->FindSelectableInDirection(Vector3(1, 0, 0));
        benchmark::DoNotOptimize(found.Get());
    }
    if (found.Get() != s_Selectables->get_Item(12 * 40 + 21).Get())
        state.SkipWithError("the right neighbour should be found");
}
BENCHMARK(BM_NavigationSearchAmong1000Selectables);

void BM_PlainScoringLoopOverTheSamePositions(benchmark::State& state)
{
    const Vector3 d(1, 0, 0);
    Ref<ZE::Transform> self = s_From->get_transform();
    const ZE::Rect own = s_Rects->get_Item(12 * 40 + 20)->get_rect();
    const Vector3 origin = self->TransformPoint(Vector3(own.get_xMax(), own.get_center().y, 0));
    int32_t best = -1;
    for (auto _ : state)
    {
        float bestScore = -std::numeric_limits<float>::infinity();
        best = -1;
        for (int32_t i = 0; i < kSelectables; ++i)
        {
            ZE::RectTransform* r = s_Rects->get_Item(i).Get();
            if (i == 12 * 40 + 20)
                continue;
            const ZE::Rect rect = r->get_rect();
            const Vector3 p = r->TransformPoint(Vector3(rect.get_center().x, rect.get_center().y, 0));
            const Vector3 v(p.x - origin.x, p.y - origin.y, p.z - origin.z);
            const float dot = Vector3::Dot(d, v);
            if (dot <= 0.0f)
                continue;
            const float score = dot / v.get_sqrMagnitude();
            if (score > bestScore)
            {
                bestScore = score;
                best = i;
            }
        }
        benchmark::DoNotOptimize(best);
    }
    if (best != 12 * 40 + 21)
        state.SkipWithError("the right neighbour should score best");
}
BENCHMARK(BM_PlainScoringLoopOverTheSamePositions);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try
    {
        static World* world = new World();
        (void)world;
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (System::Exception* e)
    {
        std::fprintf(stderr, "%s: %s\n", e->rt_class->name.c_str(), e->_message.Get() ? rt::ToUtf8(e->_message.Get()).c_str() : "");
        return 1;
    }
    return 0;
}
