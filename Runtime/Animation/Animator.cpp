/*
 * Drives an animated object through a playable graph: binds clips and avatar to the scene,
 * evaluates the graph in jobs and writes the result back on the main thread and in jobs. Binding
 * runs from CreateBindings through BuildGenericBindings to the evaluation constant that the
 * playables read, and is redone lazily by EnsureBound once m_Bound has been cleared. A step goes
 * through BatchUpdate, first a root pass with events, messages and root motion, then a pose pass
 * with transform writes, IK and property writes. Setters and change messages tear the bindings
 * down, mainly through ClearObject, which does nothing during the final property writes.
 */
#include "Runtime/Animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/AnimationEventDispatch.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorBindingSet.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/Animation/kinema/statemachine.h"
#include "Runtime/Animation/kinema/fieldrenames.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/HPlayableGraph.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Strings/Format.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

RuntimeTypeRecord Animator::s_TypeRecord;

namespace
{
// The meta flag of the animator's stored switches.
const uint32_t kAnimatorStoredFlag = 0x800000u;
// Transform changes made while following physics.
const uint64_t kAnimatorPhysicsInterest = uint64_t(1) << 6;
}  // namespace

namespace
{
// Looks the id up on each call, so an object destroyed meanwhile gives null instead of a stale
// pointer. Id 0 and an object of another type give null too, which makes the static_cast valid.
template<class T>
T* AnimatorResolve(int32_t instanceID)
{
    Object* o = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return o != nullptr && o->IsDerivedFromType(TypeOf<T>()) ? static_cast<T*>(o) : nullptr;
}
}  // namespace

Animator::Animator(MemLabelId label)
    : Behaviour(label), m_Recorder(kMemAnimation), m_Allocator(kMemAnimation), m_AvatarAllocator(1024, kMemAnimation), m_ControllerLink(this), m_AvatarLink(this)
{
}

// Freed pointers are set to null by FreeEvaluationConstant, so running it again after
// CleanupBeforeDestroy finds nothing left to free.
Animator::~Animator()
{
    FreeEvaluationConstant();
    DestroyStreamBindings();
}

// The order of the calls is the stored layout: references first, then the two modes, then the
// bools. A field added or moved here needs a new version and a branch for older data.
template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    // A pass that remaps references has no use for the plain values below, so it ends after the
    // two references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_CullingMode, "m_CullingMode");
        transfer.Transfer(m_UpdateMode, "m_UpdateMode");
        transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kAnimatorStoredFlag);
        transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kAnimatorStoredFlag);
        // The two bools before this are padded out before the next group begins. Dropping either
        // Align would shift what follows in the binary layout.
        transfer.Align();
        transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kAnimatorStoredFlag);
        transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kAnimatorStoredFlag);
        transfer.Transfer(m_KeepAnimatorControllerStateOnDisable, "m_KeepAnimatorControllerStateOnDisable", kAnimatorStoredFlag);
        transfer.Align();
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                // Older files said whether the animator follows physics.
                bool animatePhysics = false;
                // The old switch replaces whatever m_UpdateMode held: true becomes mode 1, which
                // SyncGraphPhase turns into the fixed update phase, and false becomes mode 0. If
                // the field is absent the local stays false, which also gives 0.
                transfer.Transfer(animatePhysics, "m_AnimatePhysics");
                m_UpdateMode = animatePhysics ? 1 : 0;
            }
    }
}
ZERUZ_IMPLEMENT_TRANSFER(Animator)

void Animator::Reset()
{
    Behaviour::Reset();
    m_CullingMode = 0;
    m_UpdateMode = 0;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
    m_KeepAnimatorControllerStateOnDisable = false;
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return AnimatorResolve<RuntimeAnimatorController>(m_Controller.m_InstanceID);
}

// The new id is stored before the teardown because ReleaseControllerPlayable looks at the current
// controller: with null assigned it destroys the graph as well, otherwise the graph stays for the
// next playable. Setting the same controller again returns early and leaves the running state
// alone.
void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    const int32_t id = controller != nullptr ? controller->GetInstanceID() : 0;
    if (id == m_Controller.m_InstanceID)
        return;
    m_Controller.m_InstanceID = id;
    ClearObject();
    ReleaseControllerPlayable();
    // Bound again by the next step or when added to the manager.
    if (IsAddedToManager())
        AddToManager();
}

Avatar* Animator::GetAvatar() const
{
    return AnimatorResolve<Avatar>(m_Avatar.m_InstanceID);
}

// The cached root was found by the old avatar's skeleton, so it is forgotten here. ClearObject
// does that too, but returns early during the final property writes, and then this line is what
// drops it. The new avatar is bound by the next EnsureBound.
void Animator::SetAvatar(Avatar* avatar)
{
    m_Avatar.m_InstanceID = avatar != nullptr ? avatar->GetInstanceID() : 0;
    m_AvatarRoot = 0;
    ClearObject();
}

// Registering again recomputes visibility under the new mode. Going to mode 0 marks the animator
// visible and resumes the sources that culling had paused.
void Animator::SetCullingMode(int mode)
{
    m_CullingMode = mode;
    RegisterCullingRenderers();
}

// Mode 2 runs the graph on unscaled time and mode 1 moves it to the fixed update phase. Without a
// graph only the number is kept, and CreateGraph applies it later.
void Animator::SetUpdateMode(int mode)
{
    m_UpdateMode = mode;
    if (PlayableGraph* g = GetGraph())
    {
        g->SetUpdateMode(mode == 2 ? kUpdateByUnscaledTime : kUpdateByScaledTime);
        SyncGraphPhase();
    }
}

// The choice decides in BuildGenericBindings between transform bindings and skeleton bindings, so
// the present set cannot be reused and is torn down.
void Animator::SetHasTransformHierarchy(bool on)
{
    m_HasTransformHierarchy = on;
    ClearObject();
}

// The kept defaults are the values from the first bind, put back on later binds when the scene
// already holds animated values. Switching on while bound takes them from the current defaults,
// without waiting for another bind; switching off frees them. If the animator is unbound,
// BuildGenericBindings makes the copy at the next bind.
void Animator::SetKeepAnimatorControllerStateOnDisable(bool on)
{
    if (on == m_KeepAnimatorControllerStateOnDisable)
        return;
    m_KeepAnimatorControllerStateOnDisable = on;
    if (!on && m_KeptDefaultValues != nullptr)
    {
        kinema::DestroyValueArray(m_KeptDefaultValues, m_Allocator);
        m_KeptDefaultValues = nullptr;
    }
    else if (on && m_Bound && m_DefaultValues != nullptr && m_KeptDefaultValues == nullptr)
    {
        m_KeptDefaultValues = kinema::CreateValueArray(m_BindingSet->skeletonBinding->valueConstant, m_Allocator);
        kinema::CopyValues(*m_DefaultValues, *m_KeptDefaultValues);
    }
}

PlayableGraph* Animator::GetGraph() const
{
    return m_Graph.Resolve();
}

// The raw pointer is trusted only while the handle is valid, since the output belongs to the graph
// and can go with it.
AnimationPlayableOutput* Animator::GetOutput() const
{
    return m_Output.IsValid() ? m_OutputPtr : nullptr;
}

void Animator::SyncGraphPhase()
{
    if (PlayableGraph* g = GetGraph())
        g->SetPhase(m_UpdateMode == 1 ? kAnimationPhaseFixedUpdate : kAnimationPhaseBegin);
}

void Animator::AwakeFromLoad(int awakeMode)
{
    Behaviour::AwakeFromLoad(awakeMode);
    Rebind(false);
}

// With writeDefaults the scene gets its default values back first, because CreateBindings frees
// the old set through ClearObject and the new one takes its defaults from the scene. Releasing the
// controller playable as well makes the state machine start afresh. Without the flag an existing
// playable is reused.
void Animator::Rebind(bool writeDefaults)
{
    if (writeDefaults)
    {
        WriteDefaultValues();
        ReleaseControllerPlayable();
    }
    if ((m_PhaseFlags & kAnimatorPhaseFinalUpdate) != 0)
        return;
    CreateBindings();
    RegisterCullingRenderers();
}

// The lazy half of binding: setters merely clear m_Bound, and the next step rebuilds here. It can
// still return false, for instance on an inactive game object or when no animation set is found,
// and callers must then skip the animator. The speed is handed on at each call, bound or not.
bool Animator::EnsureBound()
{
    if (!m_Bound)
    {
        CreateBindings();
        RegisterCullingRenderers();
    }
    if (m_ControllerPlayable != nullptr && GetRuntimeAnimatorController() != nullptr)
        m_ControllerPlayable->SetSpeed(m_Speed);
    return m_Bound;
}

// The graph comes first because CreateControllerPlayable returns without one. Nothing is bound
// here; the first step does that through EnsureBound.
void Animator::AddToManager()
{
    if (GetRuntimeAnimatorController() == nullptr)
        return;
    CreateGraph();
    CreateControllerPlayable();
    if (PlayableGraph* g = GetGraph())
        if (IsWorldPlaying())
            g->Play();
}

