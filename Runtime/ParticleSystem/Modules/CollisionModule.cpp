/*
 * Finds where particles touch planes or physics colliders during a step and rewrites their
 * position, velocity and age to match. PrepareFrame stores the frame's planes and creates the
 * cache, TransformPlanes brings the planes into simulation space, and Update then handles each
 * chunk. Update collects hits from the plane test or from sphere sweeps and cache lookups, and
 * ApplyHits turns that list into the response and the events. The random generator, the query
 * budget, the window position and the collider forces live in the module and change without
 * locking, so chunks of one module have to run one after another.
 */
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/ParticleCollisionCache.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Serialize/TransferImplementation.h"

// The header's extern declaration gives this const array external linkage, which it needs to serve
// as a template argument there.
const char kCollisionPlaneTypeName[] = "PPtr<Transform>";

// --- settings ------------------------------------------------------------------------------

template<class TransferFunction>
void CollisionLayerMask::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Bits, "m_Bits", 0x400001);
}

CollisionModule::CollisionModule(MemLabelId label) : dampen(label), bounce(label), energyLossOnCollision(label)
{
    // Gives each curve a constant form first; the Reset call below then sets the real defaults.
    dampen.Reset(kMinMaxCurveConstant, 1.0f);
    bounce.Reset(kMinMaxCurveConstant, 1.0f);
    energyLossOnCollision.Reset(kMinMaxCurveConstant, 1.0f);
    CollisionModule::Reset();
}

// Defined here because the header only forward-declares the cache type, and destroying the
// unique_ptr needs the complete type.
CollisionModule::~CollisionModule() = default;

void CollisionModule::Reset()
{
    enabled = false;
    type = kPlanes;
    collisionMode = 0;
    colliderForce = 0.0f;
    multiplyColliderForceByCollisionAngle = true;
    multiplyColliderForceByParticleSpeed = false;
    multiplyColliderForceByParticleSize = false;
    // With dampen 0, bounce 1 and loss 0 a hit is a pure mirror reflection: full speed kept, full
    // rebound, no lifetime taken.
    dampen.Reset(kMinMaxCurveConstant, 0.0f);
    bounce.Reset(kMinMaxCurveConstant, 1.0f);
    energyLossOnCollision.Reset(kMinMaxCurveConstant, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWithDynamic = true;
    maxCollisionShapes = 256;
    interiorCollisions = false;
    collidesWith.m_Bits = 0xFFFFFFFFu;
    quality = kQualityHigh;
    voxelSize = 0.5f;
    collisionMessages = false;
}

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    // The version checks at the end of this function compare against this number, so a change of
    // layout needs both a higher version and a matching branch there.
    transfer.SetVersion(3);
    ParticleSystemModule::Transfer(transfer);
    TransferClamped(transfer, type, "type", int32_t(0), int32_t(1));
    TransferClamped(transfer, collisionMode, "collisionMode", int32_t(0), int32_t(1));
    TransferClamped(transfer, colliderForce, "colliderForce", 0.0f, kNoUpperBoundFloat);
    TransferBool(transfer, multiplyColliderForceByParticleSize, "multiplyColliderForceByParticleSize");
    TransferBool(transfer, multiplyColliderForceByParticleSpeed, "multiplyColliderForceByParticleSpeed");
    TransferBool(transfer, multiplyColliderForceByCollisionAngle, "multiplyColliderForceByCollisionAngle");
    transfer.Align();
    // These names are the serialized field names; renaming one would detach stored references from
    // their slot.
    static const char* const kPlaneNames[kPlaneCount] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    for (int i = 0; i < kPlaneCount; ++i)
        transfer.Transfer(plane[i], kPlaneNames[i]);
    TransferMinMaxCurveClamped(transfer, dampen, "m_Dampen", 0.0f, 1.0f);
    TransferMinMaxCurveClamped(transfer, bounce, "m_Bounce", 0.0f, 2.0f);
    TransferMinMaxCurveClamped(transfer, energyLossOnCollision, "m_EnergyLossOnCollision", 0.0f, 1.0f);
    TransferClamped(transfer, minKillSpeed, "minKillSpeed", 0.0f, kNoUpperBoundFloat);
    TransferClamped(transfer, maxKillSpeed, "maxKillSpeed", 0.0f, kNoUpperBoundFloat);
    TransferClamped(transfer, radiusScale, "radiusScale", 0.0001f, kNoUpperBoundFloat);
    transfer.Transfer(collidesWith, "collidesWith");
    TransferClamped(transfer, maxCollisionShapes, "maxCollisionShapes", int32_t(0), kNoUpperBoundInt);
    TransferClamped(transfer, quality, "quality", int32_t(0), int32_t(2));
    TransferClamped(transfer, voxelSize, "voxelSize", 0.0001f, kNoUpperBoundFloat);
    TransferBool(transfer, collisionMessages, "collisionMessages");
    TransferBool(transfer, collidesWithDynamic, "collidesWithDynamic");
    TransferBool(transfer, interiorCollisions, "interiorCollisions");
    transfer.Align();
    // Only the instantiation for this reader contains the upgrade steps; for the other transfer
    // types the block is discarded at compile time.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Older data: one float per curve, which replaces the scalar read
        // above (unclamped, as it was stored); kept as read when absent.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The older field names lack the m_ prefix, so they never clash with the curves read
            // above.
            MinMaxCurve* const curves[3] = {&dampen, &bounce, &energyLossOnCollision};
            const char* const names[3] = {"dampen", "bounce", "energyLossOnCollision"};
            for (int i = 0; i < 3; ++i)
            {
                float value = curves[i]->GetScalar();
                transfer.Transfer(value, names[i]);
                curves[i]->SetScalar(value);
                // The scalar has just changed, so the curve's built form and its optimized flag
                // are refreshed from it.
                curves[i]->SetOptimized(curves[i]->BuildCurves());
            }
        }
        // World collision in 3D measured radii differently then.
        if (transfer.IsVersionSmallerOrEqual(2) && type == kWorld && collisionMode == 0)
            radiusScale = 0.01f;
    }
}
ZERUZ_INSTANTIATE_TRANSFER(CollisionModule)

