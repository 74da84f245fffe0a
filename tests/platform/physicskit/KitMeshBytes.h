// A quiet kit for the kit-mesh-from-bytes fuzz target and its seed writer:
// byte 0 of an input picks the mesh kind (bit 0: convex), the rest are the
// cooked bytes.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/physicskit/PxPhysicsAPI.h"

namespace kitmeshbytes
{
using namespace physicskit;

class QuietErrors final : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

class PlainAllocator final : public PxAllocatorCallback
{
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so the request is rounded
    // up: 20 becomes 32, 16 stays 16.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

class ByteStream final : public PxOutputStream, public PxInputStream
{
public:
    ByteStream() = default;
    // Copies the input, so the stream does not depend on the caller's buffer afterwards.
    ByteStream(const uint8_t* data, size_t size) : bytes(data, data + size) {}
    PxU32 write(const void* src, PxU32 count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(src);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    PxU32 read(void* dst, PxU32 count) override
    {
        // `position` never passes the end of `bytes`, so the subtraction cannot wrap. A read past
        // the end is cut short: with 10 bytes, position 8 and count 4, it copies 2 and returns 2.
        const size_t n = count < bytes.size() - position ? count : bytes.size() - position;
        // An empty vector may hand out a null data pointer, which memcpy must not get even for
        // zero bytes.
        if (n > 0)
            std::memcpy(dst, bytes.data() + position, n);
        position += n;
        return PxU32(n);
    }
    std::vector<uint8_t> bytes;
    // Read cursor only; write() appends at the end and leaves it alone.
    size_t position = 0;
};

struct Kit
{
    QuietErrors errors;
    PlainAllocator allocator;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxCooking* cooking = nullptr;
};

// Started once and kept for the process.
inline Kit& GetKit()
{
    // The static's initialiser runs once even with several callers, and the Kit is never deleted,
    // so its callbacks last as long as the kit objects built on them.
    static Kit* kit = [] {
        Kit* k = new Kit();
        k->foundation = PxCreateFoundation(PX_FOUNDATION_VERSION, k->allocator, k->errors);
        k->physics = PxCreatePhysics(PX_PHYSICS_VERSION, *k->foundation, PxTolerancesScale());
        k->cooking = PxCreateCooking(PX_PHYSICS_VERSION, *k->foundation, PxCookingParams(k->physics->getTolerancesScale()));
        return k;
    }();
    return *kit;
}
}  // namespace kitmeshbytes
