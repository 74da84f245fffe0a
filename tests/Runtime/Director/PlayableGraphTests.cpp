// Playables, graphs and the director manager on real graphs driven through
// the manager's own frames.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"

using namespace directortest;

namespace
{
// Gives a test a fresh graph on scaled time with a step of 0.1, so after n frames a playable at
// speed 1 stands near n * 0.1. TearDown destroys the graph and the playables in it; a test that
// creates a second graph has to destroy that one itself.
struct Graph : ::testing::Test
{
    PlayableGraph* graph = nullptr;
    void SetUp() override
    {
        UseFixedDelta(0.1f);
        graph = CreateGraph("test");
        graph->SetUpdateMode(kUpdateByScaledTime);
    }
    void TearDown() override { DestroyNow(graph); }
    // Play posts a command, and the start walk with its state notifications runs when the commands
    // are processed. Without the second call the first state a test sees would arrive later than
    // it expects.
    void Start()
    {
        graph->Play();
        GetDirectorManager().ProcessCommands();
    }
};

TEST_F(Graph, AppendingToAFullBlockMovesBothArraysAndKeepsHandles)
{
    RecordingPlayable* mixer = AddPlayable(*graph);
    const HPlayable handle = mixer->GetHandle();
    const PlayablePortBlock* first = mixer->GetPortBlock();
    // Start from the smallest size class, so that the four appended inputs are sure to force a
    // move to a larger block.
    ASSERT_EQ(first->sizeClass, 0u);
    std::vector<Playable*> inputs;
    for (int i = 0; i < 4; ++i)
    {
        inputs.push_back(AddPlayable(*graph));
        ASSERT_TRUE(Connect(inputs.back(), -1, mixer, -1));
    }
    // Inputs and outputs share one block and grow together: the mixer has a single output, yet its
    // output array also gets room for 8.
    EXPECT_EQ(mixer->GetPortBlock()->sizeClass, 1u);
    EXPECT_EQ(mixer->GetPortBlock()->inputs.capacity(), 8u);
    EXPECT_EQ(mixer->GetPortBlock()->outputs.capacity(), 8u);
    ASSERT_EQ(mixer->GetInputCount(), 4);
    ASSERT_EQ(mixer->GetOutputCount(), 1);
    // The move must carry over the sources, the weights and the order of the ports, and the back
    // links from the inputs must still lead to the mixer.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mixer->GetInput(i).source, inputs[i]);
        EXPECT_EQ(mixer->GetInputWeight(i), 1.0f);
        EXPECT_EQ(inputs[i]->GetOutput(0), mixer);
    }
    // The handle stands for the node and not for its port block, so replacing the block leaves it
    // valid.
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.Resolve(), mixer);
}

TEST_F(Graph, PortWeights)
{
    RecordingPlayable* mixer = AddPlayable(*graph);
    RecordingPlayable* a = AddPlayable(*graph);
    RecordingPlayable* b = AddPlayable(*graph);
    // Makes ports 0 and 1 before anything is connected. Input port -1 in the later connect asks
    // for a new port at the end, which becomes port 2.
    mixer->SetInputCount(2);
    ASSERT_TRUE(Connect(a, 0, mixer, 1));
    EXPECT_EQ(mixer->GetInputWeight(1), 0.0f) << "a resized port starts at 0";
    ASSERT_TRUE(Connect(b, 0, mixer, -1));
    EXPECT_EQ(mixer->GetInputWeight(2), 1.0f) << "an appended port starts at 1";
    mixer->SetInputWeight(1, 0.25f);
    mixer->SetInputWeight(1, -0.5f);
    EXPECT_EQ(mixer->GetInputWeight(1), 0.25f) << "negative weights are ignored";
    // The mixer has ports 0 to 2, so both 3 and 7 are missing. Writing to a missing port does
    // nothing, and reading one gives -1, which cannot be mistaken for a stored weight because
    // negative weights are refused.
    mixer->SetInputWeight(7, 0.5f);
    EXPECT_EQ(mixer->GetInputWeight(3), -1.0f);
    EXPECT_EQ(mixer->GetInputWeight(7), -1.0f);
    EXPECT_FALSE(Connect(a, -1, mixer, 9)) << "a missing input port";
    EXPECT_EQ(a->GetOutput(0), mixer) << "the failed connect left the first connection alone";
}

