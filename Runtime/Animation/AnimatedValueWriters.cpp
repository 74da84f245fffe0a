/*
 * Writes animated values straight into memory: script fields by byte offset, and transforms by
 * index into their hierarchy. The transform writer compares old and new values first, so that only
 * real changes are marked.
 */
#include "Runtime/Animation/AnimatedValueWriters.h"

#include <cmath>
#include <cstring>

namespace animation
{
void WriteFieldValue(const FieldAccessor& accessor, void* objectData, float value)
{
    uint8_t* at = static_cast<uint8_t*>(objectData) + accessor.offset;
    switch (accessor.typeCode)
    {
    case kFieldTypeFloat:
        std::memcpy(at, &value, sizeof(float));
        break;
    case kFieldTypeDouble:
    {
        // A float's bits in half of a double would read back as another number.
        const double wide = value;
        std::memcpy(at, &wide, sizeof(double));
        break;
    }
    // The small band around zero reads as false: 0.0005 gives 0, while 0.5 and -0.5 give 1.
    case kFieldTypeBool:
        *at = (value < -0.001f || value > 0.001f) ? 1 : 0;
        break;
    default:
        break;
    }
}

bool SetLocalTRSAndMarkChanged(TransformHierarchy* h, int32_t index, const Vector3f& t, const Quaternionf& rotation, const Vector3f& s,
    uint64_t extra)
{
    const float len2 = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    // A rotation of nearly zero length cannot be normalised, so identity takes its place.
    if (len2 > 1e-30f)
    {
        const float r = 1.0f / std::sqrt(len2);
        q = Quaternionf(rotation.x * r, rotation.y * r, rotation.z * r, rotation.w * r);
    }
    TransformTRS& trs = h->localTRS[index];
    const bool moved = trs.t.x != t.x || trs.t.y != t.y || trs.t.z != t.z;
    // Compared after normalising: (0, 0, 0, 2) over a stored identity counts as no turn.
    const bool turned = trs.q.x != q.x || trs.q.y != q.y || trs.q.z != q.z || trs.q.w != q.w;
    const bool scaled = trs.s.x != s.x || trs.s.y != s.y || trs.s.z != s.z;
    trs.t = t;
    trs.q = q;
    trs.s = s;
    if (!moved && !turned && !scaled)
        return false;
    if (scaled)
        h->transformType[index] = ComputeTransformType(s);
    const uint64_t own = extra | (moved ? h->positionInterestMask : 0) | (turned ? h->rotationInterestMask : 0) |
                         (scaled ? h->scaleInterestMask : 0) | h->selfInterestMask;
    // Descendants get the position mask for whichever change happened, since turning or scaling a
    // parent moves its children as well.
    const uint64_t descendants = extra | h->positionInterestMask | (turned || scaled ? h->rotationInterestMask : 0) |
                                 (scaled ? h->scaleInterestMask : 0);
    MarkSubtreeChanged(h, index, own, descendants);
    return true;
}
}  // namespace animation
