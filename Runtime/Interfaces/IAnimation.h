// The animation module as engine code outside it sees it: components that
// animate properties which are not plain fields register their custom
// bindings through it.  The module registers the one instance when it loads
// and clears it when it unloads; null while it is absent.  Main thread.
#pragma once
#include <cstdint>

struct RuntimeTypeRecord;
class IAnimationBinding;
class Object;
class Transform;

// Drives fields of one managed object from a clip's curves; the module makes
// them for playables that carry a managed object.
class IAnimatedPropertyEvaluator
{
public:
    virtual ~IAnimatedPropertyEvaluator() = default;
    virtual void Evaluate(void* objectData, float time) = 0;
};

class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // Curves on the class (or a class derived from it) that the binding
    // accepts are handled by it under the custom type; a null binding frees
    // the slot.
    virtual void RegisterCustomBinding(const RuntimeTypeRecord* type, int customType, IAnimationBinding* binding) = 0;

    // Skinned renderers driven by an Animator's skeleton.  A module without
    // skeletons answers false / null to all of these.
    // The skeleton node of a name hash.
    virtual bool FindSkeletonNode(Object& animator, uint32_t nameHash, int32_t& node)
    {
        (void)animator, (void)nameHash, (void)node;
        return false;
    }
    // The skeleton node of each bone-name hash.
    virtual bool MapSkeletonBones(Object& animator, const uint32_t* nameHashes, int count, uint16_t* nodes)
    {
        (void)animator, (void)nameHashes, (void)count, (void)nodes;
        return false;
    }
    virtual Transform* GetSkeletonNodeTransform(Object& animator, int32_t node)
    {
        (void)animator, (void)node;
        return nullptr;
    }
    // Destroys and frees an object the module made, then clears the pointer.
    virtual void DestroyModuleObject(IAnimatedPropertyEvaluator** object)
    {
        if (object == nullptr)
            return;
        delete *object;
        *object = nullptr;
    }
};

IAnimation* GetAnimationInterface();
void SetAnimationInterface(IAnimation* animation);
