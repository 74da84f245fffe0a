// The per-class script cache: the class, whether instances of it may exist
// (and why not), its execution order and the method table of every name the
// engine calls.  All signature checks run once, when the table is built; a
// method that breaks a rule is reported once and left out, so callers only
// test a slot for null.  Caches are shared through the scripting manager's
// registry and reference counted.
//
// Thread rule: built and used on the main thread; the count is atomic.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

enum ScriptType : int32_t
{
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeEditorScriptableObject = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerived = -2,
    kScriptTypeClassDoesNotExist = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeMissingClass = -7,
};

// The text a script reference reports for a script type ("%s" is the class
// name); null for the valid types.
const char* GetScriptTypeWarning(int32_t scriptType);

enum : int
{
    kBuiltinScriptMethodSlots = 29,
    kBuiltinScriptMethodsUsed = 28,
};

enum BuiltinScriptMethod : int
{
    kUpdate = 0,
    kLateUpdate,
    kFixedUpdate,
    kAwake,
    kInternalAwake,
    kStart,
    kMain,
    kOnRenderObject,
    kOnEnable,
    kOnEnableInternal,
    kOnDisable,
    kOnDisableInternal,
    kCoroutineStart,
    kCoroutineMain,
    kOnRenderImage,
    kOnDrawGizmos,
    kOnGUI,
    kOnValidate,
    kOnDestroy,
    kOnAudioFilterRead,
    kOnDidApplyAnimationProperties,
};

struct ClassSerializationCommands;

struct MonoScriptCache
{
    std::atomic<int32_t> refCount;
    ScriptingClassPtr klass;
    dynamic_array<ScriptingMethodPtr> methods;
    int32_t scriptType;
    uint64_t classKey;
    uint8_t isStateMachineBehaviour;
    uint8_t sharedBetweenAnimators;
    int32_t executionOrder;
    // The field command lists, built on first use and published once.
    std::atomic<ClassSerializationCommands*> serializationCommands;
    // Set until the reference the cache was built with finds its owner: the
    // registry, or nobody (then it is dropped).
    std::atomic<bool> builtReferenceUnclaimed;

    MonoScriptCache();
    ~MonoScriptCache();

    // Entry of a builtin slot (0..27) or of native message i (28 + i).
    ScriptingMethodPtr GetMethod(int index) const { return index >= 0 && static_cast<size_t>(index) < methods.size() ? methods[index] : nullptr; }

    // Takes a reference for the caller and enters a new cache into the
    // registry, which keeps the reference the cache was built with.
    static void RetainAndRegister(MonoScriptCache* cache);
    // Drops one reference; the registry's entry goes once only its own
    // reference is left, which frees the cache.
    static void Release(MonoScriptCache* cache, bool askRegistry = true);
    // Caches alive in the process.
    static size_t GetLiveCount();
};

uint64_t ScriptCacheKeyOfClass(ScriptingClassPtr klass);

typedef ScriptingMethodPtr (*ScriptMethodChecker)(ScriptingMethodPtr method, ScriptingClassPtr klass, int contextInstanceID);
void RegisterBuiltinScriptMethod(int slot, ScriptMethodChecker checker, const char* name);
const char* GetBuiltinScriptMethodName(int slot);

MonoScriptCache* GetOrBuildScriptCache(ScriptingClassPtr klass, int contextInstanceID, int32_t executionOrder);
MonoScriptCache* BuildScriptMethodCache(ScriptingClassPtr klass, int contextInstanceID, int32_t executionOrder);

ScriptingMethodPtr CheckOnRenderImageSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, int contextInstanceID);
ScriptingMethodPtr CheckOnAudioFilterReadSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, int contextInstanceID);
bool CheckScriptMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count,
                                 int contextInstanceID);
bool MethodReturnsEnumerator(ScriptingMethodPtr method);

// Instance methods by name through the class hierarchy, cached by
// (class, XXH32 of the name).
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name);
void ClearScriptMethodLookupCache();
size_t GetScriptMethodLookupCacheSize();

// The engine type of a managed class: the class or its nearest base that
// derives from ZeruzEngine.Object and names an engine type
// (ScriptableObject reads as MonoBehaviour).
const struct RuntimeTypeRecord* GetNativeTypeForScriptingClass(ScriptingClassPtr klass);
