// The campaign results (state 4): the total on the score panel with its
// rank and result texts, shown, held and hidden over the results tuning,
// the idle phase cut short by the action button, the two hints, and the
// alternative backdrop while the flow is still loading.
#include <algorithm>
#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/menu/MenuDigitCounter.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameTunables.h"
#include "game/services/SaveData.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
namespace Z = ZeruzEngine;
using namespace MenuScreens;

namespace
{
// Sound entries: the results music's channel, the skip and results sounds.
constexpr int32_t kResultsMusicEntry = 11, kResultsSkipEntry = 44, kResultsSoundEntry = 46;
constexpr int32_t kResultsScreen = 2, kResultsRankText = 44, kResultsResultText = 45;
// Save values: the campaign's score and items, the post-game flag.
constexpr int32_t kResultsScoreValue = 13, kResultsItemsValue = 14, kResultsPostGameValue = 19;
// The first page whose run opens the post-game, and its unlock's kind.
constexpr int32_t kPostGamePage = 25, kPostGameUnlock = 4;
constexpr int32_t kResultsItemsHint = 21;
// The idle phase can no longer be cut this close to the hide.
constexpr float kResultsCutMargin = 0.5f;
constexpr float kResultsHintDelay = 2.0f;

// Backdrop A (the screen's own) or B (the loading one) of the score panel.
LayeredMenuItem* ResultsBackdrop(MenuGroup* panel, int32_t i)
{
    if (panel == nullptr || panel->m_hLayeredItems == nullptr || panel->m_hLayeredItems->get_Count() <= i)
        return nullptr;
    LayeredMenuItem* b = panel->m_hLayeredItems->get_Item(i).Get();
    return IsMenuObjectAlive(b) ? b : nullptr;
}

void ResultsBackdropShown(LayeredMenuItem* b, bool shown)
{
    if (b != nullptr)
        b->get_gameObject()->SetActive(shown);
}

void ResultsBackdropFrame(LayeredMenuItem* b, float fade, float dt, float time)
{
    if (b == nullptr)
        return;
    if (Ref<Z::Material> m = b->GetMaterial())
        m->SetFloat(ShaderPropertyIds::Get(kFadeEntry), fade);
    b->Animate(false, dt, 1.0f, time);
}

Z::Color ResultsTextColour(MenuTextLabel* t, Z::Color beat)
{
    return Z::Color::Lerp(t->GetColor(), beat, beat.a);
}
}  // namespace

bool FrontEndController::EnterResults()
{
    // The game may have made its tunables only after the front end built.
    LoadResultsTuning();
    Ref<SaveData> save = Services::GetSaveData();
    int32_t total = save->GetValue(kResultsScoreValue);
    int32_t items = save->GetValue(kResultsItemsValue);
    // The level that just ended counts in the totals when its result is
    // still pending (a run ended by a crash): taken once, so the way back
    // does not count it again.
    Ref<GameSessionState> session = Session();
    const bool pending = session != nullptr && session->HasPendingResult();
    if (int32_t score = 0, bits = 0; pending && session->TakePendingResult(&score, &bits))
    {
        total += score, items += CountItemBits(bits);
        save->SetValue(kResultsScoreValue, total);
        save->SetValue(kResultsItemsValue, items);
    }
    // More than half of the first set's items collected.
    int32_t setItems = 0;
    for (int32_t page = 1; page <= kLastFirstSetPage && page < GetPageCount(); ++page)
        if (Ref<MenuPage> p = m_hPages->get_Item(page); p != nullptr && p->m_hSettings != nullptr)
            setItems += p->m_hSettings->m_itemCount;
    m_ResultsManyItems = setItems / 2 < items;
    m_ResultsRank = -1;
    int32_t text = 4;
    if (m_ReturnPage != -1)
    {
        const int32_t song = m_ReturnPage - 1;
        if (save->RaiseBestScore(song, total))
            RefreshPage(m_ReturnPage);
        if (save->GetValue(kResultsPostGameValue) > 0 && total >= save->GetClearScore(song))
            m_ResultsRank = 0, text = 3;
        else
            for (int32_t k = 0; k < 3 && m_ResultsRank < 0; ++k)
                if (total >= save->GetRankThreshold(song, k))
                    m_ResultsRank = k, text = k;
    }
    // A run from page 25 or above that ends here without a level result
    // still to count opens the post-game: the clear scores show and count
    // from now on, and its unlock is shown on the way back.
    if (!pending && m_CampaignMode && m_ReturnPage >= kPostGamePage && save->GetValue(kResultsPostGameValue) == 0)
    {
        m_UnlockQueue->Add(kPostGameUnlock);
        save->SetValue(kResultsPostGameValue, 1);
        RefreshSongProgress();
    }
    if (Ref<MenuTextLabel> rank = LabelOf(this, kResultsRankText); rank != nullptr && ResultsTunables.RankTexts[text] != nullptr)
        rank->SetText(ResultsTunables.RankTexts[text]);
    if (m_hScoreDisplay != nullptr)
        m_hScoreDisplay->SetValue(total);
    m_fResultsTime = 0.0f;
    m_ResultsHintPending = m_ResultsSoundPending = true;
    m_ResultsCuts = m_ResultsHintChecks = 0;
    return pending;
}

