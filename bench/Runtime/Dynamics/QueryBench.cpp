// Scene queries against 1,000 static boxes and spheres and a 10,000-triangle
// mesh: closest raycasts, sphere casts and sphere overlaps through
// PhysicsQuery, and BatchSphereCastParticles over 10,000 particles through
// the raycast service, each against Bullet doing the same work on the same
// shapes (closest ray test, sphere convex sweep, contact pair test, one
// sphere sweep per particle), in one run, with the cost ratios printed.
// The ray, sphere-cast and overlap legs also run through the managed API
// (Physics.Raycast, Physics.SphereCast, Physics.OverlapSphereNonAlloc), the
// road scripts take, against the same Bullet figures.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace
{
constexpr int kQueryPrimitives = 1000;
constexpr int kQueryCount = 10000;
// Has to stay a multiple of 4: QueryParticles packs four particles to a chunk and sizes its vector
// by integer division, 2,500 chunks here.
constexpr int kQueryParticles = 10000;
constexpr int kQueryCols = 50, kQueryRows = 100;  // 10,000 triangles

struct QueryTerrain : CollisionMeshSource
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> triangles;
    MeshPhysicsCache cache;
    QueryTerrain()
    {
        for (int r = 0; r <= kQueryRows; ++r)
            for (int c = 0; c <= kQueryCols; ++c)
                vertices.push_back(Vector3f(float(c), 0.8f * std::sin(0.37f * float(c)) * std::cos(0.27f * float(r)), float(r) * 0.5f));
        for (int r = 0; r < kQueryRows; ++r)
            for (int c = 0; c < kQueryCols; ++c)
            {
                // Two triangles a quad over vertices stored row by row, 51 to a row. The last
                // quad, r = 99 and c = 49, has a = 5098, b = 5099, d = 5149 and e = 5150, which is
                // the last of the 5,151 vertices.
                const uint32_t a = uint32_t(r * (kQueryCols + 1) + c), b = a + 1, d = a + uint32_t(kQueryCols + 1), e = d + 1;
                triangles.insert(triangles.end(), {a, d, b, b, d, e});
            }
    }
    // The same id is tested in ResolveQueryTerrain and passed to SetSharedMesh in
    // BuildEngineQueryScene; the three must agree or the collider gets no mesh.
    int32_t GetInstanceID() const override { return 78; }
    const char* GetName() const override { return "QueryTerrain"; }
    bool IsReadable() const override { return true; }
    size_t GetVertexCount() const override { return vertices.size(); }
    void GetPositions(std::vector<Vector3f>& out) const override { out = vertices; }
    size_t GetSubMeshCount() const override { return 1; }
    void GetTriangles(size_t, std::vector<uint32_t>& out) const override { out = triangles; }
    MeshPhysicsCache& GetPhysicsCache() override { return cache; }
    void AddCollisionUser(MeshCollider&) override {}
    void RemoveCollisionUser(MeshCollider&) override {}
};

QueryTerrain* g_QueryTerrain = nullptr;
CollisionMeshSource* ResolveQueryTerrain(int32_t id)
{
    return id == 78 ? g_QueryTerrain : nullptr;
}

// Primitives on a 10 x 10 x 10 lattice over x < 0; the terrain over x >= 0.
Vector3f PrimitiveAt(int i)
{
    const int x = i % 10, z = (i / 10) % 10, y = i / 100;
    return Vector3f(-50.0f + float(x) * 5.0f, 1.0f + float(y) * 3.0f, float(z) * 5.0f);
}

// Deterministic query starts over the whole scene, above everything.
Vector3f QueryStart(int i)
{
    // Unsigned multiplication wraps by definition, which scatters neighbouring indices the same
    // way on every run. The low four decimal digits give x and the next part z, in steps of 0.01.
    // For i = 1 the remainder is 5761 and then 443, so the start is (7.61, 40, 4.43), over the
    // terrain.
    const uint32_t h = uint32_t(i) * 2654435761u;
    return Vector3f(-50.0f + float(h % 10000u) * 0.01f, 40.0f, float((h / 10000u) % 5000u) * 0.01f);
}

