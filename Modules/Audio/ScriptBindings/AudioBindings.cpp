// The engine side of the audio module's internal calls: each turns the
// managed object into its native one (an empty NullReferenceException when
// there is none) and forwards to the operation of the same member.
#include <algorithm>
#include <cmath>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioErrors.h"
#include "Modules/Audio/Public/AudioFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Math/AnimationCurveKeys.h"

namespace
{
// Gives managed scripts their way into the audio objects, with most calls on one path:
// AudioSelfCall opens a BindingCall frame, resolves the receiver with BindingSelf and runs a short
// lambda on it, or returns a fallback when it is missing. AUDIO_GET and AUDIO_SET stamp out small
// accessors over that path. SetCustomCurve and the mixer calls open the frame themselves, because
// they need the exception slot or handle strings and arrays. The AudioSettings calls have no
// receiver; they ask the AudioManager and answer with a default when there is none. The
// registrations at the end bind the functions to their managed names.
template<class T, class R, class F>
R AudioSelfCall(ScriptingObjectPtr self, R fallback, F&& f)
{
    // BindingCall supplies the exception slot and BindingSelf fills it. Since f runs only on a
    // receiver that was found, the lambdas passed in may use their argument without a null check.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> R {
        T* native = BindingSelf<T>(self, exception);
        return native ? f(*native) : fallback;
    });
}

// Expr is pasted in as text and sees the native object as o. The fallback is R(), so a getter
// without an object yields 0, 0.0f or a null pointer. A comma in Expr outside round brackets would
// start a new macro argument, since the preprocessor does not group by angle brackets. The macro
// also serves calls without arguments that do work, such as AudioClip_LoadAudioData.
#define AUDIO_GET(Name, T, R, Expr) \
    R Name(ScriptingObjectPtr self) { return AudioSelfCall<T, R>(self, R(), [&](T& o) -> R { return Expr; }); }
// Stmt sees the native object as o and the incoming argument as value, so both names are part of
// the macro's contract. The int result of 0 is there because AudioSelfCall takes a fallback of
// type R, which cannot be void.
#define AUDIO_SET(Name, T, A, Stmt) \
    void Name(ScriptingObjectPtr self, A value) { AudioSelfCall<T, int>(self, 0, [&](T& o) { Stmt; return 0; }); }

// AudioSource
AUDIO_GET(AudioSource_get_volume, AudioSource, float, o.m_Volume)
AUDIO_SET(AudioSource_set_volume, AudioSource, float, o.SetVolume(std::clamp(value, 0.0f, 1.0f)))
AUDIO_GET(AudioSource_get_pitch, AudioSource, float, o.m_Pitch)
void AudioSource_set_pitch(ScriptingObjectPtr self, float value)
{
    // Pitch has no range here, unlike volume: -1.5 or 40 goes to SetPitch unchanged. Only
    // infinities and NaN are stopped, and then SetPitch is not called, so the source keeps the
    // pitch it had.
    AudioSelfCall<AudioSource, int>(self, 0, [&](AudioSource& o) {
        // True for both signs of infinity, so negative infinity gets this warning too.
        if (std::isinf(value))
            AudioWarningWithContext(o.GetInstanceID(), "Attempt to set pitch to infinite value from script ignored!");
        else if (std::isnan(value))
            AudioWarningWithContext(o.GetInstanceID(), "Attempt to set pitch to NaN value from script ignored!");
        else
            o.SetPitch(value);
        return 0;
    });
}
// Times pass through without a clamp. The clip setter uses BindingOptionalObject, which takes no
// exception slot, so a null clip is a legal value and reaches SetClip as null. The group getter
// looks the object up from its stored id on each read, and the dynamic_cast turns a missing object
// or one of another type into null.
AUDIO_GET(AudioSource_get_time, AudioSource, float, o.GetTime())
AUDIO_SET(AudioSource_set_time, AudioSource, float, o.SetTime(value))
AUDIO_GET(AudioSource_get_timeSamples, AudioSource, int32_t, static_cast<int32_t>(o.GetTimeSamples()))
AUDIO_SET(AudioSource_set_timeSamples, AudioSource, int32_t, o.SetTimeSamples(static_cast<unsigned>(value)))
AUDIO_GET(AudioSource_get_clip, AudioSource, ScriptingObjectPtr, BindingObjectResult(o.GetClip()))
AUDIO_SET(AudioSource_set_clip, AudioSource, ScriptingObjectPtr, o.SetClip(BindingOptionalObject<AudioClip>(value)))
AUDIO_GET(AudioSource_get_outputAudioMixerGroup, AudioSource, ScriptingObjectPtr,
    BindingObjectResult(dynamic_cast<AudioMixerGroup*>(InstanceIDToObject(o.m_OutputAudioMixerGroup.m_InstanceID))))
