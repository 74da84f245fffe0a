/*
 * Runs a load, change and save of the player's record once, spread over many updates by two flags.
 * Update steps the services first on every call, then waits for the profile, saves, counts frames
 * and finally logs the account's state.
 */
#include "game/demo/DemoSaveData.h"

#include <cstdarg>
#include <string>

#include "game/demo/DemoLog.h"
#include "game/services/PlatformServices.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"

namespace Game
{
namespace
{
__attribute__((format(printf, 1, 2))) void LogSave(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DemoLogV(kSaveDataLogPrefix, format, args);
    va_end(args);
}

// Keeps what follows the last slash, so "a/b.dat" gives "b.dat"; without a slash, rfind's npos
// plus 1 wraps to 0 and the whole path is returned.
std::string FileName(Ref<System::String> path)
{
    const std::string p = rt::ToUtf8(path.Get());
    return p.substr(p.rfind('/') + 1);
}
}  // namespace

void DemoSaveData::Start()
{
    PlatformServices& services = PlatformServices::GetInstance();
    services.Start();
    // The record's copy in the player's key-value store, as a front end
    // with the store switched on keeps it.
    services.GetCloud()->SetEnabled(true);
}

void DemoSaveData::Update()
{
    PlatformServices& services = PlatformServices::GetInstance();
    // This stays ahead of the early returns, so the services keep running during the wait after
    // the save and once the check is done.
    services.Update();
    if (m_bChecked)
        return;
    if (m_bSaved)
    {
        // The save's own update is not counted, so the check falls on the sixth update after it.
        if (++m_iFramesSinceSave == kReportFrames)
        {
            m_bChecked = true;
            LogSave("account achievement%d=%d", kAchievement, SaveData::HasPlatformAchievement(kAchievement) ? 1 : 0);
        }
        return;
    }
    // The record is the signed-in player's: wait for the profile's fetch.
    ProfileRef profile = services.IsStarted() ? services.GetProfiles()->GetCurrentProfile() : nullptr;
    if (profile == nullptr || !profile->IsLoaded())
        return;
    Ref<SaveData> save = Services::GetSaveData();
    const int32_t result = save->Load();
    const int32_t best = save->GetBestScore(0);
    LogSave("load result=%d account=%s file=%s best=%d mask=%u platform%d=%d", result, rt::ToUtf8(SaveData::GetAccountId().Get()).c_str(),
            FileName(SaveData::GetFilePath()).c_str(), best, save->m_uAchievements, kAchievement,
            SaveData::HasPlatformAchievement(kAchievement) ? 1 : 0);
    // The new best builds on the one just loaded: 1000 becomes 1250, and the next run starts from
    // there.
    save->RaiseBestScore(0, best + kScoreStep);
    save->SetAchievement(kAchievement, true);
    const bool saved = save->SaveAndSync();
    m_bSaved = true;
    LogSave("saved=%d best=%d mask=%u", saved ? 1 : 0, save->GetBestScore(0), save->m_uAchievements);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoSaveData)
