/*
 * Plays sounds through two sets of audio sources: a fixed pool of voices, taken for one play and
 * freed when it ends, and channels that callers add, assign a sound and steer by index. A sound
 * must first be defined under an id, with its clip loaded at once, later or in the background;
 * without a clip it does not play. Each definition lists the pool indices playing it, and
 * PlaySoundEx and ReleaseVoice keep that list in step with the pool. Update runs fades and ends
 * sounds, while UpdateFollow moves the voices attached to a transform.
 */
#include "game/flow/SoundChannelManager.h"

#include <cstdio>
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;
namespace ZA = ZeruzEngine::Audio;

namespace
{
// The sound id of a free voice and of an unknown sound name.
constexpr int32_t kNoSound = 0;

// The full resource path is built once and kept in the definition, so a clip can be loaded again
// later from the id alone.
Ref<System::String> PathOf(Ref<System::String> name)
{
    return rt::NewString((std::string(SoundChannelManager::kPathPrefix) + rt::ToUtf8(name.Get())).c_str());
}

// A playing channel's clip ran out: its position went back, or its source
// stopped by itself.  The game pauses channels through its own paused mark
// (PauseAll, PauseChannel), so an unpaused source that no longer plays has
// ended; the output mixes on its own clock, and a short clip or a long frame
// can end between two updates with no lower position ever read.
bool ChannelPlayedOut(SoundVoice* c)
{
    Z::AudioSource* s = c->m_hSource.Get();
    // After a start or a resume m_iLastSamples is -1 and no position is lower, so until the next
    // update only the playing state can end the channel.
    return !s->get_loop() && (s->get_timeSamples() < c->m_iLastSamples || !s->get_isPlaying());
}
}  // namespace

void SoundDefinition::Ctor()
{
    m_hPath = rt::NewString("");
    m_fDopplerLevel = 1.0f;
    m_fReverbZoneMix = 1.0f;
    // Holds indices into the manager's voice pool, not sound ids.
    m_hVoices = rt::New<List<int32_t>>(16);
}

// Shared by pool voices and channels. In the times, the sample position and the Doppler countdown,
// -1 stands for not set.
void SoundVoice::Ctor()
{
    m_fDuration = -1.0f;
    m_fElapsed = -1.0f;
    m_fVolume = 1.0f;
    m_hFadeIn = rt::New<SoundFade>();
    m_hFadeOut = rt::New<SoundFade>();
    m_iDopplerCountdown = -1;
    m_iLastSamples = -1;
    m_fStallTime = -1.0f;
}

void SoundChannelManager::Ctor(int32_t count, float maxDistance, Ref<Z::AnimationCurve> rolloff)
{
    m_hPending = rt::New<Dictionary<Ref<Z::ResourceRequest>, Ref<SoundDefinition>>>();
    m_hChannels = rt::New<List<Ref<SoundVoice>>>();
    m_hVoices = rt::New<List<Ref<SoundVoice>>>(count);
    m_hDefinitions = rt::New<Dictionary<int32_t, Ref<SoundDefinition>>>();
    m_hScratch = rt::New<List<int32_t>>(32);
    m_hRoot = rt::New<Z::GameObject>(rt::NewString(kRootName));
    // The voices and channels are children of this root, so they outlast a scene change with it.
    Z::Object::DontDestroyOnLoad(m_hRoot.Get());
    // Counts from 1 for the object names only; voice 001 has pool index 0.
    for (int32_t i = 1; i <= count; ++i)
    {
        Ref<SoundVoice> v = rt::New<SoundVoice>();
        Ref<Z::GameObject> go = MakeChild(kVoicePrefix, i);
        v->m_hTransform = go->get_transform();
        v->m_hSource = go->AddComponent<Z::AudioSource>();
        v->m_hSource->set_playOnAwake(false);
        m_hVoices->Add(v);
    }
    // Has to follow the loop, because it sets up the voices already in the pool.
    SetVoiceDistance(maxDistance, rolloff);
}

// Sets the default distance for later plays and writes it to all pool voices, including playing
// ones that were given a distance of their own. Channels are not touched. A null rolloff keeps the
// curve each source has.
void SoundChannelManager::SetVoiceDistance(float maxDistance, Ref<Z::AnimationCurve> rolloff)
{
    m_fMaxDistance = maxDistance;
    for (int32_t i = 0; i < m_hVoices->get_Count(); ++i)
    {
        Z::AudioSource* s = m_hVoices->get_Item(i)->m_hSource.Get();
        s->set_rolloffMode(Z::AudioRolloffMode::Custom);
        s->set_maxDistance(maxDistance);
        if (rolloff != nullptr)
            s->SetCustomCurve(Z::AudioSourceCurveType::CustomRolloff, rolloff);
    }
}

Ref<Z::GameObject> SoundChannelManager::MakeChild(const char* prefix, int32_t number)
{
    char name[48];
    // Pads to three digits, so 7 becomes 007. A name too long for the buffer is cut short, not
    // written past its end.
    std::snprintf(name, sizeof name, "%s%03d", prefix, number);
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
    go->get_transform()->SetParent(m_hRoot->get_transform());
    return go;
}

void SoundChannelManager::Rewind(Z::AudioSource* s)
{
    s->Stop();
    s->set_timeSamples(0);
}

// The limit is applied at the source, not to the stored volume. A voice played at volume 1.5 and
// half faded in gets 0.75, and reaches full loudness two thirds of the way through its fade.
void SoundChannelManager::ApplyVolume(Z::AudioSource* s, float v)
{
    s->set_volume(Z::Mathf::Clamp01(v));
}