TEST_F(Graph, SetOutputOnAConnectedPortFailsEvenForTheSameTarget)
{
    RecordingPlayable* mixer = AddPlayable(*graph);
    RecordingPlayable* a = AddPlayable(*graph);
    ASSERT_TRUE(Connect(a, 0, mixer, -1));
    DirectorLogCapture log;
    EXPECT_FALSE(a->SetOutput(0, mixer));
    // Asks for an appended input on an output that is already taken. The refusal must leave no
    // empty port behind, which the input count of 1 below checks; both refused calls log the same
    // message, hence the count of 2.
    EXPECT_FALSE(Connect(a, 0, mixer, -1));
    EXPECT_EQ(log.Count("Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"), 2u);
    EXPECT_EQ(mixer->GetInputCount(), 1);
    EXPECT_FALSE(a->SetOutput(3, mixer));
    EXPECT_EQ(log.Count("attempting to explicitely set an output connection to a non-existing port"), 1u);
    // Disconnecting clears both ends of the link but keeps the port: the source becomes null, the
    // source port -1, and the weight stays at the 1.0 it got when it was appended.
    Disconnect(mixer, 0);
    EXPECT_EQ(a->GetOutput(0), nullptr);
    EXPECT_EQ(mixer->GetInput(0).source, nullptr);
    EXPECT_EQ(mixer->GetInput(0).sourceOutputPort, -1);
    EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
    Disconnect(mixer, 5);
    EXPECT_EQ(log.Count("Attempt to disconnect invalid input (5)"), 1u);
}

TEST_F(Graph, ANegativeLeadTimeIsClamped)
{
    RecordingPlayable* p = AddPlayable(*graph);
    DirectorLogCapture log;
    // The stored value becomes 0 and the warning prints the refused one with two decimals, so -1.5
    // shows up as -1.50.
    p->SetLeadTime(-1.5f);
    EXPECT_EQ(p->GetLeadTime(), 0.0f);
    EXPECT_EQ(log.Count("Can't set a negative lead time (-1.50), value clamped to 0.0f."), 1u);
    p->SetLeadTime(0.25f);
    EXPECT_EQ(p->GetLeadTime(), 0.25f);
}

TEST_F(Graph, AdvanceTimeByWrapMode)
{
    // One row per wrap mode and situation: start is set explicitly, delta is added once, and time
    // and flags are the expected result. The flags are compared under a mask of the three
    // end-of-duration bits, so other flags on the playable don't disturb the check.
    struct Case
    {
        int mode;
        double duration, start, delta, time;
        uint32_t flags;  // of looped, held, done
    };
    // A loop of zero or nearly zero length must land on 0, since fmod by 0 would give NaN. With
    // duration 1, 0.8 + 0.3 = 1.1 wraps to 0.1 when looping, and stops at 1.0 as held or done
    // under the other two modes. While the end is not reached, 0.2 + 0.3 = 0.5 sets no flag. A
    // mode the code doesn't know, here 7, runs past the end to 1.1 without a flag.
    const Case cases[] = {
        {kLoopAtDuration, 0.0, 0.0, 0.3, 0.0, kPlayableLooped},
        {kLoopAtDuration, 5e-7, 0.0, 0.3, 0.0, kPlayableLooped},
        {kLoopAtDuration, 1.0, 0.8, 0.3, std::fmod(1.1, 1.0), kPlayableLooped},
        {kLoopAtDuration, 1.0, 0.2, 0.3, 0.5, 0},
        {kClampAtDuration, 1.0, 0.8, 0.3, 1.0, kPlayableHeld},
        {kStopAtDuration, 1.0, 0.8, 0.3, 1.0, kPlayableDone},
        {kStopAtDuration, 1.0, 0.2, 0.3, 0.5, 0},
        {7, 1.0, 0.8, 0.3, 1.1, 0},
    };
    for (const Case& c : cases)
    {
        RecordingPlayable* p = AddPlayable(*graph);
        p->SetTimeWrapMode(c.mode);
        p->SetDuration(c.duration);
        // An explicit set makes the next AdvanceTime keep the set time and ignore its delta. The
        // zero step uses that up; without it the real delta below would be swallowed and the wrap
        // code not reached.
        p->SetTime(c.start);
        p->AdvanceTime(0.0);  // consumes the explicit set
        EXPECT_FALSE(p->HasFlag(kPlayableNormalStep));
        p->AdvanceTime(c.delta);
        EXPECT_FALSE(std::isnan(p->GetTime()));
        EXPECT_NEAR(p->GetTime(), c.time, 1e-12) << "mode " << c.mode << " duration " << c.duration;
        EXPECT_EQ(p->GetFlags() & (kPlayableLooped | kPlayableHeld | kPlayableDone), c.flags) << "mode " << c.mode;
        // The previous time is the one before the step, not a wrapped or clamped value.
        EXPECT_DOUBLE_EQ(p->GetPreviousTime(), c.start);
        EXPECT_TRUE(p->HasFlag(kPlayableNormalStep));
    }
}

