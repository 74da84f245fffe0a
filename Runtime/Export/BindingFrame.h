// The frame every native implementation of an internal call follows.
//
// An implementation runs its native work inside BindingCall (or keeps the
// same shape by hand): the body receives the exception slot, fills it when
// something is wrong and returns; the slot is raised only after the body's
// locals (converted strings, temporary arrays, out-parameter records) are
// gone, and then no result reaches the script.
//
//   static int32_t Transform_get_childCount(ScriptingObjectPtr self)
//   {
//       return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
//           Transform* t = BindingSelf<Transform>(self, exception);
//           return t ? t->GetChildrenCount() : 0;
//       });
//   }
//   ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::get_childCount", Transform_get_childCount)
//
// Calling convention: the managed arguments in order, self first; engine
// objects and other managed references as ScriptingObjectPtr, strings as
// ScriptingStringPtr, arrays as ScriptingArrayPtr, bools as int32_t; an
// "_Injected" call takes each struct by pointer and writes a struct result
// through one final pointer.
//
// Thread rule: the managed caller's thread (scripts call from the main
// thread); the frame takes no lock of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

// --- the exception slot ------------------------------------------------------------

// Runs the native work, then raises what it left in the slot.
template<class Body>
auto BindingCall(Body&& body) -> decltype(body(static_cast<ScriptingExceptionPtr*>(nullptr)))
{
    typedef decltype(body(static_cast<ScriptingExceptionPtr*>(nullptr))) Result;
    ScriptingExceptionPtr exception = nullptr;
    if constexpr (std::is_void_v<Result>)
    {
        body(&exception);
        if (exception != nullptr)
            RaiseScriptingException(exception);
    }
    else
    {
        Result result = body(&exception);
        if (exception != nullptr)
            RaiseScriptingException(exception);
        return result;
    }
}

// The empty NullReferenceException of a null or destroyed engine object;
// which object was null is not reported.
ScriptingExceptionPtr CreateNullExceptionForBinding(ScriptingObjectPtr object);

// --- self and object arguments ---------------------------------------------------------

// The address in a managed object's first field (engine objects:
// m_CachedPtr; pointer-owning classes: their native record); null for a
// null object.
inline void* GetFirstFieldPointer(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    void* p;
    std::memcpy(&p, static_cast<const char*>(object) + 16, sizeof p);
    return p;
}

// Self of an instance call on an engine object: null (and the slot set to
// an empty NullReferenceException) when the wrapper is null or its object
// is gone.
template<class T>
T* BindingSelf(ScriptingObjectPtr self, ScriptingExceptionPtr* exception)
{
    void* native = GetCachedPtrFromScriptingWrapper(self);
    if (native == nullptr)
        *exception = CreateNullExceptionForBinding(self);
    return static_cast<T*>(native);
}

// Self of a pointer-owning class: ArgumentNullException "_zeruz_self" when
// the object is null or holds no record.
template<class T>
T* BindingSelfRecord(ScriptingObjectPtr self, ScriptingExceptionPtr* exception)
{
    void* native = GetFirstFieldPointer(self);
    if (native == nullptr)
        *exception = CreateArgumentNullException("_zeruz_self");
    return static_cast<T*>(native);
}

// The direct form: raises the empty NullReferenceException at once.
template<class T>
T* BindingSelfOrRaise(ScriptingObjectPtr self)
{
    void* native = GetCachedPtrFromScriptingWrapper(self);
    if (native == nullptr)
        RaiseEmptyNullReferenceException();
    return static_cast<T*>(native);
}

// A required engine-object argument: ArgumentNullException naming the
// parameter when it is null or destroyed.
template<class T>
T* BindingRequiredObject(ScriptingObjectPtr argument, const char* parameterName, ScriptingExceptionPtr* exception)
{
    void* native = GetCachedPtrFromScriptingWrapper(argument);
    if (native == nullptr && *exception == nullptr)
        *exception = CreateArgumentNullException(parameterName);
    return static_cast<T*>(native);
}

// A required pointer-owning argument (a property block, a command buffer).
template<class T>
T* BindingRequiredRecord(ScriptingObjectPtr argument, const char* parameterName, ScriptingExceptionPtr* exception)
{
    void* native = GetFirstFieldPointer(argument);
    if (native == nullptr && *exception == nullptr)
        *exception = CreateArgumentNullException(parameterName);
    return static_cast<T*>(native);
}

// A required managed reference that is not an engine object (a Type, a
// camera list): true when present.
bool BindingRequiredReference(const void* reference, const char* parameterName, ScriptingExceptionPtr* exception);

// An optional engine-object argument: null for a null or destroyed object;
// the operation decides what null means.
template<class T>
T* BindingOptionalObject(ScriptingObjectPtr argument)
{
    return static_cast<T*>(GetCachedPtrFromScriptingWrapper(argument));
}

// --- strings -------------------------------------------------------------------------

// One managed string argument, converted to UTF-8 at most once and only
// when the operation asks for it.
class ScriptingStringArgument
{
public:
    explicit ScriptingStringArgument(ScriptingStringPtr managed) : m_Converted(0), m_String(kMemString), m_Managed(managed) {}
    ScriptingStringArgument(const ScriptingStringArgument&) = delete;
    ScriptingStringArgument& operator=(const ScriptingStringArgument&) = delete;

    bool IsNull() const { return m_Managed == nullptr; }
    ScriptingStringPtr GetManaged() const { return m_Managed; }
    bool IsConverted() const { return m_Converted != 0; }

