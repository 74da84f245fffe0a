// The player's configuration as authored: identity, screen and orientation,
// splash screen, colour space, rendering switches, stack-trace levels and
// the settings of other platforms that are stored but never read.  Loaded
// first at start-up (manager slot 0) and read-only afterwards.
#pragma once
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Strings/String.h"

// The settings' own colour, rectangle and point records.  They share their
// names with the engine's math types but not their defaults (a rectangle
// here is the whole unit square), so they live in a namespace of their own:
// two different types under one name in one program would let the linker
// take either's constructor for both.
namespace PlayerSettingsRecords
{
struct ColorRGBAf
{
    float r = 0, g = 0, b = 0, a = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct Rectf
{
    float x = 0, y = 0, width = 1, height = 1;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Vector2f
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
}  // namespace PlayerSettingsRecords

struct SplashScreenLogo
{
    PPtr<Object> logo;
    float duration = 2.0f;
    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AspectRatios
{
    bool ratio4x3 = true, ratio5x4 = true, ratio16x10 = true, ratio16x9 = true, others = true;
    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct VRSettings
{
    int cardboardDepthFormat = 0;
    bool cardboardEnableTransitionView = false;
    int daydreamDepthFormat = 0;
    bool daydreamUseSustainedPerformanceMode = false, daydreamEnableVideoLayer = false, daydreamUseProtectedVideoMemory = false;
    int daydreamMinimumSupportedHeadTracking = 0, daydreamMaximumSupportedHeadTracking = 1;
    int hololensDepthFormat = 1;
    bool hololensDepthBufferSharingEnabled = true;
    bool oculusSharedDepthBuffer = true, oculusDashSupport = true, oculusLowOverheadMode = false, oculusProtectedContext = false,
         oculusV2Signing = false;
    bool enable360StereoCapture = false;
    static const char* GetTypeString() { return "VRSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class PlayerSettings;
struct SplashScreenSettings
{
    using ColorRGBAf = PlayerSettingsRecords::ColorRGBAf;
    using Rectf = PlayerSettingsRecords::Rectf;
    explicit SplashScreenSettings(PlayerSettings* owner) : owner(owner) {}
    void Reset();
    void CheckConsistency() {}

    PlayerSettings* owner;
    ColorRGBAf m_SplashScreenBackgroundColor;
    bool m_ShowZeruzSplashScreen = true;
    bool m_ShowZeruzSplashLogo = true;
    float m_SplashScreenOverlayOpacity = 1;
    int m_SplashScreenAnimation = 1;
    int m_SplashScreenLogoStyle = 1;
    int m_SplashScreenDrawMode = 0;
    float m_SplashScreenBackgroundAnimationZoom = 1;
    float m_SplashScreenLogoAnimationZoom = 1;
    float m_SplashScreenBackgroundLandscapeAspect = 1;
    float m_SplashScreenBackgroundPortraitAspect = 1;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    std::vector<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Object> m_SplashScreenBackgroundLandscape;
    PPtr<Object> m_SplashScreenBackgroundPortrait;
    PPtr<Object> m_VirtualRealitySplashScreen;
};

// The settings' plain values with their defaults: Reset puts them all back
// in one assignment, while the identity texts it leaves alone and the
// records with rules of their own stay in the settings object.
struct PlayerSettingsValues
{
    bool AndroidProfiler = false, AndroidFilterTouchesWhenObscured = false, AndroidEnableSustainedPerformanceMode = false;
    int defaultScreenOrientation = 4, targetDevice = 2;
    bool useOnDemandResources = false;
    int accelerometerFrequency = 60;
    PPtr<Object> defaultCursor;
    PlayerSettingsRecords::Vector2f cursorHotspot;
    PPtr<Object> m_HolographicTrackingLossScreen;
    int defaultScreenWidth = 1024, defaultScreenHeight = 768, defaultScreenWidthWeb = 960, defaultScreenHeightWeb = 600;
    int m_StereoRenderingPath = 0, m_ActiveColorSpace = 0;
    bool m_MTRendering = true, mobileMTRenderingBaked = false;
    int iosShowActivityIndicatorOnLoading = -1, androidShowActivityIndicatorOnLoading = -1, displayResolutionDialog = 1;
    bool iosUseCustomAppBackgroundBehavior = false, iosAllowHTTPDownload = true, allowedAutorotateToPortrait = true,
         allowedAutorotateToPortraitUpsideDown = true, allowedAutorotateToLandscapeRight = true, allowedAutorotateToLandscapeLeft = true,
         useOSAutorotation = true, use32BitDisplayBuffer = true, preserveFramebufferAlpha = false, disableDepthAndStencilBuffers = false,
         androidStartInFullscreen = true, androidRenderOutsideSafeArea = false;
    int androidBlitType = 0;
    bool defaultIsNativeResolution = true, macRetinaSupport = true, runInBackground = false, captureSingleScreen = false,
         muteOtherAudioSources = false, prepareIOSForRecording = false, forceIOSSpeakersWhenRecording = false;
    int deferSystemGesturesMode = 0;
    bool hideHomeButton = false, submitAnalytics = true, usePlayerLog = true, bakeCollisionMeshes = false, forceSingleInstance = false,
         resizableWindow = false;
    bool gpuSkinning = false, graphicsJobs = false, xboxPIXTextureCapture = false, xboxEnableAvatar = false, xboxEnableKinect = false,
         xboxEnableKinectAutoTracking = false, xboxEnableFitness = false, visibleInBackground = true, allowFullscreenSwitch = true;
    int graphicsJobMode = 0, fullscreenMode = 1;
    unsigned int xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false, xboxEnableGuest = false, xboxEnablePIXSampling = false, metalFramebufferOnly = false;
    int xboxOneResolution = 0, xboxOneSResolution = 0, xboxOneXResolution = 3, xboxOneMonoLoggingLevel = 0, xboxOneLoggingLevel = 1;
    bool xboxOneDisableEsram = false, xboxOneEnableTypeOptimization = false;
    unsigned int xboxOnePresentImmediateThreshold = 0;
    int switchQueueCommandMemory = 1048576, switchQueueControlMemory = 16384, switchQueueComputeMemory = 262144,
        switchNVNShaderPoolsGranularity = 33554432, switchNVNDefaultPoolsGranularity = 16777216, switchNVNOtherPoolsGranularity = 16777216,
        switchNVNMaxPublicTextureIDCount = 0, switchNVNMaxPublicSamplerIDCount = 0;
    bool vulkanEnableSetSRGBWrite = false;
    AspectRatios m_SupportedAspectRatios;
    std::vector<PPtr<Object>> preloadedAssets;
    int metroInputSource = 0;
    bool wsaTransparentSwapchain = false;
    bool m_HolographicPauseOnTrackingLoss = true, xboxOneDisableKinectGpuReservation = false, xboxOneEnable7thCore = true;
    bool isWsaHolographicRemotingEnabled = false;
    VRSettings vrSettings;
    bool protectGraphicsMemory = false, enableFrameTimingStats = false, useHDRDisplay = false;
    std::vector<int> m_ColorGamuts;
    int targetPixelDensity = 0, resolutionScalingMode = 0, androidSupportedAspectRatio = 1;
    float androidMaxAspectRatio = 2.1f;
    int framebufferDepthMemorylessMode = 0;
    bool cloudEnabled = false, enableNativePlatformBackendsForNewInputSystem = false, disableOldInputManagerSupport = false,
         legacyClampBlendShapeWeights = false;
};

class PlayerSettings : public GlobalGameManager, public PlayerSettingsValues
{
    using Vector2f = PlayerSettingsRecords::Vector2f;
    ZERUZ_OBJECT_TYPE(PlayerSettings)
    ZERUZ_DECLARE_TRANSFER(PlayerSettings)
public:
    explicit PlayerSettings(MemLabelId label);
    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int awakeMode) override;

    // Orientation 0-3: portrait, upside down, landscape right, landscape left.
    bool GetAutorotationAllowed(int orientation) const;
    int GetColorSpace() const { return m_ActiveColorSpace; }
    const SplashScreenSettings& GetSplashScreenSettings() const { return m_Splash; }
    // The stack-trace level of log type i (0-5); missing entries read as 1.
    int GetStackTraceType(int logType) const;

    GUID productGUID;
    core::string companyName, productName;
    SplashScreenSettings m_Splash;
    std::vector<int> m_StackTraceTypes;
    core::string macAppStoreCategory;
    core::string bundleVersion;
    core::string cloudProjectId;
    core::string projectName, organizationId;
};

// Manager slot 0; null before the managers are loaded.
PlayerSettings* GetPlayerSettingsPtr();
PlayerSettings& GetPlayerSettings();
// m_ActiveColorSpace, or -1 without player settings.
int GetActiveColorSpace();
void RegisterPlayerSettingsClass();