// The pointer returned is looked up again by id after AppendComponent, so the one obtained from
// Produce is not used past that call.
template<class T>
T* AddQueryComponent(GameObject& go)
{
    T* c = static_cast<T*>(Object::Produce(nullptr, TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    c->Reset();
    const int32_t id = c->GetInstanceID();
    go.AppendComponent(c);
    return static_cast<T*>(Object::IDToPointer(id));
}

// The engine's scene, made once.
void BuildEngineQueryScene()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    ExecuteStaticInitializers();
    CreateJobQueue("Job", "Worker", 2);
    RegisterAllClasses();
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    g_QueryTerrain = new QueryTerrain();
    // Installed before the terrain collider is given its mesh id below, since the id means nothing
    // without a resolver.
    SetCollisionMeshResolver(&ResolveQueryTerrain);
    for (int i = 0; i < kQueryPrimitives; ++i)
    {
        GameObject* go = CreateGameObjectWithHideFlags("Primitive", true, 0, {"Transform"});
        go->QueryComponent<Transform>()->SetPosition(PrimitiveAt(i));
        // Even indices are boxes and odd ones spheres, as in BulletQueryScene. No Rigidbody is
        // added, so the primitives stay where they are put.
        if (i % 2 == 0)
            AddQueryComponent<BoxCollider>(*go);
        else
            AddQueryComponent<SphereCollider>(*go);
    }
    GameObject* terrain = CreateGameObjectWithHideFlags("Terrain", true, 0, {"Transform"});
    AddQueryComponent<MeshCollider>(*terrain)->SetSharedMesh(78);
}

// The engine's scene with a scripting domain over the physics assembly, so
// the managed front ends resolve their internal calls and wrap colliders.
void StartManagedQueryRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    BuildEngineQueryScene();
    const char* const args[] = {""};
    InitializeScriptingRuntime(".", ".", 1, args);
    CreateManagedAttributeManager();
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.PhysicsModule.dll"})
        manager->m_AssemblyNames.push_back(core::string(assembly, kMemString));
    // Runs parallel to m_AssemblyNames, one entry for each name pushed above; a new assembly needs
    // an entry in both. The two lists are complete before AwakeFromLoad is called.
    manager->m_AssemblyTypes = {2, 2, 2};
    manager->AwakeFromLoad(0);
}

// Copies the engine's vector into the scripting type. The managed legs call it inside the timed
// loop, so its small cost is part of their figures.
ZeruzEngine::Vector3 ManagedQueryVector(const Vector3f& v)
{
    return ZeruzEngine::Vector3(v.x, v.y, v.z);
}

void BM_ManagedRaycast(benchmark::State& state)
{
    // Starts the runtime before the loop, so none of that time is measured even when this is the
    // first leg to need it.
    StartManagedQueryRuntime();
    int found = 0;
    const ZeruzEngine::Vector3 down(0, -1, 0);
    for (auto _ : state)
        for (int i = 0; i < kQueryCount; ++i)
        {
            ZeruzEngine::RaycastHit hit;
            found += ZeruzEngine::Physics::Raycast(ManagedQueryVector(QueryStart(i)), down, &hit, 100.0f, -1, ZeruzEngine::QueryTriggerInteraction::Ignore);
        }
    // found adds up over all passes, and the library chooses how many there are. Dividing by the
    // iterations gives the hits of one pass of 10,000 queries, a figure that does not depend on
    // the run length.
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryCount);
}

void BM_ManagedSphereCast(benchmark::State& state)
{
    StartManagedQueryRuntime();
    int found = 0;
    const ZeruzEngine::Vector3 down(0, -1, 0);
    for (auto _ : state)
        for (int i = 0; i < kQueryCount; ++i)
        {
            ZeruzEngine::RaycastHit hit;
            found += ZeruzEngine::Physics::SphereCast(ManagedQueryVector(QueryStart(i)), 0.3f, down, &hit, 100.0f, -1,
                ZeruzEngine::QueryTriggerInteraction::Ignore);
        }
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryCount);
}

// Declared here because the managed overlap leg comes before the definition, which sits with the
// native overlap legs.
Vector3f OverlapCentre(int i);