TEST_F(Graph, TwoSetTimesKeepThePreviousTimeFromBeforeTheFirst)
{
    RecordingPlayable* p = AddPlayable(*graph);
    // Moves the time to 0.5, the value that must survive both sets as the previous time. If the
    // second set stored its own predecessor, the previous time would read 2.0.
    p->AdvanceTime(0.5);
    p->SetTime(2.0);
    p->SetTime(3.0);
    EXPECT_EQ(p->GetTime(), 3.0);
    EXPECT_EQ(p->GetPreviousTime(), 0.5);
    // The step of 1.0 is dropped, so the time is 3.0 and not 4.0, and the set flag is cleared so
    // that the following step counts again.
    p->AdvanceTime(1.0);
    EXPECT_EQ(p->GetTime(), 3.0) << "an explicit set wins over the step";
    EXPECT_FALSE(p->HasFlag(kPlayableTimeSet));
}

TEST_F(Graph, HandleChecks)
{
    // A null result means the handle passes. The second argument says whether a null handle is
    // acceptable, so the same empty handle passes with true and fails with false.
    EXPECT_EQ(PlayableHandleFailure(HPlayable(), true), nullptr);
    EXPECT_STREQ(PlayableHandleFailure(HPlayable(), false), "The Playable is null.");
    RecordingPlayable* p = AddPlayable(*graph);
    const HPlayable handle = p->GetHandle();
    EXPECT_EQ(PlayableHandleFailure(handle, false), nullptr);
    HPlayable odd = handle;
    // Sets the lowest version bit by hand. Resolve must still find the playable, so a version
    // check may not compare all the bits.
    odd.version |= 1u;
    EXPECT_EQ(odd.Resolve(), p) << "bit 0 of the version is not compared";

    // Destruction is deferred: the playable is flagged at once, but its node stays readable until
    // the commands run. That is why the flag can be checked through p here and p must not be
    // touched after ProcessCommands.
    graph->DestroyPlayable(handle);
    EXPECT_TRUE(p->HasFlag(kPlayableBeingDestroyed));
    GetDirectorManager().ProcessCommands();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.Resolve(), nullptr);
    // Accepting null doesn't help a stale handle: it is not null, it names a playable that is
    // gone, and so it gets the other message.
    EXPECT_STREQ(PlayableHandleFailure(handle, true), "The Playable is invalid. It has either been Disposed or was never created.");
    // The node goes back to its pool; the next playable may get it, and the
    // old handle must still be refused.
    RecordingPlayable* next = AddPlayable(*graph);
    const HPlayable fresh = next->GetHandle();
    EXPECT_EQ(fresh.Resolve(), next);
    EXPECT_EQ(handle.Resolve(), nullptr);
    EXPECT_EQ(graph->GetPlayableCount(), 1u);
}

TEST_F(Graph, DestroyingASubgraphDropsTheOutputSource)
{
    RecordingPlayable* root = AddPlayable(*graph);
    RecordingPlayable* a = AddPlayable(*graph);
    RecordingPlayable* b = AddPlayable(*graph);
    RecordingPlayable* keep = AddPlayable(*graph);
    // Builds the chain b -> a -> root and leaves keep unconnected, so the destruction has two
    // levels of inputs to follow and one playable it must not touch.
    ASSERT_TRUE(Connect(a, 0, root, -1));
    ASSERT_TRUE(Connect(b, 0, a, -1));
    RecordingOutput* output = AddOutput(*graph, root);
    const HPlayable handles[] = {root->GetHandle(), a->GetHandle(), b->GetHandle()};
    graph->DestroySubgraph(root->GetHandle());
    // Before the commands run, the two getters differ: the plain one already hides a source that
    // is being destroyed, while the other still returns it. After the commands both links and
    // handles are gone, so the output holds no pointer to a freed node.
    EXPECT_EQ(output->GetSourcePlayable(), nullptr) << "a source being destroyed is no source";
    EXPECT_EQ(output->GetSourcePlayableEvenIfDestroyed(), root);
    GetDirectorManager().ProcessCommands();
    for (const HPlayable& h : handles)
        EXPECT_EQ(h.Resolve(), nullptr);
    EXPECT_EQ(output->GetSourcePlayableEvenIfDestroyed(), nullptr);
    EXPECT_EQ(graph->GetPlayableCount(), 1u);
    EXPECT_EQ(*graph->GetPlayables().begin(), keep);
}

