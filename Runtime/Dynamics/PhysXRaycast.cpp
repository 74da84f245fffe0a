/*
 * Sweeps particle spheres against a scene's colliders, queues the pushes they give to rigidbodies,
 * and forwards plain raycasts to the query object. A sweep batch first bounds all particles, then
 * collects the shapes overlapping that box once, buckets them in a grid and tests each particle's
 * segment against its neighbours. Forces are returned to the caller as a list and take effect when
 * that list is passed to the apply method. The overlap variant takes its colliders from the caller
 * and yields a yes or no per particle. Registration hands one shared instance to the engine's
 * raycast interface.
 */
#include "Runtime/Dynamics/PhysXRaycast.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"

using namespace physicskit;

namespace
{
// A fixed margin around particle and shape boxes, so that flat shapes and boxes that just touch
// are not lost to rounding.
constexpr float kParticleBoundsSlack = 0.00001f;

Vector3f RaycastEngineVector(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Positions are stored by axis first and lane second, so x, y and z of one particle come from
// three separate arrays.
PxVec3 ParticlePrevious(const ParticleCollisionChunk& c, int i)
{
    return PxVec3(c.previous[0][i], c.previous[1][i], c.previous[2][i]);
}

PxVec3 ParticleCurrent(const ParticleCollisionChunk& c, int i)
{
    return PxVec3(c.current[0][i], c.current[1][i], c.current[2][i]);
}

PxVec3 AbsVector(const PxVec3& v)
{
    return PxVec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

// The segment from the previous to the current position, widened by the radius.
PxBounds3 ParticleSegmentBounds(const ParticleCollisionChunk& c, int i)
{
    // The box is built from the middle and half the absolute motion. From x = 0 to x = 4 with
    // radius 1 the centre is 2 and the half size 2 + 1 = 3, giving -1 to 5 whichever way the
    // particle moves.
    const PxVec3 a = ParticlePrevious(c, i), b = ParticleCurrent(c, i);
    const float r = c.radius[i];
    return PxBounds3::centerExtents((a + b) * 0.5f, AbsVector(b - a) * 0.5f + PxVec3(r, r, r));
}

// A coarse test for four particles at once: a shape that misses this box misses each of their
// segments.
PxBounds3 ChunkSegmentBounds(const ParticleCollisionChunk& c)
{
    PxBounds3 bounds;
    for (int i = 0; i < 4; ++i)
        bounds.include(ParticleSegmentBounds(c, i));
    return bounds;
}

// Every position of every chunk, widened by the largest radius.
PxBounds3 AllParticleBounds(const ParticleCollisionChunk* chunks, size_t chunkCount)
{
    PxBounds3 bounds;
    float largest = 0;
    for (size_t k = 0; k < chunkCount; ++k)
        for (int i = 0; i < 4; ++i)
        {
            // All four lanes of each chunk count here, also in a last chunk that is partly filled.
            bounds.include(ParticlePrevious(chunks[k], i));
            bounds.include(ParticleCurrent(chunks[k], i));
            largest = std::max(largest, chunks[k].radius[i]);
        }
    const float widen = largest + kParticleBoundsSlack;
    bounds.minimum -= PxVec3(widen, widen, widen);
    bounds.maximum += PxVec3(widen, widen, widen);
    return bounds;
}

// Guards the scene overlap and the grid, which derive a centre, extents and cell sizes from this
// box and need finite numbers.
bool ParticleBoundsUsable(const PxBounds3& b)
{
    return !b.isEmpty() && b.minimum.isFinite() && b.maximum.isFinite();
}

// One candidate shape with its world box worked out in advance. The pointers are borrowed from the
// kit, so a list of these is good only while the scene keeps the actors and shapes.
struct CollectedShape
{
    const PxRigidActor* actor;
    const PxShape* shape;
    PxBounds3 bounds;
};

PxBounds3 ShapeWorldBounds(const PxShape& shape, const PxRigidActor& actor)
{
    // An inflation of 1.0 leaves the kit's box at its true size; the fixed slack added below is
    // the one margin, the same for small and large shapes.
    PxBounds3 b = PxGeometryQuery::getWorldBounds(shape.getGeometry().any(), actor.getGlobalPose() * shape.getLocalPose(), 1.0f);
    b.minimum -= PxVec3(kParticleBoundsSlack, kParticleBoundsSlack, kParticleBoundsSlack);
    b.maximum += PxVec3(kParticleBoundsSlack, kParticleBoundsSlack, kParticleBoundsSlack);
    return b;
}

// An overlap whose pre-filter keeps the shapes itself (after the cast
// filter's rules) and reports none of them to the kit.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    // The trigger choice follows the project-wide setting, so triggers can enter the list; the
    // sweep drops them later.
    CollectBroadphaseTerrain(int32_t layerMask, size_t limit, std::vector<CollectedShape>& out)
        : CastFilter(PxQueryHitType::eTOUCH, layerMask, QueryHitsTriggers(kQueryTriggerUseGlobal)), m_Limit(limit), m_Out(out)
    {
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor, PxHitFlags& flags) override
    {
        if (CastFilter::preFilter(filterData, shape, actor, flags) == PxQueryHitType::eNONE || actor == nullptr)
            return PxQueryHitType::eNONE;
        // This kit has no height fields: every shape shares the one list.
        if (m_Out.size() < m_Limit)
            m_Out.push_back({actor, shape, ShapeWorldBounds(*shape, *actor)});
        // Answering eNONE for a shape already stored keeps the kit from testing it exactly and
        // from needing room in a hit buffer. Once the limit is reached, further shapes are passed
        // over.
        return PxQueryHitType::eNONE;
    }

private:
    size_t m_Limit;
    std::vector<CollectedShape>& m_Out;
};

// The collected shapes bucketed in a grid over the particles' region, so a
// chunk looks only at the shapes of the cells its segments cross instead of
// at every shape.  Cells hold shape indices in list order.
class ShapeGrid
{
public:
    // Keeps a reference to the list, which must outlive the grid and stay unchanged, since cells
    // refer to shapes by index. The list must not be empty because the cell size divides by its
    // length.
    ShapeGrid(const std::vector<CollectedShape>& shapes, const PxBounds3& region) : m_Shapes(shapes), m_Stamp(shapes.size(), 0)
    {
        const PxVec3 extent = region.maximum - region.minimum;
        const float largest = std::max(extent.x, std::max(extent.y, extent.z));
        // About one shape a cell, at most kMaxCells along an axis.
        const float volume = std::max(extent.x, largest * 1e-3f) * std::max(extent.y, largest * 1e-3f) * std::max(extent.z, largest * 1e-3f);
        // A 10 x 10 x 10 region with 8 shapes gives cbrt(1000 / 8) = 5 per cell, so 2 cells an
        // axis and 8 in all. The second term holds an axis to kMaxCells and the third avoids a
        // zero cell. The thousandth of the largest side used above keeps a flat region from having
        // no volume.
        const float cell = std::max({std::cbrt(volume / float(shapes.size())), largest / float(kMaxCells), 1e-6f});
        m_Origin = region.minimum;
        m_InverseCell = 1.0f / cell;
        for (int a = 0; a < 3; ++a)
            m_Dims[a] = std::clamp(int(std::ceil(extent[a] * m_InverseCell)), 1, kMaxCells);
        // One entry more than there are cells, so that cell c always spans m_Start[c] to m_Start[c
        // + 1].
        m_Start.assign(size_t(m_Dims[0]) * size_t(m_Dims[1]) * size_t(m_Dims[2]) + 1, 0);
        // Counted, then filled: one array for every cell.
        for (int pass = 0; pass < 2; ++pass)
        {
            if (pass == 1)
            {
                // Turns counts into start offsets. Two cells holding 2 and 1 shapes are counted as
                // {0, 2, 1} and become {0, 2, 3}: the first owns items 0 and 1, the second item 2.
                for (size_t c = 1; c < m_Start.size(); ++c)
                    m_Start[c] += m_Start[c - 1];
                m_Items.resize(m_Start.back());
            }
            // Empty in the counting pass. In the filling pass it is a copy of the offsets used as
            // write cursors, so m_Start itself stays intact for lookups.
            std::vector<uint32_t> fill(pass == 1 ? m_Start.begin() : m_Start.end(), m_Start.end());
            for (uint32_t i = 0; i < uint32_t(shapes.size()); ++i)
                ForCells(shapes[i].bounds, [&](size_t c) {
                    if (pass == 0)
                        ++m_Start[c + 1];
                    else
                        m_Items[fill[c]++] = i;
                });
        }
    }

    // The shapes whose bounds meet the box, each once, in list order.
    void Near(const PxBounds3& box, std::vector<CollectedShape>& out)
    {
        out.clear();
        m_Found.clear();
        // A new visit number makes all earlier stamps stale without clearing them. It is raised
        // before use, so the initial stamps of 0 do not match the first visit.
        ++m_Visit;
        ForCells(box, [&](size_t c) {
            for (uint32_t k = m_Start[c]; k < m_Start[c + 1]; ++k)
            {
                const uint32_t i = m_Items[k];
                // A shape spanning several cells turns up once per cell; the stamp lets it through
                // the first time.
                if (m_Stamp[i] == m_Visit)
                    continue;
                m_Stamp[i] = m_Visit;
                if (m_Shapes[i].bounds.intersects(box))
                    m_Found.push_back(i);
            }
        });
        // Cells are walked by position, not by list index. Sorting restores list order, which
        // decides between equally near hits in the sweep.
        std::sort(m_Found.begin(), m_Found.end());
        for (uint32_t i : m_Found)
            out.push_back(m_Shapes[i]);
    }

private:
    static constexpr int kMaxCells = 48;

    int CellOf(float v, int axis) const
    {
        const float f = std::floor((v - m_Origin[axis]) * m_InverseCell);
        // Values outside the region go to the border cells, for shapes and queries alike, so a
        // shape reaching past the region is still found. The negated test also sends NaN to cell 0
        // instead of converting it to int.
        return !(f >= 0.0f) ? 0 : f >= float(m_Dims[axis]) ? m_Dims[axis] - 1 : int(f);
    }

    template<class F>
    void ForCells(const PxBounds3& b, F&& f) const
    {
        int lo[3], hi[3];
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = CellOf(b.minimum[a], a);
            hi[a] = CellOf(b.maximum[a], a);
        }
        // Cells are numbered x first, then y, then z: with 2 cells an axis, cell (1, 0, 1) is (1 *
        // 2 + 0) * 2 + 1 = 5.
        for (int z = lo[2]; z <= hi[2]; ++z)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int x = lo[0]; x <= hi[0]; ++x)
                    f((size_t(z) * size_t(m_Dims[1]) + size_t(y)) * size_t(m_Dims[0]) + size_t(x));
    }