void BM_ManagedOverlapSphere(benchmark::State& state)
{
    StartManagedQueryRuntime();
    // The caller's array, kept across frames as a script keeps it.
    static rt::Ref<rt::Array<rt::Ref<ZeruzEngine::Collider>>> results;
    // One array for the whole leg, made outside the timed loop, so no allocation is counted. Its
    // 16 slots match the buffer in BM_EngineOverlapSphere.
    results = rt::NewArray<rt::Ref<ZeruzEngine::Collider>>(16);
    int found = 0;
    for (auto _ : state)
        for (int i = 0; i < kQueryCount; ++i)
            found += ZeruzEngine::Physics::OverlapSphereNonAlloc(ManagedQueryVector(OverlapCentre(i)), 1.5f, results, -1,
                ZeruzEngine::QueryTriggerInteraction::Ignore);
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryCount);
}

// Bullet alone with the same shapes.
struct BulletQueryScene
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape sphere{0.5f};
    // Before the arrays that point into it.
    QueryTerrain terrain;
    // Holds pointers into the terrain's vectors and no copy of them, so neither vector may grow or
    // be replaced once this is built.
    btTriangleIndexVertexArray arrays;
    std::unique_ptr<btBvhTriangleMeshShape> mesh;
    // Owns the objects, while the world only keeps their addresses. As each object sits behind its
    // own unique_ptr, those addresses stay valid when the vector grows.
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    BulletQueryScene()
        : arrays(int(terrain.triangles.size() / 3), reinterpret_cast<int*>(terrain.triangles.data()), 12, int(terrain.vertices.size()),
              &terrain.vertices[0].x, sizeof(Vector3f))
    {
        // Bullet rounds a box's edges by its collision margin; the engine's
        // boxes are sharp, so a sphere grazing an edge would touch one and
        // miss the other.
        box.setMargin(0);
        // All boxes share one shape and all spheres another; only the transform differs. It is set
        // before addCollisionObject, which takes the bounds for the broadphase from it.
        for (int i = 0; i < kQueryPrimitives; ++i)
        {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(i % 2 == 0 ? static_cast<btCollisionShape*>(&box) : &sphere);
            const Vector3f p = PrimitiveAt(i);
            o->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
            world.addCollisionObject(o.get());
            objects.push_back(std::move(o));
        }
        mesh = std::make_unique<btBvhTriangleMeshShape>(&arrays, true);
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(mesh.get());
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
        // Nothing ever steps this world, so the bounds are brought up to date once here. The
        // objects do not move afterwards and the queries rely on these bounds.
        world.updateAabbs();
    }
};

// Built by the first Bullet leg that asks and kept until the process ends, so the legs share one
// scene. Each calls this before its loop, which keeps the build out of the timing.
BulletQueryScene& GetBulletQueryScene()
{
    static BulletQueryScene* scene = new BulletQueryScene();
    return *scene;
}

void BM_EngineRaycast(benchmark::State& state)
{
    BuildEngineQueryScene();
    // The query object and the scene handle are fetched once, so the loop measures the queries and
    // the computing of their starts, not these lookups.
    const PhysicsQuery& query = GetPhysicsQuery();
    const PhysicsSceneHandle scene = GetPhysicsManager().GetDefaultPhysicsScene();
    int found = 0;
    for (auto _ : state)
        for (int i = 0; i < kQueryCount; ++i)
        {
            RaycastHit hit;
            found += query.Raycast(scene, QueryRay{QueryStart(i), Vector3f(0, -1, 0)}, hit, 100.0f, -1, 1) ? 1 : 0;
        }
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryCount);
}

void BM_BulletRaycast(benchmark::State& state)
{
    BulletQueryScene& b = GetBulletQueryScene();
    int found = 0;
    for (auto _ : state)
        for (int i = 0; i < kQueryCount; ++i)
        {
            const Vector3f s = QueryStart(i);
            // Bullet takes two end points where the engine takes a direction and a length. Going
            // down 100 from y = 40 ends at y = -60, far below the terrain, so both sides cover the
            // same segment.
            const btVector3 from(s.x, s.y, s.z), to(s.x, s.y - 100.0f, s.z);
            // A new callback for each ray, because it remembers the closest fraction found so far.
            // Reusing one would cut the next ray short at the previous hit.
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            // The default subsimplex cast takes rays up to 0.01 beside a box
            // as hits; the GJK cast is exact to about 1e-4.
            result.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            b.world.rayTest(from, to, result);
            found += result.hasHit() ? 1 : 0;
        }
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryCount);
}

