// Lights with m_DrawHalo keep one halo entry while enabled; the entry
// follows the light's colour, range and layer, scaled by the halo
// strength, and leaves with the light.
#include "tests/Runtime/Camera/LightTestSupport.h"

#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"

#include <cmath>

namespace lighthalotest
{
[[maybe_unused]] testing::Environment* const s_LightHaloEnvironment = testing::AddGlobalTestEnvironment(new lighttest::LightEnvironment);

class LightHaloTest : public lighttest::LightTest
{
protected:
    void SetUp() override
    {
        lighttest::LightTest::SetUp();
        InstallLightHalos();
        InstallLightFlares();
    }
    void TearDown() override
    {
        lighttest::LightTest::TearDown();
        SetLightHaloHooks(LightHaloHooks());
        SetLightFlareHooks(LightFlareHooks());
        DestroyHaloManager();
        DestroyFlareManager();
    }
};

TEST_F(LightHaloTest, ALightWithDrawHaloHasOneEntryUntilItIsDisabled)
{
    lighttest::LightObject plain = Make("Plain");
    EXPECT_EQ(plain.light->GetHaloHandle(), 0);
    EXPECT_FALSE(GetHaloManager()->HasHalos());

    lighttest::LightObject l = Make("Glow");
    l.go->SetLayer(3);
    l.light->GetWritableLightData().m_DrawHalo = true;
    l.light->GetWritableLightData().m_Range = 4.0f;
    l.light->RefreshDerivedData();
    const int32_t handle = l.light->GetHaloHandle();
    EXPECT_NE(handle, 0);
    l.light->RefreshDerivedData();
    EXPECT_EQ(l.light->GetHaloHandle(), handle);
    ASSERT_EQ(GetHaloManager()->GetEntries().size(), 1u);
    const HaloEntry& e = GetHaloManager()->GetEntries()[0];
    EXPECT_EQ(e.identifier, handle);
    // No render settings: the default halo strength, 0.5, scales the range
    // and, through the linear-to-gamma curve, every channel of the white
    // light's colour.
    const float strength = 0.5f, scale = 1.055f * std::pow(strength, 1.0f / 2.4f) - 0.055f;
    EXPECT_EQ(e.size, strength * 4.0f);
    const int byte = int(scale * 255.0f + 0.5f);
    EXPECT_EQ(int(e.color.r), byte);
    EXPECT_EQ(int(e.color.g), byte);
    EXPECT_EQ(int(e.color.b), byte);
    EXPECT_EQ(int(e.color.a), byte);
    EXPECT_EQ(e.layerMask, 1 << 3);
    EXPECT_EQ(e.ownerKind, 1);
    EXPECT_EQ(e.transform, l.go->QueryComponent<Transform>());

    l.light->SetEnabled(false);
    EXPECT_EQ(l.light->GetHaloHandle(), 0);
    EXPECT_FALSE(GetHaloManager()->HasHalos());
    l.light->SetEnabled(true);
    EXPECT_NE(l.light->GetHaloHandle(), 0);
    l.light->GetWritableLightData().m_DrawHalo = false;
    l.light->RefreshDerivedData();
    EXPECT_EQ(l.light->GetHaloHandle(), 0);
    EXPECT_FALSE(GetHaloManager()->HasHalos());
}

TEST_F(LightHaloTest, ALightWithAFlareKeepsOneFlareEntryWhoseIndexIsReused)
{
    lighttest::LightObject l = Make("Flared", kLightDirectional);
    EXPECT_EQ(l.light->GetFlareHandle(), -1);
    l.light->SetFlareInstanceID(4242);
    l.light->RefreshDerivedData();
    const int32_t index = l.light->GetFlareHandle();
    ASSERT_EQ(index, 0);
    const FlareEntry& e = GetFlareManager()->GetEntries()[0];
    EXPECT_EQ(e.flareID, 4242);
    EXPECT_EQ(e.directional, 1);
    EXPECT_EQ(e.ignoreLayers, 6);
    EXPECT_EQ(e.systemIndex, 1);
    EXPECT_EQ(e.transform, l.go->QueryComponent<Transform>());
    l.light->SetEnabled(false);
    EXPECT_EQ(l.light->GetFlareHandle(), -1);
    EXPECT_EQ(GetFlareManager()->GetEntries()[0].active, 0);
    EXPECT_EQ(GetFlareManager()->GetEntries()[0].transform, nullptr);
    lighttest::LightObject other = Make("Other");
    other.light->SetFlareInstanceID(7);
    other.light->RefreshDerivedData();
    EXPECT_EQ(other.light->GetFlareHandle(), 0);
}

// The flare takes the light's colour gamma-encoded in either colour space,
// as the halo does: a 0.25 grey light gives a 0.25 flare, not its linear
// value (about 0.051). Alpha is the light's alpha times its intensity.
TEST_F(LightHaloTest, AFlareTakesTheLightsGammaColourInBothColourSpaces)
{
    for (int space : {0, 1})
    {
        SCOPED_TRACE(space);
        GetPlayerSettings().activeColorSpace = space;
        lighttest::LightObject l = Make("Flared", kLightDirectional);
        SharedLightData& d = l.light->GetWritableLightData();
        d.m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 0.6f);
        d.m_Intensity = 1.0f;
        l.light->SetFlareInstanceID(99);
        l.light->RefreshDerivedData();
        ASSERT_NE(l.light->GetFlareHandle(), -1);
        const FlareEntry& e = GetFlareManager()->GetEntries()[size_t(l.light->GetFlareHandle())];
        EXPECT_NEAR(e.color.r, 0.25f, 1e-4f);
        EXPECT_NEAR(e.color.g, 0.5f, 1e-4f);
        EXPECT_NEAR(e.color.b, 0.75f, 1e-4f);
        EXPECT_NEAR(e.color.a, 0.6f, 1e-6f);
        l.light->SetEnabled(false);
    }
}
// A rect transform taking the light's Transform's place (the old one is
// destroyed) hands the halo and the flare the new transform; their next
// positions are read from it.
TEST_F(LightHaloTest, AReplacedTransformIsFollowedByTheHaloAndTheFlare)
{
    lighttest::LightObject l = Make("Replaced");
    l.light->GetWritableLightData().m_DrawHalo = true;
    l.light->SetFlareInstanceID(31);
    l.light->RefreshDerivedData();
    ASSERT_NE(l.light->GetHaloHandle(), 0);
    ASSERT_NE(l.light->GetFlareHandle(), -1);
    const int32_t oldID = l.go->QueryComponent<Transform>()->GetInstanceID();
    std::string error;
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(AddComponentByName(*l.go, "RectTransform", &error));
    ASSERT_NE(rect, nullptr) << error;
    ASSERT_EQ(Object::IDToPointer(oldID), nullptr);
    EXPECT_EQ(GetHaloManager()->GetEntries()[0].transform, rect);
    EXPECT_EQ(GetFlareManager()->GetEntries()[size_t(l.light->GetFlareHandle())].transform, rect);
    rect->SetPosition(Vector3f(1, 2, 3));
    std::vector<HaloJobBlock> blocks;
    Matrix4x4f view;
    view.SetIdentity();
    GetHaloManager()->BuildBlocks(view, ~0u, Vector3f(0, 0, 0), false, blocks);
    EXPECT_EQ(GetHaloManager()->GetEntries()[0].worldPosition.z, 3.0f);
}
}  // namespace lighthalotest
