// The tunables service over prefabs made in the scene: the process-wide
// set offered loaded or unloaded, the flattened values and their
// conversions, a missing record prefab failing the constructor until it is
// there, the ramp curves shared by both caches, the 2D sets, the records'
// defaults, the global curve texture and the text service's fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "game/flow/FrameTime.h"
#include "game/services/GameServices.h"
#include "game/services/Services.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/ManagedCollect.h"

namespace gametunablestest
{
using namespace Game;
using gametest::Bits;
using gametest::Thrown;
namespace Z = ZeruzEngine;

// Every game object and texture a case makes, destroyed when it ends so the
// curves their scripts hold go with them.
Ref<List<Ref<Z::Object>>> g_Made;

Ref<Z::GameObject> Made(const char* name)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
    g_Made->Add(Ref<Z::Object>(go));
    return go;
}

void DestroyMade()
{
    for (int32_t i = 0; g_Made != nullptr && i < g_Made->get_Count(); ++i)
        if (g_Made->get_Item(i) != nullptr)
            Z::Object::DestroyImmediate(g_Made->get_Item(i).Get());
    g_Made = rt::New<List<Ref<Z::Object>>>();
    zeruz_test::CollectManaged();
}

Ref<Z::AnimationCurve> EndingAt(std::initializer_list<float> times)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    for (float t : times)
        c->AddKey(Z::Keyframe(t, 1.0f));
    return c;
}

Ref<Z::Texture2D> Ramp(Z::Color a, Z::Color b)
{
    Ref<Z::Texture2D> t = rt::New<Z::Texture2D>(2, 1);
    t->SetPixel(0, 0, a);
    t->SetPixel(1, 0, b);
    t->Apply();
    g_Made->Add(Ref<Z::Object>(t));
    return t;
}

template<class T>
Ref<T> Add(Ref<Z::GameObject> go)
{
    return go->AddComponent<T>();
}

// Authored values the checks compute from.
struct Authored
{
    Ref<Z::Texture2D> sharedRamp;
    Ref<Z::Texture2D> fadeRamp;
    Ref<LocalizationSource> source;
    Ref<PresetLibrary> library;
};

