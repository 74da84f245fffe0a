// The light tests' environment and fixture: the object model with the
// light, render-settings and texture classes over the null device.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

// Sets up what the light tests share: an environment that registers the needed classes once, and a
// fixture that gives each test its own null graphics device. Objects made through the fixture are
// recorded in two lists, game objects by instance ID and standalone objects by pointer, and
// TearDown destroys both. It then clears the manager slots and removes the device, so no test
// leaves a dangling pointer to the next.
void RegisterTexture2DClass();

namespace lighttest
{
class LightEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRenderTextureClass();
        RegisterTexture2DClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        RegisterLightClass();
        RegisterRenderSettingsClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};

using camtest::CameraLog;

struct LightObject
{
    GameObject* go = nullptr;
    Light* light = nullptr;
};

class LightTest : public testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(CreateNullGfxDevice()); }
    void TearDown() override
    {
        // IDs are looked up again because a test may have destroyed an object itself; such an ID
        // gives null and is skipped.
        for (int32_t id : m_Objects)
            if (Object* o = Object::IDToPointer(id))
                DestroyObject(o);
        for (Object* o : m_Singles)
            DestroySingleObject(o);
        SetManagerPtrInContext(kRenderSettings, nullptr);
        SetManagerPtrInContext(kGraphicsSettings, nullptr);
        // The device is detached before it is deleted, and the objects go first, while a device is
        // still present.
        GfxDevice* device = &GetGfxDevice();
        SetGfxDevice(nullptr);
        delete device;
        // The colour space is global and some tests change it.
        GetPlayerSettings().activeColorSpace = 0;
    }
    LightObject Make(const char* name, int type = kLightPoint)
    {
        LightObject l;
        l.go = CreateGameObjectWithHideFlags(name, true, 0, {"Transform", "Light"});
        l.light = l.go->QueryComponent<Light>();
        m_Objects.push_back(l.go->GetInstanceID());
        l.light->GetWritableLightData().m_Type = type;
        // The type was written straight into the data, so the values computed from it must be
        // refreshed by hand.
        l.light->RefreshDerivedData();
        return l;
    }
    RenderSettings* Settings(bool makeCurrent = true)
    {
        RenderSettings* s = static_cast<RenderSettings*>(ProduceObjectOfClass<RenderSettings>(kMemBaseObject, kCreateObjectDefault));
        s->Reset();
        m_Singles.push_back(s);
        // Pass false for settings that should exist without becoming the current manager.
        if (makeCurrent)
            SetManagerPtrInContext(kRenderSettings, s);
        return s;
    }
    GraphicsSettings* Graphics()
    {
        GraphicsSettings* g = static_cast<GraphicsSettings*>(ProduceObjectOfClass<GraphicsSettings>(kMemBaseObject, kCreateObjectDefault));
        g->Reset();
        m_Singles.push_back(g);
        SetManagerPtrInContext(kGraphicsSettings, g);
        return g;
    }
    std::vector<int32_t> m_Objects;
    std::vector<Object*> m_Singles;
};

} // namespace lighttest
