/*
 * Ties an object's script reference to the managed runtime through one process-wide table of
 * function pointers, g_Hooks. Setting a script by ID or by class, and binding a copy, all end in
 * SetupManagedInstanceFromScript, which records the ID, class and instance together. The table is
 * kept by pointer, not copied, so it must outlive its use; each hook is tested for null before it
 * is called.
 */
#include "Runtime/Serialize/SerializableManagedRef.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PPtrRemapper.h"

namespace
{
const SerializableManagedRefHooks* g_Hooks = nullptr;
}

void SetSerializableManagedRefHooks(const SerializableManagedRefHooks* hooks)
{
    g_Hooks = hooks;
}

void SerializableManagedRef::SetScriptByInstanceID(SerializableManagedRef& reference, Object& owner, int32_t scriptInstanceID)
{
    reference.m_ScriptInstanceID = scriptInstanceID;
    ScriptingClassPtr scriptClass = g_Hooks != nullptr && g_Hooks->classOfScript != nullptr ? g_Hooks->classOfScript(scriptInstanceID) : nullptr;
    SetupManagedInstanceFromScript(reference, owner, scriptClass, nullptr, scriptInstanceID);
}

void SerializableManagedRef::SetScriptClass(SerializableManagedRef& reference, Object& owner, ScriptingClassPtr scriptClass)
{
    SetupManagedInstanceFromScript(reference, owner, scriptClass, nullptr, reference.m_ScriptInstanceID);
}

std::string SerializableManagedRef::GetScriptClassName(const SerializableManagedRef& reference)
{
    return reference.m_ClassName;
}

std::string SerializableManagedRef::GetFullScriptClassName(const SerializableManagedRef& reference)
{
    // The script object is asked for its name only while IDToPointer finds it. Otherwise the names
    // held here serve: "Game" and "Door" give "Game.Door".
    if (reference.m_ScriptInstanceID != 0 && g_Hooks != nullptr && g_Hooks->scriptFullName != nullptr &&
        Object::IDToPointer(reference.m_ScriptInstanceID) != nullptr)
        return g_Hooks->scriptFullName(reference.m_ScriptInstanceID);
    if (reference.m_Namespace.empty())
        return reference.m_ClassName;
    return reference.m_Namespace + "." + reference.m_ClassName;
}

void SerializableManagedRef::BindCopy(SerializableManagedRef& copy, Object& copyObject, const SerializableManagedRef& source)
{
    // The script setters below leave the names alone, so they are copied here.
    copy.m_Namespace = source.m_Namespace;
    copy.m_ClassName = source.m_ClassName;
    if (source.m_ScriptInstanceID != 0)
        SetScriptByInstanceID(copy, copyObject, source.m_ScriptInstanceID);
    else
        SetScriptClass(copy, copyObject, source.m_Class);
}

ScriptingObjectPtr SetupManagedInstanceFromScript(SerializableManagedRef& reference, Object& owner, ScriptingClassPtr scriptClass,
    ScriptingObjectPtr preset, int32_t scriptInstanceID)
{
    reference.m_ScriptInstanceID = scriptInstanceID;
    reference.m_Class = scriptClass;
    // Without a class or a hook the instance ends up null, so an old instance does not stay behind
    // under a new script.
    ScriptingObjectPtr instance = nullptr;
    if (g_Hooks != nullptr && g_Hooks->setupManagedInstance != nullptr && scriptClass != nullptr)
        instance = g_Hooks->setupManagedInstance(reference, owner, scriptClass, preset);
    reference.m_Instance = instance;
    return instance;
}

void RemapManagedReferences(Object& owner, SerializableManagedRef& reference, PPtrRemapper& remapper, uint32_t metaFlags)
{
    // Non-zero flags concern the script ID alone and end the call; zero flags remap the managed
    // fields, which needs an instance. One call does not do both.
    if (metaFlags != 0)
    {
        const int32_t id = remapper.GetFunctor().GenerateInstanceID(reference.m_ScriptInstanceID, metaFlags);
        if (remapper.WritesBack())
            reference.m_ScriptInstanceID = id;
        return;
    }
    if (reference.m_Instance != nullptr && g_Hooks != nullptr && g_Hooks->remapManagedFields != nullptr)
        g_Hooks->remapManagedFields(reference, owner, remapper);
}
