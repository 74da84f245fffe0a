// Meshes and node queues built in code for the mesh drawing tests: a grid
// of vertices with position, normal, an optional colour and one texture
// coordinate set, uploaded into the device's buffers.
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"

// mesh.vertices and mesh.indices point into the two vectors below, so this object must outlive
// every draw that uses the mesh. A copy would still point at the source's storage.
struct MeshRenderTestMesh
{
    RenderNodeMesh mesh;
    std::vector<uint8_t> vertexBytes;
    // Holds 16-bit indices despite the name, so its size in bytes is size() * 2.
    std::vector<uint16_t> indexBytes;
};

// Vertices at (i, i/2, 0); triangles fan out over consecutive vertices.
inline std::unique_ptr<MeshRenderTestMesh> MakeMeshRenderTestMesh(GfxDevice& device, uint32_t vertexCount, uint32_t indexCount,
                                                                  bool withColor, int topology = 0)
{
    auto m = std::make_unique<MeshRenderTestMesh>();
    RenderNodeMesh& mesh = m->mesh;
    auto set = [&](int channel, uint8_t offset, uint8_t format, uint8_t dimension) {
        mesh.channels.channels[channel] = ChannelInfo{0, offset, format, dimension};
    };
    set(0, 0, 0, 3);
    set(1, 12, 0, 3);
    // Position and normal take 12 bytes each, so the next channel starts at 24. Four colour bytes
    // push the texture coordinates to 28, which gives a stride of 32 without colour and 36 with
    // it.
    uint8_t offset = 24;
    if (withColor)
    {
        set(3, 24, 2, 4);
        offset = 28;
    }
    set(4, offset, 0, 2);
    mesh.vertexStride = offset + 8u;
    mesh.vertexCount = vertexCount;
    m->vertexBytes.resize(size_t(vertexCount) * mesh.vertexStride);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        // The first six floats are position and normal, and the last two are the texture
        // coordinates, copied separately because colour may sit between them.
        const float values[8] = {float(v), float(v) * 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, float(v) / 4.0f, 1.0f};
        uint8_t* out = m->vertexBytes.data() + size_t(v) * mesh.vertexStride;
        std::memcpy(out, values, 24);
        if (withColor)
        {
            const uint8_t color[4] = {uint8_t(v), 2, 3, 4};
            std::memcpy(out + 24, color, 4);
        }
        std::memcpy(out + offset, values + 6, 8);
    }
    m->indexBytes.resize(indexCount);
    // Indices 0 to 5 become 0, 1, 2, 1, 2, 3. The modulo wraps them inside the mesh, so
    // vertexCount must not be zero when there are indices.
    for (uint32_t i = 0; i < indexCount; ++i)
        m->indexBytes[i] = uint16_t((i / 3 + i % 3) % vertexCount);
    // Taken only after both vectors have their final size, since a later resize could move the
    // storage.
    mesh.vertices = m->vertexBytes.data();
    mesh.indices = m->indexBytes.data();

    GfxBufferDesc desc;
    desc.size = m->vertexBytes.size();
    mesh.vertexBuffer = device.CreateBuffer(desc);
    device.UpdateBuffer(mesh.vertexBuffer, m->vertexBytes.data(), m->vertexBytes.size());
    desc.size = m->indexBytes.size() * 2;
    desc.target = kGfxBufferTargetIndex;
    mesh.indexBuffer = device.CreateBuffer(desc);
    device.UpdateBuffer(mesh.indexBuffer, m->indexBytes.data(), m->indexBytes.size() * 2);

    MeshSubMeshRecord s;
    s.indexCount = indexCount;
    s.topology = topology;
    s.vertexCount = vertexCount;
    mesh.subMeshes.push_back(s);
    return m;
}

inline void DestroyMeshRenderTestMesh(GfxDevice& device, MeshRenderTestMesh& m)
{
    device.DeleteBuffer(m.mesh.vertexBuffer);
    device.DeleteBuffer(m.mesh.indexBuffer);
}

inline RenderNode MakeMeshRenderTestNode(RenderNodeMesh* mesh, float x)
{
    RenderNode node;
    node.worldMatrix.SetIdentity();
    // Element 12 is the x translation, so x moves the whole mesh along that axis.
    node.worldMatrix.m_Data[12] = x;
    node.mesh = mesh;
    node.draw = &DrawRenderNodeMesh;
    return node;
}

inline std::vector<RenderNodeDrawEntry> AllMeshRenderTestEntries(const RenderNodeQueue& queue)
{
    // One entry per node in queue order; only nodeIndex is set here.
    std::vector<RenderNodeDrawEntry> entries(queue.nodes.size());
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].nodeIndex = uint32_t(i);
    return entries;
}
