// The car drive actor and its rig over a real audio manager on the
// host-stepped output: a car object with real sources on real clips under
// its sound object, a car animator and a rider animator running a
// controller compiled in the test, and a player 0 whose driving state the
// tests set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "game/actors/CarDriveActor.h"
#include "game/actors/CarRig.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/SoundChannelManager.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "platform/audiokit/HostSettings.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "tests/game/actors/ActorSessionFixture.h"
#include "tests/game/actors/ActorSoundStage.h"
#include "tests/game/actors/ActorTestControllers.h"
#include "tests/platform/audiokit/KitTestUtil.h"
#include "tests/support/TempDir.h"

namespace glyphtest
{
// Makes the native material that the glow test wraps and gives a colour; that test destroys it
// through the wrapper.
Object* NewNativeMaterial();
}

namespace cartest
{
using namespace Game;
namespace Z = ZeruzEngine;

// The session behind player 0. It ignores the runner's registration, so the fixture links the
// runner by hand, and it answers every on-screen question with one flag.
struct CarSession : GameFlowController
{
    bool m_bOnScreen = true;
    void RegisterLevelRunner(Ref<LevelRunner>) override {}
    bool IsCharacterOnScreen(int32_t) override { return m_bOnScreen; }
    ZERUZ_CLASS(CarSession, GameFlowController, "Game.dll", "CarDriveTests", "CarSession") {}
};

// Makes a native engine object of exactly type T. It is neither reset nor awakened here, so the
// caller does both in the order the type needs, and later destroys it.
template <class T>
T* CarProduce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

constexpr int kCarRate = 48000;
// A game frame is 16.7 ms while the output steps 21.3 ms per frame, so sound positions run ahead
// of the game time in these tests.
constexpr float kCarFrame = 1.0f / 60.0f;

// Without a parent the object becomes a root. With one it is attached without keeping its world
// pose, so its local position stays as made and it lands on the parent.
Ref<Z::GameObject> CarObject(const char* name, Ref<Z::GameObject> parent)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    return go;
}

// Only the game objects are linked to each other; the node itself merely keeps its object and that
// object's transform.
Ref<SceneNode> CarNode(const char* name, Ref<SceneNode> parent)
{
    Ref<SceneNode> n = rt::New<SceneNode>();
    n->m_hGameObject = CarObject(name, parent != nullptr ? parent->m_hGameObject : nullptr);
    n->m_hTransform = n->m_hGameObject->get_transform();
    return n;
}

// The sources and animators are wrapped by their modules' own classes.
void CarJoinModules()
{
    MonoManager& scripts = GetMonoManager();
    for (const char* assembly : {"ZeruzEngine.AudioModule.dll", "ZeruzEngine.AnimationModule.dll"})
    {
        const core::string name(assembly, kMemString);
        // Every test's set-up comes through here, so a name already listed is passed over and the
        // lists do not grow from test to test.
        if (std::find(scripts.m_AssemblyNames.begin(), scripts.m_AssemblyNames.end(), name) != scripts.m_AssemblyNames.end())
            continue;
        scripts.m_AssemblyNames.push_back(name);
        // Names and types are parallel lists: both get their entry before the manager awakes again
        // and reads them.
        scripts.m_AssemblyTypes.push_back(2);
        scripts.AwakeFromLoad(0);
    }
}

// The hash to compare with an animator state's short name hash, and to pass where the actor takes
// a state or a zone.
int32_t CarHash(const char* name)
{
    return Z::Animator::StringToHash(rt::NewString(name));
}

// Builds a whole car level in small for each test: audio output, tunables, sound channels, player
// 0 with an animated model, the screen character and the car with its actor. Tests set fields on
// the player, run frames through Frame() and read the rig, the sources and the animators back.
// BuildCar() can replace the car within a test; the rest stays until TearDown.
class CarDrive : public actortest::ActorSessionFixture<CarSession>
{
protected:
    void SetUp() override
    {
        ActorSessionFixture::SetUp();
        CarJoinModules();
        // The clips' files are opened through the file system.
        m_OwnFileSystem = GetFileSystem() == nullptr;
        CreateFileSystem();
        // The tone clips name their WAV files without a folder, so the current directory must be
        // the temporary one for as long as sources can open them.
        m_PreviousFolder = GetFileSystem()->SetCurrentDirectory(m_Dir.Path().c_str());
        // Chosen before the manager awakes. From here on the sound output advances only when a
        // test steps it, which makes play positions repeatable.
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_NOSOUND_STEPPED);
        m_Manager = CarProduce<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->m_SampleRate = kCarRate;
        m_Manager->m_DSPBufferSize = 1024;
        m_Manager->AwakeFromLoad(0);
        // The session's own registration of runners does nothing, so the link is made here.
        m_Session->m_hRunner = m_Runner;

        // The services outlive a test, so what they held is kept and TearDown puts it back.
        m_PreviousTunables = Services::m_hTunables;
        Services::m_hTunables = static_cast<GameTunables*>(rt::NewObject(rt::ClassOf<GameTunables>()));
        m_Tunables = CarObject("Tunables", nullptr)->AddComponent<ActorTunables>();
        Services::m_hTunables->m_hActorTunables = m_Tunables;
        m_PreviousFactory = Services::m_hObjectFactory;
        Services::m_hObjectFactory = static_cast<ObjectFactory*>(rt::NewObject(rt::ClassOf<ObjectFactory>()));
        // The rig's combo sounds go through these channels, while the engine, rev, idle and state
        // sounds have sources of their own under the car.
        Services::m_hObjectFactory->m_hSoundChannels = rt::New<SoundChannelManager>(16, 50.0f, Ref<Z::AnimationCurve>());
        Services::m_hObjectFactory->m_hSceneUtil = rt::New<SceneUtil>();
        // Ids run on from 501: i = 0 defines id 501 on the clip combo1, i = 1 defines 502 on
        // combo2.
        for (int32_t i = 0; i < CarRig::kComboSounds; ++i)
            Define(kComboBase + i, ("combo" + std::to_string(i + 1)).c_str());

        // Tests address layers by index, so their order matters: 0 is the base layer, 1 Extra, 2
        // Steer and 3 Pose. The first state of each is its default. The rider and the car run this
        // same controller, so a state name that is present for one is present for the other.
        m_Controller = actortest::CompileTestController(
            {{"Base Layer", {"Idle", "Jump", "Land"}, 1.0f},
             {"Extra", {"Empty"}, 0.0f},
             {"Steer", {"Empty", "SeatedDrive", CarRig::kTurnLeftState, CarRig::kTurnRightState, CarRig::kLeftEdgeState, CarRig::kRightEdgeState,
                        CarRig::kDriftEndLeftState, CarRig::kDriftEndRightState},
              1.0f},
             {"Pose", {"Empty", "ZoneA", CarRig::kTurnLeftState, CarRig::kTurnRightState, CarRig::kLeftEdgeState, CarRig::kRightEdgeState,
                       CarRig::kDriftEndLeftState, CarRig::kDriftEndRightState},
              0.0f}},
            {{CarDriveActor::kParamA, databuilder::kControllerFloat, 0.0f, 0, false},
             {CarDriveActor::kParamB, databuilder::kControllerFloat, 0.0f, 0, false},
             {CarDriveActor::kParamC, databuilder::kControllerFloat, 0.0f, 0, false},
             {CarDriveActor::kParamD, databuilder::kControllerBool, 0.0f, 0, false},
             {CarDriveActor::kSpeedParam, databuilder::kControllerFloat, 0.0f, 0, false}});

