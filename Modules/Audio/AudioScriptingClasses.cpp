/*
 * Builds the Audio module's table of managed classes and methods, and calls three static
 * AudioSettings methods through it. Each proxy function reads its method slot from the table when
 * it is called, adds the arguments and passes the caller's exception pointer on. The table
 * therefore has to be built before a proxy is used.
 */
#include "Modules/Audio/AudioScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

const char* const AudioScriptingClasses::kAssembly = "ZeruzEngine.AudioModule.dll";

// Rows come out in the same order as the struct's members, because both expand the same list.
const ScriptingClassSlot AudioScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_AUDIO_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
const size_t AudioScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<AudioScriptingClasses> Table;

AudioScriptingClasses& GetAudioScriptingClasses() { return Table::Get(); }
void BuildAudioScriptingClasses() { Table::Build(); }
void ReleaseAudioScriptingClasses() { Table::Release(); }
bool IsAudioScriptingClassesBuilt() { return Table::IsBuilt(); }

namespace AudioSettingsProxy
{
ScriptingObjectPtr InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetAudioScriptingClasses().AudioSettings_InvokeOnAudioManagerUpdate);
    return InvokeClassTableMethod(call, exception);
}
ScriptingObjectPtr InvokeOnAudioConfigurationChanged(bool deviceWasChanged, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetAudioScriptingClasses().AudioSettings_InvokeOnAudioConfigurationChanged);
    // Arguments are added in the order of the managed method's parameters; here there is just one.
    call.AddBoolean(deviceWasChanged);
    return InvokeClassTableMethod(call, exception);
}
ScriptingObjectPtr InvokeOnAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation call(GetAudioScriptingClasses().AudioSettings_InvokeOnAudioSourcePlay);
    call.AddObject(source);
    return InvokeClassTableMethod(call, exception);
}
}  // namespace AudioSettingsProxy
