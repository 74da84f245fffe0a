#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/ManagedCollect.h"

namespace gametest
{
namespace
{
bool g_Capturing = false;

bool Capture(const LogEntry& entry)
{
    if (!g_Capturing)
        return false;
    LogCapture::Messages().push_back(entry.message != nullptr ? entry.message : "");
    return true;
}

// The platform's screen with a list of resolutions of the test's choice.
class ListingScreen : public ScreenManager
{
public:
    int GetWidth() const override { return GetScreenManagerIPhone().GetWidth(); }
    int GetHeight() const override { return GetScreenManagerIPhone().GetHeight(); }
    void GetResolutions(std::vector<ScreenResolution>& out) override { out = sizes; }
    std::vector<ScreenResolution> sizes;
};
ListingScreen* g_Listing = nullptr;

// The curves' native records go with their wrappers' finalisers.
class CollectAfterEachTest : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override { zeruz_test::CollectManaged(); }
};

class GameEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeSetUnhandledExceptionPolicy(0);
        RuntimeInit("Game Test Domain");
        RegisterAllInternalCalls();
        SetLogEntryCallback(&Capture);
        GetScreenManagerIPhone();
        // Edit-time semantics: the factory makes no scene objects here (the
        // player shows the playing side).
        SetIsWorldPlaying(false);
        testing::UnitTest::GetInstance()->listeners().Append(new CollectAfterEachTest);
    }
    // The services live for the process.  Stopping the runtime finalizes
    // them with everything else still alive, so their curves' native
    // records go before the leak check; dropped first, they are made anew
    // when a repeated run starts the runtime again.
    void TearDown() override
    {
        using Game::Services;
        Services::m_hScreenMetrics = nullptr;
        Services::m_hObjectFactory = nullptr;
        Services::m_hAudio = nullptr;
        Services::m_hInput = nullptr;
        Services::m_hRegistry = nullptr;
        Services::m_hReactions = nullptr;
        Services::m_hTunables = nullptr;
        Services::m_hLocalization = nullptr;
        Services::m_hSaveData = nullptr;
        Services::m_hHints = nullptr;
        Services::m_hSession = nullptr;
        Services::m_hAlternateSession = nullptr;
        RuntimeShutdown();
    }
};
const testing::Environment* g_Env = testing::AddGlobalTestEnvironment(new GameEnvironment);
}  // namespace

LogCapture::LogCapture()
{
    Messages().clear();
    g_Capturing = true;
}
LogCapture::~LogCapture()
{
    g_Capturing = false;
}
std::vector<std::string>& LogCapture::Messages()
{
    static std::vector<std::string> m;
    return m;
}

void SetScreenSize(int width, int height)
{
    GetScreenManagerIPhone().SetRenderingSize(width, height);
}

void SetPlatformResolutions(const std::vector<std::pair<int, int>>& sizes)
{
    if (g_Listing == nullptr)
        g_Listing = new ListingScreen();
    g_Listing->sizes.clear();
    for (const auto& s : sizes)
        g_Listing->sizes.push_back({s.first, s.second, 60});
    SetScreenManager(sizes.empty() ? static_cast<ScreenManager*>(&GetScreenManagerIPhone()) : g_Listing);
}
}  // namespace gametest
