// Two threads asking for the wrappers of the same objects at once end with
// one wrapper per object.
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

using namespace monotest;

namespace
{
TEST(ManagedWrapperThreads, TwoThreadsConnectingGetOneWrapper)
{
    const int kObjects = 200;
    std::vector<GameObject*> objects;
    // Made on this thread before the workers start, so that the workers contend over the wrappers
    // alone.
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(static_cast<GameObject*>(Object::Produce(nullptr, TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault)));

    std::vector<ScriptingObjectPtr> results[2];
    std::atomic<int> ready{0};
    auto worker = [&](int index) {
        // A thread has to be attached to the scripting runtime before it creates managed objects.
        ScriptingThreadAttachScope attach;
        results[index].resize(kObjects);
        ready.fetch_add(1);
        // Each worker sizes its own result vector before this gate and then spins until ready
        // reaches 2, so both loops start close together and are likely to meet on the same
        // objects.
        while (ready.load() < 2)
            std::this_thread::yield();
        for (int i = 0; i < kObjects; ++i)
            results[index][i] = GetOrCreateScriptingWrapper(objects[i]);
    };
    std::thread a(worker, 0);
    std::thread b(worker, 1);
    a.join();
    b.join();

    for (int i = 0; i < kObjects; ++i)
    {
        ASSERT_NE(results[0][i], nullptr);
        EXPECT_EQ(results[0][i], results[1][i]) << i;
        EXPECT_EQ(GetCachedPtrFromScriptingWrapper(results[0][i]), objects[i]);
        // The wrapper cached in the object must be the one both threads received; otherwise a
        // later store could have replaced it unnoticed.
        EXPECT_EQ(objects[i]->GetCachedScriptingObject(), results[0][i]);
    }
    for (GameObject* go : objects)
        DestroySingleObject(go);
    for (int i = 0; i < kObjects; ++i)
        EXPECT_EQ(GetCachedPtrFromScriptingWrapper(results[0][i]), nullptr);
}
}  // namespace
