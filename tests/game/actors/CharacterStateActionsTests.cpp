// The character's state actions over a model (with its IK component, its
// effect and an attachment point between two parents) on the animated
// object itself, as the character's animators carry them.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/actors/CharacterStateActions.h"
#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/services/LevelCue.h"
#include "game/services/Services.h"
#include "platform/ikkit/IKKit.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace characteractionstest
{
using namespace Game;
namespace Z = ZeruzEngine;

// Drives a CharacterStateActions object by calling its enter and exit callbacks directly and reads
// the results from the model, its IK solver, its effect, the owning character and the session's
// level runner. The fixture puts model, IK, effect and animator on one game object; a test fills
// the entry list, enters, and checks what changed. Tests that enter more than once call the exit
// in between, so two enters never follow each other. Tests that replace the sessions in Services
// put the previous ones back at their end. The level-event test at the bottom uses no fixture and
// calls the alternate session itself.
class CharacterActions : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Object = rt::New<Z::GameObject>(rt::NewString("Model"));
        m_Model = m_Object->AddComponent<CharacterModel>();
        m_IK = m_Object->AddComponent<IKKit::BipedComponent>();
        m_Model->SetIKComponent(m_IK);
        m_Model->m_hFx = m_Object->AddComponent<CharacterFx>();
        // The attachment point and its two parents are separate objects outside the model's
        // hierarchy, and the point starts without a parent, so the first move is a visible change.
        m_Model->m_hAttachPoint = rt::New<Z::GameObject>(rt::NewString("Attach"))->get_transform();
        m_Model->m_hAttachParentA = rt::New<Z::GameObject>(rt::NewString("Hand"))->get_transform();
        m_Model->m_hAttachParentB = rt::New<Z::GameObject>(rt::NewString("Back"))->get_transform();
        // The animation module's scripting classes are not loaded in this
        // world: the animator's wrapper is made by hand.
        std::string error;
        ::Object* native = AddComponentByName(*static_cast<::GameObject*>(m_Object->m_CachedPtr), "Animator", &error);
        ASSERT_NE(native, nullptr) << error;
        m_Animator = rt::New<Z::Animator>();
        // Links the wrapper to the native component on m_Object. The actions find the model
        // through the animator's object, so the wrapper has to lead back to that object.
        SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(m_Animator.Get()), native);
        m_Actions = Z::ScriptableObject::CreateInstance<CharacterStateActions>();
    }
    void TearDown() override
    {
        // Entries and references are dropped before the world is reset and the heap collected, so
        // the fixture itself holds none of the test's objects when the collection runs. The
        // actions object is destroyed while its reference is still set.
        m_Actions->m_hEntries->Clear();
        Z::Object::DestroyImmediate(m_Actions.Get());
        m_Actions = nullptr;
        m_Object = nullptr;
        m_Model = nullptr;
        m_IK = nullptr;
        m_Animator = nullptr;
        behaviourtest::ResetWorld();
        gametest::CollectManagedHeap();
    }
    // Appends an entry that acts on entering the state and returns the same object the list holds.
    // Callers therefore set value, flag or id after adding it, as long as they do so before Enter;
    // fields they skip keep their defaults.
    Ref<StateActionEntry> Add(int32_t type)
    {
        Ref<StateActionEntry> e = rt::New<StateActionEntry>();
        e->m_iActionType = type;
        e->m_iTrigger = AnimatorStateActions::kOnEnter;
        m_Actions->m_hEntries->Add(e);
        return e;
    }
    // Passes a default state info and layer 0, so no controller or playing state is needed.
    void Enter() { m_Actions->OnStateEnter(m_Animator.Get(), Z::AnimatorStateInfo{}, 0); }
    Ref<IKKit::Effector> Effector(int32_t limb) { return m_IK->GetSolver()->GetEffector(limb); }

    Ref<Z::GameObject> m_Object;
    Ref<CharacterModel> m_Model;
    Ref<IKKit::BipedComponent> m_IK;
    Ref<Z::Animator> m_Animator;
    Ref<CharacterStateActions> m_Actions;
};

