// The catalogue of vibration reactions that game events start by trigger
// code or by name: each carries a simple rumble request and the curves of
// two vibration bands over time, read once from the game's binary file,
// with the two gain tables and the hum setting the input service reads.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct ReactionEntry : System::Object
{
    int32_t m_iId;
    Ref<System::String> m_hName;
    int32_t m_iTriggerCode;
    Ref<System::String> m_hText1;
    Ref<System::String> m_hText2;
    // Frames at 60 a second.
    int32_t m_iDuration;
    float m_fGain2;
    float m_fGain1;
    Ref<ZeruzEngine::AnimationCurve> m_hAmplitude1;
    Ref<ZeruzEngine::AnimationCurve> m_hFrequency1;
    Ref<ZeruzEngine::AnimationCurve> m_hAmplitude2;
    Ref<ZeruzEngine::AnimationCurve> m_hFrequency2;
    float m_fRumbleDuration;
    float m_fRumbleStrength1;
    float m_fRumbleStrength2;

    void Ctor();
    ZERUZ_CLASS(ReactionEntry, System::Object, "Game.dll", "Game", "ReactionEntry");
};

struct ReactionMixer;
struct ReactionModifier;
struct ReactionOutputDevice;

struct ReactionTable : System::Object
{
    static constexpr int32_t kMagic = 16022012;
    static constexpr int32_t kVersion = 10;
    static constexpr int32_t kGains = 3;
    // The fewest bytes one stored entry takes: six int32 and string
    // counts, five floats and four empty curves.
    static constexpr int32_t kMinEntryBytes = 4 * 6 + 4 * 5 + 4 * 4;
    static constexpr const char kResourcePath[] = "Data/Reactions";

    bool m_bLoaded;
    ZeruzEngine::Vector4 m_vHum;
    Ref<ReactionMixer> m_hMixer;
    Ref<List<Ref<ReactionEntry>>> m_hEntries;
    Ref<Dictionary<int32_t, int32_t>> m_hIndexById;
    Ref<Dictionary<Ref<System::String>, int32_t>> m_hIdByName;
    Ref<Dictionary<int32_t, int32_t>> m_hIndexByCode;
    Ref<rt::Array<float>> m_hGainA;
    Ref<rt::Array<float>> m_hGainB;

    void Ctor();
    void EnsureLoaded();
    int32_t Load();
    // The file's bytes read into the entries, the gains and the maps.  A
    // count, string or curve the bytes cannot hold ends the read as an
    // early end of data: the entries read until then stay, the gains of a
    // file cut short are left as they were.
    void ReadTable(Ref<rt::Array<uint8_t>> bytes);
    void WriteTable(Ref<System::IO::BinaryWriter> w);
    Ref<ReactionEntry> GetById(int32_t id);
    Ref<ReactionEntry> GetByName(Ref<System::String> name);
    int32_t GetIdByName(Ref<System::String> name);
    // The entry the code starts, or null.
    Ref<ReactionEntry> GetByCode(int32_t code);
    void Trigger(int32_t code);
    void TriggerScaled(int32_t code, float factor, float gain);
    float GetGainA(int32_t i) { return (*m_hGainA)[i]; }
    float GetGainB(int32_t i) { return (*m_hGainB)[i]; }
    float GetGain(int32_t i, int32_t selector);
    ZeruzEngine::Vector4 GetHum() { return m_vHum; }
    // The mixer's worker reads the hum: it gets each new set whole.
    void SetHum(float x, float y, float z, float w);
    void PlayByName(Ref<System::String> name, float startTime, float gain);
    void Play(Ref<ReactionEntry> entry, Ref<ReactionModifier> modifier, bool inactive, float startTime, float gain);
    // The mixer in preview mode when the engine is not playing; then the
    // entries of codes 20, 18 and 19 bound to its layers while it is.
    void StartMixer(Ref<ReactionOutputDevice> device);
    void ResetMixer();
    // Empties the table (its mixer stopped); the next EnsureLoaded reads it
    // again.
    void Reset();
    void StopMixer();
    void SetLayerLevel(int32_t code, float level);
    void ClearLayer(int32_t code);
    Ref<ReactionMixer> GetMixer() { return m_hMixer; }
    int32_t GetCount() { return m_hEntries->get_Count(); }
    // The input service's names for the hum (the continuous rumble level),
    // the two gain tables (vibration scales by pad kind) and the gain by
    // setting (the preview level).
    ZeruzEngine::Vector4 GetRumbleLevel() { return m_vHum; }
    void SetRumbleLevels(float a, float b, float c, float d) { SetHum(a, b, c, d); }
    void ClearRumble() { ResetMixer(); }
    float GetVibrationScaleA(int32_t kind) { return kind >= 0 && kind < kGains ? GetGainA(kind) : 0.0f; }
    float GetVibrationScaleB(int32_t kind) { return kind >= 0 && kind < kGains ? GetGainB(kind) : 0.0f; }
    float GetPreviewLevel(int32_t kind, int32_t setting) { return kind >= 0 && kind < kGains ? GetGain(kind, setting) : 0.0f; }
    // The first of the mixer's three outputs while it runs, else zero.
    ZeruzEngine::Vector4 GetSharedHapticMix();
    bool IsMixerRunning();
    // The game's one-time set-up: the file read and the mixer started on
    // the platform's output device, unless a mixer already runs.
    void Initialise();
    ZERUZ_CLASS(ReactionTable, System::Object, "Game.dll", "Game", "ReactionTable");
};
}  // namespace Game
