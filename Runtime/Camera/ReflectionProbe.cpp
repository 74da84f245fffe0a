/*
 * Implements the reflection probe component: its stored settings, their limits, the choice of its
 * current texture and its registration with the probe manager. Loading and activation mark the
 * probe dirty and queue a render for realtime probes, depending on the refresh mode. Removal takes
 * it out of the manager and frees the realtime texture. The class's initialisation creates the
 * manager and installs the engine hooks that forward to it; the clean-up undoes this in reverse.
 */
#include "Runtime/Camera/ReflectionProbe.h"

// Before the shell settings, which name a QualitySettings of their own.
#include "Runtime/Graphics/QualitySettings.h"

#include <cmath>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCubemap.h"
#include "Runtime/Camera/ReflectionProbeAnchors.h"
#include "Runtime/Camera/ReflectionProbeCullingStage.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ScriptableRuntimeReflectionSystem.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

template<class TransferFunction>
void ReflectionProbeLayerMask::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    // Upgrades masks of version 1 and older: if bit 5 is set, the upper 16 layers are switched on
    // too. 0x0000FFFF becomes 0xFFFFFFFF, while 0x00000001 stays as it is.
    if (TransferFunction::IsReading() && transfer.IsVersionSmallerOrEqual(1) && (m_Bits & (1u << 5)) != 0)
        m_Bits |= 0xFFFF0000u;
}
ZERUZ_INSTANTIATE_TRANSFER(ReflectionProbeLayerMask)

template<class TransferFunction>
void ReflectionProbeVector3::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
}
ZERUZ_INSTANTIATE_TRANSFER(ReflectionProbeVector3)

float ReflectionProbeLinearIntensityToGamma(float x)
{
    // The sRGB curve between 0 and 1, with its straight part near black: 0.5 gives about 0.735.
    // Negative input gives 0. Above 1 a plain 1/2.2 power takes over, so 2 gives about 1.37; both
    // curves meet at 1.
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return 12.92f * x;
    if (x < 1.0f)
        return 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 1.0f / 2.2f);
}

ReflectionProbe::ReflectionProbe(MemLabelId label) : Behaviour(label) {}

ReflectionProbe::~ReflectionProbe() = default;

// Restores the settings only. Runtime state such as the realtime texture, the target texture and
// the manager index is left alone.
void ReflectionProbe::Reset()
{
    Behaviour::Reset();
    m_Type = kTypeCube;
    m_Mode = kModeBaked;
    m_RefreshMode = kRefreshOnAwake;
    m_TimeSlicingMode = kSliceAllFacesAtOnce;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_Importance = 1;
    m_BoxSize = {10, 10, 10};
    m_BoxOffset = {0, 0, 0};
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_ClearFlags = 1;
    m_BackGroundColor = {49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    m_BakedTexture = PPtr<Texture>();
    m_CustomBakedTexture = PPtr<Texture>();
    m_IntensityMultiplier = 1.0f;
    m_BlendDistance = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
    m_RenderId = -1;
}

// Enforces lower limits only; large values pass unchanged.
void ReflectionProbe::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_Resolution <= 2)
        m_Resolution = 2;
    if (m_UpdateFrequency < 0)
        m_UpdateFrequency = 0;
    if (m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_ShadowDistance < 0.0f)
        m_ShadowDistance = 0.0f;
    // Must follow the near clip's own limit, since it builds on the corrected value: near 0 and
    // far 0 become 0.01 and 0.01001.
    if (m_FarClip < m_NearClip + 0.00001f)
        m_FarClip = m_NearClip + 0.00001f;
    if (m_IntensityMultiplier < 0.0f)
        m_IntensityMultiplier = 0.0f;
    if (m_BlendDistance < 0.0f)
        m_BlendDistance = 0.0f;
    if (m_Importance < 0)
        m_Importance = 0;
}

