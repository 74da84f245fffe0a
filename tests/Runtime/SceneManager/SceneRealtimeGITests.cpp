// Scene loads and unloads as realtime GI sees them: the scene's GI data read
// on the loading thread from the loaded lightmap settings' mapping, the
// synchronisation after integration and after unloading.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/SceneLighting.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Interfaces/IRealtimeGI.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "tests/Runtime/SceneManager/SceneTestEnvironment.h"

namespace
{
// Adds the classes the GI levels need, lightmap settings and light probes, and installs the scene
// lighting.
void RegisterGIClasses()
{
    RegisterLightmapSettingsClass();
    RegisterLightProbesClass();
    InstallSceneLighting();
}
void GINothing() {}
const scenetest::EnvironmentExtension s_GIExtension{&RegisterGIClasses, &GINothing, &GINothing};
// Runs while static objects are initialised, before main, so the extension is in place before any
// fixture is set up. Only the side effect matters, hence the unused flag.
[[maybe_unused]] const bool s_GIExtended = [] {
    scenetest::SetEnvironmentExtension(&s_GIExtension);
    return true;
}();

// Each call as "name handle", with "(loading)" for a call made off the
// test's thread and what the mapping held.
class RecordingGI final : public IEnlighten
{
public:
    bool UpdateRendererEmissiveColor(Renderer&, const ColorRGBAf&) override { return false; }
    void BeginSceneLoad() override { Note("BeginSceneLoad"); }
    void GetSceneGIDataFolder(int32_t handle, core::string& folder) override
    {
        Note("GetSceneGIDataFolder " + std::to_string(handle));
        // A fixed marker: when it turns up in the LoadSceneGIData entry, the folder was handed
        // from this call to that one.
        folder = "the folder";
    }
    bool LoadSceneGIData(int32_t handle, const core::string& folder, const EnlightenSceneMapping& mapping) override
    {
        // Records the number of systems at the time of the call, since the mapping may change
        // later.
        Note("LoadSceneGIData " + std::to_string(handle) + " " + std::string(folder.c_str()) + " systems " + std::to_string(mapping.m_Systems.size()));
        return true;
    }
    void UpdateAllSystemsAlbedo() override { Note("UpdateAllSystemsAlbedo"); }
    void InvalidateEnvironment() override { Note("InvalidateEnvironment"); }
    void OnSceneLoaded(int32_t handle) override { Note("OnSceneLoaded " + std::to_string(handle)); }
    void SynchronizeSystems(int32_t handle, const core::string& path, const EnlightenSceneMapping& mapping) override
    {
        Note("SynchronizeSystems " + std::to_string(handle) + " '" + std::string(path.c_str()) + "' systems " + std::to_string(mapping.m_Systems.size()));
    }

    // Swapping empties the log under the lock, so each check sees only the calls made since the
    // previous one.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> out;
        out.swap(m_Calls);
        return out;
    }

private:
    // Called from the loading thread as well as from the test's thread, so the log is guarded by
    // the mutex.
    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back(std::this_thread::get_id() == m_Main ? call : call + " (loading)");
    }
    // Set when the fixture is constructed, which gtest does on the thread that runs the test body.
    // A call from another thread gets the "(loading)" suffix.
    std::thread::id m_Main = std::this_thread::get_id();
    std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
};

