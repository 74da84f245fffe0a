// What native rendering plug-ins hear of the main display's surface and of
// the application's life cycle.  Every method is optional: a delegate states
// the ones it answers (answeredMethods), and callers send only those, as the
// platform's optional protocol methods are sent only when answered.
#pragma once
#include "Classes/DisplaySurface.h"

#include <memory>
#include <string>
#include <vector>

enum RenderPluginMethod : unsigned
{
    kMainDisplayInited = 1u << 0,
    kBeforeMainDisplaySurfaceRecreate = 1u << 1,
    kAfterMainDisplaySurfaceRecreate = 1u << 2,
    kFrameResolved = 1u << 3,
    kDidFinishLaunching = 1u << 4,
    kDidBecomeActive = 1u << 5,
    kWillResignActive = 1u << 6,
    kDidEnterBackground = 1u << 7,
    kWillEnterForeground = 1u << 8,
    kWillTerminate = 1u << 9,
};

// The life-cycle half: one method per application notification, each given
// the notification's name.
class LifeCycleListener
{
public:
    virtual ~LifeCycleListener();
    virtual unsigned answeredMethods() const { return 0; }
    bool respondsTo(RenderPluginMethod method) const { return (answeredMethods() & method) != 0; }
    virtual void didFinishLaunching(const std::string& notification) { (void)notification; }
    virtual void didBecomeActive(const std::string& notification) { (void)notification; }
    virtual void willResignActive(const std::string& notification) { (void)notification; }
    virtual void didEnterBackground(const std::string& notification) { (void)notification; }
    virtual void willEnterForeground(const std::string& notification) { (void)notification; }
    virtual void willTerminate(const std::string& notification) { (void)notification; }

private:
    friend void RegisterLifeCycleListener(LifeCycleListener* listener);
    std::vector<int> m_Observers;
};

// Observes the application notifications for each life-cycle method the
// listener answers (no object filter).  The observers go with the listener.
void RegisterLifeCycleListener(LifeCycleListener* listener);

class RenderPluginDelegate : public LifeCycleListener
{
public:
    unsigned answeredMethods() const override { return kMainDisplayInited; }
    // Keeps the surface and registers for the life-cycle notifications.
    virtual void mainDisplayInited(ZeruzDisplaySurfaceBase* surface);
    // The delegate may change the request.
    virtual void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) { (void)params; }
    virtual void onAfterMainDisplaySurfaceRecreate() {}
    // After the frame's multisample resolve, before it is presented.
    virtual void onFrameResolved() {}
    ZeruzDisplaySurfaceBase* mainDisplaySurface = nullptr;
};

// Hands every message on to the delegates of its array, in array order, to
// those that answer it.  It does not answer the launch notification, so its
// elements hear the life cycle only through it.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    unsigned answeredMethods() const override;
    void mainDisplayInited(ZeruzDisplaySurfaceBase* surface) override;
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void onAfterMainDisplaySurfaceRecreate() override;
    void onFrameResolved() override;
    void didBecomeActive(const std::string& notification) override;
    void willResignActive(const std::string& notification) override;
    void didEnterBackground(const std::string& notification) override;
    void willEnterForeground(const std::string& notification) override;
    void willTerminate(const std::string& notification) override;
    std::vector<std::shared_ptr<RenderPluginDelegate>> delegateArray;
};
