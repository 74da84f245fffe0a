// An animator controller compiled in the test from layers of empty states,
// for actors whose states and layer weights the tests read back.
#pragma once
#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/ObjectModel.h"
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

inline AnimatorController* CompileTestController(const std::vector<TestLayer>& layers)
{
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    databuilder::ControllerDescription d;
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
}  // namespace actortest
