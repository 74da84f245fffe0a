#include "game/scene/RenderFxSettings.h"

namespace Game
{
namespace Z = ZeruzEngine;

void RenderFxSettings::Ctor()
{
    m_aSlotColors = rt::NewArray<Z::Color>(kSlots);
    for (int32_t i = 0; i < kSlots; ++i)
        m_aSlotColors->data()[i] = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

Z::Color RenderFxSettings::GetSlotColor(int32_t slot)
{
    if (m_aSlotColors == nullptr || slot < 0 || slot >= m_aSlotColors->get_Length())
        return Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    return m_aSlotColors->data()[slot];
}
}  // namespace Game

void Game::RenderFxSettings::rt_Describe(rt::ClassBuilder<RenderFxSettings>& b)
{
    b.Ctor<&RenderFxSettings::Ctor>().Field("m_aSlotColors", &RenderFxSettings::m_aSlotColors).Method<&RenderFxSettings::GetSlotColor>("GetSlotColor");
}

ZERUZ_REGISTER(Game::RenderFxSettings)