void Animator::RemoveFromManager()
{
    if (PlayableGraph* g = GetGraph())
        g->Stop();
    // Disabled: the evaluation data go; the controller's state stays only
    // when asked to.
    ClearObject();
}

// ClearObject asks IsAddedToManager whether to stop the graph and release or save the controller
// playable, so it has to follow the base class's own deactivation.
void Animator::Deactivate(int operation)
{
    Behaviour::Deactivate(operation);
    ClearObject();
    UnregisterCullingRenderers();
}

// Tears down in order of dependence: evaluation data first, then the memory and kept values from
// m_Allocator, then the playable, and the graph that holds it last. Both pointers freed here are
// nulled, as the destructor runs later.
void Animator::CleanupBeforeDestroy()
{
    ClearObject();
    m_Recorder.Clear();
    if (m_AvatarMemory != nullptr)
        m_Allocator.Deallocate(m_AvatarMemory);
    m_AvatarMemory = nullptr;
    if (m_KeptDefaultValues != nullptr)
        kinema::DestroyValueArray(m_KeptDefaultValues, m_Allocator);
    m_KeptDefaultValues = nullptr;
    DestroyStreamBindings();
    ReleaseControllerPlayable();
    DestroyGraph();
    UnregisterCullingRenderers();
    // A copy is walked so that an output which removes itself from m_BoundOutputs while being told
    // does not disturb the loop.
    const std::vector<AnimationPlayableOutput*> outputs = m_BoundOutputs;
    for (AnimationPlayableOutput* o : outputs)
        o->OnObjectDestroyed(this);
    m_BoundOutputs.clear();
    Behaviour::CleanupBeforeDestroy();
}

// Outputs.
void Animator::AddPlayableOutput(AnimationPlayableOutput* output)
{
    // Null and an output already in the list are ignored, so an output is evaluated once per pass.
    if (output == nullptr || std::find(m_BoundOutputs.begin(), m_BoundOutputs.end(), output) != m_BoundOutputs.end())
        return;
    Playable* source = output->GetSourcePlayable();
    // The controller's own output goes to the front and others to the back: with [A, B] bound, the
    // own output C gives [C, A, B], while a foreign D gives [A, B, D]. An output whose source is
    // not set yet goes to the back, and ApplyOutputChanges moves it later.
    if (source != nullptr && source == static_cast<Playable*>(m_ControllerPlayable))
        m_BoundOutputs.insert(m_BoundOutputs.begin(), output);
    else
        m_BoundOutputs.push_back(output);
    // The new source has no memory laid out for the current bindings. Clearing m_Bound makes the
    // next step bind again with this output included.
    ClearBindings();
    ApplyCullingToOutputs();
    CollectControllerPlayables();
}

void Animator::RemovePlayableOutput(AnimationPlayableOutput* output)
{
    auto it = std::find(m_BoundOutputs.begin(), m_BoundOutputs.end(), output);
    if (it == m_BoundOutputs.end())
        return;
    // The source is asked for even if destroyed, since the output may be removed after its
    // playable has gone. Otherwise the own output would not be recognised and m_ControllerPlayable
    // would keep pointing at a dead object.
    const bool own = m_ControllerPlayable != nullptr && output->GetSourcePlayableEvenIfDestroyed() == static_cast<Playable*>(m_ControllerPlayable);
    m_BoundOutputs.erase(it);
    if (own)
    {
        // Recording and playback ran through that playable: they end with it.
        m_RecorderMode = 0;
        m_ControllerPlayable = nullptr;
        Unlink(m_ControllerLink);
    }
    CollectControllerPlayables();
}

void Animator::ApplyOutputChanges(AnimationPlayableOutput& output, int)
{
    // The controller's own output moves to the front once it has its source.
    auto it = std::find(m_BoundOutputs.begin(), m_BoundOutputs.end(), &output);
    if (it != m_BoundOutputs.end() && it != m_BoundOutputs.begin() && m_ControllerPlayable != nullptr &&
        output.GetSourcePlayable() == static_cast<Playable*>(m_ControllerPlayable))
    {
        m_BoundOutputs.erase(it);
        m_BoundOutputs.insert(m_BoundOutputs.begin(), &output);
    }
    // A changed graph below a bound, active animator is bound again at once. The order matters:
    // the defaults are written while the old set still exists, playable memory is released, the
    // set is replaced, and then the playables get memory for the new constant.
    if (output.GetSourcePlayable() != nullptr && GetGameObjectPtr() != nullptr && GetGameObjectPtr()->IsActive() && m_Bound)
    {
        AnimationPlayable* root = output.ResolveOutputSource();
        if (root != nullptr && root->HasTopologyDirtyFlag())
        {
            // The rebuilt bindings read the scene's values as their defaults.
            WriteDefaultValues();
            ClearBindings();
            BuildGenericBindings();
            InitializePlayables();
        }
    }
    CollectControllerPlayables();
}

// Rebuilds the list of controller playables reached from the bound outputs, together with the
// largest layer count: controllers of 2 and 3 layers give 3. A playable reached through two
// outputs is listed once, so its messages are not sent twice. Outputs without a resolved source
// add nothing.
void Animator::CollectControllerPlayables()
{
    m_ControllerPlayables.clear();
    m_MaxLayerCount = 0;
    for (AnimationPlayableOutput* o : m_BoundOutputs)
    {
        AnimationPlayable* root = o->ResolveOutputSource();
        if (root == nullptr)
            continue;
        dynamic_array<AnimationPlayable*> found(kMemTempAlloc);
        root->CollectControllerPlayables(found);
        for (AnimationPlayable* p : found)
        {
            AnimatorControllerPlayable* c = static_cast<AnimatorControllerPlayable*>(p);
            if (std::find(m_ControllerPlayables.begin(), m_ControllerPlayables.end(), c) == m_ControllerPlayables.end())
            {
                m_ControllerPlayables.push_back(c);
                m_MaxLayerCount = std::max(m_MaxLayerCount, c->GetLayerCount());
            }
        }
    }
}

// Binding.
Transform* Animator::FindAvatarRootTransform()
{
    // The cached id is used while it still resolves. If that transform was destroyed, the search
    // below runs again and caches a new one.
    if (m_AvatarRoot != 0)
        if (Transform* t = AnimatorResolve<Transform>(m_AvatarRoot))
            return t;
    Transform* own = GetGameObjectPtr()->QueryComponent<Transform>();
    Transform* found = nullptr;
    if (m_AvatarConstant != nullptr && m_AvatarConstant->m_AvatarSkeleton.Get() != nullptr && own != nullptr)
    {
        const kinema::skeleton::Skeleton* s = m_AvatarConstant->m_AvatarSkeleton.Get();
        found = animation::FindAvatarRoot(s, s->m_ID.Get(), *own, m_HasTransformHierarchy);
    }
    // No skeleton, or no match for it in the hierarchy, makes the animator's own transform the
    // root.
    if (found == nullptr)
        found = own;
    m_AvatarRoot = found != nullptr ? found->GetInstanceID() : 0;
    return found;
}

// Prefers the avatar's own constant and links the animator to the avatar's users, so that it hears
// of changes. Without a constant a default is built, but only with a transform hierarchy. False
// therefore means neither was possible, and nothing can be bound.
bool Animator::CreateAvatarData()
{
    if (Avatar* avatar = GetAvatar())
    {
        m_AvatarConstant = avatar->GetAsset();
        LinkSingle(avatar->GetUserList(), m_AvatarLink);
    }
    if (m_AvatarConstant == nullptr && m_HasTransformHierarchy)
    {
        // No avatar: a default one with no skeleton, owned here.
        m_DefaultAvatar = static_cast<kinema::AvatarConstant*>(m_AvatarAllocator.Allocate(sizeof(kinema::AvatarConstant), alignof(kinema::AvatarConstant)));
        // Placement new into the arena, so FreeEvaluationConstant has to call the destructor
        // itself before it resets the arena.
        new (m_DefaultAvatar) kinema::AvatarConstant();
        kinema::ResetAvatarConstant(*m_DefaultAvatar, m_AvatarAllocator);
        m_AvatarConstant = m_DefaultAvatar;
    }
    return m_AvatarConstant != nullptr;
}

void Animator::CreateBindings()
{
    // An inactive object stays unbound, and during the final property writes the set in use must
    // not be replaced.
    if ((m_PhaseFlags & kAnimatorPhaseFinalUpdate) != 0 || GetGameObjectPtr() == nullptr || !GetGameObjectPtr()->IsActive())
        return;
    // Starts from nothing, so that no old result, value array or avatar link outlives its binding
    // set.
    ClearObject();
    if (!CreateAvatarData())
        return;
    CreateGraph();
    // Saved memory comes from an animator that keeps its state while disabled, and the ClearObject
    // call above may just have saved it. It is restored before InitializePlayables prepares the
    // playables for the new bindings.
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->HasSavedControllerMemory())
        m_ControllerPlayable->RestoreControllerMemory();
    CreateControllerPlayable();
    BuildGenericBindings();
    InitializePlayables();
}

