#pragma once
// Physics kit stand-in: geometries, cooked meshes, query hits and the
// single-geometry queries.
#include "platform/physicskit/PxFoundation.h"

namespace physicskit
{
class PxShape;
class PxRigidActor;
class PxTriangleMesh;
class PxConvexMesh;

struct PxGeometryType
{
    enum Enum : PxI32
    {
        eSPHERE = 0,
        ePLANE = 1,
        eCAPSULE = 2,
        eBOX = 3,
        eCONVEXMESH = 4,
        eTRIANGLEMESH = 5,
        eHEIGHTFIELD = 6,
        eGEOMETRY_COUNT = 7,
        eINVALID = -1
    };
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
    PxGeometryType::Enum mType;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(PxReal r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    bool isValid() const { return std::isfinite(radius) && radius > 0; }
    PxReal radius = 0;
};

// The capsule's axis is its local X axis; halfHeight is half the distance
// between the centres of its two end spheres.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(PxReal r, PxReal hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    bool isValid() const { return std::isfinite(radius) && std::isfinite(halfHeight) && radius > 0 && halfHeight >= 0; }
    PxReal radius = 0;
    PxReal halfHeight = 0;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& he) : PxGeometry(PxGeometryType::eBOX), halfExtents(he) {}
    PxBoxGeometry(PxReal hx, PxReal hy, PxReal hz) : PxGeometry(PxGeometryType::eBOX), halfExtents(hx, hy, hz) {}
    bool isValid() const { return halfExtents.isFinite() && halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0; }
    PxVec3 halfExtents;
};

// Scale applied in the frame given by `rotation`.
struct PxMeshScale
{
    PxVec3 scale{1, 1, 1};
    PxQuat rotation;
    PxMeshScale() = default;
    explicit PxMeshScale(PxReal s) : scale(s, s, s) {}
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
    bool isIdentity() const { return scale == PxVec3(1, 1, 1); }
    bool isValid() const
    {
        return scale.isFinite() && rotation.isUnit() && scale.x != 0 && scale.y != 0 && scale.z != 0;
    }
    bool hasNegativeDeterminant() const { return scale.x * scale.y * scale.z < 0; }
    PxVec3 apply(const PxVec3& v) const { return rotation.rotate(rotation.rotateInv(v).multiply(scale)); }
    PxVec3 applyInverse(const PxVec3& v) const
    {
        PxVec3 l = rotation.rotateInv(v);
        return rotation.rotate(PxVec3(l.x / scale.x, l.y / scale.y, l.z / scale.z));
    }
};

struct PxConvexMeshGeometryFlag
{
    enum Enum : PxU8 { eTIGHT_BOUNDS = 1 };
};
using PxConvexMeshGeometryFlags = PxU8;

class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale(),
                                  PxConvexMeshGeometryFlags f = 0)
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh), meshFlags(f) {}
    bool isValid() const { return convexMesh != nullptr && scale.isValid(); }
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
    PxConvexMeshGeometryFlags meshFlags = 0;
    PxReal maxMargin = PX_MAX_F32;
};

struct PxMeshGeometryFlag
{
    enum Enum : PxU8 { eDOUBLE_SIDED = 2 };
};
using PxMeshGeometryFlags = PxU8;

class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale(), PxMeshGeometryFlags f = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), meshFlags(f), triangleMesh(mesh) {}
    bool isValid() const { return triangleMesh != nullptr && scale.isValid(); }
    PxMeshScale scale;
    PxMeshGeometryFlags meshFlags = 0;
    PxTriangleMesh* triangleMesh = nullptr;
};

// Holds any one geometry by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() : mSphere() { mSphere = PxSphereGeometry(); invalid = true; }
    explicit PxGeometryHolder(const PxGeometry& g) { storeAny(g); }
    void storeAny(const PxGeometry& g);
    PxGeometryType::Enum getType() const { return invalid ? PxGeometryType::eINVALID : any().getType(); }
    const PxGeometry& any() const
    {
        switch (invalid ? PxGeometryType::eINVALID : mSphere.getType())
        {
        case PxGeometryType::eCAPSULE: return mCapsule;
        case PxGeometryType::eBOX: return mBox;
        case PxGeometryType::eCONVEXMESH: return mConvex;
        case PxGeometryType::eTRIANGLEMESH: return mMesh;
        default: return mSphere;
        }
    }
    PxSphereGeometry& sphere() { return mSphere; }
    const PxSphereGeometry& sphere() const { return mSphere; }
    PxCapsuleGeometry& capsule() { return mCapsule; }
    const PxCapsuleGeometry& capsule() const { return mCapsule; }
    PxBoxGeometry& box() { return mBox; }
    const PxBoxGeometry& box() const { return mBox; }
    PxConvexMeshGeometry& convexMesh() { return mConvex; }
    const PxConvexMeshGeometry& convexMesh() const { return mConvex; }
    PxTriangleMeshGeometry& triangleMesh() { return mMesh; }
    const PxTriangleMeshGeometry& triangleMesh() const { return mMesh; }