void BM_EngineSphereCast(benchmark::State& state)
{
    BuildEngineQueryScene();
    const PhysicsQuery& query = GetPhysicsQuery();
    const PhysicsSceneHandle scene = GetPhysicsManager().GetDefaultPhysicsScene();
    int found = 0;
    for (auto _ : state)
        for (int i = 0; i < kQueryCount; ++i)
        {
            RaycastHit hit;
            found += query.SphereCast(scene, QueryStart(i), 0.3f, Vector3f(0, -1, 0), hit, 100.0f, -1, 1) ? 1 : 0;
        }
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryCount);
}

void BM_BulletSphereCast(benchmark::State& state)
{
    BulletQueryScene& b = GetBulletQueryScene();
    // Same radius as the engine's sphere cast. The shape is made once, as only the two transforms
    // change from query to query.
    btSphereShape probe(0.3f);
    int found = 0;
    for (auto _ : state)
        for (int i = 0; i < kQueryCount; ++i)
        {
            const Vector3f s = QueryStart(i);
            btTransform from, to;
            // A default btTransform leaves its values unset, so the rotation has to be made
            // identity before the origin is filled in. With equal rotations at both ends the sweep
            // is a pure translation.
            from.setIdentity();
            to.setIdentity();
            from.setOrigin(btVector3(s.x, s.y, s.z));
            to.setOrigin(btVector3(s.x, s.y - 100.0f, s.z));
            btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
            b.world.convexSweepTest(&probe, from, to, result);
            found += result.hasHit() ? 1 : 0;
        }
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryCount);
}

// Overlap centres among the primitives.
Vector3f OverlapCentre(int i)
{
    const Vector3f s = QueryStart(i);
    return Vector3f(s.x * 0.5f - 25.0f, 1.0f + float(i % 28), s.z);
}

void BM_EngineOverlapSphere(benchmark::State& state)
{
    BuildEngineQueryScene();
    const PhysicsQuery& query = GetPhysicsQuery();
    const PhysicsSceneHandle scene = GetPhysicsManager().GetDefaultPhysicsScene();
    // Sixteen slots are more than one query can fill. A probe of radius 1.5 reaches shapes whose
    // centres are within 2 on each axis, and with spacings of 5, 3 and 5 that is at most two
    // primitives. The count is thus not cut short and can be compared with Bullet's, which has no
    // limit.
    Collider* results[16];
    int found = 0;
    for (auto _ : state)
        for (int i = 0; i < kQueryCount; ++i)
            found += query.OverlapSphereNonAlloc(scene, OverlapCentre(i), 1.5f, results, 16, -1, 1);
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryCount);
}

// Bullet also reports points a little apart (within its contact threshold):
// only touching or penetrating points are an overlap.
struct QueryContactCounter : btCollisionWorld::ContactResultCallback
{
    std::vector<const btCollisionObject*> seen;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper* other, int,
                             int) override
    {
        // One pair can produce several contact points, above all against the mesh, so each object
        // is stored once. A point at distance 0.01 is ignored, while one at 0 or -0.02 counts. The
        // linear search is cheap because the list holds only a few objects.
        if (point.getDistance() <= 0 && std::find(seen.begin(), seen.end(), other->getCollisionObject()) == seen.end())
            seen.push_back(other->getCollisionObject());
        return 0;
    }
};

void BM_BulletOverlapSphere(benchmark::State& state)
{
    BulletQueryScene& b = GetBulletQueryScene();
    btSphereShape probe(1.5f);
    // The probe is never added to the world. contactTest takes it as an argument, so moving it
    // between queries needs no update of the world's bounds and it cannot find itself.
    btCollisionObject object;
    object.setCollisionShape(&probe);
    int found = 0;
    for (auto _ : state)
        for (int i = 0; i < kQueryCount; ++i)
        {
            const Vector3f c = OverlapCentre(i);
            object.getWorldTransform().setOrigin(btVector3(c.x, c.y, c.z));
            // Has to be new for each query, since the list of seen objects would otherwise carry
            // over and inflate the counts.
            QueryContactCounter counter;
            b.world.contactTest(&object, counter);
            found += int(counter.seen.size());
        }
    state.counters["hits"] = double(found) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryCount);
}

