// The level objects' hook contract: the session a level object reaches
// before and after its runner's Init, Init with no runner, and the one slot
// order of every hook in the method tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actors/LevelActor.h"
#include "game/services/Services.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/game/GameTestSupport.h"

namespace levelobjecttest
{
using namespace Game;
using gametest::Thrown;

// Records the hooks that reach it through the virtual calls.
struct RecordingActor : LevelActor
{
    std::vector<std::string>* calls;
    void Init(Ref<LevelRunner> runner) override
    {
        LevelObject::Init(runner);
        calls->push_back("Init");
    }
    void TickAfterPlayers(float, float) override { calls->push_back("TickAfterPlayers"); }
    void OnApplyPropertyBlocks() override { calls->push_back("OnApplyPropertyBlocks"); }
    void OnPropDetached(Ref<ZeruzEngine::GameObject>) override { calls->push_back("OnPropDetached"); }
    ZERUZ_CLASS(RecordingActor, LevelActor, "Game.dll", "GameTests", "RecordingActor") {}
};

// Level objects and runners are components of objects of the scene.
template<class T>
Ref<T> Component(const char* name)
{
    return rt::New<ZeruzEngine::GameObject>(rt::NewString(name))->AddComponent<T>();
}

TEST(LevelObject, TheSessionFollowsTheRunnersChoiceFromInitOn)
{
    Ref<GameSessionState> main = Services::GetSession(false);
    Ref<GameSessionState> alternate = Services::GetSession(true);
    ASSERT_NE(main.Get(), alternate.Get());

    std::vector<std::string> calls;
    Ref<RecordingActor> actor = Component<RecordingActor>("Actor");
    actor->calls = &calls;
    EXPECT_EQ(actor->GetSession().Get(), main.Get());
    EXPECT_EQ(actor->GetRunner().Get(), nullptr);

    Ref<LevelRunner> runner = Component<LevelRunner>("Runner");
    runner->m_bAltSession = true;
    Ref<LevelObject> asObject = actor;
    asObject->Init(runner);
    EXPECT_EQ(actor->GetRunner().Get(), runner.Get());
    EXPECT_EQ(actor->GetSession().Get(), alternate.Get());

    Ref<LevelRunner> mainRunner = Component<LevelRunner>("Runner");
    asObject->Init(mainRunner);
    EXPECT_EQ(actor->GetSession().Get(), main.Get());

    // Overrides are reached through the base's slots.
    asObject->TickAfterPlayers(0.016f, 1.0f);
    asObject->OnApplyPropertyBlocks();
    actor->OnPropDetached(nullptr);
    asObject->Tick(0.016f, 1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"Init", "Init", "TickAfterPlayers", "OnApplyPropertyBlocks", "OnPropDetached"}));
}

TEST(LevelObject, InitWithoutARunnerStoresItThenRaisesTheNullReferenceError)
{
    Ref<LevelObject> object = Component<LevelObject>("Object");
    Ref<LevelRunner> runner = Component<LevelRunner>("Runner");
    runner->m_bAltSession = true;
    object->Init(runner);
    EXPECT_EQ(Thrown([&] { object->Init(nullptr); }), "NullReferenceException");
    EXPECT_EQ(object->GetRunner().Get(), nullptr);
    // The flag is the one the earlier runner set.
    EXPECT_EQ(object->GetSession().Get(), Services::GetSession(true).Get());
}

std::vector<std::string> MethodNames(RuntimeClass* k)
{
    std::vector<std::string> names;
    void* it = nullptr;
    while (RuntimeMethod* m = RuntimeClassGetMethods(k, &it))
        names.push_back(RuntimeMethodGetName(m));
    return names;
}

TEST(LevelObject, EveryHookKeepsItsOneSlotInTheMethodTables)
{
    // The level object's eleven, its property-block hook, its two getters.
    EXPECT_EQ(MethodNames(rt::ClassOf<LevelObject>()),
              (std::vector<std::string>{"Init", "OnSeek", "OnSeekCompleted", "OnLevelReset", "TickEarly", "Tick",
                                        "TickAfterPlayers", "TickLate", "TickLast", "OnPlayersReset", "OnSetup",
                                        "OnApplyPropertyBlocks", "GetRunner", "GetSession"}));
    EXPECT_EQ(MethodNames(rt::ClassOf<LevelActor>()),
              (std::vector<std::string>{"OnScreenLayout", "TickCamera", "OnTracksUpdated", "OnPause", "OnPropAttached",
                                        "OnPropSpawned", "OnEffect2DSpawned", "OnObjectTrackApplied", "OnTriggerVolume",
                                        "OnSessionEvent", "OnCharacterAnimation", "OnZoneChanged", "OnScriptCommand",
                                        "OnFlowTick", "OnPresentationTick", "OnPropDetached"}));
    EXPECT_EQ(RuntimeClassGetParent(rt::ClassOf<LevelActor>()), rt::ClassOf<LevelObject>());
}
}  // namespace levelobjecttest

ZERUZ_REGISTER(levelobjecttest::RecordingActor)
