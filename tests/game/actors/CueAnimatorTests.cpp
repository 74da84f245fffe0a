// The frame cue actors' model states and rig layer weights, read back from
// animators whose two-layer controller the tests compile: "Rest" on the
// base layer, "Rest", "CueEarly" and "CueLate" on layer 1 (weight 0.5).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/actors/FrameCueActors.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "tools/databuilder/ControllerAssets.h"

namespace cueanimatortest
{
using namespace Game;
namespace Z = ZeruzEngine;

// RegisterLevelRunner is overridden with an empty body, so a runner that hands itself to this
// session changes nothing; the fixture keeps its own reference in m_Runner.
struct AnimSession : GameFlowController
{
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    ZERUZ_CLASS(AnimSession, GameFlowController, "Game.dll", "CueAnimatorTests", "AnimSession") {}
};

// Fills a description, compiles it with the controller's own allocator and wakes the object last,
// once the constant and the names are in place. The caller has to destroy the result, which
// TearDown does with DestroySingleObject.
AnimatorController* TwoLayerController()
{
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    databuilder::ControllerDescription d;
    // Both state machines get the same three states with "Rest" as the default, so a state name
    // alone does not tell the layers apart; ModelState has to ask for layer 1.
    for (const char* name : {"Base Layer", "Cue"})
    {
        databuilder::ControllerStateMachine sm;
        sm.name = name;
        for (const char* state : {"Rest", "CueEarly", "CueLate"})
        {
            databuilder::ControllerState s;
            s.name = state;
            sm.states.push_back(s);
        }
        sm.defaultState = "Rest";
        d.stateMachines.push_back(sm);
        databuilder::ControllerLayer layer;
        layer.name = name;
        // The index is taken before the layer is pushed, so it equals that of the state machine
        // pushed just above: 0 for "Base Layer", 1 for "Cue".
        layer.stateMachine = static_cast<uint32_t>(d.layers.size());
        // The list is empty on the first pass, which gives the base layer 1 and "Cue" 0.5. One
        // half differs from the 0 and 1 that the cues write, so an untouched layer can be told
        // from a driven one.
        layer.weight = d.layers.empty() ? 1.0f : 0.5f;
        d.layers.push_back(layer);
    }
    databuilder::CompiledController compiled = databuilder::CompileController(d, controller->GetAllocator());
    controller->SetController(compiled.constant, 4096);
    for (const auto& entry : compiled.tos)
        controller->GetTOS()[entry.first] = core::string(entry.second.c_str());
    controller->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return controller;
}

class CueAnimators : public testing::Test
{
protected:
    void SetUp() override
    {
        // The session is a static shared with other tests, so the old one is kept for TearDown to
        // put back.
        m_Previous = Services::m_hSession;
        m_Session = rt::New<AnimSession>();
        Services::m_hSession = m_Session;
        m_Runner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
        m_Controller = TwoLayerController();
        // Index 0 is a Player in the session's player slot and 1 to 5 are extra characters. Rig
        // and model each get their own animator on the one shared controller, so a rig weight and
        // a model state are read from separate instances.
        for (int32_t i = 0; i < 6; ++i)
        {
            Ref<Character> c = i == 0 ? Ref<Character>(rt::New<Player>()) : rt::New<Character>();
            c->m_iIndex = i;
            if (i == 0)
                m_Session->SetPlayerRaw(c);
            else
                m_Session->SetExtraCharacter(i, c);
            Ref<Z::GameObject> rig = rt::New<Z::GameObject>(rt::NewString("Rig"));
            Ref<CharacterRig> r = rig->AddComponent<CharacterRig>();
            r->SetAnimator(AnimatorOn(rig));
            c->SetRig(r);
            Ref<Z::GameObject> model = rt::New<Z::GameObject>(rt::NewString("Model"));
            Ref<CharacterModel> m = model->AddComponent<CharacterModel>();
            m->SetAnimator(AnimatorOn(model));
            c->SetModel(m);
            m_Characters.push_back(c);
        }
    }
    void TearDown() override
    {
        // The order matters: the fixture drops its references, the world with the animators is
        // reset, and the controller they were given is destroyed after that. The managed heap is
        // collected last, when the fixture no longer holds these objects.
        Services::m_hSession = m_Previous;
        m_Previous = nullptr;
        m_Session = nullptr;
        m_Runner = nullptr;
        m_Characters.clear();
        behaviourtest::ResetWorld();
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(m_Controller);
        gametest::CollectManagedHeap();
    }
    // Adds the native component by name, then pairs it by hand with a managed wrapper through the
    // cached pointer. RigWeight follows that same pointer back to the native animator.
    Ref<Z::Animator> AnimatorOn(Ref<Z::GameObject> go)
    {
        std::string error;
        ::Object* native = AddComponentByName(*static_cast<::GameObject*>(go->m_CachedPtr), "Animator", &error);
        EXPECT_NE(native, nullptr) << error;
        Animator* animator = static_cast<Animator*>(native);
        animator->SetEnabled(false);
        animator->SetRuntimeAnimatorController(m_Controller);
        Ref<Z::Animator> wrapper = rt::New<Z::Animator>();
        SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(wrapper.Get()), native);
        // A first step binds the graph, as a running level's animators are.
        wrapper->Update(0.0f);
        return wrapper;
    }
    // Uses the engine's own hash, so that expected values compare directly with get_shortNameHash,
    // which covers the state's name without its layer.
    static int32_t Hash(const char* name) { return Z::Animator::StringToHash(rt::NewString(name)); }
    int32_t ModelState()
    {
        Ref<Z::Animator> a = m_Characters[0]->GetModel()->GetAnimator();
        // A Play request takes effect at the next update. This zero-length one applies it without
        // moving time on, so the state read below is the one last requested.
        a->Update(0.0f);
        return a->GetCurrentAnimatorStateInfo(1).get_shortNameHash();
    }
    float RigWeight(int32_t i)
    {
        Ref<Z::Animator> a = m_Characters[static_cast<size_t>(i)]->GetRig()->GetAnimator();
        const auto& playables = static_cast<Animator*>(a->GetCachedPtr())->GetControllerPlayables();
        EXPECT_FALSE(playables.empty());
        // An empty list gives -1, a weight that no test expects, so the caller's check fails too
        // instead of reading a missing front element.
        return playables.empty() ? -1.0f : playables.front()->GetLayerWeight(1);
    }
    template <typename T>
    Ref<T> Actor()
    {
        Ref<T> a = rt::New<Z::GameObject>(rt::NewString("Actor"))->AddComponent<T>();
        a->Init(m_Runner);
        return a;
    }
    void SeekTo(Ref<LevelObject> a, int32_t frame)
    {
        // OnSeek takes no time argument, so the runner's level time must already hold the new
        // frame when it is called.
        m_Runner->m_fLevelTime = FrameTime::ToSeconds(frame);
        a->OnSeek();
    }

