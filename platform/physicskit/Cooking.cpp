/*
 * Turns raw point and triangle data into meshes, by way of a cooked byte form. CookingImpl checks
 * a descriptor, cleans the triangles or computes a convex hull, and writes the result to a stream;
 * the ReadCooked functions check such bytes and build the reference-counted mesh objects. Creating
 * a mesh directly takes the same route through a memory buffer, so both ways meet the same checks.
 * The mesh constructors do the remaining work: the triangle mesh sets up Bullet's BVH, and the
 * convex mesh integrates its volume, centroid and inertia.
 */
#include "platform/physicskit/KitInternal.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cstring>

namespace physicskit
{
using namespace detail;

namespace detail
{
// Defined elsewhere and possibly null, so each update of its mesh counters is guarded.
extern PhysicsImpl* g_Physics;

// ---- mesh objects --------------------------------------------------------------

TriangleMeshImpl::TriangleMeshImpl(std::vector<PxVec3> verts, std::vector<PxU32> tris, std::vector<PxU32> remap)
    : mVerts(std::move(verts)), mTris(std::move(tris)), mRemap(std::move(remap))
{
    for (const PxVec3& v : mVerts)
        mBounds.include(v);
    // Bullet does not copy the arrays but reads them through these pointers for as long as the
    // mesh lives. The member vectors must not be resized or changed after this point.
    btIndexedMesh part;
    part.m_numTriangles = int(mTris.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mTris.data());
    part.m_triangleIndexStride = 3 * sizeof(PxU32);
    part.m_numVertices = int(mVerts.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mVerts.data());
    part.m_vertexStride = sizeof(PxVec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    mArray = new btTriangleIndexVertexArray();
    mArray->addIndexedMesh(part, PHY_INTEGER);
    // The bounds are needed up front because the tree stores its boxes quantised relative to them,
    // so they must enclose every vertex.
    mShape = new btBvhTriangleMeshShape(mArray, true, ToBt(mBounds.minimum), ToBt(mBounds.maximum), true);
    if (g_Physics)
        g_Physics->triangleMeshCount.fetch_add(1);
}

TriangleMeshImpl::~TriangleMeshImpl()
{
    // The shape refers to the vertex array, so it goes first. The vectors that both read from are
    // members and outlive this body.
    delete mShape;
    delete mArray;
    if (g_Physics)
        g_Physics->triangleMeshCount.fetch_sub(1);
}

void TriangleMeshImpl::release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last owner and just one
    // caller deletes. The acquire-release order makes writes by other owners visible before
    // destruction.
    if (mRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Delete(this);
}

ConvexMeshImpl::ConvexMeshImpl(std::vector<PxVec3> verts, std::vector<PxU8> indices, std::vector<HullPolygon> polys)
    : mVerts(std::move(verts)), mIndices(std::move(indices)), mPolys(std::move(polys))
{
    for (const PxVec3& v : mVerts)
        mBounds.include(v);
    // Volume integrals over tetrahedra from the vertex centroid.
    PxVec3 ref;
    for (const PxVec3& v : mVerts)
        ref += v;
    // Working relative to a point amid the vertices keeps the numbers small, which limits rounding
    // loss for hulls far from the origin. The offset is added back to the centroid at the end.
    ref = ref / PxReal(mVerts.size());
    double vol = 0;
    double com[3] = {0, 0, 0};
    double cov[3][3] = {};
    for (const HullPolygon& p : mPolys)
    {
        // Relies on indexBase and nbVerts lying within mIndices, which ReadCookedConvexMesh checks
        // before it constructs the object.
        const PxU8* ix = &mIndices[p.indexBase];
        // Cuts the polygon into a fan around its first vertex: a quad yields the triangles 0, 1, 2
        // and 0, 2, 3.
        for (PxU16 k = 1; k + 1 < p.nbVerts; ++k)
        {
            PxVec3 a = mVerts[ix[0]] - ref, b = mVerts[ix[k]] - ref, c = mVerts[ix[k + 1]] - ref;
            // The volume is signed by the winding. Contributions from a consistently wound hull
            // add up correctly, and the overall sign is dealt with after the loop.
            double v = double(a.dot(b.cross(c))) / 6.0;
            PxVec3 pts[4] = {PxVec3(), a, b, c};
            PxVec3 sum = a + b + c;
            for (int i = 0; i < 3; ++i)
            {
                // A tetrahedron's centroid is the mean of its corners. One corner is the reference
                // point at zero, so the other three are summed and divided by 4.
                com[i] += v * sum[i] / 4.0;
                for (int j = 0; j < 3; ++j)
                {
                    double s = double(sum[i]) * sum[j];
                    for (const PxVec3& q : pts)
                        s += double(q[i]) * q[j];
                    // The integral of x_i * x_j over a tetrahedron is v / 20 times (the product of
                    // the corner sums plus the sum of the corner products).
                    cov[i][j] += v / 20.0 * s;
                }
            }
            vol += v;
        }
    }
    // Avoids dividing by zero for a hull without volume, which then reports a tiny positive
    // volume.
    vol = std::fabs(vol) > 0 ? vol : 1e-30;
    for (double& c : com)
        c /= vol;
    mVolume = PxReal(std::fabs(vol));
    mCom = PxVec3(PxReal(com[0]), PxReal(com[1]), PxReal(com[2])) + ref;
    double c[3][3];
    // Shifts the second moments to the centroid. With inward winding both terms are negative, and
    // the factor -1 makes the result the same as for outward winding.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = (cov[i][j] - vol * com[i] * com[j]) * (vol < 0 ? -1 : 1);
    double tr = c[0][0] + c[1][1] + c[2][2];
    // Inertia is the trace of the second moments on the diagonal minus the moments themselves. It
    // is kept for density 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mInertia[i][j] = btScalar((i == j ? tr : 0.0) - c[i][j]);
    if (g_Physics)
        g_Physics->convexMeshCount.fetch_add(1);
}

void ConvexMeshImpl::release()
{
    // The counter drops here with the last reference, whereas the triangle mesh does it in its
    // destructor.
    if (mRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        if (g_Physics)
            g_Physics->convexMeshCount.fetch_sub(1);
        Delete(this);
    }
}

bool ConvexMeshImpl::getPolygonData(PxU32 index, PxHullPolygon& data) const
{
    if (index >= mPolys.size())
        return false;
    const HullPolygon& p = mPolys[index];
    data.mPlane[0] = p.normal.x;
    data.mPlane[1] = p.normal.y;
    data.mPlane[2] = p.normal.z;
    data.mPlane[3] = p.d;
    data.mNbVerts = p.nbVerts;
    data.mIndexBase = p.indexBase;
    return true;
}

void ConvexMeshImpl::getMassInformation(PxReal& mass, PxVec3 inertia[2], PxVec3& com) const
{
    mass = mVolume;
    // The mass is for density 1, thus equal to the volume. The symmetric tensor is split into its
    // diagonal and the xy, xz and yz entries.
    inertia[0] = PxVec3(mInertia[0][0], mInertia[1][1], mInertia[2][2]);
    inertia[1] = PxVec3(mInertia[0][1], mInertia[0][2], mInertia[1][2]);
    com = mCom;
}

void ConvexMeshImpl::massProperties(const PxMeshScale& scale, PxReal& volume, PxVec3& com, btMatrix3x3& inertia) const
{
    // Second moments transform linearly: C' = |det A| A C A^T.
    btMatrix3x3 r(ToBt(scale.rotation));
    btMatrix3x3 s = btMatrix3x3::getIdentity().scaled(ToBt(scale.scale));
    btMatrix3x3 a = r * s * r.transpose();
    PxReal det = std::fabs(scale.scale.x * scale.scale.y * scale.scale.z);
    btScalar tr = (mInertia[0][0] + mInertia[1][1] + mInertia[2][2]) * 0.5f;
    btMatrix3x3 c = btMatrix3x3(tr, 0, 0, 0, tr, 0, 0, 0, tr);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] -= mInertia[i][j];
    btMatrix3x3 cs = a * c * a.transpose();
    // Volume elements grow by the determinant as well. A uniform scale of 2 gives 4 * 8 = 32 times
    // the inertia and 8 times the volume.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cs[i][j] *= det;
    btScalar trs = cs[0][0] + cs[1][1] + cs[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inertia[i][j] = (i == j ? trs : 0) - cs[i][j];
    volume = mVolume * det;
    com = scale.apply(mCom);
}

// ---- cooked byte layouts ---------------------------------------------------------

namespace
{
constexpr PxU32 kTriMagic = 0x544b505a;   // "ZPKT"
constexpr PxU32 kConvMagic = 0x434b505a;  // "ZPKC"
// Both readers accept only this value, so it must change whenever either layout does.
constexpr PxU32 kVersion = 1;

// A failed or short write sticks: ok turns false and later writes are skipped. Callers can
// therefore emit everything and test once at the end.
struct Writer
{
    PxOutputStream& out;
    bool ok = true;
    void bytes(const void* p, size_t n)
    {
        if (ok && n && out.write(p, PxU32(n)) != n)
            ok = false;
    }
    void u32(PxU32 v) { bytes(&v, 4); }
};

// A cursor that never passes the end of its buffer. A read that does not fit returns false and
// leaves the position unchanged.
struct Reader
{
    const PxU8* p;
    size_t left;
    bool bytes(void* dst, size_t n)
    {
        if (n > left)
            return false;
        // An empty array (a mesh without a remap table) has no storage.
        if (n == 0)
            return true;
        // Copying bytes puts no alignment demand on the source. Numbers are read in the host's
        // byte order, just as the writer stored them.
        std::memcpy(dst, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool u32(PxU32& v) { return bytes(&v, 4); }
};

bool FiniteAll(const std::vector<PxVec3>& v)
{
    return std::all_of(v.begin(), v.end(), [](const PxVec3& x) { return x.isFinite(); });
}
} // namespace

bool WriteCookedTriangleMesh(const std::vector<PxVec3>& v, const std::vector<PxU32>& t, const std::vector<PxU32>& remap,
                             PxOutputStream& out)
{
    // Layout: five 32-bit header fields, 12 bytes per vertex, 12 per triangle, then 4 per triangle
    // if there is a remap table. With 4 vertices, 2 triangles and a table that is 20 + 48 + 24 + 8
    // = 100 bytes.
    Writer w{out};
    w.u32(kTriMagic);
    w.u32(kVersion);
    w.u32(PxU32(v.size()));
    w.u32(PxU32(t.size() / 3));
    w.u32(remap.empty() ? 0 : 1);
    w.bytes(v.data(), v.size() * sizeof(PxVec3));
    w.bytes(t.data(), t.size() * sizeof(PxU32));
    w.bytes(remap.data(), remap.size() * sizeof(PxU32));
    return w.ok;
}

TriangleMeshImpl* ReadCookedTriangleMesh(const PxU8* data, size_t size)
{
    Reader r{data, size};
    PxU32 magic, version, nv, nt, hasRemap;
    if (!r.u32(magic) || !r.u32(version) || !r.u32(nv) || !r.u32(nt) || !r.u32(hasRemap) || magic != kTriMagic ||
        version != kVersion || hasRemap > 1 || nv == 0 || nt == 0)
        return nullptr;
    // Every count is checked against the bytes that remain before use.
    const size_t need = size_t(nv) * 12 + size_t(nt) * 12 + (hasRemap ? size_t(nt) * 4 : 0);
    // The size must match exactly, so trailing bytes are refused as well as missing ones. It is
    // checked before the vectors are sized, which keeps a false count from causing a huge
    // allocation.
    if (need != r.left)
        return nullptr;
    std::vector<PxVec3> v(nv);
    std::vector<PxU32> t(size_t(nt) * 3);
    std::vector<PxU32> remap(hasRemap ? nt : 0);
    // Results are ignored because the size test above has already shown that these reads fit.
    r.bytes(v.data(), v.size() * 12);
    r.bytes(t.data(), t.size() * 4);
    r.bytes(remap.data(), remap.size() * 4);
    // Bullet and the BVH builder follow the indices without testing them, so each one must name an
    // existing vertex.
    if (!FiniteAll(v) || std::any_of(t.begin(), t.end(), [nv](PxU32 i) { return i >= nv; }))
        return nullptr;
    return New<TriangleMeshImpl>(std::move(v), std::move(t), std::move(remap));
}

bool WriteCookedConvexMesh(const std::vector<PxVec3>& v, const std::vector<PxU8>& idx, const std::vector<HullPolygon>& p,
                           PxOutputStream& out)
{
    // Layout: a 20-byte header, 12 bytes per vertex, one byte per index and 20 per polygon. A cube
    // with 8 vertices, 24 indices and 6 faces takes 20 + 96 + 24 + 120 = 260 bytes.
    Writer w{out};
    w.u32(kConvMagic);
    w.u32(kVersion);
    w.u32(PxU32(v.size()));
    w.u32(PxU32(p.size()));
    w.u32(PxU32(idx.size()));
    w.bytes(v.data(), v.size() * sizeof(PxVec3));
    w.bytes(idx.data(), idx.size());
    for (const HullPolygon& h : p)
    {
        w.bytes(&h.normal, 12);
        w.bytes(&h.d, 4);
        // The count goes in the low half and the first index in the high half: 4 vertices starting
        // at index 8 give 4 + 8 * 65536 = 524292.
        PxU32 packed = PxU32(h.nbVerts) | (PxU32(h.indexBase) << 16);
        w.u32(packed);
    }
    return w.ok;
}

ConvexMeshImpl* ReadCookedConvexMesh(const PxU8* data, size_t size)
{
    Reader r{data, size};
    PxU32 magic, version, nv, np, ni;
    // The limits follow from the storage: indices are bytes, so at most 256 vertices can be named,
    // and indexBase has 16 bits. Fewer than 4 vertices or faces cannot enclose a volume.
    if (!r.u32(magic) || !r.u32(version) || !r.u32(nv) || !r.u32(np) || !r.u32(ni) || magic != kConvMagic || version != kVersion ||
        nv < 4 || nv > 256 || np < 4 || np > PX_CONVEX_MAX_POLYGONS || ni > 65535)
        return nullptr;
    if (size_t(nv) * 12 + ni + size_t(np) * 20 != r.left)
        return nullptr;
    std::vector<PxVec3> v(nv);
    std::vector<PxU8> idx(ni);
    std::vector<HullPolygon> polys(np);
    r.bytes(v.data(), v.size() * 12);
    r.bytes(idx.data(), idx.size());
    for (HullPolygon& h : polys)
    {
        PxU32 packed = 0;
        r.bytes(&h.normal, 12);
        r.bytes(&h.d, 4);
        r.u32(packed);
        h.nbVerts = PxU16(packed & 0xffff);
        h.indexBase = PxU16(packed >> 16);
        // The range of each polygon must end within the index array: with 24 indices, base 20 and
        // 4 vertices fit, but base 21 reaches 25 and is refused. The ConvexMeshImpl constructor
        // depends on this.
        if (h.nbVerts < 3 || size_t(h.indexBase) + h.nbVerts > ni || !h.normal.isFinite() || !std::isfinite(h.d))
            return nullptr;
    }
    // Vertex indices are checked separately from the polygon ranges; both must hold before the
    // constructor may follow them.
    if (!FiniteAll(v) || std::any_of(idx.begin(), idx.end(), [nv](PxU8 i) { return i >= nv; }))
        return nullptr;
    return New<ConvexMeshImpl>(std::move(v), std::move(idx), std::move(polys));
}

bool ReadAll(PxInputStream& stream, std::vector<PxU8>& out)
{
    // The limit is tested after each chunk is appended, so at most one chunk is held beyond it. On
    // failure, out keeps what was read.
    constexpr size_t kLimit = size_t(1) << 30;
    PxU8 chunk[4096];
    for (;;)
    {
        PxU32 n = stream.read(chunk, sizeof(chunk));
        out.insert(out.end(), chunk, chunk + n);
        if (out.size() > kLimit)
            return false;
        // A short read is taken as the end of the stream. A stream of exactly 4096 bytes needs a
        // second read, which returns 0.
        if (n < sizeof(chunk))
            return true;
    }
}

PxTriangleMesh* InsertionImpl::buildTriangleMesh(const void* data, PxU32 size)
{
    TriangleMeshImpl* m = ReadCookedTriangleMesh(static_cast<const PxU8*>(data), size);
    // Null is passed on to the caller after the error is logged, and nothing has been allocated
    // for it to free.
    if (!m)
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "Triangle mesh data is malformed.");
    return m;
}

PxConvexMesh* InsertionImpl::buildConvexMesh(const void* data, PxU32 size)
{
    ConvexMeshImpl* m = ReadCookedConvexMesh(static_cast<const PxU8*>(data), size);
    if (!m)
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "Convex mesh data is malformed.");
    return m;
}
} // namespace detail

// ---- descriptors -----------------------------------------------------------------

bool PxTriangleMeshDesc::isValid() const
{
    // A stride may exceed the element size, for points or triangles embedded in larger records,
    // but never fall below it: a triangle takes at least 6 bytes with 16-bit indices and 12 with
    // 32-bit ones.
    const PxU32 indexSize = (flags & PxMeshFlag::e16_BIT_INDICES) ? 2 : 4;
    return points.data && points.count > 0 && points.stride >= sizeof(PxVec3) && triangles.data && triangles.count > 0 &&
           triangles.stride >= 3 * indexSize;
}

bool PxConvexMeshDesc::isValid() const
{
    // 4 is the least that can span a volume, and at most 255 vertices keep each index within a
    // byte.
    return points.data && points.count > 0 && points.stride >= sizeof(PxVec3) && vertexLimit >= 4 && vertexLimit <= 255;
}

namespace
{
class MemoryOut final : public PxOutputStream
{
public:
    PxU32 write(const void* src, PxU32 count) override
    {
        // Takes everything offered and reports the full count, so a Writer on top of it does not
        // see a short write.
        const PxU8* p = static_cast<const PxU8*>(src);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    std::vector<PxU8> bytes;
};

// Compares positions by bit pattern, so only identical coordinates match. Unlike float comparison
// this agrees exactly with the hash, as a hash map needs.
struct VecKey
{
    PxU32 x, y, z;
    bool operator==(const VecKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct VecKeyHash
{
    size_t operator()(const VecKey& k) const { return (size_t(k.x) * 73856093u) ^ (size_t(k.y) * 19349663u) ^ (size_t(k.z) * 83492791u); }
};

// Cells are signed and 64 bits wide, since negative coordinates floor to negative cells and a
// small tolerance gives large cell numbers.
struct CellKey
{
    int64_t x, y, z;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct CellKeyHash
{
    size_t operator()(const CellKey& k) const { return size_t(k.x * 73856093) ^ size_t(k.y * 19349663) ^ size_t(k.z * 83492791); }
};

PxU32 FloatBits(PxReal f)
{
    // The comparison is true for -0 as well, and the assignment then replaces its sign bit with
    // that of +0.
    if (f == 0)
        f = 0;  // -0 and +0 weld
    PxU32 b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Keeps nothing between calls except the parameters; each cook works on local arrays.
class CookingImpl final : public PxCooking
{
public:
    explicit CookingImpl(const PxCookingParams& p) : params(p) {}
    void release() override { Delete(this); }
    void setParams(const PxCookingParams& p) override { params = p; }
    const PxCookingParams& getParams() const override { return params; }

    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream, PxTriangleMeshCookingResult::Enum* cond) const override
    {
        std::vector<PxVec3> v;
        std::vector<PxU32> t, remap;
        if (!buildTriangles(desc, v, t, remap))
        {
            if (cond)
                *cond = PxTriangleMeshCookingResult::eFAILURE;
            return false;
        }
        // The result code speaks for the geometry alone. Whether the stream took all the bytes
        // shows only in the return value.
        if (cond)
            *cond = PxTriangleMeshCookingResult::eSUCCESS;
        return WriteCookedTriangleMesh(v, t, remap, stream);
    }

    PxTriangleMesh* createTriangleMesh(const PxTriangleMeshDesc& desc, PxPhysicsInsertionCallback& ins,
                                       PxTriangleMeshCookingResult::Enum* cond) const override
    {
        // Cooks to memory and hands the bytes to the insertion callback, so a mesh built here
        // passes through the same reader as one loaded from a file.
        MemoryOut out;
        if (!cookTriangleMesh(desc, out, cond))
            return nullptr;
        return ins.buildTriangleMesh(out.bytes.data(), PxU32(out.bytes.size()));
    }

    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream, PxConvexMeshCookingResult::Enum* cond) const override
    {
        std::vector<PxVec3> v;
        std::vector<PxU8> idx;
        std::vector<HullPolygon> polys;
        PxConvexMeshCookingResult::Enum r = buildHull(desc, v, idx, polys);
        if (cond)
            *cond = r;
        // The bytes are written only for a successful hull; on failure the stream receives
        // nothing.
        return r == PxConvexMeshCookingResult::eSUCCESS && WriteCookedConvexMesh(v, idx, polys, stream);
    }

    PxConvexMesh* createConvexMesh(const PxConvexMeshDesc& desc, PxPhysicsInsertionCallback& ins,
                                   PxConvexMeshCookingResult::Enum* cond) const override
    {
        MemoryOut out;
        if (!cookConvexMesh(desc, out, cond))
            return nullptr;
        return ins.buildConvexMesh(out.bytes.data(), PxU32(out.bytes.size()));
    }

private:
    static bool readPoints(const PxBoundedData& pts, std::vector<PxVec3>& v)
    {
        v.resize(pts.count);
        const PxU8* base = static_cast<const PxU8*>(pts.data);
        for (PxU32 i = 0; i < pts.count; ++i)
        {
            // memcpy is used because an arbitrary stride can leave a point unaligned for direct
            // access.
            std::memcpy(&v[i], base + size_t(i) * pts.stride, sizeof(PxVec3));
            if (!v[i].isFinite())
                return false;
        }
        return true;
    }

    bool buildTriangles(const PxTriangleMeshDesc& desc, std::vector<PxVec3>& outV, std::vector<PxU32>& outT,
                        std::vector<PxU32>& outRemap) const
    {
        if (!desc.isValid())
        {
            PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookTriangleMesh: the mesh descriptor is invalid.");
            return false;
        }
        std::vector<PxVec3> v;
        if (!readPoints(desc.points, v))
        {
            PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookTriangleMesh: a vertex is not finite.");
            return false;
        }
        const bool small = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
        const PxU8* tb = static_cast<const PxU8*>(desc.triangles.data);
        std::vector<PxU32> t(size_t(desc.triangles.count) * 3);
        for (PxU32 i = 0; i < desc.triangles.count; ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                // Indices of either width are widened to 32 bits here, so the later steps handle a
                // single format.
                PxU32 ix;
                if (small)
                {
                    PxU16 s;
                    std::memcpy(&s, tb + size_t(i) * desc.triangles.stride + k * 2, 2);
                    ix = s;
                }
                else
                    std::memcpy(&ix, tb + size_t(i) * desc.triangles.stride + k * 4, 4);
                // Must be checked before cleaning, which uses the indices to look up vertices
                // without a test of its own.
                if (ix >= desc.points.count)
                {
                    PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookTriangleMesh: triangle %u has an index out of range.", i);
                    return false;
                }
                t[size_t(i) * 3 + k] = ix;
            }
            // Exchanging two corners reverses the winding and with it the side the triangle faces:
            // 0, 1, 2 becomes 0, 2, 1.
            if (desc.flags & PxMeshFlag::eFLIPNORMALS)
                std::swap(t[size_t(i) * 3 + 1], t[size_t(i) * 3 + 2]);
        }
        std::vector<PxU32> remap;
        if (params.meshPreprocessParams & PxMeshPreprocessingFlag::eDISABLE_CLEAN_MESH)
        {
            // Without cleaning the triangles keep their order, so the table is the identity.
            // Degenerate and duplicate input goes through unchanged.
            remap.resize(desc.triangles.count);
            for (PxU32 i = 0; i < desc.triangles.count; ++i)
                remap[i] = i;
            outV = std::move(v);
            outT = std::move(t);
        }
        else
            clean(v, t, outV, outT, remap);
        if (outT.empty())
        {
            PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookTriangleMesh: no triangle is left after cleaning.");
            return false;
        }
        // When suppressed, outRemap stays empty and the writer records that no table follows.
        if (!params.suppressTriangleMeshRemapTable)
            outRemap = std::move(remap);
        return true;
    }

    void clean(const std::vector<PxVec3>& v, const std::vector<PxU32>& t, std::vector<PxVec3>& outV, std::vector<PxU32>& outT,
               std::vector<PxU32>& remap) const
    {
        // Weld: equal positions always, close ones on request.
        std::vector<PxU32> canon(v.size());
        const bool weld = (params.meshPreprocessParams & PxMeshPreprocessingFlag::eWELD_VERTICES) && params.meshWeldTolerance > 0;
        if (weld)
        {
            const PxReal tol = params.meshWeldTolerance;
            std::unordered_map<CellKey, std::vector<PxU32>, CellKeyHash> grid;
            for (PxU32 i = 0; i < v.size(); ++i)
            {
                // Cells are as wide as the tolerance, so a vertex within reach lies in the same
                // cell or a direct neighbour. With 0.1, x = 0.09 and 0.12 fall in cells 0 and 1
                // and still find each other, at the price of 27 lookups.
                CellKey c{int64_t(std::floor(v[i].x / tol)), int64_t(std::floor(v[i].y / tol)), int64_t(std::floor(v[i].z / tol))};
                PxU32 found = i;
                for (int dx = -1; dx <= 1 && found == i; ++dx)
                    for (int dy = -1; dy <= 1 && found == i; ++dy)
                        for (int dz = -1; dz <= 1 && found == i; ++dz)
                        {
                            auto it = grid.find(CellKey{c.x + dx, c.y + dy, c.z + dz});
                            if (it == grid.end())
                                continue;
                            for (PxU32 j : it->second)
                                if ((v[j] - v[i]).magnitudeSquared() <= tol * tol)
                                {
                                    found = j;
                                    break;
                                }
                        }
                canon[i] = found;
                // Only representatives enter the grid, which stops welds from chaining. At x = 0,
                // 0.08 and 0.16 with tolerance 0.1, the second joins the first, but the third is
                // 0.16 from it and stays separate.
                if (found == i)
                    grid[c].push_back(i);
            }
        }
        else
        {
            std::unordered_map<VecKey, PxU32, VecKeyHash> seen;
            // emplace leaves an existing entry alone and returns it, so all copies of a position
            // get the index of the first.
            for (PxU32 i = 0; i < v.size(); ++i)
                canon[i] = seen.emplace(VecKey{FloatBits(v[i].x), FloatBits(v[i].y), FloatBits(v[i].z)}, i).first->second;
        }
        // Drop degenerate triangles, then unused vertices.
        std::vector<PxU32> newIndex(v.size(), PX_MAX_U32);
        for (size_t i = 0; i + 2 < t.size(); i += 3)
        {
            PxU32 a = canon[t[i]], b = canon[t[i + 1]], c = canon[t[i + 2]];
            // Welding can merge two corners of a triangle that was fine before, so this test works
            // on the representatives.
            if (a == b || b == c || a == c)
                continue;
            PxVec3 e1 = v[b] - v[a], e2 = v[c] - v[a];
            PxReal cross = e1.cross(e2).magnitude();
            // The cross product is the product of the edge lengths times the sine of their angle,
            // so the test rejects slivers by angle whatever their size. The negated form also
            // drops NaN results.
            if (!(cross > 1e-6f * e1.magnitude() * e2.magnitude()))
                continue;
            for (PxU32 k : {a, b, c})
            {
                if (newIndex[k] == PX_MAX_U32)
                {
                    // A vertex is copied at its first use, so output vertices follow triangle
                    // order and unused ones are left behind.
                    newIndex[k] = PxU32(outV.size());
                    outV.push_back(v[k]);
                }
                outT.push_back(newIndex[k]);
            }
            // Records which source triangle each kept one came from: if the second of three is
            // dropped, the table reads 0, 2.
            remap.push_back(PxU32(i / 3));
        }
    }

    PxConvexMeshCookingResult::Enum buildHull(const PxConvexMeshDesc& desc, std::vector<PxVec3>& outV, std::vector<PxU8>& outIdx,
                                              std::vector<HullPolygon>& outPolys) const
    {
        if (!desc.isValid())
        {
            PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookConvexMesh: the convex descriptor is invalid.");
            return PxConvexMeshCookingResult::eFAILURE;
        }
        std::vector<PxVec3> pts;
        if (!readPoints(desc.points, pts))
        {
            PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookConvexMesh: a point is not finite.");
            return PxConvexMeshCookingResult::eFAILURE;
        }
        // Flat or tiny input is turned away before the hull computation, with a result code of its
        // own.
        if (!startSimplex(pts))
            return PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED;
        btConvexHullComputer hull;
        // The two zeros switch off shrinking, so the hull passes through the outermost points.
        hull.compute(&pts[0].x, sizeof(PxVec3), int(pts.size()), 0, 0);
        if (hull.vertices.size() > desc.vertexLimit)
        {
            std::vector<PxVec3> hv(size_t(hull.vertices.size()));
            for (int i = 0; i < hull.vertices.size(); ++i)
                hv[size_t(i)] = ToPx(hull.vertices[i]);
            // Too many vertices: a well-spread subset is picked and the hull is computed again
            // from it. Its vertices are a selection of hull points, so the smaller hull lies
            // inside the full one.
            std::vector<PxVec3> kept = reduce(hv, desc.vertexLimit);
            hull.compute(&kept[0].x, sizeof(PxVec3), int(kept.size()), 0, 0);
        }
        if (hull.vertices.size() < 4 || hull.faces.size() < 4)
            return PxConvexMeshCookingResult::eFAILURE;
        // The vertex limit does not by itself bound the faces, so they are checked too. The cooked
        // reader applies the same maximum.
        if (PxU32(hull.faces.size()) > PX_CONVEX_MAX_POLYGONS)
            return PxConvexMeshCookingResult::ePOLYGONS_LIMIT_REACHED;
        outV.resize(size_t(hull.vertices.size()));
        PxVec3 centre;
        for (int i = 0; i < hull.vertices.size(); ++i)
        {
            outV[size_t(i)] = ToPx(hull.vertices[i]);
            centre += outV[size_t(i)];
        }
        centre = centre / PxReal(outV.size());
        for (int f = 0; f < hull.faces.size(); ++f)
        {
            HullPolygon poly;
            poly.indexBase = PxU16(outIdx.size());
            const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
            const btConvexHullComputer::Edge* e = start;
            // Follows the edges around one face until it is back at the start. The cap ends the
            // walk should the loop not close.
            do
            {
                outIdx.push_back(PxU8(e->getTargetVertex()));
                e = e->getNextEdgeOfFace();
            } while (e != start && outIdx.size() - poly.indexBase < 256);
            poly.nbVerts = PxU16(outIdx.size() - poly.indexBase);
            // Newell normal, oriented away from the centre.
            PxVec3 n;
            for (PxU16 k = 0; k < poly.nbVerts; ++k)
            {
                const PxVec3& a = outV[outIdx[poly.indexBase + k]];
                const PxVec3& b = outV[outIdx[poly.indexBase + (k + 1) % poly.nbVerts]];
                n += PxVec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
            }
            n.normalize();
            const PxVec3& v0 = outV[outIdx[poly.indexBase]];
            // Only the normal is turned; the index order stays as it is. ConvexMeshImpl copes with
            // either winding through the sign of its volume.
            if (n.dot(v0 - centre) < 0)
                n = -n;
            poly.normal = n;
            // Plane form n . x + d = 0: a top face at y = 1 with normal (0, 1, 0) has d = -1.
            poly.d = -n.dot(v0);
            if (poly.nbVerts < 3 || !n.isFinite())
                return PxConvexMeshCookingResult::eFAILURE;
            outPolys.push_back(poly);
        }
        return PxConvexMeshCookingResult::eSUCCESS;
    }

    // Four points spanning a volume; false for flat, thin or tiny clouds.
    bool startSimplex(const std::vector<PxVec3>& pts) const
    {
        // Grows the spread step by step: the point with the lowest x, the point farthest from it,
        // the point forming the largest triangle with both, and finally the greatest distance from
        // that triangle's plane.
        if (pts.size() < 4)
            return false;
        PxBounds3 b;
        for (const PxVec3& p : pts)
            b.include(p);
        PxReal size = (b.maximum - b.minimum).magnitude();
        if (!(size > 0))
            return false;
        size_t i0 = 0, i1 = 0, i2 = 0;
        for (size_t i = 0; i < pts.size(); ++i)
            if (pts[i].x < pts[i0].x)
                i0 = i;
        PxReal best = -1;
        for (size_t i = 0; i < pts.size(); ++i)
            if ((pts[i] - pts[i0]).magnitudeSquared() > best)
            {
                best = (pts[i] - pts[i0]).magnitudeSquared();
                i1 = i;
            }
        best = -1;
        PxVec3 e = pts[i1] - pts[i0];
        for (size_t i = 0; i < pts.size(); ++i)
        {
            PxReal a = e.cross(pts[i] - pts[i0]).magnitude();
            if (a > best)
            {
                best = a;
                i2 = i;
            }
        }
        // best is the length of a cross product, twice the triangle's area, hence the half. Points
        // on one line give 0 and fail here, before a normal is taken from them.
        if (!(best * 0.5f > params.areaTestEpsilon * 1e-6f))
            return false;
        PxVec3 n = e.cross(pts[i2] - pts[i0]).getNormalized();
        PxReal height = 0;
        for (const PxVec3& p : pts)
            height = std::max(height, std::fabs(n.dot(p - pts[i0])));
        // Thickness is judged against the diagonal of the bounds, so the verdict does not depend
        // on units: with a tolerance of 0.001 and a diagonal of 10, the cloud must reach 0.01 off
        // the plane.
        return height > params.planeTolerance * size;
    }

    // Farthest-point selection of at most `limit` hull vertices.
    static std::vector<PxVec3> reduce(const std::vector<PxVec3>& hv, PxU32 limit)
    {
        std::vector<PxVec3> kept;
        // Holds the squared distance from each vertex to its nearest kept one, so each round needs
        // to compare only with the newest pick.
        std::vector<PxReal> dist(hv.size(), PX_MAX_F32);
        size_t next = 0;
        for (size_t i = 0; i < hv.size(); ++i)
            if (hv[i].x < hv[next].x)
                next = i;
        while (kept.size() < limit)
        {
            kept.push_back(hv[next]);
            PxReal far = -1;
            size_t farI = 0;
            for (size_t i = 0; i < hv.size(); ++i)
            {
                // For points at 0, 1, 4 and 10 on a line with limit 3, the picks are 0, then 10,
                // then 4, whose nearest kept point is 4 away against 1 for the other.
                dist[i] = std::min(dist[i], (hv[i] - hv[next]).magnitudeSquared());
                if (dist[i] > far)
                {
                    far = dist[i];
                    farI = i;
                }
            }
            // Each remaining vertex coincides with a kept one, so going on would only add
            // duplicates.
            if (far <= 0)
                break;
            next = farI;
        }
        return kept;
    }

    PxCookingParams params;
};
} // namespace

PxCooking* PxCreateCooking(PxU32 version, PxFoundation&, const PxCookingParams& params)
{
    // Refuses a caller built against another version of the interface before any object is made.
    if (version != PX_PHYSICS_VERSION)
    {
        PXK_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxCreateCooking: wrong version.");
        return nullptr;
    }
    return New<CookingImpl>(params);
}
} // namespace physicskit
