// The scene-graph node as scripts see it: the pose (world and local values,
// matrices, point and direction mapping), movement built on top of it
// (translate, rotate, orbit, look at) and the hierarchy (parent, children,
// sibling order, path lookup, the changed flag, child enumeration); and the
// rectangle transform of user-interface elements.  The managed objects hold
// no pose or layout: every member reads or writes the engine node through
// its internal calls, so two reads in a row see any change made between.
//
// The hierarchy members, the child enumerator and the driven-properties
// event live in TransformHierarchy.cpp (core module); the pose, movement
// and layout members, which need the math value types, live in
// TransformPose.cpp and RectTransformLayout.cpp (zeruz_api_coremodule_transform).
//
// Thread rule: main thread, like every engine call; the driven-properties
// event accessors may be used from any thread.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine
{
// The math value types are only named here, so that code which needs the
// classes but not the pose (the core module itself, tests with value-type
// stand-ins) does not take them in; callers of the pose and layout members
// include scripting-api/ZeruzEngine.CoreModule/Math/{Vectors,Quaternion,
// Matrix4x4,Rect}.h.
struct Vector2;
struct Vector3;
struct Quaternion;
struct Matrix4x4;
struct Rect;

// The reference space of Translate and Rotate.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::Space, ZERUZ_CORE_MODULE, "ZeruzEngine", "Space")

namespace ZeruzEngine
{
struct Transform : Component, System::Collections::IEnumerable
{
    // Pose.
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);
    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);

    // Views and movement computed here.
    Vector3 get_eulerAngles();
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    Vector3 get_right();
    Vector3 get_up();
    Vector3 get_forward();
    void Translate(Vector3 translation, Space relativeTo = Space::Self);
    void Translate(float x, float y, float z);
    void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
    void Rotate(float xAngle, float yAngle, float zAngle);
    void Rotate(Vector3 axis, float angle, Space relativeTo);
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    // Angle in radians, about a world axis.
    void RotateAroundInternal(Vector3 axis, float angle);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    void Internal_LookAt(Vector3 worldPosition, Vector3 worldUp);

    // Hierarchy.
    rt::Ref<Transform> get_parent();
    void set_parent(rt::Ref<Transform> value);
    rt::Ref<Transform> get_parentInternal();
    void set_parentInternal(rt::Ref<Transform> value);
    void SetParent(rt::Ref<Transform> parent);
    void SetParent(rt::Ref<Transform> parent, bool worldPositionStays);
    rt::Ref<Transform> get_root();
    int32_t get_childCount();
    rt::Ref<Transform> GetChild(int32_t index);
    void SetAsFirstSibling();
    void SetSiblingIndex(int32_t index);
    bool IsChildOf(rt::Ref<Transform> parent);
    bool get_hasChanged();
    void set_hasChanged(bool value);
    rt::Ref<Transform> Find(rt::Ref<System::String> name);
    static rt::Ref<Transform> FindRelativeTransformWithPath(rt::Ref<Transform> transform, rt::Ref<System::String> path, bool isActiveOnly);
    rt::Ref<System::Collections::IEnumerator> GetEnumerator() override;

    ZERUZ_CLASS(Transform, Component, ZERUZ_CORE_MODULE, "ZeruzEngine", "Transform")
    {
        b.Implements<System::Collections::IEnumerable>();
    }
};

// The child enumerator: reads the child count on every step and fetches the
// child by index when Current is read, so it sees children added or removed
// during the walk by their position at that moment.
struct TransformEnumerator : System::Object, System::Collections::IEnumerator
{
    rt::Ref<Transform> outer;
    int32_t currentIndex;

    void Ctor(rt::Ref<Transform> outerTransform);
    bool MoveNext() override;
    rt::Ref<System::Object> get_Current() override;
    void Reset() override;

