/*
 * Blends weighted animation inputs into one result, replays stored poses, and sets up the inputs
 * of blend trees and state machine mixers. A mixer is evaluated in a root pass and then a pose
 * pass on the same output; both run through one routine and share scratch buffers, and the pose
 * pass keeps the float mask bits that the root pass left. Blend tree helpers treat the last input
 * as the stored pose. Binding clips comes before applying weights and updating times, because both
 * read what binding saves in the tree. State machine helpers move the current state, next state
 * and stored pose between three ports.
 */
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"

#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationNodeValues.h"
#include "Runtime/Animation/Director/AnimationPoseBlend.h"
#include "Runtime/Animation/kinema/blendtree.h"
#include "Runtime/Animation/kinema/valuearray.h"

namespace
{
kinema::TransformIndex MixerRootIndex(const AnimationEvaluationConstant& c)
{
    kinema::TransformIndex root;
    root.position = c.rootPositionIndex;
    root.rotation = c.rootRotationIndex;
    root.scale = c.rootScaleIndex;
    return root;
}

// Additive evaluation gets no defaults: they are absolute values, and filling missing weight with
// them would add a whole pose on top as if it were a delta. Otherwise the caller's override wins
// over the constant's defaults.
const kinema::ValueArray* MixerDefaultSource(const AnimationEvaluationConstant& c, const AnimationEvaluationInput& input)
{
    if (input.additive)
        return nullptr;
    return input.defaultValuesOverride != nullptr ? input.defaultValuesOverride : c.defaultValues;
}
}  // namespace

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    // A virtual call in a destructor runs this class's version, so the mixer's own buffers are
    // released here whatever a derived class overrides.
    DeallocateMemory();
}

bool AnimationMixerPlayable::ConnectInput(Playable* source, int port, int sourceOutputPort)
{
    const bool connected = AnimationPlayable::ConnectInput(source, port, sourceOutputPort);
    if (connected)
    {
        // Process pushes at most one entry per input, so reserving the input count here keeps it
        // from growing these arrays during evaluation.
        m_ActiveWeights.reserve(static_cast<size_t>(GetInputCount()));
        m_ActiveInputs.reserve(static_cast<size_t>(GetInputCount()));
    }
    return connected;
}

void AnimationMixerPlayable::AllocateMemory(const AnimationEvaluationConstant& constant)
{
    // Running the allocations twice would overwrite the three pointers and leak the first set of
    // buffers.
    if (m_MemoryAllocated)
        return;
    m_WeightSums = kinema::CreateValueArrayWeight(constant.bindingsConstant, m_HeapAllocator);
    m_SavedMask = kinema::CreateValueArrayMask(constant.bindingsConstant, m_HeapAllocator);
    m_InputResult = kinema::animation::CreateAnimationNodeResult(constant.bindingsConstant, constant.humanoid, constant.noSecondPose, m_HeapAllocator);
    AnimationPlayable::AllocateMemory(constant);
}

void AnimationMixerPlayable::DeallocateMemory()
{
    if (m_WeightSums != nullptr)
        kinema::DestroyValueArrayWeight(m_WeightSums, m_HeapAllocator);
    if (m_SavedMask != nullptr)
        kinema::DestroyValueArrayMask(m_SavedMask, m_HeapAllocator);
    kinema::animation::DestroyAnimationNodeResult(m_InputResult, m_HeapAllocator);
    // Process takes a null m_InputResult as the sign that it has no buffers to blend with, so the
    // pointers must not outlive the memory.
    m_WeightSums = nullptr;
    m_SavedMask = nullptr;
    m_InputResult = nullptr;
    AnimationPlayable::DeallocateMemory();
}

void AnimationMixerPlayable::EvaluateRootPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                              AnimationEvaluationOutput& output)
{
    Process(kMixerRootPass, constant, input, output);
}

void AnimationMixerPlayable::EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                              AnimationEvaluationOutput& output)
{
    Process(kMixerPosePass, constant, input, output);
}

