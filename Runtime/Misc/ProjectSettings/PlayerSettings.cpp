#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/SmallServices/CursorState.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord PlayerSettings::s_TypeRecord;

namespace
{
// The splash background of old data, and the one that replaced it.
const PlayerSettingsRecords::ColorRGBAf kOldSplashColor{34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f};
const PlayerSettingsRecords::ColorRGBAf kSplashColor{35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f};

void TypeInit()
{
    static const char* const kRenames[][2] = {
        {"defaultWebScreenWidth", "defaultScreenWidthWeb"},
        {"defaultWebScreenHeight", "defaultScreenHeightWeb"},
        {"iPhoneBundleVersion", "bundleVersion"},
        {"enableHWStatistics", "submitAnalytics"},
        {"preloadShaders", "keepLoadedShadersAlive"},
        {"Override IPod Music", "muteOtherAudioSources"},
        {"singlePassStereoRendering", "m_StereoRenderingPath"},
    };
    for (const auto& rename : kRenames)
        RegisterSerializedFieldRename("PlayerSettings", rename[0], rename[1]);
}

// Set once the type's post-init callback ran: that is the graphics phase of
// start-up, after the device was made.
bool s_PlayerSettingsGraphicsPhase = false;

// The cursor texture may have to be loaded; without one the cursor state is
// only created.
void ApplyPlayerSettingsCursor(const PlayerSettings& settings)
{
    const Object* texture = InstanceIDToObject(settings.defaultCursor.m_InstanceID);
    if (texture == nullptr)
        GetCursorState();
    SetDefaultCursor(texture, settings.cursorHotspot.x, settings.cursorHotspot.y);
}

// The settings load before graphics exist, so the cursor is applied here.
void PlayerSettingsPostInit()
{
    s_PlayerSettingsGraphicsPhase = true;
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
        ApplyPlayerSettingsCursor(*settings);
}

void PlayerSettingsCleanup()
{
    s_PlayerSettingsGraphicsPhase = false;
}
}

template<class TransferFunction>
void PlayerSettingsRecords::ColorRGBAf::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(r, "r");
    transfer.Transfer(g, "g");
    transfer.Transfer(b, "b");
    transfer.Transfer(a, "a");
}

template<class TransferFunction>
void PlayerSettingsRecords::Rectf::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
}

template<class TransferFunction>
void PlayerSettingsRecords::Vector2f::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
}

template<class TransferFunction>
void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(logo, "logo");
    transfer.Transfer(duration, "duration");
    transfer.Align();
}

template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    transfer.Align();
}

namespace
{
struct DeviceNone
{
    static const char* GetTypeString() { return "DeviceNone"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}
};

// The VR devices' stored blocks, read into and written from the flat record.
struct CardboardBlock
{
    VRSettings& s;
    static const char* GetTypeString() { return "Google"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(s.cardboardDepthFormat, "depthFormat");
        transfer.Align();
        transfer.Transfer(s.cardboardEnableTransitionView, "enableTransitionView");
    }
};
struct DaydreamBlock
{
    VRSettings& s;
    static const char* GetTypeString() { return "Google"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(s.daydreamDepthFormat, "depthFormat");
        transfer.Transfer(s.daydreamUseSustainedPerformanceMode, "useSustainedPerformanceMode");
        transfer.Transfer(s.daydreamEnableVideoLayer, "enableVideoLayer");
        transfer.Transfer(s.daydreamUseProtectedVideoMemory, "useProtectedVideoMemory");
        transfer.Align();
        transfer.Transfer(s.daydreamMinimumSupportedHeadTracking, "minimumSupportedHeadTracking");
        transfer.Transfer(s.daydreamMaximumSupportedHeadTracking, "maximumSupportedHeadTracking");
    }
};
struct HoloLensBlock
{
    VRSettings& s;
    static const char* GetTypeString() { return "HoloLens"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(s.hololensDepthFormat, "depthFormat");
        transfer.Transfer(s.hololensDepthBufferSharingEnabled, "depthBufferSharingEnabled");
    }
};
struct OculusBlock
{
    VRSettings& s;
    static const char* GetTypeString() { return "Oculus"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(s.oculusSharedDepthBuffer, "sharedDepthBuffer");
        transfer.Transfer(s.oculusDashSupport, "dashSupport");
        transfer.Transfer(s.oculusLowOverheadMode, "lowOverheadMode");
        transfer.Transfer(s.oculusProtectedContext, "protectedContext");
        transfer.Transfer(s.oculusV2Signing, "v2Signing");
    }
};
}

