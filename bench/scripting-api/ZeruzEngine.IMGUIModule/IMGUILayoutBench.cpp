// A frame of a window of 200 buttons through the managed GUI, on the GLES
// device over llvmpipe: a Layout and a Repaint pass of GUILayout buttons in
// an area drawn in a window style, against the same 200 buttons and window
// box drawn at fixed rectangles with no layout (a Layout and a Repaint pass
// too).  Both end with the device finishing its work; both run in the same
// process, so the figures are a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Modules/IMGUI/GUIResources.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/GUILayout.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"
#include "tests/Modules/IMGUI/IMGUITestEngine.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

void RegisterTexture2DClass();
// These declarations stand at global scope because inside the unnamed namespace they would name
// different functions, local to this file, and the calls would not link.
Object* MakeIMGUIBackground(int size);
TextRendering::Font* MakeIMGUITestFont(int fontSize, int glyphTextureSize, std::vector<Object*>& owned);

namespace ZE = ZeruzEngine;

namespace
{
// Edge of the square render target. It is also reported as the screen size, and the window
// rectangle leaves 4 units free on each side: 4 + 504 + 4 = 512.
constexpr int kTarget = 512;
constexpr int kButtons = 200;
// Has to divide kButtons evenly. 200 / 5 gives 40 full rows; a remainder would be cut off by the
// integer division, and RunFrames would reject the count.
constexpr int kColumns = 5;
constexpr int32_t kOwner = 77;

// In static storage, which the collector scans.
rt::Ref<ZE::GUIStyle> s_Button, s_Window;
rt::Ref<rt::Array<rt::Ref<System::String>>> s_Labels;
rt::Ref<ZE::LayoutOptions> s_Height;

// The buttons' rectangles as the layout placed them in a Repaint, from
// the area's origin, when asked for.
std::vector<ZE::Rect>* s_Placed = nullptr;

// These two are installed as function pointers in the layout code, so its idea of the screen
// agrees with the render target.
float ScreenWidth() { return float(kTarget); }
float ScreenHeight() { return float(kTarget); }

// Holds the GL device, the GUI state and the rectangles shared by both benchmarks. The constructor
// can stop early, so ready must be checked before Pass or Finish is used.
struct LayoutBench
{
    MesaGfxDevice gles;
    GfxDeviceGLES* device = nullptr;
    // Handed by reference to the helpers that open the device and make the font, and given the
    // background texture as well, so the engine objects made for the bench are collected in one
    // list.
    std::vector<Object*> owned;
    RenderLoopTestCamera target;
    ControlIDList ids;
    // The fixed rectangles are where the layout puts the buttons (rows of
    // five in the window's padding, each as wide as its label asks plus a
    // share of the row's room), taken from one laid-out frame.
    std::vector<ZE::Rect> rects;
    ZE::Rect window{4, 4, 504, 504};
    // Set by the last statement of the constructor, so it stays false when the device or the font
    // could not be made.
    bool ready = false;