// Collects the inputs that count, then evaluates each into m_InputResult and accumulates it into
// the output by weight. Weights are used as given and not normalized: with inputs at 0.5 and 0.3,
// a value written by both ends with a sum of 0.8 and takes the other 0.2 from the defaults.
void AnimationMixerPlayable::Process(MixerPass pass, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& input,
                                     AnimationEvaluationOutput& output)
{
    m_ActiveInputs.clear();
    m_ActiveWeights.clear();
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float w = GetInputWeight(i);
        // Written as a negated comparison so that a NaN weight is dropped along with zero and
        // negative ones.
        if (!(w > 0.0f))
            continue;
        AnimationPlayable* p = FindAnimationInput(*this, i);
        // A delayed input's share is not handed to the others. With weights 0.6 and 0.4 and the
        // second input delayed, the blend goes on with a total of 0.6.
        if (p == nullptr || p->GetDelay() > 0.0)
            continue;
        // The two arrays run in parallel: entry k of both belongs to the same input, so they must
        // be pushed together.
        m_ActiveInputs.push_back(p);
        m_ActiveWeights.push_back(w);
    }
    AnimationNodeResult& out = *output.result;
    const kinema::TransformIndex root = MixerRootIndex(c);
    // With nothing to play the output still has to be marked as unwritten, or the mask bits of an
    // earlier evaluation would pass for fresh values. Each pass resets its own part.
    if (m_ActiveInputs.empty())
    {
        if (pass == kMixerRootPass)
        {
            if (c.hasRootMotion)
                kinema::ClearTransformMask(root, *out.m_ValueMask);
            if (input.evaluateValues)
                kinema::ClearFloatMask(*out.m_ValueMask);
            ResetAnimationNodeMotion(out);
            animationpose::SetPassOnePose(out, false);
        }
        else
        {
            // The whole mask can go, float bits included, because a root pass without active
            // inputs has left no floats worth keeping.
            kinema::ClearMask(*out.m_ValueMask);
            ResetAnimationNodeHumanPoses(out);
        }
        return;
    }
    // A single full-weight input is its own result: no blend, no default fill.
    if (m_ActiveInputs.size() == 1 && m_ActiveWeights[0] == 1.0f)
    {
        // The input writes straight into the caller's output. This path uses no scratch buffers,
        // so it also works before AllocateMemory has run.
        if (pass == kMixerRootPass)
            m_ActiveInputs[0]->EvaluateRootPass(c, input, output);
        else
            m_ActiveInputs[0]->EvaluatePosePass(c, input, output);
        return;
    }
    if (m_InputResult == nullptr)
        return;

    // Begin.
    if (pass == kMixerRootPass)
    {
        if (input.evaluateHumanoid)
            animationpose::BeginMotionBlend(out);
        // Only the root transform and the float bits are cleared, as these are the parts of the
        // mask this pass fills; the rest belongs to the pose pass.
        if (c.hasRootMotion)
            kinema::ClearTransformMask(root, *out.m_ValueMask);
        if (input.evaluateValues)
            kinema::ClearFloatMask(*out.m_ValueMask);
    }
    else
    {
        // Must come before the full clear below, which would lose the float bits set by the root
        // pass. They are merged back at the end of this pass.
        if (input.evaluateValues)
            kinema::CopyFloatMask(*out.m_ValueMask, *m_SavedMask);
        kinema::ClearMask(*out.m_ValueMask);
        if (c.humanoid)
            animationpose::BeginHumanPoseBlend(out);
    }
    // Both passes use the same weight sums, so each starts from zero; leftovers from the root pass
    // would make values look more fully weighted than they are.
    kinema::FillWeights(*m_WeightSums, 0.0f);
    kinema::ClearMask(*m_InputResult->m_ValueMask);

    float total = 0.0f;
    for (size_t k = 0; k < m_ActiveInputs.size(); ++k)
    {
        const float w = m_ActiveWeights[k];
        AnimationEvaluationOutput inner;
        inner.result = m_InputResult;
        if (pass == kMixerRootPass)
        {
            m_ActiveInputs[k]->EvaluateRootPass(c, input, inner);
            animationpose::SetPassOnePose(out, animationpose::PassOnePose(out) || animationpose::PassOnePose(*m_InputResult));
            if (input.evaluateHumanoid)
                animationpose::AccumulateMotion(out, *m_InputResult, input.bodyMask, w);
            if (c.hasRootMotion)
                kinema::AccumulateTransform(root, *m_InputResult->m_Values, *m_InputResult->m_ValueMask, *out.m_Values, *out.m_ValueMask, *m_WeightSums, w);
            if (input.evaluateValues)
                kinema::AccumulateFloatValues(*m_InputResult->m_Values, *m_InputResult->m_ValueMask, *out.m_Values, *out.m_ValueMask, *m_WeightSums, w);
        }
        else
        {
            m_ActiveInputs[k]->EvaluatePosePass(c, input, inner);
            kinema::AccumulateValues(*m_InputResult->m_Values, *m_InputResult->m_ValueMask, *out.m_Values, *out.m_ValueMask, *m_WeightSums, w);
            if (c.humanoid)
            {
                // The IK flags are ORed without regard to weight: one input that asks for foot IK
                // turns it on for the whole blend, even at weight 0.1.
                output.footIK = output.footIK || inner.footIK;
                output.playableIK = output.playableIK || inner.playableIK;
                out.m_HumanPoseWritten = out.m_HumanPoseWritten || m_InputResult->m_HumanPoseWritten;
                animationpose::AccumulateHumanPoses(out, *m_InputResult, w);
            }
        }
        // The total serves the humanoid motion and poses, which are finished as a whole. Generic
        // values need their own sums in m_WeightSums, since inputs may write different values:
        // with weights 0.7 and 0.3, a value only the first input writes has a sum of 0.7 although
        // the total is 1.
        total += w;
    }

    // End: what the inputs left below full weight comes from the defaults.
    const kinema::ValueArray* defaults = MixerDefaultSource(c, input);
    if (pass == kMixerRootPass)
    {
        if (c.hasRootMotion)
            kinema::CompleteTransform(root, defaults, *out.m_ValueMask, *m_WeightSums, *out.m_Values);
        if (input.evaluateValues)
            kinema::CompleteFloatValues(defaults, *out.m_ValueMask, *m_WeightSums, *out.m_Values);
        if (input.evaluateHumanoid)
            animationpose::FinishMotionBlend(out, total);
    }
    else
    {
        kinema::CompleteValues(defaults, *out.m_ValueMask, *m_WeightSums, *out.m_Values);
        // Merged only after the values are completed. Floats written in the root pass alone have a
        // zero weight sum here, and completing them would put defaults over their blended values.
        if (input.evaluateValues)
            kinema::OrFloatMask(*m_SavedMask, *out.m_ValueMask);
        if (c.humanoid)
            animationpose::FinishHumanPoseBlend(out, total);
    }
}

