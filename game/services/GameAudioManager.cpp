/*
 * Loads the sound table and the mixer, defines the table's sounds on the sound channels and keeps
 * three arrays of ten entries (scale, base level, offset) from which group volumes are worked out.
 * Init has to succeed before any mixer parameter can be set. The scale and offset setters change
 * only the arrays; ApplyGroupVolumes turns them into decibels and sends them to the mixer.
 * ReadSoundTable and WriteSoundTable share one byte layout, so a change to one needs the same
 * change in the other. Preloaded clips form a separate list that is loaded, polled and emptied as
 * a whole.
 */
#include "game/services/GameAudioManager.h"

#include <cstdio>
#include <string>

#include "game/flow/SoundChannelManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TextAsset.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;
namespace ZA = ZeruzEngine::Audio;

// The strings start empty, not null. An entry read from a version 4 table never gets a label, and
// WriteSoundTable later passes this empty one on.
void SoundEntry::Ctor()
{
    m_hName = rt::NewString("");
    m_iGroup = 1;
    m_hLabel = rt::NewString("");
    m_hClip = rt::NewString("");
    m_fFactorA = 1.0f;
    m_fFactorB = 1.0f;
}

// Creates the collections up front, so an instance can hold and write a sound table without Init;
// the table writer in GameDataWriter.cpp relies on that. The mixer is not set here, which is why
// SetParameter and GetMixerParameterA test it for null.
void GameAudioManager::Ctor()
{
    m_hRolloffCurve = rt::New<Z::AnimationCurve>();
    m_hPreloadClips = rt::New<List<Ref<Z::AudioClip>>>();
    m_hTableCurve = rt::New<Z::AnimationCurve>();
    m_hGroupScale = rt::NewArray<float>(kGroups);
    m_hGroupBaseDb = rt::NewArray<float>(kGroups);
    m_hGroupOffset = rt::NewArray<float>(kGroups);
    m_hGroups = rt::NewArray<Ref<ZA::AudioMixerGroup>>(kGroups);
    m_hGameplayGroups = rt::New<List<Ref<ZA::AudioMixerGroup>>>();
    m_hSoundSequence = rt::New<List<int32_t>>(128);
    m_hSoundEntries = rt::New<List<Ref<SoundEntry>>>();
    m_hEntryIndexById = rt::New<Dictionary<int32_t, int32_t>>();
    m_hIdByName = rt::New<Dictionary<Ref<System::String>, int32_t>>();
}

namespace
{
void InitFailed(const std::string& what)
{
    ZeruzEngine::Debug::LogError(rt::NewString(("Game audio cannot start: " + what).c_str()));
}
}  // namespace

