// The level's screen-wave presets: the component's defaults, its place as
// the class-wide library and its look-ups by name.
#include <algorithm>
#include <vector>

#include "game/flow/GameSessionState.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace Game
{
// The time of curve A's last key serves as the duration, so keys at 0, 0.4 and 2.5 give 2.5. With
// no curve, or one of fewer than two keys, it is 1.
float ScreenWavePreset::GetDuration()
{
    if (m_hCurveA != nullptr)
    {
        const int32_t keys = m_hCurveA->get_length();
        if (keys >= 2)
            return m_hCurveA->GetKey(keys - 1).m_Time;
    }
    return 1.0f;
}

void ScreenWaveLibrary::Ctor()
{
    m_hKinds = rt::NewArray<Ref<ScreenWaveKind>>(kKindCount);
    // Slot i holds the kind whose value is i, so a kind can be looked up by its value.
    for (int32_t i = 0; i < kKindCount; ++i)
    {
        Ref<ScreenWaveKind> kind = rt::New<ScreenWaveKind>();
        kind->m_iValue = i;
        (*m_hKinds)[i] = kind;
    }
    m_hPresets = rt::New<List<Ref<ScreenWavePreset>>>();
}

void ScreenWaveLibrary::Awake()
{
    // The latest library to wake replaces the one registered before it, which is why OnDestroy
    // compares before it clears.
    GameSessionState::SetWaveLibrary(this);
}

void ScreenWaveLibrary::OnDestroy()
{
    // Only its own: a later level's library stays.
    if (GameSessionState::GetWaveLibrary().Get() == this)
        GameSessionState::SetWaveLibrary(nullptr);
}

// Takes the first match in list order, so a later preset with the same name is not reached. Null
// entries are skipped, and a null list gives null.
Ref<ScreenWavePreset> ScreenWaveLibrary::FindPreset(Ref<System::String> name)
{
    for (int32_t i = 0; m_hPresets != nullptr && i < m_hPresets->get_Count(); ++i)
    {
        Ref<ScreenWavePreset> d = m_hPresets->get_Item(i);
        // An empty name never matches, not even an empty one asked for.
        if (d != nullptr && d->m_hName != nullptr && d->m_hName->get_Length() > 0 && rt::KeyEquals(d->m_hName, name))
            return d;
    }
    return nullptr;
}

void ScreenWaveLibrary::AddPresetNames(Ref<List<Ref<System::String>>> names)
{
    if (names == nullptr)
        return;
    for (int32_t i = 0; m_hPresets != nullptr && i < m_hPresets->get_Count(); ++i)
        if (Ref<ScreenWavePreset> d = m_hPresets->get_Item(i); d != nullptr && d->m_hName != nullptr && d->m_hName->get_Length() > 0)
            names->Add(d->m_hName);
    // Sorts the whole list, including names the caller had already put in it, and keeps
    // duplicates. Names that compare equal, such as "Wave" and "wave", stay in the order they were
    // added because the sort is stable.
    std::vector<Ref<System::String>> sorted;
    for (int32_t i = 0; i < names->get_Count(); ++i)
        sorted.push_back(names->get_Item(i));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Ref<System::String>& a, const Ref<System::String>& b) { return ComparePresetNames(a, b) < 0; });
    for (int32_t i = 0; i < names->get_Count(); ++i)
        names->set_Item(i, sorted[size_t(i)]);
}

// Letter by letter in lower case; null sorts first.
int32_t ScreenWaveLibrary::ComparePresetNames(Ref<System::String> a, Ref<System::String> b)
{
    if (a == nullptr || b == nullptr)
        return a == nullptr ? (b == nullptr ? 0 : -1) : 1;
    const int32_t n = std::min(a->get_Length(), b->get_Length());
    for (int32_t i = 0; i < n; ++i)
    {
        const char16_t x = System::Char::ToLower(a->Chars()[i]), y = System::Char::ToLower(b->Chars()[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // All shared letters match here, so the shorter name goes first: "wave" before "wave2".
    return a->get_Length() == b->get_Length() ? 0 : (a->get_Length() < b->get_Length() ? -1 : 1);
}
}  // namespace Game
