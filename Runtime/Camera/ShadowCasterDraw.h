// How the shadow-map pass orders and batches a split's casters: one 64-bit
// key per caster pass, sorted ascending, so casters sharing material, mesh
// and winding batch together and two-sided casters draw last.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"

class Shader;
class SharedMaterialData;
struct PassApplyContext;
struct RenderNodeQueue;

struct ShadowCasterKeyInput
{
    bool twoSided = false;        // shadow casting mode 2
    uint32_t materialId = 0;      // 22 bits
    bool negativeScale = false;
    uint32_t meshId = 0;          // low 15 bits
    uint32_t subMesh = 0;         // low 8 bits; 0 for statically batched nodes
    bool staticBatched = false;
    uint32_t firstBatchedSubMesh = 0;
    float depth = 0.0f;           // z / w of the bounds centre, clamped to [0, 1]
};

uint64_t ShadowCasterSortKey(const ShadowCasterKeyInput& input);
// z / w of the point under the culling view-projection's rows 2 and 3,
// clamped to [0, 1]; negative gives 0.
float ShadowCasterDepth(const Matrix4x4f& worldToClip, const Vector3f& centre);

enum ShadowBatchBreak : int
{
    kShadowBatchJoin = 0,
    kShadowBatchBreakState = 1,
    kShadowBatchBreakNegativeScale = 5,
    kShadowBatchBreakTwoSided = 9,
    kShadowBatchBreakMaterial = 10,
};
// Why an item with key cannot join the batch of the item before it: the
// high part (bits 39-63) decides; equal high parts join.
int ShadowCasterBatchBreak(uint64_t previousKey, uint64_t key);

// One caster pass to draw: the node, its sub-mesh, its material's
// shadow-caster pass and the key it sorts by.
struct ShadowDrawItem
{
    uint64_t key = 0;
    uint32_t node = 0;
    uint32_t subMesh = 0;
    SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    int subShader = 0;
    int pass = -1;
    uint8_t splitMask = 0xFF;
};

// The casting nodes' caster passes in key order.  splitMasks holds each
// node's splits (by queue position; when it does not match the queue every
// split draws every caster); the culling view-projection places each
// caster's depth in its key.
void CollectShadowDrawItems(const RenderNodeQueue& queue, const std::vector<uint8_t>& splitMasks, const Matrix4x4f& cullingViewProjection,
                            std::vector<ShadowDrawItem>& items);
// Draws the items of one split under the view, projection and caster bias
// ("zeruz_LightShadowBias") already set.
void DrawShadowCasters(const RenderNodeQueue& queue, const std::vector<ShadowDrawItem>& items, uint32_t splitBit, PassApplyContext& context);
