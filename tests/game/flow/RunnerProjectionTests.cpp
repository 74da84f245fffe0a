// The level runner's projections of world points through the game camera's
// engine camera onto the viewport and the 16:9 view, in the scene
// utilities' world (which has cameras).
#include <gtest/gtest.h>

#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "game/flow/LevelRunner.h"
#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/GameFlowController.h"
#include "game/levelobjects/ClipTimeline.h"
#include "game/scene/SceneNode.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
namespace
{
class RunnerProjection : public SceneUtilFixture
{
protected:
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        m_Previous = gametest::InstallFixedScreen();
        Game::Services::m_hScreenMetrics = nullptr;
        Ref<Z::GameObject> view = rt::New<Z::GameObject>(Str(Game::GameCamera::kCameraObjectName));
        m_Camera = view->AddComponent<Z::Camera>();
        m_Camera->set_farClipPlane(100.0f);
        m_Runner = rt::New<Z::GameObject>(Str("Runner"))->AddComponent<Game::LevelRunner>();
        m_Runner->m_hCamera = rt::New<Game::GameCamera>(m_Runner, view);
        Ref<Game::ScreenMetrics> screen = Game::Services::GetScreenMetrics();
        m_W = static_cast<float>(screen->GetViewWidth());
        m_H = static_cast<float>(screen->GetViewHeight());
        m_S = static_cast<float>(screen->GetScreenHeight());
    }
    void TearDown() override
    {
        m_Runner = nullptr;
        m_Camera = nullptr;
        gametest::RestoreScreen(m_Previous);
        Game::Services::m_hScreenMetrics = nullptr;
        SceneUtilFixture::TearDown();
    }
    // The world point the camera shows at this viewport point.
    Z::Vector3 At(float x, float y, float z) { return m_Camera->ViewportToWorldPoint(Z::Vector3(x, y, z), Z::Camera::Mono); }

    void* m_Previous = nullptr;
    Ref<Z::Camera> m_Camera;
    Ref<Game::LevelRunner> m_Runner;
    float m_W = 0.0f, m_H = 0.0f, m_S = 0.0f;
};

