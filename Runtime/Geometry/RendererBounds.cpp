/*
 * Answers bounds queries for a game object or a renderer by reading the renderer's own data and,
 * for the local form, carrying its box through world space into the object's space.
 */
#include "Runtime/Geometry/RendererBounds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Math/VectorMathKernels.h"
#include "Runtime/Transform/Transform.h"

bool CalculateRendererLocalBounds(GameObject& object, AABB& outBounds)
{
    // Written before the early returns, so a caller that ignores the result still reads a zero
    // box.
    outBounds = AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    Renderer* renderer = object.QueryComponent<Renderer>();
    if (renderer == nullptr)
        return false;
    const RendererTransformInfo& info = renderer->GetTransformInfo();
    if (info.localAABB.extent == Vector3f(0, 0, 0))
        return false;
    Transform* transform = object.QueryComponent<Transform>();
    Matrix4x4f worldToLocal;
    if (transform != nullptr)
        worldToLocal = transform->GetWorldToLocalMatrix();
    else
        worldToLocal.SetIdentity();
    Matrix4x4f rendererToObject;
    // The renderer's world matrix applies first, then the world-to-local one; swapping the
    // operands would give a different transform.
    MultiplyMatrices4x4(&worldToLocal, &info.worldMatrix, &rendererToObject);
    outBounds = TransformAABBExtents(info.localAABB, rendererToObject);
    return true;
}

AABB GetRendererWorldBounds(Renderer* renderer)
{
    if (renderer == nullptr)
        return AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    return renderer->GetWorldAABB();
}