// Returns 0 when defined, 1 when the clip was not found and 2 when the id is 0 or taken;
// DefineSoundAsync adds 3 for a load under way. With deferLoad the path is not checked and the
// sound stays silent until LoadSoundClip.
int32_t SoundChannelManager::DefineSound(int32_t id, Ref<ZA::AudioMixerGroup> group, Ref<System::String> name, bool deferLoad, float doppler,
                                         float reverbZoneMix)
{
    // Id 0 is what a free voice holds and what the audio service answers for
    // an unknown sound name, so it is taken: defining it would make every
    // missing name play that sound.
    if (id == kNoSound || m_hDefinitions->ContainsKey(id))
        return 2;
    Ref<System::String> path = PathOf(name);
    Ref<Z::AudioClip> clip;
    if (!deferLoad)
    {
        clip = Z::Resources::Load<Z::AudioClip>(path);
        // Nothing has been stored yet, so after a failed load the id is still free.
        if (clip == nullptr)
            return 1;
    }
    Ref<SoundDefinition> d = rt::New<SoundDefinition>();
    d->m_iId = id;
    d->m_hClip = clip;
    d->m_hGroup = group;
    d->m_hPath = path;
    d->m_fDopplerLevel = doppler;
    d->m_fReverbZoneMix = reverbZoneMix;
    m_hDefinitions->Add(id, d);
    // Makes Update look at the clips' load states until none is loading.
    m_bLoading = true;
    return 0;
}

int32_t SoundChannelManager::DefineSoundAsync(int32_t id, Ref<ZA::AudioMixerGroup> group, Ref<System::String> name, float doppler,
                                              float reverbZoneMix)
{
    if (id == kNoSound || m_hDefinitions->ContainsKey(id))
        return 2;
    Ref<SoundDefinition> d = rt::New<SoundDefinition>();
    d->m_iId = id;
    d->m_hGroup = group;
    d->m_hPath = PathOf(name);
    d->m_fDopplerLevel = doppler;
    d->m_fReverbZoneMix = reverbZoneMix;
    Ref<Z::ResourceRequest> request = Z::Resources::LoadAsync(d->m_hPath, Z::Api::TypeObject<Z::AudioClip>());
    d->m_hRequest = request;
    // OnClipLoaded finds the definition by its request, so this entry too must exist before the
    // handler is attached.
    m_hPending->Add(request, d);
    // Added before the handler so that a request already done finds it.
    m_hDefinitions->Add(id, d);
    m_bLoading = true;
    request->add_completed(Z::AsyncOperation::CompletedHandler::Bind<&SoundChannelManager::OnClipLoaded>(this));
    return 3;
}

// Completes DefineSoundAsync. If the load gave no clip, the definition stays and keeps its id, but
// Playable turns it away until LoadSoundClip succeeds.
void SoundChannelManager::OnClipLoaded(Ref<Z::AsyncOperation> operation)
{
    Ref<Z::ResourceRequest> request = Z::Api::Cast<Z::ResourceRequest>(operation.Get());
    Ref<SoundDefinition> d;
    // A request that is not pending, or no longer so, is ignored.
    if (request == nullptr || !m_hPending->TryGetValue(request, &d))
        return;
    m_hPending->Remove(request);
    d->m_hRequest = nullptr;
    d->m_hClip = Z::Api::Cast<Z::AudioClip>(request->get_asset().Get());
    // Asks for the sample data now rather than leaving it to the first play.
    if (d->m_hClip != nullptr)
        d->m_hClip->LoadAudioData();
}

// Loads the clip of a deferred or unloaded sound and does nothing if there already is one.
void SoundChannelManager::LoadSoundClip(int32_t id)
{
    Ref<SoundDefinition> d;
    if (!m_hDefinitions->TryGetValue(id, &d) || d->m_hClip != nullptr)
        return;
    d->m_hClip = Z::Resources::Load<Z::AudioClip>(d->m_hPath);
    if (d->m_hClip == nullptr)
        return;
    d->m_hClip->LoadAudioData();
    // Channels may be assigned a sound before it has a clip, so they are given it here, without
    // being started. Pool voices need no such step, as PlaySoundEx refuses a sound without a clip.
    for (int32_t i = 0; i < m_hChannels->get_Count(); ++i)
    {
        SoundVoice* c = m_hChannels->get_Item(i).Get();
        if (c->m_iSoundId != id)
            continue;
        c->m_hSource->set_clip(d->m_hClip);
        Rewind(c->m_hSource.Get());
        c->m_fDuration = d->m_hClip->get_length();
    }
}

// Frees the clip but keeps the definition, so LoadSoundClip can bring the sound back. All sources
// let go of the clip before the asset is unloaded.
void SoundChannelManager::UnloadSound(int32_t id)
{
    Ref<SoundDefinition> d = Playable(id);
    if (d == nullptr)
        return;
    // ReleaseVoice removes its index from this same list, so the loop takes the last entry until
    // none is left.
    while (d->m_hVoices->get_Count() > 0)
        ReleaseVoice(d->m_hVoices->get_Item(d->m_hVoices->get_Count() - 1));
    for (int32_t i = 0; i < m_hChannels->get_Count(); ++i)
    {
        if (m_hChannels->get_Item(i)->m_iSoundId != id)
            continue;
        // Stopped before the clip is cleared, because StopChannel does nothing on a channel
        // without a clip. The sound id stays on the channel, which is how LoadSoundClip finds it
        // again.
        StopChannel(i);
        m_hChannels->get_Item(i)->m_hSource->set_clip(nullptr);
    }
    Z::Resources::UnloadAsset(d->m_hClip);
    d->m_hClip = nullptr;
}

// True also while the clip is still loading, so it does not mean that the data is ready.
bool SoundChannelManager::EnsureClipLoaded(Ref<Z::AudioClip> clip)
{
    if (clip == nullptr)
        return false;
    if (clip->get_loadState() != Z::AudioDataLoadState::Unloaded)
        return true;
    return clip->LoadAudioData();
}