// Makes the graph and its one output, aimed at this animator, but only when there is a controller
// and no graph yet. Repeated calls are therefore harmless, and an animator without a controller
// has no graph of its own.
void Animator::CreateGraph()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (GetGraph() != nullptr || controller == nullptr)
        return;
    PlayableGraph* graph = ::CreateGraph(Format("%s.Animator", GetGameObjectPtr()->GetName()).c_str());
    m_Graph = graph->GetHandle();
    m_OutputPtr = CreateAnimationPlayableOutput(*graph, "AnimatorOuput");
    m_Output = m_OutputPtr->GetHandle();
    m_OutputPtr->SetOutputTarget(this);
    if (m_ControllerPlayable != nullptr)
        m_OutputPtr->SetSourcePlayable(m_ControllerPlayable);
    graph->SetUpdateMode(m_UpdateMode == 2 ? kUpdateByUnscaledTime : kUpdateByScaledTime);
    SyncGraphPhase();
}

// Does nothing when the playable already exists, which is how a kept one survives a new bind.
// Owner and controller are set before it becomes the output's source, because ApplyOutputChanges
// then collects it and reads its layer count.
void Animator::CreateControllerPlayable()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    PlayableGraph* graph = GetGraph();
    if (controller == nullptr || graph == nullptr || m_ControllerPlayable != nullptr)
        return;
    m_ControllerPlayable = CreateAnimationPlayable<AnimatorControllerPlayable>(*graph);
    m_ControllerPlayable->SetOwner(this);
    m_ControllerPlayable->SetController(controller);
    LinkSingle(controller->GetUserList(), m_ControllerLink);
    if (AnimationPlayableOutput* output = GetOutput())
    {
        output->SetSourcePlayable(m_ControllerPlayable);
        // The output was added before it had a source, so this call moves it to the front of
        // m_BoundOutputs.
        ApplyOutputChanges(*output, 0);
    }
    if (GetEnabled() && IsWorldPlaying())
        graph->Play();
}

// Builds whatever depends on the layout of the animated values: binding set, defaults, result and
// evaluation constant. An early return leaves m_Bound as it was, which is false on the paths that
// lead here, so the next step tries again. It also runs over live bindings after a graph change,
// hence the old pieces are destroyed one by one before they are replaced.
void Animator::BuildGenericBindings()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    const AnimationSet* set = ChooseAnimationSet(controller);
    Transform* root = FindAvatarRootTransform();
    if (set == nullptr || root == nullptr || m_AvatarConstant == nullptr)
        return;
    if (m_BindingSet != nullptr)
        animation::DestroyAnimatorBindingSet(m_BindingSet, m_Allocator);
    FreeSkeletonBindings();
    m_BindingSet = m_HasTransformHierarchy
        ? animation::CreateAnimatorBindingSet(*set, *root, *m_AvatarConstant, m_AllowConstantClipSamplingOptimization, m_Allocator, this)
        : CreateSkeletonBindings(*set, *root);
    m_BoundRoot = root;
    if (m_BindingSet == nullptr)
        return;
    const kinema::ValueArrayConstant* valueConstant = m_BindingSet->skeletonBinding->valueConstant;
    // A rebuild over live bindings (a graph change) replaces the old arrays.
    if (m_DefaultValues != nullptr)
        kinema::DestroyValueArray(m_DefaultValues, m_Allocator);
    m_DefaultValues = kinema::CreateValueArray(valueConstant, m_Allocator);
    // The defaults are a copy of what the set read from the scene when it was created.
    // WriteDefaultValues puts them back later, and the blend of weighted outputs starts from them.
    kinema::CopyValues(*m_BindingSet->skeletonBinding->values, *m_DefaultValues);
    if (m_KeepAnimatorControllerStateOnDisable && m_ControllerPlayable != nullptr)
    {
        // The scene now holds animated values: the first bind's defaults stand.
        if (m_KeptDefaultValues != nullptr)
            kinema::CopyValues(*m_KeptDefaultValues, *m_DefaultValues);
        else
        {
            m_KeptDefaultValues = kinema::CreateValueArray(valueConstant, m_Allocator);
            kinema::CopyValues(*m_DefaultValues, *m_KeptDefaultValues);
        }
    }
    // A humanoid with a hierarchy retargets its human pose onto its bones.
    FreeHumanoidData();
    // Decided before the result is created, because the result is allocated with or without its
    // humanoid part.
    m_Humanoid = m_HasTransformHierarchy && CreateHumanoidData(*root);
    if (m_Result != nullptr)
        kinema::animation::DestroyAnimationNodeResult(m_Result, m_Allocator);
    m_Result = kinema::animation::CreateAnimationNodeResult(valueConstant, m_Humanoid, false, m_Allocator);
    // The number rises with each build and never falls below 2: from 0 or 1 it goes to 2, from 2
    // to 3. It is copied into the evaluation constant as the mark of this layout.
    m_BindingsGeneration = std::max(2, m_BindingsGeneration + 1);
    BuildEvaluationConstant();
    m_Bound = true;
    ResolveStreamBindings();
}

// Flattens the binding set into plain arrays and points m_EvaluationConstant at them. The constant
// owns none of it: its pointers lead into this animator's vectors, the binding set and the avatar,
// so those must stay unchanged while playables evaluate.
void Animator::BuildEvaluationConstant()
{
    const AnimationSet& set = *GetBoundAnimationSet();
    const kinema::ValueArrayConstant* valueConstant = m_BindingSet->skeletonBinding->valueConstant;
    m_GenericEntries.clear();
    for (uint32_t i = 0; i < valueConstant->m_Count; ++i)
    {
        const kinema::ValueConstant& v = valueConstant->m_ValueArray[i];
        m_GenericEntries.push_back({v.m_ID, v.m_Type, v.m_Index});
    }
    // Per clip curve, the value it feeds: the set's maps hold, per value of a
    // kind, the offset of the clip's curve that feeds it.
    m_ClipValues.clear();
    m_ClipEntries.clear();
    m_ClipObjectIDs.clear();
    const kinema::ValueArray& counts = *m_BindingSet->skeletonBinding->values;
    for (uint32_t c = 0; c < set.ClipCount(); ++c)
    {
        const AnimationSetClip& clip = set.Clip(c);
        if (clip.m_Clip == nullptr)
            continue;
        std::vector<AnimationClipValueBinding> values;
        // The offset counts the floats of the clip's curves in binding order. If the first binding
        // is a transform curve of 3 floats and the next a plain float, they start at 0 and 3, and
        // a third starts at 4.
        uint32_t offset = 0;
        for (const GenericBinding& b : clip.m_Clip->GetBindingConstant().genericBindings)
        {
            AnimationClipValueBinding v;
            v.offset = offset;
            v.objectReference = b.isPPtrCurve != 0;
            const bool transform = IsTransformBinding(b);
            const uint32_t width = transform ? TransformFloatCount(b.attribute) : 1;
            struct Map
            {
                const int16_t* map;
                uint32_t count;
                int32_t type;
            } maps[6] = {
                {clip.m_PositionMap, counts.m_PositionCount, kAnimationPositionValue},
                {clip.m_QuaternionMap, counts.m_QuaternionCount, kAnimationRotationValue},
                {clip.m_EulerMap, counts.m_QuaternionCount, kAnimationRotationValue},
                {clip.m_ScaleMap, counts.m_ScaleCount, kAnimationScaleValue},
                {clip.m_FloatMap, counts.m_FloatCount, kAnimationFloatValue},
                {clip.m_IntMap, counts.m_IntCount, kAnimationIntValue},
            };
            for (const Map& m : maps)
            {
                // The maps are tried in order and the first hit wins, as an index of 0 or more
                // skips the rest.
                if (m.map == nullptr || v.index >= 0)
                    continue;
                // Transform curves look only in the position, rotation, Euler and scale maps,
                // other curves only in the float and int maps. For a transform curve and the float
                // map the test reads true != false, and the map is skipped.
                if (transform != (m.type != kAnimationFloatValue && m.type != kAnimationIntValue))
                    continue;
                // A map is indexed by value and holds curve offsets, so it is searched backwards:
                // if slot 2 of the position map holds offset 3, the curve at offset 3 feeds
                // position 2.
                for (uint32_t s = 0; s < m.count; ++s)
                    if (m.map[s] == int16_t(offset))
                    {
                        v.type = m.type;
                        v.index = int32_t(s);
                        // Euler curves feed the same rotation values as quaternion curves. What
                        // tells them apart is the rotation order, 0 when the clip has no order
                        // map.
                        if (m.map == clip.m_EulerMap)
                            v.eulerOrder = clip.m_RotationOrderMap != nullptr ? clip.m_RotationOrderMap[s] : int16_t(0);
                        break;
                    }
            }
            values.push_back(v);
            offset += width;
        }
        m_ClipValues.push_back(std::move(values));
        std::vector<int32_t> objects;
        for (const PPtr<Object>& o : clip.m_Clip->GetBindingConstant().pptrCurveMapping)
            objects.push_back(o.m_InstanceID);
        m_ClipObjectIDs.push_back(std::move(objects));
    }
    // Counts only the entries that have a clip, as the loop above did. With clips [A, null, B], B
    // is clip 2 of the set but entry 1 of m_ClipValues.
    size_t k = 0;
    for (uint32_t c = 0; c < set.ClipCount(); ++c)
    {
        const AnimationSetClip& clip = set.Clip(c);
        if (clip.m_Clip == nullptr)
            continue;
        m_ClipEntries.push_back({clip.m_Clip, m_ClipValues[k].data(), uint32_t(m_ClipValues[k].size()), int32_t(clip.m_CurveCount),
                                 m_ClipObjectIDs[k].data(), uint32_t(m_ClipObjectIDs[k].size())});
        ++k;
    }
    AnimationEvaluationConstant& e = m_EvaluationConstant;
    // Reset as a whole, because the humanoid fields at the end are set only for a humanoid and
    // would otherwise stay from an earlier bind.
    e = AnimationEvaluationConstant();
    e.generation = m_BindingsGeneration;
    e.bindingsConstant = valueConstant;
    e.defaultValues = m_DefaultValues;
    e.genericBindings = m_GenericEntries.data();
    e.genericBindingCount = uint32_t(m_GenericEntries.size());
    // Plain float curves on the animator itself name its parameters (muscle
    // curves carry a custom type) and feed the controller.
    m_ParameterCurveEntries.clear();
    // The entry keeps i, the position in the set's full float list, not the position among the
    // parameters.
    for (uint32_t i = 0; i < set.m_FloatBindingCount; ++i)
        if (set.m_FloatBindings[i].typeID == kClipBuildAnimatorTypeID && set.m_FloatBindings[i].customType == 0)
            m_ParameterCurveEntries.push_back({set.m_FloatBindings[i].attribute, kAnimationFloatValue, i});
    e.parameterCurveBindings = m_ParameterCurveEntries.data();
    e.parameterCurveBindingCount = uint32_t(m_ParameterCurveEntries.size());
    e.clipBindings = m_ClipEntries.data();
    e.clipBindingCount = uint32_t(m_ClipEntries.size());
    e.avatarConstant = m_AvatarConstant;
    e.rootPositionIndex = m_BindingSet->rootPositionIndex;
    e.rootRotationIndex = m_BindingSet->rootRotationIndex;
    e.rootScaleIndex = m_BindingSet->rootScaleIndex;
    // Motion comes from the set's motion and root curves, or from the
    // animated root transform itself.
    e.hasRootMotion = set.HasRootMotion() || e.rootPositionIndex != -1 || e.rootRotationIndex != -1;
    e.behaviourSender = m_ControllerPlayable;
    if (m_Humanoid)
    {
        // The human is read without a null test, which relies on CreateHumanoidData having
        // returned true.
        const kinema::Human& human = *m_AvatarConstant->m_Human;
        e.humanoid = true;
        e.avatarHasHuman = true;
        e.avatarHumanHasNodes = !human.m_Skeleton.IsNull() && human.m_Skeleton->m_Count != 0;
        e.humanScale = human.m_Scale;
        e.humanHasLeftHand = human.m_HasLeftHand;
        e.humanHasRightHand = human.m_HasRightHand;
    }
}

