/*
 * Runs small PhysX-style scenes for a fixed number of steps and checks where the bodies end up,
 * which contact and trigger events were reported, and how filtering, mass, sleep and continuous
 * detection behave. The fixture picks a dispatcher from the test parameter, and each of its tests
 * builds its own scene with the fixture's Recorder as event callback. run() advances the
 * recorder's step number just before it steps the scene, so recorded events carry the number of
 * the step that raised them. eventsFor() then picks one shape pair's events out of that log in the
 * order they arrived. A last test stands outside the fixture and compares final positions between
 * dispatchers bit for bit.
 */
#include "platform/physicskit/KitTestHooks.h"
#include "tests/platform/physicskit/KitTestSupport.h"

#include <cmath>
#include <memory>

namespace kittest
{
namespace
{
// Tests put this in word0 of a shape's filter data to ask for reports. Shapes left without it
// still collide but add nothing to the recorder.
constexpr PxU32 kReportStay = 0x21C00;  // found, persists, lost, contact points << 8
constexpr PxU32 kIgnoreMe = 0x10;        // word2 bit the shader suppresses on

// One reported contact pair, copied out of the callback because the header and pair arrays belong
// to the simulation and can't be read later. The shape pointers are kept for comparing identity.
// The field order matters, since onContact fills the struct by position.
struct Event
{
    PxU32 step;
    PxPairFlags events;
    PxShape* s0;
    PxShape* s1;
    PxU16 pairFlags;
    PxU16 headerFlags;
    std::vector<PxContactPairPoint> points;
};

struct TriggerEvent
{
    PxU32 step;
    PxPairFlag::Enum status;
    PxShape* trigger;
    PxShape* other;
    PxU8 flags;
};

// Turns the callbacks into plain lists that a test reads between steps. It appends without
// removing, so a test interested in a later phase must clear the lists itself.
class Recorder final : public PxSimulationEventCallback
{
public:
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
        {
            Event e{step, pairs[i].events, pairs[i].shapes[0], pairs[i].shapes[1], pairs[i].flags, header.flags, {}};
            // The buffer is sized for the announced number of points first, because
            // extractContacts writes into memory the caller provides. The second resize trims it
            // to the number really written, which leaves an empty list if nothing was extracted.
            e.points.resize(pairs[i].contactCount);
            e.points.resize(pairs[i].extractContacts(e.points.data(), PxU32(e.points.size())));
            contacts.push_back(std::move(e));
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
            triggers.push_back({step, pairs[i].status, pairs[i].triggerShape, pairs[i].otherShape, pairs[i].flags});
    }
    void onAdvance(const PxRigidActor* const*, const PxTransform*, const PxU32) override {}
    // Stays 0 unless a test advances it, as run() does. Events of the first step made by run() are
    // therefore stamped 1, not 0.
    PxU32 step = 0;
    std::vector<Event> contacts;
    std::vector<TriggerEvent> triggers;
};

// Asks for at most one shape, so for an actor with several it gives the first in the actor's list.
// With no shape the result is null.
PxShape* FirstShape(PxRigidActor* a)
{
    PxShape* s = nullptr;
    a->getShapes(&s, 1);
    return s;
}

// Each test runs on an inline dispatcher and on worker threads.
class SimulationTest : public KitFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        // Parameter 0 selects the inline dispatcher. Another value is handed on as the number of
        // worker threads.
        if (GetParam() == 0)
            dispatcher = std::make_unique<InlineDispatcher>();
        else
            dispatcher = std::make_unique<ThreadDispatcher>(GetParam());
    }
    void TearDown() override
    {
        // The scene goes first because it still refers to the dispatcher and the recorder. The
        // dispatcher is dropped last, once nothing can hand it work. The null check covers a test
        // that ended before it had a scene.
        if (scene)
            scene->release();
        KitFixture::TearDown();
        dispatcher.reset();
    }
    void run(PxU32 steps)
    {
        for (PxU32 i = 0; i < steps; ++i)
        {
            ++recorder.step;
            step(*scene);
        }
    }
    // Matches the two shapes in either order, since which one is reported as shape 0 is not fixed.
    // The result holds one entry per recorded pair event, oldest first, and is empty if the two
    // never reported.
    std::vector<PxPairFlags> eventsFor(PxShape* a, PxShape* b) const
    {
        std::vector<PxPairFlags> out;
        for (const Event& e : recorder.contacts)
            if ((e.s0 == a && e.s1 == b) || (e.s0 == b && e.s1 == a))
                out.push_back(e.events);
        return out;
    }
    std::unique_ptr<PxCpuDispatcher> dispatcher;
    // A member rather than a local of the test, so that it outlives the scene that calls it, which
    // is released in TearDown.
    Recorder recorder;
    // Null until the test creates it. The fixture releases it, so a test must not.
    PxScene* scene = nullptr;
};

