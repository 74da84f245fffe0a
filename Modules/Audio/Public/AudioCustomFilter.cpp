/*
 * Runs a script's audio filter method inside the mixer by giving its MonoBehaviour a kit DSP unit.
 * CreateDSP attaches a small block to the unit; ReadCallback finds the filter through it, and
 * ReleaseCallback frees it with the unit. Filters also sit in a shared list, so
 * SaveBypassAndReleaseAll can tear the units down and RecreateAll can rebuild them afterwards with
 * their bypass state.
 */
#include "Modules/Audio/Public/AudioCustomFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Modules/Audio/Public/AudioErrors.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Shared between the filter and its unit: the mixer callback takes the
// mutex for the whole block, and the filter clears its pointer under it.
struct CustomFilterUserData
{
    // Null once the filter has let go of its unit; the read callback then returns without calling
    // the script.
    AudioCustomFilter* filter = nullptr;
    Mutex mutex;
};

// Every live filter, for the restart walks.  Main thread.
std::vector<AudioCustomFilter*>& LiveCustomFilters()
{
    static std::vector<AudioCustomFilter*> filters;
    return filters;
}

bool CustomFilterAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    // False also guarantees that a manager and a kit system exist, which CreateDSP relies on when
    // it uses both unchecked.
    return manager == nullptr || manager->m_DisableAudio || manager->GetFMODSystem() == nullptr;
}
}  // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* owner) : m_Owner(owner)
{
    LiveCustomFilters().push_back(this);
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    // Releasing first detaches the block, so the mixer can't reach this object while it is being
    // destroyed.
    Release();
    std::vector<AudioCustomFilter*>& live = LiveCustomFilters();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void AudioCustomFilter::SaveBypassAndReleaseAll()
{
    for (AudioCustomFilter* filter : LiveCustomFilters())
        if (filter->m_DSP)
        {
            // The state has to be read before Release, which clears m_DSP. Filters without a unit
            // are skipped and so aren't marked for rebuilding.
            LogFMODResult(filter->m_DSP->getBypass(&filter->m_SavedBypassState), __FILE__, __LINE__,
                          "dsp->getBypass(&customFilter->m_SavedBypassState)");
            filter->m_RestoreSavedBypass = true;
            filter->Release();
        }
}

void AudioCustomFilter::RecreateAll()
{
    // If audio is still disabled, CreateDSP returns early and leaves the mark set, so a later call
    // can try again.
    for (AudioCustomFilter* filter : LiveCustomFilters())
        if (filter->m_RestoreSavedBypass)
            filter->CreateDSP();
}

void AudioCustomFilter::CreateDSP()
{
    if (CustomFilterAudioDisabled())
        return;
    if (!m_DSP)
    {
        // The callbacks need the arrays before the first block arrives.
        GetAudioManager().GetScriptCallbackBuffers();
        // The unit owns this block once createDSP succeeds, and the release callback deletes it.
        // On failure there is no unit to do so, hence the delete below.
        auto* block = new CustomFilterUserData();
        block->filter = this;
        FMOD_DSP_DESCRIPTION description;
        std::memset(&description, 0, sizeof(description));
        description.read = &AudioCustomFilter::ReadCallback;
        description.release = &AudioCustomFilter::ReleaseCallback;
        description.userdata = block;
        if (FMOD_CHECK(GetAudioManager().GetFMODSystem()->createDSP(&description, &m_DSP)) != FMOD_OK)
        {
            delete block;
            m_DSP = nullptr;
        }
        else if (m_RestoreSavedBypass)
            LogFMODResult(m_DSP->setBypass(m_SavedBypassState), __FILE__, __LINE__, "dsp->setBypass(customFilter->m_SavedBypassState)");
        else
            m_DSP->setBypass(true);
        // The saved state serves one rebuild only; a unit created without it starts bypassed.
        m_RestoreSavedBypass = false;
    }
    // Refreshed even when the unit already existed.
    m_Domain = ScriptingGetDomain();
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    // The result can still be null when audio is disabled or creation failed; the next call tries
    // again.
    if (!m_DSP)
        CreateDSP();
    return m_DSP;
}

void AudioCustomFilter::Release()
{
    if (m_DSP)
    {
        if (m_PlayingSource)
        {
            AudioSource* source = m_PlayingSource;
            // Cleared before Stop, so anything that comes back into this filter from there finds
            // no playing source.
            m_PlayingSource = nullptr;
            source->Stop(true);
        }
        void* userData = nullptr;
        if (m_DSP->getUserData(&userData) == FMOD_OK && userData)
        {
            auto* block = static_cast<CustomFilterUserData*>(userData);
            // Taking the mutex waits for a block being filtered to finish. The scope must end
            // before the unit is released below, because that deletes the block and this mutex
            // with it.
            Mutex::AutoLock lock(block->mutex);
            block->filter = nullptr;
        }
        FMOD_CHECK(m_DSP->release());
        m_DSP = nullptr;
    }
    m_Listener = nullptr;
    m_Domain = nullptr;
}

FMOD_RESULT AudioCustomFilter::ReadCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    void* userData = nullptr;
    const FMOD_RESULT r = state->instance->getUserData(&userData);
    if (r != FMOD_OK)
        return r;
    if (!userData)
        return FMOD_OK;
    auto* block = static_cast<CustomFilterUserData*>(userData);
    Mutex::AutoLock blockLock(block->mutex);
    AudioCustomFilter* filter = block->filter;
    if (!filter || !filter->m_Owner || !filter->m_Owner->GetEnabled())
        return FMOD_OK;
    MonoBehaviour* owner = filter->m_Owner;
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return FMOD_OK;
    ScriptingThreadAttachScope attach;
    ScriptCallbackBuffers& buffers = manager->GetScriptCallbackBuffers();
    // The array belongs to the manager and is shared between filters, so one script call uses it
    // at a time. The block's mutex is taken first; keep that order.
    Mutex::AutoLock arrayLock(buffers.filterMutex);
    // Length counts frames: 1024 frames of 2 channels make 2048 floats. A negative channel count
    // becomes 0 and ends at the check below.
    const size_t samples = static_cast<size_t>(length) * static_cast<size_t>(inChannels > 0 ? inChannels : 0);
    // A block larger than the array was made for is passed through untouched:
    // nothing may be written past the array.
    if (!buffers.filterArray || samples == 0 || samples > static_cast<size_t>(buffers.filterCount))
        return FMOD_OK;
    // The script sees an array exactly as long as this block, even when the buffer behind it is
    // larger.
    ScriptCallbackBuffers::SetVisibleLength(buffers.filterArray, buffers.filterCount, static_cast<int>(samples));
    float* elements = static_cast<float*>(ScriptingArrayElementPtr(buffers.filterArray, 0, sizeof(float)));
    std::memcpy(elements, in, samples * sizeof(float));
    ScriptingObjectPtr instance = owner->GetInstance();
    ScriptingMethodPtr method = owner->GetScriptReference().GetMethod(kOnAudioFilterRead);
    if (!instance || !method)
        return FMOD_OK;
    ScriptingInvocation call(instance, method);
    call.AddArray(buffers.filterArray);
    call.AddInt(inChannels);
    call.contextInstanceID = owner->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(call, &exception, false);
    // The script edits the array in place, and its result reaches the output only if it threw
    // nothing.
    if (!exception)
        std::memcpy(out, elements, samples * sizeof(float));
    return FMOD_OK;
}

FMOD_RESULT AudioCustomFilter::ReleaseCallback(FMOD_DSP_STATE* state)
{
    void* userData = nullptr;
    const FMOD_RESULT r = state->instance->getUserData(&userData);
    if (r != FMOD_OK)
        return r;
    // The kit releases a unit under the lock its mix holds, so no block of
    // this unit runs now and none can start: the block goes at once.
    delete static_cast<CustomFilterUserData*>(userData);
    return FMOD_OK;
}

FMOD::DSP* ScriptFilterDSPOf(Zeruz::Component* component, bool create, AudioCustomFilter** filter)
{
    // Cleared first, so the early return below leaves the caller with null, not a stale pointer.
    if (filter)
        *filter = nullptr;
    if (!component || !component->IsScriptComponent())
        return nullptr;
    // The cast is unchecked and relies on the IsScriptComponent test above.
    auto* behaviour = static_cast<MonoBehaviour*>(component);
    FMOD::DSP* dsp = create ? behaviour->GetOrCreateDSP() : behaviour->GetDSP();
    // Read after the unit call, so it shows the filter as that call left it.
    if (filter)
        *filter = behaviour->GetAudioCustomFilter();
    return dsp;
}
