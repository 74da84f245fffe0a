// Shared pieces of the game script tests: the runtime with every linked
// internal call, a log capture and the screen size the metrics read.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/managed/ManagedObject.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "tests/support/ManagedCollect.h"

namespace gametest
{
using apitest::Thrown;

// A float's bit pattern, for exact comparisons.
inline uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Collects the managed heap and runs the finalizers it queued, so that
// what the scripts let go of hands its engine records back before exit.
inline void CollectManagedHeap()
{
    zeruz_test::CollectManaged();
}

// Log entries of the scope (messages only).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    static std::vector<std::string>& Messages();
};

// Made in the engine's second way (a managed construction by class, as a
// loaded prefab's component is), so the record runs its own constructor.
template<class T>
rt::Ref<T> MadeByClass()
{
    RuntimeObject* o = RuntimeObjectNew(rt::ClassOf<T>());
    RuntimeException* e = nullptr;
    RuntimeObjectInit(o, &e);
    EXPECT_EQ(e, nullptr);
    return static_cast<T*>(o);
}

// The platform screen's rendering size, as the engine's screen reports it.
void SetScreenSize(int width, int height);
// The resolutions the platform lists (width, height pairs), in order.
void SetPlatformResolutions(const std::vector<std::pair<int, int>>& sizes);
}  // namespace gametest