// Follows one ball through a whole contact: fall, rest, then a launch upwards. Only the ball
// carries report flags, which is enough for the pair to be reported.
TEST_P(SimulationTest, LandingRestingAndLeavingReportFoundPersistLost)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    PxRigidStatic* ground = addStatic(*scene, PxBoxGeometry(5, 0.5f, 5), PxTransform(PxVec3(0, -0.5f, 0)));
    PxRigidDynamic* ball = addDynamic(*scene, PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 1.5f, 0)));
    FirstShape(ball)->setSimulationFilterData(PxFilterData(kReportStay, 0, 2, 0));

    run(90);  // falls 1 m (about 27 steps), then rests
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.05f);
    std::vector<PxPairFlags> seq = eventsFor(FirstShape(ground), FirstShape(ball));
    ASSERT_GE(seq.size(), 10u);
    EXPECT_EQ(seq.front(), PxPairFlags(PxPairFlag::eNOTIFY_TOUCH_FOUND));
    // Requiring nothing but "persists" after the first event also rules out a bounce, which would
    // show up as a "lost" followed by a second "found".
    for (size_t i = 1; i < seq.size(); ++i)
        EXPECT_EQ(seq[i], PxPairFlags(PxPairFlag::eNOTIFY_TOUCH_PERSISTS)) << "event " << i;
    // Ball and ground are the only pair in the scene, so the first recorded event is theirs. This
    // reference points into the vector and must not be used after the clear further down.
    const Event& found = recorder.contacts.front();
    ASSERT_FALSE(found.points.empty());
    for (const PxContactPairPoint& p : found.points)
    {
        // The normal points from shape 1 towards shape 0.
        PxVec3 expected = found.s0 == FirstShape(ball) ? PxVec3(0, 1, 0) : PxVec3(0, -1, 0);
        EXPECT_NEAR(p.normal.dot(expected), 1.0f, 1e-3f);
        // A contact may be reported shortly before the surfaces meet, so a gap of up to 4 cm is
        // accepted. Penetration gives a negative separation and passes as well.
        EXPECT_LE(p.separation, 0.04f);
    }
    // The found step is the first step where the ball reaches the ground.
    EXPECT_GT(found.step, 20u);
    EXPECT_LT(found.step, 40u);

    recorder.contacts.clear();
    // At 8 m/s upwards, 20 steps (1/3 s) lift the ball by about 2.67 - 0.55 = 2.1 m. That is well
    // clear of the ground, and too short a time for it to come back and touch again.
    ball->setLinearVelocity(PxVec3(0, 8, 0));
    run(20);
    seq = eventsFor(FirstShape(ground), FirstShape(ball));
    ASSERT_FALSE(seq.empty());
    EXPECT_EQ(seq.back(), PxPairFlags(PxPairFlag::eNOTIFY_TOUCH_LOST));
    EXPECT_EQ(std::count(seq.begin(), seq.end(), PxPairFlags(PxPairFlag::eNOTIFY_TOUCH_LOST)), 1);
    EXPECT_GT(ball->getGlobalPose().p.y, 1.0f);
}

TEST_P(SimulationTest, BodiesRestOnTriangleMeshesAndReportTheTouchedTriangle)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    // Two triangles facing +y covering |x|, |z| <= 5 at y = 0.
    std::vector<PxVec3> v = {{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}};
    // The winding gives the upward side: for 0, 2, 1 the edges (0,0,10) and (10,0,0) have the
    // cross product (0,100,0). Swapping two indices would turn the triangle to face down.
    std::vector<PxU32> t = {0, 2, 1, 1, 2, 3};
    PxTriangleMesh* mesh = cookMesh(v, t);
    ASSERT_NE(mesh, nullptr);
    PxRigidStatic* ground = addStatic(*scene, PxTriangleMeshGeometry(mesh), PxTransform());
    mesh->release();  // the shape keeps its own reference
    // The diagonal x + z = 0 separates the triangles. The ball at (-2, -2) is over triangle 0, and
    // the box at (2, 2) lies wholly over triangle 1. The box has no report flags, so the events
    // below come from the ball alone.
    PxRigidDynamic* ball = addDynamic(*scene, PxSphereGeometry(0.5f), PxTransform(PxVec3(-2, 1.5f, -2)));
    FirstShape(ball)->setSimulationFilterData(PxFilterData(kReportStay, 0, 2, 0));
    PxRigidDynamic* box = addDynamic(*scene, PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(2, 1.5f, 2)));
    run(90);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.05f);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.05f);
    ASSERT_FALSE(recorder.contacts.empty());
    const Event& found = recorder.contacts.front();
    EXPECT_EQ(found.events, PxPairFlags(PxPairFlag::eNOTIFY_TOUCH_FOUND));
    ASSERT_FALSE(found.points.empty());
    const bool meshFirst = found.s0 == FirstShape(ground);
    // Each contact point carries a face index per side, and only the mesh's side names a triangle.
    // Which side that is depends on the reported shape order.
    const PxU32 face = meshFirst ? found.points[0].internalFaceIndex0 : found.points[0].internalFaceIndex1;
    EXPECT_EQ(face, 0u) << "the ball lands on the first triangle";
}