void GameAudioManager::Init()
{
    // A second call must not run on: it would put the scales back to 1 and the offsets to 0, and
    // would take levels already scaled by ApplyGroupVolumes as the base.
    if (m_bInitialised)
        return;
    // Everything the set-up needs is checked before any table is written,
    // so a world without the mixer or the sound table reports it and stays
    // untouched (a later call tries again) instead of failing half way.
    Ref<Z::Object> mixer = Z::Resources::Load(rt::NewString(kMixerPath), Z::Api::TypeObject<ZA::AudioMixer>());
    // The class is compared before the cast, and it has to be AudioMixer itself. An asset of
    // another class at this path counts as missing.
    Ref<ZA::AudioMixer> found = mixer.Get() != nullptr && mixer->rt_class == rt::ClassOf<ZA::AudioMixer>() ? static_cast<ZA::AudioMixer*>(mixer.Get()) : nullptr;
    if (found == nullptr)
    {
        InitFailed(std::string("the mixer \"") + kMixerPath + "\" is missing");
        return;
    }
    // Collected in a local array first, so m_hGroups is filled only when all ten names were found.
    Ref<rt::Array<Ref<ZA::AudioMixerGroup>>> groups = rt::NewArray<Ref<ZA::AudioMixerGroup>>(kGroups);
    for (int32_t i = 0; i < kGroups; ++i)
    {
        // The search may match several groups and the first one is taken. The position in
        // kGroupNames becomes the group's index everywhere else, including the group numbers
        // stored in the sound table.
        Ref<rt::Array<Ref<ZA::AudioMixerGroup>>> matches = found->FindMatchingGroups(rt::NewString(kGroupNames[i]));
        if (matches == nullptr || matches->get_Length() == 0)
        {
            InitFailed(std::string("the mixer has no group \"") + kGroupNames[i] + "\"");
            return;
        }
        (*groups)[i] = (*matches)[0];
    }
    // The order matters: loading fills m_hTableCurve, so its keys can be tested only afterwards.
    // Without at least one key, the read of the last key further down would use index -1.
    if (!LoadSoundTable() || m_hTableCurve->get_keys()->get_Length() == 0)
    {
        InitFailed(std::string("the sound table \"") + kTablePath + "\" is missing or has no rolloff keys");
        return;
    }
    // Set before the sound channels are looked up, so a start without them still counts as done
    // and later calls return at the top.
    m_bInitialised = true;
    m_hMixer = found;
    m_hGameplayGroups->Clear();
    for (int32_t i = 0; i < kGroups; ++i)
    {
        (*m_hGroups)[i] = (*groups)[i];
        (*m_hGroupScale)[i] = 1.0f;
        (*m_hGroupBaseDb)[i] = 0.0f;
        (*m_hGroupOffset)[i] = 0.0f;
        // Takes 1 to 5, 8 and 9, the seven groups under Master/Gameplay. Music (0), menu (6) and
        // cinematic (7) stay out, so a gameplay-only stop leaves their voices playing. Reordering
        // kGroupNames means changing this test too.
        if (i >= 1 && i != 6 && i != 7)
            m_hGameplayGroups->Add((*m_hGroups)[i]);
        // Reads the mixer's own level as the base for GroupLevel. This has to happen before
        // ApplyGroupVolumes first writes to the same parameter.
        m_hMixer->GetFloat(rt::NewString(kGroupParameters[i]), &(*m_hGroupBaseDb)[i]);
    }
    Ref<Z::KeyframeArray> keys = m_hTableCurve->get_keys();
    // The curve runs over distance, and the time of its last key is where it ends: keys at 0, 10
    // and 40 give a rolloff distance of 40.
    m_fRolloffDistance = (*keys)[keys->get_Length() - 1].m_Time;
    m_hRolloffCurve = rt::New<Z::AnimationCurve>(m_hTableCurve->get_keys());
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    factory->InitAudio(m_fRolloffDistance, m_hRolloffCurve);
    Ref<SoundChannelManager> channels = factory->GetSoundChannels();
    // Outside play there are no voices to define the sounds on.
    if (channels == nullptr)
        return;
    for (int32_t i = 0; i < m_hSoundEntries->get_Count(); ++i)
    {
        SoundEntry* e = m_hSoundEntries->get_Item(i).Get();
        // GetGroup indexes the array directly, so each entry's group number must be 0 to 9, and
        // m_hGroups must be filled by now.
        channels->DefineSound(e->m_iId, GetGroup(e->m_iGroup), e->m_hClip, false, e->m_fFactorA, e->m_fFactorB);
    }
}

void GameAudioManager::StopSounds(bool gameplayOnly)
{
    // Without the object factory no voice plays: none is made for the stop.
    Ref<ObjectFactory> factory = Services::m_hObjectFactory;
    Ref<SoundChannelManager> channels = factory != nullptr ? factory->GetSoundChannels() : nullptr;
    // Done ahead of the null test, so the sequence is emptied even when there are no channels to
    // stop.
    if (gameplayOnly)
        m_hSoundSequence->Clear();
    if (channels == nullptr)
        return;
    if (gameplayOnly)
        channels->StopVoicesInGroups(m_hGameplayGroups);
    else
        channels->StopAllVoices();
}