    const std::vector<CollectedShape>& m_Shapes;
    PxVec3 m_Origin;
    float m_InverseCell = 1.0f;
    int m_Dims[3] = {1, 1, 1};
    std::vector<uint32_t> m_Start;
    std::vector<uint32_t> m_Items;
    std::vector<uint32_t> m_Stamp;
    std::vector<uint32_t> m_Found;
    uint32_t m_Visit = 0;
};

struct ParticleSweepResult
{
    bool hit = false;
    const Collider* collider = nullptr;
    Vector3f normal;
    Vector3f position;
};

// The particle's sphere, a little smaller, swept a little further, against
// the candidates whose bounds meet its segment.
ParticleSweepResult SweepOneParticle(const std::vector<CollectedShape>& shapes, const PxBounds3& segment, const PxVec3& origin, const PxVec3& direction,
    float length, float radius)
{
    ParticleSweepResult result;
    // Shrinking the sphere while lengthening the sweep by the same amount lets a particle resting
    // on a surface start clear of it. With radius 1 the sphere is 0.849; head-on towards a wall 5
    // away it touches at 4.151, and taking off 0.151 gives 4, where the full sphere would touch.
    const float shrink = 0.151f * radius;
    const PxSphereGeometry sphere(std::max(radius - shrink, 0.000001f));
    const PxTransform start(origin);
    float best = std::numeric_limits<float>::infinity();
    for (const CollectedShape& candidate : shapes)
    {
        if (!candidate.bounds.intersects(segment))
            continue;
        PxSweepHit hit;
        const PxTransform pose = candidate.actor->getGlobalPose() * candidate.shape->getLocalPose();
        if (!PxGeometryQuery::sweep(direction, length + shrink, sphere, start, candidate.shape->getGeometry().any(), pose, hit,
                PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eMTD, 0.0f))
            continue;
        // When the kit gives no finite normal, the direction from the shape's box centre to the
        // hit stands in, or +Z if the two nearly coincide.
        if (!hit.normal.isFinite())
        {
            const PxVec3 away = hit.position - candidate.bounds.getCenter();
            const float n = away.magnitude();
            hit.normal = n > 0.00001f ? away / n : PxVec3(0, 0, 1);
        }
        const float d = hit.distance - shrink;
        const Collider* collider = static_cast<const Collider*>(candidate.shape->userData);
        // A tie keeps the earlier candidate, so list order matters. Triggers and shapes without a
        // collider are dropped here, before they can end the search.
        if (!(d < best) || collider == nullptr || collider->GetIsTrigger())
            continue;
        if (hit.distance > 0)
        {
            // An ordinary hit is only the best so far, and the loop goes on. The two cases below
            // leave the loop at once.
            best = d;
            result = {true, collider, RaycastEngineVector(hit.normal), RaycastEngineVector(origin + direction * d)};
            continue;
        }
        if (hit.distance < 0)
        {
            // Starting inside: out along the separating direction.
            result = {true, collider, -RaycastEngineVector(hit.normal), RaycastEngineVector(origin - hit.normal * d)};
            return result;
        }
        // A distance of exactly zero reports no hit for this particle, also discarding a farther
        // hit found earlier.
        return ParticleSweepResult();
    }
    return result;
}