    LayoutBench()
    {
        // The script classes are registered through a callback, which lets the shared test startup
        // do it at the point in its own sequence where it calls back.
        StartIMGUITestEngine([] {
            RegisterMonoManagerClass();
            RegisterMonoScriptClass();
            RegisterMonoBehaviourClass();
        });
        device = OpenIMGUITestDevice(gles, target, kTarget, owned);
        // Without a device the scripting runtime is not started either. The benchmarks still run,
        // but each reports an error instead of a time.
        if (device == nullptr)
            return;

        CreateFileSystem();
        const char* const args[] = {""};
        InitializeScriptingRuntime(".", ".", 1, args);
        CreateManagedAttributeManager();
        auto* mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.IMGUIModule.dll", "Game.dll"})
            mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        mono->m_AssemblyTypes = {2, 2, 2, 1};
        mono->AwakeFromLoad(0);
        CreateIMGUIModule();
        ZE::GUILayoutUtilityCalls::s_ScreenWidth = &ScreenWidth;
        ZE::GUILayoutUtilityCalls::s_ScreenHeight = &ScreenHeight;

        TextRendering::Font* font = MakeIMGUITestFont(10, 512, owned);
        if (font == nullptr)
            return;
        // Neither style below is given a font of its own, so the labels rely on this default.
        SetStyleDefaultFont(font->GetInstanceID());
        Object* background = MakeIMGUIBackground(32);
        owned.push_back(background);
        s_Button = ZE::GUIStyle::Make();
        // m_Ptr leads to the engine's style behind the managed one. Its fields are set directly
        // here, which keeps style setup clear of the managed property calls.
        GUIStyle& button = *static_cast<GUIStyle*>(s_Button->m_Ptr);
        button.m_States[GUIStyle::kNormal].m_Background = background->GetInstanceID();
        button.m_States[GUIStyle::kNormal].m_TextColor = ColorRGBAf(1, 1, 1, 1);
        button.m_Offsets[GUIStyle::kBorder] = RectOffset{6, 6, 6, 6};
        button.m_Offsets[GUIStyle::kMargin] = RectOffset{2, 2, 2, 2};
        button.m_Offsets[GUIStyle::kPadding] = RectOffset{6, 6, 3, 3};
        button.m_Alignment = 4;
        s_Window = ZE::GUIStyle::Make();
        GUIStyle& windowStyle = *static_cast<GUIStyle*>(s_Window->m_Ptr);
        windowStyle.m_States[GUIStyle::kNormal].m_Background = background->GetInstanceID();
        windowStyle.m_Offsets[GUIStyle::kBorder] = RectOffset{6, 6, 6, 6};
        // Takes 4 units off each side of the 504 window and leaves 496. Over 40 rows that is 12.4
        // units a row, so the button height of 9 leaves 3.4 for margins.
        windowStyle.m_Offsets[GUIStyle::kPadding] = RectOffset{4, 4, 4, 4};
        s_Labels = rt::NewArray<rt::Ref<System::String>>(kButtons);
        for (int i = 0; i < kButtons; ++i)
            (*s_Labels)[i] = rt::NewString(("Button " + std::to_string(i)).c_str());
        // One option array serves all the buttons, so the timed loop does not build a new one for
        // each call.
        s_Height = rt::NewArray<rt::Ref<ZE::LayoutOption>>(1);
        (*s_Height)[0] = ZE::LayoutOption::Height(9);
        ready = true;
    }

    // One pass over an event of the type, as the dispatch runs it.
    template<class F>
    void Pass(int64_t type, int32_t layoutMode, F&& code)
    {
        // Must come first, because the next line takes the event record from s_Current and
        // rewrites it in place.
        ZE::Event::Internal_MakeMasterEventCurrent(0);
        InputEvent& record = *static_cast<InputEvent*>(ZE::Event::s_Current->m_Ptr);
        record.type = type;
        // Puts the pointer at (-500, -500), well outside the 512 target, so no button is drawn as
        // hovered.
        record.mousePosition[0] = record.mousePosition[1] = -500;
        GUIState& state = GetGUIState();
        // Three scopes open here, GUI state, clip and GUI utility, and they close in reverse order
        // after the code has run. The same id list is used for each pass, so the Layout and
        // Repaint passes of a frame work on the same control ids.
        state.BeginGUICode(&ids);
        state.Clip().BeginOnGUI(record);
        // The layout mode must be the same in BeginGUI and EndGUI: 1 for the window that uses
        // GUILayout, 0 for the fixed one.
        ZE::GUIUtility::BeginGUI(0, kOwner, layoutMode);
        code();
        ZE::GUIUtility::EndGUI(layoutMode);
        state.Clip().EndOnGUI(record);
        state.EndGUICode();
    }

