// The game's shader property ids, one table for the process, resolved once
// from the configured names so that no property name is hashed per frame.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"

namespace Game
{
struct ShaderPropertyIds : System::Object
{
    static constexpr int32_t kCount = 40;
    // Entry k is the id of the k-th name.  Entries 20 and 11 are the colour
    // and alpha the menu widgets write and the menu shaders read.
    static constexpr const char* kNames[kCount] = {
        "_Color",       "_Fade",        "_TintColor",   "_MainTex",     "_Alpha",        "_Glow",        "_EmissionColor", "_MainTex_ST",
        "_Offset",      "_Scale",       "_Speed",       "_MenuAlpha",   "_Textured",     "_ScoreGlow",   "_Cutoff",        "_Blend",
        "_DigitColor",  "_OutlineColor", "_FaceColor",  "_Brightness",  "_MenuColor",   "_Contrast",    "_RimColor",
        // Entries 23 to 39: the wave surface the water shader displaces its
        // grid with, in the order the wave actor uploads them.
        "_WavePhase",   "_WaveAmplitudeA", "_WaveAmplitudeB", "_WaveRadius", "_WaveCentre", "_WaveBody", "_WaveSpare",
        "_WaveFrequencyAX", "_WaveFrequencyAZ", "_WaveFrequencyBX", "_WaveFrequencyBZ", "_ReliefCentre", "_ReliefForward",
        "_ReliefRight", "_ReliefHalfWidth", "_ReliefScale", "_ReliefHalfLength"};

    // The game view's fade amount and the colour it fades toward, written
    // by whatever washes the whole screen (a kill's flash, the aim tint).
    static constexpr int32_t kGameViewFade = 1;
    static constexpr int32_t kGameViewColour = 2;

    static inline Ref<rt::Array<int32_t>> s_hIds;

    // The table, filled on first use.
    static rt::Array<int32_t>* Ids();
    static int32_t Get(int32_t entry) { return Ids()->data()[entry]; }

    ZERUZ_CLASS(ShaderPropertyIds, System::Object, "Game.dll", "Game", "ShaderPropertyIds")
    {
        b.StaticField("s_hIds", &s_hIds);
    }
};
// The name the HUD and level code use for the same table.
using ShaderPropertyTable = ShaderPropertyIds;
}  // namespace Game
