// The animator state tracker over real animators stepped by hand: a jump
// while the layer runs a transition out of a state delivers that state's
// exit first; a scripted cross-fade counts as a transition from any state
// and forces none.  Its records go back to their pool on a clear.  And the
// generic actions setting the animator's parameters and reading its layer.
#include <gtest/gtest.h>

#include <vector>

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/AnimatorStateActions.h"
#include "game/flow/FlowRecords.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/SoundChannelManager.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "tests/scripting-api/ZeruzEngine.AnimationModule/AnimationApiSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace statetrackertest
{
using Game::Ref;

// Counts its exits through an on-exit entry instead of acting.
struct ExitCountingActions : Game::AnimatorStateActions
{
    // Counted up from zero without being set here: the tests rely on CreateInstance handing the
    // object over with it cleared.
    int32_t m_iExits;
    // Counts a firing of any entry. The count equals the number of exits only because
    // CountingActions gives the object a single entry, triggered on exit.
    void Fire(Ref<ZeruzEngine::Animator>, int32_t, float) override { ++m_iExits; }
    ZERUZ_CLASS(ExitCountingActions, Game::AnimatorStateActions, "Game.dll", "GameTests", "ExitCountingActions") {}
};
}  // namespace statetrackertest
ZERUZ_REGISTER(statetrackertest::ExitCountingActions)

namespace
{
using namespace animationapitest;
using namespace statetrackertest;

// A 2 s "Timeline" state with a transition to "Other" from a quarter of the
// way on, half the state long.
struct TransitionRig
{
    AnimationClip* clip = MakeTimelineClip("Timeline", false, false, 2.0f);
    AnimatorController* controller = ProduceAnimationApiObject<AnimatorController>();
    GameObject* go = CreateGameObjectWithComponents("Leaving", {"Transform", "Animator"});
    Animator* animator = go->QueryComponent<Animator>();

    // The description is built from the inside out because each assignment copies: the transition
    // goes into its state, the states into the state machine, and that into the description. A
    // change made to an inner value after it has been copied would be lost.
    TransitionRig()
    {
        databuilder::ControllerDescription d;
        databuilder::ControllerStateMachine sm;
        sm.name = "Base Layer";
        databuilder::ControllerState from, to;
        from.name = "Timeline";
        from.clip = "Timeline";
        databuilder::ControllerTransition leave;
        leave.destination = "Other";
        leave.hasExitTime = true;
        // Both numbers are fractions of the 2 s state: the transition starts at 0.5 s and lasts 1
        // s, so it is under way from 0.5 s to 1.5 s. The tests step 0.6 s to land inside it.
        leave.exitTime = 0.25f;
        leave.duration = 0.5f;
        from.transitions = {leave};
        to.name = "Other";
        to.clip = "Timeline";
        sm.states = {from, to};
        sm.defaultState = "Timeline";
        d.stateMachines = {sm};
        LoadOneLayerController(controller, d, clip);
        // Disabled so that only the tests' own Update calls move it, which keeps the state times
        // exact.
        animator->SetEnabled(false);
        animator->SetRuntimeAnimatorController(controller);
    }
    ~TransitionRig()
    {
        // The object goes first and the queued director commands are run next; only then are the
        // controller and the clip that its animator used destroyed.
        DestroyObject(go);
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(controller);
        DestroySingleObject(clip);
    }
    ZE::Animator* Script() { return AnimationApiWrap<ZE::Animator>(animator); }
};

// The caller must destroy the returned object with DestroyImmediate when the test ends. The one
// on-exit entry is what makes its count mean exits.
Ref<ExitCountingActions> CountingActions()
{
    Ref<ExitCountingActions> actions = ZE::ScriptableObject::CreateInstance<ExitCountingActions>();
    Ref<Game::StateActionEntry> exit = rt::New<Game::StateActionEntry>();
    exit->m_iTrigger = Game::AnimatorStateActions::kOnExit;
    actions->m_hEntries->Add(exit);
    return actions;
}

TEST(AnimatorStateTracker, AJumpOutOfARunningTransitionDeliversTheExitFirst)
{
    TransitionRig rig;
    Ref<ZE::Animator> animator(rig.Script());
    Ref<Game::AnimatorStateTracker> tracker = rt::New<Game::AnimatorStateTracker>();
    Ref<ExitCountingActions> actions = CountingActions();
    // A step of no time puts the layer into its default state, so that the info passed to Register
    // describes a state that has really been entered.
    animator->Update(0.0f);
    tracker->Register(animator, actions, animator->GetCurrentAnimatorStateInfo(0), 0);
    // 0.3 of the state: past the exit point, the transition under way.
    animator->Update(0.6f);
    ASSERT_TRUE(animator->IsInTransition(0));
    // The running transition belongs to the state itself and not to any state. This is the
    // condition under which a jump has to deliver the exit.
    ASSERT_FALSE(animator->GetAnimatorTransitionInfo(0).get_anyState());
    const int32_t other = ZE::Animator::StringToHash(AnimationApiText("Other"));
    tracker->Play(animator, other, 0, 0.0f);
    // Checked before the animator is stepped again, so the exit must have come from within the
    // tracker's Play and not from the animator's next update.
    EXPECT_EQ(actions->m_iExits, 1);
    // The jump shows in the layer's current state only after an update, even one of no time.
    animator->Update(0.0f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).get_shortNameHash(), other);
    // Out of any transition a jump forces nothing.
    tracker->Play(animator, ZE::Animator::StringToHash(AnimationApiText("Timeline")), 0, 0.0f);
    EXPECT_EQ(actions->m_iExits, 1);
    ZE::Object::DestroyImmediate(actions.Get());
}