// Gives each output's root playable memory laid out for the current constant. It must follow
// BuildGenericBindings, and returns at once if that did not bind.
void Animator::InitializePlayables()
{
    if (!m_Bound)
        return;
    for (AnimationPlayableOutput* o : m_BoundOutputs)
        if (AnimationPlayable* root = o->ResolveOutputSource())
            RebuildAnimationPlayableMemory(*root, m_EvaluationConstant);
    CollectControllerPlayables();
}

// Frees the evaluation data but leaves the playables and m_Bound alone, so ClearBindings belongs
// before it while the animator is in use. Pointers are nulled as they are freed, which makes a
// second call harmless.
void Animator::FreeEvaluationConstant()
{
    if (m_Result != nullptr)
        kinema::animation::DestroyAnimationNodeResult(m_Result, m_Allocator);
    for (AnimationNodeResult* r : m_OutputResults)
        kinema::animation::DestroyAnimationNodeResult(r, m_Allocator);
    m_OutputResults.clear();
    m_Result = nullptr;
    if (m_DefaultValues != nullptr)
        kinema::DestroyValueArray(m_DefaultValues, m_Allocator);
    m_DefaultValues = nullptr;
    if (m_BindingSet != nullptr)
        animation::DestroyAnimatorBindingSet(m_BindingSet, m_Allocator);
    m_BindingSet = nullptr;
    FreeSkeletonBindings();
    FreeHumanoidData();
    m_Humanoid = false;
    if (m_DefaultAvatar != nullptr)
    {
        // Only the default avatar is destroyed here. An avatar asset's constant belongs to the
        // asset, so m_AvatarConstant is merely forgotten.
        m_DefaultAvatar->~AvatarConstant();
        m_AvatarAllocator.Reset();
    }
    m_DefaultAvatar = nullptr;
    m_AvatarConstant = nullptr;
    FreeOwnedAnimationSet();
    m_EvaluationConstant = AnimationEvaluationConstant();
    m_GenericEntries.clear();
    m_ParameterCurveEntries.clear();
    m_ClipEntries.clear();
    m_ClipValues.clear();
    m_BoundRoot = nullptr;
}

// Takes the playables' memory and the bound flag, but keeps the binding set and defaults. That is
// why ApplyOutputChanges can go straight on to BuildGenericBindings.
void Animator::ClearBindings()
{
    m_Bound = false;
    for (AnimationPlayableOutput* o : m_BoundOutputs)
        if (AnimationPlayable* root = o->ResolveOutputSource())
            root->DeallocateMemory();
}

// The common teardown: bindings, evaluation data and avatar link go, and the next EnsureBound
// makes them anew. While the animator is with the manager its graph and controller playable stay,
// so the state machine carries on after a new bind.
void Animator::ClearObject()
{
    // Property writes can reach setters that end up here. Freeing the values then would pull them
    // from under FinishUpdate, so the request is dropped during that phase.
    if ((m_PhaseFlags & kAnimatorPhaseFinalUpdate) != 0)
        return;
    // A job may still be reading the data freed below, so it has to end first.
    WaitForJobFence();
    // Listeners are called while the bindings still exist, before anything is freed.
    Object::InvokeEventCallbacks(this, 3);
    m_RecorderMode = 0;
    m_AvatarRoot = 0;
    ClearBindings();
    FreeEvaluationConstant();
    if (PlayableGraph* g = GetGraph())
        if (!IsAddedToManager())
        {
            g->Stop();
            // Outside the manager the playable is released, and the state with it, unless the
            // state is to be kept. Then its memory is saved once, and a second call does not
            // overwrite what was saved.
            if (!m_KeepAnimatorControllerStateOnDisable)
                ReleaseControllerPlayable();
            else if (m_ControllerPlayable != nullptr && !m_ControllerPlayable->HasSavedControllerMemory())
                m_ControllerPlayable->SaveControllerMemory();
        }
    if (m_AvatarLink.IsLinked())
        Unlink(m_AvatarLink);
    m_Bound = false;
}

void Animator::ReleaseControllerPlayable()
{
    if (m_ControllerLink.IsLinked())
        Unlink(m_ControllerLink);
    PlayableGraph* graph = GetGraph();
    if (graph != nullptr && m_ControllerPlayable != nullptr)
    {
        AnimatorControllerPlayable* p = m_ControllerPlayable;
        // The member is cleared before the source is detached and the subgraph destroyed, so code
        // run by those calls no longer finds the dying playable.
        m_ControllerPlayable = nullptr;
        if (AnimationPlayableOutput* o = GetOutput())
            o->SetSourcePlayable(nullptr);
        graph->DestroySubgraph(p->GetHandle());
    }
    // If the graph has already gone, the playable that lived in it has gone too, and only the
    // pointer is dropped.
    m_ControllerPlayable = nullptr;
    // Without a controller the graph has no further use here. With one it is kept for the next
    // CreateControllerPlayable.
    if (graph != nullptr && GetRuntimeAnimatorController() == nullptr)
        DestroyGraph();
    CollectControllerPlayables();
}

void Animator::DestroyGraph()
{
    if (PlayableGraph* g = GetGraph())
    {
        // The target is taken off the output before the graph is destroyed. The handles and raw
        // pointers are reset afterwards even if the graph had already gone.
        if (AnimationPlayableOutput* o = GetOutput())
            o->SetOutputTarget(nullptr);
        ::DestroyGraph(g->GetHandle());
    }
    m_Graph = HPlayableGraph();
    m_Output = HPlayableOutput();
    m_OutputPtr = nullptr;
    m_ControllerPlayable = nullptr;
}