// --- planes --------------------------------------------------------------------------------

CollisionPlane NormalizeCollisionPlane(Vector3f n, float d, int32_t instanceID)
{
    float* c[3] = {&n.x, &n.y, &n.z};
    // The cut is absolute and comes before scaling, so a very short normal can vanish entirely:
    // (0, 0.000005, 0) becomes zero and takes the fallback below.
    for (float* v : c)
        if (std::fabs(*v) <= 0.00001f)
            *v = 0.0f;
    const float length = Magnitude(n);
    // Written as a negated comparison so that a NaN length takes the fallback too.
    if (!(length > 0.0f))
        return CollisionPlane{Vector3f(0.0f, 1.0f, 0.0f), 0.0f, instanceID};
    // Scaling d together with the normal keeps the same plane: (0, 2, 0) with d -4 becomes (0, 1,
    // 0) with d -2, still y = 2.
    const float inverse = 1.0f / length;
    return CollisionPlane{n * inverse, d * inverse, instanceID};
}

CollisionPlane TransformCollisionPlane(const CollisionPlane& plane, const Matrix4x4f& m)
{
    // For a unit normal, -d times the normal is the plane's point nearest the origin. That point
    // and the normal are moved separately and d is rebuilt from them. Under a scale of 0.5 the
    // plane y = 2 (d -2) has its point (0, 2, 0) moved to (0, 1, 0), which gives d -1.
    const Vector3f p0 = m.MultiplyPoint3(plane.normal * -plane.d);
    Vector3f n = m.MultiplyVector3(plane.normal);
    const float length = Magnitude(n);
    n = length > 0.00001f ? n / length : Vector3f(0.0f, 0.0f, 1.0f);
    return NormalizeCollisionPlane(n, -Dot(n, p0), plane.instanceID);
}

