// Resources through the scripting API over the real resource manager and
// preload manager: loads by path and type, requests, built-in resources,
// unloading, and the conversion of object arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/AsyncOperation/LiveObject.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/SceneManager/SceneTestEnvironment.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/SceneApiTestSupport.h"

namespace resourcesapitest
{
namespace ze = ZeruzEngine;
using ze::Api::TypeObject;
using ze::Resources;
using ze::ResourceRequest;
using rt::Ref;

namespace
{
// "texts/a" and "texts/b" are text assets, "prefabs/box" a game object with
// a transform, "shared" holds a text asset and the prefab under one path.
const char kResources[] = R"(
file globalgamemanagers
external resources.assets
object 13 ResourceManager
resource texts/a 1:1
resource texts/b 1:2
resource prefabs/box 1:3
resource shared 1:1
resource shared 1:3
file resources.assets
object 1 TextAsset
name a
text first
object 2 TextAsset
name b
text second
object 3 GameObject
name Box
active 1
component 4
object 4 Transform
position 1 2 3
)";

// Passes a null pointer on as a null managed string, so table rows can test null and empty paths
// separately.
Ref<System::String> Str(const char* text)
{
    return text != nullptr ? rt::NewString(text) : nullptr;
}

::Object* Native(Ref<ZeruzEngine::Object> wrapper)
{
    // Accepts a null wrapper and answers null for it, as it does for a wrapper whose native object
    // is gone.
    return wrapper.Get() != nullptr ? static_cast<::Object*>(wrapper->m_CachedPtr) : nullptr;
}

// Takes a void pointer to fit the callback RunFrames expects. The cast is unchecked, so only an
// AsyncOperation or a class derived from it may be passed.
bool IsDone(void* operation)
{
    return static_cast<ze::AsyncOperation*>(operation)->get_isDone();
}

// Builds the files described in kResources for each test and installs object 13 of
// globalgamemanagers as the resource manager, so that paths resolve to objects in
// resources.assets.
class ResourcesApi : public scenetest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        Build(kResources);
        // Comes after Build, which provides the file and the object looked up here.
        m_Manager = InstallResourceManager("globalgamemanagers", 13);
        ASSERT_NE(m_Manager, nullptr);
        // The IDs are kept under the objects' local numbers, so m_IDs[3] is the prefab and
        // m_IDs[4] its transform. Slot 0 is unused, hence the array of 5.
        for (int local = 1; local <= 4; ++local)
            m_IDs[local] = InstanceIDOf("resources.assets", local);
    }
    void TearDown() override
    {
        DestroyAssetReferenceStorage();
        SceneFixture::TearDown();
        sceneapitest::CollectManagedGarbage();
    }
    ResourceManager* m_Manager = nullptr;
    int32_t m_IDs[5] = {};
};

TEST_F(ResourcesApi, LoadFindsTheFirstObjectOfTheTypeUnderThePath)
{
    System::Type* object = TypeObject<ZeruzEngine::Object>();
    System::Type* gameObject = TypeObject<ZeruzEngine::GameObject>();
    System::Type* transform = TypeObject<ZeruzEngine::Transform>();
    // One lookup by path and type, with the local number of the object that must be found.
    struct Case
    {
        const char* name;
        const char* path;
        System::Type* type;
        int expectedLocal;  // 0: null; 4 is the prefab's transform
    };
    // The type filters the entries under a path. "shared" lists the text asset first, but a
    // request for a game object passes over it and finds object 3. A component has no entry of its
    // own: the transform is reached through the prefab's path.
    const Case cases[] = {
        {"any object", "texts/a", object, 1},
        {"path case and backslashes do not matter", "Texts\\B", object, 2},
        {"the game object itself", "prefabs/box", gameObject, 3},
        {"a component of the game object", "prefabs/box", transform, 4},
        {"the first entry that fits, in stored order", "shared", gameObject, 3},
        {"a text asset is not a game object", "texts/a", gameObject, 0},
        {"a missing path", "texts/missing", object, 0},
        {"null means the empty path, which names nothing here", nullptr, object, 0},
    };
    for (const Case& c : cases)
    {
        Ref<ZeruzEngine::Object> found = Resources::Load(Str(c.path), c.type);
        if (c.expectedLocal == 0)
        {
            EXPECT_EQ(found.Get(), nullptr) << c.name;
            continue;
        }
        ASSERT_NE(found.Get(), nullptr) << c.name;
        // The wrapper's class must fit the requested type, not only the native object behind it.
        EXPECT_TRUE(RuntimeClassIsSubclassOf(found->rt_class, RuntimeClassFromTypeObject(c.type), true)) << c.name;
        ::Object* native = Native(found);
        ASSERT_NE(native, nullptr) << c.name;
        // Comparing instance IDs proves that it is the very object from the file and not another
        // of the same type.
        EXPECT_EQ(native->GetInstanceID(), m_IDs[c.expectedLocal]) << c.name;
    }
    // The one-argument form asks for any engine object; the generic form casts.
    EXPECT_EQ(Native(Resources::Load(Str("texts/b")))->GetInstanceID(), m_IDs[2]);
    Ref<ZeruzEngine::GameObject> box = Resources::Load<ZeruzEngine::GameObject>(Str("prefabs/box"));
    ASSERT_NE(box.Get(), nullptr);
    EXPECT_STREQ(Native(box)->GetName(), "Box");
    // The type is part of the lookup, so a text asset under this path gives null and never reaches
    // a failing cast.
    EXPECT_EQ(Resources::Load<ZeruzEngine::GameObject>(Str("texts/a")).Get(), nullptr) << "null stays null";
}

