// The splash's view of the player settings, copied out of them so that the
// drawing code need not see the settings' own colour and rectangle records,
// and its GUI material, kept apart from the texture classes' declarations.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/SplashScreen.h"

namespace Splash
{
struct SplashLogoEntry
{
    int32_t sprite = 0;  // instance id
    float duration = 0;
};

struct SplashSettingsView
{
    bool showSplash = false;
    bool showEngineLogo = false;
    int logoStyle = 1;
    int animation = 1;
    float backgroundZoom = 1, logoZoom = 1;
    float overlayOpacity = 1;
    SplashColor background;
    std::vector<SplashLogoEntry> logos;
    int32_t landscape = 0, portrait = 0;
    SplashRect landscapeUVs, portraitUVs;
    float landscapeAspect = 1, portraitAspect = 1;
    bool linearColorSpace = false;
};

// False (and the view left as it is) without loaded player settings.
bool ReadSplashSettings(SplashSettingsView& view);

// A material of the named shader, or null when the shader is not found.
Material* CreateSplashMaterial(const char* shaderName);
void DestroySplashMaterial(Material* material);
// Sets "_MainTex" and makes pass 0 current; false when the pass failed.
bool ApplySplashMaterial(Material& material, int32_t textureInstanceID);
} // namespace Splash
