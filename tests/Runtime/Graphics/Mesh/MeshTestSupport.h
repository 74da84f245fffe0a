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
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysxGlue.h"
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
        // The physics module, whose kit cooks the meshes' collision shapes.
        RegisterPhysicsClasses();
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

// The kit meshes of a mesh's physics cache, and how many of each the
// running kit holds.
inline uint32_t LiveKitConvexMeshes() { return GetPhysicsSDK() != nullptr ? GetPhysicsSDK()->getNbConvexMeshes() : 0; }
inline uint32_t LiveKitTriangleMeshes() { return GetPhysicsSDK() != nullptr ? GetPhysicsSDK()->getNbTriangleMeshes() : 0; }

// A tetrahedron with its four faces, the least closed mesh both cookings take.
inline void MakeTetrahedron(Mesh& mesh, float size = 1.0f)
{
    const Vector3f p[4] = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}, {0, 0, size}};
    mesh.SetVertices(p, 4);
    const uint32_t faces[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    mesh.SetIndices(faces, 12, 0, kPrimitiveTriangles, 0);
}
