/*
 * Loads the reaction entries and two gain tables from a binary resource, indexes the entries, and
 * starts and stops the mixer that plays them. Initialise loads once and starts a mixer if there is
 * none. Triggers then look an entry up by code and drive the input service's rumble and the mixer.
 * The mixer's state is class-wide, so m_hMixer mainly marks that one was started, and calls are
 * forwarded only while it is set. Reset undoes all this, so that the next Initialise reads the
 * resource again.
 */
#include "game/services/ReactionTable.h"

#include <cstring>

#include "game/input/GameInput.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ReactionMixer.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TextAsset.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The order of the reads is the file format and must match WriteEntry step for step; note that
// gain 2 comes before gain 1. There are no field tags, so one read out of place shifts everything
// after it.
void ReadEntry(Ref<System::IO::BinaryReader> r, ReactionEntry* e)
{
    e->m_iId = r->ReadInt32();
    ObjectFactory::ReadString(r, &e->m_hName);
    e->m_iTriggerCode = r->ReadInt32();
    ObjectFactory::ReadString(r, &e->m_hText1);
    ObjectFactory::ReadString(r, &e->m_hText2);
    e->m_iDuration = r->ReadInt32();
    e->m_fGain2 = r->ReadSingle();
    e->m_fGain1 = r->ReadSingle();
    ObjectFactory::ReadCurve(r, &e->m_hAmplitude1);
    ObjectFactory::ReadCurve(r, &e->m_hFrequency1);
    ObjectFactory::ReadCurve(r, &e->m_hAmplitude2);
    ObjectFactory::ReadCurve(r, &e->m_hFrequency2);
    e->m_fRumbleDuration = r->ReadSingle();
    e->m_fRumbleStrength1 = r->ReadSingle();
    e->m_fRumbleStrength2 = r->ReadSingle();
}

void WriteEntry(Ref<System::IO::BinaryWriter> w, ReactionEntry* e)
{
    w->WriteInt32(e->m_iId);
    ObjectFactory::WriteString(w, e->m_hName);
    w->WriteInt32(e->m_iTriggerCode);
    ObjectFactory::WriteString(w, e->m_hText1);
    ObjectFactory::WriteString(w, e->m_hText2);
    w->WriteInt32(e->m_iDuration);
    w->WriteSingle(e->m_fGain2);
    w->WriteSingle(e->m_fGain1);
    ObjectFactory::WriteCurve(w, e->m_hAmplitude1);
    ObjectFactory::WriteCurve(w, e->m_hFrequency1);
    ObjectFactory::WriteCurve(w, e->m_hAmplitude2);
    ObjectFactory::WriteCurve(w, e->m_hFrequency2);
    w->WriteSingle(e->m_fRumbleDuration);
    w->WriteSingle(e->m_fRumbleStrength1);
    w->WriteSingle(e->m_fRumbleStrength2);
}
}  // namespace

// These defaults matter for entries made in code, since ReadEntry sets each of them again. A
// trigger code of -1 keeps an entry out of the code index, and empty curves stand in for missing
// ones.
void ReactionEntry::Ctor()
{
    m_hName = rt::NewString("");
    m_iTriggerCode = -1;
    m_hText1 = rt::NewString("");
    m_hText2 = rt::NewString("");
    m_iDuration = -1;
    m_fGain2 = 1.0f;
    m_fGain1 = 1.0f;
    m_hAmplitude1 = rt::New<Z::AnimationCurve>();
    m_hFrequency1 = rt::New<Z::AnimationCurve>();
    m_hAmplitude2 = rt::New<Z::AnimationCurve>();
    m_hFrequency2 = rt::New<Z::AnimationCurve>();
}

void ReactionTable::Ctor()
{
    m_hEntries = rt::New<List<Ref<ReactionEntry>>>();
    m_hIndexById = rt::New<Dictionary<int32_t, int32_t>>();
    m_hIdByName = rt::New<Dictionary<Ref<System::String>, int32_t>>();
    m_hIndexByCode = rt::New<Dictionary<int32_t, int32_t>>();
    // ReadTable fills these arrays in place, so they have to exist before the first load.
    m_hGainA = rt::NewArray<float>(kGains);
    m_hGainB = rt::NewArray<float>(kGains);
}

void ReactionTable::EnsureLoaded()
{
    if (m_bLoaded)
        return;
    // Set first: a failed attempt is not repeated.
    m_bLoaded = true;
    Load();
}

