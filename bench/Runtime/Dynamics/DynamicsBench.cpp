// 1,000 boxes and spheres falling onto a floor and a 10,000-triangle mesh
// for 500 steps of 0.02 s: through PhysicsManager::Simulate (sync, the kit
// step on the job workers, write-back to Transforms, contacts to one
// listener) and through Bullet stepping the same bodies and copying their
// poses to an array, in one run, with the ratio printed at the end.  Also
// timed: the kit stepped directly, and Bullet with the kit's one-child
// compounds.  ZERUZ_BENCH_NO_JOB_WORKERS=1 runs without job workers, so the
// kit's step runs on the calling thread.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// All three legs read these counts, so a change to one of them keeps the work equal across the
// engine, the kit and Bullet. The reported rate is steps per second: three iterations of 500 steps
// count as 1,500 items.
constexpr int kBodies = 1000;
constexpr int kSteps = 500;
constexpr float kStep = 0.02f;
// Quads, not vertices: the grid has one more vertex than quads along each side, 51 x 101 = 5,151
// in total, with two triangles for each quad.
constexpr int kCols = 50, kRows = 100;  // 50 x 100 quads = 10,000 triangles

// The terrain: a gentle wave 50 x 50 units beside the floor.
struct BenchTerrain : CollisionMeshSource
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> triangles;
    MeshPhysicsCache cache;
    BenchTerrain()
    {
        // Vertices go in row by row, so the vertex at column c of row r has index r * 51 + c. The
        // index arithmetic below depends on this order. Rows are 0.5 apart and columns 1 apart,
        // which makes 100 rows by 50 columns a 50 x 50 square.
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c <= kCols; ++c)
            {
                const float x = float(c), z = float(r) * 0.5f;
                vertices.push_back(Vector3f(x, 0.8f * std::sin(0.37f * x) * std::cos(0.53f * z), z));
            }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
            {
                // Corners of one quad: a and b on this row, d and e on the next. For r = 1, c = 2
                // that is a = 53, b = 54, d = 104, e = 105, giving triangles (53, 104, 54) and
                // (54, 104, 105). Both run the same way round, with the right-hand normal pointing
                // up; swapping two indices would turn a face over.
                const uint32_t a = uint32_t(r * (kCols + 1) + c), b = a + 1, d = a + uint32_t(kCols + 1), e = d + 1;
                triangles.insert(triangles.end(), {a, d, b, b, d, e});
            }
    }
    // ResolveBenchTerrain and the SetSharedMesh call in BM_EngineSimulate use the same number, so
    // the three have to change together.
    int32_t GetInstanceID() const override { return 77; }
    const char* GetName() const override { return "Terrain"; }
    bool IsReadable() const override { return true; }
    size_t GetVertexCount() const override { return vertices.size(); }
    void GetPositions(std::vector<Vector3f>& out) const override { out = vertices; }
    size_t GetSubMeshCount() const override { return 1; }
    void GetTriangles(size_t, std::vector<uint32_t>& out) const override { out = triangles; }
    MeshPhysicsCache& GetPhysicsCache() override { return cache; }
    void AddCollisionUser(MeshCollider&) override {}
    void RemoveCollisionUser(MeshCollider&) override {}
};

BenchTerrain* g_Terrain = nullptr;
// Turns the mesh id a collider stores into the object with its geometry. An unknown id gives null,
// and so does the right id before StartEngine has made the terrain.
CollisionMeshSource* ResolveBenchTerrain(int32_t id)
{
    return id == 77 ? g_Terrain : nullptr;
}

// The one contact listener: a native component that counts what it hears.
long g_ContactMessages = 0;
class ContactCounter : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(ContactCounter)
public:
    explicit ContactCounter(MemLabelId label) : Zeruz::Component(label) {}
    // The message index picks one bit of a 32-bit mask. The modulo keeps the shift below 32, since
    // shifting a 32-bit value by 32 or more is undefined; index 35, say, would land on bit 3.
    uint32_t GetMessageMask() const override { return 1u << (static_cast<uint32_t>(kOnCollisionEnter.messageIndex) % 32u); }
};
// Storage for the static record of the class. StartEngine passes its address to
// RegisterObjectClass, so it has to outlive every use of the type.
RuntimeTypeRecord ContactCounter::s_TypeRecord;

