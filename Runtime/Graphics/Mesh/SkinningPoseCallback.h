// The slot through which skinned renderers driven by an animator without
// transform hierarchy get their skin matrices: the animation module installs
// a job that reads the animator's skeleton pose.  The record is made by the
// skinning side; with the release flag the job drops the mesh data
// reference and deletes the record when it is done.
#pragma once
#include <cstdint>

class Object;
class SharedMeshData;
struct TransformHierarchy;
struct Matrix4x4f;

struct SkinMatrixJobRecord
{
    Object* animator = nullptr;
    const int32_t* boneIndices = nullptr;  // skeleton node of each bone
    int32_t boneCount = 0;
    int32_t rootNode = 0;                  // the renderer's root bone node
    const SharedMeshData* meshData = nullptr;  // bind poses; may be null
    uint8_t worldSpace = 0;                // the bones' global matrices as they are
    TransformHierarchy* hierarchy = nullptr;
    int32_t transformIndex = -1;
    uint8_t release = 0;
    Matrix4x4f* output = nullptr;          // boneCount matrices, 16-byte aligned
};

typedef void (*SkinningPoseCallback)(SkinMatrixJobRecord* record);
SkinningPoseCallback GetSkinningPoseCallback();
void SetSkinningPoseCallback(SkinningPoseCallback callback);
