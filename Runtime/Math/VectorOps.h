// Vector operations behind the scripting API.
#pragma once
#include "Runtime/Math/Vector3.h"

Vector3f Vector3MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistanceDelta);
Vector3f Vector3RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);
Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t);
void OrthoNormalize(Vector3f* normal, Vector3f* tangent);
Vector3f OrthoNormalVector(const Vector3f& n);

// Normalises without overflow or underflow: components within epsilon of 0
// are dropped, the rest divided by the largest magnitude first.  outScale is
// 1 / length of the scaled vector, outLargest the divisor.
Vector3f NormalizeRobust(const Vector3f& v, float& outScale, float& outLargest, float epsilon);
// Same, with 1 / |v| (0 for a zero vector) as output.
Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength, float epsilon);

float MathAtan2(float y, float x);
// k * asin(clamp(x, -1, 1)) in double precision.
double MathScaledAsin(double k, double x);