// A state the behaviour entered registers itself with the factory's
// tracker: a jump during its leaving transition delivers its exit.
TEST(AnimatorStateTracker, AStateEnterRegistersWithTheFactorysTracker)
{
    TransitionRig rig;
    Ref<ZE::Animator> animator(rig.Script());
    const Ref<Game::ObjectFactory> previous = Game::Services::m_hObjectFactory;
    Ref<Game::ObjectFactory> factory = static_cast<Game::ObjectFactory*>(rt::NewObject(rt::ClassOf<Game::ObjectFactory>()));
    Game::Services::m_hObjectFactory = factory;
    Ref<Game::AnimatorStateTracker> tracker = rt::New<Game::AnimatorStateTracker>();
    // The tracker has to be in the factory before OnStateEnter runs, since the behaviour looks it
    // up there; this test never calls Register itself.
    factory->SetAnimatorStates(tracker);
    Ref<ExitCountingActions> actions = CountingActions();
    animator->Update(0.0f);
    // Called by hand in place of the engine, with the info the animator reports. The count of zero
    // after it shows that entering fires no on-exit entry, so the one counted later belongs to the
    // jump.
    actions->OnStateEnter(animator.Get(), animator->GetCurrentAnimatorStateInfo(0), 0);
    EXPECT_EQ(actions->m_iExits, 0);
    animator->Update(0.6f);
    ASSERT_TRUE(animator->IsInTransition(0));
    tracker->Play(animator, ZE::Animator::StringToHash(AnimationApiText("Other")), 0, 0.0f);
    EXPECT_EQ(actions->m_iExits, 1);
    // The factory is shared by all the tests in the process, so the previous one is put back
    // before leaving.
    Game::Services::m_hObjectFactory = previous;
    ZE::Object::DestroyImmediate(actions.Get());
}

// Set up like the first jump test, with the state registered and a transition running when Play is
// called. Only the origin of the transition differs, so the missing exit follows from the
// any-state mark.
TEST(AnimatorStateTracker, AScriptedCrossFadeCountsAsFromAnyStateAndForcesNoExit)
{
    AnimatorApiRig rig{false, 2.0f, {"Other"}};
    rig.UseController();
    Ref<ZE::Animator> animator(rig.Script());
    Ref<Game::AnimatorStateTracker> tracker = rt::New<Game::AnimatorStateTracker>();
    Ref<ExitCountingActions> actions = CountingActions();
    animator->Update(0.0f);
    tracker->Register(animator, actions, animator->GetCurrentAnimatorStateInfo(0), 0);
    const int32_t other = ZE::Animator::StringToHash(AnimationApiText("Other"));
    tracker->CrossFade(animator, other, 0, 0.5f, 0.0f);
    // A short step, well before the fade is over, so that the jump below still finds the
    // transition running.
    animator->Update(0.1f);
    ASSERT_TRUE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetAnimatorTransitionInfo(0).get_anyState());
    tracker->Play(animator, ZE::Animator::StringToHash(AnimationApiText("Timeline")), 0, 0.0f);
    EXPECT_EQ(actions->m_iExits, 0);
    ZE::Object::DestroyImmediate(actions.Get());
}

