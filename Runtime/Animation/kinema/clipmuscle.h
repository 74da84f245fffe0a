// The read-only runtime constant of an animation clip: the sampled curves
// (streamed, dense and constant), the humanoid delta pose and frames, the
// timing and loop settings and the muscle-slot table, with their stored form
// in every transfer kind and their blob image.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/Animation/kinema/transferallocator.h"
#include "Runtime/Serialize/TransferBase.h"

namespace kinema
{
// Node meta flag of every stored vector record.
constexpr uint32_t kVectorNodeMetaFlags = kTransferAsArrayEntryFlag;

struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    float4() = default;
    float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const float4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    // Plain data: a blob copy has no pointers to move.
    void Transfer(BlobCopy&) {}
};

// Three floats in a 16-byte slot; stored as the three floats only.
struct alignas(16) float3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float pad = 0.0f;
    float3() = default;
    float3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    bool operator==(const float3& o) const { return x == o.x && y == o.y && z == o.z; }
    static const char* GetTypeString() { return "float3"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
    void Transfer(BlobCopy&) {}
};
static_assert(sizeof(float3) == 16 && sizeof(float4) == 16, "vectors fill 16-byte slots");

struct xform
{
    float3 t;
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float3 s{1.0f, 1.0f, 1.0f};
    bool operator==(const xform& o) const { return t == o.t && q == o.q && s == o.s; }
    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t", kVectorNodeMetaFlags);
        transfer.Transfer(q, "q", kVectorNodeMetaFlags);
        transfer.Transfer(s, "s", kVectorNodeMetaFlags);
    }
    void Transfer(BlobCopy&) {}
};

// A fixed-capacity array ("staticvector"): every kind stores the full
// capacity; readers replace the first min(stored, capacity) entries and step
// over the rest.  Returns the stored count (the capacity when not stored).
template<class TransferFunction, class T>
int64_t TransferStaticArray(TransferFunction& transfer, T* items, size_t capacity, const char* name);

// A counted array behind an offset pointer, stored as a "vector".
template<class TransferFunction, class T>
void TransferBlobArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& items, const char* name);

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float3 m_HintT;
    float m_HintWeightT = 0.0f;
    bool operator==(const HumanGoal& o) const
    {
        return m_X == o.m_X && m_WeightT == o.m_WeightT && m_WeightR == o.m_WeightR && m_HintT == o.m_HintT && m_HintWeightT == o.m_HintWeightT;
    }
    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT", kVectorNodeMetaFlags);
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct alignas(16) HandPose
{
    static constexpr int kDoFCount = 20;
    xform m_GrabX;
    float m_DoFArray[kDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;
    bool operator==(const HandPose& o) const
    {
        return m_GrabX == o.m_GrabX && std::memcmp(m_DoFArray, o.m_DoFArray, sizeof(m_DoFArray)) == 0 && m_Override == o.m_Override &&
               m_CloseOpen == o.m_CloseOpen && m_InOut == o.m_InOut && m_Grab == o.m_Grab;
    }
    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        TransferStaticArray(transfer, m_DoFArray, kDoFCount, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

struct HumanPose
{
    static constexpr int kGoalCount = 4;
    static constexpr int kDoFCount = 55;
    static constexpr int kTDoFCount = 21;
    xform m_RootX;
    float3 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kDoFCount] = {};
    float3 m_TDoFArray[kTDoFCount];

    bool operator==(const HumanPose& o) const;
    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;
    bool operator==(const ValueDelta& o) const { return m_Start == o.m_Start && m_Stop == o.m_Stop; }
    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
    void Transfer(BlobCopy&) {}
};

// Frames of cubic segments in ascending time, ended by a frame at +infinity
// with no keys.  Frame: time, key count n, n x (curve index, c0, c1, c2, c3).
struct StreamedClip
{
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;
    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, dataSize, data, "data");
        transfer.Transfer(curveCount, "curveCount");
    }
    void Transfer(BlobCopy& t) { t.Array(dataSize, data); }
};

// m_FrameCount rows of m_CurveCount samples, row i at m_BeginTime + i / m_SampleRate.
struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;
    static const char* GetTypeString() { return "DenseClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferBlobArray(transfer, m_SampleArraySize, m_SampleArray, "m_SampleArray");
    }
    void Transfer(BlobCopy& t) { t.Array(m_SampleArraySize, m_SampleArray); }
};

struct ConstantClip
{
    uint32_t curveCount = 0;
    OffsetPtr<float> data;
    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferBlobArray(transfer, curveCount, data, "data"); }
    void Transfer(BlobCopy& t) { t.Array(curveCount, data); }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    static const char* GetTypeString() { return "Clip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
    }
    void Transfer(BlobCopy& t)
    {
        m_StreamedClip.Transfer(t);
        m_DenseClip.Transfer(t);
        m_ConstantClip.Transfer(t);
    }
    // Every sampled curve: streamed, then dense, then constant.
    uint64_t TotalCurveCount() const
    {
        return uint64_t(m_StreamedClip.curveCount) + m_DenseClip.m_CurveCount + m_ConstantClip.curveCount;
    }
};

Clip* CreateClip(RuntimeBaseAllocator& alloc);

struct ClipMuscleConstant
{
    static constexpr int kMuscleSlotCount = 200;

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kMuscleSlotCount];
    uint32_t m_ValueArrayCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant();
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    // Reading checks the constant against its own counts; a refused one is
    // logged once and becomes the default with an empty clip.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Transfer(BlobCopy& t)
    {
        t.Pointer(m_Clip);
        t.Array(m_ValueArrayCount, m_ValueArrayDelta);
        t.Array(m_ValueArrayReferencePoseCount, m_ValueArrayReferencePose);
    }
};

// Why a constant read from data cannot be used; null when it can.
const char* FindClipMuscleConstantFault(const ClipMuscleConstant& constant);
// The default constant with an empty clip from the allocator.
void ResetClipMuscleConstant(ClipMuscleConstant& constant, RuntimeBaseAllocator& alloc);

// The position-independent image of the constant (8-byte offsets, 16-byte
// aligned vectors): the records in table order, then the clip and its
// arrays, the deltas and the reference pose.
std::vector<uint8_t> WriteClipMuscleConstantBlob(const ClipMuscleConstant& constant);

// Whether any muscle slot from 14 on is animated.
bool IsHumanClip(const ClipMuscleConstant& constant);
}  // namespace kinema