// The result tells whether the asset was found, not whether its bytes were understood: bytes with
// another magic leave no entries and still give true. Init therefore looks at the curve's keys as
// well.
bool GameAudioManager::LoadSoundTable()
{
    Ref<Z::TextAsset> asset = Z::Resources::Load<Z::TextAsset>(rt::NewString(kTablePath));
    if (asset == nullptr)
        return false;
    // The bytes are read in full before the asset is unloaded.
    ReadSoundTable(asset->get_bytes());
    Z::Resources::UnloadAsset(asset.Get());
    return true;
}

// The layout is magic, version, entry count, the entries, key count and the keys. Entries and maps
// are emptied first, so bytes with an unknown magic or version leave an empty table, while the
// curve keeps its earlier keys.
void GameAudioManager::ReadSoundTable(Ref<rt::Array<uint8_t>> bytes)
{
    m_hSoundEntries->Clear();
    m_hIdByName = rt::New<Dictionary<Ref<System::String>, int32_t>>();
    m_hEntryIndexById = rt::New<Dictionary<int32_t, int32_t>>();
    Ref<System::IO::BinaryReader> r = rt::New<System::IO::BinaryReader>(rt::New<System::IO::MemoryStream>(bytes));
    try
    {
        const int32_t magic = r->ReadInt32();
        // With a wrong magic the version becomes 0, which matches neither known version, and
        // nothing more is read.
        const int32_t version = magic == kMagic ? r->ReadInt32() : 0;
        if (version == kVersion || version == kOldVersion)
        {
            // For example, a count of 3 needs at least 3 * 28 + 4 = 88 unread bytes. The product
            // is taken in 64 bits because a count of 100000000 would already overflow 32.
            const int32_t count = r->ReadInt32();
            // Counts the bytes cannot hold (with the key count after the
            // entries) are refused before anything is made for them.
            if (count < 0 || static_cast<int64_t>(count) * kMinEntryBytes + 4 > BytesLeft(r.Get()))
                RaiseEndOfData();
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<SoundEntry> e = rt::New<SoundEntry>();
                e->m_iId = r->ReadInt32();
                ObjectFactory::ReadString(r, &e->m_hName);
                e->m_iGroup = r->ReadInt32();
                if (version == kVersion)
                    ObjectFactory::ReadString(r, &e->m_hLabel);
                ObjectFactory::ReadString(r, &e->m_hClip);
                e->m_fFactorA = r->ReadSingle();
                e->m_fFactorB = r->ReadSingle();
                // Added only once all its fields are read, so data that ends inside an entry drops
                // that entry and keeps the complete ones before it.
                m_hSoundEntries->Add(e);
            }
            // Each key is four floats, 16 bytes, so 8 keys need 128 bytes still unread.
            const int32_t keyCount = r->ReadInt32();
            if (keyCount < 0 || static_cast<int64_t>(keyCount) * 16 > BytesLeft(r.Get()))
                RaiseEndOfData();
            Ref<Z::KeyframeArray> keys = rt::NewArray<Z::Keyframe>(keyCount);
            for (int32_t i = 0; i < keyCount; ++i)
            {
                // Separate declarations fix the order of the four reads. As arguments of the
                // Keyframe call they could run in any order and mix up the fields.
                const float time = r->ReadSingle(), value = r->ReadSingle(), in = r->ReadSingle(), out = r->ReadSingle();
                (*keys)[i] = Z::Keyframe(time, value, in, out);
            }
            // The keys are set in one go after the last was read, so data that ends early leaves
            // the old curve whole.
            m_hTableCurve->set_keys(keys);
        }
    }
    catch (System::Exception* e)
    {
        // An early end of data is accepted and the entries kept so far are indexed below. Any
        // other exception goes on to the caller before the maps are built.
        if (!IsEndOfData(e))
            throw;
    }
    r->Dispose();
    // A repeated id or name raises the dictionaries' argument error.
    for (int32_t i = 0; i < m_hSoundEntries->get_Count(); ++i)
    {
        SoundEntry* e = m_hSoundEntries->get_Item(i).Get();
        // The map stores positions in m_hSoundEntries, so that list must not be reordered or
        // shortened without building the map again.
        m_hEntryIndexById->Add(e->m_iId, i);
        m_hIdByName->Add(e->m_hName, e->m_iId);
    }
}

