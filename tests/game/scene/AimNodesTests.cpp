// The input service's aim visuals as scene nodes in a running engine: the
// reticle and ring trees under the HUD camera's object, the reticle root
// following the cursor, a rebuild in place, and the window's renderers.
#include <gtest/gtest.h>

#include <cmath>

#include "game/input/GameInput.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/input/InputTestSupport.h"
#include "tests/game/scene/SceneFixture.h"

namespace aimnodestest
{
using namespace Game;
namespace Z = ZeruzEngine;
typedef scenefixture::SceneUtilFixture AimNodes;

// The quad prefab's stand-in: a renderer over its own material.
Ref<ZeruzEngine::Renderer> AddQuadRenderer(Ref<SceneNode> node)
{
    node->m_hGameObject->AddComponent<ZeruzEngine::MeshFilter>();
    Ref<ZeruzEngine::Renderer> r = node->m_hGameObject->AddComponent<ZeruzEngine::MeshRenderer>();
    node->m_hRenderer = r;
    return r;
}

TEST_F(AimNodes, TheVisualsBuildUnderTheHudCameraFollowTheCursorAndRebuildInPlace)
{
    Ref<inputtest::TestSession> session = rt::New<inputtest::TestSession>();
    InputSession::Set(session);
    Ref<GameInput> input = rt::New<GameInput>();
    // The records at their defaults, as a tuning prefab would carry them.
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("InputTunables"));
    input->m_hInputTunables = records->AddComponent<InputTunables>();
    input->m_hRingSettings = records->AddComponent<RingSettings>();
    ASSERT_NE(input->m_hInputTunables, nullptr);
    ASSERT_NE(input->m_hRingSettings, nullptr);
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    m->SetScreenWidth(1920);
    m->SetScreenHeight(1080);
    m->SetViewWidth(1920);
    m->SetViewHeight(1080);
    m->SetUiScale(0.5f);
    Ref<Z::GameObject> hud = rt::New<Z::GameObject>(rt::NewString(GameInput::kVisualsParent));
    // Built as the full set-up leaves the service.
    input->m_bSetUp = true;
    input->RebuildVisuals();
    ASSERT_NE(input->m_hReticleRoot, nullptr);
    ASSERT_NE(input->m_hRingRoot, nullptr);
    Ref<Z::Transform> parent = hud->get_transform();
    EXPECT_EQ(parent->get_childCount(), 2) << "the reticle root and the ring root";
    EXPECT_EQ(input->m_hReticleRoot->m_hTransform->get_parent().Get(), parent.Get());
    const Z::Vector3 rootAt = input->m_hReticleRoot->m_hTransform->get_localPosition();
    EXPECT_EQ(rootAt.z, 6.0f);
    // The records' defaults: the reticle 64 and the
    // ring quad 128 pixels at 1080 lines, the glow 256, all at UI scale.
    EXPECT_FLOAT_EQ(input->m_hReticle->m_hTransform->get_localScale().x, 32.0f);
    EXPECT_FLOAT_EQ(input->m_hReticleRing->m_hTransform->get_localScale().x, 64.0f);
    EXPECT_FLOAT_EQ(input->m_hReticleGlow->m_hTransform->get_localScale().y, 128.0f);
    EXPECT_EQ(input->m_hReticleRing->m_hTransform->get_parent().Get(), input->m_hReticleInner->m_hTransform.Get());
    // Segment i sits on its pivot at the radius (80 at 1080 lines), the
    // pivot turned 45 i + 22.5 degrees: segment 2 straight left of centre
    // and 22.5 degrees up, a quarter turn on from segment 0.
    for (int32_t i = 0; i < 8; ++i)
    {
        Ref<SceneNode> seg = (*input->m_hRingSegments)[i];
        EXPECT_FLOAT_EQ(seg->m_hTransform->get_localPosition().y, 40.0f) << i;
        const Z::Vector3 world = seg->m_hTransform->get_position() - input->m_hRingRoot->m_hTransform->get_position();
        const float turn = (45.0f * static_cast<float>(i) + 22.5f) * 3.14159265f / 180.0f;
        EXPECT_NEAR(world.x, -40.0f * std::sin(turn), 1e-3f) << i;
        EXPECT_NEAR(world.y, 40.0f * std::cos(turn), 1e-3f) << i;
    }

    // An engaged window places the root at the cursor's share of the half
    // view: a goal of 0.25 is a quarter of the view right and up.
    input->ConfigureAim(-1, 0, -1, 0, false, false, 2.0f, 1.0f, 0.25f, 0.25f, 0, 0, 0, 0, {}, {}, {}, {});
    for (int i = 0; i < 60; ++i)
        input->UpdatePrompts(false, 1.0f / 60.0f, 1.0f / 60.0f);
    const Z::Vector3 r = input->GetReticleRootPosition();
    EXPECT_NEAR(r.x, 0.5f * 960.0f, 1e-2f);
    EXPECT_NEAR(r.y, 0.5f * 540.0f, 1e-2f);
    EXPECT_EQ(input->m_hReticleRoot->m_hTransform->get_localPosition().x, r.x) << "written to the transform";

    // A rebuild replaces the nodes (the old ones are destroyed) and keeps an engaged reticle
    // shown (its alpha starts again from 0).
    Ref<SceneNode> old = input->m_hReticle;
    AddQuadRenderer(old);
    input->RebuildVisuals();
    EXPECT_NE(input->m_hReticle.Get(), old.Get());
    EXPECT_EQ(input->m_fReticleAlpha, 0.0f);

