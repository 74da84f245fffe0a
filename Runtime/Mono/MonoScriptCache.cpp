/*
 * Builds the record of a script class: its script type, its execution order and a table of the
 * methods the engine calls by name, gathered from the class and its parents and checked against
 * expected signatures. The scripting manager is asked first, and a new record is built only when
 * it has none. Records are reference counted, and a new one carries a reference that registration
 * either leaves to the manager or drops. Apart from the records, a map keyed by class and name
 * hash remembers single method lookups until it is cleared, as on a scene unload.
 */
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/SerializationCommands.h"

#include <xxhash.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Utilities/open_hash_map.h"

namespace
{
const char kCacheSourceFile[] = "Runtime/Mono/MonoScriptCache";
const int kBuildErrorMode = 0x804;
const int kBuildWarningMode = 0x200;
const uint32_t kNameHashSeed = 0x8f37154bu;

// The position of a name is its slot in a record's method table, so the order must match the slot
// constants. Start and Main stand here twice because their coroutine forms have slots of their
// own.
const char* g_BuiltinNames[kBuiltinScriptMethodSlots] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "__internalAwake", "Start", "Main", "OnRenderObject",
    "OnEnable", "OnEnableINTERNAL", "OnDisable", "OnDisableINTERNAL", "Start", "Main", "OnRenderImage",
    "OnDrawGizmos", "OnGUI", "OnValidate", "OnDestroy", "OnAudioFilterRead", "OnDidApplyAnimationProperties",
};
// A slot without a checker follows the default rule in BuildScriptMethodCache. A checker replaces
// that rule, and what it returns, null included, goes into the slot.
ScriptMethodChecker g_BuiltinCheckers[kBuiltinScriptMethodSlots] = {};

[[maybe_unused]] const bool g_CheckersSet = [] {
    g_BuiltinCheckers[kOnRenderImage] = &CheckOnRenderImageSignature;
    g_BuiltinCheckers[kOnAudioFilterRead] = &CheckOnAudioFilterReadSignature;
    return true;
}();

int ManagerInstanceID()
{
    MonoManager* m = GetMonoManagerPtr();
    return m != nullptr ? m->GetInstanceID() : 0;
}

void BuildError(const std::string& message, int contextInstanceID)
{
    DebugStringToFile(message.c_str(), 0, kCacheSourceFile, __LINE__, kBuildErrorMode, contextInstanceID, ManagerInstanceID());
}

// Null on either side answers false, so a core class that is not loaded matches no script.
bool DerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && ScriptingClassHasParent(klass, base);
}

std::string ClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetName(klass) : "";
}

std::string TypeRecordName(const RuntimeTypeRecord* type)
{
    return type != nullptr && type->className != nullptr ? type->className : "";
}

// Relies on message indices running from 0 without a gap, because the first null ends the count.
int MessageCount()
{
    int n = 0;
    while (GetMessageByIndex(n) != nullptr)
        ++n;
    return n;
}

// --- the lookup cache by (class, name hash) ---------------------------------------

struct LookupKey
{
    ScriptingClassPtr klass;
    uint32_t nameHash;
    // The hash runs over the raw bytes, so this must hold the same value in each key. Equality
    // ignores it, and two equal keys with different padding would hash apart and miss each other.
    uint32_t padding;
    bool operator==(const LookupKey& o) const { return klass == o.klass && nameHash == o.nameHash; }
};
static_assert(sizeof(LookupKey) == 16, "the key is hashed over its 16 bytes");

struct LookupKeyHash
{
    uint32_t operator()(const LookupKey& key) const { return XXH32(&key, sizeof key, kNameHashSeed); }
};

// A second hash of the name, under another seed, tells two names with one
// key hash apart: a collision would otherwise answer another method.
struct LookupEntry
{
    ScriptingMethodPtr method;
    uint32_t checkHash;
};
const uint32_t kCheckHashSeed = 0x2545f491u;

typedef open_hash_map<LookupKey, LookupEntry, LookupKeyHash> MethodLookupMap;
MethodLookupMap* g_LookupCache = nullptr;