// Writes version 5 whatever version was read, so saving a version 4 table converts it, with empty
// labels.
void GameAudioManager::WriteSoundTable(Ref<System::IO::BinaryWriter> w)
{
    w->WriteInt32(kMagic);
    w->WriteInt32(kVersion);
    w->WriteInt32(m_hSoundEntries->get_Count());
    for (int32_t i = 0; i < m_hSoundEntries->get_Count(); ++i)
    {
        SoundEntry* e = m_hSoundEntries->get_Item(i).Get();
        w->WriteInt32(e->m_iId);
        ObjectFactory::WriteString(w, e->m_hName);
        w->WriteInt32(e->m_iGroup);
        ObjectFactory::WriteString(w, e->m_hLabel);
        ObjectFactory::WriteString(w, e->m_hClip);
        w->WriteSingle(e->m_fFactorA);
        w->WriteSingle(e->m_fFactorB);
    }
    const int32_t keys = m_hTableCurve->get_length();
    w->WriteInt32(keys);
    for (int32_t i = 0; i < keys; ++i)
    {
        const Z::Keyframe k = m_hTableCurve->GetKey(i);
        w->WriteSingle(k.m_Time);
        w->WriteSingle(k.m_Value);
        w->WriteSingle(k.m_InTangent);
        w->WriteSingle(k.m_OutTangent);
    }
}

// The table is built in memory first, so the file is not touched unless all of it could be written
// out.
bool GameAudioManager::SaveSoundTable()
{
    Ref<System::IO::MemoryStream> stream = rt::New<System::IO::MemoryStream>();
    WriteSoundTable(rt::New<System::IO::BinaryWriter>(stream));
    return WriteBytesToFile(s_hSavePath != nullptr ? s_hSavePath : rt::NewString(kSavePath), stream->ToArray());
}

// Gives 0 for a null or unknown name, so a sound stored with id 0 cannot be told from a missing
// one.
int32_t GameAudioManager::GetSoundId(Ref<System::String> name)
{
    int32_t id = 0;
    if (name == nullptr || !m_hIdByName->TryGetValue(name, &id))
        return 0;
    return id;
}

// Each call adds another source to the object. The group must be 0 to 9, and Init must have run
// for the source to get a mixer group. A null clip is allowed and leaves the source without one.
Ref<Z::AudioSource> GameAudioManager::AddAudioSource(Ref<Z::GameObject> go, Ref<Z::AudioClip> clip, int32_t group, bool loop)
{
    Ref<Z::AudioSource> source = go->AddComponent<Z::AudioSource>();
    // The source does not start by itself; the caller has to play it.
    source->set_playOnAwake(false);
    if (clip != nullptr)
    {
        source->set_clip(clip);
        clip->LoadAudioData();
    }
    source->set_outputAudioMixerGroup(GetGroup(group));
    source->set_loop(loop);
    source->set_priority(0);
    source->set_spatialBlend(0.0f);
    source->set_reverbZoneMix(0.0f);
    return source;
}

// Copies the values, so the caller's array can change afterwards. Cursors belong to the callers
// and are not reset here.
void GameAudioManager::SetSoundSequence(Ref<rt::Array<int32_t>> values)
{
    m_hSoundSequence->Clear();
    for (int32_t i = 0; i < values->get_Length(); ++i)
        m_hSoundSequence->Add((*values)[i]);
}

