// The mesh combine volume over quad prefabs the data builder wrote: which
// renderers it accepts, which it takes from the list by its box, and the
// merged mesh it ends with at the origin.
#include <gtest/gtest.h>

#include "game/actors/SetPieceUtilities.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
using Game::GameUtil;
using Game::MeshCombineVolume;

class MeshCombineVolumeTest : public SceneUtilFixture
{
protected:
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        m_PreviousFactory = Game::Services::m_hObjectFactory;
        // A bare factory: only its scene utilities are used.
        Game::Services::m_hObjectFactory = static_cast<Game::ObjectFactory*>(rt::NewObject(rt::ClassOf<Game::ObjectFactory>()));
        Game::Services::m_hObjectFactory->m_hSceneUtil = m_Util;
        m_Volume = rt::New<Z::GameObject>(Str("Volume"))->AddComponent<MeshCombineVolume>();
    }
    void TearDown() override
    {
        m_Volume = nullptr;
        Game::Services::m_hObjectFactory = m_PreviousFactory;
        m_PreviousFactory = nullptr;
        SceneUtilFixture::TearDown();
    }
    Ref<Z::Renderer> QuadAt(float x, float y)
    {
        Ref<Z::GameObject> go = Instance("Prefabs/Quad");
        go->get_transform()->set_position(Z::Vector3(x, y, 0.0f));
        return GameUtil::GetRenderer(go);
    }
    Ref<Z::Mesh> QuadMesh(Ref<Z::Renderer> r) { return GameUtil::GetMeshFilter(r->get_gameObject())->get_sharedMesh(); }

    Ref<Game::ObjectFactory> m_PreviousFactory;
    Ref<MeshCombineVolume> m_Volume;
};

TEST_F(MeshCombineVolumeTest, AcceptsListedMeshesOfItsMaterialOnly)
{
    Ref<Z::Renderer> quad = QuadAt(0.0f, 0.0f);
    EXPECT_TRUE(m_Volume->m_hMeshes != nullptr);
    EXPECT_EQ(m_Volume->m_hMeshes->get_Count(), 0);
    EXPECT_FALSE(m_Volume->Accepts(quad)) << "an empty list takes nothing";
    m_Volume->m_hMeshes->Add(QuadMesh(quad));
    EXPECT_TRUE(m_Volume->Accepts(quad));
    EXPECT_FALSE(m_Volume->Accepts(nullptr));

    m_Volume->m_hMaterial = quad->get_sharedMaterial();
    EXPECT_TRUE(m_Volume->Accepts(quad));
    m_Volume->m_hMaterial = rt::New<Z::Material>(quad->get_sharedMaterial());
    EXPECT_FALSE(m_Volume->Accepts(quad)) << "another material";

    // Missing meshes leave the list; the others stay in order.
    m_Volume->m_hMeshes = rt::New<Game::List<Ref<Z::Mesh>>>();
    m_Volume->m_hMeshes->Add(nullptr);
    m_Volume->m_hMeshes->Add(QuadMesh(quad));
    m_Volume->m_hMeshes->Add(nullptr);
    m_Volume->RemoveMissing();
    ASSERT_EQ(m_Volume->m_hMeshes->get_Count(), 1);
    EXPECT_EQ(m_Volume->m_hMeshes->get_Item(0).Get(), QuadMesh(quad).Get());
}

TEST_F(MeshCombineVolumeTest, CollectTakesTheRenderersInItsBoxAndMergesThemAtTheOrigin)
{
    Ref<Z::Transform> t = m_Volume->get_transform();
    t->set_position(Z::Vector3(1.0f, 0.0f, 0.0f));
    t->set_localScale(Z::Vector3(4.0f, 4.0f, 4.0f));
    // The box: centred on (1, 0, 0), 2 wide.
    const Z::Bounds box = m_Volume->GetBounds();
    EXPECT_EQ(box.get_center(), Z::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(box.get_size(), Z::Vector3(2.0f, 2.0f, 2.0f));

    Ref<Z::Renderer> left = QuadAt(0.5f, 0.0f), right = QuadAt(1.5f, 0.0f), far = QuadAt(10.0f, 0.0f);
    m_Volume->m_hMeshes->Add(QuadMesh(left));
    Ref<Game::List<Ref<Z::Renderer>>> list = rt::New<Game::List<Ref<Z::Renderer>>>();
    list->Add(left);
    list->Add(far);
    list->Add(right);
    m_Volume->Collect(list);

    ASSERT_EQ(list->get_Count(), 1);
    EXPECT_EQ(list->get_Item(0).Get(), far.Get());
    EXPECT_EQ(t->get_position(), Z::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(t->get_localScale(), Z::Vector3(1.0f, 1.0f, 1.0f));
    Ref<Z::Mesh> merged = Game::SceneUtil::GetSharedMesh(m_Volume->get_gameObject());
    ASSERT_NE(merged.Get(), nullptr);
    EXPECT_EQ(merged->get_vertexCount(), 8);
    // The quad mesh spans x -4 to 1: the two at x 0.5 and 1.5 stay where
    // they stood in the world, from -3.5 to 2.5.
    EXPECT_FLOAT_EQ(merged->get_bounds().get_min().x, -3.5f);
    EXPECT_FLOAT_EQ(merged->get_bounds().get_max().x, 2.5f);
    EXPECT_TRUE(left == nullptr) << "the taken quads are merged away";
    EXPECT_FALSE(far == nullptr);
}
}  // namespace
}  // namespace scenefixture
