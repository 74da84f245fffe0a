/*
 * Keeps a light's settings in a reference-counted block, derives from them the values drawing
 * needs, and lists lights in one global manager. A setter such as SetColor first makes the block
 * private to its light (copy on write), writes the raw field, tells the manager's listeners and
 * recomputes the derived data. Movement takes another path: the transform dispatch marks changed
 * transforms, and EnsureUpToDate has the manager refresh the lights on them. Loading converts
 * older data versions to the present fields, after which AwakeFromLoad derives the rest. The
 * manager may be absent, so its users test for null.
 */
#include "Runtime/Camera/Light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightAnimationBindings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// Null before CreateLightManager and after DestroyLightManager; lights then work without being
// listed and nobody hears of their changes.
LightManager* s_LightManager = nullptr;
LightHaloHooks s_LightHaloHooks;
LightFlareHooks s_LightFlareHooks;
// The copy constructor allocates and copies exactly this many bytes, so any m_ExtraBlock must be a
// new[] array at least this long.
constexpr size_t kLightExtraBlockBytes = 128;

// Picks the formula in ComputeFinalColor; without graphics settings the answer is false, the
// gamma-intensity formula.
bool LightsUseLinearIntensity()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr && settings->GetLightsUseLinearIntensity();
}
} // namespace

// The sRGB curve up to 1 and a plain 2.2 power above it, since intensity can push a channel past
// 1. For example 0.5 gives about 0.214 and 2 gives about 4.59.
float LightGammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    // Exactly 1 is returned as is, so white at intensity 1 picks up no rounding from pow.
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

// The way back from LightGammaToLinear, with the same split at 1: about 0.214 gives 0.5. Negative
// input becomes 0, which also keeps pow away from negative bases.
float LightLinearToGamma(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return 12.92f * x;
    if (x < 1.0f)
        return 1.055f * std::pow(x, 0.4166667f) - 0.055f;
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 0.45454547f);
}

bool LightsShadeInGammaSpace()
{
    return GetActiveColorSpace() == 0;
}

template<class TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_CustomResolution, "m_CustomResolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_NormalBias, "m_NormalBias");
    transfer.Transfer(m_NearPlane, "m_NearPlane");
}
template<class TransferFunction>
void LightmapBakeMode::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(lightmapBakeType, "lightmapBakeType");
    transfer.Transfer(mixedLightingMode, "mixedLightingMode");
}
template<class TransferFunction>
void LightBakingOutput::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Version 1 data holds a single bit mask instead of the four fields, so the fields get
    // defaults and are then worked out from the mask.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        isBaked = false;
        probeOcclusionLightIndex = -1;
        occlusionMaskChannel = -1;
        lightmapBakeMode.lightmapBakeType = 4;
        int32_t mask = 0;
        transfer.Transfer(mask, "lightmapBakeMask");
        // The lowest set bit among the first four decides. Mask 0x20001 gives bake type 1 with
        // mixed mode 0, while mask 1 alone gives type 4; mask 4 gives type 1 with mixed mode 1.
        if (mask & 1)
        {
            lightmapBakeMode.lightmapBakeType = (mask & (1 << 17)) ? 1 : 4;
            if (mask & (1 << 17))
                lightmapBakeMode.mixedLightingMode = 0;
        }
        else if (mask & 2)
            lightmapBakeMode.lightmapBakeType = 2;
        else if (mask & 4)
        {
            lightmapBakeMode.lightmapBakeType = 1;
            lightmapBakeMode.mixedLightingMode = 1;
        }
        else if (mask & 8)
        {
            lightmapBakeMode.lightmapBakeType = 1;
            lightmapBakeMode.mixedLightingMode = 2;
        }
        isBaked = (mask & 0xF) != 0;
        // The fields read below do not exist in version 1 data, so reading must stop here.
        return;
    }
    transfer.Transfer(probeOcclusionLightIndex, "probeOcclusionLightIndex");
    transfer.Transfer(occlusionMaskChannel, "occlusionMaskChannel");
    transfer.Transfer(lightmapBakeMode, "lightmapBakeMode");
    transfer.Transfer(isBaked, "isBaked");
    transfer.Align();
}
ZERUZ_INSTANTIATE_TRANSFER(ShadowSettings)
ZERUZ_INSTANTIATE_TRANSFER(LightmapBakeMode)
ZERUZ_INSTANTIATE_TRANSFER(LightBakingOutput)

