/*
 * Runs an animator controller as a playable: it steps the controller's state machines and shows
 * their outcome on a subtree of layer mixer, state machine mixers, blend trees and clips.
 * SetController creates the records, builds the subtree from them and instantiates the behaviours,
 * in that order. In each frame PrepareFrame steps the machines, ApplyMixerRecords and
 * ApplyLayerWeights carry states and weights into the subtree, and the root pass then exchanges
 * float parameters with the clip curves. The constant, input, memory and workspace describe the
 * same controller and are replaced together.
 */
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/Animation/kinema/statemachine.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Misc/Crc32.h"

namespace
{
const uint32_t kHideFlagsBehaviourCopy = 61;

// Handed to the state machines as their clip length callback. m_Clips has to point to
// AnimationSetClip elements for the cast to hold; an index past the end or an empty entry gives
// length 0.
float ControllerClipLength(const kinema::AnimationSetBindings& bindings, uint32_t clipIndex)
{
    if (clipIndex >= bindings.m_ClipCount || bindings.m_Clips == nullptr)
        return 0.0f;
    const AnimationClip* clip = static_cast<const AnimationSetClip*>(bindings.m_Clips)[clipIndex].m_Clip;
    return clip != nullptr ? clip->GetLength() : 0.0f;
}

// A shared behaviour is used as it is by all animators, so it is neither copied nor destroyed by
// this playable. One without a script cache counts as not shared, which is why the callers test
// the cache first.
bool BehaviourIsShared(const MonoBehaviour& behaviour)
{
    const MonoScriptCache* cache = behaviour.GetScriptReference().GetCache();
    return cache != nullptr && cache->sharedBetweenAnimators != 0;
}

template<class T>
T* NewControllerNode(PlayableGraph& graph)
{
    return CreateAnimationPlayable<T>(graph);
}
}  // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable() : m_BehaviourContext(this)
{
    m_BehaviourContext.controllerPlayable = this;
}

// Covers a playable whose OnDestroy did not run; after OnDestroy there is nothing left to free.
// Behaviour copies are only dropped from the list here, as destroying them is the work of
// OnDestroy.
AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    DestroyControllerRecords();
    m_BehaviourInstances.clear();
}

Object* AnimatorControllerPlayable::GetSourceObject() const
{
    return m_Controller;
}

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetBehaviourDescription() const
{
    return m_Controller != nullptr ? &m_Controller->GetBehaviourDescription() : nullptr;
}

// The subtree goes first, because its blend trees point into m_TransitionInfos. The behaviours
// follow while the records still exist, since destroying a script object can run script code.
void AnimatorControllerPlayable::OnDestroy()
{
    ReleaseControllerGraph();
    DestroyBehaviourInstances();
    DestroyControllerRecords();
    AnimationPlayable::OnDestroy();
}

// Can be called at any time and more than once: each pointer is tested and then set to null.
void AnimatorControllerPlayable::DestroyControllerRecords()
{
    if (m_ControllerWorkspace != nullptr)
        kinema::DestroyControllerWorkspace(m_ControllerWorkspace, kinema::GetStateMachineRecords(), m_HeapAllocator);
    if (m_ControllerMemory != nullptr)
    {
        // A non-zero saved size means that m_ControllerMemory is the single block made by
        // SaveControllerMemory, which one Deallocate frees. Live memory has to go through
        // DestroyControllerMemory instead.
        if (m_SavedMemorySize != 0)
            m_HeapAllocator.Deallocate(m_ControllerMemory);
        else
            kinema::DestroyControllerMemory(m_ControllerMemory, m_HeapAllocator);
    }
    if (m_ControllerInput != nullptr)
        kinema::DestroyControllerInput(m_ControllerInput, m_HeapAllocator);
    m_ControllerWorkspace = nullptr;
    m_ControllerMemory = nullptr;
    m_ControllerInput = nullptr;
    // The constant was taken from the controller and not allocated here, so only the pointer is
    // dropped.
    m_ControllerConstant = nullptr;
    m_SavedMemorySize = 0;
}

// The steps build on each other: the graph reads leaf counts and layer weights from the records,
// and the behaviours are made only for a valid controller. A null controller frees the records and
// the subtree.
void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    BindControllerConstant();
    BuildControllerGraph();
    InstantiateBehaviours();
    // The new nodes have no evaluation memory yet, and the layer masks are set only in
    // AllocateMemory.
    MarkNeedsAllocation(*this);
    const bool jobSafe = controller != nullptr && controller->GetMultiThreadedStateMachine();
    // The graph is asked to check again only when the answer changes. No controller counts as not
    // job safe.
    if (jobSafe != m_JobSafe)
    {
        m_JobSafe = jobSafe;
        if (PlayableGraph* graph = GetGraph())
            graph->RecheckJobSafety();
    }
}

// Serves a controller whose constant was replaced behind the same pointer, a case in which
// SetController returns early.
void AnimatorControllerPlayable::RebuildController()
{
    BindControllerConstant();
    BuildControllerGraph();
    InstantiateBehaviours();
}

void AnimatorControllerPlayable::BindControllerConstant()
{
    if (m_Controller == nullptr)
    {
        DestroyControllerRecords();
        return;
    }
    const kinema::ControllerConstant* constant = m_Controller->GetControllerConstant();
    if (constant == nullptr)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning,
                                "The Animator Controller (%s) you have used is not valid. Animations will not play", m_Controller->GetName());
        // Records of the previous controller would point into its constant.
        DestroyControllerRecords();
        return;
    }
    // The old records are laid out for the old constant, so they are freed and not reused.
    // Parameter values, layer weights and current states therefore start afresh.
    DestroyControllerRecords();
    m_ControllerConstant = constant;
    m_ControllerInput = kinema::CreateControllerInput(*constant, m_HeapAllocator);
    m_ControllerMemory = kinema::CreateControllerMemory(*constant, m_HeapAllocator);
    m_ControllerWorkspace = kinema::CreateControllerWorkspace(*constant, kinema::GetStateMachineRecords(), m_HeapAllocator);
    kinema::AttachStateMachineWorkspaces(*constant, *m_ControllerWorkspace);
    m_SavedMemorySize = 0;

    // Leaves index the controller's clip list.
    m_SetClips.clear();
    // A clip that cannot be found is stored as null so that the others keep their index: with the
    // second of three missing, the third still sits at index 2.
    for (const PPtr<AnimationClip>& ref : m_Controller->GetAnimationClips())
        m_SetClips.push_back(dynamic_cast<AnimationClip*>(Object::IDToPointer(ref.m_InstanceID)));
}

// Destroying the layer mixer's subgraph takes the nodes below it along. The tables merely point to
// those mixers, so their memory is freed without touching the entries.
void AnimatorControllerPlayable::ReleaseControllerGraph()
{
    if (m_LayerMixer != nullptr)
    {
        if (PlayableGraph* graph = GetGraph())
            graph->DestroySubgraph(m_LayerMixer->GetHandle());
        m_LayerMixer = nullptr;
    }
    for (uint32_t i = 0; i < m_MixerTableCount; ++i)
        m_HeapAllocator.Deallocate(m_MixerTables[i].mixers);
    // Tested apart from the count, because BuildControllerGraph allocates a block even for a
    // controller with no state machines.
    if (m_MixerTables != nullptr)
        m_HeapAllocator.Deallocate(m_MixerTables);
    m_MixerTables = nullptr;
    m_MixerTableCount = 0;
    m_TransitionInfos.clear();
    m_BoundStates.clear();
}

// Returns null for any index outside the tables, so callers can pass a layer's indices without
// checking them first.
AnimationStateMachineMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(uint32_t stateMachine, uint32_t synchronizedLayer) const
{
    if (stateMachine >= m_MixerTableCount || synchronizedLayer >= m_MixerTables[stateMachine].count)
        return nullptr;
    return m_MixerTables[stateMachine].mixers[synchronizedLayer];
}

