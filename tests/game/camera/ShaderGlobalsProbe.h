// Reads the engine's global shader values and keywords back, for checks of
// what scripts published.  Kept apart from the scripting headers, whose
// texture names clash with the engine's.
#pragma once
#include <cstdint>

namespace gametest
{
// The global float of a property id; NaN when none was set.
float GlobalFloat(int32_t id);
// The global vector of a property id into xyzw (zeros when none was set).
void GlobalVector(int32_t id, float* xyzw);
bool GlobalKeyword(const char* name);
}  // namespace gametest

namespace gametest
{
// Lets the world make render textures: every format usable and a null
// device when none exists.  Returns what RestoreRenderTextures puts back.
void* AllowRenderTextures();
void RestoreRenderTextures(void* saved);
}  // namespace gametest
