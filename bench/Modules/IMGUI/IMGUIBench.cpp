// One repaint of 200 styled buttons (a nine-slice background and a label
// each) through the GUI style, beside the same 200 GUI texture draws and
// 200 cached text-generator draws made directly, on the GLES device over
// llvmpipe; both end with the device finishing its work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Modules/IMGUI/GUIResources.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "tests/Modules/IMGUI/IMGUITestEngine.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"

// Draws the same grid of buttons in two ways and times both on one GLES device. IMGUIBench starts
// the engine, device, font, style, rectangles and labels once, on the first call to Bench, and
// both benchmarks share it. Each benchmark opens a repaint event, draws the whole grid per
// iteration, waits for the device, and closes the event after the loop. If set-up fails, ready
// stays false and the benchmarks report a skip. main owns the lifetime and releases the bench
// before it returns.
void RegisterTexture2DClass();
Object* MakeIMGUIBackground(int size);
TextRendering::Font* MakeIMGUITestFont(int fontSize, int glyphTextureSize, std::vector<Object*>& owned);

namespace
{
constexpr int kTarget = 512;
constexpr int kButtons = 200;

// Members are destroyed in reverse order, so gles, declared first, outlives the other members. The
// constructor returns early when the device or the font is missing, and only its last line sets
// ready.
struct IMGUIBench
{
    MesaGfxDevice gles;
    GfxDeviceGLES* device = nullptr;
    std::vector<Object*> owned;
    RenderLoopTestCamera target;
    TextRendering::Font* font = nullptr;
    Object* background = nullptr;
    GUIStyle style;
    std::vector<GUIRect> rects;
    std::vector<GUIContent> labels;
    bool ready = false;

    IMGUIBench()
    {
        StartIMGUITestEngine();
        device = OpenIMGUITestDevice(gles, target, kTarget, owned);
        if (device == nullptr)
            return;
        CreateGUIStates();
        if (!MakeFont())
            return;
        background = MakeIMGUIBackground(32);
        owned.push_back(background);
        // The style refers to its background by instance ID rather than by pointer; the object
        // itself is listed in owned.
        style.m_States[GUIStyle::kNormal].m_Background = background->GetInstanceID();
        style.m_States[GUIStyle::kNormal].m_TextColor = ColorRGBAf(1, 1, 1, 1);
        // The direct draws repeat these numbers by hand as the four 6s of the border and the
        // insets of the text area. Change both places together, or the two benchmarks no longer
        // draw the same thing.
        style.m_Offsets[GUIStyle::kBorder] = RectOffset{6, 6, 6, 6};
        style.m_Offsets[GUIStyle::kPadding] = RectOffset{6, 6, 3, 3};
        style.m_Alignment = 4;
        for (int i = 0; i < kButtons; ++i)
        {
            // Five buttons per row, 40 rows, all inside the 512 target: button 199 sits at x = 8 +
            // 4 * 100 = 408 and y = 8 + 39 * 12 = 476, and ends at 504 and 487.
            rects.push_back(GUIRect{float(8 + (i % 5) * 100), float(8 + (i / 5) * 12), 96, 11});
            GUIContent c;
            // The label is plain ASCII, so widening each char gives valid UTF-16.
            for (char ch : "Button " + std::to_string(i))
                c.text.push_back(char16_t(ch));
            labels.push_back(c);
        }
        ready = true;
    }

    bool MakeFont()
    {
        font = MakeIMGUITestFont(10, 512, owned);
        if (font == nullptr)
            return false;
        SetStyleDefaultFont(font->GetInstanceID());
        return true;
    }

    // Prepares display 0 for drawing and returns its state. The event has to be filled in before
    // BeginOnGUI receives it, and the caller must pair this with EndOnGUI after its loop.
    GUIState& BeginRepaint()
    {
        GUIState& s = *GetGUIStateForDisplay(0);
        s.Event() = InputEvent(0);
        s.Event().type = InputEvent::kRepaint;
        // Far outside the grid, so the pointer is over no button.
        s.Event().mousePosition[0] = s.Event().mousePosition[1] = -500;
        s.Clip().BeginOnGUI(s.Event());
        return s;
    }

    // glFinish returns only when the queued GL commands are done, so the rendering itself is
    // counted in the iteration that issued it.
    void Finish() { device->GetFunctionTable().glFinish(); }