void CollisionModule::PrepareFrame(std::vector<CollisionPlane> worldPlanes)
{
    // The cache is made once and kept when the quality goes back to High or the type changes;
    // ActiveCache decides whether it is used.
    if (type == kWorld && quality > kQualityHigh && !cache)
        cache = std::make_unique<ParticleCollisionCache>();
    // For world collision both lists end up empty, so no planes of an earlier frame linger.
    worldSpacePlanes.clear();
    if (type == kPlanes)
        worldSpacePlanes = std::move(worldPlanes);
    planes = worldSpacePlanes;
}

void CollisionModule::TransformPlanes(const ParticleSystemReadOnlyState& ro, const Matrix4x4f& worldToLocal)
{
    // From the frame's world planes every time, so a second update of the
    // same frame moves them only once.
    planes = worldSpacePlanes;
    // With moveWithTransform 1 the particles already live in world space, so the copied planes fit
    // as they are.
    if (type != kPlanes || ro.moveWithTransform == 1)
        return;
    for (CollisionPlane& p : planes)
        p = TransformCollisionPlane(p, worldToLocal);
}

bool CollisionModule::TakesPartInBudget()
{
    // budgetQuality starts at -1, which equals no quality constant, so the first call sets the
    // counters. Changing the quality restarts the cycle.
    if (quality != budgetQuality)
    {
        raycastInterval = raycastCountdown = quality == kQualityLow ? 4 : 0;
        budgetQuality = quality;
    }
    // The budget is dropped on each call, so SetQueryBudget has to come afterwards; with a budget
    // of 0 a cached update sweeps nothing and relies on lookups alone.
    queryBudget = 0;
    // At Low the countdown runs 4, 3, 2, 1, 0: four calls return false, the fifth returns true and
    // reloads 4. At the other qualities the interval is 0 and each call returns true.
    const bool takesPart = raycastCountdown == 0;
    raycastCountdown = raycastCountdown == 0 ? raycastInterval : raycastCountdown - 1;
    return takesPart;
}

// --- the per-chunk work --------------------------------------------------------------------

namespace
{
// A particle's state as the hit tests see it, in simulation space; the radius is 0 where a caller
// needs only the path.
struct ParticleMotion
{
    Vector3f position;
    Vector3f velocity;  // with the animated velocity and the speed modifier
    float radius;
};

Vector3f StreamVector(const ParticleFloatStream* streams, size_t i)
{
    return Vector3f(streams[0][i], streams[1][i], streams[2][i]);
}

void SetStreamVector(ParticleFloatStream* streams, size_t i, const Vector3f& v)
{
    streams[0][i] = v.x;
    streams[1][i] = v.y;
    streams[2][i] = v.z;
}

// Size acts as a diameter, so callers pass radiusScale * 0.5 as the factor. With 3D sizes the
// largest axis counts: (1, 3, 2) at scale 1 gives radius 1.5. ApplyHits undoes the velocity sum
// made here, so the two must change together.
ParticleMotion MotionOf(const ParticleSystemParticles& ps, size_t i, float radiusFactor)
{
    Vector3f v = StreamVector(ps.velocity, i) + StreamVector(ps.animatedVelocity, i);
    if (ps.usesSpeedModifier)
        v = v * ps.speedModifier[i];
    const ParticleFloatStream* sizes = ps.usesSize ? ps.size : ps.startSize;
    float size = sizes[0][i];
    if (ps.uses3DSize)
        size = std::max(size, std::max(sizes[1][i], sizes[2][i]));
    return ParticleMotion{StreamVector(ps.position, i), v, size * radiusFactor};
}

// Groups are stored by axis, then by lane, so one particle's values are spread across the arrays.
// The result is cleared before the query.
void SetQueryPlace(ParticleCollisionChunk& group, int k, int32_t index, const Vector3f& start, const Vector3f& end, float radius)
{
    group.index[k] = index;
    group.previous[0][k] = start.x;
    group.previous[1][k] = start.y;
    group.previous[2][k] = start.z;
    group.current[0][k] = end.x;
    group.current[1][k] = end.y;
    group.current[2][k] = end.z;
    group.radius[k] = radius;
    group.result[k] = 0;
}

bool SimulatesInWorld(const ParticleSystemReadOnlyState& ro)
{
    return ro.moveWithTransform == 1;
}
}

