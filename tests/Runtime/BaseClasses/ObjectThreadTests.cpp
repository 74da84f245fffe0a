#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/InstanceIDMap.h"
#include "tests/Runtime/BaseClasses/ObjectTestSupport.h"

using namespace objtest;

// Objects are produced, looked up and destroyed on a second thread while the
// main thread does the same; both use the locked paths only. A pointer from a
// lookup is only safe to read while nobody may destroy the object, so the
// worker destroys its half once the main thread has finished its checks, while
// the main thread goes on producing and destroying objects of its own.
TEST(ObjectThreads, RegistrationFromSecondThreadIsConsistent)
{
    for (int round = 0; round < 3; ++round)
    {
        constexpr int kCount = 2000;
        std::vector<int32_t> workerIDs(kCount);
        std::atomic<int> published{0};
        std::atomic<bool> checked{false};
        std::atomic<bool> workerDone{false};
        std::vector<int32_t> mainIDs;
        std::thread worker([&] {
            std::vector<Object*> objects;
            for (int i = 0; i < kCount; ++i)
            {
                Object* o = Object::Produce(TypeOf<Zeruz::Component>(), TypeOf<TestReceiver>(), 0, kMemBaseObject, kCreateObjectDefault);
                workerIDs[static_cast<size_t>(i)] = o->GetInstanceID();
                published.store(i + 1, std::memory_order_release);
                objects.push_back(o);
            }
            while (!checked.load(std::memory_order_acquire))
                std::this_thread::yield();
            // Half are destroyed here, the rest by the main thread.
            for (size_t i = 0; i < objects.size(); i += 2)
                DestroySingleObject(objects[i]);
            workerDone.store(true, std::memory_order_release);
        });
        std::vector<Object*> mine;
        int seen = 0;
        while (seen < kCount)
        {
            Object* o = Object::Produce(nullptr, TypeOf<Zeruz::Component>(), 0, kMemBaseObject, kCreateObjectDefault);
            mine.push_back(o);
            mainIDs.push_back(o->GetInstanceID());
            const int now = published.load(std::memory_order_acquire);
            for (; seen < now; ++seen)
            {
                // Registered on the other thread: the lookup finds exactly
                // that object, never nothing and never another object.
                const int32_t id = workerIDs[static_cast<size_t>(seen)];
                Object* found = Object::IDToPointer(id, true);
                ASSERT_NE(found, nullptr);
                EXPECT_TRUE(found->Is<TestReceiver>());
                EXPECT_EQ(found->GetInstanceID(), id);
            }
        }
        checked.store(true, std::memory_order_release);
        while (!workerDone.load(std::memory_order_acquire))
        {
            Object* o = Object::Produce(nullptr, TypeOf<Zeruz::Component>(), 0, kMemBaseObject, kCreateObjectDefault);
            mainIDs.push_back(o->GetInstanceID());
            DestroySingleObject(o);
        }
        worker.join();
        for (size_t i = 1; i < workerIDs.size(); i += 2)
        {
            Object* o = Object::IDToPointer(workerIDs[i], true);
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->GetInstanceID(), workerIDs[i]);
            DestroySingleObject(o);
        }
        for (size_t i = 0; i < workerIDs.size(); i += 2)
            EXPECT_EQ(Object::IDToPointer(workerIDs[i], true), nullptr);
        std::set<int32_t> unique(workerIDs.begin(), workerIDs.end());
        unique.insert(mainIDs.begin(), mainIDs.end());
        EXPECT_EQ(unique.size(), workerIDs.size() + mainIDs.size());
        for (Object* o : mine)
            DestroySingleObject(o);
        EXPECT_EQ(Object::CountObjectsOfExactType(TypeOf<TestReceiver>()), 0u);
    }
}

// The loading thread looks objects up by id while the main thread registers
// new ones, which grows the registry's table and frees its old buckets: each
// lookup reads the table under the registry lock, so it never reads freed or
// half-moved buckets and always finds the object it asks for.
TEST(ObjectThreads, LookupsByIDWhileAnotherThreadRegistersFindTheirObject)
{
    constexpr int kLooked = 64, kRegistered = 20000;
    std::vector<Object*> looked;
    for (int i = 0; i < kLooked; ++i)
        looked.push_back(Object::Produce(nullptr, TypeOf<TestReceiver>(), 0, kMemBaseObject, kCreateObjectDefault));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done.load(std::memory_order_acquire))
            for (Object* o : looked)
                if (InstanceIDToObject(o->GetInstanceID()) != o)
                    wrong.fetch_add(1, std::memory_order_relaxed);
    });
    std::vector<Object*> registered;
    for (int i = 0; i < kRegistered; ++i)
        registered.push_back(Object::Produce(nullptr, TypeOf<Zeruz::Component>(), 0, kMemBaseObject, kCreateObjectDefault));
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    for (Object* o : registered)
        DestroySingleObject(o);
    for (Object* o : looked)
        DestroySingleObject(o);
    EXPECT_EQ(Object::CountObjectsOfExactType(TypeOf<TestReceiver>()), 0u);
}
