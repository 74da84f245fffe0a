// The locator: services made on demand, once, in the order of first
// requests, the two sessions apart, and a constructor that asks for its
// own service refused.
#include <gtest/gtest.h>

#include "game/flow/GameSessionState.h"
#include "game/input/GameInput.h"
#include "game/scene/Curves.h"
#include "game/services/GameServices.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using namespace Game;
using gametest::Thrown;

// Counts constructions for both test services, so each case sets it to zero before it requests
// anything.
int g_Made = 0;
// Keeps what the locator returned inside the constructor, to be compared later with what it
// returns outside.
Ref<ObjectFactory> g_FactoryAtConstruction;

// A service whose constructor asks the locator for another one.
struct AskingService : System::Object
{
    // Runs while Acquire is still filling g_AskingSlot. The nested request is for another slot, so
    // it must succeed and not be taken for recursion.
    void Ctor()
    {
        ++g_Made;
        g_FactoryAtConstruction = Services::GetObjectFactory();
    }
    ZERUZ_CLASS(AskingService, System::Object, "Game.dll", "GameTest", "AskingService") {}
};

Ref<AskingService> g_AskingSlot;
// Belongs to the slot above: Acquire takes the two together, and each service needs its own pair
// so that one under construction does not block another.
bool g_AskingBuilding = false;
Ref<AskingService> GetAsking()
{
    return Services::Acquire(g_AskingSlot, g_AskingBuilding, "AskingService");
}

// A service whose constructor asks for itself.
struct SelfService;
// The slot is declared ahead of the class because the constructor below names it.
Ref<SelfService> g_SelfSlot;
bool g_SelfBuilding = false;
struct SelfService : System::Object
{
    // The count goes up before the nested request, so a count of 1 afterwards shows that the inner
    // Acquire was refused before it constructed a second object.
    void Ctor()
    {
        ++g_Made;
        Services::Acquire(g_SelfSlot, g_SelfBuilding, "SelfService");
    }
    ZERUZ_CLASS(SelfService, System::Object, "Game.dll", "GameTest", "SelfService") {}
};

TEST(Services, AConstructorFindsTheServicesItAsksForAndAGetterConstructsOnce)
{
    g_Made = 0;
    // The slot is a global and would still be filled if the tests are repeated in one process;
    // without this the count would stay at 0.
    g_AskingSlot = nullptr;
    std::string message;
    Ref<AskingService> a;
    // Thrown gives the name of the exception's class, or an empty string if nothing was thrown.
    ASSERT_EQ(Thrown([&] { a = GetAsking(); }, &message), "") << message;
    EXPECT_EQ(g_Made, 1);
    EXPECT_NE(g_FactoryAtConstruction.Get(), nullptr);
    EXPECT_EQ(g_FactoryAtConstruction.Get(), Services::GetObjectFactory().Get());
    EXPECT_EQ(GetAsking().Get(), a.Get());
    EXPECT_EQ(g_Made, 1);
}

TEST(Services, ConstructorAskingForItsOwnServiceTripsTheAssertion)
{
    g_Made = 0;
    gametest::LogCapture log;
    std::string message;
    EXPECT_EQ(Thrown([] { Services::Acquire(g_SelfSlot, g_SelfBuilding, "SelfService"); }, &message), "InvalidOperationException");
    EXPECT_EQ(g_Made, 1);
    EXPECT_EQ(g_SelfSlot.Get(), nullptr);
    // The flag must be lowered even though construction failed; left raised, it would make a later
    // request look like recursion.
    EXPECT_FALSE(g_SelfBuilding);
    // Fatal on a wrong count, because the next line reads the first message.
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], message);
    EXPECT_NE(message.find("SelfService"), std::string::npos);
}

TEST(Services, TheSessionsAreTwoSlotsAndHasSessionTestsOnlyTheMain)
{
    // Before any main session: the sessions an earlier case (or run) made
    // are put aside and given back at the end.
    const Ref<GameFlowController> previousMain = Services::m_hSession;
    const Ref<AlternateSessionState> previousAlternate = Services::m_hAlternateSession;
    Services::m_hSession = nullptr;
    Services::m_hAlternateSession = nullptr;
    EXPECT_FALSE(Services::HasSession());
    // The alternate session is requested first, to show that making it leaves the main slot empty.
    Ref<GameSessionState> alternate = Services::GetSession(true);
    EXPECT_FALSE(Services::HasSession());
    // The cast is null for an object of another class, so this checks which class filled the slot.
    EXPECT_NE(rt::Cast<AlternateSessionState>(alternate).Get(), nullptr);
    EXPECT_TRUE(alternate->IsAlternateSession());
    Ref<GameSessionState> main = Services::GetSession(false);
    EXPECT_TRUE(Services::HasSession());
    EXPECT_NE(rt::Cast<GameFlowController>(main).Get(), nullptr);
    EXPECT_NE(main.Get(), alternate.Get());
    EXPECT_EQ(Services::GetSession(false).Get(), main.Get());
    EXPECT_EQ(Services::GetSession(true).Get(), alternate.Get());
    EXPECT_FALSE(main->IsAlternateSession());
    // The alternate session asks the main one.
    EXPECT_FALSE(alternate->CuesEnabled());
    // Reached even after a failed check, since EXPECT continues where ASSERT would return and
    // leave this case's sessions in the slots.
    Services::m_hSession = previousMain;
    Services::m_hAlternateSession = previousAlternate;
}