// Puts the values read at bind time back into the scene. Without a binding set there is nothing to
// write. The root transform gets its own write only when root motion is applied.
void Animator::WriteDefaultValues()
{
    if (m_BindingSet == nullptr || m_DefaultValues == nullptr)
        return;
    animation::WriteFloatBindings(*m_BindingSet, *m_DefaultValues);
    animation::WriteIntBindings(*m_BindingSet, *m_DefaultValues);
    animation::WriteObjectBindings(*m_BindingSet, *m_DefaultValues);
    animation::WriteTransformBindingsSync(*m_BindingSet, *m_DefaultValues, nullptr, 0);
    Transform* own = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
    if (own != nullptr && m_ApplyRootMotion)
        animation::WriteRootTransform(*m_BindingSet, *m_DefaultValues, own->GetTransformAccess(), false, 0);
}

// Engine messages.
void Animator::OnControllerModified()
{
    // The kept defaults are laid out for the old binding set. Another controller can bring other
    // values, and copying them over at the next bind would put them in the wrong places.
    if (m_KeptDefaultValues != nullptr)
        kinema::DestroyValueArray(m_KeptDefaultValues, m_Allocator);
    m_KeptDefaultValues = nullptr;
    ClearObject();
    ReleaseControllerPlayable();
}

// Keeps the controller playable and its state, and only points its states at the new clips. The
// bindings are rebuilt at once rather than at the next step, since other clips can animate other
// values.
void Animator::OnOverrideClipModified()
{
    for (AnimatorControllerPlayable* c : m_ControllerPlayables)
        c->RebindStateClips();
    if (m_KeptDefaultValues != nullptr)
        kinema::DestroyValueArray(m_KeptDefaultValues, m_Allocator);
    m_KeptDefaultValues = nullptr;
    ClearBindings();
    FreeEvaluationConstant();
    if (CreateAvatarData())
    {
        BuildGenericBindings();
        InitializePlayables();
    }
}

// The argument is ignored: a changed and a deleted motion both drop the kept defaults and the
// bindings.
void Animator::OnMotionModified(bool)
{
    if (m_KeptDefaultValues != nullptr)
        kinema::DestroyValueArray(m_KeptDefaultValues, m_Allocator);
    m_KeptDefaultValues = nullptr;
    ClearObject();
}

void Animator::OnAvatarModified()
{
    m_AvatarRoot = 0;
    ClearObject();
}

// Culling.
void Animator::UnregisterCullingRenderers()
{
    // The list holds ids, so a renderer destroyed in the meantime is passed over.
    for (int32_t id : m_CullingRenderers)
        if (Object* r = Object::IDToPointer(id))
            if (Object::HasEventCallback(r, &Animator::OnRendererEvent, this))
                Object::RemoveEventCallback(r, &Animator::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

// Finds the renderers on and below the game object that decide whether the animator is seen. The
// old registrations go first, or a repeated call would register a renderer twice.
void Animator::RegisterCullingRenderers()
{
    UnregisterCullingRenderers();
    // Mode 0 ignores renderers: the animator counts as seen, and sources paused under an earlier
    // mode play again. In the other modes an animator without renderers counts as unseen.
    if (m_CullingMode == 0 || GetGameObjectPtr() == nullptr)
    {
        m_Visible = true;
        ApplyCullingToOutputs();
        return;
    }
    Transform* own = GetGameObjectPtr()->QueryComponent<Transform>();
    std::vector<Transform*> stack;
    if (own != nullptr)
        stack.push_back(own);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (Renderer* r = t->GetGameObject().QueryComponent<Renderer>())
        {
            m_CullingRenderers.push_back(r->GetInstanceID());
            Object::AddEventCallback(r, &Animator::OnRendererEvent, this);
        }
        const dynamic_array<Transform*>& children = t->GetChildren();
        // Pushed in reverse so that they are taken in order: children [a, b] are pushed as b, a,
        // and a with all below it is visited before b.
        for (size_t i = children.size(); i-- > 0;)
            stack.push_back(children[i]);
    }
    m_Visible = ComputeVisibility();
    // Seen again (or no longer culled as a whole): what culling paused plays.
    if (m_Visible || m_CullingMode != 2)
        ApplyCullingToOutputs();
}

bool Animator::ComputeVisibility() const
{
    if (m_CullingMode == 0)
        return true;
    for (int32_t id : m_CullingRenderers)
        if (Renderer* r = AnimatorResolve<Renderer>(id))
            if (r->GetIsVisibleForScripts())
                return true;
    return false;
}

// Kind 0 makes the animator visible without asking the others. Kinds 1 and 2 take one renderer
// away, so the rest are asked: with two renderers and one of them hidden, the animator stays
// visible.
void Animator::OnRendererEvent(void* user, Object* renderer, int eventKind)
{
    Animator& a = *static_cast<Animator*>(user);
    if (eventKind == 0)
        a.SetVisible(true);
    else if (eventKind == 1)
        a.SetVisible(a.ComputeVisibility());
    else if (eventKind == 2)
    {
        // The leaving renderer is removed before visibility is computed, so it is not counted. The
        // last id takes its place, since the order has no meaning: [a, b, c] without a becomes [c,
        // b].
        const int32_t id = renderer->GetInstanceID();
        auto it = std::find(a.m_CullingRenderers.begin(), a.m_CullingRenderers.end(), id);
        if (it != a.m_CullingRenderers.end())
        {
            *it = a.m_CullingRenderers.back();
            a.m_CullingRenderers.pop_back();
        }
        a.SetVisible(a.ComputeVisibility());
    }
}

void Animator::SetVisible(bool visible)
{
    const bool became = visible && !m_Visible;
    // Set before the batch below, because the pose pass skips an animator that is not visible.
    m_Visible = visible;
    // A frame that moves no time has nothing to catch up with: the next step
    // shows the pose.
    const DirectorFrameValues& frame = GetDirectorManager().GetFrameValues();
    const float frameDelta = m_UpdateMode == 2 ? frame.unscaledDelta : frame.delta;
    if (became && IsAddedToManager() && frameDelta != 0.0f && EnsureBound())
    {
        // In mode 2 the state machines stood still while unseen and need this step. In the other
        // modes they went on, and only the pose is missing, unless the first step is still due.
        const bool runStateMachines = m_CullingMode == 2 || m_FirstUpdate;
        m_FirstUpdate = true;
        if (AnimationPlayableOutput* o = GetOutput())
            BatchUpdate({o}, runStateMachines, true, true);
    }
    ApplyCullingToOutputs();
}

void Animator::ApplyCullingToOutputs()
{
    // Outside play nothing is paused or resumed.
    if (!IsWorldPlaying())
        return;
    // A culled animator in mode 2 holds its sources still; only what culling
    // paused is played again.
    const bool pause = !m_Visible && m_CullingMode == 2;
    if (pause)
    {
        for (AnimationPlayableOutput* o : m_BoundOutputs)
        {
            Playable* source = o->GetSourcePlayable();
            // Only playing sources are paused and remembered, so one that was paused by other
            // means is not started when the animator is seen again.
            if (source == nullptr || source->GetPlayState() != kPlayStatePlaying)
                continue;
            const HPlayable handle = source->GetHandle();
            if (std::find(m_CullingPaused.begin(), m_CullingPaused.end(), handle) != m_CullingPaused.end())
                continue;
            PausePlayable(*source);
            m_CullingPaused.push_back(handle);
        }
        return;
    }
    // The list is emptied before anything plays, so a nested call starts from a clean one. Handles
    // of destroyed playables resolve to null, and a source no longer paused is left alone.
    std::vector<HPlayable> paused;
    paused.swap(m_CullingPaused);
    for (const HPlayable& handle : paused)
        if (Playable* p = handle.Resolve())
            if (p->GetPlayState() == kPlayStatePaused)
                PlayPlayable(*p);
}

// Waits for an outstanding job on this animator and clears the fence, so a second call returns at
// once.
void Animator::WaitForJobFence()
{
    if (!m_JobFence.IsNull())
        WaitForJobAndClear(m_JobFence);
}

JobWaitHandle& GetAnimatorJobFence(Animator& animator)
{
    return animator.GetJobFence();
}

// Evaluation and write-back.
namespace
{
}  // namespace

// Evaluates one pass of the bound outputs into m_Result. It runs inside a job, and as the batch
// lists an animator once, no two jobs share its data. The root pass must come before the pose
// pass, which builds on what it left.
void Animator::EvaluateOutputs(bool rootPass)
{
    if (!m_Bound || m_Result == nullptr)
        return;
    struct Entry
    {
        AnimationPlayable* root;
        float weight;
    };
    // The usual animator has one output or a few: those stay on the stack.
    Entry few[4];
    std::vector<Entry> many;
    // Five outputs or more go to the heap, up to four use the array above.
    if (m_BoundOutputs.size() > 4)
        many.resize(m_BoundOutputs.size());
    Entry* entries = many.empty() ? few : many.data();
    int count = 0;
    for (AnimationPlayableOutput* o : m_BoundOutputs)
    {
        // Stale outputs and outputs without a resolved source are skipped.
        AnimationPlayable* root = o->GetHandle().IsValid() ? o->ResolveOutputSource() : nullptr;
        if (root != nullptr)
            entries[count++] = {root, o->GetWeight()};
    }
    if (count == 0)
    {
        if (!rootPass)
            m_PlayableIK = false;
        return;
    }
    // A single output at weight exactly 1 needs no blending and writes straight into the final
    // result. One output at 0.5 takes the long way and is blended over the defaults.
    const bool direct = count == 1 && entries[0].weight == 1.0f;
    // The playables that asked for IK in this pose pass, over all outputs.
    bool playableIK = false;
    AnimationNodeResult& final = *m_Result;
    // The final result is reset for the root pass and before any blending. A direct pose pass
    // leaves it alone, as the same buffer still holds the root pass's output.
    if (rootPass || !direct)
    {
        kinema::ClearMask(*final.m_ValueMask);
        kinema::CopyValues(*m_DefaultValues, *final.m_Values);
    }
    if (rootPass)
        kinema::animation::ResetAnimationNodeMotion(final);
    // Weighted outputs evaluate both passes into results of their own, which
    // the pose pass blends over the defaults by weight.
    const kinema::ValueArrayConstant* valueConstant = m_BindingSet->skeletonBinding->valueConstant;
    while (!direct && m_OutputResults.size() < size_t(count))
        m_OutputResults.push_back(kinema::animation::CreateAnimationNodeResult(valueConstant, false, false, m_Allocator));
    for (int i = 0; i < count; ++i)
    {
        AnimationPlayable& root = *entries[i].root;
        // Memory may be missing or outdated if the graph changed since the bind, so it is brought
        // up to date before either pass reads it.
        if (root.NeedsAllocation() || root.IsSubtreeDirty() || !root.IsMemoryAllocated())
            RebuildAnimationPlayableMemory(root, m_EvaluationConstant);
        if (rootPass && root.IsStateChanged())
            root.InitializePose(m_EvaluationConstant, nullptr);
        AnimationNodeResult& target = direct ? final : *m_OutputResults[size_t(i)];
        if (!direct && rootPass)
        {
            // An output's own result is reset in the root pass only; its pose pass continues on
            // the same buffer.
            kinema::ClearMask(*target.m_ValueMask);
            kinema::CopyValues(*m_DefaultValues, *target.m_Values);
        }
        AnimationEvaluationInput input;
        input.evaluateValues = true;
        // The root pass also gathers the motion of the root.
        input.evaluateHumanoid = rootPass && m_EvaluationConstant.hasRootMotion;
        input.applyRootMotion = m_ApplyRootMotion;
        if (!direct && rootPass)
            kinema::animation::ResetAnimationNodeMotion(target);
        AnimationEvaluationOutput output;
        output.result = &target;
        if (rootPass)
            root.EvaluateRootPass(m_EvaluationConstant, input, output);
        else
        {
            root.EvaluatePosePass(m_EvaluationConstant, input, output);
            playableIK = playableIK || output.playableIK;
        }
        if (!direct)
        {
            kinema::BlendValues(*m_DefaultValues, *target.m_Values, *target.m_ValueMask, false, *final.m_Values, *final.m_ValueMask,
                entries[i].weight);
            if (rootPass)
                BlendOutputMotion(*final.m_Motion, *target.m_Motion, entries[i].weight);
        }
    }
    // Root motion is worked out once the motion of all outputs has been gathered. The human pose
    // is put on the bones after the pose pass, when the blended values are complete.
    if (rootPass)
        ComputeRootMotion(final.m_Motion);
    else if (m_Humanoid)
    {
        // Only a humanoid's playables raise the flag; it opens IK pass 0
        // for the scripts.
        m_PlayableIK = playableIK;
        RetargetHumanPose();
    }
}

// Runs in a job, one per hierarchy, from the values left by the pose pass. Without a transform
// hierarchy just the exposed transforms are written.
void Animator::WriteTransforms()
{
    if (!m_Bound || m_Result == nullptr)
        return;
    const uint64_t interest = m_UpdateMode == 1 ? kAnimatorPhysicsInterest : 0;
    if (!m_HasTransformHierarchy)
    {
        WriteExposedTransforms(interest);
        return;
    }
    WriteHumanBones(interest);
    if (!m_RootMotionApplied || m_BoundRoot == nullptr)
    {
        // No root motion was applied, so the root is written like any other bound transform.
        animation::WriteTransformBindings(*m_BindingSet, *m_Result->m_Values, nullptr, interest);
        return;
    }
    // The moved root keeps its place; only its scale follows the values.
    animation::WriteTransformBindings(*m_BindingSet, *m_Result->m_Values, m_BoundRoot, interest);
    animation::WriteRootTransform(*m_BindingSet, *m_Result->m_Values, m_BoundRoot->GetTransformAccessUnchecked(), true, interest);
}

// Writes the properties that are not transforms, on the main thread. BatchUpdate sets the final
// update flag around the call, which keeps ClearObject from freeing the values during the writes.
void Animator::FinishUpdate()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive() || !m_Bound || m_Result == nullptr)
        return;
    const kinema::ValueArray& values = *m_Result->m_Values;
    animation::WriteFloatBindings(*m_BindingSet, values);
    // Float writes set properties on other objects and may end in this animator being unbound, so
    // the flag is asked again.
    if (!m_Bound)
        return;
    animation::WriteIntBindings(*m_BindingSet, values);
    animation::WriteObjectBindings(*m_BindingSet, values);
    PlayableGraph* graph = GetGraph();
    // Recorded last, after the frame's property writes, with the graph's last delta or 0 without a
    // graph.
    RecordFrame(graph != nullptr ? float(graph->GetLastDelta()) : 0.0f);
}