// Builds one branch per layer: input i of the layer mixer is a state machine mixer with the
// current tree at input 0, the next tree at input 1 and a snapshot pose at input 2. Needs the
// records from BindControllerConstant, and without them or a graph it leaves just the released
// state.
void AnimatorControllerPlayable::BuildControllerGraph()
{
    ReleaseControllerGraph();
    PlayableGraph* graph = GetGraph();
    if (m_Controller == nullptr || m_ControllerConstant == nullptr || graph == nullptr)
        return;
    const kinema::ControllerConstant& constant = *m_ControllerConstant;
    m_LayerMixer = NewControllerNode<AnimationLayerMixerPlayable>(*graph);
    if (GetInputCount() < 1)
        SetInputCount(1);
    ConnectInternal(m_LayerMixer, this, 0, 0);

    m_MixerTableCount = constant.m_StateMachineCount;
    // One entry more than needed keeps the size above zero when there are no state machines. The
    // inner tables do the same.
    m_MixerTables = static_cast<MixerTable*>(m_HeapAllocator.Allocate(sizeof(MixerTable) * (m_MixerTableCount + 1), alignof(MixerTable)));
    for (uint32_t s = 0; s < m_MixerTableCount; ++s)
    {
        const uint32_t count = constant.m_StateMachineArray[s]->m_SynchronizedLayerCount;
        MixerTable& table = m_MixerTables[s];
        table.count = count;
        table.mixers = static_cast<AnimationStateMachineMixerPlayable**>(
            m_HeapAllocator.Allocate(sizeof(AnimationStateMachineMixerPlayable*) * (count + 1), alignof(void*)));
        // The heap block is not cleared, and a slot that no layer claims has to read as having no
        // mixer.
        for (uint32_t k = 0; k < count; ++k)
            table.mixers[k] = nullptr;
    }

    // Sized before the loop because the trees keep the address of their layer's element; the array
    // must not be resized while they live.
    m_TransitionInfos.resize_initialized(constant.m_LayerCount, AnimationStateTransitionInfo());
    // Two slots per layer: the state and bind count each tree last showed.
    m_BoundStates.resize_initialized(size_t(constant.m_LayerCount) * 4, 0u);
    m_LayerMixer->SetInputCount(static_cast<int>(constant.m_LayerCount));
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const kinema::LayerConstant& layer = *constant.m_LayerArray[i];
        const uint32_t s = layer.m_StateMachineIndex;
        const uint32_t k = layer.m_StateMachineSynchronizedLayerIndex;
        // The new mixers start with an empty pose, so a snapshot flag left in the memory would
        // speak of a pose they do not hold.
        if (s < m_ControllerMemory->m_StateMachineCount)
            m_ControllerMemory->m_StateMachineMemory[s]->m_InterruptionSnapshot = false;
        AnimationStateMachineMixerPlayable* mixer = NewControllerNode<AnimationStateMachineMixerPlayable>(*graph);
        ConnectInternal(mixer, m_LayerMixer, 0, static_cast<int>(i));
        // A first value only; ApplyLayerWeights at the end brings in the automatic weights.
        m_LayerMixer->SetInputWeight(static_cast<int>(i), i == 0 ? 1.0f : m_ControllerMemory->m_LayerWeights[i]);

        mixer->SetInputCount(3);
        AnimationBlendTreePlayable* trees[2] = {NewControllerNode<AnimationBlendTreePlayable>(*graph),
                                                NewControllerNode<AnimationBlendTreePlayable>(*graph)};
        AnimationPosePlayable* pose = NewControllerNode<AnimationPosePlayable>(*graph);
        ConnectInternal(trees[0], mixer, 0, 0);
        ConnectInternal(trees[1], mixer, 0, 1);
        ConnectInternal(pose, mixer, 0, 2);
        SetSnapshotPort(*mixer, 2);
        mixer->SetInputWeight(0, 1.0f);
        mixer->SetInputWeight(1, 0.0f);
        mixer->SetInputWeight(2, 0.0f);
        // Both trees get clip inputs by the leaf count of the whole state machine, and states are
        // later bound onto these inputs. A layer without a usable state machine gets none.
        const uint32_t leaves = s < m_ControllerWorkspace->m_StateMachineCount && m_ControllerWorkspace->m_StateMachineWorkspace[s] != nullptr
                                    ? m_ControllerWorkspace->m_StateMachineWorkspace[s]->m_LeafCount
                                    : 0u;
        for (AnimationBlendTreePlayable* tree : trees)
        {
            CreateClipInputs(*tree, *graph, static_cast<int>(leaves));
            AnimationPosePlayable* treePose = NewControllerNode<AnimationPosePlayable>(*graph);
            // Port -1 appends the pose behind the clips: with 5 leaves the clips take inputs 0 to
            // 4 and the pose input 5. Later code counts on the pose being last and treats the
            // input count minus one as the number of clips.
            ConnectInternal(treePose, tree, 0, -1);
            tree->SetInputWeight(tree->GetInputCount() - 1, 0.0f);
            tree->m_StateMemory = &m_TransitionInfos[i];
        }
        if (s < m_MixerTableCount && k < m_MixerTables[s].count)
            m_MixerTables[s].mixers[k] = mixer;
    }

    // Prepares each machine with a step of zero and shows its records at once, so the trees have
    // their states and weights before the first update.
    for (uint32_t s = 0; s < constant.m_StateMachineCount; ++s)
    {
        float weights[64];
        BuildTimingWeights(s, weights, 64);
        kinema::StateMachineInput input;
        FillStateMachineInput(s, 0.0f, 1.0f, weights, &input);
        kinema::PrepareStateMachine(*constant.m_StateMachineArray[s], input, *m_ControllerWorkspace->m_StateMachineOutput[s],
                                    *m_ControllerMemory->m_StateMachineMemory[s], *m_ControllerWorkspace->m_StateMachineWorkspace[s]);
        ApplyMixerRecords(s);
    }
    ApplyLayerWeights();
}

// Gives each synchronized layer its say in the timing of the shared state machine. The base layer,
// with index 0, counts as 1; another counts with its layer weight if it affects timing and
// otherwise as 0. A base plus one such layer of weight 0.3 gives 1, 0.3 and then zeros. Layers
// whose index is at or past count are left out.
void AnimatorControllerPlayable::BuildTimingWeights(uint32_t stateMachine, float* weights, uint32_t count) const
{
    for (uint32_t k = 0; k < count; ++k)
        weights[k] = 0.0f;
    const kinema::ControllerConstant& constant = *m_ControllerConstant;
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const kinema::LayerConstant& layer = *constant.m_LayerArray[i];
        const uint32_t k = layer.m_StateMachineSynchronizedLayerIndex;
        if (layer.m_StateMachineIndex != stateMachine || k >= count)
            continue;
        weights[k] = k == 0 ? 1.0f : (layer.m_SyncedLayerAffectsTiming ? m_ControllerMemory->m_LayerWeights[i] : 0.0f);
    }
}

// The raw pointer has to lead to a kinema::StateMachineInput. The input refers to the weights
// array, so that array must stay alive until the state machine step is over.
void AnimatorControllerPlayable::FillStateMachineInput(uint32_t stateMachine, float delta, float speed, const float* weights, void* raw)
{
    kinema::StateMachineInput& input = *static_cast<kinema::StateMachineInput*>(raw);
    input.m_DeltaTime = delta;
    input.m_Speed = speed;
    input.m_Values = m_ControllerMemory->m_Values.Get();
    input.m_TimingWeights = weights;
    input.m_FirstEval = m_ControllerMemory->m_FirstEval;
    input.m_Behaviours = &m_BehaviourContext;
    // Without an animation set the machine is run with null clip bindings.
    const AnimationSet* set = m_Controller != nullptr ? m_Controller->GetAnimationSet() : nullptr;
    input.m_Clips = set != nullptr ? set->m_ClipBindings : nullptr;
    input.m_ClipLength = &ControllerClipLength;
    // The base layer of the state machine: the one with synchronized index 0.
    input.m_Goto = nullptr;
    input.m_LayerIndex = 0;
    for (uint32_t i = 0; i < m_ControllerConstant->m_LayerCount; ++i)
    {
        const kinema::LayerConstant& layer = *m_ControllerConstant->m_LayerArray[i];
        if (layer.m_StateMachineIndex == stateMachine && layer.m_StateMachineSynchronizedLayerIndex == 0)
        {
            // Goto requests are stored per layer, and RequestGotoState accepts only base layers.
            // If layers 2 and 3 share a machine and layer 2 is its base, the request is read from
            // entry 2.
            input.m_LayerIndex = i;
            if (i < m_ControllerInput->m_LayerCount)
                input.m_Goto = &m_ControllerInput->m_GotoStateInfos[i];
            break;
        }
    }
}

