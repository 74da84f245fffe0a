// The animator's output on a real graph with a target that keeps an output
// list the way the animator does, and the recorder's frames over real
// controller memories.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/kinema/avatarevaluation.h"
#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tools/databuilder/ControllerAssets.h"

namespace animoutputtest
{
// Of the kind any output takes, outside the animation kind: the output
// looks through it.
class RelayPlayable : public Playable
{
public:
    RelayPlayable() : Playable(nullptr, nullptr, 3) {}
};

void OutputBeginStub(const dynamic_array<PlayableOutput*>&, int) {}
void OutputEndStub(const dynamic_array<PlayableOutput*>&, int) {}

class ListTarget : public AnimationPlayableOutputTarget
{
public:
    void AddPlayableOutput(AnimationPlayableOutput* output) override
    {
        if (std::find(outputs.begin(), outputs.end(), output) == outputs.end())
            outputs.push_back(output);
    }
    void RemovePlayableOutput(AnimationPlayableOutput* output) override
    {
        outputs.erase(std::remove(outputs.begin(), outputs.end(), output), outputs.end());
    }
    int GetOutputUpdateMode() const override { return updateMode; }
    void ApplyOutputChanges(AnimationPlayableOutput&, int port) override { appliedPorts.push_back(port); }
    Object* GetOutputTargetObject() override { return object; }

    std::vector<AnimationPlayableOutput*> outputs;
    std::vector<int> appliedPorts;
    int updateMode = 0;
    Object* object = nullptr;
};

class AnimationOutput : public testing::Test
{
protected:
    void SetUp() override
    {
        behaviourtest::ResetWorld();
        graph = CreateGraph("Tester.Animator");
        AnimationPlayableOutput::SetProcessFunctions(&OutputBeginStub, &OutputEndStub);
    }
    void TearDown() override
    {
        AnimationPlayableOutput::SetProcessFunctions(nullptr, nullptr);
        DestroyGraph(graph->GetHandle());
        GetDirectorManager().ProcessCommands();
        behaviourtest::ResetWorld();
    }
    PlayableGraph* graph = nullptr;
};

TEST_F(AnimationOutput, ResolvesTheAnimationPlayableBehindOtherKinds)
{
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*graph, "AnimatorOuput");
    AnimationMixerPlayable* first = CreateAnimationPlayable<AnimationMixerPlayable>(*graph);
    AnimationMixerPlayable* second = CreateAnimationPlayable<AnimationMixerPlayable>(*graph);
    RelayPlayable* relay = ZERUZ_NEW(RelayPlayable, kMemDirector);
    graph->AddPlayable(relay);
    RelayPlayable* outer = ZERUZ_NEW(RelayPlayable, kMemDirector);
    graph->AddPlayable(outer);
    ASSERT_TRUE(Connect(first, 0, relay, -1));
    ASSERT_TRUE(Connect(second, 0, relay, -1));
    ASSERT_TRUE(Connect(relay, 0, outer, -1));

    EXPECT_EQ(output->ResolveOutputSource(), nullptr) << "no source";
    output->SetSourcePlayable(second);
    EXPECT_EQ(output->GetResolvedSource(), second) << "an animation source is its own";

    struct Case
    {
        Playable* source;
        int port;
        AnimationPlayable* expected;
    };
    for (const Case& c : {Case{relay, 0, first}, Case{relay, 1, second}, Case{relay, -3, first}, Case{relay, 2, nullptr}, Case{outer, 0, first}})
    {
        output->SetSourcePlayable(c.source);
        output->SetSourceOutputPort(c.port);
        EXPECT_EQ(output->GetResolvedSource(), c.expected) << "port " << c.port;
    }
}

