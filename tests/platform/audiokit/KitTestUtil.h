// Shared helpers for the audio kit tests: systems on the host-stepped
// outputs, a capture unit, clips written by the tests themselves or by sox.
#pragma once
#include "platform/audiokit/AudioKit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kittest
{
#define KIT_OK(expr) ASSERT_EQ(FMOD_OK, (expr)) << #expr << ": " << FMOD_ErrorString(expr)

struct SystemOptions
{
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_NOSOUND_STEPPED;
    int rate = 48000;
    unsigned block = 1024;
    FMOD_SPEAKERMODE speakers = FMOD_SPEAKERMODE_STEREO;
    int maxChannels = 128;
    int softwareChannels = 128;
    std::string file;
};

struct SystemRelease
{
    void operator()(FMOD::System* s) const { s->release(); }
};
using SystemPtr = std::unique_ptr<FMOD::System, SystemRelease>;

// Creates and starts a system; null (with a test failure) when that fails.
SystemPtr StartSystem(const SystemOptions& options = {});

// A user unit that records every block that passes through it.
struct Capture
{
    std::vector<float> samples; // interleaved, as mixed
    int channels = 0;
    FMOD::DSP* dsp = nullptr;
    // Inserts the unit at the head of the master group.
    void Attach(FMOD::System* system);
};

// A RIFF WAVE file of the given format tag and raw sample bytes.
std::string WavBytes(uint16_t tag, int channels, int rate, int bits, const std::string& data, int blockAlign = 0, const std::string& extraFormat = "");
// 16-bit PCM frames from floats in -1..1.
std::string Pcm16(const std::vector<float>& interleaved);

// Runs a shell command; true when it exits with 0.
bool Shell(const std::string& command);
// Raw 32-bit floats of a file.
std::vector<float> ReadFloats(const std::string& path);
std::string Quote(const std::string& path);

// Decodes a whole sound through readData.
std::vector<float> ReadAll(FMOD::Sound* sound);

// First index whose value is not zero; -1 when none.
long FirstNonZero(const std::vector<float>& v, int channels, int channel);
}
