// The scene utilities' world: the behaviour tests' engine with a data
// folder the data builder fills from one description, its tag manager and
// resource manager installed (resource paths are kept lower case, as the
// engine looks them up): a named hierarchy and a textured quad as
// prefabs, a four-vertex quad mesh, a six-vertex mesh and a straight track
// of length 10 at "tracks/straight" (ground "Ground").
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scene/SceneUtil.h"
#include "tests/support/TempDir.h"

namespace scenefixture
{
namespace Z = ZeruzEngine;
using Game::Ref;

// The hierarchy prefab "Level": Root with children A (tag Obstacle, layer
// Track) holding an active X (layer Effects), an inactive X (tag
// Obstacle), and B holding C (tag Pickup, layer Track, a mesh).
constexpr int32_t kObstacleTag = 20000;
constexpr int32_t kTrackLayer = 8;
constexpr int32_t kEffectsLayer = 9;

// The audio, particle and animation classes join the scripting domain's
// assemblies once, so that their components get managed wrappers.
void JoinModuleAssemblies();

class SceneUtilFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The data folder's description; fixtures of their own content give
    // another.
    virtual const char* Description() const;

    // A fresh copy of the named prefab (by its path under the resources).
    Ref<Z::GameObject> Instance(const char* prefab);
    Ref<Z::Mesh> LoadMesh(const char* path);
    static Ref<System::String> Str(const char* text) { return rt::NewString(text); }

    zeruz_test::TempDir m_Dir;
    Ref<Game::SceneUtil> m_Util;
    std::vector<int32_t> m_Before;
};
}  // namespace scenefixture