TEST_P(SimulationTest, MaterialsSetBounceAndFriction)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    // Impacts slower than this do not bounce. The balls fall 2 m and land at about 6.3 m/s, far
    // above it.
    scene->setBounceThresholdVelocity(0.5f);
    PxMaterial* bouncy = physics->createMaterial(0.5f, 0.5f, 1.0f);
    PxMaterial* slippery = physics->createMaterial(0.0f, 0.0f, 0.0f);
    PxMaterial* rough = physics->createMaterial(1.0f, 1.0f, 0.0f);
    // With the maximum rule the ground's own restitution cannot pull the bouncy ball's value of 1
    // down. The minimum rule set next does the same for the slippery friction of 0.
    for (PxMaterial* m : {bouncy, slippery, rough})
        m->setRestitutionCombineMode(PxCombineMode::eMAX);
    slippery->setFrictionCombineMode(PxCombineMode::eMIN);
    addStatic(*scene, PxBoxGeometry(50, 0.5f, 50), PxTransform(PxVec3(0, -0.5f, 0)));
    auto body = [&](const PxGeometry& g, PxVec3 at, PxMaterial* m) {
        PxRigidDynamic* a = addDynamic(*scene, g, PxTransform(at));
        FirstShape(a)->setMaterials(&m, 1);
        return a;
    };
    PxRigidDynamic* ball = body(PxSphereGeometry(0.5f), PxVec3(-20, 2.5f, 0), bouncy);
    PxRigidDynamic* dull = body(PxSphereGeometry(0.5f), PxVec3(-10, 2.5f, 0), rough);
    PxRigidDynamic* skate = body(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(0, 0.5f, 0), slippery);
    PxRigidDynamic* brick = body(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(0, 0.5f, 10), rough);
    skate->setLinearVelocity(PxVec3(4, 0, 0));
    brick->setLinearVelocity(PxVec3(4, 0, 0));
    PxReal ballPeak = 0, dullPeak = 0;
    bool ballLanded = false, dullLanded = false;
    // Peaks count only after landing, because both balls start at 2.5 and would otherwise pass or
    // fail on their starting height. The fall takes about 38 of the 90 steps, and the way back up
    // as many again, so the top of the bounce falls inside the loop.
    for (int i = 0; i < 90; ++i)
    {
        step(*scene);
        PxReal by = ball->getGlobalPose().p.y, dy = dull->getGlobalPose().p.y;
        // The resting height is 0.5, but a ball this fast moves about 0.1 m in a step, so the
        // lowest height seen between steps can be a little higher.
        ballLanded |= by < 0.6f;
        dullLanded |= dy < 0.6f;
        if (ballLanded)
            ballPeak = std::max(ballPeak, by);
        if (dullLanded)
            dullPeak = std::max(dullPeak, dy);
    }
    EXPECT_GT(ballPeak, 1.5f) << "a restitution of 1 bounces back up";
    EXPECT_LT(dullPeak, 0.7f) << "a restitution of 0 does not";
    // Without friction the box covers 4 m/s * 1.5 s = 6 m. With a friction of 1 the other one
    // would stop after 4 * 4 / (2 * 9.81), about 0.8 m; the limit of 2 leaves room for the
    // ground's material lowering the combined value.
    EXPECT_GT(skate->getGlobalPose().p.x, 5.0f) << "no friction: keeps sliding";
    EXPECT_LT(brick->getGlobalPose().p.x, 2.0f) << "friction 1 stops it within a metre or two";
}

