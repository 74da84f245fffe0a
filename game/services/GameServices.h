// Services of the locator whose own issues fill them in later: each is
// made by its parameterless constructor (the save data by its one-flag
// form) and holds only what the locator's construction gives it.
#pragma once
#include <cstdint>

#include "game/services/DataRegistry.h"
#include "game/services/GameAudioManager.h"
#include "game/services/Localization.h"
#include "game/services/Pools.h"
#include "game/services/ReactionTable.h"
#include "game/services/SaveData.h"

namespace Game
{
struct GameTunables : System::Object
{
    ZERUZ_CLASS(GameTunables, System::Object, "Game.dll", "Game", "GameTunables") {}
};

// The object factory's helpers of other issues.
struct AnimatorStateTracker : System::Object
{
    ZERUZ_CLASS(AnimatorStateTracker, System::Object, "Game.dll", "Game", "AnimatorStateTracker") {}
};

struct SoundChannelManager : System::Object
{
    int32_t m_iVoiceCount;
    void Ctor(int32_t voices) { m_iVoiceCount = voices; }
    void Update(float) {}
    void UpdateFollow() {}
    ZERUZ_CLASS(SoundChannelManager, System::Object, "Game.dll", "Game", "SoundChannelManager")
    {
        b.Field("m_iVoiceCount", &SoundChannelManager::m_iVoiceCount, rt::kFieldPrivate);
    }
};
}  // namespace Game