// ---------------------------------------------------------------------------
// SharedLightData

SharedLightData::SharedLightData(MemLabelId label) : m_Label(label)
{
    m_LocalToWorld.SetIdentity();
    m_WorldToLocal.SetIdentity();
}

// The copy starts with a reference count of 1, owned by whoever made it, however many holders the
// source has. A new member must be added to this list by hand, or unsharing a light would silently
// reset it.
SharedLightData::SharedLightData(const SharedLightData& o)
    : m_Label(o.m_Label), m_RefCount(1), m_OwnerInstanceID(o.m_OwnerInstanceID), m_Color(o.m_Color), m_CullingMask(o.m_CullingMask),
      m_Type(o.m_Type), m_Intensity(o.m_Intensity), m_Range(o.m_Range), m_AreaSize(o.m_AreaSize), m_SpotAngle(o.m_SpotAngle),
      m_CookieSize(o.m_CookieSize), m_SpotCotangent(o.m_SpotCotangent), m_InverseCosHalfSpotAngle(o.m_InverseCosHalfSpotAngle),
      m_RenderMode(o.m_RenderMode), m_BakingOutput(o.m_BakingOutput), m_Lightmapping(o.m_Lightmapping),
      m_LightShadowCasterMode(o.m_LightShadowCasterMode), m_HasCookie(o.m_HasCookie), m_DrawHalo(o.m_DrawHalo), m_Cookie(o.m_Cookie),
      m_CookieSnapshot(o.m_CookieSnapshot), m_ColorTemperature(o.m_ColorTemperature), m_UseColorTemperature(o.m_UseColorTemperature),
      m_Shadows(o.m_Shadows), m_VertexLight(o.m_VertexLight), m_FinalColor(o.m_FinalColor), m_AreaRange(o.m_AreaRange),
      m_LocalToWorld(o.m_LocalToWorld), m_WorldToLocal(o.m_WorldToLocal),
      m_BounceIntensity(o.m_BounceIntensity)
{
    // The block is freed by each destructor, so the copy needs its own bytes; sharing the pointer
    // would free it twice.
    if (o.m_ExtraBlock != nullptr)
    {
        m_ExtraBlock = new uint8_t[kLightExtraBlockBytes];
        std::memcpy(m_ExtraBlock, o.m_ExtraBlock, kLightExtraBlockBytes);
    }
}

SharedLightData::~SharedLightData() { delete[] m_ExtraBlock; }

void SharedLightData::Release()
{
    // fetch_sub answers the count before the decrement, so exactly one caller sees 1 and deletes.
    // The acquire-release order makes the other holders' earlier writes visible to that caller
    // before the destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZERUZ_DELETE(this, m_Label);
}

void SharedLightData::Reset()
{
    m_Shadows = ShadowSettings();
    delete[] m_ExtraBlock;
    m_ExtraBlock = nullptr;
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_AreaSize = {1.0f, 1.0f};
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    // The derived values are written out for the defaults above: a 30 degree spot has a half angle
    // of 15, whose cotangent is 3.732 and inverse cosine 1.035. Changing a default means changing
    // its derived value too.
    m_SpotCotangent = 3.7320507f;
    m_InverseCosHalfSpotAngle = 1.0352762f;
    m_RenderMode = 0;
    m_Lightmapping = 4;
    m_LightShadowCasterMode = 0;
    m_HasCookie = false;
    m_DrawHalo = false;
    m_CookieSnapshot.textureID = 0;
    m_ColorTemperature = 6570.0f;
    m_UseColorTemperature = false;
    m_FinalColor = ColorRGBAf(1, 1, 1, 1);
    m_AreaRange = 7.053368f;
    m_BounceIntensity = 1.0f;
    // Comes last because it reads the type, range, area range and final colour set above. The
    // matrices are not reset, so the light keeps its place.
    PrecalcVertexLight();
}