TEST_P(SimulationTest, EnterAndExitOnlyWithoutStay)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    PxRigidStatic* ground = addStatic(*scene, PxBoxGeometry(5, 0.5f, 5), PxTransform(PxVec3(0, -0.5f, 0)));
    PxRigidDynamic* ball = addDynamic(*scene, PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0.7f, 0)));
    // The same bits as kReportStay except 0x800, the one for "persists". The pair then reports
    // only the start and the end of the touch.
    FirstShape(ball)->setSimulationFilterData(PxFilterData(0x21400, 0, 2, 0));
    run(30);
    ball->setLinearVelocity(PxVec3(0, 8, 0));
    run(20);
    // Compares the complete list, so a single extra event while the ball rests would fail the
    // test.
    EXPECT_EQ(eventsFor(FirstShape(ground), FirstShape(ball)),
              (std::vector<PxPairFlags>{PxPairFlag::eNOTIFY_TOUCH_FOUND, PxPairFlag::eNOTIFY_TOUCH_LOST}));
}

TEST_P(SimulationTest, IgnoredPairsNeitherCollideNorReport)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    PxRigidStatic* ground = addStatic(*scene, PxBoxGeometry(5, 0.5f, 5), PxTransform(PxVec3(0, -0.5f, 0)));
    FirstShape(ground)->setSimulationFilterData(PxFilterData(0, 0, 1, 0));
    PxRigidDynamic* ghost = addDynamic(*scene, PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 1, 0)));
    // The ghost asks for reports and also sets the ignore bit. That way the empty recorder at the
    // end proves that suppression wins over the report flags.
    FirstShape(ghost)->setSimulationFilterData(PxFilterData(kReportStay, 0, 2 | kIgnoreMe, 0));
    PxRigidDynamic* quiet = addDynamic(*scene, PxSphereGeometry(0.5f), PxTransform(PxVec3(3, 1, 0)));
    run(60);
    // In 60 steps of free fall the body drops about 5 m, from 1 to roughly -4, so -1 separates
    // falling through from resting at 0.5 with plenty of room.
    EXPECT_LT(ghost->getGlobalPose().p.y, -1.0f) << "suppressed pair must not collide";
    EXPECT_NEAR(quiet->getGlobalPose().p.y, 0.5f, 0.05f) << "pair without report flags still collides";
    EXPECT_TRUE(recorder.contacts.empty());
}

// One shape at the centre of mass is simulated bare, several go in a
// compound: the shape-pair filter holds for both, and for a bare shape
// meeting a compound's children.
TEST_P(SimulationTest, IgnoredPairsHoldForBareShapesAndCompoundChildren)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    PxRigidStatic* ground = addStatic(*scene, PxBoxGeometry(20, 0.5f, 5), PxTransform(PxVec3(0, -0.5f, 0)));
    FirstShape(ground)->setSimulationFilterData(PxFilterData(0, 0, 1, 0));
    // Two shapes each: a pair both of whose children ignore the ground, and
    // one that does not.
    auto dumbbell = [&](float x, PxU32 word2) {
        // The body starts with one centred sphere, which is moved to x - 1 before a second is
        // added at x + 1. Both children get the same filter data, as a single child that still
        // collided would hold the whole body up.
        PxRigidDynamic* d = addDynamic(*scene, PxSphereGeometry(0.5f), PxTransform(PxVec3(x, 1, 0)));
        FirstShape(d)->setLocalPose(PxTransform(PxVec3(-1, 0, 0)));
        d->createShape(PxSphereGeometry(0.5f), &material, 1, 0x0B)->setLocalPose(PxTransform(PxVec3(1, 0, 0)));
        PxShape* shapes[2] = {};
        d->getShapes(shapes, 2);
        for (PxShape* shape : shapes)
            shape->setSimulationFilterData(PxFilterData(0, 0, word2, 0));
        return d;
    };
    PxRigidDynamic* ghostPair = dumbbell(-10, 2 | kIgnoreMe);
    PxRigidDynamic* solidPair = dumbbell(10, 2);
    PxRigidDynamic* ghost = addDynamic(*scene, PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(-4, 1, 0)));
    FirstShape(ghost)->setSimulationFilterData(PxFilterData(0, 0, 2 | kIgnoreMe, 0));
    PxRigidDynamic* solid = addDynamic(*scene, PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(4, 1, 0)));
    run(60);
    EXPECT_LT(ghostPair->getGlobalPose().p.y, -1.0f) << "children that ignore the ground pass through it";
    EXPECT_LT(ghost->getGlobalPose().p.y, -1.0f) << "a bare shape that ignores the ground passes through it";
    EXPECT_NEAR(solidPair->getGlobalPose().p.y, 0.5f, 0.05f);
    EXPECT_NEAR(solid->getGlobalPose().p.y, 0.5f, 0.05f);
}

