/*
 * Drives the input service and logs by difference: each LateUpdate runs the service's update,
 * reads its state, and writes a line only where a value differs from the one kept from the last
 * logged change. Setup happens once, inside the first LateUpdate, which then goes on as a normal
 * frame. Pad commands are read from the pad's own growing log through an index that carries over
 * between frames.
 */
#include "game/demo/DemoInputProbe.h"

#include "game/demo/DemoLog.h"
#include "game/input/GameInput.h"
#include "game/services/ReactionTable.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "platform/controller/GameController.h"
#include "platform/inputkit/InputKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoInputProbe::LateUpdate()
{
    Ref<GameInput> input = Services::GetInput();
    if (!m_bSetUp)
    {
        m_bSetUp = true;
        input->Setup(false);
        // Vibration on at full scale, with a fixed continuous level.
        Services::GetSaveData()->SetValue(1, 1);
        Ref<ReactionTable> r = Services::GetReactions();
        for (int32_t i = 0; i < ReactionTable::kGains; ++i)
            (*r->m_hGainA)[i] = 1.0f;
        r->SetRumbleLevels(0.5f, 0.5f, 0.5f, 0.5f);
        DemoLogF(kInputProbeLogPrefix, "set up kit=%d watched=%d", inputkit::Kit::Instance() != nullptr ? 1 : 0,
                 input->m_hWatchedActionIds->get_Count());
    }
    const int32_t frame = Z::Time::get_frameCount();
    const double time = DemoLogNumber(Z::Time::get_time());
    // Comes before the reads below, so the logged states are those after this frame's update.
    input->UpdatePrompts(false, Z::Time::get_deltaTime(), Z::Time::get_unscaledDeltaTime());

    // Packs the three answers into one number so that one comparison covers them: pressed and held
    // without released gives 1 + 2 = 3. The constructor's -1 lies outside the range 0 to 7, so the
    // first frame is logged whatever the state.
    const int32_t state = (input->IsActionPressed(false, 1.0f) ? 1 : 0) | (input->IsLastActionHeld() ? 2 : 0) |
                          (input->IsLastActionReleased() ? 4 : 0);
    const float axis = input->GetHorizontal(true);
    // The axis is compared exactly, so even a change too small to show in the printed digits gives
    // a line.
    if (state != m_iLastState || axis != m_fLastAxis)
    {
        DemoLogF(kInputProbeLogPrefix, "frame=%d time=%.4f action=%d pressed=%d held=%d released=%d horizontal=%g", frame, time,
                 input->m_iLastActionId, state & 1, (state >> 1) & 1, (state >> 2) & 1, DemoLogNumber(axis));
        m_iLastState = state;
        m_fLastAxis = axis;
    }
    inputkit::Kit* kit = inputkit::Kit::Instance();
    const int32_t pads = kit != nullptr ? static_cast<int32_t>(kit->controllers().size()) : 0;
    // Only a change in the count gives a line, and the name is that of the first controller. The
    // pads > 0 test also keeps a null kit from being read.
    if (pads != m_iLastPads)
    {
        DemoLogF(kInputProbeLogPrefix, "frame=%d pads=%d name=%s", frame, pads, pads > 0 ? kit->controllers()[0]->name().c_str() : "");
        m_iLastPads = pads;
    }
    if (input->m_hPadController == nullptr || input->m_hPadController->pad() == nullptr)
        return;
    const auto& log = input->m_hPadController->pad()->hapticLog();
    // The index is a field, so each entry is looked at once. The continues below still advance it,
    // which passes repeats over for good.
    for (; m_iLoggedCommands < static_cast<int32_t>(log.size()); ++m_iLoggedCommands)
    {
        // A command that repeats the last one of its kind is not logged again.
        const auto& c = log[static_cast<size_t>(m_iLoggedCommands)];
        if (c.kind == gc::GCController::HapticCommand::Kind::kLight)
        {
            const Z::Vector3 colour(c.red, c.green, c.blue);
            // Lights and motors are remembered apart, so a motor command, a light and the same
            // motor command again give two lines, not three. The flag lets the first command
            // through before there is a real value to compare with.
            if (m_bLoggedLight && colour.x == m_vLastLight.x && colour.y == m_vLastLight.y && colour.z == m_vLastLight.z)
                continue;
            m_bLoggedLight = true;
            m_vLastLight = colour;
            DemoLogF(kInputProbeLogPrefix, "frame=%d light red=%.3f green=%.3f blue=%.3f", frame, DemoLogNumber(c.red), DemoLogNumber(c.green),
                     DemoLogNumber(c.blue));
            continue;
        }
        // The duration rides as the third component so that the comparison covers it too; the log
        // line prints the integer itself.
        const Z::Vector3 motor(c.low, c.high, static_cast<float>(c.durationMs));
        if (m_bLoggedMotor && motor.x == m_vLastMotor.x && motor.y == m_vLastMotor.y && motor.z == m_vLastMotor.z)
            continue;
        m_bLoggedMotor = true;
        m_vLastMotor = motor;
        DemoLogF(kInputProbeLogPrefix, "frame=%d motor low=%.3f high=%.3f duration=%u", frame, DemoLogNumber(c.low), DemoLogNumber(c.high),
                 c.durationMs);
    }
}
}  // namespace Game

void Game::DemoInputProbe::rt_Describe(rt::ClassBuilder<DemoInputProbe>& b)
{
    b.Method<&DemoInputProbe::LateUpdate>("LateUpdate");
}

ZERUZ_REGISTER(Game::DemoInputProbe)
