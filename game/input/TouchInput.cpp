/*
 * Turns fingers or the mouse into one primary touch with a phase (0 none, 1 began, 2 held, 3
 * ended) and a gesture, and into a steering stick from -1 to 1. The multi-touch update keeps one
 * record per finger and copies the primary one to m_Primary, from which the drag classes then work
 * out the stick and a glide that goes on after release. The queries read what the last update
 * left, so Update has to run first in each frame.
 */
#include "game/input/TouchInput.h"

#include <algorithm>
#include <cmath>

#include "game/input/InputSession.h"
#include "game/services/GameTunables.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Steering multipliers for the five touch sensitivity settings.
constexpr float kSensitivity[5] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f};

// Never below 1, as both screen sizes serve as divisors.
float ScreenWidth()
{
    const int32_t w = Services::GetScreenMetrics()->GetScreenWidth();
    return static_cast<float>(w > 0 ? w : 1);
}

float ScreenHeight()
{
    const int32_t h = Services::GetScreenMetrics()->GetScreenHeight();
    return static_cast<float>(h > 0 ? h : 1);
}

float Clamp1(float v)
{
    return std::clamp(v, -1.0f, 1.0f);
}
}

// Finger id -1 marks a record as free. FindFreeRecord goes by the id alone, so an ended record
// must be cleared before another finger can have it.
void TouchRecord::Clear()
{
    m_iFingerId = -1;
    m_iPhase = m_iGesture = 0;
    m_vDragOrigin = m_vDownPosition = m_vPreviousPosition = m_vPosition = Z::Vector2(0.0f, 0.0f);
    m_fStartTime = -1.0f;
}

// Gestures go from 0 (none) to 1 (drag), 2 to 5 (a swipe by direction) and 6 (swipe spent). The
// swipe distance counts from where the drag began, not from the press: with radius 30 and swipe
// 150, a press at x 100 that reaches 135 becomes a drag there and a swipe past 285.
void TouchRecord::AdvanceGesture(float radius, float swipe)
{
    if (m_iGesture >= 2)
    {
        m_iGesture = 6;  // a swipe is reported in one update only
        return;
    }
    if (m_iGesture == 1)
    {
        // Horizontal swipes win over vertical ones.
        const float dx = m_vPosition.x - m_vDragOrigin.x, dy = m_vPosition.y - m_vDragOrigin.y;
        if (dx > swipe)
            m_iGesture = 5;
        else if (dx < -swipe)
            m_iGesture = 4;
        else if (dy < -swipe)
            m_iGesture = 3;
        else if (dy > swipe)
            m_iGesture = 2;
        return;
    }
    const float dx = m_vPosition.x - m_vDownPosition.x, dy = m_vPosition.y - m_vDownPosition.y;
    if (dx * dx + dy * dy > radius * radius)
    {
        m_iGesture = 1;
        m_vDragOrigin = m_vPosition;
    }
}

// The defaults stand in while there is no tunables service or record. Both lists are filled by
// position, so they must keep the same order.
TouchValues TouchValues::Read()
{
    TouchValues v{40.0f, 3.0f, 4.0f, 0.3f, 0.05f, 150.0f, 30.0f, 80.0f, 80.0f, 120.0f, 120.0f};
    if (Services::m_hTunables == nullptr)
        return v;
    TouchTunables* t = Services::m_hTunables->GetTouchTunables().Get();
    if (t == nullptr)
        return v;
    return {t->m_fDragGain,    t->m_fGlideLimit,   t->m_fGlideDecay,    t->m_fAnalogBox,
            t->m_fDeadBox,     t->m_fSwipeDistance, t->m_fDragRadius,   t->m_fCornerOffsetX,
            t->m_fCornerOffsetY, t->m_fCornerSizeX, t->m_fCornerSizeY};
}

void TouchInput::Ctor()
{
    m_vPromptPoint = Z::Vector2(0.0f, 0.0f);
    m_fQuietTime = m_fIdleTime = kNever;
    m_hSensitivity = rt::NewArray<float>(5);
    for (int32_t i = 0; i < 5; ++i)
        (*m_hSensitivity)[i] = kSensitivity[i];
    Reset();
}