// Steps first and then reads, so a caller that wants the first value first starts with a negative
// cursor: with three values, -1 goes to 0, 1, 2 and back to 0. The remainder also brings a cursor
// left from a longer sequence into range: 7 becomes 8 % 3 = 2. An empty sequence gives 0.
int32_t GameAudioManager::NextInSoundSequence(int32_t* cursor)
{
    const int32_t count = m_hSoundSequence->get_Count();
    if (*cursor < 0 || count == 0)
        *cursor = 0;
    else
        *cursor = (*cursor + 1) % count;
    return count == 0 ? 0 : m_hSoundSequence->get_Item(*cursor);
}

// Falls back to 1, normal speed, both without a mixer and when the mixer does not know the
// parameter.
float GameAudioManager::GetMixerParameterA()
{
    float value = 1.0f;
    if (m_hMixer == nullptr || !m_hMixer->GetFloat(rt::NewString(kParameterA), &value))
        return 1.0f;
    return value;
}

// A value set too early is dropped, not remembered, so it has to be set again after Init.
void GameAudioManager::SetParameter(const char* name, float value)
{
    // Before Init found the mixer (or without one) there is nothing to set.
    if (m_hMixer == nullptr)
        return;
    m_hMixer->SetFloat(rt::NewString(name), value);
}

// Multiplying builds on the present scale, so 0.5 twice gives 0.25; otherwise the value replaces
// it. Nothing is heard until ApplyGroupVolumes runs. Returns this for chaining.
Ref<GameAudioManager> GameAudioManager::SetGroupScale0(bool multiply, float value)
{
    Scale((*m_hGroupScale)[0], multiply, value);
    return this;
}

// When multiplying, each of the two groups starts from its own scale, so they stay different if
// they were different before.
Ref<GameAudioManager> GameAudioManager::SetGroupScale1And9(bool multiply, float value)
{
    Scale((*m_hGroupScale)[1], multiply, value);
    Scale((*m_hGroupScale)[9], multiply, value);
    return this;
}

float GameAudioManager::SetGroupScale8(bool multiply, float value)
{
    Scale((*m_hGroupScale)[8], multiply, value);
    return (*m_hGroupScale)[8];
}

// With scale 0.5, base -10 and offset 6 the level is 0.5 * 70 - 80 = -45, plus 3 for the offset,
// so -42. Scale 1 gives the base plus the offset, and scale 0 gives -80 whatever the other two
// are. The result is not clamped.
float GameAudioManager::GroupLevel(float scale, float baseDb, float offsetDb, bool withoutOffsets)
{
    float level = scale * (baseDb - kSilentDb) + kSilentDb;
    if (!withoutOffsets)
        level += scale * offsetDb;
    return level;
}

// Works from the stored base, not from the mixer's present value, so repeated calls do not add up.
// Leaving the offsets out does not clear them; the next call can use them again.
void GameAudioManager::ApplyGroupVolumes(bool withoutOffsets)
{
    for (int32_t i = 0; i < kGroups; ++i)
        SetParameter(kGroupParameters[i], GroupLevel((*m_hGroupScale)[i], (*m_hGroupBaseDb)[i], (*m_hGroupOffset)[i], withoutOffsets));
}

void GameAudioManager::ResetGroupOffsets()
{
    for (int32_t i = 0; i < kGroups; ++i)
        (*m_hGroupOffset)[i] = 0.0f;
}

// An index outside 0 to 9 is ignored. Adding builds on the stored offset: 3 and then -1 gives 2.
void GameAudioManager::SetGroupOffset(int32_t index, bool add, float value)
{
    if (index < 0 || index >= kGroups)
        return;
    (*m_hGroupOffset)[index] = add ? (*m_hGroupOffset)[index] + value : value;
}

// Compares by reference and refuses a clip already listed, so each one is loaded and unloaded once
// per pass. The clip must not be null, because the later passes call through every entry.
bool GameAudioManager::AddPreloadClip(Ref<Z::AudioClip> clip)
{
    for (int32_t i = 0; i < m_hPreloadClips->get_Count(); ++i)
        if (m_hPreloadClips->get_Item(i).Get() == clip.Get())
            return false;
    m_hPreloadClips->Add(clip);
    return true;
}

