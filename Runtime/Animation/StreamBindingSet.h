// The animation-job handles an animator keeps: values inside its animation
// stream (a skeleton node's position, rotation or scale, or a generic
// property, by path and attribute hash), transforms of the scene and
// component properties of the scene.  Stream values must exist in the
// animator's bindings even when no clip animates them, so the set keeps a
// hidden clip with one flat curve per request, which the animator adds to
// the clips it binds.  Main thread, between animator updates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Transform/TransformHierarchy.h"

class AnimationClip;
class Object;
class Transform;
struct RuntimeTypeRecord;
namespace kinema
{
namespace skeleton
{
struct Skeleton;
}
}  // namespace kinema

namespace animation
{
enum StreamAttributeKind : int32_t
{
    kStreamPosition = 1,
    kStreamRotation = 2,
    kStreamScale = 3,
    kStreamEulerRotation = 4,
};

struct StreamRequest
{
    uint32_t pathHash = 0;
    uint32_t attributeHash = 0;
    const RuntimeTypeRecord* boundClass = nullptr;
    core::string name;          // the path, for messages and the hidden clip
    core::string propertyName;  // the attribute
    int32_t bindingKind = 0;    // the attribute kind for transforms, else the bind type
    int32_t scriptInstanceID = 0;
    int32_t valueIndex = -1;
    int32_t skeletonNode = -1;
};

// A generic binding of the animator in value order: its path and attribute.
struct StreamGenericKey
{
    uint32_t pathHash;
    uint32_t attributeHash;
};

// What a rebind hands the set to resolve its stream requests against.
struct StreamBindingSources
{
    // Null when the avatar is invalid.
    const kinema::skeleton::Skeleton* skeleton = nullptr;
    // Per skeleton node: the value index of its position, rotation and scale.
    const int32_t* positionIndex = nullptr;
    const int32_t* rotationIndex = nullptr;
    const int32_t* scaleIndex = nullptr;
    // The animator's generic bindings of each value kind.
    const StreamGenericKey* floats = nullptr;
    size_t floatCount = 0;
    const StreamGenericKey* ints = nullptr;
    size_t intCount = 0;
    const StreamGenericKey* objects = nullptr;
    size_t objectCount = 0;
};

struct StreamSceneTransform
{
    Transform* transform = nullptr;
    TransformAccess access{nullptr, 0};
};

struct StreamSceneProperty
{
    GenericBinding binding;
    BoundCurve bound;
    Transform* target = nullptr;   // where the binding is resolved from
    Object* owner = nullptr;       // its destruction invalidates the handle
    bool callbacksRegistered = false;
    float value = 0.0f;
    bool writePending = false;
};

class StreamBindingSet
{
public:
    StreamBindingSet() = default;
    StreamBindingSet(const StreamBindingSet&) = delete;
    StreamBindingSet& operator=(const StreamBindingSet&) = delete;
    ~StreamBindingSet();

    // Each returns the new handle's index.
    int AddStreamRequest(const StreamRequest& request);
    int AddSceneTransform(Transform* transform);
    int AddSceneProperty(Transform& target, const GenericBinding& binding, Object* owner);

    // The clip with one flat curve per stream request, rebuilt when the
    // requests changed; null when there never were any.
    AnimationClip* GetHiddenClip();
    void ResolveAll(const StreamBindingSources& sources);
    void RefreshSceneHandles();
    void RefreshTransformAccesses();
    void ReadSceneProperties();
    void WriteSceneProperties();
    void UnregisterCallbacks();

    std::vector<StreamRequest>& GetStreamRequests() { return m_Requests; }
    std::vector<StreamSceneTransform>& GetSceneTransforms() { return m_Transforms; }
    std::vector<StreamSceneProperty>& GetSceneProperties() { return m_Properties; }

    static void OnObjectEvent(void* set, Object* object, int eventKind);

private:
    void ResolveStreamHandle(StreamRequest& request, const StreamBindingSources& sources);
    void BuildStreamBindingClip(AnimationClip& clip);

    std::vector<StreamRequest> m_Requests;
    std::vector<StreamSceneTransform> m_Transforms;
    std::vector<StreamSceneProperty> m_Properties;
    AnimationClip* m_HiddenClip = nullptr;
    bool m_ClipDirty = false;
};
}  // namespace animation
