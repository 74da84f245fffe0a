// Light-probe proxy volumes: a 3D grid of light-probe samples lighting a
// large object or a group of renderers, re-sampled into double-buffered 3D
// textures, and the per-volume render records the loops bind.  The volume
// component's class is not registered here: volumes reach the manager only
// through AddVolume.  Main thread; re-sampling runs on job workers.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class Texture3D;
struct LightProbeContext;

// A renderer under the volume's game object, depth-first, as the bounds
// and the starting hint read it.
struct ProxyVolumeRenderer
{
    bool active = true;
    int lightProbeUsage = 2;  // 2: uses a proxy volume
    AABB localAABB;
    Matrix4x4f localToWorld;
    int32_t cachedTetrahedron = -1;
};

struct LightProbeProxyVolume
{
    enum BoundingBoxMode { kAutomaticLocal = 0, kAutomaticWorld = 1, kCustom = 2 };

    int32_t boundingBoxMode = kAutomaticLocal;
    int32_t resolutionMode = 0;  // 0 automatic from the density
    int32_t refreshMode = 0;     // 0 automatic, 1 every frame, 2 on request
    int32_t qualityMode = 0;
    int32_t customResolution[3] = {4, 4, 4};
    float probeDensity = 1.0f;
    Vector3f customBoxSize = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f customBoxOrigin = Vector3f(0, 0, 0);
    uint8_t probePositionMode = 0;  // 0: outer probes on the box faces

    // The volume's transform and its renderers.
    Matrix4x4f localToWorld = Matrix4x4f().SetIdentity();
    Vector3f lossyScale = Vector3f(1, 1, 1);
    std::vector<ProxyVolumeRenderer> renderers;

    AABB box = AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    AABB previousBox = AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int32_t resolution[3] = {1, 1, 1};
    int16_t index = -1;
    Texture3D* shTextures[4] = {nullptr, nullptr, nullptr, nullptr};  // [0], [1] combined; [2], [3] realtime
    int currentBuffer = 0;
    bool dirty = true;
    int resampleCount = 0;
};

struct ProxyVolumeRecord
{
    TextureID combinedTexture;
    TextureID realtimeTexture;
    float texelSize = 0.0f;
    Vector3f boxCentre = Vector3f(0, 0, 0);
    Vector3f boxExtents = Vector3f(0, 0, 0);
    Matrix4x4f worldToVolume = Matrix4x4f().SetIdentity();
    bool local = false;
    bool quality = false;
};

// n = trunc(size x density + 0.5) rounded to the nearer enclosing power of
// two (the larger on a tie), below 2 becoming 1, at most 32.
int ComputeProxyVolumeAutomaticResolution(float size, float density);
// 0 and 1 become 1; as unsigned, anything above 32 (negatives too) is 32.
int ClampProxyVolumeCustomResolution(int value);

// What the manager asks of the device and the realtime GI; tests replace
// them.
struct ProxyVolumeEnvironment
{
    bool (*isSupported)() = nullptr;
    bool (*tierEnablesVolumes)() = nullptr;
    bool (*realtimeGIForVolumes)() = nullptr;
};

class LightProbeProxyVolumeManager
{
public:
    LightProbeProxyVolumeManager();
    ~LightProbeProxyVolumeManager();

    void AddVolume(LightProbeProxyVolume* volume);
    void RemoveVolume(LightProbeProxyVolume* volume);
    // Automatic-refresh volumes re-sample at the next update.
    void MarkAllDirty();
    // The per-frame step: bounds, resolution, re-sampling, records.
    void Update();

    const std::vector<ProxyVolumeRecord>& GetRecords() const { return m_Records; }
    bool IsEnabled() const { return m_Enabled; }
    // A null member keeps the default query: Update calls every one.
    void SetEnvironment(const ProxyVolumeEnvironment& environment);

private:
    void UpdateVolume(LightProbeProxyVolume& volume, int index, const LightProbeContext& probes);
    void Resample(LightProbeProxyVolume& volume, const LightProbeContext& probes, bool realtime);
    ProxyVolumeRecord MakeRecord(const LightProbeProxyVolume& volume) const;

    std::vector<LightProbeProxyVolume*> m_Volumes;
    std::vector<ProxyVolumeRecord> m_Records;
    bool m_Enabled = false;
    ProxyVolumeEnvironment m_Environment;
};

bool IsLightProbeProxyVolumeSupported();
// Realtime GI is on and its system list holds more than one entry.
bool IsRealtimeGIForProxyVolumes();
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();
void CreateLightProbeProxyVolumeManager();
void DestroyLightProbeProxyVolumeManager();
// The render settings' class start-up makes the manager after the light
// manager, and its clean-up destroys it.
void InstallLightProbeProxyVolumeManager();