AnimationPosePlayable::~AnimationPosePlayable()
{
    DeallocateMemory();
}

void AnimationPosePlayable::AllocateMemory(const AnimationEvaluationConstant& constant)
{
    if (m_MemoryAllocated)
        return;
    m_Pose = kinema::animation::CreateAnimationNodeResult(constant.bindingsConstant, constant.humanoid, constant.noSecondPose, m_HeapAllocator);
    AnimationPlayable::AllocateMemory(constant);
}

void AnimationPosePlayable::DeallocateMemory()
{
    kinema::animation::DestroyAnimationNodeResult(m_Pose, m_HeapAllocator);
    m_Pose = nullptr;
    AnimationPlayable::DeallocateMemory();
}

// Copies the given result into m_Pose if a capture was requested. Both evaluation passes then
// replay this copy until the next capture.
void AnimationPosePlayable::InitializePose(const AnimationEvaluationConstant& constant, const AnimationNodeResult* result)
{
    if (m_CaptureRequested && result != nullptr && m_Pose != nullptr)
    {
        kinema::CopyValues(*result->m_Values, *m_Pose->m_Values);
        kinema::CopyMask(*result->m_ValueMask, *m_Pose->m_ValueMask);
        if (constant.humanoid)
        {
            const AnimationBodyMask full = FullAnimationBodyMask();
            animationpose::CopyHumanPoses(*m_Pose, *result, &full);
        }
        // EvaluateRootPass copies these mask bits to its output, so they are forced on to make the
        // stored root count as written even if the captured mask lacked it.
        if (constant.hasRootMotion)
            kinema::SetTransformMask(MixerRootIndex(constant), *m_Pose->m_ValueMask, 1);
    }
    // A request lasts for one call, whether or not a pose could be copied.
    m_CaptureRequested = false;
    AnimationPlayable::InitializePose(constant, result);
}

