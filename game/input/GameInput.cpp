#include "game/input/GameInput.h"

#include <limits>

#include "game/scene/Curves.h"

namespace Game
{
namespace Z = ZeruzEngine;

void GameInput::Ctor()
{
    const float never = std::numeric_limits<float>::max();
    m_hHeldIds = rt::New<List<int32_t>>(16);
    m_iActiveTouch = -1;
    m_fTouchTime = never;
    m_fSteerScale = 1.0f;
    m_fLastTapTime = never;
    m_fLastReleaseTime = never;
    m_vTouchScale = Z::Vector2(1.0f, 1.0f);
    m_vUp = Z::Vector3(0.0f, 1.0f, 0.0f);
    m_iSwipeTouch = m_iHoldTouch = m_iTapTouch = m_iPromptAction = -1;
    m_fPromptScale = 1.0f;
    m_bPromptVisible = true;
    m_fPromptTime = never;
    m_fPromptAlpha = 1.0f;
    m_hPromptColors = rt::New<CurveRGBA>();
    m_hPromptFade = rt::New<CurveRGBA>();
    m_iPromptKind = -1;
    m_fPromptStart = never;
    m_hQueuedIds = rt::New<List<int32_t>>(8);
    m_hTouchSlots = rt::New<PooledList<TouchSlotRecord>>(16, nullptr);
    m_iStickTouch = m_iStickPhase = -1;
    m_vStickScale = Z::Vector2(1.0f, 1.0f);
    m_vButtonScale = Z::Vector2(1.0f, 1.0f);
    m_hButtonColors = rt::New<CurveRGBA>();
    m_hButtonPress = rt::New<CurveRGBA>();
    m_hButtonRelease = rt::New<CurveRGBA>();
    m_iButtonA = m_iButtonB = m_iButtonC = m_iButtonD = -1;
    m_bButtonsVisible = true;
    m_fButtonAlpha = 1.0f;
    m_hMarkerColors = rt::New<CurveRGBA>();
    m_hMarkerFade = rt::New<CurveRGBA>();
    m_iMarkerTouch = -1;
    m_hPressed = rt::NewArray<Ref<System::Object>>(8);
    m_hReleased = rt::NewArray<Ref<System::Object>>(8);
    m_iGestureA = m_iGestureB = m_iGestureC = m_iGestureD = -1;
    m_fGestureTime = -1.0f;
    m_bGesturesEnabled = true;
    m_hEvents = rt::New<List<Ref<InputEventRecord>>>();
}

float GameInput::GetHorizontal(bool)
{
    return s_bOverride ? s_fOverrideH : 0.0f;
}

float GameInput::GetVertical()
{
    return s_bOverride ? s_fOverrideV : 0.0f;
}
}  // namespace Game

void Game::GameInput::rt_Describe(rt::ClassBuilder<GameInput>& b)
{
    b.Field("m_hHeldIds", &GameInput::m_hHeldIds, rt::kFieldPrivate)
        .Field("m_iActiveTouch", &GameInput::m_iActiveTouch, rt::kFieldPrivate)
        .Field("m_fTouchTime", &GameInput::m_fTouchTime, rt::kFieldPrivate)
        .Field("m_hTouchSlots", &GameInput::m_hTouchSlots, rt::kFieldPrivate)
        .Field("m_hEvents", &GameInput::m_hEvents, rt::kFieldPrivate)
        .Field("m_hKitPlayer", &GameInput::m_hKitPlayer, rt::kFieldPrivate)
        .Field("m_hDevice", &GameInput::m_hDevice, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::GameInput)
ZERUZ_REGISTER(Game::HintTracker)