private:
    union
    {
        PxSphereGeometry mSphere;
        PxCapsuleGeometry mCapsule;
        PxBoxGeometry mBox;
        PxConvexMeshGeometry mConvex;
        PxTriangleMeshGeometry mMesh;
    };
    bool invalid = false;
};

// Kit objects that are shared by shapes count their references: release()
// drops the creator's reference, shapes hold their own.
class PxRefCounted
{
public:
    virtual void release() = 0;
    virtual void acquireReference() = 0;
    virtual PxU32 getReferenceCount() const = 0;

protected:
    virtual ~PxRefCounted() {}
};

class PxTriangleMesh : public PxRefCounted
{
public:
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual PxU32 getNbTriangles() const = 0;
    // Three 32-bit indices per triangle.
    virtual const PxU32* getTriangles() const = 0;
    // For each kit triangle, the index of the source triangle it came from.
    virtual const PxU32* getTrianglesRemap() const = 0;
    virtual PxBounds3 getLocalBounds() const = 0;
};

struct PxHullPolygon
{
    PxReal mPlane[4];  // normal (x, y, z) and d: n.p + d = 0 on the plane
    PxU16 mNbVerts;
    PxU16 mIndexBase;  // first index in getIndexBuffer()
};

class PxConvexMesh : public PxRefCounted
{
public:
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual const PxU8* getIndexBuffer() const = 0;
    virtual PxU32 getNbPolygons() const = 0;
    virtual bool getPolygonData(PxU32 index, PxHullPolygon& data) const = 0;
    // Mass, inertia about the centre of mass and the centre, for density 1.
    virtual void getMassInformation(PxReal& mass, PxVec3 inertiaDiagonalAndProducts[2], PxVec3& localCenterOfMass) const = 0;
    virtual PxBounds3 getLocalBounds() const = 0;
};

struct PxHitFlag
{
    enum Enum : PxU32
    {
        ePOSITION = 1,
        eNORMAL = 2,
        eDISTANCE = 4,
        eUV = 8,
        eMESH_MULTIPLE = 16,
        eMESH_ANY = 32,
        eASSUME_NO_INITIAL_OVERLAP = 64,
        eMESH_BOTH_SIDES = 128,
        ePRECISE_SWEEP = 256,
        eMTD = 512,
        eFACE_INDEX = 1024,
        eDEFAULT = ePOSITION | eNORMAL | eDISTANCE | eFACE_INDEX
    };
};
using PxHitFlags = PxU32;

struct PxActorShape
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
};

// Face index for hits on anything but a triangle mesh.
constexpr PxU32 PX_INVALID_FACE = 0xffffffffu;

struct PxQueryHit : PxActorShape
{
    PxU32 faceIndex = PX_INVALID_FACE;
};

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = PX_MAX_F32;
};

// Barycentric u, v: position = (1 - u - v) * v0 + u * v1 + v * v2 of the
// hit kit triangle.
struct PxRaycastHit : PxLocationHit
{
    PxReal u = 0, v = 0;
};

struct PxSweepHit : PxLocationHit
{
};

struct PxOverlapHit : PxQueryHit
{
};

// Queries against one geometry at one pose. A ray or sweep that starts
// overlapping a solid geometry reports distance 0 (with eMTD a sweep reports
// the negative penetration depth and the direction that separates the swept
// geometry instead); triangle meshes are hollow and cull back faces unless
// both sides are asked for.
class PxGeometryQuery
{
public:
    static PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geom, const PxTransform& pose,
                         PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits);
    // geom0 is swept (sphere, capsule, box or convex mesh) against geom1.
    static bool sweep(const PxVec3& unitDir, PxReal maxDist, const PxGeometry& geom0, const PxTransform& pose0,
                      const PxGeometry& geom1, const PxTransform& pose1, PxSweepHit& sweepHit,
                      PxHitFlags hitFlags = PxHitFlag::eDEFAULT, PxReal inflation = 0.0f);
    // Touching counts as overlapping.
    static bool overlap(const PxGeometry& geom0, const PxTransform& pose0, const PxGeometry& geom1, const PxTransform& pose1);
    static PxBounds3 getWorldBounds(const PxGeometry& geom, const PxTransform& pose, PxReal inflation = 1.01f);
};
} // namespace physicskit