bool TouchInput::TryGetPrimaryTouch(TouchRecord&)
{
    return false;
}

void TouchInput::Update(float dt)
{
    m_fQuietTime += dt;
    m_fIdleTime += dt;
}

void TouchInput::Reset()
{
    m_fQuietTime = m_fIdleTime = kNever;
    m_fStickX = m_fStickY = m_fLastAbsX = m_fGlideX = m_fLastAbsY = m_fGlideY = 0.0f;
    m_bGliding = m_bForceGlide = false;
    m_Primary.Clear();
}

float TouchInput::GetStickX()
{
    return Clamp1(m_fStickX);
}

float TouchInput::GetStickY()
{
    return Clamp1(m_fStickY);
}

bool TouchInput::IsBegan(int32_t)
{
    return Present() && m_Primary.m_iPhase == 1;
}

int32_t TouchInput::GetFingerId(int32_t) { return -1; }
int32_t TouchInput::GetTouchX(int32_t) { return -1; }
int32_t TouchInput::GetTouchY(int32_t) { return -1; }

bool TouchInput::IsTouching()
{
    return m_Primary.m_iPhase == 1 || m_Primary.m_iPhase == 2;
}

float TouchInput::GetIdleTime() { return m_fIdleTime; }
float TouchInput::GetQuietTime() { return m_fQuietTime; }
// Zero from the update in which the touch ends, whereas GetCurrentPosition does not test for the
// ended phase.
float TouchInput::GetCurrentX() { return IsTouching() ? m_Primary.m_vPosition.x : 0.0f; }
float TouchInput::GetCurrentY() { return IsTouching() ? m_Primary.m_vPosition.y : 0.0f; }

Z::Vector2 TouchInput::GetCurrentPosition()
{
    return Present() ? m_Primary.m_vPosition : Z::Vector2(0.0f, 0.0f);
}

Z::Vector2 TouchInput::GetPreviousPosition()
{
    return Present() ? m_Primary.m_vPreviousPosition : Z::Vector2(0.0f, 0.0f);
}

float TouchInput::GetFrameDeltaX() { return Present() ? m_Primary.m_vPosition.x - m_Primary.m_vPreviousPosition.x : 0.0f; }
float TouchInput::GetFrameDeltaY() { return Present() ? m_Primary.m_vPosition.y - m_Primary.m_vPreviousPosition.y : 0.0f; }
float TouchInput::GetDownOffsetX() { return Present() ? m_Primary.m_vPosition.x - m_Primary.m_vDownPosition.x : 0.0f; }
float TouchInput::GetDownOffsetY() { return Present() ? m_Primary.m_vPosition.y - m_Primary.m_vDownPosition.y : 0.0f; }

// Unscaled time keeps a slowed or paused game from changing the duration; -1 stands for no touch,
// as 0 is a valid age.
float TouchInput::GetTouchDuration()
{
    return Present() ? Z::Time::get_unscaledTime() - m_Primary.m_fStartTime : -1.0f;
}

int32_t TouchInput::GetPhase() { return Present() ? m_Primary.m_iPhase : 0; }
int32_t TouchInput::GetGesture() { return Present() ? m_Primary.m_iGesture : 0; }
bool TouchInput::IsEnded() { return Present() && m_Primary.m_iPhase == 3; }

// Measured from where the drag was recognised, so it starts at zero. Once the drag has become a
// swipe this returns false and leaves out untouched.
bool TouchInput::TryGetDragVector(Z::Vector2& out)
{
    if (!Present() || m_Primary.m_iGesture != 1)
        return false;
    out = Z::Vector2(m_Primary.m_vPosition.x - m_Primary.m_vDragOrigin.x, m_Primary.m_vPosition.y - m_Primary.m_vDragOrigin.y);
    return true;
}

