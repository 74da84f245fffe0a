// Soft glow sprites around lights that ask for one: one entry per halo,
// culled per camera after the scene and drawn in one triangle-strip draw
// whose vertices jobs write, 64 halos a job.
//
// Thread rule: entries change on the main thread; the vertex jobs read only
// their own block copies.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class GameObject;
class Material;
class Transform;

struct HaloEntry
{
    Transform* transform = nullptr;
    Vector3f worldPosition{0, 0, 0};
    Vector3f viewPosition{0, 0, 0};
    ColorRGBA32 color{0, 0, 0, 255};
    float size = 1.0f;
    int32_t identifier = 0;
    int32_t layerMask = 1;
    int32_t ownerKind = 0;
};

enum : int
{
    kHalosPerJob = 64,
    kHaloVertexCount = 21,
};

struct HaloJobBlock
{
    HaloEntry entries[kHalosPerJob];
    Vector3f cameraPosition{0, 0, 0};
    uint32_t count = 0;
    bool worldSpace = false;
    bool linearColor = false;
};

struct HaloVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == 24, "halo vertices are 24 bytes");

class HaloManager
{
public:
    int32_t AddHalo(int ownerKind);
    void UpdateHalo(int32_t identifier, Transform* transform, ColorRGBA32 color, int32_t layerMask, int ownerKind, float size);
    void RemoveHalo(int32_t identifier);
    // The entry follows a transform; the transform is watched for being
    // replaced in its slot (owner kinds 0 and 1, one system each).
    void SetHaloTransform(int32_t identifier, Transform* transform);
    bool HasHalos() const { return !m_Entries.empty(); }
    const std::vector<HaloEntry>& GetEntries() const { return m_Entries; }

    // Refreshes the entries' positions and copies the visible ones into
    // blocks of 64; answers the vertex count of all blocks.
    uint32_t BuildBlocks(const Matrix4x4f& viewMatrix, uint32_t cullingMask, const Vector3f& cameraPosition, bool worldSpace,
                         std::vector<HaloJobBlock>& blocks);
    // Draws the visible halos with pass 0 of the material in one draw; a
    // null material draws nothing.  Answers the vertices drawn.
    uint32_t RenderHalos(Material* material, const Matrix4x4f& viewMatrix, uint32_t cullingMask, const Vector3f& cameraPosition,
                         bool stereo);

private:
    std::vector<HaloEntry> m_Entries;
};

// Made and dropped with the render manager; null outside that time.
HaloManager* GetHaloManager();
void CreateHaloManager();
void DestroyHaloManager();
// The halo identifier a game object's owner holds (0: none), which a
// replaced transform's entry is found by; lights install theirs.
typedef int32_t (*HaloOwnerLookup)(GameObject& gameObject);
void SetHaloOwnerLookup(HaloOwnerLookup lookup);

// The colour of a halo viewZ in front of the camera: faded out as the
// camera comes nearer than twice the size.
ColorRGBA32 HaloFadeColor(ColorRGBA32 color, float viewZ, float size);
// The 21 strip vertices of every entry of a block.
void WriteHaloBlockVertices(const HaloJobBlock& block, HaloVertex* out);
// Makes the manager; lights with m_DrawHalo then keep a halo entry.
void InstallLightHalos();
