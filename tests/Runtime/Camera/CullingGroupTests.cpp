// Culling groups against a box-shaped view: visibility and distance bands
// per sphere, the groups a camera sends events for, the two batches per
// culled camera, and the global list's slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace cullinggrouptest
{
// Registration and object model start-up run once per test program here, because they are
// process-wide; whatever must be fresh for each test is built in the fixture's SetUp instead.
class CullingGroupEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRenderTextureClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Only the registration matters, so the pointer itself is never read. GoogleTest takes ownership
// of the environment and deletes it, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const s_CullingGroupEnvironment = testing::AddGlobalTestEnvironment(new CullingGroupEnvironment);

struct SentBatch
{
    // Used for identity only: SentTo compares it and never dereferences it.
    CullingGroup* group;
    // A copy of the sink's array, so a test can read the events after the cull that sent them has
    // returned.
    std::vector<CullingGroupEvent> events;
};
std::vector<SentBatch>& Sent()
{
    // The sink is a plain function pointer without a context argument, so it reaches the record
    // through this shared static. It outlives each test and therefore has to be cleared.
    static std::vector<SentBatch> s_Sent;
    return s_Sent;
}
void RecordCullingGroupEvents(CullingGroup& group, const CullingGroupEvent* events, int count)
{
    // A count of 0 still adds an entry with no events. The tests count batches, so empty ones must
    // not be dropped.
    Sent().push_back(SentBatch{&group, std::vector<CullingGroupEvent>(events, events + count)});
}

// Inside when -10 <= x, y <= 10 and 0 <= z <= 100.
CullingParameters BoxView()
{
    CullingParameters p;
    // Each plane is an inward normal and an offset, and a point is inside when dot(normal, point)
    // + offset >= 0. For x = 10.5 the second plane gives -0.5, so a sphere of radius 1 there still
    // touches the box; x = 30 gives -20 and is out.
    const Plane planes[6] = {{Vector3f(1, 0, 0), 10},  {Vector3f(-1, 0, 0), 10}, {Vector3f(0, 1, 0), 10},
                             {Vector3f(0, -1, 0), 10}, {Vector3f(0, 0, 1), 0},   {Vector3f(0, 0, -1), 100}};
    for (int i = 0; i < 6; ++i)
        p.cullingPlanes[i] = planes[i];
    p.cullingPlaneCount = 6;
    return p;
}

class CullingGroupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateJobQueue("Job", "Worker", 1);
        SetCullingGroupEventSink(&RecordCullingGroupEvents);
        Sent().clear();
        for (GameObject*& go : m_Cameras)
            go = CreateGameObjectWithHideFlags("Camera", true, 0, {"Transform", "Camera"});
    }
    void TearDown() override
    {
        // The fixture owns the groups made by Group(). They are still enabled in most tests, so
        // the check below holds only if deleting a group also takes it out of the global list.
        for (CullingGroup* g : m_Groups)
            delete g;
        EXPECT_TRUE(GetCullingGroups().empty());
        for (GameObject* go : m_Cameras)
            DestroyObject(go);
        CleanupRenderManager();
        SetCullingGroupEventSink(nullptr);
        DestroyJobQueue();
    }
    int32_t CameraID(int i) const { return m_Cameras[i]->QueryComponent<Camera>()->GetInstanceID(); }
    // The group reads the caller's array at every cull instead of keeping its own copy, as a test
    // that moves a sphere in place relies on. The vector must not be resized or destroyed while a
    // cull can still follow. The returned group belongs to m_Groups, so tests must not delete it.
    CullingGroup* Group(std::vector<CullingGroupSphere>& spheres, int32_t camera)
    {
        CullingGroup* g = new CullingGroup();
        g->SetBoundingSpheres(spheres.data(), int(spheres.size()));
        g->SetTargetCamera(camera);
        g->SetEnabled(true);
        m_Groups.push_back(g);
        return g;
    }
    // Takes an index into m_Cameras, not an instance ID. The whole global list is passed and the
    // view is the same box for either camera; only the ID decides which groups are addressed.
    // States and events are read as soon as this returns.
    void Cull(int camera)
    {
        const CullingParameters view = BoxView();
        CullCullingGroups(GetCullingGroups(), view, CameraID(camera), nullptr, JobWaitHandle());
    }
    // Keeps the order of sending, so element 0 is the first batch. The result is a copy and
    // survives a later Sent().clear().
    std::vector<SentBatch> SentTo(CullingGroup* g) const
    {
        std::vector<SentBatch> out;
        for (const SentBatch& b : Sent())
            if (b.group == g)
                out.push_back(b);
        return out;
    }

    GameObject* m_Cameras[2] = {};
    std::vector<CullingGroup*> m_Groups;
};