// 10,000 particles of radius 0.1 falling 0.2 over the scene.
std::vector<ParticleCollisionChunk> QueryParticles()
{
    // Each chunk holds four particles side by side, one array of lanes for each component.
    // Particle 9 goes into chunk 2, lane 1. The engine, module and Bullet legs all start from this
    // same data.
    std::vector<ParticleCollisionChunk> chunks(kQueryParticles / 4);
    for (int i = 0; i < kQueryParticles; ++i)
    {
        ParticleCollisionChunk& c = chunks[size_t(i / 4)];
        const int k = i % 4;
        const Vector3f s = QueryStart(i);
        // Heights cycle from 0.5 to 29.5, so the short sweeps are spread through the layers of
        // primitives and not only above them.
        const Vector3f p(s.x, 0.5f + float(i % 30), s.z);
        c.index[k] = i;
        for (int axis = 0; axis < 3; ++axis)
        {
            c.previous[axis][k] = p[axis];
            // Only y changes: a particle at 5.5 moves to 5.3. The starting position stays in
            // previous, so the pair describes the whole sweep.
            c.current[axis][k] = p[axis] - (axis == 1 ? 0.2f : 0.0f);
        }
        c.radius[k] = 0.1f;
    }
    return chunks;
}

void BM_EngineParticleSweeps(benchmark::State& state)
{
    BuildEngineQueryScene();
    const std::vector<ParticleCollisionChunk> chunks = QueryParticles();
    ParticleCollisionSettings settings;
    // Room for every shape in the scene: the 1,000 primitives and the terrain.
    settings.maxCollisionShapes = kQueryPrimitives + 1;
    const float step[1] = {0.02f};
    std::vector<ParticleCollisionHit> hits;
    std::vector<ParticleCollisionForce> forces;
    for (auto _ : state)
    {
        // Both lists are emptied for each pass but keep their memory, so only the first passes can
        // pay for growing them. The count reported after the loop is that of the last pass and
        // needs no dividing.
        hits.clear();
        forces.clear();
        GetRaycastInterface()->BatchSphereCastParticles(GetPhysicsManager().GetDefaultPhysicsScene(), step, chunks.data(), kQueryParticles, settings, hits,
            forces);
    }
    state.counters["hits"] = double(hits.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryParticles);
}