bool SoundChannelManager::IsClipLoading(Ref<Z::AudioClip> clip)
{
    return clip != nullptr && clip->get_loadState() == Z::AudioDataLoadState::Loading;
}

void SoundChannelManager::UnloadClipData(Ref<Z::AudioClip> clip)
{
    // A clip that is still loading is left alone.
    if (clip != nullptr && clip->get_loadState() == Z::AudioDataLoadState::Loaded)
        clip->UnloadAudioData();
}

// The common gate for the calls by sound id: null for an unknown id as well as for a known one
// without a clip, so callers treat both alike.
Ref<SoundDefinition> SoundChannelManager::Playable(int32_t id)
{
    Ref<SoundDefinition> d;
    if (!m_hDefinitions->TryGetValue(id, &d) || d->m_hClip == nullptr)
        return nullptr;
    return d;
}

void SoundChannelManager::PlaySound(int32_t id, bool loop, Ref<Z::Transform> follow, bool useMaxDistance, float start, float maxDistance)
{
    PlaySoundEx(id, loop, follow, useMaxDistance, start, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, Z::Vector3(0.0f, 0.0f, 0.0f), maxDistance);
}

// Plays in one of three ways. A duration of at least kMinTime repeats the clip and cuts it at that
// time, whatever loop says; otherwise loop plays without end, and without loop the clip runs once.
// The start is a time in seconds and also counts as time already played.
void SoundChannelManager::PlaySoundEx(int32_t id, bool loop, Ref<Z::Transform> follow, bool useMaxDistance, float start, float volume,
                                      float pitch, float fadeIn, float fadeOut, float duration, Z::Vector3 offset, float maxDistance)
{
    Ref<SoundDefinition> d = Playable(id);
    if (d == nullptr)
        return;
    const float length = d->m_hClip->get_length();
    if (duration >= kMinTime)
    {
        if (!(start < duration))
            return;
    }
    else if (!loop && !(length > start))
        return;
    // A start exactly at the length is left as it is.
    while (start > length && length > 0.0f)
        start -= length;

    int32_t index = -1;
    bool stopFirst = true;
    // An endless loop does not stack: playing it again keeps one of the sound's voices, frees the
    // rest and sets the kept one up anew. One-shots and timed sounds take a free voice each time.
    if (loop && duration < kMinTime && d->m_hVoices->get_Count() > 0)
    {
        while (d->m_hVoices->get_Count() > 1)
            ReleaseVoice(d->m_hVoices->get_Item(d->m_hVoices->get_Count() - 1));
        index = d->m_hVoices->get_Item(0);
        // A paused voice is not stopped first; it takes the new settings and the new start below.
        stopFirst = !m_hVoices->get_Item(index)->m_bPaused;
    }
    else
    {
        for (int32_t i = 0; i < m_hVoices->get_Count() && index < 0; ++i)
            if (!m_hVoices->get_Item(i)->m_bActive)
                index = i;
        // A full pool drops the play; no playing voice is taken over.
        if (index < 0)
            return;
    }
    SoundVoice* v = m_hVoices->get_Item(index).Get();
    Z::AudioSource* s = v->m_hSource.Get();
    // ReleaseVoice finds the definition through this id, so it has to be set for the voice to
    // leave the definition's list later.
    v->m_iSoundId = id;
    if (stopFirst && s->get_clip() != nullptr)
        Rewind(s);
    s->set_clip(d->m_hClip);
    s->set_outputAudioMixerGroup(d->m_hGroup);
    s->set_maxDistance(useMaxDistance ? maxDistance : m_fMaxDistance);
    v->m_bActive = true;
    v->m_bPaused = false;
    v->m_iLastSamples = -1;
    v->m_fStallTime = -1.0f;
    if (duration >= kMinTime)
    {
        // The source repeats so that a clip shorter than the duration fills it; the end comes from
        // ScheduleEnd.
        s->set_loop(true);
        v->m_fDuration = duration;
    }
    else if (loop)
    {
        s->set_loop(true);
        v->m_fDuration = kForever;
    }
    else
    {
        s->set_loop(false);
        // A clip of 3 seconds at pitch 1.5 lasts 2. The lower bound keeps a zero or negative pitch
        // out of the division.
        v->m_fDuration = length / (pitch > Z::Mathf::Epsilon ? pitch : Z::Mathf::Epsilon);
    }
    v->m_fElapsed = start;
    s->set_time(start);
    v->m_fFadeClock = 0.0f;
    // A start at or past the length of the fade-in skips that fade.
    v->m_hFadeIn->m_bEnabled = fadeIn >= kMinTime && start < fadeIn;
    v->m_hFadeIn->m_fDuration = fadeIn;
    v->m_hFadeOut->m_bEnabled = fadeOut >= kMinTime;
    v->m_hFadeOut->m_fDuration = fadeOut;
    // With a duration of 10 and a fade-out of 2, the volume starts to fall at 8.
    v->m_hFadeOut->m_fStart = v->m_fDuration - fadeOut;
    s->set_pitch(pitch > kMinPitch ? pitch : kMinPitch);
    s->set_panStereo(0.0f);
    v->m_fVolume = volume;
    // A voice that fades in starts silent, as it would otherwise be heard at full volume until the
    // next Update.
    ApplyVolume(s, v->m_hFadeIn->m_bEnabled ? 0.0f : volume);
    s->set_reverbZoneMix(d->m_fReverbZoneMix);
    v->m_hFollow = follow;
    v->m_vOffset = offset;
    if (Z::Object::op_Implicit(follow.Get()))
    {
        s->set_spatialBlend(1.0f);
        s->set_dopplerLevel(0.0f);
        if (d->m_fDopplerLevel > 0.0f)
        {
            // Doppler stays at 0 for now, because the jump to the new place would be heard as
            // speed. UpdateFollow turns it on in its second call.
            v->m_iDopplerCountdown = 1;
            v->m_fDopplerLevel = d->m_fDopplerLevel;
        }
        // A world position is written as a local one, so the root has to stay at the origin,
        // unturned and unscaled.
        v->m_hTransform->set_localPosition(follow->get_position() + follow->get_rotation() * offset);
    }
    else
    {
        s->set_spatialBlend(0.0f);
        s->set_dopplerLevel(0.0f);
        v->m_hTransform->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
    }
    // A reused loop voice is already in the list; a second entry would outlive its release.
    if (PoolDetail::IndexOf(d->m_hVoices.Get(), index) < 0)
        d->m_hVoices->Add(index);
    if (duration >= kMinTime)
    {
        // Started and stopped on the DSP clock, so the sound lasts its
        // duration to the sample; the frame step then only frees the voice.
        const double now = Z::AudioSettings::get_dspTime();
        // Start and end are counted from the same clock reading, so the time between the two calls
        // does not change the length.
        s->PlayScheduled(now);
        ScheduleEnd(v, now);
    }
    else
        s->Play();
}