// A filter shader is a plain function without state of its own, so the count has to be global. It
// is atomic because the shader may be called from a worker thread, and each test run has to reset
// it.
std::atomic<int> g_ShaderCalls{0};
// Counts the call and passes its arguments on unchanged, so pairs are treated just as with
// ReportingShader.
PxFilterFlags CountingShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
                             PxPairFlags& flags, const void* block, PxU32 size)
{
    g_ShaderCalls.fetch_add(1);
    return ReportingShader(a0, d0, a1, d1, flags, block, size);
}

TEST_P(SimulationTest, FilterShaderRunsOncePerPairAndAgainAfterRefilter)
{
    g_ShaderCalls = 0;
    scene = makeScene(*dispatcher, CountingShader, &recorder);
    PxRigidStatic* ground = addStatic(*scene, PxBoxGeometry(5, 0.5f, 5), PxTransform(PxVec3(0, -0.5f, 0)));
    // Starting 0.1 m above its resting height, the ball has landed long before the 40 steps are
    // over. The touch is thus already under way when the filter data changes.
    PxRigidDynamic* ball = addDynamic(*scene, PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0.6f, 0)));
    run(40);
    EXPECT_EQ(g_ShaderCalls.load(), 1) << "one pair, filtered once while it lasts";
    EXPECT_TRUE(recorder.contacts.empty()) << "no report flags yet";
    // New filter data: the pair is filtered again and its new flags apply,
    // the touch it already had goes on (persists, not found).
    FirstShape(ball)->setSimulationFilterData(PxFilterData(kReportStay, 0, 2, 0));
    run(3);
    EXPECT_EQ(g_ShaderCalls.load(), 2);
    // The new flags also ask for "found", so a pair that was torn down and rebuilt by the refilter
    // would show here. Three steps must give exactly three "persists".
    EXPECT_EQ(eventsFor(FirstShape(ground), FirstShape(ball)),
              (std::vector<PxPairFlags>(3, PxPairFlags(PxPairFlag::eNOTIFY_TOUCH_PERSISTS))));
}