// Looks the texture up by instance ID on each call, so no pointer can go stale. Null means no
// cookie, an object that is gone, or one that is not a texture.
Texture* SharedLightData::ResolveCookie() const
{
    return m_Cookie.m_InstanceID == 0 ? nullptr : dynamic_cast<Texture*>(Object::IDToPointer(m_Cookie.m_InstanceID));
}

void SharedLightData::CheckConsistency()
{
    if (Texture* cookie = ResolveCookie())
    {
        const bool cube = cookie->GetDimension() == kTexDimCUBE;
        // A point light takes only a cube map and the other types only a texture that is not one;
        // a mismatch drops the cookie without a message.
        if ((m_Type == kLightPoint) != cube)
            m_Cookie.m_InstanceID = 0;
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            DebugStringToFile("Spotlight cookies must be square (width and height must be equal)", 0, __FILE__, __LINE__, kError,
                              m_OwnerInstanceID);
            m_Cookie.m_InstanceID = 0;
        }
    }
    m_Type = std::clamp(m_Type, 0, 4);
    if (m_Lightmapping != 1 && m_Lightmapping != 2 && m_Lightmapping != 4)
        m_Lightmapping = 4;
    // Area lights are forced to mode 2 whatever was stored, in step with GetBakeType, which
    // answers 2 for them.
    if (m_Type == kLightRectangle || m_Type == kLightDisc)
        m_Lightmapping = 2;
    m_Range = std::max(m_Range, 0.0f);
    m_Intensity = std::max(m_Intensity, 0.0f);
    m_AreaSize.x = std::max(m_AreaSize.x, 0.0f);
    m_AreaSize.y = std::max(m_AreaSize.y, 0.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    // Keeping the angle within 1 to 179 degrees keeps the sine and cosine of the half angle above
    // zero, and Precalc divides by both.
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0f, 179.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    m_Shadows.m_Strength = std::clamp(m_Shadows.m_Strength, 0.0f, 1.0f);
    // The upper bound first, so the lower one wins when they cross.
    const float nearLow = std::min(m_Range * 0.01f, 0.1f);
    // The lower bound follows the range, already clamped above: range 5 gives 0.05, and from range
    // 10 upwards it stays at 0.1.
    m_Shadows.m_NearPlane = std::max(std::min(m_Shadows.m_NearPlane, 10.0f), nearLow);
    m_BounceIntensity = std::max(m_BounceIntensity, 0.0f);
}

// Refreshes the matrices only. The position and direction in m_VertexLight follow when
// PrecalcVertexLight next runs.
void SharedLightData::UpdateMatrices(Transform& transform)
{
    m_LocalToWorld = transform.GetLocalToWorldMatrixNoScale();
    m_WorldToLocal = transform.GetWorldToLocalMatrixNoScale();
}

// Copies what drawing needs from the texture, so a reader of the snapshot need not resolve the
// cookie. It must be taken again when the cookie or its size changes.
void SharedLightData::UpdateCookieSnapshot()
{
    Texture* cookie = ResolveCookie();
    if (cookie == nullptr)
    {
        m_CookieSnapshot = LightCookieSnapshot();
        return;
    }
    m_CookieSnapshot.textureID = static_cast<int32_t>(cookie->GetTextureID(false));
    m_CookieSnapshot.dimension = cookie->GetDimension();
    m_CookieSnapshot.width = cookie->GetDataWidth();
    m_CookieSnapshot.height = cookie->GetDataHeight();
    // A width of 256 gives 0.00390625; a texture without size gives 0 instead of a division by
    // zero.
    m_CookieSnapshot.texelWidth = m_CookieSnapshot.width > 0 ? 1.0f / static_cast<float>(m_CookieSnapshot.width) : 0.0f;
    m_CookieSnapshot.texelHeight = m_CookieSnapshot.height > 0 ? 1.0f / static_cast<float>(m_CookieSnapshot.height) : 0.0f;
    m_CookieSnapshot.hdrDecode[0] = 1.0f;
    m_CookieSnapshot.hdrDecode[1] = 1.0f;
}

