// Decides when a numbered tutorial hint is due from the small events the
// game reports: counters and timers per level and per play, and a rule per
// hint.  Main thread only.
#pragma once
#include <cfloat>
#include <cstdint>

#include "platform/managed/Corlib.h"

namespace Game
{
using rt::Ref;

// What the tracker asks of the rest of the game; the default answers from
// the save record and the main session.
struct HintHost
{
    virtual ~HintHost() {}
    virtual bool IsHintPending(int32_t hint);
    virtual void QueueHint(int32_t hint);
    virtual bool IsOverlayBlockedC();
    virtual float GetUnscaledDeltaTime();
};

struct HintTracker : System::Object
{
    int32_t m_iLevel;
    int32_t m_iPreviousLevel;
    bool m_bLevelFlag;
    int32_t m_iResultLevel;
    int32_t m_iReplayCount;
    bool m_bChainFlag;
    int32_t m_iReturnCount;
    float m_fReturnTime;
    int32_t m_iSwingSum;
    int32_t m_iEventCount;
    int32_t m_iKind8Count;
    int32_t m_iFlaggedKind8Count;
    float m_fKind8Time;
    bool m_bArmed3;
    int32_t m_iRetryCount;
    int32_t m_iPhaseCount;
    int32_t m_iLevelMask;
    int32_t m_iDistinctCount;
    int32_t m_iMenuSum;
    bool m_bArmed19;
    bool m_bArmed9;
    int32_t m_i2DCount;
    bool m_bArmed11;
    float m_f2DTime;
    int32_t m_iKind2Count;
    int32_t m_iWrapCount;
    int32_t m_iTitleCount;
    float m_fPressTime;
    // Not owned; null means the default host.
    HintHost* m_pHost;

    void Ctor();
    void SetHost(HintHost* host) { m_pHost = host; }

    void OnStateChanged(int32_t level, bool flag);
    void OnPlayStart();
    void Update();
    void OnLevelResult(int32_t score, int32_t rank);
    void OnRetry();
    void OnActionMissed() { m_bArmed19 = m_bArmed9 = false; }
    void OnScoreEvent10() { ++m_iEventCount; }
    void OnKind0Popup(int32_t value);
    void OnKind2Popup();
    void OnKind7Popup(int32_t value);
    void OnKind8Popup();
    void OnFlowReturn();
    void OnLevelLeft();
    void OnPhaseEnd();
    void OnActionPress(int32_t value);
    void OnElementTrigger();
    void OnEdgeWrap();
    bool IsHint11Armed() { return m_bArmed11; }
    void On2DEvent();
    // The 2D mode's names for the same: its near misses are the 2D events.
    bool IsCountingNearMisses() { return IsHint11Armed(); }
    void CountNearMiss() { On2DEvent(); }
    void OnTitleEvent() { ++m_iTitleCount; }
    void CountTitleStart() { OnTitleEvent(); }
    // The signed run of menu steps: a long run one way offers the scroll hint.
    void ClearScrollTotal() { m_iMenuSum = 0; }
    void AddScroll(int32_t step);
    void OnMenuChoice(int32_t value, bool flag);

    // The score system's and the flow's names for the same notifications.
    void OnJudgedAction(int32_t value) { OnKind0Popup(value); }
    void OnSlideText() { OnKind2Popup(); }
    void OnCylinderLap(int32_t value) { OnKind7Popup(value); }
    void OnCloseCall() { OnKind8Popup(); }
    void OnPickupTick() { OnScoreEvent10(); }
    void OnFail() { OnRetry(); }
    void CountPause() { OnFlowReturn(); }
    void CountRewind() { OnLevelLeft(); }
    // A level's 2D screen effect that names the hint: shown as a level
    // element's trigger is.
    void ShowEffectHint() { OnElementTrigger(); }

    // A positive step after a negative run (or the reverse) starts the sum
    // again from 0.
    static void AddSigned(int32_t* sum, int32_t value);

    ZERUZ_CLASS(HintTracker, System::Object, "Game.dll", "Game", "HintTracker");

private:
    HintHost* Host();
    void Show(int32_t hint);
    void ShowUnchecked(int32_t hint) { Host()->QueueHint(hint); }
};
}  // namespace Game
