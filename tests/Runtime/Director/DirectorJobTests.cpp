// Native-only graphs prepared on job workers against the same graphs on the
// main thread: times, delays, weights and notifications must be identical.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "Runtime/Jobs/JobQueue.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"

using namespace directortest;

namespace
{
// The comparison is exact, with no tolerance for the floating-point members, because the job path
// must do the same arithmetic as the main thread.
struct PlayableState
{
    double time, previous, delay;
    uint32_t flags;
    std::vector<int> states;
    std::vector<float> weights;
    bool operator==(const PlayableState&) const = default;
};

// Graphs of mixers over leaves with seeded speeds, delays, wrap modes and
// weights, run for a number of frames; every playable's state afterwards.
std::vector<PlayableState> RunGraphs(unsigned seed, bool onJobs)
{
    // Both runs draw the same numbers in the same order, so one seed builds identical graphs. An
    // extra draw on one path would shift everything after it.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<PlayableGraph*> graphs;
    std::vector<RecordingPlayable*> playables;
    for (int g = 0; g < 8; ++g)
    {
        PlayableGraph* graph = CreateGraph("jobs");
        graph->SetUpdateMode(kUpdateByScaledTime);
        std::vector<RecordingPlayable*> level{AddPlayable(*graph)};
        AddOutput(*graph, level[0]);
        for (int depth = 0; depth < 3; ++depth)
        {
            std::vector<RecordingPlayable*> next;
            for (RecordingPlayable* parent : level)
                for (int c = 0; c < 3; ++c)
                {
                    RecordingPlayable* child = AddPlayable(*graph);
                    child->SetSpeed(0.5 + unit(random));
                    if (unit(random) < 0.3)
                        child->SetDelay(unit(random) * 0.4);
                    if (unit(random) < 0.2)
                        PausePlayable(*child);
                    // The draw is below 1, so the truncated product is 0, 1 or 2.
                    child->SetTimeWrapMode(static_cast<int>(unit(random) * 3));
                    child->SetDuration(0.2 + unit(random));
                    EXPECT_TRUE(Connect(child, 0, parent, -1));
                    // Weight c belongs to the child just connected, which relies on the
                    // connections taking the parent's inputs in order.
                    parent->SetInputWeight(c, static_cast<float>(unit(random)));
                    next.push_back(child);
                }
            // Levels are appended in creation order, 1 + 3 + 9 + 27 = 40 playables a graph and 320
            // in all, so an index names the same playable in each run.
            playables.insert(playables.end(), level.begin(), level.end());
            level = next;
        }
        playables.insert(playables.end(), level.begin(), level.end());
        graph->Play();
        graphs.push_back(graph);
    }
    GetDirectorManager().ProcessCommands();
    if (!onJobs)
    {
        for (PlayableGraph* graph : graphs)
            graph->CheckJobSafety();
        GetDirectorManager().ProcessCommands();
    }
    // Without this check both runs could take the same path and the comparison would prove
    // nothing.
    EXPECT_EQ(GetDirectorManager().GetJobGraphs(2).size(), onJobs ? graphs.size() : 0u);
    for (int frame = 0; frame < 40; ++frame)
        Frame();
    std::vector<PlayableState> out;
    for (RecordingPlayable* p : playables)
    {
        // The state is copied out before the graphs are destroyed, since the playables go with
        // them.
        PlayableState s{p->GetTime(), p->GetPreviousTime(), p->GetDelay(), p->GetFlags(), p->states, {}};
        for (int i = 0; i < p->GetInputCount(); ++i)
            s.weights.push_back(p->GetInputWeight(i));
        out.push_back(s);
    }
    for (PlayableGraph* graph : graphs)
        DestroyGraph(graph->GetHandle());
    GetDirectorManager().ProcessCommands();
    return out;
}

TEST(DirectorJobs, OneAndManyWorkersMatchTheMainThread)
{
    // Forty frames of 1/30 s make about 1.33 s, longer than any duration set (below 1.2 s), so
    // playables can run past their end.
    UseFixedDelta(1.0f / 30.0f);
    // ZERUZ_TEST_SEED replays a failed run.
    const char* replay = std::getenv("ZERUZ_TEST_SEED");
    const unsigned seed = replay != nullptr ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    // The reference is taken before this test creates a job queue.
    const std::vector<PlayableState> reference = RunGraphs(seed, false);
    for (int workers : {1, 4})
    {
        CreateJobQueue("Job", "Worker", workers);
        const std::vector<PlayableState> onJobs = RunGraphs(seed, true);
        DestroyJobQueue();
        ASSERT_EQ(onJobs.size(), reference.size());
        for (size_t i = 0; i < reference.size(); ++i)
            EXPECT_TRUE(onJobs[i] == reference[i]) << "playable " << i << " with " << workers << " workers";
    }
    // Something actually moved.
    size_t advanced = 0;
    for (const PlayableState& s : reference)
        advanced += s.time > 0.0 ? 1 : 0;
    // Equal states would also come from graphs that stood still, so more than 80 of the 320
    // playables must have advanced.
    EXPECT_GT(advanced, reference.size() / 4);
}
}  // namespace
