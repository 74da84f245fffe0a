// The game's audio service: its one mixer and ten groups with their volume
// tables, the sound table (sound definitions and a distance-rolloff curve),
// sound ids by name, configured sources for music and menus, clips loaded
// and unloaded together, and the ints the score display cycles through.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace ZeruzEngine
{
struct GameObject;
}

namespace Game
{
struct SoundEntry : System::Object
{
    int32_t m_iId;
    Ref<System::String> m_hName;
    int32_t m_iGroup;
    // Stored in version 5 tables only; not used at run time.
    Ref<System::String> m_hLabel;
    Ref<System::String> m_hClip;
    float m_fFactorA;
    float m_fFactorB;

    void Ctor();
    ZERUZ_CLASS(SoundEntry, System::Object, "Game.dll", "Game", "SoundEntry");
};

struct GameAudioManager : System::Object
{
    static constexpr int32_t kGroups = 10;
    static constexpr int32_t kMagic = 29111982;
    static constexpr int32_t kVersion = 5;
    static constexpr int32_t kOldVersion = 4;
    static constexpr float kSilentDb = -80.0f;
    // The fewest bytes one stored entry takes (version 4, empty strings).
    static constexpr int32_t kMinEntryBytes = 4 * 5 + 4 * 2;
    static constexpr const char kTablePath[] = "Data/SoundTable";
    static constexpr const char kSavePath[] = "Assets/Resources/Data/SoundTable.bytes";
    static constexpr const char kMixerPath[] = "Audio/GameMixer";
    static constexpr const char* kGroupNames[kGroups] = {"Master/Music", "Master/Gameplay/Player", "Master/Gameplay/Effects",
                                                         "Master/Gameplay/Ambience", "Master/Gameplay/Impacts", "Master/Gameplay/Voices",
                                                         "Master/Menu", "Master/Cinematic", "Master/Gameplay/Vehicles",
                                                         "Master/Gameplay/Weapons"};
    static constexpr const char* kGroupParameters[kGroups] = {"MusicVolume", "PlayerVolume", "EffectsVolume", "AmbienceVolume",
                                                              "ImpactsVolume", "VoicesVolume", "MenuVolume", "CinematicVolume",
                                                              "VehiclesVolume", "WeaponsVolume"};
    // A to C take the game's time scale as it is (1 at normal speed): the
    // mixer exposes them as the pitches of its gameplay and cinematic
    // groups (B and C are always set together).
    static constexpr const char kParameterA[] = "GameplayPitch";
    static constexpr const char kParameterB[] = "CinematicPitch";
    static constexpr const char kParameterC[] = "CinematicRate";
    static constexpr const char kParameterD[] = "FadeVolume";

    float m_fRolloffDistance;
    Ref<ZeruzEngine::AnimationCurve> m_hRolloffCurve;
    Ref<List<Ref<ZeruzEngine::AudioClip>>> m_hPreloadClips;
    bool m_bInitialised;
    Ref<ZeruzEngine::AnimationCurve> m_hTableCurve;
    Ref<ZeruzEngine::Audio::AudioMixer> m_hMixer;
    Ref<rt::Array<float>> m_hGroupScale;
    Ref<rt::Array<float>> m_hGroupBaseDb;
    Ref<rt::Array<float>> m_hGroupOffset;
    Ref<rt::Array<Ref<ZeruzEngine::Audio::AudioMixerGroup>>> m_hGroups;
    Ref<List<Ref<ZeruzEngine::Audio::AudioMixerGroup>>> m_hGameplayGroups;
    Ref<List<int32_t>> m_hSoundSequence;
    Ref<List<Ref<SoundEntry>>> m_hSoundEntries;
    Ref<Dictionary<int32_t, int32_t>> m_hEntryIndexById;
    Ref<Dictionary<Ref<System::String>, int32_t>> m_hIdByName;
    // Where SaveSoundTable writes; the fixed save path unless a host moves it.
    static inline Ref<System::String> s_hSavePath;

    void Ctor();
    // Mixer, groups and base levels, the sound table and the rolloff.  A
    // missing mixer, group or sound table logs one error and sets nothing.
    void Init();
    bool IsInitialised() { return m_bInitialised; }
    Ref<ZeruzEngine::Audio::AudioMixer> GetMixer() { return m_hMixer; }
    // Voices of the sound channels: those of the gameplay groups (and the
    // score sequence emptied), or every one.
    void StopSounds(bool gameplayOnly);
    bool LoadSoundTable();
    bool SaveSoundTable();
    // The table's bytes read into the entries, the curve and the maps.  A
    // count or string the bytes cannot hold ends the read as an early end
    // of data: the entries read until then stay, the curve keeps its keys.
    void ReadSoundTable(Ref<rt::Array<uint8_t>> bytes);
    void WriteSoundTable(Ref<System::IO::BinaryWriter> w);
    int32_t GetSoundId(Ref<System::String> name);
    Ref<ZeruzEngine::Audio::AudioMixerGroup> GetGroup(int32_t index) { return (*m_hGroups)[index]; }
    Ref<ZeruzEngine::AudioSource> AddAudioSource(Ref<ZeruzEngine::GameObject> go, Ref<ZeruzEngine::AudioClip> clip, int32_t group, bool loop);
    void SetSoundSequence(Ref<rt::Array<int32_t>> values);
    int32_t GetSoundSequenceCount() { return m_hSoundSequence->get_Count(); }
    int32_t GetSoundSequenceItem(int32_t index) { return m_hSoundSequence->get_Item(index); }
    int32_t NextInSoundSequence(int32_t* cursor);
    float GetMixerParameterA();
    void SetMixerParameterA(float value) { SetParameter(kParameterA, value); }
    void SetMixerParameterB(float value) { SetParameter(kParameterB, value); }
    void SetMixerParameterC(float value) { SetParameter(kParameterC, value); }
    void SetMixerParameterDLinear(float value) { SetParameter(kParameterD, LinearToDb(value)); }
    float GetGroupScale0() { return (*m_hGroupScale)[0]; }
    Ref<GameAudioManager> SetGroupScale0(bool multiply, float value);
    Ref<GameAudioManager> SetGroupScale1And9(bool multiply, float value);
    void SetGroupScale6(float value) { (*m_hGroupScale)[6] = value; }
    float SetGroupScale8(bool multiply, float value);
    void ApplyGroupVolumes(bool withoutOffsets);
    void ResetGroupOffsets();
    void SetGroupOffset(int32_t index, bool add, float value);
    bool AddPreloadClip(Ref<ZeruzEngine::AudioClip> clip);
    void LoadClips();
    bool IsAnyClipLoading();
    void UnloadClips();

    // A group's level: scale x (base + 80) - 80, plus scale x offset unless
    // offsets are left out.
    static float GroupLevel(float scale, float baseDb, float offsetDb, bool withoutOffsets);
    // 0 to 1 onto -80 to 0 dB.
    static float LinearToDb(float value) { return value * 80.0f - 80.0f; }

    ZERUZ_CLASS(GameAudioManager, System::Object, "Game.dll", "Game", "GameAudioManager");

private:
    void SetParameter(const char* name, float value);
    static void Scale(float& entry, bool multiply, float value) { entry = multiply ? entry * value : value; }
};
}  // namespace Game