TEST_F(ResourcesApi, NullTypesAndEmptyBuiltinPathsRaise)
{
    try
    {
        // The path is valid, so the null type alone must cause the exception. Exceptions are
        // thrown as pointers here and are caught as pointers.
        Resources::Load(Str("texts/a"), nullptr);
        ADD_FAILURE() << "nothing raised";
    }
    catch (System::ArgumentNullException* e)
    {
        EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "systemTypeInstance");
    }
    try
    {
        Resources::GetBuiltinResource(nullptr, Str("Default-Material.mat"));
        ADD_FAILURE() << "nothing raised";
    }
    catch (System::ArgumentNullException* e)
    {
        EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "type");
    }
    // The cast gives both list elements the same type. An empty string and a null one must end in
    // the same "Invalid path" error.
    for (const char* path : {"", static_cast<const char*>(nullptr)})
    {
        try
        {
            Resources::GetBuiltinResource(TypeObject<ZeruzEngine::Object>(), Str(path));
            ADD_FAILURE() << "nothing raised";
        }
        catch (System::ArgumentNullException*)
        {
            // ArgumentNullException derives from ArgumentException, so its handler has to stand
            // first; placed second it would never run, and the wrong exception would be judged by
            // its message alone.
            ADD_FAILURE() << "not a null argument";
        }
        catch (System::ArgumentException* e)
        {
            EXPECT_EQ(rt::ToUtf8(e->_message.Get()), "Invalid path");
        }
    }
    // A path that is well formed but names nothing gives null and raises nothing.
    EXPECT_EQ(Resources::GetBuiltinResource<ZeruzEngine::Texture>(Str("Nothing.png")).Get(), nullptr);
}

TEST_F(ResourcesApi, LoadAsyncCompletesWithTheAssetAndAnEarlyAskLoadsAtOnce)
{
    System::Type* object = TypeObject<ZeruzEngine::Object>();
    Ref<ResourceRequest> request = Resources::LoadAsync(Str("texts/b"), object);
    ASSERT_NE(request.Get(), nullptr);
    EXPECT_EQ(request->rt_class, rt::ClassOf<ResourceRequest>());
    // The request carries the path and type it was made with, which lets it do a load of its own
    // when the asset is asked for early.
    EXPECT_EQ(rt::ToUtf8(request->m_Path.Get()), "texts/b");
    EXPECT_EQ(request->m_Type.Get(), object);
    // The operation is run to its end before the asset is read, so this part covers the finished
    // request and the part below the unfinished one.
    ASSERT_GT(RunFrames(&IsDone, request.Get(), 500), 0);
    EXPECT_EQ(request->get_progress(), 1.0f);
    EXPECT_EQ(Native(request->get_asset())->GetInstanceID(), m_IDs[2]);

    // Asked before it is done: the synchronous load answers.
    Ref<ResourceRequest> early = Resources::LoadAsync(Str("prefabs/box"), TypeObject<ZeruzEngine::Transform>());
    // No frame has been run since LoadAsync, so the request cannot rely on a finished operation
    // yet.
    Ref<ZeruzEngine::Object> transform = early->get_asset();
    ASSERT_NE(transform.Get(), nullptr);
    EXPECT_EQ(Native(transform)->GetInstanceID(), m_IDs[4]);
    // The early answer does not cancel the operation. It still has to finish, and no pending load
    // is left for TearDown.
    ASSERT_GT(RunFrames(&IsDone, early.Get(), 500), 0);
}

