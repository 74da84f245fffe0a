/*
 * Holds the per-frame values of an animation graph, stored kind by kind (positions, rotations,
 * scales, floats, ints, bools), and the arithmetic that mixes them. A ValueArrayConstant declares
 * the values; the create functions count its kinds to size value arrays, and the masks and weights
 * that run parallel to them, without entries for bools. A weighted mix clears the destination
 * mask, calls an accumulate function once per input, then a complete function once to fill missing
 * weight from the defaults and normalize rotations. Layering clears the mask too, but calls a
 * blend function per layer and needs no completion. The float-only and single-transform variants
 * share the same kernels, so their rules must stay in step with the whole-array functions.
 */
#include "Runtime/Animation/kinema/valuearray.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace kinema
{
namespace
{
// Number of values per kind. Bools and triggers are counted together because they share one array.
struct Counts
{
    uint32_t position = 0, quaternion = 0, scale = 0, floats = 0, ints = 0, bools = 0;
};

// Counts are all zero for a null constant, so the create functions then build records with empty
// arrays. An entry of an unlisted type is skipped and gets no storage.
Counts CountKinds(const ValueArrayConstant* constant)
{
    Counts c;
    if (constant == nullptr)
        return c;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        switch (constant->m_ValueArray[i].m_Type)
        {
            case kFloatType: ++c.floats; break;
            case kIntType: ++c.ints; break;
            case kBoolType:
            case kTriggerType: ++c.bools; break;
            case kPositionType: ++c.position; break;
            case kQuaternionType: ++c.quaternion; break;
            case kScaleType: ++c.scale; break;
            default: break;
        }
    return c;
}

// Rounds v up to a multiple of a by integer division: AlignUp(20, 16) is 35 / 16 * 16 = 32, while
// 32 stays 32.
size_t AlignUp(size_t v, size_t a)
{
    return (v + a - 1) / a * a;
}

// Takes the next array from the block being filled, so the order of the calls decides the memory
// layout.
template<class T>
void Place(uint32_t& count, OffsetPtr<T>& ptr, uint32_t n, RuntimeBaseAllocator& alloc)
{
    AllocateBlobArray(count, ptr, n, alloc);
}

// Reciprocal square root for x above 0; the estimate instructions are coarse, so both refinement
// steps below are needed. NormalizeWritten repeats the same steps on four lanes, and a change here
// must be made there too.
inline float RSqrt(float x)
{
#if defined(__SSE__)
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#elif defined(__ARM_NEON)
    float r = vget_lane_f32(vrsqrte_f32(vdup_n_f32(x)), 0);
#else
    float r = 1.0f / std::sqrt(x);
#endif
    // Newton-Raphson refinement. For x = 4 and an estimate of 0.49 the first step gives 0.49 *
    // (1.5 - 0.4802) = 0.4997, the second about 0.4999998.
    r = r * (1.5f - 0.5f * x * r * r);
    r = r * (1.5f - 0.5f * x * r * r);
    return r;
}

inline float Dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float4 Add(const float4& a, const float4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline float4 Sub(const float4& a, const float4& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
// A transform's translation or scale as a value (fourth component 0).
inline float4 AsValue(const float3& v)
{
    return {v.x, v.y, v.z, 0.0f};
}
inline float4 Scale(const float4& a, float s)
{
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
inline float4 Negate(const float4& a)
{
    return {-a.x, -a.y, -a.z, -a.w};
}
// This is the inverse of a unit quaternion only; the rotation differences below rely on their
// references being normalized.
inline float4 Conjugate(const float4& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
// Hamilton product, where the order matters: a * b applies b first and then a. Deltas are
// therefore multiplied on the right of the rotation they modify.
inline float4 QuatMul(const float4& a, const float4& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Needs a quaternion of non-zero length, since the reciprocal root of 0 has no finite value.
inline float4 Normalized(const float4& q)
{
    return Scale(q, RSqrt(Dot(q, q)));
}
}  // namespace

float4 NormalizeQuaternion(const float4& q)
{
    return Normalized(q);
}

// Declares count values of a single type, where entry i stands for value i of that type. The
// record and its array are two allocations, which DestroyValueArrayConstant releases.
ValueArrayConstant* CreateUniformValueArrayConstant(uint32_t type, uint32_t count, RuntimeBaseAllocator& alloc)
{
    ValueArrayConstant* c = new (alloc.Allocate(sizeof(ValueArrayConstant), alignof(ValueArrayConstant))) ValueArrayConstant();
    AllocateBlobArray(c->m_Count, c->m_ValueArray, count, alloc);
    for (uint32_t i = 0; i < count; ++i)
        c->m_ValueArray[i] = ValueConstant{0, type, i};
    return c;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, RuntimeBaseAllocator& alloc)
{
    if (constant == nullptr)
        return;
    // The array goes first, because its address can only be read from the record while that still
    // exists.
    alloc.Deallocate(constant->m_ValueArray.Get());
    alloc.Deallocate(constant);
}

// Linear search that returns the first match, or -1 for a null constant or an unknown id. The
// result is the entry's place in the declaration, not the value's place in its typed array; that
// one is the entry's m_Index.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Puts the record and its six arrays into one block, which is why DestroyValueArray frees a single
// pointer. Rotations start as identity and scales as 1, so a value that nothing writes is still a
// usable transform.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc)
{
    const Counts c = CountKinds(constant);
    // This sum has to follow the Place calls below, kind for kind and with the same alignments, or
    // the in-place allocator runs out of room. Vectors take 16 bytes, floats and ints 4, and bools
    // 1.
    size_t size = sizeof(ValueArray);
    size = AlignUp(size, 16) + 16 * size_t(c.position);
    size = AlignUp(size, 16) + 16 * size_t(c.quaternion);
    size = AlignUp(size, 16) + 16 * size_t(c.scale);
    size = AlignUp(size, 4) + 4 * size_t(c.floats);
    size = AlignUp(size, 4) + 4 * size_t(c.ints);
    size += c.bools;
    // The vector kernels load and store float4 values with aligned instructions, so the arrays
    // must lie on 16-byte boundaries; the block's own alignment of 64 covers that.
    void* block = alloc.Allocate(size, 64);
    memory::InPlaceAllocator place(block, size);
    ValueArray* v = static_cast<ValueArray*>(place.Allocate(sizeof(ValueArray), alignof(ValueArray)));
    std::memset(static_cast<void*>(v), 0, sizeof(ValueArray));
    Place(v->m_PositionCount, v->m_PositionValues, c.position, place);
    Place(v->m_QuaternionCount, v->m_QuaternionValues, c.quaternion, place);
    Place(v->m_ScaleCount, v->m_ScaleValues, c.scale, place);
    Place(v->m_FloatCount, v->m_FloatValues, c.floats, place);
    Place(v->m_IntCount, v->m_IntValues, c.ints, place);
    Place(v->m_BoolCount, v->m_BoolValues, c.bools, place);
    // Zero is not a valid rotation, since it cannot be normalized, so every quaternion starts as
    // identity.
    for (uint32_t i = 0; i < c.quaternion; ++i)
        v->m_QuaternionValues[i] = float4{0, 0, 0, 1};
    // The fourth component stays 0, as it does in AsValue, so that sums and differences of scales
    // keep it at 0.
    for (uint32_t i = 0; i < c.scale; ++i)
        v->m_ScaleValues[i] = float4{1, 1, 1, 0};
    return v;
}

// The typed arrays lie inside the record's own block and must not be freed one by one.
void DestroyValueArray(ValueArray* values, RuntimeBaseAllocator& alloc)
{
    if (values != nullptr)
        alloc.Deallocate(values);
}

namespace
{
// Masks and weights keep one entry per value in one block, kind after kind:
// positions, rotations, scales, floats, then ints.
template <class Record, class Entry>
Record* CreatePerValueRecord(const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc)
{
    const Counts c = CountKinds(constant);
    Record* r = new (alloc.Allocate(sizeof(Record), alignof(Record))) Record();
    // Bools are left out: masks and weights have no entries for them, and the mixing functions do
    // not touch them.
    const uint32_t total = c.position + c.quaternion + c.scale + c.floats + c.ints;
    uint32_t all = 0;
    OffsetPtr<Entry> block;
    AllocateBlobArray(all, block, total, alloc);
    Entry* p = block.Get();
    // Gives a kind the next n entries of the block, or null when it has none. With 2 rotations and
    // 3 floats only, rotations start at entry 0, floats at entry 2, and the other pointers are
    // null. DestroyPerValueRecord depends on those nulls to find the block's start.
    auto assign = [&p](uint32_t& count, OffsetPtr<Entry>& ptr, uint32_t n) {
        count = n;
        ptr = n != 0 ? p : nullptr;
        p += n;
    };
    assign(r->m_PositionCount, r->m_PositionValues, c.position);
    assign(r->m_QuaternionCount, r->m_QuaternionValues, c.quaternion);
    assign(r->m_ScaleCount, r->m_ScaleValues, c.scale);
    assign(r->m_FloatCount, r->m_FloatValues, c.floats);
    assign(r->m_IntCount, r->m_IntValues, c.ints);
    return r;
}

template <class Record>
void DestroyPerValueRecord(Record* r, RuntimeBaseAllocator& alloc)
{
    if (r == nullptr)
        return;
    // The first non-empty kind starts the one block.
    for (auto* p : {r->m_PositionValues.Get(), r->m_QuaternionValues.Get(), r->m_ScaleValues.Get(), r->m_FloatValues.Get(), r->m_IntValues.Get()})
        if (p != nullptr)
        {
            // Frees the block once and stops: the later pointers lead into the middle of the same
            // block. When every kind is empty, only the record is released.
            alloc.Deallocate(p);
            break;
        }
    alloc.Deallocate(r);
}
}  // namespace

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc)
{
    return CreatePerValueRecord<ValueArrayMask, uint8_t>(constant, alloc);
}

void DestroyValueArrayMask(ValueArrayMask* mask, RuntimeBaseAllocator& alloc)
{
    DestroyPerValueRecord(mask, alloc);
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc)
{
    return CreatePerValueRecord<ValueArrayWeight, float>(constant, alloc);
}

void DestroyValueArrayWeight(ValueArrayWeight* weight, RuntimeBaseAllocator& alloc)
{
    DestroyPerValueRecord(weight, alloc);
}

// Sets each flag of the five masked kinds. Zero means "not written" and any other value counts as
// written where the kernels test a flag.
void FillMask(ValueArrayMask& m, uint8_t value)
{
    std::fill_n(m.m_PositionValues.Get(), m.m_PositionCount, value);
    std::fill_n(m.m_QuaternionValues.Get(), m.m_QuaternionCount, value);
    std::fill_n(m.m_ScaleValues.Get(), m.m_ScaleCount, value);
    std::fill_n(m.m_FloatValues.Get(), m.m_FloatCount, value);
    std::fill_n(m.m_IntValues.Get(), m.m_IntCount, value);
}

// Must run on a destination mask before a new mix or layering pass. The kernels treat a set flag
// as a sign that the destination already holds part of this pass, so stale flags would mix in the
// previous frame's values.
void ClearMask(ValueArrayMask& m)
{
    FillMask(m, 0);
}

// An accumulate pass does not need this beforehand, because the first write of each value under a
// cleared mask resets that value's weight.
void FillWeights(ValueArrayWeight& w, float value)
{
    std::fill_n(w.m_PositionValues.Get(), w.m_PositionCount, value);
    std::fill_n(w.m_QuaternionValues.Get(), w.m_QuaternionCount, value);
    std::fill_n(w.m_ScaleValues.Get(), w.m_ScaleCount, value);
    std::fill_n(w.m_FloatValues.Get(), w.m_FloatCount, value);
    std::fill_n(w.m_IntValues.Get(), w.m_IntCount, value);
}

// Copies the leading values both arrays have, kind by kind, including bools. Where the counts
// differ, surplus destination values keep their content.
void CopyValues(const ValueArray& s, ValueArray& d)
{
    std::copy_n(s.m_PositionValues.Get(), std::min(s.m_PositionCount, d.m_PositionCount), d.m_PositionValues.Get());
    std::copy_n(s.m_QuaternionValues.Get(), std::min(s.m_QuaternionCount, d.m_QuaternionCount), d.m_QuaternionValues.Get());
    std::copy_n(s.m_ScaleValues.Get(), std::min(s.m_ScaleCount, d.m_ScaleCount), d.m_ScaleValues.Get());
    std::copy_n(s.m_FloatValues.Get(), std::min(s.m_FloatCount, d.m_FloatCount), d.m_FloatValues.Get());
    std::copy_n(s.m_IntValues.Get(), std::min(s.m_IntCount, d.m_IntCount), d.m_IntValues.Get());
    std::copy_n(s.m_BoolValues.Get(), std::min(s.m_BoolCount, d.m_BoolCount), d.m_BoolValues.Get());
}

namespace
{
#if defined(__SSE2__)
// How an input meets a run of sixteen values: written in full by it and
// already written in full (add on), written in full by it and not written at
// all yet (start from the weighted source), or anything else (one value at a
// time).
enum class Run
{
    kAddOn,
    kStart,
    kMixed,
};

// Compares sixteen flags with zero at once. One unset source flag makes the run mixed; otherwise
// sixteen set destination flags mean add on, sixteen unset ones mean start, and a blend of both is
// mixed again. Unaligned loads are needed because mask kinds follow one another at arbitrary
// offsets.
Run ClassifyRun(const uint8_t* sm, const uint8_t* dm)
{
    const __m128i zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sm)), zero)) != 0)
        return Run::kMixed;
    const int unset = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dm)), zero));
    return unset == 0 ? Run::kAddOn : unset == 0xFFFF ? Run::kStart : Run::kMixed;
}
#endif