template<class TransferFunction>
void VRSettings::Transfer(TransferFunction& transfer)
{
    DeviceNone none;
    transfer.Transfer(none, "none");
    transfer.Align();
    CardboardBlock cardboard{*this};
    transfer.Transfer(cardboard, "cardboard");
    transfer.Align();
    DaydreamBlock daydream{*this};
    transfer.Transfer(daydream, "daydream");
    transfer.Align();
    HoloLensBlock hololens{*this};
    transfer.Transfer(hololens, "hololens");
    transfer.Align();
    OculusBlock oculus{*this};
    transfer.Transfer(oculus, "oculus");
    transfer.Align();
    transfer.Transfer(enable360StereoCapture, "enable360StereoCapture");
    transfer.Align();
}

void SplashScreenSettings::Reset()
{
    m_SplashScreenBackgroundColor = kSplashColor;
    m_ShowZeruzSplashScreen = true;
    m_ShowZeruzSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1;
    m_SplashScreenAnimation = 1;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenBackgroundAnimationZoom = 1;
    m_SplashScreenLogoAnimationZoom = 1;
    m_SplashScreenBackgroundLandscapeAspect = 1;
    m_SplashScreenBackgroundPortraitAspect = 1;
    m_SplashScreenBackgroundLandscapeUvs = PlayerSettingsRecords::Rectf();
    m_SplashScreenBackgroundPortraitUvs = PlayerSettingsRecords::Rectf();
    m_SplashScreenLogos.clear();
    m_SplashScreenBackgroundLandscape = PPtr<Object>();
    m_SplashScreenBackgroundPortrait = PPtr<Object>();
    m_VirtualRealitySplashScreen = PPtr<Object>();
    m_SplashScreenDrawMode = 0;
}

PlayerSettings::PlayerSettings(MemLabelId label) : GlobalGameManager(label), m_Splash(this)
{
    Reset();
}

void PlayerSettings::Reset()
{
    GlobalGameManager::Reset();
    static_cast<PlayerSettingsValues&>(*this) = PlayerSettingsValues();
    bundleVersion = "1.0";
    macAppStoreCategory = "public.app-category.games";
    // Entries already present keep their levels.
    m_StackTraceTypes.resize(6, 1);
    m_ColorGamuts.assign(1, 0);
    m_Splash.Reset();
}

void PlayerSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
    targetPixelDensity = std::clamp(targetPixelDensity, 30, 1000);
    if (m_StackTraceTypes.size() != 6)
        m_StackTraceTypes.resize(6, 1);
    m_Splash.CheckConsistency();
    if (xboxOnePresentImmediateThreshold > 100u)
        xboxOnePresentImmediateThreshold = 100u;
}

void PlayerSettings::AwakeFromLoad(int awakeMode)
{
    GlobalGameManager::AwakeFromLoad(awakeMode);
    if ((awakeMode == 1 || awakeMode == 2) && s_PlayerSettingsGraphicsPhase)
        ApplyPlayerSettingsCursor(*this);
    // The stack-trace level of each log type, unless the command line forced
    // one.
    for (int logType = 0; logType < kLogTypeCount; ++logType)
        SetStackTraceTypeDefault(logType, GetStackTraceType(logType));
}