namespace
{
// True when the slot's state was bound to the tree's clip inputs.
bool ShowControllerSlot(AnimationBlendTreePlayable* tree, const kinema::StateMachineSlot& slot, AnimationClip* const* clips, uint32_t clipCount,
                        uint32_t* bound)
{
    if (tree == nullptr)
        return false;
    bool rebound = false;
    // The last input is the tree's own pose and does not count as a clip. All clip weights are
    // zeroed first, because only the leaves listed in this step's record get a weight again below.
    const int clipInputs = tree->GetInputCount() - 1;
    for (int i = 0; i < clipInputs; ++i)
        tree->SetInputWeight(i, 0.0f);
    BlendTreeSetSnapshotInput(*tree, slot.m_PoseInput);
    if (slot.m_State == nullptr || slot.m_BlendTree == nullptr)
    {
        // Marks the tree as showing nothing, so that the same state is bound again if it returns.
        bound[0] = 0;
        return false;
    }
    // Mixing in a constant gives a state whose path ID is 0 a key other than 0, which is the mark
    // for an empty tree.
    const uint32_t stateKey = slot.m_State->m_FullPathID ^ 0x9e3779b9u;
    // The bind count makes the same state bind again when the state machine has raised it.
    // Otherwise the clips stay and only weights and times change, which saves a new allocation.
    if (bound[0] != stateKey || bound[1] != slot.m_BindCount)
    {
        AnimationBlendTreeState state;
        state.nameHash = slot.m_State->m_NameID;
        state.pathHash = slot.m_State->m_PathID;
        state.fullPathHash = slot.m_State->m_FullPathID;
        state.tagHash = slot.m_State->m_TagID;
        state.loop = slot.m_State->m_Loop ? 1 : 0;
        state.ikOnFeet = slot.m_State->m_IKOnFeet;
        state.writeDefaultValues = slot.m_State->m_WriteDefaultValues;
        state.speed = slot.m_State->m_Speed;
        BlendTreeBindClips(*tree, *slot.m_BlendTree, state, clips, clipCount);
        bound[0] = stateKey;
        bound[1] = slot.m_BindCount;
        rebound = true;
    }
    // A slot that shows a pose must not have default values written over it. This comes after the
    // binding, which passes on the state's own setting.
    if (slot.m_PoseInput)
        tree->m_WriteDefaultValues = false;
    if (slot.m_Leaves != nullptr)
        for (uint32_t n = 0; n < slot.m_WeightedLeafCount && n < slot.m_Leaves->m_MaxLeafCount; ++n)
        {
            const kinema::BlendTreeLeafInfo& leaf = slot.m_Leaves->m_LeafInfoArray[n];
            // The first leaf without a clip index ends the list.
            if (leaf.m_ClipIndex == kinema::kBlendTreeNoIndex)
                break;
            // The ordinal is the input number in the tree. One beyond the bound clips is skipped,
            // so that its weight cannot land on an input without a clip or on the pose.
            const int ordinal = leaf.m_LeafOrdinal;
            if (ordinal < 0 || uint32_t(ordinal) >= tree->m_BoundClipCount)
                continue;
            tree->SetInputWeight(ordinal, leaf.m_Weight);
            if (AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(*tree, ordinal)))
            {
                // A state speed of 2 and a leaf time scale of 0.5 play the clip at normal speed.
                clip->SetSpeedMultiplier(tree->m_StateSpeed * leaf.m_TimeScale);
                // Two mirrors cancel out: a mirrored leaf in a mirrored slot plays as authored.
                clip->SetMirror(leaf.m_Mirror != slot.m_Mirror);
                // Mirroring shifts the clip by half a cycle. Offsets of 0.1 and 0.2 give 0.3 in a
                // plain slot and 0.8 in a mirrored one.
                clip->SetCycleOffset(leaf.m_CycleOffset + slot.m_CycleOffset + (slot.m_Mirror ? 0.5f : 0.0f));
            }
        }
    BlendTreeUpdateClipTimes(*tree, slot.m_Duration, slot.m_SpeedMultiplier, slot.m_HasTimeParameter, slot.m_TimeValue, slot.m_NormalizedTime,
                             slot.m_PreviousTime);
    return rebound;
}
}  // namespace

// Copies the records of state machine s onto the mixer of each layer that uses it. Snapshot
// changes come first, as they move trees between the inputs and decide which slots are filled;
// only then are states, weights and capture requests applied.
void AnimatorControllerPlayable::ApplyMixerRecords(uint32_t s)
{
    const kinema::StateMachineOutput& output = *m_ControllerWorkspace->m_StateMachineOutput[s];
    const kinema::StateMachineMemory& memory = *m_ControllerMemory->m_StateMachineMemory[s];
    for (uint32_t i = 0; i < m_ControllerConstant->m_LayerCount; ++i)
    {
        const kinema::LayerConstant& layer = *m_ControllerConstant->m_LayerArray[i];
        const uint32_t k = layer.m_StateMachineSynchronizedLayerIndex;
        if (layer.m_StateMachineIndex != s || k >= output.m_MixerCount)
            continue;
        AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(s, k);
        if (mixer == nullptr)
            continue;
        kinema::StateMachineMixerRecord& record = output.m_Mixers[k];
        // The layer's trees read this element through m_StateMemory, so it is updated before they
        // are shown their states.
        AnimationStateTransitionInfo& transition = m_TransitionInfos[i];
        transition.speedMultiplier = memory.m_CurrentStateSpeedModifier;
        transition.inTransition = memory.m_TransitionActive;
        transition.transitionStartTime = memory.m_TransitionStartTime;
        transition.transitionDuration = memory.m_TransitionDuration;
        transition.fixedDuration = memory.m_FixedDurationTransition;

        // Each layer has four values: key and bind count of the current tree, then the same for
        // the next tree. Those of layer 2 start at index 8.
        uint32_t* bound = &m_BoundStates[size_t(i) * 4];
        // The pose normally sits at input 2. Input 0 means that it stands in for the current
        // state.
        const bool snapshot = mixer->m_SnapshotPort == 0;
        if (record.m_Snapshot && !snapshot)
            TakeSnapshot(*mixer, record.m_SnapshotFootIK, record.m_SnapshotClear);
        else if (!record.m_Snapshot && snapshot)
        {
            // When the snapshot ends, the next tree takes the current place. Its key and bind
            // count move along, and the next slot is marked as empty.
            ClearSnapshot(*mixer);
            bound[0] = bound[2];
            bound[1] = bound[3];
            bound[2] = bound[3] = 0;
        }
        else if (!record.m_Snapshot && record.m_Current.m_State != nullptr && bound[0] != (record.m_Current.m_State->m_FullPathID ^ 0x9e3779b9u) &&
                 bound[2] == (record.m_Current.m_State->m_FullPathID ^ 0x9e3779b9u) && bound[3] == record.m_Current.m_BindCount)
        {
            // The next state became current: its tree moves over with its times.
            ClearSnapshot(*mixer);
            // Without the move, the current slot would seem to show another state and be bound
            // again, although its tree already plays the right one. Values of A, 1, B, 1 become B,
            // 1, 0, 0 when B takes over.
            bound[0] = bound[2];
            bound[1] = bound[3];
            bound[2] = bound[3] = 0;
        }
        AnimationClip* const* clips = m_SetClips.data();
        const uint32_t clipCount = static_cast<uint32_t>(m_SetClips.size());
        // While the pose holds the current place there is no current tree to fill.
        if (mixer->m_SnapshotPort != 0)
            m_ClipsRebound |= ShowControllerSlot(AnimationPlayableAs<AnimationBlendTreePlayable>(GetStatePlayable(*mixer, true)), record.m_Current, clips,
                                                 clipCount, bound);
        // The flag gathers over all layers and machines, and UpdateControllerStateMachines reads
        // it after the whole step.
        m_ClipsRebound |=
            ShowControllerSlot(AnimationPlayableAs<AnimationBlendTreePlayable>(GetStatePlayable(*mixer, false)), record.m_Next, clips, clipCount, bound + 2);
        mixer->SetInputWeight(0, record.m_CurrentWeight);
        mixer->SetInputWeight(1, record.m_NextWeight);
        // With the pose at input 0, the current weight set above already applies to it. Otherwise
        // it waits at input 2 and must add nothing.
        if (mixer->m_SnapshotPort != 0)
            mixer->SetInputWeight(2, 0.0f);
        if (record.m_CaptureRequested)
        {
            if (AnimationPosePlayable* pose = AnimationPlayableAs<AnimationPosePlayable>(GetSnapshotPlayable(*mixer)))
                pose->m_CaptureRequested = true;
            // Cleared once handed over, so that applying the same record again, as
            // RebindStateClips does, does not ask for a second capture.
            record.m_CaptureRequested = false;
        }
    }
}