// Adds weight * s to d for each value whose source flag is set, and the weight to w. An input of 2
// at weight 0.25 and one of 4 at 0.5 leave d = 2.5 and w = 0.75, which Complete4 then fills up.
// With rotation set, a source on the far side of the running sum is negated first: q and -q are
// the same rotation, but adding them would cancel out.
void Accumulate4(uint32_t n, const float4* s, const uint8_t* sm, float4* d, uint8_t* dm, float* w, float weight, bool rotation)
{
#if defined(__SSE2__)
    // Four-float vectors in registers; the shortest-arc flip is a sign mask.
    const __m128 wv = _mm_set1_ps(weight);
    const __m128 signBits = _mm_set1_ps(-0.0f);
    // The first shuffle and add give x + y and z + w, the second adds those two sums, so every
    // lane carries the full dot product. A sum of exactly 0 leaves the signs alone.
    auto flip = [signBits](__m128 dv, __m128 sv) {
        __m128 p = _mm_mul_ps(dv, sv);
        p = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)));
        p = _mm_add_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 0, 3, 2)));
        // All lanes hold the dot product: flip every sign when negative.
        return _mm_xor_ps(sv, _mm_and_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), signBits));
    };
    uint32_t i = 0;
    // Runs of sixteen values that the input wrote in full, the usual case,
    // skip the per-value flag tests.
    for (; i + 16 <= n; i += 16)
    {
        // The first mixed run ends this loop, and everything from there to the end goes through
        // the per-value loop below, even if later runs are uniform.
        const Run run = ClassifyRun(sm + i, dm + i);
        if (run == Run::kAddOn)
        {
            if (rotation)
                for (uint32_t j = i; j < i + 16; j += 4)
                {
                    // Four dot products at once, each summed as
                    // (x + y) + (z + w) like the one-at-a-time flip.
                    __m128 dv[4], sv[4];
                    for (int k = 0; k < 4; ++k)
                    {
                        dv[k] = _mm_load_ps(&d[j + k].x);
                        sv[k] = _mm_load_ps(&s[j + k].x);
                    }
                    const __m128 p0 = _mm_mul_ps(dv[0], sv[0]), p1 = _mm_mul_ps(dv[1], sv[1]);
                    const __m128 p2 = _mm_mul_ps(dv[2], sv[2]), p3 = _mm_mul_ps(dv[3], sv[3]);
                    // Each result holds x + y and z + w of two products side by side. The next
                    // step gathers the four first halves and the four second halves and adds them,
                    // so lane k of dots belongs to rotation j + k.
                    const __m128 pairs01 = _mm_add_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)));
                    const __m128 pairs23 = _mm_add_ps(_mm_shuffle_ps(p2, p3, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(p2, p3, _MM_SHUFFLE(3, 1, 3, 1)));
                    const __m128 dots =
                        _mm_add_ps(_mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(3, 1, 3, 1)));
                    // The comparison yields all ones in negative lanes, and the AND keeps just the
                    // sign bit. Each rotation then XORs its own lane, broadcast to four
                    // components, which negates it or leaves it unchanged.
                    const __m128 signs = _mm_and_ps(_mm_cmplt_ps(dots, _mm_setzero_ps()), signBits);
                    sv[0] = _mm_xor_ps(sv[0], _mm_shuffle_ps(signs, signs, _MM_SHUFFLE(0, 0, 0, 0)));
                    sv[1] = _mm_xor_ps(sv[1], _mm_shuffle_ps(signs, signs, _MM_SHUFFLE(1, 1, 1, 1)));
                    sv[2] = _mm_xor_ps(sv[2], _mm_shuffle_ps(signs, signs, _MM_SHUFFLE(2, 2, 2, 2)));
                    sv[3] = _mm_xor_ps(sv[3], _mm_shuffle_ps(signs, signs, _MM_SHUFFLE(3, 3, 3, 3)));
                    for (int k = 0; k < 4; ++k)
                        _mm_store_ps(&d[j + k].x, _mm_add_ps(dv[k], _mm_mul_ps(sv[k], wv)));
                }
            else
                for (uint32_t j = i; j < i + 16; ++j)
                    _mm_store_ps(&d[j].x, _mm_add_ps(_mm_load_ps(&d[j].x), _mm_mul_ps(_mm_load_ps(&s[j].x), wv)));
            for (uint32_t j = i; j < i + 16; j += 4)
                _mm_storeu_ps(w + j, _mm_add_ps(_mm_loadu_ps(w + j), wv));
        }
        else if (run == Run::kStart)
        {
            // Zero plus the source: no flip, the dot product with zero is 0.
            for (uint32_t j = i; j < i + 16; ++j)
                _mm_store_ps(&d[j].x, _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_load_ps(&s[j].x), wv)));
            for (uint32_t j = i; j < i + 16; j += 4)
                _mm_storeu_ps(w + j, wv);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dm + i), _mm_set1_epi8(1));
        }
        else
            break;
    }
    for (; i < n; ++i)
    {
        // An input that did not write this value contributes neither value nor weight, so the gap
        // it leaves is filled from the defaults later.
        if (!sm[i])
            continue;
        __m128 dv;
        // The first write of a pass discards whatever d and w held before, which is why clearing
        // the mask alone is enough to start a pass.
        if (!dm[i])
        {
            w[i] = 0.0f;
            dv = _mm_setzero_ps();
            dm[i] = 1;
        }
        else
            dv = _mm_load_ps(&d[i].x);
        w[i] += weight;
        __m128 sv = _mm_load_ps(&s[i].x);
        // On the first write dv is zero, the dot product is 0 and nothing is flipped; the first
        // input thus sets the side that later rotations are aligned to.
        if (rotation)
            sv = flip(dv, sv);
        _mm_store_ps(&d[i].x, _mm_add_ps(dv, _mm_mul_ps(sv, wv)));
    }