// Sets the end for timed sounds only; one-shots and endless loops have none. The time already
// played is taken off: a duration of 5 with 3.2 elapsed ends 1.8 after now.
void SoundChannelManager::ScheduleEnd(SoundVoice* v, double now)
{
    if (v->m_fDuration < kForever && v->m_hSource->get_loop())
        // A millionth of a second (under a sample at any output rate) keeps
        // the sum's rounding from truncating the end a sample short.
        v->m_hSource->SetScheduledEndTime(now + static_cast<double>(v->m_fDuration - v->m_fElapsed) + 1e-6);
}

// A null follow matches all voices of the sound, not just those without a transform.
bool SoundChannelManager::Matches(SoundVoice* v, Z::Transform* follow)
{
    return follow == nullptr || v->m_hFollow.Get() == follow;
}

// Paused voices do not count as playing. A one-shot past its duration no longer counts either,
// even if its source is still sounding the tail.
bool SoundChannelManager::IsSoundPlaying(int32_t id, Ref<Z::Transform> follow)
{
    Ref<SoundDefinition> d = Playable(id);
    if (d == nullptr)
        return false;
    for (int32_t i = 0; i < d->m_hVoices->get_Count(); ++i)
    {
        SoundVoice* v = m_hVoices->get_Item(d->m_hVoices->get_Item(i)).Get();
        if (!Matches(v, follow.Get()) || v->m_bPaused)
            continue;
        if (v->m_fElapsed < v->m_fDuration || v->m_hSource->get_loop())
            return true;
    }
    return false;
}

bool SoundChannelManager::StopSound(int32_t id, Ref<Z::Transform> follow)
{
    Ref<SoundDefinition> d = Playable(id);
    // The scratch list is shared and expected to be empty here, so each way out has to leave it
    // empty.
    if (d == nullptr)
        return false;
    // Releasing changes the definition's list, so the matches go first.
    for (int32_t i = 0; i < d->m_hVoices->get_Count(); ++i)
        if (Matches(m_hVoices->get_Item(d->m_hVoices->get_Item(i)).Get(), follow.Get()))
            m_hScratch->Add(d->m_hVoices->get_Item(i));
    if (m_hScratch->get_Count() == 0)
        return false;
    for (int32_t i = 0; i < m_hScratch->get_Count(); ++i)
        ReleaseVoice(m_hScratch->get_Item(i));
    m_hScratch->Clear();
    return true;
}

// Calls f on every voice of the playable sound that the follow filter lets
// through; true when there was one.
template<class F>
bool SoundChannelManager::ForMatching(int32_t id, Z::Transform* follow, F&& f)
{
    Ref<SoundDefinition> d = Playable(id);
    if (d == nullptr)
        return false;
    bool any = false;
    // Walks the live list, so f must not release voices. A false from f means the voice was passed
    // over and does not count towards the result.
    for (int32_t i = 0; i < d->m_hVoices->get_Count(); ++i)
    {
        SoundVoice* v = m_hVoices->get_Item(d->m_hVoices->get_Item(i)).Get();
        if (Matches(v, follow) && f(v))
            any = true;
    }
    return any;
}

// Marks the voice as well as pausing its source: the mark makes Update hold its elapsed time, so
// the rest of its duration is kept. ResumeAll continues it.
bool SoundChannelManager::PauseSound(int32_t id, Ref<Z::Transform> follow)
{
    if (!IsSoundPlaying(id, follow))
        return false;
    return ForMatching(id, follow.Get(), [](SoundVoice* v) {
        v->m_bPaused = true;
        v->m_hSource->Pause();
        return true;
    });
}

bool SoundChannelManager::SetSoundVolume(int32_t id, Ref<Z::Transform> follow, float volume)
{
    return ForMatching(id, follow.Get(), [volume](SoundVoice* v) {
        // Stored as well as applied, because the fades in Update scale this value and would
        // otherwise bring the old volume back.
        v->m_fVolume = Z::Mathf::Clamp01(volume);
        ApplyVolume(v->m_hSource.Get(), v->m_fVolume);
        return true;
    });
}

bool SoundChannelManager::SetSoundPitch(int32_t id, Ref<Z::Transform> follow, float pitch)
{
    return ForMatching(id, follow.Get(), [pitch](SoundVoice* v) {
        v->m_hSource->set_pitch(pitch > kMinPitch ? pitch : kMinPitch);
        return true;
    });
}

// Followed voices keep the pan their position gives them.
bool SoundChannelManager::SetSoundPan(int32_t id, float pan)
{
    return ForMatching(id, nullptr, [pan](SoundVoice* v) {
        if (v->m_hFollow != nullptr)
            return false;
        v->m_hSource->set_panStereo(Z::Mathf::Clamp(pan, -1.0f, 1.0f));
        return true;
    });
}

