// The renderer scene: node moves on removal, the static part that follows
// occlusion data, changes queued while the scene is iterated, visibility
// messages once per change, and the cullingFinished event's capacity.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/Camera/CullingTestSupport.h"
#include "tests/support/DeathTest.h"

using culltest::LogCapture;
using culltest::SceneTestRenderer;

namespace
{
struct SceneFixture
{
    RendererScene scene;
    std::vector<std::unique_ptr<SceneTestRenderer>> renderers;

    SceneTestRenderer& Add(uint32_t layer = 0)
    {
        renderers.push_back(std::make_unique<SceneTestRenderer>(kRendererBillboard, layer, static_cast<int32_t>(renderers.size() + 1)));
        renderers.back()->Join(scene);
        return *renderers.back();
    }
    // Culling's hand-over: lists 0 and 1 (static and dynamic indices).
    void MarkVisible(const std::vector<int32_t>& handles)
    {
        std::vector<int32_t> staticIndices, dynamicIndices;
        for (int32_t h : handles)
            (h < scene.GetStaticNodeCount() ? staticIndices : dynamicIndices).push_back(h < scene.GetStaticNodeCount() ? h : h - scene.GetStaticNodeCount());
        VisibleNodeList lists[kVisibleListCount];
        lists[0] = VisibleNodeList{staticIndices.data(), static_cast<int32_t>(staticIndices.size()), 0};
        lists[1] = VisibleNodeList{dynamicIndices.data(), static_cast<int32_t>(dynamicIndices.size()), 0};
        scene.OnCullingFinished(lists);
    }
};

TEST(RendererSceneTest, RemovalMovesTheLastDynamicNodeIntoTheSlot)
{
    const struct
    {
        int removed;
        std::vector<int32_t> remainingIDs;  // node order afterwards
    } cases[] = {
        {2, {1, 2}},     // the last: nothing moves
        {0, {3, 2}},     // the last takes slot 0
        {1, {1, 3}},
    };
    for (const auto& c : cases)
    {
        SceneFixture f;
        for (int i = 0; i < 3; ++i)
            f.Add();
        f.scene.GetBounds(2) = AABB{Vector3f(7, 0, 0), Vector3f(1, 1, 1)};
        f.MarkVisible({2});
        SceneTestRenderer& gone = *f.renderers[static_cast<size_t>(c.removed)];
        EXPECT_EQ(f.scene.RemoveRenderer(gone.GetSceneHandle()), &gone);
        gone.SetSceneHandle(-1);
        ASSERT_EQ(f.scene.GetNodeCount(), 2) << c.removed;
        for (int32_t h = 0; h < 2; ++h)
        {
            const SceneTestRenderer* r = static_cast<const SceneTestRenderer*>(f.scene.GetNode(h).renderer);
            EXPECT_EQ(r->GetID(), c.remainingIDs[static_cast<size_t>(h)]) << c.removed;
            EXPECT_EQ(r->GetSceneHandle(), h) << "the moved renderer learns its handle";
        }
        // The moved node took its box and visibility state along.
        const int32_t third = f.renderers[2]->GetSceneHandle();
        if (third >= 0)
        {
            EXPECT_EQ(f.scene.GetBounds(third).center.x, 7.0f);
            EXPECT_EQ(f.scene.GetVisibilityState(third), kVisibleThisFrame | kBecameVisibleSent);
        }
    }
}

TEST(RendererSceneTest, InvalidHandlesAreRefusedWithAnError)
{
    SceneFixture f;
    f.Add();
    LogCapture log;
    for (int32_t handle : {-1, f.scene.GetNodeCount()})
        EXPECT_EQ(f.scene.RemoveRenderer(handle), nullptr) << handle;
    EXPECT_EQ(log.Count("Invalid SceneHandle"), 2u);
    EXPECT_EQ(f.scene.GetNodeCount(), 1);
}

// Occlusion data over three objects: two name renderers of a loaded scene
// (one of them not loaded), one lies outside the instance-ID table.
TEST(RendererSceneTest, OcclusionOrderPutsObjectIOnNodeIAndKeepsEmptySlots)
{
    SceneFixture f;
    SceneTestRenderer& dynamicOne = f.Add();
    SceneOcclusionData data;
    SceneOcclusionData::SceneEntry entry;
    entry.sceneGUID[0] = 0x42;
    entry.firstIndex = 0;
    entry.objectCount = 2;
    data.scenes.push_back(entry);
    data.objectTableIndices.push_back(1);
    data.objectTableIndices.push_back(0);
    data.objectTableIndices.push_back(9);
    SceneOcclusionSettings settings;
    settings.data = &data;
    settings.sceneGUID[0] = 0x42;
    settings.staticRendererIDs.push_back(987654);  // no such object
    settings.staticRendererIDs.push_back(987655);
    const SceneOcclusionSettings* scenes[] = {&settings};
    f.scene.SetOcclusionSource(&data, scenes, 1);
    f.scene.PrepareForRendering();
    ASSERT_EQ(f.scene.GetStaticNodeCount(), 3);
    ASSERT_EQ(f.scene.GetNodeCount(), 4);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(f.scene.GetNode(i).renderer, nullptr) << i;
        EXPECT_EQ(f.scene.GetNode(i).occlusionIndex, i);
        EXPECT_EQ(f.scene.GetBounds(i), (AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)}));
    }
    EXPECT_EQ(dynamicOne.GetSceneHandle(), 3);
    EXPECT_EQ(f.scene.GetDynamicNodeCount(), 1);
    EXPECT_EQ(f.scene.GetDynamicNodes()[0].renderer, &dynamicOne);

    // A static slot stays when its renderer goes; clearing the order drops
    // the empty slots and keeps the renderers' nodes.
    f.MarkVisible({1});
    EXPECT_EQ(f.scene.RemoveRenderer(1), nullptr);
    EXPECT_EQ(f.scene.GetNodeCount(), 4);
    f.scene.ClearOcclusionOrder();
    EXPECT_EQ(f.scene.GetStaticNodeCount(), 0);
    ASSERT_EQ(f.scene.GetNodeCount(), 1);
    EXPECT_EQ(f.scene.GetNode(0).renderer, &dynamicOne);
    EXPECT_EQ(dynamicOne.GetSceneHandle(), 0);
}

