/*
 * Connects the animation set to the kinema value-array records, which hold its clip table, value
 * constant, gravity weight index and root-motion flag. The functions at the top create, fill and
 * free that record for CreateAnimationSet and DestroyAnimationSet, and the AnimationSet accessors
 * read it back. The accessors expect m_ClipBindings to be set and the values to be stored by
 * AnimationSetFinishBindings. A separate function at the end takes apart a controller constant
 * with a single layer.
 */
#include "Runtime/Animation/AnimationSetRecords.h"
#include "Runtime/Animation/kinema/blendtree.h"
#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/Misc/Crc32.h"

// The type numbers are copied into the value constant unconverted, so the two enums must agree.
static_assert(kAnimationSetFloatValue == uint32_t(kinema::kFloatType) && kAnimationSetIntValue == uint32_t(kinema::kIntType) &&
                  kAnimationSetPositionValue == uint32_t(kinema::kPositionType) &&
                  kAnimationSetRotationValue == uint32_t(kinema::kQuaternionType) && kAnimationSetScaleValue == uint32_t(kinema::kScaleType) &&
                  kAnimationSetUnboundValue == uint32_t(kinema::kLastType),
              "the set's value kinds are the value arrays'");

// The record keeps its clip entries untyped, so the entry size is passed in. The casts in
// AnimationSetEntries and AnimationSet::Clip depend on it.
kinema::AnimationSetBindings* AnimationSetNewBindings(uint32_t clipCount, RuntimeBaseAllocator& alloc)
{
    return kinema::CreateAnimationSetBindings(clipCount, sizeof(AnimationSetClip), alloc);
}

AnimationSetClip* AnimationSetEntries(kinema::AnimationSetBindings* bindings)
{
    return static_cast<AnimationSetClip*>(bindings->m_Clips);
}

void AnimationSetFinishBindings(kinema::AnimationSetBindings* bindings, const AnimationSetValue* values, uint32_t count, bool rootMotion,
                                RuntimeBaseAllocator& alloc)
{
    // The type given here is only a starting value; the loop overwrites each entry with its own
    // ID, type and index.
    kinema::ValueArrayConstant* constant = kinema::CreateUniformValueArrayConstant(kinema::kLastType, count, alloc);
    for (uint32_t i = 0; i < count; ++i)
        constant->m_ValueArray[i] = kinema::ValueConstant{values[i].m_ID, values[i].m_Type, values[i].m_Index};
    bindings->m_GenericBindingsValues = constant;
    // 13 is the length of the name without its terminator.
    const uint32_t gravity = Crc32End(Crc32Feed(Crc32Begin(), "GravityWeight", 13));
    bindings->m_FirstIndex = -1;
    // The first match wins. CreateAnimationSet puts the float values first, so a float with this
    // ID is found before a value of another kind.
    for (uint32_t i = 0; i < count; ++i)
        if (values[i].m_ID == gravity)
        {
            bindings->m_FirstIndex = int32_t(values[i].m_Index);
            break;
        }
    bindings->m_SecondIndex = 4;
    bindings->m_Flags = rootMotion ? 1 : 0;
}

void AnimationSetFreeBindings(kinema::AnimationSetBindings* bindings, RuntimeBaseAllocator& alloc)
{
    kinema::DestroyAnimationSetBindings(bindings, alloc);
}

uint32_t AnimationSet::ClipCount() const
{
    return m_ClipBindings->m_ClipCount;
}

// The index is not checked and must be below ClipCount().
const AnimationSetClip& AnimationSet::Clip(uint32_t i) const
{
    return static_cast<const AnimationSetClip*>(m_ClipBindings->m_Clips)[i];
}

const kinema::ValueArrayConstant* AnimationSet::Values() const
{
    return m_ClipBindings->m_GenericBindingsValues;
}

// Gives 0 when no value constant is stored; Value() expects an index below this count.
uint32_t AnimationSet::ValueCount() const
{
    return Values() != nullptr ? Values()->m_Count : 0;
}

AnimationSetValue AnimationSet::Value(uint32_t i) const
{
    const kinema::ValueConstant& v = Values()->m_ValueArray[i];
    return AnimationSetValue{v.m_ID, v.m_Type, v.m_Index};
}

int32_t AnimationSet::GravityWeightIndex() const
{
    return m_ClipBindings->m_FirstIndex;
}

bool AnimationSet::HasRootMotion() const
{
    return m_ClipBindings->m_Flags != 0;
}

// Works from the innermost records outwards, because each pointer has to be read before the array
// that holds it is released.
void DestroyClipControllerConstant(kinema::ControllerConstant* constant, RuntimeBaseAllocator& alloc)
{
    if (constant == nullptr)
        return;
    // An empty array gives null here, and the steps for that level are then skipped.
    kinema::StateMachineConstant* machine = constant->m_StateMachineCount != 0 ? constant->m_StateMachineArray[0].Get() : nullptr;
    kinema::StateConstant* state = machine != nullptr && machine->m_StateConstantCount != 0 ? machine->m_StateConstantArray[0].Get() : nullptr;
    if (state != nullptr)
    {
        if (state->m_BlendTreeCount != 0)
            kinema::DestroyBlendTreeConstant(state->m_BlendTreeConstantArray[0].Get(), alloc);
        // The state's and the state machine's arrays in reverse field order.
        alloc.Deallocate(state->m_BlendTreeConstantArray.Get());
        alloc.Deallocate(state->m_BlendTreeConstantIndexArray.Get());
        alloc.Deallocate(state->m_TransitionConstantArray.Get());
        alloc.Deallocate(state);
    }
    if (machine != nullptr)
    {
        alloc.Deallocate(machine->m_SelectorStateConstantArray.Get());
        alloc.Deallocate(machine->m_AnyStateTransitionConstantArray.Get());
        alloc.Deallocate(machine->m_StateConstantArray.Get());
        alloc.Deallocate(machine);
    }
    if (constant->m_LayerCount != 0)
        alloc.Deallocate(constant->m_LayerArray[0].Get());
    alloc.Deallocate(constant->m_DefaultValues.Get());
    kinema::DestroyValueArrayConstant(constant->m_Values.Get(), alloc);
    alloc.Deallocate(constant->m_LayerArray.Get());
    alloc.Deallocate(constant->m_StateMachineArray.Get());
    alloc.Deallocate(constant);
}
