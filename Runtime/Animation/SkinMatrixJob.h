// Skin matrices straight from an animator's skeleton pose, for skinned
// renderers whose bones are skeleton nodes rather than transforms.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinema/clipmuscle.h"
#include "Runtime/Graphics/Mesh/SkinningPoseCallback.h"

class Animator;

// The animator's global skeleton pose and its root node's global rotation.
// The animator keeps no evaluated skeleton pose of its own, so the pose is
// the avatar's default pose with its first node placed at the animator's
// transform; false without an avatar skeleton and default pose.
bool GetAnimatorSkinningPose(Animator& animator, int32_t rootNode, std::vector<kinema::xform>& global, kinema::float4& rootRotation);

// The job installed as the skinning pose callback.
void AnimatorSkinMatrixJob(SkinMatrixJobRecord* record);