        // Player 0 rides at the body node; its model has an animator.
        Ref<Player> p = rt::New<Player>();
        p->m_hRootNode = CarNode("Root", nullptr);
        p->m_hPivotNode = CarNode("Pivot", p->m_hRootNode);
        p->m_hBodyNode = CarNode("Body", p->m_hPivotNode);
        // The nodes above stay at the origin, so the body's world position is (1, 2, 3), which the
        // car must take over when it follows the rider.
        p->m_hBodyNode->m_hTransform->set_localPosition(Z::Vector3(1.0f, 2.0f, 3.0f));
        // The ride's pivots, which the car's ride mode re-parents.
        p->m_hWheelPivot = CarNode("WheelPivot", p->m_hPivotNode);
        p->m_hWheelPivotInner = CarNode("WheelPivotInner", p->m_hWheelPivot);
        Ref<CharacterModel> model = CarObject("Model", p->m_hBodyNode->m_hGameObject)->AddComponent<CharacterModel>();
        // The model gets its animator before the player gets the model.
        model->SetAnimator(AnimatorOn(model->get_gameObject()));
        p->SetModel(model);
        // The first two values are the sideways limits, -10 and 10; the edge test puts the player
        // at -9, one unit from the left one.
        p->m_vBounds = Z::Vector4(-10.0f, 10.0f, 0.0f, 0.0f);
        AddCharacter(0, p);
        // Player 12 carries the screen object the car hides.
        Ref<Character> screen = rt::New<Character>();
        Ref<CharacterModel> screenModel = CarObject("ScreenModel", nullptr)->AddComponent<CharacterModel>();
        // The actor looks this child up by name under the screen character's model, and a restart
        // must turn its renderer off.
        m_Screen = CarObject(CarDriveActor::kHiddenChild, screenModel->get_gameObject())->AddComponent<Z::MeshRenderer>();
        screen->SetModel(screenModel);
        AddCharacter(CarDriveActor::kScreenPlayer, screen);

        // Comes last, because the actor's Init works with the runner, the services and player 0
        // set up above.
        BuildCar(true);
    }
    // Takes everything down in the reverse of its dependencies: playing voices first, then the
    // objects that own sources and animators, then the controller and the clips those used, and
    // last the audio manager and the file system.
    void TearDown() override
    {
        // Has to happen while the service still holds this test's factory and the voices' objects
        // still exist.
        Services::m_hObjectFactory->m_hSoundChannels->StopAll();
        Services::m_hObjectFactory = m_PreviousFactory;
        m_PreviousFactory = nullptr;
        Services::m_hTunables = m_PreviousTunables;
        m_PreviousTunables = nullptr;
        // The car and the tunables object are destroyed outright, ahead of the base fixture's
        // world reset and heap collection.
        for (Ref<Z::Object> o : {Ref<Z::Object>(m_Car), Ref<Z::Object>(m_Tunables->get_gameObject())})
            Z::Object::DestroyImmediate(o.Get());
        // The references are dropped before the base fixture collects the managed heap, so that
        // the wrappers can go in that collection.
        m_Car = nullptr;
        m_Tunables = nullptr;
        m_Screen = nullptr;
        m_Actor = nullptr;
        ActorSessionFixture::TearDown();
        // Lets the director work off its commands after the world is reset and before the
        // controller is destroyed.
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(m_Controller);
        // No source is left to use the clips by now, and the audio manager is still there for
        // their destruction.
        for (AudioClip* c : m_Clips)
            DestroySingleObject(c);
        DestroySingleObject(m_Manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        audiokit::SetAutomaticOutput(FMOD_OUTPUTTYPE_SDL);
        // The folder goes back before the file system may be destroyed, since the call needs one.
        // A file system that existed before the test is kept.
        GetFileSystem()->SetCurrentDirectory(m_PreviousFolder.c_str());
        if (m_OwnFileSystem)
            DestroyFileSystem();
    }

    // The animator comes back disabled, so it moves only when a test or the actor updates it.
    Ref<Z::Animator> AnimatorOn(Ref<Z::GameObject> go) { return actortest::ControlledTestAnimator(go, m_Controller); }
    // A 440 Hz tone of the length, as a clip.
    Ref<Z::AudioClip> Clip(const std::string& name, float seconds) { return actortest::ToneClip(m_Dir, name, seconds, kCarRate, m_Clips); }
    // Two seconds is far longer than the wait between two combo steps, so a sound just started is
    // still playing when a test asks.
    void Define(int32_t id, const char* name)
    {
        Ref<SoundDefinition> d = rt::New<SoundDefinition>();
        d->m_iId = id;
        d->m_hClip = Clip(name, 2.0f);
        Services::m_hObjectFactory->m_hSoundChannels->m_hDefinitions->Add(id, d);
    }
    // The blend of 0.25 and the distance of 77 are marks: they differ from the 1 and 30 of the
    // spatial settings, so a test can tell whether the settings reached the source.
    Ref<Z::AudioSource> Source(const char* name, Ref<Z::GameObject> parent, float seconds = 2.0f)
    {
        Ref<Z::AudioSource> s = CarObject(name, parent)->AddComponent<Z::AudioSource>();
        s->set_clip(Clip(name, seconds));
        s->set_spatialBlend(0.25f);
        s->set_maxDistance(77.0f);
        return s;
    }
    // Makes the car's object tree, then its actor. The rig picks its sources by the names of these
    // children, so the whole tree must stand before Init. With spatial false the settings
    // component is left out and the sources keep their own values.
    void BuildCar(bool spatial)
    {
        // A test may build a second car; the first is destroyed so that only one follows the
        // player.
        if (m_Car != nullptr)
            Z::Object::DestroyImmediate(m_Car.Get());
        m_Car = CarObject("Car", nullptr);
        m_Model = m_Car->AddComponent<CarModel>();
        m_Model->m_hAnimator = AnimatorOn(m_Car);
        // These two carry the wheel prefix as well, but as spinning parts they are kept out of the
        // model's rolling wheels.
        for (const char* name : {"WheelFront", "WheelBack"})
            m_Model->m_hSpinParts->Add(CarObject(name, m_Car)->get_transform());
        m_Model->m_hLeftHand = CarObject("LeftHand", m_Car)->get_transform();
        m_Model->m_hRightHand = CarObject("RightHand", m_Car)->get_transform();
        m_Model->m_hLeftFoot = CarObject("LeftFoot", m_Car)->get_transform();
        m_Model->m_hRightFoot = CarObject("RightFoot", m_Car)->get_transform();
        CarObject(CarRig::kLeftAnchor, m_Car);
        CarObject(CarRig::kRightAnchor, m_Car);
        Ref<Z::GameObject> sound = CarObject(CarRig::kSoundObject, m_Car);
        if (spatial)
        {
            Ref<SpatialSoundSettings> settings = sound->AddComponent<SpatialSoundSettings>();
            settings->m_fSpatialBlend = 1.0f;
            settings->m_hRolloff = rt::New<Z::AnimationCurve>();
            // The rolloff falls from 1 at distance 0 to 0 at distance 30; the time of the last key
            // becomes the sources' maximum distance.
            settings->m_hRolloff->AddKey(Z::Keyframe(0.0f, 1.0f));
            settings->m_hRolloff->AddKey(Z::Keyframe(30.0f, 0.0f));
        }
        Source(CarRig::kSpeedSource, sound);
        Source(CarRig::kRevSource, sound);
        Ref<Z::GameObject> layers = CarObject(CarRig::kEngineLayers, sound);
        // The rig uses the first two layers as the low and the high engine sound; the third stays
        // silent.
        for (const char* name : {"EngineLow", "EngineHigh", "EngineSpare"})
            Source(name, layers);
        // The idle clips last half a second, so that the switch from one to the next comes up many
        // times within a short test.
        Ref<Z::GameObject> idle = CarObject(CarRig::kIdlePool, sound);
        for (const char* name : {"IdleA", "IdleB"})
            Source(name, idle, 0.5f);
        Ref<Z::GameObject> states = CarObject(CarRig::kStateSounds, sound);
        Source("ZoneA", states);
        // A child without a source, which must not get an entry in the rig's state sources.
        CarObject("NoSound", states);
        m_Actor = m_Car->AddComponent<CarDriveActor>();
        // Must be set before Init: an actor without a model makes no rig, and the loop below
        // writes into that rig.
        m_Actor->m_hCarModel = m_Model;
        m_Actor->Init(m_Runner);
        // Points the rig's combo table at the ids defined in SetUp, so entry 0 plays sound 501.
        for (int32_t i = 0; i < CarRig::kComboSounds; ++i)
            m_Actor->m_hRig->m_aComboSounds->data()[i] = kComboBase + i;
    }
    Ref<Player> P() { return rt::Cast<Player>(m_Characters[0]); }
    // The rig is replaced with the car, so it is fetched anew rather than kept across a
    // BuildCar().
    Ref<CarRig> Rig() { return m_Actor->m_hRig; }
    // Every source the rig mixes, speed source first.
    std::vector<Ref<Z::AudioSource>> AllSources()
    {
        std::vector<Ref<Z::AudioSource>> all = {Rig()->m_hSpeedSource, Rig()->m_hRevSource};
        for (auto list : {Rig()->m_hEngineLayers, Rig()->m_hIdlePool, Rig()->m_hStateSources})
            for (int32_t i = 0; i < list->get_Count(); ++i)
                all.push_back(list->get_Item(i));
        return all;
    }
    // The zero-length update applies a state change that was asked for but not yet taken up;
    // without it the old state would be read.
    int32_t CarState(int32_t layer)
    {
        m_Model->m_hAnimator->Update(0.0f);
        return m_Model->m_hAnimator->GetCurrentAnimatorStateInfo(layer).get_shortNameHash();
    }
    // A frame of the actor's passes at the level time.
    void Frame(float levelTime, float dt = kCarFrame)
    {
        // Set before the passes run, so that code reading the unscaled time sees the same step.
        // The passes then go in the order early, after the players, late, and the audio moves last
        // with the volumes they set.
        GameSessionState::SetUnscaledDeltaTime(dt);
        m_Actor->TickEarly(dt, levelTime);
        m_Actor->TickAfterPlayers(dt, levelTime);
        m_Actor->TickLate(dt, levelTime);
        // One mix buffer of the output (1024 samples, 21.3 ms) a frame.
        m_Manager->Update(dt, dt);
        m_Manager->GetFMODSystem()->stepOutput(1);
    }
    // Player 0 drifting to the left at the speed ratio 0.5 (speed 20 of 40).
    void Drift(bool on)
    {
        // Switching the drift off keeps the speed at 20 and clears only the three sideways values,
        // so the car drives on straight.
        Ref<Player> p = P();
        p->m_fSpeed = 20.0f;
        p->m_fLateralVelocity = on ? -2.0f : 0.0f;
        p->m_vSteer = Z::Vector2(on ? -0.5f : 0.0f, 0.0f);
        p->m_fSlide = on ? -0.5f : 0.0f;
    }
    // The id of the first combo sound; step n plays 501 + n - 1, up to the last one.
    static constexpr int32_t kComboBase = 501;
    zeruz_test::TempDir m_Dir;
    core::string m_PreviousFolder;
    bool m_OwnFileSystem = false;
    AudioManager* m_Manager = nullptr;
    // The native clips this fixture owns; ToneClip() adds to the list and TearDown destroys them.
    std::vector<AudioClip*> m_Clips;
    AnimatorController* m_Controller = nullptr;
    Ref<GameTunables> m_PreviousTunables;
    Ref<ObjectFactory> m_PreviousFactory;
    Ref<ActorTunables> m_Tunables;
    Ref<Z::GameObject> m_Car;
    Ref<CarModel> m_Model;
    // Replaced by BuildCar() together with the car and the model, so a test that rebuilds must not
    // hold on to an earlier one.
    Ref<CarDriveActor> m_Actor;
    Ref<Z::MeshRenderer> m_Screen;
};