#else
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!sm[i])
            continue;
        if (!dm[i])
        {
            w[i] = 0.0f;
            d[i] = float4{0, 0, 0, 0};
            dm[i] = 1;
        }
        w[i] += weight;
        const float4 v = rotation && Dot(d[i], s[i]) < 0.0f ? Negate(s[i]) : s[i];
        d[i] = Add(d[i], Scale(v, weight));
    }
#endif
}

// Normalizes the written rotations.  Four at a time where all four were
// written: transposed so every lane does the scalar steps in the same order,
// which gives the same bits as one at a time.
void NormalizeWritten(uint32_t n, const uint8_t* dm, float4* d)
{
    uint32_t i = 0;
#if defined(__SSE__)
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 threeHalves = _mm_set1_ps(1.5f);
    for (; i + 4 <= n; i += 4)
    {
        // A group with a gap is handled one by one, because an unwritten slot must keep its
        // content and may hold a value with no length to normalize.
        if (!(dm[i] && dm[i + 1] && dm[i + 2] && dm[i + 3]))
        {
            for (uint32_t j = i; j < i + 4; ++j)
                if (dm[j])
                    d[j] = Normalized(d[j]);
            continue;
        }
        __m128 x = _mm_load_ps(&d[i].x), y = _mm_load_ps(&d[i + 1].x), z = _mm_load_ps(&d[i + 2].x), w = _mm_load_ps(&d[i + 3].x);
        // After the transpose x, y, z and w each hold one component of all four rotations, so the
        // squared lengths need no horizontal adds. The second transpose restores the layout for
        // the stores.
        _MM_TRANSPOSE4_PS(x, y, z, w);
        const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)), _mm_mul_ps(w, w));
        __m128 r = _mm_rsqrt_ps(len2);
        const __m128 halfLen2 = _mm_mul_ps(half, len2);
        r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(halfLen2, r), r)));
        r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(halfLen2, r), r)));
        x = _mm_mul_ps(x, r);
        y = _mm_mul_ps(y, r);
        z = _mm_mul_ps(z, r);
        w = _mm_mul_ps(w, r);
        _MM_TRANSPOSE4_PS(x, y, z, w);
        _mm_store_ps(&d[i].x, x);
        _mm_store_ps(&d[i + 1].x, y);
        _mm_store_ps(&d[i + 2].x, z);
        _mm_store_ps(&d[i + 3].x, w);
    }
