// Field command lists requested from two threads at once, and script fields
// read on a loading thread.
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "tests/Runtime/Mono/FieldSerializationFixtures.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

// Exercises script field serialization when part of the work runs on a second thread. One test
// races two threads for the command list of a freshly built script cache; the other two save a
// Compact object to a byte vector on the main thread and load it into a second object on a loader
// thread. The vector and the consumed counter are shared by reference, so the main thread joins
// the loader before it checks results. Worker threads attach to the scripting runtime first. The
// last test goes through a component's script reference and then remaps the loaded object
// reference.
ZERUZ_REGISTER(sertest::Point)
ZERUZ_REGISTER(sertest::Inner)
ZERUZ_REGISTER(sertest::Compact)

namespace
{
using namespace sertest;

TEST(FieldSerializationThreads, TwoThreadsGetTheOnePublishedList)
{
    // Each round builds a new cache, so the two threads race for a list that this cache has not
    // handed out before; repeating gives the threads more chances to interleave differently.
    for (int round = 0; round < 20; ++round)
    {
        MonoScriptCache* cache = BuildScriptMethodCache(rt::ClassOf<Compact>(), 0, 0);
        ASSERT_NE(cache, nullptr);
        const SerializationCommandList* results[2] = {nullptr, nullptr};
        // Start gate: each worker adds one and yields until the count is 2, so neither requests
        // the list before the other is attached and running.
        std::atomic<int> ready{0};
        auto worker = [&](int index) {
            ScriptingThreadAttachScope attach;
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            results[index] = GetSerializationCommands(cache, {1, 0});
        };
        std::thread a(worker, 0);
        std::thread b(worker, 1);
        a.join();
        b.join();
        ASSERT_NE(results[0], nullptr);
        // Pointer equality, not equal contents: had each thread kept a list of its own, the sizes
        // would still match but this would fail.
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(results[0]->commands.size(), 16u);  // 10 fields, the 6 of nested objects inlined
        // Released only after the joins and the size check, since the list was obtained through
        // this cache.
        MonoScriptCache::Release(cache, false);
    }
}

TEST(FieldSerializationThreads, FieldsReadOnTheLoadingThread)
{
    GameObject* target = monotest::MakeGameObject("Target");
    ScriptingClassPtr klass = rt::ClassOf<Compact>();
    Compact* source = reinterpret_cast<Compact*>(ScriptingObjectNew(klass));
    source->count = 41;
    source->name = rt::NewString("loaded");
    source->numbers = rt::New<List<int32_t>>();
    source->numbers->Add(3);
    source->inner = rt::New<Inner>();
    source->inner->value = 12;
    source->target = reinterpret_cast<ZeruzEngine::GameObject*>(GetOrCreateScriptingWrapper(target));
    std::vector<uint8_t> bytes;
    {
        MemoryCacheWriter memory(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().InitWrite(memory);
        // The write passes no cache while the load below passes one; both must walk the fields in
        // the same layout for the bytes to line up.
        TransferScriptingObject(writer, reinterpret_cast<ScriptingObjectPtr>(source), klass, nullptr);
        // Must come before the bytes are read back, because bytes.size() is taken as the full
        // length from here on.
        writer.GetCachedWriter().CompleteWriting();
    }
    MonoScriptCache* cache = BuildScriptMethodCache(klass, 0, 0);
    Compact* loaded = reinterpret_cast<Compact*>(ScriptingObjectNew(klass));
    size_t consumed = 0;
    std::thread loader([&] {
        ScriptingThreadAttachScope attach;
        MemoryCacheReader memory(bytes);
        StreamedBinaryReader reader(kLoadingFromPersistentManager);
        reader.GetCachedReader().InitRead(memory, 0, bytes.size());
        TransferScriptingObject(reader, reinterpret_cast<ScriptingObjectPtr>(loaded), klass, cache);
        consumed = reader.GetCachedReader().End();
    });
    loader.join();
    // Holds only if the reader stopped exactly where the writer did, which catches a layout
    // mismatch that the single values below could miss.
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(loaded->count, 41);
    EXPECT_EQ(rt::ToUtf8(loaded->name.Get()), "loaded");
    ASSERT_TRUE(loaded->numbers);
    EXPECT_EQ(loaded->numbers->get_Item(0), 3);
    EXPECT_EQ(loaded->inner->value, 12);
    // The reference must resolve to the wrapper of the same live GameObject, so it is compared by
    // identity.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(loaded->target.Get()), GetOrCreateScriptingWrapper(target));
    MonoScriptCache::Release(cache, false);
    monotest::DestroyGameObject(target);
}
class MapFunctor : public GenerateIDFunctor
{
public:
    int32_t from = 0;
    int32_t to = 0;
    // With from = 5 and to = 9, id 5 becomes 9 and id 7 stays 7; the flags play no part.
    int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id == from ? to : id; }
};

// A script component's reference: its script gives the instance, whose
// fields are saved on the main thread, loaded into another component on a
// loading thread, and remapped.
TEST(FieldSerializationThreads, ScriptComponentLoadsItsFieldsOnTheLoadingThread)
{
    ScriptingClassPtr klass = rt::ClassOf<Compact>();
    MonoScript* script = CreateMonoScriptForClass(klass);
    ASSERT_NE(script, nullptr);
    GameObject* target = monotest::MakeGameObject("Target");
    GameObject* other = monotest::MakeGameObject("Other");
    auto* saved = monotest::Make<MonoBehaviour>();
    monotest::TestScriptRef savedRef;
    // Binds the script by instance ID and creates the managed instance at once, which the checks
    // and field writes below rely on.
    savedRef.SetScript(saved, script->GetInstanceID(), nullptr);
    ASSERT_NE(savedRef.GetInstance(saved), nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(savedRef.GetInstance(saved)), klass);
    EXPECT_EQ(saved->GetCachedScriptingObject(), savedRef.GetInstance(saved));
    EXPECT_EQ(savedRef.GetScriptFullClassName(), "Game.Compact");

    Compact* fields = reinterpret_cast<Compact*>(savedRef.GetInstance(saved));
    fields->count = 8;
    fields->name = rt::NewString("scene");
    fields->numbers = rt::New<List<int32_t>>();
    fields->numbers->Add(21);
    fields->target = reinterpret_cast<ZeruzEngine::GameObject*>(GetOrCreateScriptingWrapper(target));
    std::vector<uint8_t> bytes;
    {
        MemoryCacheWriter memory(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().InitWrite(memory);
        savedRef.Transfer(writer, saved, false);
        writer.GetCachedWriter().CompleteWriting();
    }

    auto* loaded = monotest::Make<MonoBehaviour>();
    monotest::TestScriptRef loadedRef;
    // Bound on the main thread before the loader starts, so the instance already exists when the
    // loader fills its fields.
    loadedRef.SetScript(loaded, script->GetInstanceID(), nullptr);
    size_t consumed = 0;
    std::thread loader([&] {
        ScriptingThreadAttachScope attach;
        MemoryCacheReader memory(bytes);
        StreamedBinaryReader reader(kLoadingFromPersistentManager);
        reader.GetCachedReader().InitRead(memory, 0, bytes.size());
        loadedRef.Transfer(reader, loaded, false);
        consumed = reader.GetCachedReader().End();
    });
    loader.join();
    EXPECT_EQ(consumed, bytes.size());
    Compact* read = reinterpret_cast<Compact*>(loadedRef.GetInstance(loaded));
    EXPECT_EQ(read->count, 8);
    EXPECT_EQ(rt::ToUtf8(read->name.Get()), "scene");
    EXPECT_EQ(read->numbers->get_Item(0), 21);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(read->target.Get()), GetOrCreateScriptingWrapper(target));

    // The fields part of the remap (meta flags 0) reaches the instance.
    MapFunctor functor;
    functor.from = target->GetInstanceID();
    functor.to = other->GetInstanceID();
    // The last argument, true, lets the functor's answer be written back into the field instead of
    // only being asked for.
    PPtrRemapper remapper(functor, 0, true);
    loadedRef.Transfer(remapper, loaded, false);
    // The pointer taken before the remap is still good here: the field changes in place, on the
    // same instance.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(read->target.Get()), GetOrCreateScriptingWrapper(other));

    // Release takes the host, so both references let go while their behaviours still exist.
    savedRef.Release(saved);
    loadedRef.Release(loaded);
    DestroySingleObject(saved);
    DestroySingleObject(loaded);
    monotest::DestroyGameObject(target);
    monotest::DestroyGameObject(other);
}
}  // namespace
