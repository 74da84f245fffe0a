// The demo's main camera culling the demo bundle's mesh renderers (the
// falling box and the backdrop quad), placed as data/descriptions/level0.txt
// places them: visible exactly while their bounds meet the frustum and their
// layer is in the culling mask.  Also the static scene part over occlusion
// data naming a live renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "tools/databuilder/LightProbeLattice.h"

namespace
{
// A script stand-in that receives "OnWillRenderObject" and runs a hook.
class WillRenderProbe : public Zeruz::Component
{
    // The type record this class refers to is defined just below it and handed to
    // RegisterObjectClass in the environment's SetUp, so the type can be produced by name or type
    // only after that has run.
    ZERUZ_OBJECT_TYPE(WillRenderProbe)
public:
    explicit WillRenderProbe(MemLabelId label) : Zeruz::Component(label) {}
    // May be empty, in which case a message is only counted. A hook that captures a test's locals
    // by reference must be cleared before those locals go out of scope.
    std::function<void()> onWillRender;
    int calls = 0;
};
RuntimeTypeRecord WillRenderProbe::s_TypeRecord;

void WillRenderProbeMessage(void* receiver, int, MessageData&)
{
    // The cast is unchecked. It holds because the callback is registered for WillRenderProbe
    // alone.
    WillRenderProbe* probe = static_cast<WillRenderProbe*>(receiver);
    // Counted before the hook runs, so a message is recorded whether or not a hook is set.
    ++probe->calls;
    if (probe->onWillRender)
        probe->onWillRender();
}

void WillRenderProbeInit()
{
    // Runs as the init function passed along with the type's registration, which ties the message
    // to the handler without any test having to do it.
    MessageHandler::Get().RegisterMessageCallback(TypeOf<WillRenderProbe>(), kOnWillRenderObject, &WillRenderProbeMessage, nullptr);
}

class DemoCullingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Types are registered before the object model is initialised, and the device is set
        // before the identity transform is created. TearDown undoes these steps in the opposite
        // order.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterShaderRuntime();
        RegisterRendererClasses();
        RegisterRenderTextureClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        RegisterLightmapSettingsClass();
        RegisterLightProbesClass();
        RegisterObjectClass(&WillRenderProbe::s_TypeRecord, {"WillRenderProbe", "", 930702, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<WillRenderProbe>, sizeof(WillRenderProbe), "Test", nullptr, &WillRenderProbeInit);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        m_Device = new GfxDeviceNull();
        SetGfxDevice(m_Device);
        Renderer::CreateIdentityTransform();
    }
    void TearDown() override
    {
        Renderer::DestroyIdentityTransform();
        CleanupRenderManager();
        // The global device pointer is cleared before the device is deleted, so nothing can reach
        // a freed device through it.
        SetGfxDevice(nullptr);
        delete m_Device;
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }

private:
    GfxDeviceNull* m_Device = nullptr;
};
// The variable exists for its initialiser: the environment is registered during static
// initialisation, before the tests run. GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] testing::Environment* const s_DemoCullingEnvironment = testing::AddGlobalTestEnvironment(new DemoCullingEnvironment);

// Position and scale of each named game object's transform in the demo
// level's description.
struct DemoPlacement
{
    // These defaults stand for a transform whose description has no position or scale line.
    Vector3f position{0, 0, 0};
    Vector3f scale{1, 1, 1};
};

