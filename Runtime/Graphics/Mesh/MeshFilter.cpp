/*
 * Holds the ID of a mesh and passes it to the MeshRenderer on the same GameObject. Loading, the
 * component-added message and SetSharedMesh each push the ID in m_Mesh to the renderer and then
 * send kOnMeshFilterChanged. GetInstantiatedMesh gives the filter a mesh of its own, recognised
 * later by the owner filter ID stored in the mesh. Without a GameObject the ID is merely stored,
 * until AssignMeshToRenderer runs with one.
 */
#include "Runtime/Graphics/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
void MeshFilterComponentAdded(void* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

void MeshFilterSendChanged(MeshFilter& filter)
{
    MessageData data;
    filter.SendMessage(kOnMeshFilterChanged, data);
}

Mesh* NewMeshObject()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    return mesh;
}
}

void MeshFilter::AwakeFromLoad(int awakeMode)
{
    Zeruz::Component::AwakeFromLoad(awakeMode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(int32_t meshID)
{
    m_Mesh.m_InstanceID = meshID;
    if (m_GameObject == nullptr)
        return;
    if (MeshRenderer* r = m_GameObject->QueryComponent<MeshRenderer>())
        r->SetMeshFromFilter(meshID);
    MeshFilterSendChanged(*this);
}

void MeshFilter::SetInstantiatedMesh(Mesh* mesh)
{
    // A null mesh becomes ID 0, which clears the reference.
    SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

void MeshFilter::AssignMeshToRenderer()
{
    if (m_GameObject == nullptr)
        return;
    MeshRenderer* r = m_GameObject->QueryComponent<MeshRenderer>();
    // An equal ID is not set again, but the message below goes out either way.
    if (r != nullptr && r->GetMeshFromFilter() != m_Mesh.m_InstanceID)
        r->SetMeshFromFilter(m_Mesh.m_InstanceID);
    MeshFilterSendChanged(*this);
}

void MeshFilter::PrepareForDestroy()
{
    if (m_GameObject == nullptr)
        return;
    MeshRenderer* r = m_GameObject->QueryComponent<MeshRenderer>();
    // Only the renderer is given ID 0; m_Mesh keeps its value.
    if (r != nullptr && r->GetCachedMesh() != nullptr)
        r->SetMeshFromFilter(0);
    MeshFilterSendChanged(*this);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    // Read in full: an unread mesh would look empty and be replaced by a
    // blank instance instead of a copy of its data.
    Mesh* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(m_Mesh.m_InstanceID));
    Mesh* result = nullptr;
    // A mesh this filter already owns is returned as it is, so repeated calls make no further
    // copies.
    if (mesh != nullptr && mesh->GetOwnerFilterID() == GetInstanceID())
        result = mesh;
    else if (mesh != nullptr && mesh->GetVertexData().GetDataSize() > 0)
    {
        // The mesh belongs to someone else, so its data is copied and edits stay with this filter.
        // A mesh named Cube yields Cube Instance.
        result = NewMeshObject();
        CopySerialized(*mesh, *result);
        core::string name(mesh->GetName());
        name += " Instance";
        result->SetName(name.c_str());
        result->SetOwnerFilterID(GetInstanceID());
    }
    else
    {
        // Nothing to copy: a new empty mesh, or the shared one claimed.
        result = mesh != nullptr ? mesh : NewMeshObject();
        result->Reset();
        result->SetName(m_GameObject != nullptr ? m_GameObject->GetName() : "");
        result->SetOwnerFilterID(GetInstanceID());
        result->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    // An owned or claimed mesh has the same ID, and the reference is left alone.
    if (result->GetInstanceID() != m_Mesh.m_InstanceID)
    {
        MeshRenderer* r = m_GameObject != nullptr ? m_GameObject->QueryComponent<MeshRenderer>() : nullptr;
        // Read before SetSharedMesh hands the renderer another mesh and written back afterwards,
        // so the static batch range is kept.
        const uint16_t first = r != nullptr ? r->GetStaticBatchFirstSubMesh() : 0;
        const uint16_t count = r != nullptr ? r->GetStaticBatchSubMeshCount() : 0;
        SetSharedMesh(result->GetInstanceID());
        if (r != nullptr)
            r->SetStaticBatchInfo(first, count);
    }
    return result;
}

void MeshFilter::InitializeClass()
{
    // A negative index means the message cannot be registered for, so it is skipped.
    if (kOnDidAddComponent.messageIndex >= 0)
        MessageHandler::Get().RegisterMessageCallback(TypeOf<MeshFilter>(), kOnDidAddComponent, &MeshFilterComponentAdded, kOnDidAddComponent.parameterType);
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    // The string is the field's name in serialized data; renaming it would cut existing data off
    // from this field.
    transfer.Transfer(m_Mesh, "m_Mesh");
}

RuntimeTypeRecord MeshFilter::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(MeshFilter)
