// Lights through the managed API over the real engine light.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

// The world is reset both before and after a test, so a lamp left behind by a failed assertion
// does not reach the next test. The internal calls are registered first because the managed
// methods need them to get to the engine.
class LightApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
    }
    void TearDown() override { behaviourtest::ResetWorld(); }
};

TEST_F(LightApi, ColourIntensityAndMaskReachTheEngineLight)
{
    GameObject* go = CreateGameObjectWithHideFlags("Lamp", true, 0, {"Transform", "Light"});
    ::Light* native = go->QueryComponent<::Light>();
    ASSERT_NE(native, nullptr);
    Ref<Z::Light> managed = static_cast<Z::Light*>(static_cast<System::Object*>(BindingObjectResult(native)));
    ASSERT_TRUE(managed);

    // The extra reference makes the data block shared, so the colour write has to go to a fresh
    // block. Green 1.0 read from `held` against 0.25 from the light shows the two have parted.
    SharedLightData* held = native->GetSharedLightData();
    held->AddRef();
    managed->set_color(Z::Color(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(native->GetColor().g, 0.25f);
    EXPECT_FLOAT_EQ(managed->get_color().r, 0.5f);
    EXPECT_EQ(held->m_Color.g, 1.0f);  // the held copy keeps its colour
    held->Release();

    managed->set_intensity(3.0f);
    EXPECT_FLOAT_EQ(native->GetIntensity(), 3.0f);
    // Negative intensity is clamped, not refused: -2 reads back as 0, not as the earlier 3.
    managed->set_intensity(-2.0f);
    EXPECT_EQ(managed->get_intensity(), 0.0f);
    managed->set_cullingMask(0x21);
    EXPECT_EQ(native->GetCullingMask(), 0x21u);
    EXPECT_EQ(managed->get_cullingMask(), 0x21);

    // Only the engine light goes; `managed` still refers to its wrapper, so the calls below can be
    // made and must raise for getters and setters alike.
    Z::Object::DestroyImmediate(managed.Get());
    EXPECT_EQ(Thrown([&] { managed->get_intensity(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { managed->set_color(Z::Color(0, 0, 0, 0)); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { managed->set_cullingMask(1); }), "NullReferenceException");
}
} // namespace
