// The two compiled copies of the vector-math kernels, behind the functions
// of VectorMathKernels.h, which choose one at run time: the hardware
// fused multiply-add where the processor has it, the emulation otherwise.
#pragma once
#include "Runtime/Math/VectorMathKernels.h"

// One list expanded in both namespaces keeps the two sets of signatures identical, which the
// dispatcher needs because it passes the same arguments to either. A new kernel needs an entry
// here, a public declaration in VectorMathKernels.h and a dispatching definition in
// VectorMathKernels.cpp. The table carries extern because a const object at namespace scope would
// otherwise be private to each source file and would need an initialiser on the spot.
#define ZERUZ_VECTOR_KERNEL_DECLARATIONS                                                                                                    \
    void SkinPosition1Bone(const Matrix4x4f*, const float*, const float*, const BoneInfluence1*, float*);                                  \
    void SkinPositionNormal1Bone(const Matrix4x4f*, const float*, const float*, const BoneInfluence1*, float*);                            \
    void SkinPositionNormalTangent1Bone(const Matrix4x4f*, const float*, const float*, const BoneInfluence1*, float*);                     \
    void SkinPosition2Bones(const Matrix4x4f*, const float*, const float*, const BoneInfluence2*, float*);                                 \
    void SkinPositionNormal2Bones(const Matrix4x4f*, const float*, const float*, const BoneInfluence2*, float*);                           \
    void SkinPositionNormalTangent2Bones(const Matrix4x4f*, const float*, const float*, const BoneInfluence2*, float*);                    \
    void SkinPosition4Bones(const Matrix4x4f*, const float*, const float*, const BoneInfluence4*, float*);                                 \
    void SkinPositionNormal4Bones(const Matrix4x4f*, const float*, const float*, const BoneInfluence4*, float*);                           \
    void SkinPositionNormalTangent4Bones(const Matrix4x4f*, const float*, const float*, const BoneInfluence4*, float*);                    \
    extern const StridedTransformFunc StridedTransformTable[3][6];                                                                         \
    void TransformSpriteVertices(const void*, const void*, const Matrix4x4f&, void*, uint32_t);                                           \
    void TransformSpriteVerticesWithNormal(const void*, const void*, const Matrix4x4f&, void*, uint32_t);                                 \
    void TransformSpriteVerticesWithNormalTangent(const void*, const void*, const Matrix4x4f&, void*, uint32_t);                          \
    void CopyMatrix4x4(const float*, float*);                                                                                              \
    void TransposeMatrix4x4(const float*, float*);                                                                                         \
    void MultiplyMatrices4x4(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*);                                                           \
    void MultiplyMatrixArrays4x4(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*, int);                                                  \
    void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f*, const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*, int);

namespace vector_kernels_fma
{
// Call these only after the processor check has passed: a fused multiply-add instruction on a
// processor without it stops the program with an illegal-instruction fault. The namespace gives
// them symbols distinct from the public functions of the same names.
ZERUZ_VECTOR_KERNEL_DECLARATIONS
}
namespace vector_kernels_emulated
{
// The fallback set, reached when the processor lacks the instruction or when the emulated path is
// forced. It must stay free of hardware FMA code, since it is what runs on processors that cannot
// execute it.
ZERUZ_VECTOR_KERNEL_DECLARATIONS
}
#undef ZERUZ_VECTOR_KERNEL_DECLARATIONS