PhysXRaycast* s_RaycastService = nullptr;
}  // namespace

// Appends to both output lists without clearing them. Each particle adds at most one hit and one
// force.
void PhysXRaycast::BatchSphereCastParticles(int32_t sceneHandle, const float* stepInfo, const ParticleCollisionChunk* chunks, size_t particleCount,
    const ParticleCollisionSettings& settings, std::vector<ParticleCollisionHit>& hits, std::vector<ParticleCollisionForce>& forces) const
{
    PhysicsScene* scene = GetPhysicsScene(sceneHandle);
    if (scene == nullptr || scene->GetKitScene() == nullptr || settings.maxCollisionShapes <= 0 || chunks == nullptr || particleCount == 0)
        return;
    // Rounds up to whole chunks of four: 6 particles take (6 + 3) / 4 = 2 chunks.
    const size_t chunkCount = (particleCount + 3) / 4;
    const PxBounds3 region = AllParticleBounds(chunks, chunkCount);
    if (!ParticleBoundsUsable(region))
        return;
    std::vector<CollectedShape> shapes;
    shapes.reserve(static_cast<size_t>(settings.maxCollisionShapes));
    CollectBroadphaseTerrain collector(settings.collidesWith, static_cast<size_t>(settings.maxCollisionShapes), shapes);
    PxOverlapBuffer none;
    const PxQueryFlags flags = PxQueryFlag::eSTATIC | (settings.dynamicColliders ? PxQueryFlag::eDYNAMIC : 0) | PxQueryFlag::ePREFILTER;
    // The filter fills the shapes list during this call; the buffer passed as the result stays
    // empty.
    scene->GetKitScene()->overlap(PxBoxGeometry(region.getExtents()), PxTransform(region.getCenter()), none, PxQueryFilterData(flags), &collector);
    if (shapes.empty())
        return;
    // Without step information the step is 0, which still allows hits but produces no forces.
    const float step = stepInfo != nullptr ? stepInfo[0] : 0.0f;
    // The shapes near one particle's segment, in list order: it tries only
    // these.  A chunk's particles may lie far apart, so each asks alone.
    ShapeGrid grid(shapes, region);
    std::vector<CollectedShape> nearParticle;
    nearParticle.reserve(shapes.size());
    for (size_t k = 0; k < chunkCount; ++k)
    {
        const ParticleCollisionChunk& chunk = chunks[k];
        for (int i = 0; i < 4 && k * 4 + size_t(i) < particleCount; ++i)
        {
            const PxVec3 origin = ParticlePrevious(chunk, i);
            const PxVec3 motion = ParticleCurrent(chunk, i) - origin;
            const float length = motion.magnitude();
            if (!origin.isFinite() || !std::isfinite(length) || !std::isfinite(chunk.radius[i]) || chunk.radius[i] < 0)
                continue;
            const PxBounds3 segment = ParticleSegmentBounds(chunk, i);
            grid.Near(segment, nearParticle);
            if (nearParticle.empty())
                continue;
            // A particle that hardly moved gets a zero direction, since dividing by its length
            // would blow up rounding noise.
            const PxVec3 direction = length > 0.000001f ? motion / length : PxVec3(0, 0, 0);
            const ParticleSweepResult found = SweepOneParticle(nearParticle, segment, origin, direction, length, chunk.radius[i]);
            if (!found.hit)
                continue;
            Rigidbody* body = found.collider->GetRigidbody();
            // The last ID is the body's when the collider has one, otherwise the collider's own.
            hits.push_back({chunk.index[i], RaycastEngineVector(origin), RaycastEngineVector(direction), found.normal, found.position,
                found.collider->GetInstanceID(), body != nullptr ? body->GetInstanceID() : found.collider->GetInstanceID()});
            // A push needs a running world, a non-kinematic body, a positive force setting and a
            // positive step. The negated comparisons also turn away NaN.
            if (!IsWorldPlaying() || body == nullptr || body->GetIsKinematic() || !(settings.colliderForce > 0) || !(step > 0))
                continue;
            const Vector3f velocity = RaycastEngineVector(motion) / step;
            const float speed = Magnitude(velocity);
            const Vector3f heading = speed > 0 ? velocity / speed : Vector3f(0, 0, 0);
            float force = settings.colliderForce;
            // Full force head-on, half at 60 degrees from the surface normal, none when gliding
            // along or moving away.
            if (settings.multiplyForceByCollisionAngle)
                force *= std::max(0.0f, -Dot(heading, found.normal));
            if (settings.multiplyForceByParticleSpeed)
                force *= speed;
            // Grows with the cube of the radius, so a particle twice as wide pushes eight times as
            // hard.
            if (settings.multiplyForceByParticleSize)
                force *= 4.1887903f * chunk.radius[i] * chunk.radius[i] * chunk.radius[i];
            forces.push_back({heading * force, found.position, body});
        }
    }
}