TEST_F(CharacterActions, TheEffectorWeightsOfTheListedLimbsTakeTheValueClamped)
{
    // Starts at 0.5, which is neither end of the clamp, so a limb the entry skips can be told from
    // one set to 0 or 1.
    for (int32_t limb = 0; limb < IKKit::kLimbCount; ++limb)
        Effector(limb)->positionWeight = Effector(limb)->rotationWeight = 0.5f;
    Ref<StateActionEntry> e = Add(12);
    // Above the range on purpose: 1.75 has to arrive as 1.0 in both the position and the rotation
    // weight.
    e->m_fValue = 1.75f;
    e->m_hEffectors->Add(IKKit::kLeftFoot);
    e->m_hEffectors->Add(IKKit::kRightHand);
    e->m_hEffectors->Add(IKKit::kLimbCount);  // no such limb: passed over
    Enter();
    EXPECT_EQ(m_Actions->m_hModel.Get(), m_Model.Get()) << "the model on the animator's object";
    for (int32_t limb = 0; limb < IKKit::kLimbCount; ++limb)
    {
        // The two listed limbs expect the clamped 1.0; the others must still hold the initial 0.5.
        const float want = limb == IKKit::kLeftFoot || limb == IKKit::kRightHand ? 1.0f : 0.5f;
        EXPECT_EQ(Effector(limb)->positionWeight, want) << limb;
        EXPECT_EQ(Effector(limb)->rotationWeight, want) << limb;
    }
    // The entry is changed in place and read again on the next enter, this time covering the lower
    // end: -2.0 becomes 0.0.
    e->m_fValue = -2.0f;
    m_Actions->OnStateExit(m_Animator.Get(), Z::AnimatorStateInfo{}, 0);
    Enter();
    EXPECT_EQ(Effector(IKKit::kLeftFoot)->positionWeight, 0.0f);
}

TEST_F(CharacterActions, TheAttachmentPointMovesBetweenItsParentsAndShowsOrHides)
{
    Ref<StateActionEntry> move = Add(34);
    Ref<StateActionEntry> show = Add(35);
    move->m_iIndexArgument = 1;
    show->m_bFlag = false;
    // A non-zero offset makes the reset visible. Both parents stand at the origin, so a move that
    // kept the world position would leave x at 1 instead of 0.
    m_Model->m_hAttachPoint->set_localPosition(Z::Vector3(1.0f, 2.0f, 3.0f));
    Enter();
    EXPECT_EQ(m_Model->m_hAttachPoint->get_parent().Get(), m_Model->m_hAttachParentB.Get()) << "index argument 1: the second anchor";
    EXPECT_EQ(m_Model->m_hAttachPoint->get_localPosition().x, 0.0f);
    // Checks the object's own active flag, which does not depend on whether its new parent is
    // active.
    EXPECT_FALSE(m_Model->m_hAttachPoint->get_gameObject()->get_activeSelf());
    move->m_iIndexArgument = 0;
    show->m_bFlag = true;
    m_Actions->OnStateExit(m_Animator.Get(), Z::AnimatorStateInfo{}, 0);
    Enter();
    EXPECT_EQ(m_Model->m_hAttachPoint->get_parent().Get(), m_Model->m_hAttachParentA.Get());
    EXPECT_TRUE(m_Model->m_hAttachPoint->get_gameObject()->get_activeSelf());
}

TEST_F(CharacterActions, TheEffectStartsAndEndsWithTheEntrysFadeOnlyWhenFlagged)
{
    Ref<CharacterFx> fx = m_Model->m_hFx;
    // Differs from the entries' 0.25 so that the fade speed tells which duration was used: 1 /
    // 0.25 = 4 for the entry's, 1 / 0.5 = 2 for the effect's own.
    fx->m_fFadeDuration = 0.5f;
    Ref<StateActionEntry> start = Add(24);
    start->m_fValue = 0.25f;
    start->m_bFlag = true;
    Enter();
    EXPECT_EQ(fx->m_iTarget, 1);
    EXPECT_NEAR(1.0f / fx->m_fFadeSpeed, 0.25f, 1e-4f) << "the entry's fade";
    m_Actions->m_hEntries->Clear();
    Ref<StateActionEntry> end = Add(25);
    // The entry still carries 0.25, but with the flag off this value must be ignored in favour of
    // the effect's 0.5.
    end->m_fValue = 0.25f;
    end->m_bFlag = false;
    m_Actions->OnStateExit(m_Animator.Get(), Z::AnimatorStateInfo{}, 0);
    Enter();
    EXPECT_EQ(fx->m_iTarget, 0);
    EXPECT_NEAR(1.0f / fx->m_fFadeSpeed, 0.5f, 1e-4f) << "unflagged: the effect's own fade";
}

