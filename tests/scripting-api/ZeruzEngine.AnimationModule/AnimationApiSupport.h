// The animation world of the managed animation API tests: the engine
// classes and a scripting domain whose wrappers are the module's classes,
// clips along a root's z, and an animator whose controller plays one.
#pragma once
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/KinemaAnimation.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/StreamBindingSet.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "tools/databuilder/AvatarRigs.h"
#include "tools/databuilder/ControllerAssets.h"

namespace animationapitest
{
namespace ZE = ZeruzEngine;
inline MonoManager* g_AnimationApiMono = nullptr;

// gtest runs SetUp once before the first test and TearDown once after the last, so all tests share
// one object model, one scripting domain and one MonoManager. Tests must therefore destroy what
// they produce.
class AnimationApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        // All classes are registered before InitializeObjectModel runs, and the steps further down
        // already produce an object by its type, the MonoManager. A class that a new test needs
        // belongs in this block.
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterAnimationClipClass();
        RegisterAnimationClass();
        RegisterAnimatorControllerClass();
        RegisterAnimatorOverrideControllerClass();
        RegisterAnimatorClass();
        RegisterAvatarClass();
        RegisterRendererClasses();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        BuildMuscleBindingTable();
        CreateFileSystem();
        const char* const args[] = {""};
        // The scripting runtime has to be up before the MonoManager is produced and woken. If it
        // fails to start, ASSERT leaves SetUp here.
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        g_AnimationApiMono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.AnimationModule.dll", "Game.dll"})
            g_AnimationApiMono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // Runs parallel to m_AssemblyNames, one entry for each name in the same order: the three
        // engine assemblies have 2, and Game.dll, which holds the tests' own behaviours, has 1.
        // Adding a name means adding a type.
        g_AnimationApiMono->m_AssemblyTypes = {2, 2, 2, 1};
        // Comes last, so that the manager wakes with both lists filled.
        g_AnimationApiMono->AwakeFromLoad(0);
    }
    void TearDown() override
    {
        // The scripts made for the classes of components added by type are
        // listed by the manager only: they go with it.
        for (int32_t id : g_AnimationApiMono->m_Scripts)
            if (Object* script = InstanceIDToObject(id))
                DestroySingleObject(script);
        // The scripts are gone by now, so their ids are dropped before the manager itself is
        // destroyed.
        g_AnimationApiMono->m_Scripts.clear();
        // From here on the order is that of SetUp reversed: the manager goes while the scripting
        // runtime still runs, the object model goes after both, and the static cleanups close.
        DestroySingleObject(g_AnimationApiMono);
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        DestroyFileSystem();
        ReleaseMuscleBindingTable();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};

// The object belongs to the caller, who ends it with DestroySingleObject. It is not woken here, so
// callers that need AwakeFromLoad fill in the data first and then call it themselves, as
// LoadOneLayerController does.
template<class T>
T* ProduceAnimationApiObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The wrapper is created on first use and found again later, so tests can compare wrapper pointers
// to tell whether two results mean the same native object.
template<class W>
W* AnimationApiWrap(Object* o)
{
    return rt::FromObject<W>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(o)));
}

// The length is counted up to the terminating zero, so s must not be null; a test that wants a
// null managed string passes nullptr itself.
inline System::String* AnimationApiText(const char* s)
{
    return rt::NewString(s, std::char_traits<char>::length(s));
}

// A clip moving the root's z from 0 to its length over that many seconds
// (4 unless told); with a property curve it also fades a renderer's
// "m_Enabled" on the root.
inline AnimationClip* MakeTimelineClip(const char* name, bool legacy, bool withProperty = false, float length = 4.0f)
{
    AnimationClip* clip = ProduceAnimationApiObject<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(legacy);
    KeyframeTpl<Vector3f> keys[2];
    keys[0].time = 0.0f;
    keys[0].value = Vector3f(0, 0, 0);
    keys[1].time = length;
    keys[1].value = Vector3f(0, 0, length);
    // The value rises by length over length seconds, so a slope of 1 at both keys makes a straight
    // line and z equals the time: 1 second into the clip z is 1. Flat slopes would ease in and out
    // and break the tests' position checks.
    for (auto& k : keys)
        k.inSlope = k.outSlope = Vector3f(0, 0, 1);
    AnimationCurveVec3 curve;
    curve.Assign(keys, 2);
    clip->AddPositionCurve(curve, "");
    if (withProperty)
    {
        KeyframeTpl<float> fade[2];
        fade[0].time = 0.0f;
        fade[0].value = 0.0f;
        fade[1].time = length;
        fade[1].value = 1.0f;
        AnimationCurve property;
        property.Assign(fade, 2);
        // This is the clip's one binding that is not a transform, and
        // StreamHandlesResolveOnEveryRebind searches for it by that.
        clip->AddFloatCurve(property, "", TypeOf<MeshRenderer>(), "m_Enabled");
    }
    clip->GetSettings().startTime = 0.0f;
    clip->GetSettings().stopTime = length;
    // Done last because the runtime clip is built from the curves and the time range set above.
    // Legacy clips are played by the Animation component and skip this step.
    if (!legacy)
        clip->BuildRuntimeClip();
    return clip;
}