TEST_F(RunnerProjection, EdgeMarkersWidenByTheMarginAndClampJustInsideTheView)
{
    ASSERT_EQ(m_W, 1280.0f);
    ASSERT_EQ(m_H, 720.0f);
    const Z::Vector2 margin(0.9f, 0.9f);
    Z::Vector2 offset(7.0f, 7.0f), marker(7.0f, 7.0f);
    // On the view, but within the margin of its right side.
    EXPECT_TRUE(m_Runner->GetEdgeMarker(&offset, &marker, &margin, At(0.95f, 0.5f, 10.0f)));
    EXPECT_NEAR(marker.x, 1.05f, 1e-4f);
    EXPECT_NEAR(offset.x, 0.45f * m_W, 1e-3f * m_W);
    EXPECT_NEAR(offset.y, 0.0f, 1e-3f * m_H);
    // Without a margin it is on screen: nothing reported.
    EXPECT_FALSE(m_Runner->GetEdgeMarker(&offset, &marker, nullptr, At(0.95f, 0.5f, 10.0f)));
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(marker.x, 0.0f);
    // Well off the view to the lower left: the offset stops at 0.001.
    EXPECT_TRUE(m_Runner->GetEdgeMarker(&offset, &marker, nullptr, At(-0.5f, -0.25f, 10.0f)));
    EXPECT_NEAR(marker.x, -0.5f, 1e-4f);
    EXPECT_NEAR(marker.y, -0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(offset.x, (0.001f - 0.5f) * m_W);
    EXPECT_FLOAT_EQ(offset.y, (0.001f - 0.5f) * m_H);
}

TEST_F(RunnerProjection, ScreenOffsetsNeedThePointInsideTheViewAndBeforeTheFarPlane)
{
    Z::Vector2 offset;
    EXPECT_TRUE(m_Runner->WorldToScreenOffset(&offset, At(0.75f, 0.25f, 10.0f)));
    EXPECT_NEAR(offset.x, 0.25f * m_W, 1e-3f * m_W);
    EXPECT_NEAR(offset.y, -0.25f * m_H, 1e-3f * m_H);
    const struct
    {
        const char* what;
        Z::Vector3 world;
    } outside[] = {
        {"beyond the far plane", At(0.5f, 0.5f, 150.0f)},
        {"off the right side", At(1.0f, 0.5f, 10.0f)},
        {"off the bottom", At(0.5f, -0.01f, 10.0f)},
        {"behind the camera", Z::Vector3(0.0f, 0.0f, -10.0f)},
    };
    for (const auto& c : outside)
    {
        offset = Z::Vector2(3.0f, 3.0f);
        EXPECT_FALSE(m_Runner->WorldToScreenOffset(&offset, c.world)) << c.what;
        EXPECT_EQ(offset.x, 0.0f) << c.what;
        EXPECT_EQ(offset.y, 0.0f) << c.what;
    }
    // An object's viewport offset scales only the vertical part, by the
    // view's share of the screen height.
    Ref<Z::GameObject> object = rt::New<Z::GameObject>(Str("Object"));
    object->get_transform()->set_position(At(0.75f, 0.25f, 10.0f));
    const Z::Vector3 v = m_Runner->GetObjectViewportOffset(object->get_transform());
    EXPECT_NEAR(v.x, 0.25f, 1e-4f);
    EXPECT_NEAR(v.y, -0.25f * m_H / m_S, 1e-4f);
    EXPECT_NEAR(v.z, 10.0f, 1e-3f);
}

// The session's viewport offsets of player 0 (through which the score and
// pickup popups find the player on screen) and of the slots' characters:
// the body's point less 0.5 with the vertical part scaled by the view's
// share of the screen height (the anchor's not scaled), zero for a slot
// that does not take part, and behind the camera without a runner; the
// visibility of a slot's model anchor at any distance in front; the slot
// state tables' lengths.
TEST_F(RunnerProjection, TheSessionFindsThePlayerAndTheSlotsCharactersInTheView)
{
    Ref<Game::GameFlowController> session = rt::New<Game::GameFlowController>();
    Ref<Game::GameFlowController> saved = Game::Services::m_hSession;
    Game::Services::m_hSession = session;
    EXPECT_EQ(session->GetPlayerViewportOffset(Z::Vector3()), Z::Vector3(0.0f, 0.0f, -1.0f)) << "no runner";
    EXPECT_FALSE(session->IsSlotCharacterVisible(0));
    EXPECT_EQ(session->GetCharacterViewportOffset(0), Z::Vector3(0.0f, 0.0f, -1.0f)) << "no runner";
    session->m_hRunner = m_Runner;
    auto character = [&](const char* name, Z::Vector3 body, Z::Vector3 anchor) {
        Ref<Game::Character> c = rt::New<Game::Character>();
        Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str(name));
        go->get_transform()->set_position(body);
        c->m_hBodyNode = rt::New<Game::SceneNode>();
        c->m_hBodyNode->m_hGameObject = go;
        c->m_hBodyNode->m_hTransform = go->get_transform();
        Ref<Z::GameObject> model = rt::New<Z::GameObject>(Str("Model"));
        model->get_transform()->set_position(anchor);
        c->m_hModel = model->AddComponent<Game::CharacterModel>();
        c->m_hModel->m_hAnchor = model->get_transform();
        return c;
    };
    Ref<Game::Character> player = character("Player", At(0.75f, 0.25f, 10.0f), At(0.5f, 0.9f, 200.0f));
    Ref<Game::Character> extra = character("Extra", At(0.2f, 0.6f, 5.0f), At(0.5f, 1.2f, 5.0f));
    session->SetPlayerRaw(player);
    session->SetExtraCharacter(2, extra);
    m_Runner->m_iPlayerMask = 0;
    EXPECT_EQ(session->GetPlayerViewportOffset(Z::Vector3()), Z::Vector3(0.0f, 0.0f, 0.0f)) << "slot 0 does not take part";
    EXPECT_EQ(session->GetSlotViewportOffset(2), Z::Vector3(0.0f, 0.0f, 0.0f));
    for (int32_t slot : {0, 2, 18, -1})
        EXPECT_EQ(session->GetCharacterViewportOffset(slot), Z::Vector3(0.0f, 0.0f, 0.0f)) << "slot " << slot << " takes no part";
    m_Runner->m_iPlayerMask = 1 | (1 << 2);

    // The characters' bodies over the camera's viewport, neither axis scaled.
    struct Row { int32_t slot; Z::Vector3 expected; };
    for (const Row& row : {Row{0, Z::Vector3(0.25f, -0.25f, 10.0f)}, Row{2, Z::Vector3(-0.3f, 0.1f, 5.0f)}})
    {
        const Z::Vector3 c = session->GetCharacterViewportOffset(row.slot);
        EXPECT_NEAR(c.x, row.expected.x, 1e-4f) << "slot " << row.slot;
        EXPECT_NEAR(c.y, row.expected.y, 1e-4f) << "slot " << row.slot;
        EXPECT_NEAR(c.z, row.expected.z, 1e-3f) << "slot " << row.slot;
    }

    const Z::Vector3 v = session->GetPlayerViewportOffset(Z::Vector3());
    EXPECT_NEAR(v.x, 0.25f, 1e-4f);
    EXPECT_NEAR(v.y, -0.25f * m_H / m_S, 1e-4f);
    EXPECT_NEAR(v.z, 10.0f, 1e-3f);
    // The offset moves the body's point before it is projected.
    const Z::Vector3 lifted = session->GetPlayerViewportOffset(At(0.75f, 0.5f, 10.0f) - At(0.75f, 0.25f, 10.0f));
    EXPECT_NEAR(lifted.y, 0.0f, 1e-4f);
    const Z::Vector3 e = session->GetSlotViewportOffset(2);
    EXPECT_NEAR(e.x, -0.3f, 1e-4f);
    EXPECT_NEAR(e.y, 0.1f * m_H / m_S, 1e-4f);
    EXPECT_NEAR(e.z, 5.0f, 1e-3f);
    const Z::Vector3 a = session->GetSlotAnchorViewportOffset(0);
    EXPECT_NEAR(a.x, 0.0f, 1e-4f);
    EXPECT_NEAR(a.y, 0.4f, 1e-4f) << "the anchor's offset is not scaled";
    EXPECT_NEAR(a.z, 200.0f, 1e-2f);

    // Beyond the far plane still counts; above the view or inactive not.
    EXPECT_TRUE(session->IsSlotCharacterVisible(0));
    EXPECT_FALSE(session->IsSlotCharacterVisible(2));
    EXPECT_FALSE(session->IsSlotCharacterVisible(1)) << "a slot that does not take part";
    player->m_bActive = false;
    EXPECT_FALSE(session->IsSlotCharacterVisible(0));

    m_Runner->m_hSlotStatesA = rt::NewArray<Ref<Game::SlotStateTable>>(3);
    (*m_Runner->m_hSlotStatesA)[2] = rt::New<Game::SlotStateTable>();
    (*m_Runner->m_hSlotStatesA)[2]->Add(77, false, 1.5f);
    EXPECT_EQ(session->GetSlotStateValue(2, 77), 1.5f);
    EXPECT_EQ(session->GetSlotStateValue(2, 78), 0.0f);
    EXPECT_EQ(session->GetSlotStateValue(1, 77), 0.0f);

    // A 2D level keeps no such offset here.
    m_Runner->m_b2DLevel = true;
    EXPECT_EQ(session->GetPlayerViewportOffset(Z::Vector3()).z, -1.0f);
    session->m_hRunner = nullptr;
    Game::Services::m_hSession = saved;
}
}  // namespace
// The level's global shader textures: an authored one kept, the others
// from their fixed resources when there are any (the fixture holds only
// the second), each bound for every shader, a missing one clearing what
// was bound under its name before.
using LevelGlobalTextures = SceneUtilFixture;

