// The shell's view of the global game managers: the few settings the shell
// and the graphics device read, with their defaults (an empty graphics API
// list, no splash screen, every orientation allowed).  The loaded managers
// themselves are Runtime/Misc/ProjectSettings; this view keeps its own
// namespace so the two never share a name.
#pragma once
#include <cstdint>
#include <vector>

enum GfxDeviceRendererNumber : int32_t
{
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
};

namespace shellview
{
struct BuildSettings
{
    std::vector<int32_t> m_GraphicsAPIs;  // renderer numbers, in build order
};

struct PlayerSettings
{
    int defaultScreenOrientation = 4;  // 0 portrait .. 3 landscape left, 4 auto-rotation
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool iosUseCustomAppBackgroundBehavior = false;
    bool disableDepthAndStencilBuffers = false;
    bool disableOldInputManagerSupport = false;
    bool enableNativePlatformBackendsForNewInputSystem = false;
    bool hideHomeButton = false;
    int deferSystemGesturesMode = 0;
    int targetPixelDensity = 0;
    int resolutionScalingMode = 0;  // 1: fixed DPI
    int accelerometerFrequency = 60;
    bool m_ShowZeruzSplashScreen = false;
    bool runInBackground = false;
    int activeColorSpace = 0;  // 1: linear
    std::vector<int> colorGamuts = {0};
    bool metalFramebufferOnly = false;
    int framebufferDepthMemorylessMode = 0;
};

struct QualitySettings
{
    int antiAliasing = 0;
    float resolutionScalingFixedDPIFactor = 1.0f;
};

BuildSettings& GetBuildSettings();
PlayerSettings& GetPlayerSettings();
QualitySettings& GetQualitySettings();
// The player settings' active colour space (1 linear); the settings always
// exist here.
inline int GetActiveColorSpace() { return GetPlayerSettings().activeColorSpace; }
} // namespace shellview
using namespace shellview;
