// Shared set-up of the scene and preload tests: the engine classes, a probe
// behaviour that records its awakes and the level-loaded message, level
// files written by the data builder into a temporary data folder, and the
// build settings naming them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "tests/support/TempDir.h"

class ResourceManager;

namespace scenetest
{
// A behaviour that records "name:awake<mode>" and "name:levelLoaded<index>".
class SceneProbe : public Behaviour
{
    ZERUZ_OBJECT_TYPE(SceneProbe)
    ZERUZ_DECLARE_TRANSFER(SceneProbe)
public:
    explicit SceneProbe(MemLabelId label) : Behaviour(label) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void AwakeFromLoad(int mode) override;
};

// What a test binary adds to the environment (the scripting host): its
// classes are registered before the object model starts, it starts after
// the environment is up and stops before it goes.  Set from a static
// constructor.
struct EnvironmentExtension
{
    void (*registerClasses)();
    void (*start)();
    void (*stop)();
};
void SetEnvironmentExtension(const EnvironmentExtension* extension);

std::vector<std::string>& Events();
// Log lines (message texts) while capturing.
std::vector<std::string>& LogLines();
void CaptureLog(bool capture);

// A level file with one root game object NAME (Transform, SceneProbe), a
// child NAME/Child and an embedded text asset NAME.txt.
std::string LevelDescription(const std::string& file, const std::string& name);

// A data folder with the given level files, the persistent manager over it
// and build settings listing Assets/Scenes/<scene>.zeruz for each.
class SceneFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void Build(const std::string& description);
    void SetBuildScenes(const std::vector<std::string>& names);
    // The resource manager stored in the file at that local ID, made the
    // context's (null when there is none).
    ResourceManager* InstallResourceManager(const std::string& file, int64_t localID);
    static int32_t InstanceIDOf(const std::string& file, int64_t localID);
    // Steps the preload manager like frames until done or the frame limit
    // (and at least a minute) has passed; -1 when it never was.
    int RunFrames(bool (*until)(void*), void* context, int limit);

    zeruz_test::TempDir m_Dir;
    int m_Sweeps = 0;
};
int& SweepCount();
}
