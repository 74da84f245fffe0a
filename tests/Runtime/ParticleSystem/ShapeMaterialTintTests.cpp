// A mesh renderer's materials and the shape's slot colours (in the particle
// system tests' player environment; kept apart from the tests that use
// texture headers, which declare the texture dimensions the material
// headers declare too).
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Shaders/Material.h"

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