void SharedLightData::ComputeFinalColor(bool linear)
{
    const float i = m_Intensity;
    if (linear)
    {
        const ColorRGBAf tint = m_UseColorTemperature ? CorrelatedColorTemperatureToRGB(m_ColorTemperature) : ColorRGBAf(1, 1, 1, 1);
        m_FinalColor = ColorRGBAf(tint.r * LightGammaToLinear(m_Color.r) * i, tint.g * LightGammaToLinear(m_Color.g) * i,
                                  tint.b * LightGammaToLinear(m_Color.b) * i, tint.a * m_Color.a * i);
    }
    else
        m_FinalColor = ColorRGBAf(LightGammaToLinear(i * m_Color.r), LightGammaToLinear(i * m_Color.g), LightGammaToLinear(i * m_Color.b),
                                  i * m_Color.a);
}

void SharedLightData::Precalc()
{
    ComputeFinalColor(LightsUseLinearIntensity());
    // Half the cone angle, turned from degrees into radians.
    const float half = m_SpotAngle * 0.5f * 0.017453292f;
    m_SpotCotangent = std::cos(half) / std::sin(half);
    m_InverseCosHalfSpotAngle = 1.0f / std::cos(half);
    PrecalcVertexLight();
    // Below 0.005 the area light never reaches the cut-off: no reach.
    const float reach = m_Intensity / 0.005f - 1.0f;
    // Intensity 1 with a 1 by 1 area gives sqrt(199) * 0.5, about 7.053, the value Reset writes.
    // The test also keeps sqrt from a negative argument.
    m_AreaRange = reach > 0.0f ? std::sqrt(reach) * std::max(m_AreaSize.x, m_AreaSize.y) * 0.5f : 0.0f;
}

void SharedLightData::PrecalcVertexLight()
{
    VertexLightData& v = m_VertexLight;
    v.type = m_Type;
    const float range = (m_Type == kLightRectangle || m_Type == kLightDisc) ? m_AreaRange : m_Range;
    // Range 10 gives 0.25 and range 5 gives 1; a zero range gives 0 instead of dividing by zero.
    const float atten = range > 0.0f ? 25.0f / (range * range) : 0.0f;
    const Vector3f pos = m_LocalToWorld.GetPosition();
    const Vector3f fwd = m_LocalToWorld.GetAxisZ();
    switch (m_Type)
    {
        case kLightSpot:
            v.position[0] = pos.x, v.position[1] = pos.y, v.position[2] = pos.z, v.position[3] = 1.0f;
            v.spotDirection[0] = fwd.x, v.spotDirection[1] = fwd.y, v.spotDirection[2] = fwd.z, v.spotDirection[3] = 0.0f;
            v.spotAngle = m_SpotAngle;
            v.quadAtten = atten;
            break;
        case kLightDirectional:
            // A directional light has no place, so position carries its forward axis, and w is 0
            // where spot and point lights have 1. It has no falloff, and the angle of -1 marks it
            // as not a spot.
            v.position[0] = fwd.x, v.position[1] = fwd.y, v.position[2] = fwd.z, v.position[3] = 0.0f;
            v.spotDirection[0] = 1.0f, v.spotDirection[1] = v.spotDirection[2] = v.spotDirection[3] = 0.0f;
            v.quadAtten = 0.0f;
            v.spotAngle = -1.0f;
            break;
        case kLightPoint:
            v.position[0] = pos.x, v.position[1] = pos.y, v.position[2] = pos.z, v.position[3] = 1.0f;
            v.spotDirection[0] = 1.0f, v.spotDirection[1] = v.spotDirection[2] = v.spotDirection[3] = 0.0f;
            v.spotAngle = -1.0f;
            v.quadAtten = atten;
            break;
        case kLightRectangle:
        case kLightDisc:
            // Area lights set no position, direction or falloff here; those fields keep their
            // earlier contents, and only type, colour and range are written.
            break;
        default:
            DebugStringToFile("Unsupported light type", 0, __FILE__, __LINE__, kError, m_OwnerInstanceID);
            break;
    }
    const float c[3] = {m_FinalColor.r, m_FinalColor.g, m_FinalColor.b};
    const bool gamma = LightsShadeInGammaSpace();
    // m_FinalColor is linear in either intensity mode, so it is converted back only when shading
    // works in gamma space. Alpha is passed through unchanged.
    for (int k = 0; k < 3; ++k)
        v.color[k] = gamma ? LightLinearToGamma(c[k]) : c[k];
    v.color[3] = m_FinalColor.a;
    v.range = range;
}

