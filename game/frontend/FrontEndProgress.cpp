// The menus' view of the player's progress, all of it in the save data's
// value table: which pages are locked, what a finished level writes, the
// pages' score rows, item icons and markers, and the progress reset.
#include <algorithm>

#include "game/frontend/FrontEndController.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"

namespace Game
{
namespace
{
// Save values the menus keep.
constexpr int32_t kSkipSeen = 7 + 3;
constexpr int32_t kCleared7 = 7;
// Running totals over a campaign: RecordLevelResult adds each level's score and item count to this
// value and the next.
constexpr int32_t kCampaignScore = 13;
constexpr int32_t kCampaignItems = 14;
// Holds a level number from LevelNumberOf, not a page index.
constexpr int32_t kOpenPage = 15;
// The highest page finished so far. It also rises to one past the last page of the first set, once
// every song there has reached its first rank.
constexpr int32_t kUnlockProgress = 16;
constexpr int32_t kPostGame = 19;
// Used as a song index: it is the song of page 24, the first that RefreshMarkersSecondSet handles.
constexpr int32_t kSecondSetPages = 23;
constexpr float kLabelGap = 12.0f;

Ref<SaveData> Save() { return Services::GetSaveData(); }

void SetItemIcons(MenuPage* page, int32_t bits)
{
    // Bit k belongs to icon k and picks one half of its texture: bits of 5 light icons 0 and 2.
    // Missing icons are skipped without shifting the rest.
    for (int32_t k = 0; k < page->m_hItemIcons->get_Length(); ++k)
        if (MenuQuad* icon = (*page->m_hItemIcons)[k].Get(); !ZeruzEngine::Object::op_Equality(icon, nullptr))
            icon->SetTextureOffset((bits >> k) & 1 ? 0.5f : 0.0f, 0.0f);
}

// The song's clear score and thresholds from the page's record.
void SeedSong(SaveData* save, MenuSongSettings* settings, int32_t s)
{
    save->SetClearScore(s, settings->m_clearScore);
    for (int32_t k = 0; k < 3; ++k)
        save->SetRankThreshold(s, k, settings->GetThreshold(k));
}

// The clear-score and threshold rows, on the second digit row while missed.
void ShowTargets(SaveData* save, MenuPage* page, int32_t s)
{
    // Reads what SeedSong has stored, so a song must be seeded before its rows are shown.
    if (page->m_hClearDisplay != nullptr)
        page->m_hClearDisplay->SetValue(save->GetClearScore(s), !save->IsCleared(s));
    for (int32_t k = 0; k < 3; ++k)
        if (MenuDigitCounter* d = (*page->m_hThresholdDisplays)[k].Get())
            d->SetValue(save->GetRankThreshold(s, k), !save->IsThresholdReached(s, k));
}

}  // namespace

// Pages 0 and 1 are always open, as is any index past the end. With a progress of 3, page 4 is
// open and page 5 locked.
bool FrontEndController::IsPageLocked(int32_t page)
{
    if (page <= 1 || page >= GetPageCount())
        return false;
    return Save()->GetValue(kUnlockProgress) < page - 1;
}

// Page p shows song p - 1, page 0 having no song. Each page is seeded, then filled, then laid out,
// since every step reads what the one before it wrote.
void FrontEndController::RefreshSongProgress()
{
    Ref<SaveData> save = Save();
    for (int32_t p = 1; p < GetPageCount(); ++p)
    {
        MenuPage* page = m_hPages->get_Item(p).Get();
        if (page == nullptr || ZeruzEngine::Object::op_Equality(page->m_hSettings.Get(), nullptr))
            continue;
        const int32_t s = p - 1;
        SeedSong(save.Get(), page->m_hSettings.Get(), s);
        const int32_t best = save->GetBestScore(s);
        if (page->m_hBestDisplay != nullptr)
        {
            page->m_hBestDisplay->SetValue(best, false);
            // A best score of 0 counts as not played, and the counter is hidden rather than
            // showing a zero.
            page->m_hBestDisplay->SetActive(best > 0);
        }
        ShowTargets(save.Get(), page, s);
        // The layout measures the counters, so it has to follow the calls that set their values.
        LayoutScoreWidgets(p);
        SetItemIcons(page, save->GetSongFlags(s));
    }
    RefreshPageLocks();
}

// The two pages after the first set share the second kind of markers; pages beyond those are left
// alone.
void FrontEndController::RefreshPageLocks()
{
    for (int32_t p = 1; p < GetPageCount(); ++p)
        if (p <= kLastFirstSetPage)
            RefreshMarkersFirstSet(p);
        else if (p <= kLastFirstSetPage + 2)
            RefreshMarkersSecondSet(p);
}

namespace
{
// Marker offsets: locked, post-game cleared, first rank reached, played.
void ShowMarkers(MenuPage* page, int32_t firstSong, int32_t ownMarker)
{
    if (page == nullptr || page->m_hDots == nullptr)
        return;
    Ref<SaveData> save = Save();
    const int32_t progress = save->GetValue(kUnlockProgress), postGame = save->GetValue(kPostGame);
    for (int32_t i = 0; i < page->m_hDots->get_Length(); ++i)
    {
        MenuQuad* marker = (*page->m_hDots)[i].Get();
        if (ZeruzEngine::Object::op_Equality(marker, nullptr))
            continue;
        const int32_t song = firstSong + i;
        // Both forms agree with IsPageLocked, since song n sits on page n + 1. In the first set
        // the first marker can never be locked.
        const bool locked = firstSong == 0 ? i > 0 && i > progress : song > progress;
        // The tests run from strongest to weakest and the first match decides. This starting value
        // remains for an open song that has reached neither goal.
        float x = 0.25f;
        if (locked)
            x = 0.5f;
        else if (postGame > 0 && save->GetBestScore(song) >= save->GetClearScore(song))
            x = 0.75f;
        else if (save->IsThresholdReached(song, 0))
            x = 0.0f;
        // The lower half of the texture, at 0.5, sets apart the marker of the page it is drawn on.
        marker->SetTextureOffset(x, i == ownMarker ? 0.5f : 0.0f);
    }
}
}  // namespace

void FrontEndController::RefreshMarkersFirstSet(int32_t page) { ShowMarkers(m_hPages->get_Item(page).Get(), 0, page - 1); }

// Page 24 owns marker 0 and page 25 marker 1.
void FrontEndController::RefreshMarkersSecondSet(int32_t page) { ShowMarkers(m_hPages->get_Item(page).Get(), kSecondSetPages, page - 24); }

// Lines the counters up on their right edge, with the labels after them. Widths of 40, 60 and 50
// make the column 60 wide, shift the counters by 20, 0 and 10, and put the labels at 72.
void FrontEndController::LayoutScoreWidgets(int32_t p)
{
    if (p <= 0 || p >= GetPageCount())
        return;
    MenuPage* page = m_hPages->get_Item(p).Get();
    if (page == nullptr)
        return;
    const bool postGame = Save()->GetValue(kPostGame) > 0;
    float w = 0.0f;
    for (int32_t k = 0; k < 3; ++k)
        if (MenuDigitCounter* d = (*page->m_hThresholdDisplays)[k].Get())
            w = std::max(w, d->GetWidth());
    if (page->m_hClearDisplay != nullptr)
    {
        // The clear score widens the column only when it is shown, so a hidden number leaves no
        // gap before the labels.
        if (postGame)
            w = std::max(w, page->m_hClearDisplay->GetWidth());
        page->m_hClearDisplay->SetActive(postGame);
        page->m_hClearDisplay->SetOffset(w - page->m_hClearDisplay->GetWidth(), 0.0f);
    }
    if (!ZeruzEngine::Object::op_Equality(page->m_hClearLabel.Get(), nullptr))
        page->m_hClearLabel->SetOffset(w + kLabelGap, 0.0f);
    for (int32_t k = 0; k < 3; ++k)
    {
        if (MenuTextLabel* l = (*page->m_hThresholdLabels)[k].Get(); !ZeruzEngine::Object::op_Equality(l, nullptr))
            l->SetOffset(w + kLabelGap, 0.0f);
        if (MenuDigitCounter* d = (*page->m_hThresholdDisplays)[k].Get())
            d->SetOffset(w - d->GetWidth(), 0.0f);
    }
}

// The songs are seeded again after the save's own reset, because the target rows are drawn from
// the stored values.
void FrontEndController::ResetProgress()
{
    Ref<SaveData> save = Save();
    save->ResetProgress();
    for (int32_t p = 1; p < GetPageCount(); ++p)
    {
        MenuPage* page = m_hPages->get_Item(p).Get();
        if (page == nullptr || ZeruzEngine::Object::op_Equality(page->m_hSettings.Get(), nullptr))
            continue;
        SeedSong(save.Get(), page->m_hSettings.Get(), p - 1);
        if (page->m_hBestDisplay != nullptr)
        {
            page->m_hBestDisplay->SetValue(0, false);
            page->m_hBestDisplay->SetActive(false);
        }
        ShowTargets(save.Get(), page, p - 1);
    }
    save->SetValue(kSkipSeen, 0);
    save->SetValue(kCleared7, 0);
    save->SetValue(FrontEndController::kHintValueA, 1);
    save->SetValue(FrontEndController::kHintValueB, 1);
    // Saved after the last value is set, so a single write holds the whole reset.
    save->SaveAndSync();
    m_WheelSideB = false;
    RefreshPageLocks();
}

// Handles three cases: a run from the special page, a campaign, and a single level. Each one saves
// exactly once, after its last change.
void FrontEndController::RecordLevelResult(int32_t score, int32_t itemBits)
{
    Ref<SaveData> save = Save();
    const int32_t p = m_CurrentPage, s = p - 1;
    // Only the campaign total grows here; unlocks, best scores and items stay untouched.
    if (m_ReturnPage == kSpecialPage)
    {
        save->SetValue(kCampaignScore, save->GetValue(kCampaignScore) + score);
        save->SaveAndSync();
        return;
    }
    const int32_t progress = save->GetValue(kUnlockProgress);
    // A single level opens the next page only when it is the first one not yet finished: with a
    // progress of 4, finishing page 5 does and replaying page 3 does not. In a campaign every page
    // before the last leads on.
    if (p < kLastFirstSetPage)
        m_UnlockNext = m_CampaignMode || p == progress + 1;
    else
    {
        m_UnlockNext = false;
        // The last page has no next one to open. Its first finish outside a campaign queues unlock
        // 1 instead, and the raised progress keeps a replay from queuing it again.
        if (p == kLastFirstSetPage && !m_CampaignMode && p == progress + 1)
        {
            m_FinalPageFinished = true;
            m_UnlockQueue->Add(1);
            save->SetValue(kUnlockProgress, std::max(progress, kLastFirstSetPage));
        }
    }
    if (m_CampaignMode)
    {
        const int32_t before = save->GetValue(kCampaignScore);
        save->SetValue(kCampaignScore, before + score);
        save->SetValue(kCampaignItems, save->GetValue(kCampaignItems) + CountItemBits(itemBits));
        // The campaign ends when no next page follows. Only then is the whole total, not this
        // level's score, offered as the best score of the page the campaign was started from.
        if (!m_UnlockNext && m_ReturnPage != -1 && save->RaiseBestScore(m_ReturnPage - 1, before + score))
            RefreshPage(m_ReturnPage);
        save->SaveAndSync();
        return;
    }
    if (m_UnlockNext)
    {
        save->SetValue(kUnlockProgress, std::max(save->GetValue(kUnlockProgress), p));
        save->SetValue(kOpenPage, LevelNumberOf(p + 1));
    }
    if (save->RaiseBestScore(s, score))
        RefreshPage(p);
    // Items add up over several plays: having bits 1 and now finding 4 stores 5, and a poorer run
    // takes nothing away.
    save->SetSongFlags(s, save->GetSongFlags(s) | itemBits);
    if (p > 0 && p < GetPageCount())
        if (MenuPage* page = m_hPages->get_Item(p).Get())
            SetItemIcons(page, save->GetSongFlags(s));
    // The loop stops at the first song that has missed its first rank.
    bool allRanked = true;
    for (int32_t song = 0; song < kLastFirstSetPage && allRanked; ++song)
        allRanked = save->IsThresholdReached(song, 0);
    // The upper limit on the progress makes this happen once: the value set below lies past it, so
    // later results skip the block.
    if (save->GetValue(kUnlockProgress) <= kLastFirstSetPage && allRanked)
    {
        m_UnlockQueue->Add(2);
        save->SetValue(kUnlockProgress, kLastFirstSetPage + 1);
    }
    save->SaveAndSync();
}

// One page's score rows again, after its best score rose.
void FrontEndController::RefreshPage(int32_t p)
{
    // The range check lets RecordLevelResult pass its page on without testing it first.
    if (p <= 0 || p >= GetPageCount())
        return;
    MenuPage* page = m_hPages->get_Item(p).Get();
    if (page == nullptr)
        return;
    Ref<SaveData> save = Save();
    const int32_t best = save->GetBestScore(p - 1);
    if (page->m_hBestDisplay != nullptr)
    {
        page->m_hBestDisplay->SetValue(best, false);
        page->m_hBestDisplay->SetActive(best > 0);
    }
    // The new best may have reached another target, so these rows are redrawn before the layout
    // measures them.
    ShowTargets(save.Get(), page, p - 1);
    LayoutScoreWidgets(p);
}

// Returns 0 for a page without a level, the value that RecordLevelResult then stores as the open
// page.
int32_t FrontEndController::LevelNumberOf(int32_t p)
{
    if (p <= 0 || p >= GetPageCount())
        return 0;
    MenuPage* page = m_hPages->get_Item(p).Get();
    return page != nullptr && !ZeruzEngine::Object::op_Equality(page->m_hSettings.Get(), nullptr) ? page->m_hSettings->m_levelNumber : 0;
}
}  // namespace Game
