// A camera's culling over a LOD group record filled in place (no group
// component exists): the renderer of the inactive level is culled, both
// levels are drawn while they cross-fade and the prepared nodes carry each
// level's share of the fade, and the camera's LOD state goes with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/TimeSinceStartup.h"
#include "Runtime/Transform/Transform.h"

namespace
{
double g_LODCullNow = 100.0;
double LODCullClock()
{
    return g_LODCullNow;
}
float LODCullFrameDelta()
{
    return 0.1f;
}

class CameraLODCulling : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = GetLODGroupManager();
        ASSERT_NE(m_Manager, nullptr) << "the camera library brings the LOD manager";
        m_Manager->SetClock(&LODCullClock);
        SetCameraLODFrameDeltaSource(&LODCullFrameDelta);
        m_Cube = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Cube->Reset();
        Vector3f p[8];
        for (int i = 0; i < 8; ++i)
            p[i] = Vector3f((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        m_Cube->SetVertices(p, 8);
        const uint32_t tris[6] = {0, 1, 2, 2, 1, 3};
        m_Cube->SetSubMeshCount(1);
        m_Cube->SetIndices(tris, 6, 0, kPrimitiveTriangles, 0);
        m_Cube->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

        // Levels at screen heights 0.5 and 0.1 of a group of size 1: LOD 0
        // up to relative distance 2, LOD 1 up to 10, culled beyond.
        m_Group.instanceID = 424242;
        m_Group.lods.resize(2);
        m_Group.lods[0].screenRelativeHeight = 0.5f;
        m_Group.lods[1].screenRelativeHeight = 0.1f;
        m_Fine = MakeLevelRenderer("Fine", 1);
        m_Coarse = MakeLevelRenderer("Coarse", 2);
        m_Group.lods[0].renderers.push_back(m_Fine->GetInstanceID());
        m_Group.lods[1].renderers.push_back(m_Coarse->GetInstanceID());
        // The group takes the next table entry before the camera first culls:
        // camera states are sized when made.
        m_Group.lodGroupIndex = static_cast<uint32_t>(m_Manager->GetGroups().size());
        m_Manager->GetGroups().push_back(LODGroupData());
        for (MeshRenderer* r : {m_Fine, m_Coarse})
        {
            RendererSceneNode& node = GetRendererScene().GetNode(r->GetSceneHandle());
            node.flags = (node.flags & ~kSceneNodeLODGroupMask) | m_Group.lodGroupIndex;
        }
        m_CameraObject = CreateGameObjectWithComponents("LOD Camera", {"Transform", "Camera"});
        m_Camera = m_CameraObject->QueryComponent<Camera>();
    }
    void TearDown() override
    {
        if (m_CameraObject != nullptr)
            DestroyObject(m_CameraObject);
        DestroyObject(&m_Fine->GetGameObject());
        DestroyObject(&m_Coarse->GetGameObject());
        DestroySingleObject(m_Cube);
        m_Manager->GetGroups().resize_initialized(m_Group.lodGroupIndex);
        m_Manager->SetClock(&GetTimeSinceStartup);
        SetCameraLODFrameDeltaSource(nullptr);
    }
    MeshRenderer* MakeLevelRenderer(const char* name, uint8_t lodMask)
    {
        GameObject* go = CreateGameObjectWithComponents(name, {"Transform", "MeshFilter", "MeshRenderer"});
        go->QueryComponent<MeshFilter>()->SetSharedMesh(m_Cube->GetInstanceID());
        MeshRenderer* r = go->QueryComponent<MeshRenderer>();
        EXPECT_TRUE(r->IsInScene());
        GetRendererScene().GetNode(r->GetSceneHandle()).lodMask = lodMask;
        return r;
    }
    // Puts the group and its renderers at depth z in front of the camera.
    void PlaceGroup(float z)
    {
        for (MeshRenderer* r : {m_Fine, m_Coarse})
            r->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, z));
        m_Manager->UpdateGroupParameters(m_Group.lodGroupIndex, m_Group, Vector3f(0, 0, z), 1.0f);
    }
    // One cull a frame later: the visible renderers' names with the LOD fade
    // of their prepared nodes.
    std::map<std::string, float> CullFrame(double advance = 0.01)
    {
        g_LODCullNow += advance;
        GetRendererUpdateManager().UpdateFrame();
        CullResults results;
        m_Camera->Cull(results, 0);
        EXPECT_TRUE(results.culled);
        return Prepare(results);
    }
    std::map<std::string, float> Prepare(CullResults& results)
    {
        RenderNodeQueue queue;
        PrepareRenderNodesForCulling(results, kPrepareForCamera, queue);
        std::map<std::string, float> seen;
        for (int32_t i = 0; i < queue.GetPreparedCount(); ++i)
        {
            const BaseRenderer* r = queue.nodes[i].renderer;
            if (r == m_Fine || r == m_Coarse)
                seen[static_cast<const MeshRenderer*>(r)->GetGameObject().GetName()] = queue.nodes[i].lodFade;
        }
        return seen;
    }

    LODGroupManager* m_Manager = nullptr;
    Mesh* m_Cube = nullptr;
    LODGroup m_Group;
    MeshRenderer* m_Fine = nullptr;
    MeshRenderer* m_Coarse = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
};

