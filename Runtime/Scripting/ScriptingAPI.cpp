#include "Runtime/Scripting/ScriptingAPI.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Strings/ConvertUTF.h"

// --- classes -------------------------------------------------------------------

const char* ScriptingClassGetName(ScriptingClassPtr k) { return RuntimeClassGetName(k); }
const char* ScriptingClassGetNamespace(ScriptingClassPtr k) { return RuntimeClassGetNamespace(k); }
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr k) { return RuntimeClassGetParent(k); }
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr k) { return RuntimeClassGetDeclaringClass(k); }
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr k) { return RuntimeClassGetImage(k); }
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr k) { return RuntimeClassGetAssemblyName(k); }
uint32_t ScriptingClassGetFlags(ScriptingClassPtr k) { return RuntimeClassGetFlags(k); }
int ScriptingClassGetInstanceSize(ScriptingClassPtr k) { return RuntimeClassGetInstanceSize(k); }

int ScriptingClassArrayElementSize(ScriptingClassPtr k)
{
    if (k == nullptr)
        return 0;
    // References take a pointer; value types (primitives, enums, structs)
    // take the value size the runtime records for them.
    return RuntimeClassIsValueType(k) ? RuntimeClassArrayElementSize(k) : 8;
}

int ScriptingArrayElementSize(ScriptingClassPtr arrayClass) { return RuntimeClassArrayElementSize(arrayClass); }
ScriptingClassPtr ScriptingClassGetEnumBaseType(ScriptingClassPtr k) { return RuntimeClassGetEnumBaseType(k); }
bool ScriptingClassIsValueType(ScriptingClassPtr k) { return RuntimeClassIsValueType(k); }
bool ScriptingClassIsEnum(ScriptingClassPtr k) { return RuntimeClassIsEnum(k); }
bool ScriptingClassIsGeneric(ScriptingClassPtr k) { return RuntimeClassIsGeneric(k); }
bool ScriptingClassIsInflated(ScriptingClassPtr k) { return RuntimeClassIsInflated(k); }
bool ScriptingClassIsAbstract(ScriptingClassPtr k) { return RuntimeClassIsAbstract(k); }
bool ScriptingClassIsInterface(ScriptingClassPtr k) { return RuntimeClassIsInterface(k); }
bool ScriptingClassHasAttribute(ScriptingClassPtr k, ScriptingClassPtr a) { return RuntimeClassHasAttribute(k, a); }
bool ScriptingClassIsSubclassOf(ScriptingClassPtr k, ScriptingClassPtr base) { return RuntimeClassIsSubclassOf(k, base, true); }
bool ScriptingClassHasParent(ScriptingClassPtr k, ScriptingClassPtr base) { return RuntimeClassHasParent(k, base); }
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr element, int dimensions) { return RuntimeArrayClassGet(element, dimensions); }
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr k) { return RuntimeClassGetType(k); }
ScriptingObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr k) { return k ? RuntimeTypeGetObject(RuntimeClassGetType(k)) : nullptr; }
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr t) { return t ? RuntimeClassFromTypeObject(ToRuntimeObject(t)) : nullptr; }
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr t) { return RuntimeClassFromType(t); }

// --- members -------------------------------------------------------------------------

void ScriptingClassGetMethods(ScriptingClassPtr k, dynamic_array<ScriptingMethodPtr>& out)
{
    void* it = nullptr;
    while (ScriptingMethodPtr m = RuntimeClassGetMethods(k, &it))
        out.push_back(m);
}

void ScriptingClassGetFields(ScriptingClassPtr k, dynamic_array<ScriptingFieldPtr>& out)
{
    void* it = nullptr;
    while (ScriptingFieldPtr f = RuntimeClassGetFields(k, &it))
        out.push_back(f);
}

void ScriptingClassGetNestedTypes(ScriptingClassPtr k, dynamic_array<ScriptingClassPtr>& out)
{
    void* it = nullptr;
    while (ScriptingClassPtr n = RuntimeClassGetNestedTypes(k, &it))
        out.push_back(n);
}

ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr k, const char* name) { return RuntimeClassGetFieldFromName(k, name); }

// --- methods, fields, types ----------------------------------------------------------------

