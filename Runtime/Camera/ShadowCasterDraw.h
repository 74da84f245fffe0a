// How the shadow-map pass orders and batches a split's casters: one 64-bit
// key per caster pass, sorted ascending, so casters sharing material, mesh
// and winding batch together and two-sided casters draw last.
#pragma once
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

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
