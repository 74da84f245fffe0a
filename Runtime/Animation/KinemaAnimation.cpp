/*
 * Implements the services the animation module offers to engine code, and the module's start and
 * stop. LoadAnimationModule creates the one KinemaAnimation object, publishes it through
 * SetAnimationInterface and hooks skinning and script class creation; UnloadAnimationModule
 * withdraws these and frees the object. The bone lookups share one path: the animator's avatar
 * yields a skeleton, in which name hashes are turned into node indices. They fail for an animator
 * that has a transform hierarchy.
 */
#include "Runtime/Animation/KinemaAnimation.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimatedPropertyEvaluator.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director/StateMachineBehaviourDispatch.h"
#include "Runtime/Animation/Constraints/ConstraintComponents.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/SkinMatrixJob.h"
#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// Null covers four cases alike: the animator has a transform hierarchy, no avatar, an avatar
// without its constant, or a constant without a skeleton. Callers only need to test the result.
const kinema::skeleton::Skeleton* KinemaSkeletonOf(Animator& animator)
{
    if (animator.GetHasTransformHierarchy())
        return nullptr;
    Avatar* avatar = animator.GetAvatar();
    const kinema::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return nullptr;
    return constant->m_AvatarSkeleton.Get();
}

// The exact-type callers pass a plain Object, so the type test must come before the cast; any
// other object gives null.
Animator* KinemaAnimatorOf(Object& object)
{
    return object.Is<Animator>() ? static_cast<Animator*>(&object) : nullptr;
}

// Script classes deriving from the state machine behaviour base get its
// messages from the animator's controller.
void KinemaMarkScriptClass(const void* cacheData)
{
    MonoScriptCache* cache = static_cast<MonoScriptCache*>(const_cast<void*>(cacheData));
    if (cache == nullptr || cache->klass == nullptr)
        return;
    // Cleared first, because the loop only ever sets the flag.
    cache->isStateMachineBehaviour = 0;
    // The walk starts at the parent, so the base class itself is not marked, while indirect
    // descendants are. Name and namespace must both match, which keeps a user's own class called
    // StateMachineBehaviour in another namespace from counting.
    for (ScriptingClassPtr k = ScriptingClassGetParent(cache->klass); k != nullptr; k = ScriptingClassGetParent(k))
        if (std::strcmp(ScriptingClassGetName(k), "StateMachineBehaviour") == 0 && std::strcmp(ScriptingClassGetNamespace(k), "ZeruzEngine") == 0)
        {
            cache->isStateMachineBehaviour = 1;
            break;
        }
    // Looked up each time: the class goes with the domain.
    ScriptingClassPtr shared = GetScriptingClass("ZeruzEngine.AnimationModule.dll", "ZeruzEngine", "SharedBetweenAnimatorsAttribute");
    // When the attribute class cannot be found the flag is 0, the same as for a class without the
    // attribute.
    cache->sharedBetweenAnimators = shared != nullptr && ScriptingClassHasAttribute(cache->klass, shared) ? 1 : 0;
}

KinemaAnimation* s_KinemaAnimation = nullptr;
// The two flags swap on each load and unload, so a load after an unload runs in full again.
bool s_KinemaLoaded = false;
bool s_KinemaUnloaded = false;
}  // namespace

void KinemaAnimation::RegisterCustomBinding(const RuntimeTypeRecord* type, int customType, IAnimationBinding* binding)
{
    GetGenericAnimationBindingCache().RegisterCustomBinding(type, customType, binding);
}

bool KinemaAnimation::BindSkinnedMeshBones(Animator& animator, const uint32_t* boneHashes, int count, int32_t* skeletonIndices)
{
    const kinema::skeleton::Skeleton* skeleton = KinemaSkeletonOf(animator);
    if (skeleton == nullptr)
        return false;
    // Tested after the skeleton, so an empty bone list succeeds only for an animator that has one.
    if (count <= 0)
        return true;
    for (int i = 0; i < count; ++i)
    {
        // The result is stored before it is tested: at the first missing bone the caller's array
        // holds -1 in that place and valid nodes before it.
        skeletonIndices[i] = kinema::skeleton::SkeletonFindNode(skeleton, boneHashes[i]);
        if (skeletonIndices[i] != -1)
            continue;
        Avatar* avatar = animator.GetAvatar();
        const std::string message = std::string("The input bones do not match the skeleton of the Avatar(") + (avatar != nullptr ? avatar->GetName() : "NULL") +
            ").\nPlease check if the Avatar is generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.";
        // One error for the first missing bone, tied to the avatar's instance ID; the return below
        // stops further ones.
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, avatar != nullptr ? avatar->GetInstanceID() : 0);
        return false;
    }
    return true;
}

