/*
 * Destroys a hierarchy of 300 objects with the batch deletion thread running and checks the batch
 * sizes reported to an observer, which collects them under a mutex since it may be called from
 * that thread.
 */
#include <mutex>

#include "tests/Runtime/Misc/GameObjectUtility/GameObjectUtilityTestSupport.h"

#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"

using namespace goutest;

namespace
{
std::mutex s_Mutex;
std::vector<int32_t> s_Slots;

void ObserveBatch(int32_t slots)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Slots.push_back(slots);
}
}

TEST(GameObjectDestroyThread, ThreeHundredObjectsGoInBatchesOf256And44)
{
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Slots.clear();
    }
    CreateBatchDeleteThread();
    SetBatchDeleteObserver(&ObserveBatch);
    // 75 game objects with a Transform and two more components each: 300 objects.
    GameObject* root = MakeGameObject("Root");
    AddComponentChecked(*root, TypeOf<NeedA>(), nullptr);
    AddComponentChecked(*root, TypeOf<NeedB>(), nullptr);
    std::vector<int32_t> ids;
    // With the root that makes 75 game objects of four objects each: 75 * 4 = 300 = 256 + 44.
    for (int i = 0; i < 74; ++i)
    {
        GameObject* go = MakeGameObject(("C" + std::to_string(i)).c_str(), root);
        AddComponentChecked(*go, TypeOf<NeedA>(), nullptr);
        AddComponentChecked(*go, TypeOf<NeedB>(), nullptr);
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
            ids.push_back(go->ComponentAt(c)->GetInstanceID());
        ids.push_back(go->GetInstanceID());
    }
    // The list holds 74 * 4 + 1 = 297 IDs; the root's own components aren't in it.
    ids.push_back(root->GetInstanceID());
    EXPECT_TRUE(DestroyObjectChecked(root, false));
    // Unregistered as soon as the call returns, whatever the deletion thread has done yet.
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // The thread is shut down before the sizes are read, so that the last, partly filled batch is
    // counted. The observer has to stay set until then.
    ShutdownBatchDeleteThread();
    SetBatchDeleteObserver(nullptr);
    std::lock_guard<std::mutex> lock(s_Mutex);
    EXPECT_EQ(s_Slots, (std::vector<int32_t>{256, 44}));
}