#endif
    for (; i < n; ++i)
        if (dm[i])
            d[i] = Normalized(d[i]);
}

// Closes an accumulate pass by giving the weight missing from 1 to the defaults. With d = 2.5, w =
// 0.75 and a default of 10 the result is 2.5 + 0.25 * 10 = 5. It must run once per pass: w is not
// raised here, so a second call would add the default's share again. Weights above 1 are not
// scaled back.
void Complete4(uint32_t n, const float4* defaults, const uint8_t* dm, const float* w, float4* d, bool rotation)
{
    if (defaults != nullptr)
        for (uint32_t i = 0; i < n; ++i)
            if (dm[i] && w[i] < 1.0f)
            {
                // The default rotation needs the same alignment as the inputs, or it could pull
                // the sum towards zero rather than towards the default pose.
                const float4 v = rotation && Dot(d[i], defaults[i]) < 0.0f ? Negate(defaults[i]) : defaults[i];
                d[i] = Add(d[i], Scale(v, 1.0f - w[i]));
            }
    // Runs without defaults as well and comes last, since a weighted sum of unit rotations is in
    // general no longer of unit length.
    if (rotation)
        NormalizeWritten(n, dm, d);
}

// Lays one input over the result so far, at once and without a running weight. A value not yet
// written in this pass starts from the base b, a written one from d, so the order of the layers
// matters. With b = 10, an override of 20 at weight 0.25 gives 12.5, and a following override of 0
// at 0.5 gives 6.25. At a weight of 1 or more an override takes the input exactly and does not
// extrapolate.
void Blend4(uint32_t n, const float4* b, const float4* s, const uint8_t* sm, bool additive, float4* d, uint8_t* dm, float w, bool rotation)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!sm[i])
            continue;
        const float4 p = dm[i] ? d[i] : b[i];
        // An additive rotation is a delta multiplied on the right. Its x, y and z are scaled by
        // the weight and the result normalized, so weight 0 gives no turn and 1 the full one.
        // Between them the angle is not linear: a delta of 90 degrees at 0.5 turns by about 53
        // degrees.
        if (!rotation)
        {
            if (additive)
                d[i] = Add(p, Scale(s[i], w));
            else if (w < 1.0f)
                d[i] = Add(p, Scale(Sub(s[i], p), w));
            else
                d[i] = s[i];
        }
        else if (additive)
            d[i] = QuatMul(p, NormalizeQuaternion(float4{w * s[i].x, w * s[i].y, w * s[i].z, s[i].w}));
        else if (w < 1.0f)
        {
            // Takes the representation of the input nearer to p, so the blend goes the short way
            // round.
            const float4 v = Dot(s[i], p) < 0.0f ? Negate(s[i]) : s[i];
            // A linear blend pulled back to unit length: it follows the same arc as a spherical
            // one, though not at constant angular speed.
            d[i] = NormalizeQuaternion(Add(p, Scale(Sub(v, p), w)));
        }
        else
            d[i] = s[i];
        dm[i] = 1;
    }
}

// The float counterpart of Accumulate4, with the same flag and weight rules but without alignment
// demands, so all its loads and stores are unaligned.
void AccumulateFloats(uint32_t n, const float* s, const uint8_t* sm, float* d, uint8_t* dm, float* w, float weight)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    // Runs of sixteen fully written values, as in Accumulate4: the same
    // additions as the loop below, four lanes at a time.
    const __m128 wv = _mm_set1_ps(weight);
    for (; i + 16 <= n; i += 16)
    {
        const Run run = ClassifyRun(sm + i, dm + i);
        if (run == Run::kAddOn)
            for (uint32_t j = i; j < i + 16; j += 4)
            {
                _mm_storeu_ps(w + j, _mm_add_ps(_mm_loadu_ps(w + j), wv));
                _mm_storeu_ps(d + j, _mm_add_ps(_mm_loadu_ps(d + j), _mm_mul_ps(wv, _mm_loadu_ps(s + j))));
            }
        else if (run == Run::kStart)
        {
            for (uint32_t j = i; j < i + 16; j += 4)
            {
                // Adding to zero looks redundant, but it turns a product of -0 into +0, as the
                // per-value loop does, so both paths give the same bits.
                _mm_storeu_ps(w + j, _mm_add_ps(_mm_setzero_ps(), wv));
                _mm_storeu_ps(d + j, _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(wv, _mm_loadu_ps(s + j))));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dm + i), _mm_set1_epi8(1));
        }
        else
            break;
    }
#endif
    for (; i < n; ++i)
    {
        if (!sm[i])
            continue;
        if (!dm[i])
        {
            w[i] = 0.0f;
            d[i] = 0.0f;
            dm[i] = 1;
        }
        w[i] += weight;
        d[i] += weight * s[i];
    }
}

// Same rule as in Complete4: a written value with w = 0.75 takes a quarter of its default, and one
// with w of 1 or more takes none. Without defaults the weighted sum stands as it is.
void CompleteFloats(uint32_t n, const float* defaults, const uint8_t* dm, const float* w, float* d)
{
    if (defaults == nullptr)
        return;
    for (uint32_t i = 0; i < n; ++i)
        if (dm[i] && w[i] < 1.0f)
            d[i] += (1.0f - w[i]) * defaults[i];
}

void BlendFloats(uint32_t n, const float* b, const float* s, const uint8_t* sm, bool additive, float* d, uint8_t* dm, float w)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!sm[i])
            continue;
        const float p = dm[i] ? d[i] : b[i];
        const float v = s[i];
        // With p = 10, v = 20 and w = 0.25, an additive input gives 10 + 5 = 15 and an override 10
        // + 0.25 * 10 = 12.5.
        d[i] = additive ? p + w * v : (w < 1.0f ? p + w * (v - p) : v);
        dm[i] = 1;
    }
}

// Turns floats into offsets from the reference, the form that an additive BlendFloats expects.
void SubtractFloats(uint32_t n, const float* r, const uint8_t* m, float* d)
{
    for (uint32_t i = 0; i < n; ++i)
        if (m[i])
            d[i] -= r[i];
}

// Adds only how far a has moved from ref: a = 5, ref = 2 and w = 0.5 raise d by 1.5. Nothing
// changes while a equals ref.
void AddFloatDifferences(uint32_t n, const float* a, const float* ref, const uint8_t* m, float* d, float w)
{
    for (uint32_t i = 0; i < n; ++i)
        if (m[i])
            d[i] += w * (a[i] - ref[i]);
}

