// The shadow-map pass over the null device's temporary render-texture pool:
// command buffers attached to a light's events run where the pass draws the
// light's map and its splits, each only for the shadow passes it names.
#include <gtest/gtest.h>

#include <vector>

#include "tests/Runtime/Camera/ShadowMapPassTestScene.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace
{
using namespace rendertexturetest;
using namespace shadowpasstest;

const testing::Environment* const s_ShadowPassEnvironment = testing::AddGlobalTestEnvironment(new RenderTextureEnvironmentSetup);

// Light types of the pass.
constexpr int kPassDirectional = 1, kPassPoint = 2, kPassSpot = 0;

class ShadowMapPassEvents : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        GetGraphicsCaps().maxCubeMapSize = 2048;
        m_Scene = NewScene();
    }
    void TearDown() override
    {
        DeleteScene(m_Scene);
        RenderTextureTest::TearDown();
    }
    std::vector<int> Render(int type, const float position[3], const float forward[3], int32_t id)
    {
        bool gotMap = false;
        std::vector<int> trace = RenderLight(*m_Scene, type, position, forward, id, &gotMap);
        EXPECT_TRUE(gotMap) << "the light got no map";
        return trace;
    }
    Scene* m_Scene = nullptr;
};

TEST_F(ShadowMapPassEvents, SpotLightRunsItsEventsAroundTheMapAndItsOneSplit)
{
    const float position[3] = {5, 8, 15}, down[3] = {0, -1, 0};
    Attach(*m_Scene, 9101, 0, ~0u, 100);
    Attach(*m_Scene, 9101, 4, 1024u, 104);
    Attach(*m_Scene, 9101, 5, 1024u, 105);
    Attach(*m_Scene, 9101, 1, 1024u, 101);
    // Passes of other light types never run for a spot map.
    Attach(*m_Scene, 9101, 4, 63u | 960u, 999);
    // The screen-space events are not this pass's.
    Attach(*m_Scene, 9101, 2, ~0u, 998);
    EXPECT_EQ(Render(kPassSpot, position, down, 9101), (std::vector<int>{100, 104, 105, 101}));
}

TEST_F(ShadowMapPassEvents, PointLightRunsTheFaceEventsOfTheFacesItsBuffersName)
{
    const float position[3] = {5, 3, 15}, ahead[3] = {0, 0, 1};
    Attach(*m_Scene, 9102, 0, 63u, 100);
    Attach(*m_Scene, 9102, 4, 1u << 2, 42);
    Attach(*m_Scene, 9102, 5, ~0u, 5);
    Attach(*m_Scene, 9102, 1, 1u, 101);
    EXPECT_EQ(Render(kPassPoint, position, ahead, 9102), (std::vector<int>{100, 5, 5, 42, 5, 5, 5, 5, 101}));
}

TEST_F(ShadowMapPassEvents, DirectionalLightRunsOneSplitEventPerCascade)
{
    SetShadowCascades(*m_Scene, 2);
    const float origin[3] = {0, 0, 0}, slant[3] = {0.2f, -1, 0.3f};
    Attach(*m_Scene, 9103, 0, 960u, 100);
    Attach(*m_Scene, 9103, 4, 64u, 40);
    Attach(*m_Scene, 9103, 4, 128u, 41);
    Attach(*m_Scene, 9103, 5, 1024u, 999);
    Attach(*m_Scene, 9103, 1, ~0u, 101);
    EXPECT_EQ(Render(kPassDirectional, origin, slant, 9103), (std::vector<int>{100, 40, 41, 101}));
}
} // namespace
