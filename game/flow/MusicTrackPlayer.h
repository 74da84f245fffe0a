// The component that carries a song level's music from the launch into the
// running level: it starts both sources on one DSP sample, counts down a
// delayed start, seeks by samples and keeps the sources on the song time
// the caller gives, cross-fades main and layer music by the slow-motion
// weight, and walks the launch handshake with the main session (begin,
// poll, finish).  Main thread only.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine
{
struct AudioClip;
struct AudioSource;
}  // namespace ZeruzEngine

namespace Game
{
// One section of a level: the launcher fills the id, scene name, end and
// start frames and the music offset override; the section loader adds the
// index of the section's loaded scene and whether the alternate session
// plays it.
struct LevelSectionEntry : System::Object
{
    int32_t m_iId;
    Ref<System::String> m_hSceneName;
    int32_t m_iSceneIndex;
    int32_t m_iEndFrame;
    int32_t m_iStartFrame;
    bool m_bOnAlternateSession;
    bool m_bOverrideMusicOffset;
    int32_t m_iMusicOffsetFrames;

    void Ctor();
    ZERUZ_CLASS(LevelSectionEntry, System::Object, "Game.dll", "Game", "LevelSectionEntry");
};

struct MusicTrackPlayer : ZeruzEngine::MonoBehaviour
{
    // The lead of a start on the DSP clock over the clock read.
    static constexpr double kScheduleLead = 0.008333333333333333;
    // Drift that a resync corrects, and the one that asks for a resync.
    static constexpr float kCorrectDrift = 0.033333335f;
    static constexpr float kResyncDrift = 0.1f;
    // How near the clip's end a song time starts nothing.
    static constexpr float kEndMargin = 0.01f;

    Ref<ZeruzEngine::AudioClip> m_hMusicClip;
    Ref<ZeruzEngine::AudioClip> m_hLayerClip;
    // Copied from the level's description: the music's fade-in and
    // fade-out seconds, read by the section loader.
    float m_fLevelParamA;
    float m_fLevelParamB;
    bool m_bLaunchReady;
    bool m_bLaunchStarted;
    bool m_bLaunchFinished;
    Ref<ZeruzEngine::AudioSource> m_hMusicSource;
    Ref<ZeruzEngine::AudioSource> m_hLayerSource;
    int32_t m_iLaunchScreenWidth;
    int32_t m_iLaunchScreenHeight;
    // -1 idle; above 0 a delayed start counting down.
    float m_fStartDelay;
    Ref<List<Ref<LevelSectionEntry>>> m_hSections;

    void Ctor();
    void Prepare(Ref<List<Ref<LevelSectionEntry>>>* sections);
    void SetMusicClip(Ref<ZeruzEngine::AudioClip> clip);
    bool IsLaunchReady() { return m_bLaunchReady; }
    bool IsLaunchFinished() { return m_bLaunchFinished; }
    // The flow's name for a finished launch: the level has started.
    bool IsStarted() { return m_bLaunchFinished; }
    float GetFadeInSeconds() { return m_fLevelParamA; }
    float GetFadeOutSeconds() { return m_fLevelParamB; }
    void Play(bool resync, bool alignLayer, float songTime);
    void Restart(float songTime);
    // The flow's name for a restart at the song time.
    void PlayFrom(float songTime) { Restart(songTime); }
    void Stop();
    void Tick(float dt);
    // The flow's name for the countdown step.
    void Update(float dt) { Tick(dt); }
    bool NeedsResync(float songTime);
    void UpdateLaunch(bool allowPoll, bool allowFinish, float dt);
    static void SetTime(Ref<ZeruzEngine::AudioSource> source, float seconds);
    static float GetTime(Ref<ZeruzEngine::AudioSource> source);

    ZERUZ_CLASS(MusicTrackPlayer, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MusicTrackPlayer");

private:
    void UpdateVolumes();
};
}  // namespace Game