void AnimationPosePlayable::EvaluateRootPass(const AnimationEvaluationConstant& c, const AnimationEvaluationInput& input,
                                             AnimationEvaluationOutput& output)
{
    if (m_Pose == nullptr)
        return;
    AnimationNodeResult& out = *output.result;
    // With m_UseDefaults set, the values come from the defaults while the mask still comes from
    // m_Pose, so the default pose is played for just the values that the stored pose covers.
    // Humanoid motion is taken from m_Pose in either case.
    const kinema::ValueArray* source = m_UseDefaults ? (input.defaultValuesOverride != nullptr ? input.defaultValuesOverride : c.defaultValues)
                                                     : m_Pose->m_Values;
    if (input.evaluateHumanoid)
        animationpose::CopyMotion(out, *m_Pose, input.bodyMask);
    if (c.hasRootMotion && source != nullptr)
    {
        const kinema::TransformIndex root = MixerRootIndex(c);
        kinema::CopyTransformMask(root, *m_Pose->m_ValueMask, *out.m_ValueMask);
        kinema::CopyTransform(root, *source, *out.m_Values);
    }
    if (input.evaluateValues && source != nullptr)
    {
        kinema::OrFloatMask(*m_Pose->m_ValueMask, *out.m_ValueMask);
        for (uint32_t i = 0; i < out.m_Values->m_IntCount && i < source->m_IntCount; ++i)
            if (m_Pose->m_ValueMask->m_IntValues[i])
                out.m_Values->m_IntValues[i] = source->m_IntValues[i];
    }
    animationpose::SetPassOnePose(out, input.evaluateHumanoid);
}

void AnimationPosePlayable::EvaluatePosePass(const AnimationEvaluationConstant& c, const AnimationEvaluationInput& input,
                                             AnimationEvaluationOutput& output)
{
    if (m_Pose == nullptr)
        return;
    AnimationNodeResult& out = *output.result;
    const kinema::ValueArray* source = m_UseDefaults ? (input.defaultValuesOverride != nullptr ? input.defaultValuesOverride : c.defaultValues)
                                                     : m_Pose->m_Values;
    kinema::OrMask(*m_Pose->m_ValueMask, *out.m_ValueMask);
    // The root bits go before the masked copy, so that the root transform written by the root pass
    // is not overwritten.
    if (c.hasRootMotion)
        kinema::ClearTransformMask(MixerRootIndex(c), *out.m_ValueMask);
    if (source != nullptr)
        kinema::CopyValuesMasked(*source, *out.m_Values, *out.m_ValueMask);
    if (c.humanoid)
    {
        animationpose::CopyHumanPoses(out, *m_Pose, nullptr);
        out.m_HumanPoseWritten = true;
        // The flag is set from outside by TakeSnapshot and ClearSnapshot, not taken from the
        // captured result.
        output.footIK = m_FootIK;
    }
}

