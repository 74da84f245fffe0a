// Marks bytes the program must not touch (allocator padding, freed stack
// space) so that AddressSanitizer reports accesses to them; no-ops elsewhere.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ZERUZ_ASAN_ENABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZERUZ_ASAN_ENABLED 1
#endif
#endif

#if defined(ZERUZ_ASAN_ENABLED)
#include <sanitizer/asan_interface.h>
inline void PoisonMemory(const void* p, size_t size) { ASAN_POISON_MEMORY_REGION(p, size); }
inline void UnpoisonMemory(const void* p, size_t size) { ASAN_UNPOISON_MEMORY_REGION(p, size); }
#else
inline void PoisonMemory(const void*, size_t) {}
inline void UnpoisonMemory(const void*, size_t) {}
#endif
