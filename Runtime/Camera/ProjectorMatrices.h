// The matrices a projector's render node draws with: projective texture
// coordinates, the falloff and depth ramps along the projector's axis, and
// the clip matrix whose planes select the affected nodes.
#pragma once
#include "Runtime/Math/Matrix4x4.h"

struct ProjectorParameters
{
    // The projector transform's world-to-local matrix without scale.
    Matrix4x4f worldToLocal;
    float nearClip = 0.1f, farClip = 100.0f;
    float fieldOfView = 30.0f;  // degrees, vertical
    float aspect = 1.0f;
    bool orthographic = false;
    float orthographicSize = 2.0f;
};

struct ProjectorMatrices
{
    Matrix4x4f texture, falloff, depth, clip;
};

ProjectorMatrices ComputeProjectorMatrices(const ProjectorParameters& p);
