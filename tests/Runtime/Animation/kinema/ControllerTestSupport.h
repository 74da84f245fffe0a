// Controller records through the streamed writer and the three readers, the
// error log of refusals, and the sample controller of the tests and the
// fuzz seeds, built by the data builder.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/kinema/controllerconstant.h"
#include "Runtime/Animation/kinema/transferallocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "tools/databuilder/ControllerAssets.h"

namespace controllertest
{
template<class T>
std::vector<uint8_t> Write(T& value, uint32_t flags = 0)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cache);
    writer.Transfer(value, "Base");
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// False when the reader ran out of bytes.
template<class T>
bool StreamedRead(T& value, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    reader.Transfer(value, "Base");
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}

template<class T>
TypeTree Tree(T& value)
{
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    generator.Transfer(value, "Base");
    return tree;
}

template<class T>
bool SafeRead(T& value, const TypeTree& tree, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(flags);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    reader.Transfer(value, "Base");
    return !reader.GetCachedReader().IsOutOfBounds();
}

// Counts the controller refusals logged while it lives.
struct RefusalLog
{
    int count = 0;
    RefusalLog() { RegisterLogCallback(&RefusalLog::Seen, this); }
    ~RefusalLog() { UnregisterLogCallback(&RefusalLog::Seen, this); }
    static void Seen(const LogEntry& entry, void* self)
    {
        if (std::strstr(entry.message, "Animator controller constant refused") != nullptr)
            ++static_cast<RefusalLog*>(self)->count;
    }
};

// Two layers (the second synchronized with the first), a float, an int, a
// bool and a trigger; an idle clip state, a one-dimensional locomotion blend
// tree, a jump state and a nested machine's entry and exit nodes.
inline databuilder::ControllerDescription SampleController()
{
    using namespace databuilder;
    ControllerDescription d;
    d.parameters = {{"Speed", kControllerFloat, 0.5f, 0, false},
                    {"Mode", kControllerInt, 0.0f, 3, false},
                    {"Grounded", kControllerBool, 0.0f, 0, true},
                    {"Jump", kControllerTrigger, 0.0f, 0, false}};
    ControllerStateMachine sm;
    sm.name = "Base";
    ControllerState idle;
    idle.name = "Idle";
    idle.clip = "idle";
    idle.loop = true;
    ControllerTransition toMove;
    toMove.destination = "Move";
    toMove.conditions = {{3, "Speed", 0.1f}, {6, "Mode", 3.0f}};
    toMove.duration = 0.25f;
    toMove.interruptionSource = 3;
    toMove.orderedInterruption = false;
    idle.transitions = {toMove};
    ControllerState move;
    move.name = "Move";
    move.tag = "Locomotion";
    move.blendParameter = "Speed";
    move.blendChildren = {{"walk", 0.0f, 1.0f}, {"run", 1.0f, 2.0f}};
    move.speedParameter = "Speed";
    move.cycleOffset = 0.5f;
    ControllerTransition toIdle;
    toIdle.destination = "Idle";
    toIdle.hasExitTime = true;
    toIdle.exitTime = 0.75f;
    toIdle.fixedDuration = true;
    toIdle.canTransitionToSelf = true;
    move.transitions = {toIdle};
    ControllerState jump;
    jump.name = "Jump";
    jump.clip = "jump";
    ControllerTransition toExit;
    toExit.destination = "Exit";
    toExit.hasExitTime = true;
    jump.transitions = {toExit};
    sm.states = {idle, move, jump};
    ControllerTransition anyJump;
    anyJump.destination = "Entry";
    anyJump.conditions = {{1, "Jump", 0.0f}};
    sm.anyStateTransitions = {anyJump};
    sm.selectors = {{"Entry", true, {{"Jump", {{1, "Grounded", 0.0f}}}, {"Idle", {}}}}, {"Exit", false, {{"Idle", {}}}}};
    sm.defaultState = "Idle";
    d.stateMachines = {sm};
    ControllerLayer base;
    base.name = "Base Layer";
    base.weight = 1.0f;
    base.skeletonMask = {{11, 1.0f}, {12, 0.5f}};
    ControllerLayer upper;
    upper.name = "Upper";
    upper.syncedLayer = 0;
    upper.weight = 0.5f;
    upper.blendingMode = 1;
    upper.bodyMask[0] = 0xF0F0F0F0u;
    upper.bodyMask[2] = 7;
    upper.ikPass = false;
    upper.syncedLayerAffectsTiming = true;
    d.layers = {base, upper};
    return d;
}

// The sample with the other tree kinds: a simple directional aiming state
// and a direct mixing state, and a clip the synchronized layer plays in
// place of the idle state's own.
inline databuilder::ControllerDescription SampleControllerWithOtherTrees()
{
    using namespace databuilder;
    ControllerDescription d = SampleController();
    ControllerState aim;
    aim.name = "Aim";
    aim.blendType = kinema::kBlendSimpleDirectional2D;
    aim.blendParameter = "Speed";
    aim.blendParameterY = "Speed";
    ControllerBlendChild centre, right, up;
    centre.clip = "idle";
    right.clip = "walk", right.x = 1.0f;
    up.clip = "jump", up.y = 1.0f;
    aim.blendChildren = {centre, right, up};
    ControllerState mix;
    mix.name = "Mix";
    mix.blendType = kinema::kBlendDirect;
    mix.normalizedBlendValues = true;
    ControllerBlendChild walk, run;
    walk.clip = "walk", walk.parameter = "Speed";
    run.clip = "run";
    mix.blendChildren = {walk, run};
    d.stateMachines[0].states.push_back(aim);
    d.stateMachines[0].states.push_back(mix);
    d.layers[1].stateClips["Idle"] = "run";
    return d;
}
}  // namespace controllertest