// Gives the turn that leads from r to d, so r multiplied by the result is d again. This matches
// Blend4, which multiplies an additive rotation on the right of its base.
float4 SubtractRotation(const float4& r, const float4& d)
{
    return NormalizeQuaternion(QuatMul(Conjugate(r), d));
}

// Takes the turn from ref to a, weights it as Blend4 weights an additive rotation, and appends it
// to d. At w = 1 and d equal to ref the result is a.
float4 AddRotationDifference(const float4& a, const float4& ref, const float4& d, float w)
{
    const float4 delta = QuatMul(Conjugate(ref), a);
    const float4 h = NormalizeQuaternion(float4{w * delta.x, w * delta.y, w * delta.z, delta.w});
    return NormalizeQuaternion(QuatMul(d, h));
}
}  // namespace

// Call once per input of a mix. The loops run over the destination's counts, so the source, both
// masks and the weights must hold at least as many entries. Bools are not mixed.
void AccumulateValues(const ValueArray& s, const ValueArrayMask& sm, ValueArray& d, ValueArrayMask& dm, ValueArrayWeight& w, float weight)
{
    Accumulate4(d.m_PositionCount, s.m_PositionValues.Get(), sm.m_PositionValues.Get(), d.m_PositionValues.Get(), dm.m_PositionValues.Get(),
                w.m_PositionValues.Get(), weight, false);
    Accumulate4(d.m_QuaternionCount, s.m_QuaternionValues.Get(), sm.m_QuaternionValues.Get(), d.m_QuaternionValues.Get(),
                dm.m_QuaternionValues.Get(), w.m_QuaternionValues.Get(), weight, true);
    Accumulate4(d.m_ScaleCount, s.m_ScaleValues.Get(), sm.m_ScaleValues.Get(), d.m_ScaleValues.Get(), dm.m_ScaleValues.Get(),
                w.m_ScaleValues.Get(), weight, false);
    AccumulateFloats(d.m_FloatCount, s.m_FloatValues.Get(), sm.m_FloatValues.Get(), d.m_FloatValues.Get(), dm.m_FloatValues.Get(),
                     w.m_FloatValues.Get(), weight);
    // Ints cannot be averaged, so the input with the greatest weight wins. Here the weight entry
    // holds the greatest weight so far, not the sum.
    for (uint32_t i = 0; i < d.m_IntCount; ++i)
    {
        if (!sm.m_IntValues[i])
            continue;
        if (!dm.m_IntValues[i])
        {
            // Below zero so that a first input of weight 0 still delivers its value.
            w.m_IntValues[i] = -1.0f;
            d.m_IntValues[i] = 0;
            dm.m_IntValues[i] = 1;
        }
        // A strict comparison keeps the earlier input on a tie: 3 at weight 0.4, then 7 at 0.6,
        // then 9 at 0.6 ends as 7.
        if (weight > w.m_IntValues[i])
        {
            w.m_IntValues[i] = weight;
            d.m_IntValues[i] = s.m_IntValues[i];
        }
    }
}

// Call once, after the last AccumulateValues of the pass. Null defaults skip the filling but not
// the normalizing of rotations. Ints are left alone, since their weight entries record a winner
// and not a share.
void CompleteValues(const ValueArray* defaults, const ValueArrayMask& dm, const ValueArrayWeight& w, ValueArray& d)
{
    Complete4(d.m_PositionCount, defaults ? defaults->m_PositionValues.Get() : nullptr, dm.m_PositionValues.Get(), w.m_PositionValues.Get(),
              d.m_PositionValues.Get(), false);
    Complete4(d.m_QuaternionCount, defaults ? defaults->m_QuaternionValues.Get() : nullptr, dm.m_QuaternionValues.Get(),
              w.m_QuaternionValues.Get(), d.m_QuaternionValues.Get(), true);
    Complete4(d.m_ScaleCount, defaults ? defaults->m_ScaleValues.Get() : nullptr, dm.m_ScaleValues.Get(), w.m_ScaleValues.Get(),
              d.m_ScaleValues.Get(), false);
    CompleteFloats(d.m_FloatCount, defaults ? defaults->m_FloatValues.Get() : nullptr, dm.m_FloatValues.Get(), w.m_FloatValues.Get(),
                   d.m_FloatValues.Get());
}

// Applies one layer, and a sequence of calls with the same d and dm stacks layers in call order.
// The base supplies a value only where dm is still unset.
void BlendValues(const ValueArray& b, const ValueArray& s, const ValueArrayMask& sm, bool additive, ValueArray& d, ValueArrayMask& dm, float w)
{
    Blend4(d.m_PositionCount, b.m_PositionValues.Get(), s.m_PositionValues.Get(), sm.m_PositionValues.Get(), additive, d.m_PositionValues.Get(),
           dm.m_PositionValues.Get(), w, false);
    Blend4(d.m_QuaternionCount, b.m_QuaternionValues.Get(), s.m_QuaternionValues.Get(), sm.m_QuaternionValues.Get(), additive,
           d.m_QuaternionValues.Get(), dm.m_QuaternionValues.Get(), w, true);
    Blend4(d.m_ScaleCount, b.m_ScaleValues.Get(), s.m_ScaleValues.Get(), sm.m_ScaleValues.Get(), additive, d.m_ScaleValues.Get(),
           dm.m_ScaleValues.Get(), w, false);
    BlendFloats(d.m_FloatCount, b.m_FloatValues.Get(), s.m_FloatValues.Get(), sm.m_FloatValues.Get(), additive, d.m_FloatValues.Get(),
                dm.m_FloatValues.Get(), w);
    for (uint32_t i = 0; i < d.m_IntCount; ++i)
    {
        if (!sm.m_IntValues[i])
            continue;
        const int32_t p = dm.m_IntValues[i] ? d.m_IntValues[i] : b.m_IntValues[i];
        // An int has no in-between, so the input is taken whole above one half; at exactly 0.5 the
        // earlier value stays. The additive flag has no effect on ints.
        if (w > 0.5f)
        {
            d.m_IntValues[i] = s.m_IntValues[i];
            dm.m_IntValues[i] = 1;
        }
        else
        {
            d.m_IntValues[i] = p;
            dm.m_IntValues[i] = 0;
        }
    }
}

// Turns the masked values into offsets from r, ready for an additive BlendValues. Scales become
// differences and not ratios: 1.5 against a reference of 1 gives 0.5. Ints and bools keep their
// values.
void SubtractReference(const ValueArray& r, const ValueArrayMask& m, ValueArray& d)
{
    for (uint32_t i = 0; i < d.m_PositionCount; ++i)
        if (m.m_PositionValues[i])
            d.m_PositionValues[i] = Sub(d.m_PositionValues[i], r.m_PositionValues[i]);
    for (uint32_t i = 0; i < d.m_QuaternionCount; ++i)
        if (m.m_QuaternionValues[i])
            d.m_QuaternionValues[i] = SubtractRotation(r.m_QuaternionValues[i], d.m_QuaternionValues[i]);
    for (uint32_t i = 0; i < d.m_ScaleCount; ++i)
        if (m.m_ScaleValues[i])
            d.m_ScaleValues[i] = Sub(d.m_ScaleValues[i], r.m_ScaleValues[i]);
    SubtractFloats(d.m_FloatCount, r.m_FloatValues.Get(), m.m_FloatValues.Get(), d.m_FloatValues.Get());
}