// Joins two tables by transform id. Suppose object 1 is a GameObject named Falling Box whose first
// component is 2: transformOwner[2] becomes Falling Box, a position line under object 2 fills
// placements[2], and the last loop files that placement under the name. The two objects may come
// in either order in the file.
std::map<std::string, DemoPlacement> ReadDemoPlacements()
{
    // If the file can't be opened, the read loop never runs and the result is an empty map. The
    // fixture's count checks then fail and print the path.
    std::ifstream in(ZERUZ_DEMO_LEVEL_DESCRIPTION);
    std::map<int, std::string> transformOwner;  // transform object -> game object name
    std::map<int, DemoPlacement> placements;
    // A name is read to the end of its line after leading white space, so Falling Box stays whole.
    // It is kept until the next name line, which means an object's name has to come before its
    // first component line.
    std::string line, currentName;
    int current = -1;
    bool firstComponent = false;
    while (std::getline(in, line))
    {
        // A blank line leaves the key empty and matches no branch, as does any key not handled
        // below.
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "object")
        {
            std::string type;
            words >> current >> type;
            // Set afresh for each object, so component lines under anything other than a
            // GameObject are ignored.
            firstComponent = type == "GameObject";
        }
        else if (key == "name")
            std::getline(words >> std::ws, currentName);
        else if (key == "component" && firstComponent)
        {
            int id = 0;
            words >> id;
            transformOwner[id] = currentName;
            // Only the first component line counts, because the transform is taken to be a game
            // object's first component.
            firstComponent = false;
        }
        else if (key == "position")
            words >> placements[current].position.x >> placements[current].position.y >> placements[current].position.z;
        else if (key == "scale")
            words >> placements[current].scale.x >> placements[current].scale.y >> placements[current].scale.z;
    }
    std::map<std::string, DemoPlacement> byName;
    // Indexing with [] gives an owner without a placement the default one. When two game objects
    // share a name, the one with the higher transform id wins, as the map is walked in ascending
    // id order.
    for (const auto& [id, name] : transformOwner)
        byName[name] = placements[id];
    return byName;
}

// The data builder's unit primitives as far as bounds go: a cube of side 1
// and a quad of side 1 in the XY plane.
Mesh* MakeDemoMesh(const char* name, bool cube)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName(name);
    // The bits of the index choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Index 5 is
    // binary 101, which gives (0.5, -0.5, 0.5) for the cube. The quad stops at index 3 and has z 0
    // throughout.
    std::vector<Vector3f> p;
    for (int i = 0; i < (cube ? 8 : 4); ++i)
        p.push_back(Vector3f((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, cube ? ((i & 4) ? 0.5f : -0.5f) : 0.0f));
    mesh->SetVertices(p.data(), p.size());
    // Two triangles over corners 0 to 3. For the cube that is only the face at z -0.5, which is
    // enough here because these tests look at bounds and nodes, never at pixels.
    const uint32_t tris[6] = {0, 1, 2, 2, 1, 3};
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(tris, 6, 0, kPrimitiveTriangles, 0);
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return mesh;
}