// 1 means that the resource was found, not that entries came out of it: a wrong magic number or
// version also ends in 1, with an empty table.
int32_t ReactionTable::Load()
{
    Ref<Z::TextAsset> asset = Z::Resources::Load<Z::TextAsset>(rt::NewString(kResourcePath));
    if (asset == nullptr)
        return 0;
    ReadTable(asset->get_bytes());
    Z::Resources::UnloadAsset(asset.Get());
    return 1;
}

// Replaces the entries and indexes. With a wrong magic number or version the table stays empty and
// the gains keep their values. If the data ends early, the entries read in full before that point
// are kept and indexed.
void ReactionTable::ReadTable(Ref<rt::Array<uint8_t>> bytes)
{
    m_hEntries->Clear();
    m_hIndexById = rt::New<Dictionary<int32_t, int32_t>>();
    m_hIdByName = rt::New<Dictionary<Ref<System::String>, int32_t>>();
    m_hIndexByCode = rt::New<Dictionary<int32_t, int32_t>>();
    Ref<System::IO::BinaryReader> r = rt::New<System::IO::BinaryReader>(rt::New<System::IO::MemoryStream>(bytes));
    try
    {
        if (r->ReadInt32() == kMagic && r->ReadInt32() == kVersion)
        {
            // The size check is done in 64 bits because a large count times the entry size would
            // overflow 32. The two gain tables take 4 bytes for each value.
            const int32_t count = r->ReadInt32();
            // A count the bytes cannot hold (with the gain tables after the
            // entries) is refused before anything is made for it.
            if (count < 0 || static_cast<int64_t>(count) * kMinEntryBytes + 2 * kGains * 4 > BytesLeft(r.Get()))
                RaiseEndOfData();
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<ReactionEntry> e = rt::New<ReactionEntry>();
                ReadEntry(r, e.Get());
                m_hEntries->Add(e);
            }
            // Read into a local array first, so data that ends among the gains leaves both tables
            // as they were instead of half replaced.
            float gains[2 * kGains];
            for (float& g : gains)
                g = r->ReadSingle();
            for (int32_t i = 0; i < kGains; ++i)
            {
                (*m_hGainA)[i] = gains[i];
                (*m_hGainB)[i] = gains[kGains + i];
            }
        }
    }
    catch (System::Exception* e)
    {
        // Only running out of data is absorbed here; any other exception goes on to the caller.
        if (!IsEndOfData(e))
            throw;
    }
    r->Dispose();
    // A repeated id or name raises the map's duplicate-key error.
    for (int32_t i = 0; i < m_hEntries->get_Count(); ++i)
    {
        ReactionEntry* e = m_hEntries->get_Item(i).Get();
        // The maps differ in what they hold: by id and by code give a position in the list, by
        // name gives an id. Positions stay valid because the list is only ever refilled or cleared
        // as a whole, together with its maps.
        m_hIndexById->Add(e->m_iId, i);
        m_hIdByName->Add(e->m_hName, e->m_iId);
        // Codes may repeat, and the first entry wins: if entries 0 and 3 share a code, a lookup
        // finds entry 0. The check also keeps Add from raising its duplicate-key error.
        if (e->m_iTriggerCode != -1 && !m_hIndexByCode->ContainsKey(e->m_iTriggerCode))
            m_hIndexByCode->Add(e->m_iTriggerCode, i);
    }
}

// Writes the layout ReadTable expects: magic number, version, count, entries, then all of gain A
// before gain B. A change to either side has to be made in both.
void ReactionTable::WriteTable(Ref<System::IO::BinaryWriter> w)
{
    w->WriteInt32(kMagic);
    w->WriteInt32(kVersion);
    w->WriteInt32(m_hEntries->get_Count());
    for (int32_t i = 0; i < m_hEntries->get_Count(); ++i)
        WriteEntry(w, m_hEntries->get_Item(i).Get());
    for (int32_t i = 0; i < kGains; ++i)
        w->WriteSingle((*m_hGainA)[i]);
    for (int32_t i = 0; i < kGains; ++i)
        w->WriteSingle((*m_hGainB)[i]);
}

Ref<ReactionEntry> ReactionTable::GetById(int32_t id)
{
    int32_t index = 0;
    if (!m_hIndexById->TryGetValue(id, &index))
        return nullptr;
    return m_hEntries->get_Item(index);
}

Ref<ReactionEntry> ReactionTable::GetByName(Ref<System::String> name)
{
    int32_t id = 0;
    if (name == nullptr || !m_hIdByName->TryGetValue(name, &id))
        return nullptr;
    return GetById(id);
}

