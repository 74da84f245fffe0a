/*
 * Supplies the value types the rest of the kit computes with, and the interfaces through which its
 * objects are created, allocate memory and report errors. Vectors, quaternions, poses and boxes
 * are plain inline structs that check nothing themselves; callers ask isFinite, isUnit, isValid or
 * isEmpty where it matters. PxTransform builds on PxQuat, which builds on PxVec3, so the rotation
 * convention set in PxQuat carries through to poses. The foundation hands back its error and
 * allocator callbacks by reference.
 */
#pragma once
// Physics kit stand-in: basic types, the foundation object and the two
// callbacks (allocation, error reports) every other kit object goes through.
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace physicskit
{
using PxU8 = uint8_t;
using PxU16 = uint16_t;
using PxU32 = uint32_t;
using PxU64 = uint64_t;
using PxI32 = int32_t;
using PxReal = float;
using PxF32 = float;
using PxF64 = double;

constexpr PxReal PX_MAX_F32 = 3.4028234663852885981170418348452e+38F;
constexpr PxU32 PX_MAX_U32 = 0xffffffffu;

constexpr PxU32 PX_FOUNDATION_VERSION = 0x01000000;
constexpr PxU32 PX_PHYSICS_VERSION = 0x03040200;

struct PxVec3
{
    PxReal x = 0, y = 0, z = 0;
    constexpr PxVec3() = default;
    constexpr PxVec3(PxReal a, PxReal b, PxReal c) : x(a), y(b), z(c) {}
    explicit constexpr PxVec3(PxReal v) : x(v), y(v), z(v) {}
    // The index must be 0, 1 or 2 and is not checked. x, y and z are addressed as consecutive
    // floats, so their declaration order is part of the contract.
    PxReal& operator[](int i) { return (&x)[i]; }
    PxReal operator[](int i) const { return (&x)[i]; }
    PxVec3 operator+(const PxVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    PxVec3 operator-(const PxVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    PxVec3 operator-() const { return {-x, -y, -z}; }
    PxVec3 operator*(PxReal s) const { return {x * s, y * s, z * s}; }
    PxVec3 operator/(PxReal s) const { return {x / s, y / s, z / s}; }
    PxVec3& operator+=(const PxVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    PxVec3& operator-=(const PxVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    PxVec3& operator*=(PxReal s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const PxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const PxVec3& o) const { return !(*this == o); }
    PxReal dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    PxVec3 multiply(const PxVec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    PxReal magnitudeSquared() const { return dot(*this); }
    PxReal magnitude() const { return std::sqrt(magnitudeSquared()); }
    // A zero vector comes back as zero instead of being divided by its length, so the result is
    // not always a unit vector.
    PxVec3 getNormalized() const { PxReal m = magnitude(); return m > 0 ? *this / m : PxVec3(); }
    // Returns the length from before the change; 0 tells the caller that the vector had no
    // direction and was left as it was.
    PxReal normalize() { PxReal m = magnitude(); if (m > 0) *this = *this / m; return m; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }
    bool isNormalized() const { return isFinite() && std::fabs(magnitude() - 1.0f) < 1e-4f; }
    PxVec3 abs() const { return {std::fabs(x), std::fabs(y), std::fabs(z)}; }
    // Compares signed values: (-5, 1, 2) gives 2. Call abs() first to get the largest magnitude.
    PxReal maxElement() const { return x > y ? (x > z ? x : z) : (y > z ? y : z); }
};
inline PxVec3 operator*(PxReal s, const PxVec3& v) { return v * s; }

struct PxQuat
{
    // The default is the identity rotation, which also makes a default PxTransform the identity
    // pose.
    PxReal x = 0, y = 0, z = 0, w = 1;
    constexpr PxQuat() = default;
    constexpr PxQuat(PxReal a, PxReal b, PxReal c, PxReal d) : x(a), y(b), z(c), w(d) {}
    // Rotation of `angle` radians about the unit axis.
    PxQuat(PxReal angle, const PxVec3& unitAxis)
    {
        // A quaternion stores half the angle. Half a turn about Z gives sin = 1 and cos close to
        // 0, hence about (0, 0, 1, 0).
        PxReal s = std::sin(angle * 0.5f);
        x = unitAxis.x * s; y = unitAxis.y * s; z = unitAxis.z * s; w = std::cos(angle * 0.5f);
    }
    PxVec3 getImaginaryPart() const { return {x, y, z}; }
    PxReal magnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    bool isUnit() const { return isFinite() && std::fabs(std::sqrt(magnitudeSquared()) - 1.0f) < 1e-4f; }
    // Looser than isUnit, to accept rotations that have drifted a little: a length of 1.005 passes
    // here but fails isUnit.
    bool isSane() const { return isFinite() && std::fabs(std::sqrt(magnitudeSquared()) - 1.0f) < 1e-2f; }
    PxQuat getNormalized() const
    {
        PxReal m = std::sqrt(magnitudeSquared());
        // A zero quaternion has no direction to keep, so it becomes the identity.
        return m > 0 ? PxQuat(x / m, y / m, z / m, w / m) : PxQuat();
    }
    // Equals the inverse only for a unit quaternion; rotateInv and PxTransform::getInverse depend
    // on that.
    PxQuat getConjugate() const { return {-x, -y, -z, w}; }
    PxQuat operator*(const PxQuat& q) const
    {
        // The product rotates by q first and then by this quaternion, so the operands can't be
        // swapped.
        return {w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    PxVec3 rotate(const PxVec3& v) const
    {
        PxVec3 u(x, y, z);
        // Rotates without building a matrix, and needs a unit quaternion. For a quarter turn about
        // Z, (0, 0, 0.707, 0.707), and v = (1, 0, 0): t = (0, 1.414, 0), t * w = (0, 1, 0) and u x
        // t = (-1, 0, 0), which sum to (0, 1, 0).
        PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
    // Compares components exactly; q and its negation are the same rotation yet compare unequal.
    bool operator==(const PxQuat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    constexpr PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    explicit PxTransform(const PxQuat& rotation) : q(rotation) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    // Undoes transform in reverse order: the translation comes off before the rotation is
    // reversed.
    PxVec3 transformInv(const PxVec3& v) const { return q.rotateInv(v - p); }
    PxVec3 rotate(const PxVec3& v) const { return q.rotate(v); }
    PxVec3 rotateInv(const PxVec3& v) const { return q.rotateInv(v); }
    PxTransform getInverse() const { PxQuat c = q.getConjugate(); return PxTransform(c.rotate(-p), c); }
    // this * other: other's frame expressed in this frame's parent.
    PxTransform operator*(const PxTransform& o) const { return PxTransform(q.rotate(o.p) + p, q * o.q); }
    PxTransform transform(const PxTransform& o) const { return *this * o; }
    bool isValid() const { return p.isFinite() && q.isUnit(); }
    bool isSane() const { return p.isFinite() && q.isSane(); }
};

struct PxBounds3
{
    // Starts inverted, so the first included point replaces both corners.
    PxVec3 minimum{PX_MAX_F32, PX_MAX_F32, PX_MAX_F32};
    PxVec3 maximum{-PX_MAX_F32, -PX_MAX_F32, -PX_MAX_F32};
    constexpr PxBounds3() = default;
    PxBounds3(const PxVec3& mn, const PxVec3& mx) : minimum(mn), maximum(mx) {}
    static PxBounds3 centerExtents(const PxVec3& c, const PxVec3& e) { return {c - e, c + e}; }
    // Testing x alone is enough for a default box, because include(point) updates all three axes
    // together.
    bool isEmpty() const { return minimum.x > maximum.x; }
    PxVec3 getCenter() const { return (minimum + maximum) * 0.5f; }
    // Half sizes, the counterpart of centerExtents. On a default empty box the subtraction
    // overflows to negative infinity, so check isEmpty first.
    PxVec3 getExtents() const { return (maximum - minimum) * 0.5f; }
    void include(const PxVec3& v)
    {
        for (int i = 0; i < 3; ++i)
        {
            // The two tests are independent, not if/else, because the first point must set both
            // minimum and maximum.
            if (v[i] < minimum[i]) minimum[i] = v[i];
            if (v[i] > maximum[i]) maximum[i] = v[i];
        }
    }
    // Skipping empty boxes matters: their inverted corners, taken as points, would stretch this
    // box over the whole float range.
    void include(const PxBounds3& b) { if (!b.isEmpty()) { include(b.minimum); include(b.maximum); } }
    bool intersects(const PxBounds3& b) const
    {
        // Boxes that merely touch count as intersecting, since only a strict gap on some axis
        // separates them.
        return !(b.minimum.x > maximum.x || minimum.x > b.maximum.x || b.minimum.y > maximum.y ||
                 minimum.y > b.maximum.y || b.minimum.z > maximum.z || minimum.z > b.maximum.z);
    }
    bool contains(const PxVec3& v) const
    {
        return v.x >= minimum.x && v.x <= maximum.x && v.y >= minimum.y && v.y <= maximum.y &&
               v.z >= minimum.z && v.z <= maximum.z;
    }
};

// Extended-precision position used by character controllers.
struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
};

struct PxErrorCode
{
    enum Enum : PxU32
    {
        // The codes that follow are single bits, so they can be combined into the mask given to
        // setErrorLevel.
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
        eMASK_ALL = 0xffffffffu
    };
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() {}
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() {}
    // Blocks must be 16-byte aligned.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxFoundation
{
public:
    virtual void release() = 0;
    // Only codes whose bits are set in the mask reach the error callback.
    virtual void setErrorLevel(PxU32 mask) = 0;
    virtual PxU32 getErrorLevel() const = 0;
    virtual PxErrorCallback& getErrorCallback() = 0;
    virtual PxAllocatorCallback& getAllocatorCallback() = 0;

protected:
    // Protected, so holders of the interface can't delete it and must call release().
    virtual ~PxFoundation() {}
};

// One foundation per process; a second creation or a wrong version fails
// with null (reported through the given error callback).
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
PxFoundation* PxGetFoundation();
} // namespace physicskit
