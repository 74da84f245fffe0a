// The texture applier over a quad prefab the data builder writes: its own
// material instance gets the texture, both blend values and a black tint;
// the shared material stays as it was.
#include <gtest/gtest.h>

#include "game/stage/TextureApplier.h"
#include "game/services/GameUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "tests/game/scene/SceneFixture.h"

namespace textureappliertest
{
using namespace Game;
namespace Z = ZeruzEngine;

// The alias gives the suite its own name in test reports and keeps the scene fixture's set-up
// unchanged.
typedef scenefixture::SceneUtilFixture TextureApplierOnQuad;

TEST_F(TextureApplierOnQuad, StartSetsUpTheRenderersOwnMaterialOnce)
{
    Ref<Z::GameObject> quad = Instance("Prefabs/Quad");
    Ref<Z::Renderer> renderer = GameUtil::GetRenderer(quad);
    // Held from before Start, because the same getter answers with the renderer's own instance
    // afterwards.
    Ref<Z::Material> shared = renderer->get_sharedMaterial();
    ASSERT_TRUE(shared != nullptr);
    Ref<Z::Texture> sharedTexture = shared->get_mainTexture();

    Ref<TextureApplier> applier = quad->AddComponent<TextureApplier>();
    Ref<Z::Texture2D> texture = Z::Resources::Load<Z::Texture2D>(rt::NewString("Textures/Authored"));
    ASSERT_TRUE(texture != nullptr);
    // The two textures must differ, or the final checks could pass without Start having set
    // anything.
    ASSERT_NE(static_cast<Z::Texture*>(texture.Get()), sharedTexture.Get());
    // The texture is assigned before Start, which the test calls directly instead of waiting for a
    // frame to run it.
    applier->m_hTexture = texture;
    applier->Start();

    // Read again through the same getter: a pointer other than the one held earlier shows that the
    // renderer now has its own material.
    Ref<Z::Material> own = renderer->get_sharedMaterial();
    EXPECT_NE(own.Get(), shared.Get());
    EXPECT_EQ(own->get_mainTexture().Get(), static_cast<Z::Texture*>(texture.Get()));
    EXPECT_EQ(own->GetFloat(rt::NewString(TextureApplier::kBrightnessProperty)), 1.0f);
    EXPECT_EQ(own->GetFloat(rt::NewString(TextureApplier::kRevealProperty)), 1.0f);
    EXPECT_EQ(own->GetColor(rt::NewString(TextureApplier::kTintProperty)), Z::Color(0, 0, 0, 1));
    // Compared with the texture noted before Start, so a write that reached the shared material
    // would fail here.
    EXPECT_EQ(shared->get_mainTexture().Get(), sharedTexture.Get());
}
}  // namespace textureappliertest