// Area lights count as type 2 even before any bake; another light without baked output answers 4,
// whatever type is stored in it.
int SharedLightData::GetBakeType() const
{
    if (m_Type == kLightRectangle || m_Type == kLightDisc)
        return 2;
    return m_BakingOutput.isBaked ? m_BakingOutput.lightmapBakeMode.lightmapBakeType : 4;
}

// ---------------------------------------------------------------------------
// Light

Light::Light(MemLabelId label) : Behaviour(label)
{
    SetEnabledFlagFromData(true);
    // The new block's first reference belongs to this light. The label goes in twice, once for the
    // allocation and once for the block to keep, since Release frees under it.
    m_Data = ZERUZ_NEW(SharedLightData, label, label);
}

Light::~Light()
{
    // A light destroyed without its clean-up still drops its reference.
    if (m_Data != nullptr)
        m_Data->Release();
}

void Light::CleanupBeforeDestroy()
{
    Behaviour::CleanupBeforeDestroy();
    if (m_Data == nullptr)
        return;
    m_Data->Release();
    // Cleared so that the destructor, or a second clean-up, does not release the same reference
    // again.
    m_Data = nullptr;
}

// Must run before any write to the block, or the change would show up for other holders. It may
// replace m_Data, so a reference into the block taken earlier must be fetched again. It needs a
// block, so it cannot be called after CleanupBeforeDestroy.
void Light::UnshareLightData()
{
    if (m_Data->GetRefCount() == 1)
        return;
    // Whoever holds the old block keeps it as it was.
    SharedLightData* copy = ZERUZ_NEW(SharedLightData, GetMemoryLabel(), *m_Data);
    // Released only after the copy is made: the other holder may let go meanwhile, and this
    // release could then free the block.
    m_Data->Release();
    m_Data = copy;
}

void Light::AwakeFromLoad(int awakeMode)
{
    Behaviour::AwakeFromLoad(awakeMode);
    UnshareLightData();
    // A copied block carries the owner ID of its source, so the ID is set again here; error
    // messages name the light by it.
    m_Data->m_OwnerInstanceID = GetInstanceID();
    if ((awakeMode & 1) == 0 && GetEnabled() && GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        if (Transform* t = GetGameObject().QueryComponent<Transform>())
            m_Data->UpdateMatrices(*t);
    // The matrices have to be current by now, because the vertex-light data takes position and
    // direction from them.
    RefreshDerivedData();
    m_Data->UpdateCookieSnapshot();
    NotifyChanged();
}

void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    UnshareLightData();
    m_Data->CheckConsistency();
}

void Light::Reset()
{
    Behaviour::Reset();
    UnshareLightData();
    m_Data->Reset();
}