TEST_F(CullingGroupTest, SpheresGetVisibilityAndDistanceBands)
{
    // Distances 10 and 20 from the origin.
    std::vector<CullingGroupSphere> spheres = {
        {0, 0, 5, 1},     // inside, band 0
        {0, 0, 15, 1},    // inside, band 1 (15 > 10 + 1)
        {0, 0, 10.5f, 1}, // inside, band 0 (10.5 is within 10 + 1)
        {0, 0, 50, 1},    // beyond the last distance: band 2, invisible
        {30, 0, 5, 1},    // outside the view, band 2
        {10.5f, 0, 5, 1}, // touching the view: inside, band 1
    };
    CullingGroup* g = Group(spheres, CameraID(0));
    const float distances[2] = {10, 20};
    // The radius counts in the sphere's favour: the last sphere is about 11.6 from the origin,
    // more than 10 + 1, hence band 1, while 50 - 1 is still past 20, hence band 2.
    g->SetBoundingDistances(distances, 2);
    std::vector<CullingGroupSphere> copy = spheres;
    CullingGroup* beyond = Group(copy, CameraID(0));
    beyond->SetBoundingDistances(distances, 2);
    // Changes only the sphere at z = 50, which is in the box but past the last distance. The one
    // at x = 30 stays invisible because the planes reject it.
    beyond->SetBeyondBandsVisible(true);
    std::vector<CullingGroupSphere> plain = spheres;
    CullingGroup* noDistances = Group(plain, CameraID(0));
    Cull(0);
    // A state is the visible bit combined with the band number. V has to remain a compile-time
    // constant, since V | 1 is an int and the braces below accept it as uint8_t only when its
    // value is known to fit.
    const uint8_t V = kCullingGroupVisibleBit;
    const std::vector<uint8_t> want = {V | 0, V | 1, V | 0, 2, 2, V | 1};
    const std::vector<uint8_t> wantBeyond = {V | 0, V | 1, V | 0, V | 2, 2, V | 1};
    const std::vector<uint8_t> wantPlain = {V, V, V, V, 0, V};
    for (int i = 0; i < int(spheres.size()); ++i)
    {
        EXPECT_EQ(g->GetState(i), want[size_t(i)]) << "sphere " << i;
        EXPECT_EQ(beyond->GetState(i), wantBeyond[size_t(i)]) << "sphere " << i;
        EXPECT_EQ(noDistances->GetState(i), wantPlain[size_t(i)]) << "sphere " << i;
    }
}

TEST_F(CullingGroupTest, EventsComeInTwoBatchesPerCulledCameraAndOnlyForItsGroups)
{
    std::vector<CullingGroupSphere> mine = {{0, 0, 5, 1}, {0, 0, 50, 1}, {30, 0, 5, 1}};
    std::vector<CullingGroupSphere> other = mine;
    CullingGroup* forThis = Group(mine, CameraID(0));
    // One distance makes two bands: 0 up to 20 and 1 beyond it.
    const float distances[1] = {20};
    forThis->SetBoundingDistances(distances, 1);
    CullingGroup* forOther = Group(other, CameraID(1));
    Cull(0);
    // The other camera's group is neither tested nor told anything.
    EXPECT_TRUE(SentTo(forOther).empty());
    // The same sphere is visible to the first group, so 0 here shows that this group was skipped.
    EXPECT_EQ(forOther->GetState(0), 0);
    std::vector<SentBatch> batches = SentTo(forThis);
    ASSERT_EQ(batches.size(), 2u);
    // First the change into visibility, then the band changes of the far
    // sphere and of the one outside the view, both invisible in band 1.
    ASSERT_EQ(batches[0].events.size(), 1u);
    EXPECT_EQ(batches[0].events[0].index, 0);
    EXPECT_EQ(batches[0].events[0].previousState, 0);
    EXPECT_EQ(batches[0].events[0].currentState, kCullingGroupVisibleBit);
    ASSERT_EQ(batches[1].events.size(), 2u);
    EXPECT_EQ(batches[1].events[0].index, 1);
    EXPECT_EQ(batches[1].events[0].currentState, 1);
    EXPECT_EQ(batches[1].events[1].index, 2);
    EXPECT_EQ(batches[1].events[1].currentState, 1);
    // The previous state has already caught up with the current one when the cull returns, so the
    // next cull compares against it and finds no change.
    EXPECT_EQ(forThis->GetPreviousState(1), 1);

    // Nothing changed: still two empty batches.
    Sent().clear();
    Cull(0);
    batches = SentTo(forThis);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_TRUE(batches[0].events.empty());
    EXPECT_TRUE(batches[1].events.empty());

    // The sphere leaves the view: a change out of visibility is in the
    // second batch only.
    mine[0].x = 40;
    Sent().clear();
    Cull(0);
    batches = SentTo(forThis);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_TRUE(batches[0].events.empty());
    ASSERT_EQ(batches[1].events.size(), 1u);
    // Visibility and band change together but give one event: at x = 40 the sphere is outside the
    // box and also past 20, so its state goes from the visible bit to 1.
    EXPECT_EQ(batches[1].events[0].previousState, kCullingGroupVisibleBit);
    EXPECT_EQ(batches[1].events[0].currentState, 1);
}

