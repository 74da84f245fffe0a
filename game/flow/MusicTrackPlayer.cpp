/*
 * Drives a level's music through two audio sources, a main one and an optional layer, from launch
 * to running play. Prepare makes the sources that the playback calls work on. UpdateLaunch steps
 * the session's launch over repeated calls, while Play, Restart and Tick share m_fStartDelay,
 * which is negative when no start is pending. A negative song time becomes a countdown that Tick
 * runs down, and a later one starts or corrects the sources directly. NeedsResync tells the caller
 * when the music has drifted far enough to be corrected.
 */
#include "game/flow/MusicTrackPlayer.h"

#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameUtil.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"

namespace Game
{
namespace Z = ZeruzEngine;

void LevelSectionEntry::Ctor()
{
    m_iId = 0;
    m_hSceneName = rt::NewString("");
    m_iSceneIndex = -1;
    m_iEndFrame = -1;
    m_iStartFrame = -1;
    m_bOnAlternateSession = false;
    m_bOverrideMusicOffset = false;
    m_iMusicOffsetFrames = 0;
}

// The delay must begin below 0, because Play returns at once for any value from 0 up.
void MusicTrackPlayer::Ctor()
{
    m_fLevelParamA = -1.0f;
    m_fLevelParamB = -1.0f;
    m_iLaunchScreenWidth = -1;
    m_iLaunchScreenHeight = -1;
    m_fStartDelay = -1.0f;
}

void MusicTrackPlayer::Prepare(Ref<List<Ref<LevelSectionEntry>>>* sections)
{
    Ref<List<Ref<LevelSectionEntry>>> given = *sections;
    // A list of its own keeps later additions to or removals from the caller's list out of this
    // one; the entries themselves are shared, so edits to them show in both.
    m_hSections = rt::New<List<Ref<LevelSectionEntry>>>();
    for (int32_t i = 0; i < given->get_Count(); ++i)
        m_hSections->Add(given->get_Item(i));
    Ref<GameAudioManager> audio = Services::GetAudio();
    if (m_hMusicClip != nullptr)
        m_hMusicSource = audio->AddAudioSource(get_gameObject(), m_hMusicClip, 0, false);
    if (m_hLayerClip != nullptr)
        m_hLayerSource = audio->AddAudioSource(get_gameObject(), m_hLayerClip, 0, false);
}

void MusicTrackPlayer::SetMusicClip(Ref<Z::AudioClip> clip)
{
    if (clip != nullptr)
        m_hMusicSource = Services::GetAudio()->AddAudioSource(get_gameObject(), clip, 0, false);
}

// Seeks by whole samples: at 44100 Hz, 1.5 seconds becomes sample 66150. The source must already
// have a clip, since the rate comes from it.
void MusicTrackPlayer::SetTime(Ref<Z::AudioSource> source, float seconds)
{
    // Single precision, rounded to the nearest sample with halves to even.
    const float samples = static_cast<float>(source->get_clip()->get_frequency()) * seconds;
    source->set_timeSamples(static_cast<int32_t>(std::nearbyint(samples)));
}

float MusicTrackPlayer::GetTime(Ref<Z::AudioSource> source)
{
    return static_cast<float>(source->get_timeSamples()) / static_cast<float>(source->get_clip()->get_frequency());
}

void MusicTrackPlayer::Play(bool resync, bool alignLayer, float t)
{
    // While a countdown is pending the whole call is skipped, volumes included, so repeated calls
    // can't reset it.
    if (m_fStartDelay >= 0.0f)
        return;
    const bool layer = m_hLayerSource != nullptr;
    if (t < 0.0f)
    {
        // With resync, a time of -2 rewinds both sources and leaves a 2 second countdown for Tick.
        // Without it, a negative time only refreshes the volumes.
        if (resync)
        {
            m_fStartDelay = std::fabs(t);
            m_hMusicSource->Stop();
            SetTime(m_hMusicSource, 0.0f);
            if (layer)
            {
                m_hLayerSource->Stop();
                SetTime(m_hLayerSource, 0.0f);
            }
        }
    }
    else if (t < m_hMusicSource->get_clip()->get_length() - kEndMargin)
    {
        // One clock read: both sources start on the same DSP sample.
        const double start = Z::AudioSettings::get_dspTime() + kScheduleLead;
        // Each source is checked separately, so one that already plays isn't scheduled again when
        // only the other has to start.
        if (!m_hMusicSource->get_isPlaying())
        {
            SetTime(m_hMusicSource, t);
            m_hMusicSource->PlayScheduled(start);
        }
        if (layer && !m_hLayerSource->get_isPlaying())
        {
            SetTime(m_hLayerSource, t);
            m_hLayerSource->PlayScheduled(start);
        }
        // Corrections below kCorrectDrift are skipped, which spares the playing music a seek for
        // small differences. Without resync, alignLayer moves the layer to the main source's
        // position and leaves the main source alone.
        if (resync)
        {
            if (std::fabs(t - GetTime(m_hMusicSource)) >= kCorrectDrift)
                SetTime(m_hMusicSource, t);
            if (layer && std::fabs(t - GetTime(m_hLayerSource)) >= kCorrectDrift)
                SetTime(m_hLayerSource, t);
        }
        else if (alignLayer && layer)
            SetTime(m_hLayerSource, m_hMusicSource->get_time());
    }
    UpdateVolumes();
}

void MusicTrackPlayer::UpdateVolumes()
{
    if (m_hLayerSource != nullptr)
    {
        // The main volume has to be set first, because the layer takes the complement of what that
        // source then reports. A weight of 0.25 asks for 0.75 on the main source, and a reported
        // 0.75 gives the layer 0.25.
        GameUtil::SetAudioVolume(m_hMusicSource, 1.0f - Services::GetSession(false)->GetSlowMotion());
        GameUtil::SetAudioVolume(m_hLayerSource, 1.0f - m_hMusicSource->get_volume());
    }
    else
        GameUtil::SetAudioVolume(m_hMusicSource, 1.0f);
}

void MusicTrackPlayer::Restart(float songTime)
{
    // Drops any pending countdown, which would otherwise make Play return without acting on the
    // new time.
    m_fStartDelay = -1.0f;
    Play(true, false, songTime);
}

void MusicTrackPlayer::Stop()
{
    m_hMusicSource->Stop();
    if (m_hLayerSource != nullptr)
        m_hLayerSource->Stop();
}

void MusicTrackPlayer::Tick(float dt)
{
    if (m_fStartDelay <= 0.0f)
        return;
    // A delay of 0.02 with steps of 0.016 leaves 0.004 after the first call and starts the sources
    // on the second.
    m_fStartDelay -= dt;
    if (m_fStartDelay > 0.0f)
        return;
    const double start = Z::AudioSettings::get_dspTime() + kScheduleLead;
    m_hMusicSource->PlayScheduled(start);
    if (m_hLayerSource != nullptr)
        m_hLayerSource->PlayScheduled(start);
    // The start has fired: a countdown landing exactly on 0 must not read
    // as still pending, or no later call would correct the music's drift.
    m_fStartDelay = -1.0f;
}

bool MusicTrackPlayer::NeedsResync(float songTime)
{
    // A pending start reports no drift, since the sources are stopped at 0 while the song time is
    // still negative.
    if (m_hMusicSource == nullptr || m_fStartDelay >= 0.0f)
        return false;
    // This threshold lies above kCorrectDrift, so drift that asks for a resync is also large
    // enough for Play to correct: 0.05 seconds asks for nothing, 0.2 does.
    return std::fabs(GetTime(m_hMusicSource) - songTime) > kResyncDrift;
}

void MusicTrackPlayer::UpdateLaunch(bool allowPoll, bool allowFinish, float dt)
{
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    if (!m_bLaunchStarted)
    {
        m_bLaunchStarted = true;
        // The metrics as the layout step last measured them.
        m_iLaunchScreenWidth = screen->GetScreenWidth();
        m_iLaunchScreenHeight = screen->GetScreenHeight();
        // The first call only begins the launch; polling starts with the next one.
        Services::GetSession(false)->BeginLevelLaunch(this, &m_hSections);
        return;
    }
    if (m_bLaunchFinished)
        return;
    Ref<GameSessionState> session = Services::GetSession(false);
    // A true result means the launch is still under way.
    if (session->PollLevelLaunch(allowPoll, dt))
        return;
    // Readiness is published even when finishing isn't allowed yet, so the caller can see it and
    // permit the finish in a later call, which polls again first.
    m_bLaunchReady = true;
    if (!allowFinish)
        return;
    // Set once, this flag makes later calls return early, so the session's finish runs a single
    // time.
    m_bLaunchFinished = true;
    m_fStartDelay = -1.0f;
    // True if either dimension differs from the size stored when the launch began.
    const bool changed = screen->GetScreenWidth() != m_iLaunchScreenWidth || screen->GetScreenHeight() != m_iLaunchScreenHeight;
    session->FinishLevelLaunch(-1, true, changed);
}
}  // namespace Game

