// Lights over their shared data, the light list, the animated properties
// and the serialized form.
#include "tests/Runtime/Camera/LightTestSupport.h"

#include <cmath>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Camera/LightAnimationBindings.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace lighttest
{
namespace
{
// Exercises lights from their setters down to the stored bytes, each test on lights made by the
// fixture. Writing through GetWritableLightData changes raw fields, and CheckConsistency or
// RefreshDerivedData then clamps them or recomputes what depends on them; the setters and animated
// properties are expected to give finished values by themselves. Results are read back through
// GetLightData, since a write may move a light to a new data block. The serialization tests write
// a stream once and read it under altered type trees to reach the conversions for older versions.
[[maybe_unused]] testing::Environment* const s_LightEnvironment = testing::AddGlobalTestEnvironment(new LightEnvironment);

class LightTextureTest : public LightTest
{
protected:
    // The texture joins m_Singles, so the fixture destroys it; tests keep just its pointer or
    // instance ID.
    Texture2D* Texture(int width, int height)
    {
        Texture2D* t = Texture2D::CreateFromCode(4, kMemBaseObject);
        t->InitTexture(width, height, kTexFormatRGBA32, 0);
        m_Singles.push_back(t);
        return t;
    }
};

TEST_F(LightTest, SpotAnglePrecalcAndClamps)
{
    LightObject l = Make("spot", kLightSpot);
    // Both numbers belong to a half angle of 15 degrees, that is a default spot angle of 30: cot
    // 15 = 3.732 and 1 / cos 15 = 1.0353.
    EXPECT_NEAR(l.light->GetLightData().m_SpotCotangent, 3.7320507f, 1e-5f);
    EXPECT_NEAR(l.light->GetLightData().m_InverseCosHalfSpotAngle, 1.0352762f, 1e-6f);

    // Pairs of the angle written and the angle kept, which stays within 1 to 179 degrees.
    const float angles[][2] = {{200.0f, 179.0f}, {0.0f, 1.0f}, {45.0f, 45.0f}};
    for (const auto& c : angles)
    {
        l.light->GetWritableLightData().m_SpotAngle = c[0];
        l.light->CheckConsistency();
        EXPECT_EQ(l.light->GetLightData().m_SpotAngle, c[1]) << c[0];
    }
    // Shadow near plane against the range: (near, range, expected).
    const float nears[][3] = {{0.0f, 10.0f, 0.1f}, {0.0f, 5.0f, 0.05f}, {20.0f, 10.0f, 10.0f}};
    for (const auto& c : nears)
    {
        SharedLightData& d = l.light->GetWritableLightData();
        d.m_Shadows.m_NearPlane = c[0];
        d.m_Range = c[1];
        l.light->CheckConsistency();
        EXPECT_FLOAT_EQ(l.light->GetLightData().m_Shadows.m_NearPlane, c[2]) << c[0] << " " << c[1];
    }
    l.light->GetWritableLightData().m_Lightmapping = 3;
    l.light->CheckConsistency();
    // Mode 3 is turned into 4, while a rectangle light ends up with 2 whatever mode it had.
    EXPECT_EQ(l.light->GetLightData().m_Lightmapping, 4);
    l.light->GetWritableLightData().m_Type = kLightRectangle;
    l.light->CheckConsistency();
    EXPECT_EQ(l.light->GetLightData().m_Lightmapping, 2);
}

TEST_F(LightTest, FinalColorWithoutLinearIntensityAndScriptIntensityFloor)
{
    GraphicsSettings* g = Graphics();
    // The flag is set before the light exists, so its first final colour already follows it.
    g->SetLightsUseLinearIntensity(false);
    LightObject l = Make("point");
    l.light->SetIntensity(2.0f);
    l.light->SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    const ColorRGBAf c = l.light->GetLightData().m_FinalColor;
    // Without linear intensity the colour is multiplied first and then raised to 2.2: red is (1 *
    // 2)^2.2 = 4.595 and green (0.5 * 2)^2.2 = 1. Alpha carries the plain intensity.
    EXPECT_NEAR(c.r, 4.5947934f, 1e-5f);
    EXPECT_NEAR(c.g, 1.0f, 1e-6f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 2.0f);

    // A change of the graphics settings' flag reaches every loaded light.
    ApplyLightsUseLinearIntensity(true);
    // With linear intensity the order is reversed: the colour is converted first, 0.5 becoming
    // 0.21404, and then multiplied by 2.
    EXPECT_NEAR(l.light->GetLightData().m_FinalColor.r, 2.0f, 1e-6f);
    EXPECT_NEAR(l.light->GetLightData().m_FinalColor.g, 2.0f * 0.21404114f, 1e-5f);

    l.light->SetIntensity(-2.0f);
    EXPECT_EQ(l.light->GetIntensity(), 0.0f);
}

TEST_F(LightTest, WritesWhileFrameWorkHoldsTheDataGoToAPrivateCopy)
{
    LightObject l = Make("held");
    SharedLightData* held = l.light->GetSharedLightData();
    // The extra reference makes the block shared, so the next write must copy it instead of
    // changing what the holder sees.
    held->AddRef();  // last frame's culling
    l.light->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_NE(l.light->GetSharedLightData(), held);
    EXPECT_EQ(held->m_Color.r, 1.0f);
    // The light gave up its reference when it moved to the copy, which leaves each block with one
    // owner.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(l.light->GetSharedLightData()->GetRefCount(), 1);
    EXPECT_EQ(l.light->GetColor().r, 0.25f);
    // Balances the AddRef above; the old block has no owner left after this.
    held->Release();

    // Without a holder the block is written in place.
    SharedLightData* own = l.light->GetSharedLightData();
    l.light->SetCullingMask(5u);
    // A reference count of one means nobody else can see the write, so the block stays the same.
    EXPECT_EQ(l.light->GetSharedLightData(), own);
    EXPECT_EQ(l.light->GetCullingMask(), 5u);
}

TEST_F(LightTextureTest, CookieRulesByLightType)
{
    CameraLog log;
    LightObject spot = Make("spot", kLightSpot);
    spot.light->GetWritableLightData().m_Cookie.m_InstanceID = Texture(256, 128)->GetInstanceID();
    spot.light->CheckConsistency();
    // A cookie that breaks the rule is cleared to ID 0, not merely reported.
    EXPECT_EQ(spot.light->GetLightData().m_Cookie.m_InstanceID, 0);
    EXPECT_EQ(log.Count("Spotlight cookies must be square (width and height must be equal)"), 1u);

    Texture2D* square = Texture(64, 64);
    spot.light->GetWritableLightData().m_Cookie.m_InstanceID = square->GetInstanceID();
    spot.light->CheckConsistency();
    EXPECT_EQ(spot.light->GetLightData().m_Cookie.m_InstanceID, square->GetInstanceID());

    // A point light needs a cube cookie: a 2D one goes without a message.
    LightObject point = Make("point", kLightPoint);
    point.light->GetWritableLightData().m_Cookie.m_InstanceID = square->GetInstanceID();
    point.light->CheckConsistency();
    EXPECT_EQ(point.light->GetLightData().m_Cookie.m_InstanceID, 0);
    // The count is still 1, so neither the square cookie nor the one dropped from the point light
    // added a message.
    EXPECT_EQ(log.Count("Spotlight cookies must be square (width and height must be equal)"), 1u);
}

TEST_F(LightTest, ResetKeepsCookieAndBakingOutput)
{
    LightObject l = Make("reset", kLightSpot);
    SharedLightData& d = l.light->GetWritableLightData();
    // The ID need not name a real texture, since Reset is expected to carry the number over
    // unchanged.
    d.m_Cookie.m_InstanceID = 77;
    d.m_BakingOutput.isBaked = true;
    d.m_Range = 3.0f;
    l.light->Reset();
    EXPECT_EQ(l.light->GetLightData().m_Cookie.m_InstanceID, 77);
    EXPECT_TRUE(l.light->GetLightData().m_BakingOutput.isBaked);
    // Range and type do return to their defaults, which shows that Reset ran and spared just the
    // cookie and the baking output.
    EXPECT_EQ(l.light->GetLightData().m_Range, 10.0f);
    EXPECT_EQ(l.light->GetLightData().m_Type, kLightPoint);
}

TEST_F(LightTest, UnsupportedTypeLogsAndKeepsVertexData)
{
    CameraLog log;
    LightObject l = Make("odd", kLightPoint);
    // Copied by value, so the later refresh cannot change the values it is compared with.
    const VertexLightData before = l.light->GetLightData().m_VertexLight;
    l.light->GetWritableLightData().m_Type = 7;
    l.light->RefreshDerivedData();
    EXPECT_EQ(log.Count("Unsupported light type"), 1u);
    // For an unknown type the attenuation of the earlier point light stays, yet the type number
    // itself is still passed on.
    EXPECT_EQ(l.light->GetLightData().m_VertexLight.quadAtten, before.quadAtten);
    EXPECT_EQ(l.light->GetLightData().m_VertexLight.type, 7);
}

TEST_F(LightTest, LightListOrderAndTransformTracking)
{
    LightManager* manager = GetLightManager();
    ASSERT_NE(manager, nullptr);
    LightObject a = Make("a"), b = Make("b");
    // This is a copy of the list, so it has to be fetched again after each change to the manager.
    std::vector<Light*> lights = manager->GetLights();
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0], a.light);
    manager->AddLight(*a.light);  // again: moves to the end
    lights = manager->GetLights();
    EXPECT_EQ(lights.back(), a.light);

    // A moved light is brought up to date by any light's check.
    Transform* t = a.go->QueryComponent<Transform>();
    t->SetPosition(Vector3f(3, 4, 5));
    // Moving the transform just marks the light as stale; its matrices and vertex data wait for
    // the next check.
    EXPECT_FALSE(manager->IsLightUpToDate(*a.light));
    b.light->EnsureUpToDate();
    a.light->EnsureUpToDate();
    EXPECT_TRUE(manager->IsLightUpToDate(*a.light));
    // The position is held twice, in the vertex data and in the matrix, and both must follow the
    // transform.
    EXPECT_FLOAT_EQ(a.light->GetLightData().m_VertexLight.position[0], 3.0f);
    EXPECT_FLOAT_EQ(a.light->GetLightData().m_LocalToWorld.GetPosition().z, 5.0f);

    a.light->SetEnabled(false);
    EXPECT_FALSE(a.light->IsListed());
    // Disabling takes the light off the list and leaves b as the sole entry.
    EXPECT_EQ(manager->GetLights().size(), 1u);
}