// Every prefab of the set, each with its record, as a designer would have
// authored them; the set is loaded unless asked otherwise.
Ref<PrefabSettings> MakeSet(Authored* authored, bool loaded = true)
{
    Ref<PrefabSettings> s = rt::New<PrefabSettings>();
    for (int32_t i = 0; i < PrefabSettings::kPrefabs; ++i)
        s->SetPrefab(i, Made(PrefabSettings::GetResourcePath(i)));
    authored->sharedRamp = Ramp(Z::Color(1, 0, 0, 1), Z::Color(0, 0, 1, 1));
    authored->fadeRamp = Ramp(Z::Color(0, 1, 0, 1), Z::Color(1, 1, 1, 0));

    // The preset library with a rising ramp and one preset of each list.
    authored->library = Add<PresetLibrary>(s->m_hGlobalCurveTexturePrefab);
    authored->library->m_hRampCurve = rt::New<Z::AnimationCurve>();
    authored->library->m_hRampCurve->AddKey(Z::Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
    authored->library->m_hRampCurve->AddKey(Z::Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
    authored->library->m_hPresetArray = rt::NewArray<Ref<PresetLibrary::Preset>>(1);
    (*authored->library->m_hPresetArray)[0] = rt::New<PresetLibrary::Preset>(1);
    authored->library->m_hPresets->Add(rt::New<PresetLibrary::Preset>(0));
    Add<FlowTunables>(s->m_hFlowPrefab);
    Add<CycleTunables>(s->m_hCyclePrefab)->m_hCycleCurve = EndingAt({0.0f, 2.5f});
    Add<LevelColorTunables>(s->m_hLevelColorPrefab);
    Add<InputVisualTunables>(s->m_hInputVisualPrefab);
    Ref<ActionTunables> a = Add<ActionTunables>(s->m_hActionPrefab);
    a->m_fPreTime = 0.1f, a->m_fPostTime = 0.2f, a->m_fPreTimeFast = 0.7f, a->m_fPostTimeFast = 0.35f;
    a->m_iUiTimeOffsetFrames = 7;
    a->m_iBasicsB = 33;
    a->m_hActionCurve3 = EndingAt({1.0f});
    Ref<ActionPromptTunables> p = Add<ActionPromptTunables>(s->m_hActionPromptPrefab);
    p->m_fValue = 4.5f;
    p->m_hCurve4 = EndingAt({2.0f});
    Ref<RunnerTunables> runner = Add<RunnerTunables>(s->m_hRunnerPrefab);
    runner->m_fValue = 1.25f;
    Ref<RunnerEntry> first = rt::New<RunnerEntry>();
    first->m_fValue = 9.5f;
    runner->m_hEntries->Add(first);
    Add<FalloffSettings>(s->m_hFalloffSettingsPrefab)->m_iMotion3 = 250;
    Add<RunnerCurveTunables>(s->m_hRunnerCurvePrefab);

    Ref<SectionTunables> section = Add<SectionTunables>(s->m_hSectionPrefab);
    // Entry 0 ends before 0 everywhere; entry 1's latest curve is its last;
    // entry 2's seventh reference is no curve and does not count; entry 3
    // peaks in its first curve.
    const float ends[4][8] = {{-1, -2, -0.5f, -3, -1, -1, -1, -4},
                              {0.5f, 1, 1.5f, 2, 0, 0, 0, 6.5f},
                              {0, 0, 0, 0, 0, 0, 0.25f, 0.75f},
                              {8, 1, 1, 1, 1, 1, 1, 1}};
    for (const auto& row : ends)
    {
        Ref<SectionEntry> e = rt::New<SectionEntry>();
        Ref<Z::AnimationCurve>* curves[8] = {&e->m_hCurve0, &e->m_hCurve1, &e->m_hCurve2, &e->m_hCurve3,
                                             &e->m_hCurve4, &e->m_hCurve5, &e->m_hCurve6, &e->m_hCurve7};
        for (int k = 0; k < 8; ++k)
            *curves[k] = EndingAt({row[k] - 10.0f, row[k]});
        section->m_hEntries->Add(e);
    }
    section->m_iDurationFrames = 45;
    section->m_iTimeFrames = 50;
    section->m_hRamp = authored->sharedRamp;
    Ref<OverlayTunables> overlay = Add<OverlayTunables>(s->m_hOverlayPrefab);
    overlay->m_iPlayerDuration = 90, overlay->m_iBoatDuration = 13;
    overlay->m_hPlayerRamp = authored->sharedRamp;
    overlay->m_hCurveA = EndingAt({-2.0f});
    overlay->m_hCurveB = EndingAt({0.0f, 1.75f});
    Ref<SectionFadeTunables> fade = Add<SectionFadeTunables>(s->m_hSectionFadePrefab);
    fade->m_iDurationFrames = 20, fade->m_iTimeFrames = 11, fade->m_hRamp = authored->fadeRamp;
    Add<PresentationTunables>(s->m_hPresentationPrefab);
    Add<SessionStartTunables>(s->m_hSessionStartPrefab);
    Add<RampSetTunables>(s->m_hRampSetPrefab)->m_hRampTexture = authored->fadeRamp;
    Add<ElementTunables>(s->m_hElementPrefab);
    Add<HudAnimTunables>(s->m_hHudAnimAPrefab);
    Add<HudAnimTunables>(s->m_hHudAnimBPrefab);
    Add<MountTunables>(s->m_hMountPrefab);
    for (const Ref<Z::GameObject>& prop : {s->m_hPropAPrefab, s->m_hPropBPrefab, s->m_hPropCPrefab, s->m_hPropDPrefab})
        Add<PropTunables>(prop);
    Add<PropTunablesZ>(s->m_hPropAPrefab);
    Add<PropTunablesX>(s->m_hPropDPrefab);
    Add<PropTunablesY>(s->m_hPropYPrefab);
    Add<ScoreHudTunables>(s->m_hScoreHudPrefab);
    authored->source = Add<LocalizationSource>(s->m_hLocalizationPrefab);
    Add<StreamingTunables>(s->m_hStreamingPrefab);
    Add<MenuScoreTunables>(s->m_hMenuScorePrefab);
    Add<MenuTunables>(s->m_hMenuPrefab);
    Add<FlowTimingTunables>(s->m_hFlowTimingPrefab);
    Add<TransitionTunables>(s->m_hTransitionPrefab);
    Add<TitleTunables>(s->m_hTitlePrefab);
    s->m_bLoaded = loaded;
    return s;
}

// Ramp textures are real engine textures on the null device.
class NullDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Made = rt::New<List<Ref<Z::Object>>>();
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().npotSupport = 2;
        GetGraphicsCaps().maxTextureSize = 4096;
        for (uint32_t& usage : GetGraphicsCaps().formatUsage)
            usage = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        DestroyMade();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    GfxDeviceNull m_Device;
    GraphicsCaps m_SavedCaps;
};

class GameTunablesTest : public NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        // The object factory the service publishes to, made here without
        // its sound voices (this binary has no audio output).
        m_bWasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(false);
        Services::GetObjectFactory();
        SetIsWorldPlaying(m_bWasPlaying);
        GameTunables::s_hPrefabSettings = nullptr;
        Services::m_hTunables = nullptr;
    }
    void TearDown() override
    {
        GameTunables::s_hPrefabSettings = nullptr;
        Services::m_hTunables = nullptr;
        Localization::SetSource(nullptr);
        // The published curves leave the process-wide factory with the case.
        Services::GetObjectFactory()->m_hRampCurves = rt::New<RampCurveCache>();
        NullDeviceTest::TearDown();
    }
    bool m_bWasPlaying = false;
};

