// The engine's one way into the managed runtime: small Scripting* operations
// over opaque handles, class and method lookups with their own rules, the
// common core-library table, string conversion, handles, thread attachment
// and internal-call registration with observers.
//
// Thread rule: main thread, or another thread inside a
// ScriptingThreadAttachScope.  Registration happens at start-up on one thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// --- classes -------------------------------------------------------------------
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
int ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
int ScriptingClassArrayElementSize(ScriptingClassPtr klass);
int ScriptingArrayElementSize(ScriptingClassPtr arrayClass);
ScriptingClassPtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsInflated(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr base);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr element, int dimensions);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);

// --- members (appended in declaration order) -----------------------------------------
void ScriptingClassGetMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out);
void ScriptingClassGetFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out);
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name);

// --- methods, fields, types -----------------------------------------------------------
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
int ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int index);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);

const char* ScriptingFieldGetName(ScriptingFieldPtr field);
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
int ScriptingFieldGetOffset(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attribute);

int ScriptingTypeGetKind(ScriptingTypePtr type);
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
char* ScriptingTypeGetName(ScriptingTypePtr type);  // free with RuntimeFree
bool ScriptingTypeIsByRef(ScriptingTypePtr type);
bool ScriptingTypeIsOutParameter(ScriptingTypePtr type);

// --- objects, strings, arrays --------------------------------------------------------
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
void* ScriptingObjectUnbox(ScriptingObjectPtr object);

ScriptingStringPtr ScriptingStringNewFromCString(const char* utf8);
ScriptingStringPtr ScriptingStringNew(const char* utf8, size_t byteLength);
int ScriptingStringLength(ScriptingStringPtr s);
const char16_t* ScriptingStringChars(ScriptingStringPtr s);
core::string ScriptingStringToCoreString(ScriptingStringPtr s);
core::string ScriptingStringRefToCoreString(ScriptingStringPtr const* reference);

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr element, int elementSize, uintptr_t length);
uintptr_t ScriptingArrayLength(ScriptingArrayPtr array);
void* ScriptingArrayElementPtr(ScriptingArrayPtr array, uintptr_t index, int elementSize);
void ScriptingArraySetElement(ScriptingArrayPtr array, uintptr_t index, ScriptingObjectPtr object);

// --- domain, threads, collector -------------------------------------------------------
ScriptingDomainPtr ScriptingGetDomain();
ScriptingImagePtr ScriptingGetCorlibImage();
bool ScriptingIsThreadAttached();
void ScriptingAttachThread();
void ScriptingDetachThread();

// Attaches a thread other than the main thread for the scope and detaches
// it at the end, unless it was attached before: a thread that ends (an audio
// restart ends the mixing thread) must not stay registered with the
// collector.
class ScriptingThreadAttachScope
{
public:
    ScriptingThreadAttachScope();
    ~ScriptingThreadAttachScope();
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;

private:
    bool m_Attached = false;
};

void ScriptingGCCollect();
typedef RuntimeLivenessState ScriptingLivenessState;
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, RuntimeLivenessCallback found, void* userData);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state);
void ScriptingLivenessFromStatics(ScriptingLivenessState* state);
// The strong handles but those skip answers true for (the engine objects'
// own links to their wrappers, say).
void ScriptingLivenessFromStrongHandles(ScriptingLivenessState* state, bool (*skip)(intptr_t handle, void* userData), void* userData);
void ScriptingLivenessEnd(ScriptingLivenessState* state);

// --- handles ------------------------------------------------------------------------
// The record's algorithm over the runtime's handles (the record type is the
// object model's: handle -1 = none, weakness 0/1/2, target for strong ones).
void ScriptingGCHandleAcquire(ScriptingGCHandle& record, ScriptingObjectPtr object, int weakness);
inline void ScriptingGCHandleAcquireStrong(ScriptingGCHandle& record, ScriptingObjectPtr object) { ScriptingGCHandleAcquire(record, object, kScriptingGCHandleStrong); }
inline void ScriptingGCHandleAcquireWeak(ScriptingGCHandle& record, ScriptingObjectPtr object) { ScriptingGCHandleAcquire(record, object, kScriptingGCHandleWeak); }
void ScriptingGCHandleRelease(ScriptingGCHandle& record);
ScriptingObjectPtr ScriptingGCHandleGetTargetFromHandle(intptr_t handle);
// The hooks through which engine objects reach their wrappers' handles.
const ScriptingObjectHooks* GetRuntimeScriptingObjectHooks();