TEST_F(LightTest, AnimatedProperties)
{
    LightObject l = Make("anim");
    const LightAnimatedProperty* range = FindLightAnimatedProperty("m_Range");
    ASSERT_NE(range, nullptr);
    // The animated setter applies the same limits as a script would meet, so a curve dipping below
    // zero gives a range of 0.
    range->set(*l.light, -1.0f);
    EXPECT_EQ(l.light->GetRange(), 0.0f);
    range->set(*l.light, 4.0f);
    EXPECT_EQ(range->get(*l.light), 4.0f);

    const LightAnimatedProperty* halo = FindLightAnimatedProperty("m_DrawHalo");
    ASSERT_NE(halo, nullptr);
    // Curves carry floats, so a flag is on when its value is clearly above zero: 0.002 switches it
    // on and 0.0005 counts as off.
    halo->set(*l.light, 0.002f);
    EXPECT_TRUE(l.light->GetLightData().m_DrawHalo);
    halo->set(*l.light, 0.0005f);
    EXPECT_FALSE(l.light->GetLightData().m_DrawHalo);

    // The limit holds at once, without a separate CheckConsistency call.
    FindLightAnimatedProperty("m_SpotAngle")->set(*l.light, 500.0f);
    EXPECT_EQ(l.light->GetLightData().m_SpotAngle, 179.0f);
    FindLightAnimatedProperty("m_Color.g")->set(*l.light, 0.25f);
    EXPECT_EQ(l.light->GetColor().g, 0.25f);
    // An unknown name gives null, so callers can tell it from a property whose value is zero.
    EXPECT_EQ(FindLightAnimatedProperty("m_Nope"), nullptr);
}