// Has to run after the state machines, whose memory supplies the automatic weights. Input counts
// are compared too, so a mixer with fewer inputs than layers is not overrun.
void AnimatorControllerPlayable::ApplyLayerWeights()
{
    if (m_LayerMixer == nullptr || !IsValid())
        return;
    const kinema::ControllerConstant& constant = *m_ControllerConstant;
    for (uint32_t i = 0; i < constant.m_LayerCount && int(i) < m_LayerMixer->GetInputCount(); ++i)
    {
        const kinema::LayerConstant& layer = *constant.m_LayerArray[i];
        const float stored = m_ControllerMemory->m_LayerWeights[i];
        // Stays at 1 for a layer that has no entry in the state machine's memory, so its stored
        // weight counts in full.
        float automatic = 1.0f;
        if (layer.m_StateMachineIndex < m_ControllerMemory->m_StateMachineCount)
        {
            const kinema::StateMachineMemory& memory = *m_ControllerMemory->m_StateMachineMemory[layer.m_StateMachineIndex];
            if (layer.m_StateMachineSynchronizedLayerIndex < memory.m_SynchronizedLayerCount)
                automatic = memory.m_SynchronizedLayerAutoWeightArray[layer.m_StateMachineSynchronizedLayerIndex];
        }
        // A stored weight of 0.5 and an automatic one of 0.4 mix the layer at 0.2, while the layer
        // info gets the stored 0.5. Layer 0 is fixed at 1 in both.
        m_LayerMixer->SetInputWeight(int(i), i == 0 ? 1.0f : stored * automatic);
        m_LayerMixer->SetLayerWeightInfo(int(i), i == 0 ? 1.0f : stored);
        m_LayerMixer->SetLayerAdditive(int(i), layer.m_LayerBlendingMode == kinema::kLayerBlendingAdditive);
    }
}

void AnimatorControllerPlayable::PrepareFrame(const PlayableVisit& visit)
{
    // A visit without info counts as an ordinary frame, which a pause can hold back.
    const bool forced = visit.info != nullptr && visit.info->evaluationKind != kEvaluatePhaseFrame;
    if (IsValid() && m_LayerMixer != nullptr && (forced || !m_ControllerMemory->m_StateMachinesPaused))
    {
        // The state machines run on this playable's own clock: the frame's
        // step scaled by its speed and its parents' (the animator's speed).
        const double speed = visit.info != nullptr ? double(visit.info->effectiveSpeed) : 1.0;
        // A local step of 0.02 at an effective speed of 1.5 advances the machines by 0.03.
        const float delta = static_cast<float>(visit.localDelta * speed);
        // The first step that is not zero moves the start-up stage from 0 to 1, so evaluations
        // with no time passing leave it untouched. AdvanceStartUpStage takes it on to 2.
        if (delta != 0.0f && m_ControllerMemory->m_FirstEval == 0)
            m_ControllerMemory->m_FirstEval = 1;
        UpdateControllerStateMachines(delta);
    }
    // Done for paused machines too, since memory needs and state changes below this node reach the
    // root only through these flags. When this playable is its own root there is no one to tell.
    if (Playable* root = FindEvaluationRoot(*this, kAnimationPlayableKind))
        if (root->GetKind() == kAnimationPlayableKind && root != this)
        {
            AnimationPlayable& r = *static_cast<AnimationPlayable*>(root);
            if (NeedsAllocation() || !IsMemoryAllocated() || IsSubtreeDirty())
                r.SetSubtreeDirty(true);
            if (IsStateChanged())
                r.SetStateChanged(true);
        }
}

void AnimatorControllerPlayable::UpdateControllerStateMachines(float delta)
{
    // Reset first; any machine in the loop below can raise it again.
    SetStateChanged(false);
    if (!IsValid())
        return;
    // Cleared once per update and not per machine. The flags gather over all state machines, and
    // the parameters fall back only after the loop, so a trigger keeps its value until the last
    // machine has been stepped.
    if (m_ControllerWorkspace->m_ConsumedTriggers != nullptr)
        std::memset(m_ControllerWorkspace->m_ConsumedTriggers, 0, m_ControllerWorkspace->m_ConsumedTriggerCount);
    const kinema::ControllerConstant& constant = *m_ControllerConstant;
    Playable* root = FindEvaluationRoot(*this, kAnimationPlayableKind);
    AnimationPlayable* animationRoot = root != nullptr && root->GetKind() == kAnimationPlayableKind ? static_cast<AnimationPlayable*>(root) : nullptr;
    // Noted before the step, because binding clips can mark the root dirty. Only a mark made by
    // this step may be withdrawn at the end; an earlier one has other causes and has to stay.
    const bool rootWasDirty = animationRoot != nullptr && animationRoot->IsSubtreeDirty();
    m_ClipsRebound = false;
    for (uint32_t s = 0; s < constant.m_StateMachineCount; ++s)
    {
        float weights[64];
        BuildTimingWeights(s, weights, 64);
        kinema::StateMachineInput input;
        FillStateMachineInput(s, delta, m_ControllerInput->m_Speed, weights, &input);
        kinema::StateMachineMemory& memory = *m_ControllerMemory->m_StateMachineMemory[s];
        kinema::StateMachineOutput& output = *m_ControllerWorkspace->m_StateMachineOutput[s];
        kinema::EvaluateStateMachine(*constant.m_StateMachineArray[s], input, output, memory, *m_ControllerWorkspace->m_StateMachineWorkspace[s]);
        // A behaviour may have destroyed the animator during the step.
        if (kinema::IsStateMachineAborted(input) || !IsValid())
            return;
        ApplyMixerRecords(s);
        // PrepareFrame carries this flag on to the evaluation root.
        if (memory.m_InterruptionSnapshot || output.m_DefaultValues)
            SetStateChanged(true);
        // RestoreRecordedFrame sets the request, and one step has now used it up.
        memory.m_RebindRequested = false;
    }
    // Consumed triggers fall back to false.
    const kinema::ValueArrayConstant* parameters = constant.m_Values.Get();
    kinema::ValueArray* values = m_ControllerMemory->m_Values.Get();
    if (parameters != nullptr && values != nullptr && m_ControllerWorkspace->m_ConsumedTriggers != nullptr)
        for (uint32_t i = 0; i < parameters->m_Count; ++i)
        {
            const kinema::ValueConstant& v = parameters->m_ValueArray[i];
            // The same index is used for the flags and for the bool values, so it is tested
            // against both counts.
            if ((v.m_Type == 4 || v.m_Type == 9) && v.m_Index < m_ControllerWorkspace->m_ConsumedTriggerCount && v.m_Index < values->m_BoolCount &&
                m_ControllerWorkspace->m_ConsumedTriggers[v.m_Index] != 0)
                values->m_BoolValues[v.m_Index] = 0;
        }
    // Reads the automatic weights that the loop has just brought up to date.
    ApplyLayerWeights();
    // Clips bound by this step get their memory here, so the tree is not
    // rebuilt for them: a rebuild would free the pose an interruption has
    // just asked to capture.
    if (m_ClipsRebound && ReallocateBoundClips() && animationRoot != nullptr && !rootWasDirty)
        animationRoot->SetSubtreeDirty(false);
}

// Gives memory to clips that were bound during this step without touching the rest of the tree.
// True means that each mixer has its memory and no clip under its blend trees still waits for any.
// Any doubt returns false, which leaves the root dirty so that the ordinary rebuild takes over.
bool AnimatorControllerPlayable::ReallocateBoundClips()
{
    const AnimationEvaluationConstant* constant = m_EvaluationConstant;
    if (constant == nullptr || !IsMemoryAllocated() || m_LayerMixer == nullptr)
        return false;
    for (uint32_t s = 0; s < m_MixerTableCount; ++s)
        for (uint32_t k = 0; k < m_MixerTables[s].count; ++k)
        {
            AnimationStateMachineMixerPlayable* mixer = m_MixerTables[s].mixers[k];
            if (mixer == nullptr || !mixer->IsMemoryAllocated())
                return false;
            for (int j = 0; j < mixer->GetInputCount(); ++j)
            {
                AnimationPlayable* tree = FindAnimationInput(*mixer, j);
                // The mixer's pose input is not a blend tree and is passed over.
                if (tree == nullptr || AnimationPlayableAs<AnimationBlendTreePlayable>(tree) == nullptr)
                    continue;
                for (int n = 0; n < tree->GetInputCount(); ++n)
                {
                    AnimationPlayable* clip = FindAnimationInput(*tree, n);
                    if (clip == nullptr || !clip->NeedsAllocation())
                        continue;
                    // Memory laid out for the former clip is released before the new one is
                    // allocated.
                    clip->DeallocateMemory();
                    clip->AllocateMemory(*constant);
                    if (clip->NeedsAllocation() || !clip->IsMemoryAllocated())
                        return false;
                }
            }
        }
    return true;
}

