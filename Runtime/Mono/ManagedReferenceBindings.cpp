/*
 * Supplies the script reference type with what it needs from the scripting host, by way of a table
 * of four function pointers that is installed and cleared as a whole. The hooks turn a script's
 * instance ID into its MonoScript, and from there into a class name, a class or a managed instance
 * bound to its host object. The TransferManagedFields overloads and the remap hook share one
 * template, which runs a transfer over the instance's fields with the class's registered cache.
 * Without an instance or a class that template does nothing.
 */
#include "Runtime/Mono/ManagedReferenceBindings.h"

#include <cstdio>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"

namespace
{
MonoScript* LoadedScript(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The ID may name an object of another class, so the result is checked before the cast; a
    // wrong type gives null, as ID 0 does.
    Object* o = Object::IDToPointer(instanceID, true);
    return o != nullptr && o->Is<MonoScript>() ? static_cast<MonoScript*>(o) : nullptr;
}

std::string ScriptFullName(int32_t instanceID)
{
    MonoScript* script = LoadedScript(instanceID);
    return script != nullptr ? std::string(script->GetScriptFullClassName().c_str()) : std::string();
}

ScriptingClassPtr ClassOfScript(int32_t instanceID)
{
    MonoScript* script = LoadedScript(instanceID);
    return script != nullptr ? script->GetClass() : nullptr;
}

// A given object of the class becomes the host's wrapper; otherwise a new
// instance is made and constructed.  A constructor that throws is logged and
// the instance kept.
ScriptingObjectPtr SetupManagedInstance(SerializableManagedRef& reference, Object& owner, ScriptingClassPtr klass, ScriptingObjectPtr preset)
{
    // A script whose class cannot have instances (abstract, generic, ...)
    // says why, against the host, and gets none.
    if (MonoScript* script = LoadedScript(reference.GetScriptInstanceID()))
    {
        const int32_t type = script->GetScriptType();
        // The predicate is applied to the script type here, not to an instance ID.
        if (!SerializableManagedRef::IsSerializableInstanceID(type))
        {
            if (const char* warning = GetScriptTypeWarning(type))
            {
                char message[1024];
                // The warning is a format string that takes the class name. Text beyond 1023
                // characters is cut off.
                std::snprintf(message, sizeof(message), warning, ScriptingClassGetName(klass));
                DebugStringToFile(message, 0, __FILE__, __LINE__, kScriptingWarning, owner.GetInstanceID());
            }
            return nullptr;
        }
    }
    // The class must match exactly. A preset of a derived class is not adopted, and a new instance
    // is made instead.
    if (preset != nullptr && ScriptingObjectGetClass(preset) == klass)
    {
        // A wrapper the host already has wins; the preset is then left unbound.
        if (owner.GetCachedScriptingObject() != nullptr)
            return owner.GetCachedScriptingObject();
        // The link is set in both directions: the wrapper finds its native object and the host
        // finds its wrapper. Checks for a destroyed object read the first of these.
        SetCachedPtrOnScriptingWrapper(preset, &owner);
        owner.SetCachedScriptingObject(preset);
        return preset;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr instance = NewScriptingWrapperWithConstructor(klass, &owner, &exception);
    if (instance != nullptr && exception != nullptr)
        LogScriptingException(exception, owner.GetInstanceID(), nullptr, false);
    if (instance == nullptr)
        DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning, "The script '%s' could not be instantiated!",
                                SerializableManagedRef::GetFullScriptClassName(reference).c_str());
    return instance;
}

// The registered cache of the class, whose lists are built once; without
// one a list is built for the call.
MonoScriptCache* CacheOf(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && klass != nullptr ? manager->FindScriptCache(ScriptCacheKeyOfClass(klass)) : nullptr;
}

template<class Tr>
void TransferFields(Tr& transfer, SerializableManagedRef& reference)
{
    ScriptingObjectPtr instance = reference.GetInstance();
    ScriptingClassPtr klass = reference.GetScriptClass();
    if (instance == nullptr || klass == nullptr)
        return;
    // CacheOf may give null here, and the transfer then works from the class alone.
    TransferScriptingObject(transfer, instance, klass, CacheOf(klass));
}

void RemapManagedFields(SerializableManagedRef& reference, Object&, PPtrRemapper& remapper)
{
    TransferFields(remapper, reference);
}

// Filled once by a lambda called on the spot, so the table can be const. It has static lifetime,
// as InstallManagedReferenceHooks hands out its address.
const SerializableManagedRefHooks kHooks = [] {
    SerializableManagedRefHooks hooks;
    hooks.scriptFullName = &ScriptFullName;
    hooks.classOfScript = &ClassOfScript;
    hooks.setupManagedInstance = &SetupManagedInstance;
    hooks.remapManagedFields = &RemapManagedFields;
    return hooks;
}();
}  // namespace

void InstallManagedReferenceHooks()
{
    SetSerializableManagedRefHooks(&kHooks);
}

void ClearManagedReferenceHooks()
{
    SetSerializableManagedRefHooks(nullptr);
}

void TransferManagedFields(StreamedBinaryReader& t, SerializableManagedRef& r) { TransferFields(t, r); }
void TransferManagedFields(StreamedBinaryWriter& t, SerializableManagedRef& r) { TransferFields(t, r); }
void TransferManagedFields(SafeBinaryReader& t, SerializableManagedRef& r)
{
    // The stored node of the fields carries the script class's name.
    ScriptingClassPtr klass = r.GetScriptClass();
    // Set before TransferFields starts reading. Without a class the name is empty and
    // TransferFields returns at once.
    t.SetExpectedTypeName(klass != nullptr ? ScriptingClassGetName(klass) : "");
    TransferFields(t, r);
}
void TransferManagedFields(TypeTreeGenerator& t, SerializableManagedRef& r) { TransferFields(t, r); }
void TransferManagedFields(PPtrRemapper& t, SerializableManagedRef& r) { TransferFields(t, r); }