TEST_F(LightTest, AnimatedShadowStrengthStaysInsideTheRangeLoadingKeeps)
{
    LightObject l = Make("strength");
    const LightAnimatedProperty* strength = FindLightAnimatedProperty("m_Shadows.m_Strength");
    ASSERT_NE(strength, nullptr);
    const struct
    {
        // The value passed to the property and the one the light should keep. The huge values
        // check that the limits of 0 and 1 hold far outside the normal range.
        float written, stored;
    } cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {1.75f, 1.0f}, {-1e30f, 0.0f}, {1e30f, 1.0f}};
    for (const auto& c : cases)
    {
        strength->set(*l.light, c.written);
        EXPECT_EQ(l.light->GetLightData().m_Shadows.m_Strength, c.stored) << "written " << c.written;
        EXPECT_EQ(strength->get(*l.light), c.stored) << "written " << c.written;
    }
}

// The animation module's side of the interface: custom bindings go to the
// process-wide binding cache.
class BindingCacheAnimation final : public IAnimation
{
public:
    // Forwards the registration unchanged, which lets the test find the lights' binding in the
    // cache.
    void RegisterCustomBinding(const RuntimeTypeRecord* type, int customType, IAnimationBinding* binding) override
    {
        GetGenericAnimationBindingCache().RegisterCustomBinding(type, customType, binding);
    }
};