void AnimatorControllerPlayable::InstantiateBehaviours()
{
    // A list with entries means that the copies exist, so a call from RebuildController keeps them
    // and the state their scripts hold.
    if (!IsValid() || !m_BehaviourInstances.empty())
        return;
    const dynamic_array<StateMachineBehaviourRef>& behaviours = m_Controller->GetStateMachineBehaviours();
    m_BehaviourInstances.reserve(behaviours.size());
    m_BehaviourContext.controllerPlayable = this;
    // Copying a behaviour can run its Awake, which may empty the controller's list. The test after
    // each copy leaves the function before that list is indexed again.
    const size_t count = behaviours.size();
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t id = behaviours[i].m_InstanceID;
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
        if (behaviour == nullptr || behaviour->GetScriptReference().GetCache() == nullptr || behaviour->GetScriptReference().GetCache()->klass == nullptr)
        {
            // Behaviours that are not copied still take their place, so the list matches the
            // controller's entry for entry.
            m_BehaviourInstances.push_back(id);
            continue;
        }
        if (BehaviourIsShared(*behaviour))
        {
            m_BehaviourInstances.push_back(id);
        }
        else
        {
            // Read before the copy is made, since the error message needs the name after Awake may
            // have reset the animator.
            const std::string className = behaviour->GetScriptClassName();
            Object* copy = InstantiateObject(*behaviour);
            if (m_Controller->GetStateMachineBehaviours().empty())
            {
                // A behaviour's Awake reset the animator: its controller is gone.
                m_BehaviourInstances.clear();
                DestroyControllerRecords();
                DebugStringToFileFormat(__FILE__, __LINE__, kError,
                                        "An animator Reset was caused during %s::Awake. This will lead to undefined behaviour", className.c_str());
                return;
            }
            // A failed copy is stored as 0 to keep the later entries in place.
            m_BehaviourInstances.push_back(copy != nullptr ? copy->GetInstanceID() : 0);
            if (copy != nullptr)
                copy->SetHideFlags(kHideFlagsBehaviourCopy);
        }
    }
}

// Destroys only what InstantiateBehaviours copied; shared behaviours and those without a script
// class are left alone. Looking objects up by ID means that a copy already destroyed elsewhere
// comes back as null and is skipped.
void AnimatorControllerPlayable::DestroyBehaviourInstances()
{
    for (int32_t id : m_BehaviourInstances)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
        if (behaviour != nullptr && behaviour->GetScriptReference().GetCache() != nullptr && behaviour->GetScriptReference().GetCache()->klass != nullptr && !BehaviourIsShared(*behaviour))
            ScriptingDestroyImmediate(behaviour, nullptr);
    }
    m_BehaviourInstances.clear();
}

// Checks in a fixed order: controller, existence, curve control, type. Writing an int to a float
// parameter that a curve drives thus reports the curve and not the mismatch. The index is set only
// when the result is kParameterOK.
int AnimatorControllerPlayable::ResolveParameter(uint32_t id, ParameterKind kind, bool forWrite, uint32_t& index) const
{
    if (!IsValid())
        return kParameterControllerInvalid;
    const kinema::ValueArrayConstant* parameters = m_ControllerConstant->m_Values.Get();
    const int32_t at = kinema::FindValueIndex(parameters, id);
    if (at < 0)
        return kParameterDoesNotExist;
    // A parameter driven by a clip curve is overwritten every evaluation, so writes would be lost.
    if (forWrite && m_ParameterCurveMap != nullptr && uint32_t(at) < m_ParameterCurveMapCount && m_ParameterCurveMap[at] != -1)
        return kParameterIsControlledByCurve;
    // Type 1 answers to Float, 3 to Int, and both 4 and 9 to Bool.
    const uint32_t type = parameters->m_ValueArray[at].m_Type;
    const bool matches = kind == ParameterKind::Float ? type == 1
                       : kind == ParameterKind::Int   ? type == 3
                                                      : (type == 4 || type == 9);
    if (!matches)
        return kParameterTypeMismatch;
    // The position in the parameter list is not the position in the value array. In a list of
    // float, bool, float, the last one sits at 2 but may have index 1 among the floats.
    index = parameters->m_ValueArray[at].m_Index;
    return kParameterOK;
}

// The value is written even on failure, as 0, so the caller has to read the status to tell a real
// 0 from an error. The int and bool getters do the same.
int AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    uint32_t index = 0;
    const int status = ResolveParameter(id, ParameterKind::Float, false, index);
    value = status == kParameterOK ? m_ControllerMemory->m_Values->m_FloatValues[index] : 0.0f;
    return status;
}

// Stores only when the status is OK, so a parameter driven by a curve keeps its value and the
// caller learns why.
int AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    uint32_t index = 0;
    const int status = ResolveParameter(id, ParameterKind::Float, true, index);
    if (status == kParameterOK)
        m_ControllerMemory->m_Values->m_FloatValues[index] = value;
    return status;
}

int AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    uint32_t index = 0;
    const int status = ResolveParameter(id, ParameterKind::Int, false, index);
    value = status == kParameterOK ? m_ControllerMemory->m_Values->m_IntValues[index] : 0;
    return status;
}

int AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    uint32_t index = 0;
    const int status = ResolveParameter(id, ParameterKind::Int, true, index);
    if (status == kParameterOK)
        m_ControllerMemory->m_Values->m_IntValues[index] = value;
    return status;
}

int AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    uint32_t index = 0;
    const int status = ResolveParameter(id, ParameterKind::Bool, false, index);
    // The status is tested first, so the value array is not read when the controller is missing.
    value = status == kParameterOK && m_ControllerMemory->m_Values->m_BoolValues[index] != 0;
    return status;
}

// Both bool types are set here. One that a state machine consumes as a trigger falls back to false
// at the end of that update.
int AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    uint32_t index = 0;
    const int status = ResolveParameter(id, ParameterKind::Bool, true, index);
    if (status == kParameterOK)
        m_ControllerMemory->m_Values->m_BoolValues[index] = value ? 1 : 0;
    return status;
}

int AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() ? static_cast<int>(m_ControllerConstant->m_LayerCount) : 0;
}

// Compares the CRC of the name with each layer's m_Binding. The first match wins, and -1 means no
// match, no controller or a null name.
int AnimatorControllerPlayable::GetLayerIndexByName(const char* name) const
{
    if (!IsValid() || name == nullptr)
        return -1;
    const uint32_t hash = Crc32End(Crc32Feed(Crc32Begin(), name, std::strlen(name)));
    for (uint32_t i = 0; i < m_ControllerConstant->m_LayerCount; ++i)
        if (m_ControllerConstant->m_LayerArray[i]->m_Binding == hash)
            return static_cast<int>(i);
    return -1;
}

