// Culling groups over seeded random spheres at 1 and 4 workers: the state
// bytes match each other and the scalar tests run in one piece.  Also run
// under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"

namespace cullinggroupthreadtest
{
// Brings up the engine modules once for the whole test program, so the test can create a real
// camera object. Class registration comes before InitializeObjectModel. Teardown cleans up the
// render manager while the object model still exists, then unwinds the rest.
class CullingGroupThreadEnvironment : public testing::Environment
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
// GoogleTest takes ownership of the environment. The pointer exists only so that registration
// happens during static initialisation, before the tests run.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new CullingGroupThreadEnvironment);

int g_BatchesSent = 0;
void CountCullingGroupBatches(CullingGroup&, const CullingGroupEvent*, int) { ++g_BatchesSent; }

// A tilted box: -20 <= x + 0.2 z <= 20, -15 <= y <= 15, 1 <= z <= 80.
CullingParameters TiltedView()
{
    CullingParameters p;
    // The slanted normal (1, 0, 0.2) has length sqrt(1 + 0.04), so this factor makes it a unit
    // vector. The distance 20 is scaled by it too, which keeps the plane at x + 0.2 z = 20.
    const float n = 1.0f / std::sqrt(1.04f);
    const Plane planes[6] = {{Vector3f(n, 0, 0.2f * n), 20 * n}, {Vector3f(-n, 0, -0.2f * n), 20 * n}, {Vector3f(0, 1, 0), 15},
                             {Vector3f(0, -1, 0), 15},          {Vector3f(0, 0, 1), -1},               {Vector3f(0, 0, -1), 80}};
    for (int i = 0; i < 6; ++i)
        p.cullingPlanes[i] = planes[i];
    p.cullingPlaneCount = 6;
    return p;
}

TEST(CullingGroupThreads, StatesAreIdenticalAtOneAndFourWorkersAndMatchTheScalarTests)
{
    GameObject* cameraObject = CreateGameObjectWithHideFlags("Camera", true, 0, {"Transform", "Camera"});
    const int32_t camera = cameraObject->QueryComponent<Camera>()->GetInstanceID();
    std::mt19937 rng(98);
    // After scaling, x spans -20 to 50, y -12 to 30 and z -40 to 100, so spheres fall on both
    // sides of the view's planes. The braced initialiser fixes the draw order as x, y, z, radius.
    std::uniform_real_distribution<float> pos(-40.0f, 100.0f), radius(0.0f, 4.0f);
    const int sizes[3] = {5000, 3000, 2000};
    std::vector<CullingGroupSphere> spheres[3];
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < sizes[g]; ++i)
            spheres[g].push_back(CullingGroupSphere{pos(rng) * 0.5f, pos(rng) * 0.3f, pos(rng), radius(rng)});
    const float distances[3] = {10, 30, 60};
    const CullingParameters view = TiltedView();

    // The expected states: the scalar tests over each whole group.
    std::vector<uint8_t> expected[3];
    for (int g = 0; g < 3; ++g)
    {
        expected[g].assign(spheres[g].size(), 0);
        // Group 2 runs without distance bands, here and in the culled groups below, so its bytes
        // start at zero and take only the visibility result.
        const int distanceCount = g == 2 ? 0 : 3;
        if (distanceCount > 0)
            CullingGroupTestDistances(Vector3f(0, 0, 0), distances, distanceCount, spheres[g].data(), expected[g].data(), sizes[g]);
        // Works on the same bytes as the distance test, so band and visible bit end up together in
        // one state.
        CullingGroupTestVisibility(view, spheres[g].data(), expected[g].data(), sizes[g]);
        // Only group 0 has bands and also hides what lies beyond them. Three distances give bands
        // 0 to 2, so a band of 3 or more means past 60 and loses the visible bit. Group 1 keeps
        // it.
        if (g == 0)
            for (uint8_t& s : expected[g])
                if ((s & kCullingGroupBandMask) >= 3)
                    s = uint8_t(s & ~kCullingGroupVisibleBit);
    }

    std::vector<uint8_t> seen[2][3];
    for (int run = 0; run < 2; ++run)
    {
        CreateJobQueue("Job", "Worker", run == 0 ? 1 : 4);
        SetCullingGroupEventSink(&CountCullingGroupBatches);
        g_BatchesSent = 0;
        // Declared inside the loop, so the four-worker run starts from new groups and inherits no
        // state from the first run.
        CullingGroup groups[3];
        for (int g = 0; g < 3; ++g)
        {
            groups[g].SetBoundingSpheres(spheres[g].data(), sizes[g]);
            groups[g].SetTargetCamera(camera);
            if (g != 2)
                groups[g].SetBoundingDistances(distances, 3);
            groups[g].SetBeyondBandsVisible(g == 1);
            groups[g].SetEnabled(true);
        }
        CullCullingGroups(GetCullingGroups(), view, camera, nullptr, JobWaitHandle());
        // Checked inside the loop, so the number of batches must not depend on the worker count
        // either.
        EXPECT_EQ(g_BatchesSent, 6);
        for (int g = 0; g < 3; ++g)
            for (int i = 0; i < sizes[g]; ++i)
                seen[run][g].push_back(groups[g].GetState(i));
        // The sink is removed and the groups are disabled before the job queue goes and before the
        // array leaves scope.
        SetCullingGroupEventSink(nullptr);
        for (CullingGroup& g : groups)
            g.SetEnabled(false);
        DestroyJobQueue();
    }
    int visible = 0;
    for (int g = 0; g < 3; ++g)
    {
        EXPECT_EQ(seen[0][g], seen[1][g]) << "group " << g;
        // Comparing one run with the scalar result is enough, because the line above ties both
        // runs together.
        EXPECT_EQ(seen[0][g], expected[g]) << "group " << g;
        for (uint8_t s : seen[0][g])
            visible += (s & kCullingGroupVisibleBit) != 0 ? 1 : 0;
    }
    // The scene is neither all in nor all out of view.
    EXPECT_GT(visible, 500);
    // There are 10000 spheres in total, so at least 501 must be visible and at least 501 hidden.
    // Otherwise a cull that passes or drops everything could match unnoticed.
    EXPECT_LT(visible, 9500);
    DestroyObject(cameraObject);
}
}  // namespace cullinggroupthreadtest
