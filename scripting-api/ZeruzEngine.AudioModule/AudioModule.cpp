/*
 * Forwards the audio classes' methods to engine calls looked up by name, and runs the managed side
 * that attaches spatializer and ambisonic extensions to sources and listeners. When a source
 * plays, matching extensions are attached, started and put in a shared update list; the per-frame
 * update then drives that list and drops entries whose source no longer plays. The list and each
 * extension's stored index must change together, which is why adding and removing go through the
 * manager. The manager's static lists are created on first use, so its entry points make sure of
 * them before reading them.
 */
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"

#include <string>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

namespace ZeruzEngine
{
namespace
{
// These are function types, not pointers, and the first argument is the instance. They name the
// common shapes; calls with other shapes spell out their type in place.
typedef float FloatGet(void*);
typedef void FloatSet(void*, float);
typedef int32_t IntGet(void*);
typedef void IntSet(void*, int32_t);
// Booleans cross the call as 32-bit integers: getters compare the result with 0 and setters send 1
// or 0. The type equals IntGet, and the separate name only tells the reader how the result is
// meant.
typedef int32_t BoolGet(void*);
typedef void BoolSet(void*, int32_t);
typedef void VoidCall(void*);
typedef void* ObjectGet(void*);
typedef void ObjectSet(void*, void*);
}  // namespace

// Fn is the C++ shape of the call and Name the text it is looked up by. The two are written
// separately, so a change to a parameter or return type has to be made in both.
#define AUDIO_CALL(Fn, Name) ZERUZ_INTERNAL_CALL(Fn, Name)

// --- AudioClip ---------------------------------------------------------------

void AudioClip::Ctor()
{
    // Null means no callback; both Invoke methods below test for it, so a clip without callbacks
    // ignores these requests.
    m_PCMReaderCallback = nullptr;
    m_PCMSetPositionCallback = nullptr;
}
float AudioClip::get_length() { return AUDIO_CALL(FloatGet, "ZeruzEngine.AudioClip::get_length()")(this); }
int32_t AudioClip::get_samples() { return AUDIO_CALL(IntGet, "ZeruzEngine.AudioClip::get_samples()")(this); }
int32_t AudioClip::get_frequency() { return AUDIO_CALL(IntGet, "ZeruzEngine.AudioClip::get_frequency()")(this); }
bool AudioClip::LoadAudioData() { return AUDIO_CALL(BoolGet, "ZeruzEngine.AudioClip::LoadAudioData()")(this) != 0; }
bool AudioClip::UnloadAudioData() { return AUDIO_CALL(BoolGet, "ZeruzEngine.AudioClip::UnloadAudioData()")(this) != 0; }
bool AudioClip::get_ambisonic() { return AUDIO_CALL(BoolGet, "ZeruzEngine.AudioClip::get_ambisonic()")(this) != 0; }
AudioDataLoadState AudioClip::get_loadState()
{
    // The state arrives as a plain integer and is cast without a range check, so the enum's values
    // must match the engine's numbering.
    return static_cast<AudioDataLoadState>(AUDIO_CALL(IntGet, "ZeruzEngine.AudioClip::get_loadState()")(this));
}
// Passes the array itself to the callback, which is how samples written by the callback reach
// whoever supplied the array. With no callback the array is left as it came.
void AudioClip::InvokePCMReaderCallback_Internal(rt::Ref<rt::Array<float>> data)
{
    if (m_PCMReaderCallback)
        m_PCMReaderCallback->Invoke(data);
}
void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (m_PCMSetPositionCallback)
        m_PCMSetPositionCallback->Invoke(position);
}

// --- AudioSource -------------------------------------------------------------