// The scale is the time since frame 900 over one second, held between 0 and 1. Frame 930 is half a
// second past it and gives 0.5; frame 2000 is far past and gives 1.
TEST_F(CarDrive, ARestartUpToFrame900IsSilentAndTheSoundsRiseOverTheNextSecond)
{
    struct Case { int32_t frame; float scale; } cases[] = {{0, 0.0f}, {900, 0.0f}, {930, 0.5f}, {960, 1.0f}, {2000, 1.0f}};
    for (const Case& c : cases)
    {
        SeekTo(m_Actor, c.frame);
        EXPECT_FLOAT_EQ(Rig()->m_fVolumeScale, c.scale) << c.frame;
    }
    // From a restart at 900 the fade reaches 1 a second later and stays.
    SeekTo(m_Actor, 900);
    struct Step { float time; float scale; } steps[] = {{15.0f, 0.0f}, {15.25f, 0.25f}, {15.75f, 0.75f}, {16.0f, 1.0f}, {20.0f, 1.0f}};
    for (const Step& s : steps)
    {
        // The fade is called directly with a level time. The result follows that time and not the
        // number of calls: 15.25 gives 0.25 after only two.
        m_Actor->FadeInSounds(kCarFrame, s.time);
        EXPECT_NEAR(Rig()->m_fVolumeScale, s.scale, 1e-5f) << s.time;
    }
    // The restart hid player 12's screen object and put the rider in its seat.
    EXPECT_FALSE(m_Screen->get_enabled());
    Ref<Z::Animator> rider = P()->GetModel()->m_hAnimator;
    rider->Update(0.0f);
    // Layer 2 is the controller's Steer layer, where the restart plays the seated state.
    EXPECT_EQ(rider->GetCurrentAnimatorStateInfo(2).get_shortNameHash(), CarHash(CarDriveActor::kRiderState));
    // The car's ride mode set up the car pivot; the ride-mode code -1 is
    // kept beside it and leaves the ride mode as it is.
    EXPECT_NE(P()->m_hCarPivot, nullptr);
    EXPECT_EQ(P()->m_eRideMode, 2);
    EXPECT_EQ(P()->m_iRideModeCode, -1);
}