TEST(AnimatorStateTracker, OneRecordPerAnimatorKeepsTheLastStatePerLayerAndAClearReturnsThem)
{
    AnimatorApiRig first{false, 2.0f}, second{false, 2.0f};
    Ref<Game::AnimatorStateTracker> tracker = rt::New<Game::AnimatorStateTracker>();
    // The pool is filled when the tracker is built, which gives the baseline for the two counts
    // below.
    ASSERT_EQ(tracker->m_hPool->get_Count(), Game::AnimatorStateTracker::kReadyRecords);
    Ref<ExitCountingActions> a = CountingActions(), b = CountingActions();
    // The infos differ only in their time, so 0.7 found on layer 0 proves that the later
    // registration replaced the earlier one.
    ZE::AnimatorStateInfo early{}, late{};
    early.m_NormalizedTime = 0.1f;
    late.m_NormalizedTime = 0.7f;
    // The first two calls give one record two layers. The third finds that record again,
    // overwrites its layer 0 and replaces the behaviour for the whole record. The fourth brings a
    // new animator and so takes a second record.
    tracker->Register(first.Script(), a, early, 0);
    tracker->Register(first.Script(), a, early, 1);
    tracker->Register(first.Script(), b, late, 0);
    tracker->Register(second.Script(), a, early, 0);
    ASSERT_EQ(tracker->m_hRecords->get_Count(), 2);
    Ref<Game::AnimatorStateRecord> record = tracker->Find(first.Script());
    ASSERT_NE(record.Get(), nullptr);
    EXPECT_EQ(record->m_hBehaviour.Get(), b.Get());
    ASSERT_EQ(record->m_hLayers->get_Count(), 2);
    EXPECT_FLOAT_EQ(record->m_hLayers->get_Item(0)->m_Info.m_NormalizedTime, 0.7f);
    // Two animators took two records out of the pool; registering the same animator again took
    // none.
    EXPECT_EQ(tracker->m_hPool->get_Count(), Game::AnimatorStateTracker::kReadyRecords - 2);
    tracker->Clear();
    EXPECT_EQ(tracker->m_hRecords->get_Count(), 0);
    EXPECT_EQ(tracker->m_hPool->get_Count(), Game::AnimatorStateTracker::kReadyRecords);
    // The reference held from before the clear still points at the record now lying in the pool.
    // It must have dropped its layers and its animator, or the next animator to get it would
    // inherit old states.
    EXPECT_EQ(record->m_hLayers->get_Count(), 0);
    EXPECT_EQ(record->m_hAnimator.Get(), nullptr);
    ZE::Object::DestroyImmediate(a.Get());
    ZE::Object::DestroyImmediate(b.Get());
}
TEST(GenericStateActions, EntriesSetTheAnimatorsParametersByTheirNamesHashesOnEnter)
{
    AnimatorApiRig rig{false, 2.0f};
    rig.UseController();
    Ref<ZE::Animator> animator(rig.Script());
    animator->Update(0.0f);
    Ref<Game::GenericStateActions> actions = ZE::ScriptableObject::CreateInstance<Game::GenericStateActions>();
    // Type 0 sets a float parameter, type 1 a bool and type 2 addresses a layer by name. The
    // second "Speed" row differs in value and is disabled, so a wrongly run entry would show as 9.
    const struct
    {
        int32_t type;
        const char* name;
        float value;
        bool enabled;
    } entries[] = {{0, "Speed", 2.5f, true}, {1, "Grounded", 0.8f, true}, {2, "Base Layer", 1.0f, true}, {2, "No Layer", 1.0f, true}, {0, "Speed", 9.0f, false}};
    for (const auto& e : entries)
    {
        Ref<Game::StateActionEntry> entry = rt::New<Game::StateActionEntry>();
        entry->m_iActionType = e.type;
        entry->m_hName = AnimationApiText(e.name);
        entry->m_fValue = e.value;
        entry->m_bEnabled = e.enabled;
        actions->m_hEntries->Add(entry);
    }
    // The entries were added without being initialised. The first enter resolves names into hashes
    // and layer indices before it fires them, so one call covers both steps.
    actions->OnStateEnter(animator.Get(), animator->GetCurrentAnimatorStateInfo(0), 0);
    EXPECT_TRUE(actions->m_bInitialised);
    EXPECT_EQ(actions->m_hEntries->get_Item(0)->m_iParameterHash, ZE::Animator::StringToHash(AnimationApiText("Speed")));
    EXPECT_EQ(actions->m_hEntries->get_Item(2)->m_iLayerIndex, 0);
    // A name that matches no layer leaves the index at -1, which is also its default, and the
    // enter still completes.
    EXPECT_EQ(actions->m_hEntries->get_Item(3)->m_iLayerIndex, -1);
    // The disabled entry after it leaves the speed as the first set it.
    EXPECT_FLOAT_EQ(animator->GetFloat(AnimationApiText("Speed")), 2.5f);
    // A bool parameter has no fraction: the entry's 0.8 arrives as true.
    EXPECT_TRUE(animator->GetBool(AnimationApiText("Grounded")));
    ZE::Object::DestroyImmediate(actions.Get());
}
// A sound entry's follow: the child at its path under the animator's
// object (inactive ones too), else the animator's own transform; none
// with the flag; one already set is kept.
TEST(StateActionSound, ASoundEntryFollowsTheChildAtItsPathOrElseTheAnimator)
{
    Ref<Game::ObjectFactory> saved = Game::Services::m_hObjectFactory;
    Game::Services::m_hObjectFactory = static_cast<Game::ObjectFactory*>(rt::NewObject(rt::ClassOf<Game::ObjectFactory>()));
    Game::Services::m_hObjectFactory->m_hSceneUtil = rt::New<Game::SceneUtil>();
    GameObject* go = CreateGameObjectWithComponents("Singer", {"Transform", "Animator"});
    GameObject* armObject = CreateGameObjectWithComponents("Arm", {"Transform"});
    GameObject* handObject = CreateGameObjectWithComponents("Hand", {"Transform"});
    ZE::Animator* animator = AnimationApiWrap<ZE::Animator>(go->QueryComponent<Animator>());
    Ref<ZE::GameObject> arm = AnimationApiWrap<ZE::GameObject>(armObject);
    std::string message;
    armObject->QueryComponent<Transform>()->SetParent(go->QueryComponent<Transform>());
    handObject->QueryComponent<Transform>()->SetParent(armObject->QueryComponent<Transform>());
    // Switched off before the lookup, so the first case passes only if the search goes through
    // inactive objects too.
    handObject->SetActive(false);
    // The row number is also the entry's index in the list. "Arm/Foot" breaks off at its last step
    // and must fall back to the animator's object, not to the arm it did reach. A null name stands
    // for no follow at all.
    const struct
    {
        const char* path;
        bool flag;
        const char* follow;
    } cases[] = {{"Arm/Hand", false, "Hand"}, {"", false, "Singer"}, {"Arm/Foot", false, "Singer"}, {"Arm/Hand", true, nullptr}};
    Ref<Game::GenericStateActions> actions = ZE::ScriptableObject::CreateInstance<Game::GenericStateActions>();
    for (const auto& c : cases)
    {
        Ref<Game::StateActionEntry> e = rt::New<Game::StateActionEntry>();
        e->m_iActionType = Game::AnimatorStateActions::kSoundAction;
        e->m_hFollowPath = rt::NewString(c.path);
        e->m_bFlag = c.flag;
        actions->m_hEntries->Add(e);
    }
    // This entry has a follow target but neither path nor flag. Had the initialising ignored the
    // target, it would have ended up on the animator's own transform, so finding the arm shows
    // that it was kept.
    Ref<Game::StateActionEntry> kept = rt::New<Game::StateActionEntry>();
    kept->m_iActionType = Game::AnimatorStateActions::kSoundAction;
    kept->m_hFollow = arm->get_transform();
    actions->m_hEntries->Add(kept);
    // The call is wrapped so that a thrown managed exception fails the test with its message
    // instead of ending the run.
    ASSERT_EQ(apitest::Thrown([&] { actions->InitEntries(animator); }, &message), "") << message;
    // Covers the four table rows only; the entry with the preset target sits at index 4 and is
    // checked after the loop.
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<ZE::Transform> f = actions->m_hEntries->get_Item(i)->m_hFollow;
        if (cases[i].follow == nullptr)
        {
            EXPECT_TRUE(f == nullptr) << cases[i].path;
        }
        else
        {
            ASSERT_FALSE(f == nullptr) << cases[i].path;
            EXPECT_EQ(rt::ToUtf8(f->get_gameObject()->get_name().Get()), cases[i].follow) << cases[i].path;
        }
    }
    EXPECT_EQ(kept->m_hFollow.Get(), arm->get_transform().Get());
    ZE::Object::DestroyImmediate(actions.Get());
    DestroyObject(go);
    Game::Services::m_hObjectFactory = saved;
}