void FrontEndController::LoadResultsTuning()
{
    // Read only once the game made its tunables: the front end alone
    // builds none.
    Ref<GameTunables> tunables = Services::m_hTunables;
    Ref<Game::ResultsTunables> t = tunables != nullptr ? tunables->GetResultsTunables() : nullptr;
    if (t == nullptr)
        return;
    ResultsTuning& r = ResultsTunables;
    r.TransitionBGAlphaNorm = t->TransitionBGAlphaNorm;
    r.TextRevealTime = t->TextRevealTime;
    r.Show = t->Show;
    r.ShowBGAlpha = t->ShowBGAlpha, r.ShowTextAlpha = t->ShowTextAlpha, r.ShowScoreAlpha = t->ShowScoreAlpha;
    r.ShowCamOrtho = t->ShowCamOrtho, r.ShowMusicVolume = t->ShowMusicVolume;
    r.Idle = t->Idle;
    r.Hide = t->Hide;
    r.HideBGAlpha = t->HideBGAlpha, r.HideTextAlpha = t->HideTextAlpha, r.HideScoreAlpha = t->HideScoreAlpha;
    r.HideCamOrtho = t->HideCamOrtho, r.HideMusicVolume = t->HideMusicVolume;
    r.RankTexts[0] = t->RankText0, r.RankTexts[1] = t->RankText1, r.RankTexts[2] = t->RankText2;
    r.RankTexts[3] = t->RankTextPostGame, r.RankTexts[4] = t->RankTextNone;
}

bool FrontEndController::UpdateResults(bool loading, float deltaTime)
{
    Ref<GameInput> input = Services::m_hInput;
    return StepResultsScreen(loading, deltaTime, !loading && input != nullptr && input->IsActionPressed(false, 0.0f));
}