// At factors of 1, x 1440 on a 1920 wide screen becomes 480. The far edges are excluded, so
// adjoining rectangles never both match.
bool TouchInput::RectContains(float x, float y, float w, float h)
{
    // The position in a 1920 x 1080 frame centred on the screen, stretched to
    // cover screens of other shapes.
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    const float a = m->GetAspectFactor(), hf = m->GetHeightStretch();
    const float px = m_Primary.m_vPosition.x / ScreenWidth() * (a * 1920.0f) - a * 960.0f;
    const float py = m_Primary.m_vPosition.y / ScreenHeight() * (hf * 1080.0f) - hf * 540.0f;
    return x <= px && px < x + w && y <= py && py < y + h;
}

bool TouchInput::IsReleasedIn(float x, float y, float w, float h)
{
    return Present() && m_Primary.m_iPhase == 3 && RectContains(x, y, w, h);
}

bool TouchInput::IsHeldIn(float x, float y, float w, float h)
{
    return Present() && m_Primary.m_iPhase == 2 && RectContains(x, y, w, h);
}

// With expect set, the hold counts while the prompt has a screen point, otherwise while it has
// none. The query is handed m_vPromptPoint to fill.
bool TouchInput::IsHeldForPrompt(bool expect)
{
    if (!Present() || m_Primary.m_iPhase != 2)
        return false;
    const bool open = InputSession::Get()->TryGetPromptPosition(m_vPromptPoint);
    return expect ? open : !open;
}

// Press and release must both lie in the corner, so a finger that slid in is no tap. Only the two
// inner edges are tested and the area runs on to the screen's edge: at width 1920, scale 1, offset
// 80 and size 120 it starts at 1920 - 80 - 60 = 1780.
bool TouchInput::IsCornerTap()
{
    if (!Present() || m_Primary.m_iPhase != 3)
        return false;
    const TouchValues t = TouchValues::Read();
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    const float s = m->GetUiScale();
    const float band = m->GetLetterboxOffset();
    const float minX = ScreenWidth() - t.cornerOffsetX * s - t.cornerSizeX * s / 2.0f;
    const float minY = ScreenHeight() - band - t.cornerOffsetY * s - t.cornerSizeY * s / 2.0f;
    auto inside = [&](const Z::Vector2& p) { return p.x > minX && p.y > minY; };
    return inside(m_Primary.m_vPosition) && inside(m_Primary.m_vDownPosition);
}

bool TouchInput::IsSlow()
{
    if (m_bForceGlide)
        return true;
    InputSession* s = InputSession::Get();
    return s->HasPlayer() && (s->IsInTimedSection() || s->IsPlayerInSlowRide());
}

// The saved value is an index into the table, so 3 gives 1.25; an index outside it gives the
// neutral 1.
float TouchInput::Sensitivity()
{
    const int32_t i = Services::GetSaveData()->GetValue(6);
    return i >= 0 && i < m_hSensitivity->get_Length() ? (*m_hSensitivity)[i] : 1.0f;
}

// Brings the glides down at a steady rate, halved for a slow glide: with decay 4 and a step of
// 0.1, a glide of 3 falls to 2.6, or to 2.8 when slow. Below 1 a glide is dropped at once. The
// drag updates add to the glide after this, so a slow stroke builds up none: one update's movement
// has to reach 1 to start it.
void TouchInput::DecayGlides(float dt)
{
    float decay = TouchValues::Read().glideDecay;
    if (IsSlow() && m_bGliding)
        decay *= 0.5f;
    for (float* g : {&m_fGlideX, &m_fGlideY})
    {
        if (std::fabs(*g) >= 1.0f)
            *g += *g > 0.0f ? -decay * dt : decay * dt;
        else
            *g = 0.0f;
    }
}

