// Every allocation is its own page mapping with a guard page right behind the
// user's bytes, so overruns and use after free fault at once.
#pragma once
#include <atomic>
#include <mutex>

#include "Runtime/Memory/AddressRegistry.h"
#include "Runtime/Memory/BaseAllocator.h"

class DebugAllocator : public BaseAllocator
{
public:
    // 0: guard page left writable, 1: read-only, 2: no access.
    enum { kProtectNone = 0, kProtectReadOnly = 1, kProtectNoAccess = 2 };
    static constexpr uint32_t kMagic = 0xD09F00D;

    explicit DebugAllocator(const char* name);

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    void SetProtectionMode(int mode) { m_ProtectionMode = mode; }
    int GetProtectionMode() const { return m_ProtectionMode; }

private:
    size_t m_PageSize;
    size_t m_Granularity;
    int m_ProtectionMode = kProtectNoAccess;
    std::mutex m_Mutex;
    std::atomic<uint64_t> m_NextAddress{0};
    AddressRegistry m_Registry;
};
