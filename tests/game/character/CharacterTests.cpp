// The character over prefabs the data builder writes: a rider model of
// three renderers (two sharing a material) whose rig holds eight gun parts,
// a frame sharing their material, a seat of its own, the wheel and steer
// nodes and an engine loop source; and the flick detector, sound groups
// and effect switch on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/PrefabPool.h"
#include "game/services/Services.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/CharacterSettings.h"
#include "game/character/Player.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/MusicTrackPlayer.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelElement.h"
#include "game/flow/NameTables.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/scene/SceneFixture.h"

namespace charactertest
{
using namespace Game;
namespace Z = ZeruzEngine;
using gametest::Thrown;

const char kDescription[] = R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
layer 10 Walls
layer 11 Ground
object 13 ResourceManager
resource prefabs/characters/rider 1:1
object 90 MonoScript
name CharacterModel
class CharacterModel
namespace Game
assembly Game.dll
object 91 MonoScript
name CharacterRig
class CharacterRig
namespace Game
assembly Game.dll
file resources.assets
external globalgamemanagers
object 80 Mesh
name Box
readable 1
vertices 0 0 0 1 0 0 0 1 0 1 1 0
uv 0 2 0 0 1 0 0 1 1 1
submesh 0 triangles 0 1 2 2 1 3
object 81 Material
name Skin
object 82 Material
name Cloth
object 83 Material
name Paint
object 84 Material
name Leather
object 1 GameObject
name Rider
active 1
component 2
component 3
object 2 Transform
object 3 MonoBehaviour
script 1:90
enabled 1
field m_hRigPrefab 100
field m_hPulseCurve 0 0 0.1 1 0.3 0
object 4 GameObject
name Torso
active 1
component 5
component 6
component 7
object 5 Transform
parent 2
object 6 MeshFilter
mesh 80
object 7 MeshRenderer
material 81
object 8 GameObject
name Head
active 1
component 9
component 10
component 11
object 9 Transform
parent 2
object 10 MeshFilter
mesh 80
object 11 MeshRenderer
material 81
object 12 GameObject
name Arm
active 1
component 13
component 14
component 15
object 13 Transform
parent 2
object 14 MeshFilter
mesh 80
object 15 MeshRenderer
material 82
object 100 GameObject
name Bike
active 1
component 101
component 102
object 101 Transform
object 102 MonoBehaviour
script 1:91
enabled 1
field m_hGunBody0 110
field m_hGunBody1 114
field m_hGunCover0 118
field m_hGunCover1 122
field m_hBarrel0 126
field m_hBarrel1 130
field m_hMuzzleFlash0 134
field m_hMuzzleFlash1 138
object 110 GameObject
name GunBody0
active 1
component 111
component 112
component 113
object 111 Transform
parent 101
object 112 MeshFilter
mesh 80
object 113 MeshRenderer
material 83
object 114 GameObject
name GunBody1
active 1
component 115
component 116
component 117
object 115 Transform
parent 101
object 116 MeshFilter
mesh 80
object 117 MeshRenderer
material 83
object 118 GameObject
name GunCover0
active 1
component 119
component 120
component 121
object 119 Transform
parent 101
object 120 MeshFilter
mesh 80
object 121 MeshRenderer
material 83
object 122 GameObject
name GunCover1
active 1
component 123
component 124
component 125
object 123 Transform
parent 101
object 124 MeshFilter
mesh 80
object 125 MeshRenderer
material 83
object 126 GameObject
name Barrel0
active 1
component 127
component 128
component 129
object 127 Transform
parent 101
object 128 MeshFilter
mesh 80
object 129 MeshRenderer
material 83
object 130 GameObject
name Barrel1
active 1
component 131
component 132
component 133
object 131 Transform
parent 101
object 132 MeshFilter
mesh 80
object 133 MeshRenderer
material 83
object 134 GameObject
name MuzzleFlash0
active 1
component 135
component 136
component 137
object 135 Transform
parent 101
object 136 MeshFilter
mesh 80
object 137 MeshRenderer
material 83
object 138 GameObject
name MuzzleFlash1
active 1
component 139
component 140
component 141
object 139 Transform
parent 101
object 140 MeshFilter
mesh 80
object 141 MeshRenderer
material 83
object 142 GameObject
name Frame
active 1
component 143
component 144
component 145
object 143 Transform
parent 101
object 144 MeshFilter
mesh 80
object 145 MeshRenderer
material 83
object 146 GameObject
name Seat
active 1
component 147
component 148
component 149
object 147 Transform
parent 101
object 148 MeshFilter
mesh 80
object 149 MeshRenderer
material 84
object 150 GameObject
name WheelFront
active 1
component 151
object 151 Transform
parent 101
object 152 GameObject
name WheelBack
active 1
component 153
object 153 Transform
parent 101
object 154 GameObject
name Steer
active 1
component 155
object 155 Transform
parent 101
object 156 GameObject
name Sounds
active 1
component 157
object 157 Transform
parent 101
object 158 GameObject
name Engine
active 1
component 159
component 160
object 159 Transform
parent 157
object 160 AudioSource
playonawake 0
maxdistance 77
)";

class CharacterWorld : public scenefixture::SceneUtilFixture
{
protected:
    const char* Description() const override { return kDescription; }
    // The script assets the description's managers hold.
    virtual std::vector<int32_t> Scripts() const { return {90, 91}; }
    // The services the character reaches: the object factory made without
    // its sound voices (this binary has no audio output), a bare audio
    // service and a tunables record of the authored defaults.
    void SetUp() override
    {
        scenefixture::JoinModuleAssemblies();
        const bool playing = IsWorldPlaying();
        SetIsWorldPlaying(false);
        Services::GetObjectFactory();
        SetIsWorldPlaying(playing);
        if (!Services::m_hAudio)
        {
            Services::m_hAudio = rt::New<GameAudioManager>();
            Services::m_hAudio->m_bInitialised = true;
        }
        if (!Services::m_hTunables)
            Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        scenefixture::SceneUtilFixture::SetUp();
        // The script assets load with the managers, before any prefab.
        for (int32_t script : Scripts())
            ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", script)), nullptr);
    }
    static bool Holds(Ref<List<Ref<Z::Renderer>>> list, Ref<Z::Renderer> r)
    {
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (list->get_Item(i).Get() == r.Get())
                return true;
        return false;
    }
    static int32_t Entries(Ref<RendererPropertyBlock> b) { return b->m_hEntries->get_Count(); }
};

TEST_F(CharacterWorld, CharacterZeroKeepsItsWatchedPartsInBlocksOfTheirOwnAndOthersShareThem)
{
    Ref<Character> player = rt::New<ExtraCharacter>();
    player->Character::Ctor(0, false, false);
    Ref<Character> extra = rt::New<ExtraCharacter>(1, false);
    ASSERT_TRUE(player->GetRig());
    Ref<CharacterRig> rig = player->GetRig();
    Ref<rt::Array<Ref<Z::GameObject>>> parts = rig->GetWatchedParts();

    // Character 0: the frame and the seat in the shared blocks, the eight
    // parts out of them; then the two three-part blocks and two singles.
    EXPECT_EQ(player->m_hRigRenderers->get_Count(), 2);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_FALSE(Holds(player->m_hRigRenderers, (*parts)[i]->GetComponent<Z::Renderer>())) << i;
    ASSERT_EQ(player->m_hRigBlocks->get_Count(), 6);
    ASSERT_TRUE(player->m_hRigPartBlockA);
    ASSERT_TRUE(player->m_hRigPartBlockB);
    EXPECT_EQ(player->m_hRigBlocks->get_Item(2).Get(), player->m_hRigPartBlockA.Get());
    EXPECT_EQ(player->m_hRigBlocks->get_Item(3).Get(), player->m_hRigPartBlockB.Get());
    EXPECT_EQ(Entries(player->m_hRigPartBlockA), 3);
    EXPECT_EQ(Entries(player->m_hRigPartBlockB), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(player->m_hRigPartBlockA->ContainsRenderer((*parts)[i]->GetComponent<Z::Renderer>())) << i;
        EXPECT_TRUE(player->m_hRigPartBlockB->ContainsRenderer((*parts)[i + 3]->GetComponent<Z::Renderer>())) << i;
    }
    EXPECT_EQ(Entries(player->m_hRigBlocks->get_Item(4)), 1);
    EXPECT_EQ(Entries(player->m_hRigBlocks->get_Item(5)), 1);

    // Any other character: all ten renderers in the two material blocks.
    Ref<rt::Array<Ref<Z::GameObject>>> extraParts = extra->GetRig()->GetWatchedParts();
    EXPECT_EQ(extra->m_hRigRenderers->get_Count(), 10);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(Holds(extra->m_hRigRenderers, (*extraParts)[i]->GetComponent<Z::Renderer>())) << i;
    ASSERT_EQ(extra->m_hRigBlocks->get_Count(), 2);
    EXPECT_EQ(Entries(extra->m_hRigBlocks->get_Item(0)), 9);
    EXPECT_EQ(Entries(extra->m_hRigBlocks->get_Item(1)), 1);
    EXPECT_FALSE(extra->m_hRigPartBlockA);
    EXPECT_FALSE(extra->m_hRigPartBlockB);
}

TEST_F(CharacterWorld, ARegisteringSectionRunnerGetsTheExtraPlayersItsMaskNamesOnceAndLeavingReleasesThem)
{
    Ref<GameFlowController> saved = Services::m_hSession;
    Ref<GameFlowController> flow = rt::New<GameFlowController>();
    Services::m_hSession = flow;
    Ref<List<Ref<LevelSectionEntry>>> specs = rt::New<List<Ref<LevelSectionEntry>>>();
    for (int32_t id : {1, 2})
    {
        Ref<LevelSectionEntry> e = rt::New<LevelSectionEntry>();
        e->m_iId = id;
        e->m_hSceneName = rt::NewString(id == 1 ? "First" : "Second");
        specs->Add(e);
    }
    flow->BeginLevel(nullptr, specs);
    // Player 0 is there already: a runner naming slot 0 keeps it.
    Ref<Character> player = rt::New<ExtraCharacter>();
    flow->SetPlayerRaw(player);
    Ref<LevelRunner> runners[2];
    const int32_t masks[] = {0b101, 0b1111};
    for (int32_t i = 0; i < 2; ++i)
    {
        runners[i] = rt::New<Z::GameObject>(rt::NewString("Level"))->AddComponent<LevelRunner>();
        runners[i]->m_iLevelId = i + 1;
        runners[i]->m_iPlayerMask = masks[i];
    }
    ASSERT_EQ(Thrown([&] { flow->OnRunnerSetUp(runners[0]); }), "");
    Ref<Character> third = flow->GetExtraPlayer(2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->rt_class, rt::ClassOf<ExtraCharacter>());
    EXPECT_EQ(third->m_iIndex, 2);
    EXPECT_FALSE(flow->GetExtraPlayer(1)) << "slot 1 is not in the mask";
    EXPECT_FALSE(flow->GetExtraPlayer(3));
    EXPECT_EQ(flow->m_hLoadedScenes->get_Item(0)->m_iLoadState, 2);
    // The second section's runner fills the slots still empty and keeps the others.
    ASSERT_EQ(Thrown([&] { flow->OnRunnerSetUp(runners[1]); }), "");
    EXPECT_EQ(flow->GetPlayer().Get(), player.Get());
    EXPECT_EQ(flow->GetExtraPlayer(2).Get(), third.Get());
    EXPECT_TRUE(flow->GetExtraPlayer(1));
    EXPECT_TRUE(flow->GetExtraPlayer(3));
    EXPECT_EQ(flow->GetOccupiedSlots()->get_Count(), 4);
    ASSERT_EQ(Thrown([&] { flow->UnloadLevel(); }), "");
    EXPECT_EQ(flow->GetOccupiedSlots()->get_Count(), 0);
    Services::m_hSession = saved;
}

TEST_F(CharacterWorld, RenderersSharingAMaterialShareOneBlockAndTheTreeIsBuilt)
{
    Ref<Character> c = rt::New<ExtraCharacter>(3, false);
    // Torso and head share a material, the arm has its own.
    ASSERT_EQ(c->m_hModelRenderers->get_Count(), 3);
    ASSERT_EQ(c->m_hModelBlocks->get_Count(), 2);
    EXPECT_EQ(Entries(c->m_hModelBlocks->get_Item(0)), 2);
    EXPECT_EQ(Entries(c->m_hModelBlocks->get_Item(1)), 1);
    EXPECT_TRUE(c->m_hModelBlocks->get_Item(0)->ContainsRenderer(c->m_hModelRenderers->get_Item(0)));
    EXPECT_TRUE(c->m_hModelBlocks->get_Item(0)->ContainsRenderer(c->m_hModelRenderers->get_Item(1)));

    // Root, pivot, body, then the rig and the model under the body.
    EXPECT_EQ(rt::ToUtf8(c->GetRootNode()->m_hGameObject->get_name().Get()), NameTables::kCharacterNodeNames[3]);
    Ref<Z::Transform> body = c->GetBodyTransform();
    EXPECT_EQ(body->get_parent().Get(), c->m_hPivotNode->m_hTransform.Get());
    EXPECT_EQ(c->m_hPivotNode->m_hTransform->get_parent().Get(), c->GetRootNode()->m_hTransform.Get());
    EXPECT_EQ(c->GetRigTransform()->get_parent().Get(), body.Get());
    EXPECT_EQ(c->GetModelNode()->m_hTransform->get_parent().Get(), body.Get());
    EXPECT_EQ(rt::ToUtf8(c->GetRigTransform()->get_gameObject()->get_name().Get()), Character::kRigName);
    // The instance's clone suffix is gone.
    EXPECT_EQ(rt::ToUtf8(c->GetModelNode()->m_hGameObject->get_name().Get()), "Rider");
    ASSERT_TRUE(c->m_hWheelNodeA);
    ASSERT_TRUE(c->m_hSteerNode);
    EXPECT_EQ(rt::ToUtf8(c->m_hSteerNode->m_hGameObject->get_name().Get()), "Steer");
    EXPECT_EQ(c->GetModel()->GetRig().Get(), c->GetRig().Get());
    EXPECT_EQ(c->GetRig()->m_hModel.Get(), c->GetModel().Get());
}

TEST(CharacterNames, OnlyANameWithTheCloneSuffixLosesItsLastSevenCharactersAndIsTrimmed)
{
    struct Case
    {
        const char* name;
        const char* kept;
    };
    const Case cases[] = {{"Rider(Clone)", "Rider"}, {"Rider (Clone)", "Rider"}, {" Rider(Clone)", "Rider"}, {"Rider", "Rider"},
                          {" Rider ", " Rider "}, {"(Clone)", ""}, {"Clone", "Clone"}};
    for (const Case& c : cases)
        EXPECT_EQ(Character::WithoutCloneSuffix(c.name), c.kept) << c.name;
}

TEST_F(CharacterWorld, AnIndexOutsideTheNameTablesRaisesTheIndexErrorAndBuildsNothing)
{
    Ref<Z::Object> before = Z::GameObject::Find(rt::NewString("Pivot"));
    EXPECT_FALSE(before);
    for (int32_t index : {18, -1})
    {
        EXPECT_EQ(Thrown([&] { rt::New<ExtraCharacter>(index, false); }), "IndexOutOfRangeException") << index;
        EXPECT_FALSE(Z::GameObject::Find(rt::NewString("Pivot"))) << index;
        EXPECT_FALSE(Z::GameObject::Find(rt::NewString("Rider(Clone)"))) << index;
    }
}

TEST_F(CharacterWorld, ARigWithoutAudioSettingsKeepsItsSourcesOwnSettings)
{
    Ref<Character> c = rt::New<ExtraCharacter>(2, false);
    ASSERT_EQ(c->m_hEngineLoops->get_Count(), 1);
    EXPECT_EQ(c->m_hEngineLoops->get_Item(0)->get_maxDistance(), 77.0f);
    ASSERT_EQ(c->m_hSoundGroups->get_Count(), 10);
    // No one-shot children: every group stays empty.
    for (int32_t g = 0; g < 10; ++g)
        EXPECT_EQ(c->m_hSoundGroups->get_Item(g)->m_hSources->get_Count(), 0) << g;
}

TEST_F(CharacterWorld, SquashPeaksAtTheCurvesPeakAndEndsAtOne)
{
    // The pulse curve: 0 at 0, 1 at 0.1, 0 at 0.3 (flat tangents).
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    c->StartSquash(false, 0.2f);
    c->UpdateSquash(0.1f, 0.0f);
    Z::Vector3 s = c->GetBodyTransform()->get_localScale();
    EXPECT_NEAR(s.x, 1.2f, 1e-5f);
    EXPECT_NEAR(s.y, 0.8f, 1e-5f);
    EXPECT_NEAR(s.z, 1.2f, 1e-5f);
    c->UpdateSquash(0.15f, 0.0f);
    EXPECT_TRUE(c->m_bSquashActive);
    c->UpdateSquash(0.1f, 0.0f);
    EXPECT_FALSE(c->m_bSquashActive);
    EXPECT_EQ(c->GetBodyTransform()->get_localScale(), Z::Vector3(1.0f, 1.0f, 1.0f));
    // Inverted: the other axes grow.
    c->StartSquash(true, 0.2f);
    c->UpdateSquash(0.1f, 0.0f);
    s = c->GetBodyTransform()->get_localScale();
    EXPECT_NEAR(s.x, 0.8f, 1e-5f);
    EXPECT_NEAR(s.y, 1.2f, 1e-5f);
}

