// The UI package's layout and texts against their plain peers, measured in
// the same process so the figures are ratios:
// - a layout rebuild of vertical groups nested 8 deep over 1,000 layout
//   elements, all dirty, against a plain loop making the same component
//   queries and rect-transform reads and writes over the same tree;
// - 200 texts of one dynamic font rebuilt after the font's texture rebuild
//   notice (the tracker, the rebuild pass, the generator, the vertex helper
//   and the renderers), against the same 200 TextGenerator populates made
//   directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ui/Core/Text.h"
#include "ui/Layout/LayoutGroups.h"
#include "bench/ui/UIBenchWorld.h"

namespace
{
using namespace ZeruzUI;
using ::GameObject;
namespace ZE = ZeruzEngine;

constexpr int kDepth = 8;
constexpr int kElements = 1000;
constexpr int kTexts = 200;

// In static storage, which the collector scans.
Ref<List<Ref<ZE::RectTransform>>> s_Groups;    // every group, parents before children
Ref<List<Ref<ZE::RectTransform>>> s_Elements;  // the leaves
Ref<ZE::RectTransform> s_Root;
Ref<List<Ref<Text>>> s_Texts;
Ref<ZE::Font> s_Font;

using uibench::AddScript;
using uibench::Managed;
using uibench::Wrap;

struct World
{
    World()
    {
        uibench::StartWorld();
        GameObject* canvas = uibench::MakeCanvas();
        BuildTree(canvas);
        BuildTexts(canvas);
        CanvasRebuildRegistry::Instance()->RunRebuild();
    }

    static GameObject* Child(GameObject* parent, const char* name, std::initializer_list<const char*> components)
    {
        std::vector<const char*> all{"RectTransform"};
        all.insert(all.end(), components.begin(), components.end());
        GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, all);
        go->QueryComponent<::Transform>()->SetParent(parent->QueryComponent<::Transform>());
        return go;
    }

    // A binary tree of vertical groups 8 deep; the 1,000 elements spread
    // over its 128 lowest groups.
    static void BuildTree(GameObject* canvas)
    {
        s_Groups = rt::New<List<Ref<ZE::RectTransform>>>();
        s_Elements = rt::New<List<Ref<ZE::RectTransform>>>();
        std::vector<GameObject*> level{Child(canvas, "Root", {})};
        level[0]->QueryComponent<UI::RectTransform>()->SetSizeDelta(Vector2f(400, 240));
        for (int depth = 0; depth < kDepth; ++depth)
        {
            std::vector<GameObject*> next;
            for (GameObject* g : level)
            {
                AddScript(*g, rt::ClassOf<VerticalLayoutGroup>());
                s_Groups->Add(Wrap<ZE::RectTransform>(g->QueryComponent<UI::RectTransform>()));
                if (depth + 1 < kDepth)
                    for (int k = 0; k < 2; ++k)
                        next.push_back(Child(g, "Group", {}));
            }
            if (depth + 1 < kDepth)
                level = next;
        }
        for (int i = 0; i < kElements; ++i)
        {
            GameObject* e = Child(level[static_cast<size_t>(i) % level.size()], "Element", {});
            auto* element = Managed<LayoutElement>(AddScript(*e, rt::ClassOf<LayoutElement>()));
            element->set_minHeight(1);
            element->set_preferredHeight(2);
            element->set_preferredWidth(20);
            s_Elements->Add(Wrap<ZE::RectTransform>(e->QueryComponent<UI::RectTransform>()));
        }
        s_Root = s_Groups->get_Item(0);
    }

    static void BuildTexts(GameObject* canvas)
    {
        s_Font = Wrap<ZE::Font>(uibench::LoadDynamicFont());
        s_Texts = rt::New<List<Ref<Text>>>();
        for (int i = 0; i < kTexts; ++i)
        {
            GameObject* go = Child(canvas, "Text", {"CanvasRenderer"});
            go->QueryComponent<UI::RectTransform>()->SetSizeDelta(Vector2f(160, 40));
            auto* text = Managed<Text>(AddScript(*go, rt::ClassOf<Text>()));
            text->set_font(s_Font);
            char label[32];
            std::snprintf(label, sizeof label, "Label number %d", i);
            text->set_text(rt::NewString(label));
            s_Texts->Add(text);
        }
    }
};

void BM_LayoutRebuildOfEightDeepVerticalGroups(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int32_t i = 0; i < kElements; ++i)
            LayoutRootRebuilder::MarkLayoutRootDirty(s_Elements->get_Item(i));
        state.ResumeTiming();
        CanvasRebuildRegistry::Instance()->RunRebuild();
    }
}
BENCHMARK(BM_LayoutRebuildOfEightDeepVerticalGroups);

// Per node and axis what the passes need at least: the node's components
// for its size sources (once per size kind) and for its controllers, its
// rectangle read, and one placement write per child.
void BM_PlainComponentQueriesAndRectWrites(benchmark::State& state)
{
    Ref<List<Ref<ZE::Component>>> components = rt::New<List<Ref<ZE::Component>>>();
    std::vector<ZE::RectTransform*> nodes;
    for (int32_t i = 0; i < s_Groups->get_Count(); ++i)
        nodes.push_back(s_Groups->get_Item(i).Get());
    for (int32_t i = 0; i < s_Elements->get_Count(); ++i)
        nodes.push_back(s_Elements->get_Item(i).Get());
    for (auto _ : state)
    {
        float sum = 0;
        for (int axis = 0; axis < 2; ++axis)
            for (ZE::RectTransform* node : nodes)
            {
                for (int query = 0; query < 3; ++query)
                {
                    node->GetComponents<ZE::Component>(components.Get());
                    sum += static_cast<float>(components->get_Count());
                }
                node->GetComponents<ZE::Component>(components.Get());
                const ZE::Rect r = node->get_rect();
                sum += axis == 0 ? r.get_width() : r.get_height();
                node->SetInsetAndSizeFromParentEdge(axis == 0 ? ZE::RectTransform::Edge::Left : ZE::RectTransform::Edge::Top, sum * 0.0f, 20);
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainComponentQueriesAndRectWrites);

void BM_TwoHundredTextsAfterAFontTextureRebuild(benchmark::State& state)
{
    for (auto _ : state)
    {
        ZE::Font::InvokeTextureRebuilt_Internal(s_Font);
        CanvasRebuildRegistry::Instance()->RunRebuild();
    }
    if (Graphic::SharedVertexHelper()->get_vertexCount() == 0)
        state.SkipWithError("the texts should draw");
}
BENCHMARK(BM_TwoHundredTextsAfterAFontTextureRebuild);

void BM_TwoHundredDirectGeneratorPopulates(benchmark::State& state)
{
    std::vector<TextGenerationSettings> settings;
    Ref<List<Ref<TextGenerator>>> generators = rt::New<List<Ref<TextGenerator>>>();
    for (int32_t i = 0; i < kTexts; ++i)
    {
        Text* text = s_Texts->get_Item(i).Get();
        settings.push_back(text->MakeGenerationSettings(text->get_rectTransform()->get_rect().get_size()));
        generators->Add(rt::New<TextGenerator>());
    }
    for (auto _ : state)
        for (int32_t i = 0; i < kTexts; ++i)
        {
            TextGenerator* g = generators->get_Item(i).Get();
            g->Invalidate();
            g->PopulateWithErrors(s_Texts->get_Item(i)->get_text(), settings[static_cast<size_t>(i)], nullptr);
            benchmark::DoNotOptimize(g->get_verts()->get_Count());
        }
}
BENCHMARK(BM_TwoHundredDirectGeneratorPopulates);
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