float SoundChannelManager::GetSoundLength(int32_t id)
{
    Ref<SoundDefinition> d = Playable(id);
    // A length of -1 tells an unknown or unloaded sound from an empty clip.
    return d == nullptr ? -1.0f : d->m_hClip->get_length();
}

int32_t SoundChannelManager::GetSoundSamples(int32_t id)
{
    Ref<SoundDefinition> d = Playable(id);
    return d == nullptr ? -1 : d->m_hClip->get_samples();
}

// Channels are added at the end and the index is the caller's handle. The object's name counts
// from 1, so channel 0 is named with 001.
int32_t SoundChannelManager::AddChannel()
{
    Ref<SoundVoice> c = rt::New<SoundVoice>();
    Ref<Z::GameObject> go = MakeChild(kChannelPrefix, m_hChannels->get_Count() + 1);
    c->m_hTransform = go->get_transform();
    c->m_hSource = go->AddComponent<Z::AudioSource>();
    c->m_hSource->set_playOnAwake(false);
    m_hChannels->Add(c);
    return m_hChannels->get_Count() - 1;
}

int32_t SoundChannelManager::AddChannelForSound(int32_t id)
{
    const int32_t channel = AddChannel();
    return AssignChannel(channel, id) ? channel : -1;
}

Ref<SoundVoice> SoundChannelManager::GetChannel(int32_t channel)
{
    if (channel < 0 || channel >= m_hChannels->get_Count())
        return nullptr;
    return m_hChannels->get_Item(channel);
}

// The gate for playing and steering a channel: one whose sound has no clip yet is treated as if it
// did not exist.
Ref<SoundVoice> SoundChannelManager::ChannelWithClip(int32_t channel)
{
    Ref<SoundVoice> c = GetChannel(channel);
    if (c == nullptr || c->m_hSource->get_clip() == nullptr)
        return nullptr;
    return c;
}

// Needs only a defined sound, not a loaded one; LoadSoundClip supplies the clip later. It replaces
// whatever the channel had and does not start it.
bool SoundChannelManager::AssignChannel(int32_t channel, int32_t id)
{
    Ref<SoundDefinition> d;
    if (GetChannel(channel) == nullptr || !m_hDefinitions->TryGetValue(id, &d))
        return false;
    // Comes before the settings below, since it clears the sound id, clip and mixer group.
    ResetChannel(channel);
    SoundVoice* c = m_hChannels->get_Item(channel).Get();
    Z::AudioSource* s = c->m_hSource.Get();
    c->m_iSoundId = id;
    s->set_outputAudioMixerGroup(d->m_hGroup);
    s->set_spatialBlend(0.0f);
    s->set_dopplerLevel(d->m_fDopplerLevel);
    s->set_reverbZoneMix(d->m_fReverbZoneMix);
    if (d->m_hClip != nullptr)
    {
        s->set_clip(d->m_hClip);
        c->m_fDuration = d->m_hClip->get_length();
    }
    return true;
}

// Empties the channel, unlike StopChannel, which keeps the sound, clip and group for another play.
bool SoundChannelManager::ResetChannel(int32_t channel)
{
    Ref<SoundVoice> c = GetChannel(channel);
    if (c == nullptr)
        return false;
    Z::AudioSource* s = c->m_hSource.Get();
    if (s->get_clip() != nullptr)
        Rewind(s);
    c->m_bActive = false;
    c->m_bPaused = false;
    c->m_fDuration = -1.0f;
    c->m_fElapsed = -1.0f;
    c->m_iSoundId = 0;
    s->set_clip(nullptr);
    s->set_loop(false);
    s->set_outputAudioMixerGroup(nullptr);
    c->m_iLastSamples = -1;
    c->m_fStallTime = -1.0f;
    return true;
}

bool SoundChannelManager::PlayChannel(int32_t channel, bool loop, bool randomStart)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    if (c == nullptr)
        return false;
    Z::AudioSource* s = c->m_hSource.Get();
    const bool wasPaused = c->m_bPaused;
    c->m_bActive = true;
    c->m_bPaused = false;
    c->m_iLastSamples = -1;
    c->m_fStallTime = -1.0f;
    // A paused channel is not rewound, so playing it again carries on from where it stood.
    if (!wasPaused)
        Rewind(s);
    c->m_fElapsed = 0.0f;
    s->set_loop(loop);
    s->Play();
    c->m_fFadeClock = 0.0f;
    // Pan, pitch and volume go back to neutral on each play, so SetChannelPan, SetChannelPitch and
    // SetChannelVolume have to be called after this to take effect.
    s->set_panStereo(0.0f);
    s->set_pitch(1.0f);
    c->m_fVolume = 1.0f;
    ApplyVolume(s, 1.0f);
    if (randomStart)
    {
        // The factor stays below 1 so that the start falls short of the end: a clip of 10 seconds
        // starts no later than 9.9.
        const float t = Z::Random::Range(0.0f, 0.99f) * s->get_clip()->get_length();
        c->m_fElapsed = t;
        s->set_time(t);
    }
    return true;
}

// Ends the play but leaves the sound assigned, so PlayChannel can start it again. False when the
// channel was not active, which lets StopAll call it on all of them.
bool SoundChannelManager::StopChannel(int32_t channel)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    if (c == nullptr || !c->m_bActive)
        return false;
    c->m_bActive = false;
    c->m_bPaused = false;
    c->m_fElapsed = -1.0f;
    c->m_hSource->set_loop(false);
    Rewind(c->m_hSource.Get());
    c->m_iLastSamples = -1;
    c->m_fStallTime = -1.0f;
    return true;
}

bool SoundChannelManager::PauseChannel(int32_t channel)
{
    if (!IsChannelPlaying(channel))
        return false;
    Ref<SoundVoice> c = m_hChannels->get_Item(channel);
    c->m_bPaused = true;
    c->m_hSource->Pause();
    return true;
}

