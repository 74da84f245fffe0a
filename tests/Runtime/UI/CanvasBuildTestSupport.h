// Shared parts of the canvas build tests: the object model with meshes and
// materials over the null device, quad meshes made in code, and
// instructions for them as a canvas renderer would fill them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/UI/CanvasBatchBuild.h"

namespace canvasbuildtest
{
// Brings the object model up over a null device, makes quad meshes and instructions in code, and
// runs a build to its end. MakeInstruction gives each instruction a hold on its mesh's shared
// data, which ReleaseInstructions must give back once the builds are done. Build adds up the
// vertices and indices of the list, schedules the build with those totals and completes the
// geometry, so callers can read the buffers when it returns. The environment has to be registered
// with the test framework before meshes or materials are made.
class BuildEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Types are registered after the static initializers and before InitializeObjectModel; the
        // graphics part and the device follow. TearDown goes the other way round.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterMeshClass();
        RegisterShaderRuntime();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        // Sets the same four low bits for every vertex format, so that the builds do not depend on
        // what the capabilities held before.
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        m_Device = new GfxDeviceNull();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The global device is cleared before the object is deleted, so that nothing can reach it
        // through GetGfxDevice afterwards.
        SetGfxDevice(nullptr);
        delete m_Device;
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }

private:
    GfxDeviceNull* m_Device = nullptr;
};

// A grid of quads (x0, y0)-(x0 + 1, y0 + 1) in one submesh, indices
// 0, 1, 2, 2, 3, 0 per quad; optional byte colours.
inline Mesh* MakeQuadMesh(int quads, const uint8_t* rgba = nullptr)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> p;
    std::vector<float> uv;
    std::vector<uint32_t> idx;
    for (int q = 0; q < quads; ++q)
    {
        const float x = static_cast<float>(q);
        // Quads share no vertices, so each starts at a multiple of four: the second has b = 4 and
        // indices 4, 5, 6, 6, 7, 4. Three quads make 12 vertices and 18 indices.
        const uint32_t b = static_cast<uint32_t>(p.size());
        p.insert(p.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
        uv.insert(uv.end(), {0, 0, 1, 0, 1, 1, 0, 1});
        idx.insert(idx.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
    }
    mesh->SetVertices(p.data(), p.size());
    mesh->SetUVs(0, uv.data(), 2, p.size());
    if (rgba != nullptr)
    {
        std::vector<uint8_t> c;
        for (size_t v = 0; v < p.size(); ++v)
            c.insert(c.end(), rgba, rgba + 4);
        mesh->SetColors32(c.data(), p.size());
    }
    mesh->SetIndexFormat(kMeshIndexFormat32);
    mesh->SetIndices(idx.data(), static_cast<uint32_t>(idx.size()), 0, kPrimitiveTriangles, 0);
    return mesh;
}

// An instruction drawing the mesh's first submesh with the material and
// texture, placed by scale (sx, sy) and offset (x, y) in canvas space.
inline UI::CanvasInstruction MakeInstruction(Mesh& mesh, int32_t material, int32_t texture, float x, float y, float sx = 10, float sy = 10)
{
    UI::CanvasInstruction in;
    SharedMeshData* data = mesh.AcquireSharedMeshData();
    in.SetMesh(data);
    // Balances AcquireSharedMeshData. From here the instruction's own hold keeps the data, until
    // ReleaseMesh.
    data->Release();
    const SubMesh& s = mesh.GetSubMesh(0);
    in.submeshes[0] = UI::CanvasSubmesh{s.firstByte, s.indexCount, s.firstVertex, s.vertexCount};
    in.usedSubmeshCount = 1;
    in.materials[0] = material;
    in.texture = texture;
    // Only the scale and offset cells differ from identity, so a mesh point px lands at sx * px +
    // x.
    in.matrix.SetIdentity();
    in.matrix.Get(0, 0) = sx;
    in.matrix.Get(1, 1) = sy;
    in.matrix.Get(0, 3) = x;
    in.matrix.Get(1, 3) = y;
    in.localBounds = MinMaxAABB(mesh.GetBounds());
    // Must follow the matrix: with sx = 10 and x = 5 the unit quad covers 5 to 15 and a strip of
    // three 5 to 35. SetRects then works from these bounds.
    in.canvasBounds = TransformAABB(in.localBounds, in.matrix);
    in.SetRects(in.canvasBounds);
    in.coplanar = true;
    return in;
}

// The list is emptied as well, so that no instruction without its mesh can reach another build.
inline void ReleaseInstructions(std::vector<UI::CanvasInstruction>& list)
{
    for (UI::CanvasInstruction& in : list)
        in.ReleaseMesh();
    list.clear();
}

inline UI::CanvasBatchSettings OverlaySettings()
{
    UI::CanvasBatchSettings s;
    s.notWorld = true;
    s.bucketSize = 0.1f;
    s.minimumCellSize = 1;
    return s;
}

// Counts the submeshes in use only, so a nested-canvas element with none adds 0 and a strip of
// three quads adds 12.
inline uint32_t VertexTotal(const std::vector<UI::CanvasInstruction>& list)
{
    uint32_t n = 0;
    for (const UI::CanvasInstruction& in : list)
        for (int k = 0; k < in.usedSubmeshCount; ++k)
            n += in.submeshes[k].vertexCount;
    return n;
}
inline uint32_t IndexTotal(const std::vector<UI::CanvasInstruction>& list)
{
    uint32_t n = 0;
    for (const UI::CanvasInstruction& in : list)
        for (int k = 0; k < in.usedSubmeshCount; ++k)
            n += in.submeshes[k].indexCount;
    return n;
}

// The build works from list.data(), so the list must not grow or be released before this returns.
inline void Build(UI::CanvasBatchData& data, std::vector<UI::CanvasInstruction>& list, const UI::CanvasBatchSettings& settings)
{
    UI::ScheduleBatchBuild(data, static_cast<int>(list.size()), list.data(), VertexTotal(list), IndexTotal(list), settings);
    UI::CompleteCanvasGeometry(data);
}
} // namespace canvasbuildtest