TEST_F(CullingGroupTest, DisablingAMiddleGroupMovesTheLastIntoItsSlot)
{
    std::vector<CullingGroupSphere> spheres = {{0, 0, 5, 1}};
    CullingGroup* a = Group(spheres, 0);
    CullingGroup* b = Group(spheres, 0);
    CullingGroup* c = Group(spheres, 0);
    // The list goes from a, b, c to a, c: c's index drops from 2 to 1 and must be updated with the
    // move, while b gets -1 to mark it as unlisted.
    b->SetEnabled(false);
    EXPECT_EQ(GetCullingGroups(), (std::vector<CullingGroup*>{a, c}));
    EXPECT_EQ(c->GetIndex(), 1);
    EXPECT_EQ(b->GetIndex(), -1);
    // Disabling twice must change nothing; the index is already -1 and cannot be used as a slot.
    b->SetEnabled(false);
    EXPECT_EQ(GetCullingGroups().size(), 2u);
    // Here the removed group is itself the last, so no other group moves.
    c->SetEnabled(false);
    EXPECT_EQ(GetCullingGroups(), (std::vector<CullingGroup*>{a}));
    EXPECT_EQ(a->GetIndex(), 0);
    b->SetEnabled(true);
    // Enabling again appends at the end; the group does not return to a remembered slot.
    EXPECT_EQ(b->GetIndex(), 1);
    // A group without a resolving camera is tested for bands only and
    // sends nothing.
    Cull(0);
    EXPECT_TRUE(Sent().empty());
    // The sphere lies inside the box, yet the visible bit stays clear, and without distances the
    // band is 0.
    EXPECT_EQ(a->GetState(0), 0);
}

TEST_F(CullingGroupTest, ACameraCullTestsTheGroupsBeforeTheScene)
{
    SetGfxDevice(CreateNullGfxDevice());
    // The camera at the origin looks along +z: a sphere 5 ahead is seen,
    // one behind is not.
    std::vector<CullingGroupSphere> spheres = {{0, 0, 5, 1}, {0, 0, -5, 1}};
    CullingGroup* g = Group(spheres, CameraID(0));
    CullResults results;
    // Goes through the camera's own cull, so the planes come from the camera and not from BoxView.
    m_Cameras[0]->QueryComponent<Camera>()->Cull(results, 0);
    EXPECT_EQ(g->GetState(0), kCullingGroupVisibleBit);
    EXPECT_EQ(g->GetState(1), 0);
    EXPECT_EQ(SentTo(g).size(), 2u);
    // The address is taken while the device is still set, and the global is reset before the
    // delete so that it never points to a destroyed device.
    GfxDevice* device = &GetGfxDevice();
    SetGfxDevice(nullptr);
    delete device;
}

TEST_F(CullingGroupTest, AnUndisposedGroupIsReportedAndFreedFromTheList)
{
    std::vector<CullingGroupSphere> spheres = {{0, 0, 5, 1}};
    // Made without Group(), because the call under test frees it and TearDown would otherwise
    // delete it a second time.
    CullingGroup* g = new CullingGroup();
    g->SetBoundingSpheres(spheres.data(), 1);
    g->SetEnabled(true);
    LogCapture log;
    DestroyUndisposedCullingGroup(g);
    EXPECT_TRUE(GetCullingGroups().empty());
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message,
              "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.");
}
}  // namespace cullinggrouptest
