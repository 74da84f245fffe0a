/*
 * Awake turns the presets into wave definitions and hands the finished library to
 * GameSessionState, whose slot is shared by the whole class. OnDestroy empties that slot if it
 * still holds this script's library, which is why m_hLibrary is kept. LateUpdate is separate from
 * both: it only reads what the session drew and logs it, whichever library the waves came from.
 */
#include "game/demo/DemoWavePresets.h"

#include "game/demo/DemoLog.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/input/ActionJudge.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// With values (0.2, 1.0) and duration 2 the curve gives 0.2 at 0, 0.6 at 1 and 1.0 at 2.
Ref<Z::AnimationCurve> Line(Z::Vector2 values, float duration)
{
    return Z::AnimationCurve::Linear(0.0f, values.x, duration, values.y);
}
}  // namespace

void DemoWavePresets::Awake()
{
    // Made even when there are no presets, so an empty library still replaces the one set before.
    m_hLibrary = rt::New<ScreenWaveLibrary>();
    // A missing list counts as empty, and null entries are skipped without leaving a gap: presets
    // {P, null, Q} become definitions 0 and 1, so the two indices can differ.
    for (int32_t i = 0; m_hPresets != nullptr && i < m_hPresets->get_Count(); ++i)
    {
        DemoWavePreset* p = m_hPresets->get_Item(i).Get();
        if (p == nullptr)
            continue;
        Ref<ScreenWaveDefinition> d = rt::New<ScreenWaveDefinition>();
        d->m_iKind = p->m_iKind;
        d->m_hName = p->m_hName;
        // One duration spans all four curves, so they reach their second values together.
        d->m_hCurveA = Line(p->m_vCurveA, p->m_fDuration);
        d->m_hCurveB = Line(p->m_vCurveB, p->m_fDuration);
        d->m_hCurveC = Line(p->m_vCurveC, p->m_fDuration);
        d->m_hCurveD = Line(p->m_vCurveD, p->m_fDuration);
        d->m_bCentred = p->m_bCentred;
        d->m_bPinned = p->m_bPinned;
        m_hLibrary->m_hDefinitions->Add(d);
    }
    // Published only once it is filled, so readers of the slot do not meet a partly built library.
    GameSessionState::SetWaveLibrary(m_hLibrary);
}

// Ownership is tested by object identity, not by content: another instance's library with the same
// presets is not taken for this one's.
void DemoWavePresets::OnDestroy()
{
    // Only its own: a later level's library stays.
    if (GameSessionState::GetWaveLibrary().Get() == m_hLibrary.Get())
        GameSessionState::SetWaveLibrary(nullptr);
}

void DemoWavePresets::LateUpdate()
{
    // Leaving here skips the prompt below as well as the waves.
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session == nullptr || session->m_hWaveParamsA == nullptr)
        return;
    LevelRunner* r = session->m_hRunner.Get();
    for (int32_t k = 0; k < session->m_hWaveParamsA->get_Length(); ++k)
    {
        const Z::Vector4 a = (*session->m_hWaveParamsA)[k], b = (*session->m_hWaveParamsB)[k];
        // An entry counts as unused when its first vector is all zero, whatever the second one
        // holds.
        if (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f && a.w == 0.0f)
            continue;
        DemoLogF(kWavePresetsLogPrefix, "drawn frame=%d level=%.9g entry=%d a=%.9g,%.9g,%.9g,%.9g b=%.9g,%.9g,%.9g,%.9g",
                 static_cast<int>(Z::Time::get_frameCount()), DemoLogNumber(r != nullptr ? r->GetLevelTime(false) : -1.0f), static_cast<int>(k),
                 DemoLogNumber(a.x), DemoLogNumber(a.y), DemoLogNumber(a.z), DemoLogNumber(a.w), DemoLogNumber(b.x), DemoLogNumber(b.y), DemoLogNumber(b.z),
                 DemoLogNumber(b.w));
    }
    // The timed-action prompt a cue may follow: the judge's current one,
    // its point in pixels from the screen's centre and its progress.
    GameFlowController* flow = rt::Cast<GameFlowController>(session).Get();
    ActionJudge* judge = flow != nullptr ? flow->m_hActionJudge.Get() : nullptr;
    // -1 stands for no judge; the range test below rejects it along with an index past the end of
    // the list.
    const int32_t current = judge != nullptr ? judge->m_iCurrentPrompt : -1;
    if (Ref<ActionPrompt> p = current >= 0 && current < judge->m_hPrompts->get_Count() ? judge->m_hPrompts->get_Item(current) : nullptr; p != nullptr)
    {
        const Z::Vector2 point = p->GetScreenPoint();
        DemoLogF(kWavePresetsLogPrefix, "prompt frame=%d id=%d kind=%d point=%.9g,%.9g progress=%.9g", static_cast<int>(Z::Time::get_frameCount()),
                 static_cast<int>(p->GetId()), static_cast<int>(p->GetKind()), DemoLogNumber(point.x), DemoLogNumber(point.y),
                 DemoLogNumber(p->GetProgress(false)));
    }
}
}  // namespace Game

void Game::DemoWavePresets::rt_Describe(rt::ClassBuilder<DemoWavePresets>& b)
{
    // m_hLibrary is flagged not serialized because Awake makes it anew; m_hPresets has no such
    // flag, being the authored input.
    b.Field("m_hPresets", &DemoWavePresets::m_hPresets)
        .Field("m_hLibrary", &DemoWavePresets::m_hLibrary, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&DemoWavePresets::Awake>("Awake")
        .Method<&DemoWavePresets::OnDestroy>("OnDestroy")
        .Method<&DemoWavePresets::LateUpdate>("LateUpdate");
}

ZERUZ_REGISTER(Game::DemoWavePreset)
ZERUZ_REGISTER(Game::DemoWavePresets)
