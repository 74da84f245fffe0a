// The managed runtime with the curve bindings, started once for the curve
// and string record fuzzing and its seed writer.
#pragma once

namespace gamefuzz
{
// Starts once; the curves' native records are collected with their
// wrappers at exit.
void StartRuntime();
// A full collection with finalizers, for the end of each input.
void CollectAtInputEnd();
}  // namespace gamefuzz
