// The ears of the game: hands its place and motion to the kit's listener 0
// every frame and carries the filters of its game object on the manager's
// effect group.  The most recently enabled listener is the active one.
// Main thread only.
#pragma once
#include <vector>

#include "Modules/Audio/Public/AudioFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Math/Vector3.h"

class AudioListener : public AudioBehaviour, public AudioRegisteredObject
{
    ZERUZ_OBJECT_TYPE(AudioListener)
    ZERUZ_DECLARE_TRANSFER(AudioListener)
public:
    explicit AudioListener(MemLabelId label);
    ~AudioListener() override;

    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void AudioUpdate() override { Update(); }
    void AudioFixedUpdate() override { FixedUpdate(); }
    void ReleaseAudioObjects() override { ReleaseFilterDSPs(); }
    void ReloadAudioObjects() override { ApplyFilters(); }

    void UpdateAttributes();
    void ApplyFilters();
    void ReleaseFilterDSPs();

    Vector3f m_Position;
    Vector3f m_Velocity;
    uint32_t m_UpdateMode = 0;
    float m_Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<AudioExtensionProperty> m_ExtensionProperties;
};

void RegisterAudioListenerClass();
// Every audio class of the module, once.
void RegisterAudioClasses();
