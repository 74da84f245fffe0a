// The director's audio clock against the audio module's DSP clock, with the
// kit's output stepped by the test.
#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioModule.h"
#include "tests/Modules/Audio/AudioTestSupport.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"

using namespace directortest;

namespace
{
TEST(DirectorAudioClock, FollowsTheSteppedDspClock)
{
    AudioManagerFixture fixture(FMOD_OUTPUTTYPE_NOSOUND_STEPPED, false);
    fixture.manager->m_SampleRate = 48000;
    fixture.manager->m_DSPBufferSize = 1024;
    fixture.manager->AwakeFromLoad(0);
    CreateAudioModule();
    IAudio* audio = GetAudioModuleInterface();
    ASSERT_NE(audio, nullptr);
    FMOD::System* system = fixture.manager->GetFMODSystem();
    ASSERT_EQ(system->stepOutput(1), FMOD_OK);

    DirectorManager& director = GetDirectorManager();
    director.GetFrameValues() = DirectorFrameValues();
    UseFixedDelta(1.0f / 60.0f);
    PlayableGraph* graph = CreateGraph("audio clock");
    RecordingPlayable* root = AddPlayable(*graph);
    AddOutput(*graph, root);
    graph->Play();
    director.ProcessCommands();

    const double rate = audio->GetOutputSampleRate();
    const double block = audio->GetDSPBufferSize();
    ASSERT_EQ(rate, 48000.0);
    const uint64_t start = audio->GetDSPClock();
    uint64_t first = 0;  // the clock of the first frame, where the time starts
    double elapsed = 0.0, previous = 0.0;
    for (int frame = 0; frame < 600; ++frame)
    {
        elapsed += 1.0f / 60.0f;
        // The mixer renders whole blocks ahead of the game clock, as an
        // output device pulls them.
        while (static_cast<double>(audio->GetDSPClock() - start) < elapsed * rate)
            ASSERT_EQ(system->stepOutput(1), FMOD_OK);
        director.SampleTime();
        director.RunPhase(2);
        const double t = root->GetTime();
        if (frame == 0)
        {
            first = audio->GetDSPClock();
            ASSERT_EQ(t, 0.0) << "no delta in the first frame";
        }
        ASSERT_GE(t, previous) << "frame " << frame;
        // A block of mixer quantisation, and the frame's own step: the drift
        // compares the clock with the position the last frame reached.
        ASSERT_NEAR(t, static_cast<double>(audio->GetDSPClock() - first) / rate, (block + rate / 60.0) / rate) << "frame " << frame;
        previous = t;
    }

    // The mixer jumps ahead: the game-time position follows at once.
    const uint64_t gameTime = director.GetFrameValues().gameTimePosition;
    ASSERT_EQ(system->stepOutput(10), FMOD_OK);
    director.SampleTime();
    EXPECT_EQ(director.GetFrameValues().gameTimePosition, audio->GetDSPClock());
    EXPECT_GT(director.GetFrameValues().gameTimePosition, gameTime + 2 * 1024);

    // Resuming resets the clock: the next frame has no delta.
    director.RunPhase(2);
    director.SetPaused(true);
    director.SetPaused(false);
    const double before = root->GetTime();
    ASSERT_EQ(system->stepOutput(1), FMOD_OK);
    Frame();
    EXPECT_EQ(root->GetTime(), before);
    Frame();
    EXPECT_GT(root->GetTime(), before);

    DestroyNow(graph);
    DestroyAudioModule();
}
}  // namespace
