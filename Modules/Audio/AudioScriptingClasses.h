// The Audio module's table of the managed classes and methods it reaches by
// name in "ZeruzEngine.AudioModule.dll": X(slot, is method, lookup, namespace, class, method).
#pragma once
#include <type_traits>

#include "Runtime/Scripting/ScriptingClassTable.h"

// Each row becomes a member of the struct below and, at the same position, a row of kSlots in the
// .cpp. Method rows carry the method's name last and join class and method in the slot name, as in
// AudioClip_InvokePCMReaderCallback_Internal; class rows pass nullptr. WebCamDevice is the only
// row marked kOptional.
#define ZERUZ_AUDIO_SCRIPTING_CLASSES(X) \
    X(AudioClipPlayable, false, kRequired, "ZeruzEngine.Audio", "AudioClipPlayable", nullptr) \
    X(AudioMixerPlayable, false, kRequired, "ZeruzEngine.Audio", "AudioMixerPlayable", nullptr) \
    X(AudioPlayableOutput, false, kRequired, "ZeruzEngine.Audio", "AudioPlayableOutput", nullptr) \
    X(AudioClip_InvokePCMReaderCallback_Internal, true, kRequired, "ZeruzEngine", "AudioClip", "InvokePCMReaderCallback_Internal") \
    X(AudioClip_InvokePCMSetPositionCallback_Internal, true, kRequired, "ZeruzEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal") \
    X(AudioSettings_InvokeOnAudioConfigurationChanged, true, kRequired, "ZeruzEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged") \
    X(AudioSettings_InvokeOnAudioManagerUpdate, true, kRequired, "ZeruzEngine", "AudioSettings", "InvokeOnAudioManagerUpdate") \
    X(AudioSettings_InvokeOnAudioSourcePlay, true, kRequired, "ZeruzEngine", "AudioSettings", "InvokeOnAudioSourcePlay") \
    X(AudioSampleProvider_InvokeSampleFramesAvailable, true, kRequired, "ZeruzEngine.Experimental.Audio", "AudioSampleProvider", "InvokeSampleFramesAvailable") \
    X(AudioSampleProvider_InvokeSampleFramesOverflow, true, kRequired, "ZeruzEngine.Experimental.Audio", "AudioSampleProvider", "InvokeSampleFramesOverflow") \
    X(WebCamDevice, false, kOptional, "ZeruzEngine", "WebCamDevice", nullptr)

struct AudioScriptingClasses
{
// Class rows give a ScriptingClassPtr member and method rows a ScriptingMethodPtr, decided at
// compile time by the flag.
#define ZERUZ_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    ZERUZ_AUDIO_SCRIPTING_CLASSES(ZERUZ_TABLE_SLOT)
#undef ZERUZ_TABLE_SLOT

    static const char* const kAssembly;
    static const ScriptingClassSlot kSlots[];
    // Needed next to kSlots because the array has no bound in this header.
    static const size_t kSlotCount;
};
// 88 bytes with 8-byte pointers. A row added to the list breaks the build until the 11 is raised.
static_assert(sizeof(AudioScriptingClasses) == 11 * sizeof(void*), "11 slots");

AudioScriptingClasses& GetAudioScriptingClasses();
void BuildAudioScriptingClasses();
void ReleaseAudioScriptingClasses();
bool IsAudioScriptingClassesBuilt();

namespace AudioSettingsProxy
{
// The exception pointer defaults to null in all three, for callers that don't look at what the
// managed method threw.
ScriptingObjectPtr InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeOnAudioConfigurationChanged(bool deviceWasChanged, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeOnAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception = nullptr);
}