    ZERUZ_NESTED_CLASS(TransformEnumerator, System::Object, Transform, ZERUZ_CORE_MODULE, "Enumerator")
    {
        b.Field("outer", &TransformEnumerator::outer, rt::kFieldPrivate)
            .Field("currentIndex", &TransformEnumerator::currentIndex, rt::kFieldPrivate)
            .Implements<System::Collections::IEnumerator>()
            .Ctor<&TransformEnumerator::Ctor>()
            .Method<&TransformEnumerator::MoveNext>("MoveNext")
            .Method<&TransformEnumerator::get_Current>("get_Current")
            .Method<&TransformEnumerator::Reset>("Reset");
    }
};

struct RectTransform;

// The handler type of the driven-properties event.
struct RectTransformReapplyDrivenProperties : System::MulticastDelegate
{
    void Invoke(rt::Ref<RectTransform> driven);
    // A delegate for a member function of a managed class, or for a static
    // function (target null).
    template<auto F>
    static RectTransformReapplyDrivenProperties* Bind(rt::Ref<System::Object> target = nullptr);
    ZERUZ_NESTED_CLASS(RectTransformReapplyDrivenProperties, System::MulticastDelegate, RectTransform, ZERUZ_CORE_MODULE,
                       "ReapplyDrivenProperties")
    {
        b.Method<&RectTransformReapplyDrivenProperties::Invoke>("Invoke");
    }
};

struct RectTransform : Transform
{
    enum class Edge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    static rt::Ref<RectTransformReapplyDrivenProperties> reapplyDrivenProperties;

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);

    void GetLocalCorners(rt::Ref<rt::Array<Vector3>> fourCornersArray);
    void GetWorldCorners(rt::Ref<rt::Array<Vector3>> fourCornersArray);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    Vector2 GetParentSize();

    static void add_reapplyDrivenProperties(rt::Ref<RectTransformReapplyDrivenProperties> value);
    static void remove_reapplyDrivenProperties(rt::Ref<RectTransformReapplyDrivenProperties> value);
    // Called by the engine by name.
    static void SendReapplyDrivenProperties(rt::Ref<RectTransform> driven);

    ZERUZ_CLASS(RectTransform, Transform, ZERUZ_CORE_MODULE, "ZeruzEngine", "RectTransform")
    {
        b.StaticField("reapplyDrivenProperties", &RectTransform::reapplyDrivenProperties, rt::kFieldPrivate)
            .Method<&RectTransform::SendReapplyDrivenProperties>("SendReapplyDrivenProperties");
    }
};
}  // namespace ZeruzEngine

#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"

namespace ZeruzEngine
{
inline void RectTransformReapplyDrivenProperties::Invoke(rt::Ref<RectTransform> driven)
{
    void* slots[2] = {driven.GetObject(), nullptr};
    Delegates::Invoke(this, slots);
}

template<auto F>
RectTransformReapplyDrivenProperties* RectTransformReapplyDrivenProperties::Bind(rt::Ref<System::Object> target)
{
    return static_cast<RectTransformReapplyDrivenProperties*>(Delegates::Create(
        rt::ClassOf<RectTransformReapplyDrivenProperties>(), {rt::TypeOf<rt::Ref<RectTransform>>()}, target.GetObject(),
        Delegates::MethodOf<F>()));
}
// Which rect transform properties a layout component drives: only editing
// tools read it, so the player keeps nothing.
struct DrivenRectTransformTracker
{
    uint8_t m_Unused;
    void Add(rt::Ref<Object>, rt::Ref<RectTransform>, int32_t) {}
    void Clear() {}
    ZERUZ_STRUCT(DrivenRectTransformTracker, ZERUZ_CORE_MODULE, "ZeruzEngine", "DrivenRectTransformTracker", false)
    {
        b.Method<&DrivenRectTransformTracker::Add>("Add").Method<&DrivenRectTransformTracker::Clear>("Clear");
    }
};
}  // namespace ZeruzEngine