// Puts a clip playable at all count ports. The helpers below reserve the tree's last input for a
// stored pose, which is not created here.
void CreateClipInputs(AnimationBlendTreePlayable& tree, PlayableGraph& graph, int count)
{
    tree.SetInputCount(count);
    for (int i = 0; i < count; ++i)
    {
        AnimationClipPlayable* clip = CreateAnimationPlayable<AnimationClipPlayable>(graph);
        ConnectInternal(clip, &tree, 0, i);
        // At weight zero the mixer passes over the clip until BlendTreeApplyWeights gives it a
        // share.
        tree.SetInputWeight(i, 0.0f);
    }
}

// Moves the clips that have weight to the state's time and hands them the settings saved by
// BlendTreeBindClips. Returns true if at least one clip port has a positive weight, even when no
// clip is set there.
bool BlendTreeUpdateClipTimes(AnimationBlendTreePlayable& tree, float duration, float speedMultiplier, bool hasTimeParameter, float t,
                              float stateNormalizedTime, float previousNormalizedTime)
{
    bool weighted = false;
    for (int i = 0; i + 1 < tree.GetInputCount(); ++i)
    {
        const float w = tree.GetInputWeight(i);
        weighted = weighted || w > 0.0f;
        if (w == 0.0f)
            continue;
        AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(tree, i));
        if (clip == nullptr || clip->GetClip() == nullptr)
            continue;
        clip->SetApplyFootIK(tree.m_IKOnFeet);
        const float* pair = clip->GetNormalizedTimePair();
        if (!hasTimeParameter)
            clip->SetNormalizedTimePair(-1.0f, pair[1]);
        else if (pair[0] != t)
            clip->SetNormalizedTimePair(pair[1], t);
        const float length = clip->GetClipLength();
        // All clips get the same normalized time scaled by their own length, which keeps clips of
        // different lengths in phase. At t = 0.25 a clip of length 2 is set to 0.5 and one of
        // length 4 to 1.0. The time is not wrapped here: t = 1.25 gives 2.5 for the first.
        clip->SetTime(static_cast<double>(length * t));
        clip->SetPreviousLocalTime(static_cast<double>(length * previousNormalizedTime));
        clip->SetStateTransition(tree.m_StateMemory);
        clip->SetWriteDefaultValues(tree.m_WriteDefaultValues);
        AnimationStateInfo& info = clip->GetStateInfo();
        info.normalizedTime = stateNormalizedTime;
        info.duration = duration;
        info.speed = tree.m_StateSpeed;
        info.speedMultiplier = speedMultiplier;
    }
    return weighted;
}

// Gives the n-th leaf with a clip, in node array order, the input port n. For the nodes root, leaf
// A, subtree, leaf B, A lands on port 0 and B on port 1. BlendTreeApplyWeights uses leaf ordinals
// as port numbers, so this numbering must agree with the ordinals the evaluation reports.
void BlendTreeBindClips(AnimationBlendTreePlayable& tree, const kinema::BlendTreeConstant& constant, const AnimationBlendTreeState& state,
                        AnimationClip* const* clips, uint32_t clipCount)
{
    const int clipInputs = tree.GetInputCount() - 1;
    int leaf = 0;
    for (uint32_t n = 0; n < constant.m_NodeCount && leaf < clipInputs; ++n)
    {
        const kinema::BlendTreeNodeConstant& node = *constant.m_NodeArray[n];
        if (node.m_ChildCount != 0 || node.m_ClipID == kinema::kBlendTreeNoIndex)
            continue;
        if (AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(tree, leaf)))
        {
            // An ID beyond the clip array empties the port but does not remove it, so later leaves
            // keep their numbers.
            AnimationClip* wanted = node.m_ClipID < clipCount ? clips[node.m_ClipID] : nullptr;
            if (clip->GetClip() != wanted)
                clip->SetClip(wanted);
            AnimationStateInfo& info = clip->GetStateInfo();
            info.nameHash = state.nameHash;
            info.pathHash = state.pathHash;
            info.fullPathHash = state.fullPathHash;
            info.tagHash = state.tagHash;
            info.loop = state.loop;
        }
        // Counted even when the port holds no clip playable, since skipping it would shift every
        // later leaf to the wrong port.
        ++leaf;
    }
    tree.m_BoundClipCount = uint32_t(leaf);
    // Ports beyond the last leaf may still hold clips from an earlier binding; once emptied,
    // BlendTreeUpdateClipTimes passes over them.
    for (int i = leaf; i < clipInputs; ++i)
        if (AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(tree, i)))
            clip->SetClip(nullptr);
    tree.m_IKOnFeet = state.ikOnFeet;
    tree.m_WriteDefaultValues = state.writeDefaultValues;
    tree.m_StateSpeed = state.speed;
}