TEST_F(ResourcesApi, UnloadAssetTakesOnlyAssetsAndTheyComeBackWhenUsed)
{
    Ref<ZeruzEngine::Object> text = Resources::Load(Str("texts/a"));
    Ref<ZeruzEngine::Object> box = Resources::Load(Str("prefabs/box"), TypeObject<ZeruzEngine::GameObject>());
    Ref<ZeruzEngine::Object> transform = Resources::Load(Str("prefabs/box"), TypeObject<ZeruzEngine::Transform>());
    ::Object* made = ::Object::Produce(nullptr, TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    Ref<ZeruzEngine::Object> runtime =
        static_cast<ZeruzEngine::Object*>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(made)));
    // One object that UnloadAsset must refuse, with the exact line it logs.
    struct Case
    {
        const char* name;
        Ref<ZeruzEngine::Object> object;
        const char* log;
    };
    const Case refused[] = {
        {"a game object", box,
         "UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or AssetBundles"},
        {"a component", transform,
         "UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or AssetBundles"},
        {"an object made at run time", runtime, "UnloadAsset can only be used on assets;"},
    };
    for (const Case& c : refused)
    {
        // Capture is switched on and off per row, because the comparison expects exactly one line
        // for each refusal.
        scenetest::CaptureLog(true);
        Resources::UnloadAsset(c.object);
        EXPECT_EQ(scenetest::LogLines(), std::vector<std::string>{c.log}) << c.name;
        EXPECT_NE(Native(c.object), nullptr) << c.name << " stays";
        scenetest::CaptureLog(false);
    }
    scenetest::CaptureLog(true);
    Resources::UnloadAsset(nullptr);
    EXPECT_TRUE(scenetest::LogLines().empty()) << "null does nothing";
    scenetest::CaptureLog(false);

    Resources::UnloadAsset(text);
    // The lookup goes by instance ID, not through the wrapper, so it shows that the native object
    // itself is gone.
    EXPECT_EQ(FindLiveObject(m_IDs[1]), nullptr) << "gone from memory";
    Ref<ZeruzEngine::Object> again = Resources::Load(Str("texts/a"));
    ASSERT_NE(again.Get(), nullptr);
    // The reloaded asset has the same instance ID as before, so whatever refers to it by ID still
    // finds it.
    EXPECT_EQ(Native(again)->GetInstanceID(), m_IDs[1]) << "loaded again from its file";
    // The run-time object belongs to no file and was refused above, so the test has to destroy it.
    DestroySingleObject(made);
}

TEST_F(ResourcesApi, UnloadUnusedAssetsRunsOneSweepAsAnOperation)
{
    Ref<ze::AsyncOperation> sweep = Resources::UnloadUnusedAssets();
    ASSERT_NE(sweep.Get(), nullptr);
    // The result is a plain AsyncOperation, not a ResourceRequest, since a sweep has no asset to
    // hand back.
    EXPECT_EQ(sweep->rt_class, rt::ClassOf<ze::AsyncOperation>());
    ASSERT_GT(RunFrames(&IsDone, sweep.Get(), 500), 0);
    // The count is read after the operation is done and must be exactly one.
    EXPECT_EQ(scenetest::SweepCount(), 1);
}

TEST_F(ResourcesApi, ConvertObjectsCastsEveryElement)
{
    typedef Resources::ObjectArray ObjectArray;
    EXPECT_EQ(Resources::ConvertObjects<ZeruzEngine::GameObject>(nullptr).Get(), nullptr);
    // An empty input still gives an array, and its class is that of the target element type, not
    // of the source array.
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> empty = Resources::ConvertObjects<ZeruzEngine::GameObject>(rt::NewArray<Ref<ZeruzEngine::Object>>(0));
    ASSERT_NE(empty.Get(), nullptr);
    EXPECT_EQ(empty->get_Length(), 0);
    EXPECT_EQ(empty->rt_class, rt::ClassOf<rt::Array<Ref<ZeruzEngine::GameObject>>>());

    // Slot 2 is left unset, so the first conversion sees one game object and two nulls and
    // succeeds.
    Ref<ObjectArray> mixed = rt::NewArray<Ref<ZeruzEngine::Object>>(3);
    mixed->data()[0] = Resources::Load(Str("prefabs/box"), TypeObject<ZeruzEngine::GameObject>());
    mixed->data()[1] = nullptr;
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> fits = Resources::ConvertObjects<ZeruzEngine::GameObject>(mixed);
    ASSERT_EQ(fits->get_Length(), 3);
    // The converted array holds the same wrapper object, not a new one, so identity comparisons in
    // scripts keep working.
    EXPECT_EQ(fits->data()[0].Get(), static_cast<ZeruzEngine::GameObject*>(static_cast<System::Object*>(mixed->data()[0].Get())));
    EXPECT_EQ(fits->data()[1].Get(), nullptr) << "null stays null";

    // Fills the last slot with a text asset. One element of the wrong type makes the whole
    // conversion raise, instead of leaving a null in its place.
    mixed->data()[2] = Resources::Load(Str("texts/a"));
    EXPECT_THROW(Resources::ConvertObjects<ZeruzEngine::GameObject>(mixed), System::InvalidCastException*);
}
}  // namespace
}  // namespace resourcesapitest