// Leaves building the levels to the test, since their lightmap settings are what it varies.
class SceneRealtimeGI : public scenetest::SceneFixture
{
protected:
    void SetUp() override
    {
        scenetest::SceneFixture::SetUp();
        SetIEnlighten(&m_GI);
    }
    void TearDown() override
    {
        // The global pointer is cleared before the base teardown, so nothing done there is sent to
        // the recorder, which ends with the fixture.
        SetIEnlighten(nullptr);
        scenetest::SceneFixture::TearDown();
    }
    RuntimeScene* Load(int index, int mode)
    {
        SceneLoadParameters p;
        p.mode = mode;
        LoadSceneOperation* op = GetSceneManager().LoadSceneByBuildIndexOrName("", index, p, true);
        EXPECT_NE(op, nullptr);
        if (op == nullptr)
            return nullptr;
        // One update completes the load, including the part on the loading thread, so a Take after
        // Load sees the whole sequence.
        GetPreloadManager().UpdatePreloading();
        EXPECT_TRUE(op->IsDone());
        RuntimeScene* scene = op->GetScene();
        op->Release();
        return scene;
    }
    // Returns description lines without a "file" line of their own, so they must directly follow
    // the level they belong to.
    static std::string Settings(const char* realtime, const char* folder)
    {
        return std::string("object 30 LightmapSettings\nrealtimelightmaps ") + realtime + "\ngifixture " + folder + "\n";
    }

    RecordingGI m_GI;
};

TEST_F(SceneRealtimeGI, TheLoadingThreadReadsTheGIDataAndTheMainThreadSynchronises)
{
    Build(scenetest::LevelDescription("level0", "Lit") + Settings("1", "Assets/Scenes/GI/Lit") + scenetest::LevelDescription("level1", "Off") +
          Settings("0", "Assets/Scenes/GI/Off") + scenetest::LevelDescription("level2", "Plain"));
    SetBuildScenes({"Lit", "Off", "Plain"});

    RuntimeScene* lit = Load(0, kSceneLoadSingle);
    ASSERT_NE(lit, nullptr);
    const std::string h = std::to_string(lit->handle);
    // Only OnSceneLoaded lacks the suffix: the reading happens on the loading thread and the final
    // step on the test's thread. "systems 1" is the one system of this level's own settings.
    EXPECT_EQ(m_GI.Take(), (std::vector<std::string>{"BeginSceneLoad (loading)", "GetSceneGIDataFolder " + h + " (loading)",
                               "LoadSceneGIData " + h + " the folder systems 1 (loading)", "UpdateAllSystemsAlbedo (loading)",
                               "InvalidateEnvironment (loading)", "OnSceneLoaded " + h}));

    // Realtime lightmaps off: the data is still read, the albedo and the
    // environment are left alone.  The additive scene's system joins the
    // active settings' mapping before the synchronisation.
    RuntimeScene* off = Load(1, kSceneLoadAdditive);
    ASSERT_NE(off, nullptr);
    const std::string o = std::to_string(off->handle);
    EXPECT_EQ(m_GI.Take(), (std::vector<std::string>{"BeginSceneLoad (loading)", "GetSceneGIDataFolder " + o + " (loading)",
                               "LoadSceneGIData " + o + " the folder systems 1 (loading)", "OnSceneLoaded " + o}));
    ASSERT_NE(GetLightmapSettingsPtr(), nullptr);
    // One system from Lit plus one from Off. Unloading Off takes its system out again, so the next
    // check expects "systems 1".
    EXPECT_EQ(GetLightmapSettingsPtr()->GetEnlightenSceneMapping().m_Systems.size(), 2u);

    // Unloading it synchronises with what is left, with an empty path.
    ASSERT_TRUE(GetSceneManager().UnloadScene(off, 0));
    // No suffix, so the synchronisation runs on the thread that called UnloadScene. It carries the
    // handle of the scene that was unloaded.
    EXPECT_EQ(m_GI.Take(), (std::vector<std::string>{"SynchronizeSystems " + o + " '' systems 1"}));

    // A scene without lightmap settings reads no GI data.
    RuntimeScene* plain = Load(2, kSceneLoadAdditive);
    ASSERT_NE(plain, nullptr);
    // level2 was built without a Settings block, so the folder query and the data load are
    // missing, while the calls at the start and end still come.
    EXPECT_EQ(m_GI.Take(), (std::vector<std::string>{"BeginSceneLoad (loading)", "OnSceneLoaded " + std::to_string(plain->handle)}));
}
} // namespace