// A bad index is logged as a warning, whereas a missing or invalid controller is answered
// silently.
bool AnimatorControllerPlayable::IsValidLayerIndex(int index) const
{
    if (!IsValid())
        return false;
    if (index >= 0 && uint32_t(index) < m_ControllerConstant->m_LayerCount)
        return true;
    char message[64];
    std::snprintf(message, sizeof(message), "Invalid Layer Index '%d'", index);
    DebugStringToFile(message, 0, __FILE__, __LINE__, kScriptingWarning, m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
    return false;
}

// Layer 0 is reported as 1 whatever is stored for it, which matches how ApplyLayerWeights mixes
// it.
float AnimatorControllerPlayable::GetLayerWeight(int index) const
{
    if (!IsValidLayerIndex(index))
        return 0.0f;
    return index == 0 ? 1.0f : m_ControllerMemory->m_LayerWeights[index];
}

// Stored without a clamp and carried into the mixer by the next ApplyLayerWeights. For layer 0 the
// value is kept, but the mixer does not use it.
void AnimatorControllerPlayable::SetLayerWeight(int index, float weight)
{
    if (IsValidLayerIndex(index))
        m_ControllerMemory->m_LayerWeights[index] = weight;
}

bool AnimatorControllerPlayable::IsInTransition(int layer) const
{
    if (!IsValidLayerIndex(layer))
        return false;
    // Layers that share a state machine give the same answer, since the transition belongs to the
    // machine.
    const uint32_t s = m_ControllerConstant->m_LayerArray[layer]->m_StateMachineIndex;
    return s < m_ControllerMemory->m_StateMachineCount && m_ControllerMemory->m_StateMachineMemory[s]->m_TransitionActive;
}

// Combines two sources: times, duration and speed modifier come from the machine's memory, while
// hashes, speed and loop come from the state's constant. The info is written only when true is
// returned.
bool AnimatorControllerPlayable::GetAnimatorStateInfo(int layer, int which, AnimationStateInfo& info) const
{
    if (!IsValidLayerIndex(layer))
        return false;
    const uint32_t s = m_ControllerConstant->m_LayerArray[layer]->m_StateMachineIndex;
    if (s >= m_ControllerMemory->m_StateMachineCount || s >= m_ControllerConstant->m_StateMachineCount)
        return false;
    const kinema::StateMachineMemory& memory = *m_ControllerMemory->m_StateMachineMemory[s];
    const kinema::StateMachineConstant& machine = *m_ControllerConstant->m_StateMachineArray[s];
    uint32_t index = 0;
    float time = 0.0f, duration = 0.0f, modifier = 1.0f;
    switch (which)
    {
        case kCurrentStateInfo:
            index = memory.m_CurrentStateIndex;
            time = memory.m_CurrentStatePreviousTime;
            duration = memory.m_CurrentStateDuration;
            modifier = memory.m_CurrentStateSpeedModifier;
            break;
        case kNextStateInfo:
            // The next state has a meaning only during a transition. The exit and interrupted
            // states are read without such a test.
            if (!memory.m_TransitionActive)
                return false;
            index = memory.m_NextStateIndex;
            time = memory.m_NextStatePreviousTime;
            duration = memory.m_NextStateDuration;
            modifier = memory.m_NextStateSpeedModifier;
            break;
        case kExitStateInfo:
            index = memory.m_ExitStateIndex;
            time = memory.m_ExitStatePreviousTime;
            duration = memory.m_ExitStateDuration;
            modifier = memory.m_ExitStateSpeedModifier;
            break;
        case kInterruptedStateInfo:
            index = memory.m_InterruptedStateIndex;
            time = memory.m_InterruptedStatePreviousTime;
            duration = memory.m_InterruptedStateDuration;
            modifier = memory.m_InterruptedStateSpeedModifier;
            break;
        default:
            return false;
    }
    // An index that names no state ends here, before the constant array is read.
    if (index >= machine.m_StateConstantCount)
        return false;
    const kinema::StateConstant& state = *machine.m_StateConstantArray[index];
    info.nameHash = state.m_NameID;
    info.pathHash = state.m_PathID;
    info.fullPathHash = state.m_FullPathID;
    info.normalizedTime = time;
    info.duration = duration;
    info.speed = state.m_Speed;
    info.speedMultiplier = modifier;
    info.tagHash = state.m_TagID;
    info.loop = state.m_Loop ? 1 : 0;
    return true;
}

// Fills the info only while a transition runs, and otherwise returns false and leaves it as it
// was.
bool AnimatorControllerPlayable::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const
{
    if (!IsValidLayerIndex(layer))
        return false;
    const uint32_t s = m_ControllerConstant->m_LayerArray[layer]->m_StateMachineIndex;
    if (s >= m_ControllerMemory->m_StateMachineCount)
        return false;
    const kinema::StateMachineMemory& memory = *m_ControllerMemory->m_StateMachineMemory[s];
    if (!memory.m_TransitionActive)
        return false;
    if (const kinema::TransitionConstant* t = kinema::GetActiveTransition(*m_ControllerConstant->m_StateMachineArray[s], memory))
    {
        info.fullPathHash = t->m_FullPathID;
        info.userNameHash = t->m_UserID;
        info.nameHash = t->m_ID;
        // A source index of -1 marks a transition from any state.
        info.anyState = memory.m_TransitionSourceStateIndex == -1;
        info.transitionType = static_cast<int32_t>(memory.m_TransitionType);
    }
    else
    {
        // A running transition with no constant behind it has no hashes to report, but its
        // duration and progress below still hold.
        info.fullPathHash = info.userNameHash = info.nameHash = 0;
        info.anyState = true;
        info.transitionType = 0;
    }
    info.hasFixedDuration = memory.m_FixedDurationTransition;
    info.duration = memory.m_TransitionDuration;
    info.normalizedTime = memory.m_TransitionTime;
    return true;
}

// Finds the layer for a state and checks that it may receive the request. The layer is changed in
// place, so after success the caller has a real index even if it passed -1.
bool AnimatorControllerPlayable::ResolveGotoState(int& layer, uint32_t stateID) const
{
    if (!IsValid() || m_ControllerConstant == nullptr)
        return false;
    const kinema::ControllerConstant& constant = *m_ControllerConstant;
    if (layer == -1)
    {
        // State 0 names no state to search for, so the first layer is taken.
        if (stateID == 0)
            layer = 0;
        else
        {
            // Looks only at base layers and stops at the first machine that knows the state.
            for (uint32_t i = 0; i < constant.m_LayerCount && layer == -1; ++i)
            {
                const kinema::LayerConstant& l = *constant.m_LayerArray[i];
                if (l.m_StateMachineSynchronizedLayerIndex == 0 && l.m_StateMachineIndex < constant.m_StateMachineCount &&
                    kinema::FindStateIndex(*constant.m_StateMachineArray[l.m_StateMachineIndex], stateID) >= 0)
                    layer = static_cast<int>(i);
            }
            // The layer is still -1 here, and the index check below turns that into a refusal.
            if (layer == -1)
                WarningString("Animator.GotoState: State could not be found");
        }
    }
    if (!IsValidLayerIndex(layer))
        return false;
    const kinema::LayerConstant& l = *constant.m_LayerArray[layer];
    // This index is refused without a warning, unlike other indices past the state machine count.
    if (l.m_StateMachineIndex == 0xFFFFFFFFu)
        return false;
    if (l.m_StateMachineIndex >= constant.m_StateMachineCount)
    {
        WarningString("Animator.GotoState: Cannot find statemachine");
        return false;
    }
    // Such a layer follows the states of its base layer, so it cannot be sent to a state of its
    // own.
    if (l.m_StateMachineSynchronizedLayerIndex != 0)
    {
        WarningString("Calling Animator.GotoState on Synchronize layer");
        return false;
    }
    return true;
}

// Only notes the request. FillStateMachineInput hands the layer's entry to the state machine,
// which acts on it in its next step. A second request for the same layer before that replaces the
// first.
bool AnimatorControllerPlayable::RequestGotoState(int layer, uint32_t stateID, bool fixedTime, float timeOffset, float duration, float transitionTime)
{
    if (!ResolveGotoState(layer, stateID))
        return false;
    const uint32_t s = m_ControllerConstant->m_LayerArray[layer]->m_StateMachineIndex;
    kinema::StateMachineMemory& memory = *m_ControllerMemory->m_StateMachineMemory[s];
    // Negative infinity asks not to restart a state that already plays. If no transition runs and
    // the current state matches by one of its three hashes, nothing is requested and the call
    // still succeeds. In any other case the state starts at offset 0.
    if (std::isinf(timeOffset) && timeOffset < 0.0f)
    {
        const kinema::StateMachineConstant& machine = *m_ControllerConstant->m_StateMachineArray[s];
        if (!memory.m_TransitionActive && memory.m_CurrentStateIndex < machine.m_StateConstantCount)
        {
            const kinema::StateConstant& current = *machine.m_StateConstantArray[memory.m_CurrentStateIndex];
            if (stateID == current.m_FullPathID || stateID == current.m_PathID || stateID == current.m_NameID)
                return true;
        }
        timeOffset = 0.0f;
    }
    memory.m_GotoRequested = true;
    kinema::GotoStateInfo& info = m_ControllerInput->m_GotoStateInfos[layer];
    info.m_StateID = static_cast<int32_t>(stateID);
    info.m_FixedTime = fixedTime ? 1 : 0;
    // The offset goes into one of two fields and the other gets 0. An offset of 0.5 means half of
    // the state's length in normalized time, and 0.5 on the time axis with fixedTime.
    info.m_NormalizedTime = fixedTime ? 0.0f : timeOffset;
    info.m_DenormalizedTimeOffset = fixedTime ? timeOffset : 0.0f;
    info.m_TransitionDuration = duration;
    info.m_TransitionTime = transitionTime;
    return true;
}

// Replaces the live memory with one saved block in the same pointer. From then on the size marks
// the memory as saved, which is also why a second call returns at once.
void AnimatorControllerPlayable::SaveControllerMemory()
{
    if (m_ControllerMemory == nullptr || m_SavedMemorySize != 0)
        return;
    size_t size = 0;
    kinema::ControllerMemory* blob = kinema::SaveControllerMemory(*m_ControllerMemory, m_HeapAllocator, size);
    kinema::DestroyControllerMemory(m_ControllerMemory, m_HeapAllocator);
    m_ControllerMemory = blob;
    m_SavedMemorySize = size;
}

// The reverse of SaveControllerMemory: fresh live memory is made from the constant, filled from
// the block and put in its place. Without a constant the block stays as it is.
void AnimatorControllerPlayable::RestoreControllerMemory()
{
    if (m_ControllerMemory == nullptr || m_SavedMemorySize == 0 || m_ControllerConstant == nullptr)
        return;
    kinema::ControllerMemory* saved = m_ControllerMemory;
    kinema::ControllerMemory* live = kinema::CreateControllerMemory(*m_ControllerConstant, m_HeapAllocator);
    kinema::RestoreControllerMemory(*saved, *live);
    m_HeapAllocator.Deallocate(saved);
    m_ControllerMemory = live;
    m_SavedMemorySize = 0;
    for (uint32_t i = 0; i < m_ControllerConstant->m_LayerCount; ++i)
    {
        const kinema::LayerConstant& layer = *m_ControllerConstant->m_LayerArray[i];
        const uint32_t s = layer.m_StateMachineIndex;
        // Layers without a mixer, as when no subtree was built, have no snapshot to settle.
        AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(s, layer.m_StateMachineSynchronizedLayerIndex);
        if (mixer == nullptr || s >= live->m_StateMachineCount)
            continue;
        ClearSnapshotIfActive(*mixer, live->m_StateMachineMemory[s]->m_InterruptionSnapshot, m_ControllerWorkspace->m_StateMachineOutput[s]->m_IKOnFeet);
    }
}

// Writes a recorded frame over the live memory, which must not be in its saved form. The frame
// itself stays unchanged and can be restored again.
void AnimatorControllerPlayable::RestoreRecordedFrame(const kinema::ControllerMemory& frame)
{
    if (!IsValid() || m_SavedMemorySize != 0)
        return;
    // The pause belongs to the present and not to the recording, so it is kept across the restore.
    const bool held = m_ControllerMemory->m_StateMachinesPaused;
    kinema::RestoreControllerMemory(frame, *m_ControllerMemory);
    m_ControllerMemory->m_StateMachinesPaused = held;
    // The trees may still show other states than the restored ones, so each machine is asked to
    // bind again in its next step.
    for (uint32_t i = 0; i < m_ControllerMemory->m_StateMachineCount; ++i)
        m_ControllerMemory->m_StateMachineMemory[i]->m_RebindRequested = true;
}

// Holds back ordinary frames only; PrepareFrame still steps the machines for other kinds of
// evaluation.
void AnimatorControllerPlayable::SetStateMachinesHeld(bool held)
{
    if (IsValid())
        m_ControllerMemory->m_StateMachinesPaused = held;
}

void AnimatorControllerPlayable::RebindStateClips()
{
    if (!IsValid())
        return;
    // Forget what the trees show so the next records bind again.
    for (uint32_t& b : m_BoundStates)
        b = 0;
    // Works on the records of the last step, so no state machine moves forward.
    for (uint32_t s = 0; s < m_ControllerConstant->m_StateMachineCount; ++s)
        ApplyMixerRecords(s);
}

// Moves only from 1 to 2. A call before the first step that is not zero, or a repeated one, has no
// effect.
void AnimatorControllerPlayable::AdvanceStartUpStage()
{
    if (IsValid() && m_ControllerMemory->m_FirstEval == 1)
        m_ControllerMemory->m_FirstEval = 2;
}

void AnimatorControllerPlayable::AllocateMemory(const AnimationEvaluationConstant& constant)
{
    if (IsMemoryAllocated() || m_Controller == nullptr || !IsValid())
        return;
    const kinema::ValueArrayConstant* parameters = m_ControllerConstant->m_Values.Get();
    m_ParameterCurveMapCount = parameters != nullptr ? parameters->m_Count : 0;
    if (m_ParameterCurveMapCount != 0)
    {
        m_ParameterCurveMap = static_cast<int32_t*>(m_HeapAllocator.Allocate(sizeof(int32_t) * m_ParameterCurveMapCount, alignof(int32_t)));
        // -1 means that no curve drives the parameter, and ResolveParameter allows writes on that
        // basis.
        for (uint32_t i = 0; i < m_ParameterCurveMapCount; ++i)
            m_ParameterCurveMap[i] = -1;
        for (uint32_t b = 0; b < constant.parameterCurveBindingCount; ++b)
        {
            const AnimationGenericBindingEntry& e = constant.parameterCurveBindings[b];
            if (e.type != kAnimationFloatValue)
                continue;
            // A curve is matched to a parameter by hash, and only floats take part. A binding with
            // index 7 for the parameter at position 2 sets entry 2 of the map to 7.
            const int32_t at = kinema::FindValueIndex(parameters, e.pathHash);
            if (at >= 0 && parameters->m_ValueArray[at].m_Type == 1)
                m_ParameterCurveMap[at] = static_cast<int32_t>(e.index);
        }
    }
    m_BehaviourContext.animatorData = const_cast<AnimationEvaluationConstant*>(&constant);
    // Kept as a pointer for ReallocateBoundClips, so the constant has to live until
    // DeallocateMemory clears it.
    m_EvaluationConstant = &constant;
    if (m_LayerMixer != nullptr)
        for (uint32_t i = 0; i < m_ControllerConstant->m_LayerCount; ++i)
        {
            const kinema::LayerConstant& layer = *m_ControllerConstant->m_LayerArray[i];
            AnimationBodyMask body;
            body.word[0] = layer.m_BodyMask.word0;
            body.word[1] = layer.m_BodyMask.word1;
            body.word[2] = layer.m_BodyMask.word2;
            const kinema::SkeletonMask* sm = layer.m_SkeletonMask.Get();
            // The elements and the mask last for one pass of the loop, so the pointer is good only
            // during the SetLayerMasks call.
            dynamic_array<AnimationSkeletonMaskElement> elements(kMemTempAlloc);
            AnimationSkeletonMask mask;
            if (sm != nullptr)
            {
                for (uint32_t e = 0; e < sm->m_Count; ++e)
                    elements.push_back({sm->m_Data[e].m_PathHash, sm->m_Data[e].m_Weight});
                mask.count = sm->m_Count;
                mask.elements = elements.data();
            }
            // An empty skeleton mask is passed as null, the same as having none.
            m_LayerMixer->SetLayerMasks(int(i), body, sm != nullptr && sm->m_Count != 0 ? &mask : nullptr);
        }
    if (constant.bindingsConstant != nullptr)
    {
        m_DefaultValues = kinema::CreateValueArray(constant.bindingsConstant, m_HeapAllocator);
        if (constant.defaultValues != nullptr)
            kinema::CopyValues(*constant.defaultValues, *m_DefaultValues);
        // A curve-driven float takes the parameter's present value as its default. Where the clips
        // do not write that curve, the evaluation then falls back on the parameter and not on the
        // bound default.
        for (uint32_t p = 0; p < m_ParameterCurveMapCount; ++p)
            if (m_ParameterCurveMap[p] >= 0 && uint32_t(m_ParameterCurveMap[p]) < m_DefaultValues->m_FloatCount)
                m_DefaultValues->m_FloatValues[m_ParameterCurveMap[p]] =
                    m_ControllerMemory->m_Values->m_FloatValues[parameters->m_ValueArray[p].m_Index];
    }
    m_MemoryAllocated = true;
    m_NeedsAllocation = false;
}

void AnimatorControllerPlayable::DeallocateMemory()
{
    // Cleared before the early return, so that the pointer cannot outlast the constant even when
    // no memory was allocated.
    m_EvaluationConstant = nullptr;
    if (!IsMemoryAllocated())
        return;
    if (m_ParameterCurveMap != nullptr)
        m_HeapAllocator.Deallocate(m_ParameterCurveMap);
    m_ParameterCurveMap = nullptr;
    m_ParameterCurveMapCount = 0;
    if (m_DefaultValues != nullptr)
        kinema::DestroyValueArray(m_DefaultValues, m_HeapAllocator);
    m_DefaultValues = nullptr;
    m_MemoryAllocated = false;
}

// Sends curve-driven parameters through the evaluation: their values go into the output floats,
// the base pass runs, and the results come back as parameters. With parameter 2 mapped to float 7,
// the parameter is written to float 7 and read from there afterwards. The next state machine step
// thus sees what the clips produced.
void AnimatorControllerPlayable::EvaluateRootPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                  AnimationEvaluationOutput& output)
{
    // The input is const and shared with the caller, so changes go into a copy. The filter is only
    // pointed to, and edits to it reach the caller's array.
    AnimationEvaluationInput own = input;
    own.defaultValuesOverride = m_DefaultValues;
    const kinema::ValueArrayConstant* parameters = IsValid() ? m_ControllerConstant->m_Values.Get() : nullptr;
    const bool mapped = m_ParameterCurveMap != nullptr && parameters != nullptr && output.result != nullptr;
    if (mapped)
    {
        kinema::ValueArray& values = *output.result->m_Values;
        kinema::ValueArrayMask* filter = const_cast<kinema::ValueArrayMask*>(input.valueFilter);
        for (uint32_t p = 0; p < m_ParameterCurveMapCount; ++p)
        {
            const int32_t f = m_ParameterCurveMap[p];
            if (f < 0 || uint32_t(f) >= values.m_FloatCount)
                continue;
            // Lets these floats through the filter, as the root pass has to evaluate them for the
            // parameters.
            if (filter != nullptr && uint32_t(f) < filter->m_FloatCount)
                filter->m_FloatValues[f] = 1;
            values.m_FloatValues[f] = m_ControllerMemory->m_Values->m_FloatValues[parameters->m_ValueArray[p].m_Index];
        }
        own.evaluateValues = true;
    }
    AnimationPlayable::EvaluateRootPass(constant, own, output);
    // Everything below reads the controller's memory, so validity is tested again after the base
    // pass.
    if (!IsValid())
        return;
    if (m_ControllerMemory->m_StateMachineCount != 0 && m_ControllerMemory->m_StateMachineMemory[0]->m_TransitionCompleted &&
        input.motionReference != nullptr)
        const_cast<AnimationMotionReference*>(input.motionReference)->layerIndex = -1;
    if (mapped)
    {
        const kinema::ValueArray& values = *output.result->m_Values;
        for (uint32_t p = 0; p < m_ParameterCurveMapCount; ++p)
        {
            const int32_t f = m_ParameterCurveMap[p];
            if (f >= 0 && uint32_t(f) < values.m_FloatCount)
                m_ControllerMemory->m_Values->m_FloatValues[parameters->m_ValueArray[p].m_Index] = values.m_FloatValues[f];
        }
    }
}

