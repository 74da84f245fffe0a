// A script of the demo's game-data variant, standing where the front end
// starts the platform services (the key-value store switched on) and steps
// them every frame: once the
// signed-in player's profile has been fetched it loads that player's save
// record, raises song 0's best score by a fixed amount, earns achievement
// 4 and saves, logging what it read; later it logs the achievement's state
// on the player's account.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kSaveDataLogPrefix[] = "[DemoSaveData] ";

struct DemoSaveData : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kScoreStep = 250;
    static constexpr int32_t kAchievement = 4;
    // Frames between the save and the account check: the report goes out
    // and its result comes back one update apart.
    static constexpr int32_t kReportFrames = 6;

    int32_t m_iFramesSinceSave;
    bool m_bSaved;
    bool m_bChecked;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoSaveData, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoSaveData")
    {
        b.Method<&DemoSaveData::Start>("Start").Method<&DemoSaveData::Update>("Update");
    }
};
}  // namespace Game
