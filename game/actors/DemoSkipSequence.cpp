#include "game/actors/DemoSkipSequence.h"

#include "game/character/Player.h"
#include "game/demo/DemoLog.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/input/GameInput.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameAudioManager.h"
#include "game/services/PrefabPool.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoSkipSequence::Start()
{
    // The runner only owns the actor: its object stays inactive, so it sets
    // up no level of its own.
    Ref<Z::GameObject> runnerObject = rt::New<Z::GameObject>(rt::NewString("SequenceRunner"));
    // Made inactive before the component is added, so the runner never sees an active object.
    runnerObject->SetActive(false);
    m_hRunner = runnerObject->AddComponent<LevelRunner>();
    // The section's rider: the session's default player, over a bare root
    // (the fixture has no rider prefab to make one from).
    Ref<Player> standIn = rt::New<Player>();
    standIn->m_hRootNode = NodePool::WrapObject(rt::New<Z::GameObject>(rt::NewString("StandInRoot")));
    Services::GetSession(false)->m_hDefaultPlayer = standIn;
    // The input service over the fixture's kit manager, for the button.
    Services::GetInput()->Setup(true);
    m_hActor = get_gameObject()->AddComponent<SkippableSequenceActor>();
    m_hActor->Init(m_hRunner);
    m_hActor->OnSeek();
    m_fSectionStart = 0.0f;
    // A negative value means that no request is pending; Update tests for zero or more.
    m_fRequestedAt = -1.0f;
    m_iRun = 1;
    DemoLogF(kSkipSequenceLogPrefix, "run=%d starts at time=0 cover=%d", m_iRun, m_hActor->m_hCoverNode != nullptr ? 1 : 0);
}

void DemoSkipSequence::Update()
{
    // The cast gives null when the session is not a game flow controller, and the frame is then
    // skipped because there is no section clock to write.
    Ref<GameFlowController> flow = rt::Cast<GameFlowController>(Services::GetSession(false));
    if (m_hActor == nullptr || flow == nullptr)
        return;
    const float t = Z::Time::get_time(), dt = Z::Time::get_deltaTime();
    // With a delay of 1 second and a request at time 5, the restart falls on the first frame at
    // time 6 or later.
    if (m_fRequestedAt >= 0.0f && t - m_fRequestedAt >= m_fLeaveDelay)
    {
        // Left, then entered again: the level flow's reset for leaving and
        // the section's restart.
        m_hActor->OnLevelReset(true);
        m_hActor->OnSeek();
        m_fSectionStart = t;
        m_fRequestedAt = -1.0f;
        DemoLogF(kSkipSequenceLogPrefix, "run=%d starts at time=%.9g", ++m_iRun, static_cast<double>(t));
    }
    // Written before the passes so that the flow already holds this frame's section time. On a
    // restart frame it is exactly 0.
    flow->m_fSectionTime = t - m_fSectionStart;
    // Sampled before the passes, because the logging below looks for the change from false to
    // true.
    const bool asked = m_hActor->m_bSkipDone, fading = m_hActor->m_bFading;
    m_hActor->Tick(dt, t);
    // The first fading frame logs the start and later ones the level, which is twice the fade time
    // capped at 1: a fade time of 0.2 logs 0.4, and 0.5 or more logs 1.
    if (!fading && m_hActor->m_bFading)
        DemoLogF(kSkipSequenceLogPrefix, "run=%d fade starts at section time=%.9g fade=%.9g", m_iRun, static_cast<double>(flow->m_fSectionTime),
                 static_cast<double>(m_hActor->m_fFadeTime));
    else if (m_hActor->m_bFading && !asked)
        DemoLogF(kSkipSequenceLogPrefix, "run=%d fading at time=%.9g d=%.9g", m_iRun, static_cast<double>(t),
                 static_cast<double>(Z::Mathf::Min(2.0f * m_hActor->m_fFadeTime, 1.0f)));
    m_hActor->TickLast(dt, t);
    // Tested after both passes, so a request made in either is caught on its own frame, and once
    // only while the flag stays set.
    if (!asked && m_hActor->m_bSkipDone)
    {
        m_fRequestedAt = t;
        Ref<GameAudioManager> audio = Services::GetAudio();
        DemoLogF(kSkipSequenceLogPrefix, "run=%d title requested at section time=%.9g fade=%.9g groups=%g,%g,%g,%g", m_iRun,
                 static_cast<double>(flow->m_fSectionTime), static_cast<double>(m_hActor->m_fFadeTime),
                 static_cast<double>((*audio->m_hGroupScale)[0]), static_cast<double>((*audio->m_hGroupScale)[1]),
                 static_cast<double>((*audio->m_hGroupScale)[8]), static_cast<double>((*audio->m_hGroupScale)[9]));
    }
}
}  // namespace Game

void Game::DemoSkipSequence::rt_Describe(rt::ClassBuilder<DemoSkipSequence>& b)
{
    using A = DemoSkipSequence;
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Field("m_fLeaveDelay", &A::m_fLeaveDelay)
        .Field("m_hActor", &A::m_hActor, run)
        .Field("m_hRunner", &A::m_hRunner, run)
        .Field("m_fSectionStart", &A::m_fSectionStart, run)
        .Field("m_fRequestedAt", &A::m_fRequestedAt, run)
        .Field("m_iRun", &A::m_iRun, run)
        .Method<&A::Start>("Start")
        .Method<&A::Update>("Update");
}

ZERUZ_REGISTER(Game::DemoSkipSequence)