const char* ScriptingMethodGetName(ScriptingMethodPtr m) { return RuntimeMethodGetName(m); }
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr m) { return RuntimeMethodGetClass(m); }
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr m) { return RuntimeMethodGetReturnType(m); }
int ScriptingMethodGetParamCount(ScriptingMethodPtr m) { return RuntimeMethodGetParamCount(m); }
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr m, int index) { return RuntimeMethodGetParamType(m, index); }
bool ScriptingMethodIsInstance(ScriptingMethodPtr m) { return RuntimeMethodIsInstance(m); }
bool ScriptingMethodHasAttribute(ScriptingMethodPtr m, ScriptingClassPtr a) { return RuntimeMethodHasAttribute(m, a); }
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr o, ScriptingMethodPtr m) { return RuntimeObjectGetVirtualMethod(ToRuntimeObject(o), m); }

const char* ScriptingFieldGetName(ScriptingFieldPtr f) { return RuntimeFieldGetName(f); }
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr f) { return RuntimeFieldGetFlags(f); }
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr f) { return RuntimeFieldGetParent(f); }
int ScriptingFieldGetOffset(ScriptingFieldPtr f) { return static_cast<int>(RuntimeFieldGetOffset(f)); }
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr f) { return RuntimeFieldGetType(f); }
bool ScriptingFieldHasAttribute(ScriptingFieldPtr f, ScriptingClassPtr a) { return RuntimeFieldHasAttribute(f, a); }

int ScriptingTypeGetKind(ScriptingTypePtr t) { return RuntimeTypeGetKind(t); }
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr t)
{
    ScriptingClassPtr k = RuntimeTypeGetClass(t);
    ScriptingClassPtr element = RuntimeArrayClassGetElementClass(k);
    return element ? element : k;
}
char* ScriptingTypeGetName(ScriptingTypePtr t) { return RuntimeTypeGetName(t); }
bool ScriptingTypeIsByRef(ScriptingTypePtr t) { return RuntimeTypeIsByRef(t); }
bool ScriptingTypeIsOutParameter(ScriptingTypePtr t) { return RuntimeTypeIsByRef(t) && (RuntimeTypeGetAttrs(t) & rt::kParamOut); }

// --- objects, strings, arrays -------------------------------------------------------------

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr k) { return RuntimeObjectNew(k); }
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr o) { return RuntimeObjectGetClass(ToRuntimeObject(o)); }
void* ScriptingObjectUnbox(ScriptingObjectPtr o) { return RuntimeObjectUnbox(ToRuntimeObject(o)); }

ScriptingStringPtr ScriptingStringNewFromCString(const char* utf8) { return RuntimeStringNew(utf8); }
ScriptingStringPtr ScriptingStringNew(const char* utf8, size_t byteLength) { return RuntimeStringNewLen(utf8, byteLength); }
int ScriptingStringLength(ScriptingStringPtr s) { return RuntimeStringLength(s); }
const char16_t* ScriptingStringChars(ScriptingStringPtr s) { return RuntimeStringChars(s); }

core::string ScriptingStringToCoreString(ScriptingStringPtr s)
{
    if (s == nullptr)
        return core::string(kMemString);
    size_t n = static_cast<size_t>(RuntimeStringLength(s));
    char stackBuffer[4 * 499];
    char* buffer = n <= 499 ? stackBuffer : static_cast<char*>(ZERUZ_MALLOC(kMemTempAlloc, 4 * n));
    size_t written = 0;
    bool ok = UTF16ToUTF8(reinterpret_cast<const uint16_t*>(RuntimeStringChars(s)), n, buffer, written);
    core::string result(ok ? buffer : "", ok ? written : 0, kMemString);
    if (buffer != stackBuffer)
        ZERUZ_FREE(kMemTempAlloc, buffer);
    return result;
}

core::string ScriptingStringRefToCoreString(ScriptingStringPtr const* reference)
{
    return ScriptingStringToCoreString(reference ? *reference : nullptr);
}

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr element, int, uintptr_t length) { return RuntimeArrayNew(element, length); }
uintptr_t ScriptingArrayLength(ScriptingArrayPtr a) { return a ? RuntimeArrayLength(a) : 0; }

void* ScriptingArrayElementPtr(ScriptingArrayPtr a, uintptr_t index, int elementSize)
{
    return reinterpret_cast<char*>(a) + 32 + index * static_cast<uintptr_t>(elementSize);
}