void Light::AddToManager()
{
    UnshareLightData();
    if (Transform* t = GetGameObject().QueryComponent<Transform>())
        m_Data->UpdateMatrices(*t);
    // The test keeps listeners from hearing twice about a light that is already listed.
    if (!IsListed() && s_LightManager != nullptr)
        s_LightManager->AddLight(*this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    if (IsListed() && s_LightManager != nullptr)
        s_LightManager->RemoveLight(*this);
    if (m_HaloHandle != 0 && s_LightHaloHooks.remove != nullptr)
        s_LightHaloHooks.remove(m_HaloHandle);
    // Cleared even without a remove hook, so a second call has no old handle to remove.
    m_HaloHandle = 0;
    if (m_FlareHandle != -1 && s_LightFlareHooks.remove != nullptr)
        s_LightFlareHooks.remove(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::RefreshDerivedData()
{
    UnshareLightData();
    // Halo and flare are set up last, so their hooks see a light whose derived values are already
    // new.
    m_Data->m_HasCookie = m_Data->ResolveCookie() != nullptr;
    m_Data->Precalc();
    SetupHalo();
    SetupFlare();
}

// Only passes the news to the manager's listeners; recomputing is left to RefreshDerivedData.
void Light::NotifyChanged()
{
    if (s_LightManager != nullptr)
        s_LightManager->NotifyLightChanged(*this);
}

// The path for a moved light, called by the manager for each changed transform. It tells no
// listeners and leaves halo and flare alone.
void Light::UpdateTransformData()
{
    UnshareLightData();
    if (Transform* t = GetGameObject().QueryComponent<Transform>())
        m_Data->UpdateMatrices(*t);
    m_Data->Precalc();
}

void Light::EnsureUpToDate()
{
    // One stale light makes the manager update every changed one, so later calls for the others
    // can find them current.
    if (s_LightManager != nullptr && !s_LightManager->IsLightUpToDate(*this))
        s_LightManager->UpdateChangedLights();
}

void Light::RecomputeFinalColor(bool linear)
{
    UnshareLightData();
    m_Data->ComputeFinalColor(linear);
}

void SetLightHaloHooks(const LightHaloHooks& hooks) { s_LightHaloHooks = hooks; }

// Without a halo manager the handle stays empty.
void Light::SetupHalo()
{
    if (s_LightHaloHooks.setup != nullptr)
        s_LightHaloHooks.setup(*this, m_HaloHandle);
    else
        m_HaloHandle = 0;
}
void SetLightFlareHooks(const LightFlareHooks& hooks) { s_LightFlareHooks = hooks; }

void Light::SetupFlare()
{
    // An empty flare handle is -1, whereas an empty halo handle is 0; RemoveFromManager tests for
    // the same values.
    if (s_LightFlareHooks.setup != nullptr)
        s_LightFlareHooks.setup(*this, m_FlareHandle);
    else
        m_FlareHandle = -1;
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_Data->m_Color = color;
    NotifyChanged();
    RefreshDerivedData();
}

void Light::SetIntensity(float value)
{
    value = std::max(value, 0.0f);
    UnshareLightData();
    m_Data->m_Intensity = value;
    NotifyChanged();
    RefreshDerivedData();
}

void Light::SetCullingMask(uint32_t mask)
{
    // None of the derived values depends on the mask, so writing the field is enough here.
    UnshareLightData();
    m_Data->m_CullingMask.m_Bits = mask;
}

// Ends a change with the same two steps as SetColor and SetIntensity. Listeners run first, so
// during their callback the raw fields are new and the derived ones are still the previous.
void Light::EndChange()
{
    NotifyChanged();
    RefreshDerivedData();
}

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    // Only a transfer that loads values needs a private block up front; saving and reference
    // remapping would otherwise copy a shared block for nothing.
    if (!TransferFunction::IsWriting() && !TransferFunction::IsRemapPPtrTransfer())
        UnshareLightData();
    Behaviour::Transfer(transfer);
    transfer.SetVersion(8);
    SharedLightData& d = *m_Data;
    CameraColorField color{d.m_Color.r, d.m_Color.g, d.m_Color.b, d.m_Color.a};
    transfer.Transfer(d.m_Type, "m_Type");
    transfer.Transfer(color, "m_Color");
    d.m_Color = ColorRGBAf(color.r, color.g, color.b, color.a);
    transfer.Transfer(d.m_Intensity, "m_Intensity");
    transfer.Transfer(d.m_Range, "m_Range");
    transfer.Transfer(d.m_SpotAngle, "m_SpotAngle");
    // Such old data has no cookie size, so it is taken from the spot angle read just before: 30
    // degrees gives 60.
    if (transfer.IsVersionSmallerOrEqual(2))
        d.m_CookieSize = 2.0f * d.m_SpotAngle;
    else
        transfer.Transfer(d.m_CookieSize, "m_CookieSize");
    transfer.Transfer(d.m_Shadows, "m_Shadows");
    // The reference goes through a local copy so that a remap which changes the ID can be noticed;
    // only then is a shared block copied and written.
    PPtr<Texture> cookie = d.m_Cookie;
    transfer.TransferWithTypeString(cookie, "m_Cookie", "PPtr<Texture>");
    if (TransferFunction::IsReading() || cookie.m_InstanceID != d.m_Cookie.m_InstanceID)
    {
        if (d.GetRefCount() != 1)
            UnshareLightData();
        m_Data->m_Cookie = cookie;
    }
    // Fetched again because the unsharing above may have replaced the block, leaving d on the old
    // one.
    SharedLightData& w = *m_Data;
    transfer.Transfer(w.m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    // Up to version 6 the baking state was a single flag: set means baked with type 2, clear means
    // not baked with type 4.
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        bool lightmapped = w.m_BakingOutput.isBaked;
        transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
        w.m_BakingOutput.probeOcclusionLightIndex = -1;
        w.m_BakingOutput.occlusionMaskChannel = -1;
        if (lightmapped)
        {
            w.m_BakingOutput.lightmapBakeMode.lightmapBakeType = 2;
            w.m_BakingOutput.isBaked = true;
        }
        else
        {
            w.m_BakingOutput.lightmapBakeMode.lightmapBakeType = 4;
            w.m_BakingOutput.lightmapBakeMode.mixedLightingMode = 2;
            w.m_BakingOutput.isBaked = false;
        }
    }
    else
        transfer.Transfer(w.m_BakingOutput, "m_BakingOutput");
    // The flare belongs to the light itself, not to the shared block, so it needs no unsharing.
    transfer.TransferWithTypeString(m_Flare, "m_Flare", "PPtr<Flare>");
    transfer.Transfer(w.m_RenderMode, "m_RenderMode");
    transfer.Transfer(w.m_CullingMask, "m_CullingMask");
    transfer.Transfer(w.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(w.m_LightShadowCasterMode, "m_LightShadowCasterMode");
    transfer.Transfer(w.m_AreaSize, "m_AreaSize", 0x200000);
    transfer.Transfer(w.m_BounceIntensity, "m_BounceIntensity");
    if (transfer.IsVersionSmallerOrEqual(7))
    {
        w.m_ColorTemperature = 6570.0f;
        w.m_UseColorTemperature = false;
    }
    else
    {
        transfer.Transfer(w.m_ColorTemperature, "m_ColorTemperature");
        transfer.Transfer(w.m_UseColorTemperature, "m_UseColorTemperature");
        transfer.Align();
    }
    // Up to version 5 intensities are doubled, and in colour space 1 also converted to gamma: a
    // stored 1 becomes 2, then about 1.37. This needs the intensity already read above.
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        w.m_Intensity *= 2.0f;
        if (GetActiveColorSpace() == 1)
            w.m_Intensity = LightLinearToGamma(w.m_Intensity);
    }
}
RuntimeTypeRecord Light::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(Light)

// ---------------------------------------------------------------------------
// LightManager

LightManager::LightManager()
{
    // The head is a sentinel in a circular list and points to itself when empty, so linking and
    // unlinking need no special case at either end.
    m_Head.prev = m_Head.next = &m_Head;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        m_TransformSystem = dispatch->RegisterSystem("LightManager::kSystemTRS", 7);
}

LightManager::~LightManager()
{
    // Lights can outlive the manager, so each one is unlinked rather than left pointing at the
    // freed head. The next pointer is read before it is cleared.
    for (ListElement* e = m_Head.next; e != &m_Head;)
    {
        ListElement* next = e->next;
        e->prev = e->next = nullptr;
        e = next;
    }
    m_Listeners.clear();
    if (m_TransformSystem >= 0)
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
            dispatch->UnregisterSystem(m_TransformSystem);
}

static void UnlinkLightElement(ListElement& e)
{
    // A null prev means the element is in no list, which makes unlinking twice harmless.
    if (e.prev == nullptr)
        return;
    e.prev->next = e.next;
    e.next->prev = e.prev;
    e.prev = e.next = nullptr;
}

// Switches change tracking of the light's transform for the manager's system. It does nothing
// without a dispatch, a registered system, a game object or a transform.
static void SetLightTransformInterest(Light& light, int system, bool interested)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || system < 0 || light.GetGameObjectPtr() == nullptr)
        return;
    if (Transform* t = light.GetGameObject().QueryComponent<Transform>())
        dispatch->SetSystemInterested(t->GetTransformAccess(), system, interested);
}