// Entries are keyed by class address. If a class is unloaded and its address used again, an old
// entry would answer with a method of the class that is gone.
void ClearLookupCache()
{
    if (g_LookupCache != nullptr)
        g_LookupCache->clear();
}

void ClearLookupCacheOnUnload(int)
{
    ClearLookupCache();
}

// Runs as a static initializer and again from FindMethodCached when there is no map, so both steps
// test first: a second run neither replaces the map nor registers the callback twice.
void CreateLookupCache(void*)
{
    if (g_LookupCache == nullptr)
        g_LookupCache = ZERUZ_NEW(MethodLookupMap, kMemLazyScriptCache, kMemLazyScriptCache);
    // Emptied whenever a scene goes away: its classes may be gone with it.
    if (!GetEngineCallbackRegistry().sceneUnloaded.IsRegistered(&ClearLookupCacheOnUnload))
        GetEngineCallbackRegistry().sceneUnloaded.Register(&ClearLookupCacheOnUnload);
}

void DestroyLookupCache(void*)
{
    GetEngineCallbackRegistry().sceneUnloaded.Unregister(&ClearLookupCacheOnUnload);
    ZERUZ_DELETE(g_LookupCache, kMemLazyScriptCache);
    // Null makes FindMethodCached create a new map and ClearLookupCache do nothing, where the old
    // pointer would lead both into freed memory.
    g_LookupCache = nullptr;
}

ZERUZ_STATIC_INITIALIZER(s_LookupCache, &CreateLookupCache, &DestroyLookupCache, 0, nullptr);
}  // namespace

// --- the record -------------------------------------------------------------------------

namespace
{
std::atomic<size_t> s_LiveScriptCaches{0};
}

// The count starts at 1 for the reference the record is built with, and builtReferenceUnclaimed
// says that nobody has taken it over yet. RetainAndRegister settles it once.
MonoScriptCache::MonoScriptCache()
    : refCount(1), klass(nullptr), methods(kMemScriptManager), scriptType(kScriptTypeNotInitialized), classKey(0),
      isStateMachineBehaviour(0), sharedBetweenAnimators(0), executionOrder(0), serializationCommands(nullptr),
      builtReferenceUnclaimed(true)
{
    s_LiveScriptCaches.fetch_add(1, std::memory_order_relaxed);
}

MonoScriptCache::~MonoScriptCache()
{
    DestroyClassSerializationCommands(serializationCommands.exchange(nullptr));
    s_LiveScriptCaches.fetch_sub(1, std::memory_order_relaxed);
}

size_t MonoScriptCache::GetLiveCount()
{
    return s_LiveScriptCaches.load(std::memory_order_relaxed);
}

// The complement of the address. A class at 0x1000 gives 0xFFFFFFFFFFFFEFFF, and the null class of
// a missing script gives all ones, which differs from the 0 of a record not yet filled in.
uint64_t ScriptCacheKeyOfClass(ScriptingClassPtr klass)
{
    return ~static_cast<uint64_t>(reinterpret_cast<uintptr_t>(klass));
}

// Takes a reference for the caller and settles the one from the build. A new record goes from 1 to
// 2. If the manager keeps it, the two belong to the manager and the caller; otherwise the built
// one is dropped and 1 is left for the caller. A later call only adds 1, since the flag is already
// down.
void MonoScriptCache::RetainAndRegister(MonoScriptCache* cache)
{
    cache->refCount.fetch_add(1, std::memory_order_relaxed);
    bool registered = false;
    if (MonoManager* m = GetMonoManagerPtr())
        registered = m->RegisterScriptCache(cache) == cache;
    // Without a registry to keep it (none yet, or another cache of the class
    // got there first) the reference the cache was built with has no owner:
    // left, every rebuild of the class would leave one more cache behind.
    if (cache->builtReferenceUnclaimed.exchange(false, std::memory_order_acq_rel) && !registered)
        cache->refCount.fetch_sub(1, std::memory_order_acq_rel);
}