// Steers by the glide and returns false, with the stick centred, when none runs. The stick does
// not fade: while an axis glides at 1 or more it holds the last dragged strength, so glide 2.6 and
// strength 0.4 give 0.4. A slow glide lifts that limit to 1 on the x axis only.
bool TouchInput::GlideSteer(bool slow)
{
    if (std::fabs(m_fGlideX) < 1.0f && std::fabs(m_fGlideY) < 1.0f)
    {
        m_bGliding = false;
        m_fStickX = m_fStickY = 0.0f;
        return false;
    }
    if (!m_bGliding)
    {
        m_fStickX = m_fStickY = 0.0f;
        return false;
    }
    m_fStickX = slow ? Clamp1(m_fGlideX) : std::clamp(m_fGlideX, -m_fLastAbsX, m_fLastAbsX);
    m_fStickY = std::clamp(m_fGlideY, -m_fLastAbsY, m_fLastAbsY);
    return true;
}

void MultiTouchInput::Ctor()
{
    m_iPrimaryIndex = -1;
    m_iTouchCount = 0;
    // Allocated before the base Ctor, which calls Reset, because this class's Reset walks the
    // array.
    m_hTouches = rt::NewArray<TouchRecord>(MaxTouches);
    TouchInput::Ctor();
}

bool MultiTouchInput::TryGetPrimaryTouch(TouchRecord& out)
{
    if (m_iPrimaryIndex < 0)
        return false;
    out = (*m_hTouches)[m_iPrimaryIndex];
    return true;
}

void MultiTouchInput::Reset()
{
    TouchInput::Reset();
    for (int32_t i = 0; i < m_hTouches->get_Length(); ++i)
        (*m_hTouches)[i].Clear();
    m_iPrimaryIndex = -1;
    m_iTouchCount = 0;
}

bool MultiTouchInput::IsAnyBegan(bool all)
{
    if (!all)
        return Present() && m_Primary.m_iPhase == 1;
    for (int32_t i = 0; i < MaxTouches && i < m_hTouches->get_Length(); ++i)
        if ((*m_hTouches)[i].m_iPhase == 1)
            return true;
    return false;
}

// The latest start time wins, and on a tie the lower index. Free records are skipped, so an ended
// record has to be cleared before its successor is picked; -1 means no finger is left.
int32_t MultiTouchInput::PickNewestTouch()
{
    int32_t best = -1;
    for (int32_t i = 0; i < m_hTouches->get_Length(); ++i)
    {
        const TouchRecord& r = (*m_hTouches)[i];
        if (r.m_iFingerId != -1 && (best < 0 || r.m_fStartTime > (*m_hTouches)[best].m_fStartTime))
            best = i;
    }
    return best;
}

bool MultiTouchInput::IsFingerTracked(int32_t fingerId)
{
    for (int32_t i = 0; i < m_hTouches->get_Length(); ++i)
        if ((*m_hTouches)[i].m_iFingerId == fingerId)
            return true;
    return false;
}

int32_t MultiTouchInput::FindFreeRecord()
{
    for (int32_t i = 0; i < MaxTouches && i < m_hTouches->get_Length(); ++i)
        if ((*m_hTouches)[i].m_iFingerId == -1)
            return i;
    return -1;
}

