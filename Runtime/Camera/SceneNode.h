// What culling reads of the renderer scene: one node per renderer with its
// world box in a parallel array, the index lists culling writes, and the LOD
// state a camera computed for its LOD groups.  Plain data shared by the
// renderer scene, the culling tests and the render-node preparation.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"

class BaseRenderer;

enum RendererSceneNodeFlags : uint32_t
{
    kSceneNodeLODGroupMask = 0x0FFFFFFFu,   // LOD group index, 0 = none
    kSceneNodeWillRenderObject = 1u << 28,  // a script wants "OnWillRenderObject"
    kSceneNodeRemovalPending = 1u << 29,    // removed while the scene was iterated
    kSceneNodeKindShift = 30,               // the renderer's kind bits: its cast-shadows mode
    kSceneNodeKindMask = 3u << 30,
};

// A node's scene mask before the renderer has a scene.
constexpr uint64_t kSceneNodeNoScene = 0x8000000000000000ull;

struct RendererSceneNode
{
    uint64_t sceneMask = kSceneNodeNoScene;
    BaseRenderer* renderer = nullptr;  // null marks an empty static slot
    int32_t layer = 0;
    int32_t occlusionIndex = -1;       // object index in the occlusion data, during a rebuild
    uint16_t lodDataIndex = 0;         // which LOD data set the LOD fields refer to
    uint8_t lodMask = 0;               // LOD levels the renderer belongs to
    uint8_t flagByte = 1;              // the renderer's dynamic-occludee setting
    uint32_t flags = 0;

    uint32_t LODGroup() const { return flags & kSceneNodeLODGroupMask; }
    int CastShadowsMode() const { return static_cast<int>(flags >> kSceneNodeKindShift); }
    bool IsRemovalPending() const { return (flags & kSceneNodeRemovalPending) != 0; }
};

// Indices into a node array; tests filter in place or write from the start.
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    int32_t& operator[](int32_t i) { return indices[i]; }
    const int32_t& operator[](int32_t i) const { return indices[i]; }
};

// One LOD-group manager's state for a camera: the active LOD mask and fade
// per group (entry 0 stands for "no group").
struct LODVisibilityData
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    uint32_t groupCount = 0;
};

// The node lists culling runs over: the static scene part, the dynamic part,
// the frame's transient renderers, and two lists of an external provider.
enum SceneNodeListKind
{
    kSceneListStatic = 0,
    kSceneListDynamic = 1,
    kSceneListIntermediate = 2,
    kSceneListExternal0 = 3,
    kSceneListExternal1 = 4,
    kSceneListExternal2 = 5,
    kSceneListCount = 6,
    kVisibleListCount = 5,  // the lists render nodes are prepared from
};

// A node array with its boxes.
struct SceneNodeSource
{
    const AABB* bounds = nullptr;
    const RendererSceneNode* nodes = nullptr;
    int32_t count = 0;
};

// Indices into one node source, as render-node preparation reads them.
struct VisibleNodeList
{
    const int32_t* indices = nullptr;
    int32_t count = 0;
    int32_t extra = 0;
};