void AudioSource_set_outputAudioMixerGroup(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    // The source stores the group's instance id and not a pointer, which is why the getter above
    // has to resolve it again.
    AudioSelfCall<AudioSource, int>(self, 0, [&](AudioSource& o) {
        AudioMixerGroup* group = BindingOptionalObject<AudioMixerGroup>(value);
        // Id 0 stands for no group, so assigning null clears the routing.
        const int32_t id = group ? group->GetInstanceID() : 0;
        // Assigning the group that is already set does nothing and so skips SetupGroups; the same
        // goes for null over null, where 0 equals 0.
        if (id != o.m_OutputAudioMixerGroup.m_InstanceID)
        {
            // The id is written first because SetupGroups takes no argument and can learn of the
            // new group only from the member.
            o.m_OutputAudioMixerGroup.m_InstanceID = id;
            o.SetupGroups();
        }
        return 0;
    });
}
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    // The comma operator makes the call, drops its result and yields the 0 that the int version of
    // AudioSelfCall wants. The calls below use the same form.
    AudioSelfCall<AudioSource, int>(self, 0, [&](AudioSource& o) { return o.PlayWithSampleDelay(delay), 0; });
}
void AudioSource_PlayScheduled(ScriptingObjectPtr self, double time)
{
    // A start time that is not above zero becomes 0.0: -2.5 gives 0.0 and 3.25 stays. NaN also
    // becomes 0.0, because the comparison is false for it.
    AudioSelfCall<AudioSource, int>(self, 0, [&](AudioSource& o) { return o.PlayScheduled(time > 0.0 ? time : 0.0), 0; });
}
void AudioSource_SetScheduledEndTime(ScriptingObjectPtr self, double time)
{
    // The end time has no floor, unlike the start time above; a negative value is passed on as it
    // is.
    AudioSelfCall<AudioSource, int>(self, 0, [&](AudioSource& o) { return o.SetScheduledEndTime(time), 0; });
}
void AudioSource_Stop(ScriptingObjectPtr self) { AudioSelfCall<AudioSource, int>(self, 0, [](AudioSource& o) { return o.Stop(true), 0; }); }
// This call and UnPause are registered with an INTERNAL_CALL_ prefix in their managed names, while
// Stop and Play are not. The prefix is part of the name that is looked up.
void AudioSource_Pause(ScriptingObjectPtr self) { AudioSelfCall<AudioSource, int>(self, 0, [](AudioSource& o) { return o.Pause(), 0; }); }
void AudioSource_UnPause(ScriptingObjectPtr self) { AudioSelfCall<AudioSource, int>(self, 0, [](AudioSource& o) { return o.UnPause(), 0; }); }
// Booleans cross the boundary as int32_t: BindingBoolResult on the way out and a test against 0 on
// the way in, so 2 counts as true. Pan is clamped to -1 through 1 and priority to 0 through 256,
// both ends included, so a priority of 300 becomes 256 and -5 becomes 0. Spatial blend, reverb
// mix, Doppler level, maximum distance and rolloff mode are handed over without a clamp.
AUDIO_GET(AudioSource_get_isPlaying, AudioSource, int32_t, BindingBoolResult(o.IsPlaying()))
AUDIO_GET(AudioSource_get_loop, AudioSource, int32_t, BindingBoolResult(o.m_Loop))
AUDIO_SET(AudioSource_set_loop, AudioSource, int32_t, o.SetLoop(value != 0))
AUDIO_SET(AudioSource_set_playOnAwake, AudioSource, int32_t, o.SetPlayOnAwake(value != 0))
AUDIO_GET(AudioSource_get_panStereo, AudioSource, float, o.m_Pan2D)
AUDIO_SET(AudioSource_set_panStereo, AudioSource, float, o.SetStereoPan(std::clamp(value, -1.0f, 1.0f)))
AUDIO_SET(AudioSource_set_spatialBlend, AudioSource, float, o.SetSpatialBlend(value))
AUDIO_GET(AudioSource_get_spatializeInternal, AudioSource, int32_t, BindingBoolResult(o.m_Spatialize))
AUDIO_SET(AudioSource_set_reverbZoneMix, AudioSource, float, o.SetReverbZoneMix(value))
AUDIO_SET(AudioSource_set_dopplerLevel, AudioSource, float, o.SetDopplerLevel(value))
AUDIO_SET(AudioSource_set_priority, AudioSource, int32_t, o.SetPriority(std::clamp(value, 0, 256)))
AUDIO_GET(AudioSource_get_maxDistance, AudioSource, float, o.m_MaxDistance)
AUDIO_SET(AudioSource_set_maxDistance, AudioSource, float, o.SetMaxDistance(value))
AUDIO_SET(AudioSource_set_rolloffMode, AudioSource, int32_t, o.SetRolloffMode(value))

