#include "game/levelobjects/LevelEvent.h"

namespace Game
{
void LevelEvent::Ctor()
{
    m_iId = -1;
    m_hTimedAction = rt::New<TimedActionParams>();
    m_hActionLink = rt::New<ActionLink>();
    m_hCurve = rt::New<ZeruzEngine::AnimationCurve>();
    m_aParams = rt::New<List<Ref<LevelEventParam>>>();
    m_aTags = rt::New<List<Ref<LevelEventTag>>>();
}

void LevelEvent::Ctor(int32_t id, int32_t kind, int32_t frame, int32_t params)
{
    Ctor();
    m_iId = id;
    m_iKind = kind;
    m_iFrame = frame;
    for (int32_t i = 0; i < params; ++i)
        m_aParams->Add(rt::New<LevelEventParam>());
}
}  // namespace Game

void Game::LevelEventParam::rt_Describe(rt::ClassBuilder<LevelEventParam>& b)
{
    b.Ctor<&LevelEventParam::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_iValue", &LevelEventParam::m_iValue)
        .Field("m_bFlag", &LevelEventParam::m_bFlag)
        .Field("m_fValue", &LevelEventParam::m_fValue)
        .Field("m_sName", &LevelEventParam::m_sName)
        .Field("m_vVector", &LevelEventParam::m_vVector)
        .Field("m_hObject", &LevelEventParam::m_hObject)
        .Field("m_hObject2", &LevelEventParam::m_hObject2);
}

void Game::TimedActionParams::rt_Describe(rt::ClassBuilder<TimedActionParams>& b)
{
    b.Ctor<&TimedActionParams::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_bEnabled", &TimedActionParams::m_bEnabled)
        .Field("m_iPromptParam", &TimedActionParams::m_iPromptParam)
        .Field("m_bAltLead", &TimedActionParams::m_bAltLead)
        .Field("m_iFramesA", &TimedActionParams::m_iFramesA)
        .Field("m_iFramesB", &TimedActionParams::m_iFramesB)
        .Field("m_iFramesC", &TimedActionParams::m_iFramesC)
        .Field("m_iPromptId", &TimedActionParams::m_iPromptId)
        .Field("m_iValueA", &TimedActionParams::m_iValueA)
        .Field("m_iValueB", &TimedActionParams::m_iValueB)
        .Field("m_bFlagA", &TimedActionParams::m_bFlagA)
        .Field("m_bFlagB", &TimedActionParams::m_bFlagB)
        .Field("m_vPrompt", &TimedActionParams::m_vPrompt)
        .Field("m_bPromptFlag", &TimedActionParams::m_bPromptFlag)
        .Field("m_iValue", &TimedActionParams::m_iValue);
}

void Game::ActionLink::rt_Describe(rt::ClassBuilder<ActionLink>& b)
{
    b.Ctor<&ActionLink::Ctor>().Flags(rt::kClassSerializable).Field("m_bEnabled", &ActionLink::m_bEnabled).Field("m_iActionId", &ActionLink::m_iActionId);
}

void Game::LevelEventTag::rt_Describe(rt::ClassBuilder<LevelEventTag>& b)
{
    b.Ctor<static_cast<void (LevelEventTag::*)()>(&LevelEventTag::Ctor)>()
        .Flags(rt::kClassSerializable)
        .Ctor<static_cast<void (LevelEventTag::*)(int32_t, bool)>(&LevelEventTag::Ctor)>()
        .Field("m_iId", &LevelEventTag::m_iId)
        .Field("m_bFlag", &LevelEventTag::m_bFlag);
}

void Game::LevelEvent::rt_Describe(rt::ClassBuilder<LevelEvent>& b)
{
    b.Ctor<static_cast<void (LevelEvent::*)()>(&LevelEvent::Ctor)>()
        .Flags(rt::kClassSerializable)
        .Ctor<static_cast<void (LevelEvent::*)(int32_t, int32_t, int32_t, int32_t)>(&LevelEvent::Ctor)>()
        .Field("m_iId", &LevelEvent::m_iId)
        .Field("m_iKind", &LevelEvent::m_iKind)
        .Field("m_iFrame", &LevelEvent::m_iFrame)
        .Field("m_iValue", &LevelEvent::m_iValue)
        .Field("m_hTimedAction", &LevelEvent::m_hTimedAction)
        .Field("m_hActionLink", &LevelEvent::m_hActionLink)
        .Field("m_hCurve", &LevelEvent::m_hCurve)
        .Field("m_aParams", &LevelEvent::m_aParams)
        .Field("m_aTags", &LevelEvent::m_aTags)
        .Field("m_bEditorOnly", &LevelEvent::m_bEditorOnly)
        .Field("m_bDisabled", &LevelEvent::m_bDisabled)
        .Field("m_bFlagC", &LevelEvent::m_bFlagC)
        .Field("m_bFlagD", &LevelEvent::m_bFlagD)
        .Field("m_bFlagE", &LevelEvent::m_bFlagE);
}

ZERUZ_REGISTER(Game::LevelEventParam)
ZERUZ_REGISTER(Game::TimedActionParams)
ZERUZ_REGISTER(Game::ActionLink)
ZERUZ_REGISTER(Game::LevelEventTag)
ZERUZ_REGISTER(Game::LevelEvent)
