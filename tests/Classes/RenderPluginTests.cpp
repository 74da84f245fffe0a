// Render plug-in delegates: only the methods a delegate answers reach it, the
// array delegate hands each message on in order, and life-cycle listeners
// hear the application's notifications they answer.
#include "Classes/RenderPluginDelegate.h"
#include "platform/app/Application.h"
#include "platform/app/Foundation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Heard;

// Overrides two callbacks its mask leaves out: a sender that ignored the mask would leave a "must
// not be sent" line in the log.
class ResolveOnly : public RenderPluginDelegate
{
public:
    unsigned answeredMethods() const override { return kFrameResolved; }
    void onFrameResolved() override { g_Heard.push_back("resolve-only: resolved"); }
    void onAfterMainDisplaySurfaceRecreate() override { g_Heard.push_back("resolve-only: after (must not be sent)"); }
    void willResignActive(const std::string&) override { g_Heard.push_back("resolve-only: resign (must not be sent)"); }
};

class Plugin : public RenderPluginDelegate
{
public:
    explicit Plugin(std::string name) : m_Name(std::move(name)) {}
    unsigned answeredMethods() const override
    {
        // Neither the after-recreate callback nor the did-become-active notification is answered
        // here, so sending them adds no line.
        return kMainDisplayInited | kBeforeMainDisplaySurfaceRecreate | kFrameResolved | kDidFinishLaunching | kWillResignActive | kWillTerminate;
    }
    void mainDisplayInited(ZeruzDisplaySurfaceBase* surface) override
    {
        g_Heard.push_back(m_Name + ": inited " + std::to_string(surface->targetWidth));
    }
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        g_Heard.push_back(m_Name + ": before");
        // Written through the caller's pointer, so the test reads the change back from its own
        // struct.
        params->sampleCount = 2;
    }
    void onFrameResolved() override { g_Heard.push_back(m_Name + ": resolved"); }
    void didFinishLaunching(const std::string&) override { g_Heard.push_back(m_Name + ": launched"); }
    // Logs the text it is handed, which is how the expected lists check that the notification's
    // name arrives; the other two life-cycle methods drop it.
    void willResignActive(const std::string& n) override { g_Heard.push_back(m_Name + ": " + n); }
    void willTerminate(const std::string&) override { g_Heard.push_back(m_Name + ": terminate"); }

private:
    std::string m_Name;
};

TEST(RenderPluginDelegate, TheArrayForwardsInOrderToThoseThatAnswerAndHearsTheLifeCycleForItsElements)
{
    g_Heard.clear();
    RenderPluginArrayDelegate array;
    // The delegate that answers least sits in the middle, so forwarding has to skip it and still
    // reach "second".
    array.delegateArray = {std::make_shared<Plugin>("first"), std::make_shared<ResolveOnly>(), std::make_shared<Plugin>("second")};
    ZeruzDisplaySurfaceBase surface;
    surface.targetWidth = 640;
    array.mainDisplayInited(&surface);
    // The array keeps the surface's address as well as passing it on.
    EXPECT_EQ(array.mainDisplaySurface, &surface);

    RenderingSurfaceParams params;
    array.onBeforeMainDisplaySurfaceRecreate(&params);
    EXPECT_EQ(params.sampleCount, 2) << "a delegate may change the request";
    array.onAfterMainDisplaySurfaceRecreate();
    array.onFrameResolved();
    app::PostNotification(app::kApplicationDidFinishLaunchingNotification, nullptr);
    // The test registers nothing itself, yet the array hears this and passes it to both plugins.
    app::PostNotification(app::kApplicationWillResignActiveNotification, nullptr);
    app::PostNotification(app::kApplicationWillTerminateNotification, nullptr);
    const std::vector<std::string> expected = {
        "first: inited 640",
        "second: inited 640",
        "first: before",
        "second: before",
        "first: resolved",
        "resolve-only: resolved",
        "second: resolved",
        // The array does not answer the launch notification; its elements
        // are not observers themselves.
        "first: UIApplicationWillResignActiveNotification",
        "second: UIApplicationWillResignActiveNotification",
        "first: terminate",
        "second: terminate",
    };
    EXPECT_EQ(g_Heard, expected);
}

TEST(RenderPluginDelegate, AListenerHearsOnlyWhatItAnswersAndStopsWhenItGoes)
{
    g_Heard.clear();
    {
        // The inner scope destroys the plugin before the last post. Resign-active is posted twice
        // but expected once, so destruction alone must end the delivery.
        Plugin plugin("plugin");
        RegisterLifeCycleListener(&plugin);
        app::PostNotification(app::kApplicationDidFinishLaunchingNotification, nullptr);
        app::PostNotification(app::kApplicationDidBecomeActiveNotification, nullptr);
        app::PostNotification(app::kApplicationWillResignActiveNotification, nullptr);
    }
    app::PostNotification(app::kApplicationWillResignActiveNotification, nullptr);
    const std::vector<std::string> expected = {"plugin: launched", "plugin: UIApplicationWillResignActiveNotification"};
    EXPECT_EQ(g_Heard, expected);
}
}
