// Names a game object's mesh and hands it to the game object's mesh
// renderer; its "mesh" is the filter's own copy, made on first access.
#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Graphics/Renderer/Renderer.h"

class Mesh;

class MeshFilter : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(MeshFilter)
    ZERUZ_DECLARE_TRANSFER(MeshFilter)
public:
    explicit MeshFilter(MemLabelId label) : Zeruz::Component(label) {}
    void AwakeFromLoad(int awakeMode) override;
    void PrepareForDestroy() override;

    int32_t GetSharedMeshID() const { return m_Mesh.m_InstanceID; }
    void SetSharedMesh(int32_t meshID);
    void SetInstantiatedMesh(Mesh* mesh);
    Mesh* GetInstantiatedMesh();
    void AssignMeshToRenderer();

    static void InitializeClass();

private:
    RendererMeshPPtr m_Mesh;
};
