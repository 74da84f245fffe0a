// A physics scene's handle: counted from 0 and never reused; -1 is none.
#pragma once
#include <cstdint>

typedef int32_t PhysicsSceneHandle;
enum : int32_t { kInvalidPhysicsSceneHandle = -1 };