TEST_P(SimulationTest, TriggerEnterAndExit)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    PxRigidStatic* zone = addStatic(*scene, PxBoxGeometry(1, 1, 1), PxTransform(PxVec3(0, 0, 0)),
                                    PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
    PxRigidDynamic* ball = addDynamic(*scene, PxSphereGeometry(0.25f), PxTransform(PxVec3(-3, 0, 0)));
    ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    ball->setLinearVelocity(PxVec3(6, 0, 0));  // 0.1 per step
    run(60);
    ASSERT_EQ(recorder.triggers.size(), 2u);
    const TriggerEvent& enter = recorder.triggers[0];
    const TriggerEvent& exit = recorder.triggers[1];
    EXPECT_EQ(enter.status, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(exit.status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(enter.trigger, FirstShape(zone));
    EXPECT_EQ(enter.other, FirstShape(ball));
    // Neither shape was removed, so no removal flag may be set.
    EXPECT_EQ(enter.flags, 0);
    // Enter when the sphere's surface reaches x = -1 (centre -1.25), exit
    // when it leaves x = 1 (centre 1.25).
    EXPECT_NEAR(PxReal(enter.step), 18.0f, 1.5f);
    EXPECT_NEAR(PxReal(exit.step), 43.0f, 1.5f);
    EXPECT_TRUE(recorder.contacts.empty()) << "triggers never produce contacts";
}

// Removing a body must end both its contact and its trigger overlap, and the events must say which
// side went away.
TEST_P(SimulationTest, RemovingATouchingActorReportsLostFlaggedRemoved)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    PxRigidStatic* ground = addStatic(*scene, PxBoxGeometry(5, 0.5f, 5), PxTransform(PxVec3(0, -0.5f, 0)));
    PxRigidDynamic* ball = addDynamic(*scene, PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0.55f, 0)));
    FirstShape(ball)->setSimulationFilterData(PxFilterData(kReportStay, 0, 2, 0));
    PxRigidStatic* zone = addStatic(*scene, PxBoxGeometry(1, 1, 1), PxTransform(PxVec3(0, 0.5f, 0)),
                                    PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
    run(20);
    PxShape* ballShape = FirstShape(ball);
    // The lists are emptied before the removal, so the "found" and "persists" events of the first
    // 20 steps do not count. What is left can only come from the removal.
    recorder.contacts.clear();
    recorder.triggers.clear();
    // Taking the actor out of the scene does not release it. Its shape therefore stays alive for
    // the pointer comparisons below, and the test itself releases the ball at the end.
    scene->removeActor(*ball);
    run(1);
    ASSERT_EQ(recorder.contacts.size(), 1u);
    const Event& lost = recorder.contacts[0];
    EXPECT_EQ(lost.events, PxPairFlags(PxPairFlag::eNOTIFY_TOUCH_LOST));
    const bool ballFirst = lost.s0 == ballShape;
    // The mask keeps the two bits that say which shape was removed. The expected bit follows the
    // reported order, so the check works whichever way round the pair was stored.
    EXPECT_EQ(lost.pairFlags & 3, ballFirst ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1);
    EXPECT_EQ(lost.headerFlags & 3, ballFirst ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1);
    ASSERT_EQ(recorder.triggers.size(), 1u);
    EXPECT_EQ(recorder.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(recorder.triggers[0].trigger, FirstShape(zone));
    EXPECT_EQ(recorder.triggers[0].flags, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
    (void)ground;
    ball->release();
}

// Filled in by CountRetiredShape, which is installed as a plain function pointer and so needs
// globals. The first counts freed shapes, the second those freed while something still held them;
// the second must stay 0.
int g_RetiredShapes = 0;
int g_RetiredWhileHeld = 0;
void CountRetiredShape(bool stillHeld)
{
    ++g_RetiredShapes;
    g_RetiredWhileHeld += stillHeld ? 1 : 0;
}

TEST_P(SimulationTest, NewGeometryReplacesTheBulletShapeOnlyOnceTheBodyHoldsIt)
{
    // A ball alone (the body holds its shape) and a ball with a second shape
    // (a compound holds both) get a larger radius while resting on the
    // ground: the old Bullet shape is freed only after the body has let it
    // go, and the ball settles on its new radius.
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    addStatic(*scene, PxBoxGeometry(5, 0.5f, 5), PxTransform(PxVec3(0, -0.5f, 0)));
    for (bool compound : {false, true})
    {
        PxRigidDynamic* ball = addDynamic(*scene, PxSphereGeometry(0.5f), PxTransform(PxVec3(compound ? 2.0f : -2.0f, 0.5f, 0)));
        if (compound)
            ball->createShape(PxSphereGeometry(0.1f), &material, 1, PxShapeFlags(PxShapeFlag::eSIMULATION_SHAPE));
        run(10);
        g_RetiredShapes = 0;
        g_RetiredWhileHeld = 0;
        // The observer is installed only around setGeometry, so shapes freed by other work are not
        // counted. Reading the counts right afterwards means the old shape must be freed within
        // that call.
        SetRetiredShapeObserver(&CountRetiredShape);
        FirstShape(ball)->setGeometry(PxSphereGeometry(1.0f));
        SetRetiredShapeObserver(nullptr);
        EXPECT_EQ(g_RetiredShapes, 1) << (compound ? "compound" : "single");
        EXPECT_EQ(g_RetiredWhileHeld, 0) << (compound ? "compound" : "single");
        run(60);
        // The centre rests at 0.5 when the radius grows to 1, so the ball is 0.5 m deep in the
        // ground and has to be pushed up. The small second sphere of the compound lies inside the
        // large one and never reaches the ground.
        EXPECT_NEAR(ball->getGlobalPose().p.y, 1.0f, 0.06f) << (compound ? "compound" : "single");
    }
}

TEST_P(SimulationTest, BodyControls)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    const PxReal dt = 1.0f / 60.0f;
    // Free fall: velocity grows by g dt per step.
    PxRigidDynamic* faller = addDynamic(*scene, PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 100, 0)));
    // Damped drifter without gravity: v *= 1 / (1 + c dt) per step.
    PxRigidDynamic* drifter = addDynamic(*scene, PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(50, 100, 0)));
    drifter->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    drifter->setLinearDamping(2.0f);
    drifter->setAngularDamping(0.0f);
    drifter->setLinearVelocity(PxVec3(3, 0, 0));
    // Kinematic body follows its targets exactly.
    PxRigidDynamic* mover = addDynamic(*scene, PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(-50, 0, 0)));
    mover->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);

    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    // The kinematic body is counted among the dynamic ones too: faller, drifter and mover make 3.
    // The two boxes are drifter and mover.
    EXPECT_EQ(stats.nbDynamicBodies, 3u);
    EXPECT_EQ(stats.nbKinematicBodies, 1u);
    EXPECT_EQ(stats.nbStaticBodies, 0u);
    EXPECT_EQ(stats.nbShapes[PxGeometryType::eBOX], 2u);

    for (int i = 1; i <= 10; ++i)
    {
        // A target holds for one step, so a new one is set before each. The body is expected at
        // the target right after that step, not one step later.
        mover->setKinematicTarget(PxTransform(PxVec3(-50 + 0.1f * PxReal(i), 0, 0), PxQuat(0.05f * PxReal(i), PxVec3(0, 1, 0))));
        ++recorder.step;
        step(*scene, dt);
        EXPECT_NEAR(faller->getLinearVelocity().y, -9.81f * dt * PxReal(i), 1e-3f);
        // With a damping of 2 the factor per step is 1 / (1 + 2/60), about 0.968, so the 3 m/s
        // have become about 2.16 after ten steps.
        EXPECT_NEAR(drifter->getLinearVelocity().x, 3.0f * std::pow(1.0f / (1.0f + 2.0f * dt), PxReal(i)), 1e-4f);
        PxTransform pose = mover->getGlobalPose();
        EXPECT_NEAR(pose.p.x, -50 + 0.1f * PxReal(i), 1e-4f);
        // A turn by an angle about y stores the sine of half of it, hence 0.025 for 0.05. The
        // absolute value is taken because q and -q describe the same rotation.
        EXPECT_NEAR(std::fabs(pose.q.y), std::sin(0.025f * PxReal(i)), 1e-4f);
    }
    // Impulses change the velocity by J / m at once; zero forces do nothing.
    PxRigidBodyExt::setMassAndUpdateInertia(*faller, 2.0f);
    PxVec3 before = faller->getLinearVelocity();
    // No step runs between these calls and the checks, so the change must be visible at once. The
    // impulse gives 4 / 2 = 2 m/s; the velocity change that follows ignores the mass and adds 1,
    // which makes 3.
    faller->addForce(PxVec3(4, 0, 0), PxForceMode::eIMPULSE);
    EXPECT_NEAR(faller->getLinearVelocity().x - before.x, 2.0f, 1e-5f);
    faller->addForce(PxVec3(1, 0, 0), PxForceMode::eVELOCITY_CHANGE);
    EXPECT_NEAR(faller->getLinearVelocity().x - before.x, 3.0f, 1e-5f);
    // Mass properties from the shape: a solid sphere, 2/5 m r^2.
    EXPECT_NEAR(faller->getMass(), 2.0f, 1e-6f);
    EXPECT_NEAR(faller->getMassSpaceInertiaTensor().x, 0.4f * 2.0f * 0.25f, 1e-4f);
    // Simulating twice without fetching is refused.
    Completion c;
    c.setContinuation(*scene->getTaskManager(), nullptr);
    ASSERT_TRUE(scene->simulate(dt, &c));
    const size_t errorsBefore = errors.count();
    // The refused call must return false and report an error, yet leave the running step intact,
    // so that fetchResults still succeeds for the first one.
    EXPECT_FALSE(scene->simulate(dt, nullptr));
    EXPECT_GT(errors.count(), errorsBefore);
    EXPECT_TRUE(scene->fetchResults(true));
    // The completion task is a local, and a worker may still be busy with it when fetchResults
    // returns. Waiting for the flag keeps it from being destroyed too early.
    while (!c.done.load(std::memory_order_acquire))
        std::this_thread::yield();
}

