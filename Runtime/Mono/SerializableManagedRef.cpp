#include "Runtime/Mono/SerializableManagedRef.h"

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
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"

namespace
{
// The script asset of an ID if it is loaded; never loads.
MonoScript* LoadedScript(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    ObjectRegistryLock lock;
    Object* o = Object::IDToPointer(instanceID, true);
    return o != nullptr && o->Is<MonoScript>() ? static_cast<MonoScript*>(o) : nullptr;
}

std::string FullName(const char* ns, const char* name)
{
    if (ns == nullptr || *ns == '\0')
        return name != nullptr ? name : "";
    return std::string(ns) + "." + (name != nullptr ? name : "");
}

int32_t InstanceIDOf(const Object* host)
{
    return host != nullptr ? host->GetInstanceID() : 0;
}
}  // namespace

MonoScript* ResolveMonoScript(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (MonoScript* script = LoadedScript(instanceID))
        return script;
    Object* o = InstanceIDToObject(instanceID);
    return o != nullptr && o->Is<MonoScript>() ? static_cast<MonoScript*>(o) : nullptr;
}

// --- base operations -------------------------------------------------------------------

bool SerializableManagedRef::PrepareRelease(Object*)
{
    return true;
}

void SerializableManagedRef::Release(Object* host)
{
    if (HasInstance(host))
        SetInstance(host, nullptr);
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        MonoScriptCache::Release(cache);
    }
}

void SerializableManagedRef::RebuildInstance(Object* host, ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    // A host this build leaves without an instance gives up the slots that
    // wait for one, so they do not hold their holders for ever.
    struct GiveUpWaitingSlots
    {
        Object* host;
        ~GiveUpWaitingSlots()
        {
            if (host != nullptr && host->GetCachedScriptingObject() == nullptr)
                DropDeferredScriptReferences(host->GetInstanceID());
        }
    } giveUp{host};
    Release(host);
    // The script counts only when it is of the class asked for: a class set
    // directly keeps an older script ID but is bound as itself.
    MonoScript* script = ResolveMonoScript(m_Script);
    if (script != nullptr && klass != nullptr && script->GetClass() != klass)
        script = nullptr;
    AcquireScriptCache(host, klass, script);
    if (!IsValidScriptType(host, GetScriptType()))
    {
        if (IsWorldPlaying())
        {
            const std::string message = GetInvalidScriptMessage();
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kScriptingWarning, InstanceIDOf(host));
        }
        return;
    }
    ScriptingClassPtr cacheClass = GetClass();
    if (cacheClass == nullptr || host == nullptr)
        return;
    // A given object is taken only when it is of the cache's class: the
    // field commands of the class would otherwise write past an object of
    // another layout.
    if (instance != nullptr && ScriptingObjectGetClass(instance) == cacheClass)
    {
        ConnectScriptingWrapperToObject(host, instance);
        ResolveDeferredScriptReferences(*host);
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr created = NewScriptingWrapperWithConstructor(cacheClass, host, &exception);
    if (created != nullptr && exception != nullptr)
        LogScriptingException(exception, host->GetInstanceID(), nullptr, false);
    if (created == nullptr)
    {
        const std::string name = GetScriptFullClassName();
        DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning, "The script '%s' could not be instantiated!", name.c_str());
    }
    else
        ResolveDeferredScriptReferences(*host);
}

void SerializableManagedRef::ValidateScript(Object*) {}

bool SerializableManagedRef::CanAssignScript(Object*, int32_t)
{
    return true;
}

bool SerializableManagedRef::CanInstantiate(const MonoScript* script, ScriptingClassPtr klass)
{
    const int32_t type = script != nullptr ? script->GetScriptType() : kScriptTypeNotInitialized;
    const char* name = klass != nullptr ? ScriptingClassGetName(klass) : "";
    if (type == kScriptTypeClassIsAbstract)
    {
        ErrorStringMsg("Can not create instance of abstract class '%s'.", name);
        return false;
    }
    if (type == kScriptTypeClassNotDerived || type >= 0)
        return true;
    ErrorStringMsg("Incompatible class %s : can't be instantiated.", name);
    return false;
}

bool SerializableManagedRef::IsValidScriptType(const Object*, int32_t scriptType) const
{
    return scriptType == kScriptTypeClassNotDerived || scriptType >= 0;
}

void SerializableManagedRef::SetScriptCache(MonoScriptCache* cache)
{
    m_ScriptCache = cache;
    if (cache != nullptr)
        MonoScriptCache::RetainAndRegister(cache);
}

// --- queries ---------------------------------------------------------------------------

ScriptingClassPtr SerializableManagedRef::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t SerializableManagedRef::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

int32_t SerializableManagedRef::GetExecutionOrder() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
}

std::string SerializableManagedRef::GetScriptFullClassName() const
{
    if (MonoScript* script = LoadedScript(m_Script))
        return script->GetScriptFullClassName().c_str();
    if (ScriptingClassPtr klass = GetClass())
        return FullName(ScriptingClassGetNamespace(klass), ScriptingClassGetName(klass));
    return std::string();
}

std::string SerializableManagedRef::GetScriptClassName() const
{
    if (MonoScript* script = LoadedScript(m_Script))
        return script->GetScriptClassName().c_str();
    if (ScriptingClassPtr klass = GetClass())
        return ScriptingClassGetName(klass);
    return std::string();
}

// --- changing the script ---------------------------------------------------------------

