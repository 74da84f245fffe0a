/*
 * Runs the aiming input without a level and logs what it does. On its first LateUpdate the probe
 * installs a stand-alone session that answers the input code's questions from the probe's fields,
 * then sets up the input and, if needed, an effect system. After that each frame opens the aim
 * window on the first press, updates the prompts, reports the target, steps the input and effects,
 * and logs changes. The session holds a plain pointer to the probe, which has to stay valid for as
 * long as the session is in use.
 */
#include "game/demo/DemoAimProbe.h"

#include <cmath>

#include "game/demo/DemoLog.h"
#include "game/flow/GameSessionState.h"
#include "game/input/GameInput.h"
#include "game/input/InputSession.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

// The aim fixture has no level: it plays as a session in play would.
struct DemoAimSession : InputSession
{
    static constexpr int32_t kTrailEffectKind = 23;
    DemoAimProbe* m_pProbe = nullptr;
    bool IsInPlay() override { return true; }
    bool HasPlayer() override { return true; }
    int32_t GetMeterCount() override { return m_pProbe->m_iMeterCount; }
    bool GetRingScreenPoint(Z::Vector2& out) override
    {
        // On false the output point is left untouched, so a caller has to check the result before
        // reading it.
        if (m_pProbe->m_hRingAnchor == nullptr || m_pProbe->m_hGameCamera == nullptr)
            return false;
        out = GameInput::WorldToCursor(m_pProbe->m_hGameCamera, m_pProbe->m_hRingAnchor->get_position());
        return true;
    }
    // The marker plays on the probe's own effects; the one target is the
    // probe's, seen through the game camera.
    Effect2DHandle SpawnMarkerEffect(Z::Vector2 at, float scale) override
    {
        // The probe has effects only when it has a target or the touch trail is on; otherwise the
        // base session handles the call.
        if (m_pProbe->m_hEffects == nullptr)
            return InputSession::SpawnMarkerEffect(at, scale);
        Effect2DSpawn spawn;
        spawn.hasPosition = true, spawn.position = at, spawn.sizeMultiplier = scale;
        return m_pProbe->m_hEffects->SpawnNamed(rt::NewString(kMarkerEffectName), spawn);
    }
    Effect2DHandle SpawnTrailEffect(Z::Vector2 at, float sizeA, float sizeB, Z::Vector2 velocity) override
    {
        if (m_pProbe->m_hEffects == nullptr)
            return InputSession::SpawnTrailEffect(at, sizeA, sizeB, velocity);
        Effect2DSpawn spawn;
        spawn.hasPosition = true, spawn.position = at, spawn.sizeMultiplier = sizeA, spawn.durationMultiplier = sizeB, spawn.drift = velocity;
        return m_pProbe->m_hEffects->Spawn(kTrailEffectKind, spawn);
    }
    Ref<System::Object> GetTargetObject(int32_t id) override
    {
        // Just one id is known here; any other gives null.
        return id == m_pProbe->m_iTargetId ? Ref<System::Object>(m_pProbe->m_hTarget) : nullptr;
    }
    Z::Vector2 ViewportPointOf(Ref<System::Object> target) override
    {
        Ref<Z::Transform> t = rt::Cast<Z::Transform>(target);
        // An object that yields no Transform gives the point (0, 0), the same answer as a missing
        // camera.
        if (t == nullptr || m_pProbe->m_hGameCamera == nullptr)
            return Z::Vector2(0.0f, 0.0f);
        const Z::Vector3 v = m_pProbe->m_hGameCamera->WorldToViewportPoint(t->get_position());
        return Z::Vector2(v.x, v.y);
    }
    ZERUZ_CLASS(DemoAimSession, InputSession, "Game.dll", "Game", "DemoAimSession") {}
};

