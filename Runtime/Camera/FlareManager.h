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

class GameObject;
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
// Creation registers the two hierarchy systems that watch the entries'
// transforms for being replaced in their slots (an entry's system index
// picks one); destruction unregisters them.
void CreateFlareManager();
void DestroyFlareManager();
// The flare index a game object's owner holds (-1: none), which a replaced
// transform's entry is found by; lights install theirs.
typedef int (*FlareOwnerLookup)(GameObject& gameObject);
void SetFlareOwnerLookup(FlareOwnerLookup lookup);

// One fade step toward the target: fading out is half as fast as in.
float FlareFadeStep(float fade, float target, float fadeSpeed, float deltaTime);

struct FlareTextureCell
{
    float ua, ub, va, vb;
};
// The texture cell of an image in a flare texture layout, hx and hy half a
// texel (before the v flip).
FlareTextureCell FlareImageCell(int layout, int image, float hx, float hy);

// One element of a flare asset.
struct FlareElement
{
    int32_t imageIndex = 0;
    float position = 0.0f;
    float size = 1.0f;
    ColorRGBAf color{1, 1, 1, 1};
    uint8_t useLightColor = 0, rotate = 0, zoom = 0, fade = 0;
};

// What the geometry job of one flare reads.
struct FlareDrawRecord
{
    Matrix4x4f view;
    Matrix4x4f inverseView;
    float brightness = 1.0f;
    ColorRGBAf color{1, 1, 1, 1};
    int32_t textureLayout = 0;
    float fogDensity = 0.0f;
    float twiceNearClip = 0.6f;
    uint8_t directional = 0;
    uint8_t useFog = 0;
    Vector3f position{0, 0, 0};
    uint8_t stereo = 0;
    bool linearColor = false;
    float halfTexelX = 0.0f, halfTexelY = 0.0f;
    std::vector<FlareElement> elements;
};

struct FlareVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "flare vertices are 24 bytes");

// Four vertices and six indices per element.
void WriteFlareGeometry(const FlareDrawRecord& flare, FlareVertex* vertices, uint16_t* indices);

// Makes the manager; lights with a flare asset then keep a flare entry.
void InstallLightFlares();

// What drawing reads of a flare asset (the asset type is outside this
// system: the query answers for it).
struct FlareAssetData
{
    int32_t textureInstanceID = 0;
    int32_t layout = 0;
    bool useFog = false;
    float halfTexelX = 0.0f, halfTexelY = 0.0f;
    std::vector<FlareElement> elements;
};
typedef bool (*FlareAssetQuery)(int32_t flareID, FlareAssetData& out);
void SetFlareAssetQuery(FlareAssetQuery query);

class Material;
// Fades the camera's flares by occlusion, then draws every shown flare
// whose asset and texture resolve with pass 0 of the material, one draw
// per run of flares sharing a texture.  Answers the elements drawn.
uint32_t RenderFlares(FlareManager& flares, Material* material, const FlareCameraView& view, const Matrix4x4f& viewMatrix, bool stereo,
                      float fogDensity, float nearClip);
