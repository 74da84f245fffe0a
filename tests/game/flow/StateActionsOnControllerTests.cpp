// The state actions on a controller the data builder wrote: the behaviour
// object and its entries come back from the file with the controller, the
// animator's playable makes its own copy, and the engine's state messages
// reach it as the animator enters, runs and leaves the state.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/StateMachineBehaviourDispatch.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "game/flow/AnimatorStateActions.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/scene/SceneFixture.h"

namespace stateactionsbuilt
{
using namespace scenefixture;

// "Walker" idles, runs on "Go" and idles again on "Back" (transitions of
// DURATION seconds); its clip lasts 2 s.  Run holds the actions: Speed = 2.5 on enter, 4 at normalized time
// 0.5, 7 on exit; Idle has none.
const char kWalker[] = R"(
file globalgamemanagers
external resources.assets
object 3 TagManager
object 13 ResourceManager
resource prefabs/walker 1:1
object 1650 MonoScript
name GenericStateActions
class GenericStateActions
namespace Game
assembly Game.dll
file resources.assets
external globalgamemanagers
object 20 AnimationClip
name Stride
range 0 2
float - AudioSource m_Volume 0:0 2:1
object 30 MonoBehaviour
script 1:1650
enabled 1
field m_hEntries[0].m_iTrigger 0
field m_hEntries[0].m_hName Speed
field m_hEntries[0].m_fValue 2.5
field m_hEntries[1].m_iTrigger 4
field m_hEntries[1].m_fThreshold 0.5
field m_hEntries[1].m_hName Speed
field m_hEntries[1].m_fValue 4
field m_hEntries[2].m_iTrigger 2
field m_hEntries[2].m_hName Speed
field m_hEntries[2].m_fValue 7
object 10 AnimatorController
name Walker
parameter Speed float
parameter Go trigger
parameter Back trigger
state Idle 20 loop
state Run 20 loop
transition Idle Run DURATION fixed when Go 1 0
transition Run Idle DURATION fixed when Back 1 0
behaviour Run 30
object 1 GameObject
name Walker
active 1
component 2
component 3
object 2 Transform
object 3 Animator
controller 10
)";

// Fixed transitions of 0.1 s (two steps of 0.1 s from the trigger to the
// state) or of none (one step: the state is left and entered in it).
class BuiltStateActions : public SceneUtilFixture, public testing::WithParamInterface<const char*>
{
protected:
    const char* Description() const override { return m_Description.c_str(); }
    int StepsPerTransition() const { return std::string(GetParam()) == "0" ? 1 : 2; }
    void SetUp() override
    {
        // The player's animation module registers the state messages as it
        // loads; this world never loads it.  Before the file is read, so the
        // script's cache finds the methods.
        RegisterStateMachineBehaviourMethods();
        m_Description = kWalker;
        for (size_t at; (at = m_Description.find("DURATION")) != std::string::npos;)
            m_Description.replace(at, 8, GetParam());
        SceneUtilFixture::SetUp();
        JoinModuleAssemblies();
        // The script asset loads with the managers, before the prefab.
        ASSERT_NE(InstanceIDToObject(GetPersistentManager().GetInstanceIDFromPathAndLocalID("globalgamemanagers", 1650)), nullptr);
    }
    void TearDown() override
    {
        // The animators' graphs go with their deferred commands, before the
        // controller they were bound to.
        behaviourtest::ResetWorld();
        GetDirectorManager().ProcessCommands();
        SceneUtilFixture::TearDown();
    }
    // One frame of the animator: the frame count moves on first, as the
    // player's loop does before the animators run.
    static void Step(Ref<Z::Animator> a, float dt)
    {
        GetTimeManager().Update();
        a->Update(dt);
    }
    static float Speed(Ref<Z::Animator> a) { return a->GetFloat(Str("Speed").Get()); }
    static int32_t StateHash(Ref<Z::Animator> a) { return a->GetCurrentAnimatorStateInfo(0).get_shortNameHash(); }
    void Transition(Ref<Z::Animator> a, const char* trigger)
    {
        a->SetTrigger(Str(trigger).Get());
        for (int i = 0; i < StepsPerTransition(); ++i)
            Step(a, 0.1f);
    }
    std::string m_Description;
};

TEST_P(BuiltStateActions, TheAnimatorsStateMessagesFireTheEntriesReadFromTheFile)
{
    Ref<Z::GameObject> walker = Instance("prefabs/walker");
    ASSERT_NE(walker.Get(), nullptr);
    Ref<Z::Animator> a = walker->GetComponent<Z::Animator>();
    ASSERT_NE(a.Get(), nullptr);
    Step(a, 0.0f);
    EXPECT_EQ(StateHash(a), Z::Animator::StringToHash(Str("Idle").Get()));
    EXPECT_EQ(Speed(a), 0.0f) << "idle holds no actions";

    // The playable's copy of the behaviour holds the three entries.
    const Animator* native = static_cast<const Animator*>(a->GetCachedPtr());
    ASSERT_NE(native->GetControllerPlayable(), nullptr);
    const auto& instances = native->GetControllerPlayable()->GetBehaviourInstances();
    ASSERT_EQ(instances.size(), 1u);
    const MonoBehaviour* copy = dynamic_cast<const MonoBehaviour*>(Object::IDToPointer(instances[0]));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetInstance(), nullptr);
    Game::AnimatorStateActions* actions = static_cast<Game::AnimatorStateActions*>(copy->GetInstance());
    ASSERT_EQ(actions->m_hEntries->get_Count(), 3);
    EXPECT_EQ(actions->m_hEntries->get_Item(1)->m_iTrigger, int32_t(Game::AnimatorStateActions::kAtNormalizedTime));
    EXPECT_FLOAT_EQ(actions->m_hEntries->get_Item(1)->m_fThreshold, 0.5f);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(actions->m_hEntries->get_Item(i)->m_bEnabled) << "entries start enabled";
        EXPECT_NE(actions->m_hEntries->get_Item(i)->m_hCurve, nullptr) << i;
    }

    Transition(a, "Go");
    ASSERT_EQ(StateHash(a), Z::Animator::StringToHash(Str("Run").Get()));
    EXPECT_FLOAT_EQ(Speed(a), 2.5f) << "the enter entry";
    // Run's clip lasts 2 s, so half-way is 1 s in: nine steps of 0.1 s
    // from the trigger stay short of it.
    for (int i = 0; i < 9 - StepsPerTransition(); ++i)
        Step(a, 0.1f);
    EXPECT_LT(a->GetCurrentAnimatorStateInfo(0).get_normalizedTime(), 0.5f);
    EXPECT_FLOAT_EQ(Speed(a), 2.5f) << "before half-way";
    Step(a, 0.2f);
    EXPECT_GE(a->GetCurrentAnimatorStateInfo(0).get_normalizedTime(), 0.5f);
    EXPECT_FLOAT_EQ(Speed(a), 4.0f) << "the half-way entry";

    Transition(a, "Back");
    ASSERT_EQ(StateHash(a), Z::Animator::StringToHash(Str("Idle").Get()));
    EXPECT_FLOAT_EQ(Speed(a), 7.0f) << "the exit entry";
    Step(a, 0.1f);
    EXPECT_FLOAT_EQ(Speed(a), 7.0f) << "idle changes nothing";

    // A second visit fires the enter entry again.
    Transition(a, "Go");
    EXPECT_FLOAT_EQ(Speed(a), 2.5f);
}
INSTANTIATE_TEST_SUITE_P(Transitions, BuiltStateActions, testing::Values("0.1", "0"));
}  // namespace stateactionsbuilt