// Every renderer under the car, an inactive one too, joins player 0's
// renderer entries as an added entry with its own block, so the player's
// renderer effects reach the car.
TEST_F(CarDrive, EveryRendererOfTheCarJoinsPlayerZerosRendererEntries)
{
    // These renderers are added after SetUp built the car, so the actor's Init is run again to
    // find them.
    Ref<Z::MeshRenderer> body = CarObject("Body", m_Car)->AddComponent<Z::MeshRenderer>();
    Ref<Z::GameObject> hidden = CarObject("Hidden", m_Car);
    Ref<Z::MeshRenderer> lamp = CarObject("Lamp", hidden)->AddComponent<Z::MeshRenderer>();
    // The parent is switched off, which makes the lamp inactive in the tree although its own
    // object is on.
    hidden->SetActive(false);
    m_Actor->Init(m_Runner);
    for (Z::MeshRenderer* r : {body.Get(), lamp.Get()})
    {
        int32_t found = 0;
        for (int32_t i = 0; i < P()->m_hRendererEntries->get_Count(); ++i)
            if (Ref<PlayerRendererEntry> e = P()->m_hRendererEntries->get_Item(i); e->m_hRenderer.Get() == r)
            {
                ++found;
                EXPECT_TRUE(e->m_bAdded);
                EXPECT_NE(e->m_hBlock, nullptr);
            }
        // Exactly one entry each: a renderer that was missed gives 0 and one entered twice gives
        // 2.
        EXPECT_EQ(found, 1) << rt::ToUtf8(r->get_gameObject()->get_name().Get());
    }
    EXPECT_EQ(P()->m_hExtraBlocks->get_Count(), 0) << "not as bare blocks of the character's";
}

TEST_F(CarDrive, OnlyAnimationKindsZeroTwoAndThreeReachTheCar)
{
    SeekTo(m_Actor, 1000);
    ASSERT_EQ(CarState(0), CarHash("Idle"));
    // The refused kinds come first, while the car is still in Idle, so one that slipped through
    // would show as a change of state. After that each accepted row asks for a state other than
    // the current one.
    struct Case { int32_t kind; const char* state; bool reaches; } cases[] = {
        {1, "Jump", false}, {4, "Jump", false}, {7, "Land", false}, {-1, "Land", false},
        {0, "Jump", true}, {2, "Land", true}, {3, "Jump", true}};
    int32_t expected = CarHash("Idle");
    for (const Case& c : cases)
    {
        // With the flag at 0 the state is taken at once, so the zero-length update in CarState()
        // is enough to see it.
        m_Actor->OnCharacterAnimation(c.kind, CarHash(c.state), 0, 0.0f);
        if (c.reaches)
            expected = CarHash(c.state);
        EXPECT_EQ(CarState(0), expected) << c.kind;
    }
    // With the flag set the car cross-fades over the given time.
    m_Actor->OnCharacterAnimation(2, CarHash("Idle"), 1, 0.5f);
    // A tenth of a second into a fade of half a second, so the transition is still running.
    m_Model->m_hAnimator->Update(0.1f);
    EXPECT_TRUE(m_Model->m_hAnimator->IsInTransition(0));
}

