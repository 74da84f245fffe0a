#include "Runtime/Mono/MonoScript.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord MonoScript::s_TypeRecord;

MonoScript::MonoScript(MemLabelId label)
    : TextAsset(label), m_ClassName(label), m_Namespace(label), m_AssemblyName(label)
{
}

MonoScript::~MonoScript()
{
    ReleaseCache();
}

void MonoScript::AwakeFromLoad(int awakeMode)
{
    TextAsset::AwakeFromLoad(awakeMode);
    // Objects made from code (mode 4) bind in the step that follows.
    if ((awakeMode & 4) == 0)
        RebuildCache();
}

void MonoScript::Init(const core::string& text, const char* className, const char* ns, const char* assemblyName)
{
    SetScript(text);
    m_ClassName = className ? className : "";
    m_Namespace = ns ? ns : "";
    m_AssemblyName = assemblyName ? assemblyName : "";
    m_PropertiesHash = Hash128();
}

// The script's text is not stored: the named object's fields, then the
// class's identity.  The assembly name is written too, so that what this
// writer produces reads back whole with both readers.
template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 0x10);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 0x10);
    transfer.Transfer(m_ClassName, "m_ClassName", 0x10);
    transfer.Transfer(m_Namespace, "m_Namespace", 0x10);
    // Written and described as well as read: a copy through memory, and a
    // file the tools make, read back exactly what was written.
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", 0x10);
}
ZERUZ_IMPLEMENT_TRANSFER(MonoScript)

void MonoScript::RebuildCache()
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || manager->m_AssemblyNames.empty())
        return;
    ScriptingClassPtr klass = GetScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str());
    SetCache(GetOrBuildScriptCache(klass, GetInstanceID(), m_ExecutionOrder));
}

void MonoScript::ReleaseCache()
{
    if (m_ScriptCache == nullptr)
        return;
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    MonoScriptCache::Release(cache);
}