// The steps depend on their order: the target is reported before the input's own LateUpdate, so
// that update already works with this frame's report, and logging comes last so that it shows the
// finished frame.
void DemoAimProbe::LateUpdate()
{
    Ref<GameInput> input = Services::GetInput();
    if (!m_bSetUp)
    {
        m_bSetUp = true;
        Ref<DemoAimSession> session = rt::New<DemoAimSession>();
        // Set before the session is installed, because its overrides use the pointer without
        // testing it.
        session->m_pProbe = this;
        InputSession::Set(session);
        Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
        // Refreshed before the height is read below. An orthographic size is half the visible
        // height, so a screen 1080 high gives 540 and one unit covers one pixel.
        screen->Refresh();
        // The visuals are laid out in view pixels about the camera's centre.
        if (m_hHudCamera != nullptr)
            m_hHudCamera->set_orthographicSize(static_cast<float>(screen->GetScreenHeight()) * 0.5f);
        if (m_bTouchTrail)
        {
            // Control scheme 3 (touch) and the trail's setting.
            Services::GetSaveData()->SetValue(2, 3);
            Services::GetSaveData()->SetValue(5, 1);
        }
        // Comes after the session, the screen metrics and the saved settings, so that the input is
        // built with all three in place.
        input->Setup(false);
        input->RebuildVisuals();
        if (m_hTarget != nullptr || m_bTouchTrail)
        {
            m_hEffects = rt::New<Effect2DSystem>();
            m_hEffects->Init(false, false);
        }
        DemoLogF(kAimProbeLogPrefix, "set up view=%dx%d ui=%.4f reticle=%d ring=%d", screen->GetViewWidth(), screen->GetViewHeight(),
                 DemoLogNumber(screen->GetUiScale()), input->m_hReticle != nullptr ? 1 : 0, input->m_hRingHub != nullptr ? 1 : 0);
    }
    const int32_t frame = Z::Time::get_frameCount();
    // The window opens once per probe; later presses do not configure it again.
    if (!m_bOpened && input->IsActionPressed(false, 1.0f))
    {
        m_bOpened = true;
        const Z::Vector2 zero(0.0f, 0.0f);
        input->ConfigureAim(-1, 0, -1, 0, false, false, m_fAimTime, 1.0f, m_fGoalX, m_fGoalY, 0.0f, 0.0f, 0.0f, 0.0f, zero, zero, zero, zero);
        // The ring gets the same time as ConfigureAim, so a change to m_fAimTime reaches both.
        input->ShowRing(m_fAimTime, m_fAimTime, 0.0f, 0.0f, 0.0f);
        DemoLogF(kAimProbeLogPrefix, "frame=%d open time=%.3f goal=%.3f,%.3f", frame, DemoLogNumber(m_fAimTime), DemoLogNumber(m_fGoalX),
                 DemoLogNumber(m_fGoalY));
    }
    input->UpdatePrompts(false, Z::Time::get_deltaTime(), Z::Time::get_unscaledDeltaTime());
    UpdateTarget(frame);
    input->LateUpdate();
    if (m_hEffects != nullptr)
    {
        // No session runs the effects' clock here.
        GameSessionState::SetDeltaTime(Z::Time::get_deltaTime());
        GameSessionState::SetUnscaledDeltaTime(Z::Time::get_unscaledDeltaTime());
        // Both delta times are written just before this call, so the effects advance by this
        // frame's time.
        m_hEffects->Update();
    }
    // Logged only when the state flips, which keeps the log a list of events rather than a line
    // for each frame.
    if (input->m_bAimEngaged != m_bLoggedEngaged)
    {
        m_bLoggedEngaged = input->m_bAimEngaged;
        DemoLogF(kAimProbeLogPrefix, "frame=%d engaged=%d", frame, m_bLoggedEngaged ? 1 : 0);
    }
    const Z::Vector3 p = input->GetReticleRootPosition();
    // Rounding to whole units keeps tiny movements out of the log: 9.6 and 10.4 both count as 10.
    // Charge and alpha are printed with a move, but a change in them alone logs nothing.
    const int32_t x = static_cast<int32_t>(std::lround(p.x)), y = static_cast<int32_t>(std::lround(p.y));
    if (x != m_iLoggedX || y != m_iLoggedY)
    {
        m_iLoggedX = x, m_iLoggedY = y;
        DemoLogF(kAimProbeLogPrefix, "frame=%d root=%d,%d charge=%.3f alpha=%.3f", frame, x, y, DemoLogNumber(input->m_fAimCharge),
                 DemoLogNumber(input->m_fReticleAlpha));
    }
}

// While the window is engaged and the reticle can mark, the target stays
// found at the cursor's share of the view, so the lock holds the cursor
// where it is; the marker's place is logged as it moves.
void DemoAimProbe::UpdateTarget(int32_t frame)
{
    Ref<GameInput> input = Services::GetInput();
    if (m_hTarget == nullptr || !input->m_bAimEngaged || !input->CanMarkTargets())
        return;
    // Sent again on each frame that passes the test above. The position given is the goal from the
    // probe's fields, not the target's own place, which the input can ask the session for through
    // ViewportPointOf.
    input->ReportTarget(true, m_iTargetId, false, false, false, 1.0f, m_fGoalX, m_fGoalY);
    // Read before the input's LateUpdate has run, so the log shows the marker as it stands right
    // after the report.
    const Z::Vector2 at = input->GetFirstMarkerPosition();
    const int32_t x = static_cast<int32_t>(std::lround(at.x)), y = static_cast<int32_t>(std::lround(at.y));
    if (x != m_iLoggedMarkX || y != m_iLoggedMarkY)
    {
        m_iLoggedMarkX = x, m_iLoggedMarkY = y;
        DemoLogF(kAimProbeLogPrefix, "frame=%d marked at=%d,%d", frame, x, y);
    }
}
}  // namespace Game

// The effect system is marked as not serialized because LateUpdate creates it. The set-up and
// opened flags and the last logged values are not registered at all.
void Game::DemoAimProbe::rt_Describe(rt::ClassBuilder<DemoAimProbe>& b)
{
    b.Ctor<&DemoAimProbe::Ctor>()
        .Field("m_hHudCamera", &DemoAimProbe::m_hHudCamera)
        .Field("m_hRingAnchor", &DemoAimProbe::m_hRingAnchor)
        .Field("m_hGameCamera", &DemoAimProbe::m_hGameCamera)
        .Field("m_iMeterCount", &DemoAimProbe::m_iMeterCount)
        .Field("m_fAimTime", &DemoAimProbe::m_fAimTime)
        .Field("m_fGoalX", &DemoAimProbe::m_fGoalX)
        .Field("m_fGoalY", &DemoAimProbe::m_fGoalY)
        .Field("m_hTarget", &DemoAimProbe::m_hTarget)
        .Field("m_iTargetId", &DemoAimProbe::m_iTargetId)
        .Field("m_bTouchTrail", &DemoAimProbe::m_bTouchTrail)
        .Field("m_hEffects", &DemoAimProbe::m_hEffects, rt::kFieldNotSerialized)
        .Method<&DemoAimProbe::LateUpdate>("LateUpdate");
}

// The session type is defined in this source file, so it is registered here next to the probe.
ZERUZ_REGISTER(Game::DemoAimProbe)
ZERUZ_REGISTER(Game::DemoAimSession)
