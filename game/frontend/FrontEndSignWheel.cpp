// The sign wheel's step: the stick turns the wheel one sign at a time, a
// held stick repeating faster, a finger drags it round, confirm changes
// its side and cancel leaves to the title; the two sides' music plays in
// step, the shown side's heard.  On the plain panel (screen 18) the stick
// is read but nothing turns.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/frontend/MenuSettings.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/menu/MenuGroup.h"
#include "game/scene/SceneNode.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace
{
namespace Z = ZeruzEngine;
constexpr int32_t kSigns = 12, kPlainPanel = 18;
// A step is not followed by another, nor by leaving, within this time.
constexpr float kStepGuard = 0.1f;
// A held stick repeats after this time less its hold time.
constexpr float kRepeatStart = 0.8f;
// Degrees between two signs; a full screen width of drag turns half round.
constexpr float kSignAngle = 30.0f, kDragTurn = -180.0f;
// The wheel follows a finger faster than it settles on its sign.
constexpr float kDragFollow = 30.0f, kSettleFollow = 16.0f;
// The sounds and the sides' music channels.
constexpr int32_t kChWheelA = 3, kChWheelB = 4, kSndWheelBack = 32, kSndWheelStep = 34, kSndWheelSide = 35;
constexpr int32_t kWheelScreen = 13;

void ShowSceneNode(const Ref<SceneNode>& node, bool shown)
{
    if (node != nullptr && node->m_hGameObject != nullptr)
        node->m_hGameObject->SetActive(shown);
}
bool SceneNodeShown(const Ref<SceneNode>& node)
{
    return node != nullptr && node->m_hGameObject != nullptr && node->m_hGameObject->get_activeInHierarchy();
}
}  // namespace

float FrontEndController::WheelSideChangeTime() { return m_hMenuSettings != nullptr ? m_hMenuSettings->SideChangeTime : 0.0f; }

void FrontEndController::PrepareSignWheel()
{
    m_fWheelSideBlend = m_WheelSideB ? 1.0f : 0.0f;
    // No flash on the way in.
    m_fWheelSideTime = WheelSideChangeTime();
    m_WheelDirection = 0;
    m_fWheelStepTime = std::numeric_limits<float>::max();
    m_WheelDragging = false;
    m_fWheelDragAngle = 0.0f;
    if (m_hWheelAnchor != nullptr && m_hWheelAnchor->m_hTransform != nullptr)
        m_hWheelAnchor->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, kSignAngle * float(m_WheelSign)));
}

void FrontEndController::StepWheelMusic(float dt)
{
    Ref<SoundChannelManager> channels = MenuScreens::Channels();
    const int32_t a = (*m_Sounds)[kChWheelA], b = (*m_Sounds)[kChWheelB];
    if (channels != nullptr)
        for (int32_t channel : {a, b})
            if (channel >= 0 && !channels->IsChannelPlaying(channel))
                channels->PlayChannel(channel, true, false);
    const float change = WheelSideChangeTime();
    m_fWheelSideTime += dt;
    const float blendStep = change > 0.0f ? dt / change : 1.0f;
    m_fWheelSideBlend = Z::Mathf::Clamp01(m_fWheelSideBlend + (m_WheelSideB ? blendStep : -blendStep));
    // The wipe in brings the music up in half a second; the wipe out takes
    // it away in its first tenth.
    float v = 1.0f;
    if (m_TransitionKind == 3)
        v = Z::Mathf::Clamp01(2.0f * m_fTransitionTime);
    else if (m_TransitionKind == 4)
        v = 1.0f - Z::Mathf::Clamp01((m_fTransitionDuration > 0.0f ? m_fTransitionTime / m_fTransitionDuration : 1.0f) / 0.1f);
    if (channels != nullptr)
    {
        if (a >= 0)
            channels->SetChannelVolume(a, v * (1.0f - m_fWheelSideBlend));
        if (b >= 0)
            channels->SetChannelVolume(b, v * m_fWheelSideBlend);
    }
}

void FrontEndController::ChangeWheelSide()
{
    m_WheelSideB = !m_WheelSideB;
    m_fWheelSideTime = 0.0f;
    if (Ref<MenuGroup> panel = MenuScreens::PanelOf(this, kWheelScreen); panel != nullptr && panel->m_hLayeredItems != nullptr)
        for (int32_t i = 0; i < 2 && i < panel->m_hLayeredItems->get_Count(); ++i)
            if (LayeredMenuItem* backdrop = panel->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(backdrop))
                backdrop->get_gameObject()->SetActive(i == (m_WheelSideB ? 1 : 0));
    Ref<SaveData> save = Services::GetSaveData();
    const bool markerShown = m_WheelSideB && save != nullptr && save->GetValue(18) == 0;
    ShowSceneNode(m_hWheelNodeB, markerShown);
    ShowSceneNode(m_hWheelNodeA, !markerShown);
    // The new side's music joins in step with the other's.
    if (Ref<SoundChannelManager> channels = MenuScreens::Channels())
    {
        const int32_t to = (*m_Sounds)[m_WheelSideB ? kChWheelB : kChWheelA], from = (*m_Sounds)[m_WheelSideB ? kChWheelA : kChWheelB];
        if (to >= 0)
        {
            if (!channels->IsChannelPlaying(to))
                channels->PlayChannel(to, true, false);
            channels->SetChannelVolume(to, 0.0f);
            if (from >= 0)
                channels->SetChannelTime(to, channels->GetChannelTime(from));
        }
    }
    RestartSoundId(kSndWheelSide);
    if (Services::m_hHints != nullptr)
        Services::m_hHints->ClearScrollTotal();
}

