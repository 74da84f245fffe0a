#include "game/input/ActionJudge.h"

namespace Game
{
void ActionJudge::Ctor()
{
    Reset();
    m_iResets = 0;
}

void ActionJudge::Reset()
{
    m_fTimeScale = 1.0f;
    m_fSlowedTimeScale = 1.0f;
    m_fFade = 1.0f;
    ++m_iResets;
}

void ActionJudge::rt_Describe(rt::ClassBuilder<ActionJudge>& b)
{
    b.Ctor<&ActionJudge::Ctor>()
        .Field("m_fTimeScale", &ActionJudge::m_fTimeScale)
        .Field("m_fSlowedTimeScale", &ActionJudge::m_fSlowedTimeScale)
        .Field("m_fFade", &ActionJudge::m_fFade)
        .Field("m_iResets", &ActionJudge::m_iResets)
        .Method<&ActionJudge::Reset>("Reset");
}
}  // namespace Game

ZERUZ_REGISTER(Game::ActionJudge)
