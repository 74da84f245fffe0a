// A script's mesh draw through the managed API over the engine's
// intermediate renderers.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"

namespace
{
namespace Z = ZeruzEngine;
using rt::Ref;

// Fixture for mesh draws, which leave intermediate renderers behind in global and per-camera
// lists. It owns one mesh, so a test should call TwoPartMesh once.
class GraphicsApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
    }
    void TearDown() override
    {
        // Both kinds of list are emptied before the mesh is destroyed, because the renderers in
        // them still point to it.
        ClearGlobalIntermediateRenderers();
        ClearAllCameraIntermediateRenderers();
        if (m_Mesh != nullptr)
            DestroySingleObject(m_Mesh);
        behaviourtest::ResetWorld();
    }
    // A mesh of two sub-meshes, one triangle each, seen from scripts.
    Ref<Z::Mesh> TwoPartMesh()
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Two separate triangles in one vertex array, the second being the first moved by 4 along
        // x.
        const Vector3f p[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {4, 0, 0}, {5, 0, 0}, {4, 1, 0}};
        m_Mesh->SetVertices(p, 6);
        // The count is raised before the indices are set, so that sub-mesh 1 exists when the
        // second SetIndices call addresses it.
        m_Mesh->SetSubMeshCount(2);
        const uint32_t a[3] = {0, 1, 2};
        // Indices count from the start of the shared vertex array, not from the sub-mesh, so the
        // second triangle uses 3 to 5.
        const uint32_t b[3] = {3, 4, 5};
        m_Mesh->SetIndices(a, 3, 0, kPrimitiveTriangles, 0);
        m_Mesh->SetIndices(b, 3, 1, kPrimitiveTriangles, 0);
        return static_cast<Z::Mesh*>(static_cast<System::Object*>(BindingObjectResult(m_Mesh)));
    }
    // Stays null in a test that makes no mesh, which is why TearDown checks it first.
    Mesh* m_Mesh = nullptr;
};

TEST_F(GraphicsApi, DrawMeshMakesOneRendererInTheListOfItsCamera)
{
    Ref<Z::Mesh> mesh = TwoPartMesh();
    ASSERT_TRUE(mesh);
    RendererScene& scene = GetRendererScene();
    // Counts below are relative to this one, so the test does not need the scene's list to start
    // empty. It is also the index at which the next renderer lands.
    const int32_t before = scene.GetIntermediateNodeCount();

    Z::Matrix4x4 moved = Z::Matrix4x4::Translate(Z::Vector3(3, 0, 0));
    // Layer 40 and sub-mesh 5 are both out of range on purpose: the mesh has two sub-meshes, and
    // the checks below expect 0 for each.
    Z::Graphics::DrawMesh(mesh, moved, nullptr, 40, nullptr, 5);
    ASSERT_EQ(scene.GetIntermediateNodeCount(), before + 1);
    const RendererSceneNode& entry = scene.GetIntermediateNodes()[before];
    // The draw is kept and its layer 40 becomes 0, whereas the valid layer 7 in the second draw is
    // stored as given.
    EXPECT_EQ(entry.layer, 0);
    EXPECT_EQ(entry.sceneHandle, uint64_t(1) << 63);
    const MeshIntermediateRenderer* renderer = static_cast<const MeshIntermediateRenderer*>(entry.renderer);
    EXPECT_EQ(renderer->GetMesh(), m_Mesh);
    // Sub-mesh 5 of a two-part mesh falls back to 0; the second draw's index 1 is valid and is
    // kept.
    EXPECT_EQ(renderer->GetSubMeshIndex(), 0);
    // The matrix is stored column by column, so element 12 = 3 * 4 + 0 is the x part of the
    // translation, 3 here.
    EXPECT_FLOAT_EQ(renderer->GetTransformInfoRaw().worldMatrix.m_Data[12], 3.0f);
    EXPECT_EQ(renderer->GetLightProbeUsage(), 1);

    // For one camera, with a property block: that camera's list only, and
    // the block's values copied into a sheet of the renderer's own.
    GameObject* go = CreateGameObjectWithHideFlags("Viewer", true, 0, {"Transform", "Camera"});
    ::Camera* camera = go->QueryComponent<::Camera>();
    Ref<Z::Camera> managedCamera = static_cast<Z::Camera*>(static_cast<System::Object*>(BindingObjectResult(camera)));
    Ref<Z::MaterialPropertyBlock> block = rt::New<Z::MaterialPropertyBlock>();
    Z::Graphics::DrawMesh(mesh, Z::Matrix4x4::get_identity(), nullptr, 7, managedCamera, 1, block);
    // Unchanged from the first draw, which shows that a draw for one camera does not also enter
    // the scene's shared list.
    EXPECT_EQ(scene.GetIntermediateNodeCount(), before + 1);
    IntermediateRenderers* list = FindCameraIntermediateRenderers(camera->GetInstanceID());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1u);
    const MeshIntermediateRenderer* forCamera = static_cast<const MeshIntermediateRenderer*>(list->GetEntries()[0].renderer);
    EXPECT_EQ(forCamera->GetSubMeshIndex(), 1);
    EXPECT_EQ(forCamera->GetLayer(), 7u);
    ASSERT_NE(forCamera->GetCustomProperties(), nullptr);
    // A different pointer from the block's own sheet, so the renderer does not share the sheet
    // that is destroyed at the end of the test.
    EXPECT_NE(forCamera->GetCustomProperties(), static_cast<ShaderPropertySheet*>(block->m_Ptr));

    // The camera's draws end with its render's clean-up.
    ClearCameraIntermediateRenderers(camera->GetInstanceID());
    // The clean-up empties the list but keeps the list object, so the pointer found earlier can
    // still be read.
    EXPECT_EQ(list->GetCount(), 0u);
    // The block's own reference (its finaliser does not run here).
    Z::MaterialPropertyBlock::DestroyImpl(block->m_Ptr);
    // Cleared so that the wrapper does not keep pointing to the block just destroyed.
    block->m_Ptr = nullptr;
}

TEST_F(GraphicsApi, DrawWhileTheSceneIsCulledIsRefusedWithTheError)
{
    Ref<Z::Mesh> mesh = TwoPartMesh();
    RendererScene& scene = GetRendererScene();
    const int32_t before = scene.GetIntermediateNodeCount();
    behaviourtest::LogCapture log;
    // Marks the scene as being iterated, the state in which a new renderer is refused. The
    // matching call with false must follow, or later draws in the same scene would be refused too.
    RendererScene::ChangeIterationDepth(scene, true);
    Z::Graphics::DrawMesh(mesh, Z::Matrix4x4::get_identity(), nullptr, 0);
    Z::Graphics::DrawMesh(mesh, Z::Matrix4x4::get_identity(), nullptr, 0);
    RendererScene::ChangeIterationDepth(scene, false);
    // A refused draw raises nothing to the script; it shows in the unchanged count and in the log.
    EXPECT_EQ(scene.GetIntermediateNodeCount(), before);
    // Two draws give two messages, so the error is reported for each refused call and not just the
    // first. The text is matched whole, line breaks included.
    EXPECT_EQ(log.Count("Unable to add Renderer to the Scene after Culling.\nPossible cause: A Camera callback, such as OnPreRender, called "
                        "Graphics.DrawMesh.\nSolution: If this is the cause, move the callback to earlier in the frame, to in OnPreCull, "
                        "for example."),
        2u);
}
}  // namespace
