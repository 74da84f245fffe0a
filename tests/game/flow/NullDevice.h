// A null graphics device that accepts every texture format, for tests whose
// scripts make render textures and fonts.  Kept apart from the scripting
// headers, whose texture names clash with the engine's.
#pragma once

namespace gametest
{
void InstallNullDevice();
void RemoveNullDevice();
// The text classes join the scripting domain, so fonts get managed wrappers.
void JoinTextAssembly();
}  // namespace gametest
