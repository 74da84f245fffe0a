// The audio module of the scripting API: clips, sources, the listener, the
// low-pass filter, mixers and their groups, the audio settings with the DSP
// clock, the sample provider and the audio playable value types.  Almost
// every member wraps one engine internal call; the engine reaches the
// Invoke* methods by name.
//
// Thread rule: main thread, except the PCM callbacks and the sample
// provider's events, which run on the thread the engine calls them from.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Playables/PlayableHandle.h"

// All the binding macros in this header take this one assembly name. It is part of how a class is
// found by name, so a type moved to another assembly needs its own macro argument changed too.
#define ZERUZ_AUDIO_MODULE "ZeruzEngine.AudioModule.dll"

namespace ZeruzEngine
{
// The nested delegate types below name AudioClip and AudioSettings as their declaring class before
// either is defined.
struct AudioClip;
struct AudioSource;
struct AudioSettings;
namespace Audio
{
// AudioSource takes and returns this group in its signatures, while the definition only comes
// later, in the second namespace block.
struct AudioMixerGroup;
}

// The numbers are spelled out because the enums are visible to scripts and stored as int32.
// Renumbering a value would change the meaning of numbers already compiled or saved, while adding
// a new one at the end would not.
enum class AudioSourceCurveType : int32_t { CustomRolloff = 0, SpatialBlend = 1, ReverbZoneMix = 2, Spread = 3 };
enum class AudioRolloffMode : int32_t { Logarithmic = 0, Linear = 1, Custom = 2 };
// Code that polls get_loadState for Loaded (2) also has to stop on Failed (3), or it may wait for
// ever.
enum class AudioDataLoadState : int32_t { Unloaded = 0, Loading = 1, Loaded = 2, Failed = 3 };
}  // namespace ZeruzEngine

