/*
 * Gives animation nodes their default behaviour: evaluation passes, collections and dirty checks
 * are handed on to the animation inputs, found through playables of other kinds. Rewiring marks a
 * node's topology as dirty, and IsTopologyDirty finds that mark from any node above it.
 * RebuildAnimationPlayableMemory then frees and allocates the tree, and its closing InitializePose
 * clears the marks. Private wiring goes through ConnectInternal, which leaves no mark behind.
 */
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Scripting/ScriptingAPI.h"

#include "Runtime/Animation/kinema/valuearray.h"

AnimationBodyMask FullAnimationBodyMask()
{
    // Root, 55 muscles, four goals, two hands and 21 translation values.
    AnimationBodyMask mask;
    // 1 + 55 + 4 + 2 + 21 = 83, so bits 0 to 82 are set and the last 13 of the 96 bits stay 0.
    for (int bit = 0; bit < 83; ++bit)
        mask.Set(bit, true);
    return mask;
}

const AnimationClipBindingEntry* AnimationEvaluationConstant::FindClipBinding(const AnimationClip* clip) const
{
    // Linear search that returns the first match; the pointer leads into the clipBindings array
    // and is valid only as long as that array is.
    for (uint32_t i = 0; i < clipBindingCount; ++i)
        if (clipBindings[i].clip == clip)
            return &clipBindings[i];
    return nullptr;
}

AnimationPlayable::AnimationPlayable()
    : Playable(nullptr, nullptr, kAnimationPlayableKind), m_HeapAllocator(kMemAnimation), m_BlockAllocator(kMemAnimation, 0)
{
}

AnimationPlayable::~AnimationPlayable()
{
    m_BlockAllocator.Reset();
}

void AnimationPlayable::OnDestroy()
{
    // Done here and not in the destructor, where a virtual call would no longer reach a derived
    // class's DeallocateMemory. The base call comes last, so the node is still intact while it
    // frees its memory.
    DeallocateMemory();
    Playable::OnDestroy();
}

bool AnimationPlayable::ConnectInput(Playable* source, int port, int sourceOutputPort)
{
    const bool connected = Playable::ConnectInput(source, port, sourceOutputPort);
    // Set whether or not the connection succeeded; a failed attempt costs at most a needless
    // rebuild.
    m_TopologyDirty = true;
    return connected;
}

void AnimationPlayable::DisconnectOutput(int port)
{
    Playable::DisconnectOutput(port);
    m_TopologyDirty = true;
}

void AnimationPlayable::EvaluateRootPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    // Each input receives the same output record, so a node with several inputs that must be
    // blended has to override this.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = FindAnimationInput(*this, i))
            p->EvaluateRootPass(constant, input, output);
}

void AnimationPlayable::EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = FindAnimationInput(*this, i))
            p->EvaluatePosePass(constant, input, output);
}

void AnimationPlayable::CollectAnimationClips(dynamic_array<const AnimationClip*>& clips)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = FindAnimationInput(*this, i))
            p->CollectAnimationClips(clips);
}

void AnimationPlayable::InitializePose(const AnimationEvaluationConstant& constant, const AnimationNodeResult* result)
{
    // Cleared on the way down, so one call from the root cleans each node it reaches. An override
    // that does not call this version has to clear the flag itself.
    m_TopologyDirty = false;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = FindAnimationInput(*this, i))
            p->InitializePose(constant, result);
}

void AnimationPlayable::CollectAnimationEvents(dynamic_array<AnimationEventRecord>& events, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = FindAnimationInput(*this, i))
            p->CollectAnimationEvents(events, weight * GetInputWeight(i));
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = FindAnimationInput(*this, i))
            p->CollectControllerPlayables(playables);
}

void AnimationPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = FindAnimationInput(*this, i))
            p->CollectClipPlayables(playables);
}

void AnimationPlayable::AllocateMemory(const AnimationEvaluationConstant&)
{
    // An override must call this or set both flags itself, otherwise NeedsAllocation stays true
    // after the memory exists.
    m_MemoryAllocated = true;
    m_NeedsAllocation = false;
}

void AnimationPlayable::DeallocateMemory()
{
    m_MemoryAllocated = false;
}

bool AnimationPlayable::IsTopologyDirty() const
{
    if (m_TopologyDirty)
        return true;
    // Only reads the flags, so the answer stays true until InitializePose or SetTopologyDirty
    // resets them.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = FindAnimationInput(*this, i))
            if (p->IsTopologyDirty())
                return true;
    return false;
}