TEST_F(GameTunablesTest, AnOfferedLoadedSetIsTheOneUsedAndItsValuesAreConvertedOnce)
{
    Authored authored;
    Ref<PrefabSettings> set = MakeSet(&authored);
    // A curve built before the service exists is published to the factory.
    Ref<CurveRGBA> prebuilt = set->GetRampCurve(authored.sharedRamp);
    ASSERT_NE(prebuilt.Get(), nullptr);
    GameTunables::SetPrefabSettings(set);
    int32_t loads = PrefabSettings::s_iResourceLoads;
    Ref<GameTunables> t;
    std::string message;
    ASSERT_EQ(Thrown([&] { t = Services::GetTunables(); }, &message), "") << message;
    EXPECT_EQ(PrefabSettings::s_iResourceLoads, loads);
    EXPECT_EQ(PrefabSettings::GetInstance().Get(), set.Get());
    EXPECT_EQ(Services::GetTunables().Get(), t.Get());
    // A loaded set is never replaced.
    Authored other;
    GameTunables::SetPrefabSettings(MakeSet(&other));
    EXPECT_EQ(PrefabSettings::GetInstance().Get(), set.Get());

    EXPECT_EQ(Bits(t->GetActionWindow()), Bits(0.1f + 0.2f));
    EXPECT_EQ(Bits(t->GetActionWindowFast()), Bits(0.7f + 0.35f));
    EXPECT_EQ(Bits(t->GetPreTime()), Bits(0.1f));
    EXPECT_EQ(Bits(t->GetPostTimeFast()), Bits(0.35f));
    EXPECT_EQ(Bits(t->GetActionUiTimeOffset()), Bits(FrameTime::ToSeconds(7)));
    EXPECT_EQ(t->GetActionBasicsA(), 20);
    EXPECT_EQ(t->GetActionBasicsB(), 33);
    EXPECT_EQ(Bits(t->GetActionOffsetY()), Bits(96.0f));
    EXPECT_EQ(Bits(t->GetInputPulseValue()), Bits(0.35f));
    EXPECT_EQ(t->GetActionCurve3().Get(), set->m_hActionPrefab->GetComponent<ActionTunables>()->m_hActionCurve3.Get());
    EXPECT_EQ(Bits(t->GetActionPromptFactor()), Bits(0.6f));
    EXPECT_EQ(Bits(t->GetPromptValue()), Bits(4.5f));
    EXPECT_NE(t->GetPromptCurve4().Get(), nullptr);
    EXPECT_EQ(Bits(t->GetCycleDuration()), Bits(2.5f));
    EXPECT_EQ(Bits(t->GetRunnerValue()), Bits(1.25f));
    EXPECT_EQ(Bits(t->GetRunnerFirstEntryValue()), Bits(9.5f));
    // The falloff defaults, and the int that becomes a float.
    EXPECT_EQ(Bits(t->GetMotion1()), Bits(1.0f));
    EXPECT_EQ(Bits(t->GetMotion2()), Bits(0.1f));
    EXPECT_EQ(t->GetMotionInt1(), 16);
    EXPECT_EQ(t->GetMotionInt2(), 32);
    EXPECT_EQ(Bits(t->GetMotion12()), Bits(250.0f));
    EXPECT_EQ(Bits(t->GetMotion11()), Bits(0.05f));
    EXPECT_FALSE(t->GetMotionFlag());
    ASSERT_NE(t->GetMotionCurve5().Get(), nullptr);
    EXPECT_EQ(t->GetMotionCurve5()->get_length(), 2);

    EXPECT_EQ(Bits(t->GetSectionEntryDuration0()), Bits(0.0f));
    EXPECT_EQ(Bits(t->GetSectionEntryDuration1()), Bits(6.5f));
    EXPECT_EQ(Bits(t->GetSectionEntryDuration2()), Bits(0.75f));
    EXPECT_EQ(Bits(t->GetSectionEntryDuration3()), Bits(8.0f));
    // A division by 60 and the frame-time product differ in form.
    EXPECT_EQ(Bits(t->GetSectionDuration()), Bits(45 / 60.0f));
    EXPECT_EQ(Bits(t->GetSectionTime()), Bits(50 * 0.016666668f));
    EXPECT_EQ(Bits(t->GetOverlayCurveDuration()), Bits(1.75f));
    EXPECT_EQ(Bits(t->GetPlayerOverlayDuration()), Bits(90 / 60.0f));
    EXPECT_EQ(Bits(t->GetBoatOverlayDuration()), Bits(13 / 60.0f));
    EXPECT_EQ(Bits(t->GetFadeDuration()), Bits(20 / 60.0f));
    EXPECT_EQ(Bits(t->GetFadeTime()), Bits(FrameTime::ToSeconds(11)));

    // One curve per texture, shared by the set, the service's readers and
    // the object factory.
    EXPECT_EQ(t->GetSectionRamp().Get(), prebuilt.Get());
    EXPECT_EQ(t->GetPlayerOverlayRamp().Get(), prebuilt.Get());
    EXPECT_EQ(GameTunables::GetRampCurve(authored.sharedRamp).Get(), prebuilt.Get());
    EXPECT_EQ(Services::GetObjectFactory()->GetRampCurve(authored.sharedRamp, 0, 0).Get(), prebuilt.Get());
    EXPECT_EQ(t->GetFadeRamp().Get(), GameTunables::GetRampCurve(authored.fadeRamp).Get());
    EXPECT_EQ(t->GetRampSetTunables()->m_hRampCurve.Get(), t->GetFadeRamp().Get());
    EXPECT_EQ(t->GetBoatOverlayRamp().Get(), nullptr);
    EXPECT_EQ(GameTunables::GetRampCurve(nullptr).Get(), nullptr);
    // The fade ramp's row: green at 0 to clear white.
    Ref<CurveRGBA> fadeCurve = t->GetFadeRamp();
    EXPECT_NEAR(fadeCurve->m_hG->Evaluate(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(fadeCurve->m_hR->Evaluate(0.0f), 0.0f, 1e-6f);

    // The records, each from its prefab; the ones found by name are absent.
    EXPECT_EQ(t->GetPropTunablesZ().Get(), set->m_hPropAPrefab->GetComponent<PropTunablesZ>().Get());
    EXPECT_EQ(t->GetPropTunablesX().Get(), set->m_hPropDPrefab->GetComponent<PropTunablesX>().Get());
    EXPECT_EQ(t->GetPropTunablesA().Get(), set->m_hPropAPrefab->GetComponent<PropTunables>().Get());
    EXPECT_NE(t->GetHudAnimTunablesA().Get(), t->GetHudAnimTunablesB().Get());
    EXPECT_EQ(t->GetActorTunables().Get(), nullptr);
    EXPECT_EQ(t->GetTouchTunables().Get(), nullptr);
    EXPECT_EQ(t->GetLocalizationSource().Get(), authored.source.Get());
    EXPECT_EQ(Localization::GetSource().Get(), authored.source.Get());
    // The preset library is the first prefab's record, its ramp baked once
    // as the service was made, and its presets are the ones authored.
    EXPECT_EQ(t->GetPresetLibrary().Get(), authored.library.Get());
    EXPECT_EQ(t->GetGlobalCurveTexture().Get(), authored.library.Get());
    Ref<Z::Texture2D> ramp = authored.library->m_hRampTexture;
    ASSERT_FALSE(Z::Object::op_Equality(ramp.Get(), nullptr)) << "not baked";
    EXPECT_NEAR((*ramp->GetPixels())[64].a, 0.5f, 0.5f / 255.0f + 1e-5f);
    EXPECT_EQ(t->GetPresetLibrary()->GetPreset(1).Get(), (*authored.library->m_hPresetArray)[0].Get());
    EXPECT_EQ(t->GetPresetLibrary()->FindPreset(rt::NewString("")).Get(), authored.library->m_hPresets->get_Item(0).Get());
}

TEST_F(GameTunablesTest, AnUnloadedOfferIsIgnoredAndTheResourcesAreLoaded)
{
    Authored authored;
    Ref<PrefabSettings> offered = MakeSet(&authored, false);
    GameTunables::SetPrefabSettings(offered);
    EXPECT_EQ(PrefabSettings::GetInstance().Get(), offered.Get());
    int32_t loads = PrefabSettings::s_iResourceLoads;
    // These resources hold no tuning prefabs: the loaded set is empty and
    // the first record it needs is missing.
    EXPECT_EQ(Thrown([] { rt::New<GameTunables>(); }), "NullReferenceException");
    EXPECT_EQ(PrefabSettings::s_iResourceLoads, loads + 1);
    Ref<PrefabSettings> loaded = PrefabSettings::GetInstance();
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_NE(loaded.Get(), offered.Get());
    EXPECT_TRUE(loaded->m_bLoaded);
    EXPECT_EQ(loaded->m_hFlowPrefab.Get(), nullptr);
    // Loaded now, so the offer that comes late is refused.
    GameTunables::SetPrefabSettings(offered);
    EXPECT_EQ(PrefabSettings::GetInstance().Get(), loaded.Get());
}

TEST_F(GameTunablesTest, AMissingRecordFailsTheConstructorUntilItIsThere)
{
    Authored authored;
    Ref<PrefabSettings> set = MakeSet(&authored);
    Ref<Z::GameObject> flow = set->m_hFlowPrefab;
    set->m_hFlowPrefab = nullptr;
    GameTunables::SetPrefabSettings(set);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Thrown([] { Services::GetTunables(); }), "NullReferenceException");
        EXPECT_EQ(Services::m_hTunables.Get(), nullptr);
    }
    // A section list shorter than four entries fails with the index error.
    set->m_hFlowPrefab = flow;
    Ref<SectionTunables> section = set->m_hSectionPrefab->GetComponent<SectionTunables>();
    Ref<SectionEntry> last = section->m_hEntries->get_Item(3);
    section->m_hEntries->RemoveAt(3);
    EXPECT_EQ(Thrown([] { Services::GetTunables(); }), "ArgumentOutOfRangeException");
    // A curve without keys whose end is taken fails likewise.
    section->m_hEntries->Add(last);
    Ref<OverlayTunables> overlay = set->m_hOverlayPrefab->GetComponent<OverlayTunables>();
    Ref<Z::AnimationCurve> curve = overlay->m_hCurveB;
    overlay->m_hCurveB = rt::New<Z::AnimationCurve>();
    EXPECT_EQ(Thrown([] { Services::GetTunables(); }), "IndexOutOfRangeException");
    overlay->m_hCurveB = curve;
    std::string message;
    EXPECT_EQ(Thrown([] { Services::GetTunables(); }, &message), "") << message;
    EXPECT_NE(Services::m_hTunables.Get(), nullptr);
}

