/*
 * Registers pairs of field names for controller, layer, state, state machine and avatar types, so
 * the serializer can match data stored under either name.
 */
#include "Runtime/Animation/kinema/fieldrenames.h"

#include "Runtime/Serialize/SafeBinaryReader.h"

namespace kinema
{
void RegisterAnimationFieldRenames()
{
    RegisterSerializedFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterSerializedFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterSerializedFieldRename("LayerConstant", "m_StateMachineMotionSetIndex", "m_StateMachineSynchronizedLayerIndex");
    RegisterSerializedFieldRename("StateConstant", "m_ID", "m_PathID");
    RegisterSerializedFieldRename("StateConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
    // An entry applies to one type name, so m_MotionSetCount is registered for StateConstant and
    // again here.
    RegisterSerializedFieldRename("StateMachineConstant", "m_MotionSetCount", "m_SynchronizedLayerCount");
    RegisterSerializedFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterSerializedFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}
}  // namespace kinema