TEST_F(CharacterWorld, HidingKeepsTheRigHiddenAndGlowWhileHiddenHasNoIntensityButTheColour)
{
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    c->SetVisibility(false, true);
    EXPECT_FALSE(c->IsActive());
    EXPECT_FALSE(c->IsRigVisible());
    for (int32_t i = 0; i < c->m_hRigRenderers->get_Count(); ++i)
        EXPECT_FALSE(c->m_hRigRenderers->get_Item(i)->get_enabled());
    for (int32_t i = 0; i < c->m_hModelRenderers->get_Count(); ++i)
        EXPECT_FALSE(c->m_hModelRenderers->get_Item(i)->get_enabled());

    Ref<Z::Light> light = c->GetRig()->get_gameObject()->AddComponent<Z::Light>();
    c->GetRig()->m_hLight = light;
    const Z::Color colour(0.25f, 0.5f, 0.75f, 1.0f);
    c->SetGlow(2.0f, colour);
    EXPECT_EQ(light->get_intensity(), 0.0f);
    EXPECT_EQ(light->get_color(), colour);
    c->SetVisibility(true, true);
    EXPECT_TRUE(c->IsRigVisible());
    c->SetGlow(2.0f, colour);
    EXPECT_EQ(light->get_intensity(), 2.0f);
}

TEST_F(CharacterWorld, TrailsAtSideSpeedOneGetAQuarterOfTheRateAndThreeQuartersOfTheVelocity)
{
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    Ref<CharacterRig> rig = c->GetRig();
    rig->m_hTrailLeft = rt::New<Z::GameObject>(rt::NewString("TrailL"))->AddComponent<Z::ParticleSystem>();
    rig->m_hTrailRight = rt::New<Z::GameObject>(rt::NewString("TrailR"))->AddComponent<Z::ParticleSystem>();
    auto rate = [](Ref<Z::ParticleSystem> p) {
        return static_cast<::ParticleSystem*>(p->GetCachedPtr())->GetModules().m_EmissionModule.rateOverTime.GetScalar();
    };
    auto velocity = [](Ref<Z::ParticleSystem> p) { return p->get_velocityOverLifetime().get_z().get_constant(); };
    // Straight ahead, then at full side speed; the trail level is 1 from
    // the start.
    c->m_fSideSpeed = 0.0f;
    c->UpdateTrails(0.0f);
    const float rateL = rate(rig->m_hTrailLeft), rateR = rate(rig->m_hTrailRight);
    const float velL = velocity(rig->m_hTrailLeft), velR = velocity(rig->m_hTrailRight);
    EXPECT_FLOAT_EQ(rateL, 60.0f);
    EXPECT_FLOAT_EQ(velL, -2.0f);
    EXPECT_FLOAT_EQ(velR, -2.5f);
    c->m_fSideSpeed = 1.0f;
    c->UpdateTrails(0.0f);
    EXPECT_FLOAT_EQ(rate(rig->m_hTrailLeft), rateL * 0.25f);
    EXPECT_FLOAT_EQ(rate(rig->m_hTrailRight), rateR * 0.25f);
    EXPECT_FLOAT_EQ(velocity(rig->m_hTrailLeft), velL * 0.75f);
    EXPECT_FLOAT_EQ(velocity(rig->m_hTrailRight), velR * 0.75f);
}

// --- sound groups ---------------------------------------------------------------

// The group's plays are seen by its elapsed time going back to 0 and its
// next index moving on.
TEST_F(CharacterWorld, AGroupWithAnIntervalPlaysEveryThirdCallAtTicksOfAFifth)
{
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    Ref<SoundGroup> g = rt::New<SoundGroup>();
    g->m_hSources->Add(c->m_hEngineLoops->get_Item(0));
    g->Shuffle();
    std::vector<int> played;
    // Without an interval every call plays.
    for (int call = 0; call < 3; ++call)
    {
        g->Tick(0.2f, 1.0f);
        g->TryPlay();
        EXPECT_EQ(g->GetElapsed(), 0.0f) << call;
    }
    g->m_fInterval = 0.5f;
    for (int call = 0; call < 9; ++call)
    {
        g->Tick(0.2f, 1.0f);
        g->TryPlay();
        if (g->GetElapsed() == 0.0f)
            played.push_back(call);
    }
    EXPECT_EQ(played, (std::vector<int>{2, 5, 8}));
}

TEST(SoundGroupOrder, AGroupOfThreePlaysEachOnceBeforeReshuffling)
{
    SoundGroup::SeedRandom(12345u);
    Ref<SoundGroup> g = rt::New<SoundGroup>();
    // The order alone: three slots, no sources needed to walk it.
    for (int32_t i = 0; i < 3; ++i)
        g->m_hOrder->Add(i);
    for (int round = 0; round < 20; ++round)
    {
        g->Shuffle();
        std::set<int32_t> seen;
        for (int32_t k = 0; k < 3; ++k)
            seen.insert(g->m_hOrder->get_Item(k));
        EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2}));
        EXPECT_EQ(g->m_iNext, 0);
    }
}

TEST_F(CharacterWorld, AGroupOfThreeSourcesWalksAPermutationThenReshuffles)
{
    SoundGroup::SeedRandom(777u);
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    Ref<SoundGroup> g = rt::New<SoundGroup>();
    Ref<Z::AudioSource> engine = c->m_hEngineLoops->get_Item(0);
    for (int32_t i = 0; i < 3; ++i)
        g->m_hSources->Add(engine->get_gameObject()->AddComponent<Z::AudioSource>());
    g->Shuffle();
    std::vector<int32_t> picks;
    std::vector<int32_t> orders;
    for (int call = 0; call < 12; ++call)
    {
        picks.push_back(g->m_hOrder->get_Item(g->m_iNext));
        g->TryPlay();
    }
    for (int r = 0; r < 4; ++r)
    {
        std::set<int32_t> round(picks.begin() + r * 3, picks.begin() + r * 3 + 3);
        EXPECT_EQ(round.size(), 3u) << r;
    }
    EXPECT_EQ(g->m_iNext, 0);
}

TEST(SoundGroupOrder, AGroupOfOnePlaysItsOnlySourceWithoutAnOrder)
{
    Ref<SoundGroup> g = rt::New<SoundGroup>();
    EXPECT_EQ(g->m_fInterval, -1.0f);
    EXPECT_EQ(g->m_fVolume, 1.0f);
    // No sources: nothing happens and nothing raises.
    g->Tick(1.0f, 0.5f);
    g->TryPlay();
    EXPECT_EQ(g->GetElapsed(), 1.0f);
    EXPECT_EQ(g->m_fVolume, 0.5f);
}

// --- the flick detector -------------------------------------------------------------

struct FlickRun
{
    Ref<SteerFlick> flick = rt::New<SteerFlick>();
    FlickRun() { flick->SetEnabled(true); }
    void Hold(float input, float seconds, float dt = 0.01f)
    {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i)
            flick->Update(dt, input);
    }
};

TEST_F(CharacterWorld, FlickAReversalBeyondThreeQuartersWithinATenthAfterQuietStartsASwing)
{
    struct Case
    {
        float from, to, gap;
        bool starts;
    };
    // Quiet for 0.2 s first; the reversal comes gap seconds after the
    // first strong input.
    const Case cases[] = {{-0.8f, 0.8f, 0.05f, true}, {0.8f, -0.8f, 0.09f, true}, {-0.75f, 0.75f, 0.05f, false},
                          {-0.8f, 0.75f, 0.05f, false}, {-0.8f, 0.8f, 0.15f, false}, {0.8f, 0.9f, 0.05f, false}};
    for (const Case& c : cases)
    {
        FlickRun run;
        run.Hold(0.0f, 0.2f);
        run.flick->Update(0.01f, c.from);
        run.Hold(0.0f, c.gap - 0.01f);
        run.flick->Update(0.01f, c.to);
        EXPECT_EQ(run.flick->IsActive(), c.starts) << c.from << " " << c.to << " " << c.gap;
        if (c.starts)
        {
            EXPECT_EQ(run.flick->GetValue() > 0.0f, c.to > 0.0f);
        }
    }
}

TEST_F(CharacterWorld, FlickWithoutQuietFirstOrWhileDisabledNothingStarts)
{
    FlickRun busy;
    busy.flick->Update(0.01f, -0.8f);
    busy.flick->Update(0.01f, 0.8f);
    EXPECT_FALSE(busy.flick->IsActive());
    Ref<SteerFlick> off = rt::New<SteerFlick>();
    for (int i = 0; i < 30; ++i)
        off->Update(0.01f, i < 25 ? 0.0f : (i % 2 ? 0.9f : -0.9f));
    EXPECT_FALSE(off->IsActive());
    EXPECT_EQ(off->GetValue(), 0.0f);
}

TEST_F(CharacterWorld, FlickTheSwingStaysWithinItsLimitsAndReturnsToZero)
{
    FlickRun run;
    run.Hold(0.0f, 0.2f);
    run.flick->Update(0.01f, -0.8f);
    run.flick->Update(0.01f, 0.8f);
    ASSERT_TRUE(run.flick->IsActive());
    const float amplitude = SteerFlick::GetAmplitude();
    float largestValue = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        run.flick->Update(0.01f, 0.9f);
        EXPECT_LE(std::fabs(run.flick->m_fSwing), 1.3f);
        EXPECT_LE(std::fabs(run.flick->GetSwing()), 1.0f);
        largestValue = std::max(largestValue, std::fabs(run.flick->GetValue()));
    }
    EXPECT_EQ(run.flick->m_fSwing, 1.3f);
    EXPECT_EQ(run.flick->GetSwing(), 1.0f);
    EXPECT_LE(largestValue, std::sin(1.0f) * amplitude + 1e-5f);
    EXPECT_NEAR(largestValue, std::sin(1.0f) * amplitude, 1e-4f);
    // Released: the swing returns at twice the frame time and ends at 0.
    run.Hold(0.0f, 1.0f);
    EXPECT_FALSE(run.flick->IsActive());
    EXPECT_EQ(run.flick->m_fSwing, 0.0f);
}

TEST_F(CharacterWorld, FlickReleasingBeforeAQuarterSecondKeepsTheSwingGrowingPositive)
{
    FlickRun run;
    run.Hold(0.0f, 0.2f);
    run.flick->Update(0.01f, 0.8f);
    run.flick->Update(0.01f, -0.8f);
    ASSERT_TRUE(run.flick->IsActive());
    const float start = run.flick->m_fSwing;
    EXPECT_LT(start, 0.0f);
    // Input 0 counts as positive while the swing is younger than 0.25 s.
    run.Hold(0.0f, 0.2f);
    EXPECT_GT(run.flick->m_fSwing, start);
    run.flick->SetEnabled(false);
    EXPECT_FALSE(run.flick->IsActive());
    EXPECT_EQ(run.flick->m_fSwing, 0.0f);
}

// --- the effect switch -------------------------------------------------------------

TEST_F(CharacterWorld, BeginOrEndAfterAResetInTheSameFrameDoesNothing)
{
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    Ref<CharacterFx> fx = c->GetModel()->get_gameObject()->AddComponent<CharacterFx>();
    fx->Init(1, c->m_hModelBlocks);
    fx->Reset(false, false, 0.0f);
    ASSERT_TRUE(fx->m_bResetThisFrame);
    // Reset(not shown): state and target 1.
    fx->End(false, 0.5f);
    EXPECT_EQ(fx->m_iTarget, 1);
    fx->Update(0.0f, 0.0f);
    fx->End(false, 0.5f);
    EXPECT_EQ(fx->m_iTarget, 0);
    EXPECT_TRUE(fx->IsFadingOut());
    fx->Reset(true, false, 0.0f);
    fx->Begin(0.5f);
    EXPECT_EQ(fx->m_iTarget, 0);
    fx->Update(0.0f, 0.0f);
    fx->Begin(0.5f);
    EXPECT_EQ(fx->m_iTarget, 1);
    EXPECT_TRUE(fx->IsFadingIn());
    // Fading in over 0.5 s without curves: the blend follows the progress.
    fx->Update(0.25f, 0.0f);
    EXPECT_NEAR(fx->GetBlend(), 0.5f, 1e-5f);
    fx->Update(0.3f, 0.0f);
    EXPECT_EQ(fx->m_iState, 1);
    EXPECT_EQ(fx->m_fProgress, 1.0f);
}

TEST_F(CharacterWorld, AFadeOfASixtiethOrLessUsesTheDefaultDuration)
{
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    Ref<CharacterFx> fx = c->GetModel()->get_gameObject()->AddComponent<CharacterFx>();
    fx->m_fFadeDuration = 2.0f;
    const float smallest = 1.401298e-45f;
    EXPECT_EQ(fx->FadeSpeedFor(1.0f / 60.0f), 1.0f / (2.0f + smallest));
    EXPECT_EQ(fx->FadeSpeedFor(0.0f), 1.0f / (2.0f + smallest));
    EXPECT_EQ(fx->FadeSpeedFor(0.02f), 1.0f / (0.02f + smallest));
    fx->Begin(0.01f);
    EXPECT_EQ(fx->m_fFadeSpeed, 0.5f);
}

TEST_F(CharacterWorld, EndWithARigAtHalfBlendOrMoreEndsAtOnceWithoutAnAfterImage)
{
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    Ref<CharacterFx> fx = c->GetRig()->get_gameObject()->AddComponent<CharacterFx>();
    fx->m_hRig = c->GetRig();
    fx->Init(1, c->m_hRigBlocks);
    ASSERT_TRUE(fx->m_bHasRig);
    for (float blend : {0.5f, 0.9f})
    {
        fx->Update(0.0f, 0.0f);
        fx->m_iTarget = fx->m_iState = 1;
        fx->m_fBlend = blend;
        fx->End(false, 0.0f);
        EXPECT_EQ(fx->m_iState, 0);
        EXPECT_EQ(fx->m_iTarget, 0);
        EXPECT_EQ(fx->GetBlend(), 1.0f);
        EXPECT_EQ(fx->m_fProgress, 0.0f);
        EXPECT_EQ(fx->m_hAfterImages->get_Count(), 0);
    }
}

TEST_F(CharacterWorld, AfterImagesSpawnedLaterThanTheLevelTimeStayFrozen)
{
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    Ref<CharacterFx> fx = c->GetRig()->get_gameObject()->AddComponent<CharacterFx>();
    fx->m_hRig = c->GetRig();
    fx->Init(1, c->m_hRigBlocks);
    fx->m_fAfterImageLifetime = 1.0f;
    Ref<AfterImage> later = rt::New<AfterImage>();
    later->m_fSpawnLevelTime = 5.0f;
    Ref<AfterImage> earlier = rt::New<AfterImage>();
    earlier->m_fSpawnLevelTime = 1.0f;
    fx->m_hAfterImages->Add(earlier);
    fx->m_hAfterImages->Add(later);
    fx->Update(0.25f, 3.0f);
    EXPECT_EQ(later->m_fAge, 0.0f);
    EXPECT_EQ(earlier->m_fAge, 0.25f);
    fx->Update(0.25f, 5.0f);
    EXPECT_EQ(later->m_fAge, 0.25f);
    // Past lifetime plus extra time an after-image goes: 1.1 s against 0.85.
    fx->Update(0.6f, 5.0f);
    EXPECT_EQ(fx->m_hAfterImages->get_Count(), 1);
    EXPECT_EQ(fx->m_hAfterImages->get_Item(0).Get(), later.Get());
}

// --- limb attachment and the model's queries ----------------------------------------