TEST_F(AnimationOutput, KeepsTheTargetsListAndAsksForItsPhases)
{
    ListTarget target;
    GameObject* owner = behaviourtest::MakeGameObject("Owner");
    target.object = owner;
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*graph, "AnimatorOuput");
    AnimationMixerPlayable* source = CreateAnimationPlayable<AnimationMixerPlayable>(*graph);
    output->SetSourcePlayable(source);
    output->SetOutputTarget(&target);
    output->SetOutputTarget(&target);
    ASSERT_EQ(target.outputs.size(), 1u) << "the same output is kept once";
    EXPECT_EQ(output->GetOutputTarget(), &target);

    struct PhaseCase
    {
        int mode;
        int begin;
        int end;
    };
    for (const PhaseCase& c : {PhaseCase{0, 3, 4}, PhaseCase{1, 0, 1}, PhaseCase{2, 3, 4}})
    {
        target.updateMode = c.mode;
        std::vector<PlayableOutputProcessCallback> callbacks;
        output->GetProcessCallbacks(callbacks);
        ASSERT_EQ(callbacks.size(), 2u);
        EXPECT_EQ(callbacks[0].phase, c.begin) << "mode " << c.mode;
        EXPECT_EQ(callbacks[1].phase, c.end) << "mode " << c.mode;
        EXPECT_EQ(callbacks[0].function, &OutputBeginStub);
        EXPECT_EQ(callbacks[1].function, &OutputEndStub);
    }

    output->SetSourceOutputPort(2);
    output->ApplyChanges();
    EXPECT_EQ(target.appliedPorts, std::vector<int>{2});
    EXPECT_EQ(target.outputs.size(), 1u);

    // Another object's destruction leaves the target; the target's clears it.
    GameObject* other = behaviourtest::MakeGameObject("Other");
    output->OnObjectDestroyed(other);
    EXPECT_EQ(output->GetOutputTarget(), &target);
    output->OnObjectDestroyed(owner);
    EXPECT_EQ(output->GetOutputTarget(), nullptr);
    EXPECT_TRUE(target.outputs.empty());
    EXPECT_EQ(output->GetResolvedSource(), source) << "the graph is left as it was";

    // Without a target the animator's own phases are asked for.
    std::vector<PlayableOutputProcessCallback> callbacks;
    output->GetProcessCallbacks(callbacks);
    ASSERT_EQ(callbacks.size(), 2u);
    EXPECT_EQ(callbacks[0].phase, 3);

    output->SetOutputTarget(&target);
    output->OnBeforeDestroy();
    EXPECT_TRUE(target.outputs.empty()) << "a destroyed output leaves the list";
    output->SetOutputTarget(nullptr);
}

// Controller memories of a one-layer controller told apart by their layer
// weight.
class RecorderFrames : public testing::Test
{
protected:
    void SetUp() override
    {
        databuilder::ControllerDescription d;
        databuilder::ControllerStateMachine sm;
        sm.name = "Base";
        databuilder::ControllerState idle;
        idle.name = "Idle";
        idle.clip = "idle";
        sm.states = {idle};
        d.stateMachines = {sm};
        databuilder::ControllerLayer layer;
        layer.name = "Base Layer";
        d.layers = {layer};
        constant = databuilder::CompileController(d, constantAlloc).constant;
        ASSERT_NE(constant, nullptr);
        memory = kinema::CreateControllerMemory(*constant, alloc);
    }
    void TearDown() override { kinema::DestroyControllerMemory(memory, alloc); }

    void Record(AvatarPlayback& playback, int n, float delta)
    {
        kinema::animation::AvatarMemory avatar;
        avatar.m_PivotWeight = float(n);
        memory->m_LayerWeights[0] = float(n);
        playback.RecordFrame(avatar, memory, delta);
    }

    kinema::memory::ChainedAllocator constantAlloc{4096, kMemAnimation};
    kinema::memory::HeapAllocator alloc{kMemAnimation};
    kinema::ControllerConstant* constant = nullptr;
    kinema::ControllerMemory* memory = nullptr;
};