AnimationPlayable* FindAnimationInput(const Playable& playable, int input)
{
    const Playable* at = &playable;
    int index = input;
    // Bounded by the playables of a graph, which form a tree: a cycle made
    // by hand cannot loop forever.
    for (int guard = 0; guard < 1 << 20; ++guard)
    {
        if (index < 0 || index >= at->GetInputCount())
            return nullptr;
        const PlayableInputPort& port = at->GetInput(index);
        Playable* source = port.source;
        if (source == nullptr)
            return nullptr;
        if (source->GetKind() == kAnimationPlayableKind)
            return static_cast<AnimationPlayable*>(source);
        // A playable of another kind passes its input straight through: if the connection comes
        // from its output 2, the search goes on at its input 2. If it has no such input, the
        // result is null.
        index = port.sourceOutputPort;
        at = source;
    }
    return nullptr;
}

Playable* FindEvaluationRoot(Playable& playable, int kind)
{
    Playable* current = &playable;
    // A node with two or more outputs has no single root above it, so the walk ends with null.
    // Otherwise it stops at the last node before the chain ends or reaches another kind.
    while (current->GetOutputCount() <= 1)
    {
        Playable* next = current->GetOutputCount() == 1 ? current->GetOutput(0) : nullptr;
        if (next == nullptr)
            return current->GetKind() == kind ? current : nullptr;
        if (next->GetKind() != kind)
            return current;
        current = next;
    }
    return nullptr;
}

void MarkNeedsAllocation(AnimationPlayable& playable)
{
    playable.SetNeedsAllocationFlag();
    Playable* root = FindEvaluationRoot(playable, kAnimationPlayableKind);
    // The root is marked so that the request can be noticed there without searching the tree. When
    // the playable is its own root, its allocation flag is enough. The cast holds because the root
    // was matched against the animation kind.
    if (root != nullptr && root != &playable)
        static_cast<AnimationPlayable*>(root)->SetSubtreeDirty(true);
}

bool ConnectInternal(Playable* source, Playable* destination, int sourcePort, int destinationPort)
{
    const bool connected = Connect(source, sourcePort, destination, destinationPort);
    // Connecting runs ConnectInput, which marks the node as dirty, so the flags can only be
    // cleared afterwards.
    for (Playable* p : {source, destination})
        if (p != nullptr && p->GetKind() == kAnimationPlayableKind)
            static_cast<AnimationPlayable*>(p)->SetTopologyDirty(false);
    return connected;
}

void CreateEvaluationInputMasks(AnimationEvaluationInput& input, const AnimationEvaluationConstant& constant, RuntimeBaseAllocator& alloc)
{
    kinema::ValueArrayMask* filter = kinema::CreateValueArrayMask(constant.bindingsConstant, alloc);
    // The filter starts with all values let through, whereas the new body mask starts with no bit
    // set.
    kinema::FillMask(*filter, 1);
    input.valueFilter = filter;
    input.bodyMask = new (alloc.Allocate(sizeof(AnimationBodyMask), alignof(AnimationBodyMask))) AnimationBodyMask();
}

void DestroyEvaluationInputMasks(AnimationEvaluationInput& input, RuntimeBaseAllocator& alloc)
{
    // The allocator must be the one the masks were created with. The body mask has a trivial
    // destructor, so returning its memory is enough.
    if (input.valueFilter != nullptr)
        kinema::DestroyValueArrayMask(const_cast<kinema::ValueArrayMask*>(input.valueFilter), alloc);
    if (input.bodyMask != nullptr)
        alloc.Deallocate(const_cast<AnimationBodyMask*>(input.bodyMask));
    // Nulling both pointers makes a second call do nothing.
    input.valueFilter = nullptr;
    input.bodyMask = nullptr;
}

namespace
{
void RebuildAnimationNodeMemory(AnimationPlayable& node, const AnimationEvaluationConstant& constant)
{
    // Freeing comes first because AllocateMemory may replace the node's pointers, and the old
    // blocks would then be lost.
    node.DeallocateMemory();
    node.AllocateMemory(constant);
    node.SetSubtreeDirty(false);
    for (int i = 0; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* p = FindAnimationInput(node, i))
            RebuildAnimationNodeMemory(*p, constant);
}
}  // namespace

void RebuildAnimationPlayableMemory(AnimationPlayable& root, const AnimationEvaluationConstant& constant)
{
    RebuildAnimationNodeMemory(root, constant);
    // Runs once the whole tree is allocated, since InitializePose descends into inputs that need
    // their memory by then.
    root.InitializePose(constant, nullptr);
}

ScriptingClassPtr AnimationPlayable::GetPlayableType() const
{
    const char* name = GetScriptingClassName();
    // The handle class is used only while no managed object is attached. A node without a class
    // name, or whose class is not found, falls back to the base type.
    if (name != nullptr && GetManagedObject() == nullptr)
        if (ScriptingClassPtr klass = GetScriptingClass("ZeruzEngine.AnimationModule.dll", "ZeruzEngine.Animations", name))
            return klass;
    return Playable::GetPlayableType();
}