// The counterpart of the root pass: it takes the same floats out of the filter, since they have
// been evaluated already and their results are stored in the parameters.
void AnimatorControllerPlayable::EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                  AnimationEvaluationOutput& output)
{
    AnimationEvaluationInput own = input;
    own.defaultValuesOverride = m_DefaultValues;
    if (m_ParameterCurveMap != nullptr && input.valueFilter != nullptr)
    {
        kinema::ValueArrayMask* filter = const_cast<kinema::ValueArrayMask*>(input.valueFilter);
        for (uint32_t p = 0; p < m_ParameterCurveMapCount; ++p)
        {
            const int32_t f = m_ParameterCurveMap[p];
            if (f >= 0 && uint32_t(f) < filter->m_FloatCount)
                filter->m_FloatValues[f] = 0;
        }
        own.evaluateValues = true;
    }
    AnimationPlayable::EvaluatePosePass(constant, own, output);
}

// Clips that cannot be found are left out, so positions here do not match the clip indices used by
// m_SetClips.
void AnimatorControllerPlayable::CollectAnimationClips(dynamic_array<const AnimationClip*>& clips)
{
    if (!IsValid())
        return;
    for (const PPtr<AnimationClip>& ref : m_Controller->GetAnimationClips())
        if (const AnimationClip* clip = dynamic_cast<const AnimationClip*>(Object::IDToPointer(ref.m_InstanceID)))
            clips.push_back(clip);
}