// The caller sets m_iTouchCount first. The steps depend on their order: records age, missing
// fingers are marked ended, known fingers move and new ones are added last. That way a record
// shows phase 1, and later phase 3, for one update each.
void MultiTouchInput::Update(float dt)
{
    m_fQuietTime += dt;
    m_fIdleTime += dt;
    const TouchValues t = TouchValues::Read();
    // Tunable distances are pixels of a 1920 wide screen: 30 becomes 20 at a width of 1280.
    const float radius = t.dragRadius / 1920.0f * ScreenWidth();
    const float swipe = t.swipeDistance / 1920.0f * ScreenWidth();
    const int32_t n = m_hTouches->get_Length();

    for (int32_t i = 0; i < n; ++i)
    {
        TouchRecord& r = (*m_hTouches)[i];
        if (r.m_iPhase == 3)
        {
            r.Clear();
            if (m_iPrimaryIndex == i)
            {
                m_iPrimaryIndex = -1;
                // This may pick a later record that has ended too; the loop then reaches it,
                // clears it and picks again.
                m_iPrimaryIndex = PickNewestTouch();
            }
        }
        else if (r.m_iPhase == 1)
            r.m_iPhase = 2;
    }

    // A finger that is gone keeps its last position, so the ended record still tells where it was
    // released.
    for (int32_t i = 0; i < n; ++i)
    {
        TouchRecord& r = (*m_hTouches)[i];
        if (r.m_iPhase != 1 && r.m_iPhase != 2)
            continue;
        bool seen = false;
        for (int32_t m = 0; m < m_iTouchCount && !seen; ++m)
            seen = GetFingerId(m) == r.m_iFingerId;
        if (!seen)
            r.m_iPhase = 3;
    }

    for (int32_t i = 0; i < n; ++i)
    {
        TouchRecord& r = (*m_hTouches)[i];
        if (r.m_iFingerId == -1)
            continue;
        for (int32_t m = 0; m < m_iTouchCount; ++m)
        {
            if (GetFingerId(m) != r.m_iFingerId)
                continue;
            // Has to come before the new position is stored, as the frame deltas are the
            // difference of the two.
            r.m_vPreviousPosition = r.m_vPosition;
            m_fQuietTime = 0.0f;
            r.m_vPosition = Z::Vector2(static_cast<float>(GetTouchX(m)), static_cast<float>(GetTouchY(m)));
        }
        if (r.m_iPhase != 2)
            continue;
        r.AdvanceGesture(radius, swipe);
    }

    for (int32_t m = 0; m < m_iTouchCount; ++m)
    {
        const int32_t id = GetFingerId(m);
        if (IsFingerTracked(id))
            continue;
        const int32_t free = FindFreeRecord();
        // With all records taken the finger is left out and tried again in the next update.
        if (free < 0)
            continue;
        TouchRecord& r = (*m_hTouches)[free];
        r.m_iFingerId = id;
        r.m_iPhase = 1;
        r.m_iGesture = 0;
        r.m_vPosition = r.m_vDownPosition = r.m_vPreviousPosition =
            Z::Vector2(static_cast<float>(GetTouchX(m)), static_cast<float>(GetTouchY(m)));
        r.m_vDragOrigin = Z::Vector2(0.0f, 0.0f);
        r.m_fStartTime = Z::Time::get_unscaledTime();
        m_fQuietTime = 0.0f;
        // The newest finger becomes the primary one, even while an older one is still held.
        m_iPrimaryIndex = free;
    }

    // Only a primary touch that is down restarts the idle time, while the quiet time restarts with
    // each tracked finger seen.
    if (TryGetPrimaryTouch(m_Primary) && (m_Primary.m_iPhase == 1 || m_Primary.m_iPhase == 2))
        m_fIdleTime = 0.0f;
}

int32_t ScreenTouchSource::Count()
{
    return Z::Input::get_touchCount();
}

int32_t ScreenTouchSource::FingerId(int32_t index)
{
    return Z::Input::GetTouch(index).get_fingerId();
}

int32_t ScreenTouchSource::X(int32_t index)
{
    return static_cast<int32_t>(Z::Input::GetTouch(index).get_position().x);
}

int32_t ScreenTouchSource::Y(int32_t index)
{
    return static_cast<int32_t>(Z::Input::GetTouch(index).get_position().y);
}

void TouchDragInput::Ctor()
{
    MultiTouchInput::Ctor();
    Reset();
}

