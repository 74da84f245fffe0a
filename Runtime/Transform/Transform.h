// Transform: the component that places a game object in the scene graph.
// It keeps its parent and ordered children and addresses its pose inside
// the TransformHierarchy of its root; every pose read or write goes there.
//
// Main thread only.  Every operation waits for the job fences of the
// hierarchies it touches before reading or writing them.
#pragma once
#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
struct RuntimeScene;
class Transform;
// As GameObject.h declares it: whether a loaded object's link may be followed.
typedef bool (*LoadedObjectFilter)(const void* context, const Object* object);

// Transfer flags and meta flags the transform's fields use; the transfer
// protocol gives them their meaning.
enum : uint32_t
{
    kTransferFlagCopyThroughMemory = 0x4000,
    kTransferMetaChildren = 65,
    kTransferMetaParent = 1,
};

// The scene side of root transforms, installed by the scene manager: leaving
// and joining a scene's root list, the scene being integrated (or the
// active one), and the scene-change notification.  Without it roots belong
// to no scene.
struct TransformSceneInterface
{
    void (*removeRootTransform)(Transform* root) = nullptr;
    void (*addRootTransform)(RuntimeScene* scene, Transform* root) = nullptr;
    RuntimeScene* (*sceneForNewRoots)() = nullptr;
    // Most recently added scene, or null when no scene exists.
    RuntimeScene* (*lastAddedScene)() = nullptr;
    void (*notifyGameObjectChangedScene)(GameObject* gameObject, RuntimeScene* newScene, RuntimeScene* previousScene) = nullptr;
};
void SetTransformSceneInterface(const TransformSceneInterface* scenes);
const TransformSceneInterface* GetTransformSceneInterface();

struct TransformSceneRootNode
{
    TransformSceneRootNode* previous = nullptr;
    TransformSceneRootNode* next = nullptr;
    Transform* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

class Transform : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(Transform)
    ZERUZ_DECLARE_TRANSFER(Transform)
public:
    enum SetParentOption : int
    {
        kWorldPositionStays = 1,
        kKeepLocal = 2,
    };

    explicit Transform(MemLabelId label);
    ~Transform() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Class reset hook, overridden by the rect transform.
    virtual void ResetClassFields() {}


    // Parenting and order.
    bool SetParent(Transform* newParent, int options = kWorldPositionStays);
    Transform* GetParent() const { return m_Father; }
    Transform* GetRoot();
    size_t GetChildCount() const { return m_Children.size(); }
    Transform* GetChild(size_t i) const { return m_Children[i]; }
    const dynamic_array<Transform*>& GetChildren() const { return m_Children; }
    void SetSiblingIndex(int index, bool notify = true);
    void SetAsFirstSibling() { SetSiblingIndex(0, true); }
    int GetSiblingIndex() const;
    bool IsChildOf(const Transform* other) const;
    int GetDepth() const;
    int CountTransformsInSubtree() const;
    Transform* FindRelativeTransformWithPath(const char* path, bool activeOnly = false);
    static Transform* FindTransformWithAbsolutePath(const char* path);
    std::string GetHierarchyPath(const Transform* stopAt = nullptr) const;
    static Transform** FindChildEntry(Transform* parent, const Transform* child);
    RuntimeScene* GetScene();
    void SetSceneInternal(RuntimeScene* scene) { m_Scene = scene; }
    TransformSceneRootNode& GetSceneRootNode() { return m_SceneRootNode; }
    void RemoveFromHierarchyOnDestroy();
    void SendMessageToSelfAndChildren(const MessageIdentifier& message, MessageData& data);

    // Hierarchy addressing.
    TransformAccess GetTransformAccess();
    TransformAccess GetTransformAccessUnchecked() const { return TransformAccess{m_Hierarchy, m_Index}; }
    TransformHierarchy* GetHierarchyUnchecked() const { return m_Hierarchy; }
    void WaitForFence();

    // Local pose.
    Vector3f GetLocalPosition();
    Quaternionf GetLocalRotation();
    Vector3f GetLocalScale();
    void SetLocalPosition(const Vector3f& v);
    void SetLocalRotation(const Quaternionf& q);
    void SetLocalScale(const Vector3f& s);
    void SetLocalPositionWithExtra(const Vector3f& v, uint64_t extraMask);
    void SetLocalRotationWithExtra(const Quaternionf& q, uint64_t extraMask);
    void SetLocalScaleWithExtra(const Vector3f& s, uint64_t extraMask);
    void SetLocalPositionExcluding(const Vector3f& v, uint64_t excludedMask);
    void QueueChanges();

