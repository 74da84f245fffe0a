// The input field's typing path against its plain peer, measured in the
// same process so the figure is a ratio:
// - 1,000 characters typed one at a time into the on-screen keyboard model
//   of a focused single-line field, each followed by the field's late
//   update (the keyboard's text through the character filter into the
//   value, the value event, the label refresh) and the canvas rebuild (the
//   label's mesh and the caret's);
// - the same 1,000 TextGenerator populates of the growing text alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Classes/Input/Keyboard.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ui/Core/Text.h"
#include "ui/Widgets/InputField.h"
#include "bench/ui/UIBenchWorld.h"

namespace
{
using namespace ZeruzUI;
using ::GameObject;
namespace ZE = ZeruzEngine;

// Keys typed in one iteration, and also the value length and the number of change events expected
// at its end.
constexpr int kKeys = 1000;

// In static storage, which the collector scans.
Ref<InputField> s_Field;
Ref<EventSystem> s_System;
Ref<ZE::Font> s_Font;
// Raised by ChangeCounter and reset before the typing of each iteration, so it counts the value
// events of that iteration only.
int s_Changes = 0;

using uibench::AddScript;
using uibench::Managed;
using uibench::Wrap;

// The value event's listener. It is a managed object because the action binds to a managed
// instance, and it ignores the text so that it adds next to nothing to the time.
struct ChangeCounter : System::Object
{
    void Heard(Ref<System::String>) { ++s_Changes; }
    ZERUZ_CLASS(ChangeCounter, System::Object, "Game.dll", "UIBench", "ChangeCounter") { b.Method<&ChangeCounter::Heard>("Heard"); }
};

struct World
{
    World()
    {
        uibench::StartWorld();
        // Set before any field exists, so the field sees this platform from its creation on.
        InputField::s_PlatformForTests = 8;
        GameObject* canvas = uibench::MakeCanvas();
        GameObject* es = CreateGameObjectWithHideFlags("EventSystem", true, 0, {"Transform"});
        s_System = Managed<EventSystem>(AddScript(*es, rt::ClassOf<EventSystem>()));

        s_Font = Wrap<ZE::Font>(uibench::LoadDynamicFont());

        GameObject* field = CreateGameObjectWithHideFlags("Field", true, 0, {"RectTransform"});
        field->QueryComponent<::Transform>()->SetParent(canvas->QueryComponent<::Transform>());
        field->QueryComponent<UI::RectTransform>()->SetSizeDelta(Vector2f(300, 40));
        GameObject* label = CreateGameObjectWithHideFlags("Label", true, 0, {"RectTransform", "CanvasRenderer"});
        // The label sits under the field and the field under the canvas, both 300 by 40, so the
        // text has the whole field to itself.
        label->QueryComponent<::Transform>()->SetParent(field->QueryComponent<::Transform>());
        label->QueryComponent<UI::RectTransform>()->SetSizeDelta(Vector2f(300, 40));
        auto* text = Managed<Text>(AddScript(*label, rt::ClassOf<Text>()));
        text->set_font(s_Font);
        s_Field = Managed<InputField>(AddScript(*field, rt::ClassOf<InputField>()));
        s_Field->set_label(text);
        // The keys are the letters a to z, which this filter lets through, so it runs for each key
        // but drops none.
        s_Field->set_characterFilter(CharacterFilter::Alphanumeric);
        s_Field->set_hideMobileInput(true);
        s_Field->get_onValueChanged()->AddListener(ZE::Events::ZeruzAction<Ref<System::String>>::Bind<&ChangeCounter::Heard>(rt::New<ChangeCounter>()));
        // Gets the first build of the label out of the way before anything is timed.
        CanvasRebuildRegistry::Instance()->RunRebuild();
    }
};

// The letters typed, in order.
char16_t Key(int i) { return static_cast<char16_t>(u'a' + i % 26); }

void BM_ThousandKeysThroughTheKeyboardModel(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // Empties the field left full by the iteration before, so each one grows from 0 to 1,000
        // characters.
        s_Field->set_text(rt::NewString(""));
        s_Field->Activate();
        // Lets the field act on the activation before the keyboard is fetched below, as the typing
        // goes through that keyboard.
        s_Field->LateUpdate();
        KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
        KeyboardEditor& editor = keyboard->textField();
        // Reset after the field is emptied, so a change event raised by that isn't counted as a
        // key.
        s_Changes = 0;
        state.ResumeTiming();
        for (int i = 0; i < kKeys; ++i)
        {
            // The selection is read afresh for each key because it moves as text goes in. With
            // nothing selected, the replacement is a plain insertion of one letter.
            keyboard->UserReplaces(editor.selection, std::u16string(1, Key(i)));
            s_Field->LateUpdate();
            CanvasRebuildRegistry::Instance()->RunRebuild();
        }
        state.PauseTiming();
        // All three must hold: no key lost on the way to the value, exactly one event for each
        // key, and a caret renderer, which shows that the caret was part of the rebuilds.
        if (s_Field->get_text()->get_Length() != kKeys || s_Changes != kKeys || s_Field->m_CaretRenderer.IsNull())
            state.SkipWithError("every key should reach the value, its event and the caret");
        // Closes the session outside the measured time, so the next iteration can activate the
        // field anew.
        s_Field->Deactivate();
        state.ResumeTiming();
    }
}
// One iteration is 1,000 keys, so the milliseconds shown can be read as microseconds per key.
BENCHMARK(BM_ThousandKeysThroughTheKeyboardModel)->Unit(benchmark::kMillisecond);

void BM_ThousandPopulatesOfTheGrowingText(benchmark::State& state)
{
    Text* label = s_Field->get_label().Get();
    // Taken from the field's own label and its rectangle, so font and size match what the typing
    // benchmark lays out.
    TextGenerationSettings settings = label->MakeGenerationSettings(label->get_rectTransform()->get_rect().get_size());
    // A thousand letters don't fit the 300 by 40 rectangle; this keeps the generator going past
    // its edge, so the work grows with the text.
    settings.generateOutOfBounds = true;
    Ref<TextGenerator> generator = rt::New<TextGenerator>();
    std::u16string typed;
    for (auto _ : state)
    {
        typed.clear();
        for (int i = 0; i < kKeys; ++i)
        {
            // Each populate gets the whole text so far, a, ab, abc and on to 1,000 letters, which
            // makes 500,500 characters in one iteration. Making the managed string is part of the
            // measured time.
            typed.push_back(Key(i));
            generator->PopulateWithErrors(rt::NewStringUtf16(typed.data(), static_cast<int32_t>(typed.size())), settings, nullptr);
            benchmark::DoNotOptimize(generator->get_characterCount());
        }
    }
}
BENCHMARK(BM_ThousandPopulatesOfTheGrowingText)->Unit(benchmark::kMillisecond);
}  // namespace

ZERUZ_REGISTER(ChangeCounter)

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try
    {
        // Both benchmarks use the field built here, the second for its label and settings, so it
        // has to exist before they run.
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
