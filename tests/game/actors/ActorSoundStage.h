// The game's sounds for an actor test: a real audio manager on the
// host-stepped output, the object factory's sound channels over it, and
// the audio service's names of sounds, each defined on a tone clip the
// stage writes as a WAV file, so a sound an actor starts really plays.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/flow/SoundChannelManager.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "platform/audiokit/HostSettings.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/game/actors/ScriptModuleJoin.h"
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"

namespace actortest
{
// A 440 Hz tone of the length as a clip, its WAV file written in the
// folder (the file system's current one); the clip joins `clips`, which
// its owner destroys.
inline rt::Ref<ZeruzEngine::AudioClip> ToneClip(zeruz_test::TempDir& dir, const std::string& name, float seconds, int rate,
                                                std::vector<AudioClip*>& clips)
{
    const int frames = static_cast<int>(seconds * rate);
    std::vector<float> tone(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        tone[static_cast<size_t>(i)] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / rate));
    const std::string file = name + ".wav";
    dir.Write(file, kittest::WavBytes(1, 1, rate, 16, kittest::Pcm16(tone)));
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->m_Resource.m_Source = file.c_str();
    clip->m_Resource.m_Size = zeruz_test::ReadFile(dir.File(file)).size();
    clip->m_Frequency = rate;
    clip->m_Channels = 1;
    clip->m_BitsPerSample = 16;
    clip->m_Length = seconds;
    clips.push_back(clip);
    return rt::FromObject<ZeruzEngine::AudioClip>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(clip)));
}

class ActorSoundStage
{
public:
    static constexpr int kRate = 48000;

    ActorSoundStage()
    {
        JoinScriptModule("ZeruzEngine.AudioModule.dll");
        m_OwnFileSystem = GetFileSystem() == nullptr;
        CreateFileSystem();
        m_PreviousFolder = GetFileSystem()->SetCurrentDirectory(m_Dir.Path().c_str());
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
        m_Manager = Produce<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->m_SampleRate = kRate;
        m_Manager->m_DSPBufferSize = 1024;
        m_Manager->AwakeFromLoad(0);
        // Held through handles: a stage lives in a test fixture, whose
        // memory the collector does not scan, so a plain reference there
        // would let the services it hands back be collected meanwhile.
        m_PreviousFactory = Hold(Game::Services::m_hObjectFactory.Get());
        m_PreviousAudio = Hold(Game::Services::m_hAudio.Get());
        Game::Services::m_hObjectFactory = static_cast<Game::ObjectFactory*>(rt::NewObject(rt::ClassOf<Game::ObjectFactory>()));
        Game::Services::m_hObjectFactory->m_hSoundChannels = rt::New<Game::SoundChannelManager>(16, 50.0f, rt::Ref<ZeruzEngine::AnimationCurve>());
        Game::Services::m_hObjectFactory->m_hSceneUtil = rt::New<Game::SceneUtil>();
        Game::Services::m_hAudio = static_cast<Game::GameAudioManager*>(rt::NewObject(rt::ClassOf<Game::GameAudioManager>()));
        Game::Services::m_hAudio->m_hIdByName = rt::New<Game::Dictionary<rt::Ref<System::String>, int32_t>>();
    }
    // The owner stops the channels (Channels()->StopAll()) while the
    // voices' objects still exist, before its world goes.
    ~ActorSoundStage()
    {
        Game::Services::m_hObjectFactory = static_cast<Game::ObjectFactory*>(Release(m_PreviousFactory));
        Game::Services::m_hAudio = static_cast<Game::GameAudioManager*>(Release(m_PreviousAudio));
        for (AudioClip* c : m_Clips)
            DestroySingleObject(c);
        DestroySingleObject(m_Manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_SDL);
        GetFileSystem()->SetCurrentDirectory(m_PreviousFolder.c_str());
        if (m_OwnFileSystem)
            DestroyFileSystem();
    }
    ActorSoundStage(const ActorSoundStage&) = delete;
    ActorSoundStage& operator=(const ActorSoundStage&) = delete;

    rt::Ref<Game::SoundChannelManager> Channels() { return Game::Services::m_hObjectFactory->m_hSoundChannels; }

    // A sound of the id under the name: a 440 Hz tone of the length.
    void Define(int32_t id, const std::string& name, float seconds)
    {
        rt::Ref<Game::SoundDefinition> d = rt::New<Game::SoundDefinition>();
        d->m_iId = id;
        d->m_hClip = ToneClip(m_Dir, name, seconds, kRate, m_Clips);
        Channels()->m_hDefinitions->Add(id, d);
        Game::Services::m_hAudio->m_hIdByName->set_Item(rt::NewString(name.c_str()), id);
    }

private:
    template <class T>
    static T* Produce()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }

    zeruz_test::TempDir m_Dir;
    bool m_OwnFileSystem = false;
    core::string m_PreviousFolder;
    AudioManager* m_Manager = nullptr;
    std::vector<AudioClip*> m_Clips;
    static RuntimeGCHandle Hold(System::Object* o) { return o != nullptr ? RuntimeGCHandleNew(reinterpret_cast<RuntimeObject*>(o), false) : 0; }
    static System::Object* Release(RuntimeGCHandle h)
    {
        if (h == 0)
            return nullptr;
        auto* o = reinterpret_cast<System::Object*>(RuntimeGCHandleGetTarget(h));
        RuntimeGCHandleFree(h);
        return o;
    }
    RuntimeGCHandle m_PreviousFactory = 0;
    RuntimeGCHandle m_PreviousAudio = 0;
};
}  // namespace actortest
