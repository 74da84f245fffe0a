// The managed runtime with the curve bindings, started once for the curve
// and string record fuzzing and its seed writer.
#pragma once

namespace gamefuzz
{
// Starts once; the curves' native records are collected with their
// wrappers at exit.
void StartRuntime();
// Collects every so many calls, so long runs keep their memory bounded.
void CollectNow(int every);
}  // namespace gamefuzz