void AudioSource_SetCustomCurve(ScriptingObjectPtr self, int32_t type, ScriptingObjectPtr curve)
{
    // Opens its own frame because a null curve raises a second kind of exception, which
    // AudioSelfCall has no way to pass out. The other refusals only log and leave the curve unset.
    // The key count is tested before the type, so an empty curve with type 9 logs the first
    // message alone. Types 0 to 3 are accepted, and the range is checked before the cast to
    // CurveType.
    BindingCall([&](ScriptingExceptionPtr* exception) {
        AudioSource* source = BindingSelf<AudioSource>(self, exception);
        if (!source)
            return;
        // The native curve is read from the first field of the managed object, so the managed
        // class must keep its pointer there.
        AnimationCurve* native = static_cast<AnimationCurve*>(GetFirstFieldPointer(curve));
        if (!native)
        {
            *exception = CreateArgumentNullException("curve");
            return;
        }
        // Both refusals name the source, so the log leads to it.
        if (native->GetKeyCount() < 1)
            AudioErrorWithContext(source->GetInstanceID(), "AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element.");
        else if (type < 0 || type > 3)
            AudioErrorWithContext(source->GetInstanceID(), "Unknown AudioSourceCurveType passed to AudioSource.SetCustomCurve.");
        else
            source->SetCustomCurve(static_cast<AudioSource::CurveType>(type), *native);
    });
}

