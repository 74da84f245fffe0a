// Wire shapes for debugging, built from line segments, in two families: the
// line family through the engine's debug lines (with a duration and a depth
// test) and the gizmo family through gizmo lines (in the gizmo colour, which
// each shape restores).  Both go through a line sink, which tests replace.
#pragma once

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct Transform;
}

namespace Game
{
// Where the segments go; the default one calls the engine.
struct DebugLineSink
{
    virtual ~DebugLineSink() = default;
    virtual void Line(ZeruzEngine::Vector3 from, ZeruzEngine::Vector3 to, ZeruzEngine::Color color, float duration, bool depthTest);
    virtual void Ray(ZeruzEngine::Vector3 from, ZeruzEngine::Vector3 direction, ZeruzEngine::Color color, float duration, bool depthTest);
    virtual void GizmoLine(ZeruzEngine::Vector3 from, ZeruzEngine::Vector3 to);
    virtual void GizmoRay(ZeruzEngine::Vector3 from, ZeruzEngine::Vector3 direction);
    virtual ZeruzEngine::Color GetGizmoColor();
    virtual void SetGizmoColor(ZeruzEngine::Color color);
};

struct DebugDraw : System::Object
{
    using V3 = ZeruzEngine::Vector3;
    using Col = ZeruzEngine::Color;

    // Null puts the engine's sink back; the previous sink is returned.
    static DebugLineSink* SetSink(DebugLineSink* sink);
    static DebugLineSink* GetSink();

    // Line family.
    static void AxisCross(V3 position, Col color, float size, float duration, bool depthTest);
    static void AxisCross(V3 position, float size, float duration, bool depthTest);
    static void Box(ZeruzEngine::Bounds bounds, Col color, float duration, bool depthTest);
    static void Box(ZeruzEngine::Bounds bounds, float duration, bool depthTest);
    static void LocalBox(ZeruzEngine::Transform* transform, V3 size, Col color, V3 centre, float duration, bool depthTest);
    static void LocalBox(ZeruzEngine::Transform* transform, V3 size, V3 centre, float duration, bool depthTest);
    static void LocalBox(ZeruzEngine::Matrix4x4 space, V3 size, Col color, V3 centre, float duration, bool depthTest);
    static void LocalBox(ZeruzEngine::Matrix4x4 space, V3 size, V3 centre, float duration, bool depthTest);
    static void Circle(V3 position, V3 up, Col color, float radius, float duration, bool depthTest);
    static void Circle(V3 position, Col color, float radius, float duration, bool depthTest);
    static void Circle(V3 position, V3 up, float radius, float duration, bool depthTest);
    static void Circle(V3 position, float radius, float duration, bool depthTest);
    static void WireSphere(V3 position, Col color, float radius, float duration, bool depthTest);
    static void WireSphere(V3 position, float radius, float duration, bool depthTest);
    static void Cylinder(V3 start, V3 end, Col color, float radius, float duration, bool depthTest);
    static void Cylinder(V3 start, V3 end, float radius, float duration, bool depthTest);
    static void Cone(V3 position, V3 direction, Col color, float angle, float duration, bool depthTest);
    static void Cone(V3 position, Col color, float angle, float duration, bool depthTest);
    static void Cone(V3 position, V3 direction, float angle, float duration, bool depthTest);
    static void Cone(V3 position, float angle, float duration, bool depthTest);
    static void Arrow(V3 position, V3 direction, Col color, float duration, bool depthTest);
    static void Arrow(V3 position, V3 direction, float duration, bool depthTest);
    static void Capsule(V3 start, V3 end, Col color, float radius, float duration, bool depthTest);
    static void Capsule(V3 start, V3 end, float radius, float duration, bool depthTest);

    // Gizmo family.
    static void AxisCrossGizmo(V3 position, Col color, float size);
    static void AxisCrossGizmo(V3 position, float size);
    static void BoxGizmo(ZeruzEngine::Bounds bounds, Col color);
    static void BoxGizmo(ZeruzEngine::Bounds bounds);
    static void LocalBoxGizmo(ZeruzEngine::Transform* transform, V3 size, Col color, V3 centre);
    static void LocalBoxGizmo(ZeruzEngine::Transform* transform, V3 size, V3 centre);
    static void LocalBoxGizmo(ZeruzEngine::Matrix4x4 space, V3 size, Col color, V3 centre);
    static void LocalBoxGizmo(ZeruzEngine::Matrix4x4 space, V3 size, V3 centre);
    static void CircleGizmo(V3 position, V3 up, Col color, float radius);
    static void CircleGizmo(V3 position, Col color, float radius);
    static void CircleGizmo(V3 position, V3 up, float radius);
    static void CircleGizmo(V3 position, float radius);
    static void CylinderGizmo(V3 start, V3 end, Col color, float radius);
    static void CylinderGizmo(V3 start, V3 end, float radius);
    static void ConeGizmo(V3 position, V3 direction, Col color, float angle);
    static void ConeGizmo(V3 position, Col color, float angle);
    static void ConeGizmo(V3 position, V3 direction, float angle);
    static void ConeGizmo(V3 position, float angle);
    static void ArrowGizmo(V3 position, V3 direction, Col color);
    static void ArrowGizmo(V3 position, V3 direction);
    static void CapsuleGizmo(V3 start, V3 end, Col color, float radius);
    static void CapsuleGizmo(V3 start, V3 end, float radius);

    // The public instance and static methods of the object's class or of
    // the type, a name (or full signature) each, each followed by a line
    // break.  The object or type must be given.
    static Ref<System::String> ListMethods(System::Object* object, bool fullSignatures);
    static Ref<System::String> ListTypeMethods(System::Type* type, bool fullSignatures);

    ZERUZ_CLASS(DebugDraw, System::Object, "Game.dll", "Game", "DebugDraw");
};
}  // namespace Game