// A null or unknown name gives 0, the same answer as an entry whose id is 0.
int32_t ReactionTable::GetIdByName(Ref<System::String> name)
{
    int32_t id = 0;
    if (name == nullptr || !m_hIdByName->TryGetValue(name, &id))
        return 0;
    return id;
}

// Null for a code that no entry carries, and for -1, which is never indexed.
Ref<ReactionEntry> ReactionTable::GetByCode(int32_t code)
{
    int32_t index = 0;
    if (!m_hIndexByCode->TryGetValue(code, &index))
        return nullptr;
    return m_hEntries->get_Item(index);
}

void ReactionTable::Trigger(int32_t code)
{
    TriggerScaled(code, 1.0f, 1.0f);
}

// The two scales go to different outputs: factor to the rumble strengths, gain to the mixer. A
// strength of 0.5 with factor 0.5 rumbles at 0.25 for the unchanged duration. Rumble needs no
// mixer, and an entry without a positive rumble duration only reaches the mixer.
void ReactionTable::TriggerScaled(int32_t code, float factor, float gain)
{
    Ref<ReactionEntry> e = GetByCode(code);
    if (e == nullptr)
        return;
    if (e->m_fRumbleDuration > 0.0f)
        Services::GetInput()->Rumble(e->m_fRumbleStrength1 * factor, e->m_fRumbleStrength2 * factor, e->m_fRumbleDuration);
    if (m_hMixer != nullptr)
        ReactionMixer::Play(e, nullptr, false, 0.0f, gain);
}

// Kept here as well as in the mixer, so that a hum set while no mixer exists is handed over by
// StartMixer.
void ReactionTable::SetHum(float x, float y, float z, float w)
{
    m_vHum = ZeruzEngine::Vector4(x, y, z, w);
    if (m_hMixer != nullptr)
        ReactionMixer::SetHum(m_vHum);
}

// Unlike a trigger, this never rumbles; an unknown name does nothing.
void ReactionTable::PlayByName(Ref<System::String> name, float startTime, float gain)
{
    Ref<ReactionEntry> e = GetByName(name);
    if (e != nullptr && m_hMixer != nullptr)
        ReactionMixer::Play(e, nullptr, false, startTime, gain);
}

void ReactionTable::Play(Ref<ReactionEntry> entry, Ref<ReactionModifier> modifier, bool inactive, float startTime, float gain)
{
    if (m_hMixer != nullptr)
        ReactionMixer::Play(entry, modifier, inactive, startTime, gain);
}

void ReactionTable::StartMixer(Ref<ReactionOutputDevice> device)
{
    bool playing = Z::Application::get_isPlaying();
    if (m_hMixer != nullptr)
        ReactionMixer::Stop();
    // Given before the mixer is made, because its worker starts inside the constructor and should
    // find the hum on its first step. The constructor does not clear it.
    ReactionMixer::SetHum(m_vHum);
    m_hMixer = rt::New<ReactionMixer>(device, !playing);
    if (!playing)
        return;
    // Has to follow the constructor, which makes new empty layers. The three layer codes double as
    // trigger codes for finding the entries; a code without an entry leaves its layer silent. A
    // preview mixer ignores layers, hence the return above.
    for (int32_t code : ReactionMixer::kLayerCodes)
        if (Ref<ReactionEntry> e = GetByCode(code))
            ReactionMixer::SetLayerEntry(code, e);
}

// Loading comes first because StartMixer looks up the layer entries. Calling it again changes
// nothing while a mixer exists, and after StopMixer it starts a new one without reading the
// resource again.
void ReactionTable::Initialise()
{
    EnsureLoaded();
    if (m_hMixer == nullptr)
        StartMixer(rt::New<ReactionOutputDevice>());
}

// Reports whether a mixer was started and not yet stopped through this table; it does not ask the
// worker thread.
bool ReactionTable::IsMixerRunning()
{
    return m_hMixer != nullptr;
}

Z::Vector4 ReactionTable::GetSharedHapticMix()
{
    Z::Vector4 mix(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_hMixer != nullptr)
        ReactionMixer::GetOutputs(&mix, nullptr, nullptr);
    return mix;
}

void ReactionTable::ResetMixer()
{
    // The hum goes to zero before the reset. The other way round, a worker step in between could
    // publish the old hum again.
    SetHum(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_hMixer != nullptr)
        ReactionMixer::Reset();
}