    // World pose.
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    Matrix3x3f GetWorldScale();
    Vector3f GetWorldScaleLossy();
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixNoScale();
    Matrix4x4f GetWorldToLocalMatrixNoScale();
    Vector3f TransformPoint(const Vector3f& v);
    Vector3f InverseTransformPoint(const Vector3f& v);
    Vector3f TransformDirection(const Vector3f& v);
    Vector3f InverseTransformDirection(const Vector3f& v);
    void SetPosition(const Vector3f& w);
    void SetRotation(const Quaternionf& w);
    void SetPositionAndRotation(const Vector3f& w, const Quaternionf& r);
    // Sets position, rotation and scale so the transform reaches the given
    // world pose under its current parent (scale from the world
    // rotation-and-scale matrix), as re-parenting that keeps the world pose does.
    void ApplyWorldPose(const Vector3f& worldPosition, const Quaternionf& worldRotation, const Matrix3x3f& worldRS);
    void SetPositionWithoutNotify(const Vector3f& w);
    void SetRotationWithoutNotify(const Quaternionf& w);
    void RotateAround(const Vector3f& axis, float angle);
    void LookAt(const Vector3f& target, const Vector3f& up);
    uint32_t GetCombinedTransformType();
    bool GetHasChanged();
    void SetHasChanged(bool changed);

    // Serialized pose fields as stored (refreshed from the hierarchy when one exists).
    void SyncPoseFromHierarchy();
    void SyncPoseToHierarchy();
    const Vector3f& GetSerializedLocalPosition() const { return m_LocalPosition; }
    void SetSerializedPose(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        m_LocalPosition = position;
        m_LocalRotation = rotation;
        m_LocalScale = scale;
    }

    // Low-level tree edits used by hierarchy building, loading and the game
    // object's repair; they touch only the pointers.
    void SetParentPointerInternal(Transform* father) { m_Father = father; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    void SetHierarchyInternal(TransformHierarchy* h, uint32_t index)
    {
        m_Hierarchy = h;
        m_Index = index;
    }

private:
    friend void AssignHierarchyRun(TransformHierarchy* dst, int32_t startIndex);
    friend void RepairLoadedTransformLinks(Transform* const* transforms, size_t count, LoadedObjectFilter isLive, const void* context);
    void ApplyWorldPoseUnqueued(const Vector3f& worldPosition, const Quaternionf& worldRotation, const Matrix3x3f& worldRS);
    void SetLocalPositionMarked(const Vector3f& v, uint64_t extra, uint64_t excluded, bool queue);
    void SetLocalRotationMarked(const Quaternionf& q, uint64_t extra, bool queue);
    void SetLocalScaleMarked(const Vector3f& s, uint64_t extra, bool queue);
    void SetPositionAndRotationMarked(const Vector3f* w, const Quaternionf* r, bool queue);
    void RemoveFromParentChildList();
    void DetachRun(TransformHierarchy* h, int32_t first, uint32_t n);

    TransformHierarchy* m_Hierarchy = nullptr;
    uint32_t m_Index = 0;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale{1, 1, 1};
    dynamic_array<Transform*> m_Children;
    Transform* m_Father = nullptr;
    TransformSceneRootNode m_SceneRootNode;
    RuntimeScene* m_Scene = nullptr;
};

// Hierarchy operations that involve Transform objects.
void AssignHierarchyRun(TransformHierarchy* dst, int32_t startIndex);
void EnsureCapacity(Transform* transform, uint32_t extra);
void ResizeHierarchy(Transform* transform, uint32_t newCapacity);
void RebuildHierarchyFromTree(Transform* transform);
// Transforms read in one batch, before any hierarchy is built: parent and
// child links are made to agree (the parent's list gains a missing child;
// children that are null, name another parent or repeat are dropped) and a
// parent chain that loops is cut, each with an error.
// With isLive, links to objects outside the batch that it does not answer
// for (freed ones) are dropped first.
void RepairLoadedTransformLinks(Transform* const* transforms, size_t count, LoadedObjectFilter isLive = nullptr, const void* context = nullptr);
void ReleaseHierarchy(Transform* root);
int32_t GetLastSlotOfSubtree(Transform* transform);
// Recomputes the per-class interest of the transform in both dispatchers
// from its own class and its game object's other components.
void RecomputeTypeInterest(Transform* transform);
// Splits hierarchy pointers into job ranges that never split a run of equal
// pointers; answers the number of ranges (at most 16).
struct BlockRange;
int SplitByHierarchy(TransformHierarchy* const* pointers, int count, int jobCount, BlockRange* ranges);
int CollectAndClearFences(TransformHierarchy* const* hierarchies, int count, JobWaitHandle* out);

// Class registration (the transform module's start-up): Transform and
// UI::RectTransform, their messages, change systems and hooks.
void RegisterTransformClass();
// Transform, then RectTransform.
void RegisterTransformClasses();