// Adds the weighted change from ref to a onto d where the mask is set. It writes no destination
// mask, so a caller that layers further has to track written values itself.
void AddDifference(const ValueArray& a, const ValueArray& ref, const ValueArrayMask& m, ValueArray& d, float w)
{
    for (uint32_t i = 0; i < d.m_PositionCount; ++i)
        if (m.m_PositionValues[i])
            d.m_PositionValues[i] = Add(d.m_PositionValues[i], Scale(Sub(a.m_PositionValues[i], ref.m_PositionValues[i]), w));
    for (uint32_t i = 0; i < d.m_QuaternionCount; ++i)
        if (m.m_QuaternionValues[i])
            d.m_QuaternionValues[i] = AddRotationDifference(a.m_QuaternionValues[i], ref.m_QuaternionValues[i], d.m_QuaternionValues[i], w);
    for (uint32_t i = 0; i < d.m_ScaleCount; ++i)
        if (m.m_ScaleValues[i])
            d.m_ScaleValues[i] = Add(d.m_ScaleValues[i], Scale(Sub(a.m_ScaleValues[i], ref.m_ScaleValues[i]), w));
    AddFloatDifferences(d.m_FloatCount, a.m_FloatValues.Get(), ref.m_FloatValues.Get(), m.m_FloatValues.Get(), d.m_FloatValues.Get(), w);
}

// A value array with floats alone. The zeroed record leaves the other counts at 0, so functions
// that loop over the destination's counts do nothing for those kinds. Float indices are the same
// as in a full array made from the same constant. DestroyValueArray releases it too, as it is one
// block.
ValueArray* CreateFloatValueArray(const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc)
{
    const uint32_t floats = CountKinds(constant).floats;
    const size_t size = AlignUp(sizeof(ValueArray), 4) + 4 * size_t(floats);
    void* block = alloc.Allocate(size, 64);
    memory::InPlaceAllocator place(block, size);
    ValueArray* v = static_cast<ValueArray*>(place.Allocate(sizeof(ValueArray), alignof(ValueArray)));
    std::memset(static_cast<void*>(v), 0, sizeof(ValueArray));
    Place(v->m_FloatCount, v->m_FloatValues, floats, place);
    return v;
}

// Copies the first count declarations, or all of them when count is larger; a null source gives an
// empty constant. The entries are copied unchanged, indices included.
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant* constant, uint32_t count, RuntimeBaseAllocator& alloc)
{
    // Never more entries than the source holds.
    const uint32_t n = constant != nullptr ? std::min(count, constant->m_Count) : 0;
    ValueArrayConstant* c = new (alloc.Allocate(sizeof(ValueArrayConstant), alignof(ValueArrayConstant))) ValueArrayConstant();
    AllocateBlobArray(c->m_Count, c->m_ValueArray, n, alloc);
    std::copy_n(n != 0 ? constant->m_ValueArray.Get() : nullptr, n, c->m_ValueArray.Get());
    return c;
}

namespace
{
// Runs op on the part of each kind that both masks have, so masks of different sizes can be
// combined; surplus destination flags stay as they were.
template<class Op>
void ForEachMaskKind(const ValueArrayMask& s, ValueArrayMask& d, Op op)
{
    op(s.m_PositionValues.Get(), d.m_PositionValues.Get(), std::min(s.m_PositionCount, d.m_PositionCount));
    op(s.m_QuaternionValues.Get(), d.m_QuaternionValues.Get(), std::min(s.m_QuaternionCount, d.m_QuaternionCount));
    op(s.m_ScaleValues.Get(), d.m_ScaleValues.Get(), std::min(s.m_ScaleCount, d.m_ScaleCount));
    op(s.m_FloatValues.Get(), d.m_FloatValues.Get(), std::min(s.m_FloatCount, d.m_FloatCount));
    op(s.m_IntValues.Get(), d.m_IntValues.Get(), std::min(s.m_IntCount, d.m_IntCount));
}

void CopyFlags(const uint8_t* s, uint8_t* d, uint32_t n)
{
    std::copy_n(s, n, d);
}

void OrFlags(const uint8_t* s, uint8_t* d, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        d[i] = d[i] | s[i];
}

// The AND works on bits, so both masks should mark a set flag with the same value: 1 & 2 is 0
// although each counts as set on its own.
void AndFlags(const uint8_t* s, uint8_t* d, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        d[i] = d[i] & s[i];
}

// Logical and not bitwise: any non-zero flag becomes 0 and 0 becomes 1. Inverting twice therefore
// also reduces flags to 0 and 1.
void InvertFlags(uint8_t* d, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        d[i] = !d[i];
}

// Limited by the shortest of source, mask and destination. Where a flag is unset, the destination
// keeps its value.
template<class T>
void CopyMaskedKind(const T* s, uint32_t sn, const uint8_t* m, uint32_t mn, T* d, uint32_t dn)
{
    const uint32_t n = std::min(sn, std::min(mn, dn));
    for (uint32_t i = 0; i < n; ++i)
        if (m[i])
            d[i] = s[i];
}
}  // namespace

void CopyMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForEachMaskKind(source, destination, CopyFlags);
}

void OrMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForEachMaskKind(source, destination, OrFlags);
}

void AndMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForEachMaskKind(source, destination, AndFlags);
}

// Changes the mask in place; there are no bool flags to invert.
void InvertMask(ValueArrayMask& mask)
{
    InvertFlags(mask.m_PositionValues.Get(), mask.m_PositionCount);
    InvertFlags(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount);
    InvertFlags(mask.m_ScaleValues.Get(), mask.m_ScaleCount);
    InvertFlags(mask.m_FloatValues.Get(), mask.m_FloatCount);
    InvertFlags(mask.m_IntValues.Get(), mask.m_IntCount);
}

// The float-only mask functions leave the flags of the other kinds as they are, so a float pass
// can share a mask with a transform pass.
void FillFloatMask(ValueArrayMask& mask, uint8_t value)
{
    std::fill_n(mask.m_FloatValues.Get(), mask.m_FloatCount, value);
}

void ClearFloatMask(ValueArrayMask& mask)
{
    FillFloatMask(mask, 0);
}

void CopyFloatMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    CopyFlags(source.m_FloatValues.Get(), destination.m_FloatValues.Get(), std::min(source.m_FloatCount, destination.m_FloatCount));
}

void OrFloatMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    OrFlags(source.m_FloatValues.Get(), destination.m_FloatValues.Get(), std::min(source.m_FloatCount, destination.m_FloatCount));
}

void CopyFloatValues(const ValueArray& source, ValueArray& destination)
{
    std::copy_n(source.m_FloatValues.Get(), std::min(source.m_FloatCount, destination.m_FloatCount), destination.m_FloatValues.Get());
}

