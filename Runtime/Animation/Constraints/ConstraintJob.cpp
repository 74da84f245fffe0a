/*
 * Computes the local pose that a constraint gives its target from the weighted sources in a
 * record. EvaluateConstraintsJob runs one range of records; EvaluateConstraint first handles
 * records without usable weight, then turns the weights into shares and branches by kind. World
 * space source values are blended, brought into the target's parent space and mixed with the rest
 * pose by the constraint weight, while axes outside the mask keep the target's current local
 * value. The result is a pose and flags naming the parts written; transforms are only read.
 */
#include "Runtime/Animation/Constraints/ConstraintJob.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/kinema/humanoid.h"
#include "Runtime/Math/Rotations.h"

namespace
{
constexpr float kConstraintDegToRad = 0.017453292f;

inline Vector3f CnAdd(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f CnSub(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f CnScale(const Vector3f& a, float k) { return Vector3f(a.x * k, a.y * k, a.z * k); }
inline float CnDot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f CnCross(const Vector3f& a, const Vector3f& b) { return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
inline float CnComp(const Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
inline void CnSetComp(Vector3f& v, int i, float f) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = f; }
inline float CnQDot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline Quaternionf CnQMul(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline Quaternionf CnQConj(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
inline Quaternionf CnQNeg(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, -q.w); }
inline Vector3f CnRotate(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f c = CnCross(u, v);
    return CnAdd(v, CnAdd(CnScale(c, 2.0f * q.w), CnScale(CnCross(u, c), 2.0f)));
}
// Refines the estimate with two Newton steps. x must be above 0: an input of 0 gives infinity
// first and then NaN.
float CnRsqrt(float x)
{
    float r = 1.0f / std::sqrt(x);
    r = r * (1.5f - 0.5f * x * r * r);
    return r * (1.5f - 0.5f * x * r * r);
}
// Vectors too short to have a direction become zero, and so does NaN input, because the comparison
// then fails.
Vector3f CnSafeNormalize(const Vector3f& v)
{
    const float l2 = CnDot(v, v);
    return l2 > 1e-30f ? CnScale(v, 1.0f / std::sqrt(l2)) : Vector3f(0.0f, 0.0f, 0.0f);
}
Quaternionf CnQSafeNormalize(const Quaternionf& q)
{
    const float l2 = CnQDot(q, q);
    // Written as a negation so that NaN also takes the identity branch; the aim case depends on
    // that.
    if (!(l2 > 1e-30f))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const float r = 1.0f / std::sqrt(l2);
    return Quaternionf(q.x * r, q.y * r, q.z * r, q.w * r);
}
Quaternionf CnQNormalize(const Quaternionf& q)
{
    const float r = CnRsqrt(CnQDot(q, q));
    return Quaternionf(q.x * r, q.y * r, q.z * r, q.w * r);
}
Quaternionf CnQLerpTo(const Quaternionf& a, const Quaternionf& b, float t)
{
    return Quaternionf(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

// 2 to the power (log2 |x| times e), by the polynomial log2 and exp2.
float CnFastPow(float x, float e)
{
    // The sign is dropped here, and the scale case multiplies it back in through CnSign.
    x = std::fabs(x);
    if (!(x > 0.0f))
        return 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    // Splits x into a power of two and a mantissa in [1, 2), which f holds minus 1. For x = 8 and
    // e = 0.5, ex is 3, f is 0 and y is 1.5, so i is 1, g is 0.5 and the result is about 2.841,
    // where the exact root is 2.828.
    const float ex = float(int32_t((bits >> 23) & 0xffu) - 127);
    const uint32_t mb = (bits & 0x7fffffu) | 0x3f800000u;
    float f;
    std::memcpy(&f, &mb, sizeof(f));
    f -= 1.0f;
    float y = (ex + 1.4379071f * f - 0.6322882f * f * f + 0.19438113f * f * f * f) * e;
    if (y < -127.0f)
        y = -127.0f;
    if (y > 127.0f)
        return std::numeric_limits<float>::infinity();
    const float i = std::floor(y), g = y - i;
    return std::ldexp(1.0f + 0.6822701f * g + 0.31772992f * g * g, int(i));
}
float CnSign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

Vector3f CnWorldPosition(const TransformAccess& a) { return CalculateGlobalPosition(a.hierarchy, int32_t(a.index)); }
Quaternionf CnWorldRotation(const TransformAccess& a) { return CalculateGlobalRotation(a.hierarchy, int32_t(a.index)); }
Vector3f CnLossyScale(const TransformAccess& a)
{
    const Matrix3x3f m = CalculateGlobalScale(a.hierarchy, int32_t(a.index));
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}
int32_t CnParent(const TransformAccess& a) { return a.index == 0 ? -1 : a.hierarchy->parentIndex[a.index]; }
const TransformTRS& CnLocal(const TransformAccess& a) { return a.hierarchy->localTRS[a.index]; }

// The first rotation used replaces the identity outright, whatever its weight; later ones are
// lerped in by their own weight and renormalized, so the list order matters. Weights below 1e-6
// and NaN weights are skipped, and if none is left the identity comes back.
Quaternionf CnBlendRotations(const Quaternionf* list, const float* w, size_t n)
{
    Quaternionf b(0.0f, 0.0f, 0.0f, 1.0f);
    bool first = true;
    for (size_t j = 0; j < n; ++j)
    {
        if (!(w[j] >= 1e-6f))
            continue;
        Quaternionf q = list[j];
        // q and -q are the same rotation; flipping q to the side of b makes the lerp take the
        // short way.
        if (CnQDot(q, b) < 0.0f)
            q = CnQNeg(q);
        b = CnQLerpTo(b, q, first ? 1.0f : w[j]);
        const float len = std::sqrt(CnQDot(b, b));
        b = Quaternionf(b.x / len, b.y / len, b.z / len, b.w / len);
        first = false;
    }
    return CnQSafeNormalize(b);
}

// Expects qIn and current in the target's parent space. It goes from the rest rotation to qIn by
// weight, then takes each Euler angle from that blend or from current: with axes = 2 only y comes
// from the blend, and x and z stay as they are.
Quaternionf CnMaskedRotation(const Quaternionf& qIn, const Vector3f& restDegrees, int32_t axes, float weight, const Quaternionf& current)
{
    Quaternionf r = ConstraintEulerToQuaternion(CnScale(restDegrees, kConstraintDegToRad));
    const Quaternionf q = CnQDot(r, qIn) < 0.0f ? CnQNeg(qIn) : qIn;
    r = CnQNormalize(CnQLerpTo(r, q, weight));
    // The decomposition order must match the one ConstraintEulerToQuaternion composes, or the
    // rebuilt rotation would differ even with all axes set.
    const Vector3f e = QuaternionToEuler(r, kRotationOrderZXY);
    const Vector3f c = QuaternionToEuler(current, kRotationOrderZXY);
    Vector3f chosen;
    for (int a = 0; a < 3; ++a)
        CnSetComp(chosen, a, (axes >> a) & 1 ? CnComp(e, a) : CnComp(c, a));
    return ConstraintEulerToQuaternion(chosen);
}

Vector3f CnToParentPoint(const TransformAccess& target, const Vector3f& p)
{
    const int32_t parent = CnParent(target);
    return parent < 0 ? p : InverseTransformPointThroughChain(target.hierarchy, parent, p);
}
Quaternionf CnToParentRotation(const TransformAccess& target, const Quaternionf& q)
{
    const int32_t parent = CnParent(target);
    return parent < 0 ? q : CnQMul(CnQConj(CalculateGlobalRotation(target.hierarchy, parent)), q);
}
}  // namespace

// Takes radians and composes y times x times z, so z is applied first, then x, then y. A quarter
// turn about y gives about (0, 0.707, 0, 0.707).
Quaternionf ConstraintEulerToQuaternion(const Vector3f& e)
{
    float sx, cx, sy, cy, sz, cz;
    kinema::human::FastSinCos(e.x * 0.5f, sx, cx);
    kinema::human::FastSinCos(e.y * 0.5f, sy, cy);
    kinema::human::FastSinCos(e.z * 0.5f, sz, cz);
    return Quaternionf(sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz);
}

// Adding 1 to the dot product yields the half angle: from x to y the cross product is (0, 0, 1)
// and d is 0, so (0, 0, 1, 1) normalizes to 90 degrees about z. Both inputs need a direction,
// since a zero vector ends in NaN.
Quaternionf ConstraintQuaternionFromTo(const Vector3f& from, const Vector3f& to)
{
    const Vector3f a = CnSafeNormalize(from), b = CnSafeNormalize(to);
    const float d = CnDot(a, b);
    if (d >= 1.0f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // Opposite vectors have no usable cross product, so a perpendicular axis is picked for the
    // half turn. If a lies along x, the first cross product is zero and the one with y is used.
    if (d <= -0.999999f)
    {
        Vector3f axis = CnCross(Vector3f(1.0f, 0.0f, 0.0f), a);
        if (CnDot(axis, axis) <= 1e-6f)
            axis = CnCross(Vector3f(0.0f, 1.0f, 0.0f), a);
        const float l2 = CnDot(axis, axis);
        if (l2 <= 1e-30f)
            return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        axis = CnScale(axis, 1.0f / std::sqrt(l2));
        return Quaternionf(axis.x, axis.y, axis.z, 0.0f);
    }
    const Vector3f c = CnCross(a, b);
    return CnQNormalize(Quaternionf(c.x, c.y, c.z, d + std::sqrt(CnDot(a, a) * CnDot(b, b))));
}

// Divides each axis by the local scale of index and of its ancestors, root included: 6 under
// scales 2 and 3 becomes 1. Rotations between the levels are ignored, and a negative index returns
// v unchanged.
Vector3f DivideByAncestorScales(const TransformHierarchy* h, int32_t index, Vector3f v)
{
    for (int32_t i = index; i >= 0; i = i == 0 ? -1 : h->parentIndex[i])
    {
        const Vector3f& s = h->localTRS[i].s;
        for (int a = 0; a < 3; ++a)
        {
            // A zero scale cannot be divided out, so that axis becomes 0 instead of infinite or
            // NaN.
            const float sa = CnComp(s, a);
            CnSetComp(v, a, std::fabs(sa) < 1e-9f ? 0.0f : CnComp(v, a) / sa);
        }
    }
    return v;
}

void EvaluateConstraint(const ConstraintJobData& r, ConstraintResultPose& pose, int32_t& flags)
{
    const size_t n = r.sources.size();
    float total = 0.0f;
    for (size_t j = 0; j < n; ++j)
        total += r.sourceWeights[j];
    // Without usable weight the rest pose is returned whole; the constraint weight and the axis
    // masks are not applied. Weights that cancel, such as 1 and -1, also end here.
    if (total == 0.0f || n == 0)
    {
        switch (r.kind)
        {
        case kConstraintPosition: pose.translation = r.restTranslation, flags = kConstraintWritesTranslation; break;
        case kConstraintRotation:
        case kConstraintAim:
            pose.rotation = ConstraintEulerToQuaternion(CnScale(r.restRotation, kConstraintDegToRad));
            flags = kConstraintWritesRotation;
            break;
        case kConstraintScale: pose.scale = r.restScale, flags = kConstraintWritesScale; break;
        case kConstraintParent:
            pose.translation = r.restTranslation;
            pose.rotation = ConstraintEulerToQuaternion(CnScale(r.restRotation, kConstraintDegToRad));
            flags = kConstraintWritesTranslation | kConstraintWritesRotation;
            break;
        default: break;
        }
        return;
    }
    // Few sources is the common case: their scratch stays on the stack, and
    // only longer lists take job-temporary memory.
    constexpr size_t kInlineSources = 16;
    float wInline[kInlineSources];
    Quaternionf qInline[kInlineSources];
    dynamic_array<float> wHeap(kMemTempJobAlloc);
    dynamic_array<Quaternionf> qHeap(kMemTempJobAlloc);
    if (n > kInlineSources)
    {
        wHeap.resize_uninitialized(n);
        qHeap.resize_uninitialized(n);
    }
    float* w = n > kInlineSources ? wHeap.data() : wInline;
    Quaternionf* rotations = n > kInlineSources ? qHeap.data() : qInline;
    // Weights 1 and 3 become the shares 0.25 and 0.75. A single source keeps its raw weight, and
    // with several sources a NaN total gives shares of 0.
    for (size_t j = 0; j < n; ++j)
        w[j] = n == 1 ? r.sourceWeights[0] : (std::isnan(total) ? 0.0f : r.sourceWeights[j] / total);
    const TransformTRS& current = CnLocal(r.target);
    switch (r.kind)
    {
    case kConstraintPosition:
    {
        Vector3f t(0.0f, 0.0f, 0.0f);
        for (size_t j = 0; j < n; ++j)
            t = CnAdd(t, CnScale(CnWorldPosition(r.sources[j]), w[j]));
        t = CnToParentPoint(r.target, t);
        for (int a = 0; a < 3; ++a)
        {
            // The offset is added in parent space. With rest 1, blended position 4, offset 1 and
            // weight 0.5 the axis becomes 1 + (4 + 1 - 1) * 0.5 = 3.
            const float rest = CnComp(r.restTranslation, a);
            CnSetComp(pose.translation, a,
                (r.translationAxes >> a) & 1 ? rest + (CnComp(t, a) + CnComp(r.offsetTranslation, a) - rest) * r.weight : CnComp(current.t, a));
        }
        flags = kConstraintWritesTranslation;
        break;
    }
    case kConstraintRotation:
    {
        for (size_t j = 0; j < n; ++j)
            rotations[j] = CnWorldRotation(r.sources[j]);
        Quaternionf q = CnToParentRotation(r.target, CnBlendRotations(rotations, w, n));
        q = CnQMul(q, ConstraintEulerToQuaternion(CnScale(r.offsetRotation, kConstraintDegToRad)));
        pose.rotation = CnMaskedRotation(q, r.restRotation, r.rotationAxes, r.weight, current.q);
        flags = kConstraintWritesRotation;
        break;
    }
    case kConstraintScale:
    {
        // Scales blend as a weighted geometric mean, so the product starts at 1: sources 4 and 1
        // with equal weights give 2. Signs multiply, so two negative sources give a positive
        // scale.
        Vector3f s(1.0f, 1.0f, 1.0f);
        for (size_t j = 0; j < n; ++j)
        {
            const Vector3f src = CnLossyScale(r.sources[j]);
            for (int a = 0; a < 3; ++a)
                CnSetComp(s, a, CnComp(s, a) * CnSign(CnComp(src, a)) * CnFastPow(CnComp(src, a), r.sourceWeights[j] / total));
        }
        const int32_t parent = CnParent(r.target);
        if (parent >= 0)
            s = DivideByAncestorScales(r.target.hierarchy, parent, s);
        for (int a = 0; a < 3; ++a)
        {
            const float off = CnComp(r.offsetScale, a);
            // An odd number of sources keeps the sign of the offset, an even number drops it. The
            // offset's exponent is n / total: offset 2 stays 2 with two weights of 1 and becomes 4
            // with two weights of 0.5.
            const float sigma = n % 2 == 0 ? 1.0f : CnSign(off);
            float v = CnComp(s, a) * sigma * CnFastPow(off, float(n) / total);
            // An overflow or NaN from the powers and divisions becomes the neutral scale 1.
            if (!std::isfinite(v))
                v = 1.0f;
            const float rest = CnComp(r.restScale, a);
            CnSetComp(pose.scale, a, (r.scaleAxes >> a) & 1 ? rest + (v - rest) * r.weight : CnComp(current.s, a));
        }
        flags = kConstraintWritesScale;
        break;
    }
    case kConstraintParent:
    {
        Vector3f t(0.0f, 0.0f, 0.0f);
        for (size_t j = 0; j < n; ++j)
        {
            const Quaternionf rq = CnWorldRotation(r.sources[j]);
            const Vector3f offT = j < r.translationOffsets.size() ? r.translationOffsets[j] : Vector3f(0.0f, 0.0f, 0.0f);
            const Vector3f offR = j < r.rotationOffsets.size() ? r.rotationOffsets[j] : Vector3f(0.0f, 0.0f, 0.0f);
            // The offset is turned by the source's rotation but not scaled by the source.
            t = CnAdd(t, CnScale(CnAdd(CnWorldPosition(r.sources[j]), CnRotate(rq, offT)), w[j]));
            rotations[j] = CnQMul(rq, ConstraintEulerToQuaternion(CnScale(offR, kConstraintDegToRad)));
        }
        t = CnToParentPoint(r.target, t);
        const Quaternionf q = CnToParentRotation(r.target, CnBlendRotations(rotations, w, n));
        for (int a = 0; a < 3; ++a)
        {
            const float rest = CnComp(r.restTranslation, a);
            CnSetComp(pose.translation, a, (r.translationAxes >> a) & 1 ? rest + (CnComp(t, a) - rest) * r.weight : CnComp(current.t, a));
        }
        pose.rotation = CnMaskedRotation(q, r.restRotation, r.rotationAxes, r.weight, current.q);
        flags = kConstraintWritesTranslation | kConstraintWritesRotation;
        break;
    }
    case kConstraintAim:
    {
        Vector3f p(0.0f, 0.0f, 0.0f);
        for (size_t j = 0; j < n; ++j)
            p = CnAdd(p, CnScale(CnWorldPosition(r.sources[j]), w[j]));
        const Vector3f self = CnWorldPosition(r.target);
        const Vector3f dir = CnSafeNormalize(CnSub(p, self));
        const Vector3f aim = CnSafeNormalize(r.aimVector), up = CnSafeNormalize(r.upVector);
        const bool hasUpObject = r.worldUpObject.hierarchy != nullptr;
        Vector3f worldUp;
        switch (r.worldUpType)
        {
        case kConstraintWorldUpObjectPosition:
            // Up points from the target to the object, or to the world origin when there is none.
            worldUp = CnSub(hasUpObject ? CnWorldPosition(r.worldUpObject) : Vector3f(0.0f, 0.0f, 0.0f), self);
            break;
        case kConstraintWorldUpObjectRotation:
            worldUp = hasUpObject ? CnRotate(CnWorldRotation(r.worldUpObject), r.worldUpVector) : r.worldUpVector;
            break;
        case kConstraintWorldUpVector: worldUp = r.worldUpVector; break;
        // A zero up makes k and then v zero, so no roll is applied.
        case kConstraintWorldUpNone: worldUp = Vector3f(0.0f, 0.0f, 0.0f); break;
        default: worldUp = Vector3f(0.0f, 1.0f, 0.0f); break;
        }
        const Vector3f k = CnSafeNormalize(worldUp);
        const Quaternionf qa = ConstraintQuaternionFromTo(aim, dir);
        // The double cross product leaves the part of k at right angles to dir, negated. u is
        // built the same way from the rotated up vector, so turning u onto v is a roll about dir.
        // v is zero when up is missing or parallel to dir.
        const Vector3f v = CnSafeNormalize(CnCross(CnSafeNormalize(CnCross(k, dir)), dir));
        const Vector3f upRot = CnRotate(qa, up);
        const Vector3f u = CnSafeNormalize(CnCross(CnSafeNormalize(CnCross(CnSafeNormalize(upRot), dir)), dir));
        Quaternionf qr = CnDot(v, v) > 1e-12f ? ConstraintQuaternionFromTo(u, v) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        // ConstraintQuaternionFromTo picks the axis of a half turn without knowing dir, which
        // could tip the aim away; a half turn about dir itself only rolls.
        if (std::fabs(qr.w) <= 1e-6f)
            qr = Quaternionf(dir.x, dir.y, dir.z, qr.w);
        // The aim is applied first, then the roll. With a zero dir qa is NaN, and this
        // normalization turns the product into the identity.
        Quaternionf q = CnQSafeNormalize(CnQMul(qr, qa));
        q = CnToParentRotation(r.target, q);
        q = CnQSafeNormalize(CnQMul(q, ConstraintEulerToQuaternion(CnScale(r.offsetRotation, kConstraintDegToRad))));
        pose.rotation = CnMaskedRotation(q, r.restRotation, r.rotationAxes, r.weight, current.q);
        flags = kConstraintWritesRotation;
        break;
    }
    default: break;
    }
}

// Records, poses and flags are parallel arrays. Index i writes only its own pose and flags, so the
// ranges must not overlap if they run at the same time.
void EvaluateConstraintsJob(void* context, unsigned rangeIndex)
{
    ConstraintJobContext& c = *static_cast<ConstraintJobContext*>(context);
    const BlockRange& range = c.ranges[rangeIndex];
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        EvaluateConstraint(c.records[i], c.poses[i], c.flags[i]);
}
