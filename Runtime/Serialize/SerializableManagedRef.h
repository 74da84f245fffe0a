// The script reference every script-backed object carries, as far as object
// loading, copying and the transfer protocol need it.  The script bindings
// install the operations that reach the managed runtime; without them a
// reference only keeps its script instance ID and class.
#pragma once
#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/ScriptingObjectLink.h"

namespace rt
{
struct RuntimeClass;
}
typedef rt::RuntimeClass RuntimeClass;
typedef RuntimeClass* ScriptingClassPtr;

class Object;
class PPtrRemapper;

class SerializableManagedRef
{
public:
    virtual ~SerializableManagedRef() = default;
    // Defaults: the two queries answer true, the two hooks do nothing.
    virtual bool CanSerialize() const { return true; }
    virtual bool CanRemapReferences() const { return true; }
    virtual void WillRemapReferences() {}
    virtual void DidRemapReferences() {}
    // -2 (script missing) and every ID from 0 up are serializable.
    static bool IsSerializableInstanceID(int32_t instanceID) { return instanceID == -2 || instanceID >= 0; }

    // Give the owner its script and make its managed instance; the owner may
    // be destroyed by the script during the call.
    static void SetScriptByInstanceID(SerializableManagedRef& reference, Object& owner, int32_t scriptInstanceID);
    static void SetScriptClass(SerializableManagedRef& reference, Object& owner, ScriptingClassPtr scriptClass);
    static std::string GetScriptClassName(const SerializableManagedRef& reference);
    // "Namespace.Class", or the class name alone without a namespace.
    static std::string GetFullScriptClassName(const SerializableManagedRef& reference);
    // The copy gets the source's script: by its script instance ID when it
    // has one, else by its managed class.
    static void BindCopy(SerializableManagedRef& copy, Object& copyObject, const SerializableManagedRef& source);

    int32_t GetScriptInstanceID() const { return m_ScriptInstanceID; }
    ScriptingClassPtr GetScriptClass() const { return m_Class; }
    ScriptingObjectPtr GetInstance() const { return m_Instance; }
    void SetInstance(ScriptingObjectPtr instance) { m_Instance = instance; }
    void SetClassNames(const char* classNamespace, const char* className)
    {
        m_Namespace = classNamespace != nullptr ? classNamespace : "";
        m_ClassName = className != nullptr ? className : "";
    }

private:
    int32_t m_ScriptInstanceID = 0;
    ScriptingClassPtr m_Class = nullptr;
    ScriptingObjectPtr m_Instance = nullptr;
    std::string m_Namespace;
    std::string m_ClassName;

    friend ScriptingObjectPtr SetupManagedInstanceFromScript(SerializableManagedRef&, Object&, ScriptingClassPtr, ScriptingObjectPtr, int32_t);
    friend void RemapManagedReferences(Object&, SerializableManagedRef&, PPtrRemapper&, uint32_t);
};

// What the script bindings install.
struct SerializableManagedRefHooks
{
    // The script object's full name for its instance ID ("" when none).
    std::string (*scriptFullName)(int32_t scriptInstanceID) = nullptr;
    // Resolve the class of a script and create or adopt the managed
    // instance (a preset object is reused only when of the script's class).
    ScriptingClassPtr (*classOfScript)(int32_t scriptInstanceID) = nullptr;
    ScriptingObjectPtr (*setupManagedInstance)(SerializableManagedRef& reference, Object& owner, ScriptingClassPtr scriptClass, ScriptingObjectPtr preset) = nullptr;
    // Remap the object references held in the managed fields.
    void (*remapManagedFields)(SerializableManagedRef& reference, Object& owner, PPtrRemapper& remapper) = nullptr;
};
void SetSerializableManagedRefHooks(const SerializableManagedRefHooks* hooks);

ScriptingObjectPtr SetupManagedInstanceFromScript(SerializableManagedRef& reference, Object& owner, ScriptingClassPtr scriptClass,
    ScriptingObjectPtr preset, int32_t scriptInstanceID);

// The remap transfer of a behaviour's script data.
void RemapManagedReferences(Object& owner, SerializableManagedRef& reference, PPtrRemapper& remapper, uint32_t metaFlags);