class DemoCameraCulling : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::map<std::string, DemoPlacement> placed = ReadDemoPlacements();
        // These checks come first because placed.at below throws for a missing name. A fatal
        // failure in SetUp also makes GoogleTest skip the test body.
        ASSERT_EQ(placed.count("Main Camera"), 1u) << ZERUZ_DEMO_LEVEL_DESCRIPTION;
        ASSERT_EQ(placed.count("Falling Box"), 1u);
        ASSERT_EQ(placed.count("Backdrop"), 1u);
        m_CameraObject = CreateGameObjectWithComponents("Main Camera", {"Transform", "Camera"});
        // Only the position is taken from the description; the camera keeps the rotation it was
        // created with.
        m_CameraObject->QueryComponent<Transform>()->SetPosition(placed.at("Main Camera").position);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        m_Cube = MakeDemoMesh("Cube", true);
        m_Quad = MakeDemoMesh("Quad", false);
        m_Box = MakeDrawn("Falling Box", placed.at("Falling Box"), m_Cube);
        m_Backdrop = MakeDrawn("Backdrop", placed.at("Backdrop"), m_Quad);
    }
    void TearDown() override
    {
        // The game objects go before the meshes, since their mesh filters refer to the meshes by
        // instance ID.
        for (GameObject* go : {m_CameraObject, m_Box, m_Backdrop})
            DestroyObject(go);
        DestroySingleObject(m_Cube);
        DestroySingleObject(m_Quad);
    }
    GameObject* MakeDrawn(const char* name, const DemoPlacement& p, Mesh* mesh)
    {
        GameObject* go = CreateGameObjectWithComponents(name, {"Transform", "MeshFilter", "MeshRenderer"});
        Transform* t = go->QueryComponent<Transform>();
        t->SetPosition(p.position);
        t->SetLocalScale(p.scale);
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        return go;
    }
    // Names of the renderers the camera's culling finds, in scene order.
    std::vector<std::string> Cull()
    {
        // The tests move transforms and change layers right before calling this, so renderer
        // updates are run first and the cull works on the current state.
        GetRendererUpdateManager().UpdateFrame();
        CullResults results;
        m_Camera->Cull(results, 0);
        EXPECT_TRUE(results.culled);
        std::vector<std::string> names;
        const IndexList& dynamicList = results.visible[kSceneListDynamic];
        for (int32_t i = 0; i < dynamicList.size; ++i)
        {
            // The visible list holds indices into the scene's dynamic nodes, not pointers, so it
            // is read while the scene is unchanged since the cull.
            const RendererSceneNode& node = GetRendererScene().GetDynamicNodes()[dynamicList[i]];
            names.push_back(static_cast<MeshRenderer*>(node.renderer)->GetGameObject().GetName());
        }
        // Sorting by name makes the result comparable with the alphabetical lists in the tests,
        // whatever order the scene keeps its nodes in.
        std::sort(names.begin(), names.end());
        return names;
    }
    // What the frustum and the mask say, box by box.
    std::vector<std::string> Expected()
    {
        // Takes the planes from the same camera but repeats the visibility test by hand, giving an
        // answer that does not pass through the scene's own culling.
        CameraCullingParameters cp;
        EXPECT_TRUE(CalculateCameraCullingParameters(*m_Camera, false, cp));
        CullingParameters p;
        CullingParametersFromCamera(cp, p);
        std::vector<std::string> names;
        // The backdrop comes first to match the alphabetical order that Cull returns.
        for (GameObject* go : {m_Backdrop, m_Box})
        {
            MeshRenderer* r = go->QueryComponent<MeshRenderer>();
            const AABB& b = r->GetWorldAABB();
            bool inside = (m_Camera->GetCullingMask() & (1u << go->GetLayer())) != 0;
            for (int i = 0; i < p.cullingPlaneCount; ++i)
            {
                const Plane& pl = p.cullingPlanes[i];
                // Adds the box's reach along the plane normal to the signed distance of its
                // centre, which tests the corner farthest inside. With normal (1, 0, 0), distance
                // 0 and extent 0.5, a centre at x -0.3 gives 0.2 and passes, while -0.8 gives -0.3
                // and fails. A box that just touches a plane counts as inside.
                inside &= Dot(pl.normal, b.center) + pl.distance + std::fabs(pl.normal.x) * b.extent.x + std::fabs(pl.normal.y) * b.extent.y +
                        std::fabs(pl.normal.z) * b.extent.z >= 0;
            }
            if (inside)
                names.push_back(go->GetName());
        }
        return names;
    }

    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    Mesh* m_Cube = nullptr;
    Mesh* m_Quad = nullptr;
    GameObject* m_Box = nullptr;
    GameObject* m_Backdrop = nullptr;
};