// A question with a side effect: it stops a channel that has run out. PauseChannel, PauseAll and
// the time setters rely on it, so they do not act on an ended play.
bool SoundChannelManager::IsChannelPlaying(int32_t channel)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    if (c == nullptr || !c->m_bActive || c->m_bPaused)
        return false;
    // A channel whose clip has run out ends here rather than at the next
    // update: whoever asks would otherwise read its rewound time as playing.
    if (ChannelPlayedOut(c.Get()))
    {
        StopChannel(channel);
        return false;
    }
    return true;
}

bool SoundChannelManager::IsChannelPaused(int32_t channel)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    return c != nullptr && c->m_bActive && c->m_bPaused;
}

float SoundChannelManager::GetChannelTime(int32_t channel)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    return c == nullptr ? -1.0f : c->m_hSource->get_time();
}

int32_t SoundChannelManager::GetChannelTimeSamples(int32_t channel)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    return c == nullptr ? -1 : c->m_hSource->get_timeSamples();
}

float SoundChannelManager::GetChannelLength(int32_t channel)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    return c == nullptr ? -1.0f : c->m_hSource->get_clip()->get_length();
}

int32_t SoundChannelManager::GetChannelSamples(int32_t channel)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    return c == nullptr ? -1 : c->m_hSource->get_clip()->get_samples();
}

// Volume, pitch and pan answer 0 for a channel without a clip, where the time and length calls
// answer -1. For volume and pan, 0 is also a real setting.
float SoundChannelManager::GetChannelVolume(int32_t channel)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    return c == nullptr ? 0.0f : c->m_hSource->get_volume();
}

float SoundChannelManager::GetChannelPitch(int32_t channel)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    return c == nullptr ? 0.0f : c->m_hSource->get_pitch();
}

float SoundChannelManager::GetChannelPan(int32_t channel)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    return c == nullptr ? 0.0f : c->m_hSource->get_panStereo();
}

bool SoundChannelManager::SetChannelTime(int32_t channel, float t)
{
    if (!IsChannelPlaying(channel))
        return false;
    SoundVoice* c = m_hChannels->get_Item(channel).Get();
    // Kept 0.01 short of the end, so 5 in a clip of 3 seconds becomes 2.99.
    t = Z::Mathf::Clamp(t, 0.0f, c->m_hSource->get_clip()->get_length() - 0.01f);
    c->m_hSource->set_time(t);
    c->m_fElapsed = t;
    return true;
}

bool SoundChannelManager::SetChannelTimeSamples(int32_t channel, int32_t samples)
{
    if (!IsChannelPlaying(channel))
        return false;
    SoundVoice* c = m_hChannels->get_Item(channel).Get();
    c->m_hSource->set_timeSamples(samples);
    // The frequency turns samples into seconds: 22050 samples at 44100 give 0.5.
    c->m_fElapsed = static_cast<float>(samples) / static_cast<float>(c->m_hSource->get_clip()->get_frequency());
    return true;
}

bool SoundChannelManager::SetChannelVolume(int32_t channel, float v)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    if (c == nullptr)
        return false;
    c->m_fVolume = Z::Mathf::Clamp01(v);
    ApplyVolume(c->m_hSource.Get(), c->m_fVolume);
    return true;
}

bool SoundChannelManager::SetChannelPitch(int32_t channel, float p)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    if (c == nullptr)
        return false;
    c->m_hSource->set_pitch(p > kMinPitch ? p : kMinPitch);
    return true;
}

bool SoundChannelManager::SetChannelPan(int32_t channel, float p)
{
    Ref<SoundVoice> c = ChannelWithClip(channel);
    if (c == nullptr)
        return false;
    c->m_hSource->set_panStereo(Z::Mathf::Clamp(p, -1.0f, 1.0f));
    return true;
}

// Releasing a voice changes its definition's list but not the pool, so the pool can be walked
// forwards by index.
void SoundChannelManager::StopAllVoices()
{
    for (int32_t i = 0; i < m_hVoices->get_Count(); ++i)
        if (m_hVoices->get_Item(i)->m_bActive)
            ReleaseVoice(i);
}

void SoundChannelManager::StopAll()
{
    StopAllVoices();
    for (int32_t i = 0; i < m_hChannels->get_Count(); ++i)
        StopChannel(i);
}

void SoundChannelManager::StopVoicesInGroups(Ref<List<Ref<ZA::AudioMixerGroup>>> groups)
{
    for (int32_t i = 0; i < m_hVoices->get_Count(); ++i)
    {
        SoundVoice* v = m_hVoices->get_Item(i).Get();
        // The group is read from the source, where PlaySoundEx put it. The active test leaves out
        // free voices, whose group is null.
        if (v->m_bActive && PoolDetail::IndexOf(groups.Get(), v->m_hSource->get_outputAudioMixerGroup()) >= 0)
            ReleaseVoice(i);
    }
}

void SoundChannelManager::StopAllInGroups(Ref<List<Ref<ZA::AudioMixerGroup>>> groups)
{
    StopVoicesInGroups(groups);
    // No active test is needed here, as StopChannel turns down channels that are not running.
    for (int32_t i = 0; i < m_hChannels->get_Count(); ++i)
        if (PoolDetail::IndexOf(groups.Get(), m_hChannels->get_Item(i)->m_hSource->get_outputAudioMixerGroup()) >= 0)
            StopChannel(i);
}