void ScriptingArraySetElement(ScriptingArrayPtr a, uintptr_t index, ScriptingObjectPtr object)
{
    *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(a, index, 8)) = object;
}

// --- domain, threads, collector ------------------------------------------------------------

ScriptingDomainPtr ScriptingGetDomain() { return RuntimeGetDomain(); }
ScriptingImagePtr ScriptingGetCorlibImage() { return RuntimeGetCorlibImage(); }
bool ScriptingIsThreadAttached() { return RuntimeGetCurrentThread() != nullptr; }
void ScriptingAttachThread() { RuntimeAttachThread(RuntimeGetDomain()); }

ScriptingThreadAttachScope::ScriptingThreadAttachScope()
{
    // The initialising (main) thread is attached from the start, so only
    // other threads attach here.
    if (!ScriptingIsThreadAttached())
    {
        ScriptingAttachThread();
        m_Attached = true;
    }
}

ScriptingThreadAttachScope::~ScriptingThreadAttachScope()
{
    if (m_Attached)
        ScriptingDetachThread();
}

void ScriptingDetachThread() { RuntimeDetachThread(); }

void ScriptingGCCollect() { RuntimeGCCollect(); }
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, RuntimeLivenessCallback found, void* userData) { return RuntimeLivenessBegin(filter, found, userData); }
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* s) { RuntimeLivenessFromRoot(ToRuntimeObject(root), s); }
void ScriptingLivenessFromStatics(ScriptingLivenessState* s) { RuntimeLivenessFromStatics(s); }
namespace
{
struct HandleSkip
{
    bool (*skip)(intptr_t, void*);
    void* userData;
};
bool SkipHandle(RuntimeGCHandle handle, void* userData)
{
    const HandleSkip& s = *static_cast<const HandleSkip*>(userData);
    return s.skip != nullptr && s.skip(static_cast<intptr_t>(handle), s.userData);
}
}  // namespace
void ScriptingLivenessFromStrongHandles(ScriptingLivenessState* s, bool (*skip)(intptr_t, void*), void* userData)
{
    HandleSkip adapter{skip, userData};
    RuntimeLivenessFromStrongHandles(s, &SkipHandle, &adapter);
}
void ScriptingLivenessEnd(ScriptingLivenessState* s) { RuntimeLivenessEnd(s); }

// --- handles --------------------------------------------------------------------------------

void ScriptingGCHandleAcquire(ScriptingGCHandle& record, ScriptingObjectPtr object, int weakness)
{
    record.kind = weakness;
    if (object == nullptr)
    {
        record.handle = -1;
        record.target = nullptr;
        return;
    }
    if (weakness == kScriptingGCHandleWeak)
    {
        record.handle = RuntimeGCHandleNewWeak(ToRuntimeObject(object), false);
        record.target = nullptr;
    }
    else
    {
        record.handle = RuntimeGCHandleNew(ToRuntimeObject(object), true);
        record.target = object;
    }
}

void ScriptingGCHandleRelease(ScriptingGCHandle& record)
{
    if (record.handle != -1)
        RuntimeGCHandleFree(static_cast<RuntimeGCHandle>(record.handle));
    record.handle = -1;
    record.kind = kScriptingGCHandleNone;
    record.target = nullptr;
}

ScriptingObjectPtr ScriptingGCHandleGetTargetFromHandle(intptr_t handle)
{
    return handle == -1 ? nullptr : RuntimeGCHandleGetTarget(static_cast<RuntimeGCHandle>(handle));
}

static intptr_t HookAcquire(ScriptingObjectPtr wrapper, ScriptingGCHandleWeakness weakness)
{
    if (wrapper == nullptr)
        return -1;
    return weakness == kScriptingGCHandleWeak ? RuntimeGCHandleNewWeak(ToRuntimeObject(wrapper), false)
                                              : RuntimeGCHandleNew(ToRuntimeObject(wrapper), true);
}
static void HookRelease(intptr_t handle)
{
    if (handle != -1)
        RuntimeGCHandleFree(static_cast<RuntimeGCHandle>(handle));
}
// An engine wrapper keeps its native pointer as its first field.
static void HookSetCachedPtr(ScriptingObjectPtr wrapper, void* native)
{
    if (wrapper)
        *reinterpret_cast<void**>(static_cast<char*>(wrapper) + 16) = native;
}
static void* HookGetCachedPtr(ScriptingObjectPtr wrapper)
{
    return wrapper ? *reinterpret_cast<void**>(static_cast<char*>(wrapper) + 16) : nullptr;
}

