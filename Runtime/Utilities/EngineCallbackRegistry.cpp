#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// Zeroed before any static constructor runs: no unit's start-up order matters.
constinit EngineCallbackRegistry s_EngineCallbackRegistry{};
}

EngineCallbackRegistry& GetEngineCallbackRegistry()
{
    return s_EngineCallbackRegistry;
}
