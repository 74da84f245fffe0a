/*
 * Packs a caster's state into one 64-bit integer, coarse state in the high bits and sub-mesh or
 * depth in the low ones, so a plain integer sort groups compatible casters. The depth function
 * yields the [0, 1] value that the key quantises. The batch test reads fields back from two keys
 * by the same bit positions, so a change of layout must be made in both functions.
 */
#include "Runtime/Camera/ShadowCasterDraw.h"

#include <algorithm>

uint64_t ShadowCasterSortKey(const ShadowCasterKeyInput& in)
{
    uint64_t key = 0;
    key |= static_cast<uint64_t>(in.twoSided ? 1u : 0u) << 63;
    key |= static_cast<uint64_t>(in.materialId & 0x3FFFFFu) << 40;
    key |= static_cast<uint64_t>(in.negativeScale ? 1u : 0u) << 39;
    key |= static_cast<uint64_t>(in.meshId & 0x7FFFu) << 24;
    key |= static_cast<uint64_t>(in.staticBatched ? 0u : (in.subMesh & 0xFFu)) << 16;
    if (in.staticBatched)
        key |= static_cast<uint64_t>(in.firstBatchedSubMesh & 0xFFFFu);
    else
    {
        // Depth fills 14 bits: 0.5 * 16383 truncates to 8191. The clamp keeps a value above 1 from
        // wrapping under the mask.
        const float d = std::min(std::max(in.depth, 0.0f), 1.0f);
        key |= static_cast<uint64_t>(static_cast<uint32_t>(d * 16383.0f) & 0x3FFFu);
    }
    return key;
}

float ShadowCasterDepth(const Matrix4x4f& m, const Vector3f& p)
{
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (w == 0.0f)
        return 0.0f;
    const float d = z / w;
    return d < 0.0f ? 0.0f : std::min(d, 1.0f);
}

int ShadowCasterBatchBreak(uint64_t previousKey, uint64_t key)
{
    const uint64_t high = 0xFFFFFF8000000000ull;
    if (((previousKey ^ key) & high) == 0)
        return kShadowBatchJoin;
    if (((previousKey ^ key) >> 63) != 0)
        return kShadowBatchBreakTwoSided;
    if ((((previousKey ^ key) >> 40) & 0x3FFFFFu) != 0)
        return kShadowBatchBreakMaterial;
    if ((((previousKey ^ key) >> 39) & 1u) != 0)
        return kShadowBatchBreakNegativeScale;
    return kShadowBatchBreakState;
}