const ScriptingObjectHooks* GetRuntimeScriptingObjectHooks()
{
    static const ScriptingObjectHooks hooks = [] {
        ScriptingObjectHooks h;
        h.acquire = &HookAcquire;
        h.getTarget = &ScriptingGCHandleGetTargetFromHandle;
        h.release = &HookRelease;
        h.setCachedPtr = &HookSetCachedPtr;
        h.getCachedPtr = &HookGetCachedPtr;
        return h;
    }();
    return &hooks;
}

// --- lookups ------------------------------------------------------------------------------

static ScriptingClassFinder g_ClassFinder = nullptr;
void SetScriptingClassFinder(ScriptingClassFinder finder) { g_ClassFinder = finder; }

ScriptingClassPtr GetScriptingClass(const char* assembly, const char* ns, const char* name)
{
    if (g_ClassFinder)
        return g_ClassFinder(assembly, ns, name);
    ScriptingImagePtr image = RuntimeGetAssemblyImage(RuntimeOpenAssembly(RuntimeGetDomain(), assembly));
    return RuntimeClassFromName(image, ns, name);
}

ScriptingClassPtr FindScriptingClassNested(const char* assembly, const char* ns, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr)
        return GetScriptingClass(assembly, ns, name);
    std::string first(name, static_cast<size_t>(slash - name));
    ScriptingClassPtr k = GetScriptingClass(assembly, ns, first.c_str());
    const char* rest = slash + 1;
    while (k != nullptr)
    {
        const char* next = std::strchr(rest, '/');
        std::string segment = next ? std::string(rest, static_cast<size_t>(next - rest)) : std::string(rest);
        void* it = nullptr;
        ScriptingClassPtr found = nullptr;
        while (ScriptingClassPtr n = RuntimeClassGetNestedTypes(k, &it))
            if (segment == RuntimeClassGetName(n))
            {
                found = n;
                break;
            }
        k = found;
        if (next == nullptr)
            break;
        rest = next + 1;
    }
    return k;
}

ScriptingClassPtr RequireScriptingClass(const char* assembly, const char* ns, const char* name)
{
    ScriptingClassPtr k = FindScriptingClassNested(assembly, ns, name);
    if (k == nullptr)
        ErrorStringMsg("Unable to find type [%s]%s.%s", assembly, ns, name);
    return k;
}

ScriptingMethodPtr FindScriptingMethod(const char* assembly, const char* ns, const char* klass, const char* method)
{
    return ScriptingClassGetMethodByName(FindScriptingClassNested(assembly, ns, klass), method);
}

ScriptingMethodPtr RequireScriptingMethod(const char* assembly, const char* ns, const char* klass, const char* method)
{
    ScriptingMethodPtr m = FindScriptingMethod(assembly, ns, klass, method);
    if (m == nullptr)
        ErrorStringMsg("Unable to find method %s in [%s]%s.%s", method, assembly, ns, klass);
    return m;
}

ScriptingClassPtr RequireCorlibClass(const char* ns, const char* name)
{
    ScriptingClassPtr k = RuntimeClassFromName(RuntimeGetCorlibImage(), ns, name);
    if (k == nullptr)
        ErrorStringMsg("Unable to find corlib type %s.%s", ns, name);
    return k;
}

ScriptingMethodPtr RequireCorlibMethod(const char* ns, const char* klass, const char* method)
{
    ScriptingMethodPtr m = ScriptingClassGetMethodByName(RuntimeClassFromName(RuntimeGetCorlibImage(), ns, klass), method);
    if (m == nullptr)
        ErrorStringMsg("Unable to find method %s in corlib %s.%s", method, ns, klass);
    return m;
}