TEST_F(DemoCameraCulling, SeesExactlyTheRenderersWhoseBoundsMeetItsFrustum)
{
    const std::vector<std::string> both{"Backdrop", "Falling Box"};
    // Comparing both helpers with a written list, rather than only with each other, keeps the test
    // from passing when both come back empty.
    EXPECT_EQ(Expected(), both);
    EXPECT_EQ(Cull(), both);
    // The box leaves the view to the side.
    m_Box->QueryComponent<Transform>()->SetPosition(Vector3f(40, 5, 0));
    EXPECT_EQ(Expected(), std::vector<std::string>{"Backdrop"});
    EXPECT_EQ(Cull(), std::vector<std::string>{"Backdrop"});
    // The backdrop moves to a layer the camera does not draw.
    m_Camera->SetCullingMask(~(1u << 9));
    m_Backdrop->SetLayer(9);
    // The box is still out at x 40, so with the backdrop masked out nothing is left to see.
    EXPECT_TRUE(Expected().empty());
    EXPECT_TRUE(Cull().empty());
    // Both come back.
    m_Camera->SetCullingMask(~0u);
    m_Box->QueryComponent<Transform>()->SetPosition(Vector3f(0, 5, 0));
    // The backdrop is still on layer 9; it returns because the mask now has every bit set.
    EXPECT_EQ(Cull(), both);
}

// With light probes in the scene, the nodes the camera's culling prepares
// for its blending renderers carry their probe cell and weights.
TEST_F(DemoCameraCulling, PreparedNodesOfBlendingRenderersCarryTheirProbeWeights)
{
    auto* probes = static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
    LightProbeLatticeDesc desc;
    // Three points per axis at this spacing reach from -8 to 8 in x and y and from -12 to 12 in z.
    desc.origin = Vector3f(-8, -8, -12);
    desc.spacing = Vector3f(8, 8, 12);
    desc.counts[0] = desc.counts[1] = desc.counts[2] = 3;
    ASSERT_TRUE(BuildLightProbeLattice(desc, probes->m_Data));
    // One entry per probe position. The test checks only cells and weights, so the coefficients'
    // values play no part.
    probes->m_BakedCoefficients.resize(probes->m_Data.m_Positions.size());
    probes->m_BakedLightOcclusion.resize(probes->m_Data.m_Positions.size());
    auto* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->SetLightProbes(probes);
    SetManagerPtrInContext(kLightmapSettings, settings);
    // The box is the counterexample: its node must come out without valid probe data.
    m_Box->QueryComponent<MeshRenderer>()->SetLightProbeUsage(0);

    GetRendererUpdateManager().UpdateFrame();
    {
        // The inner scope ends the results' lifetime before the settings and probes are destroyed.
        CullResults results;
        m_Camera->Cull(results, 0);
        const SharedRenderSceneData* data = GetSharedRenderSceneData(results);
        ASSERT_NE(data, nullptr);
        // Without these flags the loop would pass even if neither renderer had a node.
        bool sawBackdrop = false, sawBox = false;
        for (const RenderNode& node : data->nodes.nodes)
        {
            if (node.instanceID == m_Backdrop->QueryComponent<MeshRenderer>()->GetInstanceID())
            {
                sawBackdrop = true;
                ASSERT_EQ(node.lightProbeValid, 1);
                // This has to stop the test, because a negative index converted to size_t would
                // read far outside the tetrahedron array.
                ASSERT_GE(node.lightProbeTetrahedron, 0);
                const Tetrahedron& cell = probes->m_Data.m_Tetrahedralization.m_Tetrahedra[size_t(node.lightProbeTetrahedron)];
                // Barycentric weights applied to the cell's four corners give back the sampled
                // point itself; four weights of 0.25, for example, give the cell's centroid. The
                // blend is therefore compared with the centre of the node's sampling bounds.
                Vector3f blended(0, 0, 0);
                for (int i = 0; i < 4; ++i)
                    blended += probes->m_Data.m_Positions[size_t(cell.indices[i])] * node.lightProbeWeights[i];
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(blended[a], node.probeSamplingBounds.center[a], 1e-4f) << a;
            }
            if (node.instanceID == m_Box->QueryComponent<MeshRenderer>()->GetInstanceID())
            {
                sawBox = true;
                EXPECT_EQ(node.lightProbeValid, 0) << "the box does not blend probes";
            }
        }
        EXPECT_TRUE(sawBackdrop && sawBox);
    }
    // The context lets go of the settings before they are destroyed, and the settings go before
    // the probes they refer to.
    SetManagerPtrInContext(kLightmapSettings, nullptr);
    DestroySingleObject(settings);
    DestroySingleObject(probes);
}

