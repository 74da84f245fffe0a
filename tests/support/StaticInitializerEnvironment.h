// A global test environment for units that keep their state in static
// initialiser records: the records run before the first test and clean up
// after the last.  The test binary links the static-initialiser unit.
#pragma once
#include <gtest/gtest.h>

#include "Runtime/Misc/StaticInitializer.h"

class StaticInitializerEnvironment : public testing::Environment
{
public:
    void SetUp() override { ExecuteStaticInitializers(); }
    void TearDown() override { ExecuteStaticCleanups(); }
};

#define ZERUZ_TEST_STATIC_INITIALIZER_ENVIRONMENT()                                              \
    [[maybe_unused]] static testing::Environment* const s_StaticInitializerEnvironment =          \
        testing::AddGlobalTestEnvironment(new StaticInitializerEnvironment)

// Runs the units' clean-ups and initialisers again, as a runtime's shutdown
// and next start do: for a case that reads the state a start leaves, when
// the program repeats its cases (the environment is set up once, not once
// a repeat) or runs them shuffled.
inline void RestartStaticState()
{
    ExecuteStaticCleanups();
    ExecuteStaticInitializers();
}
