/*
 * Brings up the object model, with the transform, physics, shader and renderer classes over a null
 * graphics device, once for the whole test program, and takes it down again at the end. The
 * environment adds itself during static initialisation through a global pointer. It also registers
 * the recording component, whose init function ties both visibility messages to one callback, and
 * that callback appends to a single list shared by the tests. The helpers below build game objects
 * and meshes that the caller has to destroy.
 */
#include "tests/Runtime/Graphics/Renderer/RendererTestSupport.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace renderertest
{
RuntimeTypeRecord VisibilityRecorder::s_TypeRecord;

namespace
{
void RecordVisibility(void* receiver, int messageIndex, MessageData&)
{
    // The callback is registered for this one component type, so the untyped receiver can be cast
    // straight back.
    VisibilityRecorder* r = static_cast<VisibilityRecorder*>(receiver);
    VisibilityMessages().push_back(std::string(r->GetGameObject().GetName()) + ":" + GetMessageByIndex(messageIndex)->name);
}

void VisibilityRecorderInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<VisibilityRecorder>(), kOnBecameVisible, &RecordVisibility, nullptr);
    MessageHandler::Get().RegisterMessageCallback(TypeOf<VisibilityRecorder>(), kOnBecameInvisible, &RecordVisibility, nullptr);
}

class RendererEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterPhysicsClasses();
        RegisterShaderRuntime();
        RegisterRendererClasses();
        RegisterObjectClass(&VisibilityRecorder::s_TypeRecord, {"VisibilityRecorder", "", 930661, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<VisibilityRecorder>, sizeof(VisibilityRecorder), "Test", nullptr, &VisibilityRecorderInit);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        m_Device = new GfxDeviceNull();
        SetGfxDevice(m_Device);
        // Made last, once the object model and the device exist, and destroyed first in TearDown
        // while both are still there.
        Renderer::CreateIdentityTransform();
    }
    void TearDown() override
    {
        Renderer::DestroyIdentityTransform();
        // The global device is unset before the delete, so it does not point at freed memory.
        SetGfxDevice(nullptr);
        delete m_Device;
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }

private:
    GfxDeviceNull* m_Device = nullptr;
};

[[maybe_unused]] testing::Environment* const s_RendererEnvironment = testing::AddGlobalTestEnvironment(new RendererEnvironment);
}

std::vector<std::string>& VisibilityMessages()
{
    // Built on first use, so it does not depend on static initialisation order; entries pile up
    // until a test clears them.
    static std::vector<std::string> s_Messages;
    return s_Messages;
}

GameObject* MakeObject(const char* name, const std::vector<const char*>& components)
{
    std::vector<const char*> all{"Transform"};
    all.insert(all.end(), components.begin(), components.end());
    return CreateGameObjectWithComponents(name, all);
}

void DestroyObjectTree(GameObject* go)
{
    DestroyObject(go);
}

Mesh* MakeStripMesh(const char* name, const std::vector<float>& centres)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName(name);
    std::vector<Vector3f> p;
    for (float c : centres)
    {
        // Centre 4 gives (3, 0, 0), (5, 0, 0) and (4, 1, 0), so that sub-mesh is bounded by centre
        // (4, 0.5, 0) and extent (1, 0.5, 0).
        p.push_back(Vector3f(c - 1, 0, 0));
        p.push_back(Vector3f(c + 1, 0, 0));
        p.push_back(Vector3f(c, 1, 0));
    }
    mesh->SetVertices(p.data(), p.size());
    mesh->SetSubMeshCount(static_cast<uint32_t>(centres.size()));
    for (uint32_t i = 0; i < centres.size(); ++i)
    {
        // Triangles share no vertices: sub-mesh 2 uses 6, 7 and 8.
        const uint32_t tri[3] = {3 * i, 3 * i + 1, 3 * i + 2};
        mesh->SetIndices(tri, 3, i, kPrimitiveTriangles, 0);
    }
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return mesh;
}
}
