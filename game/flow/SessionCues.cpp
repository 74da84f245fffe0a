// The session's screen cues: the definitions of the class-wide wave
// library by number or name, which the flow controller starts as screen
// effects at a point.
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"

namespace Game
{
Ref<ScreenWaveDefinition> GameSessionState::FindScreenCue(int32_t index)
{
    Ref<ScreenWaveLibrary> library = GetWaveLibrary();
    if (library == nullptr || index < 0 || index >= library->m_hDefinitions->get_Count())
        return nullptr;
    return library->m_hDefinitions->get_Item(index);
}

Ref<ScreenWaveDefinition> GameSessionState::FindScreenCue(Ref<System::String> name)
{
    Ref<ScreenWaveLibrary> library = GetWaveLibrary();
    for (int32_t i = 0; library != nullptr && i < library->m_hDefinitions->get_Count(); ++i)
    {
        Ref<ScreenWaveDefinition> d = library->m_hDefinitions->get_Item(i);
        if (d != nullptr && d->m_hName != nullptr && d->m_hName->get_Length() > 0 && rt::KeyEquals(d->m_hName, name))
            return d;
    }
    return nullptr;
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
