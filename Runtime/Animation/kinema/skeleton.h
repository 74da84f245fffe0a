// Skeletons (parents-first node arrays with ids and axes), poses of one
// transform per node, matrix poses and skeleton masks, with the
// conversions between local and global transforms.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Animation/kinema/memory.h"

namespace kinema
{
namespace skeleton
{
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;
    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A minimum above the maximum marks limits that were never set.
struct Limit
{
    float3 m_Min{1.0f, 1.0f, 1.0f};
    float3 m_Max{-1.0f, -1.0f, -1.0f};
    static const char* GetTypeString() { return "Limit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Axes
{
    float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    float3 m_Sgn{1.0f, 1.0f, 1.0f};
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = 3;
    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(Axes) == 96, "axes records are 96 bytes");

struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;
    static const char* GetTypeString() { return "Skeleton"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(Skeleton) == 40, "the skeleton header is 40 bytes");

// The node's X, Y and Z axes, each scaled, then the translation.
struct affineX
{
    float4 m_X{1.0f, 0.0f, 0.0f, 0.0f};
    float4 m_Y{0.0f, 1.0f, 0.0f, 0.0f};
    float4 m_Z{0.0f, 0.0f, 1.0f, 0.0f};
    float4 m_T{0.0f, 0.0f, 0.0f, 0.0f};
};

template<class T>
struct SkeletonPoseT
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_X;
    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
typedef SkeletonPoseT<xform> SkeletonPose;
typedef SkeletonPoseT<affineX> SkeletonMatrixPose;
static_assert(sizeof(SkeletonPose) == 16, "the pose header is 16 bytes");

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
};

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, RuntimeBaseAllocator& alloc);
void DestroySkeleton(Skeleton* skeleton, RuntimeBaseAllocator& alloc);
// The destination must already hold the source's counts.
void SkeletonCopy(const Skeleton* src, Skeleton* dst);

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, RuntimeBaseAllocator& alloc);
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton* skeleton, RuntimeBaseAllocator& alloc);
void DestroySkeletonPose(SkeletonPose* pose, RuntimeBaseAllocator& alloc);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, RuntimeBaseAllocator& alloc);
// Bytes from offset a to the end of a pose placed in place at a.
size_t SkeletonPoseFootprint(const Skeleton* skeleton, size_t a);

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, RuntimeBaseAllocator& alloc);
void DestroySkeletonMask(SkeletonMask* mask, RuntimeBaseAllocator& alloc);

void SkeletonPoseCopy(const SkeletonPose* src, SkeletonPose* dst);
// dst[index[i]] = src[i] for i < count; index -1 leaves nothing written.
void SkeletonPoseScatter(const SkeletonPose* src, SkeletonPose* dst, uint32_t count, const int32_t* index);
void SkeletonPoseToMatrixPose(const SkeletonPose* src, SkeletonMatrixPose* dst);
affineX XformToAffine(const xform& x);

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local);
void SkeletonMatrixPoseComputeGlobal(const Skeleton* skeleton, const SkeletonMatrixPose* local, SkeletonMatrixPose* global);
// The node's global from its ancestors' up to the stop node, whose own
// global is built on whatever its parent's global holds.
void SkeletonPoseComputeGlobalNode(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t node, int32_t stopNode);
void SkeletonPoseComputeLocalChain(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node, int32_t stopNode);
void SkeletonPoseComputeGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t node, int32_t stopNode);
void SkeletonPoseComputeLocalRotation(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node, int32_t stopNode);
// The global rotation with each ancestor's mirroring (negative scale
// components) folded into the rotation; not normalised.
float4 SkeletonComputeSignedGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, int32_t node);

int32_t SkeletonFindNode(const Skeleton* skeleton, uint32_t id);
// map[i] = index in b of a's node i (by id), else -1.
void SkeletonBuildNodeMap(int32_t* map, const Skeleton* a, const Skeleton* b);
void InvertNodeMap(int32_t* out, const int32_t* map, uint32_t n, const Skeleton* target);
}  // namespace skeleton
}  // namespace kinema