TEST_F(CharacterActions, ADisabledEntryOrATypeOfNeitherClassDoesNothing)
{
    Ref<StateActionEntry> off = Add(12);
    off->m_bEnabled = false;
    // If the disabled entry were applied, the left hand's weight would go from 0.5 to 1.0.
    off->m_fValue = 1.0f;
    off->m_hEffectors->Add(IKKit::kLeftHand);
    Effector(IKKit::kLeftHand)->positionWeight = 0.5f;
    // This entry is enabled, so it is its unknown type alone that must make it pass without
    // effect.
    Add(99);
    Enter();
    EXPECT_EQ(Effector(IKKit::kLeftHand)->positionWeight, 0.5f);
}

// The owning character's values the actions set, each from an entry of its
// own whose value, flag and vector differ from the character's initial ones.
TEST_F(CharacterActions, EachCharacterTypeSetsItsOwnValueOfTheOwner)
{
    struct Case
    {
        int32_t type;
        float value;
        bool flag;
        // Reads one value back from the owner. The lambdas capture nothing and so convert to plain
        // function pointers; booleans are returned as 0 or 1 so that one table serves both kinds.
        float (*read)(Character*);
        float want;
    };
    // Type 6 clamps to 0..1 (1.75 gives 1, -0.5 gives 0), while type 16 passes 3.0 through
    // unchanged. Some rows check what must not change: type 44 leaves the other factor at its
    // initial 1.0, and type 46 does not touch m_bFreezeWheels.
    const Case cases[] = {
        {5, 0.25f, false, [](Character* x) { return x->m_fScaleC; }, 0.25f},
        {6, 1.75f, false, [](Character* x) { return x->m_fPoseScale; }, 1.0f},
        {6, -0.5f, false, [](Character* x) { return x->m_fPoseScale; }, 0.0f},
        {15, 0.125f, false, [](Character* x) { return x->m_fFactorC; }, 0.125f},
        {16, 3.0f, false, [](Character* x) { return x->m_fWheelSpinScale; }, 3.0f},
        {44, 0.5f, false, [](Character* x) { return x->GetFactor(true); }, 0.5f},
        {45, 0.75f, false, [](Character* x) { return x->GetFactor(false); }, 0.75f},
        {44, 0.5f, false, [](Character* x) { return x->GetFactor(false); }, 1.0f},
        // Type 17 takes the entry's on test (value above 0.5), the others the flag.
        {17, 0.75f, false, [](Character* x) { return float(x->m_bDetachModel); }, 1.0f},
        {17, 0.25f, true, [](Character* x) { return float(x->m_bDetachModel); }, 0.0f},
        {37, 0.0f, true, [](Character* x) { return float(x->m_bNoBlink); }, 1.0f},
        {42, 0.0f, true, [](Character* x) { return float(x->m_bIgnoreZones); }, 1.0f},
        {43, 0.0f, true, [](Character* x) { return float(x->m_bZonesDisabled); }, 1.0f},
        {46, 0.0f, true, [](Character* x) { return float(x->m_bFreezeSteerNode); }, 1.0f},
        {46, 0.0f, true, [](Character* x) { return float(x->m_bFreezeWheels); }, 0.0f},
    };
    for (const Case& k : cases)
    {
        // A new owner for each row keeps earlier rows from leaking in; the rows that expect an
        // untouched value rely on this.
        Ref<Character> fresh = rt::New<Character>();
        m_Model->m_hOwner = fresh;
        m_Actions->m_hEntries->Clear();
        Ref<StateActionEntry> e = Add(k.type);
        e->m_fValue = k.value;
        e->m_bFlag = k.flag;
        Enter();
        // The value is read only after the exit, so the row also shows that leaving the state does
        // not undo it.
        m_Actions->OnStateExit(m_Animator.Get(), Z::AnimatorStateInfo{}, 0);
        EXPECT_EQ(k.read(fresh.Get()), k.want) << "type " << k.type << " value " << k.value;
    }
}