void BlendTreeApplyWeights(AnimationBlendTreePlayable& tree, const kinema::BlendTreeConstant& constant, const kinema::BlendTreeInput& input,
                           kinema::BlendTreeOutput& output, kinema::BlendTreeWorkspace& workspace, bool stateMirror, float stateCycleOffset)
{
    kinema::EvaluateBlendTree(constant, input, output, workspace, nullptr, nullptr);
    for (uint32_t k = 0; k < output.m_MaxLeafCount && k < tree.m_BoundClipCount; ++k)
    {
        const kinema::BlendTreeLeafInfo& leaf = output.m_LeafInfoArray[k];
        // The leaf list can be shorter than its capacity, and the first entry without a clip index
        // ends it. An ordinal out of range, by contrast, skips just that entry.
        if (leaf.m_ClipIndex == kinema::kBlendTreeNoIndex)
            break;
        const int ordinal = leaf.m_LeafOrdinal;
        if (ordinal < 0 || uint32_t(ordinal) >= tree.m_BoundClipCount)
            continue;
        tree.SetInputWeight(ordinal, leaf.m_Weight);
        if (AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(tree, ordinal)))
        {
            clip->SetSpeedMultiplier(tree.m_StateSpeed * leaf.m_TimeScale);
            // Mirroring twice cancels out: a mirrored leaf in a mirrored state plays unmirrored.
            clip->SetMirror(leaf.m_Mirror != stateMirror);
            // A mirrored state is also shifted by half a cycle. Leaf offset 0.1 and state offset
            // 0.2 give 0.3 normally and 0.8 when mirrored; the sum is not wrapped, so it may pass
            // 1.
            clip->SetCycleOffset(leaf.m_CycleOffset + stateCycleOffset + (stateMirror ? 0.5f : 0.0f));
        }
    }
}

// Switches the stored pose at the last input on or off. Switching on also requests a capture,
// which the pose playable carries out in its next InitializePose. The clip weights are left alone,
// so the pose plays by itself only if they are zero.
void BlendTreeSetSnapshotInput(AnimationBlendTreePlayable& tree, bool on)
{
    const int last = tree.GetInputCount() - 1;
    if (last < 0)
        return;
    tree.SetInputWeight(last, on ? 1.0f : 0.0f);
    if (on)
        if (AnimationPosePlayable* p = AnimationPlayableAs<AnimationPosePlayable>(FindAnimationInput(tree, last)))
            p->m_CaptureRequested = true;
}

// Port 0 is the current state and port 1 the next. While a snapshot is active, port 0 holds the
// stored pose, so that is what a request for the current state returns.
AnimationPlayable* GetStatePlayable(AnimationStateMachineMixerPlayable& mixer, bool current)
{
    return FindAnimationInput(mixer, current ? 0 : 1);
}

AnimationPlayable* GetSnapshotPlayable(AnimationStateMachineMixerPlayable& mixer)
{
    return FindAnimationInput(mixer, mixer.m_SnapshotPort);
}

void SetSnapshotPort(AnimationStateMachineMixerPlayable& mixer, int port)
{
    // In C++ the remainder of a negative number is negative or zero, so 3 is added before the
    // second remainder. Port -1 becomes (-1 + 3) % 3 = 2, and port 4 becomes 1.
    mixer.m_SnapshotPort = ((port % 3) + 3) % 3;
}

