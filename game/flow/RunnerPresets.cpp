// The level start's choice of its two presets from the game's preset
// library and the queries on their times.
#include "game/actors/PresetLibrary.h"
#include "game/flow/LevelRunner.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"

namespace Game
{
namespace
{
// Place `index` (1-based) of the library's indexed presets or, without one,
// its first preset of kind 0 named so; `current` when none is named so.  A
// place past the indexed presets is the level's data error: the array's
// index error.
Ref<PresetLibraryPreset> Pick(PresetLibrary* library, int32_t index, Ref<System::String> name, Ref<PresetLibraryPreset> current)
{
    if (index != 0)
    {
        Ref<rt::Array<Ref<PresetLibraryPreset>>> indexed =
            library != nullptr && library->m_hPresetArray != nullptr ? library->m_hPresetArray : rt::NewArray<Ref<PresetLibraryPreset>>(0);
        return (*indexed)[index - 1];
    }
    // A level's unset name is the empty name.
    Ref<PresetLibraryPreset> found = library != nullptr ? library->FindPreset(name != nullptr ? name : rt::NewString("")) : nullptr;
    return found != nullptr ? found : current;
}
}  // namespace

void LevelRunner::PickPresets()
{
    // A level using neither leaves its presets alone.
    if (!m_bUsePresetA && !m_bUsePresetB)
        return;
    Ref<GameTunables> tunables = Services::GetTunables();
    Ref<PresetLibrary> library = tunables != nullptr ? tunables->GetPresetLibrary() : nullptr;
    if (m_bUsePresetA)
        m_hPresetA = Pick(library.Get(), m_iPresetAIndex, m_sPresetAName, m_hPresetA);
    if (m_bUsePresetB)
        m_hPresetB = Pick(library.Get(), m_iPresetBIndex, m_sPresetBName, m_hPresetB);
}

bool LevelRunner::IsBeforePresetALimit()
{
    return m_hPresetA != nullptr && GetLevelTime(true) < m_hPresetA->m_fTime;
}

bool LevelRunner::IsWithinPresetBLimit(float time)
{
    return m_hPresetB != nullptr && time <= m_hPresetB->m_fTime;
}
}  // namespace Game
