// The game camera over engine objects: its construction under a timeline
// root, the whole-level view, the background camera, the reset, the beat
// pulse, the noise, the shader shift near the origin and the follow of a
// rider, with expected values from the camera's own maths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/camera/CameraInput.h"
#include "game/camera/GameCamera.h"
#include "game/camera/GameViewEffects.h"
#include "game/camera/RenderFxSettings.h"
#include "game/flow/CameraPath.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/input/GameInput.h"
#include "game/services/ScreenMetrics.h"
#include "game/scene/SceneNode.h"
#include "game/scene/TransformState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/game/flow/FixedScreen.h"
#include "tests/game/scene/SceneFixture.h"

namespace scenefixture
{
// A session standing in a timed section turned by 90 degrees about the up
// axis through (2, 0, 3), turning transforms as the runner does.
struct SectionSession : Game::GameFlowController
{
    bool IsInTimedSection() override { return true; }
    float GetSectionAngle() override { return 90.0f; }
    void RotateInSection(Ref<Z::Transform> t, int32_t useExtra, int32_t addExtra, float angle) override
    {
        const float turn = useExtra != 0 ? (addExtra != 0 ? GetSectionAngle() + angle : angle) : GetSectionAngle();
        t->RotateAround(Z::Vector3(2.0f, 0.0f, 3.0f), Z::Vector3(0.0f, 1.0f, 0.0f), turn);
    }
    ZERUZ_CLASS(SectionSession, Game::GameFlowController, "Game.dll", "CameraTest", "SectionSession") {}
};

namespace
{
using Game::CameraInput;
using Game::GameCamera;

void ExpectNear(Z::Vector3 got, Z::Vector3 want, float tolerance, const char* what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

int32_t Mask(std::initializer_list<int32_t> layers)
{
    int32_t m = 0;
    for (int32_t l : layers)
        m |= 1 << l;
    return m;
}

class GameCameraTest : public SceneUtilFixture
{
protected:
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        m_PreviousSession = Game::Services::m_hSession;
        m_Session = rt::New<Game::GameFlowController>();
        Game::Services::m_hSession = m_Session;
        m_Root = rt::New<Z::GameObject>(Str("Level"));
        m_Runner = m_Root->AddComponent<Game::LevelRunner>();
        m_Timeline = rt::New<Z::GameObject>(Str("Timeline"));
        m_Timeline->get_transform()->set_parent(m_Root->get_transform());
        m_CameraObject = rt::New<Z::GameObject>(Str(GameCamera::kCameraObjectName));
        m_CameraObject->get_transform()->set_parent(m_Timeline->get_transform());
        m_CameraObject->AddComponent<Z::Camera>();
        m_Runner->m_hRoot = m_Root;
        // 60 frames a second: every stiffness 0 follows at once.
        Game::GameSessionState::SetSmoothedSpeedDeltaTime(1.0f / 60.0f);
    }
    void TearDown() override
    {
        Game::GameSessionState::SetSmoothedSpeedDeltaTime(0.0f);
        Game::Services::m_hSession = m_PreviousSession;
        m_PreviousSession = m_Session = nullptr;
        m_Camera = nullptr;
        m_Runner = nullptr;
        m_Root = m_Timeline = m_CameraObject = nullptr;
        SceneUtilFixture::TearDown();
    }
    Ref<GameCamera> Make()
    {
        m_Camera = rt::New<GameCamera>(m_Runner, m_Timeline);
        return m_Camera;
    }
    // A rider at p facing along forward, up +y, with every weight zero.
    static Ref<CameraInput> Rider(Z::Vector3 p, Z::Vector3 forward)
    {
        Ref<CameraInput> in = rt::New<CameraInput>();
        in->m_position = p;
        in->m_forward = forward;
        in->m_up = Z::Vector3(0.0f, 1.0f, 0.0f);
        in->m_right = Z::Vector3::Cross(in->m_up, forward);
        return in;
    }
    Z::Transform* CameraTransform() { return m_Camera->GetCameraTransform().Get(); }
    // The camera over a level camera of its own view: 50 degrees, clips
    // 0.5 and 400.
    Ref<GameCamera> MakeOverOwnView()
    {
        Z::Camera* own = m_CameraObject->GetComponent<Z::Camera>().Get();
        own->set_fieldOfView(50.0f);
        own->set_nearClipPlane(0.5f);
        own->set_farClipPlane(400.0f);
        return Make();
    }

    Ref<Game::GameFlowController> m_PreviousSession, m_Session;
    Ref<Z::GameObject> m_Root, m_Timeline, m_CameraObject;
    Ref<Game::LevelRunner> m_Runner;
    Ref<GameCamera> m_Camera;
};

TEST_F(GameCameraTest, ConstructionSetsUpTheMainAndBackgroundCamerasAndTheMarker)
{
    Ref<GameCamera> c = Make();
    ASSERT_NE(c->GetCamera().Get(), nullptr);
    EXPECT_EQ(c->m_mode, -1);
    Z::Camera* main = c->GetCamera().Get();
    EXPECT_EQ(main->get_cullingMask(), Mask({0, 10, 11, 15, 30}));
    EXPECT_EQ(main->get_clearFlags(), GameCamera::kClearSolidColor);
    EXPECT_EQ(main->get_depth(), 1.0f);
    EXPECT_FALSE(main->get_allowHDR());
    ASSERT_NE(c->m_hBackgroundCamera.Get(), nullptr);
    Z::Camera* back = c->m_hBackgroundCamera.Get();
    EXPECT_EQ(back->get_cullingMask(), Mask({10, 31}));
    EXPECT_EQ(back->get_depth(), 0.0f);
    EXPECT_FALSE(back->get_enabled());
    // The background camera's object is the camera object's first child.
    EXPECT_EQ(m_CameraObject->get_transform()->GetChild(0).Get(), c->m_hBackgroundNode->m_hTransform.Get());
    // The marker is made when missing, at zero scale.
    ASSERT_NE(c->GetOffsetMarkerObject().Get(), nullptr);
    EXPECT_EQ(c->m_hOffsetMarker->m_hTransform->get_localScale(), Z::Vector3());
    EXPECT_EQ(c->m_hOffsetMarker->m_hTransform->get_parent().Get(), m_CameraObject->get_transform().Get());
    EXPECT_EQ(c->m_noiseTime, Z::Vector3(0.0f, 0.025f, 0.038333334f));
    EXPECT_EQ(c->m_hCounterNode.Get(), nullptr);

    // Without the camera object the camera is inert.
    Z::Object::DestroyImmediate(m_CameraObject.Get());
    Ref<GameCamera> none = Make();
    EXPECT_EQ(none->GetCamera().Get(), nullptr);
    none->Update(rt::New<CameraInput>(), Z::Vector2(), 1.0f / 60.0f);
    none->BeginWholeLevelView(true);
}

// The same world whose resources carry the textured quad's prefab under
// the backdrop-material name as well.
class GameCameraBackdropLookTest : public GameCameraTest
{
protected:
    const char* Description() const override
    {
        static const std::string text = [this] {
            std::string d = GameCameraTest::Description();
            const std::string quad = "resource prefabs/quad 1:40\n";
            d.insert(d.find(quad) + quad.size(), "resource prefabs/backdropmaterial 1:40\n");
            return d;
        }();
        return text.c_str();
    }
};

// The level's backdrop (a quad under the camera object, by its name) takes
// the material of the object the resources hold under the backdrop-material
// name; without one it keeps its own.
TEST_F(GameCameraBackdropLookTest, TheBackdropTakesTheMaterialTheResourcesHoldForIt)
{
    Ref<Z::GameObject> look = m_Util->LoadPrefab(Str(GameCamera::kBackdropMaterial));
    ASSERT_NE(look, nullptr);
    Ref<Z::Material> want = look->GetComponent<Z::Renderer>()->get_sharedMaterial();
    ASSERT_NE(want, nullptr);
    Ref<Z::GameObject> backdrop = Instance("Prefabs/Quad");
    backdrop->set_name(Str(GameCamera::kBackdropName));
    backdrop->get_transform()->set_parent(m_CameraObject->get_transform());
    Ref<Z::Material> own = rt::New<Z::Material>(want);
    backdrop->GetComponent<Z::Renderer>()->set_sharedMaterial(own);
    Ref<GameCamera> c = Make();
    ASSERT_NE(c->m_hBackdropNode, nullptr);
    EXPECT_EQ(c->m_hBackdropNode->m_hGameObject.Get(), backdrop.Get());
    EXPECT_EQ(backdrop->GetComponent<Z::Renderer>()->get_sharedMaterial().Get(), want.Get());
}

TEST_F(GameCameraTest, WithoutALookInTheResourcesTheBackdropKeepsItsMaterial)
{
    Ref<Z::GameObject> backdrop = Instance("Prefabs/Quad");
    backdrop->set_name(Str(GameCamera::kBackdropName));
    backdrop->get_transform()->set_parent(m_CameraObject->get_transform());
    Ref<Z::Material> own = rt::New<Z::Material>(backdrop->GetComponent<Z::Renderer>()->get_sharedMaterial());
    backdrop->GetComponent<Z::Renderer>()->set_sharedMaterial(own);
    Ref<GameCamera> c = Make();
    ASSERT_NE(c->m_hBackdropNode, nullptr);
    EXPECT_EQ(backdrop->GetComponent<Z::Renderer>()->get_sharedMaterial().Get(), own.Get());
}

TEST_F(GameCameraTest, ShaderShiftBringsEachAxisWithinAHundredOfTheOrigin)
{
    struct Case
    {
        float v, shift;
    } cases[] = {{1234.5f, -1200.0f}, {-1234.5f, 1200.0f}, {100.0f, 0.0f}, {-100.0f, 0.0f}, {0.0f, 0.0f},
                 {100.5f, -100.0f},   {5678.0f, -5600.0f}, {-1000.5f, 1000.0f}, {999.0f, -900.0f}};
    for (const Case& c : cases)
    {
        const float shift = GameCamera::WrapToOrigin(c.v);
        EXPECT_EQ(shift, c.shift) << c.v;
        EXPECT_LE(std::fabs(c.v + shift), 100.0f) << c.v;
        EXPECT_EQ(std::fmod(shift, 100.0f), 0.0f) << c.v;
    }
    // Publishing moves the camera near the origin only while it computes.
    Ref<GameCamera> c = Make();
    CameraTransform()->set_localPosition(Z::Vector3(1234.5f, -1234.5f, 100.0f));
    c->Publish();
    EXPECT_EQ(CameraTransform()->get_localPosition(), Z::Vector3(1234.5f, -1234.5f, 100.0f));
}

TEST_F(GameCameraTest, WholeLevelViewFramesTheContentAndTheOrigin)
{
    Ref<Z::GameObject> quad = Instance("Prefabs/Quad");
    quad->get_transform()->set_parent(m_Root->get_transform());
    quad->get_transform()->set_position(Z::Vector3(10.0f, 10.0f, 10.0f));
    Ref<GameCamera> c = Make();
    const int32_t mask = c->GetCamera()->get_cullingMask();
    c->GetCamera()->set_fieldOfView(55.0f);
    c->BeginWholeLevelView(false);
    // The quad's corners span (-4, 0, 0) to (1, 2, 3) about its position;
    // the box grows from the origin.
    const Z::Vector3 hi(11.0f, 12.0f, 13.0f);
    ExpectNear(CameraTransform()->get_localPosition(), Z::Vector3(), 1e-5f, "minimum corner");
    ExpectNear(CameraTransform()->get_forward(), Z::Vector3::Normalize(hi), 1e-4f, "look along the box");
    EXPECT_NEAR(c->GetCamera()->get_farClipPlane(), hi.get_magnitude(), 1e-3f);
    EXPECT_EQ(c->GetCamera()->get_fieldOfView(), 170.0f);
    EXPECT_EQ(c->GetBaseFieldOfView(), 55.0f);
    EXPECT_EQ(c->GetCamera()->get_cullingMask(), mask);
    EXPECT_EQ(quad->get_layer(), 0);
    EXPECT_EQ(c->GetCamera()->get_depth(), 1.0f);

    // The warm-up view draws only the warm-up layers, the level moved onto
    // them.
    Ref<Z::GameObject> other = rt::New<Z::GameObject>(Str("Other"));
    other->get_transform()->set_parent(m_Root->get_transform());
    other->set_layer(15);
    Ref<Z::GameObject> kept = rt::New<Z::GameObject>(Str("Kept"));
    kept->get_transform()->set_parent(other->get_transform());
    kept->set_layer(3);
    c->BeginWholeLevelView(true);
    EXPECT_EQ(c->GetCamera()->get_cullingMask(), Mask({24, 25, 26, 28}));
    EXPECT_EQ(c->GetCamera()->get_depth(), 0.0f);
    EXPECT_EQ(quad->get_layer(), 24);
    EXPECT_EQ(other->get_layer(), 28);
    EXPECT_EQ(kept->get_layer(), 3);
}

TEST_F(GameCameraTest, BackgroundCameraTogglesOnceAndResetKeepsItsKeptFields)
{
    Ref<GameCamera> c = Make();
    Z::Camera* main = c->GetCamera().Get();
    c->SetBackgroundCameraEnabled(true);
    EXPECT_TRUE(c->m_hBackgroundCamera->get_enabled());
    EXPECT_EQ(main->get_clearFlags(), GameCamera::kClearDepth);
    main->set_clearFlags(1);
    c->SetBackgroundCameraEnabled(true);  // already so: nothing changes
    EXPECT_EQ(main->get_clearFlags(), 1);
    c->SetBackgroundCameraEnabled(false);
    EXPECT_FALSE(c->m_hBackgroundCamera->get_enabled());
    EXPECT_EQ(main->get_clearFlags(), GameCamera::kClearSolidColor);

    c->m_fRaise = 2.5f;
    c->m_fOrbitYaw = 30.0f;
    c->m_fOrbitPitch = -10.0f;
    c->m_fOrbit = 4.0f;
    c->m_fDistance = 3.0f;
    c->SetLookOverride(5.0f, 6.0f);
    c->SetSharedValue(9.0f);
    c->SetFieldOfViewAdd(7.0f);
    c->m_mode = 2;
    c->Reset();
    EXPECT_EQ(c->m_fRaise, 2.5f);
    EXPECT_EQ(c->m_fOrbitYaw, 30.0f);
    EXPECT_EQ(c->m_fOrbitPitch, -10.0f);
    EXPECT_TRUE(c->m_lookOverride);
    EXPECT_EQ(c->m_lookOverrideAngles.x, 0.0f);
    EXPECT_EQ(c->m_fOrbit, 0.0f);
    EXPECT_EQ(c->m_fDistance, 0.0f);
    EXPECT_EQ(c->GetSharedValue(), 0.0f);
    EXPECT_EQ(c->m_fFieldOfViewAdd, 0.0f);
    EXPECT_EQ(c->m_mode, -1);
}

TEST_F(GameCameraTest, PulseFallsLinearlyToItsBaseWithinTheWidth)
{
    m_CameraObject->AddComponent<Game::CameraPulseTarget>();
    Ref<GameCamera> c = Make();
    ASSERT_NE(c->m_hPulseTarget.Get(), nullptr);
    Game::CameraPulseTarget* p = c->m_hPulseTarget.Get();
    p->m_fBase = 0.2f;
    p->m_fAmount = 0.5f;
    p->m_fRate = 1.0f;
    p->m_fWidth = 0.5f;
    const float beat = 0.5f, e = 0.2f, top = e + (1.0f - e) * p->m_fAmount;
    // Beat 3 onwards: at the beat the top, half a beat later e, linear
    // between, then e until the next beat.
    struct Case
    {
        float beats, want;
    } cases[] = {{3.0f, top}, {3.125f, top + (e - top) * 0.25f}, {3.25f, (top + e) * 0.5f}, {3.2f, top + (e - top) * 0.4f}, {3.5f, e}, {3.75f, e}, {4.0f, top}};
    for (const Case& k : cases)
    {
        c->UpdatePulse(k.beats * beat, beat);
        EXPECT_NEAR(p->m_fValue, k.want, 1e-5f) << k.beats;
    }
    // The base addition raises e.
    c->SetPulseBaseAdd(0.3f);
    c->UpdatePulse(3.5f * beat, beat);
    EXPECT_NEAR(p->m_fValue, 0.5f, 1e-6f);
}

TEST_F(GameCameraTest, NoiseWaitsForHalfAFrameAndItsSegmentsFollowTheIntensity)
{
    Ref<GameCamera> c = Make();
    c->m_noiseAmplitude = Z::Vector3(1.0f, 2.0f, 3.0f);
    c->m_fNoiseIntensity = 1.0f;
    c->UpdateNoise(0.008f);
    EXPECT_EQ(c->m_noiseTime, Z::Vector3(0.0f, 0.025f, 0.038333334f));
    EXPECT_EQ(c->m_noiseDuration, Z::Vector3());
    // Intensity 1: 0.02 s segments, y and z within a tenth of that.
    c->UpdateNoise(1.0f / 60.0f);
    EXPECT_NEAR(c->m_noiseDuration.x, 0.02f, 1e-6f);
    EXPECT_NEAR(c->m_noiseDuration.y, 0.02f, 0.002f + 1e-6f);
    EXPECT_NEAR(c->m_noiseDuration.z, 0.02f, 0.002f + 1e-6f);
    for (int i = 0; i < 30; ++i)
    {
        c->UpdateNoise(1.0f / 60.0f);
        EXPECT_LE(std::fabs(c->m_noiseValue.x), 10.0f);
        EXPECT_NEAR(c->m_noiseEuler.z, c->m_noiseValue.z * 3.0f, 1e-5f);
    }
    // Intensity 0: 2.8 s; far past the range the durations stop at 0.0001.
    c->m_fNoiseIntensity = 0.0f;
    c->UpdateNoise(1.0f / 60.0f);
    EXPECT_NEAR(c->m_noiseDuration.x, 2.8f, 1e-5f);
    c->m_fNoiseIntensity = 3.0f;
    c->UpdateNoise(1.0f / 60.0f);
    EXPECT_EQ(c->m_noiseDuration.x, 0.0001f);

    struct Case
    {
        float stiffness, want;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 1.0f / 60.0f}, {0.5f, 30.5f / 60.0f}};
    for (const Case& k : cases)
        EXPECT_NEAR(GameCamera::BlendFactor(1.0f / 60.0f, k.stiffness), k.want, 1e-6f) << k.stiffness;
    EXPECT_EQ(GameCamera::BlendFactor(0.5f, 0.0f), 1.0f);
}

TEST_F(GameCameraTest, NewInputStandsBehindAndAboveInTheRiderFrameAndLooksJustAhead)
{
    Ref<GameCamera> c = Make();
    // Riders far out, facing +z and +x: the camera sits 2 up and 6 behind
    // in the rider's frame, with the rider position added in double.
    struct Case
    {
        Z::Vector3 p, forward, offset;
    } cases[] = {{Z::Vector3(10000.5f, 0.0f, 20000.25f), Z::Vector3(0, 0, 1), Z::Vector3(0.0f, 2.0f, -6.0f)},
                 {Z::Vector3(-300.0f, 5.0f, 40.0f), Z::Vector3(1, 0, 0), Z::Vector3(-6.0f, 2.0f, 0.0f)}};
    for (const Case& k : cases)
    {
        Ref<CameraInput> in = Rider(k.p, k.forward);
        c->Update(in, Z::Vector2(), 1.0f / 60.0f);
        ExpectNear(CameraTransform()->get_localPosition(), k.p + k.offset, 2e-3f, "position");
        // The look point is 0.001 ahead of the rider.
        const Z::Vector3 look = Z::Vector3::Normalize(k.forward * 0.001f - k.offset);
        ExpectNear(CameraTransform()->get_forward(), look, 1e-4f, "look");
        ExpectNear(c->m_hCameraNode->m_hTransformState->m_position, k.p + k.offset, 2e-3f, "stored pose");
    }
    // Without the level's effects the backdrop distance is the default fog
    // end, 300: the far clip lies 10 beyond it.
    EXPECT_EQ(c->GetCamera()->get_farClipPlane(), 310.0f);
    EXPECT_EQ(c->m_hBackgroundCamera->get_farClipPlane(), 310.0f);

    // The level's effects give the fog end.
    Ref<Game::GameViewEffects> effects = m_Timeline->AddComponent<Game::GameViewEffects>();
    effects->m_fFogEnd = 120.0f;
    Ref<GameCamera> fogged = Make();
    fogged->Update(Rider(Z::Vector3(), Z::Vector3(0, 0, 1)), Z::Vector2(), 1.0f / 60.0f);
    EXPECT_EQ(fogged->GetCamera()->get_farClipPlane(), 130.0f);
    effects->SetRegistered(false);
}

TEST_F(GameCameraTest, ModesThreeAndAboveHoldOrLeaveTheStoredPose)
{
    Ref<GameCamera> c = Make();
    Ref<CameraInput> in = Rider(Z::Vector3(5.0f, 0.0f, 5.0f), Z::Vector3(0, 0, 1));
    c->Update(in, Z::Vector2(), 1.0f / 60.0f);
    const Z::Vector3 stored = c->m_hCameraNode->m_hTransformState->m_position;
    const Z::Vector3 moved(1.0f, 2.0f, 3.0f);
    struct Case
    {
        int32_t mode;
        bool external;
        bool restored;
    } cases[] = {{3, false, true}, {3, true, false}, {4, false, false}, {-1, false, false}};
    for (const Case& k : cases)
    {
        CameraTransform()->set_localPosition(moved);
        in->m_mode = k.mode;
        in->m_external = k.external;
        in->m_position = Z::Vector3(50.0f, 0.0f, 50.0f);
        c->Update(in, Z::Vector2(), 1.0f / 60.0f);
        ExpectNear(CameraTransform()->get_localPosition(), k.restored ? stored : moved, 1e-5f, "pose");
        EXPECT_EQ(c->m_hCameraNode->m_hTransformState->m_position, stored) << k.mode;
    }
}

TEST_F(GameCameraTest, HeldInputReusesTheLastFreeLookAndTheAnchorTakesTheLook)
{
    Ref<GameCamera> c = Make();
    Ref<CameraInput> in = Rider(Z::Vector3(), Z::Vector3(0, 0, 1));
    c->SetLookOverride(10.0f, 20.0f);
    c->Update(in, Z::Vector2(), 1.0f / 60.0f);
    EXPECT_EQ(c->m_heldLook.x, 10.0f);
    EXPECT_EQ(c->m_heldLook.y, 20.0f);
    const Z::Quaternion free = Z::Quaternion::Euler(10.0f, 20.0f, 0.0f);
    EXPECT_GT(Z::Quaternion::Dot(c->m_offsetRotation, free), 0.99999f);
    m_Session->m_bLookInputHeld = true;
    c->SetLookOverride(30.0f, 40.0f);
    c->Update(in, Z::Vector2(), 1.0f / 60.0f);
    EXPECT_EQ(c->m_heldLook.x, 10.0f);
    EXPECT_GT(Z::Quaternion::Dot(c->m_offsetRotation, free), 0.99999f);
    m_Session->m_bLookInputHeld = false;

    // With the anchor fully blended the look target is the anchor, wherever
    // the rider is.
    Ref<GameCamera> a = Make();
    for (Z::Vector3 rider : {Z::Vector3(0.0f, 0.0f, 0.0f), Z::Vector3(3.0f, 0.0f, -7.0f)})
    {
        Ref<CameraInput> r = Rider(rider, Z::Vector3(0, 0, 1));
        r->m_fAnchorBlend = 1.0f;
        r->m_anchorPosition = Z::Vector3(20.0f, 4.0f, 30.0f);
        a->Update(r, Z::Vector2(), 1.0f / 60.0f);
        const Z::Vector3 target = r->m_anchorPosition + Z::Vector3(0.0f, 0.0f, 0.001f);
        ExpectNear(CameraTransform()->get_forward(), Z::Vector3::Normalize(target - CameraTransform()->get_localPosition()), 1e-4f, "anchor");
    }
}

TEST_F(GameCameraTest, SnapStartsOrbitAndDistanceAfreshAndKeepsTheRaise)
{
    Ref<GameCamera> c = Make();
    Ref<CameraInput> in = Rider(Z::Vector3(1.0f, 0.0f, 1.0f), Z::Vector3(0, 0, 1));
    c->m_fRaise = 3.0f;
    c->m_fOrbit = 5.0f;
    c->m_fDistance = 2.0f;
    c->Snap(in, Z::Vector2());
    EXPECT_EQ(c->m_fOrbit, 0.0f);
    EXPECT_EQ(c->m_fDistance, 0.0f);
    EXPECT_EQ(c->m_fRaise, 3.0f);
    ExpectNear(c->m_hCameraNode->m_hTransformState->m_position, Z::Vector3(1.0f, 2.0f, -5.0f), 1e-4f, "snapped");
    // The next frame blends from there: raise at stiffness 1 moves 1/60 of
    // the way to its target 0, orbit and distance stay 0.
    in->m_fRaiseStiffness = 1.0f;
    c->Update(in, Z::Vector2(), 1.0f / 60.0f);
    EXPECT_NEAR(c->m_fRaise, 3.0f - 3.0f / 60.0f, 1e-5f);
    EXPECT_EQ(c->m_fOrbit, 0.0f);
    EXPECT_EQ(c->m_fDistance, 0.0f);
}
// Inside a timed section a mode 1 camera is placed at the rider plus its
// offset and turned back by the section's angle about the section's pivot,
// unsmoothed; mode 0, or a record that ignores the section, places it as
// usual.
TEST_F(GameCameraTest, ATimedSectionTurnsTheModeOneCameraAboutItsPivot)
{
    const struct
    {
        int32_t mode;
        bool ignore, turned;
    } cases[] = {{1, false, true}, {0, false, false}, {1, true, false}};
    Ref<SectionSession> section = rt::New<SectionSession>();
    Game::Services::m_hSession = section;
    for (const auto& c : cases)
    {
        Ref<GameCamera> cam = Make();
        const Z::Vector3 rider(10.0f, 0.0f, 20.0f);
        Ref<CameraInput> in = Rider(rider, Z::Vector3(0, 0, 1));
        in->m_mode = c.mode;
        in->m_ignoreTimedSection = c.ignore;
        cam->Snap(in, Z::Vector2());
        cam->Update(in, Z::Vector2(), 1.0f / 60.0f);
        const Z::Vector3 placed = rider + Z::Vector3(0.0f, 2.0f, -6.0f);
        const Z::Vector3 look = Z::Vector3::Normalize(Z::Vector3(0.0f, -2.0f, 6.001f));
        const Z::Quaternion back = Z::Quaternion::AngleAxis(c.turned ? -90.0f : 0.0f, Z::Vector3(0.0f, 1.0f, 0.0f));
        const Z::Vector3 pivot(2.0f, 0.0f, 3.0f);
        const std::string what = "mode " + std::to_string(c.mode) + (c.ignore ? " ignoring" : "");
        ExpectNear(CameraTransform()->get_position(), pivot + back * (placed - pivot), 1e-3f, what.c_str());
        ExpectNear(CameraTransform()->get_forward(), back * look, 1e-4f, what.c_str());
        ExpectNear(cam->m_hCameraNode->m_hTransformState->m_position, pivot + back * (placed - pivot), 1e-3f, what.c_str());
        EXPECT_EQ(cam->m_residual, Z::Vector3()) << what;
        Z::Object::DestroyImmediate(cam->m_hBackgroundNode->m_hGameObject.Get());
    }
    Game::Services::m_hSession = m_Session;
}

// A level that snaps its camera before any whole-level view keeps the
// camera's own field of view and clips (a zero field of view leaves the
// camera unable to draw, and the screen shows whatever drew before it); the
// whole-level view's capture still decides what later resets restore.
TEST_F(GameCameraTest, SnapBeforeTheWholeLevelViewKeepsTheCamerasOwnFieldOfViewAndClips)
{
    Ref<GameCamera> c = MakeOverOwnView();
    Z::Camera* main = c->GetCamera().Get();
    EXPECT_EQ(c->GetBaseFieldOfView(), 50.0f);
    c->Snap(Rider(Z::Vector3(), Z::Vector3(0, 0, 1)), Z::Vector2());
    EXPECT_EQ(main->get_fieldOfView(), 50.0f);
    EXPECT_EQ(main->get_nearClipPlane(), 0.5f);
    EXPECT_EQ(main->get_farClipPlane(), 400.0f);
    EXPECT_EQ(c->m_hBackgroundCamera->get_fieldOfView(), 50.0f);

    main->set_fieldOfView(70.0f);
    c->BeginWholeLevelView(false);
    EXPECT_EQ(main->get_fieldOfView(), 170.0f);
    c->Reset();
    EXPECT_EQ(main->get_fieldOfView(), 70.0f);
    EXPECT_EQ(main->get_nearClipPlane(), 0.5f);
}

TEST_F(GameCameraTest, TheLevelStartsOnTheWholeViewThenThePathStateSnapsAndEachFrameFollows)
{
    Ref<GameCamera> c = MakeOverOwnView();
    Z::Camera* main = c->GetCamera().Get();
    const int32_t mask = main->get_cullingMask();
    // The main session's level start: the whole view above the normal
    // camera, its mask kept; the base view captured from the camera.
    main->set_fieldOfView(45.0f);
    c->Begin(false);
    EXPECT_EQ(main->get_fieldOfView(), 170.0f);
    EXPECT_EQ(main->get_depth(), 1.0f);
    EXPECT_EQ(main->get_cullingMask(), mask);
    EXPECT_EQ(c->GetBaseFieldOfView(), 45.0f);

    // The seek's path state: the rider at (3, 0, 40) facing +z; the snap
    // puts back the base view and stands 2 up and 6 behind it.
    Ref<Game::CameraPathState> state = rt::New<Game::CameraPathState>();
    state->position = Z::Vector3(3.0f, 0.0f, 40.0f);
    c->ApplyPathState(state);
    EXPECT_EQ(main->get_fieldOfView(), 45.0f);
    EXPECT_EQ(main->get_nearClipPlane(), 0.5f);
    ExpectNear(CameraTransform()->get_localPosition(), Z::Vector3(3.0f, 2.0f, 34.0f), 1e-4f, "snapped");
    ExpectNear(CameraTransform()->get_forward(), Z::Vector3::Normalize(Z::Vector3(0.0f, -2.0f, 6.001f)), 1e-4f, "snapped look");

    // With the level's settings the record takes their offsets (the rig
    // offset added to both) and their weights clamped: the frame's follow
    // stands at the rider plus (1, 4, -10), looking at the rider moved by
    // the rig offset, 0.001 ahead.
    Ref<Game::RenderFxSettings> settings = m_Timeline->AddComponent<Game::RenderFxSettings>();
    settings->m_cameraOffset = Z::Vector3(0.0f, 4.0f, -11.0f);
    settings->m_rigOffset = Z::Vector3(1.0f, 0.0f, 1.0f);
    settings->m_fLateralFollow = 3.0f;
    settings->m_fFollowStiffness = -2.0f;
    m_Runner->m_hFxSettings = settings;
    state->position = Z::Vector3(3.0f, 0.0f, 41.0f);
    c->UpdateFrame(state, 1.0f / 60.0f);
    EXPECT_EQ(c->GetInput()->m_fLateralFollow, 1.0f);
    EXPECT_EQ(c->GetInput()->m_fFollowStiffness, 0.0f);
    ExpectNear(CameraTransform()->get_localPosition(), Z::Vector3(4.0f, 4.0f, 31.0f), 1e-4f, "followed");
    ExpectNear(CameraTransform()->get_forward(), Z::Vector3::Normalize(Z::Vector3(0.0f, -4.0f, 11.001f)), 1e-4f, "followed look");
    m_Runner->m_hFxSettings = nullptr;

    // The alternate session's start draws the level's warm-up layers alone,
    // beneath the main session's camera.
    c->Begin(true);
    EXPECT_EQ(main->get_depth(), 0.0f);
    EXPECT_EQ(main->get_cullingMask(), Mask({24, 25, 26, 28}));
}

TEST_F(GameCameraTest, RunnerAccessorsAnswerItsRootAndItsOwnSession)
{
    Ref<Game::AlternateSessionState> previous = Game::Services::m_hAlternateSession;
    Ref<Game::AlternateSessionState> alternate = rt::New<Game::AlternateSessionState>();
    Game::Services::m_hAlternateSession = alternate;
    EXPECT_EQ(m_Runner->GetContentRoot().Get(), m_Root.Get());
    EXPECT_FALSE(m_Runner->IsAlternateSession());
    EXPECT_EQ(m_Runner->GetSession().Get(), static_cast<Game::GameSessionState*>(m_Session.Get()));
    // A runner of the alternate scene gets the alternate session while the
    // main one exists.
    m_Runner->m_bAltSession = true;
    EXPECT_TRUE(m_Runner->IsAlternateSession());
    EXPECT_EQ(m_Runner->GetSession().Get(), static_cast<Game::GameSessionState*>(alternate.Get()));
    m_Runner->m_bAltSession = false;
    Game::Services::m_hAlternateSession = previous;
}

// The input service's cursor of a world point seen by a real camera.
class AimCursorTest : public SceneUtilFixture
{
protected:
    // The cameras need a screen to project onto.
    void SetUp() override
    {
        SceneUtilFixture::SetUp();
        m_Screen = gametest::InstallFixedScreen();
    }
    void TearDown() override
    {
        gametest::RestoreScreen(m_Screen);
        SceneUtilFixture::TearDown();
    }
    void* m_Screen = nullptr;
};

TEST_F(AimCursorTest, WorldPointsMapToViewPixelsOnlyWhereTheCameraSeesThem)
{
    Ref<Game::ScreenMetrics> m = Game::Services::GetScreenMetrics();
    m->SetViewWidth(1920);
    m->SetViewHeight(1080);
    // An orthographic camera at the origin looking down +z, 5 units to the
    // top edge: world y maps to viewport 0.5 + y / 10 whatever the aspect.
    Ref<ZeruzEngine::GameObject> go = rt::New<ZeruzEngine::GameObject>(rt::NewString("AimCamera"));
    Ref<ZeruzEngine::Camera> camera = go->AddComponent<ZeruzEngine::Camera>();
    camera->set_orthographic(true);
    camera->set_orthographicSize(5.0f);
    camera->set_farClipPlane(50.0f);
    struct Case
    {
        float y, z, cursorY;
    };
    for (const Case c : {Case{2.5f, 10.0f, 0.25f * 1080.0f}, Case{-4.0f, 10.0f, -0.4f * 1080.0f}, Case{0.0f, 10.0f, 0.0f},
                         // behind the camera, above the view, past the far plane
                         Case{2.5f, -10.0f, 0.0f}, Case{6.0f, 10.0f, 0.0f}, Case{2.5f, 60.0f, 0.0f}})
    {
        const ZeruzEngine::Vector2 p = Game::GameInput::WorldToCursor(camera, ZeruzEngine::Vector3(0.0f, c.y, c.z));
        EXPECT_NEAR(p.x, 0.0f, 1e-3f) << c.y << " " << c.z;
        EXPECT_NEAR(p.y, c.cursorY, 1e-2f) << c.y << " " << c.z;
    }
    EXPECT_EQ(Game::GameInput::WorldToCursor(nullptr, ZeruzEngine::Vector3(0.0f, 1.0f, 10.0f)).y, 0.0f);
    ZeruzEngine::Object::DestroyImmediate(go.Get());
}
}  // namespace
}  // namespace scenefixture
ZERUZ_REGISTER(scenefixture::SectionSession)