TEST_F(LightTest, ClipCurvesBindThroughTheAnimationModule)
{
    BindingCacheAnimation animation;
    SetAnimationInterface(&animation);
    // The lights' binding may have been registered before this interface was set, so it is
    // withdrawn and registered again to go through the interface.
    UnregisterLightAnimationBindings();
    RegisterLightAnimationBindings();

    LightObject l = Make("clip", kLightSpot);
    Transform& transform = *l.go->QueryComponent<Transform>();
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    struct Case
    {
        const char* attribute;
        float value;
        // What the curve reads after the write. It is the value the light kept, not the one
        // written, and flags come back as 1 or 0.
        float readBack;
    } cases[] = {
        {"m_Range", -1.0f, 0.0f},
        {"m_Range", 6.0f, 6.0f},
        {"m_DrawHalo", 0.002f, 1.0f},
        {"m_DrawHalo", 0.0005f, 0.0f},
        {"m_SpotAngle", 500.0f, 179.0f},
        {"m_Color.b", 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        const GenericBinding binding = cache.MakeBinding("", TypeOf<Light>(), 0, c.attribute, false);
        // The custom type shows that the lights claimed the attribute; unclaimed ones, as checked
        // further down, have 0.
        EXPECT_EQ(binding.customType, kLightAnimationCustomBindingType);
        BoundCurve bound;
        ASSERT_NE(cache.BindValue(binding, transform, bound), nullptr);
        SetBoundCurveFloatValue(bound, c.value);
        EXPECT_EQ(GetBoundCurveFloatValue(bound), c.readBack);
    }
    // The light itself holds the last values written, so the curves wrote to its data and not to a
    // buffer of their own.
    EXPECT_EQ(l.light->GetRange(), 6.0f);
    EXPECT_EQ(l.light->GetColor().b, 0.5f);
    EXPECT_EQ(cache.MakeBinding("", TypeOf<Light>(), 0, "m_Range", true).customType, 0) << "object curves are not the lights'";
    EXPECT_EQ(cache.MakeBinding("", TypeOf<Light>(), 0, "m_Nope", false).customType, 0);

    // Once the lights' binding is gone the module no longer reaches it.
    const GenericBinding range = cache.MakeBinding("", TypeOf<Light>(), 0, "m_Range", false);
    UnregisterLightAnimationBindings();
    BoundCurve bound;
    EXPECT_EQ(cache.BindValue(range, transform, bound), nullptr);
    // The interface points at a local object, so it is cleared before that goes out of scope.
    // Registering once more afterwards puts the lights' bindings back for other tests.
    SetAnimationInterface(nullptr);
    RegisterLightAnimationBindings();
}

TEST_F(LightTest, StreamedRoundTripAndOldVersions)
{
    LightObject a = Make("src", kLightSpot);
    SharedLightData& d = a.light->GetWritableLightData();
    d.m_Intensity = 0.5f;
    d.m_SpotAngle = 40.0f;
    d.m_CookieSize = 3.0f;
    d.m_ColorTemperature = 5000.0f;
    d.m_UseColorTemperature = true;
    d.m_BounceIntensity = 2.5f;
    TypeTree tree;
    GenerateTypeTree(*a.light, tree, 0);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*a.light, bytes);

    // Reads the same bytes each time and changes just the version in a copy of the tree. The
    // reader therefore finds the current fields but takes the conversion path of the older
    // version.
    auto readAs = [&](int version) {
        TypeTree t = tree;
        t.Nodes()[0].m_Version = version;
        // Detached: the stream names the source's game object.
        Light* r = static_cast<Light*>(ProduceObjectOfClass<Light>(kMemBaseObject, kCreateObjectDefault));
        r->Reset();
        m_Singles.push_back(r);
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemBaseObject);
        reader.Init(t.Root(), cache, 0, bytes.size());
        r->VirtualRedirectTransfer(reader);
        return r;
    };
    // The current version brings each value back as it was written and is the baseline for the
    // older ones.
    Light* same = readAs(8);
    EXPECT_EQ(same->GetLightData().m_SpotAngle, 40.0f);
    EXPECT_EQ(same->GetLightData().m_CookieSize, 3.0f);
    EXPECT_EQ(same->GetLightData().m_ColorTemperature, 5000.0f);
    EXPECT_EQ(same->GetLightData().m_BounceIntensity, 2.5f);
    EXPECT_TRUE(same->GetLightData().m_UseColorTemperature);

    Light* v7 = readAs(7);
    // Version 7 does not take the colour temperature from the stream: the stored 5000 gives way to
    // the default 6570, and its use is switched off.
    EXPECT_EQ(v7->GetLightData().m_ColorTemperature, 6570.0f);
    EXPECT_FALSE(v7->GetLightData().m_UseColorTemperature);

    // The conversion depends on the active colour space, so this is set before reading: version 5
    // then turns the stored intensity of 0.5 into 1.0. It goes back to 0 ahead of the next read.
    GetPlayerSettings().activeColorSpace = 1;
    Light* v5 = readAs(5);
    EXPECT_FLOAT_EQ(v5->GetLightData().m_Intensity, 1.0f);
    GetPlayerSettings().activeColorSpace = 0;
    Light* v2 = readAs(2);
    // The stored cookie size of 3 is replaced by 80, twice the stored spot angle of 40.
    EXPECT_EQ(v2->GetLightData().m_CookieSize, 80.0f);
}