int PlayerSettings::GetStackTraceType(int logType) const
{
    if (logType < 0 || logType >= 6)
        return 1;
    return static_cast<size_t>(logType) < m_StackTraceTypes.size() ? m_StackTraceTypes[logType] : 1;
}

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
        case 0: return allowedAutorotateToPortrait;
        case 1: return allowedAutorotateToPortraitUpsideDown;
        case 2: return allowedAutorotateToLandscapeRight;
        case 3: return allowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(18);
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Transfer(AndroidFilterTouchesWhenObscured, "AndroidFilterTouchesWhenObscured");
    transfer.Transfer(AndroidEnableSustainedPerformanceMode, "AndroidEnableSustainedPerformanceMode");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot", kTransferAsArrayEntryFlag);

    SplashScreenSettings& s = m_Splash;
    transfer.Transfer(s.m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    // Old data's default background becomes the current one (by-name reads).
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(12) && s.m_SplashScreenBackgroundColor == kOldSplashColor)
        s.m_SplashScreenBackgroundColor = kSplashColor;
    transfer.Transfer(s.m_ShowZeruzSplashScreen, "m_ShowZeruzSplashScreen");
    transfer.Transfer(s.m_ShowZeruzSplashLogo, "m_ShowZeruzSplashLogo");
    transfer.Align();
    transfer.Transfer(s.m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(s.m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(s.m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(s.m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(s.m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(s.m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(s.m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(s.m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(s.m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(s.m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(s.m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Transfer(s.m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(s.m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(s.m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");

    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    // Read when present, never written: the alignment below absorbs it.
    if (transfer.IsReading())
        transfer.Transfer(mobileMTRenderingBaked, "mobileMTRenderingBaked");
    transfer.Align();
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosUseCustomAppBackgroundBehavior, "iosUseCustomAppBackgroundBehavior");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(preserveFramebufferAlpha, "preserveFramebufferAlpha");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Transfer(androidStartInFullscreen, "androidStartInFullscreen");
    transfer.Transfer(androidRenderOutsideSafeArea, "androidRenderOutsideSafeArea");
    transfer.Align();
    transfer.Transfer(androidBlitType, "androidBlitType");
    transfer.Align();
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(macRetinaSupport, "macRetinaSupport");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(forceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    transfer.Align();
    transfer.Transfer(deferSystemGesturesMode, "deferSystemGesturesMode");
    transfer.Transfer(hideHomeButton, "hideHomeButton");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Align();
    transfer.Transfer(macAppStoreCategory, "macAppStoreCategory");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(graphicsJobMode, "graphicsJobMode");
    transfer.Transfer(fullscreenMode, "fullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(metalFramebufferOnly, "metalFramebufferOnly");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneSResolution, "xboxOneSResolution");
    transfer.Transfer(xboxOneXResolution, "xboxOneXResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(xboxOneDisableEsram, "xboxOneDisableEsram");
    transfer.Align();
    transfer.Transfer(xboxOneEnableTypeOptimization, "xboxOneEnableTypeOptimization");
    transfer.Align();
    transfer.Transfer(xboxOnePresentImmediateThreshold, "xboxOnePresentImmediateThreshold");
    transfer.Transfer(switchQueueCommandMemory, "switchQueueCommandMemory");
    transfer.Transfer(switchQueueControlMemory, "switchQueueControlMemory");
    transfer.Transfer(switchQueueComputeMemory, "switchQueueComputeMemory");
    transfer.Transfer(switchNVNShaderPoolsGranularity, "switchNVNShaderPoolsGranularity");
    transfer.Transfer(switchNVNDefaultPoolsGranularity, "switchNVNDefaultPoolsGranularity");
    transfer.Transfer(switchNVNOtherPoolsGranularity, "switchNVNOtherPoolsGranularity");
    transfer.Transfer(switchNVNMaxPublicTextureIDCount, "switchNVNMaxPublicTextureIDCount");
    transfer.Transfer(switchNVNMaxPublicSamplerIDCount, "switchNVNMaxPublicSamplerIDCount");
    transfer.Align();
    transfer.Transfer(vulkanEnableSetSRGBWrite, "vulkanEnableSetSRGBWrite");
    transfer.Align();
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroInputSource, "metroInputSource");
    transfer.Transfer(wsaTransparentSwapchain, "wsaTransparentSwapchain");
    transfer.Align();
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(xboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    transfer.Transfer(isWsaHolographicRemotingEnabled, "isWsaHolographicRemotingEnabled");
    transfer.Align();
    transfer.Transfer(vrSettings, "vrSettings");
    transfer.Align();
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Transfer(enableFrameTimingStats, "enableFrameTimingStats");
    transfer.Align();
    transfer.Transfer(useHDRDisplay, "useHDRDisplay");
    transfer.Align();
    transfer.Transfer(m_ColorGamuts, "m_ColorGamuts");
    transfer.Transfer(targetPixelDensity, "targetPixelDensity");
    transfer.Transfer(resolutionScalingMode, "resolutionScalingMode");
    transfer.Transfer(androidSupportedAspectRatio, "androidSupportedAspectRatio");
    transfer.Transfer(androidMaxAspectRatio, "androidMaxAspectRatio");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(framebufferDepthMemorylessMode, "framebufferDepthMemorylessMode");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
    transfer.Transfer(enableNativePlatformBackendsForNewInputSystem, "enableNativePlatformBackendsForNewInputSystem");
    transfer.Transfer(disableOldInputManagerSupport, "disableOldInputManagerSupport");
    transfer.Transfer(legacyClampBlendShapeWeights, "legacyClampBlendShapeWeights");
    transfer.Align();
}
ZERUZ_IMPLEMENT_TRANSFER(PlayerSettings)

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetManagerPtrFromContext(kPlayerSettings));
}

PlayerSettings& GetPlayerSettings()
{
    return *GetPlayerSettingsPtr();
}

int GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetColorSpace() : -1;
}

void RegisterPlayerSettingsClass()
{
    RegisterObjectClass(&PlayerSettings::s_TypeRecord, {"PlayerSettings", "", 129, TypeOf<GlobalGameManager>(), false, false},
        &ProduceObjectOfClass<PlayerSettings>, sizeof(PlayerSettings), "Core", &TypeInit, &PlayerSettingsPostInit, &PlayerSettingsCleanup);
}

bool IsLoadedSplashScreenEnabled(bool defaultValue)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->m_Splash.m_ShowZeruzSplashScreen : defaultValue;
}