TEST_F(RecorderFrames, ARingKeepsTheNewestFrames)
{
    AvatarPlayback playback(kMemAnimation);
    playback.Prepare(3);
    for (int n = 1; n <= 5; ++n)
        Record(playback, n, 0.5f);
    ASSERT_EQ(playback.GetFrames().size(), 3u);
    const float expected[3] = {4.0f, 5.0f, 3.0f};
    for (int i = 0; i < 3; ++i)
    {
        const RecorderFrame& frame = playback.GetFrames()[size_t(i)];
        ASSERT_NE(frame.controllerMemory, nullptr);
        EXPECT_EQ(frame.avatarMemory->m_PivotWeight, expected[i]) << "position " << i;
        EXPECT_EQ(frame.controllerMemory->m_LayerWeights[0], expected[i]) << "position " << i;
    }
    EXPECT_EQ(playback.GetFirstFrameIndex(), 2);
    EXPECT_EQ(playback.GetLastFrameIndex(), 1);
    EXPECT_FLOAT_EQ(playback.GetCurrentFrameTime(), 2.0f);
    EXPECT_FLOAT_EQ(playback.GetLastFrameTime(), 2.0f);

    // Oldest kept frame is recording 3 at time 1.
    struct SeekCase
    {
        float time;
        float frameTime;
        float recording;
    };
    for (const SeekCase& c : {SeekCase{-1.0f, 1.0f, 3.0f}, SeekCase{1.2f, 1.0f, 3.0f}, SeekCase{1.5f, 1.5f, 4.0f}, SeekCase{9.0f, 2.0f, 5.0f}})
    {
        kinema::animation::AvatarMemory* avatar = nullptr;
        kinema::ControllerMemory* controller = nullptr;
        EXPECT_FLOAT_EQ(playback.SeekFrame(c.time, avatar, controller), c.frameTime) << c.time;
        ASSERT_NE(avatar, nullptr);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(avatar->m_PivotWeight, c.recording) << c.time;
        EXPECT_TRUE(controller->m_StateMachineMemory[0]->m_RebindRequested) << "the restored state machines rebind";
        EXPECT_FLOAT_EQ(playback.GetCurrentFrameTime(), c.frameTime);
    }
    EXPECT_FLOAT_EQ(playback.GetLastFrameTime(), 2.0f);
}

TEST_F(RecorderFrames, AnUnlimitedRecorderGrowsAndAnUnpreparedOneRecordsNothing)
{
    AvatarPlayback unprepared(kMemAnimation);
    behaviourtest::LogCapture log;
    Record(unprepared, 1, 0.1f);
    EXPECT_EQ(log.Count("Could not record Animator. Frame allocation has failed."), 1u);
    EXPECT_TRUE(unprepared.GetFrames().empty());
    EXPECT_EQ(unprepared.GetCurrentFrameTime(), -1.0f);
    kinema::animation::AvatarMemory* avatar = nullptr;
    kinema::ControllerMemory* controller = nullptr;
    EXPECT_EQ(unprepared.SeekFrame(1.0f, avatar, controller), 0.0f);
    EXPECT_EQ(avatar, nullptr);

    AvatarPlayback growing(kMemAnimation);
    growing.Prepare(0);
    Record(growing, 1, 7.0f);
    EXPECT_EQ(growing.GetCurrentFrameTime(), 0.0f) << "the first frame is at 0 whatever the delta";
    for (int n = 2; n <= 6; ++n)
        Record(growing, n, 0.25f);
    growing.RecordFrame(kinema::animation::AvatarMemory(), nullptr, 0.25f);
    ASSERT_EQ(growing.GetFrames().size(), 7u);
    EXPECT_EQ(growing.GetFirstFrameIndex(), 0);
    EXPECT_EQ(growing.GetLastFrameIndex(), 6);
    EXPECT_EQ(growing.GetFrames()[6].controllerMemory, nullptr) << "a frame without controller memory";
    EXPECT_FLOAT_EQ(growing.GetLastFrameTime(), 1.5f);
    growing.Clear();
    EXPECT_TRUE(growing.GetFrames().empty());
    EXPECT_EQ(growing.GetLastFrameTime(), -1.0f);
}
}  // namespace animoutputtest