TEST_F(CharacterActions, TheModelsSwitchesAndIKWeightAndTheCharactersNodeBlocksAndCurve)
{
    Ref<Character> c = rt::New<Character>();
    m_Model->m_hOwner = c;
    c->SetModel(m_Model);
    // The character's node and property block are made by hand, because the vector entry turns the
    // node and the type 36 entry writes into the block.
    c->m_hModelNode = rt::New<SceneNode>();
    c->m_hModelNode->m_hGameObject = rt::New<Z::GameObject>(rt::NewString("ModelNode"));
    c->m_hModelNode->m_hTransform = c->m_hModelNode->m_hGameObject->get_transform();
    c->m_hRigPartBlock = rt::New<RendererPropertyBlock>();
    m_Model->m_hPulseCurve = rt::New<Z::AnimationCurve>();
    m_Model->m_hPulseCurve->AddKey(Z::Keyframe(0.0f, 0.0f));
    // The time of this last key, 0.4, is what the squash takes as its duration; the entry itself
    // supplies only the amount and the inversion.
    m_Model->m_hPulseCurve->AddKey(Z::Keyframe(0.4f, 1.0f));
    Ref<StateActionEntry> euler = Add(26);
    euler->m_vVector = Z::Vector3(0.0f, 90.0f, 0.0f);
    Add(13);
    Add(31);
    // Type 51 works in both directions through its flag, whereas 13 and 31 are undone by types of
    // their own, 14 and 32.
    Ref<StateActionEntry> second = Add(51);
    second->m_bFlag = true;
    Ref<StateActionEntry> part = Add(36);
    part->m_fValue = 0.6f;
    Ref<StateActionEntry> squash = Add(33);
    squash->m_bFlag = true;
    squash->m_fValue = 2.0f;
    Add(28);  // the character has no sources of its own: nothing plays
    // Cleared first so that the weight of 1 found after the enter can only come from an entry.
    m_IK->GetSolver()->IKPositionWeight = 0.0f;
    Enter();
    EXPECT_NEAR(c->m_hModelNode->m_hTransform->get_localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(m_IK->GetSolver()->IKPositionWeight, 1.0f);
    EXPECT_TRUE(m_Model->GetFlagA());
    EXPECT_TRUE(m_Model->m_bLimbsFrozen);
    EXPECT_NEAR(c->m_hRigPartBlock->m_hBlock->GetFloat(ShaderPropertyIds::Get(13)), 0.6f, 1e-6f);
    EXPECT_TRUE(c->m_bSquashActive);
    EXPECT_TRUE(c->m_bSquashInverted);
    EXPECT_EQ(c->m_fSquashAmount, 2.0f);
    EXPECT_NEAR(c->m_fSquashDuration, 0.4f, 1e-6f) << "the curve's last key";
    // The opposite entries undo them.
    m_Actions->m_hEntries->Clear();
    Add(14);
    Add(32);
    second = Add(51);
    second->m_bFlag = false;
    m_Actions->OnStateExit(m_Animator.Get(), Z::AnimatorStateInfo{}, 0);
    Enter();
    EXPECT_EQ(m_IK->GetSolver()->IKPositionWeight, 0.0f);
    EXPECT_FALSE(m_Model->GetFlagA());
    EXPECT_FALSE(m_Model->m_bLimbsFrozen);
}

// Types 7 and 9 fire and reset the runner's cue of the entry's id, only
// while the character's session enables cues: in the game's own session,
// while its level runner is active.
TEST_F(CharacterActions, ACueIsFiredOrResetOnlyWhileTheSessionsLevelRuns)
{
    Ref<GameFlowController> previous = Services::m_hSession;
    Ref<GameFlowController> session = rt::New<GameFlowController>();
    Services::m_hSession = session;
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
    constexpr int32_t kCue = 77;
    // The runner finds a cue by id through an index into this array, so both are filled to agree:
    // id 77 leads to slot 0.
    runner->m_hCues = rt::NewArray<Ref<LevelCue>>(1);
    runner->m_hCues->data()[0] = rt::New<LevelCue>(runner, kCue, nullptr, 1.0f, false, 0.0f, 0.0f);
    runner->m_hCueIndex->Add(kCue, 0);
    m_Model->m_hOwner = rt::New<Character>();
    // Runs one action through a full enter and exit. The list is cleared first, so earlier fires
    // and resets are not repeated.
    auto run = [&](int32_t type, int32_t id) {
        m_Actions->m_hEntries->Clear();
        Add(type)->m_iId = id;
        Enter();
        m_Actions->OnStateExit(m_Animator.Get(), Z::AnimatorStateInfo{}, 0);
    };
    run(7, kCue);
    EXPECT_EQ(runner->GetCueCount(kCue), 0) << "no level runs";
    session->m_hRunner = runner;
    run(7, kCue);
    run(7, kCue);
    // The two fires before this one account for the count of 2; an id that is not in the index
    // must neither add to it nor fail.
    run(7, kCue + 1);  // no such cue
    EXPECT_EQ(runner->GetCueCount(kCue), 2);
    run(9, kCue);
    EXPECT_EQ(runner->GetCueCount(kCue), 0);
    runner->set_enabled(false);
    run(7, kCue);
    EXPECT_EQ(runner->GetCueCount(kCue), 0) << "the runner is not active";
    runner->set_enabled(true);
    // Counts from the 0 left by the reset, so one fire gives 1. The reset attempted with the
    // runner disabled must then leave that 1 in place.
    run(7, kCue);
    runner->set_enabled(false);
    run(9, kCue);
    EXPECT_EQ(runner->GetCueCount(kCue), 1) << "no reset while the runner is not active";
    session->m_hRunner = nullptr;
    Services::m_hSession = previous;
}
// The session's level-event facades (fire, reset, reset all, count, asked
// whether running) answer while cues are enabled: the alternate session asks
// the main one, whose level runner must be active; otherwise nothing is
// fired or reset, the count is -1 and nothing runs.
TEST(LevelEventFacades, AnswerOnlyWhileTheMainSessionsLevelRunsAndTheAlternateSessionAsksIt)
{
    // There is no fixture to clean up here, so both sessions are saved now and restored at the
    // end; otherwise later tests would see the ones made below.
    const Ref<GameFlowController> previousMain = Services::m_hSession;
    const Ref<AlternateSessionState> previousAlternate = Services::m_hAlternateSession;
    Ref<GameFlowController> main = rt::New<GameFlowController>();
    Ref<AlternateSessionState> alternate = rt::New<AlternateSessionState>();
    Services::m_hSession = main;
    Services::m_hAlternateSession = alternate;
    Ref<LevelRunner> mainRunner = rt::New<Z::GameObject>(rt::NewString("Main Runner"))->AddComponent<LevelRunner>();
    // The two runners have different roles: the main one only decides whether cues are enabled,
    // while this one, which stays enabled throughout, owns the cue and its count.
    Ref<LevelRunner> runner = rt::New<Z::GameObject>(rt::NewString("Alternate Runner"))->AddComponent<LevelRunner>();
    constexpr int32_t kCue = 5;
    runner->m_hCues = rt::NewArray<Ref<LevelCue>>(1);
    runner->m_hCues->data()[0] = rt::New<LevelCue>(runner, kCue, nullptr, 1.0f, false, 0.0f, 0.0f);
    runner->m_hCueIndex->Add(kCue, 0);
    alternate->m_hRunner = runner;

    struct Case
    {
        const char* what;
        bool mainRunner, mainEnabled, open;
    };
    // The open case first: its fade still runs in the two closed ones.
    for (const Case& c : {Case{"main level runs", true, true, true}, Case{"main runner inactive", true, false, false},
                          Case{"no main level", false, true, false}})
    {
        SCOPED_TRACE(c.what);
        main->m_hRunner = c.mainRunner ? mainRunner : nullptr;
        mainRunner->set_enabled(c.mainEnabled);
        // A non-zero count separates the outcomes: an open session answers 3 and a closed one -1,
        // and a reset that gets through shows as 0.
        runner->m_hCues->data()[0]->m_iCount = 3;
        EXPECT_EQ(alternate->CuesEnabled(), c.open);
        EXPECT_EQ(alternate->GetLevelEventCount(kCue), c.open ? 3 : -1);
        alternate->ResetLevelEvent(kCue);
        EXPECT_EQ(runner->GetCueCount(kCue), c.open ? 0 : 3);
        // Seeded again because in the open case the single reset has just brought it to 0, which
        // would hide whether the reset of all did anything.
        runner->m_hCues->data()[0]->m_iCount = 3;
        alternate->ResetAllLevelEvents();
        EXPECT_EQ(runner->GetCueCount(kCue), c.open ? 0 : 3);
        // When open, the count goes from the reset's 0 to 1. When closed, neither the reset nor
        // the fire applies and it stays at 3.
        alternate->TriggerLevelEvent(kCue);
        EXPECT_EQ(runner->GetCueCount(kCue), c.open ? 1 : 3);
        EXPECT_EQ(alternate->IsLevelEventActive(kCue, true), c.open);
    }
    main->m_hRunner = nullptr;
    alternate->m_hRunner = nullptr;
    Services::m_hSession = previousMain;
    Services::m_hAlternateSession = previousAlternate;
}
}  // namespace characteractionstest
