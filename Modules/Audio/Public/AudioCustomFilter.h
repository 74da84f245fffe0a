// A script's audio filter: a kit unit whose blocks are handed, on the kit's
// mixer thread, to the "OnAudioFilterRead" method of a behaviour.  Made by
// the audio module for the behaviour; everything but the read callback runs
// on the main thread.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"
#include "platform/audiokit/AudioKit.h"

class MonoBehaviour;
class AudioSource;
namespace Zeruz
{
class Component;
}

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* owner);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void CreateDSP();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Lets go of the unit; a block the mixer is running finishes first.
    void Release();
    MonoBehaviour* GetOwner() const { return m_Owner; }

    // Around a restart of the kit's system: every filter saves its unit's
    // bypass and lets the unit go; after it, the units are made again with
    // the saved bypass.
    static void SaveBypassAndReleaseAll();
    static void RecreateAll();

    // The unit's bypass while the kit's system is closed; a unit made again
    // after the restart takes it back.
    bool m_SavedBypassState = false;
    bool m_RestoreSavedBypass = false;
    AudioSource* m_PlayingSource = nullptr;
    // The listener whose chain holds the unit, when one took it.
    void* m_Listener = nullptr;

private:
    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);
    static FMOD_RESULT ReleaseCallback(FMOD_DSP_STATE* state);

    FMOD::DSP* m_DSP = nullptr;
    ScriptingDomainPtr m_Domain = nullptr;
    MonoBehaviour* m_Owner = nullptr;
};

// The script filter of a behaviour component and its unit (made when
// create is set); null for other components or scripts without a filter.
FMOD::DSP* ScriptFilterDSPOf(Zeruz::Component* component, bool create, AudioCustomFilter** filter = nullptr);