bool Animator::SendStateMachineMessages(uint32_t mask, int layer)
{
    // Without a playable that has behaviours to tell there is nothing to send
    // (and no list to copy).
    const auto tells = [](AnimatorControllerPlayable* c) {
        // HasBehaviours and the memory are asked only after the constant and the playable proved
        // valid; the order of the tests guards the dereference.
        const kinema::ControllerConstant* k = c->GetControllerConstant();
        return k != nullptr && c->IsValid() && c->HasBehaviours() && c->GetControllerMemory()->m_FirstEval != 0;
    };
    if (std::none_of(m_ControllerPlayables.begin(), m_ControllerPlayables.end(), tells))
        return false;
    // A copy: a callback may change the list.
    const std::vector<AnimatorControllerPlayable*> playables = m_ControllerPlayables;
    bool handled = false;
    for (AnimatorControllerPlayable* c : playables)
    {
        if (!m_Bound)
            break;
        if (!tells(c))
            continue;
        const kinema::ControllerConstant* k = c->GetControllerConstant();
        const HPlayable handle = c->GetHandle();
        // Stops once a callback unbinds the animator or ends the playable.
        auto alive = [&]() { return m_Bound && handle.IsValid() && c->IsValid(); };
        for (uint32_t s = 0; s < k->m_StateMachineCount && alive(); ++s)
            for (uint32_t l = 0; l < k->m_LayerCount && alive(); ++l)
            {
                // Layers are visited by state machine, not by number: if layer 0 uses machine 1
                // and layer 1 uses machine 0, layer 1 comes first. A layer of -1 takes them all,
                // any other value that one.
                if (k->m_LayerArray[l]->m_StateMachineIndex != s || (layer != -1 && int(l) != layer))
                    continue;
                const kinema::StateMachineOutput& out = *c->GetControllerWorkspace()->m_StateMachineOutput[s];
                const bool inTransition = c->IsInTransition(int(l));
                const struct
                {
                    uint32_t bits;
                    int which;
                } sends[3] = {
                    // A state left this step has moved to the exit slot; the
                    // one entered is still the next state while its
                    // transition runs, and already the current one once the
                    // transition ended in the same step.
                    {out.m_CurrentStateMessage, (out.m_CurrentStateMessage & kinema::kStateMessageExit) != 0 ? kExitStateInfo : kCurrentStateInfo},
                    {out.m_InterruptedStateMessage, kInterruptedStateInfo},
                    {out.m_NextStateMessage, inTransition ? kNextStateInfo : kCurrentStateInfo}};
                // The slots go in the order current, interrupted, next, so when a transition
                // begins or ends the old state's exit is told before the new state's enter.
                for (const auto& send : sends)
                {
                    // The dispatch takes one message at a time.
                    for (uint32_t bit = 1; bit <= kinema::kStateMessageIK && alive(); bit <<= 1)
                    {
                        if ((send.bits & mask & bit) == 0)
                            continue;
                        AnimationStateInfo info;
                        // Without info for this slot none of its messages can be sent, so its
                        // other bits are left and the next slot follows.
                        if (!c->GetAnimatorStateInfo(int(l), send.which, info))
                            break;
                        // The call stands before the ||, so it is made even when an earlier
                        // message was already handled.
                        handled = SendStateMessage(c->GetBehaviourContext(), info, int(l), bit) || handled;
                    }
                }
            }
    }
    return handled;
}