TEST_F(Graph, APlayableFedToTwoOutputsIsPreparedOncePerPass)
{
    RecordingPlayable* shared = AddPlayable(*graph);
    RecordingPlayable* input = AddPlayable(*graph);
    ASSERT_TRUE(Connect(input, 0, shared, -1));
    // Both outputs start from the same playable, so a walk reaches it twice in a pass. The second
    // visit must not prepare or advance it again: two frames give a count of 2 and a time of 0.2,
    // where double visits would give 4 and 0.4.
    RecordingOutput* first = AddOutput(*graph, shared);
    RecordingOutput* second = AddOutput(*graph, shared);
    Start();
    Frame();
    Frame();
    EXPECT_EQ(shared->prepared, 2);
    EXPECT_EQ(input->prepared, 2);
    // The frame delta comes from a float, and 0.1f is not exactly 0.1 as a double, hence the wide
    // tolerance.
    EXPECT_NEAR(shared->GetTime(), 0.2, 1e-6);
    EXPECT_NEAR(input->GetTime(), 0.2, 1e-6);
    EXPECT_EQ(first->processedPhases, (std::vector<int>{2, 2}));
    EXPECT_EQ(second->processedPhases, (std::vector<int>{2, 2}));
    EXPECT_EQ(first->applied, 1) << "the topology change is applied once";
}

TEST_F(Graph, APausedPlayableNotifiesOnceAndItsInputsAreStillWalked)
{
    RecordingPlayable* root = AddPlayable(*graph);
    RecordingPlayable* paused = AddPlayable(*graph);
    RecordingPlayable* below = AddPlayable(*graph);
    ASSERT_TRUE(Connect(paused, 0, root, -1));
    ASSERT_TRUE(Connect(below, 0, paused, -1));
    AddOutput(*graph, root);
    // Paused before the graph starts, so the start walk is the first to report it.
    PausePlayable(*paused);
    Start();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(paused->states, (std::vector<int>{0})) << "paused once, at the start walk";
    EXPECT_EQ(paused->GetTime(), 0.0);
    EXPECT_EQ(paused->prepared, 0);
    EXPECT_EQ(below->m_LastVisitedFrame, graph->GetFrameNumber()) << "the input was walked this frame";
    // The playable below was not paused itself; it takes the state from the one above it. It hears
    // of the pause once over three frames and its time stands still, although the walk still
    // reaches it.
    EXPECT_EQ(below->states, (std::vector<int>{0}));
    EXPECT_EQ(below->GetTime(), 0.0);
    EXPECT_NEAR(root->GetTime(), 0.3, 1e-6);
}

TEST_F(Graph, ADelayRunsOutByTheParentSpeedAndTheRemainderAdvances)
{
    RecordingPlayable* root = AddPlayable(*graph);
    RecordingPlayable* delayed = AddPlayable(*graph);
    ASSERT_TRUE(Connect(delayed, 0, root, -1));
    AddOutput(*graph, root);
    // The delay is counted in the parent's time. A frame of 0.1 at speed 2 takes 0.2 off it: 0.5,
    // then 0.3, then 0.1, and the third frame uses up the rest with 0.1 to spare.
    root->SetSpeed(2.0);
    delayed->SetDelay(0.5);
    Start();
    EXPECT_EQ(delayed->states, (std::vector<int>{kPlayStateDelayed}));
    Frame();  // 0.5 - 0.1 * 2
    EXPECT_NEAR(delayed->GetDelay(), 0.3, 1e-6);
    EXPECT_EQ(delayed->GetTime(), 0.0);
    Frame();
    Frame();  // runs out with 0.1 of parent time left: 0.05 of local delta at effective speed 2
    EXPECT_EQ(delayed->GetDelay(), 0.0);
    EXPECT_NEAR(delayed->GetTime(), 0.1, 1e-6);
    // The change to playing is reported in the frame the delay runs out, and the frames before it
    // add no further delayed notifications.
    EXPECT_EQ(delayed->states, (std::vector<int>{kPlayStateDelayed, kPlayStatePlaying}));
}