TEST(LimbAttachmentPoses, MovingTheEndsChangesNothingAndDuplicatesAreNamedCopies)
{
    Ref<LimbAttachment> limbs = rt::New<Z::GameObject>(rt::NewString("Limbs"))->AddComponent<LimbAttachment>();
    for (const char* name : {"Sit", "Stand", "Lean"})
    {
        limbs->AddPose();
        limbs->m_hPoses->get_Item(limbs->m_hPoses->get_Count() - 1)->m_hName = rt::NewString(name);
    }
    auto names = [&] {
        std::vector<std::string> out;
        Ref<rt::Array<Ref<System::String>>> n = limbs->GetPoseNames();
        for (int32_t i = 0; i < n->get_Length(); ++i)
            out.push_back(rt::ToUtf8((*n)[i].Get()));
        return out;
    };
    limbs->MovePoseUp(0);
    limbs->MovePoseDown(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"Sit", "Stand", "Lean"}));
    limbs->MovePoseDown(0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Stand", "Sit", "Lean"}));
    limbs->DuplicatePose(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Stand", "Sit", std::string("Sit") + LimbPose::kCopySuffix, "Lean"}));
    EXPECT_EQ(limbs->IndexOfPose(rt::NewString("Lean")), 3);
    EXPECT_EQ(limbs->IndexOfPose(rt::NewString("")), -1);
    EXPECT_EQ(limbs->IndexOfPose(nullptr), -1);
    limbs->RemovePose(0);
    EXPECT_EQ(names().front(), "Sit");
}

TEST_F(CharacterWorld, LimbPosesPlaceTheSolversTargetsAndBlendBetweenTwo)
{
    Ref<Z::GameObject> body = rt::New<Z::GameObject>(rt::NewString("Body"));
    Ref<IKKit::BipedComponent> ik = body->AddComponent<IKKit::BipedComponent>();
    Ref<LimbAttachment> limbs = body->AddComponent<LimbAttachment>();
    Ref<Z::Transform> saved = rt::New<Z::GameObject>(rt::NewString("Saved"))->get_transform();
    ik->GetSolver()->GetEffector(0)->target = saved;
    limbs->Setup(ik, body->get_transform());
    Ref<Z::Transform> anchor = rt::New<Z::GameObject>(rt::NewString("Anchor"))->get_transform();
    anchor->set_position(Z::Vector3(1.0f, 2.0f, 3.0f));
    for (float x : {0.5f, 1.5f})
    {
        limbs->AddPose();
        Ref<LimbPose> p = limbs->m_hPoses->get_Item(limbs->m_hPoses->get_Count() - 1);
        (*p->m_hUsed)[0] = true;
        (*p->m_hParents)[0] = anchor;
        (*p->m_vPositions)[0] = Z::Vector3(x, 0.0f, 0.0f);
        (*p->m_qRotations)[0] = Z::Quaternion::get_identity();
    }
    // The targets are the attachment's own; the first effector's was saved.
    ik->GetSolver()->GetEffector(0)->target = (*limbs->m_hTargetsA)[0];
    limbs->SetPoses(0, 1, 0.25f);
    EXPECT_EQ(ik->GetSolver()->GetEffector(0)->positionWeight, 1.0f);
    EXPECT_EQ(ik->GetSolver()->GetEffector(1)->positionWeight, 0.0f);
    limbs->Update();
    const Z::Vector3 placed = ik->GetSolver()->GetEffector(0)->target->get_position();
    EXPECT_NEAR(placed.x, 1.75f, 1e-5f);
    EXPECT_NEAR(placed.y, 2.0f, 1e-5f);
    Ref<LimbPose> a = limbs->m_hPoseA;
    limbs->SetPoses(0, 1, 0.5f);
    EXPECT_EQ(limbs->m_hPoseA.Get(), a.Get());
    EXPECT_EQ(limbs->m_fBlend, 0.5f);
    limbs->RestoreEffectorTargets();
    EXPECT_EQ(ik->GetSolver()->GetEffector(0)->target.Get(), saved.Get());
    // An effector whose target was taken away (a section's target the level
    // lacks) is left alone; the others are still placed.
    (*limbs->m_hPoseA->m_hUsed)[1] = true;
    (*limbs->m_hPoseA->m_hParents)[1] = anchor;
    ik->GetSolver()->GetEffector(0)->target = (*limbs->m_hTargetsA)[0];
    ik->GetSolver()->GetEffector(1)->target = nullptr;
    (*limbs->m_hTargetsA)[0]->set_position(Z::Vector3(0.0f, 0.0f, 0.0f));
    limbs->Update();
    EXPECT_EQ(ik->GetSolver()->GetEffector(1)->target.Get(), nullptr);
    EXPECT_NEAR(ik->GetSolver()->GetEffector(0)->target->get_position().x, 2.0f, 1e-5f);
}

TEST(CharacterModelQueries, ChildrenByNameAndBlendShapesWithoutAMesh)
{
    Ref<CharacterModel> model = rt::New<Z::GameObject>(rt::NewString("Model"))->AddComponent<CharacterModel>();
    Ref<Z::GameObject> hat = rt::New<Z::GameObject>(rt::NewString("Hat"));
    Ref<Z::GameObject> gone = rt::New<Z::GameObject>(rt::NewString("Gone"));
    model->m_hNamedChildren->Add(gone);
    model->m_hNamedChildren->Add(hat);
    Z::Object::DestroyImmediate(gone.Get());
    EXPECT_EQ(model->IndexOfChild(rt::NewString("Hat")), 1);
    EXPECT_EQ(model->FindChild(rt::NewString("Hat")).Get(), hat.Get());
    EXPECT_EQ(model->IndexOfChild(rt::NewString("")), -1);
    EXPECT_EQ(model->IndexOfChild(rt::NewString("Gone")), -1);
    EXPECT_FALSE(model->FindChild(nullptr));
    Ref<NameList> names = model->GetChildNames();
    ASSERT_EQ(names->m_hNames->get_Count(), 2);
    EXPECT_EQ(rt::ToUtf8(names->m_hNames->get_Item(0).Get()), "");
    EXPECT_EQ(names->IndexOf(rt::NewString("Hat")), 1);
    EXPECT_EQ(names->IndexOf(rt::NewString("")), -1);
    // No skin: the blend-shape queries answer 0 and the empty string.
    EXPECT_EQ(model->GetBlendShapeCount(), 0);
    EXPECT_EQ(rt::ToUtf8(model->GetBlendShapeName(-1).Get()), "");
    EXPECT_EQ(rt::ToUtf8(model->GetBlendShapeName(0).Get()), "");
    EXPECT_EQ(model->GetBlendShapeIndex(rt::NewString("Blink")), 0);
    EXPECT_FALSE(model->IsInStoredState());
}

// --- the data components ---------------------------------------------------------------

TEST_F(CharacterWorld, TheSettingsRecordsStartWithTheirDefaultsAndTheHelpersDoTheirOneThing)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("Settings"));
    Ref<FlatCurveSettings> flat = go->AddComponent<FlatCurveSettings>();
    const float expected[6] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const Ref<Z::AnimationCurve> curves[6] = {flat->m_hCurveA, flat->m_hCurveB, flat->m_hCurveC, flat->m_hCurveD, flat->m_hCurveE, flat->m_hCurveF};
    for (int i = 0; i < 6; ++i)
        for (float t : {0.0f, 0.5f, 1.0f})
            EXPECT_EQ(curves[i]->Evaluate(t), expected[i]) << i << " " << t;
    Ref<ColourCurveSettings> colours = go->AddComponent<ColourCurveSettings>();
    ASSERT_EQ(colours->m_hEntries->get_Length(), 4);
    EXPECT_EQ(rt::ToUtf8((*colours->m_hEntries)[3]->m_hNameA.Get()), "");
    EXPECT_EQ(colours->m_fMix, 0.5f);
    EXPECT_EQ(colours->m_hCurveH->Evaluate(0.7f), 1.0f);
    EXPECT_EQ(colours->m_hCurveJ->get_length(), 0);
    EXPECT_EQ(go->AddComponent<CountScaleSettings>()->m_iCount, 10);
    EXPECT_EQ(go->AddComponent<SizeSettings>()->m_fWidth, 128.0f);
    EXPECT_EQ(go->AddComponent<TimedSettings>()->m_iFrames, 28800);
    Ref<ScaleSettings> scale = go->AddComponent<ScaleSettings>();
    EXPECT_EQ(scale->m_vSpread, Z::Vector3(2.4f, 1.0f, 0.0f));
    EXPECT_EQ(scale->m_hValues->get_Count(), 0);
    Ref<CurveArraySettings> array = go->AddComponent<CurveArraySettings>();
    EXPECT_EQ(array->m_hConstants->get_Length(), 5);
    EXPECT_TRUE(array->m_bFlagA && array->m_bFlagB && array->m_bFlagC);
    EXPECT_EQ(array->m_fStep, 0.2f);
    EXPECT_EQ(SortValue::Compare(SortValue{2.0f}, SortValue{1.0f}), 1);
    EXPECT_EQ(SortValue::Compare(SortValue{1.0f}, SortValue{2.0f}), -1);
    EXPECT_EQ(SortValue::Compare(SortValue{1.0f}, SortValue{1.0f}), 0);

    // The cache fetches once and keeps what it found.
    Ref<IKComponentCache> cache = go->AddComponent<IKComponentCache>();
    EXPECT_FALSE(cache->GetIK());
    Ref<IKKit::BipedComponent> ik = go->AddComponent<IKKit::BipedComponent>();
    EXPECT_EQ(cache->GetIK().Get(), ik.Get());
}

// --- track movement pieces ---------------------------------------------------------------

TEST(CharacterTrack, BoundsNarrowerThanTwoRadiiHoldTheMiddleAndWiderOnesClampByTheRadius)
{
    Ref<Character> c = rt::New<Character>();
    c->m_vBounds = Z::Vector4(-0.2f, 0.3f, 0.0f, 0.0f);
    for (float x : {-5.0f, -0.2f, 0.0f, 0.05f, 0.3f, 7.0f})
        EXPECT_FLOAT_EQ(c->ClampLateral(x), 0.05f) << x;
    c->m_vBounds = Z::Vector4(-2.0f, 3.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(c->ClampLateral(-5.0f), -2.0f + 0.42f);
    EXPECT_FLOAT_EQ(c->ClampLateral(5.0f), 3.0f - 0.42f);
    EXPECT_EQ(c->ClampLateral(1.0f), 1.0f);
}

TEST(CharacterTrack, ATrackTimeOffsetDecaysAtTwoOverTheTimeScaleAndNeverCrossesZero)
{
    EXPECT_FLOAT_EQ(Character::DecayTrackTimeOffset(0.5f, 2.0f, 0.1f), 0.4f);
    EXPECT_FLOAT_EQ(Character::DecayTrackTimeOffset(-0.5f, 2.0f, 0.1f), -0.4f);
    EXPECT_EQ(Character::DecayTrackTimeOffset(0.05f, 2.0f, 0.1f), 0.0f);
    EXPECT_EQ(Character::DecayTrackTimeOffset(-0.05f, 2.0f, 0.1f), 0.0f);
    EXPECT_EQ(Character::DecayTrackTimeOffset(0.0f, 2.0f, 0.1f), 0.0f);
    float offset = 0.5f;
    for (int i = 0; i < 10; ++i)
    {
        offset = Character::DecayTrackTimeOffset(offset, 2.0f, 0.1f);
        EXPECT_GE(offset, 0.0f);
    }
    EXPECT_EQ(offset, 0.0f);
}

// A straight track of the given length along +z: position (0, 0, length u),
// forward +z, right +x (also the look-ahead direction), up +y.
void TrackLine(Z::AnimationCurve* c, float length, float a, float b)
{
    const float slope = (b - a) / length;
    c->AddKey(Z::Keyframe(0.0f, a, slope, slope));
    c->AddKey(Z::Keyframe(length, b, slope, slope));
}

void TrackFlat(CurveXYZ* c, float length, Z::Vector3 v)
{
    TrackLine(c->m_hX.Get(), length, v.x, v.x);
    TrackLine(c->m_hY.Get(), length, v.y, v.y);
    TrackLine(c->m_hZ.Get(), length, v.z, v.z);
}

Ref<LevelTrack> StraightTrack(float length)
{
    Ref<LevelTrack> t = rt::New<LevelTrack>();
    t->m_fLength = length;
    TrackLine(t->m_hPositionCurve->m_hX.Get(), length, 0.0f, 0.0f);
    TrackLine(t->m_hPositionCurve->m_hY.Get(), length, 0.0f, 0.0f);
    TrackLine(t->m_hPositionCurve->m_hZ.Get(), length, 0.0f, length);
    TrackFlat(t->m_hForwardCurve.Get(), length, Z::Vector3(0, 0, 1));
    TrackFlat(t->m_hRightCurve.Get(), length, Z::Vector3(1, 0, 0));
    TrackFlat(t->m_hUpCurve.Get(), length, Z::Vector3(0, 1, 0));
    TrackFlat(t->m_hLeftEdgeUpCurve.Get(), length, Z::Vector3(0, 1, 0));
    TrackFlat(t->m_hRightEdgeUpCurve.Get(), length, Z::Vector3(0, 1, 0));
    TrackLine(t->m_hWidthCurve.Get(), length, 6.0f, 6.0f);
    for (Z::AnimationCurve* c : {t->m_hColorCurve->m_hR.Get(), t->m_hColorCurve->m_hG.Get(), t->m_hColorCurve->m_hB.Get(), t->m_hColorCurve->m_hA.Get()})
        TrackLine(c, length, 0.0f, 0.0f);
    t->Rebuild(true);
    return t;
}

class CharacterOnTrack : public CharacterWorld
{
protected:
    Ref<Character> OnTrack(float length, int32_t index = 1)
    {
        Ref<Character> c = rt::New<ExtraCharacter>(index, false);
        c->m_hCheckpoint = rt::New<CheckpointRecord>();
        c->m_hTrack = StraightTrack(length);
        return c;
    }
    static const bool kNoTilt = false;
};

TEST_F(CharacterOnTrack, NoCheckpointOrNoTrackMovesNothing)
{
    Ref<Character> c = OnTrack(10.0f);
    c->m_hTrack = nullptr;
    c->MoveAlongTrack(true, kNoTilt, Z::Vector3(), -1, 0.1f, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(c->GetTrackDistance(), 0.0f);
}

// A placement sets the body's lean and keeps the turn a reset has not yet
// cleared.
TEST_F(CharacterOnTrack, APlacementKeepsTheBodysTurn)
{
    const Z::Quaternion half = Z::Quaternion::Euler(0.0f, 180.0f, 0.0f);
    Ref<Character> plain = OnTrack(10.0f), turned = OnTrack(10.0f);
    turned->TurnBody(half);
    EXPECT_NEAR(Z::Quaternion::Angle(turned->GetBodyTransform()->get_localRotation(), half), 0.0f, 0.05f);
    for (Ref<Character> c : {plain, turned})
    {
        c->m_fLateralOffset = 0.5f;
        c->MoveAlongTrack(true, kNoTilt, Z::Vector3(), -1, 0.0f, 0.3f, 1.0f, 1.0f);
    }
    EXPECT_NEAR(Z::Quaternion::Angle(turned->GetBodyTransform()->get_localRotation(), plain->GetBodyTransform()->get_localRotation() * half), 0.0f,
                0.05f);
}

TEST_F(CharacterOnTrack, APlacementWithDtZeroHasNoSpeedAndPosesTheRootOnTheTrack)
{
    Ref<Character> c = OnTrack(10.0f);
    c->m_fLateralOffset = 0.5f;
    c->m_fHeightOffset = 0.25f;
    c->MoveAlongTrack(true, kNoTilt, Z::Vector3(), -1, 0.0f, 0.3f, 1.0f, 1.0f);
    EXPECT_EQ(c->GetTrackSpeed(), 0.0f);
    EXPECT_EQ(c->m_fPrevTrackTime, c->GetTrackDistance());
    EXPECT_FALSE(std::isnan(c->GetTrackSpeed()));
    // Position 3 along z, offsets along right and up.
    const Z::Vector3 root = c->GetRootNode()->m_hTransform->get_localPosition();
    EXPECT_NEAR(root.x, 0.5f, 1e-5f);
    EXPECT_NEAR(root.y, 0.25f, 1e-5f);
    EXPECT_NEAR(root.z, 3.0f, 1e-5f);
    // A move of 0.01 in 0.1 s on a track of time scale 10: speed 1.
    c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, 0.1f, 0.31f, 1.0f, 1.0f);
    EXPECT_NEAR(c->GetTrackSpeed(), 1.0f, 1e-4f);
}

TEST_F(CharacterOnTrack, WithoutPlacementACleanPoseLeavesTheNodesAlone)
{
    Ref<Character> c = OnTrack(10.0f);
    c->MoveAlongTrack(true, kNoTilt, Z::Vector3(), -1, 0.0f, 0.2f, 1.0f, 1.0f);
    const Z::Vector3 root = c->GetRootNode()->m_hTransform->get_localPosition();
    const Z::Quaternion body = c->GetBodyTransform()->get_localRotation();
    c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, 0.1f, 0.6f, 1.0f, 1.0f);
    EXPECT_EQ(c->GetTrackDistance(), 0.6f);
    EXPECT_NEAR(c->m_vTrackPosition.z, 6.0f, 1e-4f);
    EXPECT_EQ(c->GetRootNode()->m_hTransform->get_localPosition(), root);
    EXPECT_EQ(c->GetBodyTransform()->get_localRotation(), body);
    // A dirty pose is written even without placement.
    c->m_bPoseDirty = true;
    c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, 0.1f, 0.7f, 1.0f, 1.0f);
    EXPECT_NEAR(c->GetRootNode()->m_hTransform->get_localPosition().z, 7.0f, 1e-4f);
    EXPECT_FALSE(c->m_bPoseDirty);
}

TEST_F(CharacterOnTrack, TheTrackTimeOffsetIsAddedThenDecaysWithoutCrossingZero)
{
    Ref<Character> c = OnTrack(2.0f);
    c->m_fTrackTimeOffset = 0.5f;
    c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, 0.1f, 0.1f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(c->GetTrackDistance(), 0.6f);
    EXPECT_FLOAT_EQ(c->m_fTrackTimeOffset, 0.4f);
    for (int i = 0; i < 8; ++i)
    {
        c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, 0.1f, 0.1f, 1.0f, 1.0f);
        EXPECT_GE(c->m_fTrackTimeOffset, 0.0f);
    }
    EXPECT_EQ(c->m_fTrackTimeOffset, 0.0f);
}

