// The level's settings component, on the timeline object or under it: the
// per-slot values the level's players are drawn with.  Only the slot
// colours are here so far; the ride values, offsets, divisors and the
// camera block join with their users.
#pragma once
#include <cstdint>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

namespace Game
{
struct RenderFxSettings : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kSlots = 18;
    // One colour per player slot; white until authored.
    rt::Ref<rt::Array<ZeruzEngine::Color>> m_aSlotColors;

    void Ctor();
    // The slot's colour; a slot the authored table does not reach is white.
    ZeruzEngine::Color GetSlotColor(int32_t slot);
    ZERUZ_CLASS(RenderFxSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "RenderFxSettings");
};
}  // namespace Game
