// The automatic navigation search against its plain peer, in one process so
// the figure is a ratio: FindSelectableInDirection from the middle of 1,000
// enabled selectables (a 40 x 25 grid of 12 x 10 rectangles) against a loop
// that reads the same rectangles' centres through their transforms and
// keeps the best dot / squared distance; and one "LateUpdate" of a gliding
// scroll view over 500 rows (the move, the boxes and the notification)
// against moving the same content rectangle by the same step directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>

#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "ui/Widgets/ScrollRect.h"
#include "ui/Widgets/Selectable.h"
#include "bench/ui/UIBenchWorld.h"

namespace
{
using namespace ZeruzUI;
using ::GameObject;
namespace ZE = ZeruzEngine;

// Index i stands for column i % 40 and row i / 40, so 1,000 fills 25 rows exactly.
constexpr int kSelectables = 1000;

// In static storage, which the collector scans.
Ref<List<Ref<Selectable>>> s_Selectables;
// Runs parallel to s_Selectables: the same index gives the same object in both lists, which lets
// the plain loop's answer be compared with the search's.
Ref<List<Ref<ZE::RectTransform>>> s_Rects;
Ref<Selectable> s_From;
Ref<ScrollRect> s_Scroll;
Ref<ZE::RectTransform> s_Content;
constexpr int kRows = 500;
// Every frame a sixtieth of a second; the glide moves 10 units a frame.
constexpr float kFrame = 1.0f / 60.0f, kGlide = 600.0f;
// Moved on once, during setup, and then left alone, so the frame time stays the same through all
// the benchmarks.
double s_Clock = 0.0;
double BenchClock() { return s_Clock; }

struct World
{
    // Builds both scenes, settles the layout and then starts the time manager. StartWorld has to
    // come first, since everything after it creates game objects or script objects.
    World()
    {
        uibench::StartWorld();
        GameObject* canvas = uibench::MakeCanvas();
        s_Selectables = rt::New<List<Ref<Selectable>>>();
        s_Rects = rt::New<List<Ref<ZE::RectTransform>>>();
        for (int i = 0; i < kSelectables; ++i)
        {
            GameObject* go = CreateGameObjectWithHideFlags("selectable", true, 0, {"RectTransform"});
            go->QueryComponent<::Transform>()->SetParent(canvas->QueryComponent<::Transform>());
            auto* rect = go->QueryComponent<UI::RectTransform>();
            rect->SetSizeDelta(Vector2f(12, 10));
            // The rectangles touch without gaps. For i = 500, column 20 and row 12 give x = -240 +
            // 6 + 240 = 6 and y = -125 + 5 + 120 = 0; its right neighbour, 501, lies at x = 18.
            rect->SetAnchoredPosition(Vector2f(-240 + 6 + 12 * (i % 40), -125 + 5 + 10 * (i / 40)));
            s_Selectables->Add(uibench::Managed<Selectable>(uibench::AddScript(*go, rt::ClassOf<Selectable>())));
            s_Rects->Add(uibench::Wrap<ZE::RectTransform>(rect));
        }
        // Index 500, near the middle of the grid, with neighbours on all sides. Both navigation
        // benchmarks expect 501 as the answer.
        s_From = s_Selectables->get_Item(12 * 40 + 20);

        // A 200 x 200 scroll view whose content hangs 500 rows of 20.
        GameObject* view = CreateGameObjectWithHideFlags("Scroll View", true, 0, {"RectTransform"});
        view->QueryComponent<::Transform>()->SetParent(canvas->QueryComponent<::Transform>());
        view->QueryComponent<UI::RectTransform>()->SetSizeDelta(Vector2f(200, 200));
        GameObject* content = CreateGameObjectWithHideFlags("Content", true, 0, {"RectTransform"});
        content->QueryComponent<::Transform>()->SetParent(view->QueryComponent<::Transform>());
        auto* cr = content->QueryComponent<UI::RectTransform>();
        // Anchored along the view's top edge with the pivot at its own top, so a size delta of 0
        // means the view's width, and a larger anchored y moves the content up. At 10,000 high in
        // a view of 200, y has 9,800 units of travel.
        cr->SetAnchorMin(Vector2f(0, 1));
        cr->SetAnchorMax(Vector2f(1, 1));
        cr->SetPivot(Vector2f(0.5f, 1));
        cr->SetSizeDelta(Vector2f(0, 20.0f * kRows));
        for (int i = 0; i < kRows; ++i)
        {
            GameObject* row = CreateGameObjectWithHideFlags("row", true, 0, {"RectTransform"});
            row->QueryComponent<::Transform>()->SetParent(content->QueryComponent<::Transform>());
            auto* r = row->QueryComponent<UI::RectTransform>();
            r->SetAnchorMin(Vector2f(0, 1));
            r->SetAnchorMax(Vector2f(1, 1));
            r->SetPivot(Vector2f(0.5f, 1));
            r->SetSizeDelta(Vector2f(0, 18));
            // Rows are 18 high on a pitch of 20, leaving gaps of 2. Row 499 starts at -9,980 and
            // ends at -9,998, inside the content's 10,000.
            r->SetAnchoredPosition(Vector2f(0, -20.0f * i));
        }
        s_Content = uibench::Wrap<ZE::RectTransform>(cr);
        s_Scroll = uibench::Managed<ScrollRect>(uibench::AddScript(*view, rt::ClassOf<ScrollRect>()));
        s_Scroll->set_contentRect(s_Content);
        s_Scroll->set_scrollX(false);
        // Starts halfway, between the turning points at 2,500 and 7,500, so the first glide keeps
        // its initial direction.
        s_Content->set_anchoredPosition(ZE::Vector2(0, 5000));
        // Runs the pending rebuild now, so that it does not fall inside a measurement; the glide
        // benchmark checks m_LayoutSettled at its end.
        CanvasRebuildRegistry::Instance()->RunRebuild();

        // The scroll view reads the unscaled frame time.
        SetTimeManagerClock(&BenchClock);
        auto* time = new TimeManager();
        time->Reset();
        time->CheckConsistency();
        time->AwakeFromLoad();
        time->ResetTime(true);
        SetGlobalManagerSlot(kTimeManagerManager, time);
        // Time is reset at clock 0 and updated one frame later, which gives a delta of 1/60 s.
        // Without this step the delta would be zero and the glide would go nowhere.
        s_Clock += kFrame;
        time->Update();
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
    // Checked after the loop, so the check costs no measured time. Object identity is compared,
    // not position.
    if (found.Get() != s_Selectables->get_Item(12 * 40 + 21).Get())
        state.SkipWithError("the right neighbour should be found");
}
BENCHMARK(BM_NavigationSearchAmong1000Selectables);

void BM_PlainScoringLoopOverTheSamePositions(benchmark::State& state)
{
    const Vector3 d(1, 0, 0);
    Ref<ZE::Transform> self = s_From->get_transform();
    const ZE::Rect own = s_Rects->get_Item(12 * 40 + 20)->get_rect();
    // Measures from the middle of the right edge, not from the centre. In canvas units the centre
    // of 501 is then 6 away and scores 6 / 36 = 0.167, while 502 scores 18 / 324 = 0.056 and the
    // diagonal 541 scores 6 / 136 = 0.044.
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
            // Leaves out whatever lies behind the edge or straight above or below it. A positive
            // dot also means that v is not zero, so the division has a divisor.
            if (dot <= 0.0f)
                continue;
            const float score = dot / v.get_sqrMagnitude();
            // A tie keeps the lower index, as with the two diagonal neighbours 461 and 541.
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

// The glide turns round near a quarter from either end, so the content
// stays well inside its bounds; each frame its speed is set again (decay
// would end it).
float Direction(float& direction)
{
    // Between 2,500 and 7,500 the direction stays as the caller last had it, so the caller must
    // keep the variable from frame to frame. Moving up by 10, the content reaches 7,510 before the
    // next call turns it round.
    const float y = s_Content->get_anchoredPosition().y;
    if (y > 20.0f * kRows * 0.75f)
        direction = -1.0f;
    else if (y < 20.0f * kRows * 0.25f)
        direction = 1.0f;
    return direction;
}

void BM_GlidingScrollViewLateUpdateOver500Rows(benchmark::State& state)
{
    float direction = 1.0f;
    for (auto _ : state)
    {
        s_Scroll->set_speed(ZE::Vector2(0, kGlide * Direction(direction)));
        s_Scroll->LateUpdate();
    }
    // A sanity check on the whole run: y must lie within 200 to 9,600, well outside the turning
    // points, time must have been running and the layout must have settled. Otherwise the timing
    // would not be that of a glide.
    const float y = s_Content->get_anchoredPosition().y;
    if (y < 200.0f || y > 20.0f * kRows - 400.0f || ZeruzEngine::Time::get_unscaledDeltaTime() <= 0.0f || !s_Scroll->m_LayoutSettled)
    {
        std::fprintf(stderr, "content y %f, frame time %f settled %d\n", y, ZeruzEngine::Time::get_unscaledDeltaTime(), s_Scroll->m_LayoutSettled);
        state.SkipWithError("the content should glide inside its bounds");
    }
}
BENCHMARK(BM_GlidingScrollViewLateUpdateOver500Rows);

void BM_MovingTheContentRectDirectly(benchmark::State& state)
{
    float direction = 1.0f;
    // Read once, as the clock stands still during the loop: 600 units a second times 1/60 s makes
    // steps of 10. The content starts wherever an earlier benchmark left it, and Direction turns
    // it back if that is past a turning point.
    const float dt = ZeruzEngine::Time::get_unscaledDeltaTime();
    for (auto _ : state)
    {
        const float step = kGlide * Direction(direction) * dt;
        const ZE::Vector2 p = s_Content->get_anchoredPosition();
        s_Content->set_anchoredPosition(ZE::Vector2(p.x, p.y + step));
    }
}
BENCHMARK(BM_MovingTheContentRectDirectly);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try
    {
        // Built inside the try, because setup runs script code that can throw a System::Exception
        // pointer, and after Initialize has taken its own flags out of argv. It is never deleted,
        // so the scene lasts as long as the process.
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