    // The window's renderers: on when it engages, off when it is over.
    input->ResetAim();
    Ref<Z::Renderer> reticle = AddQuadRenderer(input->m_hReticle), glow = AddQuadRenderer(input->m_hReticleGlow);
    reticle->set_enabled(false), glow->set_enabled(false);
    input->ConfigureAim(-1, 0, -1, 0, false, false, 0.1f, 1.0f, 0, 0, 0, 0, 0, 0, {}, {}, {}, {});
    input->UpdatePrompts(false, 1.0f / 60.0f, 1.0f / 60.0f);
    EXPECT_TRUE(reticle->get_enabled() && glow->get_enabled());
    for (int i = 0; i < 60 && !input->m_bAimOver; ++i)
        input->UpdatePrompts(false, 1.0f / 60.0f, 1.0f / 60.0f);
    EXPECT_TRUE(input->m_bAimOver);
    EXPECT_FALSE(reticle->get_enabled() || glow->get_enabled());
    InputSession::Set(nullptr);
}
}  // namespace aimnodestest

namespace aimnodestest
{
// The sprite frames: each quad's frame comes from its table of the frame
// set at the progress, and its material's offset is written only when the
// frame changes (a 4 x 2 reticle sheet, a 2 x 1 ring sheet).
TEST_F(AimNodes, FrameSetsPickEachQuadsSheetFrameAndRewriteOnlyOnChange)
{
    Ref<GameInput> input = rt::New<GameInput>();
    Ref<Z::GameObject> records = rt::New<Z::GameObject>(rt::NewString("InputTunables"));
    Ref<InputTunables> t = records->AddComponent<InputTunables>();
    t->m_iReticleColumns = 4, t->m_iReticleRows = 2, t->m_iRingQuadColumns = 2, t->m_iRingQuadRows = 1;
    t->m_hFrameSets = rt::NewArray<Ref<ReticleFrameSet>>(3);
    Ref<ReticleFrameSet> set = rt::New<ReticleFrameSet>();
    set->m_aRingFrames = rt::NewArray<int32_t>(2);
    (*set->m_aRingFrames)[0] = 0, (*set->m_aRingFrames)[1] = 1;
    set->m_aReticleFrames = rt::NewArray<int32_t>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*set->m_aReticleFrames)[i] = 2 + i;  // frames 2, 3, 4, 5
    (*t->m_hFrameSets)[2] = set;
    input->m_hInputTunables = t;
    input->BuildReticle();
    ASSERT_NE(input->m_hReticle, nullptr);
    EXPECT_FLOAT_EQ(input->m_vReticleFrameSize.x, 0.25f);
    EXPECT_FLOAT_EQ(input->m_vReticleFrameSize.y, 0.5f);
    EXPECT_FLOAT_EQ(input->m_vRingFrameSize.x, 0.5f);
    // The fixture's textured quad stands in for the quad prefab.
    Ref<SceneUtil> util = rt::New<SceneUtil>();
    Ref<Z::GameObject> quad = util->LoadPrefab(rt::NewString("quad"));
    ASSERT_NE(quad, nullptr);
    const Z::Vector3 zero(0, 0, 0), one(1, 1, 1);
    input->m_hReticle = util->InstantiatePrefab(quad, nullptr, zero, one, zero);
    input->m_hReticleRing = util->InstantiatePrefab(quad, nullptr, zero, one, zero);
    Ref<Z::Material> reticle = input->m_hReticle->m_hRenderer->get_material();
    Ref<Z::Material> ring = input->m_hReticleRing->m_hRenderer->get_material();
    ASSERT_NE(reticle, nullptr);
    const int32_t mainTex = Z::Shader::PropertyToID(rt::NewString("_MainTex"));

    // Progress 1: the tables' last entries, reticle frame 5 on the 4 x 2
    // sheet at (0.25, 0) and ring frame 1 at (0.5, 0).
    input->UpdateReticleFrames(2, 1.0f);
    EXPECT_EQ(input->m_iReticleFrame, 5);
    EXPECT_EQ(input->m_iRingFrame, 1);
    EXPECT_FLOAT_EQ(reticle->GetTextureOffset(mainTex).x, 0.25f);
    EXPECT_FLOAT_EQ(reticle->GetTextureOffset(mainTex).y, 0.0f);
    EXPECT_FLOAT_EQ(ring->GetTextureOffset(mainTex).x, 0.5f);
    // The same frames again: nothing is rewritten.
    reticle->SetTextureOffset(mainTex, Z::Vector2(0.9f, 0.9f));
    input->UpdateReticleFrames(2, 0.99f);
    EXPECT_FLOAT_EQ(reticle->GetTextureOffset(mainTex).x, 0.9f);
    // Progress 0: frame 2, the top row's third cell at (0.5, 0.5).
    input->UpdateReticleFrames(2, 0.0f);
    EXPECT_EQ(input->m_iReticleFrame, 2);
    EXPECT_FLOAT_EQ(reticle->GetTextureOffset(mainTex).x, 0.5f);
    EXPECT_FLOAT_EQ(reticle->GetTextureOffset(mainTex).y, 0.5f);
    // Sets past the list, or empty entries, change nothing.
    input->UpdateReticleFrames(1, 1.0f);
    input->UpdateReticleFrames(7, 1.0f);
    EXPECT_EQ(input->m_iReticleFrame, 2);
}
}  // namespace aimnodestest
