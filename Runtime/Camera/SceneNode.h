// The node sources and visible lists the renderer scene, the culling stages
// and the render-node preparation hand each other.
#pragma once
#include <cstdint>

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RendererSceneNode.h"
#include "Runtime/Geometry/AABB.h"

// Bits 30-31 of a node's flags are the renderer's kind bits: its
// cast-shadows mode.
constexpr uint32_t kSceneNodeKindShift = kSceneNodeCastShadowsShift;
constexpr uint32_t kSceneNodeKindMask = kSceneNodeCastShadowsMask;

inline bool IsSceneNodeRemovalPending(const RendererSceneNode& node)
{
    return (node.flags & kSceneNodeRemovalPending) != 0;
}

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