void FrontEndController::TurnSignWheel(float dt, const MenuReadings& in)
{
    if (m_hWheelAnchor == nullptr || m_hWheelAnchor->m_hTransform == nullptr)
        return;
    Z::Transform* wheel = m_hWheelAnchor->m_hTransform.Get();
    Z::Quaternion target;
    float follow;
    if (in.touch && in.touchDown)
    {
        if (!m_WheelDragging)
        {
            m_WheelDragging = true;
            m_WheelDragStartSign = m_WheelSign;
        }
        Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
        const int32_t width = metrics != nullptr ? metrics->GetScreenWidth() : 0;
        const float angle = width > 0 ? in.touchDragX / float(width) * kDragTurn : 0.0f;
        m_WheelDirection = angle > m_fWheelDragAngle ? 1 : -1;
        m_fWheelDragAngle = angle;
        // The sign nearest the finger's angle.
        const float side = angle < 0.0f ? -1.0f : 1.0f;
        const int32_t signs = static_cast<int32_t>(std::trunc(side * (std::fabs(angle) + kSignAngle * 0.5f) / kSignAngle));
        m_WheelTargetSign = ((m_WheelDragStartSign + signs) % kSigns + kSigns * 10) % kSigns;
        target = Z::Quaternion::Euler(0.0f, 0.0f, angle + kSignAngle * float(m_WheelDragStartSign));
        follow = kDragFollow * dt;
    }
    else
    {
        if (in.touch && m_WheelDragging)
        {
            m_fWheelDragAngle = 0.0f;
            m_WheelDragging = false;
        }
        target = Z::Quaternion::Euler(0.0f, 0.0f, kSignAngle * float(m_WheelSign));
        follow = kSettleFollow * dt;
    }
    wheel->set_localRotation(Z::Quaternion::Slerp(wheel->get_localRotation(), target, follow));
}

void FrontEndController::UpdateSignWheel(float dt)
{
    MenuReadings in = ReadMenuInput();
    Ref<GameInput> input = Services::m_hInput;
    if (input != nullptr)
    {
        in.touchDown = input->IsTouching();
        in.touchDragX = input->GetTouchDragX();
    }
    const bool padReads = !in.touch || m_PadWithTouch;
    const bool cancel = padReads && input != nullptr && input->IsMenuBackDown();
    StepSignWheel(dt, in, cancel, input != nullptr ? input->GetRightLeftHoldTime() : 0.0f);
}

void FrontEndController::StepSignWheel(float dt, const MenuReadings& in, bool cancel, float holdTime)
{
    const bool plain = IsScreenShown(kPlainPanel);
    StepWheelMusic(dt);
    // Leaving, the wheel only settles: no input, no moves, no steps.
    if (m_TransitionKind == 4)
    {
        if (!plain)
            TurnSignWheel(dt, MenuReadings());
        return;
    }
    m_fWheelStepTime += dt;
    if (std::fabs(in.h) < 0.1f)
        m_fRepeatTime = 0.0f;
    const bool blocked = m_State != 10 || m_fWheelStepTime < kStepGuard;

    if ((cancel && !blocked) || m_SubmenuSkipped)
    {
        m_WheelTargetSign = m_WheelSign;
        RestartSoundId(kSndWheelBack);
        if (!(m_SubmenuSkipped && m_State != 10))
        {
            m_SubmenuSkipped = false;
            SetState(1);
        }
        if (!plain)
            TurnSignWheel(dt, in);
        return;
    }
    if (cancel)
    {
        if (!plain)
            TurnSignWheel(dt, in);
        return;
    }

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
    // Confirm turns the wheel over to its other side once the last change's
    // flash is over.
    if (!blocked && padReads && in.confirm && m_TransitionKind == 0 && m_fWheelSideTime > WheelSideChangeTime() && SceneNodeShown(m_hWheelOption))
        ChangeWheelSide();

    // One sign a frame towards the target, always the asked way round; on
    // the second side only while its signs' node shows.
    const bool nodeShown = m_hWheelNodeA != nullptr && m_hWheelNodeA->m_hGameObject != nullptr && m_hWheelNodeA->m_hGameObject->get_activeInHierarchy();
    if (m_WheelSign != m_WheelTargetSign && (!m_WheelSideB || nodeShown))
    {
        m_WheelSign = (m_WheelSign + m_WheelDirection + 120) % kSigns;
        m_fWheelStepTime = 0.0f;
        RestartSoundId(kSndWheelStep);
        if (Services::m_hHints != nullptr)
            Services::m_hHints->AddScroll(m_WheelDirection);
    }
    TurnSignWheel(dt, in);
}
}  // namespace Game
