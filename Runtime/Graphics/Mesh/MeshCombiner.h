// Builds one mesh out of several (mesh, submesh, transform) instances: the
// target's vertices, indices and skin data are rewritten from them, as one
// submesh for all or one submesh per instance.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform = IdentityTransform();
    // (scale x, scale y, offset x, offset y) for the second and third
    // texture coordinate sets; (1, 1, 0, 0) leaves them as they are.
    float lightmapScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    float realtimeLightmapScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};

    static Matrix4x4f IdentityTransform()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
};

// Validates the instances (problems are logged, unusable ones skipped) and
// rebuilds the target from the usable ones.
void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useMatrices);
// The two halves, over instances already checked.
void CombineMeshVertices(const CombineInstance* instances, size_t count, Mesh& target, bool useMatrices);
void CombineMeshIndices(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes);