// The rider in the car rides onto a jump of its track and lands: the
// session hands each to the level's car, whose animator takes the rider's
// own "Jump" and "Land" states, cross-faded; with the runner's effects off
// the car stays as it was.
TEST_F(CarDrive, TheCarJumpsAndLandsWithItsRiderWhileTheRunnersEffectsAreOn)
{
    SeekTo(m_Actor, 1000);
    // The session's jump and landing go to the runner's level component, so the actor has to be
    // installed as that.
    m_Runner->m_hLevelComponent = m_Actor;
    ASSERT_EQ(CarState(0), CarHash("Idle"));
    Ref<Player> p = P();
    p->SetSportCarMode(true);
    p->m_hTrack = gametest::StraightTrack(10.0f);
    // A jump of player 0's route (group 1) over the track's second tenth
    // to its half, a second long.
    Ref<TrackDetour> jump = rt::New<TrackDetour>();
    // The jump covers the stretch from 0.1 to 0.5 of the track; the rides below, to 0.15 and 0.2,
    // both fall inside it.
    jump->m_fDuration = 1.0f, jump->m_fValue = 0.5f, jump->m_fStart = 0.1f, jump->m_fEnd = 0.5f;
    jump->m_fBlendIn = 0.1f, jump->m_fBlendOutStart = 0.9f;
    jump->m_vStartUp = jump->m_vUp = jump->m_vEndUp = Z::Vector3(0, 1, 0);
    jump->m_vStartForward = jump->m_vForward = jump->m_vEndForward = Z::Vector3(0, 0, 1);
    jump->m_iPlatformIndex = -1;
    p->m_hTrack->GetDetourGroup(1)->Add(jump);
    p->m_fGroundTime = 2.0f;
    p->m_bOnSegment = true;
    // Puts the rider at the fraction u of its track and updates its pose, which is where entering
    // the jump is noticed.
    const auto rideTo = [&](float u) {
        p->m_fSegmentTime = u;
        p->UpdatePose(true, kCarFrame, 17.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    };
    // A running transition proves a cross-fade and not a hard switch. The full second that follows
    // finishes it, so that the state read is the one faded to.
    const auto fadesTo = [&](const char* state) {
        m_Model->m_hAnimator->Update(0.0f);
        EXPECT_TRUE(m_Model->m_hAnimator->IsInTransition(0)) << state;
        m_Model->m_hAnimator->Update(1.0f);
        EXPECT_EQ(CarState(0), CarHash(state));
    };
    rideTo(0.15f);
    ASSERT_TRUE(p->IsScriptedStateActive());
    fadesTo("Jump");
    p->EndSegment();
    fadesTo("Land");

    // The second ride enters and ends the jump as before. The car is already in Land, so the state
    // alone would prove little; that no transition has started is what shows both events were held
    // back.
    m_Runner->m_bCharacterEffects = false;
    rideTo(0.2f);
    ASSERT_TRUE(p->IsScriptedStateActive());
    p->EndSegment();
    m_Model->m_hAnimator->Update(0.0f);
    EXPECT_FALSE(m_Model->m_hAnimator->IsInTransition(0));
    EXPECT_EQ(CarState(0), CarHash("Land"));
}

// The parts copy the rider's wheel spin as their x angle only while the flag is set. It starts
// cleared, so the spin of 30 leaves them at 0 in the first frame.
TEST_F(CarDrive, Command13SpinsThePartsWithTheRollAndCommand12FreezesThem)
{
    SeekTo(m_Actor, 1000);
    Ref<Z::Transform> wheel = m_Model->m_hSpinParts->get_Item(1);
    P()->m_fWheelSpin = 30.0f;
    Frame(17.0f);
    EXPECT_NEAR(wheel->get_localEulerAngles().x, 0.0f, 1e-3f);
    m_Actor->OnScriptCommand(nullptr, 13, 0.0f);
    for (float roll : {30.0f, 45.0f})
    {
        P()->m_fWheelSpin = roll;
        Frame(17.0f);
        EXPECT_NEAR(wheel->get_localEulerAngles().x, roll, 1e-3f);
        EXPECT_NEAR(m_Model->m_hSpinParts->get_Item(0)->get_localEulerAngles().x, roll, 1e-3f);
    }
    m_Actor->OnScriptCommand(nullptr, 12, 0.0f);
    P()->m_fWheelSpin = 60.0f;
    Frame(17.0f);
    // Frozen means kept at the last angle, 45, neither returned to 0 nor moved on to 60.
    EXPECT_NEAR(wheel->get_localEulerAngles().x, 45.0f, 1e-3f);
    // Other values change neither flag.
    m_Actor->OnScriptCommand(nullptr, 14, 0.0f);
    EXPECT_FALSE(m_Actor->m_bSpinParts);
    m_Actor->OnScriptCommand(nullptr, 10, 0.0f);
    EXPECT_TRUE(m_Actor->m_bIKOnCar);
    m_Actor->OnScriptCommand(nullptr, 11, 0.0f);
    EXPECT_FALSE(m_Actor->m_bIKOnCar);
}

// The model's wheels (its descendants named with the wheel prefix, the
// spinning parts aside) roll through the rider's distance over their
// radius, half their height, on top of their authored turn, frame after
// frame of the actor's passes; a rider at rest leaves them where they are.
TEST_F(CarDrive, TheWheelsRollThroughTheRidersDistanceOverTheirRadius)
{
    // One wheel hangs directly under the car and the other one level deeper, under an axle, so the
    // search has to go through all descendants.
    Ref<Z::Transform> wheel = CarObject("WheelLeft", m_Car)->get_transform();
    // An authored turn that is not zero shows whether the roll is put on top of it or replaces it.
    const Z::Quaternion authored = Z::Quaternion::Euler(0.0f, 0.0f, 90.0f);
    wheel->set_localRotation(authored);
    wheel->set_localScale(Z::Vector3(0.6f, 0.6f, 0.3f));
    Ref<Z::Transform> rear = CarObject("WheelRear", CarObject("Axle", m_Car))->get_transform();
    rear->set_localScale(Z::Vector3(0.6f, 0.6f, 0.3f));
    // The wheels are gathered in Setup, which has to run again now that the new ones exist.
    m_Model->Setup();
    ASSERT_EQ(m_Model->m_hWheels->get_Count(), 2) << "the two spinning parts named so are not wheels";
    SeekTo(m_Actor, 1000);
    P()->m_fSpeed = 6.0f;
    // 6 a second over a radius of 0.3: 20 radians a second.
    const float perFrame = 6.0f * kCarFrame / 0.3f * Z::kRad2Deg;
    // Each frame adds 6 / 60 / 0.3 = 0.333 radians, about 19.1 degrees, so the fourth frame stands
    // at about 76.4.
    for (int frame = 1; frame <= 4; ++frame)
    {
        Frame(17.0f);
        const float angle = std::fmod(perFrame * static_cast<float>(frame), 360.0f);
        // A quaternion and its negative are the same turn, so the size of the dot product is
        // compared with 1. The roll is multiplied on the right, about the wheel's own axis after
        // its authored turn.
        EXPECT_GT(std::fabs(Z::Quaternion::Dot(wheel->get_localRotation(), authored * Z::Quaternion::Euler(angle, 0.0f, 0.0f))), 1.0f - 1e-5f) << frame;
        EXPECT_GT(std::fabs(Z::Quaternion::Dot(rear->get_localRotation(), Z::Quaternion::Euler(angle, 0.0f, 0.0f))), 1.0f - 1e-5f) << frame;
        EXPECT_NEAR(m_Model->m_fWheelAngle, angle, 1e-3f) << frame;
    }
    const Z::Quaternion held = wheel->get_localRotation();
    P()->m_fSpeed = 0.0f;
    Frame(17.0f);
    EXPECT_GT(std::fabs(Z::Quaternion::Dot(wheel->get_localRotation(), held)), 1.0f - 1e-6f);
    // The spinning parts follow only the roll, which the rider holds at 0.
    EXPECT_NEAR(m_Model->m_hSpinParts->get_Item(0)->get_localEulerAngles().x, 0.0f, 1e-3f);
}

// The model's property blocks, one per renderer: a drift's intensity glows
// each from its material's own colour (white without one) towards the
// level's drift colour and pushes it to its renderer; a restart takes the
// glow off again, and the restart's animator reset zeroes the parameters
// the car mirrors.
TEST_F(CarDrive, ADriftGlowsEveryRendererTowardsTheLevelsDriftColourUntilTheRestart)
{
    // Two renderers, one with a red material and one without any, cover both sources of the base
    // colour.
    Ref<Z::MeshRenderer> body = CarObject("Body", m_Car)->AddComponent<Z::MeshRenderer>();
    Ref<Z::Material> red = rt::FromObject<Z::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(glyphtest::NewNativeMaterial())));
    Ref<System::String> colour = rt::NewString(CarModel::kColorProperty);
    red->SetColor(colour, Z::Color(1.0f, 0.0f, 0.0f, 1.0f));
    body->set_sharedMaterial(red);
    Ref<Z::MeshRenderer> lamp = CarObject("Lamp", m_Car)->AddComponent<Z::MeshRenderer>();
    m_Model->Setup();
    // One block for each renderer. Setup runs after both are added, since it is what makes the
    // blocks.
    ASSERT_EQ(m_Model->m_hBlocks->get_Count(), 2);
    SeekTo(m_Actor, 1000);
    // Reads back what the renderer really holds. A block without the colour gives (0, 0, 0, 0),
    // which stands for nothing pushed.
    auto pushed = [&](Ref<Z::MeshRenderer> r) {
        Ref<Z::MaterialPropertyBlock> block = rt::New<Z::MaterialPropertyBlock>();
        r->GetPropertyBlock(block);
        return block->GetColor(colour);
    };
    // No drift yet: nothing pushed, each renderer shows its material.
    Frame(17.0f);
    EXPECT_TRUE(pushed(body) == Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    const Z::Color drift = m_Runner->GetLevelColor(CarModel::kDriftColorSlot);
    Drift(true);
    // Half a second of drifting, long enough for combo steps to raise the intensity.
    for (int i = 0; i < 30; ++i)
        Frame(17.0f);
    const float glow = Rig()->GetDriftIntensity();
    ASSERT_GT(glow, 0.2f) << "the combo steps flashed the drift";
    // The expected mix starts at the base colour and goes the glow's share of the way: a glow of
    // 0.25 keeps three quarters of the red and adds a quarter of the drift colour.
    const Z::Color lit = Z::Color::Lerp(Z::Color(1.0f, 0.0f, 0.0f, 1.0f), drift, glow);
    const Z::Color white = Z::Color::Lerp(Z::Color(1.0f, 1.0f, 1.0f, 1.0f), drift, glow);
    auto near = [](Z::Color a, Z::Color b) { return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f && std::fabs(a.a - b.a) < 1e-5f; };
    EXPECT_TRUE(near(pushed(body), lit));
    EXPECT_TRUE(near(pushed(lamp), white));
    // A level component that is no runner glows towards white.
    m_Model->UpdateEffects(m_Car->get_transform(), 1.0f);
    // The car's transform is passed in place of a runner. At an intensity of 1 nothing of the red
    // is left, so the result is exactly white.
    EXPECT_TRUE(pushed(body) == Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
    Ref<Z::Animator> car = m_Model->m_hAnimator;
    // Both parameters get values other than their defaults, so the restart's reset can be seen.
    car->SetFloat(rt::NewString(CarModel::kTurnParam), 0.7f);
    car->SetBool(rt::NewString(CarModel::kGroundedParam), true);
    SeekTo(m_Actor, 1000);
    // The restart pushes the base colours again and does not empty the blocks: the body reads red,
    // not (0, 0, 0, 0).
    EXPECT_TRUE(pushed(body) == Z::Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(pushed(lamp) == Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(m_Model->m_fGlow, 0.0f);
    EXPECT_EQ(car->GetFloat(rt::NewString(CarModel::kTurnParam)), 0.0f);
    EXPECT_FALSE(car->GetBool(rt::NewString(CarModel::kGroundedParam)));
    // The test made this material itself, so the fixture's teardown does not destroy it by name.
    Z::Object::DestroyImmediate(red.Get());
}

// In one frame the actor first writes the rider's blended parameters and then copies them to the
// car. The speed ratio is 4 / 40 = 0.1, which halves the first parameter from 0.8 to 0.4, and the
// car must show 0.4 as well. The third and fourth parameters cross unchanged.
TEST_F(CarDrive, TheCarFollowsTheBodyAndMirrorsTheRidersParameters)
{
    SeekTo(m_Actor, 1000);
    Ref<Z::Animator> rider = P()->GetModel()->m_hAnimator;
    rider->SetFloat(rt::NewString(CarDriveActor::kParamA), 0.8f);
    rider->SetFloat(rt::NewString(CarDriveActor::kParamC), 0.3f);
    rider->SetBool(rt::NewString(CarDriveActor::kParamD), true);
    P()->m_fSpeed = 4.0f;  // ratio 0.1, half of the blend's range
    P()->m_fSteer = -0.5f;
    Frame(17.0f);
    EXPECT_NEAR(rider->GetFloat(rt::NewString(CarDriveActor::kParamA)), 0.4f, 1e-5f);
    EXPECT_NEAR(rider->GetFloat(rt::NewString(CarDriveActor::kParamB)), 0.05f, 1e-5f);
    EXPECT_NEAR(rider->GetFloat(rt::NewString(CarDriveActor::kSpeedParam)), 0.1f, 1e-5f);
    Ref<Z::Animator> car = m_Model->m_hAnimator;
    EXPECT_NEAR(car->GetFloat(rt::NewString(CarDriveActor::kParamA)), 0.4f, 1e-5f);
    EXPECT_NEAR(car->GetFloat(rt::NewString(CarDriveActor::kParamB)), 0.05f, 1e-5f);
    EXPECT_NEAR(car->GetFloat(rt::NewString(CarDriveActor::kParamC)), 0.3f, 1e-5f);
    EXPECT_TRUE(car->GetBool(rt::NewString(CarDriveActor::kParamD)));
    // The position given to the body node in SetUp: the car's root takes it over as it is.
    const Z::Vector3 at = m_Car->get_transform()->get_position();
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.0f, 1e-5f);
    EXPECT_NEAR(at.z, 3.0f, 1e-5f);
}

TEST_F(CarDrive, SpatialSettingsReachEverySourceAndWithoutThemTheSourcesKeepTheirOwn)
{
    for (bool spatial : {true, false})
    {
        BuildCar(spatial);
        const std::vector<Ref<Z::AudioSource>> all = AllSources();
        // The speed and rev sources, three engine layers, two idle sounds and one state sound. The
        // state child without a source is not among them.
        ASSERT_EQ(all.size(), 8u);
        for (const Ref<Z::AudioSource>& s : all)
        {
            ::AudioSource* native = static_cast<::AudioSource*>(s->GetCachedPtr());
            // The native source keeps its spatial blend as a curve, so the setting is read by
            // evaluating that at 0.
            EXPECT_FLOAT_EQ(EvaluateCurveWithoutCache(native->panLevelCustomCurve, 0.0f), spatial ? 1.0f : 0.25f) << spatial;
            EXPECT_FLOAT_EQ(s->get_maxDistance(), spatial ? 30.0f : 77.0f) << spatial;
            EXPECT_EQ(native->rolloffMode == ::AudioSource::kRolloffCustom, spatial) << spatial;
            // The custom curve is the settings' copy, over the range: half way down at 15.
            if (spatial)
            {
                // The native curve runs over 0 to 1 of the maximum distance, so 0.5 stands for 15
                // of 30.
                EXPECT_NEAR(EvaluateCurveWithoutCache(native->rolloffCustomCurve, 0.5f), 0.5f, 0.05f);
            }
        }
    }
}

// The sound for a step is 501 + min(step, 10) - 1: step 1 plays 501, step 10 plays 510, and steps
// 11 and 12 play 510 again.
TEST_F(CarDrive, TheEleventhAndLaterComboStepsPlayComboSoundTen)
{
    SeekTo(m_Actor, 1000);
    Ref<SoundChannelManager> channels = Services::m_hObjectFactory->m_hSoundChannels;
    Drift(true);
    // Each step waits its time, from the first step's down to the tenth's.
    for (int32_t step = 1; step <= 12; ++step)
    {
        const int32_t before = Rig()->m_iDriftCount;
        // Runs frames until the count moves, for one second at most, so that a step that never
        // comes fails the check below and does not hang the test.
        for (int32_t guard = 0; guard < 60 && Rig()->m_iDriftCount == before; ++guard)
            Frame(17.0f);
        ASSERT_EQ(Rig()->m_iDriftCount, step);
        const int32_t sound = kComboBase + std::min(step, 10) - 1;
        EXPECT_TRUE(channels->IsSoundPlaying(sound, nullptr)) << step;
        // The clip lasts two seconds. Left running, sound 510 of step 10 would make the checks of
        // steps 11 and 12 pass without a new start.
        channels->StopSound(sound, nullptr);
    }
    EXPECT_FALSE(channels->IsSoundPlaying(kComboBase, nullptr));
    // A drift to the left counts as side 1.
    EXPECT_EQ(Rig()->m_iDriftSide, 1);
    EXPECT_TRUE(Rig()->m_bDriftEndPending);
}

// The hold is 0.3 s, or 18 frames. A break of 12 frames (0.2 s) lies inside it. In the second
// break, 17 frames (0.283 s) still keep the count and three more (0.333 s) are past it.
TEST_F(CarDrive, ABrokenChainKeepsItsCountWhileTheHoldLasts)
{
    m_Tunables->m_fSportCarScoreResetDelay = 0.3f;
    SeekTo(m_Actor, 1000);
    Drift(true);
    for (int32_t guard = 0; guard < 120 && Rig()->m_iDriftCount < 3; ++guard)
        Frame(17.0f);
    ASSERT_EQ(Rig()->m_iDriftCount, 3);
    // A 0.2 s break keeps the count and the next drift scores step 4 at once.
    Drift(false);
    for (int32_t i = 0; i < 12; ++i)
        Frame(17.0f);
    EXPECT_EQ(Rig()->m_iDriftCount, 3);
    EXPECT_FALSE(Rig()->m_bDrifting);
    Drift(true);
    Frame(17.0f);
    EXPECT_EQ(Rig()->m_iDriftCount, 4);
    // A break longer than the hold clears it.
    Drift(false);
    for (int32_t i = 0; i < 17; ++i)
        Frame(17.0f);
    EXPECT_EQ(Rig()->m_iDriftCount, 4);
    for (int32_t i = 0; i < 3; ++i)
        Frame(17.0f);
    EXPECT_EQ(Rig()->m_iDriftCount, 0);
}

// Being hidden sets the volumes to 0 but does not stop the sources, so each can come back in the
// middle of its clip.
TEST_F(CarDrive, AHiddenPlayerSilencesEngineRevAndIdleWhileTheyPlay)
{
    SeekTo(m_Actor, 1000);
    Ref<Player> p = P();
    p->m_fLateralVelocity = 60.0f;  // 1 unit a frame: speed level 1
    // A second and a half at full speed level, so the smoothed volumes have settled before they
    // are read.
    for (int32_t i = 0; i < 90; ++i)
        Frame(17.0f);
    Ref<Z::AudioSource> low = Rig()->m_hEngineLayers->get_Item(0), high = Rig()->m_hEngineLayers->get_Item(1);
    Ref<Z::AudioSource> idle = Rig()->m_hIdlePool->get_Item(Rig()->m_iCurIdle);
    EXPECT_FLOAT_EQ(low->get_volume(), 1.0f);
    EXPECT_GT(high->get_volume(), 0.5f);
    EXPECT_GT(idle->get_volume(), 0.5f);
    EXPECT_FALSE(Rig()->m_hEngineLayers->get_Item(2)->get_isPlaying());
    // Driving: the rev rises.
    p->m_bDriveFlag = true;
    p->m_fDriveAmount = 1.0f;
    for (int32_t i = 0; i < 20; ++i)
        Frame(17.0f);
    // A third of a second of driving takes the rev nearly to full volume.
    EXPECT_GT(Rig()->m_hRevSource->get_volume(), 0.9f);
    EXPECT_TRUE(Rig()->m_hRevSource->get_isPlaying());
    p->m_bDriveFlag = false;
    for (int32_t i = 0; i < 3; ++i)
        Frame(17.0f);
    // One frame has to be enough: the volumes go straight to 0 and do not fade.
    p->m_bActive = false;
    Frame(17.0f);
    // The current idle source is looked up again, because a frame in between may have switched to
    // the other one.
    for (const Ref<Z::AudioSource>& s : {low, high, Rig()->m_hIdlePool->get_Item(Rig()->m_iCurIdle), Rig()->m_hRevSource})
    {
        EXPECT_FLOAT_EQ(s->get_volume(), 0.0f);
    }
    EXPECT_TRUE(low->get_isPlaying());
    EXPECT_TRUE(high->get_isPlaying());
    EXPECT_TRUE(Rig()->m_hIdlePool->get_Item(Rig()->m_iCurIdle)->get_isPlaying());
}

// Two sources take turns: when the current one comes within 0.25 s of its end, the other starts
// and the two overlap for that time.
TEST_F(CarDrive, TheIdleOneShotsFollowEachOtherWithAQuarterSecondCrossFade)
{
    SeekTo(m_Actor, 1000);
    // Half-second one-shots: the next one starts 0.25 s into the current.
    int32_t switches = 0;
    int32_t current = Rig()->m_iCurIdle;
    for (int32_t i = 0; i < 120; ++i)
    {
        Frame(17.0f);
        if (Rig()->m_iCurIdle != current)
        {
            ++switches;
            EXPECT_EQ(Rig()->m_iPrevIdle, current);
            current = Rig()->m_iCurIdle;
        }
        // A negative previous index means that no fade is running; otherwise the fade must still
        // be within its quarter second.
        if (Rig()->m_iPrevIdle >= 0)
        {
            EXPECT_LT(Rig()->m_fIdleElapsed, 0.25f);
        }
    }
    // Two sources: every switch goes to the other one once the current
    // one played past its length less 0.25 s, every 12 or 13 mix buffers.
    EXPECT_GE(switches, 8);
    EXPECT_LE(switches, 11);
}

TEST_F(CarDrive, ZonesTurnStateSoundsOnAndSteeringCrossFadesBothAnimators)
{
    SeekTo(m_Actor, 1000);
    // The zone's hash is the name hash of a state sound's object, which is how the rig finds the
    // source to raise.
    m_Actor->OnZoneChanged(CarHash("ZoneA"), true);
    for (int32_t i = 0; i < 10; ++i)
        Frame(17.0f);
    Ref<Z::AudioSource> zone = Rig()->m_hStateSources->get_Item(0);
    EXPECT_NEAR(zone->get_volume(), 1.0f, 1e-5f);
    EXPECT_TRUE(zone->get_isPlaying());
    m_Actor->OnZoneChanged(CarHash("ZoneA"), false);
    for (int32_t i = 0; i < 10; ++i)
        Frame(17.0f);
    // Leaving the zone fades the source out and then stops it, unlike a hidden player, whose
    // sources go on playing silently.
    EXPECT_FALSE(zone->get_isPlaying());
    // An unknown hash only cross-fades the pose layer.
    m_Actor->OnZoneChanged(CarHash("Nowhere"), true);
    // A hard right: lateral velocity above 4.
    P()->m_fLateralVelocity = 5.0f;
    Frame(17.0f);
    // Right is -1 here.
    EXPECT_EQ(Rig()->m_iSteerState, -1);
    // Half a second carries the cross-fade to its end, so that the current state is the one being
    // turned to.
    m_Model->m_hAnimator->Update(0.5f);
    EXPECT_EQ(CarState(2), CarHash(CarRig::kTurnRightState));
    Ref<Z::Animator> rider = P()->GetModel()->m_hAnimator;
    rider->Update(0.5f);
    // The rider takes the turn on its Pose layer, index 3, while the car takes it on Steer, index
    // 2.
    EXPECT_EQ(rider->GetCurrentAnimatorStateInfo(3).get_shortNameHash(), CarHash(CarRig::kTurnRightState));
    // Near the left edge.
    P()->m_fLateralVelocity = 0.0f;
    P()->m_fLateralOffset = -9.0f;
    Frame(17.0f);
    // The edge state is kept apart from the steer state; -9 is one unit from the limit of -10.
    EXPECT_EQ(Rig()->m_iEdgeState, -1);
}
}  // namespace cartest

namespace cartest
{
// The command aims each limb's effector at one of the model's four control transforms. Those
// targets are plain references that stay in place when the flag is cleared.
TEST_F(CarDrive, Command10PutsTheRidersHandsAndFeetOnTheCarsControls)
{
    Ref<IKKit::BipedComponent> ik = P()->GetModel()->get_gameObject()->AddComponent<IKKit::BipedComponent>();
    P()->GetModel()->m_hIK = ik;
    SeekTo(m_Actor, 1000);
    m_Actor->OnScriptCommand(nullptr, 10, 0.0f);
    // Listed in the order of the solver's limb indices, which the loop relies on: left hand, right
    // hand, left foot, right foot.
    const Ref<Z::Transform> controls[] = {m_Model->m_hLeftHand, m_Model->m_hRightHand, m_Model->m_hLeftFoot, m_Model->m_hRightFoot};
    for (int32_t limb = 0; limb < IKKit::kLimbCount; ++limb)
    {
        EXPECT_EQ(ik->GetSolver()->GetEffector(limb)->target.Get(), controls[limb].Get()) << limb;
    }
    // Command 11 only clears the flag.
    m_Actor->OnScriptCommand(nullptr, 11, 0.0f);
    EXPECT_FALSE(m_Actor->m_bIKOnCar);
    EXPECT_EQ(ik->GetSolver()->GetEffector(0)->target.Get(), controls[0].Get());
}

// The lean is the speed over 40, negative when the velocity points backwards: 10 backwards gives
// -0.25. At 0.5 the first offset's x goes from 1 to 1 + 2 * 0.5 = 2, and the third offset's y from
// 5 to 6.5 and its z from 6 to 4.
TEST_F(CarDrive, TheObjectTrackLeansWithTheSignedSpeed)
{
    m_Tunables->m_fSportCarDriftAdditiveCamTransX = 2.0f;
    m_Tunables->m_fSportCarDriftAdditiveCamRotateY = 3.0f;
    m_Tunables->m_fSportCarDriftAdditiveCamRotateZ = -4.0f;
    struct Case { float speed; float forward; float s; } cases[] = {{20.0f, 1.0f, 0.5f}, {40.0f, 1.0f, 1.0f}, {10.0f, -1.0f, -0.25f}, {0.0f, 1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        P()->m_fSpeed = c.speed;
        P()->m_vVelocity = Z::Vector3(0.0f, 0.0f, c.forward * c.speed);
        // A new track for each case, because the lean is added to the offsets the track already
        // has and would pile up.
        Ref<ObjectTrack> track = rt::New<ObjectTrack>();
        track->m_vOffsetA = Z::Vector3(1.0f, 1.0f, 1.0f);
        track->m_vOffsetC = Z::Vector3(0.0f, 5.0f, 6.0f);
        m_Actor->OnObjectTrackApplied(track);
        EXPECT_FLOAT_EQ(track->m_vOffsetA.x, 1.0f + 2.0f * c.s) << c.speed;
        EXPECT_FLOAT_EQ(track->m_vOffsetA.y, 1.0f) << c.speed;
        EXPECT_FLOAT_EQ(track->m_vOffsetB.x, 2.0f * c.s) << c.speed;
        EXPECT_FLOAT_EQ(track->m_vOffsetC.y, 5.0f + 3.0f * c.s) << c.speed;
        EXPECT_FLOAT_EQ(track->m_vOffsetC.z, 6.0f - 4.0f * c.s) << c.speed;
        EXPECT_EQ(track->m_iModeA + track->m_iModeB + track->m_iModeC, 6) << c.speed;
    }
}

// The hidden flag guards the work: a reset turns the renderers off only when it is clear, and a
// restart turns them on and clears it.
TEST_F(CarDrive, ALevelResetHidesTheCarOnceAndTheNextRestartShowsIt)
{
    Ref<Z::MeshRenderer> body = CarObject("Body", m_Car)->AddComponent<Z::MeshRenderer>();
    // The renderer was added after the car was built, so the model has to gather its renderers
    // again.
    m_Model->Setup();
    SeekTo(m_Actor, 1000);
    EXPECT_TRUE(body->get_enabled());
    m_Actor->OnLevelReset(false);
    EXPECT_FALSE(body->get_enabled());
    EXPECT_TRUE(m_Model->m_bHidden);
    // Hidden once: a renderer turned on meanwhile stays on at a second reset.
    body->set_enabled(true);
    m_Actor->OnLevelReset(true);
    EXPECT_TRUE(body->get_enabled());
    // Turned off by hand, so that the check after the restart proves the restart turned it on.
    body->set_enabled(false);
    SeekTo(m_Actor, 1000);
    EXPECT_TRUE(body->get_enabled());
    EXPECT_FALSE(m_Model->m_bHidden);
}

// The car level's car as its description authors it (the level's own
// file, which the game bundle's build reads): its root follows the
// rider's body, which rides the car mode's radius above the track's floor
// (the road's floor bound is 0), so the wheels (unit cubes scaled) must
// reach down by that radius, and the body's hold clip must keep the body
// where the description puts it.
struct AuthoredPart
{
    std::string name;
    // The id of the parent's transform in the level's file; 0 means that no parent line was read.
    int64_t parent = 0;
    Z::Vector3 position, scale = Z::Vector3(1.0f, 1.0f, 1.0f);
};

// Reads the level's text file line by line. An "object" line opens a record with its id and kind,
// and the lines after it belong to that record until the next one. It returns the transforms by id
// and puts the first position key of each clip curve into clipKeys by path. A file that cannot be
// opened gives empty maps.
std::map<int64_t, AuthoredPart> CarLevelTransforms(std::map<std::string, Z::Vector3>* clipKeys)
{
    std::ifstream in(ZERUZ_CAR_LEVEL_CONTENT);
    std::map<int64_t, std::string> names;
    // From a component's id to the id of the game object that lists it.
    std::map<int64_t, int64_t> owner;
    std::map<int64_t, AuthoredPart> transforms;
    std::string line, kind;
    int64_t id = 0;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "object")
            words >> id >> kind;
        else if (key == "name" && kind == "GameObject")
            std::getline(words >> std::ws, names[id]);
        else if (key == "component" && kind == "GameObject")
        {
            int64_t c = 0;
            words >> c;
            owner[c] = id;
        }
        else if (key == "parent" && kind == "Transform")
            words >> transforms[id].parent;
        else if ((key == "position" || key == "scale") && kind == "Transform")
        {
            Z::Vector3& v = key == "position" ? transforms[id].position : transforms[id].scale;
            words >> v.x >> v.y >> v.z;
        }
        else if (key == "position" && kind == "AnimationClip")
        {
            // The first key of a clip's position curve: "0:x,y,z".
            std::string path, first;
            words >> path >> first;
            Z::Vector3 v;
            // Skips the key's time up to the colon and reads three numbers: "0:0,0.4,0" gives (0,
            // 0.4, 0). A value that does not yield all three is left out.
            if (std::sscanf(first.c_str(), "%*[^:]:%f,%f,%f", &v.x, &v.y, &v.z) == 3)
                (*clipKeys)[path] = v;
        }
    }
    // Names are joined on only after the whole file is read, since a transform may stand before
    // the game object that owns it.
    for (auto& [transform, part] : transforms)
        part.name = names[owner[transform]];
    return transforms;
}

TEST_F(CarDrive, TheLevelsCarStandsOnTheTrackUnderItsRider)
{
    std::map<std::string, Z::Vector3> clipKeys;
    const std::map<int64_t, AuthoredPart> parts = CarLevelTransforms(&clipKeys);
    int64_t root = 0;
    for (const auto& [transform, part] : parts)
        if (part.name == "Car")
            root = transform;
    // Also fails when the file could not be read, as no part is then named Car.
    ASSERT_NE(root, 0) << ZERUZ_CAR_LEVEL_CONTENT;
    P()->SetSportCarMode(true);
    // The car's root sits at the height of the rider's body, one radius above the track, so the
    // track lies at minus the radius in the root's own space.
    const float floor = -P()->m_fRadius;
    int wheels = 0;
    float bodyBottom = 0.0f;
    for (const auto& [transform, part] : parts)
    {
        // Only direct children count: their positions are in the root's space and can be compared
        // with the floor as they are.
        if (part.parent != root)
            continue;
        // The parts are unit cubes, so half the scale reaches from the centre to the bottom: a
        // height of 0.6 at y = -0.2 ends at -0.5.
        const float bottom = part.position.y - 0.5f * part.scale.y;
        if (part.name.rfind("Wheel", 0) == 0)
        {
            ++wheels;
            EXPECT_NEAR(bottom, floor, 1e-4f) << part.name;
        }
        if (part.name == "CarBody")
        {
            bodyBottom = bottom;
            // Checked first, because the lookup on the next line would quietly add a zero entry
            // for a missing path.
            ASSERT_EQ(clipKeys.count("CarBody"), 1u);
            EXPECT_NEAR(clipKeys["CarBody"].y, part.position.y, 1e-4f);
        }
    }
    EXPECT_EQ(wheels, 4);
    // The body rides clear of the track, on its wheels.
    EXPECT_GT(bodyBottom, floor);
    EXPECT_LT(bodyBottom, floor + 0.6f);
}

// Without a model Init makes no rig, and every pass and event after it must return without
// touching one. The test passes by getting through these calls.
TEST_F(CarDrive, WithoutItsModelTheActorStaysIdle)
{
    Ref<CarDriveActor> a = CarObject("Bare", nullptr)->AddComponent<CarDriveActor>();
    a->Init(m_Runner);
    EXPECT_EQ(a->m_hRig, nullptr);
    SeekTo(a, 1000);
    a->TickEarly(kCarFrame, 17.0f);
    a->TickAfterPlayers(kCarFrame, 17.0f);
    a->TickLate(kCarFrame, 17.0f);
    a->OnZoneChanged(1, true);
    a->OnCharacterAnimation(0, CarHash("Jump"), 0, 0.0f);
    a->OnLevelReset(false);
    // This object is not the fixture's car, so the test destroys it itself.
    Z::Object::DestroyImmediate(a->get_gameObject().Get());
}
}  // namespace cartest
