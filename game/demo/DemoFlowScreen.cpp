/*
 * Stands in for the parts that would normally set up and drive the session. Start builds the HUD's
 * setup, initialises the flow controller and logs the bars it finds; Update then runs a small
 * timetable and ticks the controller, and LateUpdate draws the texts. The controller is fetched
 * from the services each time, not kept. Two flags make sure each timed step happens once.
 */
#include "game/demo/DemoFlowScreen.h"

#include "game/demo/DemoLog.h"
#include "game/flow/GameFlowController.h"
#include "game/frontend/FrontEndController.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ScoreCounter.h"
#include "game/scoring/ScoreSystem.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoFlowScreen::Start()
{
    // The session must be a GameFlowController: the static cast does not check it.
    Ref<GameFlowController> flow = static_cast<GameFlowController*>(Services::GetSession(false).Get());
    Ref<ScoreHudSetup> setup = rt::New<ScoreHudSetup>();
    setup->m_hFont = m_hFont;
    setup->m_hTextMaterial = m_hFont->get_material();
    // The score's digits stay out of the picture: an empty object.
    setup->m_hDigitPrefab = rt::New<Z::GameObject>(rt::NewString("Digit"));
    setup->m_hInGameStyle = rt::New<ScoreCounterStyle>();
    setup->m_hLevelSelectStyle = rt::New<ScoreCounterStyle>();
    // Both styles get a curve object of their own in each of the four rank slots, so no ramp is
    // shared between ranks or styles.
    for (Ref<ScoreCounterStyle> style : {setup->m_hInGameStyle, setup->m_hLevelSelectStyle})
        for (int32_t r = 0; r < 4; ++r)
            (*style->m_hRankRamps)[r] = rt::New<CurveRGBA>();
    // The setup is handed over before Initialise, so it is there for that call to use.
    flow->m_hScoreHudSetup = setup;
    flow->Initialise();

    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    // Read after Initialise, since the bars are the controller's. Only the first bar of each pair
    // of arrays is logged: the letterbox by its height and vertical place, the edge by its width.
    const Z::Vector3 bottom = (*flow->m_hLetterboxBars)[0]->m_hTransform->get_localPosition();
    const Z::Vector3 bottomScale = (*flow->m_hLetterboxBars)[0]->m_hTransform->get_localScale();
    const Z::Vector3 edge = (*flow->m_hEdgeBars)[0]->m_hTransform->get_localScale();
    DemoLogF(kLogPrefix, "screen=%dx%d view=%dx%d letterbox=%.9g at %.9g edge=%.9g", m->GetScreenWidth(), m->GetScreenHeight(),
             m->GetViewWidth(), m->GetViewHeight(), DemoLogNumber(bottomScale.y), DemoLogNumber(bottom.y), DemoLogNumber(edge.x));
}

void DemoFlowScreen::Update()
{
    Ref<GameFlowController> flow = static_cast<GameFlowController*>(Services::GetSession(false).Get());
    // The timetable runs on unscaled time, so its delays pass even with the game's time scale at
    // 0, while the controller below is ticked with scaled time.
    m_fTime += Z::Time::get_unscaledDeltaTime();
    // The flag matters because the time test stays true on every later frame; without it the
    // banners would be queued again each frame.
    if (!m_bQueued && m_fTime >= kBannerDelay)
    {
        m_bQueued = true;
        flow->QueueMessage(rt::NewString(kMessage));
        flow->QueueUnlock(kUnlockId);
    }
    if (!m_bEffectSpawned && m_fTime >= kEffectDelay)
    {
        m_bEffectSpawned = true;
        Effect2DHandle handle = flow->Spawn2DEffectAt(kEffectIndex, kEffectX, kEffectY, Effect2DSpawn());
        DemoLogF(kLogPrefix, "effect %d at %.9g frame %d valid=%d", static_cast<int>(kEffectIndex), DemoLogNumber(m_fTime),
                 static_cast<int>(Z::Time::get_frameCount()), handle.IsValid() ? 1 : 0);
    }
    // Ticked last, so whatever was queued or spawned above is already there in this frame's tick.
    flow->TickFrame(Z::Time::get_deltaTime());
}

// Runs after the scripts' Update calls, so the texts drawn are those left by this frame's tick.
void DemoFlowScreen::LateUpdate() { FrontEndController::DrawTexts(); }

void DemoFlowScreen::rt_Describe(rt::ClassBuilder<DemoFlowScreen>& b)
{
    b.Field("m_hFont", &DemoFlowScreen::m_hFont)
        .Field("m_fTime", &DemoFlowScreen::m_fTime)
        .Field("m_bQueued", &DemoFlowScreen::m_bQueued)
        .Field("m_bEffectSpawned", &DemoFlowScreen::m_bEffectSpawned)
        .Method<&DemoFlowScreen::Start>("Start")
        .Method<&DemoFlowScreen::Update>("Update")
        .Method<&DemoFlowScreen::LateUpdate>("LateUpdate");
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoFlowScreen)