// Takes the first plane in list order that the particle reaches, not the nearest, and records at
// most one hit per particle. The list order of the planes therefore matters.
void CollisionModule::CollidePlanes(ParticleSystemParticles& ps, size_t first, size_t end, std::vector<ParticleCollisionHit>& hits) const
{
    const float radiusFactor = radiusScale * 0.5f;
    for (size_t i = first; i < end; ++i)
    {
        const ParticleMotion m = MotionOf(ps, i, radiusFactor);
        for (const CollisionPlane& p : planes)
        {
            // Signed distance: a particle behind the plane has a negative value and counts as
            // reached, however deep it is.
            const float dist = Dot(p.normal, m.position) + p.d;
            if (dist > m.radius)
                continue;
            const float vn = Dot(p.normal, m.velocity);
            // Without speed along the normal there is no moment of contact to solve for, and the
            // division below would be by zero; the next plane gets its chance.
            if (vn == 0.0f)
                continue;
            // Moves the centre along its velocity to where it is exactly one radius from the
            // plane. With distance 0.3, radius 0.5 and normal speed -2 the time is -0.1, so the
            // contact lies 0.1 seconds back.
            const Vector3f contact = m.position + m.velocity * (-(dist - m.radius) / vn);
            // A plane has no rigidbody, so its id fills both id fields.
            hits.push_back(ParticleCollisionHit{static_cast<int32_t>(i), m.position, m.velocity, p.normal, contact, p.instanceID, p.instanceID});
            break;
        }
    }
}

