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
        "_DigitColor",  "_OutlineColor", "_FaceColor",  "_Brightness",  "_MenuColor",   "_Contrast",    "_RimColor",      "_RimPower",
        "_FogColor",    "_FogStart",    "_FogEnd",      "_Progress",    "_Time2",        "_ShadowColor", "_Highlight",     "_Mask",
        "_MaskTex",     "_NoiseTex",    "_Distortion",  "_Wave",        "_WaveCenter",   "_ScreenTiling", "_Flash",        "_Hidden"};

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