// Gives up one reference and accepts null. The last one deletes the record without asking the
// manager. While others remain, askRegistry passes the class key on to the manager; with false the
// count just drops.
void MonoScriptCache::Release(MonoScriptCache* cache, bool askRegistry)
{
    if (cache == nullptr)
        return;
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (cache->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ZERUZ_DELETE(cache, kMemScriptManager);
        return;
    }
    if (askRegistry)
        if (MonoManager* m = GetMonoManagerPtr())
            m->ReleaseScriptCache(cache->classKey);
}

// Returns a printf format with one %s for the class name, not a finished text. Valid script types
// get null, so test the result before formatting.
const char* GetScriptTypeWarning(int32_t scriptType)
{
    switch (scriptType)
    {
    case kScriptTypeNotInitialized: return "The class named '%s' is not yet initialized!";
    case kScriptTypeClassNotDerived: return "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
    case kScriptTypeClassDoesNotExist: return "The class named '%s' does not exist!";
    case kScriptTypeClassIsAbstract: return "The class named '%s' is abstract. The script class can't be abstract!";
    case kScriptTypeClassIsInterface: return "The class named '%s' is an interface. The script can't be an interface!";
    case kScriptTypeClassIsGeneric: return "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
    case kScriptTypeMissingClass: return "The referenced script (%s) on this Behaviour is missing!";
    default: return nullptr;
    }
}

// Affects only records built afterwards. The name pointer is stored, not copied, so the string
// must stay alive. A null or empty name switches the slot off, and a null checker brings back the
// default rule.
void RegisterBuiltinScriptMethod(int slot, ScriptMethodChecker checker, const char* name)
{
    if (slot < 0 || slot >= kBuiltinScriptMethodSlots)
        return;
    g_BuiltinNames[slot] = name;
    g_BuiltinCheckers[slot] = checker;
}

const char* GetBuiltinScriptMethodName(int slot)
{
    return slot >= 0 && slot < kBuiltinScriptMethodSlots ? g_BuiltinNames[slot] : nullptr;
}

// --- signature checks -------------------------------------------------------------------

bool CheckScriptMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count,
                                 int contextInstanceID)
{
    const std::string header = "Script error (" + ClassName(klass) + "): " + ScriptingMethodGetName(method) + ".\n";
    if (ScriptingMethodGetParamCount(method) != count)
    {
        char text[1024];
        snprintf(text, sizeof text, "%sThe function must have exactly %i parameters.\n%s", header.c_str(), count,
                 "The function will be ignored.");
        BuildError(text, contextInstanceID);
        return false;
    }
    ScriptingClassPtr systemObject = RuntimeClassFromName(RuntimeGetCorlibImage(), "System", "Object");
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr p = ScriptingTypeGetClassOrElementClass(ScriptingMethodGetParamType(method, i));
        ScriptingTypePtr pt = ScriptingMethodGetParamType(method, i);
        // An array parameter is compared by its own class, not its element's.
        if (pt != nullptr && ScriptingTypeGetKind(pt) == rt::kTypeSZArray)
            p = RuntimeTypeGetClass(pt);
        // The test runs from the expected class to the declared one: a parameter may be declared
        // as a base of what the engine passes, or as object, but not as a class derived from it.
        if (p == systemObject || DerivesFrom(expected[i], p))
            continue;
        std::string text = "Script error(" + ClassName(klass) + "): " + ScriptingMethodGetName(method) + ".\n" +
                           "The function parameters have to be of type: ";
        for (int j = 0; j < count; ++j)
            text += ClassName(expected[j]) + (j + 1 < count ? " and " : ".");
        text += "\nThe function will be ignored.";
        BuildError(text, contextInstanceID);
        return false;
    }
    return true;
}

ScriptingMethodPtr CheckOnRenderImageSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, int contextInstanceID)
{
    ScriptingClassPtr rt = GetCoreScriptingClasses().RenderTexture;
    const ScriptingClassPtr expected[2] = {rt, rt};
    return CheckScriptMethodParameters(method, klass, expected, 2, contextInstanceID) ? method : nullptr;
}