TEST_F(LevelGlobalTextures, ALevelsOwnOrItsResourcesAreBoundForEveryShader)
{
    ShaderPropertySheet& sheet = GetGlobalShaderProperties();
    Ref<Z::Texture> authored = Z::Resources::Load<Z::Texture>(Str("textures/authored"));
    ASSERT_NE(authored.Get(), nullptr);
    Z::Shader::SetGlobalTexture(Str(Game::LevelRunner::kGlobalTextureProperties[0]), authored);
    Ref<Game::LevelRunner> runner = rt::New<Z::GameObject>(Str("Runner"))->AddComponent<Game::LevelRunner>();
    runner->m_hGlobalTextureC = authored;
    runner->BindGlobalTextures();
    Ref<Z::Texture> fields[] = {runner->m_hGlobalTextureA, runner->m_hGlobalTextureB, runner->m_hGlobalTextureC, runner->m_hGlobalTextureD};
    const char* expected[] = {nullptr, "Tracked", "Authored", nullptr};
    for (int i = 0; i < Game::LevelRunner::kGlobalTextures; ++i)
    {
        const int offset = sheet.FindProperty(FastPropertyName(Game::LevelRunner::kGlobalTextureProperties[i]));
        ASSERT_GE(offset, 0) << i;
        if (expected[i] == nullptr)
        {
            EXPECT_EQ(fields[i].Get(), nullptr) << i;
            EXPECT_EQ(sheet.GetTextureBindingAtOffset(offset).textureId, 0) << i;
            continue;
        }
        ASSERT_NE(fields[i].Get(), nullptr) << i;
        EXPECT_EQ(rt::ToUtf8(fields[i]->get_name().Get()), expected[i]);
        TextureBindingFacts facts;
        ASSERT_TRUE(GetTextureBindingFacts(fields[i]->GetInstanceID(), facts)) << i;
        EXPECT_EQ(sheet.GetTextureBindingAtOffset(offset).textureId, facts.textureID) << i << ": bound as the texture's device texture";
    }
}
}  // namespace scenefixture
