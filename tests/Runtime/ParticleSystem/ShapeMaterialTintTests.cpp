// A mesh renderer's materials, the shape's slot colours and the renderer's
// Transform, and a skinned renderer's pose (in the particle
// system tests' player environment; kept apart from the tests that use
// texture headers, which declare the texture dimensions the material
// headers declare too).
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

// The white rules of the slot colours: a material with neither "_Color"
// nor "_TintColor" (here: a material with no shader, whose property sheet
// holds nothing, even with a colour set) gives white, in every placement;
// a plain mesh source never tints; no material gives white.
TEST(ShapeMaterialTint, MaterialsWithoutTheColoursGiveWhite)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f vertices[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetVertices(vertices, 3);
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0);
    Material* blue = static_cast<Material*>(Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    blue->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    Material* plain = static_cast<Material*>(Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    GameObject* source = CreateGameObjectWithHideFlags("Source", true, 0, {"Transform", "MeshFilter", "MeshRenderer"});
    source->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    MeshRenderer* renderer = source->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    struct Case
    {
        int32_t type, placement, mode;
        Material* material;
    };
    const Case cases[] = {
        {kShapeMeshRenderer, kMeshVertex, kMultiModeRandom, blue},
        {kShapeMeshRenderer, kMeshEdge, kMultiModeRandom, blue},
        {kShapeMeshRenderer, kMeshTriangle, kMultiModeRandom, blue},
        {kShapeMeshRenderer, kMeshVertex, kMultiModeLoop, blue},
        {kShapeMesh, kMeshTriangle, kMultiModeRandom, blue},
        {kShapeMeshRenderer, kMeshTriangle, kMultiModeRandom, plain},
        {kShapeMeshRenderer, kMeshTriangle, kMultiModeRandom, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " placement " << c.placement << " mode " << c.mode);
        renderer->SetMaterialIDAt(0, c.material != nullptr ? c.material->GetInstanceID() : 0);
        GameObject* go = CreateGameObjectWithHideFlags("Particles", true, 0, {"Transform"});
        ParticleSystem* system = static_cast<ParticleSystem*>(Object::Produce(nullptr, TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
        system->Reset();
        system->GetReadOnlyState().playOnAwake = false;
        go->AppendComponent(system);
        system->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
        system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
        ShapeModule& shape = system->GetModules().m_ShapeModule;
        shape.type = c.type;
        shape.placementMode = c.placement;
        shape.m_MeshSpawn.mode = c.mode;
        shape.m_Mesh.m_InstanceID = mesh->GetInstanceID();
        shape.m_MeshRenderer.m_InstanceID = renderer->GetInstanceID();
        system->Emit(8);
        ParticleSystemParticles& ps = system->GetParticles();
        ASSERT_EQ(ps.GetParticleCount(), 8u);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(ps.color[i], ColorRGBA32(255, 255, 255, 255)) << i;
        DestroyObject(go);
    }
    DestroyObject(source);
    DestroySingleObject(blue);
    DestroySingleObject(plain);
    DestroySingleObject(mesh);
}

// A mesh renderer's shape emits from the renderer's Transform: a triangle
// drawn by a renderer at (5, 1, 0), turned a quarter turn about z and
// scaled by 2, with the system at (-3, 0, 0), gets its particles on the
// corners the renderer draws, (5, 1), (5, 3) and (3, 1).
TEST(ShapeMaterialTint, AMeshRendererShapeEmitsWhereTheRendererDrawsTheMesh)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f vertices[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetVertices(vertices, 3);
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0);
    GameObject* source = CreateGameObjectWithHideFlags("Source", true, 0, {"Transform", "MeshFilter", "MeshRenderer"});
    source->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    Transform& at = *source->QueryComponent<Transform>();
    at.SetPosition(Vector3f(5, 1, 0));
    at.SetRotation(Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    at.SetLocalScale(Vector3f(2, 2, 2));
    GameObject* go = CreateGameObjectWithHideFlags("Particles", true, 0, {"Transform"});
    go->QueryComponent<Transform>()->SetPosition(Vector3f(-3, 0, 0));
    ParticleSystem* system = static_cast<ParticleSystem*>(Object::Produce(nullptr, TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
    system->Reset();
    system->GetReadOnlyState().playOnAwake = false;
    go->AppendComponent(system);
    system->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    ShapeModule& shape = system->GetModules().m_ShapeModule;
    shape.type = kShapeMeshRenderer;
    shape.placementMode = kMeshVertex;
    shape.m_MeshSpawn.mode = kMultiModeLoop;
    shape.m_MeshRenderer.m_InstanceID = source->QueryComponent<MeshRenderer>()->GetInstanceID();
    system->Emit(3);
    ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_EQ(ps.GetParticleCount(), 3u);
    const Vector3f expected[3] = {Vector3f(5, 1, 0), Vector3f(5, 3, 0), Vector3f(3, 1, 0)};
    const Matrix4x4f drawn = system->GetParticleSpaceToWorld();
    for (size_t i = 0; i < 3; ++i)
    {
        const Vector3f p = drawn.MultiplyPoint3(Vector3f(ps.position[0][i], ps.position[1][i], ps.position[2][i]));
        EXPECT_NEAR(p.x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(p.y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(p.z, expected[i].z, 1e-5f) << i;
    }
    DestroyObject(go);
    DestroyObject(source);
    DestroySingleObject(mesh);
}

// A skinned source places particles on the renderer's current pose: a
// strip of four corners, the lower two on bone 0 and the upper two on bone
// 1; bone 1 is moved 3 right of where the bind pose has it, so the upper
// corners (0, 2) and (1, 2) are found at (3, 2) and (4, 2).  The system
// stands at (10, 0, 0) in local space, the renderer at the origin: the
// particles are drawn on the pose wherever the system stands.
TEST(ShapeMaterialTint, SkinnedSourcePlacesOnTheCurrentPose)
{
    // The skinned renderers' manager, as the player starts it.
    const bool ownManager = GetSkinnedMeshRendererManagerPtr() == nullptr;
    InitializeSkinnedMeshRendererManager();
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f vertices[4] = {Vector3f(0, 0, 0), Vector3f(0, 2, 0), Vector3f(1, 2, 0), Vector3f(1, 0, 0)};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(vertices, 4);
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0);
    const BoneWeights4 weights[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 4));
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    poses[1].SetTranslate(Vector3f(0, -2, 0));
    mesh->SetBindPoses(poses, 2);

    GameObject* rig = CreateGameObjectWithHideFlags("Rig", true, 0, {"Transform", "SkinnedMeshRenderer"});
    GameObject* tip = CreateGameObjectWithHideFlags("Tip", true, 0, {"Transform"});
    Transform* tipTransform = tip->QueryComponent<Transform>();
    tipTransform->SetParent(rig->QueryComponent<Transform>());
    tipTransform->SetLocalPosition(Vector3f(3, 2, 0));
    SkinnedMeshRenderer* renderer = rig->QueryComponent<SkinnedMeshRenderer>();
    renderer->SetMesh(mesh);
    renderer->SetBones({rig->QueryComponent<Transform>()->GetInstanceID(), tipTransform->GetInstanceID()});

    GameObject* go = CreateGameObjectWithHideFlags("Particles", true, 0, {"Transform"});
    go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(10, 0, 0));
    ParticleSystem* system = static_cast<ParticleSystem*>(Object::Produce(nullptr, TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
    system->Reset();
    system->GetReadOnlyState().playOnAwake = false;
    go->AppendComponent(system);
    system->GetModules().m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
    system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    ShapeModule& shape = system->GetModules().m_ShapeModule;
    shape.type = kShapeSkinnedMeshRenderer;
    shape.placementMode = kMeshVertex;
    shape.m_MeshSpawn.mode = kMultiModeLoop;
    shape.m_SkinnedMeshRenderer.m_InstanceID = renderer->GetInstanceID();
    system->Emit(4);
    ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_EQ(ps.GetParticleCount(), 4u);
    const Vector3f expected[4] = {Vector3f(0, 0, 0), Vector3f(3, 2, 0), Vector3f(4, 2, 0), Vector3f(1, 0, 0)};
    const Matrix4x4f drawn = system->GetParticleSpaceToWorld();
    for (size_t i = 0; i < 4; ++i)
    {
        const Vector3f at = drawn.MultiplyPoint3(Vector3f(ps.position[0][i], ps.position[1][i], ps.position[2][i]));
        EXPECT_NEAR(at.x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(at.y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(at.z, expected[i].z, 1e-5f) << i;
    }
    EXPECT_EQ(shape.skinning, nullptr) << "the pose is released after the pass";
    DestroyObject(go);
    DestroyObject(tip);
    DestroyObject(rig);
    DestroySingleObject(mesh);
    if (ownManager)
        CleanupSkinnedMeshRendererManager();
}