// The touch count is read first because the base update matches fingers against it. Movement on
// both axes is divided by the screen height, so x and y steer alike: at sensitivity 1 and gain 40,
// 27 pixels of 1080 give a stick of 1. With 54 pixels the stick stays at 1 while the glide gains
// 2.
void TouchDragInput::Update(float dt)
{
    m_iTouchCount = ReadTouchCount();
    MultiTouchInput::Update(dt);
    const bool slow = IsSlow();
    DecayGlides(dt);
    InputSession* session = InputSession::Get();
    // Checked after the touch tracking, so the finger records stay current outside a level while
    // stick and glide are dropped.
    if (!session->IsLevelActive())
    {
        m_bGliding = false;
        m_fStickX = m_fStickY = m_fGlideX = m_fGlideY = 0.0f;
        return;
    }
    // A running glide skips this block, so a new finger steers only once the glide has run out.
    if (!m_bGliding)
    {
        if (m_Primary.m_iPhase == 2)
        {
            const TouchValues t = TouchValues::Read();
            const float s = Sensitivity();
            const float u = (m_Primary.m_vPosition.x - m_Primary.m_vPreviousPosition.x) / ScreenHeight() * s;
            const float v = (m_Primary.m_vPosition.y - m_Primary.m_vPreviousPosition.y) / ScreenHeight() * s;
            m_fStickX = Clamp1(u * t.gain);
            m_fLastAbsX = std::fabs(m_fStickX);
            m_fGlideX = std::clamp(m_fGlideX + u * t.gain, -t.glideLimit, t.glideLimit);
            m_fStickY = Clamp1(v * t.gain);
            m_fLastAbsY = std::fabs(m_fStickY);
            m_fGlideY = std::clamp(m_fGlideY + v * t.gain, -t.glideLimit, t.glideLimit);
            return;
        }
        if (m_Primary.m_iPhase == 3)
        {
            // A player whose model is in its stored state gets no glide and the stick is centred
            // at once; without a player the glide starts.
            m_bGliding = !session->HasPlayer() || !session->IsPlayerModelInStoredState();
            if (!m_bGliding)
            {
                m_fStickX = m_fStickY = 0.0f;
                return;
            }
            m_fStickX = slow ? Clamp1(m_fGlideX) : std::clamp(m_fGlideX, -m_fLastAbsX, m_fLastAbsX);
            m_fStickY = std::clamp(m_fGlideY, -m_fLastAbsY, m_fLastAbsY);
            return;
        }
    }
    GlideSteer(slow);
}

void SmoothDragInput::Ctor()
{
    MultiTouchInput::Ctor();
    Reset();
    m_vSmoothedDelta = Z::Vector2(0.0f, 0.0f);
}

// Like TouchDragInput's update, but the stick follows a smoothed movement, four fifths new and one
// fifth old: two steps of 0.01 give 0.008 and then 0.0096, which a gain of 40 turns into 0.32 and
// 0.384. The glide adds up the raw movement.
void SmoothDragInput::Update(float dt)
{
    m_iTouchCount = ReadTouchCount();
    MultiTouchInput::Update(dt);
    const bool slow = IsSlow();
    DecayGlides(dt);
    InputSession* session = InputSession::Get();
    const bool active = session->IsLevelActive();
    // Only the glide is dropped outside a level; unlike in TouchDragInput, a held finger goes on
    // moving the stick.
    if (!active)
    {
        m_bGliding = false;
        m_fGlideX = m_fGlideY = 0.0f;
    }
    if (!m_bGliding)
    {
        if (m_Primary.m_iPhase == 2)
        {
            const TouchValues t = TouchValues::Read();
            float s = Sensitivity();
            if (!(session->IsInPlay() && !session->IsSuspended()))
                s *= 0.5f;
            const float u = (m_Primary.m_vPosition.x - m_Primary.m_vPreviousPosition.x) / 1920.0f * s;
            const float v = (m_Primary.m_vPosition.y - m_Primary.m_vPreviousPosition.y) / 1920.0f * s;
            m_vSmoothedDelta = Z::Vector2(0.8f * u + 0.2f * m_vSmoothedDelta.x, 0.8f * v + 0.2f * m_vSmoothedDelta.y);
            m_fStickX = Clamp1(t.gain * m_vSmoothedDelta.x);
            m_fLastAbsX = std::fabs(m_fStickX);
            m_fGlideX = std::clamp(m_fGlideX + u * t.gain, -t.glideLimit, t.glideLimit);
            m_fStickY = Clamp1(t.gain * m_vSmoothedDelta.y);
            m_fLastAbsY = std::fabs(m_fStickY);
            m_fGlideY = std::clamp(m_fGlideY + v * t.gain, -t.glideLimit, t.glideLimit);
            return;
        }
        // Outside a level or while suspended, a release starts no glide and goes on to GlideSteer,
        // which centres the stick.
        if (m_Primary.m_iPhase == 3 && active && !session->IsSuspended())
        {
            m_bGliding = !session->HasPlayer() || !session->IsPlayerModelInStoredState();
            if (!m_bGliding)
            {
                m_fStickX = m_fStickY = 0.0f;
                m_vSmoothedDelta = Z::Vector2(0.0f, 0.0f);
                return;
            }
            m_fStickX = slow ? Clamp1(m_fGlideX) : std::clamp(m_fGlideX, -m_fLastAbsX, m_fLastAbsX);
            m_fStickY = std::clamp(m_fGlideY, -m_fLastAbsY, m_fLastAbsY);
            return;
        }
    }
    // Cleared once nothing glides, so the next drag starts without a remainder of the last one.
    if (!GlideSteer(slow))
        m_vSmoothedDelta = Z::Vector2(0.0f, 0.0f);
}

