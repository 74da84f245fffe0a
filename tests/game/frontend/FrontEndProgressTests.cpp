// The menus' progress over a detached save in a temporary sandbox and a
// carousel of the title page and 23 song pages, each with a song record
// (clear score 500, thresholds 3000, 2000, 1000, level number 100 + page)
// and no widgets: page locks, what finished levels write, the unlock queue
// and the progress reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/frontend/FrontEndController.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "tests/support/ManagedCollect.h"
#include "tests/support/TempDir.h"
#include "tests/Classes/SongSetSave.h"

namespace
{
namespace Z = ZeruzEngine;
using namespace Game;

constexpr int32_t kProgress = 16, kOpenPage = 15;

class FrontEndProgressTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("ZERUZ_SANDBOX_ROOT");
        m_OldRoot = old != nullptr ? old : "";
        setenv("ZERUZ_SANDBOX_ROOT", m_Dir.File("sandbox").c_str(), 1);
        m_SavedData = Services::m_hSaveData;
        Services::m_hSaveData = save = rt::New<SaveData>(true);
        m_Root = rt::New<Z::GameObject>(rt::NewString("FrontEnd"));
        fe = m_Root->AddComponent<FrontEndController>();
        fe->m_hPages->Add(rt::New<MenuPage>());
        for (int32_t p = 1; p <= 23; ++p)
        {
            Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Song"));
            go->get_transform()->SetParent(m_Root->get_transform(), false);
            Ref<MenuSongSettings> song = go->AddComponent<MenuSongSettings>();
            song->m_clearScore = 500;
            song->m_threshold0 = 3000, song->m_threshold1 = 2000, song->m_threshold2 = 1000;
            song->m_itemCount = 3;
            song->m_levelNumber = 100 + p;
            Ref<MenuPage> page = rt::New<MenuPage>();
            page->m_hSettings = song;
            fe->m_hPages->Add(page);
        }
        fe->RefreshSongProgress();
    }
    void TearDown() override
    {
        Z::Object::DestroyImmediate(m_Root.Get());
        Services::m_hSaveData = m_SavedData;
        if (m_OldRoot.empty())
            unsetenv("ZERUZ_SANDBOX_ROOT");
        else
            setenv("ZERUZ_SANDBOX_ROOT", m_OldRoot.c_str(), 1);
        zeruz_test::CollectManaged();
    }
    void Finish(int32_t page, int32_t score, int32_t items = 0)
    {
        fe->m_CurrentPage = page;
        fe->RecordLevelResult(score, items);
    }
    std::vector<int32_t> Queue()
    {
        std::vector<int32_t> q;
        for (int32_t i = 0; i < fe->m_UnlockQueue->get_Count(); ++i)
            q.push_back(fe->m_UnlockQueue->get_Item(i));
        return q;
    }

    zeruz_test::TempDir m_Dir;
    std::string m_OldRoot;
    Ref<SaveData> m_SavedData;
    Ref<Z::GameObject> m_Root;
    Ref<SaveData> save;
    Ref<FrontEndController> fe;
};