// Bound to both the enter and the exit message, and does not look at which one arrived, so the
// total mixes the two. It does almost nothing else, to keep the listener's own cost out of the
// measured step.
void CountContact(void*, int, MessageData&)
{
    ++g_ContactMessages;
}

// Handed to RegisterObjectClass as a callback rather than called from here. Both registrations
// pass null as the user pointer, which CountContact ignores.
void RegisterCounterMessages()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<ContactCounter>(), kOnCollisionEnter, &CountContact, nullptr);
    MessageHandler::Get().RegisterMessageCallback(TypeOf<ContactCounter>(), kOnCollisionExit, &CountContact, nullptr);
}

// Called by both BM_EngineSimulate and BM_KitDirect, so whichever runs first pays for the start
// and the second call returns at once. Both call it before their timed loop.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    ExecuteStaticInitializers();
    // Only the presence of the variable is tested: setting it to 0 or to nothing also leaves the
    // job queue out.
    if (std::getenv("ZERUZ_BENCH_NO_JOB_WORKERS") == nullptr)
        CreateJobQueue("Job", "Worker", -1);
    RegisterAllClasses();
    // The counter class is added by hand after the engine's own classes and before the object
    // model is initialised. AddBenchComponent then produces it by type like any built-in
    // component.
    RegisterObjectClass(&ContactCounter::s_TypeRecord, {"ContactCounter", "", 930076, TypeOf<Zeruz::Component>(), false, true},
        &ProduceObjectOfClass<ContactCounter>, sizeof(ContactCounter), "Physics", nullptr, &RegisterCounterMessages);
    InitializeObjectModel();
    InitializeObjectModelGraphics();
    // The terrain has to exist before a collider asks for mesh 77, and it is kept for the rest of
    // the process because the resolver hands out this same pointer each time.
    g_Terrain = new BenchTerrain();
    SetCollisionMeshResolver(&ResolveBenchTerrain);
}

// Every leg places its bodies with this function, so all start from the same poses. The lowest
// layer is at y = 3 and layers are 1.6 apart, which leaves 0.6 between shapes one unit high. Body
// 457 has x = 7, z = 5, y = 4 and starts at (10, 9.4, 24.5), over the terrain. Columns 0 to 4 are
// over the floor.
Vector3f BodyStart(int i)
{
    // A 10 x 10 x 10 lattice over the floor (x < 0) and the terrain (x >= 0).
    const int x = i % 10, z = (i / 10) % 10, y = i / 100;
    return Vector3f(-25.0f + float(x) * 5.0f, 3.0f + float(y) * 1.6f, 2.0f + float(z) * 4.5f);
}

