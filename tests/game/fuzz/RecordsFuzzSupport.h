// The managed runtime with the curve bindings, started once for the curve
// and string record fuzzing and its seed writer.
#pragma once

namespace gamefuzz
{
void StartRuntime();
}  // namespace gamefuzz