bool FrontEndController::StepResultsScreen(bool loading, float dt, bool actionPressed)
{
    const ResultsTuning& r = ResultsTunables;
    const float total = r.Total();
    Ref<MenuGroup> panel = PanelOf(this, kResultsScreen);
    LayeredMenuItem* backdropA = ResultsBackdrop(panel.Get(), 0);
    LayeredMenuItem* backdropB = ResultsBackdrop(panel.Get(), 1);
    Ref<SoundChannelManager> channels = Channels();
    const int32_t channel = (*m_Sounds)[kResultsMusicEntry];

    if (loading)
    {
        // The flow still loads: its transition drives the loading backdrop
        // and the results clock stands.
        Ref<GameSessionState> session = Session();
        const float p = session != nullptr ? session->GetTransitionProgress() : 0.0f;
        ResultsBackdropShown(backdropA, false);
        ResultsBackdropShown(backdropB, true);
        ResultsBackdropFrame(backdropB, Curve(r.TransitionBGAlphaNorm, p, 1.0f), dt, p);
        return total < m_fResultsTime;
    }
    // A failed run's results take over from a level held for a restart
    // that will not come: the display camera draws after the level's
    // cameras and clears over them, so nothing of the level shows through.
    if (Ref<GameSessionState> session = Session(); session != nullptr && session->m_hRunner != nullptr)
        CoverLevel();

    // 1: the music on its beat.
    float q = 0.0f, pulse8 = 0.0f;
    StepMenuMusic(kResultsMusicEntry, ResultsTempo, nullptr, dt, &q, &pulse8);
    const float s = Curve(BeatCurve, q, 1.0f);
    const Z::Color k = Ramp(m_hBeatRamp, q, kClear);

    // 2, 3: the clock, and the idle phase cut short into a full hide.
    m_fResultsTime += dt;
    if (m_fResultsTime > r.Show && m_fResultsTime < total - r.Hide - kResultsCutMargin && actionPressed)
    {
        m_fResultsTime = total - r.Hide;
        ++m_ResultsCuts;
        RestartSoundId(kResultsSkipEntry);
    }

    // 4, 5: the phases and the music's volume.
    float u = 1.0f, c = 0.0f;
    if (m_fResultsTime <= r.Show)
        u = r.Show > 0.0f ? m_fResultsTime / r.Show : 1.0f;
    else if (m_fResultsTime >= r.Show + r.Idle)
        c = r.Hide > 0.0f ? Z::Mathf::Clamp01((m_fResultsTime - r.Show - r.Idle) / r.Hide) : 1.0f;
    if (channels != nullptr && channel >= 0)
        channels->SetChannelVolume(channel, Curve(r.ShowMusicVolume, u, 1.0f) * Curve(r.HideMusicVolume, c, 1.0f - c));

    // 6: the screen's own backdrop.
    ResultsBackdropShown(backdropA, true);
    ResultsBackdropShown(backdropB, false);
    ResultsBackdropFrame(backdropA, Curve(r.ShowBGAlpha, u, u) * Curve(r.HideBGAlpha, c, 1.0f - c), dt, q);

    // 7, 8: the result text fades with the phases, the rank text reveals.
    const float textAlpha = Curve(r.ShowTextAlpha, u, u) * Curve(r.HideTextAlpha, c, 1.0f - c);
    if (Ref<MenuTextLabel> result = LabelOf(this, kResultsResultText))
    {
        result->SetAlpha(textAlpha);
        SetLabelColour(result.Get(), ResultsTextColour(result.Get(), k));
        MenuGroup::AnimateLabel(result, dt, s);
    }
    if (Ref<MenuTextLabel> rank = LabelOf(this, kResultsRankText))
    {
        rank->SetAlpha(Curve(r.HideTextAlpha, c, 1.0f - c));
        SetLabelColour(rank.Get(), ResultsTextColour(rank.Get(), k));
        rank->Animate(m_fResultsTime > r.TextRevealTime, false, dt, s);
    }

    // 9: the digits.
    if (m_hScoreDisplay != nullptr)
    {
        m_hScoreDisplay->SetAlpha(Curve(r.ShowScoreAlpha, u, u) * Curve(r.HideScoreAlpha, c, 1.0f - c));
        const Z::Color d = Ramp(m_hScoreRamp, m_fResultsTime - std::floor(m_fResultsTime), Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
        m_hScoreDisplay->SetColor(d.r, d.g, d.b, d.a);
        m_hScoreDisplay->SetScale(s);
    }

    // 10: the results sound on the first frame.
    if (m_ResultsSoundPending)
    {
        m_ResultsSoundPending = false;
        PlaySoundId(kResultsSoundEntry);
    }

    // 11: the hints, once, two seconds after the show; never on the
    // special last page.
    if (m_ResultsHintPending && m_fResultsTime > r.Show + kResultsHintDelay)
    {
        m_ResultsHintPending = false;
        if (m_ReturnPage != kSpecialPage)
        {
            ++m_ResultsHintChecks;
            const bool special = m_CampaignMode && m_ReturnPage > kLastPlainItem;
            if (Ref<HintTracker> hints = Services::m_hHints)
                hints->OnMenuChoice(m_ResultsRank, special);
            Ref<GameSessionState> session = Session();
            if (m_ResultsManyItems && !special && session != nullptr && Services::GetSaveData()->IsHintPending(kResultsItemsHint))
                session->ShowHint(kResultsItemsHint);
        }
    }

    // 12: the camera, and the music's end.
    if (m_hCamera != nullptr)
    {
        float size = OrthoSizeForScreen();
        if (m_fResultsTime <= total)
            size += Curve(r.ShowCamOrtho, u, 0.0f) + Curve(r.HideCamOrtho, c, 0.0f);
        m_hCamera->set_orthographicSize(size);
    }
    if (m_fResultsTime > total && channels != nullptr && channel >= 0)
        channels->StopChannel(channel);
    return total < m_fResultsTime;
}
}  // namespace Game