void AnimatorControllerPlayable::InitializePose(const AnimationEvaluationConstant& constant, const AnimationNodeResult* result)
{
    if (IsValid() && m_LayerMixer != nullptr)
        for (int i = 0; i < m_LayerMixer->GetInputCount(); ++i)
            if (AnimationPlayable* input = FindAnimationInput(*m_LayerMixer, i))
            {
                // A pending capture takes the layer's own last pose.
                const AnimationNodeResult* layer = m_LayerMixer->GetLayerResult(i);
                // Without a result of its own, the layer starts from the one the caller passed in.
                input->InitializePose(constant, layer != nullptr ? layer : result);
            }
    // The pose has been taken, so the change that asked for it is settled.
    SetStateChanged(false);
}

// Walks layers, trees and clips and multiplies the weights on the way. A layer at 0.5, a mixer
// input at 0.8 and a clip at 0.5, called with weight 1, fire events at 0.2. Layers at weight 0 are
// passed over as a whole.
void AnimatorControllerPlayable::CollectAnimationEvents(dynamic_array<AnimationEventRecord>& events, float weight)
{
    if (!IsValid() || m_LayerMixer == nullptr)
        return;
    for (uint32_t i = 0; i < m_ControllerConstant->m_LayerCount && int(i) < m_LayerMixer->GetInputCount(); ++i)
    {
        const kinema::LayerConstant& layer = *m_ControllerConstant->m_LayerArray[i];
        const uint32_t s = layer.m_StateMachineIndex;
        AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(s, layer.m_StateMachineSynchronizedLayerIndex);
        const AnimationLayerInfo* info = m_LayerMixer->GetLayerInfo(int(i));
        const float c = info != nullptr ? info->weight : 0.0f;
        if (mixer == nullptr || c == 0.0f)
            continue;
        const kinema::StateMachineOutput& output = *m_ControllerWorkspace->m_StateMachineOutput[s];
        // With the snapshot pose in the current place, input 0 has no clips to fire events, so
        // only the next tree is visited.
        for (int j = mixer->m_SnapshotPort == 0 ? 1 : 0; j < 2; ++j)
        {
            AnimationPlayable* tree = FindAnimationInput(*mixer, j);
            if (tree == nullptr)
                continue;
            const float e = c * weight * mixer->GetInputWeight(j);
            // Input 0 holds the current state and input 1 the next one, and each has its own enter
            // and exit messages.
            const uint32_t mask = j == 0 ? output.m_CurrentStateMessage : output.m_NextStateMessage;
            // Leaves out the pose at the end of the tree.
            const int clipInputs = tree->GetInputCount() > 1 ? tree->GetInputCount() - 1 : tree->GetInputCount();
            for (int n = 0; n < clipInputs; ++n)
            {
                AnimationPlayable* clip = FindAnimationInput(*tree, n);
                if (clip == nullptr)
                    continue;
                const float u = tree->GetInputWeight(n);
                if (u == 0.0f)
                {
                    // A silent clip collects nothing but takes note of the weight its tree had.
                    if (e > 0.0f)
                        clip->SetPreviousEventWeight(e);
                    continue;
                }
                // On the step that enters or leaves a state, the clips are visited even if the
                // product is 0. On exit they are given weight 0, whatever the blend still says.
                if ((mask & (kinema::kStateMessageEnter | kinema::kStateMessageExit)) != 0 || e * u != 0.0f)
                    clip->CollectAnimationEvents(events, (mask & kinema::kStateMessageExit) != 0 ? 0.0f : e * u);
            }
        }
    }
}

// Adds this playable alone and does not search its inputs for further controllers.
void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    playables.push_back(this);
}