// Any change to a test or formula here has to be made in CollidePlanes as well, since the leftover
// particles go through it and the results must agree.
void CollisionModule::CollidePlanes4(ParticleSystemParticles& ps, size_t first, size_t end, std::vector<ParticleCollisionHit>& hits) const
{
    const Float4 factor = Splat(static_cast<Float4*>(nullptr), radiusScale * 0.5f);
    const Float4 zero = Splat(static_cast<Float4*>(nullptr), 0.0f);
    const ParticleFloatStream* sizes = ps.usesSize ? ps.size : ps.startSize;
    // The planes' four components splatted once.
    struct PlaneLanes
    {
        Float4 n[3], d;
    };
    std::vector<PlaneLanes> lanes(planes.size());
    for (size_t k = 0; k < planes.size(); ++k)
    {
        for (int a = 0; a < 3; ++a)
            lanes[k].n[a] = Splat(static_cast<Float4*>(nullptr), (&planes[k].normal.x)[a]);
        lanes[k].d = Splat(static_cast<Float4*>(nullptr), planes[k].d);
    }
    size_t i = first;
    for (; i + 4 <= end; i += 4)
    {
        Float4 p[3], v[3];
        for (int a = 0; a < 3; ++a)
            p[a] = LoadFloat4(ps.position[a].data() + i);
        Float4 size = LoadFloat4(sizes[0].data() + i);
        if (ps.uses3DSize)
            size = Max(size, Max(LoadFloat4(sizes[1].data() + i), LoadFloat4(sizes[2].data() + i)));
        const Float4 r = size * factor;
        // Most groups are out of every plane's reach (a NaN distance counts
        // as within it): they need no velocity.
        Float4 reach = CmpLt(zero, zero);
        // Uses not (distance > radius) rather than distance <= radius, because only the negated
        // form lets a NaN through as the scalar test does. CmpEq(zero, zero) supplies the all-set
        // mask.
        for (const PlaneLanes& q : lanes)
            reach = MaskOr(reach, MaskAndNot(CmpGt(q.n[0] * p[0] + q.n[1] * p[1] + q.n[2] * p[2] + q.d, r), CmpEq(zero, zero)));
        if (!AnySet(reach))
            continue;
        for (int a = 0; a < 3; ++a)
        {
            v[a] = LoadFloat4(ps.velocity[a].data() + i) + LoadFloat4(ps.animatedVelocity[a].data() + i);
            if (ps.usesSpeedModifier)
                v[a] = v[a] * LoadFloat4(ps.speedModifier.data() + i);
        }
        // Per lane: the first plane that reaches it, with its distance and
        // normal speed; a NaN distance or speed hits as in the twin.
        Float4 taken = CmpLt(zero, zero);
        float dist[4] = {}, vn[4] = {};
        int plane[4] = {-1, -1, -1, -1};
        for (size_t k = 0; k < lanes.size() && !AllSet(taken); ++k)
        {
            const PlaneLanes& q = lanes[k];
            const Float4 d = q.n[0] * p[0] + q.n[1] * p[1] + q.n[2] * p[2] + q.d;
            const Float4 s = q.n[0] * v[0] + q.n[1] * v[1] + q.n[2] * v[2];
            // A lane hits when it is not yet taken, is not beyond the radius and its normal speed
            // is not zero: the scalar twin's two continue tests, negated. Masking out taken lanes
            // keeps the first plane.
            const Float4 hit = MaskAndNot(taken, MaskAndNot(CmpGt(d, r), MaskAndNot(CmpEq(s, zero), CmpEq(zero, zero))));
            if (!AnySet(hit))
                continue;
            float h[4], dk[4], sk[4];
            Store(h, hit);
            Store(dk, d);
            Store(sk, s);
            for (int lane = 0; lane < 4; ++lane)
                if (h[lane] != 0.0f)  // all bits set: a NaN
                {
                    plane[lane] = static_cast<int>(k);
                    dist[lane] = dk[lane];
                    vn[lane] = sk[lane];
                }
            taken = MaskOr(taken, hit);
        }
        if (!AnySet(taken))
            continue;
        float radius[4];
        Store(radius, r);
        // Going through the lanes in order keeps the hits in ascending particle order, as in the
        // scalar version.
        for (int lane = 0; lane < 4; ++lane)
        {
            if (plane[lane] < 0)
                continue;
            const size_t j = i + static_cast<size_t>(lane);
            const CollisionPlane& q = planes[static_cast<size_t>(plane[lane])];
            const Vector3f position = StreamVector(ps.position, j);
            const ParticleMotion m = MotionOf(ps, j, radiusScale * 0.5f);
            const Vector3f contact = position + m.velocity * (-(dist[lane] - radius[lane]) / vn[lane]);
            hits.push_back(ParticleCollisionHit{static_cast<int32_t>(j), position, m.velocity, q.normal, contact, q.instanceID, q.instanceID});
        }
    }
    // Handles the last one to three particles, or the whole range when it holds fewer than four.
    CollidePlanes(ps, i, end, hits);
}