template<class T>
T* AddBenchComponent(GameObject& go)
{
    T* c = static_cast<T*>(Object::Produce(nullptr, TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    c->Reset();
    // The id is read before AppendComponent and the result is looked up from it afterwards, so c
    // is not used again once the game object has taken it. Callers get the pointer the object
    // table holds for that id at that moment.
    const int32_t id = c->GetInstanceID();
    go.AppendComponent(c);
    return static_cast<T*>(Object::IDToPointer(id));
}

// Only the loop over Simulate is timed. Building and destroying about a thousand game objects
// happens with the timer paused, and the process-wide manager is shared by the iterations.
void BM_EngineSimulate(benchmark::State& state)
{
    StartEngine();
    PhysicsManager& manager = GetPhysicsManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> roots;
        GameObject* floor = CreateGameObjectWithHideFlags("Floor", true, 0, {"Transform"});
        floor->QueryComponent<Transform>()->SetPosition(Vector3f(-25, -0.5f, 25));
        AddBenchComponent<BoxCollider>(*floor)->SetSize(Vector3f(50, 1, 50));
        // The floor alone carries the counter. Contacts on the terrain, or between two bodies,
        // have no listener here.
        AddBenchComponent<ContactCounter>(*floor);
        roots.push_back(floor);
        GameObject* terrain = CreateGameObjectWithHideFlags("Terrain", true, 0, {"Transform"});
        MeshCollider* mesh = AddBenchComponent<MeshCollider>(*terrain);
        // Passes the id, not a pointer; the resolver installed by StartEngine leads from it to
        // g_Terrain.
        mesh->SetSharedMesh(77);
        roots.push_back(terrain);
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject* go = CreateGameObjectWithHideFlags("Body", true, 0, {"Transform"});
            go->QueryComponent<Transform>()->SetPosition(BodyStart(i));
            // The parity rule is repeated in the other two legs. As a lattice row has ten bodies,
            // even columns hold boxes and odd columns spheres, 500 of each.
            if (i % 2 == 0)
                AddBenchComponent<BoxCollider>(*go);
            else
                AddBenchComponent<SphereCollider>(*go);
            AddBenchComponent<Rigidbody>(*go);
            roots.push_back(go);
        }
        g_ContactMessages = 0;
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
            manager.Simulate(manager.GetDefaultPhysicsScene(), kStep);
        state.PauseTiming();
        benchmark::DoNotOptimize(g_ContactMessages);
        // The default physics scene lives on between iterations, so anything left behind would be
        // simulated again in the next one, with twice the bodies in the same places.
        for (GameObject* go : roots)
            DestroyObjectChecked(go, true);
        // The timer has to be running when the loop goes round, since the library stops it itself
        // after the last iteration.
        state.ResumeTiming();
    }
    state.counters["contacts"] = double(g_ContactMessages);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}

