/*
 * Loads, wakes and clears a controller asset whose compiled constant and clip binding set share
 * one allocator. Reading comes first: Transfer creates the constant in that allocator, fills it
 * and checks it against the clip list. AwakeFromLoad then resolves the clips and has the installed
 * builder make the binding set. Neither object is freed alone; ClearController drops the pointers
 * and resets the allocator under them. Messages about changed or deleted clips are passed on to
 * the controller's users without rebuilding anything here.
 */
#include "Runtime/Animation/AnimatorController.h"

#include <new>
#include <type_traits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/kinema/controllerconstant.h"
#include "Runtime/Animation/kinema/transferallocator.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord AnimatorController::s_TypeRecord;

namespace
{
// Null until RegisterAnimatorControllerClass installs CreateAnimationSet. While it is null,
// AwakeFromLoad links the clips but leaves m_ClipBindings null.
ControllerClipBindingBuilder gControllerClipBindingBuilder = nullptr;

Object* CreateAnimatorController(MemLabelId label, ObjectCreationMode mode)
{
    (void)mode;
    void* memory = NewWithLabel(sizeof(AnimatorController), label, alignof(AnimatorController), __FILE__, __LINE__);
    // Memory and construction are separate steps so that the object lies in memory charged to the
    // caller's label, which the constructor also hands on to the allocator.
    return new (memory) AnimatorController(label);
}

// A clip of the controller changed or went away: its users hear of it; the
// constant and the binding set stay as they are.
void AnimatorControllerClipChanged(void* receiver, int, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->NotifyUsers(kOnDidModifyAnimatorController);
}

void AnimatorControllerClassInit()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<AnimatorController>(), kOnDidModifyMotion, &AnimatorControllerClipChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<AnimatorController>(), kOnDidDeleteMotion, &AnimatorControllerClipChanged, nullptr);
}
}  // namespace

void SetControllerClipBindingBuilder(ControllerClipBindingBuilder builder)
{
    gControllerClipBindingBuilder = builder;
}

// May be called repeatedly; BeginClassRegistration uses the static mark to decide whether there is
// work to do. The base class is registered first because the record below names it as parent.
void RegisterAnimatorControllerClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterRuntimeAnimatorControllerClass();
    SetControllerClipBindingBuilder(&CreateAnimationSet);
    RegisterObjectClass(&AnimatorController::s_TypeRecord, {"AnimatorController", "", 91, TypeOf<RuntimeAnimatorController>(), false, false},
                        &CreateAnimatorController, sizeof(AnimatorController), "Animation", &AnimatorControllerClassInit);
}