    Ref<GameFlowController> m_Previous;
    Ref<AnimSession> m_Session;
    Ref<LevelRunner> m_Runner;
    AnimatorController* m_Controller = nullptr;
    std::vector<Ref<Character>> m_Characters;
};

TEST_F(CueAnimators, TheModelPlaysTheEarlyOrLateStateOnLayerOne)
{
    Ref<LoopCueActor> a = Actor<LoopCueActor>();
    // Creating the actor must not start a state by itself; layer 1 rests until the first seek.
    ASSERT_EQ(ModelState(), Hash("Rest"));
    SeekTo(a, 419);
    EXPECT_EQ(ModelState(), Hash("CueEarly"));
    SeekTo(a, 2401);
    EXPECT_EQ(ModelState(), Hash("CueLate"));
    // Played once: back in the early state, the update does not replay it.
    m_Characters[0]->GetModel()->GetAnimator()->Play(Hash("CueEarly"), 1, 0.0f);
    // If the actor asked for the late state on each frame from 2401 on, this tick at 2402 would
    // bring CueLate back over the state played by hand.
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(2402));
    EXPECT_EQ(ModelState(), Hash("CueEarly"));
    // From an early restart the update reaches the late state at 2401.
    SeekTo(a, 1000);
    // 2400 is still early and 2401 is late, which pins the switch to one frame.
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(2400));
    EXPECT_EQ(ModelState(), Hash("CueEarly"));
    a->Tick(FrameTime::kFrameLength, FrameTime::ToSeconds(2401));
    EXPECT_EQ(ModelState(), Hash("CueLate"));
}

TEST_F(CueAnimators, RigLayerWeightsFollowTheirCues)
{
    ASSERT_FLOAT_EQ(RigWeight(4), 0.5f);
    Ref<RigLayerResetActor> reset = Actor<RigLayerResetActor>();
    SeekTo(reset, 0);
    for (int32_t i = 0; i < 6; ++i)
    {
        // The reset reaches characters 4 and 5; 0 to 3 keep the 0.5 that the controller gave them.
        EXPECT_FLOAT_EQ(RigWeight(i), i >= 4 ? 0.0f : 0.5f) << i;
    }
    // Players 0 and 1: 0 up to frame 420, 1 after.
    Ref<LoopCueActor> loop = Actor<LoopCueActor>();
    loop->TickLate(FrameTime::kFrameLength, FrameTime::ToSeconds(420));
    EXPECT_FLOAT_EQ(RigWeight(0), 0.0f);
    EXPECT_FLOAT_EQ(RigWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(RigWeight(2), 0.5f);
    loop->TickLate(FrameTime::kFrameLength, FrameTime::ToSeconds(421));
    EXPECT_FLOAT_EQ(RigWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(RigWeight(1), 1.0f);
    // The effect cue clears player 1's layer once the seek is done.
    Ref<FxCueActor> fx = Actor<FxCueActor>();
    SeekTo(fx, 0);
    fx->OnSeekCompleted();
    // Player 1 still held 1 from the loop cue, so the 0 comes from this actor, and player 0's
    // unchanged 1 shows that its rig is left alone.
    EXPECT_FLOAT_EQ(RigWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(RigWeight(0), 1.0f);
}
}  // namespace cueanimatortest
ZERUZ_REGISTER(cueanimatortest::AnimSession)