float AudioSource::get_volume() { return AUDIO_CALL(FloatGet, "ZeruzEngine.AudioSource::get_volume()")(this); }
void AudioSource::set_volume(float v) { AUDIO_CALL(FloatSet, "ZeruzEngine.AudioSource::set_volume(System.Single)")(this, v); }
float AudioSource::get_pitch() { return AUDIO_CALL(FloatGet, "ZeruzEngine.AudioSource::get_pitch()")(this); }
void AudioSource::set_pitch(float v) { AUDIO_CALL(FloatSet, "ZeruzEngine.AudioSource::set_pitch(System.Single)")(this, v); }
float AudioSource::get_time() { return AUDIO_CALL(FloatGet, "ZeruzEngine.AudioSource::get_time()")(this); }
void AudioSource::set_time(float v) { AUDIO_CALL(FloatSet, "ZeruzEngine.AudioSource::set_time(System.Single)")(this, v); }
int32_t AudioSource::get_timeSamples() { return AUDIO_CALL(IntGet, "ZeruzEngine.AudioSource::get_timeSamples()")(this); }
void AudioSource::set_timeSamples(int32_t v) { AUDIO_CALL(IntSet, "ZeruzEngine.AudioSource::set_timeSamples(System.Int32)")(this, v); }
rt::Ref<AudioClip> AudioSource::get_clip()
{
    // The call returns an untyped pointer and static_cast checks nothing at run time, so this
    // relies on the engine handing back a clip or null.
    return static_cast<AudioClip*>(AUDIO_CALL(ObjectGet, "ZeruzEngine.AudioSource::get_clip()")(this));
}
void AudioSource::set_clip(rt::Ref<AudioClip> v) { AUDIO_CALL(ObjectSet, "ZeruzEngine.AudioSource::set_clip(ZeruzEngine.AudioClip)")(this, v.GetObject()); }
rt::Ref<Audio::AudioMixerGroup> AudioSource::get_outputAudioMixerGroup()
{
    return static_cast<Audio::AudioMixerGroup*>(AUDIO_CALL(ObjectGet, "ZeruzEngine.AudioSource::get_outputAudioMixerGroup()")(this));
}
void AudioSource::set_outputAudioMixerGroup(rt::Ref<Audio::AudioMixerGroup> v)
{
    // The reference is unwrapped to a bare object pointer for the call, as in set_clip.
    AUDIO_CALL(ObjectSet, "ZeruzEngine.AudioSource::set_outputAudioMixerGroup(ZeruzEngine.Audio.AudioMixerGroup)")(this, v.GetObject());
}
// The delay is a 64-bit unsigned integer, unlike the double used by the two scheduling calls
// below, so the call's type must keep uint64_t.
void AudioSource::Play(uint64_t delay) { AUDIO_CALL(void(void*, uint64_t), "ZeruzEngine.AudioSource::Play(System.UInt64)")(this, delay); }
void AudioSource::PlayScheduled(double time) { AUDIO_CALL(void(void*, double), "ZeruzEngine.AudioSource::PlayScheduled(System.Double)")(this, time); }
void AudioSource::SetScheduledEndTime(double time) { AUDIO_CALL(void(void*, double), "ZeruzEngine.AudioSource::SetScheduledEndTime(System.Double)")(this, time); }
void AudioSource::Stop() { AUDIO_CALL(VoidCall, "ZeruzEngine.AudioSource::Stop()")(this); }
// Pause and UnPause are looked up under INTERNAL_CALL_ names that list the source as an explicit
// parameter. The C++ shape does not change, because the instance is passed first in either form.
void AudioSource::Pause() { AUDIO_CALL(VoidCall, "ZeruzEngine.AudioSource::INTERNAL_CALL_Pause(ZeruzEngine.AudioSource)")(this); }
void AudioSource::UnPause() { AUDIO_CALL(VoidCall, "ZeruzEngine.AudioSource::INTERNAL_CALL_UnPause(ZeruzEngine.AudioSource)")(this); }
bool AudioSource::get_isPlaying() { return AUDIO_CALL(BoolGet, "ZeruzEngine.AudioSource::get_isPlaying()")(this) != 0; }
bool AudioSource::get_loop() { return AUDIO_CALL(BoolGet, "ZeruzEngine.AudioSource::get_loop()")(this) != 0; }
void AudioSource::set_loop(bool v) { AUDIO_CALL(BoolSet, "ZeruzEngine.AudioSource::set_loop(System.Boolean)")(this, v ? 1 : 0); }
void AudioSource::set_playOnAwake(bool v) { AUDIO_CALL(BoolSet, "ZeruzEngine.AudioSource::set_playOnAwake(System.Boolean)")(this, v ? 1 : 0); }
float AudioSource::get_panStereo() { return AUDIO_CALL(FloatGet, "ZeruzEngine.AudioSource::get_panStereo()")(this); }
void AudioSource::set_panStereo(float v) { AUDIO_CALL(FloatSet, "ZeruzEngine.AudioSource::set_panStereo(System.Single)")(this, v); }
void AudioSource::set_spatialBlend(float v) { AUDIO_CALL(FloatSet, "ZeruzEngine.AudioSource::set_spatialBlend(System.Single)")(this, v); }
// Looked up as get_spatializeInternal, not under this method's own name. AttachSourceSpatializer
// uses the answer to decide whether a source gets an extension at all.
bool AudioSource::get_spatialize() { return AUDIO_CALL(BoolGet, "ZeruzEngine.AudioSource::get_spatializeInternal()")(this) != 0; }
void AudioSource::SetCustomCurve(AudioSourceCurveType type, rt::Ref<AnimationCurve> curve)
{
    // The curve type travels as a 32-bit integer and the curve as an object pointer, matching the
    // order of the parameters in the name.
    AUDIO_CALL(void(void*, int32_t, void*), "ZeruzEngine.AudioSource::SetCustomCurve(ZeruzEngine.AudioSourceCurveType,ZeruzEngine.AnimationCurve)")(
        this, static_cast<int32_t>(type), curve.GetObject());
}
void AudioSource::set_reverbZoneMix(float v) { AUDIO_CALL(FloatSet, "ZeruzEngine.AudioSource::set_reverbZoneMix(System.Single)")(this, v); }
void AudioSource::set_dopplerLevel(float v) { AUDIO_CALL(FloatSet, "ZeruzEngine.AudioSource::set_dopplerLevel(System.Single)")(this, v); }
void AudioSource::set_priority(int32_t v) { AUDIO_CALL(IntSet, "ZeruzEngine.AudioSource::set_priority(System.Int32)")(this, v); }
float AudioSource::get_maxDistance() { return AUDIO_CALL(FloatGet, "ZeruzEngine.AudioSource::get_maxDistance()")(this); }
void AudioSource::set_maxDistance(float v) { AUDIO_CALL(FloatSet, "ZeruzEngine.AudioSource::set_maxDistance(System.Single)")(this, v); }
void AudioSource::set_rolloffMode(AudioRolloffMode v)
{
    AUDIO_CALL(IntSet, "ZeruzEngine.AudioSource::set_rolloffMode(ZeruzEngine.AudioRolloffMode)")(this, static_cast<int32_t>(v));
}
int32_t AudioSource::GetNumExtensionProperties() { return AUDIO_CALL(IntGet, "ZeruzEngine.AudioSource::GetNumExtensionProperties()")(this); }
PropertyName AudioSource::ReadExtensionName(int32_t index)
{
    // The struct comes back through a pointer to this local instead of as a return value, which is
    // why the looked-up name ends in a by-reference parameter.
    PropertyName out;
    AUDIO_CALL(void(void*, int32_t, PropertyName*), "ZeruzEngine.AudioSource::INTERNAL_CALL_ReadExtensionName(ZeruzEngine.AudioSource,System.Int32,ZeruzEngine.PropertyName&)")(
        this, index, &out);
    return out;
}
PropertyName AudioSource::ReadExtensionPropertyName(int32_t index)
{
    PropertyName out;
    AUDIO_CALL(void(void*, int32_t, PropertyName*),
        "ZeruzEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName(ZeruzEngine.AudioSource,System.Int32,ZeruzEngine.PropertyName&)")(this, index, &out);
    return out;
}
float AudioSource::ReadExtensionPropertyValue(int32_t index)
{
    // A plain float can be returned directly, so no out parameter is needed here. The index is the
    // same one that the two name readers take; together they describe one stored property.
    return AUDIO_CALL(float(void*, int32_t), "ZeruzEngine.AudioSource::ReadExtensionPropertyValue(System.Int32)")(this, index);
}
void AudioSource::ClearExtensionProperties(PropertyName extensionName)
{
    // Passes the address of the by-value parameter, which lives until the call returns; the
    // caller's own name is not exposed to the engine.
    AUDIO_CALL(void(void*, PropertyName*), "ZeruzEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties(ZeruzEngine.AudioSource,ZeruzEngine.PropertyName&)")(
        this, &extensionName);
}