TEST(Services, EveryGetterFillsItsSlotOnceWithItsService)
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    EXPECT_EQ(metrics.Get(), Services::m_hScreenMetrics.Get());
    EXPECT_EQ(Services::GetScreenMetrics().Get(), Services::GetScreenMetrics().Get());
    EXPECT_EQ(Services::GetAudio().Get(), Services::GetAudio().Get());
    EXPECT_EQ(Services::GetReactions().Get(), Services::GetReactions().Get());
    // No tuning prefabs among these resources: each request fails in the
    // constructor, stores nothing, and the next one tries again.
    for (int i = 0; i < 2; ++i)
    {
        // The second pass must fail with the same exception; InvalidOperationException would mean
        // the service was still marked as being built.
        EXPECT_EQ(gametest::Thrown([] { Services::GetTunables(); }), "NullReferenceException");
        EXPECT_EQ(Services::m_hTunables.Get(), nullptr);
    }
    EXPECT_EQ(Services::GetLocalization().Get(), Services::GetLocalization().Get());
    EXPECT_EQ(Services::GetHints().Get(), Services::GetHints().Get());
    EXPECT_FALSE(Services::GetSaveData()->m_bDetached);
    Ref<DataRegistry> registry = Services::GetRegistry();
    // Construction makes empty containers and loads nothing. The registry is shared by the whole
    // process, so a case that loads it earlier would break these expectations.
    EXPECT_FALSE(registry->m_bLoaded);
    EXPECT_EQ(registry->m_hRecords->get_Count(), 0);
    EXPECT_EQ(registry->m_hIndexByKey->get_Count(), 0);
}

TEST(Services, TheInputServiceStartsWithItsConstructionValues)
{
    // This is the shared instance, not a fresh one, so the values below hold only while no earlier
    // case has driven the input.
    Ref<GameInput> input = Services::GetInput();
    EXPECT_EQ(input.Get(), Services::GetInput().Get());
    // Capacity is reserved room, not a number of entries.
    EXPECT_EQ(input->m_hWatchedActionIds->get_Capacity(), 16);
    EXPECT_EQ(input->m_iLastActionId, -1);
    // The largest finite float: the last action starts out as endlessly long ago, where 0 would
    // read as just now.
    EXPECT_EQ(input->m_fLastActionAge, 3.4028235e38f);
    EXPECT_EQ(input->m_fAimRestTime, 3.4028235e38f);
    EXPECT_EQ(input->m_vCursorRange.x, 1.0f);
    EXPECT_TRUE(input->m_bInputEnabled);
    EXPECT_TRUE(input->m_bAimOver);
    EXPECT_TRUE(input->m_bRingDone);
    EXPECT_EQ(input->m_iAimStateA, -1);
    EXPECT_EQ(input->m_iAimStateB, 0);
    EXPECT_EQ(input->m_fAimFadeC, 1.0f);
    EXPECT_EQ(input->m_hTargetIds->get_Capacity(), 8);
    EXPECT_EQ(input->m_iSoundRingDone, -1);
    EXPECT_EQ(input->m_fPulseTime, -1.0f);
    EXPECT_EQ(input->m_hTouch.Get(), nullptr);
    EXPECT_EQ(input->m_hPlayer, nullptr);
    // The colour is given in 255ths: 200 / 255 for red, 250 / 255 for blue and 51 / 255 for alpha.
    EXPECT_EQ(GameInput::s_cPromptColor.r, 0.78431374f);
    EXPECT_EQ(GameInput::s_cPromptColor.b, 0.98039216f);
    EXPECT_EQ(GameInput::s_cPromptColor.a, 0.2f);
}
}  // namespace

// Registration stands outside the unnamed namespace, whose classes are still visible by plain name
// in this source file.
ZERUZ_REGISTER(AskingService)
ZERUZ_REGISTER(SelfService)
