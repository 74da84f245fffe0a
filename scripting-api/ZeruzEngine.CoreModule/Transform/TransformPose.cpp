// The pose half of the managed Transform: plain "_Injected" calls for the
// values the engine keeps, and the views and movements composed from them.
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/TransformCalls.h"

namespace ZeruzEngine
{
using namespace TransformCalls;
namespace
{
// Getters and setters share these signatures: the pointer is an output for a getter and an input
// for a setter.
typedef void Vector3Fn(void*, Vector3*);
typedef void QuaternionFn(void*, Quaternion*);
typedef void MatrixFn(void*, Matrix4x4*);
typedef void MapFn(void*, Vector3*, Vector3*);

// Runs a getter that writes its answer through a pointer. T is deduced from the function pointer,
// which is why callers pass .Get() of the looked-up call rather than the call object itself.
template<class T>
T Read(void (*fn)(void*, T*), Transform* t)
{
    rt::InjectedResult<T> r;
    fn(Self(t), r.Out());
    return r.value;
}

// The engine takes the address of this function's own copy of value, which lives until the call
// returns.
template<class T>
void Write(void (*fn)(void*, T*), Transform* t, T value)
{
    fn(Self(t), &value);
}

// Input and output have separate storage, so the engine can write the result without disturbing
// the vector it is still reading.
Vector3 Map(void (*fn)(void*, Vector3*, Vector3*), Transform* t, Vector3 in)
{
    rt::InjectedResult<Vector3> r;
    fn(Self(t), &in, r.Out());
    return r.value;
}
}  // namespace

Vector3 Transform::get_position()
{
    return Read(ZERUZ_INTERNAL_CALL(Vector3Fn, "ZeruzEngine.Transform::get_position_Injected(ZeruzEngine.Vector3&)").Get(), this);
}
void Transform::set_position(Vector3 value)
{
    Write(ZERUZ_INTERNAL_CALL(Vector3Fn, "ZeruzEngine.Transform::set_position_Injected(ZeruzEngine.Vector3&)").Get(), this, value);
}
Vector3 Transform::get_localPosition()
{
    return Read(ZERUZ_INTERNAL_CALL(Vector3Fn, "ZeruzEngine.Transform::get_localPosition_Injected(ZeruzEngine.Vector3&)").Get(), this);
}
void Transform::set_localPosition(Vector3 value)
{
    Write(ZERUZ_INTERNAL_CALL(Vector3Fn, "ZeruzEngine.Transform::set_localPosition_Injected(ZeruzEngine.Vector3&)").Get(), this, value);
}
Quaternion Transform::get_rotation()
{
    return Read(ZERUZ_INTERNAL_CALL(QuaternionFn, "ZeruzEngine.Transform::get_rotation_Injected(ZeruzEngine.Quaternion&)").Get(), this);
}
void Transform::set_rotation(Quaternion value)
{
    Write(ZERUZ_INTERNAL_CALL(QuaternionFn, "ZeruzEngine.Transform::set_rotation_Injected(ZeruzEngine.Quaternion&)").Get(), this, value);
}
Quaternion Transform::get_localRotation()
{
    return Read(ZERUZ_INTERNAL_CALL(QuaternionFn, "ZeruzEngine.Transform::get_localRotation_Injected(ZeruzEngine.Quaternion&)").Get(),
                this);
}
void Transform::set_localRotation(Quaternion value)
{
    Write(ZERUZ_INTERNAL_CALL(QuaternionFn, "ZeruzEngine.Transform::set_localRotation_Injected(ZeruzEngine.Quaternion&)").Get(), this,
          value);
}
Vector3 Transform::get_localScale()
{
    return Read(ZERUZ_INTERNAL_CALL(Vector3Fn, "ZeruzEngine.Transform::get_localScale_Injected(ZeruzEngine.Vector3&)").Get(), this);
}
void Transform::set_localScale(Vector3 value)
{
    Write(ZERUZ_INTERNAL_CALL(Vector3Fn, "ZeruzEngine.Transform::set_localScale_Injected(ZeruzEngine.Vector3&)").Get(), this, value);
}
Vector3 Transform::get_lossyScale()
{
    return Read(ZERUZ_INTERNAL_CALL(Vector3Fn, "ZeruzEngine.Transform::get_lossyScale_Injected(ZeruzEngine.Vector3&)").Get(), this);
}
Matrix4x4 Transform::get_worldToLocalMatrix()
{
    return Read(ZERUZ_INTERNAL_CALL(MatrixFn, "ZeruzEngine.Transform::get_worldToLocalMatrix_Injected(ZeruzEngine.Matrix4x4&)").Get(),
                this);
}
Matrix4x4 Transform::get_localToWorldMatrix()
{
    return Read(ZERUZ_INTERNAL_CALL(MatrixFn, "ZeruzEngine.Transform::get_localToWorldMatrix_Injected(ZeruzEngine.Matrix4x4&)").Get(),
                this);
}

// Sends both values in one engine call, in place of the two that set_position and set_rotation
// would make.
void Transform::SetPositionAndRotation(Vector3 position, Quaternion rotation)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector3*, Quaternion*),
                        "ZeruzEngine.Transform::SetPositionAndRotation_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Quaternion&)")(
        Self(this), &position, &rotation);
}