ScriptingMethodPtr CheckOnAudioFilterReadSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, int contextInstanceID)
{
    // The accepted signature is (float[], int); the 1 below is the array rank.
    ScriptingClassPtr single = RuntimeClassFromName(RuntimeGetCorlibImage(), "System", "Single");
    const ScriptingClassPtr expected[2] = {ScriptingArrayClassGet(single, 1), RuntimeClassFromName(RuntimeGetCorlibImage(), "System", "Int32")};
    return CheckScriptMethodParameters(method, klass, expected, 2, contextInstanceID) ? method : nullptr;
}

// Compares the return class exactly, so a method returning the generic IEnumerator<T> does not
// count as a coroutine.
bool MethodReturnsEnumerator(ScriptingMethodPtr method)
{
    ScriptingTypePtr ret = ScriptingMethodGetReturnType(method);
    ScriptingClassPtr enumerator = RuntimeClassFromName(RuntimeGetCorlibImage(), "System.Collections", "IEnumerator");
    return ret != nullptr && enumerator != nullptr && RuntimeTypeGetClass(ret) == enumerator;
}

// Walks up the parents until a class name matches a registered native type. Returns null when
// nothing matches before the chain leaves the engine object.
const RuntimeTypeRecord* GetNativeTypeForScriptingClass(ScriptingClassPtr klass)
{
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    const bool scriptClass = DerivesFrom(klass, core.MonoBehaviour) || DerivesFrom(klass, core.ScriptableObject);
    const RuntimeTypeRecord* monoBehaviour = FindTypeByName("MonoBehaviour");
    for (ScriptingClassPtr k = klass; k != nullptr && DerivesFrom(k, core.Object); k = ScriptingClassGetParent(k))
    {
        std::string name = ScriptingClassGetName(k);
        // Scriptable objects map to the native MonoBehaviour type. The namespace test keeps a user
        // class of the same name out of this.
        if (name == "ScriptableObject" && std::strcmp(ScriptingClassGetNamespace(k), "ZeruzEngine") == 0)
            name = "MonoBehaviour";
        const RuntimeTypeRecord* type = FindTypeByName(name.c_str());
        if (type == nullptr)
            continue;
        const bool typeIsScript = monoBehaviour != nullptr && type->IsDerivedFrom(monoBehaviour);
        // A script may share its name with a native type. A MonoBehaviour called Camera would
        // match a native Camera by name, but one is a script and the other is not, so the walk
        // goes on to MonoBehaviour.
        if (typeIsScript == scriptClass)
            return type;
    }
    return nullptr;
}

// --- building -------------------------------------------------------------------------------