// With an active cache, particles [m, to) are swept and the rest of the chunk is looked up;
// without one the whole chunk is swept and m is ignored.
void CollisionModule::CollideWorld(const CollisionUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, size_t m, float dt,
                                   std::vector<ParticleCollisionHit>& hits)
{
    ParticleCollisionCache* activeCache = ActiveCache();
    size_t from = first, to = end;
    if (activeCache != nullptr)
    {
        const size_t budget = static_cast<size_t>(std::max(queryBudget, 0));
        from = m;
        to = std::min(end, m + budget);
        // The window moves on by the full budget even if the chunk ends first; Update returns to
        // the chunk's start once this index is at or past its end.
        nextQueryIndex = static_cast<int32_t>(m + budget);
        const size_t queried = to - from;
        // Passes on what is left, rounded up to whole groups of four: 6 swept from a budget of 32
        // leaves 26, stored as 28.
        queryBudget = queried < budget ? static_cast<int32_t>(((budget - queried) + 3) & ~size_t(3)) : 0;
    }
    const bool world = SimulatesInWorld(in.ro);
    if (to > from)
    {
        const size_t n = to - from;
        std::vector<ParticleCollisionChunk> groups((n + 3) / 4);
        const float radiusFactor = radiusScale * 0.5f;
        for (size_t k = 0; k < n; ++k)
        {
            const size_t i = from + k;
            const ParticleMotion motion = MotionOf(ps, i, radiusFactor);
            // Integration has already moved the particle, so the start of its path is found by
            // stepping back.
            const Vector3f start = motion.position - motion.velocity * dt;
            Vector3f stop = motion.position;
            if (activeCache != nullptr)
            {
                // A probe of fixed length, so its result serves the cell.
                const Vector3f d = motion.position - start;
                // A particle that barely moves has no usable direction; it gets a zero-length
                // probe instead of a division by almost zero. Otherwise the probe is four voxels
                // long, 2 units at voxel size 0.5, so it can find surfaces that this step does not
                // reach.
                const float d2 = SqrMagnitude(d);
                stop = d2 > 1e-30f ? start + d * (4.0f * voxelSize / std::sqrt(d2)) : start;
            }
            // The sweep runs in world space, so the path of a locally simulated particle is
            // converted first.
            SetQueryPlace(groups[k / 4], static_cast<int>(k % 4), static_cast<int32_t>(i), world ? start : in.state.localToWorld.MultiplyPoint3(start),
                          world ? stop : in.state.localToWorld.MultiplyPoint3(stop), motion.radius);
        }
        // Unfilled places repeat the group's first particle, marked past the
        // range so the service passes over them.
        ParticleCollisionChunk& last = groups.back();
        // For n = 6 the second group has places 2 and 3 to fill; a multiple of four leaves nothing
        // to pad.
        for (size_t k = n % 4 == 0 ? 4 : n % 4; k < 4; ++k)
        {
            SetQueryPlace(last, static_cast<int>(k), static_cast<int32_t>(to), Vector3f(last.previous[0][0], last.previous[1][0], last.previous[2][0]),
                          Vector3f(last.current[0][0], last.current[1][0], last.current[2][0]), last.radius[0]);
        }
        ParticleCollisionSettings query;
        query.collidesWith = static_cast<int32_t>(collidesWith.m_Bits);
        query.maxCollisionShapes = maxCollisionShapes;
        query.colliderForce = colliderForce;
        // Below High the results are stored for reuse, so dynamic colliders are left out there
        // whatever the setting says.
        query.dynamicColliders = quality == kQualityHigh && collidesWithDynamic;
        query.multiplyForceByParticleSize = multiplyColliderForceByParticleSize;
        query.multiplyForceByParticleSpeed = multiplyColliderForceByParticleSpeed;
        query.multiplyForceByCollisionAngle = multiplyColliderForceByCollisionAngle;
        const float stepInfo[4] = {dt, dt, dt, dt};
        // The service appends to the list, so only hits from this index on still need converting.
        const size_t before = hits.size();
        in.raycast->BatchSphereCastParticles(in.sceneHandle, stepInfo, groups.data(), n, query, hits, colliderForces);
        for (size_t h = before; h < hits.size(); ++h)
        {
            ParticleCollisionHit& hit = hits[h];
            if (!world)
            {
                // ApplyHits works in simulation space, so the position and normal are converted
                // here, while origin and direction stay as the service returned them.
                hit.position = in.state.worldToLocal.MultiplyPoint3(hit.position);
                const Vector3f normal = in.state.worldToLocal.MultiplyVector3(hit.normal);
                const float n2 = SqrMagnitude(normal);
                // The matrix may carry scale, so the normal is brought back to unit length; a
                // vanished one becomes zero.
                hit.normal = n2 > 1e-30f ? normal / std::sqrt(n2) : Vector3f(0.0f, 0.0f, 0.0f);
            }
            // Stored after the conversion: a cached normal and position are in simulation space
            // and can go to ApplyHits as they come back from a lookup.
            if (activeCache != nullptr)
                activeCache->Store(hit.origin, hit.direction, hit.normal, hit.position, hit.colliderInstanceID, hit.rigidbodyOrColliderInstanceID, voxelSize);
        }
    }
    if (activeCache != nullptr)
    {
        // Lookups come after the sweeps, so they can already use results stored a moment ago.
        if (m > first)
            LookUpCache(in, ps, first, m, dt, hits);
        if (end > to)
            LookUpCache(in, ps, to, end, dt, hits);
    }
}

