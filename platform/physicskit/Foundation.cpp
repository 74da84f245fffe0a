/*
 * Owns the one process-wide foundation object and sends error reports and heap requests through
 * the callbacks it was created with. PxCreateFoundation() publishes the object in an atomic
 * pointer, release() clears it, and the detail helpers read that pointer on each call. While no
 * foundation exists, Report() drops its message, and Alloc() and Free() use the C heap. A block
 * therefore has to be freed in the same state, foundation present or absent, in which it was
 * allocated.
 */
#include "platform/physicskit/KitInternal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace physicskit
{
namespace
{
class FoundationImpl final : public PxFoundation
{
public:
    FoundationImpl(PxAllocatorCallback& a, PxErrorCallback& e) : allocator(a), errors(e) {}
    void release() override;
    void setErrorLevel(PxU32 mask) override { level.store(mask, std::memory_order_relaxed); }
    PxU32 getErrorLevel() const override { return level.load(std::memory_order_relaxed); }
    PxErrorCallback& getErrorCallback() override { return errors; }
    PxAllocatorCallback& getAllocatorCallback() override { return allocator; }

    PxAllocatorCallback& allocator;
    PxErrorCallback& errors;
    std::atomic<PxU32> level{PxErrorCode::eMASK_ALL};
};

std::atomic<FoundationImpl*> g_Foundation{nullptr};

void FoundationImpl::release()
{
    // The pointer is cleared before destruction, so later lookups find null and not a dying
    // object. The allocator reference is copied out because the member can't be read once the
    // destructor has run.
    g_Foundation.store(nullptr, std::memory_order_release);
    PxAllocatorCallback& a = allocator;
    this->~FoundationImpl();
    a.deallocate(this);
}
} // namespace

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_FOUNDATION_VERSION)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER, "Wrong foundation version.", __FILE__, __LINE__);
        return nullptr;
    }
    if (g_Foundation.load(std::memory_order_acquire))
    {
        errorCallback.reportError(PxErrorCode::eINVALID_OPERATION, "Foundation object exists already. Only one instance per process can be created.",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    void* p = allocator.allocate(sizeof(FoundationImpl), "Foundation", __FILE__, __LINE__);
    if (!p)
    {
        errorCallback.reportError(PxErrorCode::eOUT_OF_MEMORY, "Foundation allocation failed.", __FILE__, __LINE__);
        return nullptr;
    }
    auto* f = new (p) FoundationImpl(allocator, errorCallback);
    g_Foundation.store(f, std::memory_order_release);
    return f;
}

PxFoundation* PxGetFoundation() { return g_Foundation.load(std::memory_order_acquire); }

namespace detail
{
void Report(PxErrorCode::Enum code, const char* file, int line, const char* fmt, ...)
{
    FoundationImpl* f = g_Foundation.load(std::memory_order_acquire);
    // Error codes are mask bits, so a level of 0 silences every report.
    if (!f || (f->getErrorLevel() & code) == 0)
        return;
    char text[1024];
    va_list args;
    va_start(args, fmt);
    // Longer messages are cut to 1023 characters plus the terminator.
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    f->errors.reportError(code, text, file, line);
}

void* Alloc(size_t size, const char* typeName)
{
    FoundationImpl* f = g_Foundation.load(std::memory_order_acquire);
    void* p = nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become 32.
    if (f)
        p = f->allocator.allocate(size, typeName, __FILE__, __LINE__);
    else
        p = std::aligned_alloc(16, (size + 15) & ~size_t(15));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void Free(void* p)
{
    if (!p)
        return;
    FoundationImpl* f = g_Foundation.load(std::memory_order_acquire);
    if (f)
        f->allocator.deallocate(p);
    else
        std::free(p);
}
} // namespace detail
} // namespace physicskit