bool KinemaAnimation::FindSkeletonNode(Object& object, uint32_t nameHash, int32_t& node)
{
    Animator* animator = KinemaAnimatorOf(object);
    const kinema::skeleton::Skeleton* skeleton = animator != nullptr ? KinemaSkeletonOf(*animator) : nullptr;
    if (skeleton == nullptr)
        return false;
    // Without a skeleton the output stays untouched, but a hash that is not found writes -1 to it.
    // Unlike BindSkinnedMeshBones, this logs nothing.
    node = kinema::skeleton::SkeletonFindNode(skeleton, nameHash);
    return node != -1;
}

bool KinemaAnimation::MapSkeletonBones(Object& object, const uint32_t* nameHashes, int count, uint16_t* nodes)
{
    Animator* animator = KinemaAnimatorOf(object);
    // A negative count must be refused here: converted to size_t below, -1 would ask for an
    // enormous vector.
    if (animator == nullptr || count < 0)
        return false;
    // Nodes are gathered in a temporary array, so a failed match leaves the caller's output
    // unchanged.
    std::vector<int32_t> found(size_t(count), -1);
    if (!BindSkinnedMeshBones(*animator, nameHashes, count, found.data()))
        return false;
    // Reached only when each bone was found, so no -1 is narrowed to 65535, which would look like
    // a real node.
    for (int i = 0; i < count; ++i)
        nodes[i] = static_cast<uint16_t>(found[size_t(i)]);
    return true;
}

Transform* KinemaAnimation::GetSkeletonNodeTransform(Object& object, int32_t node)
{
    (void)node;
    Animator* animator = KinemaAnimatorOf(object);
    GameObject* go = animator != nullptr ? animator->GetGameObjectPtr() : nullptr;
    // Whatever the node, the answer is the Transform on the animator's own game object, or null
    // without an animator or game object.
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

IAnimatedPropertyEvaluator* KinemaAnimation::CreateAnimatedPropertyEvaluator(Object* clip, ScriptingObjectPtr object)
{
    if (clip == nullptr || !clip->Is<AnimationClip>())
        return nullptr;
    // The leading :: selects the free function; without it the name would resolve to this member,
    // whose parameters differ.
    return ::CreateAnimatedPropertyEvaluator(&static_cast<AnimationClip*>(clip)->GetFloatCurves(), object);
}

void KinemaAnimation::DestroyModuleObject(IAnimatedPropertyEvaluator** object)
{
    if (object == nullptr)
        return;
    // The caller's pointer may itself be null, since deleting null does nothing; clearing it makes
    // a second call harmless.
    delete *object;
    *object = nullptr;
}

void RegisterAnimationModule()
{
    const RuntimeTypeRecord* transform = TypeOf<Transform>();
    const RuntimeTypeRecord* classes[kAnimationModuleClassCount] = {TypeOf<Animation>(), TypeOf<Animator>(), TypeOf<PositionConstraint>(),
        TypeOf<RotationConstraint>(), TypeOf<ScaleConstraint>(), TypeOf<ParentConstraint>()};
    // A class's place in the array is the index it is registered under, so reordering the list
    // changes the registration. Transform's type goes along with each class.
    for (size_t i = 0; i < kAnimationModuleClassCount; ++i)
        SetAnimationModuleClass(i, classes[i], transform);
    SetRuntimeModuleStages(kModuleAnimation, &LoadAnimationModule, &UnloadAnimationModule);
}

void LoadAnimationModule()
{
    if (s_KinemaLoaded)
        return;
    s_KinemaLoaded = true;
    s_KinemaUnloaded = false;
    SetSkinningPoseCallback(&AnimatorSkinMatrixJob);
    // The object must exist before the next line publishes it to the rest of the engine.
    s_KinemaAnimation = new KinemaAnimation();
    SetAnimationInterface(s_KinemaAnimation);
    HumanTrait::InitializeHumanTrait();
    // Script caches made from now on find the state machine behaviours'
    // message methods, so the controllers' behaviours hear their states.
    RegisterStateMachineBehaviourMethods();
    // The hook acts when a script cache is created, so caches made before this point are not
    // marked by it.
    GetEngineCallbackRegistry().scriptCacheCreated.Register(&KinemaMarkScriptClass);
}

void UnloadAnimationModule()
{
    // Covers both an unload without a load and a repeated unload, either of which would otherwise
    // call Cleanup through a null pointer.
    if (!s_KinemaLoaded || s_KinemaUnloaded)
        return;
    s_KinemaUnloaded = true;
    s_KinemaLoaded = false;
    // Takes the same function that the load registered, so no script class is marked once the
    // module is down.
    GetEngineCallbackRegistry().scriptCacheCreated.Unregister(&KinemaMarkScriptClass);
    SetSkinningPoseCallback(nullptr);
    s_KinemaAnimation->Cleanup();
    delete s_KinemaAnimation;
    s_KinemaAnimation = nullptr;
    SetAnimationInterface(nullptr);
    // Frees the bone order table that the load, or an earlier script lookup, built.
    HumanTrait::CleanupHumanTrait();
}
