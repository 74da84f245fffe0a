// The reflection probe component: an axis-aligned box around its object
// whose cubemap (or, for a card probe, 2D texture) gives renderers inside it
// their specular reflections.  The texture is baked, custom, or rendered at
// run time by the probe manager into a render texture the probe owns.
// Main thread only.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializedTypes.h"

class Texture;
class RenderTexture;
struct ReflectionProbeRenderContext;

// The culling mask as probes store it; version 1 masks kept layers 16 to 31
// implicitly whenever layer 5 was on.
struct ReflectionProbeLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ReflectionProbeVector3
{
    float x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    Vector3f Get() const { return Vector3f(x, y, z); }
};

class ReflectionProbe : public Behaviour
{
    ZERUZ_OBJECT_TYPE(ReflectionProbe)
    ZERUZ_DECLARE_TRANSFER(ReflectionProbe)
public:
    enum ProbeType : int32_t { kTypeCube = 0, kTypeCard = 1 };
    enum ProbeMode : int32_t { kModeBaked = 0, kModeRealtime = 1, kModeCustom = 2 };
    enum RefreshMode : int32_t { kRefreshOnAwake = 0, kRefreshEveryFrame = 1, kRefreshViaScripting = 2 };
    enum TimeSlicing : int32_t { kSliceAllFacesAtOnce = 0, kSliceIndividualFaces = 1, kSliceNone = 2 };

    explicit ReflectionProbe(MemLabelId label);
    ~ReflectionProbe() override;

    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Instance id of the texture renderers should sample (0: none).
    int32_t GetTexture() const;
    Vector3f GetBoxCenter() const;
    Vector3f GetBoxExtents() const;
    AABB GetBounds() const { return AABB{GetBoxCenter(), GetBoxExtents()}; }
    DecodeValues GetDecodeValues() const;
    bool IsHDR() const;
    void ReleaseRealtimeTexture();

    // Serialized state.
    int32_t m_Type = kTypeCube;
    int32_t m_Mode = kModeBaked;
    int32_t m_RefreshMode = kRefreshOnAwake;
    int32_t m_TimeSlicingMode = kSliceAllFacesAtOnce;
    int32_t m_Resolution = 128;
    int32_t m_UpdateFrequency = 0;
    int16_t m_Importance = 1;
    ReflectionProbeVector3 m_BoxSize{10, 10, 10};
    ReflectionProbeVector3 m_BoxOffset;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    ReflectionProbeLayerMask m_CullingMask;
    uint32_t m_ClearFlags = 1;
    CameraColorField m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    PPtr<Texture> m_BakedTexture;
    PPtr<Texture> m_CustomBakedTexture;
    float m_IntensityMultiplier = 1.0f;
    float m_BlendDistance = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_RenderDynamicObjects = false;
    bool m_UseOcclusionCulling = true;

    // Runtime state.
    bool m_RefreshPending = false;
    int32_t m_LastRefreshFrame = -9999;
    int32_t m_RenderId = -1;
    int64_t m_DataIndex = -1;
    bool m_Dirty = true;
    RenderTexture* m_RealtimeTexture = nullptr;
    ReflectionProbeRenderContext* m_RenderContext = nullptr;
    int32_t m_TargetTexture = 0;
    bool m_RealtimeTextureValid = false;
};

// The gamma-space value of a linear intensity, as probes stored before
// version 2 are read.
float ReflectionProbeLinearIntensityToGamma(float x);

void RegisterReflectionProbeClass();
