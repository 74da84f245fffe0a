// Native implementations behind the math value types, the random generator,
// the identifier types and the curve, gradient and rect-offset wrappers.
// Each Register function registers its implementations under their names.
#pragma once
#include <cstdint>

void RegisterMathBindings();
void RegisterCurveBindings();

// The xorshift128 state (x, y, z, w) shared by every script random call.
uint32_t* GetScriptingRandom();
// Next output of the generator; advances the state.
uint32_t ScriptingRandomNext(uint32_t* state);
