#include "game/demo/DemoLevelLogger.h"

#include "game/demo/DemoLog.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/input/ActionJudge.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
void DemoLevelLogger::Awake()
{
    if (m_iTargetFrameRate > 0)
        ZeruzEngine::Application::set_targetFrameRate(m_iTargetFrameRate);
}

void DemoLevelLogger::LateUpdate()
{
    Ref<GameFlowController> flow = rt::Cast<GameFlowController>(Ref<GameSessionState>(Services::GetSession(false)));
    if (flow == nullptr)
        return;
    Ref<LevelRunner> runner = flow->IsLevelLoaded() ? flow->GetSectionRunner() : flow->m_hRunner;
    OpenRequiredAction(flow, runner);
    if (flow->GetState() == m_iLoggedState)
        return;
    m_iLoggedState = flow->GetState();
    DemoLogF(kDemoLevelLogPrefix, "flow state %d frame %d music=%.9g level=%.9g", static_cast<int>(m_iLoggedState),
             static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(flow->m_fMusicTime),
             DemoLogNumber(runner != nullptr ? runner->GetLevelTime(true) : -1.0f));
}

void DemoLevelLogger::OpenRequiredAction(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    if (m_iRequiredFrame <= 0 || runner == nullptr || !runner->IsLevelPlaying())
        return;
    const float at = FrameTime::ToSeconds(m_iRequiredFrame), now = runner->GetLevelTime(false);
    if (now < at)
    {
        m_bRequiredOpen = false;
        return;
    }
    if (m_bRequiredOpen)
        return;
    m_bRequiredOpen = true;
    // Its moment half a second on, a sixth of a second either side, and
    // the failure as soon as its late span runs out.
    ActionCue cue;
    cue.m_iMoment = 30, cue.m_iEarly = 10, cue.m_iLate = 10;
    cue.m_bRequired = true;
    const int32_t window = flow->OpenActionWindow(cue, m_iRequiredFrame, 0.0f);
    DemoLogF(kDemoLevelLogPrefix, "required action %d frame %d", static_cast<int>(window), static_cast<int>(ZeruzEngine::Time::get_frameCount()));
}

void DemoLevelLogger::OnSessionEvent(int32_t grade, int32_t actionId, int32_t)
{
    DemoLogF(kDemoLevelLogPrefix, "hit grade %d action %d frame %d", static_cast<int>(grade), static_cast<int>(actionId),
             static_cast<int>(ZeruzEngine::Time::get_frameCount()));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoLevelLogger)
