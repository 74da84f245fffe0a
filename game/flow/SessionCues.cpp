// The session's screen cues: the presets of the class-wide wave
// library by number or name, which the flow controller starts as screen
// effects at a point.
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"

namespace Game
{
Ref<ScreenWavePreset> GameSessionState::FindScreenCue(int32_t index)
{
    Ref<ScreenWaveLibrary> library = GetWaveLibrary();
    if (library == nullptr || library->m_hPresets == nullptr || index < 0 || index >= library->m_hPresets->get_Count())
        return nullptr;
    return library->m_hPresets->get_Item(index);
}

Ref<ScreenWavePreset> GameSessionState::FindScreenCue(Ref<System::String> name)
{
    Ref<ScreenWaveLibrary> library = GetWaveLibrary();
    return library != nullptr ? library->FindPreset(name) : nullptr;
}

void GameFlowController::ShowScreenCueAt(int32_t index, Ref<System::Object> owner, float x, float y)
{
    StartScreenEffectAtPosition(index, owner, x, y);
}

void GameFlowController::ShowScreenCueNamed(Ref<System::String> name, float x, float y)
{
    StartNamedScreenEffectAtPosition(name, x, y);
}
}  // namespace Game