// Unlike CopyValues this leaves bools out, because a mask has no flags for them.
void CopyValuesMasked(const ValueArray& s, ValueArray& d, const ValueArrayMask& m)
{
    CopyMaskedKind(s.m_PositionValues.Get(), s.m_PositionCount, m.m_PositionValues.Get(), m.m_PositionCount, d.m_PositionValues.Get(),
                   d.m_PositionCount);
    CopyMaskedKind(s.m_QuaternionValues.Get(), s.m_QuaternionCount, m.m_QuaternionValues.Get(), m.m_QuaternionCount,
                   d.m_QuaternionValues.Get(), d.m_QuaternionCount);
    CopyMaskedKind(s.m_ScaleValues.Get(), s.m_ScaleCount, m.m_ScaleValues.Get(), m.m_ScaleCount, d.m_ScaleValues.Get(), d.m_ScaleCount);
    CopyFloatValuesMasked(s, d, m);
    CopyMaskedKind(s.m_IntValues.Get(), s.m_IntCount, m.m_IntValues.Get(), m.m_IntCount, d.m_IntValues.Get(), d.m_IntCount);
}

void CopyFloatValuesMasked(const ValueArray& s, ValueArray& d, const ValueArrayMask& m)
{
    CopyMaskedKind(s.m_FloatValues.Get(), s.m_FloatCount, m.m_FloatValues.Get(), m.m_FloatCount, d.m_FloatValues.Get(), d.m_FloatCount);
}

namespace
{
// Copies the value at entry si of the source constant to entry di of the
// destination constant when both have the same type and both indices fall
// inside their arrays.
void CopyMappedValue(const ValueConstant& sc, const ValueArray& s, const ValueConstant& dc, ValueArray& d)
{
    // The types must match exactly: a trigger does not copy to a bool, although both live in the
    // bool array.
    if (sc.m_Type != dc.m_Type)
        return;
    // The entries may address different places: a source entry with index 4 and a destination
    // entry with index 1 copy value 4 to value 1 of their kind.
    const uint32_t si = sc.m_Index, di = dc.m_Index;
    switch (sc.m_Type)
    {
        case kFloatType:
            if (si < s.m_FloatCount && di < d.m_FloatCount)
                d.m_FloatValues[di] = s.m_FloatValues[si];
            break;
        case kIntType:
            if (si < s.m_IntCount && di < d.m_IntCount)
                d.m_IntValues[di] = s.m_IntValues[si];
            break;
        case kBoolType:
        case kTriggerType:
            if (si < s.m_BoolCount && di < d.m_BoolCount)
                d.m_BoolValues[di] = s.m_BoolValues[si];
            break;
        case kPositionType:
            if (si < s.m_PositionCount && di < d.m_PositionCount)
                d.m_PositionValues[di] = s.m_PositionValues[si];
            break;
        case kQuaternionType:
            if (si < s.m_QuaternionCount && di < d.m_QuaternionCount)
                d.m_QuaternionValues[di] = s.m_QuaternionValues[si];
            break;
        case kScaleType:
            if (si < s.m_ScaleCount && di < d.m_ScaleCount)
                d.m_ScaleValues[di] = s.m_ScaleValues[si];
            break;
        default: break;
    }
}
}  // namespace

// The map has one element per destination entry and names the source entry to read. With {2, -1}
// the first destination value comes from source entry 2 and the second keeps its content.
void CopyValuesByMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                     ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        // The sign is tested before the cast, since a negative index would otherwise turn into a
        // large unsigned one.
        if (j >= 0 && static_cast<uint32_t>(j) < sourceConstant.m_Count)
            CopyMappedValue(sourceConstant.m_ValueArray[j], source, destinationConstant.m_ValueArray[i], destination);
    }
}

// Here the map has one element per source entry and names the destination entry to write, so a map
// built for one direction also serves the way back. If two source entries name the same
// destination, the later one wins.
void CopyValuesByMapReverse(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                            ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j >= 0 && static_cast<uint32_t>(j) < destinationConstant.m_Count)
            CopyMappedValue(sourceConstant.m_ValueArray[i], source, destinationConstant.m_ValueArray[j], destination);
    }
}

// Works on floats as AccumulateValues does and follows the same sequence: clear the float flags,
// accumulate each input, then call CompleteFloatValues once.
void AccumulateFloatValues(const ValueArray& s, const ValueArrayMask& sm, ValueArray& d, ValueArrayMask& dm, ValueArrayWeight& w, float weight)
{
    AccumulateFloats(d.m_FloatCount, s.m_FloatValues.Get(), sm.m_FloatValues.Get(), d.m_FloatValues.Get(), dm.m_FloatValues.Get(),
                     w.m_FloatValues.Get(), weight);
}

void CompleteFloatValues(const ValueArray* defaults, const ValueArrayMask& dm, const ValueArrayWeight& w, ValueArray& d)
{
    CompleteFloats(d.m_FloatCount, defaults ? defaults->m_FloatValues.Get() : nullptr, dm.m_FloatValues.Get(), w.m_FloatValues.Get(),
                   d.m_FloatValues.Get());
}

// Lays one layer over the floats as BlendValues does, with the same rule that the base counts only
// until a value's flag is set.
void BlendFloatValues(const ValueArray& b, const ValueArray& s, const ValueArrayMask& sm, bool additive, ValueArray& d, ValueArrayMask& dm,
                      float w)
{
    BlendFloats(d.m_FloatCount, b.m_FloatValues.Get(), s.m_FloatValues.Get(), sm.m_FloatValues.Get(), additive, d.m_FloatValues.Get(),
                dm.m_FloatValues.Get(), w);
}

void SubtractFloatReference(const ValueArray& r, const ValueArrayMask& m, ValueArray& d)
{
    SubtractFloats(d.m_FloatCount, r.m_FloatValues.Get(), m.m_FloatValues.Get(), d.m_FloatValues.Get());
}

void AddFloatDifference(const ValueArray& a, const ValueArray& ref, const ValueArrayMask& m, ValueArray& d, float w)
{
    AddFloatDifferences(d.m_FloatCount, a.m_FloatValues.Get(), ref.m_FloatValues.Get(), m.m_FloatValues.Get(), d.m_FloatValues.Get(), w);
}

namespace
{
// An index of -1 (or one past the array) addresses nothing.
inline bool Has(int32_t index, uint32_t count)
{
    // Tests the sign first, so that -1 is turned away before it becomes a large unsigned number.
    return index >= 0 && static_cast<uint32_t>(index) < count;
}
}  // namespace

// Position, rotation and scale are independent, so a transform that animates only its rotation
// copies just that one. Both arrays are checked, and so may differ in size.
void CopyTransform(const TransformIndex& t, const ValueArray& s, ValueArray& d)
{
    if (Has(t.position, s.m_PositionCount) && Has(t.position, d.m_PositionCount))
        d.m_PositionValues[t.position] = s.m_PositionValues[t.position];
    if (Has(t.rotation, s.m_QuaternionCount) && Has(t.rotation, d.m_QuaternionCount))
        d.m_QuaternionValues[t.rotation] = s.m_QuaternionValues[t.rotation];
    if (Has(t.scale, s.m_ScaleCount) && Has(t.scale, d.m_ScaleCount))
        d.m_ScaleValues[t.scale] = s.m_ScaleValues[t.scale];
}

