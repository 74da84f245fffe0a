// Rotations between quaternions, matrices and Euler angles.
#pragma once
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Rotation orders, named by the axes in the order they are applied:
// kRotationOrderXYZ is qz * qy * qx (x first, y in the middle, z last).
enum RotationOrder
{
    kRotationOrderXYZ = 0,
    kRotationOrderXZY = 1,
    kRotationOrderYZX = 2,
    kRotationOrderYXZ = 3,
    kRotationOrderZXY = 4,
    kRotationOrderZYX = 5,
    kRotationOrderCount = 6,
};

// Angles in radians; an order outside 0..5 yields (0, 0, 0, 0).
Quaternionf EulerToQuaternion(const Vector3f& eulerRadians, int order);
// Returns (x angle, y angle, z angle) in radians; (0, 0, 0) for an order
// outside 0..5.  In gimbal lock the first-applied angle is 0.
Vector3f QuaternionToEuler(const Quaternionf& q, int order);

// Euler angles (x, y, z in radians) of a unit quaternion for an order 0..5,
// read straight from the quaternion's products; (0, 0, 0) for any other
// order.  In gimbal lock the last axis's angle is 0 and the first axis takes
// the whole remaining rotation.
Vector3f QuatToEuler(const Quaternionf& q, int order);

// Pseudo-inverse of the matrix of three columns through its singular value
// decomposition; singular values below 1e-6 count as zero.  Meant for
// nearly singular matrices: invertible ones are cheaper inverted directly.
void PseudoInverse3x3(const Vector3f in[3], Vector3f out[3]);

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void Matrix4x4fToQuaternion(const Matrix4x4f& m, Quaternionf& q);

Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& b, float t);
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);
// False (and the identity) when the look matrix is degenerate.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out);

// Columns: right, up, forward.  False and the identity when the direction or
// the cross product is shorter than 0.00001 or the result is not orthonormal
// within 0.000001.
bool MatrixFromLookDirection(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out);
// Rotation taking the unit vector from onto the unit vector to.
void FromToRotationMatrix(const Vector3f& from, const Vector3f& to, Matrix3x3f& m);
// Rotation by angle (radians) about a unit axis.
void AxisAngleToMatrix(const Vector3f& axis, float angle, Matrix3x3f& m);