TEST_F(Graph, RecursivePreparationIsRefused)
{
    RecordingPlayable* root = AddPlayable(*graph);
    AddOutput(*graph, root);
    PlayableGraph* g = graph;
    // Evaluates the graph again from inside its own evaluation. The step of 5.0 is large so that
    // an accepted nested call would be plain to see in the time and in the last delta.
    root->onPrepare = [g](const PlayableVisit&) { g->PrepareFrame(kEvaluateManual, 0, 0, 0, 5.0); };
    Start();
    DirectorLogCapture log;
    Frame();
    EXPECT_EQ(log.Count("A PlayableGraph is being directly or indirectly evaluated recursively."), 1u);
    EXPECT_NEAR(root->GetTime(), 0.1, 1e-6);
    EXPECT_EQ(root->prepared, 1);
    // Compared with the float 0.1f and not the double 0.1: the time source returns floats, and the
    // two differ by more than this check allows.
    EXPECT_DOUBLE_EQ(graph->GetLastDelta(), 0.1f);
}

TEST_F(Graph, AGraphWithoutOutputsWarns)
{
    AddPlayable(*graph);
    DirectorLogCapture log;
    // Called straight on the graph, without Play or a frame, so the warning comes from the
    // evaluation itself.
    graph->PrepareFrame(kEvaluateManual, 0, 0, 0, 0.1);
    EXPECT_EQ(log.Count("PlayableGraph being evaluated with no outputs. Playables will not be updated"), 1u);
}

TEST_F(Graph, StartAndStopInOneFrameLeaveTheGraphStoppedWithBothWalks)
{
    RecordingPlayable* root = AddPlayable(*graph);
    AddOutput(*graph, root);
    // Both commands are queued before either runs. Stop must not cancel Play: the playable hears
    // of playing and then of paused, in that order.
    graph->Play();
    graph->Stop();
    GetDirectorManager().ProcessCommands();
    EXPECT_FALSE(graph->IsPlaying());
    EXPECT_EQ(root->states, (std::vector<int>{kPlayStatePlaying, kPlayStatePaused}));
    EXPECT_TRUE(root->HasFlag(kPlayableGraphStopNotified));
    // The graph must end up in the manager's stopped list and in neither of the lists a frame runs
    // through for phase 2.
    bool inStopped = false;
    for (PlayableGraph* g : GetDirectorManager().GetStoppedGraphs())
        inStopped = inStopped || g == graph;
    EXPECT_TRUE(inStopped);
    EXPECT_TRUE(GetDirectorManager().GetMainGraphs(2).empty());
    EXPECT_TRUE(GetDirectorManager().GetJobGraphs(2).empty());
}

TEST_F(Graph, CommandsPostedByCommandsRunInTheNextPassUpToTen)
{
    RecordingPlayable* root = AddPlayable(*graph);
    AddOutput(*graph, root);
    PlayableGraph* g = graph;
    // The counter ends the chain. Notifications 1 to 14 post a new command, and the 15th brings
    // the count to 0 and posts none. The first ProcessCommands stops after ten passes, and the
    // second handles the remaining five.
    int remaining = 15;
    // Every walk's notification posts the opposite command.
    root->onState = [g, &remaining](int state) {
        if (--remaining <= 0)
            return;
        if (state == kPlayStatePlaying)
            g->Stop();
        else
            g->Play();
    };
    graph->Play();
    GetDirectorManager().ProcessCommands();
    ASSERT_EQ(root->states.size(), 10u) << "ten passes, the eleventh command waits";
    // The chain begins with Play, so even positions are playing and odd ones paused.
    for (size_t i = 0; i < root->states.size(); ++i)
        EXPECT_EQ(root->states[i], i % 2 == 0 ? kPlayStatePlaying : kPlayStatePaused);
    GetDirectorManager().ProcessCommands();
    EXPECT_EQ(root->states.size(), 15u);
    // The callback holds a reference to the local counter, while the playable lives on until
    // TearDown destroys the graph. Clearing it keeps a late notification from reaching a variable
    // that no longer exists.
    root->onState = nullptr;
}