MonoScript* SerializableManagedRef::FindScriptForClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
    {
        ErrorStringMsg("Instance couldn't be created because type was null.");
        return nullptr;
    }
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    MonoScript* found = nullptr;
    // A copy: resolving an entry may load a script, which may enter itself.
    const std::vector<int32_t> scripts(manager->m_Scripts.begin(), manager->m_Scripts.end());
    for (int32_t id : scripts)
    {
        MonoScript* script = ResolveMonoScript(id);
        if (script != nullptr && script->GetClass() == klass)
        {
            found = script;
            break;
        }
    }
    if (found == nullptr || !CanInstantiate(found, klass))
        return nullptr;
    if (found->GetClass() == nullptr)
    {
        ErrorStringMsg("Instance of %s couldn't be created. All script needs to successfully compile first!", ScriptingClassGetName(klass));
        return nullptr;
    }
    return found;
}

void SerializableManagedRef::SetClass(Object* host, ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        ValidateScript(host);
        return;
    }
    if (MonoScript* script = FindScriptForClass(klass))
        SetScript(host, script->GetInstanceID(), instance);
    else
        RebuildInstance(host, klass, instance);
}

void SerializableManagedRef::SetScript(Object* host, int32_t scriptInstanceID, ScriptingObjectPtr instance)
{
    if (scriptInstanceID == m_Script)
    {
        ValidateScript(host);
        return;
    }
    m_Script = CanAssignScript(host, scriptInstanceID) ? scriptInstanceID : 0;
    MonoScript* script = ResolveMonoScript(m_Script);
    RebuildInstance(host, script != nullptr ? script->GetClass() : nullptr, instance);
}

void SerializableManagedRef::CopyScriptFrom(Object* host, const SerializableManagedRef& other)
{
    if (other.m_Script == 0)
        SetClass(host, other.GetClass(), nullptr);
    else
        SetScript(host, other.m_Script, nullptr);
}

void SerializableManagedRef::AcquireScriptCache(Object* host, ScriptingClassPtr klass, const MonoScript* script)
{
    if (m_ScriptCache != nullptr)
        return;
    ScriptingClassPtr cacheClass = script != nullptr ? script->GetClass() : klass;
    const int32_t order = script != nullptr ? script->GetExecutionOrder() : 0;
    SetScriptCache(GetOrBuildScriptCache(cacheClass, InstanceIDOf(host), order));
}

ScriptingMethodPtr SerializableManagedRef::FindMethod(const Object* host, const char* name) const
{
    if (IsInstanceNull(host) || name == nullptr)
        return nullptr;
    return FindScriptingMethodInHierarchy(GetClass(), name, kSearchInstanceOnly);
}

// --- transfers -------------------------------------------------------------------------

template<class TransferFunction>
void SerializableManagedRef::TransferFields(TransferFunction& transfer, Object* host)
{
    if (!HasInstance(host))
        return;
    ScriptingClassPtr klass = GetClass();
    if (klass == nullptr)
        return;
    TransferScriptingObject(transfer, GetInstance(host), klass, m_ScriptCache);
}

void SerializableManagedRef::Transfer(StreamedBinaryReader& transfer, Object* host, bool scriptPart)
{
    if (!scriptPart)
        return TransferFields(transfer, host);
    PPtr<MonoScript> script;
    transfer.Transfer(script, "m_Script", 0);
    SetScript(host, script.m_InstanceID, nullptr);
}

void SerializableManagedRef::Transfer(StreamedBinaryWriter& transfer, Object* host, bool scriptPart)
{
    if (!scriptPart)
        return TransferFields(transfer, host);
    PPtr<MonoScript> script;
    script.m_InstanceID = m_Script;
    transfer.Transfer(script, "m_Script", 0);
}

void SerializableManagedRef::Transfer(SafeBinaryReader& transfer, Object* host, bool scriptPart)
{
    if (!scriptPart)
    {
        // The stored node of the fields carries the script class's name.
        ScriptingClassPtr klass = GetClass();
        transfer.SetExpectedTypeName(klass != nullptr ? ScriptingClassGetName(klass) : "");
        return TransferFields(transfer, host);
    }
    // Absent from the stored data, the current script stays.
    PPtr<MonoScript> script;
    script.m_InstanceID = m_Script;
    transfer.Transfer(script, "m_Script", 0);
    SetScript(host, script.m_InstanceID, nullptr);
}

void SerializableManagedRef::Transfer(TypeTreeGenerator& transfer, Object* host, bool scriptPart)
{
    if (!scriptPart)
        return TransferFields(transfer, host);
    PPtr<MonoScript> script;
    script.m_InstanceID = m_Script;
    transfer.Transfer(script, "m_Script", 0);
}

void SerializableManagedRef::Transfer(PPtrRemapper& transfer, Object* host, bool scriptPart)
{
    if (!scriptPart)
        return TransferFields(transfer, host);
    const int32_t id = transfer.GetFunctor().GenerateInstanceID(m_Script, transfer.GetMetaFlags());
    if (transfer.WritesBack())
        SetScript(host, id, nullptr);
}

// --- the host's wrapper as the instance ------------------------------------------------

bool ObjectStoredSerializableManagedRef::IsInstanceNull(const Object* host) const
{
    return host == nullptr || host->GetCachedScriptingObject() == nullptr;
}

ScriptingObjectPtr ObjectStoredSerializableManagedRef::GetInstance(const Object* host) const
{
    return host != nullptr ? host->GetCachedScriptingObject() : nullptr;
}

void ObjectStoredSerializableManagedRef::SetInstance(Object* host, ScriptingObjectPtr instance)
{
    if (host != nullptr)
        host->SetCachedScriptingObject(instance);
}
