// Skinning and blend shapes by compute, driven by the base device for every
// back end over the two internal compute shaders: the bone upload record the
// skinning code hands to UploadBonesCompute, and the compute shader
// operations the shader layer (above the device) installs.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Shaders/FastPropertyName.h"

class ComputeShader;
class GfxBuffer;

// One block from `label`: this header and the bone matrices it points at.
// Each holder owns one reference; the last one frees the block.
struct BoneUploadRecord
{
    MemLabelId label;
    std::atomic<int32_t> referenceCount;
    Matrix4x4f* matrices;
    int32_t count;
    // The job that computes the matrices; waited for before they are read.
    JobWaitHandle matrixFence;
};

// Drops one reference; the last frees the record with its own label (after
// its matrix job, when one is still pending).
void ReleaseBoneUploadRecord(BoneUploadRecord* record);

// What the device's skinning asks of a compute shader asset.
struct ComputeSkinningShaderOps
{
    // The loaded built-in compute shader of the name, or null, without a
    // message: the caller tries again on its next call.
    ComputeShader* (*find)(const char* name);
    void (*setValue)(ComputeShader& shader, FastPropertyName name, int byteCount, const void* data);
    void (*setBuffer)(ComputeShader& shader, int kernel, FastPropertyName name, GfxBuffer* buffer);
    void (*dispatch)(ComputeShader& shader, int kernel, int x, int y, int z);
};

// Installs the operations (null: none) and forgets the shaders found so far.
void SetComputeSkinningShaderOps(const ComputeSkinningShaderOps* ops);
// Called as a compute shader is destroyed: when it is one the skinning
// found, it is forgotten and looked up again on the next call.
void ForgetComputeSkinningShader(const ComputeShader* shader);

// The internal shaders' names and their kernel counts.
constexpr const char* kInternalSkinningShaderName = "Internal-Skinning.compute";
constexpr const char* kInternalBlendShapeShaderName = "Internal-BlendShape.compute";
constexpr int kInternalSkinningKernelCount = 12;
constexpr int kInternalBlendShapeKernelCount = 3;
