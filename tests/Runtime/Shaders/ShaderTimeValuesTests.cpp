/*
 * Checks the time vectors that SetShaderTimeValues writes to the active value store: without a
 * time manager, with one, and with a given time. The store is a local reached through a global
 * pointer, so it must be active before the first call and detached before the test ends. Vector
 * reads results back by property name.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/ShaderTimeValues.h"
#include "Runtime/Shaders/PropertyValueLookup.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"
#include "tests/support/StaticInitializerEnvironment.h"

ZERUZ_TEST_STATIC_INITIALIZER_ENVIRONMENT();

namespace
{
const ShaderVector4f& Vector(const BuiltinValueStore& store, const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return store.GetVector(property.BuiltinIndex());
}

TEST(ShaderTimeValues, ComeFromTheTimeManager)
{
    BuiltinValueStore store;
    SetActiveBuiltinValueStore(&store);

    // Without a time manager a negative time reads as 0 and the deltas clamp.
    SetShaderTimeValues(-1.0f);
    EXPECT_EQ(Vector(store, "_Time").y, 0.0f);
    EXPECT_EQ(Vector(store, "zeruz_DeltaTime").x, 0.005f);

    TimeManager& time = player_test::InstallTimeManager();
    time.Update();
    player_test::g_Now += 0.05;
    time.Update();
    player_test::g_Now += 0.05;
    time.Update();
    ASSERT_GT(time.GetCurTime(), 0.0f);
    // Reset so that the count covers only the next call.
    store.changed = 0;
    SetShaderTimeValues(-1.0f);
    EXPECT_EQ(store.changed, 1);
    EXPECT_EQ(Vector(store, "_Time").y, time.GetCurTime());
    EXPECT_FLOAT_EQ(Vector(store, "_LastTime").y, time.GetCurTime() - time.GetDeltaTime());
    EXPECT_FLOAT_EQ(Vector(store, "zeruz_DeltaTime").x, time.GetDeltaTime());
    EXPECT_FLOAT_EQ(Vector(store, "zeruz_DeltaTime").z, std::fmin(std::fmax(time.GetSmoothDeltaTime(), 0.005f), 0.2f));

    // A given time wins over the manager's; the deltas stay the manager's.
    SetShaderTimeValues(10.0f);
    // The z component is twice the time: 10 gives 20.
    EXPECT_EQ(Vector(store, "_Time").z, 20.0f);
    EXPECT_FLOAT_EQ(Vector(store, "_LastTime").y, 10.0f - time.GetDeltaTime());
    SetActiveBuiltinValueStore(nullptr);
    player_test::RemoveTimeManager();
}
} // namespace
