// A perspective camera's culling parameters built in place (at a position,
// looking along +z), and scenes of shadow-casting renderers, for the
// shadow-culling tests.
#pragma once
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/VectorMathKernels.h"

namespace shadowtest
{
// Fills matrices and planes from one position and field of view, so they agree with each other.
// The order matters: worldToClip needs worldToCamera and the projection, and the inverse and the
// planes are derived from worldToClip. The aspect is fixed at 1 although pixelRect is 640 by 480.
inline CameraCullingParameters LookAlongZ(const Vector3f& position, float fov, float nearClip, float farClip, float shadowDistance)
{
    CameraCullingParameters p;
    p.lodParameters.cameraPosition = position;
    p.lodParameters.fieldOfView = fov;
    p.position = position;
    p.fieldOfView = fov;
    p.aspect = 1.0f;
    p.nearPlane = p.nearClip = nearClip;
    p.farPlane = p.farClip = farClip;
    p.viewDirection = Vector3f(0, 0, 1);
    p.pixelRect = CullingPixelRect{0, 0, 640, 480};
    Matrix4x4f flip, move;
    // View space looks down -z, so the z flip puts points ahead of the camera at negative z, where
    // the perspective matrix expects them. The translation applies first, then the flip.
    flip.SetScale(Vector3f(1, 1, -1));
    move.SetTranslate(position * -1.0f);
    MultiplyMatrices4x4(&flip, &move, &p.worldToCamera);
    p.projection.SetPerspective(fov, 1.0f, nearClip, farClip);
    MultiplyMatrices4x4(&p.projection, &p.worldToCamera, &p.worldToClip);
    InvertMatrix4x4Full(p.worldToClip, p.clipToWorld);
    p.shadowCullingMatrix = p.worldToClip;
    p.lightCullingMatrix = p.worldToClip;
    p.shadowDistance = shadowDistance;
    ExtractProjectionPlanes(p.worldToClip, p.shadowCullingPlanes);
    // Copied before plane 5 is replaced below, so the copy keeps its far plane at farClip while
    // shadowCullingPlanes ends at the shadow distance. With position z = -2, farClip 100 and
    // shadowDistance 50, those lie at z = 98 and z = 48.
    for (int i = 0; i < 6; ++i)
        p.shadowCullingPlanesCopy[i] = p.shadowCullingPlanes[i];
    p.shadowCullingPlanes[5].SetNormalAndPosition(Vector3f(0, 0, -1), position + Vector3f(0, 0, shadowDistance));
    p.cullingMask = ~0u;
    return p;
}

class CasterRenderer : public BaseRenderer
{
public:
    CasterRenderer() : BaseRenderer(0) {}
    int AddAsRenderNode(RenderNodeQueue&, const RenderNodeContext&) override { return -1; }
    uint32_t GetLayer() const override { return 0; }
    uint32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(uint32_t) const override { return 0; }
    // Keeps the three fields consistent: the local box is centred on the origin, and translating
    // it by the world centre gives back the world box. AABB holds a centre and half sizes.
    void Place(const AABB& world)
    {
        m_TransformInfo.localAABB = AABB{Vector3f(0, 0, 0), world.extent};
        m_TransformInfo.worldMatrix.SetTranslate(world.center);
        m_TransformInfo.worldAABB = world;
    }
};

// Seeded renderers in a 200-unit cube around the origin, most casting.
struct CasterScene
{
    // Index i names the same caster in renderers, nodes and bounds. Heights are scaled to -25..25,
    // so the scene is wider than it is tall.
    CasterScene(uint32_t seed, int count)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(-100.0f, 100.0f), size(0.2f, 3.0f);
        nodes.resize(static_cast<size_t>(count));
        bounds.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const AABB box{Vector3f(pos(rng), pos(rng) * 0.25f, pos(rng)), Vector3f(size(rng), size(rng), size(rng))};
            renderers.push_back(std::make_unique<CasterRenderer>());
            renderers.back()->Place(box);
            RendererSceneNode& n = nodes[static_cast<size_t>(i)];
            n.renderer = renderers.back().get();
            n.layer = static_cast<int32_t>(rng() % 4u);
            // One draw in five gives 0, so about four fifths of the nodes carry the cast-shadows
            // bit.
            n.flags = (rng() % 5u == 0 ? 0u : 1u) << kSceneNodeCastShadowsShift;
            bounds[static_cast<size_t>(i)] = box;
        }
    }
    // Owns the renderers that nodes point to. Holding them by unique_ptr keeps their addresses
    // fixed while this vector grows, and the scene must outlive any use of nodes.
    std::vector<std::unique_ptr<CasterRenderer>> renderers;
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
};
} // namespace shadowtest
