#include "Runtime/Animation/kinema/fieldrenames.h"

#include "Runtime/Serialize/SafeBinaryReader.h"

namespace kinema
{
void RegisterAnimationFieldRenames()
{
    RegisterSerializedFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterSerializedFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterSerializedFieldRename("LayerConstant", "m_StateMachineMotionSetIndex", "m_StateMachineSynchronizedLayerIndex");
    RegisterSerializedFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterSerializedFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}
}  // namespace kinema
