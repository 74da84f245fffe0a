// The screen wave catalog's look-ups by name: empty names never match,
// case matters when finding but not when sorting, and a wave's length is
// its main curve's last key or 1 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/GameSessionState.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace screenwavepresettest
{
using namespace Game;
namespace Z = ZeruzEngine;

// A null name leaves the preset without a string at all, which the look-ups must handle separately
// from an empty one.
Ref<ScreenWavePreset> WavePreset(const char* name)
{
    Ref<ScreenWavePreset> d = rt::New<ScreenWavePreset>();
    d->m_hName = name != nullptr ? rt::NewString(name) : nullptr;
    return d;
}

// The library is a component: it lives on a game object of the scene, and
// the session's library is put back after each case.
class ScreenWavePresets : public testing::Test
{
protected:
    void SetUp() override { m_Previous = GameSessionState::GetWaveLibrary(); }
    void TearDown() override
    {
        // Destroyed at once and not at the end of a frame, so this case's libraries are gone
        // before the saved one is put back in the session.
        for (Ref<Z::GameObject>& o : m_Objects)
            Z::Object::DestroyImmediate(o.Get());
        m_Objects.clear();
        GameSessionState::SetWaveLibrary(m_Previous);
        m_Previous = nullptr;
    }
    // Each call makes an object of its own and remembers it for the tear-down. Presets go in as
    // given, null entries included, and keep their order.
    Ref<ScreenWaveLibrary> WaveLibrary(std::vector<Ref<ScreenWavePreset>> presets)
    {
        m_Objects.push_back(rt::New<Z::GameObject>(rt::NewString("Screen Waves")));
        Ref<ScreenWaveLibrary> library = m_Objects.back()->AddComponent<ScreenWaveLibrary>();
        for (auto& p : presets)
            library->m_hPresets->Add(p);
        return library;
    }
    Ref<ScreenWaveLibrary> m_Previous;
    std::vector<Ref<Z::GameObject>> m_Objects;
};

TEST_F(ScreenWavePresets, FindPresetTakesTheFirstNonEmptyExactName)
{
    Ref<ScreenWavePreset> empty = WavePreset(""), unnamed = WavePreset(nullptr), flash = WavePreset("Flash"),
                              flash2 = WavePreset("Flash"), lower = WavePreset("flash");
    // The empty, unnamed and null entries stand before the first match, so the search has to pass
    // over them without stopping or failing.
    Ref<ScreenWaveLibrary> library = WaveLibrary({empty, unnamed, nullptr, flash, flash2, lower});
    EXPECT_TRUE(library->FindPreset(rt::NewString("")) == nullptr);
    EXPECT_TRUE(library->FindPreset(nullptr) == nullptr);
    // Two presets share this name; the earlier one in the list wins.
    EXPECT_EQ(library->FindPreset(rt::NewString("Flash")).Get(), flash.Get());
    EXPECT_EQ(library->FindPreset(rt::NewString("flash")).Get(), lower.Get());
    EXPECT_TRUE(library->FindPreset(rt::NewString("FLASH")) == nullptr);
    // The name is not trimmed: one trailing space is enough to miss.
    EXPECT_TRUE(library->FindPreset(rt::NewString("Flash ")) == nullptr);
}

TEST_F(ScreenWavePresets, AddPresetNamesAppendsNamedOnesAndSortsTheWholeListIgnoringCase)
{
    Ref<ScreenWaveLibrary> library = WaveLibrary({WavePreset("shake"), WavePreset(""), WavePreset("Blur"), WavePreset(nullptr), WavePreset("alpha")});
    Ref<List<Ref<System::String>>> names = rt::New<List<Ref<System::String>>>();
    // These are in the list beforehand, out of order, to show that the sort covers old entries
    // along with new ones.
    names->Add(rt::NewString("Zoom"));
    names->Add(rt::NewString("b"));
    library->AddPresetNames(names);
    std::vector<std::string> got;
    for (int32_t i = 0; i < names->get_Count(); ++i)
        got.push_back(rt::ToUtf8(names->get_Item(i).Get()));
    // Two names were there and three are added; the empty and the missing one are left out.
    // Sorting by character code would put Blur and Zoom ahead of alpha. b precedes Blur because it
    // is the shorter of two names that begin alike.
    EXPECT_EQ(got, (std::vector<std::string>{"alpha", "b", "Blur", "shake", "Zoom"}));

    EXPECT_EQ(ScreenWaveLibrary::ComparePresetNames(rt::NewString("ABC"), rt::NewString("abc")), 0);
    // By character code the small a would come after the capital A and turn this result round.
    EXPECT_LT(ScreenWaveLibrary::ComparePresetNames(rt::NewString("ab"), rt::NewString("ABC")), 0);
    EXPECT_GT(ScreenWaveLibrary::ComparePresetNames(rt::NewString("b"), rt::NewString("A")), 0);
}

TEST_F(ScreenWavePresets, ADurationIsTheMainCurvesLastKeyOrOneSecond)
{
    Ref<ScreenWavePreset> d = WavePreset("Wave");
    // There is no curve yet, so the default of 1 s applies.
    EXPECT_EQ(d->GetDuration(), 1.0f);
    d->m_hCurveA = rt::New<Z::AnimationCurve>();
    d->m_hCurveA->AddKey(Z::Keyframe(2.5f, 1.0f));
    // One key is not enough: its time of 2.5 is ignored until the curve has more.
    EXPECT_EQ(d->GetDuration(), 1.0f);
    d->m_hCurveA->AddKey(Z::Keyframe(0.0f, 0.0f));
    d->m_hCurveA->AddKey(Z::Keyframe(0.75f, 0.5f));
    // Keys are kept in order of time, so the last one is at 2.5 although it was added first; the
    // most recently added is at 0.75.
    EXPECT_EQ(d->GetDuration(), 2.5f);
}
}  // namespace screenwavepresettest