// range(0) == 1 wraps every shape in a one-child compound, the layout the
// physics kit gives its actors, so that the engine layer's own cost can be
// told apart from that of the kit's shape layout.
void BM_BulletDirect(benchmark::State& state)
{
    const bool compound = state.range(0) != 0;
    BenchTerrain terrain;
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        // The world keeps pointers to the four objects above it. As locals are destroyed in
        // reverse order, they have to be declared before the world to outlive it.
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 7;
        world.getDispatchInfo().m_useContinuous = true;
        // Bullet takes half extents: 25, 0.5, 25 centred at (-25, -0.5, 25) covers x from -50 to 0
        // and z from 0 to 50, with the top face at y = 0. The terrain begins where the floor ends.
        btBoxShape floorBox(btVector3(25, 0.5f, 25));
        btCompoundShape floorCompound(true, 1), meshCompound(true, 1), boxCompound(true, 1), sphereCompound(true, 1);
        floorCompound.addChildShape(btTransform::getIdentity(), &floorBox);
        btCollisionShape& floorShape = compound ? static_cast<btCollisionShape&>(floorCompound) : floorBox;
        // Mass 0 makes a body static in Bullet. There is no motion state, so the pose is written
        // straight into the world transform, before addRigidBody works out the body's bounds from
        // it.
        btRigidBody floor(0, nullptr, &floorShape);
        floor.getWorldTransform().setOrigin(btVector3(-25, -0.5f, 25));
        world.addRigidBody(&floor);
        // Bullet reads the terrain's own memory here and does not copy it, so the vectors must not
        // be resized while the mesh shape is in use. The strides are in bytes: 12 is three 32-bit
        // indices, and vertices are one Vector3f apart.
        btTriangleIndexVertexArray arrays(int(terrain.triangles.size() / 3), reinterpret_cast<int*>(terrain.triangles.data()), 12,
            int(terrain.vertices.size()), &terrain.vertices[0].x, sizeof(Vector3f));
        btBvhTriangleMeshShape meshTriangles(&arrays, true);
        meshCompound.addChildShape(btTransform::getIdentity(), &meshTriangles);
        btCollisionShape& meshShape = compound ? static_cast<btCollisionShape&>(meshCompound) : meshTriangles;
        btRigidBody meshBody(0, nullptr, &meshShape);
        world.addRigidBody(&meshBody);
        btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
        btSphereShape sphereShape(0.5f);
        boxCompound.addChildShape(btTransform::getIdentity(), &boxShape);
        sphereCompound.addChildShape(btTransform::getIdentity(), &sphereShape);
        btCollisionShape& box = compound ? static_cast<btCollisionShape&>(boxCompound) : boxShape;
        btCollisionShape& sphere = compound ? static_cast<btCollisionShape&>(sphereCompound) : sphereShape;
        // Worked out once for each shape, as every moving body has mass 1 and shares one of two
        // shapes. It is asked of the shape chosen above, so in the compound variant the compound
        // gives the answer.
        btVector3 boxInertia, sphereInertia;
        box.calculateLocalInertia(1, boxInertia);
        sphere.calculateLocalInertia(1, sphereInertia);
        std::vector<btRigidBody*> bodies;
        for (int i = 0; i < kBodies; ++i)
        {
            const bool isBox = i % 2 == 0;
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, isBox ? &box : &sphere,
                isBox ? boxInertia : sphereInertia);
            btRigidBody* body = new btRigidBody(info);
            const Vector3f p = BodyStart(i);
            body->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
            // Bodies that stay below both speeds for long enough go to sleep and cost little, so
            // these thresholds affect how much work the later steps contain.
            body->setSleepingThresholds(0.1f, 0.1f);
            world.addRigidBody(body);
            bodies.push_back(body);
        }
        // Seven floats a body, position then quaternion; body 3 starts at element 21. The array is
        // allocated before the timer resumes, so only the copying is measured.
        std::vector<float> poses(size_t(kBodies) * 7);
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
        {
            // With a substep limit of 0 Bullet takes one step of exactly the given time and
            // neither accumulates nor interpolates, so 500 calls are 500 steps.
            world.stepSimulation(kStep, 0, kStep);
            for (int i = 0; i < kBodies; ++i)
            {
                const btTransform& t = bodies[size_t(i)]->getWorldTransform();
                const btQuaternion q = t.getRotation();
                float* out = &poses[size_t(i) * 7];
                out[0] = t.getOrigin().x();
                out[1] = t.getOrigin().y();
                out[2] = t.getOrigin().z();
                out[3] = q.x();
                out[4] = q.y();
                out[5] = q.z();
                out[6] = q.w();
            }
        }
        state.PauseTiming();
        // The poses are never read otherwise; this keeps the compiler from dropping the copy loop
        // as dead code.
        benchmark::DoNotOptimize(poses.data());
        // A body must leave the world before it is deleted, because the world holds plain
        // pointers. The shapes belong to this function, not to the bodies.
        for (btRigidBody* b : bodies)
        {
            world.removeRigidBody(b);
            delete b;
        }
        // These two are locals declared after the world and so are destroyed before it. Without
        // the removal the world's destructor would visit bodies that no longer exist.
        world.removeRigidBody(&meshBody);
        world.removeRigidBody(&floor);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}