void PhysXRaycast::ApplyParticleCollisionForces(const std::vector<ParticleCollisionForce>& forces) const
{
    for (const ParticleCollisionForce& f : forces)
    {
        // The body is checked anew because the force was queued earlier and its state may have
        // changed since. The pointer must still refer to a live object, as the cast reads it.
        Rigidbody* body = dynamic_cast<Rigidbody*>(f.rigidbody);
        if (body == nullptr || body->GetActor() == nullptr || body->GetActor()->getScene() == nullptr || body->GetIsKinematic())
            continue;
        if (f.force.x == 0 && f.force.y == 0 && f.force.z == 0)
            continue;
        body->AddForceAtPosition(f.force, f.position, kForceModeForce);
    }
}

// Writes 1 or 0 into each chunk's result lanes. Unlike the batch sweep it uses the full radius,
// accepts triggers and looks for no nearest hit.
void PhysXRaycast::OverlapParticlesWithColliders(ParticleCollisionChunk* chunks, size_t particleCount, Object* const* colliders, int colliderCount) const
{
    if (chunks == nullptr || particleCount == 0)
        return;
    const size_t chunkCount = (particleCount + 3) / 4;
    // Cleared before the early returns below, so that results of a former call do not survive
    // them.
    for (size_t k = 0; k < chunkCount; ++k)
        std::fill(std::begin(chunks[k].result), std::end(chunks[k].result), 0);
    const PxBounds3 region = AllParticleBounds(chunks, chunkCount);
    if (!ParticleBoundsUsable(region) || colliders == nullptr || colliderCount <= 0)
        return;
    std::vector<CollectedShape> kept;
    for (int c = 0; c < colliderCount; ++c)
    {
        const Collider* collider = dynamic_cast<const Collider*>(colliders[c]);
        // A collider takes part only with a shape attached to an actor and an active GameObject;
        // null entries and objects of other types are passed over.
        if (collider == nullptr || collider->GetShape() == nullptr || collider->GetShape()->getActor() == nullptr || !collider->GetGameObject().IsActive())
            continue;
        const PxShape& shape = *collider->GetShape();
        const PxBounds3 bounds = ShapeWorldBounds(shape, *shape.getActor());
        if (bounds.intersects(region))
            kept.push_back({shape.getActor(), &shape, bounds});
    }
    if (kept.empty())
        return;
    for (size_t k = 0; k < chunkCount; ++k)
    {
        ParticleCollisionChunk& chunk = chunks[k];
        const PxBounds3 chunkBounds = ChunkSegmentBounds(chunk);
        if (std::none_of(kept.begin(), kept.end(), [&](const CollectedShape& s) { return s.bounds.intersects(chunkBounds); }))
            continue;
        for (int i = 0; i < 4; ++i)
        {
            const PxVec3 origin = ParticlePrevious(chunk, i);
            const PxVec3 motion = ParticleCurrent(chunk, i) - origin;
            const float length = motion.magnitude();
            if (!origin.isFinite() || !std::isfinite(length) || !std::isfinite(chunk.radius[i]) || chunk.radius[i] < 0)
                continue;
            const PxVec3 direction = length > 0.000001f ? motion / length : PxVec3(0, 0, 0);
            const PxBounds3 segment = ParticleSegmentBounds(chunk, i);
            const PxSphereGeometry sphere(std::max(chunk.radius[i], 0.000001f));
            for (const CollectedShape& s : kept)
            {
                if (!s.bounds.intersects(segment))
                    continue;
                PxSweepHit hit;
                if (PxGeometryQuery::sweep(direction, length, sphere, PxTransform(origin), s.shape->getGeometry().any(),
                        s.actor->getGlobalPose() * s.shape->getLocalPose(), hit, 0, 0.0f))
                {
                    chunk.result[i] = 1;
                    // One touching shape settles the answer, so the remaining ones need no sweep.
                    break;
                }
            }
        }
    }
}