// The same sequence serves reading and writing, so a new or changed field needs care with its
// place and with the version number.
template<class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Type, "m_Type", 0x800000);
    transfer.Transfer(m_Mode, "m_Mode", 0x800000);
    transfer.Transfer(m_RefreshMode, "m_RefreshMode", 0x800000);
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode", 0x800000);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency", 0x800000);
    transfer.Transfer(m_BoxSize, "m_BoxSize", 0x200000);
    transfer.Transfer(m_BoxOffset, "m_BoxOffset", 0x200000);
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Transfer(m_Importance, "m_Importance");
    // Realigns the stream after the run of flags, before the texture references.
    transfer.Align();
    transfer.TransferWithTypeString(m_CustomBakedTexture, "m_CustomBakedTexture", "PPtr<Texture>");
    transfer.TransferWithTypeString(m_BakedTexture, "m_BakedTexture", "PPtr<Texture>");
    // Older data holds a linear intensity. It is converted once, on reading only; data written now
    // carries version 2 and is not converted again.
    if (TransferFunction::IsReading() && transfer.IsVersionSmallerOrEqual(1))
        m_IntensityMultiplier = ReflectionProbeLinearIntensityToGamma(m_IntensityMultiplier);
}
RuntimeTypeRecord ReflectionProbe::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(ReflectionProbe)

static bool ReflectionProbeHDRRenderable()
{
    // Without a device no format can be confirmed, so the answer is no, and AwakeFromLoad then
    // turns HDR off for a realtime probe.
    if (!IsGfxDeviceCreated())
        return false;
    const int format = GetGfxDevice().GetDefaultHDRRTFormat();
    return IsRenderTextureFormatSupported(format);
}

void ReflectionProbe::AwakeFromLoad(int awakeMode)
{
    Behaviour::AwakeFromLoad(awakeMode);
    m_Dirty = true;
    // On-awake probes ask for their render here; every-frame probes ask in AddToManager. Probes
    // with another refresh mode queue nothing in either place.
    if (m_Mode == kModeRealtime && m_RefreshMode == kRefreshOnAwake)
        if (ReflectionProbes* manager = GetReflectionProbes())
            manager->ScheduleRequest(kReflectionProbeRequestFull, *this, 63);
    if (m_Mode == kModeRealtime && m_HDR && !ReflectionProbeHDRRenderable())
    {
        WarningString("HDR Render Texture not supported, disabling HDR on reflection probe.");
        // Changes the setting itself, not just a runtime flag, so IsHDR is false from here on and
        // a later save would store it.
        m_HDR = false;
    }
}

void ReflectionProbe::AddToManager()
{
    ReflectionProbes* manager = GetReflectionProbes();
    if (manager == nullptr)
        return;
    // The probe joins the manager before a render is requested for it.
    manager->AddProbe(*this);
    m_Dirty = true;
    if (m_Mode == kModeRealtime && m_RefreshMode == kRefreshEveryFrame)
        manager->ScheduleRequest(kReflectionProbeRequestFull, *this, 63);
}

void ReflectionProbe::RemoveFromManager()
{
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->RemoveProbe(*this);
    // Runs even when there is no manager, since the probe owns its realtime texture.
    ReleaseRealtimeTexture();
}

// Returns the instance id of the texture to sample now. A realtime probe tries its target texture,
// then its own rendered texture, then the baked one, so it has a fallback until its first render
// is complete. An unknown mode logs an error and returns 0.
int32_t ReflectionProbe::GetTexture() const
{
    switch (m_Mode)
    {
        case kModeBaked:
            return m_BakedTexture.m_InstanceID;
        case kModeRealtime:
            // The id alone is not enough: the object may be gone or not be a texture.
            if (m_TargetTexture != 0 && dynamic_cast<Texture*>(Object::IDToPointer(m_TargetTexture)) != nullptr)
                return m_TargetTexture;
            if (m_RealtimeTexture != nullptr && m_RealtimeTextureValid)
                return m_RealtimeTexture->GetInstanceID();
            return m_BakedTexture.m_InstanceID;
        case kModeCustom:
            return m_CustomBakedTexture.m_InstanceID;
        default:
            ErrorStringMsg("Unknown probe mode: %d", m_Mode);
            return 0;
    }
}

// The offset is added in world axes, without the transform's rotation or scale: position (5, 0, 0)
// and offset (0, 1, 0) give (5, 1, 0). Without a game object or transform the offset counts from
// the origin.
Vector3f ReflectionProbe::GetBoxCenter() const
{
    Vector3f position(0, 0, 0);
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* t = go->QueryComponent<Transform>())
            position = t->GetPosition();
    return position + m_BoxOffset.Get();
}