// A scene is found by all sixteen bytes of its GUID; the table holds the
// renderers of every scene.
TEST(RendererSceneTest, OcclusionDataFindsScenesByTheWholeGUID)
{
    SceneOcclusionData data;
    SceneOcclusionData::SceneEntry a, b;
    a.sceneGUID[0] = 7;
    a.objectCount = 3;
    b.sceneGUID[0] = 7;
    b.sceneGUID[15] = 1;
    b.firstIndex = 3;
    b.objectCount = 4;
    data.scenes.push_back(a);
    data.scenes.push_back(b);
    EXPECT_EQ(data.FindScene(b.sceneGUID), &data.scenes[1]);
    EXPECT_EQ(data.FindScene(a.sceneGUID), &data.scenes[0]);
    uint8_t other[16] = {};
    other[0] = 7;
    other[12] = 1;
    EXPECT_EQ(data.FindScene(other), nullptr);
    EXPECT_EQ(data.GetTotalRendererCount(), 7);
}

TEST(RendererSceneTest, ChangesDuringIterationAreQueuedAndEndWithOneNode)
{
    SceneFixture f;
    SceneTestRenderer& a = f.Add();
    SceneTestRenderer& b = f.Add();
    RendererScene::ChangeIterationDepth(f.scene, true);
    // Removed and added again within the pass: the addition waits for the removal.
    a.Leave();
    EXPECT_EQ(f.scene.GetNodeCount(), 2) << "the node stays while jobs may read it";
    EXPECT_NE(f.scene.GetNode(0).flags & kSceneNodeRemovalPending, 0u);
    a.wantInScene = true;
    a.UpdateSceneRegistration();
    EXPECT_EQ(a.GetSceneHandle(), -1);
    EXPECT_TRUE(f.scene.HasPendingAdd(&a));
    // A new renderer queued and cancelled never arrives.
    SceneTestRenderer late(kRendererBillboard, 0, 99);
    late.Join(f.scene);
    f.scene.CancelPendingAdd(&late);
    RendererScene::ChangeIterationDepth(f.scene, false);
    f.scene.ApplyPendingChanges();
    ASSERT_EQ(f.scene.GetNodeCount(), 2);
    int nodesOfA = 0;
    for (int32_t h = 0; h < f.scene.GetNodeCount(); ++h)
    {
        nodesOfA += f.scene.GetNode(h).renderer == &a;
        EXPECT_EQ(f.scene.GetNode(h).flags & kSceneNodeRemovalPending, 0u);
        EXPECT_NE(f.scene.GetNode(h).renderer, &late);
    }
    EXPECT_EQ(nodesOfA, 1);
    EXPECT_EQ(f.scene.GetNode(a.GetSceneHandle()).renderer, &a);
    EXPECT_EQ(f.scene.GetNode(b.GetSceneHandle()).renderer, &b);
}