// These macros are used at global scope with fully qualified names, so the namespace is closed
// before them and reopened after.
ZERUZ_ENUM(ZeruzEngine::AudioSourceCurveType, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioSourceCurveType")
ZERUZ_ENUM(ZeruzEngine::AudioRolloffMode, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioRolloffMode")
ZERUZ_ENUM(ZeruzEngine::AudioDataLoadState, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioDataLoadState")

namespace ZeruzEngine
{
// Scripts know this type as the nested AudioClip.PCMReaderCallback; the flat C++ name is only for
// use on this side.
struct AudioClipPCMReaderCallback : System::MulticastDelegate
{
    // Nothing is returned, so a reader hands its samples back by writing into the elements of
    // data, which the caller shares with it.
    void Invoke(rt::Ref<rt::Array<float>> data)
    {
        // A slot for a reference argument holds the object pointer itself, whereas a slot for a
        // value argument holds the address of the value, as in AudioClipPCMSetPositionCallback.
        // Swapping the two forms would make the target read a wrong address.
        void* slots[1] = {data.GetObject()};
        Delegates::Invoke(this, slots);
    }
    ZERUZ_NESTED_CLASS(AudioClipPCMReaderCallback, System::MulticastDelegate, AudioClip, ZERUZ_AUDIO_MODULE, "PCMReaderCallback") {}
};

struct AudioClipPCMSetPositionCallback : System::MulticastDelegate
{
    void Invoke(int32_t position)
    {
        // The slot points at this call's own parameter, so it is valid only until Invoke returns
        // and must not be kept by anything the call reaches.
        void* slots[1] = {&position};
        Delegates::Invoke(this, slots);
    }
    ZERUZ_NESTED_CLASS(AudioClipPCMSetPositionCallback, System::MulticastDelegate, AudioClip, ZERUZ_AUDIO_MODULE, "PCMSetPositionCallback") {}
};

struct AudioClip : Object
{
    // Both delegates are held by reference, so a script's callback object stays reachable for as
    // long as the clip does.
    rt::Ref<AudioClipPCMReaderCallback> m_PCMReaderCallback;
    rt::Ref<AudioClipPCMSetPositionCallback> m_PCMSetPositionCallback;

    void Ctor();
    float get_length();
    int32_t get_samples();
    int32_t get_frequency();
    bool LoadAudioData();
    bool UnloadAudioData();
    bool get_ambisonic();
    AudioDataLoadState get_loadState();
    // The engine picks the thread for this call and the next one, so a script callback reached
    // from here may not use the main-thread members of this header, such as AudioSource::Play.
    void InvokePCMReaderCallback_Internal(rt::Ref<rt::Array<float>> data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
    ZERUZ_CLASS(AudioClip, Object, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioClip")
    {
        // Scripts and the engine bind by these strings and not by the C++ names. A C++ member can
        // be renamed freely, but changing the string for a field or an Invoke method breaks
        // whoever looks it up.
        b.Field("m_PCMReaderCallback", &AudioClip::m_PCMReaderCallback, rt::kFieldPrivate)
            .Field("m_PCMSetPositionCallback", &AudioClip::m_PCMSetPositionCallback, rt::kFieldPrivate)
            .Ctor<&AudioClip::Ctor>()
            .Method<&AudioClip::get_length>("get_length")
            .Method<&AudioClip::get_samples>("get_samples")
            .Method<&AudioClip::get_frequency>("get_frequency")
            .Method<&AudioClip::LoadAudioData>("LoadAudioData")
            .Method<&AudioClip::UnloadAudioData>("UnloadAudioData")
            .Method<&AudioClip::get_ambisonic>("get_ambisonic")
            .Method<&AudioClip::get_loadState>("get_loadState")
            .Method<&AudioClip::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal")
            .Method<&AudioClip::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal");
    }
};

// Common base of AudioSource and AudioListener that adds no members. AudioLowPassFilter derives
// from Behaviour directly, so a search or cast by AudioBehaviour does not reach the filter.
struct AudioBehaviour : Behaviour
{
    ZERUZ_CLASS(AudioBehaviour, Behaviour, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioBehaviour") {}
};

// Besides playback and its settings, a source carries the script-side extension link: two slots
// for live extension objects, and calls to read and clear the extension properties stored with the
// source. AudioExtensionManager, further down, works on that part.
struct AudioSource : AudioBehaviour
{
    // Typed as plain Object, because AudioSourceExtension is defined further down. Code that reads
    // either slot has to cast before it can call the extension's hooks.
    rt::Ref<Object> spatializerExtension;
    rt::Ref<Object> ambisonicExtension;

    float get_volume();
    void set_volume(float value);
    float get_pitch();
    void set_pitch(float value);
    float get_time();
    void set_time(float value);
    int32_t get_timeSamples();
    void set_timeSamples(int32_t value);
    rt::Ref<AudioClip> get_clip();
    void set_clip(rt::Ref<AudioClip> value);
    rt::Ref<Audio::AudioMixerGroup> get_outputAudioMixerGroup();
    void set_outputAudioMixerGroup(rt::Ref<Audio::AudioMixerGroup> value);
    void Play(uint64_t delay);
    // Forwards with a delay of 0, so both script overloads share one path and a change to the
    // delayed form covers this one too.
    void Play() { Play(0); }
    // The time is a double, like the clock from AudioSettings::get_dspTime, and should stay one
    // throughout. At 48000 Hz one sample lasts about 0.00002 s, but near 1000 s a float moves in
    // steps of about 0.00006 s, so narrowing it would shift a start by several samples.
    void PlayScheduled(double time);
    void SetScheduledEndTime(double time);
    void Stop();
    void Pause();
    void UnPause();
    bool get_isPlaying();
    bool get_loop();
    void set_loop(bool value);
    void set_playOnAwake(bool value);
    float get_panStereo();
    void set_panStereo(float value);
    void set_spatialBlend(float value);
    bool get_spatialize();
    void SetCustomCurve(AudioSourceCurveType type, rt::Ref<AnimationCurve> curve);
    void set_reverbZoneMix(float value);
    void set_dopplerLevel(float value);
    void set_priority(int32_t value);
    float get_maxDistance();
    void set_maxDistance(float value);
    void set_rolloffMode(AudioRolloffMode value);
    // Count for the index taken by the three Read methods. One index gives an extension name, a
    // property name and a value that belong together. Clearing goes by extension name instead, so
    // indices read earlier should not be reused after a clear.
    int32_t GetNumExtensionProperties();
    PropertyName ReadExtensionName(int32_t index);
    PropertyName ReadExtensionPropertyName(int32_t index);
    float ReadExtensionPropertyValue(int32_t index);
    void ClearExtensionProperties(PropertyName extensionName);
    // The extension of that class, made (a scriptable object) when none is live.
    rt::Ref<Object> AttachSpatializerExtension(System::Type* extensionType);
    // Works as the spatializer call does but on the ambisonicExtension slot, so one source can
    // carry an extension of each kind at the same time.
    rt::Ref<Object> AttachAmbisonicExtension(System::Type* extensionType);

    ZERUZ_CLASS(AudioSource, AudioBehaviour, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioSource")
    {
        // Play is registered twice under one name. The static_cast picks the overload, since the
        // bare member name would be ambiguous as a template argument. The two Attach methods are
        // not registered, so they can be reached from C++ but not looked up by name.
        b.Field("spatializerExtension", &AudioSource::spatializerExtension, rt::kFieldPrivate)
            .Field("ambisonicExtension", &AudioSource::ambisonicExtension, rt::kFieldPrivate)
            .Method<&AudioSource::get_volume>("get_volume")
            .Method<&AudioSource::set_volume>("set_volume")
            .Method<&AudioSource::get_pitch>("get_pitch")
            .Method<&AudioSource::set_pitch>("set_pitch")
            .Method<&AudioSource::get_time>("get_time")
            .Method<&AudioSource::set_time>("set_time")
            .Method<&AudioSource::get_timeSamples>("get_timeSamples")
            .Method<&AudioSource::set_timeSamples>("set_timeSamples")
            .Method<&AudioSource::get_clip>("get_clip")
            .Method<&AudioSource::set_clip>("set_clip")
            .Method<&AudioSource::get_outputAudioMixerGroup>("get_outputAudioMixerGroup")
            .Method<&AudioSource::set_outputAudioMixerGroup>("set_outputAudioMixerGroup")
            .Method<static_cast<void (AudioSource::*)(uint64_t)>(&AudioSource::Play)>("Play")
            .Method<static_cast<void (AudioSource::*)()>(&AudioSource::Play)>("Play")
            .Method<&AudioSource::PlayScheduled>("PlayScheduled")
            .Method<&AudioSource::SetScheduledEndTime>("SetScheduledEndTime")
            .Method<&AudioSource::Stop>("Stop")
            .Method<&AudioSource::Pause>("Pause")
            .Method<&AudioSource::UnPause>("UnPause")
            .Method<&AudioSource::get_isPlaying>("get_isPlaying")
            .Method<&AudioSource::get_loop>("get_loop")
            .Method<&AudioSource::set_loop>("set_loop")
            .Method<&AudioSource::set_playOnAwake>("set_playOnAwake")
            .Method<&AudioSource::get_panStereo>("get_panStereo")
            .Method<&AudioSource::set_panStereo>("set_panStereo")
            .Method<&AudioSource::set_spatialBlend>("set_spatialBlend")
            .Method<&AudioSource::get_spatialize>("get_spatialize")
            .Method<&AudioSource::SetCustomCurve>("SetCustomCurve")
            .Method<&AudioSource::set_reverbZoneMix>("set_reverbZoneMix")
            .Method<&AudioSource::set_dopplerLevel>("set_dopplerLevel")
            .Method<&AudioSource::set_priority>("set_priority")
            .Method<&AudioSource::get_maxDistance>("get_maxDistance")
            .Method<&AudioSource::set_maxDistance>("set_maxDistance")
            .Method<&AudioSource::set_rolloffMode>("set_rolloffMode")
            .Method<&AudioSource::GetNumExtensionProperties>("GetNumExtensionProperties")
            .Method<&AudioSource::ReadExtensionName>("ReadExtensionName")
            .Method<&AudioSource::ReadExtensionPropertyName>("ReadExtensionPropertyName")
            .Method<&AudioSource::ReadExtensionPropertyValue>("ReadExtensionPropertyValue")
            .Method<&AudioSource::ClearExtensionProperties>("ClearExtensionProperties");
    }
};

// Mirrors the extension part of AudioSource, but with a single slot, as a listener has no
// ambisonic counterpart here.
struct AudioListener : AudioBehaviour
{
    rt::Ref<Object> spatializerExtension;
    int32_t GetNumExtensionProperties();
    PropertyName ReadExtensionName(int32_t index);
    PropertyName ReadExtensionPropertyName(int32_t index);
    float ReadExtensionPropertyValue(int32_t index);
    void ClearExtensionProperties(PropertyName extensionName);
    // Returns a plain Object, so the caller casts to AudioListenerExtension. Like the Attach
    // methods of AudioSource it is left out of the registration below.
    rt::Ref<Object> AttachExtension(System::Type* extensionType);
    ZERUZ_CLASS(AudioListener, AudioBehaviour, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioListener")
    {
        b.Field("spatializerExtension", &AudioListener::spatializerExtension, rt::kFieldPrivate)
            .Method<&AudioListener::GetNumExtensionProperties>("GetNumExtensionProperties")
            .Method<&AudioListener::ReadExtensionName>("ReadExtensionName")
            .Method<&AudioListener::ReadExtensionPropertyName>("ReadExtensionPropertyName")
            .Method<&AudioListener::ReadExtensionPropertyValue>("ReadExtensionPropertyValue")
            .Method<&AudioListener::ClearExtensionProperties>("ClearExtensionProperties");
    }
};

// Offers a setter only, so a script that needs the current cutoff has to remember the value it
// last wrote.
struct AudioLowPassFilter : Behaviour
{
    void set_cutoffFrequency(float value);
    ZERUZ_CLASS(AudioLowPassFilter, Behaviour, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioLowPassFilter")
    {
        b.Method<&AudioLowPassFilter::set_cutoffFrequency>("set_cutoffFrequency");
    }
};

struct AudioSettingsConfigurationChangeHandler : System::MulticastDelegate
{
    void Invoke(bool deviceWasChanged)
    {
        // A bool is a value type, so its address goes in the slot even though the value itself
        // would fit there.
        void* slots[1] = {&deviceWasChanged};
        Delegates::Invoke(this, slots);
    }
    ZERUZ_NESTED_CLASS(AudioSettingsConfigurationChangeHandler, System::MulticastDelegate, AudioSettings, ZERUZ_AUDIO_MODULE, "AudioConfigurationChangeHandler") {}
};

// Holds only static members: one delegate for the whole process, queries about the audio setup,
// and the entry points the engine calls.
struct AudioSettings : System::Object
{
    // Null while no handler is subscribed. Being static, it keeps each subscribed handler and its
    // target object alive until the handler is removed.
    static rt::Ref<AudioSettingsConfigurationChangeHandler> OnAudioConfigurationChanged;
    static double get_dspTime();
    static rt::Ref<System::String> GetSpatializerPluginName();
    static rt::Ref<System::String> GetAmbisonicDecoderPluginName();
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
    // This per-update entry and the per-play entry below are the hooks from which the work of
    // AudioExtensionManager is driven.
    static void InvokeOnAudioManagerUpdate();
    static void InvokeOnAudioSourcePlay(rt::Ref<AudioSource> source);
    ZERUZ_CLASS(AudioSettings, System::Object, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioSettings")
    {
        b.StaticField("OnAudioConfigurationChanged", &AudioSettings::OnAudioConfigurationChanged, rt::kFieldPrivate)
            .Method<&AudioSettings::get_dspTime>("get_dspTime")
            .Method<&AudioSettings::GetSpatializerPluginName>("GetSpatializerPluginName")
            .Method<&AudioSettings::GetAmbisonicDecoderPluginName>("GetAmbisonicDecoderPluginName")
            .Method<&AudioSettings::InvokeOnAudioConfigurationChanged>("InvokeOnAudioConfigurationChanged")
            .Method<&AudioSettings::InvokeOnAudioManagerUpdate>("InvokeOnAudioManagerUpdate")
            .Method<&AudioSettings::InvokeOnAudioSourcePlay>("InvokeOnAudioSourcePlay");
    }
};
}  // namespace ZeruzEngine

namespace ZeruzEngine::Audio
{
// Has no members of its own. A script gets groups from AudioMixer::FindMatchingGroups and passes
// one to AudioSource::set_outputAudioMixerGroup to route a source.
struct AudioMixerGroup : Object
{
    ZERUZ_CLASS(AudioMixerGroup, Object, ZERUZ_AUDIO_MODULE, "ZeruzEngine.Audio", "AudioMixerGroup") {}
};

struct AudioMixer : Object
{
    rt::Ref<rt::Array<rt::Ref<AudioMixerGroup>>> FindMatchingGroups(rt::Ref<System::String> subPath);
    bool SetFloat(rt::Ref<System::String> name, float value);
    // The number comes back through value and the bool is separate, so a real reading of 0 can be
    // told from a call that found nothing.
    bool GetFloat(rt::Ref<System::String> name, float* value);
    ZERUZ_CLASS(AudioMixer, Object, ZERUZ_AUDIO_MODULE, "ZeruzEngine.Audio", "AudioMixer")
    {
        b.Method<&AudioMixer::FindMatchingGroups>("FindMatchingGroups").Method<&AudioMixer::SetFloat>("SetFloat");
    }
};
}  // namespace ZeruzEngine::Audio

namespace ZeruzEngine::Audio
{
// The audio playable values: a playable handle each; the engine finds the
// classes by name.
struct AudioClipPlayable
{
    // The handle is the whole content of this value type. Copying the struct copies the handle,
    // and both copies then refer to the same playable. A further field would change the size of
    // the value scripts and the engine pass around.
    Playables::PlayableHandle m_Handle;
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    // Compares handles only, so a copy is equal to its original.
    bool Equals(AudioClipPlayable other) const { return m_Handle == other.m_Handle; }
    ZERUZ_STRUCT(AudioClipPlayable, ZERUZ_AUDIO_MODULE, "ZeruzEngine.Audio", "AudioClipPlayable", false)
    {
        b.Field("m_Handle", &AudioClipPlayable::m_Handle, rt::kFieldPrivate);
    }
};

// Same layout as AudioClipPlayable but a separate type, since the class name is what tells the two
// kinds apart. Equals accepts only its own kind; comparing across kinds has to go through
// GetHandle.
struct AudioMixerPlayable
{
    Playables::PlayableHandle m_Handle;
    Playables::PlayableHandle GetHandle() const { return m_Handle; }
    bool Equals(AudioMixerPlayable other) const { return m_Handle == other.m_Handle; }
    ZERUZ_STRUCT(AudioMixerPlayable, ZERUZ_AUDIO_MODULE, "ZeruzEngine.Audio", "AudioMixerPlayable", false)
    {
        b.Field("m_Handle", &AudioMixerPlayable::m_Handle, rt::kFieldPrivate);
    }
};

// Registers the name with no fields, so the class can be found but carries no data.
struct AudioPlayableOutput
{
    ZERUZ_STRUCT(AudioPlayableOutput, ZERUZ_AUDIO_MODULE, "ZeruzEngine.Audio", "AudioPlayableOutput", false) {}
};
}  // namespace ZeruzEngine::Audio

namespace ZeruzEngine::Experimental::Audio
{
// Breaks a cycle: the delegate below names the provider as its declaring class, and the provider
// holds references to that delegate.
struct AudioSampleProvider;

struct AudioSampleProviderSampleFramesHandler : System::MulticastDelegate
{
    // Only declared here, unlike the Invoke of the other delegates, because AudioSampleProvider is
    // still incomplete at this point and its reference cannot yet be turned into an object
    // pointer.
    void Invoke(rt::Ref<AudioSampleProvider> provider, uint32_t sampleFrameCount);
    ZERUZ_NESTED_CLASS(AudioSampleProviderSampleFramesHandler, System::MulticastDelegate, AudioSampleProvider, ZERUZ_AUDIO_MODULE, "SampleFramesHandler") {}
};

// Declared for scripts that consume a provider's frames directly; nothing
// here invokes it.
struct AudioSampleProviderConsumeSampleFramesFunction : System::MulticastDelegate
{
    ZERUZ_NESTED_CLASS(AudioSampleProviderConsumeSampleFramesFunction, System::MulticastDelegate, AudioSampleProvider, ZERUZ_AUDIO_MODULE,
                       "ConsumeSampleFramesFunction") {}
};

// A script's view of an engine sample provider: the engine binds it by id
// and raises its two events on the producer thread.
struct AudioSampleProvider : System::Object
{
    // The engine's key for this provider, matching the providerId that InternalSetScriptingPtr
    // takes together with the object.
    uint32_t id;
    // Both events share one delegate type and pass the provider itself, so one handler can serve
    // several providers. The count is in frames, not samples: 512 frames of stereo are 1024
    // floats.
    rt::Ref<AudioSampleProviderSampleFramesHandler> sampleFramesAvailable;
    rt::Ref<AudioSampleProviderSampleFramesHandler> sampleFramesOverflow;

    // Dispose has two callers, a script through the registered method and this finaliser, which
    // runs whenever the collector chooses. A change to Dispose has to hold for both.
    ~AudioSampleProvider() override;  // the finaliser: Dispose
    uint32_t get_id() { return id; }
    void Dispose();
    void InvokeSampleFramesAvailable(uint32_t sampleFrameCount);
    void InvokeSampleFramesOverflow(uint32_t sampleFrameCount);
    static void InternalSetScriptingPtr(uint32_t providerId, rt::Ref<AudioSampleProvider> provider);
    ZERUZ_CLASS(AudioSampleProvider, System::Object, ZERUZ_AUDIO_MODULE, "ZeruzEngine.Experimental.Audio", "AudioSampleProvider")
    {
        // The Finalizer call at the end of this chain belongs with the destructor override above;
        // no other class in this header registers one.
        b.Field("id", &AudioSampleProvider::id, rt::kFieldPrivate)
            .Field("sampleFramesAvailable", &AudioSampleProvider::sampleFramesAvailable, rt::kFieldPrivate)
            .Field("sampleFramesOverflow", &AudioSampleProvider::sampleFramesOverflow, rt::kFieldPrivate)
            .Method<&AudioSampleProvider::get_id>("get_id")
            .Method<&AudioSampleProvider::Dispose>("Dispose")
            .Method<&AudioSampleProvider::InvokeSampleFramesAvailable>("InvokeSampleFramesAvailable")
            .Method<&AudioSampleProvider::InvokeSampleFramesOverflow>("InvokeSampleFramesOverflow")
            .Method<&AudioSampleProvider::InternalSetScriptingPtr>("InternalSetScriptingPtr")
            .Finalizer();
    }
};
}  // namespace ZeruzEngine::Experimental::Audio

namespace ZeruzEngine
{
// What a spatializer or ambisonic plug-in adds to a source from script:
// property reads and writes and play, stop and per-update hooks.
struct AudioSourceExtension : ScriptableObject
{
    // One half of a two-way link. The other half is the spatializerExtension or ambisonicExtension
    // slot of the source, so a detach that clears one half alone leaves the other object still
    // referenced.
    rt::Ref<AudioSource> audioSource;
    // 0 is a legal list index, so zeroed memory cannot stand for being in no list. The class has a
    // Ctor, while AudioListenerExtension, which has no such field, does without one.
    int32_t m_ExtensionManagerUpdateIndex;

    void Ctor();
    // The base answers 0 for any name, so a caller cannot tell a property that is not handled from
    // one whose value is 0.
    virtual float ReadExtensionProperty(PropertyName) { return 0.0f; }
    // Names an extension does not know are dropped without an error, and the hooks below do
    // nothing, so a subclass overrides only what it needs.
    virtual void WriteExtensionProperty(PropertyName, float) {}
    virtual void Play() {}
    virtual void Stop() {}
    virtual void ExtensionUpdate() {}
    void DetachFromSource();
    ZERUZ_CLASS(AudioSourceExtension, ScriptableObject, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioSourceExtension")
    {
        b.Field("audioSource", &AudioSourceExtension::audioSource, rt::kFieldPrivate)
            .Field("m_ExtensionManagerUpdateIndex", &AudioSourceExtension::m_ExtensionManagerUpdateIndex, rt::kFieldPrivate)
            .Ctor<&AudioSourceExtension::Ctor>();
    }
};

// Listener counterpart without Play and Stop hooks and without an update index: the manager's
// update list holds source extensions only.
struct AudioListenerExtension : ScriptableObject
{
    rt::Ref<AudioListener> audioListener;

    virtual float ReadExtensionProperty(PropertyName) { return 0.0f; }
    virtual void WriteExtensionProperty(PropertyName, float) {}
    virtual void ExtensionUpdate() {}
    ZERUZ_CLASS(AudioListenerExtension, ScriptableObject, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioListenerExtension")
    {
        b.Field("audioListener", &AudioListenerExtension::audioListener, rt::kFieldPrivate);
    }
};

// An extension class named by assembly, namespace and class name; the type
// is looked up once and kept (null when it does not exist).
struct ExtensionTypeReference : System::Object
{
    // Naming the class by text lets a definition refer to an extension whose assembly may be
    // absent; that shows only when the type is resolved.
    rt::Ref<System::String> assemblyName;
    rt::Ref<System::String> nameSpace;
    rt::Ref<System::String> className;
    rt::Ref<System::Type> m_ResolvedType;
    // Kept apart from m_ResolvedType so that a failed lookup is remembered too. False means not
    // tried yet; true with a null type means the class does not exist. Without the flag a missing
    // class would be searched for on each call. Names changed after the first lookup have no
    // effect.
    bool m_Resolved;
    // The pointer is borrowed from m_ResolvedType, and callers have to test it for null before
    // they attach anything.
    System::Type* GetResolvedType();
    ZERUZ_CLASS(ExtensionTypeReference, System::Object, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "ExtensionTypeReference")
    {
        b.Field("assemblyName", &ExtensionTypeReference::assemblyName, rt::kFieldPrivate)
            .Field("nameSpace", &ExtensionTypeReference::nameSpace, rt::kFieldPrivate)
            .Field("className", &ExtensionTypeReference::className, rt::kFieldPrivate)
            .Field("m_ResolvedType", &ExtensionTypeReference::m_ResolvedType, rt::kFieldPrivate)
            .Field("m_Resolved", &ExtensionTypeReference::m_Resolved, rt::kFieldPrivate);
    }
};

// Pairs a spatializer plug-in name with the extension class to use for it. Source and listener
// definitions share this type and are told apart only by the manager list they sit in.
struct SpatializerExtensionDefinition : System::Object
{
    PropertyName spatializerName;
    rt::Ref<ExtensionTypeReference> editorExtensionType;
    ZERUZ_CLASS(SpatializerExtensionDefinition, System::Object, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "SpatializerExtensionDefinition")
    {
        b.Field("spatializerName", &SpatializerExtensionDefinition::spatializerName, rt::kFieldPrivate)
            .Field("editorExtensionType", &SpatializerExtensionDefinition::editorExtensionType, rt::kFieldPrivate);
    }
};

// Same idea for ambisonic decoders, but a distinct type with its own registered field names, so
// the two kinds cannot be mixed in one list.
struct AmbisonicExtensionDefinition : System::Object
{
    PropertyName ambisonicPluginName;
    rt::Ref<ExtensionTypeReference> extensionType;
    ZERUZ_CLASS(AmbisonicExtensionDefinition, System::Object, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AmbisonicExtensionDefinition")
    {
        b.Field("ambisonicPluginName", &AmbisonicExtensionDefinition::ambisonicPluginName, rt::kFieldPrivate)
            .Field("extensionType", &AmbisonicExtensionDefinition::extensionType, rt::kFieldPrivate);
    }
};

// The script-side bookkeeping of source and listener extensions, run from
// the engine's per-play and per-update hooks.  Main thread.
struct AudioExtensionManager : System::Object
{
    template<class T>
    using List = System::Collections::Generic::List<T>;
    // Listener and source definitions live in separate lists because the same spatializer name
    // needs a different extension class for each.
    static rt::Ref<List<rt::Ref<SpatializerExtensionDefinition>>> m_ListenerSpatializerExtensionDefinitions;
    static rt::Ref<List<rt::Ref<SpatializerExtensionDefinition>>> m_SourceSpatializerExtensionDefinitions;
    static rt::Ref<List<rt::Ref<AmbisonicExtensionDefinition>>> m_SourceAmbisonicDecoderExtensionDefinitions;
    // Holds references, so a listed extension stays alive until it is taken out, even if its
    // source has let go of it.
    static rt::Ref<List<rt::Ref<AudioSourceExtension>>> m_SourceExtensionsToUpdate;
    static int32_t m_NextStopIndex;
    // Guards EnsureBuiltinDefinitions, so that repeated calls do not add the same definitions to
    // the lists again.
    static bool m_BuiltinDefinitionsRegistered;
    static PropertyName m_SpatializerName;
    static PropertyName m_SpatializerExtensionName;
    static PropertyName m_ListenerSpatializerExtensionName;

    static void StaticCtor();
    static rt::Ref<AudioListener> GetAudioListener();
    // The way from a plug-in name to a live extension leads through the types above: a definition
    // gives the type reference, GetResolvedType gives the class or null, and the Attach method of
    // the source returns the live extension or makes one.
    static rt::Ref<AudioSourceExtension> AttachSourceSpatializer(rt::Ref<AudioSource> source);
    static rt::Ref<AudioSourceExtension> AttachAmbisonicDecoder(rt::Ref<AudioSource> source);
    static rt::Ref<AudioListenerExtension> AttachListenerSpatializer(rt::Ref<AudioListener> listener);
    static void CopySourceExtensionProperties(rt::Ref<AudioSourceExtension> extension, rt::Ref<System::String> className);
    static void CopyListenerExtensionProperties(rt::Ref<AudioListenerExtension> extension, rt::Ref<System::String> className);
    // Track and Untrack have to keep the update list and the index stored in each extension in
    // step. If an entry moves within the list, its stored index has to move with it.
    static void TrackExtension(rt::Ref<AudioSourceExtension> extension);
    static void UntrackExtension(rt::Ref<AudioSourceExtension> extension);
    static void PrepareToPlay(rt::Ref<AudioSourceExtension> extension);
    static void EnsureBuiltinDefinitions();
    static void UpdateExtensions();
    ZERUZ_CLASS(AudioExtensionManager, System::Object, ZERUZ_AUDIO_MODULE, "ZeruzEngine", "AudioExtensionManager")
    {
        // Only this list is registered among the static fields; the definition lists, flags and
        // names are reachable from C++ alone.
        b.StaticField("m_SourceExtensionsToUpdate", &AudioExtensionManager::m_SourceExtensionsToUpdate, rt::kFieldPrivate)
            .Method<&AudioExtensionManager::GetAudioListener>("GetAudioListener")
            .Method<&AudioExtensionManager::UpdateExtensions>("UpdateExtensions");
    }
};
}  // namespace ZeruzEngine