void GameAudioManager::LoadClips()
{
    for (int32_t i = 0; i < m_hPreloadClips->get_Count(); ++i)
        m_hPreloadClips->get_Item(i)->LoadAudioData();
}

// False means only that no clip is loading right now: it is also the answer for an empty list or
// before LoadClips was called.
bool GameAudioManager::IsAnyClipLoading()
{
    for (int32_t i = 0; i < m_hPreloadClips->get_Count(); ++i)
        if (m_hPreloadClips->get_Item(i)->get_loadState() == Z::AudioDataLoadState::Loading)
            return true;
    return false;
}

// The list is emptied too, so the next set of clips has to be added again before LoadClips.
void GameAudioManager::UnloadClips()
{
    for (int32_t i = 0; i < m_hPreloadClips->get_Count(); ++i)
        m_hPreloadClips->get_Item(i)->UnloadAudioData();
    m_hPreloadClips->Clear();
}
}  // namespace Game

void Game::SoundEntry::rt_Describe(rt::ClassBuilder<SoundEntry>& b)
{
    b.Field("m_iId", &SoundEntry::m_iId)
        .Field("m_hName", &SoundEntry::m_hName)
        .Field("m_iGroup", &SoundEntry::m_iGroup)
        .Field("m_hLabel", &SoundEntry::m_hLabel)
        .Field("m_hClip", &SoundEntry::m_hClip)
        .Field("m_fFactorA", &SoundEntry::m_fFactorA)
        .Field("m_fFactorB", &SoundEntry::m_fFactorB);
}

// Init and GetSoundId are the only methods registered by name. The names are plain strings, so
// renaming a member does not change them.
void Game::GameAudioManager::rt_Describe(rt::ClassBuilder<GameAudioManager>& b)
{
    b.Field("m_fRolloffDistance", &GameAudioManager::m_fRolloffDistance, rt::kFieldPrivate)
        .Field("m_hRolloffCurve", &GameAudioManager::m_hRolloffCurve, rt::kFieldPrivate)
        .Field("m_hPreloadClips", &GameAudioManager::m_hPreloadClips, rt::kFieldPrivate)
        .Field("m_bInitialised", &GameAudioManager::m_bInitialised, rt::kFieldPrivate)
        .Field("m_hTableCurve", &GameAudioManager::m_hTableCurve, rt::kFieldPrivate)
        .Field("m_hMixer", &GameAudioManager::m_hMixer, rt::kFieldPrivate)
        .Field("m_hGroupScale", &GameAudioManager::m_hGroupScale, rt::kFieldPrivate)
        .Field("m_hGroupBaseDb", &GameAudioManager::m_hGroupBaseDb, rt::kFieldPrivate)
        .Field("m_hGroupOffset", &GameAudioManager::m_hGroupOffset, rt::kFieldPrivate)
        .Field("m_hGroups", &GameAudioManager::m_hGroups, rt::kFieldPrivate)
        .Field("m_hGameplayGroups", &GameAudioManager::m_hGameplayGroups, rt::kFieldPrivate)
        .Field("m_hSoundSequence", &GameAudioManager::m_hSoundSequence, rt::kFieldPrivate)
        .Field("m_hSoundEntries", &GameAudioManager::m_hSoundEntries, rt::kFieldPrivate)
        .Field("m_hEntryIndexById", &GameAudioManager::m_hEntryIndexById, rt::kFieldPrivate)
        .Field("m_hIdByName", &GameAudioManager::m_hIdByName, rt::kFieldPrivate)
        .Method<&GameAudioManager::Init>("Init")
        .Method<&GameAudioManager::GetSoundId>("GetSoundId");
}

ZERUZ_REGISTER(Game::SoundEntry)
ZERUZ_REGISTER(Game::GameAudioManager)