// The same particles through the particle collision module in world mode
// at High quality: its query groups, the service's sweeps and the response
// to every hit.  The store is restored between passes, outside the timing.
void BM_ModuleParticleSweeps(benchmark::State& state)
{
    BuildEngineQueryScene();
    const std::vector<ParticleCollisionChunk> chunks = QueryParticles();
    const float dt = 0.02f;
    ParticleSystemParticles ps(kMemDefault);
    ps.Resize(kQueryParticles);
    for (int i = 0; i < kQueryParticles; ++i)
    {
        const ParticleCollisionChunk& c = chunks[size_t(i / 4)];
        const int k = i % 4;
        for (int a = 0; a < 3; ++a)
        {
            // The store gets the end of the move and the velocity that led there: -0.2 / 0.02 =
            // -10 on y. Position minus velocity times dt therefore gives back the chunk's previous
            // position, and the module sees the same moves as the other two legs.
            ps.position[a][size_t(i)] = c.current[a][k];
            ps.velocity[a][size_t(i)] = (c.current[a][k] - c.previous[a][k]) / dt;
            ps.animatedVelocity[a][size_t(i)] = 0.0f;
        }
        // The store holds a size, which is the diameter, so a radius of 0.1 becomes 0.2.
        ps.startSize[0][size_t(i)] = 2.0f * c.radius[k];
        ps.agePercent[size_t(i)] = 10.0f;
        ps.invStartLifetime[size_t(i)] = 1.0f;
        ps.randomSeed[size_t(i)] = uint32_t(i);
    }
    // Copies of the state before any collision. They serve to refill the store before each pass
    // and as the reference for counting changed particles after it.
    const std::vector<float> positions[3] = {std::vector<float>(ps.position[0].begin(), ps.position[0].end()),
        std::vector<float>(ps.position[1].begin(), ps.position[1].end()), std::vector<float>(ps.position[2].begin(), ps.position[2].end())};
    const std::vector<float> velocities[3] = {std::vector<float>(ps.velocity[0].begin(), ps.velocity[0].end()),
        std::vector<float>(ps.velocity[1].begin(), ps.velocity[1].end()), std::vector<float>(ps.velocity[2].begin(), ps.velocity[2].end())};
    ParticleSystemReadOnlyState ro(kMemDefault);
    ro.moveWithTransform = 1;
    ParticleSystemState moduleState(kMemDefault);
    // Identity both ways, so the positions in the store are world positions and line up with the
    // scene.
    moduleState.localToWorld.SetIdentity();
    moduleState.worldToLocal.SetIdentity();
    CollisionModule module(kMemDefault);
    module.enabled = true;
    module.type = CollisionModule::kWorld;
    module.maxCollisionShapes = kQueryPrimitives + 1;
    // Called once, after the settings above are in place and before the first Update.
    module.PrepareFrame({});
    const CollisionUpdateInput in{ro, moduleState, GetRaycastInterface(), GetPhysicsManager().GetDefaultPhysicsScene()};
    size_t found = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int a = 0; a < 3; ++a)
        {
            // Update changes the store in place. Without the refill a second pass would start from
            // particles that had already bounced, and passes would not do equal work.
            std::copy(positions[a].begin(), positions[a].end(), ps.position[a].begin());
            std::copy(velocities[a].begin(), velocities[a].end(), ps.velocity[a].begin());
        }
        state.ResumeTiming();
        module.Update(in, ps, 0, kQueryParticles, dt);
        state.PauseTiming();
        found = 0;
        // A particle counts as hit when its y velocity is no longer the saved one. The exact
        // comparison is sound because the velocities were copied back unchanged just before
        // Update. The counting runs with the timer paused.
        for (int i = 0; i < kQueryParticles; ++i)
            found += ps.velocity[1][size_t(i)] != velocities[1][size_t(i)] ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["hits"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryParticles);
}

// Anything closer than touching: the shrunk sphere starts inside a shape.
struct QueryPenetrationCheck : btCollisionWorld::ContactResultCallback
{
    bool inside = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int, int) override
    {
        inside = inside || point.getDistance() < 0;
        return 0;
    }
};

// The service's sweep done with Bullet: the sphere shrunk by 0.151 of its
// radius and swept that much further, a start inside a shape counting as
// a hit.
void BM_BulletParticleSweeps(benchmark::State& state)
{
    BulletQueryScene& b = GetBulletQueryScene();
    const std::vector<ParticleCollisionChunk> chunks = QueryParticles();
    size_t found = 0;
    for (auto _ : state)
    {
        // Starts from zero in each pass, so the reported count is for one pass, like that of the
        // engine leg.
        found = 0;
        for (int i = 0; i < kQueryParticles; ++i)
        {
            const ParticleCollisionChunk& c = chunks[size_t(i / 4)];
            const int k = i % 4;
            // For radius 0.1 the shrink is 0.0151, the probe 0.0849 and the sweep 0.2 + 0.0151 =
            // 0.2151 long. The front of the probe ends at 0.2151 + 0.0849 = 0.3 from the start,
            // just where a full sphere moved by 0.2 would end.
            const float shrink = 0.151f * c.radius[k];
            // The lower bound keeps the radius above zero for a particle without size.
            btSphereShape probe(std::max(c.radius[k] - shrink, 0.000001f));
            const btVector3 origin(c.previous[0][k], c.previous[1][k], c.previous[2][k]);
            const btVector3 motion = btVector3(c.current[0][k], c.current[1][k], c.current[2][k]) - origin;
            const float length = motion.length();
            // A particle that hardly moves gets a zero direction instead of a division by almost
            // nothing. Its sweep then has no length, and only the start test can be relied on to
            // find a shape.
            const btVector3 direction = length > 0.000001f ? motion / length : btVector3(0, 0, 0);
            btCollisionObject start;
            start.setCollisionShape(&probe);
            start.getWorldTransform().setIdentity();
            start.getWorldTransform().setOrigin(origin);
            QueryPenetrationCheck inside;
            // Run before the sweep to catch particles that begin inside a shape. Those are counted
            // once and skip the sweep, so no particle adds more than one to the total.
            b.world.contactTest(&start, inside);
            if (inside.inside)
            {
                ++found;
                continue;
            }
            btTransform from, to;
            from.setIdentity();
            to.setIdentity();
            from.setOrigin(origin);
            to.setOrigin(origin + direction * (length + shrink));
            btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
            b.world.convexSweepTest(&probe, from, to, result);
            found += result.hasHit() ? 1 : 0;
        }
    }
    state.counters["hits"] = double(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kQueryParticles);
}