namespace
{
// What the per-event callback needs, handed through its user pointer. It lives on
// FireAnimationEvents' stack and is valid only during that call.
struct AnimatorEventFiring
{
    Animator* animator;
    GameObject* target;
    const AnimationEventRecord* record;
};

void AnimatorFireOneEvent(const AnimationEvent& event, void* user)
{
    AnimatorEventFiring& f = *static_cast<AnimatorEventFiring*>(user);
    // An earlier event's script may have unbound the animator.
    if (!f.animator->IsBound())
        return;
    // Scripts taking the whole event see the firing state and clip.
    const struct
    {
        int32_t clipInstanceID;
        float weight;
    } clipInfo = {f.record->instanceID, f.record->weight};
    // The sender points at the record and at a local, so what the script receives through it holds
    // only while the event is being fired.
    AnimationEventSender sender;
    sender.animatorStateInfo = &f.record->state;
    sender.animatorClipInfo = &clipInfo;
    FireAnimationEvent(event, *f.target, sender);
}
}  // namespace

void Animator::FireAnimationEvents()
{
    // A nested call (from an event's own script) returns at once.
    if ((m_PhaseFlags & kAnimatorPhaseEvents) != 0)
        return;
    m_PhaseFlags |= kAnimatorPhaseEvents;
    // The list is taken: a script may step this animator again.
    dynamic_array<AnimationEventRecord> events(kMemDynamicArray);
    // Swapping empties m_StepEvents and keeps the records in a local, so a nested step that clears
    // the member cannot disturb this loop.
    events.swap(m_StepEvents);
    GameObject* go = GetGameObjectPtr();
    AnimatorEventFiring firing{this, go, nullptr};
    for (const AnimationEventRecord& r : events)
    {
        // Asked again for each record, since a script may have unbound the animator or switched
        // events off. The events left over are then dropped.
        if (!m_FireEvents || !m_Bound || go == nullptr)
            break;
        if (!r.fire || r.clip == nullptr)
            continue;
        firing.record = &r;
        AnimationClipEventRange range;
        range.previousTime = r.previousTime;
        range.currentTime = r.time;
        // A negative playback speed passes the events from the later time to the earlier one, and
        // the clip is told so.
        range.backwards = r.playbackSpeed < 0.0f;
        r.clip->FireEvents(range, &AnimatorFireOneEvent, &firing);
    }
    m_PhaseFlags &= ~kAnimatorPhaseEvents;
}

// The batch.
struct AnimatorBatch
{
    // The hierarchy is stored at collection time as the sort key of WriteWave, and can be null.
    struct Entry
    {
        Animator* animator;
        TransformHierarchy* hierarchy;
    };
    std::vector<Entry> entries;
    // Entries of one hierarchy, written by one job.
    std::vector<uint32_t> groupStarts;
    bool rootPass = true;
    BlockRange ranges[kMaxBlockRanges];

    // Handles one block of entries. Blocks do not overlap, and no entry repeats an animator, so
    // blocks can run side by side.
    static void Evaluate(void* user, unsigned block)
    {
        AnimatorBatch& b = *static_cast<AnimatorBatch*>(user);
        const BlockRange& r = b.ranges[block];
        for (uint64_t i = r.startIndex; i < r.startIndex + r.rangeSize; ++i)
            b.entries[i].animator->EvaluateOutputs(b.rootPass);
    }
    static void WriteGroup(void* user, unsigned group)
    {
        AnimatorBatch& b = *static_cast<AnimatorBatch*>(user);
        // Reads the start of the following group as its end, which is why WriteWave adds one start
        // more than there are groups.
        for (uint32_t i = b.groupStarts[group]; i < b.groupStarts[group + 1]; ++i)
            b.entries[i].animator->WriteTransforms();
    }
    // Waits until the jobs are done. The batch lives on the caller's stack and the jobs use its
    // members, so returning earlier would leave them with dead memory.
    static void Schedule(JobForEachFunc function, void* user, unsigned count)
    {
        if (count == 0)
            return;
        if (!JobQueueExists())
        {
            // Without a job system (tools) the work runs here.
            for (unsigned j = 0; j < count; ++j)
                function(user, j);
            return;
        }
        JobWaitHandle handle;
        ScheduleJobForEach(handle, function, user, count, nullptr, 1);
        WaitForJobAndClear(handle);
    }
    void Wave(bool root)
    {
        rootPass = root;
        if (entries.empty())
            return;
        // Few large jobs for many animators.
        const unsigned n = unsigned(entries.size());
        // The smallest block is about the square root of the count, rounded up. For 10 animators
        // 3.16 plus almost 1 is cut to 4, so the split is asked for blocks of at least 4.
        const int minimum = int(std::sqrt(float(n)) + 0.99999994f);
        const int jobs = SplitIntoBlockRanges(ranges, int(n), std::max(1, minimum));
        Schedule(&AnimatorBatch::Evaluate, this, unsigned(jobs));
    }
    void WriteWave()
    {
        // Writes into one hierarchy never run in parallel: sort by hierarchy
        // (stable, so an animator's order within its group stays; a sorted
        // batch, a single animator's for one, is left as it is).
        auto byHierarchy = [](const Entry& x, const Entry& y) { return x.hierarchy < y.hierarchy; };
        if (!std::is_sorted(entries.begin(), entries.end(), byHierarchy))
            std::stable_sort(entries.begin(), entries.end(), byHierarchy);
        groupStarts.clear();
        groupStarts.reserve(entries.size() + 1);
        // A group begins where the hierarchy changes: entries in [H1, H1, H2] give starts 0 and 2,
        // and the closing 3 below makes them two groups. Animators with no hierarchy share a group
        // of their own. An empty batch has no group and schedules nothing.
        for (uint32_t i = 0; i < entries.size(); ++i)
            if (i == 0 || entries[i].hierarchy != entries[i - 1].hierarchy)
                groupStarts.push_back(i);
        const unsigned groups = unsigned(groupStarts.size());
        groupStarts.push_back(uint32_t(entries.size()));
        Schedule(&AnimatorBatch::WriteGroup, this, groups);
    }
};

