// The level start's choice of its two tuning presets and the queries on
// their time limits.
#include "game/flow/LevelRunner.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"

namespace Game
{
namespace
{
// Place `index` (1-based) of the list, or without one the first preset of
// kind 0 named so; `current` when none is named so.  A place past the
// list's end is the level's data error: the list's index error.
Ref<TunablePreset> Pick(List<Ref<TunablePreset>>* presets, int32_t index, System::String* name, Ref<TunablePreset> current)
{
    if (index != 0)
        return presets->get_Item(index - 1);
    const std::string wanted = name != nullptr ? rt::ToUtf8(name) : std::string();
    for (int32_t i = 0; i < presets->get_Count(); ++i)
        if (TunablePreset* p = presets->get_Item(i).Get(); p != nullptr && p->m_iKind == 0 && p->m_sName != nullptr && rt::ToUtf8(p->m_sName.Get()) == wanted)
            return presets->get_Item(i);
    return current;
}
}  // namespace

void LevelRunner::PickPresets()
{
    // A level using neither leaves the tunables alone.
    if (!m_bUsePresetA && !m_bUsePresetB)
        return;
    Ref<GameTunables> tunables = Services::GetTunables();
    Ref<List<Ref<TunablePreset>>> presets = tunables != nullptr ? tunables->GetPresets() : nullptr;
    if (presets == nullptr)
        presets = rt::New<List<Ref<TunablePreset>>>();
    if (m_bUsePresetA)
        m_hPresetA = Pick(presets.Get(), m_iPresetAIndex, m_sPresetAName.Get(), m_hPresetA);
    if (m_bUsePresetB)
        m_hPresetB = Pick(presets.Get(), m_iPresetBIndex, m_sPresetBName.Get(), m_hPresetB);
}

bool LevelRunner::IsBeforePresetALimit()
{
    return m_hPresetA != nullptr && GetLevelTime(true) < m_hPresetA->m_fTimeLimit;
}

bool LevelRunner::IsWithinPresetBLimit(float time)
{
    return m_hPresetB != nullptr && time <= m_hPresetB->m_fTimeLimit;
}
}  // namespace Game