// The kit stepped directly with the engine's scene description, the same
// shapes and a pose copy: what the engine layer adds on top of the kit.
void BM_KitDirect(benchmark::State& state)
{
    using namespace physicskit;
    StartEngine();
    // The SDK object, the material and the terrain mesh are made once and shared by the
    // iterations; only the scene and its actors are made anew each time.
    PxPhysics* physics = GetPhysicsSDK();
    PxMaterial* material = physics->createMaterial(0.6f, 0.6f, 0);
    // Needs the g_Terrain that StartEngine makes. The cast holds only while the call builds a
    // triangle mesh, which PxTriangleMeshGeometry below requires.
    PxTriangleMesh* terrain = static_cast<PxTriangleMesh*>(CreateKitMesh(*g_Terrain, false, nullptr, 0, true));
    for (auto _ : state)
    {
        state.PauseTiming();
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        // The filter shader and the CPU dispatcher are the engine's own objects, which ties this
        // scene to the engine's filtering and threads instead of a second set of workers.
        desc.filterShader = &FilterShader;
        desc.cpuDispatcher = &GetPhysicsKitBlock().dispatcher;
        desc.flags = PxSceneFlag::eENABLE_PCM | PxSceneFlag::eDEPRECATED_TRIGGER_TRIGGER_REPORTS | PxSceneFlag::eENABLE_CCD;
        PxScene* scene = physics->createScene(desc);
        PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(-25, -0.5f, 25)));
        floor->createShape(PxBoxGeometry(25, 0.5f, 25), &material, 1);
        scene->addActor(*floor);
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
        ground->createShape(PxTriangleMeshGeometry(terrain), &material, 1);
        scene->addActor(*ground);
        std::vector<PxRigidDynamic*> bodies;
        for (int i = 0; i < kBodies; ++i)
        {
            const Vector3f p = BodyStart(i);
            PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(p.x, p.y, p.z)));
            if (i % 2 == 0)
                body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), &material, 1);
            else
                body->createShape(PxSphereGeometry(0.5f), &material, 1);
            // Derives the inertia from the shapes attached to the body, so it has to come after
            // createShape.
            PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
            scene->addActor(*body);
            bodies.push_back(body);
        }
        std::vector<float> poses(size_t(kBodies) * 7);
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
        {
            scene->simulate(kStep);
            // simulate only starts the step; fetchResults(true) waits for it to finish and makes
            // the new poses visible, so the copy must not move above it.
            scene->fetchResults(true);
            for (int i = 0; i < kBodies; ++i)
            {
                const PxTransform t = bodies[size_t(i)]->getGlobalPose();
                float* out = &poses[size_t(i) * 7];
                out[0] = t.p.x;
                out[1] = t.p.y;
                out[2] = t.p.z;
                out[3] = t.q.x;
                out[4] = t.q.y;
                out[5] = t.q.z;
                out[6] = t.q.w;
            }
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(poses.data());
        scene->release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}

class DynamicsRatioReporter final : public benchmark::ConsoleReporter
{
public:
    // Keeps the rate of each run under its full name for main to compare, then passes the runs on
    // so that the usual console table is still printed. A run without the counter is left out of
    // the map.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};
}  // namespace

// Real time matters because much of a step may run on other threads, which the main thread's CPU
// time would not show. Both Iterations(3) and UseRealTime() add to the reported name, so main's
// lookup strings must follow any change here.
BENCHMARK(BM_EngineSimulate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_KitDirect)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BulletDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    DynamicsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] gives 0 for a name that was not run, for instance when a filter on the command
    // line left it out. The tests below then skip the lines that would need it, which also avoids
    // dividing by zero.
    const double engine = reporter.rates["BM_EngineSimulate/iterations:3/real_time"];
    const double bullet = reporter.rates["BM_BulletDirect/0/iterations:3/real_time"];
    const double layout = reporter.rates["BM_BulletDirect/1/iterations:3/real_time"];
    if (engine > 0 && bullet > 0 && layout > 0)
    {
        // Rates are inverse to cost, so Bullet's rate over the engine's is the engine's time over
        // Bullet's. With 400 steps/s against 500 the ratio is 1.25: the engine takes a quarter
        // longer.
        std::printf("PhysicsManager::Simulate %.1f steps/s, Bullet direct %.1f steps/s, cost ratio %.3f\n", engine, bullet,
            bullet / engine);
        std::printf("Bullet with the kit's one-child compounds %.1f steps/s, engine cost ratio against it %.3f\n", layout,
            layout / engine);
    }
    const double kit = reporter.rates["BM_KitDirect/iterations:3/real_time"];
    if (engine > 0 && kit > 0)
        std::printf("Physics kit stepped directly %.1f steps/s, engine cost ratio against it %.3f\n", kit, kit / engine);
    benchmark::Shutdown();
    return 0;
}