class QueryRatioReporter final : public benchmark::ConsoleReporter
{
public:
    // Stores the rate and the hit count of each run by name before the normal table is printed.
    // The hits let a reader see whether both sides found about the same things, without which a
    // cost ratio says little.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
            auto found = r.counters.find("hits");
            if (found != r.counters.end())
                hits[r.benchmark_name()] = found->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
    std::map<std::string, double> hits;
};
}  // namespace

// No fixed iteration count or real-time option is set, so the reported names are the bare function
// names. main builds its lookups from BM_Engine, BM_Bullet or BM_Managed plus a suffix, so a new
// option or a renamed leg would make its line vanish from the output.
BENCHMARK(BM_EngineRaycast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletRaycast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSphereCast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletSphereCast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineOverlapSphere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletOverlapSphere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagedRaycast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagedSphereCast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagedOverlapSphere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineParticleSweeps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletParticleSweeps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleParticleSweeps)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QueryRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"Raycast", "SphereCast", "OverlapSphere", "ParticleSweeps"})
    {
        // A leg that was filtered out reads as 0 here, and its comparison is skipped rather than
        // printed with a meaningless ratio.
        const double engine = reporter.rates[std::string("BM_Engine") + name];
        const double bullet = reporter.rates[std::string("BM_Bullet") + name];
        // The ratio is Bullet's rate over the engine's, which is the engine's cost in units of
        // Bullet's. With 2,000,000 queries/s against 1,000,000 it is 0.5, so below 1 the engine is
        // the cheaper one.
        if (engine > 0 && bullet > 0)
            std::printf("%s: engine %.0f/s (%.0f hits), Bullet %.0f/s (%.0f hits), cost ratio %.3f\n", name, engine,
                reporter.hits[std::string("BM_Engine") + name], bullet, reporter.hits[std::string("BM_Bullet") + name], bullet / engine);
    }
    // The collision module's world collision against the same Bullet sweeps.
    const double module = reporter.rates["BM_ModuleParticleSweeps"], sweeps = reporter.rates["BM_BulletParticleSweeps"];
    // Not a like-for-like pair: the module figure also holds the response to each hit, while the
    // Bullet figure holds the start tests and sweeps alone.
    if (module > 0 && sweeps > 0)
        std::printf("Particle collision module, world, High: %.0f/s (%.0f bounced), Bullet sweeps %.0f/s, cost ratio %.3f\n", module,
            reporter.hits["BM_ModuleParticleSweeps"], sweeps, sweeps / module);
    // Compared with the Bullet runs already used above, so the gap between the two ratios for one
    // query is the added cost of the managed route. ParticleSweeps has no managed leg and is left
    // out.
    for (const char* name : {"Raycast", "SphereCast", "OverlapSphere"})
    {
        const double managed = reporter.rates[std::string("BM_Managed") + name];
        const double bullet = reporter.rates[std::string("BM_Bullet") + name];
        if (managed > 0 && bullet > 0)
            std::printf("%s through the managed API: %.0f/s, Bullet %.0f/s, cost ratio %.3f\n", name, managed, bullet, bullet / managed);
    }
    return 0;
}
