/*
 * Turns level numbers, popups, retries and menu steps into requests to show hints. OnStateChanged
 * records the level first, because OnPlayStart reads it to reset the per-play counters and arm
 * some hints. The event methods then count, zero a timer or disarm, and Update and OnLevelResult
 * show the armed hints that are due. Show asks the host whether a hint is still pending; armed
 * hints skip that, having been checked when armed.
 */
#include "game/input/HintTracker.h"

#include "game/flow/GameSessionState.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"

namespace Game
{
bool HintHost::IsHintPending(int32_t hint) { return Services::GetSaveData()->IsHintPending(hint); }

void HintHost::QueueHint(int32_t hint) { Services::GetSession(false)->ShowHint(hint); }

// The session names this block among the touch controls' hiding answers
// but gives it no rule, so it never holds: nothing blocks the title count.
bool HintHost::IsOverlayBlockedC() { return false; }

float HintHost::GetUnscaledDeltaTime() { return GameSessionState::GetUnscaledDeltaTime(); }

namespace
{
HintHost g_DefaultHintHost;
}  // namespace

// The fields have no initialisers, so this must run before any event arrives. Timers at -FLT_MAX
// or FLT_MAX mean "not running": adding a frame's time to so large a float leaves it unchanged, so
// their threshold tests stay false until an event sets them to 0.
void HintTracker::Ctor()
{
    m_iLevel = m_iPreviousLevel = -1;
    m_bLevelFlag = false;
    m_iResultLevel = -1;
    m_iReplayCount = 0;
    m_bChainFlag = false;
    m_iReturnCount = 0;
    m_fReturnTime = 0.0f;
    m_iSwingSum = m_iEventCount = m_iKind8Count = m_iFlaggedKind8Count = 0;
    m_fKind8Time = -FLT_MAX;
    m_bArmed3 = false;
    m_iRetryCount = m_iPhaseCount = m_iLevelMask = m_iDistinctCount = m_iMenuSum = 0;
    m_bArmed19 = m_bArmed9 = false;
    m_i2DCount = 0;
    m_bArmed11 = false;
    m_f2DTime = -FLT_MAX;
    m_iKind2Count = m_iWrapCount = m_iTitleCount = 0;
    m_fPressTime = FLT_MAX;
    m_pHost = nullptr;
}

HintHost* HintTracker::Host() { return m_pHost != nullptr ? m_pHost : &g_DefaultHintHost; }

void HintTracker::Show(int32_t hint)
{
    HintHost* host = Host();
    if (host->IsHintPending(hint))
        host->QueueHint(hint);
}

// A step of 0 neither restarts nor changes the run. For example, a sum of 2 followed by -1 becomes
// -1, not 1.
void HintTracker::AddSigned(int32_t* sum, int32_t value)
{
    if ((value >= 1 && *sum < 0) || (value < 0 && *sum >= 1))
        *sum = 0;
    *sum += value;
}

void HintTracker::OnStateChanged(int32_t level, bool flag)
{
    m_iPreviousLevel = m_iLevel;
    m_iLevel = level;
    m_iPhaseCount = 0;
    m_bLevelFlag = flag;
    // The flagged count outlives plays and retries; only entering level 0 with the flag set
    // restarts it.
    if (level == 0 && flag)
        m_iFlaggedKind8Count = 0;
    // With the default host, entering any level but 11 drops the title count that hint 17 needs.
    if (level != 11 && !Host()->IsOverlayBlockedC())
        m_iTitleCount = 0;
    m_fPressTime = FLT_MAX;
}

void HintTracker::OnPlayStart()
{
    HintHost* host = Host();
    m_iRetryCount = 0;
    m_iKind2Count = m_iWrapCount = 0;
    m_fKind8Time = -FLT_MAX;
    m_iReturnCount = 0;
    m_fReturnTime = 0.0f;
    m_iSwingSum = m_iEventCount = m_iKind8Count = 0;
    m_bArmed3 = m_iLevel == 2 && host->IsHintPending(3);
    m_bArmed19 = m_iLevel == 3 && host->IsHintPending(19);
    m_bArmed9 = m_iLevel == 6 && host->IsHintPending(9);
    m_i2DCount = 0;
    m_f2DTime = -FLT_MAX;
    m_bArmed11 = m_iLevel == 17 && host->IsHintPending(11);
    // The count is used up here, so the next play needs a new title event.
    if (m_iLevel == 11 && m_iTitleCount >= 1 && host->IsHintPending(17))
    {
        m_iTitleCount = 0;
        ShowUnchecked(17);
    }
}

void HintTracker::Update()
{
    const float u = Host()->GetUnscaledDeltaTime();
    m_fKind8Time += u;
    m_fReturnTime += u;
    m_fPressTime += u;
    // Hint 3 waits for a lull: at least 20 kind 8 popups, then over 0.5 s without another, as each
    // popup zeroes the timer.
    if (m_bArmed3 && m_iKind8Count >= 20 && m_fKind8Time > 0.5f)
    {
        m_bArmed3 = false;
        ShowUnchecked(3);
    }
    if (m_bArmed11)
    {
        m_f2DTime += u;
        if (m_f2DTime > 0.5f)
        {
            m_bArmed11 = false;
            ShowUnchecked(11);
        }
    }
}

// The chain for hint 8 is three results in a row: level 21 with rank 0, level 18 with rank 1,
// level 10 with rank 2. Another result in between clears the flag, except a repeat of the first
// step.
void HintTracker::OnLevelResult(int32_t score, int32_t rank)
{
    bool keepChain = rank == 0 && m_iLevel == 21;
    if (keepChain)
        m_bChainFlag = true;
    else
    {
        if (m_iResultLevel == 18 && !(rank == 2 && m_iLevel == 10))
            m_bChainFlag = false;
        if (m_iResultLevel == 21)
        {
            if (rank == 1 && m_iLevel == 18)
                keepChain = true;
            else
                m_bChainFlag = false;
        }
        if (!keepChain && m_iLevel == 10 && m_bChainFlag)
            Show(8);
    }
    // Stored only after the chain tests, which need the level of the result before this one.
    m_iResultLevel = m_iLevel;
    // A replay counts only if OnStateChanged reported the same level twice running. Three such
    // rank 0 results on level 4 give 1, 2, 3 and offer hint 4; any other rank starts over.
    if (rank == 0)
        m_iReplayCount = m_iPreviousLevel != -1 && m_iPreviousLevel == m_iLevel ? m_iReplayCount + 1 : 1;
    else
    {
        m_iReplayCount = 0;
        if (rank >= 3)
            Show(0);
    }
    if (m_bArmed19)
        ShowUnchecked(19);
    if (m_bArmed9)
        ShowUnchecked(9);
    if (m_iLevel == 4 && m_iReplayCount == 3)
        Show(4);
    if (score == 0 && m_iLevel == 15)
        Show(7);
    if (m_iLevel == 12 && m_iEventCount == 0 && m_iRetryCount == 0)
        Show(6);
}

// Hints 19 and 9 are lost for the rest of the play, while 3 and 11 stay armed and can be earned
// afresh. m_iEventCount is kept, so hint 6 judges the whole play.
void HintTracker::OnRetry()
{
    ++m_iRetryCount;
    m_iSwingSum = m_iKind8Count = m_iWrapCount = m_i2DCount = 0;
    m_fKind8Time = m_f2DTime = -FLT_MAX;
    m_bArmed19 = m_bArmed9 = false;
}

// One popup of another value is enough to disarm: 19 survives only on values of 1, and 9 only on
// values of 2.
void HintTracker::OnKind0Popup(int32_t value)
{
    if (value != 1)
        m_bArmed19 = false;
    if (value != 2)
        m_bArmed9 = false;
}

void HintTracker::OnKind2Popup()
{
    if (++m_iKind2Count == 25 && m_iLevel == 19)
        Show(16);
}

void HintTracker::OnKind7Popup(int32_t value)
{
    AddSigned(&m_iSwingSum, value);
    if (m_iLevel == 21 && (m_iSwingSum == 3 || m_iSwingSum == -3))
        Show(20);
}

void HintTracker::OnKind8Popup()
{
    ++m_iKind8Count;
    m_fKind8Time = 0.0f;
    if (m_bLevelFlag && ++m_iFlaggedKind8Count == 10)
        Show(14);
}

// Counts returns that follow each other within 1 s. A longer gap makes this return the first of a
// new run, and the twelfth in a run offers hint 13.
void HintTracker::OnFlowReturn()
{
    if (m_fReturnTime > 1.0f)
        m_iReturnCount = 1;
    else if (++m_iReturnCount == 12)
        Show(13);
    m_fReturnTime = 0.0f;
}

void HintTracker::OnLevelLeft()
{
    // The mask keeps the shift in range even for level -1, which lands on bit 31.
    const int32_t m = int32_t(1u << (uint32_t(m_iLevel) & 31u));
    // A repeated level starts a new run holding just itself: leaving 1, 2, 3, 2 ends with a count
    // of 1.
    if ((m_iLevelMask & m) != 0)
    {
        m_iLevelMask = m;
        m_iDistinctCount = 1;
        return;
    }
    m_iLevelMask |= m;
    if (++m_iDistinctCount == 10)
        Show(12);
}

void HintTracker::OnPhaseEnd()
{
    if (++m_iPhaseCount == 3 && m_iLevel == 11)
        Show(2);
}

void HintTracker::OnActionPress(int32_t value)
{
    if (value == 1)
        m_fPressTime = 0.0f;
}

void HintTracker::OnElementTrigger()
{
    if (m_fPressTime < 5.0f)
        Show(5);
}

void HintTracker::OnEdgeWrap()
{
    if (++m_iWrapCount == 40 && m_iLevel == 14)
        Show(10);
}

void HintTracker::On2DEvent()
{
    // Only the fourth event starts the timer, so later ones don't delay the hint that Update shows
    // over 0.5 s later.
    if (m_bArmed11 && ++m_i2DCount == 4)
        m_f2DTime = 0.0f;
}

void HintTracker::AddScroll(int32_t step)
{
    AddSigned(&m_iMenuSum, step);
    if (m_iMenuSum == -120)
        Show(18);
}

void HintTracker::OnMenuChoice(int32_t value, bool flag)
{
    if (value != -1 && flag)
        Show(22);
}

// m_pHost is left out, being a plain pointer the tracker doesn't own.
void HintTracker::rt_Describe(rt::ClassBuilder<HintTracker>& b)
{
    b.Ctor<&HintTracker::Ctor>()
        .Field("m_iLevel", &HintTracker::m_iLevel)
        .Field("m_iPreviousLevel", &HintTracker::m_iPreviousLevel)
        .Field("m_bLevelFlag", &HintTracker::m_bLevelFlag)
        .Field("m_iResultLevel", &HintTracker::m_iResultLevel)
        .Field("m_iReplayCount", &HintTracker::m_iReplayCount)
        .Field("m_bChainFlag", &HintTracker::m_bChainFlag)
        .Field("m_iReturnCount", &HintTracker::m_iReturnCount)
        .Field("m_fReturnTime", &HintTracker::m_fReturnTime)
        .Field("m_iSwingSum", &HintTracker::m_iSwingSum)
        .Field("m_iEventCount", &HintTracker::m_iEventCount)
        .Field("m_iKind8Count", &HintTracker::m_iKind8Count)
        .Field("m_iFlaggedKind8Count", &HintTracker::m_iFlaggedKind8Count)
        .Field("m_fKind8Time", &HintTracker::m_fKind8Time)
        .Field("m_bArmed3", &HintTracker::m_bArmed3)
        .Field("m_iRetryCount", &HintTracker::m_iRetryCount)
        .Field("m_iPhaseCount", &HintTracker::m_iPhaseCount)
        .Field("m_iLevelMask", &HintTracker::m_iLevelMask)
        .Field("m_iDistinctCount", &HintTracker::m_iDistinctCount)
        .Field("m_iMenuSum", &HintTracker::m_iMenuSum)
        .Field("m_bArmed19", &HintTracker::m_bArmed19)
        .Field("m_bArmed9", &HintTracker::m_bArmed9)
        .Field("m_i2DCount", &HintTracker::m_i2DCount)
        .Field("m_bArmed11", &HintTracker::m_bArmed11)
        .Field("m_f2DTime", &HintTracker::m_f2DTime)
        .Field("m_iKind2Count", &HintTracker::m_iKind2Count)
        .Field("m_iWrapCount", &HintTracker::m_iWrapCount)
        .Field("m_iTitleCount", &HintTracker::m_iTitleCount)
        .Field("m_fPressTime", &HintTracker::m_fPressTime)
        .Method<&HintTracker::Update>("Update")
        .Method<&HintTracker::OnPlayStart>("OnPlayStart")
        .Method<&HintTracker::IsHint11Armed>("IsHint11Armed");
}
}  // namespace Game

ZERUZ_REGISTER(Game::HintTracker)