TEST_F(FrontEndProgressTest, FinishedLevelsOpenTheNextPageOnlyFromTheNewestOne)
{
    const struct
    {
        const char* what;
        int32_t progress, page, wantProgress, wantOpenPage;
        bool wantUnlockNext;
    } cases[] = {
        {"progress 0, page 1 finished", 0, 1, 1, 102, true},
        {"a new save (-1) unlocks nothing", -1, 1, -1, 77, false},
        {"an open page below the newest", 5, 3, 5, 77, false},
        {"the newest page", 5, 6, 6, 107, true},
    };
    for (const auto& c : cases)
    {
        save->SetValue(kProgress, c.progress);
        save->SetValue(kOpenPage, 77);
        Finish(c.page, 100);
        EXPECT_EQ(save->GetValue(kProgress), c.wantProgress) << c.what;
        EXPECT_EQ(save->GetValue(kOpenPage), c.wantOpenPage) << c.what;
        EXPECT_EQ(fe->m_UnlockNext, c.wantUnlockNext) << c.what;
        EXPECT_TRUE(Queue().empty()) << c.what;
    }
    // The locks follow the progress: with 0 only pages 0 and 1 are open,
    // then page 2 opens with 1.
    save->SetValue(kProgress, 0);
    const bool lockedAt0[] = {false, false, true, true};
    for (int32_t p = 0; p < 4; ++p)
        EXPECT_EQ(fe->IsPageLocked(p), lockedAt0[p]) << p;
    EXPECT_TRUE(fe->IsPageLocked(23));
    EXPECT_FALSE(fe->IsPageLocked(24)) << "beyond the page count";
    Finish(1, 100);
    EXPECT_FALSE(fe->IsPageLocked(2));
    EXPECT_TRUE(fe->IsPageLocked(3));
    save->SetValue(kProgress, -1);
    EXPECT_FALSE(fe->IsPageLocked(1));
    EXPECT_TRUE(fe->IsPageLocked(2));
}

// The flow refreshes the pages from the save after the cloud's copy has
// merged into it: a save that knows nothing of the pages gets their clear
// scores and thresholds again.
TEST_F(FrontEndProgressTest, TheFlowsRefreshSeedsTheSongTargetsIntoTheSaveAgain)
{
    Ref<SaveData> fresh = Services::m_hSaveData = rt::New<SaveData>(true);
    ASSERT_EQ(fresh->GetClearScore(0), 0);
    fe->RefreshItemsFromSave();
    for (int32_t s : {0, 22})
    {
        EXPECT_EQ(fresh->GetClearScore(s), 500) << s;
        EXPECT_EQ(fresh->GetRankThreshold(s, 0), 3000) << s;
        EXPECT_EQ(fresh->GetRankThreshold(s, 2), 1000) << s;
    }
}

