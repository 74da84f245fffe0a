/*
 * Checks script assets against the environment's one manager: how a script binds to the class its
 * name, namespace and assembly give, how scripts of one class share a cache, and how scripts and
 * components are found by class or by name. MakeScript produces an asset and takes it through Init
 * and AwakeFromLoad, after which the cases query it. Because the manager outlives each case, a
 * case destroys the engine objects it made and takes its ids back out of m_Scripts.
 */
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include <algorithm>

#include "Runtime/Mono/MonoScriptCache.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace
{
// The class name comes before the namespace, the order Init takes them in. The caller owns the
// result and ends it with DestroySingleObject.
MonoScript* MakeScript(const char* klass, const char* ns, const char* assembly)
{
    MonoScript* s = Make<MonoScript>();
    s->Init(core::string(), klass, ns, assembly);
    s->AwakeFromLoad(0);
    return s;
}

TEST(ScriptAssets, BindToTheirClassesAndShareTheCache)
{
    LogCapture log;
    MonoScript* a = MakeScript("Player", "Game", "Game.dll");
    MonoScript* b = MakeScript("Player", "Game", "Game.dll");
    EXPECT_EQ(a->GetClass(), rt::ClassOf<fixture::Player>());
    EXPECT_EQ(a->GetScriptType(), kScriptTypeMonoBehaviour);
    EXPECT_EQ(a->GetScriptCache(), b->GetScriptCache());
    EXPECT_STREQ(a->GetScriptFullClassName().c_str(), "Game.Player");
    const uint64_t key = ScriptCacheKeyOfClass(rt::ClassOf<fixture::Player>());
    EXPECT_NE(Manager().FindScriptCache(key), nullptr);
    // The cache must outlive the first script, since b still uses it; destroying b then removes
    // the key from the manager.
    DestroySingleObject(a);
    EXPECT_NE(Manager().FindScriptCache(key), nullptr);
    DestroySingleObject(b);
    EXPECT_EQ(Manager().FindScriptCache(key), nullptr) << "freed with its last script";

    // A class that no longer exists: bound to a cache of type -7.
    MonoScript* missing = MakeScript("Gone", "Game", "Game.dll");
    EXPECT_EQ(missing->GetClass(), nullptr);
    EXPECT_EQ(missing->GetScriptType(), kScriptTypeMissingClass);
    EXPECT_FALSE(CanInstantiateScript(missing, "Gone"));
    EXPECT_EQ(log.CountContaining("Instance of Gone couldn't be created. The the script class needs to derive from ScriptableObject."), 1u);
    DestroySingleObject(missing);

    MonoScript* abstractScript = MakeScript("AbstractScript", "Game", "Game.dll");
    EXPECT_FALSE(CanInstantiateScript(abstractScript, "AbstractScript"));
    EXPECT_EQ(log.CountContaining("Can not create instance of abstract class 'AbstractScript'."), 1u);
    DestroySingleObject(abstractScript);
}

TEST(ScriptAssets, LookupsByClassAndName)
{
    MonoScript* player = MakeScript("Player", "Game", "Game.dll");
    MonoScript* settings = MakeScript("Settings", "Game", "Game.dll");
    MonoScript* made = CreateMonoScriptForClass(rt::ClassOf<fixture::Boss>());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), rt::ClassOf<fixture::Boss>());
    auto& list = Manager().m_Scripts;
    // CreateMonoScriptForClass has already put the new script's id in the manager's list, so this
    // case has to remove it again.
    EXPECT_TRUE(std::find(list.begin(), list.end(), made->GetInstanceID()) != list.end());
    // The leading 0 names no object, so the lookups have to pass over it and still reach the
    // scripts behind it.
    std::vector<int32_t> ids = {0, player->GetInstanceID(), settings->GetInstanceID(), made->GetInstanceID()};
    EXPECT_EQ(FindMonoScriptForClass(ids.data(), ids.size(), rt::ClassOf<fixture::Settings>()), settings);
    EXPECT_EQ(FindMonoScriptForClass(ids.data(), ids.size(), rt::ClassOf<fixture::Plain>()), nullptr);
    EXPECT_EQ(FindMonoScriptByName(ids.data(), ids.size(), "Player"), player);
    // A name matches bare or with its namespace, but a wrong namespace finds nothing even though
    // the class name fits.
    EXPECT_EQ(FindMonoScriptByName(ids.data(), ids.size(), "Game.Player"), player);
    EXPECT_EQ(FindMonoScriptByName(ids.data(), ids.size(), "Other.Player"), nullptr);
    EXPECT_EQ(FindMonoScriptByName(ids.data(), ids.size(), "Boss"), made);
    // The id goes before its object is destroyed, so that later cases meet no stale id in the
    // shared list.
    list.erase(std::find(list.begin(), list.end(), made->GetInstanceID()));
    for (MonoScript* s : {player, settings, made})
        DestroySingleObject(s);
}
TEST(ScriptAssets, ComponentByScriptNameAndTransferReferences)
{
    GameObject* go = MakeGameObject("holder");
    MonoBehaviour* script = Make<MonoBehaviour>();
    go->AppendComponentNoAwake(script);
    ScriptingObjectPtr boss = ScriptingObjectNew(rt::ClassOf<fixture::Boss>());
    // The managed Boss becomes the wrapper of the native component, which is why the searches
    // below are expected to return boss itself.
    ConnectScriptingWrapperToObject(script, boss);
    // "Enemy" is known only as a script asset: the boss derives from it.
    MonoScript* enemy = MakeScript("Enemy", "Game", "Game.dll");
    Manager().m_Scripts.push_back(enemy->GetInstanceID());
    EXPECT_EQ(FindComponentByName(go, "Enemy"), boss);
    EXPECT_EQ(FindComponentByName(go, "Game.Enemy"), boss);
    // Takes off the id pushed above, which is still the last. The same search then gives null,
    // showing that the base class name was resolved through this list.
    Manager().m_Scripts.pop_back();
    EXPECT_EQ(FindComponentByName(go, "Enemy"), nullptr);

    // The wrapper is the same with flags 0 and 0x800000, and id 0 gives null.
    EXPECT_EQ(InstanceIDToScriptingObjectForTransfer(go->GetInstanceID(), 0), GetOrCreateScriptingWrapper(go));
    EXPECT_EQ(InstanceIDToScriptingObjectForTransfer(go->GetInstanceID(), 0x800000), GetOrCreateScriptingWrapper(go));
    EXPECT_EQ(InstanceIDToScriptingObjectForTransfer(0, 0x800000), nullptr);
    DestroySingleObject(enemy);
    DestroyGameObject(go);
}
}  // namespace
