#include "tests/Modules/Audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/audiokit/HostSettings.h"

namespace
{
class AudioEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterAudioManagerClass();
        InitializeObjectModel();
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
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

void AudioManagerFixture::Destroy()
{
    if (!manager)
        return;
    DestroySingleObject(manager);
    SetManagerPtrInContext(kAudioManager, nullptr);
    manager = nullptr;
}