// The count bounds the index of the readers below: with a count of 3, indices 0 to 2 are valid. T
// can be any class with an m_ExtensionProperties member.
template<class T>
int32_t ExtensionCount(ScriptingObjectPtr self)
{
    return AudioSelfCall<T, int32_t>(self, 0, [](T& o) { return static_cast<int32_t>(o.m_ExtensionProperties.size()); });
}
// Field is fixed at compile time: 0 selects the extension name and any other number the property
// name. The result goes through the out pointer, and an index outside the table gives 0 instead of
// an exception.
template<class T, int Field>
void ExtensionReadName(ScriptingObjectPtr self, int32_t index, int32_t* out)
{
    AudioSelfCall<T, int>(self, 0, [&](T& o) {
        // The sign is tested before the cast, so the size comparison only sees real positions. In
        // a table of 3 entries, index 2 is in and index 3 is out.
        const bool in = index >= 0 && static_cast<size_t>(index) < o.m_ExtensionProperties.size();
        // A null out pointer is tolerated and nothing is written. When the receiver is missing
        // this lambda does not run at all, so the caller's variable keeps its old value.
        if (out)
            *out = !in ? 0 : Field == 0 ? o.m_ExtensionProperties[static_cast<size_t>(index)].extensionName : o.m_ExtensionProperties[static_cast<size_t>(index)].propertyName;
        return 0;
    });
}
// An index outside the table reads as 0.0f, which looks the same as a stored zero. A caller that
// must tell them apart has to compare the index with the count first.
template<class T>
float ExtensionReadValue(ScriptingObjectPtr self, int32_t index)
{
    return AudioSelfCall<T, float>(self, 0.0f, [&](T& o) {
        return index >= 0 && static_cast<size_t>(index) < o.m_ExtensionProperties.size() ? o.m_ExtensionProperties[static_cast<size_t>(index)].value : 0.0f;
    });
}
// Removes the entries of one extension, whatever their property names. The order of the entries
// that remain may change, so an index read before this call may point at a different entry
// afterwards.
template<class T>
void ExtensionClear(ScriptingObjectPtr self, const int32_t* name)
{
    AudioSelfCall<T, int>(self, 0, [&](T& o) {
        std::vector<AudioExtensionProperty>& table = o.m_ExtensionProperties;
        // A null name counts as 0, so it removes the entries whose extension name is 0.
        const int32_t extension = name ? *name : 0;
        // Walks from the end so that the entry moved into slot i has already been tested. Names 7,
        // 5, 7, 9 with 7 removed: slot 2 takes the 9, giving 7, 5, 9, then slot 0 takes the 9,
        // giving 9, 5. The test comes before the decrement, so the unsigned index does not wrap
        // below zero inside the loop.
        for (size_t i = table.size(); i-- > 0;)
            if (table[i].extensionName == extension)
            {
                // Filling the gap with the last entry avoids shifting the ones behind it. If i is
                // itself the last entry, it is assigned to itself and then popped.
                table[i] = table.back();
                table.pop_back();
            }
        return 0;
    });
}

// T serves both as template argument and, through token pasting, as the start of the function
// names, so it must be a plain class name without a namespace. The 0 and 1 passed to
// ExtensionReadName select the field.
#define AUDIO_EXTENSION_CALLS(T)                                                                                   \
    int32_t T##_GetNumExtensionProperties(ScriptingObjectPtr self) { return ExtensionCount<T>(self); }              \
    void T##_ReadExtensionName(ScriptingObjectPtr self, int32_t i, int32_t* out) { ExtensionReadName<T, 0>(self, i, out); } \
    void T##_ReadExtensionPropertyName(ScriptingObjectPtr self, int32_t i, int32_t* out) { ExtensionReadName<T, 1>(self, i, out); } \
    float T##_ReadExtensionPropertyValue(ScriptingObjectPtr self, int32_t i) { return ExtensionReadValue<T>(self, i); } \
    void T##_ClearExtensionProperties(ScriptingObjectPtr self, const int32_t* name) { ExtensionClear<T>(self, name); }
// Giving another class these calls takes an m_ExtensionProperties member, one more expansion here
// and its five registrations below.
AUDIO_EXTENSION_CALLS(AudioSource)
AUDIO_EXTENSION_CALLS(AudioListener)

// AudioClip
AUDIO_GET(AudioClip_get_length, AudioClip, float, o.GetLength())
AUDIO_GET(AudioClip_get_samples, AudioClip, int32_t, static_cast<int32_t>(o.GetSampleCount()))
AUDIO_GET(AudioClip_get_frequency, AudioClip, int32_t, static_cast<int32_t>(o.GetFrequency()))
AUDIO_GET(AudioClip_LoadAudioData, AudioClip, int32_t, BindingBoolResult(o.LoadAudioData()))
AUDIO_GET(AudioClip_UnloadAudioData, AudioClip, int32_t, BindingBoolResult(o.UnloadAudioData()))
AUDIO_GET(AudioClip_get_ambisonic, AudioClip, int32_t, BindingBoolResult(o.m_Ambisonic))
AUDIO_GET(AudioClip_get_loadState, AudioClip, int32_t, o.GetScriptLoadState())

AUDIO_SET(AudioLowPassFilter_set_cutoffFrequency, AudioLowPassFilter, float, o.SetCutoffFrequency(value))