// The worker is stopped before the entries are dropped. The gain tables keep their values until
// the next successful read.
void ReactionTable::Reset()
{
    StopMixer();
    m_hEntries->Clear();
    m_hIndexById = rt::New<Dictionary<int32_t, int32_t>>();
    m_hIdByName = rt::New<Dictionary<Ref<System::String>, int32_t>>();
    m_hIndexByCode = rt::New<Dictionary<int32_t, int32_t>>();
    m_vHum = Z::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    m_bLoaded = false;
}

void ReactionTable::StopMixer()
{
    if (m_hMixer != nullptr)
        ReactionMixer::Stop();
    m_hMixer = nullptr;
}

void ReactionTable::SetLayerLevel(int32_t code, float level)
{
    if (m_hMixer != nullptr)
        ReactionMixer::SetLayerLevel(code, level);
}

void ReactionTable::ClearLayer(int32_t code)
{
    if (m_hMixer != nullptr)
        ReactionMixer::ClearLayer(code);
}

// Selector 1 reads table A and 0 reads table B; any other selector gives 0.
float ReactionTable::GetGain(int32_t i, int32_t selector)
{
    if (selector == 1)
        return GetGainA(i);
    if (selector == 0)
        return GetGainB(i);
    return 0.0f;
}
}  // namespace Game

void Game::ReactionEntry::rt_Describe(rt::ClassBuilder<ReactionEntry>& b)
{
    b.Field("m_iId", &ReactionEntry::m_iId)
        .Field("m_hName", &ReactionEntry::m_hName)
        .Field("m_iTriggerCode", &ReactionEntry::m_iTriggerCode)
        .Field("m_hText1", &ReactionEntry::m_hText1)
        .Field("m_hText2", &ReactionEntry::m_hText2)
        .Field("m_iDuration", &ReactionEntry::m_iDuration)
        .Field("m_fGain2", &ReactionEntry::m_fGain2)
        .Field("m_fGain1", &ReactionEntry::m_fGain1)
        .Field("m_hAmplitude1", &ReactionEntry::m_hAmplitude1)
        .Field("m_hFrequency1", &ReactionEntry::m_hFrequency1)
        .Field("m_hAmplitude2", &ReactionEntry::m_hAmplitude2)
        .Field("m_hFrequency2", &ReactionEntry::m_hFrequency2)
        .Field("m_fRumbleDuration", &ReactionEntry::m_fRumbleDuration)
        .Field("m_fRumbleStrength1", &ReactionEntry::m_fRumbleStrength1)
        .Field("m_fRumbleStrength2", &ReactionEntry::m_fRumbleStrength2);
}

// The fields listed are all marked private, and the lookups that return an entry are not among the
// described methods; of the lookups only GetIdByName is.
void Game::ReactionTable::rt_Describe(rt::ClassBuilder<ReactionTable>& b)
{
    b.Field("m_bLoaded", &ReactionTable::m_bLoaded, rt::kFieldPrivate)
        .Field("m_vHum", &ReactionTable::m_vHum, rt::kFieldPrivate)
        .Field("m_hMixer", &ReactionTable::m_hMixer, rt::kFieldPrivate)
        .Field("m_hEntries", &ReactionTable::m_hEntries, rt::kFieldPrivate)
        .Field("m_hIndexById", &ReactionTable::m_hIndexById, rt::kFieldPrivate)
        .Field("m_hIdByName", &ReactionTable::m_hIdByName, rt::kFieldPrivate)
        .Field("m_hIndexByCode", &ReactionTable::m_hIndexByCode, rt::kFieldPrivate)
        .Field("m_hGainA", &ReactionTable::m_hGainA, rt::kFieldPrivate)
        .Field("m_hGainB", &ReactionTable::m_hGainB, rt::kFieldPrivate)
        .Method<&ReactionTable::EnsureLoaded>("EnsureLoaded")
        .Method<&ReactionTable::Initialise>("Initialise")
        .Method<&ReactionTable::Trigger>("Trigger")
        .Method<&ReactionTable::StartMixer>("StartMixer")
        .Method<&ReactionTable::StopMixer>("StopMixer")
        .Method<&ReactionTable::ResetMixer>("ResetMixer")
        .Method<&ReactionTable::Reset>("Reset")
        .Method<&ReactionTable::GetIdByName>("GetIdByName");
}

ZERUZ_REGISTER(Game::ReactionEntry)
ZERUZ_REGISTER(Game::ReactionTable)