TEST(RendererSceneTest, VisibilityMessagesOncePerChange)
{
    SceneFixture f;
    SceneTestRenderer& a = f.Add();
    SceneTestRenderer& b = f.Add();
    // Frame 1: two cameras see a; one sees b.
    f.MarkVisible({a.GetSceneHandle(), b.GetSceneHandle()});
    f.MarkVisible({a.GetSceneHandle()});
    f.scene.NotifyInvisible();
    // Frame 2: a stays visible, b is not seen.
    f.MarkVisible({a.GetSceneHandle()});
    f.scene.NotifyInvisible();
    // Frame 3: nobody is seen.
    f.scene.NotifyInvisible();
    EXPECT_EQ(a.becameVisible, 1);
    EXPECT_EQ(b.becameVisible, 1);
    EXPECT_EQ(b.becameInvisible, 1) << "at the first notification after it stopped being seen";
    EXPECT_EQ(a.becameInvisible, 1);
}

// A handler that adds a renderer from the becoming-visible message: queued,
// applied by the next notification pass.
class AddingRenderer : public SceneTestRenderer
{
public:
    void BecameVisible() override
    {
        SceneTestRenderer::BecameVisible();
        added.Join(*scene);
        EXPECT_EQ(added.GetSceneHandle(), -1);
        EXPECT_EQ(scene->AddIntermediateRenderer(&added), -1) << "no transient renderers during the pass";
    }
    SceneTestRenderer added{kRendererBillboard, 0, 77};
};

TEST(RendererSceneTest, RenderersAddedFromVisibilityHandlersWaitForThePass)
{
    SceneFixture f;
    AddingRenderer adder;
    adder.Join(f.scene);
    LogCapture log;
    f.MarkVisible({adder.GetSceneHandle()});
    EXPECT_EQ(f.scene.GetNodeCount(), 1);
    f.scene.NotifyInvisible();
    EXPECT_EQ(f.scene.GetNodeCount(), 2);
    EXPECT_EQ(f.scene.GetNode(adder.added.GetSceneHandle()).renderer, &adder.added);
    EXPECT_EQ(f.scene.AddIntermediateRenderer(&adder.added), 0) << "allowed again after the pass";
    f.scene.ClearIntermediateRenderers();
    EXPECT_EQ(f.scene.GetIntermediateNodeCount(), 0);
}

void CullingFinishedFiller(const void*, const void*) {}
void CullingFinishedKeyed(const void*, const void*, const void*) {}

TEST(RendererSceneTest, TheHundredAndTwentyNinthCullingHandlerIsRefused)
{
    CullingCallbackArray& event = GetEngineCallbackRegistry().cullingFinished;
    const uint32_t before = event.GetNumRegistered();
    std::vector<int> keys(kMaxCallback);
    uint32_t added = 0;
    for (int& key : keys)
        if (event.GetNumRegistered() < static_cast<uint32_t>(kMaxCallback))
        {
            event.Register(nullptr, &CullingFinishedKeyed, &key);
            ++added;
        }
    ASSERT_EQ(event.GetNumRegistered(), static_cast<uint32_t>(kMaxCallback));
    ZERUZ_EXPECT_DEATH(event.Register(&CullingFinishedFiller), "Callback registration failed\\. Increase kMaxCallback\\.");
    EXPECT_FALSE(event.IsRegistered(&CullingFinishedFiller));
    for (uint32_t i = 0; i < added; ++i)
        event.Unregister(&CullingFinishedKeyed, &keys[i]);
    EXPECT_EQ(event.GetNumRegistered(), before);
}
}
