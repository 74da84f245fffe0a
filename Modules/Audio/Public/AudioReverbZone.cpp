/*
 * Keeps an FMOD reverb object in step with a zone's property fields. The fields are filled from a
 * fixed table row or, for a preset past the table, stand as the user's own values; UpdateReverb
 * then sends them to FMOD with position and distances. Entering the manager creates or reactivates
 * the FMOD object, leaving it only deactivates it, and ReleaseAudioObjects gives it up. Loading,
 * resetting and presets also run without audio, so m_KitReverb may be null in any method.
 */
#include "Modules/Audio/Public/AudioReverbZone.h"

#include <algorithm>

#include "Modules/Audio/Public/AudioErrors.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

RuntimeTypeRecord AudioReverbZone::s_TypeRecord;

namespace
{
constexpr uint32_t kReverbFieldFlags = 0x800000;

// instance, environment, env. diffusion, room, room HF, room LF, decay time,
// decay HF ratio, decay LF ratio, reflections, reflections delay, reverb,
// reverb delay, modulation time, modulation depth, HF reference, LF
// reference, diffusion, density, flags.
#define REVERB_ROW(env, envDiff, room, roomHF, decay, decayHF, refl, reflDelay, rev, revDelay, modTime, modDepth, diff, dens, flags) \
    {0, env, envDiff, room, roomHF, 0, decay, decayHF, 1.0f, refl, reflDelay, rev, revDelay, modTime, modDepth, 5000.0f, 250.0f, diff, dens, flags}
// Indexed by preset value, so row order is part of the meaning of stored data: preset 1 picks the
// second row, whose environment is 0. A new row needs kPresetCount raised, which also moves the
// value at which the user's properties begin.
const FMOD_REVERB_PROPERTIES kReverbPresets[AudioReverbZone::kPresetCount] = {
    REVERB_ROW(-1, 1, -10000, -10000, 1, 1, -2602, 0.007f, 200, 0.011f, 0.25f, 0, 0, 0, 831),
    REVERB_ROW(0, 1, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(1, 1, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(2, 1, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(3, 1, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 0.25f, 0, 100, 60, 63),
    REVERB_ROW(4, 1, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(5, 1, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(6, 1, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(7, 1, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(8, 1, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 0.25f, 0, 100, 100, 31),
    REVERB_ROW(9, 1, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(10, 1, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(11, 1, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(12, 1, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(13, 1, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(14, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(15, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 0.25f, 0, 79, 100, 63),
    REVERB_ROW(16, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0, 50, 100, 63),
    REVERB_ROW(17, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 0.25f, 0, 27, 100, 31),
    REVERB_ROW(18, 1, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 0.25f, 0, 100, 100, 63),
    REVERB_ROW(19, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 0.25f, 0, 21, 100, 63),
    REVERB_ROW(20, 1, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0, 100, 100, 31),
    REVERB_ROW(21, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 0.25f, 0, 80, 60, 63),
    REVERB_ROW(22, 1, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 100, 100, 63),
    REVERB_ROW(23, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 0.25f, 0, 100, 100, 31),
    REVERB_ROW(24, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 0.25f, 0.31f, 100, 100, 31),
    REVERB_ROW(25, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 0.25f, 0, 100, 100, 31),
};
#undef REVERB_ROW

// GetAudioManager() and its FMOD system may be used only after this has answered false.
bool ReverbAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->m_DisableAudio || manager->GetFMODSystem() == nullptr;
}
}  // namespace

// Negative values in stored data name no row: they read as the first.
const FMOD_REVERB_PROPERTIES& GetReverbPresetRow(int32_t preset) { return kReverbPresets[std::clamp(preset, 0, AudioReverbZone::kPresetCount - 1)]; }

// m_KitReverb is still null here, so ApplyPreset only copies the row of preset 1 into the fields
// and makes no FMOD call.
AudioReverbZone::AudioReverbZone(MemLabelId label) : Behaviour(label) { ApplyPreset(); }

// Carries settings only; m_KitReverb is not among them, so a loaded zone gets its FMOD object
// later through CreateReverb. m_LFReference and m_RoomLF come last, unlike in the class.
template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset", kReverbFieldFlags);
    transfer.Transfer(m_Room, "m_Room", kReverbFieldFlags);
    transfer.Transfer(m_RoomHF, "m_RoomHF", kReverbFieldFlags);
    transfer.Transfer(m_DecayTime, "m_DecayTime", kReverbFieldFlags);
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio", kReverbFieldFlags);
    transfer.Transfer(m_Reflections, "m_Reflections", kReverbFieldFlags);
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay", kReverbFieldFlags);
    transfer.Transfer(m_Reverb, "m_Reverb", kReverbFieldFlags);
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay", kReverbFieldFlags);
    transfer.Transfer(m_HFReference, "m_HFReference", kReverbFieldFlags);
    transfer.Transfer(m_Diffusion, "m_Diffusion", kReverbFieldFlags);
    transfer.Transfer(m_Density, "m_Density", kReverbFieldFlags);
    transfer.Transfer(m_LFReference, "m_LFReference", kReverbFieldFlags);
    transfer.Transfer(m_RoomLF, "m_RoomLF", kReverbFieldFlags);
}
ZERUZ_IMPLEMENT_TRANSFER(AudioReverbZone)

FMOD_REVERB_PROPERTIES AudioReverbZone::GetProperties(int32_t preset) const
{
    // No lower bound is tested because GetReverbPresetRow clamps: -3 gives row 0, 26 the last row,
    // and 27 or more falls through to the zone's own fields.
    if (preset < kPresetCount)
        return GetReverbPresetRow(preset);
    // Row 0 supplies what the zone has no field for, such as environment -1, decay LF ratio 1 and
    // flags 831.
    FMOD_REVERB_PROPERTIES p = kReverbPresets[0];
    p.Room = m_Room;
    p.RoomHF = m_RoomHF;
    p.RoomLF = m_RoomLF;
    p.DecayTime = m_DecayTime;
    p.DecayHFRatio = m_DecayHFRatio;
    p.Reflections = m_Reflections;
    p.ReflectionsDelay = m_ReflectionsDelay;
    p.Reverb = m_Reverb;
    p.ReverbDelay = m_ReverbDelay;
    p.HFReference = m_HFReference;
    p.LFReference = m_LFReference;
    p.Diffusion = m_Diffusion;
    p.Density = m_Density;
    return p;
}

// Makes the fields mirror the preset: with preset 1, m_Room becomes -1000 and m_DecayTime 1.49.
// With 27 or more, GetProperties reads these same fields, so the copy changes nothing and the user
// starts from the values last applied.
void AudioReverbZone::ApplyPreset()
{
    const FMOD_REVERB_PROPERTIES p = GetProperties(m_ReverbPreset);
    m_Room = p.Room;
    m_RoomHF = p.RoomHF;
    m_RoomLF = p.RoomLF;
    m_DecayTime = p.DecayTime;
    m_DecayHFRatio = p.DecayHFRatio;
    m_Reflections = p.Reflections;
    m_ReflectionsDelay = p.ReflectionsDelay;
    m_Reverb = p.Reverb;
    m_ReverbDelay = p.ReverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.Diffusion;
    m_Density = p.Density;
    UpdateReverb();
}

void AudioReverbZone::UpdateReverb()
{
    if (!m_KitReverb)
        return;
    // Sends position and distances, which setProperties does not carry; without it a changed
    // m_MinDistance would wait for the next AudioUpdate.
    AudioUpdate();
    const FMOD_REVERB_PROPERTIES p = GetProperties(m_ReverbPreset);
    FMOD_CHECK(m_KitReverb->setProperties(&p));
}

void AudioReverbZone::Reset()
{
    Behaviour::Reset();
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    // Must follow the assignment of m_ReverbPreset, whose row it copies.
    ApplyPreset();
}

void AudioReverbZone::AwakeFromLoad(int awakeMode)
{
    Behaviour::AwakeFromLoad(awakeMode);
    // Loaded property values are replaced by the table row unless the preset is 27 or more, so a
    // change to the table reaches stored zones.
    ApplyPreset();
}

void AudioReverbZone::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Uses the minimum already raised to 0: distances of -5 and -10 both end as 0, and 20 with 15
    // ends as 20 and 20.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    // There is no upper limit, because 27 and above all select the user's properties.
    m_ReverbPreset = std::max(m_ReverbPreset, 0);
    // These limits hold every table row, for example decay time 17.23 under 20 and reverb 1700
    // under 2000, so clamping does not alter values copied from a preset.
    m_Room = std::clamp(m_Room, -10000, 0);
    m_RoomHF = std::clamp(m_RoomHF, -10000, 0);
    m_RoomLF = std::clamp(m_RoomLF, -10000, 0);
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = std::clamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = std::clamp(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = std::clamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = std::clamp(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 1000.0f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
}

void AudioReverbZone::CreateReverb()
{
    if (ReverbAudioDisabled())
        return;
    AudioManager& manager = GetAudioManager();
    // A reverb kept from an earlier activation is reused; creating another would lose the pointer
    // to it.
    if (!m_KitReverb)
    {
        const FMOD_RESULT r = manager.GetFMODSystem()->createReverb(&m_KitReverb);
        if (r != FMOD_OK)
        {
            // Null keeps the other methods' tests valid and lets a later call try again.
            m_KitReverb = nullptr;
            DebugStringToFile(FMOD_ErrorString(r), 0, "", 108, kError);
            return;
        }
    }
    FMOD_CHECK(m_KitReverb->setActive(true));
    manager.RerouteReverbDSPs();
    UpdateReverb();
    // FMOD applies 3D changes in System::update, so the zone takes effect without waiting for the
    // next regular update.
    FMOD_CHECK(manager.GetFMODSystem()->update());
}

void AudioReverbZone::AddToManager()
{
    CreateReverb();
    // The zone joins the list even when CreateReverb made nothing, and ReloadAudioObjects can
    // create the reverb later. Unlinking first keeps a repeated call from linking the node twice.
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        m_AudioNode.RemoveFromList();
        manager->m_ReverbZones.PushBack(m_AudioNode);
    }
}

void AudioReverbZone::RemoveFromManager()
{
    if (m_KitReverb)
        FMOD_CHECK(m_KitReverb->setActive(false));
    m_AudioNode.RemoveFromList();
}

void AudioReverbZone::ReleaseAudioObjects()
{
    if (m_KitReverb)
        m_KitReverb->release();
    // Makes a second release harmless and lets CreateReverb build a new object. The zone stays in
    // the manager's list.
    m_KitReverb = nullptr;
}

void AudioReverbZone::CleanupBeforeDestroy()
{
    ReleaseAudioObjects();
    m_AudioNode.RemoveFromList();
    Behaviour::CleanupBeforeDestroy();
}

void AudioReverbZone::AudioUpdate()
{
    if (ReverbAudioDisabled() || !m_KitReverb)
        return;
    // A zone without a game object or Transform sits at the origin.
    Vector3f position(0, 0, 0);
    if (Transform* t = GetGameObjectPtr() ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr)
        position = t->GetPosition();
    const FMOD_VECTOR at = {position.x, position.y, position.z};
    FMOD_CHECK(m_KitReverb->set3DAttributes(&at, m_MinDistance, m_MaxDistance));
}

void RegisterAudioReverbZoneClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&AudioReverbZone::s_TypeRecord, {"AudioReverbZone", "", 167, TypeOf<Behaviour>(), false, true},
        &ProduceObjectOfClass<AudioReverbZone>, sizeof(AudioReverbZone), "Audio");
}
