// An animator controller compiled in the test from layers of empty states,
// for actors whose states and layer weights the tests read back.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "tools/databuilder/ControllerAssets.h"

namespace actortest
{
struct TestLayer
{
    const char* name;
    // The first is the layer's default state.
    std::vector<const char*> states;
    float weight;
};

inline AnimatorController* CompileTestController(const std::vector<TestLayer>& layers, const std::vector<databuilder::ControllerParameter>& parameters = {})
{
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    databuilder::ControllerDescription d;
    d.parameters = parameters;
    for (const TestLayer& l : layers)
    {
        databuilder::ControllerStateMachine sm;
        sm.name = l.name;
        for (const char* state : l.states)
        {
            databuilder::ControllerState s;
            s.name = state;
            sm.states.push_back(s);
        }
        sm.defaultState = l.states.front();
        d.stateMachines.push_back(sm);
        databuilder::ControllerLayer layer;
        layer.name = l.name;
        layer.stateMachine = static_cast<uint32_t>(d.layers.size());
        layer.weight = l.weight;
        d.layers.push_back(layer);
    }
    databuilder::CompiledController compiled = databuilder::CompileController(d, controller->GetAllocator());
    controller->SetController(compiled.constant, 4096);
    for (const auto& entry : compiled.tos)
        controller->GetTOS()[entry.first] = core::string(entry.second.c_str());
    controller->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return controller;
}

// floats: float parameters (default 0) the controller also carries.
inline AnimatorController* CompileTestController(const std::vector<TestLayer>& layers, const std::vector<const char*>& floats)
{
    std::vector<databuilder::ControllerParameter> parameters;
    for (const char* name : floats)
    {
        databuilder::ControllerParameter p;
        p.name = name;
        parameters.push_back(p);
    }
    return CompileTestController(layers, parameters);
}

// A stopped animator running the controller on the object, with the wrapper
// made by hand (the animation module's scripting classes are not loaded in
// these worlds); a first step binds the graph, as a running level's are.
inline rt::Ref<ZeruzEngine::Animator> ControlledTestAnimator(rt::Ref<ZeruzEngine::GameObject> go, AnimatorController* controller)
{
    std::string error;
    ::Object* native = AddComponentByName(*static_cast<::GameObject*>(go->m_CachedPtr), "Animator", &error);
    EXPECT_NE(native, nullptr) << error;
    Animator* animator = static_cast<Animator*>(native);
    animator->SetEnabled(false);
    animator->SetRuntimeAnimatorController(controller);
    rt::Ref<ZeruzEngine::Animator> wrapper = rt::New<ZeruzEngine::Animator>();
    SetCachedPtrOnScriptingWrapper(static_cast<System::Object*>(wrapper.Get()), native);
    wrapper->Update(0.0f);
    return wrapper;
}
}  // namespace actortest
