// Spherical reverb regions: full reverb inside the minimum distance, none
// beyond the maximum; the character comes from a preset row or from the
// zone's own properties.  One kit reverb per enabled zone.  Main thread.
#pragma once
#include "Modules/Audio/Public/AudioFilter.h"
#include "Modules/Audio/Public/AudioManager.h"

class AudioReverbZone : public Behaviour, public AudioRegisteredObject
{
    ZERUZ_OBJECT_TYPE(AudioReverbZone)
    ZERUZ_DECLARE_TRANSFER(AudioReverbZone)
public:
    enum : int32_t { kPresetCount = 27 };
    explicit AudioReverbZone(MemLabelId label);

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void AudioUpdate() override;
    void ReleaseAudioObjects() override;
    void ReloadAudioObjects() override { CreateReverb(); }

    // The record of a preset value: a table row, or the user properties.
    FMOD_REVERB_PROPERTIES GetProperties(int32_t preset) const;
    void ApplyPreset();
    FMOD::Reverb* GetReverb() const { return m_KitReverb; }

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int32_t m_ReverbPreset = 1;
    int32_t m_Room = 0, m_RoomHF = 0, m_RoomLF = 0;
    float m_DecayTime = 0, m_DecayHFRatio = 0;
    int32_t m_Reflections = 0;
    float m_ReflectionsDelay = 0;
    int32_t m_Reverb = 0;
    float m_ReverbDelay = 0, m_HFReference = 0, m_LFReference = 0, m_Diffusion = 0, m_Density = 0;

private:
    void CreateReverb();
    void UpdateReverb();
    FMOD::Reverb* m_KitReverb = nullptr;
};

const FMOD_REVERB_PROPERTIES& GetReverbPresetRow(int32_t preset);
void RegisterAudioReverbZoneClass();
