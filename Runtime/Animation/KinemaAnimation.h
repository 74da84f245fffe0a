// The animation module's interface object, through which engine code outside
// the module (skinned rendering, components with custom animation bindings,
// playables) reaches it, and the module's load and unload.
#pragma once
#include <cstdint>

#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Animator;
class IAnimatedPropertyEvaluator;
namespace kinema
{
struct AvatarConstant;
}

class KinemaAnimation : public IAnimation
{
public:
    KinemaAnimation() = default;
    KinemaAnimation(const KinemaAnimation&) = delete;
    KinemaAnimation& operator=(const KinemaAnimation&) = delete;

    // Into the process-wide generic binding cache.
    void RegisterCustomBinding(const RuntimeTypeRecord* type, int customType, IAnimationBinding* binding) override;

    // The skeleton node of each bone path hash, up to the first one missing
    // (the later outputs stay as they were).  False for an animator whose
    // bones are transforms or whose avatar has no skeleton, and, with an
    // error, when a bone is missing.
    bool BindSkinnedMeshBones(Animator& animator, const uint32_t* boneHashes, int count, int32_t* skeletonIndices);

    bool FindSkeletonNode(Object& animator, uint32_t nameHash, int32_t& node) override;
    bool MapSkeletonBones(Object& animator, const uint32_t* nameHashes, int count, uint16_t* nodes) override;
    // The bones are not transforms: the skin matrices are relative to the
    // root node, which the animator's transform places.
    Transform* GetSkeletonNodeTransform(Object& animator, int32_t node) override;

    // Null unless the object given as clip is an animation clip.
    IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(Object* clip, ScriptingObjectPtr object);
    // Destroys and frees the object, then clears the pointer.
    void DestroyModuleObject(IAnimatedPropertyEvaluator** object) override;
    void Cleanup() {}
};

// The human bone's skeleton node in the avatar: -1 outside 0..54, without a
// human or skeleton nodes, and for a bone of a missing hand.
int32_t GetHumanBoneSkeletonIndex(const kinema::AvatarConstant* avatar, int32_t bone);

// Adds the module's classes and stages to the runtime module registry.
void RegisterAnimationModule();
// Load installs the skin-matrix job and the interface object and watches
// script classes for state machine behaviours; each runs at most once, in
// that order (a second load, or an unload before a load, does nothing).
void LoadAnimationModule();
void UnloadAnimationModule();