// A version 6 light under the old names of its colour and bounce fields,
// with the old lightmapped flag.
struct OldNamedLight
{
    // The channels differ from one another, so a mix-up of colour components would be noticed.
    CameraColorField colorFilter{0.25f, 0.5f, 0.75f, 1.0f};
    float indirect = 3.0f;
    bool lightmapped = true;
    template<class T>
    void Transfer(T& t)
    {
        // The name passed here goes into the type tree and is what the reader matches; the C++
        // member name plays no part.
        t.Transfer(colorFilter, "m_ColorFilter");
        t.Transfer(indirect, "m_IndirectIntensity");
        t.Transfer(lightmapped, "m_ActuallyLightmapped");
        // Pads the stream after the one-byte flag.
        t.Align();
    }
};

TEST_F(LightTest, OldFieldNamesAndLightmappedFlag)
{
    for (const bool lightmapped : {true, false})
    {
        OldNamedLight old;
        old.lightmapped = lightmapped;
        TypeTree tree;
        // The root is named after the real class, so the struct's bytes can be read as a light.
        serializetest::GenerateStructTree(old, tree, "Light");
        // The version has to be old enough for the reader to apply the renames and the flag's
        // conversion.
        tree.Nodes()[0].m_Version = 6;
        const std::vector<uint8_t> bytes = serializetest::WriteStruct(old);
        Light* r = static_cast<Light*>(ProduceObjectOfClass<Light>(kMemBaseObject, kCreateObjectDefault));
        // The stream holds three fields, so the remaining ones keep the values given here.
        r->Reset();
        m_Singles.push_back(r);
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemBaseObject);
        reader.Init(tree.Root(), cache, 0, bytes.size());
        r->VirtualRedirectTransfer(reader);
        const SharedLightData& d = r->GetLightData();
        EXPECT_EQ(d.m_Color.g, 0.5f);
        EXPECT_EQ(d.m_Color.b, 0.75f);
        EXPECT_EQ(d.m_BounceIntensity, 3.0f);
        EXPECT_EQ(d.m_BakingOutput.isBaked, lightmapped);
        // The old flag becomes a bake type: 2 when it was set and 4 when it was not.
        EXPECT_EQ(d.m_BakingOutput.lightmapBakeMode.lightmapBakeType, lightmapped ? 2 : 4);
        // The old data names no occlusion slot, so the index is -1 in both cases.
        EXPECT_EQ(d.m_BakingOutput.probeOcclusionLightIndex, -1);
        EXPECT_EQ(d.GetBakeType(), lightmapped ? 2 : 4);
    }
}

} // namespace
} // namespace lighttest