TEST_F(GameTunablesTest, TheTwoDimensionalTableFillsTheConfigurationsAndResetEmptiesThem)
{
    Authored authored;
    GameTunables::SetPrefabSettings(MakeSet(&authored));
    Ref<GameTunables> t = rt::New<GameTunables>();
    Ref<Level2DConfigTable> configs = t->GetLevel2DConfigTable();
    // Slot 3 serves kind 0, slot 5 kind 15, slot 6 kind 2.
    Ref<Level2DPrefabTable> a = rt::New<Level2DPrefabTable>();
    Ref<Z::GameObject> p0 = Made("2D kind 0");
    Ref<Level2DElementConfig> c0 = p0->AddComponent<Level2DElementConfig>();
    a->SetSlot(3, p0);
    Ref<Z::GameObject> p15 = Made("2D kind 15");
    Ref<Level2DElementConfig> c15 = p15->AddComponent<Level2DElementConfig>();
    a->SetSlot(5, p15);
    t->SetLevel2DTable(a);
    EXPECT_EQ(PrefabSettings::GetInstance()->m_hLevel2DPrefabs.Get(), a.Get());
    EXPECT_EQ(configs->GetSlot(3).Get(), c0.Get());
    EXPECT_EQ(configs->GetSlot(5).Get(), c15.Get());
    EXPECT_EQ(Level2DKinds::SlotOf(0), 3);
    EXPECT_EQ(Level2DKinds::SlotOf(15), 5);

    // A second table: its null kind-0 slot keeps kind 0's configuration, a
    // prefab without one clears kind 15's, and a destroyed prefab counts as
    // null.
    Ref<Level2DPrefabTable> b = rt::New<Level2DPrefabTable>();
    b->SetSlot(5, Made("2D kind 15 bare"));
    Ref<Z::GameObject> gone = Made("2D kind 2 gone");
    gone->AddComponent<Level2DElementConfig>();
    b->SetSlot(6, gone);
    Z::Object::DestroyImmediate(gone.Get());
    t->SetLevel2DTable(b);
    EXPECT_EQ(configs->GetSlot(3).Get(), c0.Get());
    EXPECT_EQ(configs->GetSlot(5).Get(), nullptr);
    EXPECT_EQ(configs->GetSlot(6).Get(), nullptr);

    t->ResetLevel2DTable();
    for (int32_t i = 0; i < Level2DKinds::kSlots; ++i)
    {
        EXPECT_EQ(configs->GetSlot(i).Get(), nullptr) << i;
    }
    EXPECT_EQ(PrefabSettings::GetInstance()->m_hLevel2DPrefabs.Get(), PrefabSettings::GetInstance()->m_hDefaultLevel2DPrefabs.Get());
    // A null table is a null-reference failure.
    EXPECT_EQ(Thrown([&] { configs->FillFrom(nullptr); }), "NullReferenceException");
}

