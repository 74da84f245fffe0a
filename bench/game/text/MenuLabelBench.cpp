// Laying out a 200-glyph menu label (its glyph items taken from the pool
// and placed line by line) against the engine's text generator populating
// the same text in the same font and size, in one run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/game/text/FontWorld.h"
#include "game/menu/MenuTextLabel.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace glyphtest
{
// A material over the menu text shader, as the player's glyph materials
// are (one without a shader would look for the default shader on every
// property it is given).
Object* NewShadedMaterial();
}

namespace
{
namespace Z = ZeruzEngine;
using Game::Ref;

constexpr int32_t kSize = 16;

struct LabelWorld
{
    Ref<Z::Font> font;
    Ref<System::String> text;
    Ref<Game::MenuTextLabel> label;
    Ref<Z::TextGenerator> generator;
    Z::TextGenerationSettings settings;
};

// 200 characters: words of Latin letters and digits over four lines.
std::string Text200()
{
    const std::string words[] = {"menu", "Label", "glyph", "42", "layout", "Quad", "score", "7"};
    std::string out;
    for (size_t i = 0; out.size() < 200; ++i)
    {
        if (!out.empty())
            out += (i % 9 == 0) ? '\n' : ' ';
        out += words[i % 8];
    }
    out.resize(200);
    return out;
}

LabelWorld& Setup()
{
    static LabelWorld* w = [] {
        LabelWorld* made = new LabelWorld;
        made->font = gamebench::StartFontWorld();
        made->text = rt::NewString(Text200().c_str());
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Label"));
        made->label = go->AddComponent<Game::MenuTextLabel>();
        made->label->m_hPresetFont = made->font;
        made->label->m_presetSize = kSize;
        made->label->m_presetAnchor = 0;
        made->label->m_hPresetMaterial =
            rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewShadedMaterial())));
        made->label->m_hSourceText = made->text;
        made->label->Init();
        made->generator = rt::New<Z::TextGenerator>(256);
        made->settings.font = made->font;
        made->settings.color = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
        made->settings.fontSize = kSize;
        made->settings.lineSpacing = 1.0f;
        made->settings.scaleFactor = 1.0f;
        made->settings.horizontalOverflow = 1;
        made->settings.verticalOverflow = 1;
        made->settings.generationExtents = Z::Vector2(4096.0f, 4096.0f);
        made->settings.pivot = Z::Vector2(0.0f, 1.0f);
        return made;
    }();
    return *w;
}

void BM_MenuTextLabelLayout(benchmark::State& state)
{
    LabelWorld& w = Setup();
    for (auto _ : state)
    {
        w.label->SetText(w.text);
        benchmark::DoNotOptimize(w.label->m_hGlyphs->get_Count());
    }
}
BENCHMARK(BM_MenuTextLabelLayout);

void BM_TextGeneratorPopulate(benchmark::State& state)
{
    LabelWorld& w = Setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.generator->PopulateAlways(w.text, w.settings));
}
BENCHMARK(BM_TextGeneratorPopulate);
}  // namespace
BENCHMARK_MAIN();