TEST_F(CameraLODCulling, TheGroupsActiveLevelDecidesWhichRendererIsDrawn)
{
    // Relative distance = depth x 2 tan(30 degrees) for the default camera.
    struct Case { float z; std::map<std::string, float> want; };
    const Case cases[] = {
        {1.5f, {{"Fine", 0.0f}}},    // d 1.73: LOD 0
        {5.0f, {{"Coarse", 0.0f}}},  // d 5.77: LOD 1
        {20.0f, {}},                 // d 23.1: past the cull distance 10
        {1.5f, {{"Fine", 0.0f}}},
    };
    size_t states = 0;
    for (const Case& c : cases)
    {
        PlaceGroup(c.z);
        EXPECT_EQ(CullFrame(), c.want) << "group at depth " << c.z;
        if (states == 0)
            states = m_Manager->GetCameraStateCount();
        EXPECT_EQ(m_Manager->GetCameraStateCount(), states) << "the camera keeps one state";
    }
    DestroyObject(m_CameraObject);
    m_CameraObject = nullptr;
    EXPECT_EQ(m_Manager->GetCameraStateCount(), states - 1) << "a destroyed camera's state goes";
}

TEST_F(CameraLODCulling, CrossFadingLevelsAreBothDrawnWithTheirShareOfTheFade)
{
    // A fade band before LOD 0's distance: 2 - 1 / (0.5 + 0.5 x 0.5) = 2/3.
    m_Group.fadeStyle = kLODFadeCrossFade;
    m_Group.lods[0].fadeTransitionWidth = 0.5f;
    PlaceGroup(1.5f);
    const float fade = (2.0f - 1.5f * 2.0f * std::tan(3.14159265f / 6.0f)) / (2.0f / 3.0f);
    const std::map<std::string, float> seen = CullFrame();
    ASSERT_EQ(seen.size(), 2u) << "both levels of the fade are drawn";
    EXPECT_NEAR(seen.at("Fine"), fade, 1e-4f);
    EXPECT_NEAR(seen.at("Coarse"), 1.0f - fade, 1e-4f);
}

TEST_F(CameraLODCulling, AGroupBehindManyOthersKeepsItsFadeInTheResults)
{
    // A scene of more groups than the results hold in place: this cull's
    // masks and fades move to a block of their own and the nodes read them.
    const uint32_t first = m_Group.lodGroupIndex;
    m_Group.lodGroupIndex = first + 150;
    m_Manager->GetGroups().resize_initialized(m_Group.lodGroupIndex + 1);
    for (MeshRenderer* r : {m_Fine, m_Coarse})
    {
        RendererSceneNode& node = GetRendererScene().GetNode(r->GetSceneHandle());
        node.flags = (node.flags & ~kSceneNodeLODGroupMask) | m_Group.lodGroupIndex;
    }
    m_Group.fadeStyle = kLODFadeCrossFade;
    m_Group.lods[0].fadeTransitionWidth = 0.5f;
    PlaceGroup(1.5f);
    const float fade = (2.0f - 1.5f * 2.0f * std::tan(3.14159265f / 6.0f)) / (2.0f / 3.0f);
    const std::map<std::string, float> seen = CullFrame();
    m_Group.lodGroupIndex = first;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen.at("Fine"), fade, 1e-4f);
    EXPECT_NEAR(seen.at("Coarse"), 1.0f - fade, 1e-4f);
}

