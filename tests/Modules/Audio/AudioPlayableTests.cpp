// Audio playables give up their channel groups when the kit's system closes,
// on a real graph under a real audio manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/Audio/Public/Director/AudioPlayable.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "tests/Modules/Audio/AudioTestSupport.h"

namespace
{
// Playables in a test share one log through a reference, so the order of callbacks across several
// playables can be compared as a single list.
class RecordingAudioPlayable : public AudioPlayable
{
public:
    RecordingAudioPlayable(const char* n, std::vector<std::string>& l) : name(n), log(l) {}
    void ReleaseResources(FMOD::System* system) override
    {
        log.push_back(std::string("resources ") + name + (system != nullptr ? " with system" : " without system"));
    }
    // Logs first and then runs the base release. The base call is what clears the group and its
    // flags, so without it the state checks after the log checks would fail.
    void ReleaseChannelGroup() override
    {
        log.push_back(std::string("group ") + name);
        AudioPlayable::ReleaseChannelGroup();
    }
    const char* name;
    std::vector<std::string>& log;
};

// A Playable that is not an AudioPlayable, for placing in the middle of a chain.
class OtherKindPlayable : public Playable
{
public:
    OtherKindPlayable() : Playable(nullptr, nullptr, 0) {}
};

struct AudioPlayableGraph : ::testing::Test
{
    AudioManagerFixture fixture;
    PlayableGraph* graph = CreateGraph("audio playables");
    std::vector<std::string> log;

    // The graph is destroyed and the director's commands are processed inside the destructor body,
    // while log and the audio manager still exist. Members are destroyed after the body, and the
    // playables hold a reference to log.
    ~AudioPlayableGraph() override
    {
        DestroyGraph(graph->GetHandle());
        GetDirectorManager().ProcessCommands();
    }
    template<class T, class... Args>
    T* Add(Args&&... args)
    {
        T* p = ZERUZ_NEW(T, kMemDirector, std::forward<Args>(args)...);
        graph->AddPlayable(p);
        return p;
    }
    FMOD::ChannelGroup* NewGroup(const char* name)
    {
        FMOD::ChannelGroup* group = nullptr;
        EXPECT_EQ(fixture.manager->GetFMODSystem()->createChannelGroup(name, &group), FMOD_OK);
        return group;
    }
    AudioPlayableOutput* AddOutput(Playable* source)
    {
        AudioPlayableOutput* output = ZERUZ_NEW(AudioPlayableOutput, kMemDirector, graph, 0u);
        graph->AddOutput(output);
        output->SetSourcePlayable(source);
        return output;
    }
};
}  // namespace

TEST_F(AudioPlayableGraph, ClosingTheSystemReleasesInnerGroupsFirst)
{
    // Connect makes inner an input of outer. Resources are released on the way down (outer, then
    // inner) and groups on the way back up (inner, then outer), so a nested group goes before the
    // group around it.
    RecordingAudioPlayable* outer = Add<RecordingAudioPlayable>("outer", log);
    RecordingAudioPlayable* inner = Add<RecordingAudioPlayable>("inner", log);
    ASSERT_TRUE(Connect(inner, 0, outer, -1));
    outer->SetChannelGroup(NewGroup("outer"), true);
    inner->SetChannelGroup(NewGroup("inner"), true);
    outer->SetGroupConnected(true);
    outer->SetFlag(kPlayablePassThrough, true);
    AudioPlayableOutput* output = AddOutput(outer);
    // Checked before closing as well, so that the true answer at the end is known to come from the
    // release.
    ASSERT_FALSE(output->NeedsRebuild());

    fixture.manager->CloseFMOD();
    EXPECT_EQ(log, (std::vector<std::string>{"resources outer with system", "resources inner with system", "group inner", "group outer"}));
    for (AudioPlayable* p : {static_cast<AudioPlayable*>(outer), static_cast<AudioPlayable*>(inner)})
    {
        EXPECT_EQ(p->GetChannelGroup(), nullptr);
        EXPECT_FALSE(p->OwnsChannelGroup());
        EXPECT_FALSE(p->IsGroupConnected());
    }
    EXPECT_FALSE(outer->HasFlag(kPlayablePassThrough));
    EXPECT_TRUE(output->NeedsRebuild());
}

TEST_F(AudioPlayableGraph, OtherKindsAreWalkedWithoutCallbacks)
{
    // The chain is outer <- between <- inner. A walk that stopped at the first playable of another
    // kind would leave inner's group in place.
    RecordingAudioPlayable* outer = Add<RecordingAudioPlayable>("outer", log);
    OtherKindPlayable* between = Add<OtherKindPlayable>();
    RecordingAudioPlayable* inner = Add<RecordingAudioPlayable>("inner", log);
    ASSERT_TRUE(Connect(between, 0, outer, -1));
    ASSERT_TRUE(Connect(inner, 0, between, -1));
    // Outer gets no group, yet "group outer" is expected in the log: the callback also runs on a
    // playable that has nothing to release.
    inner->SetChannelGroup(NewGroup("inner"), true);
    AudioPlayableOutput* output = AddOutput(outer);
    output->ReleaseAudioResources();
    EXPECT_EQ(log, (std::vector<std::string>{"resources outer with system", "resources inner with system", "group inner", "group outer"}));
    EXPECT_EQ(inner->GetChannelGroup(), nullptr) << "reached through the playable of the other kind";
}

TEST_F(AudioPlayableGraph, AGroupThePlayableDoesNotOwnIsClearedWithoutARelease)
{
    // Passing false as the second argument marks the group as not owned, so the release drops the
    // pointer and the connected flag but leaves the group itself alive.
    RecordingAudioPlayable* borrower = Add<RecordingAudioPlayable>("borrower", log);
    FMOD::ChannelGroup* shared = NewGroup("shared");
    borrower->SetChannelGroup(shared, false);
    borrower->SetGroupConnected(true);
    AudioPlayableOutput* output = AddOutput(borrower);
    output->ReleaseAudioResources();
    EXPECT_EQ(borrower->GetChannelGroup(), nullptr);
    EXPECT_FALSE(borrower->IsGroupConnected());
    // Still a live group: its owner releases it.
    EXPECT_EQ(shared->setVolume(0.25f), FMOD_OK);
    // Reading back the 0.25 just written shows that the handle still reaches a working group. The
    // test made the group, so the test releases it.
    float volume = 0.0f;
    EXPECT_EQ(shared->getVolume(&volume), FMOD_OK);
    EXPECT_EQ(volume, 0.25f);
    EXPECT_EQ(shared->release(), FMOD_OK);
}

TEST_F(AudioPlayableGraph, AnOutputWithoutASourceIsLeftAlone)
{
    // With a null source there is nothing to walk, and since nothing was released no rebuild is
    // asked for.
    AudioPlayableOutput* output = AddOutput(nullptr);
    output->ReleaseAudioResources();
    EXPECT_FALSE(output->NeedsRebuild());
    EXPECT_TRUE(log.empty());
}