namespace
{
// Returns the method if it may receive the message, or null to leave the slot empty. A method
// without parameters passes even when the message carries one, while a parameter is refused when
// the message carries none.
ScriptingMethodPtr CheckMessageMethod(ScriptingMethodPtr method, const MessageIdentifier& message, ScriptingClassPtr klass, int context)
{
    const std::string name = message.name;
    // Only a warning: the method still goes through the checks below and can be bound.
    if (name == "OnLevelWasLoaded")
    {
        char text[1024];
        snprintf(text, sizeof text, "%s was found on %s\n%s", message.name, ClassName(klass).c_str(),
                 "This message has been deprecated and will be removed in a later version of Zeruz.\n"
                 "Add a delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has completed");
        DebugStringToFile(text, 0, "", 0, kBuildWarningMode, context, 0);
    }
    const int params = ScriptingMethodGetParamCount(method);
    if (params > 1)
    {
        BuildError("Script error: " + name + "\nThe message must have 0 or 1 parameters.\nThe message will be ignored.", context);
        return nullptr;
    }
    if (params == 0)
        return method;
    if (message.parameterType == nullptr)
    {
        BuildError("Script error: " + name + "\nThe message may not have any parameters.\nThe message will be ignored.", context);
        return nullptr;
    }
    ScriptingTypePtr pt = ScriptingMethodGetParamType(method, 0);
    ScriptingClassPtr p = ScriptingTypeGetClassOrElementClass(pt);
    if (message.scriptParameterTypeName != nullptr &&
        GetScriptingClass("ZeruzEngine.dll", "ZeruzEngine", message.scriptParameterTypeName) == p && p != nullptr)
        return method;
    if (p == RuntimeClassFromName(RuntimeGetCorlibImage(), "System", "Object"))
        return method;
    if (ScriptingTypeIsByRef(pt))
    {
        BuildError("Script error: " + name + "\n" + (ScriptingTypeIsOutParameter(pt) ? "out" : "ref") +
                       " keyword is not allowed in " + TypeRecordName(message.parameterType) + " parameter.\nThe message will be ignored.",
                   context);
        return nullptr;
    }
    const RuntimeTypeRecord* param = message.parameterType;
    if (param->size != 0)
    {
        const RuntimeTypeRecord* t = GetNativeTypeForScriptingClass(p);
        // A type's descendants are numbered directly after it, so the difference tests whether the
        // message's type is t or derived from it. With t at 40 and a count of 5, 42 gives 2 and
        // passes, while 45 gives 5 and does not. A method may thus declare a base of what is sent.
        if (t != nullptr && param->runtimeTypeIndex - t->runtimeTypeIndex < t->descendantCount)
            return method;
    }
    else if (MonoManager* m = GetMonoManagerPtr())
    {
        if (m->ClassToType(p) == param)
            return method;
    }
    // A message declared with this type takes any class, but ref and out parameters were already
    // refused above.
    if (param == &GetMessageParameterTypes().monoObjectType)
        return method;
    BuildError("Script error: " + name + "\nThis message parameter has to be of type: " + TypeRecordName(param) +
                   "\nThe message will be ignored.",
               context);
    return nullptr;
}
}  // namespace