TEST_F(FrontEndProgressTest, TheLastPagesFirstFinishQueuesSequenceOneAndAllFirstRanksOpenTheSecondSet)
{
    save->SetValue(kProgress, 22);
    Finish(23, 100);
    EXPECT_EQ(Queue(), std::vector<int32_t>{1});
    EXPECT_EQ(save->GetValue(kProgress), 23);
    EXPECT_TRUE(fe->m_FinalPageFinished);
    EXPECT_FALSE(fe->m_UnlockNext);
    Finish(23, 100);
    EXPECT_EQ(Queue(), std::vector<int32_t>{1}) << "only the first finish queues it";

    // Every first-set song at its first threshold (3000) opens the second
    // set, once.
    for (int32_t p = 1; p <= 22; ++p)
        Finish(p, 3000);
    EXPECT_EQ(Queue(), std::vector<int32_t>{1}) << "song 22 is still below its first threshold";
    Finish(23, 3000);
    EXPECT_EQ(Queue(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(save->GetValue(kProgress), 24);
    Finish(23, 3500);
    EXPECT_EQ(Queue().size(), 2u);
}

TEST_F(FrontEndProgressTest, BestScoresAndItemBitsOnlyGrow)
{
    save->SetValue(kProgress, 5);
    const struct
    {
        int32_t score, items, wantBest, wantItems;
    } runs[] = {{1200, 0b101, 1200, 0b101}, {900, 0b010, 1200, 0b111}, {1500, 0, 1500, 0b111}};
    for (const auto& r : runs)
    {
        Finish(2, r.score, r.items);
        EXPECT_EQ(save->GetBestScore(1), r.wantBest) << r.score;
        EXPECT_EQ(save->GetSongFlags(1), r.wantItems) << r.score;
    }
}

TEST_F(FrontEndProgressTest, AResetKeepsTheSettingsValuesButSevenAndTenAndGrantsBothHintAllowances)
{
    for (int32_t i = 0; i <= 19; ++i)
        save->SetValue(i, 40 + i);
    save->SetValue(kProgress, 12);
    Finish(3, 2500, 0b11);
    fe->m_WheelSideB = true;
    fe->ResetProgress();
    for (int32_t i = 0; i <= 11; ++i)
        EXPECT_EQ(save->GetValue(i), i == 7 || i == 10 ? 0 : 40 + i) << "value " << i;
    EXPECT_EQ(save->GetValue(17), 1);
    EXPECT_EQ(save->GetValue(18), 1);
    EXPECT_EQ(save->GetValue(kProgress), -1);
    EXPECT_EQ(save->GetBestScore(2), 0);
    EXPECT_EQ(save->GetSongFlags(2), 0);
    // The song records are seeded again.
    EXPECT_EQ(save->GetClearScore(2), 500);
    EXPECT_EQ(save->GetRankThreshold(2, 0), 3000);
    EXPECT_EQ(save->GetRankThreshold(2, 2), 1000);
    EXPECT_FALSE(fe->m_WheelSideB);
}

// The player cases' starting save for a later page (tests/Classes/SongSetSave.h)
// read by the game's own save: written where the save is kept, it loads
// whole, the pages before its page are done with their bests, its page is
// open and the one the title starts on, the next is locked; and finishing
// its page opens the next one as a played-through save does, the earlier
// bests kept.  The carousel's level numbers are the game's here: page p
// plays level p.
TEST_F(FrontEndProgressTest, ASongSetStartingSaveOpensItsPageWithThePagesBeforeItDone)
{
    for (int32_t p = 1; p <= 23; ++p)
        fe->m_hPages->get_Item(p)->m_hSettings->m_levelNumber = p;
    for (const int32_t page : {2, 3, 6})
    {
        const std::string record = zeruz_test::SongSetSaveRecord(page);
        ASSERT_EQ(record.size(), static_cast<size_t>(SaveData::kRecordBytes));
        // Where the save is read from in this process (the player keeps the
        // default account's at kSongSetSavePath below its sandbox).
        const std::string path = rt::ToUtf8(SaveData::GetFilePath().Get());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << record;
        Services::m_hSaveData = save = rt::New<SaveData>(true);
        ASSERT_EQ(save->Load(), 0) << page;
        // The front end's build keeps the progress of a save that holds the
        // songs' targets.
        EXPECT_GT(save->GetRankThreshold(0, 0), 0) << page;
        EXPECT_GT(save->GetClearScore(0), 0) << page;
        fe->RefreshSongProgress();
        EXPECT_EQ(save->GetValue(kProgress), page - 1) << page;
        for (int32_t p = 1; p <= page; ++p)
            EXPECT_FALSE(fe->IsPageLocked(p)) << page << ": page " << p;
        EXPECT_TRUE(fe->IsPageLocked(page + 1)) << page;
        for (int32_t s = 0; s + 1 < page; ++s)
            EXPECT_EQ(save->GetBestScore(s), zeruz_test::SongSetSavedBest(s)) << page << ": song " << s;
        EXPECT_EQ(save->GetBestScore(page - 1), 0) << page;
        EXPECT_EQ(save->GetRankThreshold(page - 1, 0), 3000) << "seeded from the page";
        fe->m_FirstStart = false;
        fe->m_CampaignMode = fe->m_SecondSet = false;
        EXPECT_EQ(fe->ChooseStartPage(), page);

        Finish(page, 700);
        EXPECT_EQ(save->GetValue(kProgress), page) << page;
        EXPECT_EQ(save->GetValue(kOpenPage), page + 1) << page;
        EXPECT_FALSE(fe->IsPageLocked(page + 1)) << page;
        EXPECT_EQ(save->GetBestScore(page - 1), 700) << page;
        for (int32_t s = 0; s + 1 < page; ++s)
            EXPECT_EQ(save->GetBestScore(s), zeruz_test::SongSetSavedBest(s)) << page << ": song " << s << " kept";
    }
}
}  // namespace
