// The scene utilities' name search over a 1,000-node hierarchy (the engine
// fills the class-wide list, the script compares each object's name)
// against a plain depth-first walk of the same engine Transforms comparing
// the same names, in one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "bench/game/ScriptWorld.h"
#include "game/scene/SceneUtil.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
namespace Z = ZeruzEngine;
using Game::Ref;

constexpr int kNodes = 1000;

// Ten children under the root, each holding a chain of ten holding nine
// leaves each: 1 + 10 + 100 + 889 = 1,000 nodes; the searched name is the
// last one the walk meets.
struct FindChildWorld
{
    GameObject* root = nullptr;
    Z::GameObject* managedRoot = nullptr;
    System::String* name = nullptr;
    std::string last;

    FindChildWorld()
    {
        gamebench::StartScriptWorld();

        int made = 0;
        auto make = [&](Transform* parent) {
            const std::string n = "Node" + std::to_string(made++);
            GameObject* go = CreateGameObjectWithComponents(n.c_str(), {"Transform"});
            if (parent != nullptr)
                go->QueryComponent<Transform>()->SetParent(parent, false);
            last = n;
            return go->QueryComponent<Transform>();
        };
        Transform* top = make(nullptr);
        root = &top->GetGameObject();
        for (int i = 0; i < 10 && made < kNodes; ++i)
        {
            Transform* child = make(top);
            for (int j = 0; j < 10 && made < kNodes; ++j)
            {
                Transform* grand = make(child);
                for (int k = 0; k < 9 && made < kNodes; ++k)
                    make(grand);
            }
        }
        managedRoot = static_cast<Z::GameObject*>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(root)));
        name = rt::NewString(last.c_str());
        // Kept alive for the process.
        RuntimeGCHandleNew(managedRoot, false);
        RuntimeGCHandleNew(name, false);
    }
};

FindChildWorld& World()
{
    static FindChildWorld world;
    return world;
}

void BM_SceneUtilFindChildByName(benchmark::State& state)
{
    FindChildWorld& w = World();
    for (auto _ : state)
    {
        Ref<Z::GameObject> found = Game::SceneUtil::FindChildByName(w.managedRoot, w.name, false);
        benchmark::DoNotOptimize(found.Get());
    }
}

const GameObject* FindDepthFirst(const Transform& t, const char* name)
{
    const GameObject& go = t.GetGameObject();
    if (go.IsActive() && std::strcmp(go.GetName(), name) == 0)
        return &go;
    for (size_t i = 0; i < t.GetChildCount(); ++i)
        if (const GameObject* found = FindDepthFirst(*t.GetChild(i), name))
            return found;
    return nullptr;
}

void BM_PlainTransformWalk(benchmark::State& state)
{
    FindChildWorld& w = World();
    const Transform& top = *w.root->QueryComponent<Transform>();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindDepthFirst(top, w.last.c_str()));
}
}  // namespace

BENCHMARK(BM_SceneUtilFindChildByName);
BENCHMARK(BM_PlainTransformWalk);
BENCHMARK_MAIN();
