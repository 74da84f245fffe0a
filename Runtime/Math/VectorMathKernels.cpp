/*
 * Each public kernel is a thin function that asks UseFma which compiled copy to call and forwards
 * its arguments untouched. The answer combines a processor query made once with a process-wide
 * path setting that SetVectorKernelPath can change at any time. The choice is made anew on every
 * call, so a change takes effect without any table or pointer being rebuilt.
 */
#include "Runtime/Math/VectorMathKernels.h"

#include <atomic>

#include "Runtime/Math/VectorMathKernelVariants.h"

namespace
{
bool ProcessorHasFma()
{
    // A function-local static is initialised once, even when several threads arrive together;
    // later calls just read the result.
    static const bool has = [] {
        // Fills in the data the next query reads, so the answer also holds when a kernel runs
        // during early static initialisation.
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    return has;
}

// Relaxed access is enough: the value guards no other data, and a thread that briefly sees the old
// path still gets the same results from the other copy.
std::atomic<int> s_Path { kVectorKernelPathAuto };

bool UseFma()
{
    const int path = s_Path.load(std::memory_order_relaxed);
    // Only Auto consults the processor. A forced emulated path (1) compares unequal to the
    // hardware path (2), giving false even where FMA exists.
    return path == kVectorKernelPathAuto ? ProcessorHasFma() : path == kVectorKernelPathHardwareFma;
}

// The table's function signature has no room for row and column, so they are template arguments,
// one instance per cell. Because the choice happens inside the call, a pointer that a caller took
// from the table earlier still follows a later path change.
template<int Row, int Column>
void StridedTransformChosen(const void* srcBegin, const void* srcEnd, const void* extraSrc, const Matrix4x4f& matrix, void* dst, int srcStride)
{
    (UseFma() ? vector_kernels_fma::StridedTransformTable : vector_kernels_emulated::StridedTransformTable)[Row][Column](
        srcBegin, srcEnd, extraSrc, matrix, dst, srcStride);
}
}

bool SetVectorKernelPath(VectorKernelPath path)
{
    // Testing before the store keeps the rule that UseFma relies on: the hardware path is never
    // stored unless the processor has FMA. On failure the earlier setting stays in force.
    if (path == kVectorKernelPathHardwareFma && !ProcessorHasFma())
        return false;
    s_Path.store(path, std::memory_order_relaxed);
    return true;
}

// Tells what a kernel called now would use; a later path change can alter the answer.
bool VectorKernelsUseHardwareFma()
{
    return UseFma();
}

// The parameter and argument lists come wrapped in parentheses so that their commas do not split
// them into separate macro arguments. The test costs one branch per call, not per vertex, and a
// running call finishes on the copy it began with.
#define ZERUZ_CHOSEN_KERNEL(name, params, args)                                    \
    void name params                                                               \
    {                                                                              \
        if (UseFma())                                                              \
            vector_kernels_fma::name args;                                         \
        else                                                                       \
            vector_kernels_emulated::name args;                                    \
    }

// The skinning kernels differ in signature only by their influence record, which must match the
// bone count in the name.
#define ZERUZ_SKIN_KERNEL(name, Influence)                                                                                  \
    ZERUZ_CHOSEN_KERNEL(name, (const Matrix4x4f* bones, const float* srcBegin, const float* srcEnd, const Influence* influences, float* dst), \
                        (bones, srcBegin, srcEnd, influences, dst))
ZERUZ_SKIN_KERNEL(SkinPosition1Bone, BoneInfluence1)
ZERUZ_SKIN_KERNEL(SkinPositionNormal1Bone, BoneInfluence1)
ZERUZ_SKIN_KERNEL(SkinPositionNormalTangent1Bone, BoneInfluence1)
ZERUZ_SKIN_KERNEL(SkinPosition2Bones, BoneInfluence2)
ZERUZ_SKIN_KERNEL(SkinPositionNormal2Bones, BoneInfluence2)
ZERUZ_SKIN_KERNEL(SkinPositionNormalTangent2Bones, BoneInfluence2)
ZERUZ_SKIN_KERNEL(SkinPosition4Bones, BoneInfluence4)
ZERUZ_SKIN_KERNEL(SkinPositionNormal4Bones, BoneInfluence4)
ZERUZ_SKIN_KERNEL(SkinPositionNormalTangent4Bones, BoneInfluence4)
#undef ZERUZ_SKIN_KERNEL

#define ZERUZ_SPRITE_KERNEL(name) \
    ZERUZ_CHOSEN_KERNEL(name, (const void* srcBegin, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color), (srcBegin, srcEnd, matrix, dst, color))
ZERUZ_SPRITE_KERNEL(TransformSpriteVertices)
ZERUZ_SPRITE_KERNEL(TransformSpriteVerticesWithNormal)
ZERUZ_SPRITE_KERNEL(TransformSpriteVerticesWithNormalTangent)
#undef ZERUZ_SPRITE_KERNEL

ZERUZ_CHOSEN_KERNEL(CopyMatrix4x4, (const float* source, float* destination), (source, destination))
ZERUZ_CHOSEN_KERNEL(TransposeMatrix4x4, (const float* source, float* destination), (source, destination))
ZERUZ_CHOSEN_KERNEL(MultiplyMatrices4x4, (const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out), (a, b, out))
ZERUZ_CHOSEN_KERNEL(MultiplyMatrixArrays4x4, (const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count), (a, b, out, count))
ZERUZ_CHOSEN_KERNEL(MultiplyMatrixArrayWithBase4x4, (const Matrix4x4f* m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count),
                    (m, a, b, out, count))
#undef ZERUZ_CHOSEN_KERNEL

#define STRIDED_ROW(row)                                                                                                       \
    {StridedTransformChosen<row, 0>, StridedTransformChosen<row, 1>, StridedTransformChosen<row, 2>, StridedTransformChosen<row, 3>, \
     StridedTransformChosen<row, 4>, StridedTransformChosen<row, 5>}
const StridedTransformFunc StridedTransformTable[3][6] = {STRIDED_ROW(0), STRIDED_ROW(1), STRIDED_ROW(2)};
#undef STRIDED_ROW