TEST_F(CameraLODCulling, AnAnimatedFadeStepsOncePerFrameDelta)
{
    // Moving from LOD 0 to LOD 1 starts at the finer level's full weight and
    // steps by frame delta / fade duration (0.1 / 0.5) a cull.
    m_Group.fadeStyle = kLODFadeCrossFade;
    m_Group.animateCrossFading = true;
    PlaceGroup(1.0f);
    EXPECT_EQ(CullFrame(), (std::map<std::string, float>{{"Fine", 0.0f}}));
    PlaceGroup(5.0f);
    const float weights[] = {0.999f, 0.8f, 0.6f};
    for (float w : weights)
    {
        const std::map<std::string, float> seen = CullFrame();
        ASSERT_EQ(seen.size(), 2u) << "fade at " << w;
        EXPECT_NEAR(seen.at("Fine"), w, 1e-5f);
        EXPECT_NEAR(seen.at("Coarse"), 1.0f - w, 1e-5f);
    }
    // A second cull within the same millisecond shares the last step.
    EXPECT_NEAR(CullFrame(0.0).at("Fine"), 0.6f, 1e-5f);
    EXPECT_NEAR(CullFrame().at("Fine"), 0.4f, 1e-5f);
}

TEST_F(CameraLODCulling, ResultsKeepTheirFadesWhenTheCameraStateGoes)
{
    // Between the cull and the preparation of its nodes, the camera's LOD
    // state is freed (the camera destroyed, or another camera's cull a
    // second later ages it out), or a node's LOD data index moves past the
    // list: the results still give this cull's fades, and an index past the
    // list gives none.
    enum Change { kCameraDestroyed, kStateAgedOut, kIndexPastTheList };
    struct Case
    {
        const char* what;
        Change change;
        bool fadesKept;
    };
    const Case cases[] = {
        {"camera destroyed", kCameraDestroyed, true},
        {"state aged out by another camera", kStateAgedOut, true},
        {"index past the list", kIndexPastTheList, false},
    };
    m_Group.fadeStyle = kLODFadeCrossFade;
    m_Group.lods[0].fadeTransitionWidth = 0.5f;
    const float fade = (2.0f - 1.5f * 2.0f * std::tan(3.14159265f / 6.0f)) / (2.0f / 3.0f);
    for (const Case& c : cases)
    {
        if (m_CameraObject == nullptr)
        {
            m_CameraObject = CreateGameObjectWithComponents("LOD Camera", {"Transform", "Camera"});
            m_Camera = m_CameraObject->QueryComponent<Camera>();
        }
        PlaceGroup(1.5f);
        g_LODCullNow += 0.01;
        GetRendererUpdateManager().UpdateFrame();
        CullResults results;
        m_Camera->Cull(results, 0);
        ASSERT_TRUE(results.culled) << c.what;
        if (c.change == kCameraDestroyed)
        {
            DestroyObject(m_CameraObject);
            m_CameraObject = nullptr;
        }
        else if (c.change == kStateAgedOut)
        {
            GameObject* other = CreateGameObjectWithComponents("Other Camera", {"Transform", "Camera"});
            g_LODCullNow += 1.0;
            CullResults late;
            other->QueryComponent<Camera>()->Cull(late, 0);
            DestroyObject(other);
        }
        else
        {
            for (MeshRenderer* r : {m_Fine, m_Coarse})
                GetRendererScene().GetNode(r->GetSceneHandle()).lodDataIndex = 7;
        }
        const std::map<std::string, float> seen = Prepare(results);
        ASSERT_EQ(seen.size(), 2u) << c.what;
        EXPECT_NEAR(seen.at("Fine"), c.fadesKept ? fade : 0.0f, 1e-4f) << c.what;
        EXPECT_NEAR(seen.at("Coarse"), c.fadesKept ? 1.0f - fade : 0.0f, 1e-4f) << c.what;
        for (MeshRenderer* r : {m_Fine, m_Coarse})
            GetRendererScene().GetNode(r->GetSceneHandle()).lodDataIndex = 0;
    }
}
}