TEST_F(Graph, ManualModeStopsAndPlayStaysOutOfThePhaseLists)
{
    RecordingPlayable* root = AddPlayable(*graph);
    AddOutput(*graph, root);
    Start();
    ASSERT_EQ(GetDirectorManager().GetJobGraphs(2).size(), 1u) << "native playables are prepared on jobs";
    // The new mode reaches the phase lists when the commands run, not at the call itself.
    graph->SetUpdateMode(kUpdateManually);
    GetDirectorManager().ProcessCommands();
    EXPECT_TRUE(GetDirectorManager().GetJobGraphs(2).empty());
    graph->Stop();
    graph->Play();
    // The graph counts as playing here, before the commands run, and running them must still not
    // put it into a phase list.
    EXPECT_TRUE(graph->IsPlaying());
    GetDirectorManager().ProcessCommands();
    EXPECT_TRUE(GetDirectorManager().GetJobGraphs(2).empty());
    EXPECT_TRUE(GetDirectorManager().GetMainGraphs(2).empty());
}

TEST_F(Graph, TheEnginePauseFlagReachesPlayingGraphs)
{
    RecordingPlayable* root = AddPlayable(*graph);
    AddOutput(*graph, root);
    // This second graph is not played, so its playable must record no pause. The fixture doesn't
    // know the graph, which is why the test destroys it at the end.
    PlayableGraph* stopped = CreateGraph("stopped");
    RecordingPlayable* idle = AddPlayable(*stopped);
    Start();
    // The flag is set through one manager interface and read back through the other, so this also
    // checks that the two stay in step.
    GetPlayableDirectorManager().SetPaused(true);
    EXPECT_TRUE(GetDirectorManager().IsPaused());
    GetPlayableDirectorManager().SetPaused(false);
    EXPECT_FALSE(GetDirectorManager().IsPaused());
    EXPECT_EQ(root->pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(idle->pauses.empty()) << "only playing graphs hear of it";
    DestroyNow(stopped);
}

// What the traversal callbacks write to. They receive it as a void pointer and cast it back, so
// the address passed to TraversePlayables must be that of this type.
struct TraversalRecord
{
    std::vector<std::string> events;
    std::vector<Playable*> order;
};

TEST_F(Graph, TraversalVisitsDepthFirstWithWeightsAndOutputIndices)
{
    RecordingPlayable* root = AddPlayable(*graph);
    RecordingPlayable* a = AddPlayable(*graph);
    RecordingPlayable* b = AddPlayable(*graph);
    RecordingPlayable* leaf = AddPlayable(*graph);
    // With two outputs the leaf can be connected through port 1, so a reported index of 1 can't be
    // confused with a default of 0.
    leaf->SetOutputCount(2);
    ASSERT_TRUE(Connect(a, 0, root, -1));
    ASSERT_TRUE(Connect(b, 0, root, -1));
    ASSERT_TRUE(Connect(leaf, 1, b, -1));
    root->SetInputWeight(1, 0.5f);
    b->SetInputWeight(0, 0.5f);
    const std::vector<Playable*> names = {root, a, b, leaf};
    // The traversal callbacks capture nothing, so the name lookup has to be reachable through
    // statics. They point at this test's locals and are set before the traversal uses them.
    static const std::vector<Playable*>* s_Names = nullptr;
    s_Names = &names;
    auto name = [](Playable& p) { return std::to_string(std::find(s_Names->begin(), s_Names->end(), &p) - s_Names->begin()); };
    static std::string (*s_Name)(Playable&) = nullptr;
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
    s_Name = +name;
    TraversalRecord record;
    TraversePlayables(
        *root,
        [](Playable& p, Playable*, float w, int index, void* u) {
            static_cast<TraversalRecord*>(u)->events.push_back("pre " + s_Name(p) + " " + std::to_string(w) + " " + std::to_string(index));
        },
        [](Playable& p, Playable*, float, int, void* u) { static_cast<TraversalRecord*>(u)->events.push_back("post " + s_Name(p)); },
        &record);
    // Names are positions in the list above. A pre event comes before the inputs and the post
    // event after them. Weights multiply on the way down: b has 0.5, and the leaf has 0.5 * 0.5 =
    // 0.25.
    const std::vector<std::string> expected = {
        "pre 0 1.000000 0", "pre 1 1.000000 0", "post 1", "pre 2 0.500000 0", "pre 3 0.250000 1", "post 3", "post 2", "post 0",
    };
    EXPECT_EQ(record.events, expected);
}
}  // namespace