void LightManager::AddLight(Light& light)
{
    ListElement& e = light;
    // Unlinking first means a light added again moves to the end instead of corrupting the list.
    UnlinkLightElement(e);
    e.prev = m_Head.prev;
    e.next = &m_Head;
    m_Head.prev->next = &e;
    m_Head.prev = &e;
    SetLightTransformInterest(light, m_TransformSystem, true);
    // Listeners hear of the light once it is linked, so GetLights already contains it. A callback
    // must not add or remove listeners, as this loop is walking them.
    for (LightManagerListener* l : m_Listeners)
        l->OnLightAdded(light);
}

void LightManager::RemoveLight(Light& light)
{
    UnlinkLightElement(light);
    SetLightTransformInterest(light, m_TransformSystem, false);
    // By now the light is unlinked, so GetLights no longer returns it.
    for (LightManagerListener* l : m_Listeners)
        l->OnLightRemoved(light);
}

void LightManager::NotifyLightChanged(Light& light)
{
    for (LightManagerListener* l : m_Listeners)
        l->OnLightChanged(light);
}

bool LightManager::IsLightUpToDate(Light& light) const
{
    if (!light.IsListed())
        return false;
    if (m_TransformSystem < 0)
        return true;
    Transform* t = light.GetGameObject().QueryComponent<Transform>();
    if (t == nullptr)
        return true;
    const TransformAccess a = t->GetTransformAccess();
    // Each system owns one bit of the transform's change mask: system 3 tests the value 8. A clear
    // bit means no movement is waiting for this light.
    return (a.hierarchy->changed[a.index] & (1ull << m_TransformSystem)) == 0;
}