double AudioSettings_get_dspTime()
{
    // Needs both the manager and its FMOD system, so 0.0 can also mean that audio is not running.
    // There is no receiver, hence no AudioSelfCall.
    AudioManager* manager = GetAudioManagerPtr();
    return manager && manager->GetFMODSystem() ? manager->GetDSPTime() : 0.0;
}
ScriptingStringPtr AudioSettings_GetSpatializerPluginName()
{
    // Without a manager a default-built string goes through BindingStringResult, so both cases
    // leave by the same path.
    AudioManager* manager = GetAudioManagerPtr();
    return BindingStringResult(manager ? manager->GetSpatializerPluginName() : core::string());
}
ScriptingStringPtr AudioSettings_GetAmbisonicDecoderPluginName()
{
    AudioManager* manager = GetAudioManagerPtr();
    return BindingStringResult(manager ? manager->GetAmbisonicDecoderPluginName(4) : core::string());
}

// The walk does not stop at the first match, so with several listeners registered the last one in
// the list wins: for A then B it returns B.
ScriptingObjectPtr AudioExtensionManager_GetAudioListener()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Stays null when there is no manager or no registered listener, and that null goes through
    // BindingObjectResult like any other answer.
    AudioListener* last = nullptr;
    if (manager)
        manager->m_Listeners.ForEach([&](AudioRegisteredObject* o) {
            // The list is typed by the base class AudioRegisteredObject, so the cast picks out
            // listeners and passes over other kinds.
            if (AudioListener* listener = dynamic_cast<AudioListener*>(o))
                last = listener;
        });
    return BindingObjectResult(last);
}

// AudioMixer
ScriptingArrayPtr AudioMixer_FindMatchingGroups(ScriptingObjectPtr self, ScriptingStringPtr subPath)
{
    // A missing mixer returns null, while a path that matches nothing returns an array of length
    // 0.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        AudioMixer* mixer = BindingSelf<AudioMixer>(self, exception);
        if (!mixer)
            return nullptr;
        ScriptingStringArgument path(subPath);
        // The text behind c_str() belongs to a temporary that lives until the end of this
        // statement, so the pointer is good for this one call.
        const std::vector<int32_t> ids = mixer->FindMatchingGroups(path.ToCoreString().c_str());
        // The element class is found by assembly, namespace and class name, and these strings must
        // follow any rename on the managed side. Elements are references, hence the pointer size
        // in the allocation.
        ScriptingClassPtr groupClass = GetScriptingClass("ZeruzEngine.AudioModule.dll", "ZeruzEngine.Audio", "AudioMixerGroup");
        ScriptingArrayPtr array = ScriptingArrayNew(groupClass, sizeof(void*), ids.size());
        // Slot i holds the object for ids[i], so the array keeps the order in which the mixer
        // found the groups.
        for (size_t i = 0; i < ids.size(); ++i)
            ScriptingArraySetElement(array, i, BindingObjectResult(InstanceIDToObject(ids[i])));
        return array;
    });
}
int32_t AudioMixer_SetFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    // A return of 0 covers both a missing mixer, which also raises, and a mixer that refused the
    // value.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        AudioMixer* mixer = BindingSelf<AudioMixer>(self, exception);
        ScriptingStringArgument text(name);
        return mixer ? BindingBoolResult(mixer->SetFloat(text.ToCoreString().c_str(), value)) : 0;
    });
}
int32_t AudioMixer_GetFloat(ScriptingObjectPtr self, ScriptingStringPtr name, float* value)
{
    // The value pointer goes straight to the mixer, and without a mixer it is not written. The
    // script has to look at the result, since 0.0 can also be a stored value.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        AudioMixer* mixer = BindingSelf<AudioMixer>(self, exception);
        ScriptingStringArgument text(name);
        return mixer ? BindingBoolResult(mixer->GetFloat(text.ToCoreString().c_str(), value)) : 0;
    });
}
// Binds (or, with null, unbinds) a managed provider object to the engine
// provider of that id; an unknown id does nothing.
void AudioSampleProvider_InternalSetScriptingPtr(uint32_t id, ScriptingObjectPtr object)
{
    // Acquire and Release form a pair around the use of the provider. A return added between them
    // would leave the reference held.
    if (AudioSampleProvider* provider = AudioSampleProvider::Acquire(id))
    {
        provider->SetScriptingObject(object);
        provider->Release();
    }
}
}  // namespace

