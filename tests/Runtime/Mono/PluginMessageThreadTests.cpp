// Plugin messages queued from several threads at once while the main
// thread delivers; also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Mono/PluginMessageQueue.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace threaded
{
// Needs no lock although messages come from several threads: the producers only queue, and OnText
// runs inside ProcessScriptMessageQueue on the test's thread.
std::vector<std::string> g_Received;

struct Sink : ZeruzEngine::MonoBehaviour
{
    void OnText(rt::Ref<System::String> text) { g_Received.push_back(rt::ToUtf8(text.Get())); }
    ZERUZ_CLASS(Sink, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Sink")
    {
        b.Method<&Sink::OnText>("OnText");
    }
};
}  // namespace threaded

ZERUZ_REGISTER(threaded::Sink)

namespace
{
TEST(PluginMessageThreads, ProducersOnManyThreadsKeepTheirOwnOrder)
{
    threaded::g_Received.clear();
    GameObject* go = MakeGameObject("Sink");
    MonoBehaviour* script = Make<MonoBehaviour>();
    go->AppendComponentNoAwake(script);
    ConnectScriptingWrapperToObject(script, rt::New<threaded::Sink>());

    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // Starts at the full thread count before any thread exists, so the delivery loop cannot see
    // zero and stop early.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([t, &running] {
            for (int i = 0; i < kPerThread; ++i)
                QueueScriptMessage("Sink", "OnText", (std::to_string(t) + ":" + std::to_string(i)).c_str());
            // Comes after the thread's last message, so a count of zero means that everything has
            // been queued.
            running.fetch_sub(1);
        });
    // Deliver while the producers run, then once more after they finish.
    while (running.load() > 0)
        ProcessScriptMessageQueue();
    for (std::thread& p : producers)
        p.join();
    // Messages can arrive after the loop's last pass but before the count reaches zero. This pass
    // collects them.
    ProcessScriptMessageQueue();

    ASSERT_EQ(threaded::g_Received.size(), static_cast<size_t>(kThreads * kPerThread));
    // Holds the next index expected from each thread, starting at 0. Threads may interleave
    // freely, so "2:0", "0:0", "2:1" passes, but a skipped, repeated or reordered index within one
    // thread fails.
    std::map<int, int> next;
    for (const std::string& text : threaded::g_Received)
    {
        const int thread = std::stoi(text.substr(0, text.find(':')));
        const int index = std::stoi(text.substr(text.find(':') + 1));
        EXPECT_EQ(index, next[thread]) << "thread " << thread;
        next[thread] = index + 1;
    }
    EXPECT_EQ(GetQueuedScriptMessageCount(), 0u);
    DestroyGameObject(go);
}
}  // namespace
