// The script asset: one script class named by assembly, namespace and class
// name, its execution order and properties hash, and the class's shared
// script cache once the class is bound.  It derives from the text asset but
// does not store the text.  Lookups of script assets by class and by name
// over the scripting manager's script list.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"

struct MonoScriptCache;

class MonoScript : public TextAsset
{
    ZERUZ_OBJECT_TYPE(MonoScript)
    ZERUZ_DECLARE_TRANSFER(MonoScript)
public:
    explicit MonoScript(MemLabelId label);
    ~MonoScript() override;

    void CleanupBeforeDestroy() override { ReleaseCache(); }
    // The asset collector does not follow a script asset's references.
    bool IgnoredByReferenceCollection() const override { return true; }
    // Binds the class, except for objects made from code (mode bit 4),
    // which bind in the step after the awake.
    void AwakeFromLoad(int awakeMode) override;

    void Init(const core::string& text, const char* className, const char* ns, const char* assemblyName);
    // Binds the class (a missing one gives a cache of type -7) once the
    // scripting manager lists assemblies.
    void RebuildCache();
    void ReleaseCache();
    void SetCache(MonoScriptCache* cache);

    ScriptingClassPtr GetClass() const;
    int32_t GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    const core::string& GetScriptClassName() const { return m_ClassName; }
    const core::string& GetNamespace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    core::string GetScriptFullClassName() const;
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }

    Hash128 m_PropertiesHash;

private:
    int32_t m_ExecutionOrder = 0;
    MonoScriptCache* m_ScriptCache = nullptr;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
};

// A script asset made at run time for a class that has none; entered in
// the scripting manager's script list.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
MonoScript* FindMonoScriptForClass(const int32_t* scripts, size_t count, ScriptingClassPtr klass);
// "Class" compares class names only; "Name.Space.Class" splits at the last dot.
MonoScript* FindMonoScriptByName(const int32_t* scripts, size_t count, const char* name);
// Whether a script object of the class may be made: abstract classes and
// classes that are no scripts log why not.
bool CanInstantiateScript(const MonoScript* script, const char* className);

// The rules a behaviour's script reference applies.  Which scripts a
// behaviour may take: one on a game object never takes a scriptable-object
// script; one without a game object keeps to the kind of script it holds.
// A script that cannot be found is always accepted.
bool BehaviourCanAssignScript(bool hostHasGameObject, int32_t currentScriptID, int32_t scriptID);
// Behaviours and scriptable objects (script types 0, 1 and 2) only.
inline bool IsValidBehaviourScriptType(int32_t scriptType) { return scriptType >= 0 && scriptType <= 2; }
// Why a script of this type cannot back a behaviour ("Unknown" stands for
// an empty class name); empty for the valid types.
core::string BehaviourInvalidScriptMessage(int32_t scriptType, const core::string& fullClassName);

// Object references of managed-field transfers: with flag 0x800000 (the
// loading thread) the id map is read under the object registry lock, and an
// object not loaded yet is produced by the persistent manager, unread.
ScriptingObjectPtr InstanceIDToScriptingObjectForTransfer(int32_t instanceID, uint32_t transferFlags);

// A reference to a script component that is not read yet (a later object of
// the same file) has no managed object to point at: the slot (inside the
// managed object holder) is remembered and filled once that component has
// its instance, so the order objects are read in loses no reference.
void DeferScriptReferenceIfUnread(ScriptingObjectPtr holder, ScriptingObjectPtr* slot, int32_t instanceID, uint32_t transferFlags);
// Fills the slots waiting for this script component's instance.
void ResolveDeferredScriptReferences(Object& target);
// Gives up the slots waiting for the component of that instance ID, which
// will not get an instance (its script made none, or it is destroyed);
// each releases its hold on the holder.
void DropDeferredScriptReferences(int32_t target);
// Slots waiting, for all targets.
size_t GetDeferredScriptReferenceCount();

void RegisterMonoScriptClass();
