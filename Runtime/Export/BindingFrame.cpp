/*
 * Carries results from native code to managed code and supplies the exceptions used when that
 * fails. Single objects and strings map null to null, and the array builders reuse those
 * conversions element by element or copy plain records in one block. BindingRequiredReference only
 * fills the caller's exception slot, whereas the array builders raise at once when the element
 * class does not fit. ScriptingObjectArrayOut works in both directions, reading wrappers on
 * construction and storing them back on destruction.
 */
#include "Runtime/Export/BindingFrame.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"

ScriptingExceptionPtr CreateNullExceptionForBinding(ScriptingObjectPtr)
{
    return CreateNullReferenceException();
}

bool BindingRequiredReference(const void* reference, const char* parameterName, ScriptingExceptionPtr* exception)
{
    if (reference != nullptr)
        return true;
    // The first failure wins: an exception already in the slot is kept, so with two missing
    // arguments the one checked first is reported.
    if (*exception == nullptr)
        *exception = CreateArgumentNullException(parameterName);
    return false;
}

ScriptingObjectPtr BindingObjectResult(Object* object)
{
    return object == nullptr ? nullptr : GetOrCreateScriptingWrapper(object);
}

ScriptingStringPtr BindingStringResult(const core::string& text)
{
    // The length is passed along, so the text's end does not depend on finding a terminator.
    return ScriptingStringNew(text.c_str(), text.size());
}

ScriptingStringPtr BindingStringResult(const char* text)
{
    return text == nullptr ? nullptr : ScriptingStringNewFromCString(text);
}

// --- arrays ------------------------------------------------------------------------------

ScriptingClassPtr GetCoreModuleElementClass(const char* name)
{
    return RequireScriptingClass("ZeruzEngine.CoreModule.dll", "ZeruzEngine", name);
}

static const char kNoElementClass[] = "Cannot unmarshal. No scripting class type for element!";

ScriptingArrayPtr EngineArrayToManaged(ScriptingClassPtr elementClass, const void* elements, size_t count, size_t elementSize)
{
    // Element bytes are copied as they are: only into a value-type array
    // whose elements have exactly the engine record's size (a reference
    // array would be handed raw bytes as object references).
    if (elementClass == nullptr || !ScriptingClassIsValueType(elementClass) ||
        static_cast<size_t>(ScriptingClassArrayElementSize(elementClass)) != elementSize)
        RaiseScriptingException(CreateArgumentException("%s", kNoElementClass));
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, static_cast<int>(elementSize), count);
    // An empty array has no element 0 to address, and `elements` may be null when the count is 0.
    if (count != 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, static_cast<int>(elementSize)), elements, count * elementSize);
    return array;
}

ScriptingArrayPtr EngineStringsToManaged(const core::string* strings, size_t count)
{
    CommonScriptingClasses common;
    FillCommonScriptingClasses(common);
    if (common.string == nullptr)
        RaiseScriptingException(CreateArgumentException("%s", kNoElementClass));
    ScriptingArrayPtr array = ScriptingArrayNew(common.string, sizeof(void*), count);
    for (size_t i = 0; i < count; ++i)
        ScriptingArraySetElement(array, i, ScriptingStringNew(strings[i].c_str(), strings[i].size()));
    return array;
}

ScriptingArrayPtr ScriptingObjectArrayFromNative(ScriptingClassPtr elementClass, Object* const* objects, size_t count)
{
    // Wrappers are references: a value-type array would take them as bytes.
    if (elementClass == nullptr || ScriptingClassIsValueType(elementClass))
        RaiseScriptingException(CreateArgumentException("%s", kNoElementClass));
    // Each slot holds a reference, hence the pointer-sized elements.
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(void*), count);
    for (size_t i = 0; i < count; ++i)
        ScriptingArraySetElement(array, i, BindingObjectResult(objects[i]));
    return array;
}

ScriptingObjectArrayOut::ScriptingObjectArrayOut(ScriptingArrayPtr managed)
    : m_Managed(managed), m_Native(kMemTempAlloc), m_WriteBack(&WriteBack), m_Free(&Free)
{
    const uintptr_t length = ScriptingArrayLength(managed);
    m_Native.reserve(static_cast<size_t>(length));
    for (uintptr_t i = 0; i < length; ++i)
    {
        // One pointer is pushed per managed element, so m_Native[i] starts out matching managed
        // element i.
        ScriptingObjectPtr element = *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(managed, i, sizeof(void*)));
        m_Native.push_back(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(element)));
    }
}

// Write-back has to come first: Free empties m_Native, and writing back after it would set every
// managed element to null.
ScriptingObjectArrayOut::~ScriptingObjectArrayOut()
{
    m_WriteBack(*this);
    m_Free(*this);
}

// With a managed length of 4 and 2 native pointers, elements 0 and 1 receive wrappers and elements
// 2 and 3 become null. With 6 native pointers, the last two are dropped.
void ScriptingObjectArrayOut::WriteBack(ScriptingObjectArrayOut& record)
{
    if (record.m_Managed == nullptr)
        return;
    const uintptr_t length = ScriptingArrayLength(record.m_Managed);
    // An operation that filled more pointers than the managed array holds
    // only has the first `length` written back.
    const uintptr_t filled = std::min<uintptr_t>(length, record.m_Native.size());
    for (uintptr_t i = 0; i < filled; ++i)
        ScriptingArraySetElement(record.m_Managed, i, BindingObjectResult(record.m_Native[i]));
    // Clears elements that still refer to the objects passed in.
    for (uintptr_t i = filled; i < length; ++i)
        ScriptingArraySetElement(record.m_Managed, i, nullptr);
}

void ScriptingObjectArrayOut::Free(ScriptingObjectArrayOut& record)
{
    // The swap hands the storage to the local, whose destructor releases it on return; the record
    // keeps a valid empty array.
    dynamic_array<Object*> empty(kMemTempAlloc);
    record.m_Native.swap(empty);
}