void MouseTouchInput::Ctor()
{
    m_Mouse.Clear();
    TouchInput::Ctor();
}

void MouseTouchInput::Reset()
{
    TouchInput::Reset();
    m_Mouse.Clear();
}

// Succeeds even with the button up; the phase tells whether there is a touch.
bool MouseTouchInput::TryGetPrimaryTouch(TouchRecord& out)
{
    out = m_Mouse;
    return true;
}

// Maps button 0 to the finger phases. The position is taken only on the press and while held, so a
// release reports the last held point with no movement.
void MouseTouchInput::Update(float dt)
{
    m_fQuietTime += dt;
    m_fIdleTime += dt;
    m_Mouse.m_vPreviousPosition = m_Mouse.m_vPosition;
    const TouchValues t = TouchValues::Read();
    const float radius = t.dragRadius / 1920.0f * ScreenWidth();
    const float swipe = t.swipeDistance / 1920.0f * ScreenWidth();
    const Z::Vector3 mouse = Z::Input::get_mousePosition();
    const Z::Vector2 at(mouse.x, mouse.y);
    // Tested first so that a press is not taken for a hold when both are reported.
    if (Z::Input::GetMouseButtonDown(0))
    {
        m_Mouse.Clear();
        m_Mouse.m_vDownPosition = m_Mouse.m_vPreviousPosition = m_Mouse.m_vPosition = at;
        m_Mouse.m_fStartTime = Z::Time::get_unscaledTime();
        m_fQuietTime = 0.0f;
        m_Mouse.m_iPhase = 1;
        m_Mouse.m_iGesture = 0;
    }
    else if (Z::Input::GetMouseButton(0))
    {
        m_Mouse.m_vPosition = at;
        m_Mouse.m_iPhase = 2;
        m_fQuietTime = 0.0f;
        m_Mouse.AdvanceGesture(radius, swipe);
    }
    else if (Z::Input::GetMouseButtonUp(0))
    {
        m_Mouse.m_iPhase = 3;
        m_fQuietTime = 0.0f;
    }
    else
    {
        m_Mouse.m_iPhase = 0;
        m_Mouse.m_iGesture = 0;
    }
    m_Primary = m_Mouse;
    if (m_Primary.m_iPhase == 1 || m_Primary.m_iPhase == 2)
        m_fIdleTime = 0.0f;
}