ScriptingClassPtr FindModuleScriptingClass(const char* className, const char* moduleName)
{
    static const char* const kNamespaces[] = {
        "ZeruzEngine", "ZeruzEngine.Audio", "ZeruzEngine.Playables", "ZeruzEngine.Playables.Audio", "ZeruzEngine.U2D",
        "ZeruzEngine.AI", "ZeruzEngine.Profiling", "ZeruzEngine.XR", "ZeruzEngine.Rendering", "ZeruzEngine.Animations",
        "ZeruzEngine.Tilemaps", "ZeruzEngine.Experimental.U2D", "ZeruzEngine.Video", "ZeruzEngine.Experimental.VFX",
    };
    char assembly[256];
    snprintf(assembly, sizeof assembly, "ZeruzEngine.%sModule.dll", moduleName ? moduleName : "");
    for (const char* ns : kNamespaces)
        if (ScriptingClassPtr k = GetScriptingClass(assembly, ns, className))
            return k;
    return nullptr;
}

ScriptingMethodPtr FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* name, int argCount, int flags,
                                                const ScriptingClassPtr* parameterClasses, bool* isInstance)
{
    for (ScriptingClassPtr k = klass; k != nullptr && name != nullptr; k = RuntimeClassGetParent(k))
    {
        void* it = nullptr;
        while (ScriptingMethodPtr m = RuntimeClassGetMethods(k, &it))
        {
            if (std::strcmp(RuntimeMethodGetName(m), name) != 0)
                continue;
            int count = RuntimeMethodGetParamCount(m);
            if (argCount != -1 && argCount != count)
                continue;
            if (parameterClasses != nullptr && argCount > 0)
            {
                bool same = true;
                for (int i = 0; i < argCount && same; ++i)
                    same = RuntimeTypeGetClass(RuntimeMethodGetParamType(m, i)) == parameterClasses[i];
                if (!same)
                    continue;
            }
            if (RuntimeMethodIsGeneric(m) && !RuntimeMethodIsInflated(m))
                continue;
            bool instance = RuntimeMethodIsInstance(m);
            if ((flags & kSearchInstanceOnly) && !instance)
                continue;
            if ((flags & kSearchStaticOnly) && instance)
                continue;
            if ((flags & kSearchNoParameters) && count != 0)
                continue;
            if (isInstance)
                *isInstance = instance;
            return m;
        }
        if (flags & kSearchThisClassOnly)
            break;
        parameterClasses = nullptr;  // types are compared only where the search began
    }
    return nullptr;
}

ScriptingMethodPtr FindScriptingMethodByArgCount(ScriptingClassPtr k, const char* name, int count)
{
    return FindScriptingMethodWithFlags(k, name, count, 0, nullptr);
}

ScriptingMethodPtr ScriptingClassGetMethodByName(ScriptingClassPtr k, const char* name)
{
    return k ? FindScriptingMethodWithFlags(k, name, -1, 0, nullptr) : nullptr;
}

ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr k, const char* name, int flags)
{
    return FindScriptingMethodWithFlags(k, name, -1, flags, nullptr);
}

ScriptingMethodPtr FindScriptingMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr k = klass; k != nullptr && k != stopClass; k = RuntimeClassGetParent(k))
        if (ScriptingMethodPtr m = FindScriptingMethodWithFlags(k, name, -1, kSearchThisClassOnly, nullptr))
            return m;
    return nullptr;
}

ScriptingClassPtr SkipGenericBaseClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    ScriptingClassPtr k = klass;
    while (k != nullptr && k != stopClass && (RuntimeClassIsGeneric(k) || RuntimeClassIsInflated(k)))
        k = RuntimeClassGetParent(k);
    return k;
}

bool IsGenericListClass(ScriptingClassPtr k)
{
    return k && std::strcmp(RuntimeClassGetName(k), "List`1") == 0 && RuntimeClassGetImage(k) == RuntimeGetCorlibImage();
}

bool IsGenericDictionaryClass(ScriptingClassPtr k)
{
    return k && std::strcmp(RuntimeClassGetName(k), "Dictionary`2") == 0 && RuntimeClassGetImage(k) == RuntimeGetCorlibImage();
}

ScriptingFieldPtr GetListItemsField(ScriptingClassPtr k)
{
    if (!IsGenericListClass(k))
        return nullptr;
    void* it = nullptr;
    while (ScriptingFieldPtr f = RuntimeClassGetFields(k, &it))
        if (RuntimeFieldGetOffset(f) == 16)
            return f;
    return nullptr;
}

