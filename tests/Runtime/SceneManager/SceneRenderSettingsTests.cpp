// Scenes carrying their own render settings, loaded on the loading thread:
// the active scene's fog reaches the global shader state at once.
#include <gtest/gtest.h>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "tests/Runtime/SceneManager/SceneTestEnvironment.h"

namespace
{
void RegisterSceneLightingClasses()
{
    RegisterLightClass();
    RegisterRenderSettingsClass();
}
void SceneLightingNothing() {}
// The environment calls start and stop without testing them for null, so a member with nothing to
// do has to be an empty function.
const scenetest::EnvironmentExtension s_SceneLighting{&RegisterSceneLightingClasses, &SceneLightingNothing, &SceneLightingNothing};
// Runs during static initialization, before the test runner reaches the environment's SetUp, where
// the pointer is read. Set any later, the light and render settings classes would miss their
// registration.
[[maybe_unused]] const bool s_SceneLightingExtended = [] {
    scenetest::SetEnvironmentExtension(&s_SceneLighting);
    return true;
}();

class SceneRenderSettings : public scenetest::SceneFixture
{
protected:
    // The final true asks for a forced load, which is why a single UpdatePreloading is expected to
    // finish it. The scene pointer is read before Release, because the operation may not outlive
    // that call.
    RuntimeScene* Load(int index, int mode)
    {
        SceneLoadParameters p;
        p.mode = mode;
        LoadSceneOperation* op = GetSceneManager().LoadSceneByBuildIndexOrName("", index, p, true);
        EXPECT_NE(op, nullptr);
        if (op == nullptr)
            return nullptr;
        GetPreloadManager().UpdatePreloading();
        EXPECT_TRUE(op->IsDone());
        RuntimeScene* scene = op->GetScene();
        op->Release();
        return scene;
    }
};

TEST_F(SceneRenderSettings, TheActiveScenesFogTakesEffectWithoutAFrameOfDelay)
{
    // The appended lines join the level whose "file" line came last. Local ID 20 stays clear of 1
    // to 6, which LevelDescription already uses.
    Build(scenetest::LevelDescription("level0", "Linear") + "object 20 RenderSettings\nfog 1\nfogmode 1\nfogstart 2\nfogend 12\n" +
          scenetest::LevelDescription("level1", "Dense") + "object 20 RenderSettings\nfog 1\nfogmode 3\nfogdensity 0.25\n");
    SetBuildScenes({"Linear", "Dense"});

    RuntimeScene* linear = Load(0, kSceneLoadSingle);
    ASSERT_NE(linear, nullptr);
    ASSERT_NE(GetRenderSettings(), nullptr);
    EXPECT_EQ(GetRenderSettings()->m_FogMode, 1);
    EXPECT_TRUE(IsGlobalShaderKeywordEnabled("FOG_LINEAR"));

    RuntimeScene* dense = Load(1, kSceneLoadAdditive);
    ASSERT_NE(dense, nullptr);
    EXPECT_TRUE(IsGlobalShaderKeywordEnabled("FOG_LINEAR")) << "an additive scene is not active";
    // No UpdatePreloading runs between the switch and the checks, so the keywords have to change
    // inside SetActiveScene itself.
    ASSERT_TRUE(GetSceneManager().SetActiveScene(dense));
    EXPECT_FALSE(IsGlobalShaderKeywordEnabled("FOG_LINEAR"));
    EXPECT_TRUE(IsGlobalShaderKeywordEnabled("FOG_EXP2"));
    ASSERT_TRUE(GetSceneManager().SetActiveScene(linear));
    EXPECT_TRUE(IsGlobalShaderKeywordEnabled("FOG_LINEAR"));
    EXPECT_FALSE(IsGlobalShaderKeywordEnabled("FOG_EXP2"));
}
} // namespace
