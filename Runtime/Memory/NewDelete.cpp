// The program's global operator new and delete, routed to the memory manager
// under the "NewDelete" label.  Linked only into final executables, from this
// one object file; default visibility lets them replace the runtime's forms
// for every shared library of the process too.
#include <cstddef>
#include <new>

#include "Runtime/Memory/MemoryManager.h"

#define ZERUZ_NEW_API __attribute__((visibility("default")))

namespace
{
void* NewThrowing(size_t size, size_t alignment, const char* file)
{
    // Never throws: running out of memory is reported and stops the process.
    return GetMemoryManager().Allocate(size == 0 ? 4 : size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
}

void* NewNothrow(size_t size, size_t alignment, const char* file) noexcept
{
    // The non-throwing forms answer null on failure: the standard library
    // (temporary buffers of stable sorting, for one) relies on it.
    return GetMemoryManager().Allocate(size, alignment, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory, file, 0);
}

void Delete(void* p) noexcept
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
}

ZERUZ_NEW_API void* operator new(size_t size) { return NewThrowing(size, 16, "Overloaded New"); }
ZERUZ_NEW_API void* operator new[](size_t size) { return NewThrowing(size, 16, "Overloaded New[]"); }
ZERUZ_NEW_API void* operator new(size_t size, std::align_val_t a) { return NewThrowing(size, static_cast<size_t>(a), "Overloaded New"); }
ZERUZ_NEW_API void* operator new[](size_t size, std::align_val_t a) { return NewThrowing(size, static_cast<size_t>(a), "Overloaded New[]"); }
ZERUZ_NEW_API void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewNothrow(size, 16, "Overloaded New"); }
ZERUZ_NEW_API void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewNothrow(size, 16, "Overloaded New[]"); }
ZERUZ_NEW_API void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return NewNothrow(size, static_cast<size_t>(a), "Overloaded New"); }
ZERUZ_NEW_API void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return NewNothrow(size, static_cast<size_t>(a), "Overloaded New[]"); }

ZERUZ_NEW_API void operator delete(void* p) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete[](void* p) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete(void* p, size_t) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete[](void* p, size_t) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete(void* p, std::align_val_t) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete[](void* p, std::align_val_t) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete(void* p, size_t, std::align_val_t) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete[](void* p, size_t, std::align_val_t) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete(void* p, const std::nothrow_t&) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete[](void* p, const std::nothrow_t&) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Delete(p); }
ZERUZ_NEW_API void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Delete(p); }