TEST_P(SimulationTest, RestingBodiesFallAsleepAndWake)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    addStatic(*scene, PxBoxGeometry(5, 0.5f, 5), PxTransform(PxVec3(0, -0.5f, 0)));
    PxRigidDynamic* box = addDynamic(*scene, PxBoxGeometry(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(0, 0.5f, 0)));
    EXPECT_FALSE(box->isSleeping());
    int steps = 0;
    // The limit of 400 steps makes a body that never falls asleep fail the check below instead of
    // hanging the test.
    while (!box->isSleeping() && steps < 400)
    {
        step(*scene);
        ++steps;
    }
    EXPECT_TRUE(box->isSleeping());
    box->addForce(PxVec3(0, 0, 0));
    EXPECT_TRUE(box->isSleeping()) << "a zero force does not wake the body";
    box->addForce(PxVec3(0, 50, 0));
    EXPECT_FALSE(box->isSleeping());
}

TEST_P(SimulationTest, ContinuousDetectionStopsFastBodiesAtStaticGeometry)
{
    scene = makeScene(*dispatcher, ReportingShader, &recorder);
    // The wall is 0.1 m thick, from 9.95 to 10.05, while the bullet moves 5 m per step. In
    // discrete steps its centre goes 0.3, 5.3, 10.3, so the sphere of radius 0.1 never overlaps
    // the wall at the end of a step.
    PxRigidStatic* wall = addStatic(*scene, PxBoxGeometry(0.05f, 5, 5), PxTransform(PxVec3(10, 0, 0)));
    FirstShape(wall)->setSimulationFilterData(PxFilterData(0, 0, 1, 0));
    struct Case
    {
        const char* name;
        bool ccd;
        bool passes;
    };
    const Case cases[] = {{"discrete tunnels", false, true}, {"continuous stops", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRigidDynamic* bullet = addDynamic(*scene, PxSphereGeometry(0.1f), PxTransform(PxVec3(0.3f, 0, 0)));
        bullet->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        bullet->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, c.ccd);
        // Continuous detection is switched on in two places, the body flag above and the bit 4 in
        // word2 here, and the two cases set or clear them together.
        FirstShape(bullet)->setSimulationFilterData(PxFilterData(0, 0, 2 | (c.ccd ? 4 : 0), 0));
        bullet->setLinearVelocity(PxVec3(300, 0, 0));  // 5 m per step
        run(4);
        EXPECT_EQ(bullet->getGlobalPose().p.x > 10.0f, c.passes) << "x = " << bullet->getGlobalPose().p.x;
        // Released before the next case starts, so the second bullet cannot run into the first.
        bullet->release();
    }
}