// --- AudioListener -----------------------------------------------------------

int32_t AudioListener::GetNumExtensionProperties() { return AUDIO_CALL(IntGet, "ZeruzEngine.AudioListener::GetNumExtensionProperties()")(this); }
// The listener repeats the source's property calls under its own names, so that
// CopyListenerExtensionProperties can walk them in the same way.
PropertyName AudioListener::ReadExtensionName(int32_t index)
{
    PropertyName out;
    AUDIO_CALL(void(void*, int32_t, PropertyName*),
        "ZeruzEngine.AudioListener::INTERNAL_CALL_ReadExtensionName(ZeruzEngine.AudioListener,System.Int32,ZeruzEngine.PropertyName&)")(this, index, &out);
    return out;
}
PropertyName AudioListener::ReadExtensionPropertyName(int32_t index)
{
    PropertyName out;
    AUDIO_CALL(void(void*, int32_t, PropertyName*),
        "ZeruzEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName(ZeruzEngine.AudioListener,System.Int32,ZeruzEngine.PropertyName&)")(this, index, &out);
    return out;
}
float AudioListener::ReadExtensionPropertyValue(int32_t index)
{
    return AUDIO_CALL(float(void*, int32_t), "ZeruzEngine.AudioListener::ReadExtensionPropertyValue(System.Int32)")(this, index);
}
// Called once the matching properties have been copied into an extension; clearing sooner would
// take away records still to be read.
void AudioListener::ClearExtensionProperties(PropertyName extensionName)
{
    AUDIO_CALL(void(void*, PropertyName*), "ZeruzEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties(ZeruzEngine.AudioListener,ZeruzEngine.PropertyName&)")(
        this, &extensionName);
}

void AudioLowPassFilter::set_cutoffFrequency(float v) { AUDIO_CALL(FloatSet, "ZeruzEngine.AudioLowPassFilter::set_cutoffFrequency(System.Single)")(this, v); }

// --- AudioSettings -----------------------------------------------------------

rt::Ref<AudioSettingsConfigurationChangeHandler> AudioSettings::OnAudioConfigurationChanged;

