/*
 * Copies the splash part of the loaded player settings into a plain SplashSettingsView. The
 * records are unpacked field by field, so the view holds its own values and stays usable without
 * the settings object.
 */
#include "Runtime/Graphics/SplashScreenSettings.h"

#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"

namespace Splash
{
namespace
{
SplashRect SplashRectFromSettings(const PlayerSettingsRecords::Rectf& r)
{
    return {r.x, r.y, r.width, r.height};
}
}

bool ReadSplashSettings(SplashSettingsView& view)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Checked before the first write, which is what leaves the caller's view untouched on failure.
    if (settings == nullptr)
        return false;
    const SplashScreenSettings& s = settings->GetSplashScreenSettings();
    view.showSplash = s.m_ShowZeruzSplashScreen;
    view.showEngineLogo = s.m_ShowZeruzSplashLogo;
    view.logoStyle = s.m_SplashScreenLogoStyle;
    view.animation = s.m_SplashScreenAnimation;
    view.backgroundZoom = s.m_SplashScreenBackgroundAnimationZoom;
    view.logoZoom = s.m_SplashScreenLogoAnimationZoom;
    view.overlayOpacity = s.m_SplashScreenOverlayOpacity;
    const PlayerSettingsRecords::ColorRGBAf& c = s.m_SplashScreenBackgroundColor;
    view.background = {c.r, c.g, c.b, c.a};
    // The view may be reused, so logos from an earlier read are dropped before the current ones
    // are appended in their stored order.
    view.logos.clear();
    for (const SplashScreenLogo& logo : s.m_SplashScreenLogos)
        view.logos.push_back({logo.logo.m_InstanceID, logo.duration});
    view.landscape = s.m_SplashScreenBackgroundLandscape.m_InstanceID;
    view.portrait = s.m_SplashScreenBackgroundPortrait.m_InstanceID;
    view.landscapeUVs = SplashRectFromSettings(s.m_SplashScreenBackgroundLandscapeUvs);
    view.portraitUVs = SplashRectFromSettings(s.m_SplashScreenBackgroundPortraitUvs);
    view.landscapeAspect = s.m_SplashScreenBackgroundLandscapeAspect;
    view.portraitAspect = s.m_SplashScreenBackgroundPortraitAspect;
    // Colour space 1 is linear; any other value reads as not linear.
    view.linearColorSpace = settings->GetColorSpace() == 1;
    return true;
}
} // namespace Splash
