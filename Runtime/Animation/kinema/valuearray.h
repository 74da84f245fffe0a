// Value arrays: the poses and parameter values that travel through the
// animation tree, their written-value masks, weight sums and the mixing,
// layering and difference operations over them.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Animation/kinema/memory.h"

// Values share the vector and transform types of clips, poses and skeletons,
// so one unit can move values into poses and back.
namespace kinema
{

enum ValueType
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10,
};

// One transform's position, rotation and scale index into a value array;
// -1 addresses none.
struct TransformIndex
{
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = kLastType;
    uint32_t m_Index = 0;
    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy&) {}
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t) { t.Array(m_Count, m_ValueArray); }
};

struct ValueArray
{
    uint32_t m_PositionCount;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<float4> m_ScaleValues;
    uint32_t m_FloatCount;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount;
    OffsetPtr<uint8_t> m_BoolValues;
    static const char* GetTypeString() { return "ValueArray"; }
    // Positions and scales are stored as three floats each.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t)
    {
        t.Array(m_PositionCount, m_PositionValues);
        t.Array(m_QuaternionCount, m_QuaternionValues);
        t.Array(m_ScaleCount, m_ScaleValues);
        t.Array(m_FloatCount, m_FloatValues);
        t.Array(m_IntCount, m_IntValues);
        t.Array(m_BoolCount, m_BoolValues);
    }
};

// One flag per position, rotation, scale, float and int value.
struct ValueArrayMask
{
    uint32_t m_PositionCount;
    OffsetPtr<uint8_t> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<uint8_t> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<uint8_t> m_ScaleValues;
    uint32_t m_FloatCount;
    OffsetPtr<uint8_t> m_FloatValues;
    uint32_t m_IntCount;
    OffsetPtr<uint8_t> m_IntValues;
};

// Per-value weight sums of a mix.
struct ValueArrayWeight
{
    uint32_t m_PositionCount;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount;
    OffsetPtr<float> m_FloatValues;
};

ValueArrayConstant* CreateUniformValueArrayConstant(uint32_t type, uint32_t count, RuntimeBaseAllocator& alloc);
void DestroyValueArrayConstant(ValueArrayConstant* constant, RuntimeBaseAllocator& alloc);
// First entry with the id; -1 when none (or no constant).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// One block (aligned to 64) holding the record and its arrays.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc);
void DestroyValueArray(ValueArray* values, RuntimeBaseAllocator& alloc);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc);
void DestroyValueArrayMask(ValueArrayMask* mask, RuntimeBaseAllocator& alloc);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc);
void DestroyValueArrayWeight(ValueArrayWeight* weight, RuntimeBaseAllocator& alloc);

void FillMask(ValueArrayMask& mask, uint8_t value);
void ClearMask(ValueArrayMask& mask);
void FillWeights(ValueArrayWeight& weight, float value);

// Per kind the common prefix of the two arrays, bools included.
void CopyValues(const ValueArray& source, ValueArray& destination);
void AccumulateValues(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& destination, ValueArrayMask& destinationMask,
                      ValueArrayWeight& weights, float weight);
void CompleteValues(const ValueArray* defaults, const ValueArrayMask& destinationMask, const ValueArrayWeight& weights, ValueArray& destination);
void BlendValues(const ValueArray& base, const ValueArray& source, const ValueArrayMask& sourceMask, bool additive, ValueArray& destination,
                 ValueArrayMask& destinationMask, float weight);
void SubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& destination);
void AddDifference(const ValueArray& a, const ValueArray& reference, const ValueArrayMask& mask, ValueArray& destination, float weight);

// Only the float values exist; every other count is 0.
ValueArray* CreateFloatValueArray(const ValueArrayConstant* constant, RuntimeBaseAllocator& alloc);
// The first count entries (at most all of them).
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant* constant, uint32_t count, RuntimeBaseAllocator& alloc);

// Mask operations over the common prefix of each kind.
void CopyMask(const ValueArrayMask& source, ValueArrayMask& destination);
void OrMask(const ValueArrayMask& source, ValueArrayMask& destination);
void AndMask(const ValueArrayMask& source, ValueArrayMask& destination);
void InvertMask(ValueArrayMask& mask);
void FillFloatMask(ValueArrayMask& mask, uint8_t value);
void ClearFloatMask(ValueArrayMask& mask);
void CopyFloatMask(const ValueArrayMask& source, ValueArrayMask& destination);
void OrFloatMask(const ValueArrayMask& source, ValueArrayMask& destination);

void CopyFloatValues(const ValueArray& source, ValueArray& destination);
// Flagged positions, rotations, scales, floats and ints; bools never.
void CopyValuesMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void CopyFloatValuesMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// map[i] is, for entry i of the destination constant, the entry of the same
// value in the source constant or -1; values of differing types are skipped.
void CopyValuesByMap(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                     ValueArray& destination, const int32_t* map);
// map[i] is, for entry i of the source constant, the entry to write in the
// destination constant or -1.
void CopyValuesByMapReverse(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                            ValueArray& destination, const int32_t* map);

void AccumulateFloatValues(const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& destination, ValueArrayMask& destinationMask,
                           ValueArrayWeight& weights, float weight);
void CompleteFloatValues(const ValueArray* defaults, const ValueArrayMask& destinationMask, const ValueArrayWeight& weights, ValueArray& destination);
void BlendFloatValues(const ValueArray& base, const ValueArray& source, const ValueArrayMask& sourceMask, bool additive, ValueArray& destination,
                      ValueArrayMask& destinationMask, float weight);
void SubtractFloatReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& destination);
void AddFloatDifference(const ValueArray& a, const ValueArray& reference, const ValueArrayMask& mask, ValueArray& destination, float weight);

// The whole-array rules applied to the one transform addressed by the index.
void CopyTransform(const TransformIndex& index, const ValueArray& source, ValueArray& destination);
void SetTransformMask(const TransformIndex& index, ValueArrayMask& mask, uint8_t value);
void ClearTransformMask(const TransformIndex& index, ValueArrayMask& mask);
void CopyTransformMask(const TransformIndex& index, const ValueArrayMask& source, ValueArrayMask& destination);
void AccumulateTransform(const TransformIndex& index, const ValueArray& source, const ValueArrayMask& sourceMask, ValueArray& destination,
                         ValueArrayMask& destinationMask, ValueArrayWeight& weights, float weight);
void CompleteTransform(const TransformIndex& index, const ValueArray* defaults, const ValueArrayMask& destinationMask, const ValueArrayWeight& weights,
                       ValueArray& destination);
void BlendTransform(const TransformIndex& index, const ValueArray& base, const ValueArray& source, const ValueArrayMask& sourceMask, bool additive,
                    ValueArray& destination, ValueArrayMask& destinationMask, float weight);
void SubtractTransformReference(const TransformIndex& index, const xform& reference, ValueArray& destination);
void AddTransformDifference(const TransformIndex& index, const xform& a, const xform& reference, ValueArray& destination, float weight);

// q / |q| through a reciprocal square-root estimate and two Newton steps.
float4 NormalizeQuaternion(const float4& q);
}  // namespace kinema
