// Animator controllers compiled from descriptions: parameters with their
// defaults, layers, state machines with states that play a clip or a
// one-dimensional, simple directional or direct blend tree, transitions with conditions, and entry and
// exit nodes of nested state machines.  The result is the controller
// constant in an allocator, the table of the names behind its ids and the
// clip list; also the fixtures of the controller tests and fuzz seeds.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/kinema/controllerconstant.h"

namespace databuilder
{
// Value type codes of the controller's parameters.
enum ControllerParameterType : uint32_t
{
    kControllerFloat = 1,
    kControllerInt = 3,
    kControllerBool = 4,
    kControllerTrigger = 9,
};

struct ControllerParameter
{
    std::string name;
    ControllerParameterType type = kControllerFloat;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

struct ControllerCondition
{
    uint32_t mode = 1;
    std::string parameter;
    float threshold = 0.0f;
};

struct ControllerTransition
{
    // A state's name, or the name of an entry or exit node.
    std::string destination;
    std::vector<ControllerCondition> conditions;
    float duration = 0.0f;
    float offset = 0.0f;
    float exitTime = 0.9f;
    bool hasExitTime = false;
    bool fixedDuration = false;
    int32_t interruptionSource = 0;
    bool orderedInterruption = true;
    bool canTransitionToSelf = false;
};

struct ControllerBlendChild
{
    std::string clip;
    // One-dimensional trees: the child's threshold; directional ones: its
    // position; direct ones: the parameter that weighs it (none when empty).
    float threshold = 0.0f;
    float timeScale = 1.0f;
    float x = 0.0f, y = 0.0f;
    std::string parameter = {};
};

struct ControllerState
{
    std::string name;
    std::string tag;
    // A clip name, or empty with blend children for a blend tree: one-
    // dimensional on blendParameter, simple directional on blendParameter
    // and blendParameterY, or direct.
    std::string clip;
    kinema::BlendTreeType blendType = kinema::kBlendSimple1D;
    std::string blendParameter;
    std::string blendParameterY;
    bool normalizedBlendValues = false;
    std::vector<ControllerBlendChild> blendChildren;
    float speed = 1.0f;
    float cycleOffset = 0.0f;
    std::string speedParameter;
    std::string mirrorParameter;
    std::string cycleOffsetParameter;
    std::string timeParameter;
    bool loop = false;
    bool mirror = false;
    bool writeDefaults = true;
    std::vector<ControllerTransition> transitions;
};

// The entry or exit node of a nested state machine: its transitions are
// tried in order, the first whose conditions hold is taken.
struct ControllerSelector
{
    std::string name;
    bool isEntry = true;
    struct Transition
    {
        std::string destination;
        std::vector<ControllerCondition> conditions;
    };
    std::vector<Transition> transitions;
};

// A state machine nested in another: flattened into its parent, its states
// named "NAME.STATE", reached through its entry node "NAME" (which leads to
// its default state) and left through its exit node "NAME.Exit", whose
// transitions lead into the parent.  Inside it, "Exit" names the exit node
// and its own states are named without the prefix.
struct ControllerSubMachine
{
    std::string name;
    std::vector<ControllerState> states;
    std::string defaultState;
    std::vector<ControllerSelector::Transition> exitTransitions;
};

struct ControllerStateMachine
{
    std::string name;
    std::vector<ControllerState> states;
    std::vector<ControllerTransition> anyStateTransitions;
    std::vector<ControllerSelector> selectors;
    std::vector<ControllerSubMachine> subMachines;
    std::string defaultState;
};

struct ControllerLayer
{
    std::string name;
    // The layer's own state machine, or the one of the layer it is
    // synchronized with.
    uint32_t stateMachine = 0;
    int32_t syncedLayer = -1;
    float weight = 0.0f;
    int32_t blendingMode = 0;
    uint32_t bodyMask[3] = {0, 0, 0};
    std::vector<kinema::SkeletonMaskElement> skeletonMask;
    bool ikPass = true;
    bool syncedLayerAffectsTiming = false;
    // For a synchronized layer: the clip it plays in a state in place of the
    // state's own motion, by the state's name (nested states by their
    // flattened name); an empty clip plays nothing there.
    std::map<std::string, std::string> stateClips;
};

// The state machine behaviours of one state (as "SUB.STATE" when nested)
// of one machine, by instance id, in the order they hear its messages.
struct ControllerStateBehaviours
{
    uint32_t stateMachine = 0;
    std::string state;
    std::vector<int32_t> behaviours;
};

struct ControllerDescription
{
    std::vector<ControllerParameter> parameters;
    std::vector<ControllerLayer> layers;
    std::vector<ControllerStateMachine> stateMachines;
    std::vector<ControllerStateBehaviours> behaviours;
};

struct CompiledController
{
    kinema::ControllerConstant* constant = nullptr;
    // Name id to name, of every name the constant holds by id.
    std::map<uint32_t, std::string> tos;
    // The clips the constant's blend trees index.
    std::vector<std::string> clips;
};

// The CRC-32 of a name, as the constant holds names.
uint32_t ControllerNameID(const std::string& name);

// Builds the constant in alloc; the description's names must resolve (a
// name that does not is a fault of the description and stops the build
// with an empty result).
CompiledController CompileController(const ControllerDescription& description, RuntimeBaseAllocator& alloc);
}  // namespace databuilder