template<class TransferFunction>
void StateMachineBehaviourVectorDescription::Transfer(TransferFunction& transfer)
{
    // Stored as a map, held in stored order.
    transfer.TransferWithTypeString(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges", "map");
    transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    transfer.Align();
}

AnimatorController::AnimatorController(MemLabelId label) : RuntimeAnimatorController(label), m_Allocator(4096, label) {}

AnimatorController::~AnimatorController() = default;

// The controller's own data goes before the base class cleans up, while the object is still whole.
void AnimatorController::CleanupBeforeDestroy()
{
    ClearController();
    RuntimeAnimatorController::CleanupBeforeDestroy();
}

void AnimatorController::ClearController()
{
    // Dependents are told first, while the constant, names and clips are still in place.
    FireDependencyCallbacks(0);
    m_ClipBindings = nullptr;
    m_Controller = nullptr;
    m_TOS.clear();
    // This takes back the memory of the constant and of the binding set together, which is why
    // both pointers were set to null above. A pointer to either that is kept elsewhere is invalid
    // from here on.
    m_Allocator.Reset();
    m_AnimationClips.clear();
    m_AnimationClips.shrink_to_fit();
    m_StateMachineBehaviours.clear();
    m_StateMachineBehaviours.shrink_to_fit();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.shrink_to_fit();
    m_MultiThreadedStateMachine = true;
}

void AnimatorController::AwakeFromLoad(int awakeMode)
{
    (void)awakeMode;
    // An existing binding set is kept, so waking again does not build a second one into the
    // allocator. Without a constant there is nothing to bind for.
    if (m_ClipBindings != nullptr || m_Controller == nullptr)
        return;
    RelinkClipUsers();
    dynamic_array<AnimationClip*> clips(kMemDynamicArray);
    for (const PPtr<AnimationClip>& ref : GetAnimationClips())
    {
        Object* o = InstanceIDToObject(ref.m_InstanceID);
        // A missing clip, or an object of another type, becomes null instead of being skipped, so
        // positions still match the clip list. Clips 3, missing, 8 become clip, null, clip, and
        // index 2 still means the third.
        clips.push_back(o != nullptr && o->IsDerivedFromType(TypeOf<AnimationClip>()) ? static_cast<AnimationClip*>(o) : nullptr);
    }
    if (gControllerClipBindingBuilder != nullptr)
        m_ClipBindings = gControllerClipBindingBuilder(clips, m_Allocator);
}

const kinema::ControllerConstant* AnimatorController::GetControllerConstant(bool) const
{
    return m_Controller;
}

core::string AnimatorController::StringFromID(uint32_t id) const
{
    const auto it = m_TOS.find(id);
    // An id that is not in the table gives an empty string, not an error.
    return it != m_TOS.end() ? it->second : core::string();
}

dynamic_array<PPtr<AnimationClip>> AnimatorController::GetClipsToLink() const
{
    return dynamic_array<PPtr<AnimationClip>>(GetAnimationClips());
}

// Only the pointer is stored. The constant must come from GetAllocator(), because nothing here
// deletes it and it has to live as long as the controller uses it.
void AnimatorController::SetController(kinema::ControllerConstant* constant, uint32_t byteSize)
{
    m_Controller = constant;
    m_ControllerSize = byteSize;
}

// Returns the constant to read into or write from, creating an empty one if there is none. An
// existing constant is reused, so its address stays the same over a further transfer.
kinema::ControllerConstant* AnimatorController::EnsureController(size_t reserveLimit)
{
    if (m_Controller == nullptr)
    {
        // A stored size is data like any other: the reserve never exceeds
        // what the bytes left can make; a short reserve only adds chunks.
        const size_t reserve = m_ControllerSize < reserveLimit ? m_ControllerSize : reserveLimit;
        // A stored size of 1000000 with a limit of 5000 reserves 5000. A size of 0 reserves
        // nothing, and the allocation below then makes its own room.
        if (reserve != 0)
            m_Allocator.Reserve(reserve);
        m_Controller = new (m_Allocator.Allocate(sizeof(kinema::ControllerConstant), alignof(kinema::ControllerConstant))) kinema::ControllerConstant();
    }
    return m_Controller;
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Align();
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A pass that remaps references needs just these two lists. It leaves the constant, names
        // and flags alone, and creates no constant.
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    }
    else
    {
        transfer.SetVersion(5);
        // Every record a reader creates goes into the controller's allocator.
        kinema::ScopedTransferAllocator scope(m_Allocator);
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator>)
        {
            // Describing the layout needs only an empty record, so a local one is used and the
            // controller gets no constant from it.
            kinema::ControllerConstant shape;
            transfer.Transfer(shape, "m_Controller");
        }
        else
        {
            transfer.Transfer(*EnsureController(kinema::StoredBlobReserveLimit(transfer)), "m_Controller");
        }
        // Cleared before reading so that names from an earlier read cannot remain beside the new
        // ones.
        if constexpr (TransferFunction::IsReading())
            m_TOS.clear();
        transfer.Transfer(m_TOS, "m_TOS");
        transfer.Transfer(m_AnimationClips, "m_AnimationClips", kAlignBytesFlag);
        transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours", kAlignBytesFlag);
        transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kAlignBytesFlag | 1);
        if constexpr (TransferFunction::IsReading())
        {
            // The constant's clip indices must name clips of the list read
            // after it.
            kinema::AcceptControllerConstant(*m_Controller, static_cast<uint32_t>(m_AnimationClips.size()), m_Allocator);
        }
    }
}

ZERUZ_IMPLEMENT_TRANSFER(AnimatorController)
