/*
 * Implements the heavier operations of a double-precision vector; the short ones are inline in the
 * header. Values are passed by copy, so the arithmetic leaves its operands untouched and only
 * set_Item writes to a component. Equality comes in two strengths: Equals and GetHashCode work on
 * exact components, while == accepts a small distance.
 */
#include "game/services/Vector3d.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Game
{
const Vector3d Vector3d::zero(0, 0, 0), Vector3d::one(1, 1, 1), Vector3d::up(0, 1, 0), Vector3d::down(0, -1, 0),
    Vector3d::left(-1, 0, 0), Vector3d::right(1, 0, 0), Vector3d::forward(0, 0, 1), Vector3d::back(0, 0, -1);

namespace
{
constexpr double kNormalizeEpsilon = 1e-5;

// The class library's double hash: the two halves of the bits, with both
// zeros and every NaN hashing alike.
int32_t DoubleHash(double d)
{
    // Negative zero also passes this test; its sign bit would otherwise give it a different hash
    // from the 0.0 it equals.
    if (d == 0.0)
        return 0;
    if (std::isnan(d))
        d = std::numeric_limits<double>::quiet_NaN();
    int64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    // For 1.0 the low half is 0 and the high half 0x3FF00000, which is the result.
    return static_cast<int32_t>(bits) ^ static_cast<int32_t>(bits >> 32);
}
}  // namespace

Vector3d Vector3d::Normalize(Vector3d v)
{
    const double m = v.magnitude();
    // A NaN length fails the comparison too, so it yields zero.
    return m > kNormalizeEpsilon ? v / m : zero;
}

double Vector3d::magnitude() const
{
    return std::sqrt(x * x + y * y + z * z);
}

Vector3d Vector3d::Lerp(Vector3d a, Vector3d b, double t)
{
    return LerpUnclamped(a, b, t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t));
}

Vector3d Vector3d::LerpUnclamped(Vector3d a, Vector3d b, double t)
{
    return Vector3d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

Vector3d Vector3d::Cross(Vector3d a, Vector3d b)
{
    return Vector3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Vector3d Vector3d::Scale(ZeruzEngine::Vector3 a, ZeruzEngine::Vector3 b)
{
    const float px = a.x * b.x, py = a.y * b.y, pz = a.z * b.z;
    return Vector3d(px, py, pz);
}

double Vector3d::get_Item(int index) const
{
    switch (index)
    {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    default: rt::RaiseNamed("System", "IndexOutOfRangeException", "Invalid Vector3d index!");
    }
}

void Vector3d::set_Item(int index, double value)
{
    switch (index)
    {
    case 0: x = value; break;
    case 1: y = value; break;
    case 2: z = value; break;
    default: rt::RaiseNamed("System", "IndexOutOfRangeException", "Invalid Vector3d index!");
    }
}

bool Vector3d::Equals(const System::Object* other) const
{
    if (other == nullptr || other->rt_class != rt::ClassOf<Vector3d>())
        return false;
    return Equals(rt::Unbox<Vector3d>(const_cast<System::Object*>(other)));
}

int32_t Vector3d::GetHashCode() const
{
    // The unequal shifts make component order count: (1,0,0) and (0,1,0) hash differently.
    return DoubleHash(x) ^ (DoubleHash(y) << 2) ^ (DoubleHash(z) >> 2);
}

bool operator==(Vector3d a, Vector3d b)
{
    // Not transitive: x values 0, 0.8e-5 and 1.6e-5 match their neighbours, but the ends differ.
    return (a - b).sqrMagnitude() < 1e-5 * 1e-5;
}
}  // namespace Game

ZERUZ_REGISTER(Game::Vector3d)
