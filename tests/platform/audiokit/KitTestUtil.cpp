/*
 * Starts audio systems for the tests, records what they mix, and builds or reads back the clips
 * they use. StartSystem applies each setting before init and hands ownership to a SystemPtr, whose
 * deleter releases the system. Capture::Attach puts a user unit on the master group, and each
 * mixed block then reaches CaptureRead, which finds its Capture through the unit's user data.
 * WavBytes and Pcm16 build clips in memory from little-endian fields, while ReadAll and ReadFloats
 * turn sounds and files back into floats to compare.
 */
#include "tests/platform/audiokit/KitTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kittest
{
SystemPtr StartSystem(const SystemOptions& o)
{
    FMOD::System* system = nullptr;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_EQ(FMOD_OK, FMOD::System_Create(&system));
    if (!system)
        return nullptr;
    bool ok = system->setOutput(o.output) == FMOD_OK && system->setSoftwareFormat(o.rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR) == FMOD_OK &&
              system->setDSPBufferSize(o.block, 4) == FMOD_OK && system->setSpeakerMode(o.speakers) == FMOD_OK &&
              system->setSoftwareChannels(o.softwareChannels) == FMOD_OK;
    if (ok && !o.file.empty())
        ok = system->setOutputFileName(o.file.c_str()) == FMOD_OK;
    if (ok)
        ok = system->init(o.maxChannels, FMOD_INIT_NORMAL, nullptr) == FMOD_OK;
    EXPECT_TRUE(ok) << "system start-up failed";
    if (!ok)
    {
        // No SystemPtr owns the system yet, so this path releases it by hand.
        system->release();
        return nullptr;
    }
    return SystemPtr(system);
}

namespace
{
FMOD_RESULT CaptureRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned length, int inchannels, int outchannels)
{
    void* ud = nullptr;
    state->instance->getUserData(&ud);
    auto* capture = static_cast<Capture*>(ud);
    capture->channels = outchannels;
    std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned>(inchannels));
    // Blocks are appended without a gap: with stereo blocks of 1024 frames, the second block
    // starts at index 2048.
    capture->samples.insert(capture->samples.end(), in, in + static_cast<size_t>(length) * inchannels);
    return FMOD_OK;
}
}

void Capture::Attach(FMOD::System* system)
{
    FMOD_DSP_DESCRIPTION desc{};
    std::strcpy(desc.name, "capture");
    desc.read = CaptureRead;
    // The unit keeps this address, so the Capture must not move or be destroyed while blocks are
    // still being mixed.
    desc.userdata = this;
    ASSERT_EQ(FMOD_OK, system->createDSP(&desc, &dsp));
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));
    ASSERT_EQ(FMOD_OK, master->addDSP(dsp, nullptr));
}

namespace
{
void Put16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
}

std::string WavBytes(uint16_t tag, int channels, int rate, int bits, const std::string& data, int blockAlign, const std::string& extraFormat)
{
    // Zero derives the frame size: 2 channels of 16 bits give 4 bytes. Formats under 8 bits per
    // frame must pass their own, since 1 * 4 / 8 is 0.
    if (blockAlign == 0)
        blockAlign = channels * bits / 8;
    std::string fmt;
    Put16(fmt, tag);
    Put16(fmt, static_cast<unsigned>(channels));
    Put32(fmt, static_cast<uint32_t>(rate));
    Put32(fmt, static_cast<uint32_t>(rate * blockAlign));
    Put16(fmt, static_cast<unsigned>(blockAlign));
    Put16(fmt, static_cast<unsigned>(bits));
    fmt += extraFormat;
    std::string body = "WAVE";
    body += "fmt ";
    Put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    body += "data";
    Put32(body, static_cast<uint32_t>(data.size()));
    body += data;
    std::string file = "RIFF";
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

std::string Pcm16(const std::vector<float>& interleaved)
{
    std::string s;
    for (float v : interleaved)
    {
        // Truncates toward zero, so 0.25 becomes 8191 and -1 becomes -32767.
        const int q = static_cast<int>(v * 32767.0f);
        Put16(s, static_cast<unsigned>(static_cast<uint16_t>(static_cast<int16_t>(q))));
    }
    return s;
}

bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::string Quote(const std::string& path)
{
    // A quote cannot be escaped inside single quotes, so each one closes the string, adds \' and
    // reopens it.
    std::string out = "'";
    for (char c : path)
    {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::vector<float> ReadFloats(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file gives an empty vector, and trailing bytes short of a float are dropped: 10
    // bytes give 2 floats.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

std::vector<float> ReadAll(FMOD::Sound* sound)
{
    std::vector<float> out;
    std::vector<float> chunk(4096 * 8);
    for (;;)
    {
        unsigned got = 0;
        const FMOD_RESULT r = sound->readData(chunk.data(), static_cast<unsigned>(chunk.size() * sizeof(float)), &got);
        // Appended before the result is checked, so a last partial read that also reports the end
        // is kept.
        out.insert(out.end(), chunk.begin(), chunk.begin() + got / sizeof(float));
        if (r != FMOD_OK || got == 0)
            break;
    }
    return out;
}

long FirstNonZero(const std::vector<float>& v, int channels, int channel)
{
    for (size_t i = static_cast<size_t>(channel); i < v.size(); i += static_cast<size_t>(channels))
        if (v[i] != 0.0f)
            return static_cast<long>(i / static_cast<size_t>(channels));
    return -1;
}
}
