// One renderer as culling sees it.  The renderer scene owns the array of
// nodes and a parallel array of world boxes; culling jobs read both without
// locks while the scene only marks removals.
#pragma once
#include <cstdint>

class BaseRenderer;

enum RendererSceneNodeFlags : uint32_t
{
    kSceneNodeLODGroupMask = 0x0FFFFFFFu,
    kSceneNodeWillRenderObject = 1u << 28,
    kSceneNodeRemovalPending = 1u << 29,
    // Bits 30-31 carry the renderer's cast-shadows mode: 0 casts none, 3 is
    // shadows only and never reaches a camera's list.
    kSceneNodeCastShadowsShift = 30,
    kSceneNodeCastShadowsMask = 3u << 30,
};

// Scene handle of a renderer whose game object is in no scene.
constexpr uint64_t kSceneNodeNoSceneHandle = 0x8000000000000000ull;

struct RendererSceneNode
{
    // Scene-membership bits; culling keeps the node when they meet the
    // parameters' scene mask.
    uint64_t sceneHandle = kSceneNodeNoSceneHandle;
    // None marks an empty slot.
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    int32_t occlusionIndex = -1;
    // Which LOD data record the LOD group index refers to.
    uint16_t lodDataIndex = 0;
    // The LOD levels the renderer belongs to.
    uint8_t lodMask = 0;
    // The renderer's dynamic-occludee setting.
    uint8_t flagByte = 1;
    uint32_t flags = 0;

    uint32_t GetLODGroupIndex() const { return flags & kSceneNodeLODGroupMask; }
    uint32_t GetCastShadowsMode() const { return flags >> kSceneNodeCastShadowsShift; }
};
