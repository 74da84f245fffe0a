/*
 * Checks the audio path from loaded resources to a playing voice, logging each stage. Start loads
 * the resources directly, initialises the service, looks a sound up by name and plays it through
 * the sound channels by id. Update keeps those channels stepping and later plays a second sound
 * once.
 */
#include "game/demo/DemoGameAudio.h"

#include <cstdarg>
#include <cstdio>

#include "game/demo/DemoLog.h"
#include "game/flow/SoundChannelManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The format attribute makes the compiler check the arguments against the format string, which it
// could not otherwise do for a variadic wrapper.
__attribute__((format(printf, 1, 2))) void LogAudio(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DemoLogV(kGameAudioLogPrefix, format, args);
    va_end(args);
}
}  // namespace

void DemoGameAudio::Start()
{
    Ref<GameAudioManager> audio = Services::GetAudio();
    // The bundle's resources, by the paths the service and the channels use.
    LogAudio("resources mixer=%d table=%d clip=%d", Z::Resources::Load(rt::NewString(GameAudioManager::kMixerPath)) == nullptr ? 0 : 1,
        Z::Resources::Load(rt::NewString(GameAudioManager::kTablePath)) == nullptr ? 0 : 1,
        Z::Resources::Load(rt::NewString("Sounds/Click")) == nullptr ? 0 : 1);
    audio->Init();
    int32_t groups = 0;
    for (int32_t i = 0; i < GameAudioManager::kGroups; ++i)
        groups += audio->GetGroup(i) == nullptr ? 0 : 1;
    // The lookup comes after Init, which sets the service up; the same id goes to the log and to
    // the channels.
    const int32_t id = audio->GetSoundId(rt::NewString(kSoundName));
    LogAudio("audio mixer=%d groups=%d sounds=%d id=%d", audio->GetMixer() == nullptr ? 0 : 1, groups, audio->m_hSoundEntries->get_Count(), id);
    Ref<SoundChannelManager> channels = Services::GetObjectFactory()->GetSoundChannels();
    channels->PlaySound(id, false, nullptr, false, 0.0f, 0.0f);
    LogAudio("played id=%d at time=%.9g", id, static_cast<double>(Z::Time::get_time()));
}

void DemoGameAudio::Update()
{
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    // Stepped before the early return below, so the channels keep running on frames before the hum
    // and after it.
    factory->UpdateSoundChannels(Z::Time::get_deltaTime());
    // The hum starts on the first frame at or after 3.5 s, so with its duration of 2 s it should
    // end at about 5.5 s.
    if (m_bHumPlayed || Z::Time::get_time() < kHumTime)
        return;
    m_bHumPlayed = true;
    const int32_t id = Services::GetAudio()->GetSoundId(rt::NewString(kHumName));
    // Not looping: the duration alone loops the clip and ends the voice.
    factory->GetSoundChannels()->PlaySoundEx(id, false, nullptr, false, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, kHumDuration, Z::Vector3(0, 0, 0), 0.0f);
    LogAudio("hum id=%d at time=%.9g", id, static_cast<double>(Z::Time::get_time()));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoGameAudio)