core::string FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field)
{
    char* typeName = RuntimeTypeGetName(RuntimeFieldGetType(field));
    char buffer[1024];
    snprintf(buffer, sizeof buffer, "Unsupported enum type '%s' used for field '%s' in class '%s'", typeName ? typeName : "",
             RuntimeFieldGetName(field), RuntimeClassGetName(RuntimeFieldGetParent(field)));
    RuntimeFree(typeName);
    return core::string(buffer, kMemString);
}

// --- common classes --------------------------------------------------------------------------

void FillCommonScriptingClasses(CommonScriptingClasses& t)
{
    ScriptingClassPtr engineObject = RequireScriptingClass("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "Object");
    t.engineCoreModule = engineObject ? RuntimeClassGetImage(engineObject) : nullptr;
    t.system_Enum = RequireCorlibClass("System", "Enum");
    t.iEnumerator = RequireCorlibClass("System.Collections", "IEnumerator");
    t.system_Object = RequireCorlibClass("System", "Object");
    t.system_Type = RequireCorlibClass("System", "Type");
    t.system_ValueType = RequireCorlibClass("System", "ValueType");
    t.system_Attribute = RequireCorlibClass("System", "Attribute");
    t.fixedBufferAttribute = RequireCorlibClass("System.Runtime.CompilerServices", "FixedBufferAttribute");
    t.intPtr = RequireCorlibClass("System", "IntPtr");
    t.uInt16 = RequireCorlibClass("System", "UInt16");
    t.uInt32 = RequireCorlibClass("System", "UInt32");
    t.uInt64 = RequireCorlibClass("System", "UInt64");
    t.int16 = RequireCorlibClass("System", "Int16");
    t.int32 = RequireCorlibClass("System", "Int32");
    t.int64 = RequireCorlibClass("System", "Int64");
    t.boolean = RequireCorlibClass("System", "Boolean");
    t.multicastDelegate = RequireCorlibClass("System", "MulticastDelegate");
    t.attributeUsageAttribute = RequireCorlibClass("System", "AttributeUsageAttribute");
    t.hashtable = RequireCorlibClass("System.Collections", "Hashtable");
    t.arrayList = RequireCorlibClass("System.Collections", "ArrayList");
    t.dateTime = RequireCorlibClass("System", "DateTime");
    t.iDictionary = RequireCorlibClass("System.Collections", "IDictionary");
    t.iList = RequireCorlibClass("System.Collections", "IList");
    t.sByte = RequireCorlibClass("System", "SByte");
    t.byteClass = RequireCorlibClass("System", "Byte");
    t.charClass = RequireCorlibClass("System", "Char");
    t.string = RequireCorlibClass("System", "String");
    t.floatClass = RequireCorlibClass("System", "Single");
    t.floatSingleArray = t.floatClass ? ScriptingArrayClassGet(t.floatClass, 1) : nullptr;
    t.doubleClass = RequireCorlibClass("System", "Double");
    t.iEnumerator_MoveNext = RequireCorlibMethod("System.Collections", "IEnumerator", "MoveNext");
    t.iEnumerator_Current = RequireCorlibMethod("System.Collections", "IEnumerator", "get_Current");
    t.iDisposable_Dispose = RequireCorlibMethod("System", "IDisposable", "Dispose");
}

void ClearCommonScriptingClasses(CommonScriptingClasses& t)
{
    std::memset(static_cast<void*>(&t), 0, sizeof t);
}

// --- internal calls ------------------------------------------------------------------------------

static std::vector<InternalCallObserver>& Observers()
{
    static std::vector<InternalCallObserver> observers;
    return observers;
}

void AddInternalCallObserver(InternalCallObserver observer)
{
    Observers().push_back(observer);
}

void RegisterInternalCall(const char* name, const void* function)
{
    for (InternalCallObserver o : Observers())
        o(name, function);
    RuntimeAddInternalCall(name, function);
}

// --- thread pair ---------------------------------------------------------------------------------

static thread_local void* t_PairFirst = nullptr;
static thread_local void* t_PairSecond = nullptr;

void SetThreadScriptingPair(void* first, void* second)
{
    t_PairFirst = first;
    t_PairSecond = second;
}

void GetThreadScriptingPair(void** first, void** second)
{
    *first = t_PairFirst;
    *second = t_PairSecond;
}
