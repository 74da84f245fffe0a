// The light properties animation clips drive by their serialized names: each
// entry reads and writes through the light's own change protocol.  Made at
// class initialisation, freed at class clean-up; when the animation module
// is present the table is registered with it as the lights' custom binding.
// Main thread.
#pragma once

class Light;

struct LightAnimatedProperty
{
    const char* name;
    bool isBool;  // reads 1 or 0; writes true outside -0.001..0.001
    float (*get)(const Light& light);
    void (*set)(Light& light, float value);
};

// The custom binding type lights' generic properties take.
constexpr int kLightAnimationCustomBindingType = 25;

void RegisterLightAnimationBindings();
void UnregisterLightAnimationBindings();
// Null before registration or for a name no entry has.
const LightAnimatedProperty* FindLightAnimatedProperty(const char* name);
