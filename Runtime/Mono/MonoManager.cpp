/*
 * Brings the scripting domain up when the manager awakes and takes it down in the destructor. The
 * awake puts the manager in its context slot, opens the listed assemblies, installs the class
 * finder, then fills the common classes and the type tables, in an order the later steps depend
 * on. A lookup through the finder goes by assembly name to an opened image and, for the first
 * assembly, may go on to others. The image list runs parallel to the stored assembly names and
 * types, so one index serves all three. Script caches are kept by key behind a mutex of their own.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/SerializationCommands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

// Both records are filled in by RegisterMonoManagerClass, which has to run before anything relies
// on these types.
RuntimeTypeRecord ScriptingManager::s_TypeRecord;
RuntimeTypeRecord MonoManager::s_TypeRecord;

// The script list as it is stored: a set of script references.  In memory
// the manager keeps the bare instance IDs, sorted and without duplicates.
struct StoredScriptSet : std::vector<PPtr<MonoScript>>
{
};

// Gives the wrapper the stored type name "set" while its elements are still transferred like those
// of an ordinary array.
template<>
struct SerializeTraits<StoredScriptSet>
{
    static const char* GetTypeString() { return "set"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(StoredScriptSet& data, TransferFunction& transfer) { transfer.TransferSTLStyleArray(data); }
};

namespace
{
const char kEngineAssembly[] = "ZeruzEngine.dll";

// The finder the awake installs. It fetches the manager from the context on each call, so it holds
// no pointer that could outlive the manager.
ScriptingClassPtr FindClassThroughManager(const char* assembly, const char* ns, const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
    {
        // With no manager there is no index of opened images, so the assembly is opened by name
        // and only that one image is searched.
        ScriptingImagePtr image = RuntimeGetAssemblyImage(RuntimeOpenAssembly(RuntimeGetDomain(), assembly));
        return RuntimeClassFromName(image, ns, name);
    }
    return manager->FindClass(assembly, ns, name);
}

// Cuts at the last slash first and the last dot second, so a dot in a folder name does no harm:
// "a.b/Game.Core.dll" gives "Game.Core". A name without a dot comes back whole.
std::string NameWithoutFolderAndExtension(const std::string& name)
{
    size_t slash = name.find_last_of('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}
}  // namespace

// --- ScriptingManager -----------------------------------------------------------------

ScriptingManager::ScriptingManager(MemLabelId label)
    : GlobalGameManager(label),
      m_Scripts(stl_allocator<int32_t>(label)),
      m_AssemblyNames(stl_allocator<core::string>(label)),
      m_AssemblyTypes(stl_allocator<int32_t>(kMemDynamicArray))
{
    ClearCommonScriptingClasses(m_CommonClasses);
}

ScriptingManager::~ScriptingManager() = default;

template<class TransferFunction>
void ScriptingManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(3);
    // The IDs travel as script references rather than plain integers, which lets the transfer
    // translate them; they are copied back afterwards in either direction.
    StoredScriptSet scripts;
    scripts.resize(m_Scripts.size());
    for (size_t i = 0; i < m_Scripts.size(); ++i)
        scripts[i].m_InstanceID = m_Scripts[i];
    transfer.Transfer(scripts, "m_Scripts");
    // Reading and remapping may have changed the IDs.
    m_Scripts.resize(scripts.size());
    for (size_t i = 0; i < scripts.size(); ++i)
        m_Scripts[i] = scripts[i].m_InstanceID;
    if (transfer.IsReading())
    {
        // Restores the sorted, duplicate-free form after the IDs were translated: 30, 10, 30
        // becomes 10, 30. CreateMonoScriptForClass finds its insertion point by binary search and
        // depends on this order.
        std::sort(m_Scripts.begin(), m_Scripts.end());
        m_Scripts.erase(std::unique(m_Scripts.begin(), m_Scripts.end()), m_Scripts.end());
    }
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
    transfer.Align();
}

// Adds no fields to the base's stored form. The images and the name index are rebuilt by
// LoadAssemblies instead of being stored.
template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    ScriptingManager::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(MonoManager)

const RuntimeTypeRecord* ScriptingManager::ClassToType(ScriptingClassPtr klass) const
{
    // The binary search holds only because RebuildClassTypeTables leaves the pairs sorted by class
    // pointer; before the first rebuild the table is empty and the answer is null.
    auto it = std::lower_bound(m_ClassToType.begin(), m_ClassToType.end(), klass,
                               [](const std::pair<ScriptingClassPtr, const RuntimeTypeRecord*>& p, ScriptingClassPtr k) { return p.first < k; });
    return it != m_ClassToType.end() && it->first == klass ? it->second : nullptr;
}

ScriptingClassPtr ScriptingManager::TypeToClass(const RuntimeTypeRecord* type) const
{
    // An index past the table's end belongs to a type the last rebuild did not cover, and gives
    // null.
    if (type == nullptr || type->runtimeTypeIndex >= m_ClassPerType.size())
        return nullptr;
    return m_ClassPerType[type->runtimeTypeIndex];
}

ScriptingObjectPtr ScriptingManager::NewInstance(ScriptingClassPtr klass) const
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}

// Needs the common classes filled first, since the bool, int and float pairs are taken from them.
// Both tables are built anew, so a repeated call leaves no stale entries.
void ScriptingManager::RebuildClassTypeTables()
{
    std::vector<const RuntimeTypeRecord*> types;
    CollectDerivedTypes(TypeOf<Object>(), types, 0);
    RuntimeTypeRegistry* registry = GetRuntimeTypeRegistry();
    size_t typeCount = registry != nullptr ? static_cast<size_t>(registry->GetRuntimeTypeCount()) : 0;
    // The table is indexed by runtime type index, so it must reach the highest one: a registry
    // count of 10 with a type at index 12 gives 13 slots.
    for (const RuntimeTypeRecord* t : types)
        typeCount = std::max<size_t>(typeCount, t->runtimeTypeIndex + 1);
    m_ClassPerType.assign(typeCount, nullptr);
    m_ClassToType.clear();
    for (const RuntimeTypeRecord* t : types)
    {
        ScriptingClassPtr own = FindEngineClassForType(t);
        ScriptingClassPtr klass = own;
        // A type without a managed class of its own borrows that of its nearest base that has one.
        // Object is the last base tried, and the slot stays null if that fails too.
        for (const RuntimeTypeRecord* b = t->base; klass == nullptr && b != nullptr; b = b->base)
        {
            klass = FindEngineClassForType(b);
            if (b == TypeOf<Object>())
                break;
        }
        m_ClassPerType[t->runtimeTypeIndex] = klass;
        // Only a type's own class enters the reverse pairs. A borrowed class would otherwise lead
        // from the base's class to one of its derived types.
        if (own != nullptr)
            m_ClassToType.emplace_back(own, t);
    }
    const MessageParameterTypes& pseudo = GetMessageParameterTypes();
    const struct
    {
        const char* className;
        const char* moduleName;
        const RuntimeTypeRecord* type;
    } pseudoTypes[] = {
        {"Collision", "Physics", &pseudo.collisionType},
        {"Collision2D", "Physics2D", &pseudo.collision2DType},
    };
    // Message parameter classes that have no engine object type are paired with pseudo type
    // records, so ClassToType can answer for them as well. A class that is not found is left out.
    for (const auto& p : pseudoTypes)
        if (ScriptingClassPtr k = FindModuleScriptingClass(p.className, p.moduleName))
            m_ClassToType.emplace_back(k, p.type);
    if (m_CommonClasses.boolean != nullptr)
        m_ClassToType.emplace_back(m_CommonClasses.boolean, &pseudo.boolType);
    if (m_CommonClasses.int32 != nullptr)
        m_ClassToType.emplace_back(m_CommonClasses.int32, &pseudo.intType);
    if (m_CommonClasses.floatClass != nullptr)
        m_ClassToType.emplace_back(m_CommonClasses.floatClass, &pseudo.floatType);
    // The sort has to be stable because the erase below keeps the first pair of each class, so the
    // pair added earliest wins. With B-t1, A-t2, B-t3 the result is A-t2, B-t1, and engine types
    // take precedence over pseudo types.
    std::stable_sort(m_ClassToType.begin(), m_ClassToType.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_ClassToType.erase(std::unique(m_ClassToType.begin(), m_ClassToType.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        m_ClassToType.end());
}

// --- MonoManager ----------------------------------------------------------------------------

MonoManager::MonoManager(MemLabelId label) : ScriptingManager(label)
{
    // No stack trace callback is wanted until the awake has filled the classes and tables; the
    // awake then installs one.
    SetLogStackTraceCallback(nullptr);
}

MonoManager::~MonoManager()
{
    // Set before any teardown, so code reached from the steps below sees IsDestroying answer true.
    m_Destroying = 1;
    SetLogStackTraceCallback(nullptr);
    // Undoes the domain steps only if the awake got as far as opening assemblies. The class finder
    // is removed last and so remains installed while the cleanups run.
    if (m_DomainUp)
    {
        SetExtractStringFromExceptionMethod(nullptr);
        CleanupBuiltinSerializationTables();
        CleanupDomainScriptingClasses(m_CommonClasses);
        SetScriptingClassFinder(nullptr);
    }
    // Another manager may have taken the slot since, and its entry must stay.
    if (GetManagerPtrFromContext(kMonoManager) == this)
        SetManagerPtrInContext(kMonoManager, nullptr);
    // Lets go of the registry's references after the domain cleanup; the map is cleared afterwards
    // so that no released pointer remains in it.
    for (auto& entry : m_ScriptCaches)
        if (entry.second != nullptr)
            MonoScriptCache::Release(entry.second, false);
    m_ScriptCaches.clear();
}

void MonoManager::LoadAssemblies()
{
    // One slot for each listed name, null for an empty name or an assembly that did not open.
    // Skipping such entries instead would shift the later indices away from m_AssemblyNames and
    // m_AssemblyTypes.
    m_Images.assign(m_AssemblyNames.size(), nullptr);
    m_AssemblyIndex.clear();
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        ScriptingImagePtr image = RuntimeGetAssemblyImage(RuntimeOpenAssembly(RuntimeGetDomain(), name.c_str()));
        m_Images[i] = image;
        if (image == nullptr)
            continue;
        std::string full(name.c_str());
        // Entered under the listed name and the bare one, so "Game.dll" and "Game" both lead to
        // the same index. If two assemblies share a key, the later one takes it.
        m_AssemblyIndex[full] = static_cast<int32_t>(i);
        m_AssemblyIndex[NameWithoutFolderAndExtension(full)] = static_cast<int32_t>(i);
    }
}

void MonoManager::AwakeFromLoad(int awakeMode)
{
    (void)awakeMode;
    SetManagerPtrInContext(kMonoManager, this);
    // A domain is set up only inside a started runtime; an engine started
    // without one keeps the manager's lists and nothing else.
    if (!IsScriptingRuntimeStarted())
        return;
    // Fills the index that FindClass reads, so it comes before the finder is installed.
    LoadAssemblies();
    SetScriptingClassFinder(&FindClassThroughManager);
    // Tells the destructor that there is a domain setup to undo.
    m_DomainUp = true;
    ZeruzSynchronizationContextProxy::InitializeSynchronizationContext();
    {
        // The handler is optional: without the method nothing is invoked. An exception goes into a
        // local variable and does not stop the awake.
        ScriptingInvocation call(FindScriptingMethod(kEngineAssembly, "ZeruzEngine", "UnhandledExceptionHandler", "RegisterUECatcher"));
        if (call.method != nullptr)
        {
            ScriptingExceptionPtr exception = nullptr;
            InvokeScriptingMethod(call, &exception, false);
        }
    }
    // Comes before RebuildClassTypeTables, which reads the common classes filled here.
    SetupDomainScriptingClasses(m_CommonClasses);
    SetExtractStringFromExceptionMethod(GetCoreScriptingClasses().StackTraceUtility_ExtractStringFromExceptionInternal);
    RebuildClassTypeTables();
    SetLogStackTraceCallback(ScriptingStackTraceCallback);
    RegisterBuiltinSerializationTables();
    // Subscribers are called once the classes, type tables and serialization tables are in place,
    // but before the listed scripts are loaded.
    GetEngineCallbackRegistry().domainSetUp.Invoke();
    // The script assets the manager lists are loaded (and bound to their
    // classes) now: a scene's behaviours resolve their script while the
    // scene is read, when nothing else may be loaded.
    for (int32_t id : m_Scripts)
        InstanceIDToObject(id);
}

ScriptingClassPtr MonoManager::FindClass(const char* assembly, const char* ns, const char* name) const
{
    if (assembly == nullptr || ns == nullptr || name == nullptr)
        return nullptr;
    // The core library is answered from the runtime's own image, whether or not the assembly list
    // names it.
    if (std::strcmp(assembly, "mscorlib.dll") == 0)
        return RuntimeClassFromName(RuntimeGetCorlibImage(), ns, name);
    auto it = m_AssemblyIndex.find(assembly);
    if (it == m_AssemblyIndex.end())
        return nullptr;
    const int32_t index = it->second;
    ScriptingClassPtr k = RuntimeClassFromName(m_Images[index], ns, name);
    // Only the assembly at index 0 passes a miss on to others; a miss in any other assembly is
    // final.
    if (k != nullptr || index != 0)
        return k;
    for (size_t i = 1; i < m_Images.size(); ++i)
    {
        // Takes part if either bit of the mask 6 is set: types 2, 4 and 6 are searched, 1 and 8
        // are not. Images that failed to open or have no type entry are skipped.
        if (m_Images[i] == nullptr || i >= m_AssemblyTypes.size() || (m_AssemblyTypes[i] & 6) == 0)
            continue;
        if ((k = RuntimeClassFromName(m_Images[i], ns, name)) != nullptr)
            return k;
    }
    return nullptr;
}

int MonoManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    // Assemblies that did not open hold null slots, so a null image would otherwise match the
    // first of them.
    if (image == nullptr)
        return -1;
    for (size_t i = 0; i < m_Images.size(); ++i)
        if (m_Images[i] == image)
            return static_cast<int>(i);
    return -1;
}

ScriptingImagePtr MonoManager::GetAssemblyImage(int index) const
{
    // Negative indices are accepted, so the -1 from GetAssemblyIndexFromImage can be passed
    // straight in and gives null.
    return index >= 0 && static_cast<size_t>(index) < m_Images.size() ? m_Images[index] : nullptr;
}

core::string MonoManager::GetAssemblyName(int index) const
{
    // Also serves as the range check for the name list. A listed assembly that did not open
    // therefore yields an empty name.
    if (GetAssemblyImage(index) == nullptr)
        return core::string(kMemString);
    return m_AssemblyNames[index];
}

MonoScriptCache* MonoManager::FindScriptCache(uint64_t key) const
{
    std::lock_guard<std::mutex> lock(m_ScriptCacheMutex);
    auto it = m_ScriptCaches.find(key);
    return it != m_ScriptCaches.end() ? it->second : nullptr;
}

// The first cache entered under a key stays. Callers must go on with the returned pointer, which
// may differ from the one passed in. The argument is read at once and must not be null.
MonoScriptCache* MonoManager::RegisterScriptCache(MonoScriptCache* cache)
{
    std::lock_guard<std::mutex> lock(m_ScriptCacheMutex);
    MonoScriptCache*& entry = m_ScriptCaches[cache->classKey];
    if (entry == nullptr)
        entry = cache;
    return entry;
}

void MonoManager::ReleaseScriptCache(uint64_t key)
{
    std::lock_guard<std::mutex> lock(m_ScriptCacheMutex);
    auto it = m_ScriptCaches.find(key);
    if (it == m_ScriptCaches.end() || it->second == nullptr)
        return;
    MonoScriptCache* cache = it->second;
    // A count of 1 means that only the registry still holds the cache. At 2 or more someone else
    // uses it, and the entry stays for later lookups.
    if (cache->refCount.load(std::memory_order_acquire) > 1)
        return;
    // Erased before the release, so the map does not keep a pointer to a cache that may be gone.
    m_ScriptCaches.erase(it);
    MonoScriptCache::Release(cache, false);
}

// Null until a manager's awake has filled the slot, and again after that manager is destroyed.
MonoManager* GetMonoManagerPtr()
{
    return static_cast<MonoManager*>(GetManagerPtrFromContext(kMonoManager));
}

// For callers that know the manager is there; others use GetMonoManagerPtr and test for null.
MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

// --- domain classes -------------------------------------------------------------------------

void SetupDomainScriptingClasses(CommonScriptingClasses& common)
{
    RunScriptingClassLookups();
    FillCommonScriptingClasses(common);
    if (ScriptingClassProxyRegistry* registry = GetScriptingClassProxyRegistry())
        registry->AcquireAll();
    if (ScriptingMethodPtr setFolder = GetCoreScriptingClasses().StackTraceUtility_SetProjectFolder)
    {
        // The folder the engine resolves relative paths against (the
        // player's data folder), not the process's working directory.
        FileSystem* fs = GetFileSystem();
        std::string folder = fs != nullptr ? fs->GetCurrentDirectory().c_str() : "";
        // The slash is added only to a real path: "/data/Game" becomes "/data/Game/", while an
        // unknown folder stays empty instead of turning into the root "/".
        if (!folder.empty())
            folder += "/";
        ScriptingInvocation call(setFolder);
        call.AddString(folder.c_str());
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingMethod(call, &exception, false);
    }
}

// Runs in the opposite order to the setup: proxies first, then the cleanup callbacks, and the
// common classes last.
void CleanupDomainScriptingClasses(CommonScriptingClasses& common)
{
    if (ScriptingClassProxyRegistry* registry = GetScriptingClassProxyRegistry())
        registry->ReleaseAll();
    RunScriptingClassCleanups();
    ClearCommonScriptingClasses(common);
}

ScriptingClassPtr FindEngineClassForType(const RuntimeTypeRecord* type)
{
    if (type == nullptr || type->className == nullptr)
        return nullptr;
    // Classes of a managed sub-namespace (the mixers' "ZeruzEngine.Audio")
    // name it in their registration; other native namespaces are the engine's own.
    const bool ownNamespace = type->classNamespace != nullptr && std::strncmp(type->classNamespace, "ZeruzEngine.", 12) == 0;
    // The prefix test includes the dot: "ZeruzEngine.Audio" is passed on as it is, while a null,
    // empty or unrelated namespace is looked up as "ZeruzEngine".
    return GetScriptingClass(kEngineAssembly, ownNamespace ? type->classNamespace : "ZeruzEngine", type->className);
}

void RegisterMonoManagerClass()
{
    // Registered ahead of MonoManager, which names this record as its base. It has no produce
    // function; only MonoManager supplies one.
    RegisterObjectClass(&ScriptingManager::s_TypeRecord, {"ScriptingManager", "", -1, TypeOf<GlobalGameManager>(), true, false},
                        nullptr, sizeof(ScriptingManager), "Core");
    RegisterObjectClass(&MonoManager::s_TypeRecord, {"MonoManager", "", 116, &ScriptingManager::s_TypeRecord, false, true},
                        &ProduceObjectOfClass<MonoManager>, sizeof(MonoManager), "Core");
}