// Pausing does not nest: voices already paused on their own get the same mark, so the next
// ResumeAll starts them too.
void SoundChannelManager::PauseAll()
{
    for (int32_t i = 0; i < m_hVoices->get_Count(); ++i)
    {
        SoundVoice* v = m_hVoices->get_Item(i).Get();
        if (!v->m_bActive || v->m_iSoundId == 0)
            continue;
        v->m_bPaused = true;
        v->m_hSource->Pause();
    }
    for (int32_t i = 0; i < m_hChannels->get_Count(); ++i)
        if (IsChannelPlaying(i))
        {
            m_hChannels->get_Item(i)->m_bPaused = true;
            m_hChannels->get_Item(i)->m_hSource->Pause();
        }
}

void SoundChannelManager::ResumeAll()
{
    auto resume = [](SoundVoice* v) {
        v->m_bPaused = false;
        v->m_hSource->UnPause();
        // Forgets the position from before the pause, so that neither the stall watch nor the
        // check for a played-out channel compares with it.
        v->m_iLastSamples = -1;
        v->m_fStallTime = -1.0f;
    };
    for (int32_t i = 0; i < m_hVoices->get_Count(); ++i)
    {
        SoundVoice* v = m_hVoices->get_Item(i).Get();
        // The source's UnPause moves its scheduled end past the pause.
        if (v->m_bActive && v->m_bPaused && v->m_iSoundId != 0)
            resume(v);
    }
    for (int32_t i = 0; i < m_hChannels->get_Count(); ++i)
        if (IsChannelPaused(i))
            resume(m_hChannels->get_Item(i).Get());
}

// Restarts a looping source whose position has not moved for longer than kStallSeconds, at the
// place where it stuck. True tells the caller that Play was called again, since a timed voice then
// needs a new scheduled end.
bool SoundChannelManager::StallWatch(SoundVoice* v, float delta)
{
    Z::AudioSource* s = v->m_hSource.Get();
    if (s->get_timeSamples() == v->m_iLastSamples)
    {
        v->m_fStallTime += delta;
        if (v->m_fStallTime > kStallSeconds)
        {
            s->Play();
            // Play comes first and the position is put back after it, so the sound does not start
            // over from the beginning.
            s->set_timeSamples(v->m_iLastSamples);
            v->m_fStallTime = 0.0f;
            return true;
        }
    }
    else
        v->m_fStallTime = 0.0f;
    return false;
}

// Meant for each frame: first settles the loading flag, then runs the pool voices by the frame
// time and the channels by their source's own time. Paused ones are skipped, which freezes their
// fades and elapsed time.
void SoundChannelManager::Update(float delta)
{
    // While requests are pending the flag simply stays set; only after that are the clips
    // themselves asked.
    if (m_bLoading && m_hPending->get_Count() == 0)
    {
        bool any = false;
        m_hDefinitions->ForEach([&any](int32_t, Ref<SoundDefinition>& d) { any = any || IsClipLoading(d->m_hClip); });
        m_bLoading = any;
    }
    const int32_t count = m_hVoices->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        SoundVoice* v = m_hVoices->get_Item(i).Get();
        if (!v->m_bActive || v->m_bPaused)
            continue;
        Z::AudioSource* s = v->m_hSource.Get();
        v->m_fElapsed += delta;
        v->m_fFadeClock += delta;
        // The fade-in stays enabled after it is done and keeps writing the full volume, so the
        // fade-out must come after it to have the last word. With a fade-in of 2 and 0.5 on the
        // clock, the voice is at a quarter of its volume.
        if (v->m_hFadeIn->m_bEnabled)
        {
            const float t = v->m_fFadeClock / v->m_hFadeIn->m_fDuration;
            ApplyVolume(s, v->m_fVolume * (t < 1.0f ? t : 1.0f));
        }
        // With the fade starting at 8 and lasting 2, an elapsed time of 9 gives half the volume.
        // Past the end the factor turns negative and ApplyVolume holds it at 0.
        if (v->m_hFadeOut->m_bEnabled && v->m_fElapsed >= v->m_hFadeOut->m_fStart)
            ApplyVolume(s, v->m_fVolume * (1.0f - (v->m_fElapsed - v->m_hFadeOut->m_fStart) / v->m_hFadeOut->m_fDuration));
        // A sound ends on the output's clock, not the frame's: a one-shot at
        // its clip's end, a duration at its scheduled end. The frame step may
        // run ahead of the mix, so the voice is freed once its source stopped
        // and its tail is not cut.
        if (v->m_fElapsed >= v->m_fDuration && !(v->m_fElapsed < v->m_fDuration + kOneShotGrace && s->get_isPlaying()))
        {
            // kOneShotGrace limits the wait for the source: once it has passed, the voice is freed
            // even if the source still claims to play.
            Rewind(s);
            ReleaseVoice(i);
        }
        else if (s->get_loop() && StallWatch(v, delta))
            // The restart is a new channel: it takes what is left of the
            // duration as its end.
            ScheduleEnd(v, Z::AudioSettings::get_dspTime());
        // Read last, so that StallWatch in the next update compares with this frame's position.
        v->m_iLastSamples = s->get_timeSamples();
    }
    for (int32_t i = 0; i < m_hChannels->get_Count(); ++i)
    {
        SoundVoice* c = m_hChannels->get_Item(i).Get();
        if (!c->m_bActive || c->m_bPaused)
            continue;
        Z::AudioSource* s = c->m_hSource.Get();
        c->m_fFadeClock += delta;
        // Taken from the source rather than added up, so it stays right when the clip loops or the
        // pitch changes.
        c->m_fElapsed = s->get_time();
        // The result is not needed here, because channels have no scheduled end to renew.
        if (s->get_loop())
            StallWatch(c, delta);
        else if (ChannelPlayedOut(c))
            StopChannel(i);
        // Must come after the check above, which looks for a position lower than that of the
        // previous update.
        c->m_iLastSamples = s->get_timeSamples();
    }
}

