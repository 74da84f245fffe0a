/*
 * Brings up the engine for the audio tests and gives them a manager, a log recorder and generated
 * WAV data. A global googletest environment registers the classes and starts the object model and
 * file system before the first test runs, because managers and components are produced through
 * that object model. The fixture then makes an audio manager, publishes it in the context slot
 * and, unless told otherwise, wakes it. Log capture goes through one static pointer, so a single
 * capture receives entries at a time.
 */
#include "tests/Modules/Audio/AudioTestSupport.h"

#include "Modules/Audio/Public/AudioListener.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/audiokit/HostSettings.h"

namespace
{
// A body under the name the audio components look for, so that a source or
// listener can be put on one without the physics module.
class TestAudioBody : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(TestAudioBody)
public:
    explicit TestAudioBody(MemLabelId label) : Zeruz::Component(label) {}
};
RuntimeTypeRecord TestAudioBody::s_TypeRecord;

class AudioEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterAudioClasses();
        RegisterObjectClass(&TestAudioBody::s_TypeRecord, {"Rigidbody", "", 54, TypeOf<Zeruz::Component>(), false, false},
                            &ProduceObjectOfClass<TestAudioBody>, sizeof(TestAudioBody), "Test", nullptr);
        InitializeObjectModel();
        CreateFileSystem();
    }
    // Shuts down in the reverse order of SetUp.
    void TearDown() override
    {
        DestroyFileSystem();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// googletest owns the environment and deletes it, so this pointer must not be deleted here.
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new AudioEnvironment);

AudioLogCapture* s_Capture = nullptr;
bool Capture(const LogEntry& entry)
{
    if (s_Capture)
    {
        s_Capture->lines.push_back(entry.message);
        s_Capture->modes.push_back(entry.mode);
    }
    return true;
}
}

AudioLogCapture::AudioLogCapture()
{
    s_Capture = this;
    SetLogEntryCallback(&Capture);
}
AudioLogCapture::~AudioLogCapture()
{
    SetLogEntryCallback(nullptr);
    s_Capture = nullptr;
}
bool AudioLogCapture::Contains(const std::string& text) const { return CountContaining(text) > 0; }
// Counts lines, not occurrences: a line holding the text twice adds 1.
size_t AudioLogCapture::CountContaining(const std::string& text) const
{
    size_t n = 0;
    for (const std::string& l : lines)
        n += l.find(text) != std::string::npos;
    return n;
}

AudioManager* MakeAudioManager()
{
    auto* m = static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    m->Reset();
    return m;
}

// With awake false, the caller can still set fields such as the sample rate and must then call
// AwakeFromLoad itself, as MixerRig does.
AudioManagerFixture::AudioManagerFixture(FMOD_OUTPUTTYPE automaticOutput, bool awake)
{
    audiokit::SetAutomaticOutput(automaticOutput);
    manager = MakeAudioManager();
    SetManagerPtrInContext(kAudioManager, manager);
    if (awake)
        manager->AwakeFromLoad(0);
}

AudioManagerFixture::~AudioManagerFixture()
{
    Destroy();
    audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_SDL);
    audiokit::SetAllOutputsUnavailable(false);
}

// May be called more than once: MixerRig calls it early, and the destructor's later call finds a
// null manager and returns.
void AudioManagerFixture::Destroy()
{
    if (!manager)
        return;
    DestroySingleObject(manager);
    SetManagerPtrInContext(kAudioManager, nullptr);
    manager = nullptr;
}

std::string MakeWav(int rate, int frames)
{
    std::string out;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](uint16_t v) { out.push_back(static_cast<char>(v & 0xFF)), out.push_back(static_cast<char>(v >> 8)); };
    // Two bytes per mono 16-bit frame. For 4 frames the data is 8 bytes, the RIFF size field 36 +
    // 8 = 44, and the whole file 52 bytes, since that field leaves out the first 8.
    const uint32_t dataBytes = static_cast<uint32_t>(frames) * 2;
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    // A ramp from 0 to 29700 that restarts every 100 frames; the top stays below the 16-bit limit
    // of 32767.
    for (int i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>((i % 100) * 300));
    return out;
}
