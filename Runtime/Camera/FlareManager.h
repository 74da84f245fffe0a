// Lens flares: one entry per flare of a light, one fade value per entry for
// each camera that shows flares.  Fades follow occlusion rays from the
// camera (through the physics module when one is registered).
//
// Thread rule: main thread; occlusion jobs write only their own fades.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Transform;

struct FlareEntry
{
    ColorRGBAf color{0, 0, 0, 0};
    Vector3f position{0, 0, 0};
    int32_t flareID = 0;
    Transform* transform = nullptr;
    int32_t ignoreLayers = -1;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    int32_t systemIndex = 0;
    uint8_t directional = 0;
    uint8_t active = 1;
};

// What occlusion needs of the camera being drawn.
struct FlareCameraView
{
    const void* camera = nullptr;
    Vector3f position{0, 0, 0};
    float farClip = 1000.0f;
    Matrix4x4f worldToClip;
    int32_t physicsScene = -1;
    // The frame's delta time while the world plays, else 1.
    float deltaTime = 1.0f;
};

class FlareManager
{
public:
    int AddFlare(int systemIndex);
    void UpdateFlare(int index, int32_t flareID, Transform* transform, bool directional, const ColorRGBAf& color, int32_t ignoreLayers,
                     float brightness, float fadeSpeed);
    void SetFlareTransform(int index, Transform* transform);
    // A light drops its flare: no transform, inactive, index kept for reuse.
    void RemoveFlare(int index);

    // Cameras show flares while they have a fade list.
    void AddCamera(const void* camera);
    void RemoveCamera(const void* camera);
    const std::vector<float>* GetFades(const void* camera) const;

    // Positions and fades of the active entries for the camera, the rays
    // cast by jobs of 10 flares.
    void UpdateOcclusion(const FlareCameraView& view);

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }

private:
    std::vector<FlareEntry> m_Entries;
    std::map<const void*, std::vector<float>> m_Fades;
};

FlareManager* GetFlareManager();
void CreateFlareManager();
void DestroyFlareManager();

// One fade step toward the target: fading out is half as fast as in.
float FlareFadeStep(float fade, float target, float fadeSpeed, float deltaTime);

struct FlareTextureCell
{
    float ua, ub, va, vb;
};
// The texture cell of an image in a flare texture layout, hx and hy half a
// texel (before the v flip).
FlareTextureCell FlareImageCell(int layout, int image, float hx, float hy);