bool PhysXRaycast::Raycast(int32_t sceneHandle, const QueryRay& ray, int32_t layerMask, int queryTriggerInteraction, RaycastHit& hit, float maxDistance) const
{
    return GetPhysicsQuery().Raycast(sceneHandle, ray, hit, maxDistance, layerMask, queryTriggerInteraction);
}

void PhysXRaycast::RaycastAll(int32_t sceneHandle, const QueryRay& ray, int32_t layerMask, int queryTriggerInteraction, std::vector<RaycastHit>& hits,
    float maxDistance) const
{
    // Found hits are added after those already in the caller's list.
    const std::vector<RaycastHit> found = GetPhysicsQuery().RaycastAll(sceneHandle, ray, maxDistance, layerMask, queryTriggerInteraction);
    hits.reserve(hits.size() + found.size());
    hits.insert(hits.end(), found.begin(), found.end());
}

// Messages go to the GameObject of the attached rigidbody if there is one, so a hit on a child
// collider reaches the body's object. The hit stores an ID, and one that no longer resolves to a
// collider gives null.
GameObject* PhysXRaycast::GetMessageTarget(const RaycastHit& hit) const
{
    Collider* collider = dynamic_cast<Collider*>(Object::IDToPointer(hit.collider));
    if (collider == nullptr)
        return nullptr;
    if (Rigidbody* body = collider->GetRigidbody())
        return &body->GetGameObject();
    return &collider->GetGameObject();
}

// Repeated calls reuse the same instance and just set the interface again.
void RegisterPhysicsRaycastService()
{
    if (s_RaycastService == nullptr)
        s_RaycastService = new PhysXRaycast();
    SetRaycastInterface(s_RaycastService);
}

void UnregisterPhysicsRaycastService()
{
    // The interface is cleared only if it still points to this service, so a replacement set by
    // others stays in place.
    if (GetRaycastInterface() == s_RaycastService)
        SetRaycastInterface(nullptr);
    delete s_RaycastService;
    s_RaycastService = nullptr;
}