// Builds a new record on each call and does not register it. A method with a wrong signature is
// logged and costs only its own slot; the rest of the record stays usable.
MonoScriptCache* BuildScriptMethodCache(ScriptingClassPtr klass, int context, int32_t executionOrder)
{
    MonoScriptCache* cache = ZERUZ_NEW(MonoScriptCache, kMemScriptManager);
    cache->klass = klass;
    cache->classKey = ScriptCacheKeyOfClass(klass);
    cache->executionOrder = executionOrder;

    CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The first match decides, so an abstract class that is also generic is reported as abstract,
    // and a MonoBehaviour subclass is accepted only if it is neither.
    if (klass == nullptr)
        cache->scriptType = kScriptTypeMissingClass;
    else if (ScriptingClassIsAbstract(klass))
        cache->scriptType = kScriptTypeClassIsAbstract;
    else if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
        cache->scriptType = kScriptTypeClassIsGeneric;
    else if (DerivesFrom(klass, core.MonoBehaviour))
        cache->scriptType = kScriptTypeMonoBehaviour;
    else if (DerivesFrom(klass, core.ScriptableObject))
        cache->scriptType = kScriptTypeScriptableObject;
    else
        cache->scriptType = kScriptTypeClassNotDerived;
    // A record of an invalid type leaves here with an empty method table and without the
    // scriptCacheCreated call, so check the script type before indexing the methods.
    if (cache->scriptType < 0)
        return cache;

    const int messageCount = MessageCount();
    // Built-in methods come first, then the messages: message 3 sits at kBuiltinScriptMethodsUsed
    // + 3. Null marks a method that the class lacks or that was refused. The size is fixed here,
    // so a message registered later has no slot in this record.
    cache->methods.resize_initialized(kBuiltinScriptMethodsUsed + messageCount, nullptr);

    // Most derived class first, up to and including the engine object.
    dynamic_array<ScriptingMethodPtr> collected(kMemTempAlloc);
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        ScriptingClassGetMethods(k, collected);
        if (k == core.Object)
            break;
    }
    std::map<std::string, ScriptingMethodPtr> byName;
    // Filled from the back so that the most derived method is written last and wins. With
    // Derived.Update at 0 and Base.Update at 1, Base goes in first and is then replaced. Overloads
    // of one name also end up as a single entry.
    for (size_t i = collected.size(); i-- > 0;)
        if (ScriptingMethodIsInstance(collected[i]))
            byName[ScriptingMethodGetName(collected[i])] = collected[i];

    for (int j = 0; j < kBuiltinScriptMethodsUsed; ++j)
    {
        const char* name = g_BuiltinNames[j];
        if (name == nullptr || *name == '\0')
            continue;
        auto it = byName.find(name);
        if (it == byName.end())
            continue;
        ScriptingMethodPtr method = it->second;
        if (g_BuiltinCheckers[j] != nullptr)
            cache->methods[j] = g_BuiltinCheckers[j](method, klass, context);
        else if (ScriptingMethodGetParamCount(method) != 0)
            BuildError("Script error (" + ClassName(klass) + "): " + name + "() can not take parameters.", context);
        else if (MethodReturnsEnumerator(method))
        {
            // An enumerator Start or Main is bound in its coroutine slot. Its plain slot stays
            // null without an error, because the same name is accepted in the other pass.
            if (j == kCoroutineStart || j == kCoroutineMain)
                cache->methods[j] = method;
            else if (j != kStart && j != kMain)
                BuildError("Script error (" + ClassName(klass) + "): " + name + "() can not be a coroutine.", context);
        }
        else
            cache->methods[j] = method;
    }

    for (int i = 0; i < messageCount; ++i)
    {
        const MessageIdentifier* message = GetMessageByIndex(i);
        if (message == nullptr || (message->options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        auto it = byName.find(message->name);
        if (it != byName.end())
            cache->methods[kBuiltinScriptMethodsUsed + i] = CheckMessageMethod(it->second, *message, klass, context);
    }

    // 0 counts as no order given, so the default of the class applies.
    if (cache->executionOrder == 0)
        cache->executionOrder = GetDefaultExecutionOrder(klass);
    // Comes last so that listeners get a record with its methods and order in place.
    GetEngineCallbackRegistry().scriptCacheCreated.Invoke(cache);
    return cache;
}

// Adds no reference to a record it finds and does not register one it builds; RetainAndRegister
// does both. The record is shared, so a new order reaches all its holders: at 100, a call with 0
// keeps 100 and a call with 50 sets 50.
MonoScriptCache* GetOrBuildScriptCache(ScriptingClassPtr klass, int context, int32_t executionOrder)
{
    if (MonoManager* m = GetMonoManagerPtr())
        if (MonoScriptCache* cache = m->FindScriptCache(ScriptCacheKeyOfClass(klass)))
        {
            // Loading threads find caches too: an order already set is not
            // written again.
            if (executionOrder != 0 && cache->executionOrder != executionOrder)
                cache->executionOrder = executionOrder;
            return cache;
        }
    return BuildScriptMethodCache(klass, context, executionOrder);
}

// A null result is remembered too, so asking again for a method that does not exist costs no
// second search.
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    if (g_LookupCache == nullptr)
        CreateLookupCache(nullptr);
    const size_t length = std::strlen(name);
    // The map keeps only hashes of the name, so the caller's string need not outlive the call.
    LookupKey key{klass, XXH32(name, length, kNameHashSeed), 0};
    const uint32_t check = XXH32(name, length, kCheckHashSeed);
    auto it = g_LookupCache->find(key);
    if (it != g_LookupCache->end() && it->value().checkHash == check)
        return it->value().method;
    ScriptingMethodPtr method = FindScriptingMethodInHierarchy(klass, name, kSearchInstanceOnly);
    // On a collision the first name keeps the entry; the other is looked
    // up every time.
    if (it == g_LookupCache->end())
        (*g_LookupCache)[key] = LookupEntry{method, check};
    return method;
}

void ClearScriptMethodLookupCache()
{
    ClearLookupCache();
}

// Reads 0 when there is no map, without creating one.
size_t GetScriptMethodLookupCacheSize()
{
    return g_LookupCache != nullptr ? g_LookupCache->size() : 0;
}
