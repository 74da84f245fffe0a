// The script random generator behind the math bindings.
#pragma once
#include <cstdint>

// The xorshift128 state (x, y, z, w) shared by every script random call.
uint32_t* GetScriptingRandom();
// Next output of the generator; advances the state.
uint32_t ScriptingRandomNext(uint32_t* state);
