// The managed runtime with the curve bindings, started once for the curve
// and string record fuzzing and its seed writer.
#pragma once

namespace gamefuzz
{
// Starts once; the runtime stops at exit, which finalizes the wrappers
// still alive, so the curves' native records go before the leak check.
void StartRuntime();
// A full collection with finalizers, for the end of each input, after the
// input's raised exceptions are no longer rooted: what one input let go of
// is freed before libFuzzer's per-input leak check looks.
void CollectAtInputEnd();
}  // namespace gamefuzz