TEST_F(DemoCameraCulling, StaticPartFollowsOcclusionDataAndKeepsSlotsOfRemovedRenderers)
{
    RendererScene& scene = GetRendererScene();
    MeshRenderer* box = m_Box->QueryComponent<MeshRenderer>();
    SceneOcclusionData data;
    SceneOcclusionData::SceneEntry entry;
    // One scene with two static objects, whose table indices 0 and 1 line up with the two renderer
    // IDs below.
    entry.objectCount = 2;
    data.scenes.push_back(entry);
    data.objectTableIndices.push_back(0);
    data.objectTableIndices.push_back(1);
    SceneOcclusionSettings settings;
    settings.data = &data;
    settings.staticRendererIDs.push_back(12345678);  // a renderer that is not loaded
    settings.staticRendererIDs.push_back(box->GetInstanceID());
    const SceneOcclusionSettings* scenes[] = {&settings};
    scene.SetOcclusionSource(&data, scenes, 1);
    scene.PrepareForRendering();
    ASSERT_EQ(scene.GetStaticNodeCount(), 2);
    // The ID that matches no loaded renderer still takes slot 0, which is why the box sits at
    // index 1 and not 0.
    EXPECT_EQ(scene.GetNode(0).renderer, nullptr);
    EXPECT_EQ(scene.GetNode(1).renderer, box);
    EXPECT_EQ(box->GetSceneHandle(), 1);
    // Counts static and dynamic nodes together. With the backdrop as the only dynamic node this is
    // 3, and it drops to 1 once the two static slots are gone.
    const int32_t nodes = scene.GetNodeCount();
    // Culling reports static nodes in list 0.
    GetRendererUpdateManager().UpdateFrame();
    {
        CullResults results;
        m_Camera->Cull(results, 0);
        // The empty slot 0 is not reported; the single entry is the box's slot index.
        ASSERT_EQ(results.visible[kSceneListStatic].size, 1);
        EXPECT_EQ(results.visible[kSceneListStatic][0], 1);
    }
    EXPECT_NE(scene.GetVisibilityState(1) & kVisibleThisFrame, 0);
    box->SetEnabled(false);
    EXPECT_EQ(scene.GetNodeCount(), nodes) << "a static removal keeps its slot";
    EXPECT_EQ(scene.GetNode(1).renderer, nullptr);
    EXPECT_EQ(scene.GetVisibilityState(1), 0);
    // The occlusion data, settings and array are locals passed by pointer, so the source is
    // cleared before they go out of scope.
    scene.SetOcclusionSource(nullptr, nullptr, 0);
    scene.PrepareForRendering();
    EXPECT_EQ(scene.GetStaticNodeCount(), 0);
    EXPECT_EQ(scene.GetNodeCount(), nodes - 2);
    box->SetEnabled(true);
    // Cull reads only the dynamic list, so finding the box here shows that it came back as a
    // dynamic node.
    EXPECT_EQ(Cull(), (std::vector<std::string>{"Backdrop", "Falling Box"}));
}

