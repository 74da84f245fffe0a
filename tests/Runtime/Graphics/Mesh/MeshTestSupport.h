// The object model with the mesh class, an engine object that records the
// mesh messages it receives, and a null device that accepts every vertex
// format, for the mesh tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// Records "<message> <user name>" for the mesh messages.
class MeshUserProbe : public NamedObject
{
    ZERUZ_OBJECT_TYPE(MeshUserProbe)
public:
    explicit MeshUserProbe(MemLabelId label) : NamedObject(label), node(this) {}
    MeshObjectUserNode node;
    static std::vector<std::string>& Received()
    {
        static std::vector<std::string> received;
        return received;
    }
    // Whether the node was still linked when the delete message came.
    static std::vector<bool>& LinkedOnDelete()
    {
        static std::vector<bool> linked;
        return linked;
    }
};
inline RuntimeTypeRecord MeshUserProbe::s_TypeRecord;

inline void MeshProbeReceive(void* receiver, int messageIndex, MessageData& data)
{
    MeshUserProbe* probe = static_cast<MeshUserProbe*>(receiver);
    const char* name = GetMessageByIndex(messageIndex)->name;
    if (data.GetData<Mesh*>() == nullptr)
        name = "no mesh";
    if (std::strcmp(name, "OnDidModifyMeshDelete") == 0)
        MeshUserProbe::LinkedOnDelete().push_back(probe->node.IsLinked());
    MeshUserProbe::Received().push_back(std::string(name) + " " + probe->GetName());
}

inline void MeshProbeInit()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<MeshUserProbe>(), kOnDidModifyMesh, &MeshProbeReceive, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshUserProbe>(), kOnDidModifyMeshBounds, &MeshProbeReceive, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshUserProbe>(), kOnDidModifyMeshDelete, &MeshProbeReceive, TypeOf<Mesh>());
}

class MeshTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterMeshClass();
        RegisterObjectClass(&MeshUserProbe::s_TypeRecord, {"MeshUserProbe", "", 920163, TypeOf<NamedObject>(), false, false},
            &ProduceObjectOfClass<MeshUserProbe>, sizeof(MeshUserProbe), "Test", &MeshProbeInit);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        AcceptEveryVertexFormat();
        m_Device = new GfxDeviceNull();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        delete m_Device;
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
    static void AcceptEveryVertexFormat()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        for (uint32_t& mask : caps.vertexFormatComponents)
            mask = 0xF;
    }
    static GfxDeviceNull& Device() { return *static_cast<GfxDeviceNull*>(&GetGfxDevice()); }

private:
    GfxDeviceNull* m_Device = nullptr;
};

inline Mesh* NewTestMesh(const char* name = "TestMesh")
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName(name);
    return mesh;
}

inline std::vector<Vector3f> TestGridPositions(uint32_t count)
{
    std::vector<Vector3f> p(count);
    for (uint32_t i = 0; i < count; ++i)
        p[i] = Vector3f(float(i % 7), float(i / 7), float(i % 3) - 1.0f);
    return p;
}

// A physics service that records what it cooks: the first position the mesh
// shows it, and which meshes are still alive.
class RecordingPhysicsMeshes : public IPhysicsMeshService
{
public:
    struct Cooked
    {
        bool convex;
        Vector3f firstPosition;
        bool released = false;
    };
    void* CookPhysicsMesh(Mesh& mesh, bool convex) override
    {
        std::vector<Vector3f> p(mesh.GetVertexCount());
        mesh.GetVertices(p.data());
        cooked.push_back(Cooked{convex, p.empty() ? Vector3f() : p[0]});
        return reinterpret_cast<void*>(cooked.size());
    }
    void ReleasePhysicsMesh(void* physicsMesh) override { cooked[reinterpret_cast<size_t>(physicsMesh) - 1].released = true; }
    std::vector<Cooked> cooked;
};