void SoundChannelManager::UpdateFollow()
{
    for (int32_t i = 0; i < m_hVoices->get_Count(); ++i)
    {
        SoundVoice* v = m_hVoices->get_Item(i).Get();
        // When the followed object is gone the voice stays at its last place and plays on.
        if (!v->m_bActive || !Z::Object::op_Implicit(v->m_hFollow.Get()))
            continue;
        v->m_hTransform->set_localPosition(v->m_hFollow->get_position() + v->m_hFollow->get_rotation() * v->m_vOffset);
        if (v->m_iDopplerCountdown >= 0)
        {
            // The countdown is tested before it drops. From 1, the first call leaves 0; the second
            // sets the Doppler level and leaves -1, which means idle.
            if (v->m_iDopplerCountdown-- == 0)
                v->m_hSource->set_dopplerLevel(v->m_fDopplerLevel);
        }
    }
}

// Returns a voice to the pool and takes it off its definition's list. Code that walks such a list
// while releasing has to allow for it getting shorter.
void SoundChannelManager::ReleaseVoice(int32_t index)
{
    SoundVoice* v = m_hVoices->get_Item(index).Get();
    Ref<SoundDefinition> d;
    // Done before the id is cleared below, since the id is the only way from the voice to its
    // definition.
    if (v->m_iSoundId != 0 && m_hDefinitions->TryGetValue(v->m_iSoundId, &d))
    {
        const int32_t at = PoolDetail::IndexOf(d->m_hVoices.Get(), index);
        if (at >= 0)
            d->m_hVoices->RemoveAt(at);
    }
    Z::AudioSource* s = v->m_hSource.Get();
    // The source is stopped while it still has its clip.
    if (s->get_clip() != nullptr)
        Rewind(s);
    v->m_bActive = false;
    v->m_bPaused = false;
    v->m_fDuration = -1.0f;
    v->m_fElapsed = -1.0f;
    v->m_iSoundId = 0;
    s->set_clip(nullptr);
    s->set_loop(false);
    s->set_outputAudioMixerGroup(nullptr);
    v->m_iLastSamples = -1;
    v->m_fStallTime = -1.0f;
    // Dropped so that a free voice neither follows nor refers to the object any more.
    v->m_hFollow = nullptr;
    v->m_vOffset = Z::Vector3(0.0f, 0.0f, 0.0f);
    v->m_iDopplerCountdown = -1;
    v->m_fDopplerLevel = 0.0f;
}
}  // namespace Game

void Game::SoundDefinition::rt_Describe(rt::ClassBuilder<SoundDefinition>& b)
{
    b.Field("m_iId", &SoundDefinition::m_iId)
        .Field("m_hClip", &SoundDefinition::m_hClip)
        .Field("m_hGroup", &SoundDefinition::m_hGroup)
        .Field("m_hRequest", &SoundDefinition::m_hRequest)
        .Field("m_hPath", &SoundDefinition::m_hPath)
        .Field("m_fDopplerLevel", &SoundDefinition::m_fDopplerLevel)
        .Field("m_fReverbZoneMix", &SoundDefinition::m_fReverbZoneMix)
        .Field("m_hVoices", &SoundDefinition::m_hVoices);
}

void Game::SoundVoice::rt_Describe(rt::ClassBuilder<SoundVoice>& b)
{
    b.Field("m_bActive", &SoundVoice::m_bActive)
        .Field("m_bPaused", &SoundVoice::m_bPaused)
        .Field("m_iSoundId", &SoundVoice::m_iSoundId)
        .Field("m_fDuration", &SoundVoice::m_fDuration)
        .Field("m_fElapsed", &SoundVoice::m_fElapsed)
        .Field("m_fFadeClock", &SoundVoice::m_fFadeClock)
        .Field("m_fVolume", &SoundVoice::m_fVolume)
        .Field("m_hFadeIn", &SoundVoice::m_hFadeIn)
        .Field("m_hFadeOut", &SoundVoice::m_hFadeOut)
        .Field("m_hSource", &SoundVoice::m_hSource)
        .Field("m_hTransform", &SoundVoice::m_hTransform)
        .Field("m_hFollow", &SoundVoice::m_hFollow)
        .Field("m_vOffset", &SoundVoice::m_vOffset)
        .Field("m_iDopplerCountdown", &SoundVoice::m_iDopplerCountdown)
        .Field("m_fDopplerLevel", &SoundVoice::m_fDopplerLevel)
        .Field("m_iLastSamples", &SoundVoice::m_iLastSamples)
        .Field("m_fStallTime", &SoundVoice::m_fStallTime);
}

// OnClipLoaded is the one method described, the handler that DefineSoundAsync binds to its
// request.
void Game::SoundChannelManager::rt_Describe(rt::ClassBuilder<SoundChannelManager>& b)
{
    b.Field("m_hPending", &SoundChannelManager::m_hPending, rt::kFieldPrivate)
        .Field("m_hRoot", &SoundChannelManager::m_hRoot, rt::kFieldPrivate)
        .Field("m_bLoading", &SoundChannelManager::m_bLoading, rt::kFieldPrivate)
        .Field("m_hChannels", &SoundChannelManager::m_hChannels, rt::kFieldPrivate)
        .Field("m_hVoices", &SoundChannelManager::m_hVoices, rt::kFieldPrivate)
        .Field("m_hDefinitions", &SoundChannelManager::m_hDefinitions, rt::kFieldPrivate)
        .Field("m_hScratch", &SoundChannelManager::m_hScratch, rt::kFieldPrivate)
        .Field("m_fMaxDistance", &SoundChannelManager::m_fMaxDistance, rt::kFieldPrivate)
        .Method<&SoundChannelManager::OnClipLoaded>("OnClipLoaded");
}

ZERUZ_REGISTER(Game::SoundFade)
ZERUZ_REGISTER(Game::SoundDefinition)
ZERUZ_REGISTER(Game::SoundVoice)
ZERUZ_REGISTER(Game::SoundChannelManager)