    // glFinish returns only when all earlier GL commands are complete. Without it the loop would
    // time the submission and leave part of the drawing to a later iteration.
    void Finish() { device->GetFunctionTable().glFinish(); }
};

LayoutBench& Bench()
{
    // Never deleted, so the GL device and the objects made on it are not torn down by static
    // destructors at exit.
    static LayoutBench* s_Bench = new LayoutBench();
    return *s_Bench;
}

// Runs once for Layout and once for Repaint. Both passes have to issue the same controls in the
// same order, because the second pass picks up the entries that the first one recorded.
void LayoutWindow()
{
    ZE::GUILayout::BeginArea(Bench().window, ZE::GUIContent::get_none(), s_Window);
    for (int row = 0; row < kButtons / kColumns; ++row)
    {
        ZE::GUILayout::BeginHorizontal(nullptr);
        for (int c = 0; c < kColumns; ++c)
        {
            // Labels are numbered along the rows: row 2, column 3 takes label 2 x 5 + 3 = 13.
            ZE::GUILayout::Button(ZE::GUIContent::TempText((*s_Labels)[row * kColumns + c]), s_Button, s_Height.Get());
            // Positions are final only in the Repaint pass, so the Layout pass records nothing.
            // GetLastRect refers to the latest control and must therefore follow its Button
            // directly.
            if (s_Placed != nullptr && ZE::Event::get_current()->get_type() == InputEvent::kRepaint)
                s_Placed->push_back(ZE::GUILayoutUtilityCalls::GetLastRect());
        }
        ZE::GUILayout::EndHorizontal();
    }
    ZE::GUILayout::EndArea();
}

// Draws the same content without layout: the box stands in for the background that BeginArea draws
// in the window style. It reads 200 entries of rects, so RunFrames has to fill and check them
// first.
void FixedWindow()
{
    LayoutBench& b = Bench();
    ZE::GUI::Box(b.window, ZE::GUIContent::get_none(), s_Window);
    for (int i = 0; i < kButtons; ++i)
        ZE::GUI::Button(b.rects[size_t(i)], ZE::GUIContent::TempText((*s_Labels)[i]), s_Button);
}

// The layout mode goes with the window function: LayoutWindow needs 1, while FixedWindow makes no
// GUILayout calls and passes 0.
template<void (*Window)(), int32_t kLayoutMode>
void RunFrames(benchmark::State& state)
{
    LayoutBench& b = Bench();
    if (!b.ready)
    {
        // SkipWithError only marks the run as failed; the return is what keeps the loop below from
        // using a half-built bench.
        state.SkipWithError("no GLES device over Mesa");
        return;
    }
    // Done by whichever benchmark runs first, outside its timed loop. The laid-out frame is needed
    // even when only the fixed version is selected.
    if (b.rects.empty())
    {
        std::vector<ZE::Rect> placed;
        s_Placed = &placed;
        b.Pass(InputEvent::kLayout, 1, LayoutWindow);
        b.Pass(InputEvent::kRepaint, 1, LayoutWindow);
        // Cleared before the local vector goes out of scope, which also turns recording off for
        // the timed frames.
        s_Placed = nullptr;
        // Moves each rectangle from the area's origin to the target's, since FixedWindow draws
        // outside any area. With the window at (4, 4), a button placed at (10, 20) ends up at (14,
        // 24).
        for (ZE::Rect r : placed)
            b.rects.push_back(ZE::Rect(r.m_XMin + b.window.m_XMin, r.m_YMin + b.window.m_YMin, r.m_Width, r.m_Height));
    }
    // Guards the indexing in FixedWindow, which goes up to entry 199.
    if (b.rects.size() != size_t(kButtons))
    {
        state.SkipWithError("the layout placed another number of buttons");
        return;
    }
    // One iteration is a whole frame: both passes, then the wait for the device. The fixed window
    // gets a Layout pass too, so the two differ in the layout work and not in the number of
    // passes.
    for (auto _ : state)
    {
        b.Pass(InputEvent::kLayout, kLayoutMode, Window);
        b.Pass(InputEvent::kRepaint, kLayoutMode, Window);
        b.Finish();
    }
    state.SetItemsProcessed(state.iterations() * kButtons);
}

void BM_LayoutWindowOf200Buttons(benchmark::State& state) { RunFrames<&LayoutWindow, 1>(state); }
void BM_FixedRectsOf200Buttons(benchmark::State& state) { RunFrames<&FixedWindow, 0>(state); }
}  // namespace

// Each benchmark runs for at least one second, which averages the frame time over many frames.
BENCHMARK(BM_LayoutWindowOf200Buttons)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_FixedRectsOf200Buttons)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try
    {
        // Builds the bench inside the try block, so a managed exception during setup is printed
        // and the process exits with 1.
        Bench();
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (System::Exception* e)
    {
        std::fprintf(stderr, "%s: %s\n", e->rt_class->name.c_str(), e->_message.Get() ? rt::ToUtf8(e->_message.Get()).c_str() : "");
        return 1;
    }
    return 0;
}