// The settings calls are static, so their function types have no instance argument.
double AudioSettings::get_dspTime() { return AUDIO_CALL(double(), "ZeruzEngine.AudioSettings::get_dspTime()")(); }
rt::Ref<System::String> AudioSettings::GetSpatializerPluginName()
{
    return AUDIO_CALL(System::String*(), "ZeruzEngine.AudioSettings::GetSpatializerPluginName()")();
}
rt::Ref<System::String> AudioSettings::GetAmbisonicDecoderPluginName()
{
    return AUDIO_CALL(System::String*(), "ZeruzEngine.AudioSettings::GetAmbisonicDecoderPluginName()")();
}
void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // The local reference keeps the delegate alive through the call, even if a handler replaces or
    // clears the static field meanwhile. With no handler set, nothing happens.
    if (rt::Ref<AudioSettingsConfigurationChangeHandler> handler = OnAudioConfigurationChanged)
        handler->Invoke(deviceWasChanged);
}
// No extension definitions are registered, so there is nothing to update
// or to attach on play.
void AudioSettings::InvokeOnAudioManagerUpdate() { AudioExtensionManager::UpdateExtensions(); }
// The spatializer and the decoder are decided separately, so one source can have both started. The
// source must not be null, since it is dereferenced without a test.
void AudioSettings::InvokeOnAudioSourcePlay(rt::Ref<AudioSource> source)
{
    rt::Ref<AudioSourceExtension> spatializer = AudioExtensionManager::AttachSourceSpatializer(source);
    if (spatializer)
        AudioExtensionManager::PrepareToPlay(spatializer);
    rt::Ref<AudioClip> clip = source->get_clip();
    // The decoder is considered only for an ambisonic clip; a source without a clip skips this
    // step.
    if (clip && clip->get_ambisonic())
    {
        rt::Ref<AudioSourceExtension> decoder = AudioExtensionManager::AttachAmbisonicDecoder(source);
        if (decoder)
            AudioExtensionManager::PrepareToPlay(decoder);
    }
}

// --- extensions --------------------------------------------------------------

namespace
{
// Fills an extension slot once and shares the logic between sources and listeners. An occupied
// slot is returned as it is, and extensionType is then ignored.
template<class E>
rt::Ref<Object> AttachExtensionOf(rt::Ref<Object>& slot, System::Type* extensionType)
{
    if (slot)
        return slot;
    // This reference holds the new object until the slot takes it over; the raw pointer below does
    // not keep it alive.
    rt::Ref<ScriptableObject> made = ScriptableObject::CreateInstance(extensionType);
    // If the created object is not an E, or none was created, the cast gives null and the slot
    // stays empty. The manager sees the null and moves on to its next definition, which can then
    // fill the same slot.
    E* extension = dynamic_cast<E*>(made.Get());
    slot = extension;
    return slot;
}
}  // namespace

rt::Ref<Object> AudioSource::AttachSpatializerExtension(System::Type* extensionType)
{
    return AttachExtensionOf<AudioSourceExtension>(spatializerExtension, extensionType);
}
rt::Ref<Object> AudioSource::AttachAmbisonicExtension(System::Type* extensionType)
{
    // Uses the same extension class as the spatializer but a slot of its own, so attaching one
    // does not block the other.
    return AttachExtensionOf<AudioSourceExtension>(ambisonicExtension, extensionType);
}
rt::Ref<Object> AudioListener::AttachExtension(System::Type* extensionType)
{
    return AttachExtensionOf<AudioListenerExtension>(spatializerExtension, extensionType);
}

void AudioSourceExtension::Ctor()
{
    // -1 marks an extension that is not in the update list. A 0 here would read as the first list
    // position, and TrackExtension would refuse to add it.
    m_ExtensionManagerUpdateIndex = -1;
    ScriptableObject::Ctor();
}

// Stops the extension, takes it off the update list and then empties whichever source slot refers
// to it. An extension that was never tracked passes through the untracking step without touching
// the list.
void AudioSourceExtension::DetachFromSource()
{
    Stop();
    AudioExtensionManager::UntrackExtension(this);
    if (audioSource)
    {
        // The extension does not record which slot it sits in, so both are tested. The comparison
        // keeps a slot that holds some other extension.
        if (audioSource->spatializerExtension.Get() == this)
            audioSource->spatializerExtension = nullptr;
        if (audioSource->ambisonicExtension.Get() == this)
            audioSource->ambisonicExtension = nullptr;
    }
}

// Turns the stored names into a type object on the first call and returns the cached answer
// afterwards.
System::Type* ExtensionTypeReference::GetResolvedType()
{
    if (m_Resolved)
        return m_ResolvedType.Get();
    // Set before anything can fail, so a failed lookup is remembered as well: later calls return
    // null without opening the assemblies again, even if the names have been changed since.
    m_Resolved = true;
    if (!assemblyName || !className)
        return nullptr;
    // These copies own the converted text, which the c_str pointers in the loop refer to, so they
    // must outlive it.
    const std::string assembly = rt::ToUtf8(assemblyName.Get());
    const std::string ns = nameSpace ? rt::ToUtf8(nameSpace.Get()) : std::string();
    const std::string name = rt::ToUtf8(className.Get());
    // The named assembly first, then the audio module's own.
    for (const char* file : {assembly.c_str(), ZERUZ_AUDIO_MODULE})
        if (RuntimeAssembly* opened = RuntimeOpenAssembly(RuntimeGetDomain(), file))
            if (rt::RuntimeClass* klass = RuntimeClassFromName(RuntimeGetAssemblyImage(opened), ns.c_str(), name.c_str()))
            {
                // The first match ends the search, so the audio module is tried only if the named
                // assembly cannot be opened or lacks the class. If both fail, the result stays
                // null.
                m_ResolvedType = TypeObjectOf(klass);
                break;
            }
    return m_ResolvedType.Get();
}