void Game::LevelSectionEntry::rt_Describe(rt::ClassBuilder<LevelSectionEntry>& b)
{
    b.Ctor<&LevelSectionEntry::Ctor>()
        .Field("m_iId", &LevelSectionEntry::m_iId)
        .Field("m_hSceneName", &LevelSectionEntry::m_hSceneName)
        .Field("m_iSceneIndex", &LevelSectionEntry::m_iSceneIndex)
        .Field("m_iEndFrame", &LevelSectionEntry::m_iEndFrame)
        .Field("m_iStartFrame", &LevelSectionEntry::m_iStartFrame)
        .Field("m_bOnAlternateSession", &LevelSectionEntry::m_bOnAlternateSession)
        .Field("m_bOverrideMusicOffset", &LevelSectionEntry::m_bOverrideMusicOffset)
        .Field("m_iMusicOffsetFrames", &LevelSectionEntry::m_iMusicOffsetFrames);
}

// The clips and the two level parameters are described with default flags, while the launch state,
// sources, countdown and section list are marked private and not serialized, as they are filled in
// at run time.
void Game::MusicTrackPlayer::rt_Describe(rt::ClassBuilder<MusicTrackPlayer>& b)
{
    b.Ctor<&MusicTrackPlayer::Ctor>()
        .Field("m_hMusicClip", &MusicTrackPlayer::m_hMusicClip)
        .Field("m_hLayerClip", &MusicTrackPlayer::m_hLayerClip)
        .Field("m_fLevelParamA", &MusicTrackPlayer::m_fLevelParamA)
        .Field("m_fLevelParamB", &MusicTrackPlayer::m_fLevelParamB)
        .Field("m_bLaunchReady", &MusicTrackPlayer::m_bLaunchReady, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bLaunchStarted", &MusicTrackPlayer::m_bLaunchStarted, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bLaunchFinished", &MusicTrackPlayer::m_bLaunchFinished, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hMusicSource", &MusicTrackPlayer::m_hMusicSource, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hLayerSource", &MusicTrackPlayer::m_hLayerSource, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iLaunchScreenWidth", &MusicTrackPlayer::m_iLaunchScreenWidth, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iLaunchScreenHeight", &MusicTrackPlayer::m_iLaunchScreenHeight, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fStartDelay", &MusicTrackPlayer::m_fStartDelay, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSections", &MusicTrackPlayer::m_hSections, rt::kFieldPrivate | rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::LevelSectionEntry)
ZERUZ_REGISTER(Game::MusicTrackPlayer)
