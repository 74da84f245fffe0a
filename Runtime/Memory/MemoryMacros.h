// The labelled allocation entry points used by the whole engine.  Every
// request names a label and the caller's file and line; alignments are rounded
// up to multiples of 16.
#pragma once
#include <cstddef>
#include <new>
#include <utility>

#include "Runtime/Memory/MemLabel.h"

void* MallocWithLabel(size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line);
void* ReallocWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line);
void FreeWithLabel(void* ptr, MemLabelId label);
void* NewWithLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
void* NewWithLabelPtrOnly(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
void DeleteWithLabel(void* ptr, MemLabelId label) noexcept;

#define ZERUZ_MALLOC_ALIGNED(label, size, align) MallocWithLabel((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ZERUZ_MALLOC(label, size) ZERUZ_MALLOC_ALIGNED(label, size, 16)
#define ZERUZ_MALLOC_NULL(label, size, align) MallocWithLabel((size), (align), (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define ZERUZ_REALLOC_ALIGNED(label, ptr, size, align) ReallocWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ZERUZ_REALLOC(label, ptr, size) ZERUZ_REALLOC_ALIGNED(label, ptr, size, 16)
#define ZERUZ_FREE(label, ptr) FreeWithLabel((ptr), (label))

namespace zeruz_detail
{
template<class T, class... Args>
T* NewObject(MemLabelId label, const char* file, int line, Args&&... args)
{
    void* mem = NewWithLabel(sizeof(T), label, alignof(T), file, line);
    try
    {
        return new (mem) T(std::forward<Args>(args)...);
    }
    catch (...)
    {
        DeleteWithLabel(mem, label);
        throw;
    }
}

template<class T>
void DeleteObject(T* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    ptr->~T();
    DeleteWithLabel(const_cast<void*>(static_cast<const void*>(ptr)), label);
}
}

// ZERUZ_NEW(Type, label, args...): memory from the label, then the constructor;
// the memory is freed again if the constructor throws.
#define ZERUZ_NEW(type, label, ...) ::zeruz_detail::NewObject<type>((label), __FILE__, __LINE__ __VA_OPT__(,) __VA_ARGS__)
#define ZERUZ_DELETE(ptr, label) ::zeruz_detail::DeleteObject((ptr), (label))