template<class T>
using ExtList = System::Collections::Generic::List<T>;
// One definition list for each kind of attachment. The attach methods search them from the front,
// so the first usable definition wins.
rt::Ref<ExtList<rt::Ref<SpatializerExtensionDefinition>>> AudioExtensionManager::m_ListenerSpatializerExtensionDefinitions;
rt::Ref<ExtList<rt::Ref<SpatializerExtensionDefinition>>> AudioExtensionManager::m_SourceSpatializerExtensionDefinitions;
rt::Ref<ExtList<rt::Ref<AmbisonicExtensionDefinition>>> AudioExtensionManager::m_SourceAmbisonicDecoderExtensionDefinitions;
// Holds the extensions that get a frame update. Entry i must carry i in its
// m_ExtensionManagerUpdateIndex, and StaticCtor also uses the list as its sign of having run.
rt::Ref<ExtList<rt::Ref<AudioSourceExtension>>> AudioExtensionManager::m_SourceExtensionsToUpdate;
// Position at which the next frame resumes the stop check. It persists between frames so that the
// limited number of visits works its way round the whole list.
int32_t AudioExtensionManager::m_NextStopIndex = 0;
bool AudioExtensionManager::m_BuiltinDefinitionsRegistered = false;
PropertyName AudioExtensionManager::m_SpatializerName;
// Extension names taken from the first definition whose properties are copied; an id of 0 means
// not set yet.
PropertyName AudioExtensionManager::m_SpatializerExtensionName;
PropertyName AudioExtensionManager::m_ListenerSpatializerExtensionName;

// Creates the four lists once and may be called any number of times. The list tested by the guard
// is created last, so a run that stopped part way is repeated instead of being taken for complete.
void AudioExtensionManager::StaticCtor()
{
    if (m_SourceExtensionsToUpdate)
        return;
    m_ListenerSpatializerExtensionDefinitions = rt::New<ExtList<rt::Ref<SpatializerExtensionDefinition>>>();
    m_SourceSpatializerExtensionDefinitions = rt::New<ExtList<rt::Ref<SpatializerExtensionDefinition>>>();
    m_SourceAmbisonicDecoderExtensionDefinitions = rt::New<ExtList<rt::Ref<AmbisonicExtensionDefinition>>>();
    m_SourceExtensionsToUpdate = rt::New<ExtList<rt::Ref<AudioSourceExtension>>>();
}

rt::Ref<AudioListener> AudioExtensionManager::GetAudioListener()
{
    // Callers must expect null; UpdateExtensions tests for it before attaching anything.
    return static_cast<AudioListener*>(AUDIO_CALL(void*(), "ZeruzEngine.AudioExtensionManager::GetAudioListener()")());
}

// Called ahead of each definition search and each list update, because it is what guarantees that
// the lists exist.
void AudioExtensionManager::EnsureBuiltinDefinitions()
{
    StaticCtor();
    // This system registers no plug-in definitions.
    m_BuiltinDefinitionsRegistered = true;
}

// Returns the source's existing extension, or attaches one from the first definition that matches
// the current spatializer plug-in and whose type can be created. Null means that the source is not
// spatialized or that no definition fits.
rt::Ref<AudioSourceExtension> AudioExtensionManager::AttachSourceSpatializer(rt::Ref<AudioSource> source)
{
    if (!source->get_spatialize())
        return nullptr;
    // Reuse keeps repeated plays from creating a new extension and copying the properties again.
    if (source->spatializerExtension)
        return dynamic_cast<AudioSourceExtension*>(source->spatializerExtension.Get());
    EnsureBuiltinDefinitions();
    for (int32_t i = 0; i < m_SourceSpatializerExtensionDefinitions->get_Count(); ++i)
    {
        rt::Ref<SpatializerExtensionDefinition> d = m_SourceSpatializerExtensionDefinitions->get_Item(i);
        if (PropertyName(AudioSettings::GetSpatializerPluginName()) != d->spatializerName)
            continue;
        // A definition without a type reference, or with one that cannot be resolved, is passed
        // over and the search goes on.
        System::Type* type = d->editorExtensionType ? d->editorExtensionType->GetResolvedType() : nullptr;
        if (!type)
            continue;
        auto* extension = dynamic_cast<AudioSourceExtension*>(source->AttachSpatializerExtension(type).Get());
        if (!extension)
            continue;
        // The back link must be set before the properties are copied, because the copy reads the
        // source from the extension.
        extension->audioSource = source;
        source->spatializerExtension = extension;
        CopySourceExtensionProperties(extension, d->editorExtensionType->className);
        return extension;
    }
    return nullptr;
}