TEST_F(DemoCameraCulling, ARendererEnabledFromOnWillRenderObjectJoinsAfterTheMessages)
{
    GameObject* watcher = CreateGameObjectWithComponents("Watcher", {"Transform", "MeshFilter", "MeshRenderer", "WillRenderProbe"});
    watcher->QueryComponent<MeshFilter>()->SetSharedMesh(m_Cube->GetInstanceID());
    MeshRenderer* watcherRenderer = watcher->QueryComponent<MeshRenderer>();
    watcherRenderer->OnSupportedMessagesChanged(0);
    // The rest of the test depends on the message being sent, so it stops here if the watcher's
    // node lacks the flag.
    ASSERT_NE(GetRendererScene().GetNode(watcherRenderer->GetSceneHandle()).flags & kSceneNodeWillRenderObject, 0u);
    MeshRenderer* late = m_Backdrop->QueryComponent<MeshRenderer>();
    late->SetEnabled(false);
    WillRenderProbe* probe = watcher->QueryComponent<WillRenderProbe>();
    bool queued = false;
    probe->onWillRender = [&] {
        late->SetEnabled(true);
        // Evaluated inside the message, right after enabling, because the queued state has to be
        // seen while the messages are still running.
        queued = !late->IsInScene() && GetRendererScene().HasPendingAdd(late);
    };
    GetRendererUpdateManager().UpdateFrame();
    {
        CullResults results;
        m_Camera->Cull(results, 0);
        EXPECT_EQ(results.willRenderObject.size(), 1u);
    }
    EXPECT_EQ(probe->calls, 1);
    EXPECT_TRUE(queued) << "added while the messages ran: queued";
    // The end of the cull does not bring the renderer in; it joins only when the pending changes
    // are applied.
    EXPECT_FALSE(late->IsInScene());
    GetRendererScene().ApplyPendingChanges();
    EXPECT_TRUE(late->IsInScene());
    // The hook refers to locals of this test, so it is dropped before the watcher is destroyed.
    probe->onWillRender = nullptr;
    DestroyObject(watcher);
}

// A draw meant for one camera is culled with that camera's scene: in front of
// it, it reaches the camera's nodes; behind it, or for another camera, not.
TEST_F(DemoCameraCulling, ACameraCullsItsOwnTransientDrawsAndNoOtherCameraSeesThem)
{
    const int32_t id = m_Camera->GetInstanceID();
    const Vector3f eye = m_CameraObject->QueryComponent<Transform>()->GetPosition();
    // Offsets the draw from the eye along world z. The camera is not rotated, so 10 lies in front
    // of it and -10 behind.
    auto drawAt = [id, eye](float z) {
        IntermediateRenderer* r = new IntermediateRenderer();
        Matrix4x4f m;
        m.SetTranslate(eye + Vector3f(0, 0, z));
        r->Initialize(m, AABB{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)}, 0, 0, 0, false);
        EXPECT_TRUE(GetCameraIntermediateRenderers(id).Add(r, kIntermediateRendererDefaultSceneMask));
        return r;
    };
    IntermediateRenderer* seen = drawAt(10.0f);
    drawAt(-10.0f);
    {
        CullResults results;
        m_Camera->Cull(results, 0);
        ASSERT_TRUE(results.culled);
        // Two draws were added, but the one behind the camera is culled.
        ASSERT_EQ(results.visible[kSceneListExternal0].size, 1);
        // Draws added after culling (from a render callback) may move the
        // list's arrays; the culled draw is still the one prepared.
        for (int i = 0; i < 100; ++i)
            drawAt(20.0f);
        // The hundred later draws are in front of the camera too, but they are not part of this
        // cull. Preparation has to find the first draw exactly once by its pointer.
        RenderNodeQueue queue;
        PrepareRenderNodesForCulling(results, kPrepareForCamera, queue);
        int found = 0;
        for (int32_t i = 0; i < queue.GetPreparedCount(); ++i)
            found += queue.nodes[i].renderer == seen ? 1 : 0;
        EXPECT_EQ(found, 1);
    }
    GameObject* otherObject = CreateGameObjectWithComponents("Other Camera", {"Transform", "Camera"});
    // Placed at the same spot, so the other camera would see the draw if it were not kept under
    // the first camera's ID.
    otherObject->QueryComponent<Transform>()->SetPosition(eye);
    {
        CullResults results;
        otherObject->QueryComponent<Camera>()->Cull(results, 0);
        EXPECT_EQ(results.visible[kSceneListExternal0].size, 0);
    }
    DestroyObject(otherObject);
    ClearCameraIntermediateRenderers(id);
}
}
