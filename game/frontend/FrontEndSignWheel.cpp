// The sign wheel's step: the stick turns the wheel one sign at a time, a
// held stick repeating faster, and cancel leaves to the title.  On the plain
// panel (screen 18) the stick is read but nothing turns.
#include <algorithm>
#include <cmath>

#include "game/frontend/FrontEndController.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/scene/SceneNode.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
namespace
{
constexpr int32_t kSigns = 12, kPlainPanel = 18;
// A step is not followed by another, nor by leaving, within this time.
constexpr float kStepGuard = 0.1f;
// A held stick repeats after this time less its hold time.
constexpr float kRepeatStart = 0.8f;
}  // namespace

void FrontEndController::UpdateSignWheel(float dt)
{
    const MenuReadings in = ReadMenuInput();
    Ref<GameInput> input = Services::m_hInput;
    const bool padReads = !in.touch || m_PadWithTouch;
    const bool cancel = padReads && input != nullptr && input->IsMenuBackDown();
    StepSignWheel(dt, in, cancel, input != nullptr ? input->GetRightLeftHoldTime() : 0.0f);
}

void FrontEndController::StepSignWheel(float dt, const MenuReadings& in, bool cancel, float holdTime)
{
    const bool plain = IsScreenShown(kPlainPanel);
    m_fWheelStepTime += dt;
    if (std::fabs(in.h) < 0.1f)
        m_fRepeatTime = 0.0f;
    const bool blocked = m_State != 10 || m_fWheelStepTime < kStepGuard;

    if ((cancel && !blocked) || m_SubmenuSkipped)
    {
        m_WheelTargetSign = m_WheelSign;
        if (!(m_SubmenuSkipped && m_State != 10))
        {
            m_SubmenuSkipped = false;
            SetState(1);
        }
        return;
    }
    if (cancel)
        return;

    const bool padReads = !in.touch || m_PadWithTouch;
    if (!blocked && padReads && !m_WheelDragging &&
        (m_fRepeatTime < 0.1f || m_fWheelStepTime > std::max(kRepeatStart - holdTime, kStepGuard)))
    {
        if (in.h < -0.9f)
        {
            m_WheelDirection = -1;
            m_WheelTargetSign = (m_WheelSign + 119) % kSigns;
        }
        else if (in.h > 0.9f)
        {
            m_WheelDirection = 1;
            m_WheelTargetSign = (m_WheelSign + 121) % kSigns;
        }
    }
    if (plain)
        return;

    // One sign a frame towards the target, always the asked way round; on
    // the second side only while its signs' node shows.
    const bool nodeShown = m_hWheelNodeA != nullptr && m_hWheelNodeA->m_hGameObject != nullptr && m_hWheelNodeA->m_hGameObject->get_activeInHierarchy();
    if (m_WheelSign != m_WheelTargetSign && (!m_WheelSideB || nodeShown))
    {
        m_WheelSign = (m_WheelSign + m_WheelDirection + 120) % kSigns;
        m_fWheelStepTime = 0.0f;
        if (Services::m_hHints != nullptr)
            Services::m_hHints->AddScroll(m_WheelDirection);
    }
}
}  // namespace Game