// Works like the spatializer search but compares the ambisonic decoder's name, and copies no
// stored properties. It does not look at the clip; InvokeOnAudioSourcePlay has already checked
// that.
rt::Ref<AudioSourceExtension> AudioExtensionManager::AttachAmbisonicDecoder(rt::Ref<AudioSource> source)
{
    if (source->ambisonicExtension)
        return dynamic_cast<AudioSourceExtension*>(source->ambisonicExtension.Get());
    EnsureBuiltinDefinitions();
    for (int32_t i = 0; i < m_SourceAmbisonicDecoderExtensionDefinitions->get_Count(); ++i)
    {
        rt::Ref<AmbisonicExtensionDefinition> d = m_SourceAmbisonicDecoderExtensionDefinitions->get_Item(i);
        if (PropertyName(AudioSettings::GetAmbisonicDecoderPluginName()) != d->ambisonicPluginName)
            continue;
        System::Type* type = d->extensionType ? d->extensionType->GetResolvedType() : nullptr;
        // A null type gives a null extension, so one test below covers both an unresolved type and
        // a failed creation.
        auto* extension = type ? dynamic_cast<AudioSourceExtension*>(source->AttachAmbisonicExtension(type).Get()) : nullptr;
        if (!extension)
            continue;
        extension->audioSource = source;
        source->ambisonicExtension = extension;
        return extension;
    }
    return nullptr;
}

// Run from every UpdateExtensions that finds a listener, so after the first success it normally
// just returns the extension in the slot.
rt::Ref<AudioListenerExtension> AudioExtensionManager::AttachListenerSpatializer(rt::Ref<AudioListener> listener)
{
    if (listener->spatializerExtension)
        return dynamic_cast<AudioListenerExtension*>(listener->spatializerExtension.Get());
    EnsureBuiltinDefinitions();
    for (int32_t i = 0; i < m_ListenerSpatializerExtensionDefinitions->get_Count(); ++i)
    {
        rt::Ref<SpatializerExtensionDefinition> d = m_ListenerSpatializerExtensionDefinitions->get_Item(i);
        // A listener definition is accepted if it names either the spatializer or the ambisonic
        // decoder; it is skipped only when both differ.
        if (PropertyName(AudioSettings::GetSpatializerPluginName()) != d->spatializerName &&
            PropertyName(AudioSettings::GetAmbisonicDecoderPluginName()) != d->spatializerName)
            continue;
        System::Type* type = d->editorExtensionType ? d->editorExtensionType->GetResolvedType() : nullptr;
        auto* extension = type ? dynamic_cast<AudioListenerExtension*>(listener->AttachExtension(type).Get()) : nullptr;
        if (!extension)
            continue;
        // Set first for the same reason as on the source side: the copy below finds the listener
        // through this link.
        extension->audioListener = listener;
        listener->spatializerExtension = extension;
        CopyListenerExtensionProperties(extension, d->editorExtensionType->className);
        return extension;
    }
    return nullptr;
}

// Moves the properties stored on the source for this extension into the extension, then clears
// them from the source. The name is fixed by the first call and used for the matching and the
// clearing alike.
void AudioExtensionManager::CopySourceExtensionProperties(rt::Ref<AudioSourceExtension> extension, rt::Ref<System::String> className)
{
    if (m_SpatializerExtensionName.id == 0)
        m_SpatializerExtensionName = PropertyName(className);
    rt::Ref<AudioSource> source = extension->audioSource;
    for (int32_t i = 0;; ++i)
    {
        // Clearing waits until the index has passed the last record. With three records of which 0
        // and 2 match, both are written, and at i = 3 the stored ones are cleared and the method
        // returns.
        if (i >= source->GetNumExtensionProperties())
        {
            source->ClearExtensionProperties(m_SpatializerExtensionName);
            return;
        }
        // Other names are skipped, since one source can store properties for several extensions.
        if (source->ReadExtensionName(i) == m_SpatializerExtensionName)
            extension->WriteExtensionProperty(source->ReadExtensionPropertyName(i), source->ReadExtensionPropertyValue(i));
    }
}

// Listener counterpart of the copy above, with its own cached name, so the source and listener
// extensions may have different class names.
void AudioExtensionManager::CopyListenerExtensionProperties(rt::Ref<AudioListenerExtension> extension, rt::Ref<System::String> className)
{
    if (m_ListenerSpatializerExtensionName.id == 0)
        m_ListenerSpatializerExtensionName = PropertyName(className);
    rt::Ref<AudioListener> listener = extension->audioListener;
    for (int32_t i = 0;; ++i)
    {
        // The only way out of the loop, so the clear also runs when there were no records to copy.
        if (i >= listener->GetNumExtensionProperties())
        {
            listener->ClearExtensionProperties(m_ListenerSpatializerExtensionName);
            return;
        }
        if (listener->ReadExtensionName(i) == m_ListenerSpatializerExtensionName)
            extension->WriteExtensionProperty(listener->ReadExtensionPropertyName(i), listener->ReadExtensionPropertyValue(i));
    }
}