// The functions above sit in an unnamed namespace, so these entries are what makes them reachable.
// The string holds the managed namespace, class and member and must match the managed declaration
// exactly: the mixer lives in ZeruzEngine.Audio, the sample provider in
// ZeruzEngine.Experimental.Audio, and some members carry the INTERNAL_CALL_ prefix. A new function
// needs its own entry here.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_volume", AudioSource_get_volume)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_volume", AudioSource_set_volume)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_pitch", AudioSource_get_pitch)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_pitch", AudioSource_set_pitch)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_time", AudioSource_get_time)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_time", AudioSource_set_time)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_timeSamples", AudioSource_get_timeSamples)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_timeSamples", AudioSource_set_timeSamples)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_clip", AudioSource_get_clip)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_clip", AudioSource_set_clip)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_outputAudioMixerGroup", AudioSource_get_outputAudioMixerGroup)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_outputAudioMixerGroup", AudioSource_set_outputAudioMixerGroup)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::Play", AudioSource_Play)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::PlayScheduled", AudioSource_PlayScheduled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::SetScheduledEndTime", AudioSource_SetScheduledEndTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::Stop", AudioSource_Stop)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::INTERNAL_CALL_Pause", AudioSource_Pause)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::INTERNAL_CALL_UnPause", AudioSource_UnPause)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_isPlaying", AudioSource_get_isPlaying)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_loop", AudioSource_get_loop)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_loop", AudioSource_set_loop)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_playOnAwake", AudioSource_set_playOnAwake)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_panStereo", AudioSource_get_panStereo)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_panStereo", AudioSource_set_panStereo)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_spatialBlend", AudioSource_set_spatialBlend)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_spatializeInternal", AudioSource_get_spatializeInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::SetCustomCurve", AudioSource_SetCustomCurve)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_reverbZoneMix", AudioSource_set_reverbZoneMix)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_dopplerLevel", AudioSource_set_dopplerLevel)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_priority", AudioSource_set_priority)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::get_maxDistance", AudioSource_get_maxDistance)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_maxDistance", AudioSource_set_maxDistance)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::set_rolloffMode", AudioSource_set_rolloffMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::GetNumExtensionProperties", AudioSource_GetNumExtensionProperties)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::INTERNAL_CALL_ReadExtensionName", AudioSource_ReadExtensionName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName", AudioSource_ReadExtensionPropertyName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::ReadExtensionPropertyValue", AudioSource_ReadExtensionPropertyValue)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties", AudioSource_ClearExtensionProperties)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioListener::GetNumExtensionProperties", AudioListener_GetNumExtensionProperties)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioListener::INTERNAL_CALL_ReadExtensionName", AudioListener_ReadExtensionName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName", AudioListener_ReadExtensionPropertyName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioListener::ReadExtensionPropertyValue", AudioListener_ReadExtensionPropertyValue)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties", AudioListener_ClearExtensionProperties)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioClip::get_length", AudioClip_get_length)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioClip::get_samples", AudioClip_get_samples)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioClip::get_frequency", AudioClip_get_frequency)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioClip::LoadAudioData", AudioClip_LoadAudioData)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioClip::UnloadAudioData", AudioClip_UnloadAudioData)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioClip::get_ambisonic", AudioClip_get_ambisonic)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioClip::get_loadState", AudioClip_get_loadState)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioLowPassFilter::set_cutoffFrequency", AudioLowPassFilter_set_cutoffFrequency)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSettings::get_dspTime", AudioSettings_get_dspTime)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSettings::GetSpatializerPluginName", AudioSettings_GetSpatializerPluginName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioSettings::GetAmbisonicDecoderPluginName", AudioSettings_GetAmbisonicDecoderPluginName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Audio.AudioMixer::FindMatchingGroups", AudioMixer_FindMatchingGroups)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Audio.AudioMixer::SetFloat", AudioMixer_SetFloat)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Audio.AudioMixer::GetFloat", AudioMixer_GetFloat)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AudioExtensionManager::GetAudioListener", AudioExtensionManager_GetAudioListener)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Experimental.Audio.AudioSampleProvider::InternalSetScriptingPtr", AudioSampleProvider_InternalSetScriptingPtr)