// In a slow ride the mouse acts as an analog stick around the press point. With the default boxes
// and a height of 1080, the dead zone is 0.05 * 1080 / 2 = 27 pixels and the range 162, so 108
// pixels give (108 - 27) / 162 = 0.5. Taking off the dead zone lets the stick start from 0 at its
// edge instead of jumping.
float MouseTouchInput::GetStickX()
{
    if (m_Primary.m_iPhase != 2 || !InputSession::Get()->IsLevelActive())
        return 0.0f;
    const TouchValues t = TouchValues::Read();
    if (InputSession::Get()->IsPlayerInSlowRide())
    {
        const float d = m_Primary.m_vPosition.x - m_Primary.m_vDownPosition.x;
        const float dead = t.deadBox * ScreenHeight() * 0.5f;
        if (std::fabs(d) < dead)
            return 0.0f;
        return Clamp1(std::copysign(std::fabs(d) - dead, d) / (t.analogBox * ScreenHeight() * 0.5f));
    }
    return Clamp1((m_Primary.m_vPosition.x - m_Primary.m_vPreviousPosition.x) * t.gain * Sensitivity());
}

// The y axis has no slow ride case and goes by the movement per update in both modes.
float MouseTouchInput::GetStickY()
{
    if (m_Primary.m_iPhase != 2 || !InputSession::Get()->IsLevelActive())
        return 0.0f;
    return Clamp1((m_Primary.m_vPosition.y - m_Primary.m_vPreviousPosition.y) * TouchValues::Read().gain * Sensitivity());
}
}  // namespace Game

// Each class describes just the fields it adds itself, so a new field belongs in the list of its
// own class.
void Game::TouchInput::rt_Describe(rt::ClassBuilder<TouchInput>& b)
{
    b.Field("m_vPromptPoint", &TouchInput::m_vPromptPoint, rt::kFieldPrivate)
        .Field("m_Primary", &TouchInput::m_Primary, rt::kFieldPrivate)
        .Field("m_fQuietTime", &TouchInput::m_fQuietTime, rt::kFieldPrivate)
        .Field("m_fIdleTime", &TouchInput::m_fIdleTime, rt::kFieldPrivate)
        .Field("m_fStickX", &TouchInput::m_fStickX, rt::kFieldPrivate)
        .Field("m_fStickY", &TouchInput::m_fStickY, rt::kFieldPrivate)
        .Field("m_fLastAbsX", &TouchInput::m_fLastAbsX, rt::kFieldPrivate)
        .Field("m_fGlideX", &TouchInput::m_fGlideX, rt::kFieldPrivate)
        .Field("m_fLastAbsY", &TouchInput::m_fLastAbsY, rt::kFieldPrivate)
        .Field("m_fGlideY", &TouchInput::m_fGlideY, rt::kFieldPrivate)
        .Field("m_bGliding", &TouchInput::m_bGliding, rt::kFieldPrivate)
        .Field("m_bForceGlide", &TouchInput::m_bForceGlide, rt::kFieldPrivate)
        .Field("m_hSensitivity", &TouchInput::m_hSensitivity, rt::kFieldPrivate);
}

void Game::MultiTouchInput::rt_Describe(rt::ClassBuilder<MultiTouchInput>& b)
{
    b.Field("m_iPrimaryIndex", &MultiTouchInput::m_iPrimaryIndex, rt::kFieldPrivate)
        .Field("m_hTouches", &MultiTouchInput::m_hTouches, rt::kFieldPrivate)
        .Field("m_iTouchCount", &MultiTouchInput::m_iTouchCount, rt::kFieldPrivate);
}

void Game::TouchDragInput::rt_Describe(rt::ClassBuilder<TouchDragInput>&) {}
void Game::SmoothDragInput::rt_Describe(rt::ClassBuilder<SmoothDragInput>& b)
{
    b.Field("m_vSmoothedDelta", &SmoothDragInput::m_vSmoothedDelta, rt::kFieldPrivate);
}
void Game::MouseTouchInput::rt_Describe(rt::ClassBuilder<MouseTouchInput>& b)
{
    b.Field("m_Mouse", &MouseTouchInput::m_Mouse, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::TouchRecord)
ZERUZ_REGISTER(Game::TouchInput)
ZERUZ_REGISTER(Game::MultiTouchInput)
ZERUZ_REGISTER(Game::TouchDragInput)
ZERUZ_REGISTER(Game::SmoothDragInput)
ZERUZ_REGISTER(Game::MouseTouchInput)
ZERUZ_REGISTER(Game::IdleTouchInput)