void MonoScript::SetCache(MonoScriptCache* cache)
{
    // The new cache is held before the old one is let go: rebinding to the
    // same cache would otherwise free it when this script held its last
    // reference besides the registry's.
    if (cache != nullptr)
        MonoScriptCache::RetainAndRegister(cache);
    ReleaseCache();
    m_ScriptCache = cache;
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

core::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    std::string full = std::string(m_Namespace.c_str()) + "." + m_ClassName.c_str();
    return core::string(full.c_str(), full.size(), kMemString);
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(nullptr, TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    std::string name = ScriptingClassGetName(klass);
    ScriptingClassPtr outer = klass;
    while (ScriptingClassPtr d = ScriptingClassGetDeclaringType(outer))
    {
        name = std::string(ScriptingClassGetName(d)) + "/" + name;
        outer = d;
    }
    script->Init(core::string(), name.c_str(), ScriptingClassGetNamespace(outer), ScriptingClassGetAssemblyName(klass));
    if (MonoManager* manager = GetMonoManagerPtr())
    {
        auto& list = manager->m_Scripts;
        auto at = std::lower_bound(list.begin(), list.end(), script->GetInstanceID());
        if (at == list.end() || *at != script->GetInstanceID())
            list.insert(at, script->GetInstanceID());
    }
    script->AwakeFromLoad(4);
    script->RebuildCache();
    return script;
}

namespace
{
MonoScript* ScriptAt(int32_t id)
{
    Object* o = InstanceIDToObject(id);
    return o != nullptr && o->Is<MonoScript>() ? static_cast<MonoScript*>(o) : nullptr;
}
}  // namespace

MonoScript* FindMonoScriptForClass(const int32_t* scripts, size_t count, ScriptingClassPtr klass)
{
    for (size_t i = 0; i < count; ++i)
        if (MonoScript* s = ScriptAt(scripts[i]); s != nullptr && s->GetClass() == klass)
            return s;
    return nullptr;
}

MonoScript* FindMonoScriptByName(const int32_t* scripts, size_t count, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* dot = std::strrchr(name, '.');
    const std::string className = dot ? std::string(dot + 1) : std::string(name);
    const std::string ns = dot ? std::string(name, static_cast<size_t>(dot - name)) : std::string();
    for (size_t i = 0; i < count; ++i)
    {
        MonoScript* s = ScriptAt(scripts[i]);
        if (s == nullptr || className != s->GetScriptClassName().c_str())
            continue;
        if (dot == nullptr || ns == s->GetNamespace().c_str())
            return s;
    }
    return nullptr;
}

bool CanInstantiateScript(const MonoScript* script, const char* className)
{
    const int32_t type = script != nullptr ? script->GetScriptType() : kScriptTypeNotInitialized;
    if (type == kScriptTypeClassIsAbstract)
    {
        ErrorStringMsg("Can not create instance of abstract class '%s'.", className);
        return false;
    }
    if (type >= 0 && type <= 2)
        return true;
    ErrorStringMsg("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", className);
    return false;
}

namespace
{
bool IsScriptableObjectType(int32_t type) { return type == kScriptTypeScriptableObject || type == 2; }
}  // namespace

bool BehaviourCanAssignScript(bool hostHasGameObject, int32_t currentScriptID, int32_t scriptID)
{
    MonoScript* script = ScriptAt(scriptID);
    if (script == nullptr)
        return true;
    const int32_t type = script->GetScriptType();
    if (hostHasGameObject)
        return !IsScriptableObjectType(type);
    if (currentScriptID == 0)
        return true;
    MonoScript* current = ScriptAt(currentScriptID);
    const int32_t currentType = current != nullptr ? current->GetScriptType() : kScriptTypeNotInitialized;
    if (IsScriptableObjectType(currentType))
        return type != kScriptTypeMonoBehaviour;
    return !IsScriptableObjectType(type);
}

core::string BehaviourInvalidScriptMessage(int32_t scriptType, const core::string& fullClassName)
{
    if (scriptType >= 0)
        return core::string();
    const char* format = GetScriptTypeWarning(scriptType);
    if (format == nullptr)
        return core::string();
    std::string text(format);
    const size_t at = text.find("%s");
    text.replace(at, 2, fullClassName.empty() ? std::string("Unknown") : std::string(fullClassName.data(), fullClassName.size()));
    return core::string(text.c_str(), text.size(), kMemString);
}

ScriptingObjectPtr InstanceIDToScriptingObjectForTransfer(int32_t instanceID, uint32_t transferFlags)
{
    if ((transferFlags & 0x800000u) == 0)
        return InstanceIDToScriptingWrapper(instanceID);
    if (instanceID == 0)
        return nullptr;
    {
        // A registered object gets its wrapper under the registry lock, so it
        // cannot be destroyed in between. Only the map is read here: the
        // persistent manager's locks are taken before the registry lock,
        // never under it.
        ObjectRegistryLock lock;
        if (Object* o = FindLiveObject(instanceID))
            return GetOrCreateScriptingWrapper(o);
    }
    // While a file is read, an object of it that is not read yet cannot be
    // loaded recursively: the persistent manager produces it unread (or
    // answers the one it already read) and the read fills it in later, so
    // the reference gets its wrapper now.
    return GetOrCreateScriptingWrapper(Object::IDToPointerOrLoad(instanceID, true));
}

namespace
{
struct DeferredScriptReference
{
    ScriptingGCHandle holder;  // strong: the slot's memory stays valid
    size_t offset = 0;
    int32_t target = 0;
};
std::mutex s_DeferredLock;
std::vector<DeferredScriptReference> s_Deferred;
}  // namespace

void DeferScriptReferenceIfUnread(ScriptingObjectPtr holder, ScriptingObjectPtr* slot, int32_t instanceID, uint32_t transferFlags)
{
    if (holder == nullptr || slot == nullptr || *slot != nullptr || instanceID == 0)
        return;
    Object* target = nullptr;
    {
        ObjectRegistryLock lock;
        target = FindLiveObject(instanceID);
    }
    // The reference was just looked up, so an object of the file being read
    // is already produced: this answers it without loading anything.
    if (target == nullptr && (transferFlags & kLoadingFromPersistentManager) != 0)
        target = Object::IDToPointerOrLoad(instanceID, true);
    if (target == nullptr || !target->IsScriptComponent() || target->GetCachedScriptingObject() != nullptr)
        return;
    DeferredScriptReference entry;
    ScriptingGCHandleAcquireStrong(entry.holder, holder);
    entry.offset = static_cast<size_t>(reinterpret_cast<uint8_t*>(slot) - static_cast<uint8_t*>(holder));
    entry.target = instanceID;
    std::lock_guard<std::mutex> lock(s_DeferredLock);
    s_Deferred.push_back(entry);
}

void ResolveDeferredScriptReferences(Object& target)
{
    ScriptingObjectPtr instance = target.GetCachedScriptingObject();
    if (instance == nullptr)
        return;
    std::vector<DeferredScriptReference> ready;
    {
        std::lock_guard<std::mutex> lock(s_DeferredLock);
        if (s_Deferred.empty())
            return;
        const int32_t id = target.GetInstanceID();
        auto waiting = std::stable_partition(s_Deferred.begin(), s_Deferred.end(), [id](const DeferredScriptReference& e) { return e.target != id; });
        ready.assign(waiting, s_Deferred.end());
        s_Deferred.erase(waiting, s_Deferred.end());
    }
    for (DeferredScriptReference& entry : ready)
    {
        ScriptingObjectPtr holder = entry.holder.target;
        ScriptingObjectPtr* slot = reinterpret_cast<ScriptingObjectPtr*>(static_cast<uint8_t*>(holder) + entry.offset);
        // A slot set since (the holder read again) keeps its newer value.
        if (holder != nullptr && *slot == nullptr)
            *slot = instance;
        ScriptingGCHandleRelease(entry.holder);
    }
}

void DropDeferredScriptReferences(int32_t target)
{
    std::vector<DeferredScriptReference> dropped;
    {
        std::lock_guard<std::mutex> lock(s_DeferredLock);
        if (s_Deferred.empty())
            return;
        auto kept = std::stable_partition(s_Deferred.begin(), s_Deferred.end(), [target](const DeferredScriptReference& e) { return e.target != target; });
        dropped.assign(kept, s_Deferred.end());
        s_Deferred.erase(kept, s_Deferred.end());
    }
    for (DeferredScriptReference& entry : dropped)
        ScriptingGCHandleRelease(entry.holder);
}

size_t GetDeferredScriptReferenceCount()
{
    std::lock_guard<std::mutex> lock(s_DeferredLock);
    return s_Deferred.size();
}

void RegisterMonoScriptClass()
{
    RegisterTextAssetClass();
    RegisterObjectClass(&MonoScript::s_TypeRecord, {"MonoScript", "", 115, TypeOf<TextAsset>(), false, true},
                        &ProduceObjectOfClass<MonoScript>, sizeof(MonoScript), "Core");
}
