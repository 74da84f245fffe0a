// A scene of cameras for the camera tests: game objects with a transform, a
// camera and a probe component that records the camera messages it gets and
// runs a test's hook on each.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"

namespace camtest
{
// The three hooks start empty and ProbeMessage skips an empty one, so a test sets only those it
// needs; the message is recorded either way.
class CameraProbe : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(CameraProbe)
public:
    explicit CameraProbe(MemLabelId label) : Zeruz::Component(label) {}
    std::function<void(Camera&)> onPreCull, onPreRender, onPostRender;
};
inline RuntimeTypeRecord CameraProbe::s_TypeRecord;

// One list for the whole test program, outliving every test; the fixture empties it before each
// test, and a test clears it itself between two frames it wants to compare.
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

// One callback serves all three messages and tells them apart by index, with post-render as the
// fallback for any other index. The event is recorded before the hook runs, so a render nested in
// the hook is listed after the message that started it.
inline void ProbeMessage(void* receiver, int messageIndex, MessageData&)
{
    CameraProbe* probe = static_cast<CameraProbe*>(receiver);
    Camera* camera = probe->GetGameObject().QueryComponent<Camera>();
    const char* kind = messageIndex == kOnPreCull.messageIndex ? "precull" : messageIndex == kOnPreRender.messageIndex ? "prerender" : "postrender";
    Events().push_back(std::string(probe->GetGameObject().GetName()) + ":" + kind);
    std::function<void(Camera&)>& hook = messageIndex == kOnPreCull.messageIndex ? probe->onPreCull
                                         : messageIndex == kOnPreRender.messageIndex ? probe->onPreRender : probe->onPostRender;
    if (hook && camera != nullptr)
    {
        // A copy: the hook may clear itself.
        std::function<void(Camera&)> run = hook;
        run(*camera);
    }
}

inline void ProbeInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<CameraProbe>(), kOnPreCull, &ProbeMessage, nullptr);
    MessageHandler::Get().RegisterMessageCallback(TypeOf<CameraProbe>(), kOnPreRender, &ProbeMessage, nullptr);
    MessageHandler::Get().RegisterMessageCallback(TypeOf<CameraProbe>(), kOnPostRender, &ProbeMessage, nullptr);
}

class Environment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Type registration comes before the object model starts, and CameraProbe comes after the
        // core types because it names Component as its base. TearDown goes the other way and ends
        // with the static cleanups.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRenderTextureClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        RegisterObjectClass(&CameraProbe::s_TypeRecord, {"CameraProbe", "", 930001, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<CameraProbe>, sizeof(CameraProbe), "Test", &ProbeInit);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};

// The messages of the log and their context objects, in order, while it
// lives.
class CameraLog
{
public:
    // The lines sit behind one static pointer because the log callback is a plain function, so
    // only one CameraLog may live at a time. The vector exists before the callback is set and goes
    // after it is cleared, so Capture has a list to fill while it is installed.
    CameraLog() { Lines() = new std::vector<Line>(); SetLogEntryCallback(&Capture); }
    ~CameraLog() { SetLogEntryCallback(nullptr); delete Lines(); Lines() = nullptr; }
    size_t Count(const std::string& message) const
    {
        size_t n = 0;
        for (const Line& l : *Lines())
            n += l.message == message;
        return n;
    }
    // The instance ids the message was logged with.
    std::vector<int> Contexts(const std::string& message) const
    {
        std::vector<int> ids;
        for (const Line& l : *Lines())
            if (l.message == message)
                ids.push_back(l.instanceID);
        return ids;
    }
    std::vector<std::string> All() const
    {
        std::vector<std::string> all;
        for (const Line& l : *Lines())
            all.push_back(l.message);
        return all;
    }

private:
    struct Line
    {
        std::string message;
        int instanceID;
    };
    static std::vector<Line>*& Lines()
    {
        static std::vector<Line>* s_Lines = nullptr;
        return s_Lines;
    }
    static bool Capture(const LogEntry& entry)
    {
        if (Lines() != nullptr)
            Lines()->push_back(Line{entry.message, entry.instanceID});
        return false;
    }
};

struct CameraObject
{
    GameObject* go = nullptr;
    Camera* camera = nullptr;
    CameraProbe* probe = nullptr;
};

// The pointers are borrowed: whoever calls this destroys the game object, and after that all three
// dangle.
inline CameraObject MakeCamera(const char* name, bool active = true)
{
    CameraObject c;
    c.go = CreateGameObjectWithHideFlags(name, active, 0, {"Transform", "Camera", "CameraProbe"});
    c.camera = c.go->QueryComponent<Camera>();
    c.probe = c.go->QueryComponent<CameraProbe>();
    return c;
}

// The manager lists ids, not pointers. An id whose object is gone looks up to null and is left
// out, so a shorter result than expected can also mean a destroyed camera that is still listed.
inline std::vector<std::string> OnScreenNames()
{
    std::vector<std::string> names;
    for (int32_t id : GetRenderManager().GetOnScreenCameras())
        if (Camera* c = dynamic_cast<Camera*>(Object::IDToPointer(id)))
            names.push_back(c->GetGameObject().GetName());
    return names;
}
} // namespace camtest