// --- lookups -------------------------------------------------------------------------
// The scripting manager answers class lookups once it exists; until then
// the domain's assemblies are searched by file name.
typedef ScriptingClassPtr (*ScriptingClassFinder)(const char* assembly, const char* ns, const char* name);
void SetScriptingClassFinder(ScriptingClassFinder finder);

ScriptingClassPtr GetScriptingClass(const char* assembly, const char* ns, const char* name);
ScriptingClassPtr FindScriptingClassNested(const char* assembly, const char* ns, const char* name);
ScriptingClassPtr RequireScriptingClass(const char* assembly, const char* ns, const char* name);
ScriptingMethodPtr FindScriptingMethod(const char* assembly, const char* ns, const char* klass, const char* method);
ScriptingMethodPtr RequireScriptingMethod(const char* assembly, const char* ns, const char* klass, const char* method);
ScriptingClassPtr RequireCorlibClass(const char* ns, const char* name);
ScriptingMethodPtr RequireCorlibMethod(const char* ns, const char* klass, const char* method);
ScriptingClassPtr FindModuleScriptingClass(const char* className, const char* moduleName);

enum ScriptingMethodSearchFlags
{
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchNoParameters = 4,
    kSearchThisClassOnly = 8,
};
ScriptingMethodPtr FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* name, int argCount, int flags,
                                                const ScriptingClassPtr* parameterClasses, bool* isInstance = nullptr);
ScriptingMethodPtr FindScriptingMethodByArgCount(ScriptingClassPtr klass, const char* name, int count);
ScriptingMethodPtr ScriptingClassGetMethodByName(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags);
ScriptingMethodPtr FindScriptingMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
ScriptingClassPtr SkipGenericBaseClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

bool IsGenericListClass(ScriptingClassPtr klass);
bool IsGenericDictionaryClass(ScriptingClassPtr klass);
ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass);
core::string FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field);

// --- the common core-library table -------------------------------------------------------
struct CommonScriptingClasses
{
    ScriptingImagePtr engineCoreModule;
    ScriptingClassPtr system_Enum;
    ScriptingClassPtr iEnumerator;
    ScriptingClassPtr system_Object;
    ScriptingClassPtr system_Type;
    ScriptingClassPtr system_ValueType;
    ScriptingClassPtr system_Attribute;
    ScriptingClassPtr fixedBufferAttribute;
    ScriptingClassPtr intPtr;
    ScriptingClassPtr uInt16;
    ScriptingClassPtr uInt32;
    ScriptingClassPtr uInt64;
    ScriptingClassPtr int16;
    ScriptingClassPtr int32;
    ScriptingClassPtr int64;
    ScriptingClassPtr boolean;
    ScriptingClassPtr multicastDelegate;
    ScriptingClassPtr attributeUsageAttribute;
    ScriptingClassPtr hashtable;
    ScriptingClassPtr arrayList;
    ScriptingClassPtr dateTime;
    ScriptingClassPtr iDictionary;
    ScriptingClassPtr iList;
    ScriptingClassPtr sByte;
    ScriptingClassPtr byteClass;
    ScriptingClassPtr charClass;
    ScriptingClassPtr string;
    ScriptingClassPtr floatClass;
    ScriptingClassPtr floatSingleArray;
    ScriptingClassPtr doubleClass;
    ScriptingMethodPtr iEnumerator_MoveNext;
    ScriptingMethodPtr iEnumerator_Current;
    ScriptingMethodPtr iDisposable_Dispose;
};
static_assert(sizeof(CommonScriptingClasses) == 33 * sizeof(void*), "33 slots");
void FillCommonScriptingClasses(CommonScriptingClasses& table);
void ClearCommonScriptingClasses(CommonScriptingClasses& table);

// --- internal calls ---------------------------------------------------------------------
typedef void (*InternalCallObserver)(const char* name, const void* function);
void AddInternalCallObserver(InternalCallObserver observer);
void RegisterInternalCall(const char* name, const void* function);

// --- the per-thread pair kept for the serialization code ------------------------------
void SetThreadScriptingPair(void* first, void* second);
void GetThreadScriptingPair(void** first, void** second);