    // The cached generators hold device buffers: they go before the device.
    ~IMGUIBench() { TextRendering::FlushCachedTextGenerators(); }
};

// Owned by main and let go before it returns: at exit the thread's current
// context slot is already gone, and the device's teardown needs it.
std::unique_ptr<IMGUIBench> g_Bench;

// Built on first use, inside a benchmark, so main can check the environment before any engine code
// starts. A call after main's reset would build a second bench.
IMGUIBench& Bench()
{
    if (!g_Bench)
        g_Bench = std::make_unique<IMGUIBench>();
    return *g_Bench;
}

void BM_StyledButtons(benchmark::State& state)
{
    IMGUIBench& b = Bench();
    if (!b.ready)
    {
        state.SkipWithError("no GLES device over Mesa");
        return;
    }
    GUIState& s = b.BeginRepaint();
    for (auto _ : state)
    {
        // IDs run from 1000 to 1199, one for each button.
        for (int i = 0; i < kButtons; ++i)
            b.style.DrawWithControlID(s, b.rects[size_t(i)], b.labels[size_t(i)], 1000 + i, false);
        b.Finish();
    }
    s.Clip().EndOnGUI(s.Event());
    state.SetItemsProcessed(state.iterations() * kButtons);
}

// The same work by hand: each background through the GUI texture drawing,
// each label's cached generator drawn with the text material.
void BM_DirectDraws(benchmark::State& state)
{
    IMGUIBench& b = Bench();
    if (!b.ready)
    {
        state.SkipWithError("no GLES device over Mesa");
        return;
    }
    GUIState& s = b.BeginRepaint();
    Material* clip = GetIMGUIClipMaterial();
    Material* text = GetIMGUIClipTextMaterial();
    static const FastPropertyName kColor("_Color"), kMainTex("_MainTex");
    // Colour and font texture are the same for all labels, so they are set once, outside the timed
    // loop.
    text->SetColor(kColor, ColorRGBAf(1, 1, 1, 1));
    text->SetTexture(kMainTex, b.font->GetFontTexture());
    const uint32_t white = 0xFFFFFFFFu;
    Shader* textShader = text->GetShader();
    const int subShader = textShader != nullptr ? int(textShader->GetActiveSubShaderIndex()) : 0;
    Object* background = InstanceIDToObject(b.background->GetInstanceID());
    for (auto _ : state)
    {
        for (int i = 0; i < kButtons; ++i)
        {
            const GUIRect& r = b.rects[size_t(i)];
            DrawGUITexture(r, background, 6, 6, 6, 6, white, clip, -1);
            const GUIContent& label = b.labels[size_t(i)];
            // The lookup stays inside the loop, so its cost counts for each label in each
            // iteration.
            TextRendering::CachedTextGenerator& g = TextRendering::GetCachedTextGenerator(
                reinterpret_cast<const uint16_t*>(label.text.data()), label.text.size(), &b.font->GetImpl(), 4, 1, true, true,
                ColorRGBA32(255, 255, 255, 255), 0, 0.0f, 16.0f, 1.0f, 1.0f, 0, 5);
            // The button rectangle less the style's padding: button 0 at (8, 8) sized 96 x 11
            // gives a text area at (14, 11) sized 84 x 5.
            TextRendering::Rectf area;
            area.x = r.x + 6;
            area.y = r.y + 3;
            area.width = r.width - 12;
            area.height = r.height - 6;
            const TextRendering::TextPoint at = g.GetOrigin(area);
            // The label is positioned by moving the view matrix to the origin found above, so the
            // generator needs no per-button geometry.
            Matrix4x4f view;
            view.SetTranslate(Vector3f(at.x, at.y, 0));
            b.device->SetViewMatrix(view);
            // A result of -1 means there is no pass to draw with; otherwise the value tells Draw
            // which vertex channels to supply.
            const int channels = text->SetPass(0, GetDefaultPassContext(), subShader);
            if (channels != -1)
                g.Draw(*b.device, uint32_t(channels), 0);
            // Back to identity, or the next button's background would be shifted by this label's
            // origin.
            Matrix4x4f identity;
            identity.SetIdentity();
            b.device->SetViewMatrix(identity);
        }
        b.Finish();
    }
    s.Clip().EndOnGUI(s.Event());
    state.SetItemsProcessed(state.iterations() * kButtons);
}
}  // namespace

// Each benchmark runs for at least one second, which evens out noise between repaints.
BENCHMARK(BM_StyledButtons)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_DirectDraws)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
// Without the source directory it returns 2 before any benchmark runs.
int main(int argc, char** argv)
{
    if (std::getenv("ZERUZ_SOURCE_DIR") == nullptr)
    {
        std::fprintf(stderr, "zeruz_imgui_bench: set ZERUZ_SOURCE_DIR to the source tree (its data/shaders are read)\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The bench goes while main is still running, as the note at g_Bench requires.
    g_Bench.reset();
    benchmark::Shutdown();
    return 0;
}