void LightManager::UpdateChangedLights()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || m_TransformSystem < 0)
        return;
    std::vector<TransformAccess> changed;
    dispatch->GetChangedTransforms(m_TransformSystem, changed);
    for (const TransformAccess& a : changed)
    {
        Transform* t = a.hierarchy->transform[a.index];
        // The changed list may name slots without a transform or game object; objects without a
        // light are passed over below.
        if (t == nullptr || t->GetGameObjectPtr() == nullptr)
            continue;
        if (Light* light = t->GetGameObject().QueryComponent<Light>())
            light->UpdateTransformData();
    }
}

void LightManager::RemoveListener(LightManagerListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

std::vector<Light*> LightManager::GetLights() const
{
    std::vector<Light*> out;
    // Lights come out in the order they were added. The cast holds because only AddLight links
    // elements, and it takes lights.
    for (ListElement* e = m_Head.next; e != &m_Head; e = e->next)
        out.push_back(static_cast<Light*>(e));
    return out;
}

LightManager* GetLightManager() { return s_LightManager; }

// Does nothing when a manager exists. The transform dispatch should be there first, because the
// manager's constructor registers with it and does not try again.
void CreateLightManager()
{
    if (s_LightManager == nullptr)
        s_LightManager = new LightManager();
}

void DestroyLightManager()
{
    delete s_LightManager;
    s_LightManager = nullptr;
}

// Asks for all loaded lights instead of the manager's list, so unlisted ones are recomputed too.
// The mode comes in as an argument from the settings hook.
static void RecomputeFinalColorOfLoadedLights(bool linear)
{
    std::vector<Object*> lights;
    Object::FindObjectsOfType(TypeOf<Light>(), lights);
    for (Object* o : lights)
        static_cast<Light*>(o)->RecomputeFinalColor(linear);
}

static void LightClassInit()
{
    SetLightsUseLinearIntensityHook(&RecomputeFinalColorOfLoadedLights);
    // Data saved under the older field name is read into the one Transfer uses now, given last.
    RegisterSerializedFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
    RegisterSerializedFieldRename("Light", "m_ColorFilter", "m_Color");
    RegisterLightAnimationBindings();
}

static void LightClassCleanup()
{
    // The hook points to a function of this class, so it is taken back when the class goes away.
    SetLightsUseLinearIntensityHook(nullptr);
    UnregisterLightAnimationBindings();
}

void RegisterLightClass()
{
    // Kept between calls so that BeginClassRegistration can tell when the class is already
    // registered, and a repeated call returns early.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&Light::s_TypeRecord, {"Light", "", 108, TypeOf<Behaviour>(), false, true}, &ProduceObjectOfClass<Light>,
                        sizeof(Light), "Core", &LightClassInit, nullptr, &LightClassCleanup);
}