TEST_F(CharacterOnTrack, AZeroTiltIsPresentButInactive)
{
    Ref<Character> c = OnTrack(10.0f);
    c->MoveAlongTrack(true, true, Z::Vector3(0.0f, 0.0f, 0.0f), -1, 0.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_FALSE(c->m_bSurfaceTiltActive);
    EXPECT_EQ(c->m_vSurfaceOffset, Z::Vector3());
    EXPECT_EQ(c->m_qSurfaceRoll, Z::Quaternion::get_identity());
    // A real tilt moves the sample along the frame's right and up and rolls
    // about the forward.
    c->MoveAlongTrack(true, true, Z::Vector3(0.5f, 0.25f, 30.0f), -1, 0.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_TRUE(c->m_bSurfaceTiltActive);
    EXPECT_NEAR(c->m_vSurfaceOffset.x, 0.5f, 1e-5f);
    EXPECT_NEAR(c->m_vSurfaceOffset.y, 0.25f, 1e-5f);
    EXPECT_NEAR(Z::Quaternion::Angle(c->m_qSurfaceRoll, Z::Quaternion::get_identity()), 30.0f, 1e-3f);
}

TEST_F(CharacterOnTrack, ALookAheadOffTheSidePlaneGivesTheFullLean)
{
    // The look-ahead direction is the track's right, a whole unit off the
    // side plane: past the 0.1 that gives the full 19.2 degrees.
    Ref<Character> c = OnTrack(10.0f);
    c->MoveAlongTrack(true, kNoTilt, Z::Vector3(), -1, 0.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(c->m_fLean, 19.2f);
    EXPECT_FLOAT_EQ(c->m_fLeanAngle, 19.2f);
    EXPECT_NEAR(c->GetBodyTransform()->get_localEulerAngles().z, 360.0f - 19.2f, 1e-3f);
}

TEST_F(CharacterOnTrack, AHeldPoseWithADestroyedAnchorCopiesTheHeldFrameAndStops)
{
    Ref<Character> c = OnTrack(10.0f);
    Ref<Z::GameObject> anchor = rt::New<Z::GameObject>(rt::NewString("Anchor"));
    c->m_hHoldAnchor = anchor->get_transform();
    Z::Object::DestroyImmediate(anchor.Get());
    c->m_fHoldTime = 1.0f;
    c->m_vHoldPosition = Z::Vector3(1.0f, 2.0f, 3.0f);
    c->m_vHoldUp = Z::Vector3(0.0f, 0.0f, 1.0f);
    c->m_vHoldForward = Z::Vector3(1.0f, 0.0f, 0.0f);
    c->m_bSurfaceTiltActive = true;
    for (int step = 0; step < 2; ++step)
    {
        c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, 0.1f, 0.5f, 1.0f, 1.0f);
        EXPECT_EQ(c->m_vTrackPosition, Z::Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(c->m_vUp, Z::Vector3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(c->m_vForward, Z::Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_TRUE(c->m_bPoseDirty);
        EXPECT_FALSE(c->m_bSurfaceTiltActive);
        EXPECT_EQ(c->GetTrackDistance(), 0.0f);
    }
}

// While held the track time stands still and the level's time runs on; the
// first step after the hold rejoins the level's time, at the speed of that
// one step (0.01 in 0.1 s on a track of time scale 10), not of the held span.
TEST_F(CharacterOnTrack, TheFirstStepAfterAHoldMovesAtOneStepsSpeed)
{
    Ref<Character> c = OnTrack(10.0f);
    c->MoveAlongTrack(true, kNoTilt, Z::Vector3(), -1, 0.0f, 0.3f, 1.0f, 1.0f);
    c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, 0.1f, 0.31f, 1.0f, 1.0f);
    ASSERT_NEAR(c->GetTrackSpeed(), 1.0f, 1e-4f);
    c->m_fHoldTime = 1.0f;
    float t0 = 0.31f;
    for (int step = 0; step < 10; ++step)
    {
        t0 += 0.01f;
        c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, 0.1f, t0, 1.0f, 1.0f);
    }
    EXPECT_EQ(c->GetTrackDistance(), 0.31f);
    c->m_fHoldTime = -1.0f;
    t0 += 0.01f;
    c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, 0.1f, t0, 1.0f, 1.0f);
    EXPECT_NEAR(c->GetTrackDistance(), t0, 1e-6f);
    EXPECT_NEAR(c->GetTrackSpeed(), 1.0f, 1e-3f);
    // The step before keeps the time the track last had.
    EXPECT_EQ(c->m_fPrevTrackTime, 0.31f);
    // Later steps go on from the track's own time.
    t0 += 0.02f;
    c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, 0.1f, t0, 1.0f, 1.0f);
    EXPECT_NEAR(c->GetTrackSpeed(), 2.0f, 1e-3f);
}

TEST_F(CharacterWorld, LoopVolumesAreClampedToOne)
{
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    Ref<Z::AudioSource> engine = c->m_hEngineLoops->get_Item(0);
    Character::SetLoopVolume(engine, 2.0f);
    EXPECT_EQ(engine->get_volume(), 1.0f);
    Character::SetLoopVolume(engine, 0.011f);
    EXPECT_FLOAT_EQ(engine->get_volume(), 0.011f);
    Character::SetLoopVolume(engine, -1.0f);
    EXPECT_EQ(engine->get_volume(), 0.0f);
    Character::SetLoopVolume(nullptr, 1.0f);
}

// --- the pose update ----------------------------------------------------------

// A character off the track with wide bounds and the frame's speed times
// set; the ride-mode tunables are the authored defaults (bike turn angle
// 10) for the fixture's lifetime.
class CharacterPose : public CharacterWorld
{
protected:
    void SetUp() override
    {
        CharacterWorld::SetUp();
        m_hTunablesObject = rt::New<Z::GameObject>(rt::NewString("Tunables"));
        Services::m_hTunables->m_hActorTunables = m_hTunablesObject->AddComponent<ActorTunables>();
        Times(0.0f, 0.0f);
    }
    void TearDown() override
    {
        Services::m_hTunables->m_hActorTunables = nullptr;
        Times(0.0f, 0.0f);
        CharacterWorld::TearDown();
    }
    static void Times(float speedDt, float smoothedSpeedDt)
    {
        GameSessionState::SetSpeedDeltaTime(speedDt);
        GameSessionState::SetSmoothedSpeedDeltaTime(smoothedSpeedDt);
    }
    static Ref<Character> Rider(int32_t index, float bound)
    {
        Ref<Character> c = rt::New<ExtraCharacter>();
        c->Character::Ctor(index, false, false);
        c->m_vBounds = Z::Vector4(-bound, bound, -bound, bound);
        return c;
    }
    static float Yaw(Ref<Z::Transform> t)
    {
        const float y = t->get_localEulerAngles().y;
        return y > 180.0f ? y - 360.0f : y;
    }
    Ref<Z::GameObject> m_hTunablesObject;
};

TEST(CharacterTakeOff, TheFadeShrinksWithGroundTimeAndIsCappedByTheSegment)
{
    struct Case
    {
        float ground, length, fade;
    };
    // (1 - min(ground / 0.8, 1)) * 0.2 + 0.1, at most 0.9 of the length.
    const Case cases[] = {{0.0f, 10.0f, 0.3f}, {0.4f, 10.0f, 0.2f}, {0.8f, 10.0f, 0.1f}, {5.0f, 10.0f, 0.1f},
                          {0.0f, 0.2f, 0.18f}, {0.8f, 0.1f, 0.09f}, {3.4028235e38f, 10.0f, 0.1f}};
    for (const Case& c : cases)
        EXPECT_NEAR(Character::TakeOffFade(c.ground, c.length), c.fade, 1e-6f) << c.ground << " " << c.length;
}

// A session standing in an ending timed section, angle 30 about the z axis
// through (0, -10, 0).
struct EndingSectionSession : GameFlowController
{
    bool IsInTimedSection() override { return true; }
    bool IsSectionEnding() override { return true; }
    float GetSectionAngle() override { return 30.0f; }
    void RotateInSection(Ref<Z::Transform> t, int32_t useExtra, int32_t addExtra, float extra) override
    {
        const float angle = useExtra ? (addExtra ? 30.0f + extra : extra) : 30.0f;
        t->RotateAround(Z::Vector3(0.0f, -10.0f, 0.0f), Z::Vector3(0.0f, 0.0f, 1.0f), angle);
    }
    ZERUZ_CLASS(EndingSectionSession, GameFlowController, "Game.dll", "CharacterTest", "EndingSectionSession") {}
};

// Inside a timed section character 0 holds the section's centre line: its
// offset and target go to 0, its root is turned back by the section's
// angle from the track position, and while the section ends it takes no
// lateral step at all.
TEST_F(CharacterPose, InATimedSectionTheLeadHoldsTheCentreLineTurnedBackByTheSectionsAngle)
{
    Ref<GameFlowController> saved = Services::m_hSession;
    Services::m_hSession = rt::New<EndingSectionSession>();
    Ref<Character> c = Rider(0, 10.0f);
    c->m_fLateralOffset = 1.0f;
    c->m_fTargetLateralOffset = 1.5f;
    c->m_fWallStep = 0.7f;
    c->UpdatePose(false, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    Services::m_hSession = saved;
    EXPECT_EQ(c->m_fLateralOffset, 0.0f);
    EXPECT_EQ(c->m_fTargetLateralOffset, 0.0f);
    EXPECT_EQ(c->m_fWallStep, 0.0f);
    EXPECT_EQ(c->m_vOffsetDelta, Z::Vector2(0.0f, 0.0f));
    const Z::Vector3 pivot(0.0f, -10.0f, 0.0f);
    const Z::Vector3 want = pivot + Z::Quaternion::AngleAxis(-30.0f, Z::Vector3(0.0f, 0.0f, 1.0f)) * (c->m_vTrackPosition - pivot);
    EXPECT_LT((c->GetRootNode()->m_hTransform->get_localPosition() - want).get_magnitude(), 1e-3f);
    EXPECT_LT((c->GetRootNode()->m_hTransformState->m_position - want).get_magnitude(), 1e-3f);
}

// On the ocean (ride mode 1) the lead's drift eases towards the side
// current times the mount record's strength at its rate, and moves the
// rider and its target against it each frame: 0.9 after a tenth of a
// second at rate 3 towards 1.5 x 2, then 1.53.  Without the record, or
// another character or ride mode, nothing drifts.
TEST_F(CharacterPose, OnTheOceanTheLeadDriftsWithTheSideCurrentByTheMountRecord)
{
    Ref<MountTunables> mount = m_hTunablesObject->AddComponent<MountTunables>();
    mount->m_fCurrentStrength = 2.0f, mount->m_fCurrentLerpRate = 3.0f;
    const struct
    {
        const char* what;
        int32_t index, mode;
        bool record;
        float first, second;
    } cases[] = {
        {"the lead on the ocean", 0, 1, true, 0.9f, 1.53f},
        {"without the record", 0, 1, false, 0.0f, 0.0f},
        {"another character", 1, 1, true, 0.0f, 0.0f},
        {"on the bike", 0, 0, true, 0.0f, 0.0f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        Services::m_hTunables->m_hMountTunables = k.record ? mount : nullptr;
        Ref<Character> still = Rider(k.index, 10.0f), drifting = Rider(k.index, 10.0f);
        for (Ref<Character> c : {still, drifting})
            c->m_eRideMode = k.mode;
        drifting->m_fCurrent = 1.5f;
        for (float want : {k.first, k.second})
        {
            const float before = drifting->m_fTargetLateralOffset - still->m_fTargetLateralOffset;
            for (Ref<Character> c : {still, drifting})
                c->UpdatePose(true, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
            EXPECT_NEAR(drifting->m_fCurrentDrift, want, 1e-5f);
            EXPECT_NEAR(drifting->m_fTargetLateralOffset - still->m_fTargetLateralOffset - before, -want * 0.1f, 1e-5f);
        }
    }
    Services::m_hTunables->m_hMountTunables = nullptr;
}

TEST_F(CharacterPose, ALandingResetsTheGroundTimeAndSquashesByTheSegmentsLength)
{
    // The pulse curve peaks at 1 after 0.1 s: the squash's first 0.1 s
    // reaches its whole amount.
    struct Case
    {
        float duration;
        bool quiet;
        float amount;
    };
    const Case cases[] = {{0.3f, false, 1.0f}, {0.7f, false, 1.5f}, {2.0f, false, 2.0f}, {0.7f, true, 0.0f}};
    for (const Case& k : cases)
    {
        Ref<Character> c = Rider(1, 10.0f);
        c->m_bSegmentActive = true;
        c->m_fSegmentDuration = k.duration;
        c->m_fGroundTime = 7.0f;
        c->GetBodyTransform()->set_localScale(Z::Vector3(0.5f, 2.0f, 0.5f));
        if (k.quiet)
            c->SetQuietLanding();
        c->UpdatePose(true, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_FALSE(c->IsScriptedStateActive());
        EXPECT_EQ(c->m_fGroundTime, 0.0f);
        EXPECT_FALSE(c->m_bQuietLanding);
        EXPECT_EQ(c->m_bSquashActive, !k.quiet) << k.duration;
        if (k.quiet)
        {
            EXPECT_EQ(c->GetBodyTransform()->get_localScale(), Z::Vector3(1.0f, 1.0f, 1.0f));
            continue;
        }
        EXPECT_FLOAT_EQ(c->m_fSquashAmount, k.amount);
        // The landing frame's own squash step reaches the peak at 0.1 s; the
        // next is halfway down the flat-tangent slope to 0 at 0.3 s.
        EXPECT_NEAR(c->GetBodyTransform()->get_localScale().y, 1.0f - k.amount, 1e-4f);
        EXPECT_NEAR(c->GetBodyTransform()->get_localScale().x, 1.0f + k.amount, 1e-4f);
        c->UpdatePose(true, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(c->GetBodyTransform()->get_localScale().y, 1.0f - 0.5f * k.amount, 1e-4f);
        EXPECT_FLOAT_EQ(c->m_fGroundTime, 0.1f);
    }
}

TEST_F(CharacterPose, AStickWithinAFortiethOfZeroNeverLowersTheEdgeFactors)
{
    // Offset 0.5 inside bounds of 1 with radius 0.42: 0.08 from the upper
    // bound, well inside the edge zone of 2.5 (fraction 0.032).
    Times(0.01f, 0.0f);
    const float sticks[] = {0.0f, 0.025f, -0.025f, 0.01f};
    for (float stick : sticks)
    {
        Ref<Character> c = Rider(1, 1.0f);
        c->m_fLateralOffset = c->m_fTargetLateralOffset = 0.5f;
        c->m_fHeightOffset = c->m_fTargetHeightOffset = 0.5f;
        c->m_vEdgeFactors = Z::Vector4(0.5f, 0.5f, 0.5f, 0.5f);
        for (int frame = 0; frame < 3; ++frame)
            c->UpdatePose(false, 0.01f, 0.0f, stick, stick, stick, stick);
        const Z::Vector4 f = c->m_vEdgeFactors;
        for (float v : {f.x, f.y, f.z, f.w})
            EXPECT_NEAR(v, 0.62f, 1e-5f) << stick;
    }
    // Pushing towards the near bound lowers its factor by 8 per unit of
    // time and raises the other by 4.
    Ref<Character> c = Rider(1, 1.0f);
    c->m_fLateralOffset = c->m_fTargetLateralOffset = 0.5f;
    c->m_vEdgeFactors = Z::Vector4(0.5f, 0.5f, 0.5f, 0.5f);
    c->UpdatePose(false, 0.01f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f);
    EXPECT_NEAR(c->m_vEdgeFactors.x, 0.54f, 1e-5f);
    EXPECT_NEAR(c->m_vEdgeFactors.y, 0.42f, 1e-5f);
    // The steering is scaled by the edge fraction: (1 - 0.5 - 0.42) / 2.5.
    EXPECT_GT(c->GetSteer(), -1.0f);
}

TEST_F(CharacterPose, InTheFirstRideModeAPassiveCharacterTurnsTwiceAsFar)
{
    // A gap of 0.5 that the frame does not close (no smoothed time): the
    // target is sin(0.5) times the bike's turn angle of 10, doubled when
    // passive; other modes' passive riders are not doubled.
    struct Case
    {
        int32_t mode;
        bool passive;
        float angle;
    };
    const Case cases[] = {{0, false, 10.0f}, {0, true, 20.0f}, {2, false, 10.0f}, {2, true, 10.0f}, {9, true, 0.0f}};
    for (const Case& k : cases)
    {
        Ref<Character> c = Rider(1, 10.0f);
        c->m_eRideMode = k.mode;
        c->m_fTargetLateralOffset = 0.5f;
        c->UpdatePose(k.passive, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(c->m_fTurnTarget, std::sin(0.5f) * k.angle, 1e-4f) << k.mode << " " << k.passive;
        // A gap to the left turns the other way.
        c->m_fTargetLateralOffset = -0.5f;
        c->UpdatePose(k.passive, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(c->m_fTurnTarget, -std::sin(0.5f) * k.angle, 1e-4f);
    }
}

TEST_F(CharacterPose, TheSteerNodeTurnsByHalfTheLeanAndSteerAndAtMostTenDegrees)
{
    // Yaw = clamp((lean angle + steer * 24) / 2, -10, 10) * pose scale;
    // without smoothed time the lean and steer keep their values.
    struct Case
    {
        float lean, steer, scale, yaw;
    };
    const Case cases[] = {{4.0f, 0.0f, 1.0f, 2.0f}, {0.0f, 0.5f, 1.0f, 6.0f}, {19.2f, 1.0f, 1.0f, 10.0f},
                          {-19.2f, -1.0f, 1.0f, -10.0f}, {19.2f, 1.0f, 0.5f, 5.0f}, {-8.0f, 0.25f, 1.0f, -1.0f}};
    for (const Case& k : cases)
    {
        Ref<Character> c = Rider(1, 10.0f);
        c->m_fLeanAngle = c->m_fLean = k.lean;
        c->m_fSteer = k.steer;
        c->SetPoseScale(k.scale);
        c->UpdatePose(false, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(Yaw(c->m_hSteerNode->m_hTransform), k.yaw, 1e-3f) << k.lean << " " << k.steer;
    }
    // A frozen steer node keeps its rotation.
    Ref<Character> c = Rider(1, 10.0f);
    c->m_fLeanAngle = c->m_fLean = 19.2f;
    c->SetFreezeSteerNode(true);
    c->UpdatePose(false, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(c->m_hSteerNode->m_hTransform->get_localRotation(), Z::Quaternion::get_identity());
}

TEST_F(CharacterPose, CharacterZerosPoseBlendsInFromUprightBetweenPointFourAndOneSecond)
{
    // The first ride mode banks by -(lean angle): 20 degrees of lean give a
    // bank of -20, reached at k * k of the blend, k = (t - 0.4) / 0.6.
    struct Case
    {
        float blend, angle;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.39f, 0.0f}, {0.7f, 5.0f}, {1.0f, 20.0f}, {3.4028235e38f, 20.0f}};
    for (const Case& k : cases)
    {
        Ref<Character> c = Rider(0, 10.0f);
        c->m_fLeanAngle = c->m_fLean = 20.0f;
        c->m_fPoseBlendTime = k.blend;
        c->UpdatePose(false, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(Z::Quaternion::Angle(c->GetBodyTransform()->get_localRotation(), Z::Quaternion::get_identity()), k.angle, 1e-2f) << k.blend;
    }
}

TEST_F(CharacterPose, JitterGrowsWithTrackSpeedUpToTwentyFive)
{
    struct Case
    {
        float speed, limitX, limitZ;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f}, {12.5f, 0.4f, 0.2f}, {25.0f, 0.8f, 0.4f}, {-50.0f, 0.8f, 0.4f}};
    for (const Case& k : cases)
    {
        Ref<Character> c = Rider(1, 10.0f);
        c->m_fTrackSpeed = k.speed;
        float maxX = 0.0f, maxZ = 0.0f;
        for (int frame = 0; frame < 200; ++frame)
        {
            // Each frame is longer than the longest timer: both redraw.
            c->UpdatePose(true, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
            maxX = std::max(maxX, std::fabs(c->m_vJitter.x));
            maxZ = std::max(maxZ, std::fabs(c->m_vJitter.z));
            EXPECT_EQ(c->m_vJitter.y, 0.0f);
        }
        EXPECT_LE(maxX, k.limitX + 1e-6f);
        EXPECT_LE(maxZ, k.limitZ + 1e-6f);
        // Two hundred uniform draws come near their limit.
        EXPECT_GE(maxX, k.limitX * 0.9f);
        EXPECT_GE(maxZ, k.limitZ * 0.9f);
    }
}

// A turned body keeps its turn on top of what the pose step gives an
// unturned twin, frame after frame, until a reset clears it.
TEST_F(CharacterPose, ATurnedBodyKeepsItsTurnThroughThePoseStepsUntilAReset)
{
    const Z::Quaternion half = Z::Quaternion::Euler(0.0f, 180.0f, 0.0f);
    Ref<Character> plain = Rider(1, 10.0f), turned = Rider(1, 10.0f);
    turned->TurnBody(half);
    // Both lean and turn alike.
    for (int32_t i = 0; i < 3; ++i)
        for (Ref<Character> c : {plain, turned})
        {
            c->m_fLeanAngle = 10.0f, c->m_fTurnAngle = 6.0f;
            c->UpdatePose(true, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        }
    const Z::Quaternion posed = plain->GetBodyTransform()->get_localRotation();
    EXPECT_GT(Z::Quaternion::Angle(posed, Z::Quaternion::get_identity()), 0.5f);
    EXPECT_NEAR(Z::Quaternion::Angle(turned->GetBodyTransform()->get_localRotation(), posed * half), 0.0f, 0.05f);
    turned->Reset(false);
    plain->Reset(false);
    for (Ref<Character> c : {plain, turned})
    {
        c->m_fLeanAngle = 10.0f, c->m_fTurnAngle = 6.0f;
        c->UpdatePose(true, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    EXPECT_NEAR(Z::Quaternion::Angle(turned->GetBodyTransform()->get_localRotation(), plain->GetBodyTransform()->get_localRotation()), 0.0f, 0.05f);
}

TEST_F(CharacterPose, AFrameOfNoTimeDividesByTheSmallestFloatAndYieldsNoNaN)
{
    Times(0.0f, 0.0f);
    for (bool passive : {true, false})
    {
        Ref<Character> c = Rider(1, 10.0f);
        c->UpdatePose(passive, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        float lateral = 1.0f, height = 1.0f;
        c->GetOffsetVelocity(&lateral, &height);
        EXPECT_EQ(lateral, 0.0f);
        EXPECT_EQ(height, 0.0f);
        // An open gap: the passive lean saturates at 48 rather than failing.
        c->m_fTargetLateralOffset = 0.3f;
        c->m_fTargetHeightOffset = -0.2f;
        c->UpdatePose(passive, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        c->GetOffsetVelocity(&lateral, &height);
        EXPECT_FALSE(std::isnan(lateral));
        EXPECT_FALSE(std::isnan(height));
        EXPECT_GT(lateral, 0.0f);
        EXPECT_LT(height, 0.0f);
        for (float v : {c->m_fLean, c->m_fLeanAngle, c->m_fTurnAngle, c->m_fSteer, c->m_fMoveX, c->m_fMoveY, c->m_fSideSpeed})
            EXPECT_FALSE(std::isnan(v));
        if (passive)
        {
            EXPECT_EQ(c->m_fLean, 48.0f);
        }
        const Z::Vector3 root = c->GetRootNode()->m_hTransform->get_localPosition();
        EXPECT_FALSE(std::isnan(root.x) || std::isnan(root.y) || std::isnan(root.z));
    }
    // A shift and a rise of no duration in a frame of no time stand at
    // their targets instead of easing by 0 / 0, and end once time passes.
    Ref<Character> c = Rider(1, 10.0f);
    c->StartLateralShift(nullptr, 2.0f, 0.0f);
    c->m_bRising = true;
    c->m_fRiseTo = -1.0f;
    c->UpdatePose(false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(c->m_fTargetLateralOffset, 2.0f);
    EXPECT_FLOAT_EQ(c->m_fTargetHeightOffset, -1.0f);
    EXPECT_FLOAT_EQ(c->m_fShiftMoveScale, 0.0f);
    c->UpdatePose(false, 0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(c->m_bShifting);
    EXPECT_FALSE(c->m_bRising);
    EXPECT_EQ(c->m_fTargetLateralOffset, 2.0f);
    EXPECT_EQ(c->m_fTargetHeightOffset, -1.0f);
}

TEST_F(CharacterPose, APushRunsInThePoseUpdateAndEndsOnceItsDurationHasPassed)
{
    Ref<Character> c = Rider(1, 10.0f);
    c->StartPush(2.0f, 0.45f);
    int32_t running = 0;
    for (int32_t i = 0; i < 8 && c->IsPushing(); ++i)
    {
        c->UpdatePose(false, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        if (c->IsPushing())
        {
            ++running;
            EXPECT_NEAR(c->m_fPushTime, 0.1f * static_cast<float>(i + 1), 1e-5f) << i;
        }
    }
    // Four frames stay within 0.45 s; the fifth passes it and ends the push.
    EXPECT_EQ(running, 4);
    EXPECT_FALSE(c->IsPushing());
    EXPECT_NEAR(c->m_fPushTime, 0.5f, 1e-5f);
}

TEST(CharacterLoopSounds, SoundSetsChooseTheirEngineSourcesAndMinusOneNone)
{
    struct Case
    {
        int32_t set, main, second;
    };
    // Sets 2 and 5 share source 4 and have no second; unknown sets use the
    // first pair.
    const Case cases[] = {{-1, -1, -1}, {0, 0, 1}, {1, 2, 3}, {2, 4, -1}, {3, 6, 7}, {4, 8, 9},
                          {5, 4, -1}, {6, 10, -1}, {7, 11, 12}, {8, 0, 1}, {-2, 0, 1}};
    for (const Case& c : cases)
    {
        int32_t main = 99, second = 99;
        Character::EngineSources(c.set, &main, &second);
        EXPECT_EQ(main, c.main) << c.set;
        EXPECT_EQ(second, c.second) << c.set;
    }
}

TEST(CharacterLoopSounds, TheNextWindSourceIsNeverTheCurrentOneAndASingleSourceIsItsOwn)
{
    for (int32_t count : {2, 3, 5})
    {
        std::set<int32_t> seen;
        for (int32_t draw = 0; draw < 200; ++draw)
        {
            const int32_t current = draw % count;
            const int32_t next = Character::NextWindLoop(count, current);
            EXPECT_NE(next, current);
            EXPECT_GE(next, 0);
            EXPECT_LT(next, count);
            seen.insert(next);
        }
        EXPECT_EQ(static_cast<int32_t>(seen.size()), count);
    }
    // No source yet: any of them.
    const int32_t first = Character::NextWindLoop(3, -1);
    EXPECT_TRUE(first >= 0 && first < 3);
    EXPECT_EQ(Character::NextWindLoop(1, 0), 0);
    EXPECT_EQ(Character::NextWindLoop(1, -1), 0);
}

TEST_F(CharacterPose, RidingRaisesTheRidingLevelAndTheEngineFollowsTheSideStep)
{
    // Riding (rig shown, not airborne): the riding level grows by 8 per
    // second, the airborne level falls, the engine is |dx| / 0.12.
    Ref<Character> c = Rider(1, 10.0f);
    c->m_fLoopD = 0.6f;
    c->UpdateLoopAudio(0.05f, -0.06f, 0.0f, 0.0f);
    EXPECT_NEAR(c->m_fLoopC, 0.4f, 1e-6f);
    EXPECT_NEAR(c->m_fLoopD, 0.2f, 1e-6f);
    EXPECT_NEAR(c->m_fEngineLevel, 0.5f, 1e-6f);
    // Rig hidden and airborne: the engine falls by 20 per second, the
    // airborne level rises; the levels stay within 0..1.
    c->SetVisibility(true, false);
    c->m_bOnSegment = true;
    c->UpdateLoopAudio(0.01f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(c->m_fEngineLevel, 0.3f, 1e-6f);
    EXPECT_NEAR(c->m_fLoopD, 0.28f, 1e-6f);
    EXPECT_NEAR(c->m_fLoopC, 0.32f, 1e-6f);
    for (int i = 0; i < 20; ++i)
        c->UpdateLoopAudio(0.05f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(c->m_fEngineLevel, 0.0f);
    EXPECT_EQ(c->m_fLoopD, 1.0f);
    EXPECT_EQ(c->m_fLoopC, 0.0f);
    // A vehicle mode: the engine is |dx| / 0.24 on the ground.
    c->m_eRideMode = 2;
    c->m_bOnSegment = false;
    c->UpdateLoopAudio(0.05f, 0.12f, 0.0f, 0.0f);
    EXPECT_NEAR(c->m_fEngineLevel, 0.5f, 1e-6f);
}

// A jump of character 1 (route group 2) over the track span start..end:
// four seconds long, animation value 0.75, blending in over its first
// second.
Ref<TrackDetour> AddJump(LevelTrack* t, float start, float end)
{
    Ref<TrackDetour> d = rt::New<TrackDetour>();
    d->m_fDuration = 4.0f;
    d->m_fValue = 0.75f;
    d->m_fStart = start;
    d->m_fEnd = end;
    d->m_fBlendIn = 1.0f;
    d->m_fBlendOutStart = 2.0f;
    d->m_vStartUp = d->m_vUp = d->m_vEndUp = Z::Vector3(0, 1, 0);
    d->m_vStartForward = d->m_vForward = d->m_vEndForward = Z::Vector3(0, 0, 1);
    d->m_iPlatformIndex = -1;
    t->GetDetourGroup(2)->Add(d);
    return d;
}

TEST_F(CharacterPose, ASegmentTakesOffOnItsFirstFrameAndASecondSegmentLandsTheFirstInTheSameUpdate)
{
    Ref<Character> c = Rider(1, 10.0f);
    c->m_hTrack = StraightTrack(10.0f);
    AddJump(c->m_hTrack.Get(), 0.2f, 0.45f);
    AddJump(c->m_hTrack.Get(), 0.5f, 0.9f);
    c->m_fGroundTime = 2.0f;
    c->m_bOnSegment = true;
    c->m_fSegmentTime = 0.3f;
    c->UpdatePose(true, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(c->IsScriptedStateActive());
    EXPECT_EQ(c->m_iSegmentId, 0);
    EXPECT_EQ(c->m_fSegmentDuration, 4.0f);
    EXPECT_EQ(c->GetSegmentElapsed(), 0.0f);
    EXPECT_EQ(c->m_fGroundTime, 2.0f);
    EXPECT_FALSE(c->m_bSquashActive);
    // The steering weight falls by 4 per second towards the jump scaler.
    EXPECT_NEAR(c->m_fSteerWeight, 0.8f, 1e-6f);
    c->UpdatePose(true, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(c->GetSegmentElapsed(), 0.1f, 1e-6f);

    // Into the second jump: the first lands (ground time 0, a long
    // segment's squash of 2) and the second takes off.
    c->m_fSegmentTime = 0.6f;
    c->UpdatePose(true, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(c->IsScriptedStateActive());
    EXPECT_EQ(c->m_iSegmentId, 1);
    EXPECT_EQ(c->GetSegmentElapsed(), 0.0f);
    EXPECT_EQ(c->m_fGroundTime, 0.0f);
    EXPECT_TRUE(c->m_bSquashActive);
    EXPECT_EQ(c->m_fSquashAmount, 2.0f);

    // Off the segment: the landing.
    c->m_bOnSegment = false;
    c->UpdatePose(true, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(c->IsScriptedStateActive());
    EXPECT_EQ(c->m_fGroundTime, 0.0f);
    c->UpdatePose(true, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(c->m_fGroundTime, 0.1f, 1e-6f);
}

TEST_F(CharacterPose, AHeldPoseFollowingItsAnchorTakesTheAnchorsFrameAndOtherwiseTheAxesTurnTowardsTheTrack)
{
    Ref<Character> c = Rider(1, 10.0f);
    Ref<Z::GameObject> anchor = rt::New<Z::GameObject>(rt::NewString("Anchor"));
    anchor->get_transform()->set_position(Z::Vector3(1.0f, 2.0f, 3.0f));
    anchor->get_transform()->set_rotation(Z::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    c->m_hHoldAnchor = anchor->get_transform();
    c->m_bHoldFollowsAnchor = true;
    c->m_fHoldTime = 0.5f;
    c->UpdatePose(true, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(c->m_vTrackPosition, Z::Vector3(1.0f, 2.0f, 3.0f));
    for (Z::Vector3 v : {c->m_vForward, c->m_vTrackForward})
        EXPECT_NEAR(Z::Vector3::Distance(v, Z::Vector3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);
    for (Z::Vector3 v : {c->m_vRight, c->m_vTrackRight})
        EXPECT_NEAR(Z::Vector3::Distance(v, Z::Vector3(0.0f, 0.0f, -1.0f)), 0.0f, 1e-5f);
    // The hold over, the axes keep the anchor's frame while the smoothed
    // time is 0 and no longer follow the anchor.
    c->m_fHoldTime = 0.05f;
    anchor->get_transform()->set_position(Z::Vector3(5.0f, 5.0f, 5.0f));
    c->UpdatePose(true, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(c->IsPoseHeld());
    EXPECT_EQ(c->m_vTrackPosition.x, 1.0f);
    EXPECT_NEAR(Z::Vector3::Distance(c->m_vForward, Z::Vector3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);
}

// A record of one slot: the character's track and its state there.
Ref<CheckpointRecord> SlotRecord(int32_t slot, Ref<LevelTrack> track, bool shown, bool lead)
{
    Ref<CheckpointRecord> r = rt::New<CheckpointRecord>();
    Ref<PlayerCheckpointState> state = rt::New<PlayerCheckpointState>();
    state->shown = shown;
    state->followsMainPlayer = lead;
    r->playerSlots->Add(slot);
    r->playerStates->set_Item(slot, state);
    if (track)
        r->playerTracks->set_Item(slot, track);
    return r;
}

TEST_F(CharacterOnTrack, ACheckpointGivesTheCharacterItsSlotsTrackAndShownStateOrHidesIt)
{
    Ref<LevelTrack> track = StraightTrack(10.0f);
    struct Case
    {
        const char* name;
        int32_t slot;
        bool withTrack, shown, lead;
        bool hasTrack, visible;
    };
    const Case cases[] = {
        {"own slot, shown", 1, true, true, false, true, true},
        {"own slot, hidden", 1, true, false, true, true, false},
        {"own slot, no track", 1, false, true, false, false, true},
        {"another slot only", 2, true, true, false, false, false},
    };
    for (const Case& k : cases)
    {
        Ref<Character> c = OnTrack(10.0f);
        c->SetVisibility(!k.visible, true);
        Ref<CheckpointRecord> record = SlotRecord(k.slot, k.withTrack ? track : nullptr, k.shown, k.lead);
        c->ApplyCheckpoint(record, false);
        EXPECT_EQ(c->m_hCheckpoint.Get(), record.Get()) << k.name;
        EXPECT_EQ(c->m_hTrack.Get(), k.hasTrack ? track.Get() : nullptr) << k.name;
        EXPECT_EQ(c->GetReader().m_hClipSurface.Get(), c->m_hTrack.Get()) << k.name;
        EXPECT_EQ(c->IsActive(), k.visible) << k.name;
        for (int32_t i = 0; i < c->m_hModelRenderers->get_Count(); ++i)
            EXPECT_EQ(c->m_hModelRenderers->get_Item(i)->get_enabled(), k.visible) << k.name;
        EXPECT_EQ(c->UsesLeadRoute(), k.slot == 1 && k.lead) << k.name;
        // Without a track the move step leaves the root where it is.
        const Z::Vector3 before = c->GetRootPosition();
        c->MoveAlongTrack(true, kNoTilt, Z::Vector3(), -1, 0.0f, 0.5f, 1.0f, 1.0f);
        if (k.hasTrack)
            EXPECT_NEAR(c->GetRootPosition().z, 5.0f, 1e-5f) << k.name;
        else
            EXPECT_EQ(c->GetRootPosition(), before) << k.name;
    }
}

// A checkpoint whose characters do not follow their tracks (track mode 1)
// stands the root where the slot's entry puts it; track mode 0 leaves the
// root to the move step.
TEST_F(CharacterOnTrack, ACheckpointOffTheTracksStandsTheRootAtItsEntrysPosition)
{
    for (const int32_t mode : {1, 0})
    {
        Ref<Character> c = OnTrack(10.0f);
        c->m_hRootNode->m_hTransform->set_localPosition(Z::Vector3(9.0f, 9.0f, 9.0f));
        Ref<CheckpointRecord> record = SlotRecord(1, StraightTrack(10.0f), true, false);
        record->trackMode = mode;
        const Z::Vector3 at(1.5f, 0.25f, -4.0f);
        record->playerStates->get_Item(1)->startOffset = at;
        c->ApplyCheckpoint(record, false);
        const Z::Vector3 want = mode == 1 ? at : Z::Vector3(9.0f, 9.0f, 9.0f);
        EXPECT_EQ(c->m_hRootNode->m_hTransform->get_localPosition(), want) << mode;
        if (mode == 1)
        {
            EXPECT_EQ(c->m_hRootNode->m_hTransformState->m_position, at);
            EXPECT_EQ(c->m_hRootNode->m_localPosition, at);
        }
    }
}

TEST_F(CharacterOnTrack, FramesAlongASlotCurveCarryTheRootDownTheTrackAtItsSpeed)
{
    // The level flow's frames: a placement at the record's distance, then
    // each frame a move to the slot curve's distance and the frame step.
    // A track of length 20 ridden from 0 to 1 in 10 s: 2 units a second,
    // a track speed of 2.
    Ref<LevelTrack> track = StraightTrack(20.0f);
    Ref<Character> c = OnTrack(20.0f, 0);
    c->ApplyCheckpoint(SlotRecord(0, track, true, false), false);
    ASSERT_EQ(c->m_hTrack.Get(), track.Get());
    c->MoveAlongTrack(true, kNoTilt, Z::Vector3(), -1, 0.0f, 0.0f, 1.0f, 1.0f);
    const float dt = 0.1f;
    for (int frame = 1; frame <= 30; ++frame)
    {
        const float t = dt * static_cast<float>(frame);
        c->MoveAlongTrack(false, kNoTilt, Z::Vector3(), -1, dt, t / 10.0f, 1.0f, 1.0f);
        c->Tick(dt, t);
        EXPECT_NEAR(c->GetTrackSpeed(), 2.0f, 1e-3f) << frame;
        EXPECT_NEAR(c->GetRootPosition().z, 2.0f * t, 1e-4f) << frame;
        EXPECT_NEAR(c->GetRootPosition().x, 0.0f, 1e-5f) << frame;
    }
}

// The level bundle's own rider and bike, as the bundle's build writes them
// into its resources, under managers of their script assets.
class RiderContent : public CharacterWorld
{
protected:
    void SetUp() override
    {
        std::ifstream in(ZERUZ_CHARACTER_CONTENT);
        std::stringstream content;
        content << in.rdbuf();
        ASSERT_FALSE(content.str().empty()) << ZERUZ_CHARACTER_CONTENT;
        // The content names its shaders from the source tree's top, where
        // the bundle's build reads it; a test runs elsewhere.
        const std::string path = ZERUZ_CHARACTER_CONTENT;
        const std::string sourceTop = path.substr(0, path.rfind("data/descriptions/"));
        std::string text = content.str();
        for (size_t at = text.find("\npack data/"); at != std::string::npos; at = text.find("\npack data/", at + 1))
            text.insert(at + 6, sourceTop);
        m_sDescription = std::string(R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
layer 10 Walls
layer 11 Ground
object 13 ResourceManager
resource prefabs/characters/rider 1:1410
resource prefabs/characters/afterimage 1:4120
resource prefabs/player/projectile 1:1550
resource prefabs/player/gunfx 1:1560
resource prefabs/player/posesettings 1:1580
resource input/inputkitmanager 1:2800
)") + ScriptAsset(140, "CharacterModel") + ScriptAsset(141, "CharacterRig") + ScriptAsset(142, "CharacterFx") +
                         ScriptAsset(280, "FalloffSettings") + ScriptAsset(281, "PlayerPoseSettings") + ScriptAsset(282, "InputKitManager") +
                         ScriptAsset(430000, "PlayerFxSettings") + ScriptAsset(680, "BipedComponent", "IKKit") + ScriptAsset(681, "LimbAttachment") +
                         "file resources.assets\nexternal globalgamemanagers\nexternal zeruz default resources\n" + text;
        CharacterWorld::SetUp();
    }
    // The animators' graphs go in the director's next command pass, which
    // no frame runs here.
    void TearDown() override
    {
        // The after-image pool's copies go with this world; the next
        // test's world makes its own.
        if (const int32_t pool = PrefabPool::IndexOf(rt::NewString(CharacterFx::kAfterImagePrefab)); pool >= 0)
        {
            PrefabPool::GetPool(pool)->MarkLevelScoped();
            PoolRegistry::ClearLevelPools();
        }
        CharacterWorld::TearDown();
        GetDirectorManager().ProcessCommands();
    }
    const char* Description() const override { return m_sDescription.c_str(); }
    std::vector<int32_t> Scripts() const override { return {140, 141, 142, 280, 281, 282, 430000, 680, 681}; }
    static std::string ScriptAsset(int id, const char* name, const char* space = "Game")
    {
        return "object " + std::to_string(id) + " MonoScript\nname " + name + "\nclass " + name + "\nnamespace " + space + "\nassembly Game.dll\n";
    }
    static int32_t Hash(const char* name) { return Z::Animator::StringToHash(rt::NewString(name)); }
    std::string m_sDescription;
};

TEST_F(RiderContent, TheRiderAndBikeBuildACharacterWithItsBlocksNodesAndLoops)
{
    Ref<Character> c = rt::New<ExtraCharacter>();
    c->Character::Ctor(0, false, false);
    ASSERT_TRUE(c->GetModel());
    ASSERT_TRUE(c->GetRig());
    EXPECT_EQ(rt::ToUtf8(c->GetModelNode()->m_hGameObject->get_name().Get()), "Rider");
    // Suit (torso, legs and the four arm bones) and skin (head and two
    // hands); paint (the frame) and tyre (wheels and handlebar).
    ASSERT_EQ(c->m_hModelRenderers->get_Count(), 9);
    ASSERT_EQ(c->m_hModelBlocks->get_Count(), 2);
    EXPECT_EQ(Entries(c->m_hModelBlocks->get_Item(0)), 6);
    EXPECT_EQ(Entries(c->m_hModelBlocks->get_Item(1)), 3);
    ASSERT_EQ(c->m_hRigRenderers->get_Count(), 4);
    // The two material blocks, then the eight watched gun parts of the
    // first character grouped three, three, one and one.
    ASSERT_EQ(c->m_hRigBlocks->get_Count(), 6);
    EXPECT_EQ(Entries(c->m_hRigBlocks->get_Item(0)), 1);
    EXPECT_EQ(Entries(c->m_hRigBlocks->get_Item(1)), 3);
    EXPECT_EQ(Entries(c->m_hRigBlocks->get_Item(2)), 3);
    EXPECT_EQ(Entries(c->m_hRigBlocks->get_Item(3)), 3);
    EXPECT_EQ(Entries(c->m_hRigBlocks->get_Item(4)), 1);
    EXPECT_EQ(Entries(c->m_hRigBlocks->get_Item(5)), 1);
    // The wheel and steer nodes the pose turns and the loops the sound
    // step plays.
    const char* nodes[3] = {"WheelFront", "WheelBack", "Steer"};
    const Ref<SceneNode> found[3] = {c->m_hWheelNodeA, c->m_hWheelNodeB, c->m_hSteerNode};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(found[i]) << nodes[i];
        EXPECT_EQ(rt::ToUtf8(found[i]->m_hGameObject->get_name().Get()), nodes[i]);
    }
    EXPECT_EQ(c->m_hEngineLoops->get_Count(), 2);
    EXPECT_EQ(c->m_hWindLoops->get_Count(), 2);
    // The rig effect's start and end sounds, in that order.
    ASSERT_EQ(c->m_hLoopsA->get_Count(), 2);
    EXPECT_EQ(rt::ToUtf8(c->m_hLoopsA->get_Item(0)->get_clip()->get_name().Get()), "EffectStart");
    EXPECT_EQ(rt::ToUtf8(c->m_hLoopsA->get_Item(1)->get_clip()->get_name().Get()), "EffectEnd");
    for (Ref<List<Ref<Z::AudioSource>>> list : {c->m_hEngineLoops, c->m_hWindLoops})
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            EXPECT_TRUE(list->get_Item(i)->get_loop()) << i;
            EXPECT_TRUE(list->get_Item(i)->get_clip()) << i;
        }
    // The two effect components, the model's and the rig's.
    ASSERT_TRUE(c->GetRig()->m_hFx);
    ASSERT_TRUE(c->GetModel()->m_hFx);
    EXPECT_NE(c->GetRig()->m_hFx.Get(), c->GetModel()->m_hFx.Get());
}

// The rider's arms and the bike's one limb pose, "Ride": the character's
// reset applies it with the solver's weight 0, so a limb update leaves the
// hands hanging where the model put them; with the weight back (as a level
// actor gives it), one update puts each hand bone on its grip, 0.55 either
// side of the bike's steer node, wherever the steer node turned.
TEST_F(RiderContent, TheRidersHandsReachTheGripsOfTheBikesPoseOnceTheSolverHasItsWeight)
{
    Ref<Character> c = rt::New<ExtraCharacter>();
    c->Character::Ctor(0, false, false);
    Ref<CharacterModel> model = c->GetModel();
    ASSERT_TRUE(model->m_hIK);
    ASSERT_TRUE(c->GetRig()->m_hLimbs);
    Ref<LimbAttachment> limbs = c->GetRig()->m_hLimbs;
    ASSERT_EQ(limbs->m_hPoses->get_Count(), 1);
    EXPECT_EQ(rt::ToUtf8(limbs->m_hPoses->get_Item(0)->m_hName.Get()), "Ride");
    ASSERT_TRUE(c->m_hSteerNode);
    c->Reset(false);
    Ref<IKKit::BipedSolver> solver = model->m_hIK->GetSolver();
    Ref<Z::Transform> hands[2] = {solver->GetLimbMapping(IKKit::kLeftHand)->GetEndBone(), solver->GetLimbMapping(IKKit::kRightHand)->GetEndBone()};
    ASSERT_TRUE(hands[0] && hands[1]);
    EXPECT_FALSE(solver->GetLimbMapping(IKKit::kLeftFoot)->GetEndBone());
    const Z::Vector3 hanging = hands[0]->get_position();
    model->UpdateLimbs();
    EXPECT_LT(Z::Vector3::Distance(hands[0]->get_position(), hanging), 1e-5f);
    Ref<Z::Transform> steer = c->m_hSteerNode->m_hGameObject->get_transform();
    steer->set_localRotation(Z::Quaternion::Euler(0.0f, 10.0f, 0.0f));
    model->EnableIKWeight();
    model->UpdateLimbs();
    for (int h = 0; h < 2; ++h)
    {
        const Z::Vector3 grip = steer->TransformPoint(Z::Vector3(h == 0 ? -0.55f : 0.55f, 0.0f, 0.0f));
        EXPECT_LT(Z::Vector3::Distance(hands[h]->get_position(), grip), 1e-4f) << h;
    }
    EXPECT_GT(Z::Vector3::Distance(hands[0]->get_position(), hanging), 0.5f);
}

TEST_F(RiderContent, TheRidersAnimatorHasTheStatesAndTheJumpTransitionTheCharacterUses)
{
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    Ref<Z::Animator> a = c->GetModel()->GetAnimator();
    ASSERT_TRUE(a);
    // Jumps on the base layer, lean and turn on the second, the ground's
    // steps on the third (the move step cross-fades them on layer 2), the
    // controlled player's turn accents on the fourth and its pose on the fifth.
    ASSERT_EQ(a->get_layerCount(), 5);
    const struct
    {
        const char* state;
        int32_t layer;
    } states[] = {{"Ride", 0}, {"TakeOff", 0}, {"Jump", 0}, {"Land", 0}, {"Fall", 0}, {"Idle", 0},
                  {"Lean", 1}, {"Turn", 1},    {"StepUp", 2}, {"StepDown", 2}, {"TurnLeft", 3}, {"TurnRight", 3},
                  {"OceanTurnLeft", 3}, {"OceanTurnRight", 3}, {"PoseLayer", 4}};
    for (const auto& s : states)
    {
        a->Play(Hash(s.state), s.layer, 0.0f);
        a->Update(0.0f);
        EXPECT_EQ(a->GetCurrentAnimatorStateInfo(s.layer).get_shortNameHash(), Hash(s.state)) << s.state;
    }
    // Riding, the segment flag takes off; the lean parameter is the one the
    // move step writes.
    a->Play(Hash("Ride"), 0, 0.0f);
    a->Update(0.0f);
    a->SetBool(rt::NewString("OnSegment"), true);
    a->Update(0.05f);
    EXPECT_TRUE(a->IsInTransition(0));
    a->Update(0.2f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).get_shortNameHash(), Hash("TakeOff"));
    a->SetFloat(rt::NewString("Lean"), 0.5f);
    EXPECT_EQ(a->GetFloat(rt::NewString("Lean")), 0.5f);
}

// The ground under the lead rising or falling by more than 0.04 between
// two move steps cross-fades the rider's ground layer to its step state
// over 0.08 s; by 0.04 or less, or for another character, nothing.  (No
// collider lies under this track: the ground is 0 at the second step, so
// the first step's height sets the change.)
TEST_F(RiderContent, AGroundRiseOrFallBeyondFourHundredthsCrossFadesTheLeadsStepState)
{
    const struct
    {
        int32_t index;
        float before;
        const char* state;
    } cases[] = {
        {0, -0.05f, "StepUp"}, {0, 0.05f, "StepDown"}, {0, -0.04f, nullptr}, {0, 0.04f, nullptr}, {0, -0.03f, nullptr}, {1, -0.05f, nullptr},
    };
    for (const auto& k : cases)
    {
        Ref<Character> c = rt::New<ExtraCharacter>(k.index, false);
        c->ApplyCheckpoint(SlotRecord(k.index, StraightTrack(20.0f), true, false), false);
        Ref<Z::Animator> a = c->GetModel()->GetAnimator();
        c->MoveAlongTrack(true, false, Z::Vector3(), -1, 0.0f, 0.25f, 1.0f, 1.0f);
        a->Play(Hash("Ride"), 2, 0.0f);
        a->Update(0.0f);
        c->m_fGroundHeight = k.before;
        c->MoveAlongTrack(false, false, Z::Vector3(), -1, 0.1f, 0.26f, 1.0f, 1.0f);
        EXPECT_EQ(c->m_fGroundHeight, 0.0f);
        a->Update(0.04f);
        EXPECT_EQ(a->IsInTransition(2), k.state != nullptr) << k.index << " " << k.before;
        a->Update(0.1f);
        EXPECT_EQ(a->GetCurrentAnimatorStateInfo(2).get_shortNameHash(), Hash(k.state ? k.state : "Ride")) << k.index << " " << k.before;
    }
}

// The bike's two trails are the rig's, behind its back wheel either side,
// and the character drives them: at half a track unit a frame straight
// ahead the left one's rate is 0.5 x 60 = 30 with a backward velocity of
// 2 x 0.5, the right one's 2.5 x 0.5, and a step of 0.1 s emits 30 x 0.1
// particles into each, which stay where they were emitted.  The after-image
// prefab loads by its name into the effect's pool, a body and a head the
// spawn enables, and the rig holds the ramp and the speed curve that give
// the after-images their tint and their 0.4 s.
TEST_F(RiderContent, TheBikesTrailsAndAfterImageAreFoundAndDrivenByTheRig)
{
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    Ref<CharacterRig> rig = c->GetRig();
    ASSERT_TRUE(rig);
    ASSERT_TRUE(rig->m_hTrailLeft);
    ASSERT_TRUE(rig->m_hTrailRight);
    const struct
    {
        Ref<Z::ParticleSystem> trail;
        const char* name;
        float x, velocity;
    } trails[] = {{rig->m_hTrailLeft, "TrailLeft", -0.45f, -1.0f}, {rig->m_hTrailRight, "TrailRight", 0.45f, -1.25f}};
    auto native = [](Ref<Z::ParticleSystem> p) { return static_cast<::ParticleSystem*>(p->GetCachedPtr()); };
    c->SetVisibility(true, true);
    c->m_fSideSpeed = 0.0f;
    c->m_fForwardSpeed = 0.5f;
    c->UpdateTrails(0.1f);
    for (const auto& t : trails)
    {
        EXPECT_EQ(rt::ToUtf8(t.trail->get_gameObject()->get_name().Get()), t.name);
        EXPECT_EQ(t.trail->get_transform()->get_parent().Get(), rig->get_transform().Get()) << t.name;
        EXPECT_FLOAT_EQ(t.trail->get_transform()->get_localPosition().x, t.x) << t.name;
        EXPECT_FLOAT_EQ(native(t.trail)->GetModules().m_EmissionModule.rateOverTime.GetScalar(), 30.0f) << t.name;
        EXPECT_FLOAT_EQ(t.trail->get_velocityOverLifetime().get_z().get_constant(), t.velocity) << t.name;
        EXPECT_EQ(native(t.trail)->GetParticleCount(), 3) << t.name;
        EXPECT_EQ(native(t.trail)->GetReadOnlyState().moveWithTransform, 1) << t.name << " simulates in world space";
    }
    CharacterFx::CreatePools();
    Ref<Z::GameObject> prefab = Services::GetObjectFactory()->GetSceneUtil()->LoadPrefab(rt::NewString(CharacterFx::kAfterImagePrefab));
    ASSERT_TRUE(prefab);
    Ref<PrefabPool> pool =
        PrefabPool::GetPool(PrefabPool::GetOrRegister(rt::NewString(CharacterFx::kAfterImagePrefab), prefab, CharacterFx::kPoolSize));
    ASSERT_TRUE(pool);
    EXPECT_TRUE(pool->GetTemplate());
    Ref<Z::GameObject> image = pool->Take();
    ASSERT_TRUE(image);
    Ref<Z::Transform> root = image->get_transform();
    ASSERT_EQ(root->get_childCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(root->GetChild(i)->get_gameObject()->GetComponent<Z::Renderer>()) << i;
    // The ramp's colours become a curve through the game's prefab
    // settings; its lifetime is the speed curve's last key.
    EXPECT_TRUE(rig->m_hAfterImageRampTexture);
    ASSERT_TRUE(rig->m_hAfterImageSpeedCurve);
    ASSERT_EQ(rig->m_hAfterImageSpeedCurve->get_length(), 2);
    EXPECT_FLOAT_EQ(rig->m_hAfterImageSpeedCurve->get_Item(1).m_Time, 0.4f);
    ASSERT_TRUE(rig->m_hAfterImageMeshes);
    EXPECT_EQ(rig->m_hAfterImageMeshes->get_Count(), 1);
}

// The bike's effect ending before it is half shown leaves an after-image
// of the real prefab: a body and a head, enabled, sliding on at the rig's
// speed at spawn (a track of length 20 ridden 0.01 in 0.1 s: 0.1 of the
// track a second, slowed by the speed curve from 1 to 0.5 over 0.4 s),
// never past its character, and frozen while a seek puts the level time
// back before its spawn.
TEST_F(RiderContent, AnEffectEndingEarlyLeavesAnAfterImageThatNeverPassesItsCharacter)
{
    Ref<GameFlowController> saved = Services::m_hSession;
    Ref<GameFlowController> session = rt::New<GameFlowController>();
    Services::m_hSession = session;
    Ref<Z::GameObject> runnerObject = rt::New<Z::GameObject>(rt::NewString("Runner"));
    session->m_hRunner = runnerObject->AddComponent<LevelRunner>();
    session->m_hRunner->m_fLevelTime = 2.0f;
    CharacterFx::CreatePools();
    const float length = 20.0f;
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    c->ApplyCheckpoint(SlotRecord(1, StraightTrack(length), true, false), false);
    c->MoveAlongTrack(true, false, Z::Vector3(), -1, 0.0f, 0.25f, 1.0f, 1.0f);
    c->MoveAlongTrack(false, false, Z::Vector3(), -1, 0.1f, 0.26f, 1.0f, 1.0f);
    ASSERT_NEAR(c->GetTrackSpeed(), 2.0f, 1e-3f);
    Ref<CharacterFx> fx = c->GetRig()->m_hFx;
    ASSERT_TRUE(fx);
    ASSERT_TRUE(fx->m_hAfterImageRamp);
    fx->Update(0.0f, 2.0f);
    fx->Begin(1.0f);
    fx->Update(0.2f, 2.0f);
    ASSERT_LT(fx->GetBlend(), 0.5f);
    fx->End(false, 0.0f);
    ASSERT_EQ(fx->m_hAfterImages->get_Count(), 1);
    Ref<AfterImage> image = fx->m_hAfterImages->get_Item(0);
    EXPECT_EQ(image->m_fSpawnLevelTime, 2.0f);
    EXPECT_NEAR(image->m_fSpeed, 0.1f, 1e-4f);
    ASSERT_EQ(image->m_hParts->get_Count(), 2);
    for (int32_t p = 0; p < 2; ++p)
        EXPECT_TRUE(image->m_hParts->get_Item(p)->m_hNode->m_hRenderer->get_enabled()) << p;
    Ref<Z::Transform> part = image->m_hParts->get_Item(0)->m_hNode->m_hTransform;
    auto partZ = [&] { return part->get_localPosition().z - image->m_vOffset.z; };
    Ref<Z::AnimationCurve> slowing = c->GetRig()->m_hAfterImageSpeedCurve;
    auto speedCurve = [&](float age) { return slowing->Evaluate(age); };
    // The character rides on faster than the image: the image follows its
    // own speed, behind it.
    float age = 0.0f, distance = 0.26f;
    fx->Update(0.05f, 2.05f);
    EXPECT_NEAR(partZ(), distance * length, 1e-4f);
    for (int step = 0; step < 3; ++step)
    {
        distance += 0.02f;
        c->MoveAlongTrack(false, false, Z::Vector3(), -1, 0.05f, distance, 1.0f, 1.0f);
        fx->Update(0.05f, 2.1f + 0.05f * static_cast<float>(step));
        age += 0.05f;
        const float along = 0.26f + 0.1f * age * speedCurve(age);
        ASSERT_LT(along, distance);
        EXPECT_NEAR(partZ(), along * length, 1e-3f) << step;
    }
    // The character stops: the image reaches it and stays at it.
    const float stopped = 0.26f + 0.1f * 0.2f * speedCurve(0.2f) + 0.002f;
    c->MoveAlongTrack(false, false, Z::Vector3(), -1, 0.05f, stopped, 1.0f, 1.0f);
    for (int step = 0; step < 3; ++step)
    {
        c->MoveAlongTrack(false, false, Z::Vector3(), -1, 0.05f, stopped, 1.0f, 1.0f);
        fx->Update(0.05f, 2.3f + 0.05f * static_cast<float>(step));
        EXPECT_LE(partZ(), stopped * length + 1e-4f) << step;
    }
    EXPECT_NEAR(partZ(), stopped * length, 1e-4f);
    // A seek back before the spawn: neither aged nor moved.
    const float imageAge = image->m_fAge;
    const Z::Vector3 before = part->get_localPosition();
    c->MoveAlongTrack(true, false, Z::Vector3(), -1, 0.0f, 0.1f, 1.0f, 1.0f);
    for (int step = 0; step < 3; ++step)
        fx->Update(0.05f, 1.5f + 0.05f * static_cast<float>(step));
    EXPECT_EQ(image->m_fAge, imageAge);
    EXPECT_EQ(part->get_localPosition(), before);
    ASSERT_EQ(fx->m_hAfterImages->get_Count(), 1);
    // Past its spawn again it ages on and, after lifetime and extra time,
    // goes back to its pool.
    fx->Update(0.01f, 2.0f);
    EXPECT_NEAR(image->m_fAge, imageAge + 0.01f, 1e-6f);
    fx->Update(0.4f + fx->m_fAfterImageExtraTime, 2.5f);
    EXPECT_EQ(fx->m_hAfterImages->get_Count(), 0);
    Services::m_hSession = saved;
    Z::Object::DestroyImmediate(runnerObject.Get(), false);
}

// A flow session of a case's own, its runner at level time 2 s, with the
// after-image pools and the rider of slot 1 a quarter along a straight track
// of length 20 along +z; the case's end puts the saved session back.
struct AfterImageStage
{
    Ref<GameFlowController> saved = Services::m_hSession;
    Ref<GameFlowController> session = rt::New<GameFlowController>();
    Ref<Z::GameObject> runnerObject = rt::New<Z::GameObject>(rt::NewString("Runner"));
    Ref<Character> rider;
    AfterImageStage()
    {
        Services::m_hSession = session;
        session->m_hRunner = runnerObject->AddComponent<LevelRunner>();
        session->m_hRunner->m_fLevelTime = 2.0f;
        CharacterFx::CreatePools();
        rider = rt::New<ExtraCharacter>(1, false);
        rider->ApplyCheckpoint(SlotRecord(1, StraightTrack(20.0f), true, false), false);
        rider->MoveAlongTrack(true, false, Z::Vector3(), -1, 0.0f, 0.25f, 1.0f, 1.0f);
    }
    ~AfterImageStage()
    {
        Services::m_hSession = saved;
        Z::Object::DestroyImmediate(runnerObject.Get(), false);
    }
};

// A pooled after-image taken again draws as a fresh one: each part has its
// prefab part's mesh and scale.  The pool's reset clears every part's mesh
// and sets its scale to one, and a spawn gives the rig's after-image mesh to
// the first part only, so without the prefab's the body part of a second
// image had no mesh and every part the depth 1.
TEST_F(RiderContent, AnAfterImageTakenAgainFromItsPoolHasEveryPartsMeshAndScaleAsAFreshOne)
{
    const AfterImageStage stage;
    Ref<Character> c = stage.rider;
    Ref<CharacterFx> fx = c->GetRig()->m_hFx;
    ASSERT_TRUE(fx);
    struct Part
    {
        Z::Mesh* mesh;
        Z::Vector3 scale;
    };
    // The effect ended before it is half shown: the image's parts, each
    // after its first update.
    const auto endEarly = [&](float at, Ref<AfterImage>* image) {
        fx->Update(0.0f, at);
        fx->Begin(1.0f);
        fx->Update(0.2f, at);
        ASSERT_LT(fx->GetBlend(), 0.5f);
        fx->End(false, 0.0f);
        ASSERT_EQ(fx->m_hAfterImages->get_Count(), 1);
        *image = fx->m_hAfterImages->get_Item(0);
        fx->Update(0.01f, at);
    };
    const auto partsOf = [](Ref<AfterImage> image) {
        std::vector<Part> parts;
        for (int32_t p = 0; p < image->m_hParts->get_Count(); ++p)
        {
            Ref<SceneNode> node = image->m_hParts->get_Item(p)->m_hNode;
            parts.push_back({node->m_hGameObject->GetComponent<Z::MeshFilter>()->get_sharedMesh().Get(), node->m_hTransform->get_localScale()});
        }
        return parts;
    };
    Ref<AfterImage> first, second;
    endEarly(2.0f, &first);
    const Ref<Z::GameObject> model = first->m_hModel->m_hGameObject;
    const std::vector<Part> fresh = partsOf(first);
    ASSERT_EQ(fresh.size(), 2u);
    for (const Part& p : fresh)
        EXPECT_NE(p.mesh, nullptr);
    // Aged out, back to its pool, then taken again for the next image.
    fx->Update(0.4f + fx->m_fAfterImageExtraTime, 2.5f);
    ASSERT_EQ(fx->m_hAfterImages->get_Count(), 0);
    endEarly(2.6f, &second);
    ASSERT_EQ(second->m_hModel->m_hGameObject.Get(), model.Get()) << "the pool's copy again";
    const std::vector<Part> again = partsOf(second);
    ASSERT_EQ(again.size(), fresh.size());
    for (size_t p = 0; p < fresh.size(); ++p)
    {
        EXPECT_EQ(again[p].mesh, fresh[p].mesh) << "part " << p;
        EXPECT_EQ(again[p].scale, fresh[p].scale) << "part " << p;
    }
}

// The rider sits on the bike's own transform, the rig's model mount: with
// the bike lifted 0.3 and turned 10 degrees under the body, the pose puts
// the rider there too.  An after-image starts from the mount: its offset is
// the bike's place about the character's root, its pose the bike's turn
// off the track's frame (a straight track of length 20 along +z), and in
// its spawn frame, before its first update, its parts already stand where
// it starts (0.25 of the track, z = 5, lifted by the offset), not at the
// pool's origin.
TEST_F(RiderContent, TheRiderSitsOnTheBikesMountAndAnAfterImageStartsFromItInItsSpawnFrame)
{
    const AfterImageStage stage;
    Ref<Character> c = stage.rider;
    Ref<CharacterRig> rig = c->GetRig();
    ASSERT_TRUE(rig->m_hModelMount);
    Ref<Z::Transform> bike = rig->get_transform();
    EXPECT_EQ(rig->m_hModelMount->get_transform().Get(), bike.Get());
    bike->set_localPosition(Z::Vector3(0.0f, 0.3f, 0.0f));
    bike->set_localRotation(Z::Quaternion::Euler(0.0f, 10.0f, 0.0f));
    c->UpdatePose(true, 0.02f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    Ref<Z::Transform> model = c->m_hModelNode->m_hTransform;
    EXPECT_LT((model->get_position() - bike->get_position()).get_magnitude(), 1e-5f) << "the rider on the bike";
    EXPECT_LT(Z::Quaternion::Angle(model->get_rotation(), bike->get_rotation()), 0.01f);

    Ref<CharacterFx> fx = rig->m_hFx;
    fx->Update(0.0f, 2.0f);
    fx->Begin(1.0f);
    fx->Update(0.2f, 2.0f);
    ASSERT_LT(fx->GetBlend(), 0.5f);
    fx->End(false, 0.0f);
    ASSERT_EQ(fx->m_hAfterImages->get_Count(), 1);
    Ref<AfterImage> image = fx->m_hAfterImages->get_Item(0);
    Ref<Z::Transform> root = c->GetRootNode()->m_hTransform;
    const Z::Vector3 offset = root->get_rotation() * root->InverseTransformPoint(bike->get_position());
    EXPECT_GT(offset.y, 0.25f) << "the bike is lifted off the root (the body leans a little)";
    EXPECT_LT((image->m_vOffset - offset).get_magnitude(), 1e-5f);
    EXPECT_LT(Z::Quaternion::Angle(image->m_qPoseRotation, bike->get_rotation()), 0.01f) << "the bike's turn off the track's frame";
    ASSERT_EQ(image->m_hParts->get_Count(), 2);
    for (int32_t p = 0; p < 2; ++p)
    {
        Ref<AfterImagePart> part = image->m_hParts->get_Item(p);
        EXPECT_FALSE(part->m_bStarted) << "a part starts on the image's first update";
        const Z::Vector3 at = part->m_hNode->m_hTransform->get_localPosition();
        EXPECT_LT((at - (Z::Vector3(0.0f, 0.0f, 5.0f) + offset)).get_magnitude(), 1e-4f) << p;
    }
    fx->ClearAfterImages();
}

// A session in a timed section, with its runner.
struct TimedSectionSession : GameFlowController
{
    bool IsInTimedSection() override { return true; }
    ZERUZ_CLASS(TimedSectionSession, GameFlowController, "Game.dll", "CharacterTest", "TimedSectionSession") {}
};

// Inside a timed section the player's effect still leaves an after-image,
// another character's none.
TEST_F(RiderContent, InATimedSectionOnlyThePlayerLeavesAnAfterImage)
{
    Ref<GameFlowController> saved = Services::m_hSession;
    Ref<GameFlowController> session = rt::New<TimedSectionSession>();
    Services::m_hSession = session;
    Ref<Z::GameObject> runnerObject = rt::New<Z::GameObject>(rt::NewString("Runner"));
    session->m_hRunner = runnerObject->AddComponent<LevelRunner>();
    CharacterFx::CreatePools();
    for (int32_t index : {0, 1})
    {
        Ref<Character> c = rt::New<ExtraCharacter>(index, false);
        c->ApplyCheckpoint(SlotRecord(index, StraightTrack(20.0f), true, false), false);
        c->MoveAlongTrack(true, false, Z::Vector3(), -1, 0.0f, 0.25f, 1.0f, 1.0f);
        Ref<CharacterFx> fx = c->GetRig()->m_hFx;
        fx->Update(0.0f, 0.0f);
        fx->Begin(1.0f);
        fx->Update(0.2f, 0.0f);
        fx->End(false, 0.0f);
        EXPECT_EQ(fx->m_hAfterImages->get_Count(), index == 0 ? 1 : 0) << index;
        EXPECT_EQ(fx->m_iState, 0) << index;
        fx->ClearAfterImages();
    }
    Services::m_hSession = saved;
    Z::Object::DestroyImmediate(runnerObject.Get(), false);
}

// A session that forbids after-images while its switch is on.
struct NoAfterImageSession : GameFlowController
{
    static inline bool s_bForbid = false;
    bool AreAfterImagesSuppressed() override { return s_bForbid; }
    ZERUZ_CLASS(NoAfterImageSession, GameFlowController, "Game.dll", "CharacterTest", "NoAfterImageSession") {}
};

// An effect ending early leaves an after-image only with a runner whose
// effect flag is on and while the session does not forbid one; whatever
// the two say, the effect itself ends at once.
TEST_F(RiderContent, AnAfterImageNeedsTheRunnersEffectFlagAndASessionThatAllowsIt)
{
    Ref<GameFlowController> saved = Services::m_hSession;
    Ref<GameFlowController> session = rt::New<NoAfterImageSession>();
    Services::m_hSession = session;
    Ref<Z::GameObject> runnerObject = rt::New<Z::GameObject>(rt::NewString("Runner"));
    Ref<LevelRunner> runner = runnerObject->AddComponent<LevelRunner>();
    EXPECT_TRUE(runner->m_bCharacterEffects);
    CharacterFx::CreatePools();
    struct Case
    {
        bool runner, flag, forbid;
        int32_t images;
    };
    const Case cases[] = {
        {true, true, false, 1},
        {true, false, false, 0},
        {true, true, true, 0},
        {false, true, false, 0},
    };
    for (const Case& k : cases)
    {
        session->m_hRunner = k.runner ? runner : nullptr;
        runner->m_bCharacterEffects = k.flag;
        NoAfterImageSession::s_bForbid = k.forbid;
        EXPECT_EQ(session->IsRunnerEffectEnabled(), k.runner && k.flag);
        Ref<Character> c = rt::New<ExtraCharacter>(1, false);
        c->ApplyCheckpoint(SlotRecord(1, StraightTrack(20.0f), true, false), false);
        c->MoveAlongTrack(true, false, Z::Vector3(), -1, 0.0f, 0.25f, 1.0f, 1.0f);
        Ref<CharacterFx> fx = c->GetRig()->m_hFx;
        ASSERT_TRUE(fx);
        fx->Update(0.0f, 0.0f);
        fx->Begin(1.0f);
        fx->Update(0.2f, 0.0f);
        ASSERT_LT(fx->GetBlend(), 0.5f);
        fx->End(false, 0.0f);
        EXPECT_EQ(fx->m_hAfterImages->get_Count(), k.images) << k.runner << k.flag << k.forbid;
        EXPECT_TRUE(fx->IsOff()) << k.runner << k.flag << k.forbid;
        EXPECT_EQ(fx->GetBlend(), 1.0f);
        fx->ClearAfterImages();
    }
    NoAfterImageSession::s_bForbid = false;
    Services::m_hSession = saved;
    Z::Object::DestroyImmediate(runnerObject.Get(), false);
}

// The controlled player over the rider, in a session of its own with a
// runner, placed a quarter along a straight track of 20.
class PlayerEffects : public RiderContent
{
protected:
    void TearDown() override
    {
        if (m_hRunnerObject)
        {
            Services::m_hSession = m_hSavedSession;
            Z::Object::DestroyImmediate(m_hRunnerObject.Get(), false);
        }
        RiderContent::TearDown();
    }
    Ref<Player> PlacedPlayer(Ref<GameFlowController> session)
    {
        m_hSavedSession = Services::m_hSession;
        Services::m_hSession = session;
        m_hRunnerObject = rt::New<Z::GameObject>(rt::NewString("Runner"));
        session->m_hRunner = m_hRunnerObject->AddComponent<LevelRunner>();
        Services::GetObjectFactory()->GetSceneUtil()->InitRoot();
        CharacterFx::CreatePools();
        Ref<Player> p = rt::New<Player>(false, false);
        p->ApplyCheckpoint(SlotRecord(0, StraightTrack(20.0f), true, false), false);
        p->MoveAlongTrack(true, false, Z::Vector3(), -1, 0.0f, 0.25f, 1.0f, 1.0f);
        return p;
    }
    Ref<GameFlowController> m_hSavedSession;
    Ref<Z::GameObject> m_hRunnerObject;
};

// The player's effect in a section (turned 30 degrees about z through
// (0, -10, 0)): its image starts from the body's own turn relative to the
// root (kept or upright), stands on the section's centre line with no
// offset and turns back with the section by the angle its parts started
// at; its parts carry the pivot's scale.  During the finish flight the
// effect does not begin until its swap is pending.
TEST_F(PlayerEffects, InASectionThePlayersImageStartsFromTheBodysTurnAndTurnsBackWithTheSection)
{
    Ref<Player> p = PlacedPlayer(rt::New<EndingSectionSession>());
    p->GetPivotObject()->get_transform()->set_localScale(Z::Vector3(1.5f, 1.5f, 1.5f));
    const Z::Quaternion body = Z::Quaternion::Euler(5.0f, 20.0f, -10.0f);
    p->GetBodyTransform()->set_localRotation(body);
    Ref<CharacterFx> fx = p->GetRig()->m_hFx;
    ASSERT_TRUE(fx);
    const Z::Vector3 pivot(0.0f, -10.0f, 0.0f), axis(0.0f, 0.0f, 1.0f);
    const Z::Quaternion back = Z::Quaternion::AngleAxis(-30.0f, axis);
    // The player's effect starts on, unblended.
    fx->Update(0.0f, 0.0f);
    ASSERT_EQ(fx->m_iTarget, 1);
    for (bool keepPose : {false, true})
    {
        ASSERT_LT(fx->GetBlend(), 0.5f);
        fx->End(keepPose, 0.0f);
        ASSERT_EQ(fx->m_hAfterImages->get_Count(), 1) << keepPose;
        Ref<AfterImage> image = fx->m_hAfterImages->get_Item(0);
        EXPECT_LT(Z::Quaternion::Angle(image->m_qPoseRotation, body), 1e-3f);
        EXPECT_LT(Z::Quaternion::Angle(image->m_qStartRotation, keepPose ? body : Z::Quaternion::get_identity()), 1e-3f) << keepPose;
        EXPECT_EQ(image->m_vOffset, Z::Vector3());
        fx->Update(0.05f, 0.05f);
        ASSERT_EQ(image->m_hParts->get_Count(), 2);
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<AfterImagePart> part = image->m_hParts->get_Item(i);
            EXPECT_EQ(part->m_fStartAngle, 30.0f);
            Ref<Z::Transform> t = part->m_hNode->m_hTransform;
            // On the track at 0.25 of 20 (standing still: no speed), turned
            // back about the section's pivot.
            const Z::Vector3 want = pivot + back * (Z::Vector3(0.0f, 0.0f, 5.0f) - pivot);
            EXPECT_LT((t->get_localPosition() - want).get_magnitude(), 1e-3f) << i;
            // The rig's rotation curve stays at 0: the parts keep their start.
            EXPECT_LT(Z::Quaternion::Angle(t->get_localRotation(), back * (keepPose ? body : Z::Quaternion::get_identity())), 1e-2f) << keepPose << i;
            const float prefabScaleY = i == 0 ? 0.5f : 1.5f;  // the head is the last child, taken first
            EXPECT_NEAR(part->m_hNode->m_localScale.y, prefabScaleY * 1.5f, 1e-5f) << i;
        }
        fx->ClearAfterImages();
        p->m_bFinishFlight = true;
        fx->Begin(1.0f);
        EXPECT_EQ(fx->m_iTarget, 0) << "begun during the finish flight";
        p->m_bFlightSwapPending = true;
        fx->Begin(1.0f);
        EXPECT_EQ(fx->m_iTarget, 1);
        p->m_bFinishFlight = p->m_bFlightSwapPending = false;
        fx->Update(0.2f, 0.0f);
    }
}

// A dissolving player's image stays where it stood, starts from its
// visible pose and rises by its surface and ground heights; in the finish
// flight its parts are put on the player's root.
TEST_F(PlayerEffects, ADissolvingPlayersImageStaysWhereItStoodAtItsHeights)
{
    Ref<Player> p = PlacedPlayer(rt::New<GameFlowController>());
    p->MoveAlongTrack(false, false, Z::Vector3(), -1, 0.1f, 0.26f, 1.0f, 1.0f);
    ASSERT_GT(p->GetTrackSpeed(), 0.0f);
    p->m_fPosedSurfaceHeight = 0.25f;
    p->m_fPosedGroundHeight = 0.5f;
    EXPECT_EQ(p->GetSurfaceHeights(false), 0.25f);
    p->m_bDissolveStarted = true;
    Ref<CharacterFx> fx = p->GetRig()->m_hFx;
    fx->Update(0.0f, 0.0f);
    fx->End(false, 0.0f);
    ASSERT_EQ(fx->m_hAfterImages->get_Count(), 1);
    Ref<AfterImage> image = fx->m_hAfterImages->get_Item(0);
    EXPECT_EQ(image->m_fSpeed, 0.0f);
    EXPECT_EQ(image->m_fHeight, 0.75f);
    EXPECT_EQ(image->m_qStartRotation, image->m_qPoseRotation);
    // In its finish flight the player's image parts ride on its root.
    p->m_bFinishFlight = true;
    p->GetRootNode()->m_hTransform->set_position(Z::Vector3(3.0f, 4.0f, 5.0f));
    fx->Update(0.05f, 0.05f);
    for (int32_t i = 0; i < image->m_hParts->get_Count(); ++i)
        EXPECT_EQ(image->m_hParts->get_Item(i)->m_hNode->m_hTransform->get_localPosition(), Z::Vector3(3.0f, 4.0f, 5.0f)) << i;
    fx->ClearAfterImages();
}

// The controlled player over the rider: one renderer entry for the
// model's main renderer with a default model; otherwise also the model's
// second part and an entry with its own block for every rig renderer the
// rig's part block leaves out.
TEST_F(RiderContent, ADefaultModelPlayerHasExactlyOneRendererEntry)
{
    // The projectiles and gun effects go under the scene utilities' root,
    // made in play mode.
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    util->InitRoot();
    ASSERT_TRUE(util->GetRoot() != nullptr);
    for (bool defaultModel : {true, false})
    {
        Ref<Player> p;
        ASSERT_EQ(Thrown([&] { p = rt::New<Player>(false, defaultModel); }), "") << defaultModel;
        Ref<CharacterModel> model = p->GetModel();
        ASSERT_GE(p->m_hRendererEntries->get_Count(), 1) << defaultModel;
        Ref<PlayerRendererEntry> first = p->m_hRendererEntries->get_Item(0);
        EXPECT_EQ(first->m_hRenderer, model->m_hMainRenderer);
        EXPECT_FALSE(first->m_bOwnBlock);
        EXPECT_EQ(first->m_hMaterial, model->m_hMainRenderer->get_sharedMaterial());
        EXPECT_TRUE(first->m_hBlock != nullptr && first->m_hBlock->ContainsRenderer(model->m_hMainRenderer));
        int32_t own = 0;
        for (int32_t i = 0; i < p->m_hRigRenderers->get_Count(); ++i)
            own += p->m_hRigPartBlock != nullptr && p->m_hRigPartBlock->ContainsRenderer(p->m_hRigRenderers->get_Item(i)) ? 0 : 1;
        if (defaultModel)
        {
            EXPECT_EQ(p->m_hRendererEntries->get_Count(), 1);
            continue;
        }
        ASSERT_GT(own, 0) << "the bike's renderers outside its part block";
        ASSERT_EQ(p->m_hRendererEntries->get_Count(), 2 + own);
        EXPECT_EQ(p->m_hRendererEntries->get_Item(1)->m_hRenderer, model->m_hPartRenderer);
        for (int32_t i = 2; i < 2 + own; ++i)
            EXPECT_TRUE(p->m_hRendererEntries->get_Item(i)->m_bOwnBlock) << i;
    }
}

// The player over the bundle's rider finds the drift particles' settings
// on the model's effect child, and the bike's sparks are its rig's burst
// systems, under the active part the character records: the right side's
// pair (list A) and the left side's (list B), sparks then embers.
TEST_F(RiderContent, ThePlayerFindsTheDriftSettingsOnTheRidersEffectChildAndTheBikesSparksAsItsBurstSystems)
{
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    util->InitRoot();
    ASSERT_TRUE(util->GetRoot() != nullptr);
    Ref<Player> p;
    ASSERT_EQ(Thrown([&] { p = rt::New<Player>(false, false); }), "");
    Ref<PlayerFxSettings> fx = p->m_hFxSettings;
    ASSERT_TRUE(fx != nullptr);
    EXPECT_EQ(fx->get_gameObject(), p->GetModel()->m_hEffectChild);
    EXPECT_EQ(fx->m_fDecayTime, 0.5f);
    EXPECT_EQ(fx->m_fBaseLifetime, 0.4f);
    EXPECT_EQ(fx->m_fBaseEmission, 0.2f);
    ASSERT_TRUE(fx->m_hLifetimeFactors != nullptr && fx->m_hEmissionFactors != nullptr);
    ASSERT_EQ(fx->m_hLifetimeFactors->get_Length(), 2);
    ASSERT_EQ(fx->m_hEmissionFactors->get_Length(), 2);
    EXPECT_EQ((*fx->m_hLifetimeFactors)[0], 0.5f);
    EXPECT_EQ((*fx->m_hLifetimeFactors)[1], 0.3f);
    EXPECT_EQ((*fx->m_hEmissionFactors)[0], 60.0f);
    EXPECT_EQ((*fx->m_hEmissionFactors)[1], 40.0f);

    EXPECT_TRUE(p->m_bRigPartActive);
    Ref<CharacterRig> rig = p->GetRig();
    const char* names[2][2] = {{"SparksRight", "EmbersRight"}, {"SparksLeft", "EmbersLeft"}};
    int set = 0;
    for (const auto& list : {rig->m_hBurstSystemsA, rig->m_hBurstSystemsB})
    {
        ASSERT_TRUE(list != nullptr) << set;
        ASSERT_EQ(list->get_Count(), 2) << set;
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<Z::ParticleSystem> system = list->get_Item(i);
            ASSERT_TRUE(system != nullptr) << set << " " << i;
            EXPECT_EQ(rt::ToUtf8(system->get_gameObject()->get_name().Get()), names[set][i]);
            EXPECT_EQ(system->get_transform()->get_parent()->get_gameObject(), rig->m_hPartObject);
        }
        ++set;
    }
}

}  // namespace charactertest

namespace charactertest
{
// The controlled player over the same rider: it reads the stick as it
// stands; outside play mode it only hides both guns' first body parts; in play mode this rider lacks the
// player's own effect child, nodes and prefabs, so construction stops
// with the managed error.
TEST_F(CharacterWorld, ThePlayerOutsidePlayModeHidesOnlyItsGunBodiesAndWithoutItsPrefabsRaises)
{
    const bool playing = IsWorldPlaying();
    SetIsWorldPlaying(false);
    Ref<Player> p = rt::New<Player>(false, false);
    SetIsWorldPlaying(playing);
    EXPECT_EQ(p->m_iIndex, 0);
    // The stick steers it as it stands, on both readings.
    EXPECT_EQ(p->m_iStickMappingA, 0);
    EXPECT_EQ(p->m_iStickMappingB, 0);
    EXPECT_EQ(p->m_fStickBlend, 0.0f);
    EXPECT_EQ(rt::New<Character>()->m_iStickMappingA, -1) << "a character reads none";
    EXPECT_FALSE(p->GetRig()->m_hGunBody0->get_activeSelf());
    EXPECT_FALSE(p->GetRig()->m_hGunBody1->get_activeSelf());
    EXPECT_TRUE(p->GetRig()->m_hGunCover0->get_activeSelf());
    EXPECT_FALSE(p->m_hWheelPivot);
    EXPECT_FALSE(p->m_hFxSpace);
    EXPECT_FALSE((*p->m_hGuns)[0]);
    EXPECT_EQ(p->m_hShots->get_Count(), 0);
    EXPECT_EQ(p->m_hGunParts->get_Count(), 0);
    EXPECT_EQ(p->m_hRendererEntries->get_Count(), 0);
    ASSERT_TRUE(IsWorldPlaying());
    EXPECT_EQ(Thrown([&] { rt::New<Player>(false, false); }), "NullReferenceException");
}
}  // namespace charactertest

namespace charactertest
{
// A session whose player animation cues may be blocked.
struct StateCueSession : GameFlowController
{
    bool m_bBlocked;
    bool IsAnimationCueBlocked() override { return m_bBlocked; }
    ZERUZ_CLASS(StateCueSession, GameFlowController, "Game.dll", "CharacterTest", "StateCueSession") {}
};

// The level's player animator states on the real rider: a model state
// (kind 19) and a rig state (kind 20; this rider's rig has no Animator of
// its own, so it is given the model's second one) play at the time into
// the 1 s state when the element fires, on their own animator only, and
// not at all while the session blocks them or past the end of a state
// that does not loop.
TEST_F(RiderContent, APlayerStateElementPlaysOnTheModelOrTheRigAtItsTimeUnlessBlocked)
{
    Ref<GameFlowController> saved = Services::m_hSession;
    Ref<StateCueSession> session = rt::New<StateCueSession>();
    Services::m_hSession = session;
    Ref<Z::GameObject> runnerObject = rt::New<Z::GameObject>(rt::NewString("Runner"));
    Ref<LevelRunner> runner = runnerObject->AddComponent<LevelRunner>();
    Ref<Character> c = rt::New<ExtraCharacter>(1, false);
    session->SetPlayerRaw(c);
    Ref<Z::Animator> model = c->GetModel()->GetAnimator();
    Ref<Z::Animator> rig = c->GetModel()->m_hSecondAnimator;
    ASSERT_TRUE(model);
    ASSERT_TRUE(rig);
    ASSERT_NE(model.Get(), rig.Get());
    c->GetRig()->SetAnimator(rig);
    const int32_t jump = Hash("Jump"), ride = Hash("Ride");
    const struct
    {
        int32_t kind;
        bool loop;
        bool blocked;
        float at;  // the level time of the first pass; the element starts at 1 s
        bool played;
        float normalized;
    } cases[] = {
        {19, false, false, 1.25f, true, 0.25f},
        {20, false, false, 1.5f, true, 0.5f},
        {19, false, true, 1.25f, false, 0.0f},  // blocked by the session
        {20, false, false, 2.5f, false, 0.0f},  // past the end of its state
        {19, true, false, 2.75f, true, 0.75f},  // wrapped
    };
    for (const auto& k : cases)
    {
        for (Ref<Z::Animator> a : {model, rig})
        {
            a->Play(ride, 0, 0.0f);
            a->Update(0.0f);
        }
        session->m_bBlocked = k.blocked;
        Ref<LevelElement> e = rt::New<LevelElement>(runner, false, 1.0f);
        e->SetUpPlayerAnimatorState(k.kind, 0, jump, k.loop, 1.0f, 0.0f);
        ASSERT_TRUE(e->IsLatePass());
        e->StepEarly(k.at);
        EXPECT_EQ(e->GetFireCount(), 0) << "a late-pass kind";
        e->StepLate(false, k.at);
        EXPECT_EQ(e->GetFireCount(), 1);
        Ref<Z::Animator> target = k.kind == 19 ? model : rig, other = k.kind == 19 ? rig : model;
        const Z::AnimatorStateInfo state = target->GetCurrentAnimatorStateInfo(0);
        EXPECT_EQ(state.get_shortNameHash(), k.played ? jump : ride) << k.kind << " " << k.at;
        if (k.played)
        {
            EXPECT_NEAR(state.get_normalizedTime(), k.normalized, 1e-3f) << k.kind << " " << k.at;
        }
        EXPECT_EQ(other->GetCurrentAnimatorStateInfo(0).get_shortNameHash(), ride) << "the other animator is left alone";
    }
    // A seek onto the element's frame leaves it waiting, and the apply that
    // follows puts the state in place at once even with a cross-fade.
    Ref<LevelElement> e = rt::New<LevelElement>(runner, false, 1.0f);
    e->SetUpPlayerAnimatorState(20, 0, jump, false, 1.0f, 0.5f);
    session->m_bBlocked = false;
    e->SeekTo(1.0f);
    EXPECT_FALSE(e->IsFired());
    e->Apply(true, 1.5f);
    EXPECT_EQ(rig->GetCurrentAnimatorStateInfo(0).get_shortNameHash(), jump);
    EXPECT_NEAR(rig->GetCurrentAnimatorStateInfo(0).get_normalizedTime(), 0.5f, 1e-3f);
    EXPECT_FALSE(rig->IsInTransition(0));
    session->SetPlayerRaw(nullptr);
    Services::m_hSession = saved;
}
}  // namespace charactertest