// The name function gives readable test names, "Inline" for 0 and "Threads2" for 2.
INSTANTIATE_TEST_SUITE_P(Dispatchers, SimulationTest, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? std::string("Inline") : "Threads" + std::to_string(info.param); });

// One worker against two and the inline dispatcher: identical poses.
TEST(SimulationDeterminism, DispatchersGiveIdenticalResults)
{
    std::vector<PxVec3> results;
    for (int workers : {0, 1, 2})
    {
        // Each pass builds everything anew, as there can be only one foundation at a time in a
        // process. The allocator and error sink are declared before it because it uses them until
        // its release.
        CountingAllocator allocator;
        CollectingErrors errors;
        PxFoundation* f = PxCreateFoundation(PX_FOUNDATION_VERSION, allocator, errors);
        ASSERT_NE(f, nullptr);
        PxPhysics* p = PxCreatePhysics(PX_PHYSICS_VERSION, *f, PxTolerancesScale());
        std::unique_ptr<PxCpuDispatcher> d;
        if (workers == 0)
            d = std::make_unique<InlineDispatcher>();
        else
            d = std::make_unique<ThreadDispatcher>(workers);
        PxSceneDesc desc(p->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = ReportingShader;
        desc.cpuDispatcher = d.get();
        PxScene* s = p->createScene(desc);
        PxMaterial* m = p->createMaterial(0.5f, 0.5f, 0.1f);
        PxRigidStatic* g = p->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        g->createShape(PxBoxGeometry(10, 0.5f, 10), &m, 1);
        s->addActor(*g);
        std::vector<PxRigidDynamic*> boxes;
        for (int i = 0; i < 6; ++i)
        {
            // The boxes start 1.1 m apart with a height of 1, every other one shifted by 0.3 and
            // each turned a bit further. They fall into an uneven pile with many contacts, where a
            // different solving order would show in the final positions.
            PxRigidDynamic* b = p->createRigidDynamic(PxTransform(PxVec3(0.3f * PxReal(i % 2), 0.6f + 1.1f * PxReal(i), 0),
                                                                 PxQuat(0.1f * PxReal(i), PxVec3(0, 1, 0))));
            b->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), &m, 1);
            PxRigidBodyExt::setMassAndUpdateInertia(*b, 1.0f);
            s->addActor(*b);
            boxes.push_back(b);
        }
        for (int i = 0; i < 120; ++i)
        {
            Completion c;
            c.setContinuation(*s->getTaskManager(), nullptr);
            ASSERT_TRUE(s->simulate(1.0f / 60.0f, &c));
            // The wait keeps this step's completion task alive until it is done, since a new one
            // is made for each step.
            while (!c.done.load(std::memory_order_acquire))
                std::this_thread::yield();
            s->fetchResults(true);
        }
        for (PxRigidDynamic* b : boxes)
            results.push_back(b->getGlobalPose().p);
        // Physics goes before the dispatcher its scene was given, and the foundation goes last.
        p->release();
        d.reset();
        f->release();
    }
    // The list holds six positions per pass: 0 to 5 inline, 6 to 11 with one worker, 12 to 17 with
    // two. They are compared without a tolerance, so even a rounding difference fails.
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(results[i], results[6 + i]) << "box " << i;
        EXPECT_EQ(results[i], results[12 + i]) << "box " << i;
    }
}
} // namespace
} // namespace kittest