// Adds the extension once; a source that is played again while tracked does not get a second
// entry.
void AudioExtensionManager::TrackExtension(rt::Ref<AudioSourceExtension> extension)
{
    EnsureBuiltinDefinitions();
    if (extension->m_ExtensionManagerUpdateIndex != -1)
        return;
    m_SourceExtensionsToUpdate->Add(extension);
    // Read after the add, so the index is that of the new entry: adding to a list of three gives a
    // count of 4 and index 3.
    extension->m_ExtensionManagerUpdateIndex = m_SourceExtensionsToUpdate->get_Count() - 1;
}

// Removes an entry without shifting the rest, by moving the last entry into its place; the order
// of the list is therefore not kept. With four entries, removing index 1 puts entry 3 there, sets
// its index to 1 and drops the last position.
void AudioExtensionManager::UntrackExtension(rt::Ref<AudioSourceExtension> extension)
{
    StaticCtor();
    const int32_t index = extension->m_ExtensionManagerUpdateIndex;
    const int32_t count = m_SourceExtensionsToUpdate->get_Count();
    // Leaves the list alone for an untracked extension, whose index is -1.
    if (index >= 0 && index < count)
    {
        rt::Ref<AudioSourceExtension> last = m_SourceExtensionsToUpdate->get_Item(count - 1);
        m_SourceExtensionsToUpdate->set_Item(index, last);
        last->m_ExtensionManagerUpdateIndex = index;
        m_SourceExtensionsToUpdate->RemoveAt(count - 1);
    }
    // Must come after the move. If the extension was itself the last entry, the step above has
    // just written its old index back into it.
    extension->m_ExtensionManagerUpdateIndex = -1;
}

// Plays on every call, tracked or not, while the tracking adds the extension only if it is not in
// the list yet.
void AudioExtensionManager::PrepareToPlay(rt::Ref<AudioSourceExtension> extension)
{
    if (!extension)
        return;
    extension->Play();
    TrackExtension(extension);
}

// Frame step in three parts: the listener's extension is attached and updated, each tracked source
// extension is updated, and a few entries are checked for sources that have stopped.
void AudioExtensionManager::UpdateExtensions()
{
    EnsureBuiltinDefinitions();
    rt::Ref<AudioListener> listener = GetAudioListener();
    if (listener)
    {
        rt::Ref<AudioListenerExtension> extension = AttachListenerSpatializer(listener);
        if (extension)
            extension->ExtensionUpdate();
    }
    for (int32_t i = 0; i < m_SourceExtensionsToUpdate->get_Count(); ++i)
        m_SourceExtensionsToUpdate->get_Item(i)->ExtensionUpdate();
    // The stop check visits at most an eighth of the list (and one) a frame.
    if (m_NextStopIndex >= m_SourceExtensionsToUpdate->get_Count())
        m_NextStopIndex = 0;
    // Fixes the number of visits for this frame, although removals may shorten the list meanwhile.
    // With 20 entries there are 20 / 8 + 1 = 3 visits; with fewer than 8 there is one.
    const int32_t count = m_SourceExtensionsToUpdate->get_Count();
    if (count == 0)
        return;
    for (int32_t n = 0; n < count / 8 + 1; ++n)
    {
        if (m_SourceExtensionsToUpdate->get_Count() == 0)
            return;
        rt::Ref<AudioSourceExtension> extension = m_SourceExtensionsToUpdate->get_Item(m_NextStopIndex);
        rt::Ref<AudioSource> source = extension->audioSource;
        // An entry stays only while its source exists, is enabled and is playing. The null test
        // comes first because the other two call into the source.
        if (source && source->get_enabled() && source->get_isPlaying())
        {
            m_NextStopIndex = (m_NextStopIndex + 1) % m_SourceExtensionsToUpdate->get_Count();
            continue;
        }
        // After the removal the cursor stays put, because the former last entry now sits at this
        // position and would otherwise be skipped. Only when the last position itself was removed
        // does the cursor go back to 0.
        extension->Stop();
        UntrackExtension(extension);
        if (m_NextStopIndex >= m_SourceExtensionsToUpdate->get_Count())
            m_NextStopIndex = 0;
    }
}
}  // namespace ZeruzEngine