namespace
{
Playable* MixerInputSource(Playable& mixer, int port)
{
    return port >= 0 && port < mixer.GetInputCount() ? mixer.GetInput(port).source : nullptr;
}

// Disconnects the inputs and connects each given source to its port again.
void RewireMixerInputs(Playable& mixer, Playable* const* sources, int count)
{
    // All ports are emptied before any is filled, since a playable that moves is still attached to
    // its old port and its new one may be taken. Callers must therefore gather the sources before
    // calling.
    for (int i = 0; i < count; ++i)
        if (MixerInputSource(mixer, i) != nullptr)
            Disconnect(&mixer, i);
    for (int i = 0; i < count; ++i)
        if (sources[i] != nullptr)
            ConnectInternal(sources[i], &mixer, 0, i);
}
}  // namespace

// Puts the stored pose in place of the current state: ports (current, next, pose) become (pose,
// next, current). This expects the pose at port 2; from another port the same playable would be
// listed twice.
void TakeSnapshot(AnimationStateMachineMixerPlayable& mixer, bool footIK, bool clear)
{
    mixer.m_SnapshotClear = clear;
    Playable* pose = MixerInputSource(mixer, mixer.m_SnapshotPort);
    if (AnimationPosePlayable* p = dynamic_cast<AnimationPosePlayable*>(pose))
        p->m_FootIK = footIK;
    Playable* current = MixerInputSource(mixer, 0);
    Playable* sources[3] = {pose, MixerInputSource(mixer, 1), current};
    RewireMixerInputs(mixer, sources, 3);
    // The former current state is kept connected for later use, but must not add to the blend now
    // that the pose stands in for it.
    mixer.SetInputWeight(2, 0.0f);
    mixer.m_SnapshotPort = 0;
}

// Ends a transition by making the next state current. An m_SnapshotPort of 0 means the stored pose
// was standing in for the current state, which decides how the ports are moved.
void ClearSnapshot(AnimationStateMachineMixerPlayable& mixer)
{
    if (mixer.m_SnapshotPort != 0)
    {
        // The next state's tree becomes current; the old current is emptied.
        Playable* sources[3] = {MixerInputSource(mixer, 1), MixerInputSource(mixer, 0), MixerInputSource(mixer, 2)};
        RewireMixerInputs(mixer, sources, 3);
        if (Playable* old = sources[1])
            for (int i = 0; i + 1 < old->GetInputCount(); ++i)
            {
                old->SetInputWeight(i, 0.0f);
                if (AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(FindAnimationInput(*old, i)))
                    clip->SetClip(nullptr);
            }
    }
    else
    {
        Playable* pose = MixerInputSource(mixer, 0);
        // Ports (pose, next, former current) become (next, former current, pose), which brings the
        // pose back to port 2, where TakeSnapshot expects it.
        Playable* sources[3] = {MixerInputSource(mixer, 1), MixerInputSource(mixer, 2), pose};
        RewireMixerInputs(mixer, sources, 3);
        mixer.m_SnapshotPort = 2;
        if (AnimationPosePlayable* p = dynamic_cast<AnimationPosePlayable*>(pose))
            p->m_FootIK = false;
    }
    // Only port 0 may contribute after this; its own weight is left for the caller to set.
    mixer.SetInputWeight(1, 0.0f);
    mixer.SetInputWeight(2, 0.0f);
}

// Works in both directions: it takes or clears a snapshot when the request differs from the
// present state, told by whether the pose is at port 0. Repeating a call with the same request
// changes nothing, so the ports are not swapped twice.
void ClearSnapshotIfActive(AnimationStateMachineMixerPlayable& mixer, bool request, bool footIK)
{
    if (!request && mixer.m_SnapshotPort == 0)
        ClearSnapshot(mixer);
    else if (request && mixer.m_SnapshotPort != 0)
        TakeSnapshot(mixer, footIK, false);
}