Vector3 Transform::TransformPoint(Vector3 position)
{
    return Map(ZERUZ_INTERNAL_CALL(MapFn, "ZeruzEngine.Transform::TransformPoint_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)").Get(),
               this, position);
}
Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    return Map(
        ZERUZ_INTERNAL_CALL(MapFn, "ZeruzEngine.Transform::InverseTransformPoint_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)").Get(),
        this, position);
}
Vector3 Transform::TransformDirection(Vector3 direction)
{
    return Map(
        ZERUZ_INTERNAL_CALL(MapFn, "ZeruzEngine.Transform::TransformDirection_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)").Get(),
        this, direction);
}
Vector3 Transform::InverseTransformDirection(Vector3 direction)
{
    return Map(ZERUZ_INTERNAL_CALL(MapFn,
                                   "ZeruzEngine.Transform::InverseTransformDirection_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)")
                   .Get(),
               this, direction);
}

// The angle is in radians and the axis in world space. The callers below take degrees and convert
// with kDeg2Rad, and Rotate turns a local axis into a world one first.
void Transform::RotateAroundInternal(Vector3 axis, float angle)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector3*, float), "ZeruzEngine.Transform::RotateAroundInternal_Injected(ZeruzEngine.Vector3&,System.Single)")(
        Self(this), &axis, angle);
}

// Reaches the same engine function as Internal_LookAt, so a change to one signature has to be made
// in both.
void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector3*, Vector3*),
                        "ZeruzEngine.Transform::Internal_LookAt_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)")(Self(this), &worldPosition,
                                                                                                                   &worldUp);
}

void Transform::Internal_LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector3*, Vector3*),
                        "ZeruzEngine.Transform::Internal_LookAt_Injected(ZeruzEngine.Vector3&,ZeruzEngine.Vector3&)")(Self(this), &worldPosition,
                                                                                                                   &worldUp);
}

// The angles are worked out from the world quaternion on each read. Different angle triples can
// describe one rotation, so what is read may differ from what was set.
Vector3 Transform::get_eulerAngles()
{
    return get_rotation().get_eulerAngles();
}

Vector3 Transform::get_localEulerAngles()
{
    return get_localRotation().get_eulerAngles();
}

// Replaces the whole local rotation. Changing one angle means reading all three, editing one and
// writing them back.
void Transform::set_localEulerAngles(Vector3 value)
{
    set_localRotation(Quaternion::Euler(value));
}

// The three axis getters rotate a unit vector by the world rotation. Scale plays no part, so the
// result keeps length 1.
Vector3 Transform::get_right()
{
    return get_rotation() * Vector3(1.0f, 0.0f, 0.0f);
}

Vector3 Transform::get_up()
{
    return get_rotation() * Vector3(0.0f, 1.0f, 0.0f);
}

// With a world rotation of 90 degrees about Y, (0, 0, 1) becomes (1, 0, 0).
Vector3 Transform::get_forward()
{
    return get_rotation() * Vector3(0.0f, 0.0f, 1.0f);
}

// Both cases end as an addition in world space. A self-relative offset is first turned by
// TransformDirection, which ignores scale, so moving by 1 covers one world unit even on an object
// scaled by 2.
void Transform::Translate(Vector3 translation, Space relativeTo)
{
    const Vector3 p = get_position();
    const Vector3 d = relativeTo == Space::World ? translation : TransformDirection(translation);
    set_position(p + d);
}

void Transform::Translate(float x, float y, float z)
{
    Translate(Vector3(x, y, z), Space::Self);
}

// Self multiplies q on the right of the local rotation, so the turn is about the object's own
// axes. World has to put q on the left of the world rotation, so the turn is about the fixed axes.
void Transform::Rotate(Vector3 eulers, Space relativeTo)
{
    const Quaternion q = Quaternion::Euler(eulers.x, eulers.y, eulers.z);
    if (relativeTo == Space::Self)
    {
        set_localRotation(get_localRotation() * q);
        return;
    }
    // Three reads of the world rotation, combined in this order.
    const Quaternion r1 = get_rotation();
    // When the reads agree, r1 and the inverse of r2 cancel and the product is q * r3, the
    // world-space turn applied on top of the current rotation.
    const Quaternion r2 = get_rotation();
    const Quaternion r3 = get_rotation();
    set_rotation(r1 * ((Quaternion::Inverse(r2) * q) * r3));
}

void Transform::Rotate(float xAngle, float yAngle, float zAngle)
{
    Rotate(Vector3(xAngle, yAngle, zAngle), Space::Self);
}

// A self-relative axis is turned into world space first, since the engine call expects a world
// axis. The angle comes in degrees, so 180 is passed on as about 3.14159.
void Transform::Rotate(Vector3 axis, float angle, Space relativeTo)
{
    // A transform's own transform is itself: a destroyed one raises
    // NullReferenceException from its first engine call.
    if (relativeTo == Space::Self)
        axis = TransformDirection(axis);
    RotateAroundInternal(axis, angle * kDeg2Rad);
}

// Swings the position around the point, then turns the object by the same angle, so it keeps the
// same side towards the point. Both point and axis are in world space.
void Transform::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    Vector3 worldPos = get_position();
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    // The offset from the point is what gets rotated. With point (1, 0, 0), axis (0, 1, 0), angle
    // 90 and position (1, 0, 2), dif goes from (0, 0, 2) to (2, 0, 0) and the new position is (3,
    // 0, 0).
    Vector3 dif = worldPos - point;
    dif = q * dif;
    worldPos = point + dif;
    set_position(worldPos);
    // Without this step the object would travel along the arc while still facing its old way.
    // AngleAxis above takes degrees, but this call needs radians.
    RotateAroundInternal(axis, angle * kDeg2Rad);
}
}  // namespace ZeruzEngine