namespace ZeruzEngine::Audio
{
rt::Ref<rt::Array<rt::Ref<AudioMixerGroup>>> AudioMixer::FindMatchingGroups(rt::Ref<System::String> subPath)
{
    // The cast changes only the static type; the elements are not checked, so this relies on the
    // engine returning an array of mixer groups.
    return reinterpret_cast<rt::Array<rt::Ref<AudioMixerGroup>>*>(
        AUDIO_CALL(System::Array*(void*, System::String*), "ZeruzEngine.Audio.AudioMixer::FindMatchingGroups(System.String)")(this, subPath.Get()));
}
bool AudioMixer::SetFloat(rt::Ref<System::String> name, float value)
{
    return AUDIO_CALL(int32_t(void*, System::String*, float), "ZeruzEngine.Audio.AudioMixer::SetFloat(System.String,System.Single)")(this, name.Get(), value) != 0;
}
// The engine call receives the caller's pointer directly. Nothing here writes to value, so test
// the result before relying on it.
bool AudioMixer::GetFloat(rt::Ref<System::String> name, float* value)
{
    return AUDIO_CALL(int32_t(void*, System::String*, float*), "ZeruzEngine.Audio.AudioMixer::GetFloat(System.String,System.Single&)")(this, name.Get(), value) != 0;
}
}  // namespace ZeruzEngine::Audio

namespace ZeruzEngine::Experimental::Audio
{
void AudioSampleProviderSampleFramesHandler::Invoke(rt::Ref<AudioSampleProvider> provider, uint32_t sampleFrameCount)
{
    // The argument slots hold an object pointer for the reference and an address for the number.
    // The address is that of the parameter, valid until Invoke returns.
    void* slots[2] = {provider.GetObject(), &sampleFrameCount};
    Delegates::Invoke(this, slots);
}

// Makes sure that the engine's link to this object is cleared even if nobody called Dispose.
AudioSampleProvider::~AudioSampleProvider() { Dispose(); }

void AudioSampleProvider::Dispose()
{
    // An id of 0 means already disposed, so Dispose can be repeated and the destructor may follow
    // an explicit call.
    if (id == 0)
        return;
    // Clears the engine's pointer to this object while the id is still known; zeroing the id first
    // would leave nothing to identify the provider by.
    InternalSetScriptingPtr(id, nullptr);
    id = 0;
}

void AudioSampleProvider::InvokeSampleFramesAvailable(uint32_t sampleFrameCount)
{
    // The provider passes itself along, so one handler can serve several providers. Without a
    // handler the notice is dropped.
    if (sampleFramesAvailable)
        sampleFramesAvailable->Invoke(this, sampleFrameCount);
}

void AudioSampleProvider::InvokeSampleFramesOverflow(uint32_t sampleFrameCount)
{
    if (sampleFramesOverflow)
        sampleFramesOverflow->Invoke(this, sampleFrameCount);
}

void AudioSampleProvider::InternalSetScriptingPtr(uint32_t providerId, rt::Ref<AudioSampleProvider> provider)
{
    // A static call: the provider is identified by its number, and a null object removes the link.
    AUDIO_CALL(void(uint32_t, void*), "ZeruzEngine.Experimental.Audio.AudioSampleProvider::InternalSetScriptingPtr(System.UInt32,ZeruzEngine.Experimental.Audio.AudioSampleProvider)")(
        providerId, provider.GetObject());
}
}  // namespace ZeruzEngine::Experimental::Audio

// Placed at global scope after the namespaces close, so each type is given by its full name.
ZERUZ_REGISTER(ZeruzEngine::AudioClipPCMReaderCallback)
ZERUZ_REGISTER(ZeruzEngine::AudioClipPCMSetPositionCallback)
ZERUZ_REGISTER(ZeruzEngine::AudioClip)
ZERUZ_REGISTER(ZeruzEngine::AudioBehaviour)
ZERUZ_REGISTER(ZeruzEngine::AudioSource)
ZERUZ_REGISTER(ZeruzEngine::AudioListener)
ZERUZ_REGISTER(ZeruzEngine::AudioLowPassFilter)
ZERUZ_REGISTER(ZeruzEngine::AudioSettingsConfigurationChangeHandler)
ZERUZ_REGISTER(ZeruzEngine::AudioSettings)
ZERUZ_REGISTER(ZeruzEngine::Audio::AudioMixerGroup)
ZERUZ_REGISTER(ZeruzEngine::Audio::AudioMixer)
ZERUZ_REGISTER(ZeruzEngine::Audio::AudioClipPlayable)
ZERUZ_REGISTER(ZeruzEngine::Audio::AudioMixerPlayable)
ZERUZ_REGISTER(ZeruzEngine::Audio::AudioPlayableOutput)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Audio::AudioSampleProviderSampleFramesHandler)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Audio::AudioSampleProviderConsumeSampleFramesFunction)
ZERUZ_REGISTER(ZeruzEngine::Experimental::Audio::AudioSampleProvider)
ZERUZ_REGISTER(ZeruzEngine::AudioSourceExtension)
ZERUZ_REGISTER(ZeruzEngine::AudioListenerExtension)
ZERUZ_REGISTER(ZeruzEngine::ExtensionTypeReference)
ZERUZ_REGISTER(ZeruzEngine::SpatializerExtensionDefinition)
ZERUZ_REGISTER(ZeruzEngine::AmbisonicExtensionDefinition)
ZERUZ_REGISTER(ZeruzEngine::AudioExtensionManager)