// One step for the animators behind the given outputs. The two flags choose the halves: the
// frame's begin and end run one each, a manual step runs both. Jobs do the evaluation and
// transform writes, and whatever can call scripts stays on the main thread between them. With
// manual set, animators outside the manager are taken as well.
void Animator::BatchUpdate(const std::vector<AnimationPlayableOutput*>& outputs, bool runStateMachines, bool runEvaluation, bool manual)
{
    if (outputs.empty())
        return;
    // The batch's delta is the last delta of its first output's graph.
    const PlayableGraph* firstGraph = outputs.front()->GetGraph();
    // A step of no time does not use up an animator's first update.
    const bool batchAdvances = firstGraph != nullptr && firstGraph->GetLastDelta() != 0.0;
    AnimatorBatch batch;
    // Each collection takes a new mark, so an animator whose m_BatchMark equals it is already
    // listed. The counter has no lock, which holds only while batches start on one thread.
    static uint32_t s_BatchMarks = 0;
    uint32_t mark = 0;
    // Lists the animators for one half. It runs anew for the pose half, because scripts called in
    // between may have unbound an animator, and EnsureBound then binds it again before jobs touch
    // it.
    auto collect = [&](bool evaluation) {
        batch.entries.clear();
        mark = ++s_BatchMarks;
        for (AnimationPlayableOutput* o : outputs)
        {
            AnimationPlayableOutputTarget* target = o->GetOutputTarget();
            if (target == nullptr || o->ResolveOutputSource() == nullptr)
                continue;
            Object* object = target->GetOutputTargetObject();
            if (object == nullptr || !object->IsDerivedFromType(TypeOf<Animator>()))
                continue;
            Animator* a = static_cast<Animator*>(object);
            if (!manual && !a->IsAddedToManager())
                continue;
            if (!a->EnsureBound())
                continue;
            // An unseen animator in mode 1 still steps its state machines but gets no pose. In
            // mode 2 it is left out of both halves, except for the state machines of its first
            // step.
            if (evaluation ? !a->m_Visible : !(a->m_FirstUpdate || a->m_Visible || a->m_CullingMode != 2))
            {
                // Culled: this step leaves no evaluated pose to skin from.
                if (evaluation)
                    a->m_SkeletonPoseEvaluated = false;
                continue;
            }
            // An animator with several outputs takes one entry.
            if (a->m_BatchMark != mark)
            {
                a->m_BatchMark = mark;
                if (!evaluation)
                {
                    // A job reading last step's data finishes first.
                    a->WaitForJobFence();
                    a->StoreRootPose();
                    PlayableGraph* graph = a->GetGraph();
                    a->PrepareRecorderInput(graph != nullptr ? float(graph->GetLastDelta()) : 0.0f);
                }
                Transform* t = a->GetGameObjectPtr()->QueryComponent<Transform>();
                batch.entries.push_back({a, t != nullptr ? t->GetTransformAccess().hierarchy : nullptr});
            }
        }
    };
    if (runStateMachines)
    {
        collect(false);
        batch.Wave(true);
        // Behaviour scripts hear of the step on the main thread, in the
        // batch's order; one that unbinds its animator ends only that one's
        // messages.
        const uint32_t stepMessages = kinema::kStateMessageEnter | kinema::kStateMessageExit | kinema::kStateMessageUpdate;
        for (const AnimatorBatch::Entry& e : batch.entries)
        {
            Animator& a = *e.animator;
            // The step's animation events, from every bound output by its
            // weight (none while this animator is firing).
            a.m_StepEvents.clear();
            // While this animator is firing, a nested step gathers no events, as
            // FireAnimationEvents would return without firing them.
            if (a.m_FireEvents && (a.m_PhaseFlags & kAnimatorPhaseEvents) == 0)
                for (AnimationPlayableOutput* o : a.m_BoundOutputs)
                    if (AnimationPlayable* root = o->ResolveOutputSource())
                        root->CollectAnimationEvents(a.m_StepEvents, o->GetWeight());
            // Events come before the state messages, and both ask m_Bound afresh, since a script
            // run by the first may unbind the animator.
            if (a.m_Bound && !a.m_StepEvents.empty())
                a.FireAnimationEvents();
            if (a.m_Bound)
                a.SendStateMachineMessages(stepMessages, -1);
        }
        // A second loop, so root motion is applied only after the scripts of the whole batch have
        // heard of the step.
        for (const AnimatorBatch::Entry& e : batch.entries)
        {
            Animator& a = *e.animator;
            for (AnimatorControllerPlayable* c : a.m_ControllerPlayables)
                c->AdvanceStartUpStage();
            if (a.m_Bound)
                a.ApplyRootMotion();
            // An unseen animator has had its first step once time moved: in
            // culling mode 2 its state machines wait until it is seen again.
            if (!a.m_Visible && batchAdvances)
                a.m_FirstUpdate = false;
        }
    }
    if (runEvaluation)
    {
        collect(true);
        batch.Wave(false);
        // The transforms are written after the whole pose wave has ended, so the IK scripts below
        // see this step's pose.
        batch.WriteWave();
        // IK passes of the humanoids: each active pass tells the scripts and
        // the layer's behaviours, on the main thread.
        int passes = 0;
        std::vector<Animator*> humanoids;
        for (const AnimatorBatch::Entry& e : batch.entries)
            if (e.animator->IsHuman())
            {
                humanoids.push_back(e.animator);
                // The loop below runs as often as the humanoid with the most passes needs: with
                // counts 1 and 3 it runs three times, and IsIKPassActive decides who takes part.
                passes = std::max(passes, e.animator->GetIKPassCount());
            }
        // After each pass the humanoid IK-and-end work runs again and the
        // bones are written again.
        std::vector<char> active(humanoids.size());
        for (int pass = 0; pass < passes; ++pass)
        {
            for (size_t i = 0; i < humanoids.size(); ++i)
            {
                Animator* a = humanoids[i];
                // Remembered before the scripts run, because the second loop needs to know whether
                // this pass was active. That loop asks m_Bound again, as a script may have cleared
                // it.
                active[i] = a->m_Bound && a->IsIKPassActive(pass);
                if (active[i])
                    a->SendOnAnimatorIK(pass);
            }
            for (size_t i = 0; i < humanoids.size(); ++i)
                if (humanoids[i]->m_Bound)
                    humanoids[i]->RunIKPassEnd(active[i] != 0, humanoids[i]->m_UpdateMode == 1 ? kAnimatorPhysicsInterest : 0);
        }
        // The written hierarchies join the change queue (on the main thread:
        // the queue has no lock), or the renderers and the other systems
        // that follow transforms never see the new pose.
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
            for (const AnimatorBatch::Entry& e : batch.entries)
                if (e.hierarchy != nullptr)
                    dispatch->QueueHierarchy(e.hierarchy);
        // Property writes may wake objects: on the main thread, in order.
        for (const AnimatorBatch::Entry& e : batch.entries)
        {
            Animator& a = *e.animator;
            // While this flag is set ClearObject, Rebind and CreateBindings do nothing, so a write
            // that reaches them cannot free the values being written.
            a.m_PhaseFlags |= kAnimatorPhaseFinalUpdate;
            a.FinishUpdate();
            a.m_PhaseFlags &= ~kAnimatorPhaseFinalUpdate;
            if (batchAdvances)
                a.m_FirstUpdate = false;
        }
    }
}

// A manual step outside the frame loop: prepares the graph with the given delta and runs both
// halves at once for the own output. It needs a graph, an output and a controller playable, and
// does nothing without them. The animator need not be added to the manager.
void Animator::Update(float delta)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    EnsureBound();
    PlayableGraph* graph = GetGraph();
    AnimationPlayableOutput* output = GetOutput();
    if (graph == nullptr || output == nullptr || m_ControllerPlayable == nullptr)
        return;
    graph->IncrementFrameNumber();
    // In playback the recorder sets the time: a step only evaluates it.
    graph->PrepareFrame(kEvaluateManual, 0, 0, 0, m_RecorderMode == 1 ? 0.0 : double(delta));
    graph->IncrementFrameNumber();
    for (AnimatorControllerPlayable* c : m_ControllerPlayables)
        c->AdvanceStartUpStage();
    BatchUpdate({output}, true, true, true);
}

// Registration.
namespace
{
// The message callbacks here only cast the receiver back and pass the call on. The cast holds
// because they are registered for the Animator type.
void AnimatorOnControllerModified(void* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->OnControllerModified();
}
void AnimatorOnOverrideClipModified(void* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->OnOverrideClipModified();
}
void AnimatorOnMotionModified(void* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->OnMotionModified(false);
}
void AnimatorOnMotionDeleted(void* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->OnMotionModified(true);
}
void AnimatorOnAvatarModified(void* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->OnAvatarModified();
}
// A new renderer can change whether the animator is seen, so the whole hierarchy is walked again.
// Other components are ignored.
void AnimatorOnComponentAdded(void* receiver, int, MessageData& data)
{
    Object* added = data.GetData<Object*>();
    if (added != nullptr && added->IsDerivedFromType(TypeOf<Renderer>()))
        static_cast<Animator*>(receiver)->RegisterCullingRenderers();
}

// The first half of a frame: state machines, events and root motion, without writing the pose. The
// cast relies on the callback being installed for animation outputs.
void AnimatorBeginStep(const dynamic_array<PlayableOutput*>& outputs, int)
{
    std::vector<AnimationPlayableOutput*> list;
    for (PlayableOutput* o : outputs)
        list.push_back(static_cast<AnimationPlayableOutput*>(o));
    Animator::BatchUpdate(list, true, false, false);
}

// The second half, run after AnimatorBeginStep: evaluates the pose and writes it. It collects its
// animators anew, so one that became visible in between is included.
void AnimatorEndStep(const dynamic_array<PlayableOutput*>& outputs, int)
{
    std::vector<AnimationPlayableOutput*> list;
    for (PlayableOutput* o : outputs)
        list.push_back(static_cast<AnimationPlayableOutput*>(o));
    Animator::BatchUpdate(list, false, true, false);
}

// Runs once the class is registered and connects it to change messages and to the frame's two
// halves. Without the process functions the manager's outputs would not reach BatchUpdate.
void AnimatorClassInit()
{
    MessageHandler& h = MessageHandler::Get();
    const RuntimeTypeRecord* type = TypeOf<Animator>();
    h.RegisterMessageCallback(type, kOnDidModifyAnimatorController, &AnimatorOnControllerModified, nullptr);
    h.RegisterMessageCallback(type, kOnDidModifyOverrideClip, &AnimatorOnOverrideClipModified, nullptr);
    h.RegisterMessageCallback(type, kOnDidModifyMotion, &AnimatorOnMotionModified, nullptr);
    h.RegisterMessageCallback(type, kOnDidDeleteMotion, &AnimatorOnMotionDeleted, nullptr);
    h.RegisterMessageCallback(type, kOnDidModifyAvatar, &AnimatorOnAvatarModified, nullptr);
    h.RegisterMessageCallback(type, kOnDidAddComponent, &AnimatorOnComponentAdded, TypeOf<Zeruz::Component>());
    AnimationPlayableOutput::SetProcessFunctions(&AnimatorBeginStep, &AnimatorEndStep);
    // Older controllers and avatars stored some fields under other names.
    kinema::RegisterAnimationFieldRenames();
}
}  // namespace

// Repeated calls return early through the static marker. The controller and avatar classes are
// registered before the Animator, which refers to both.
void RegisterAnimatorClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterAnimatorControllerClass();
    RegisterAvatarClass();
    RegisterObjectClass(&Animator::s_TypeRecord, {"Animator", "", 95, TypeOf<Behaviour>(), false, false}, &ProduceObjectOfClass<Animator>,
        sizeof(Animator), "Animation", &AnimatorClassInit);
}