    void EnsureConverted()
    {
        if (m_Converted)
            return;
        m_Converted = 1;
        if (m_Managed != nullptr)
            m_String = ScriptingStringToCoreString(m_Managed);
    }
    // The engine-string form: a null managed string reads as "".
    const core::string& ToCoreString()
    {
        EnsureConverted();
        return m_String;
    }
    // The C-string form: a null managed string stays null.
    const char* ToCString()
    {
        EnsureConverted();
        return m_Managed == nullptr ? nullptr : m_String.c_str();
    }

private:
    uint8_t m_Converted;
    core::string m_String;
    ScriptingStringPtr m_Managed;
};

// --- results --------------------------------------------------------------------------

// The managed wrapper of a native object (null for null).
ScriptingObjectPtr BindingObjectResult(Object* object);
// A new managed string from the engine string's bytes.
ScriptingStringPtr BindingStringResult(const core::string& text);
// A new managed string from a C string; null stays null.
ScriptingStringPtr BindingStringResult(const char* text);
inline int32_t BindingBoolResult(bool value) { return value ? 1 : 0; }

// --- arrays -----------------------------------------------------------------------------

// Copying form: the elements are copied into memory the array owns.  A null
// or empty managed array leaves the array empty.
template<class T>
void ManagedArrayToDynamicArrayCopy(ScriptingArrayPtr managed, dynamic_array<T>& out)
{
    static_assert(std::is_trivially_copyable_v<T>, "element bytes are copied");
    const uintptr_t length = ScriptingArrayLength(managed);
    out.resize_uninitialized(0);
    if (length == 0)
        return;
    out.resize_uninitialized(static_cast<size_t>(length));
    std::memcpy(static_cast<void*>(out.data()), ScriptingArrayElementPtr(managed, 0, sizeof(T)), static_cast<size_t>(length) * sizeof(T));
}

// Borrowing form: the array points at the managed elements and never frees
// them; for data the engine only reads during the call.
template<class T>
void ManagedArrayToDynamicArrayBorrow(ScriptingArrayPtr managed, dynamic_array<T>& out)
{
    const uintptr_t length = ScriptingArrayLength(managed);
    if (length == 0)
    {
        out.clear();
        return;
    }
    T* first = static_cast<T*>(ScriptingArrayElementPtr(managed, 0, sizeof(T)));
    out.assign_external(first, first + length);
}

// The element class of an engine-to-managed array: a core-module class by
// name (logged when missing) or a common class.
ScriptingClassPtr GetCoreModuleElementClass(const char* name);

// A new managed array of `count` elements of `elementSize` bytes copied from
// `elements`; raises ArgumentException at once when the class is missing.
ScriptingArrayPtr EngineArrayToManaged(ScriptingClassPtr elementClass, const void* elements, size_t count, size_t elementSize);

template<class T>
ScriptingArrayPtr EngineArrayToManaged(ScriptingClassPtr elementClass, const dynamic_array<T>& elements)
{
    static_assert(std::is_trivially_copyable_v<T>, "element bytes are copied");
    return EngineArrayToManaged(elementClass, elements.data(), elements.size(), sizeof(T));
}

// Strings: one new managed string per engine string.
ScriptingArrayPtr EngineStringsToManaged(const core::string* strings, size_t count);
template<class Container>
ScriptingArrayPtr EngineStringsToManaged(const Container& strings)
{
    return EngineStringsToManaged(strings.data(), strings.size());
}

// A new managed array of `elementClass` (a reference class: the renderer's
// materials getter passes the Material class of the class-proxy table) with
// one element per native object holding its wrapper, created when missing;
// a null object leaves its element null.  Raises ArgumentException at once
// when the class is missing or a value type.
ScriptingArrayPtr ScriptingObjectArrayFromNative(ScriptingClassPtr elementClass, Object* const* objects, size_t count);

// The out-parameter record of an array of engine objects: the managed
// elements become native pointers before the call; on release the filled
// pointers are written back as wrappers from index 0, the rest of the
// managed array is set to null, and the temporary array is freed.
class ScriptingObjectArrayOut
{
public:
    explicit ScriptingObjectArrayOut(ScriptingArrayPtr managed);
    ~ScriptingObjectArrayOut();
    ScriptingObjectArrayOut(const ScriptingObjectArrayOut&) = delete;
    ScriptingObjectArrayOut& operator=(const ScriptingObjectArrayOut&) = delete;

    dynamic_array<Object*>& Native() { return m_Native; }
    ScriptingArrayPtr GetManaged() const { return m_Managed; }

private:
    static void WriteBack(ScriptingObjectArrayOut& record);
    static void Free(ScriptingObjectArrayOut& record);

    ScriptingArrayPtr m_Managed;
    dynamic_array<Object*> m_Native;
    void (*m_WriteBack)(ScriptingObjectArrayOut&);
    void (*m_Free)(ScriptingObjectArrayOut&);
};

// A struct whose object fields travel as native pointers while the
// operation runs.  Traits name the two structs and their field-by-field
// copies:
//   struct Traits { typedef M Managed; typedef N Native;
//                   static void ToNative(const M&, N&); static void FromNative(const N&, M&); };
template<class Traits>
class ScriptingStructWithObjects
{
public:
    typedef typename Traits::Managed Managed;
    typedef typename Traits::Native Native;

    explicit ScriptingStructWithObjects(Managed* managed) : m_Managed(managed), m_Native() { Traits::ToNative(*m_Managed, m_Native); }
    ~ScriptingStructWithObjects() { Traits::FromNative(m_Native, *m_Managed); }
    ScriptingStructWithObjects(const ScriptingStructWithObjects&) = delete;
    ScriptingStructWithObjects& operator=(const ScriptingStructWithObjects&) = delete;

    Native& Get() { return m_Native; }

private:
    Managed* m_Managed;
    Native m_Native;
};