TEST_F(NullDeviceTest, NewRecordComponentsStartWithTheirDefaults)
{
    Ref<Z::GameObject> go = Made("Records");
    Ref<ActorTunables> actor = go->AddComponent<ActorTunables>();
    struct Case
    {
        const char* what;
        float got, want;
    } cases[] = {
        {"slide scaler", actor->m_fHVSlideScaler, 1.0f},
        {"lean lerp", actor->m_fHInputLeanLerpStrength, 6.0f},
        {"bike first person", actor->m_fBikeFirstPersonMovementScaler, 1.4f},
        {"heart tunnel speed", actor->m_fHeartTunnelMovementSpeed, 22.5f},
        {"ocean turn", actor->m_fOceanTurnAngle, 55.0f},
        {"ocean lerp", actor->m_fOceanMovementLerpStrength, 2.2f},
        {"sport car push", actor->m_fSportCarCurvePush, 9.0f},
        {"drift begin", actor->m_fSportCarCurvePushDriftBegin, 0.1f},
        {"wall distance", actor->m_fSportCarMinDistanceFromWallForDrift, 5.0f},
        {"dragon lean", actor->m_fDragonLeanAngle, 50.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(c.got), Bits(c.want)) << c.what;
    EXPECT_EQ(actor->m_iSportCarLooseWheelDelayFrames, 3);
    EXPECT_TRUE(actor->m_bSportCarOnlyDriftWhenCompensatingCurve);
    EXPECT_EQ(actor->m_hBikeLooseWheelCatchup.Get(), nullptr);
    ASSERT_EQ(actor->m_hHInputCurve->get_length(), 2);
    EXPECT_EQ(actor->m_hHInputCurve->GetKey(1).m_Value, 1.0f);
    EXPECT_EQ(actor->m_hHInputCurve->GetKey(0).m_OutTangent, 1.0f);
    EXPECT_NEAR(actor->m_hHInputCurve->Evaluate(0.25f), 0.25f, 1e-6f);

    Ref<FalloffSettings> f = go->AddComponent<FalloffSettings>();
    EXPECT_EQ(f->m_iMotion3, 100);
    EXPECT_EQ(Bits(f->m_fMotion8), Bits(1.0f));
    EXPECT_NEAR(f->m_hMotionCurve5->Evaluate(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(f->m_hMotionCurve5->Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(f->m_hMotionCurve5->Evaluate(1.0f), 0.0f, 1e-6f);

    Ref<ActionTunables> a = go->AddComponent<ActionTunables>();
    EXPECT_EQ(a->m_iBasicsA, 20);
    EXPECT_EQ(a->m_iUiTimeOffsetFrames, 0);
    EXPECT_EQ(Bits(a->m_fHeartInitialSize), Bits(128.0f));
    EXPECT_EQ(Bits(a->m_fInputPulse), Bits(0.35f));
    Ref<RampSetTunables> r = go->AddComponent<RampSetTunables>();
    EXPECT_TRUE(r->m_bFlagA && r->m_bFlagB);
}

TEST_F(GameTunablesTest, TheTextFontsFollowTheLanguage)
{
    Ref<LocalizationSource> source = Made("Fonts")->AddComponent<LocalizationSource>();
    Ref<Z::Font> d = rt::New<Z::Font>();
    g_Made->Add(Ref<Z::Object>(d));
    source->m_hFonts->Add(d);
    Localization::SetSource(source);
    Ref<Localization> l = rt::New<Localization>();
    EXPECT_EQ(l->GetFont().Get(), d.Get());
    EXPECT_EQ(l->GetDefaultFont().Get(), d.Get());
    // Japanese has its own font, missing from these resources.
    l->SetLanguage(9, false);
    EXPECT_TRUE(l->HasLanguageFont());
    EXPECT_EQ(l->GetFont().Get(), nullptr);
    l->SetLanguage(0, false);
    EXPECT_EQ(l->GetFont().Get(), d.Get());
    EXPECT_EQ(Localization::GetFontPath(18) != nullptr, true);
    EXPECT_EQ(Localization::GetFontPath(14).Get(), nullptr);
    EXPECT_EQ(Localization::GetFontPath(20).Get(), nullptr);
}
}  // namespace gametunablestest
