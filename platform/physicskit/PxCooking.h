#pragma once
// Physics kit stand-in: streams and mesh cooking.
#include "platform/physicskit/PxGeometry.h"

namespace physicskit
{
class PxPhysics;

class PxOutputStream
{
public:
    virtual ~PxOutputStream() {}
    virtual PxU32 write(const void* src, PxU32 count) = 0;
};

class PxInputStream
{
public:
    virtual ~PxInputStream() {}
    // Returns the number of bytes read; fewer than asked means the end.
    virtual PxU32 read(void* dest, PxU32 count) = 0;
};

struct PxTolerancesScale
{
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
    bool isValid() const { return length > 0 && mass > 0 && speed > 0; }
};

struct PxBoundedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
    PxU32 count = 0;
};

struct PxMeshFlag
{
    enum Enum : PxU16
    {
        eFLIPNORMALS = 2,
        e16_BIT_INDICES = 4
    };
};
using PxMeshFlags = PxU16;

struct PxTriangleMeshDesc
{
    PxBoundedData points;     // PxVec3 positions
    PxBoundedData triangles;  // three indices each, 32-bit unless e16_BIT_INDICES
    PxMeshFlags flags = 0;
    bool isValid() const;
};

struct PxConvexFlag
{
    enum Enum : PxU16
    {
        e16_BIT_INDICES = 1,
        eCOMPUTE_CONVEX = 2,
        eCHECK_ZERO_AREA_TRIANGLES = 4,
        eQUANTIZE_INPUT = 8,
        eDISABLE_MESH_VALIDATION = 16
    };
};
using PxConvexFlags = PxU16;

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxConvexFlags flags = 0;
    PxU16 vertexLimit = 255;    // 4..255
    PxU16 quantizedCount = 255; // input points kept when eQUANTIZE_INPUT is set
    bool isValid() const;
};

struct PxConvexMeshCookingResult
{
    enum Enum
    {
        eSUCCESS = 0,
        eZERO_AREA_TEST_FAILED = 1,
        ePOLYGONS_LIMIT_REACHED = 2,
        eFAILURE = 3
    };
};

struct PxTriangleMeshCookingResult
{
    enum Enum
    {
        eSUCCESS = 0,
        eLARGE_TRIANGLE = 1,
        eFAILURE = 2
    };
};

struct PxMeshPreprocessingFlag
{
    enum Enum : PxU32
    {
        eWELD_VERTICES = 1,
        eDISABLE_CLEAN_MESH = 2,
        eDISABLE_ACTIVE_EDGES_PRECOMPUTE = 4,
        eFORCE_32BIT_INDICES = 8
    };
};
using PxMeshPreprocessingFlags = PxU32;

struct PxMeshCookingHint
{
    enum Enum { eSIM_PERFORMANCE = 0, eCOOKING_PERFORMANCE = 1 };
};

struct PxConvexMeshCookingType
{
    enum Enum { eQUICKHULL = 0, eINFLATION_INCREMENTAL_HULL = 1 };
};

// The most polygons a cooked hull may have.
constexpr PxU32 PX_CONVEX_MAX_POLYGONS = 256;

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& sc)
        : areaTestEpsilon(0.06f * sc.length * sc.length), planeTolerance(0.0007f), scale(sc) {}
    // Hull start: the first triangle must have an area above
    // areaTestEpsilon * 1e-6 and the fourth point must lie farther than
    // planeTolerance times the cloud's size from that triangle's plane.
    PxReal areaTestEpsilon;
    PxReal planeTolerance;
    PxConvexMeshCookingType::Enum convexMeshCookingType = PxConvexMeshCookingType::eQUICKHULL;
    bool suppressTriangleMeshRemapTable = false;
    bool buildTriangleAdjacencies = false;
    bool buildGPUData = false;
    PxTolerancesScale scale;
    PxMeshPreprocessingFlags meshPreprocessParams = 0;
    PxReal meshWeldTolerance = 0.0f;
    PxMeshCookingHint::Enum meshCookingHint = PxMeshCookingHint::eSIM_PERFORMANCE;
    PxReal meshSizePerformanceTradeOff = 0.55f;
    PxU32 gaussMapLimit = 32;
};

// Builds kit objects straight from cooked data (the physics object's own).
class PxPhysicsInsertionCallback
{
public:
    virtual ~PxPhysicsInsertionCallback() {}
    virtual PxTriangleMesh* buildTriangleMesh(const void* data, PxU32 size) = 0;
    virtual PxConvexMesh* buildConvexMesh(const void* data, PxU32 size) = 0;
};

// Triangle mesh cooking checks every point (finite) and every index (in
// range) and refuses malformed input. Unless eDISABLE_CLEAN_MESH is set it
// welds equal (or, with eWELD_VERTICES, close) vertices, drops degenerate
// triangles (repeated or collinear corners) and unused vertices, and records
// for every kept triangle the source triangle's index.
class PxCooking
{
public:
    virtual void release() = 0;
    virtual void setParams(const PxCookingParams& params) = 0;
    virtual const PxCookingParams& getParams() const = 0;
    virtual bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream,
                                  PxTriangleMeshCookingResult::Enum* condition = nullptr) const = 0;
    virtual PxTriangleMesh* createTriangleMesh(const PxTriangleMeshDesc& desc, PxPhysicsInsertionCallback& insertionCallback,
                                               PxTriangleMeshCookingResult::Enum* condition = nullptr) const = 0;
    virtual bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream,
                                PxConvexMeshCookingResult::Enum* condition = nullptr) const = 0;
    virtual PxConvexMesh* createConvexMesh(const PxConvexMeshDesc& desc, PxPhysicsInsertionCallback& insertionCallback,
                                           PxConvexMeshCookingResult::Enum* condition = nullptr) const = 0;

protected:
    virtual ~PxCooking() {}
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);
} // namespace physicskit
