/*
 * Builds the four matrices of a projector by chaining its world-to-local matrix with a projection
 * or with a ramp along its axis. Products apply to column vectors, so the rightmost factor, world
 * to local, acts first.
 */
#include "Runtime/Camera/ProjectorMatrices.h"

namespace
{
// Returns a * b: b is applied to a point first, then a.
Matrix4x4f ProjectorMul(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.Get(i, k) * b.Get(k, j);
            r.Get(i, j) = s;
        }
    return r;
}

Matrix4x4f ProjectorScale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = x;
    m.Get(1, 1) = y;
    m.Get(2, 2) = z;
    return m;
}

Matrix4x4f ProjectorTranslate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}
}  // namespace

ProjectorMatrices ComputeProjectorMatrices(const ProjectorParameters& p)
{
    Matrix4x4f projection;
    if (p.orthographic)
        projection.SetOrtho(-p.orthographicSize * p.aspect, p.orthographicSize * p.aspect, -p.orthographicSize, p.orthographicSize, p.nearClip,
                            p.farClip);
    else
        projection.SetPerspective(p.fieldOfView, p.aspect, p.nearClip, p.farClip);
    const Matrix4x4f flip = ProjectorScale(1, 1, -1);
    // Local z copied into x: the distance along the projector's axis.
    Matrix4x4f zToX;
    zToX.SetIdentity();
    zToX.Get(0, 0) = 0.0f;
    zToX.Get(0, 2) = 1.0f;
    const Matrix4x4f& w = p.worldToLocal;
    ProjectorMatrices m;
    // Maps the frustum to 0..1 texture coordinates. The offset of 0.5 is multiplied by w, so after
    // the perspective divide -1 becomes 0 and 1 becomes 1.
    m.texture = ProjectorMul(ProjectorMul(ProjectorMul(ProjectorMul(ProjectorTranslate(0.5f, 0.5f, 0), projection), flip),
                                          ProjectorScale(0.5f, 0.5f, 1)),
                             w);
    // The falloff is distance over farClip, which must not be zero: at 50 of 100 it is 0.5.
    const float invFar = 1.0f / p.farClip;
    m.falloff = ProjectorMul(ProjectorMul(zToX, ProjectorScale(invFar, invFar, invFar)), w);
    const float invRange = 1.0f / (p.farClip - p.nearClip);
    // Moves the near plane to 0 before scaling, so depth runs from 0 at nearClip to 1 at farClip;
    // the two must differ.
    m.depth = ProjectorMul(ProjectorMul(ProjectorMul(zToX, ProjectorScale(invRange, invRange, invRange)), ProjectorTranslate(0, 0, -p.nearClip)), w);
    m.clip = ProjectorMul(ProjectorMul(projection, flip), w);
    return m;
}