// Half the size, made positive, so a size of -10 still gives an extent of 5.
Vector3f ReflectionProbe::GetBoxExtents() const
{
    return Vector3f(std::fabs(m_BoxSize.x * 0.5f), std::fabs(m_BoxSize.y * 0.5f), std::fabs(m_BoxSize.z * 0.5f));
}

// Depends on the texture that GetTexture picks at this moment, so the values have to be fetched
// again when that choice changes. The texture passed on is null if the id does not resolve to one.
DecodeValues ReflectionProbe::GetDecodeValues() const
{
    return GetProbeTextureDecodeValues(dynamic_cast<Texture*>(Object::IDToPointer(GetTexture())), m_IntensityMultiplier);
}

// The setting alone does not decide: the device's default HDR format must really be an HDR format.
bool ReflectionProbe::IsHDR() const
{
    if (!m_HDR || !IsGfxDeviceCreated())
        return false;
    return IsHDRRenderTextureFormat(RenderTextureFormat(GetGfxDevice().GetDefaultHDRRTFormat()));
}

void ReflectionProbe::ReleaseRealtimeTexture()
{
    if (m_RealtimeTexture != nullptr)
        DestroySingleObject(m_RealtimeTexture);
    // Cleared before the manager is told, so GetTexture no longer returns the destroyed texture.
    // The render context is only let go here, not destroyed.
    m_RealtimeTexture = nullptr;
    m_RealtimeTextureValid = false;
    m_RenderContext = nullptr;
    // An index of -1 means the probe has no entry in the manager to clear.
    if (m_DataIndex != -1)
        if (ReflectionProbes* manager = GetReflectionProbes())
            manager->SetProbeEntryTexture(*this, nullptr);
}

static void ReflectionProbeReleaseContextsOnSceneChange(int, int)
{
    // The hooks look the manager up on each call instead of keeping a pointer, and do nothing when
    // there is none.
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->ReleaseFreeRenderContexts(true);
}

static void ReflectionProbeDefaultReflectionChanged(int32_t cubemapInstanceID, float intensity)
{
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->SetDefaultReflection(cubemapInstanceID, intensity);
}

static void ReflectionProbeAnchorsAtCullStart()
{
    if (ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManager())
        anchors->UpdateAnchors();
}

// The manager lives as long as the class: made at class initialisation and
// torn down at its clean-up.
static void ReflectionProbeClassInit()
{
    // Comes first because the hooks installed below forward to the manager.
    CreateReflectionProbes();
    SetDefaultReflectionChangedHook(&ReflectionProbeDefaultReflectionChanged);
    GetEngineCallbackRegistry().activeSceneChanged.Register(&ReflectionProbeReleaseContextsOnSceneChange);
    RegisterReflectionSystemHooks();
    SetCameraCullStartHook(&ReflectionProbeAnchorsAtCullStart);
    InstallReflectionProbeCullingStage();
}

static void ReflectionProbeClassCleanup()
{
    // Reverse order of the initialisation: the hooks go before the manager they would call into.
    UninstallReflectionProbeCullingStage();
    SetCameraCullStartHook(nullptr);
    UnregisterReflectionSystemHooks();
    GetEngineCallbackRegistry().activeSceneChanged.Unregister(&ReflectionProbeReleaseContextsOnSceneChange);
    SetDefaultReflectionChangedHook(nullptr);
    DestroyReflectionProbes();
    ReleaseCubeFilterMaterials();
}

void RegisterReflectionProbeClass()
{
    // Remembers an earlier registration, so that a repeated call can return without registering
    // the class twice.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // Init and clean-up are handed over as callbacks, not called here.
    RegisterObjectClass(&ReflectionProbe::s_TypeRecord, {"ReflectionProbe", "", 215, TypeOf<Behaviour>(), false, true},
                        &ProduceObjectOfClass<ReflectionProbe>, sizeof(ReflectionProbe), "Core", &ReflectionProbeClassInit, nullptr, &ReflectionProbeClassCleanup);
}