// Sets the flags only for the parts the transform has, and leaves the flags of other transforms
// untouched.
void SetTransformMask(const TransformIndex& t, ValueArrayMask& m, uint8_t value)
{
    if (Has(t.position, m.m_PositionCount))
        m.m_PositionValues[t.position] = value;
    if (Has(t.rotation, m.m_QuaternionCount))
        m.m_QuaternionValues[t.rotation] = value;
    if (Has(t.scale, m.m_ScaleCount))
        m.m_ScaleValues[t.scale] = value;
}

void ClearTransformMask(const TransformIndex& t, ValueArrayMask& m)
{
    SetTransformMask(t, m, 0);
}

void CopyTransformMask(const TransformIndex& t, const ValueArrayMask& s, ValueArrayMask& d)
{
    if (Has(t.position, s.m_PositionCount) && Has(t.position, d.m_PositionCount))
        d.m_PositionValues[t.position] = s.m_PositionValues[t.position];
    if (Has(t.rotation, s.m_QuaternionCount) && Has(t.rotation, d.m_QuaternionCount))
        d.m_QuaternionValues[t.rotation] = s.m_QuaternionValues[t.rotation];
    if (Has(t.scale, s.m_ScaleCount) && Has(t.scale, d.m_ScaleCount))
        d.m_ScaleValues[t.scale] = s.m_ScaleValues[t.scale];
}

// Runs the shared kernel on a single value per kind, which is too short for the sixteen-value
// path, so the per-value rules apply. Only the destination's count is checked; the source, masks
// and weights must have the same layout.
void AccumulateTransform(const TransformIndex& t, const ValueArray& s, const ValueArrayMask& sm, ValueArray& d, ValueArrayMask& dm,
                         ValueArrayWeight& w, float weight)
{
    if (Has(t.position, d.m_PositionCount))
        Accumulate4(1, &s.m_PositionValues[t.position], &sm.m_PositionValues[t.position], &d.m_PositionValues[t.position],
                    &dm.m_PositionValues[t.position], &w.m_PositionValues[t.position], weight, false);
    if (Has(t.rotation, d.m_QuaternionCount))
        Accumulate4(1, &s.m_QuaternionValues[t.rotation], &sm.m_QuaternionValues[t.rotation], &d.m_QuaternionValues[t.rotation],
                    &dm.m_QuaternionValues[t.rotation], &w.m_QuaternionValues[t.rotation], weight, true);
    if (Has(t.scale, d.m_ScaleCount))
        Accumulate4(1, &s.m_ScaleValues[t.scale], &sm.m_ScaleValues[t.scale], &d.m_ScaleValues[t.scale], &dm.m_ScaleValues[t.scale],
                    &w.m_ScaleValues[t.scale], weight, false);
}

// Finishes this one transform, so it is called once per transform after its last input. Without
// defaults the rotation is still normalized.
void CompleteTransform(const TransformIndex& t, const ValueArray* defaults, const ValueArrayMask& dm, const ValueArrayWeight& w, ValueArray& d)
{
    if (Has(t.position, d.m_PositionCount))
        Complete4(1, defaults ? &defaults->m_PositionValues[t.position] : nullptr, &dm.m_PositionValues[t.position],
                  &w.m_PositionValues[t.position], &d.m_PositionValues[t.position], false);
    if (Has(t.rotation, d.m_QuaternionCount))
        Complete4(1, defaults ? &defaults->m_QuaternionValues[t.rotation] : nullptr, &dm.m_QuaternionValues[t.rotation],
                  &w.m_QuaternionValues[t.rotation], &d.m_QuaternionValues[t.rotation], true);
    if (Has(t.scale, d.m_ScaleCount))
        Complete4(1, defaults ? &defaults->m_ScaleValues[t.scale] : nullptr, &dm.m_ScaleValues[t.scale], &w.m_ScaleValues[t.scale],
                  &d.m_ScaleValues[t.scale], false);
}

// The single-transform form of BlendValues: parts the transform lacks are skipped, and a part not
// yet written in this pass starts from b.
void BlendTransform(const TransformIndex& t, const ValueArray& b, const ValueArray& s, const ValueArrayMask& sm, bool additive, ValueArray& d,
                    ValueArrayMask& dm, float w)
{
    if (Has(t.position, d.m_PositionCount))
        Blend4(1, &b.m_PositionValues[t.position], &s.m_PositionValues[t.position], &sm.m_PositionValues[t.position], additive,
               &d.m_PositionValues[t.position], &dm.m_PositionValues[t.position], w, false);
    if (Has(t.rotation, d.m_QuaternionCount))
        Blend4(1, &b.m_QuaternionValues[t.rotation], &s.m_QuaternionValues[t.rotation], &sm.m_QuaternionValues[t.rotation], additive,
               &d.m_QuaternionValues[t.rotation], &dm.m_QuaternionValues[t.rotation], w, true);
    if (Has(t.scale, d.m_ScaleCount))
        Blend4(1, &b.m_ScaleValues[t.scale], &s.m_ScaleValues[t.scale], &sm.m_ScaleValues[t.scale], additive, &d.m_ScaleValues[t.scale],
               &dm.m_ScaleValues[t.scale], w, false);
}

// Takes the reference as a transform rather than a value array and has no mask, so each part the
// transform has is converted. The caller must make sure those parts hold values of this pass.
void SubtractTransformReference(const TransformIndex& t, const xform& reference, ValueArray& d)
{
    if (Has(t.position, d.m_PositionCount))
        d.m_PositionValues[t.position] = Sub(d.m_PositionValues[t.position], AsValue(reference.t));
    if (Has(t.rotation, d.m_QuaternionCount))
        d.m_QuaternionValues[t.rotation] = SubtractRotation(reference.q, d.m_QuaternionValues[t.rotation]);
    if (Has(t.scale, d.m_ScaleCount))
        d.m_ScaleValues[t.scale] = Sub(d.m_ScaleValues[t.scale], AsValue(reference.s));
}

// The same arithmetic as AddDifference with both poses given as transforms: moving from x = 1 to x
// = 3 at w = 0.5 shifts the stored position by 1. No flags are read or written.
void AddTransformDifference(const TransformIndex& t, const xform& a, const xform& reference, ValueArray& d, float w)
{
    if (Has(t.position, d.m_PositionCount))
        d.m_PositionValues[t.position] = Add(d.m_PositionValues[t.position], Scale(Sub(AsValue(a.t), AsValue(reference.t)), w));
    if (Has(t.rotation, d.m_QuaternionCount))
        d.m_QuaternionValues[t.rotation] = AddRotationDifference(a.q, reference.q, d.m_QuaternionValues[t.rotation], w);
    if (Has(t.scale, d.m_ScaleCount))
        d.m_ScaleValues[t.scale] = Add(d.m_ScaleValues[t.scale], Scale(Sub(AsValue(a.s), AsValue(reference.s)), w));
}
}  // namespace kinema