// Compiles D as a one-layer ("Base Layer", weight 1) controller into
// CONTROLLER, with CLIP its only motion, and wakes it.
inline void LoadOneLayerController(AnimatorController* controller, databuilder::ControllerDescription& d, AnimationClip* clip)
{
    databuilder::ControllerLayer layer;
    layer.name = "Base Layer";
    layer.weight = 1.0f;
    // Replaces whatever layers the caller had in d; the parameters and state machines must already
    // be filled in.
    d.layers = {layer};
    databuilder::CompiledController compiled = databuilder::CompileController(d, controller->GetAllocator());
    controller->SetController(compiled.constant, 4096);
    for (const auto& entry : compiled.tos)
        controller->GetTOS()[entry.first] = core::string(entry.second.c_str());
    // The description knows the clip by name only, and this list supplies the clip itself. It
    // refers to it by instance ID and does not own it, so the clip has to be destroyed separately,
    // after the controller.
    PPtr<AnimationClip> ref;
    ref.m_InstanceID = clip->GetInstanceID();
    controller->GetAnimationClipsForWrite().push_back(ref);
    // Waking comes after the constant, the names and the clip list are all in place.
    controller->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// An animator whose one-layer controller plays the timeline clip (of the
// given length) in its "Timeline" state and in any further states named,
// with a float "Speed" and a bool "Grounded".
struct AnimatorApiRig
{
    AnimationClip* clip;
    AnimatorController* controller = ProduceAnimationApiObject<AnimatorController>();
    GameObject* go = CreateGameObjectWithComponents("Timeline", {"Transform", "Animator"});
    // Reads go, so it must stay declared below it: members are initialised in the order of their
    // declaration.
    Animator* animator = go->QueryComponent<Animator>();

    explicit AnimatorApiRig(bool withProperty = false, float length = 4.0f, const std::vector<const char*>& moreStates = {})
        : clip(MakeTimelineClip("Timeline", false, withProperty, length))
    {
        databuilder::ControllerDescription d;
        databuilder::ControllerParameter speed;
        speed.name = "Speed";
        databuilder::ControllerParameter grounded;
        grounded.name = "Grounded";
        grounded.type = databuilder::kControllerBool;
        d.parameters = {speed, grounded};
        databuilder::ControllerStateMachine sm;
        // The machine's name starts every full state path, which makes the default state "Base
        // Layer.Timeline".
        sm.name = "Base Layer";
        databuilder::ControllerState state;
        state.name = "Timeline";
        state.clip = "Timeline";
        sm.states = {state};
        for (const char* name : moreStates)
        {
            // The same description is reused, so each further state keeps the clip "Timeline" and
            // differs from the first in its name alone.
            state.name = name;
            sm.states.push_back(state);
        }
        sm.defaultState = "Timeline";
        d.stateMachines = {sm};
        // The controller is ready but not attached to the animator. UseController does that, which
        // lets tests query an animator without a controller first.
        LoadOneLayerController(controller, d, clip);
    }
    ~AnimatorApiRig()
    {
        // Tests that destroy the game object themselves set go to null, so it is not destroyed
        // twice.
        if (go)
            DestroyObject(go);
        // The director works off what the animator's end left to do while the controller and clip
        // it played still exist.
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(controller);
        DestroySingleObject(clip);
    }
    ZE::Animator* Script() { return AnimationApiWrap<ZE::Animator>(animator); }
    void UseController()
    {
        // Disabled: only the script's manual steps move it.
        animator->SetEnabled(false);
        animator->SetRuntimeAnimatorController(controller);
    }
};
}  // namespace animationapitest