void CollisionModule::LookUpCache(const CollisionUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, float dt,
                                  std::vector<ParticleCollisionHit>& hits) const
{
    const bool world = SimulatesInWorld(in.ro);
    for (size_t i = first; i < end; ++i)
    {
        const ParticleMotion motion = MotionOf(ps, i, 0.0f);
        Vector3f start = motion.position - motion.velocity * dt;
        Vector3f stop = motion.position;
        if (!world)
        {
            start = in.state.localToWorld.MultiplyPoint3(start);
            stop = in.state.localToWorld.MultiplyPoint3(stop);
        }
        // The lookup uses the particle's real step in world space, not the long probe. The zeroed
        // fields are filled by the lookup, and the hit is dropped when it finds nothing.
        ParticleCollisionHit hit{static_cast<int32_t>(i), start, stop - start, Vector3f(), Vector3f(), 0, 0};
        if (cache->Lookup(start, stop - start, hit.normal, hit.position, hit.colliderInstanceID, hit.rigidbodyOrColliderInstanceID, voxelSize))
            hits.push_back(hit);
    }
}

void CollisionModule::ApplyHits(const CollisionUpdateInput& in, const std::vector<ParticleCollisionHit>& hits, ParticleSystemParticles& ps, float dt)
{
    const size_t count = hits.size();
    // Rounded up because each draw yields four values: 5 hits give 8 slots and two rounds of three
    // draws. The generator thus advances by the number of hits, including those skipped later.
    const size_t padded = (count + 3) & ~size_t(3);
    // Per hit: 1 - bounce, the lifetime loss and 1 - dampen, drawn four hits
    // at a time in this order; the curves are read at the start of life.
    std::vector<float> keep(padded), loss(padded), speedKept(padded);
    for (size_t g = 0; g < padded; g += 4)
    {
        float r[4];
        Store(r, random.NextFloat());
        // Bounce may go up to 2, so this value ranges from 1 (no rebound) through 0 (full) to -1
        // (doubled).
        for (int k = 0; k < 4; ++k)
            keep[g + k] = 1.0f - ParticleCurveValue(bounce, 0.0f, r[k]);
        Store(r, random.NextFloat());
        for (int k = 0; k < 4; ++k)
            loss[g + k] = ParticleCurveValue(energyLossOnCollision, 0.0f, r[k]);
        Store(r, random.NextFloat());
        for (int k = 0; k < 4; ++k)
            speedKept[g + k] = 1.0f - ParticleCurveValue(dampen, 0.0f, r[k]);
    }
    const float minKill2 = minKillSpeed * minKillSpeed;
    const float maxKill2 = maxKillSpeed * maxKillSpeed;
    // Swept and looked-up hits alike need the crossing test when the cache is active, since the
    // long probe reports surfaces beyond the step.
    const bool checkCache = cache != nullptr && ActiveCache() != nullptr;
    const bool world = SimulatesInWorld(in.ro);
    // Runs from the last hit to the first; the decrement inside the condition lets the unsigned
    // index stop after 0.
    for (size_t h = count; h-- > 0;)
    {
        const ParticleCollisionHit& hit = hits[h];
        const size_t i = static_cast<size_t>(hit.particleIndex);
        const Vector3f n = hit.normal;
        Vector3f c = hit.position;
        const Vector3f p = StreamVector(ps.position, i);
        const Vector3f a = StreamVector(ps.animatedVelocity, i);
        const ParticleMotion motion = MotionOf(ps, i, 0.0f);
        const Vector3f v = motion.velocity;
        if (checkCache)
        {
            // Where this step's path crosses the cached surface, if it does.
            const Vector3f s = v * dt;
            const float dn = Dot(n, s);
            // Skips a particle moving away from or along the surface; a zero normal ends here too.
            // A skipped hit leaves the particle untouched, with no ageing and no event.
            if (dn >= 0.0f || std::fabs(dn) < 1.1920929e-7f)
                continue;
            // Share of the step at which the path meets the plane through c. Starting 1 above it
            // and moving 4 down gives u = 0.25; outside 0 to 1 the surface is not crossed in this
            // step.
            const float u = -(Dot(n, p - s) - Dot(n, c)) / dn;
            if (u < 0.0f || u > 1.0f)
                continue;
            // The cached point came from another path, so the particle's own crossing replaces it.
            c = (p - s) + s * u;
        }
        const float old = ps.agePercent[i];
        float age = old + loss[h] * 100.0f;
        const float speed2 = SqrMagnitude(v);
        // Age is in percent, so a loss of 0.25 adds 25. A kill sets a value just above 100,
        // because exactly 100 still counts as alive in the test further down.
        if (age > 100.0f || speed2 < minKill2 || speed2 > maxKill2)
            age = 100.00001f;
        ps.agePercent[i] = age;
        const float S = speedKept[h], K = keep[h];
        // Mirrors the overshoot past the contact, scales it by S and takes share K off its normal
        // part. With n = (0, 1, 0), S 1 and K 0.5, an overshoot of (1, -1, 0) becomes (1, 1, 0)
        // and then (1, 0.5, 0).
        const Vector3f d0 = p - c;
        const Vector3f d1 = (d0 - n * (2.0f * Dot(d0, n))) * S;
        const Vector3f d2 = d1 - n * (K * Dot(d1, n));
        SetStreamVector(ps.position, i, c + d2);
        const Vector3f v1 = (v - n * (2.0f * Dot(v, n))) * S;
        Vector3f v2 = v1 - n * (K * Dot(v1, n));
        // The response worked on the combined velocity, so the modifier is divided out and the
        // animated part subtracted, the reverse of MotionOf. With v2 = (2, 2, 0), modifier 2 and a
        // = (0, 1, 0), the stored velocity is (1, 0, 0).
        if (ps.usesSpeedModifier)
            v2 = v2 / ps.speedModifier[i];
        SetStreamVector(ps.velocity, i, v2 - a);
        // Tests the age from before the hit; the negated form also stops on a NaN age.
        if (!(old <= 100.0f))
            continue;
        // Sub-emitters fire and the event is recorded for a particle that
        // was alive before this hit, even when the hit kills it.
        if (in.onHit != nullptr)
            in.onHit(in.hitUser, ps, i);
        if ((ps.collisionMessages & 1u) != 0 && hit.colliderInstanceID != 0)
        {
            // Records the velocity from before the impact, not the rebound.
            ParticleCollisionEvent e{c, n, v, hit.colliderInstanceID, hit.rigidbodyOrColliderInstanceID};
            // Events are kept in world space whatever space the system simulates in.
            if (!world)
            {
                e.intersection = in.state.localToWorld.MultiplyPoint3(c);
                e.normal = in.state.localToWorld.MultiplyVector3(n);
                e.velocity = in.state.localToWorld.MultiplyVector3(v);
            }
            ps.collisionEvents.push_back(e);
        }
    }
}

void CollisionModule::Update(const CollisionUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, float dt)
{
    if (first >= end)
        return;
    // Set before any hit is applied, because ApplyHits reads the flag from the particles, not from
    // the module.
    ps.SetCollisionMessages(collisionMessages ? 1 : 0);
    const size_t next = static_cast<size_t>(std::max(nextQueryIndex, 0));
    // Starts the sweep window where the last one stopped, or at the chunk's start once that is
    // past its end. A single chunk of 100 with budget 32 starts at 0, 32, 64, 96, then 0 again.
    const size_t m = next >= end ? first : std::max(first, next);
    std::vector<ParticleCollisionHit> hits;
    hits.reserve(std::min<size_t>(end - first, 32));
    if (type == kPlanes)
        CollidePlanes4(ps, first, end, hits);
    else if (collisionMode == 0 && in.raycast != nullptr)
        CollideWorld(in, ps, first, end, m, dt, hits);
    if (hits.empty())
        return;
    ApplyHits(in, hits, ps, dt);
    // ApplyHits appends events while walking the hits backwards, so they are put in order once the
    // chunk is done.
    if ((ps.collisionMessages & 1u) != 0)
        SortCollisionEvents(ps);
}