// A button prompt drives an animator parameter on each of its players; a
// cancel while it runs puts them back at rest, and a player slot that is
// empty is skipped.
TEST(ButtonPromptAnimators, CancellingARunningPromptPutsItsPlayersParametersBackToZero)
{
    AnimatorApiRig rig{false, 2.0f};
    rig.UseController();
    Ref<ZE::Animator> animator(rig.Script());
    animator->Update(0.0f);
    Ref<Game::ObjectFactory> saved = Game::Services::m_hObjectFactory;
    Game::Services::m_hObjectFactory = static_cast<Game::ObjectFactory*>(rt::NewObject(rt::ClassOf<Game::ObjectFactory>()));
    Game::Services::m_hObjectFactory->m_hSoundChannels = rt::New<Game::SoundChannelManager>(0, 50.0f, Ref<ZE::AnimationCurve>());  // no voices: this world has no audio

    // The prompt reaches the animator along a chain: the flow's player, that player's model, the
    // model's animator. Each link has to be set before the prompt is driven.
    Ref<Game::GameFlowController> flow = rt::New<Game::GameFlowController>();
    Ref<Game::Character> player = rt::New<Game::Character>();
    Ref<ZE::GameObject> modelObject = rt::New<ZE::GameObject>(rt::NewString("Model"));
    player->m_hModel = modelObject->AddComponent<Game::CharacterModel>();
    player->m_hModel->SetAnimator(animator);
    flow->SetPlayerRaw(player);
    Ref<Game::ButtonPromptDef> prompt = rt::New<Game::ButtonPromptDef>();
    // Two lists read in step: the parameter at a position belongs to the player index at the same
    // position, so they must be added to in pairs.
    prompt->m_hPlayerIndices = rt::New<Game::List<int32_t>>();
    prompt->m_hAnimatorParameters = rt::New<Game::List<Ref<System::String>>>();
    // The empty slot comes first on purpose. If it ended the loop instead of being skipped, player
    // 0 would never be driven and the check for 0.8 would fail.
    prompt->m_hPlayerIndices->Add(5), prompt->m_hAnimatorParameters->Add(rt::NewString("Speed"));  // no such player
    prompt->m_hPlayerIndices->Add(0), prompt->m_hAnimatorParameters->Add(rt::NewString("Speed"));
    flow->m_hPrompt = prompt;
    // A value other than -1, so that the reset by the cancel can be seen.
    flow->m_iPromptHandle = 3;
    flow->DrivePromptCharacters(prompt, 0.8f);
    // The parameter must first be seen away from zero; otherwise the zero after the cancel would
    // prove nothing.
    ASSERT_FLOAT_EQ(animator->GetFloat(AnimationApiText("Speed")), 0.8f);

    flow->CancelButtonPrompt(true);
    EXPECT_FLOAT_EQ(animator->GetFloat(AnimationApiText("Speed")), 0.0f);
    EXPECT_EQ(flow->m_hPrompt.Get(), nullptr);
    EXPECT_EQ(flow->m_iPromptHandle, -1);
    ZE::Object::DestroyImmediate(modelObject.Get());
    Game::Services::m_hObjectFactory = saved;
}
}  // namespace
