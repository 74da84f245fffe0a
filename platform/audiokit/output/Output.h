// Output back ends: where mixed blocks go and who drives the mixing.
#pragma once
#include "platform/audiokit/AudioKit.h"
#include <memory>
#include <string>

namespace audiokit
{
// The mixer as the outputs see it: one call makes one block of
// channels x blockLength interleaved floats.
class MixSource
{
public:
    virtual ~MixSource() = default;
    virtual void MixBlock(float* out) = 0;
};

struct OutputSettings
{
    int rate = 48000;
    int channels = 2;
    unsigned blockLength = 1024;
    int numBuffers = 4;
    int driver = 0;
    std::string fileName;
    unsigned mixerStackSize = 0;
};

class Output
{
public:
    virtual ~Output() = default;
    // Starts mixing (a thread, a device callback) or, for host-stepped
    // outputs, only prepares.
    virtual FMOD_RESULT Start(const OutputSettings& settings, MixSource* mixer) = 0;
    virtual void Stop() = 0;
    virtual bool HostStepped() const { return false; }
    virtual FMOD_RESULT Step(unsigned) { return FMOD_ERR_OUTPUT_STEPPED; }
};

struct OutputEntry
{
    FMOD_OUTPUTTYPE type;
    const char* name;
    const char* driverName; // the one driver each output offers
    bool (*canRun)();
    std::unique_ptr<Output> (*create)();
};

// The table of outputs; AUTODETECT resolves to the platform device.
const OutputEntry* FindOutput(FMOD_OUTPUTTYPE type);
std::string GetAutomaticOutputFile();

std::unique_ptr<Output> CreateNullOutput();
std::unique_ptr<Output> CreateSteppedOutput();
std::unique_ptr<Output> CreateWavOutput();
std::unique_ptr<Output> CreateSdlOutput();
bool SdlOutputCanRun();
}
