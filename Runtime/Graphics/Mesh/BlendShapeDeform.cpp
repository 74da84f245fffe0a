/*
 * Turns the weights of blend shape channels into weights of single frames and adds the scaled
 * frame offsets to vertices. The whole-mesh path works on an interleaved vertex stream, the block
 * path on four chosen vertices stored by component, and both take their frame weights from
 * ComputeBlendShapeFrameWeights. The remaining functions create device buffers for blend shape
 * vertices and skin weights on demand, keep them in slots the caller provides, and release them.
 */
#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Copies the floats out and back because a byte address in a vertex stream need not be aligned for
// them. Just 12 bytes change; whatever follows them is kept.
void AddScaledVector3(uint8_t* at, const Vector3f& offset, float weight)
{
    float v[3];
    std::memcpy(v, at, 12);
    v[0] += offset.x * weight;
    v[1] += offset.y * weight;
    v[2] += offset.z * weight;
    std::memcpy(at, v, 12);
}

// The frame's entries when they lie inside the vertex array (the counts come
// from files).
bool BlendShapeFrameRange(const BlendShapeData& data, int frame, uint32_t& first, uint32_t& count)
{
    if (frame < 0 || size_t(frame) >= data.shapes.size())
        return false;
    // The count is compared with the room left after the first entry, so two counts from a file
    // are never added. With 100 entries, a frame that starts at 90 and claims 20 is refused
    // because only 10 remain.
    const MeshBlendShape& shape = data.shapes[size_t(frame)];
    if (shape.firstVertex > data.vertices.size() || shape.vertexCount > data.vertices.size() - shape.firstVertex)
        return false;
    first = shape.firstVertex;
    count = shape.vertexCount;
    return true;
}
}  // namespace

// Each channel yields at most two frames. Take frames 4 and 5 with full weights 50 and 100, and
// limits 0 and 1: a weight of 25 gives frame 4 at 0.5, 75 gives both at 0.5, and 125 gives frame 5
// at 1. A higher upper limit lets the last frame go past its full weight.
void ComputeBlendShapeFrameWeights(dynamic_array<BlendShapeFrameWeight>& out, const BlendShapeData& data, int channelCount, const float* weights,
    float lower, float upper)
{
    out.clear();
    const int channels = std::min<int>(channelCount, static_cast<int>(data.channels.size()));
    for (int i = 0; i < channels; ++i)
    {
        const MeshBlendShapeChannel& channel = data.channels[size_t(i)];
        const int F = channel.frameIndex;
        const int G = channel.frameCount;
        // A channel whose frames lie outside the stored weights has nothing to apply.
        if (G < 1 || F < 0 || size_t(F) + size_t(G) > data.fullWeights.size())
            continue;
        const float* W = data.fullWeights.data() + F;
        const float w = std::max(weights[i], lower);
        if (w < W[0] || G == 1)
        {
            // Below the first full weight, or with a single frame, the shape is scaled from rest:
            // a weight of 40 against a full weight of 100 gives 0.4.
            const float scaled = std::min(std::max(w / W[0], lower), upper);
            if (std::fabs(scaled) > 0.000001f)
                out.push_back(BlendShapeFrameWeight{F, scaled});
            continue;
        }
        // Finds the pair of frames around the weight and stops at the last pair, so W[j + 1]
        // exists. With full weights 30, 60 and 100, a weight of 80 selects the second pair and t
        // is 0.5.
        int j = 0;
        while (j + 1 < G - 1 && W[j + 1] < w)
            ++j;
        const float t = (w - W[j]) / (W[j + 1] - W[j]);
        // A share too small to matter is left out, which spares a pass over that frame's vertices.
        // At exactly a full weight only that one frame remains.
        if (t < 0.999999f)
            out.push_back(BlendShapeFrameWeight{F + j, 1.0f - t});
        if (t > 0.000001f)
            out.push_back(BlendShapeFrameWeight{F + j + 1, std::min(upper, t)});
    }
}

// Adds one frame's offsets in place. Each vertex must begin with position, normal and tangent at
// bytes 0, 12 and 24, as far as the input has them; tangents are moved only along with normals.
void ApplyBlendShapeFrame(int frame, const BlendShapeData& data, const BlendShapeDeformInput& input, uint8_t* destination, float weight)
{
    uint32_t first = 0, count = 0;
    if (!BlendShapeFrameRange(data, frame, first, count))
        return;
    const MeshBlendShape& shape = data.shapes[size_t(frame)];
    const bool normals = input.hasNormals && shape.hasNormals;
    const bool tangents = normals && input.hasTangents && shape.hasTangents;
    for (uint32_t k = 0; k < count; ++k)
    {
        const BlendShapeVertex& v = data.vertices[size_t(first + k)];
        // An index beyond the mesh would write outside the destination.
        if (v.index >= input.vertexCount)
            continue;
        uint8_t* at = destination + size_t(v.index) * input.stride;
        AddScaledVector3(at, v.vertex, weight);
        if (normals)
            AddScaledVector3(at + 12, v.normal, weight);
        if (tangents)
            AddScaledVector3(at + 24, v.tangent, weight);
    }
}

// Source and destination may be the same array, in which case the offsets are added in place.
// Without data or weights the destination still receives the undeformed vertices. Normals are not
// brought back to unit length here.
void ApplyBlendShapes(const BlendShapeDeformInput& input, uint8_t* destination)
{
    if (destination != input.source)
        std::memcpy(destination, input.source, size_t(input.vertexCount) * input.stride);
    if (input.data == nullptr || input.weights == nullptr)
        return;
    dynamic_array<BlendShapeFrameWeight> frames(kMemTempAlloc);
    ComputeBlendShapeFrameWeights(frames, *input.data, input.weightCount, input.weights, input.lower, input.upper);
    for (const BlendShapeFrameWeight& f : frames)
        ApplyBlendShapeFrame(f.frame, *input.data, input, destination, f.weight);
}

// Works out the frame weights on each call; a caller with many blocks can compute them once and
// use ApplyBlendShapeFramesToVertexBlock directly.
void ApplyBlendShapesToVertexBlock(const BlendShapeDeformInput& input, const uint32_t vertexIndices[4], float positions[12], float normals[12])
{
    if (input.data == nullptr || input.weights == nullptr)
        return;
    const BlendShapeData& data = *input.data;
    dynamic_array<BlendShapeFrameWeight> frames(kMemTempAlloc);
    ComputeBlendShapeFrameWeights(frames, data, input.weightCount, input.weights, input.lower, input.upper);
    ApplyBlendShapeFramesToVertexBlock(data, frames.data(), frames.size(), input.hasNormals, vertexIndices, positions, normals);
}

// The arrays hold four x values, then four y, then four z, so lane 2 uses elements 2, 6 and 10.
// The binary search needs each frame's entries sorted by vertex index, and applies one entry per
// vertex.
void ApplyBlendShapeFramesToVertexBlock(const BlendShapeData& data, const BlendShapeFrameWeight* frames, size_t frameCount, bool hasNormals,
    const uint32_t vertexIndices[4], float positions[12], float normals[12])
{
    for (const BlendShapeFrameWeight& f : std::span<const BlendShapeFrameWeight>(frames, frameCount))
    {
        uint32_t first = 0, count = 0;
        if (!BlendShapeFrameRange(data, f.frame, first, count))
            continue;
        const bool withNormals = hasNormals && data.shapes[size_t(f.frame)].hasNormals && normals != nullptr;
        const BlendShapeVertex* begin = data.vertices.data() + first;
        const BlendShapeVertex* end = begin + count;
        for (int lane = 0; lane < 4; ++lane)
        {
            const uint32_t index = vertexIndices[lane];
            const BlendShapeVertex* it =
                std::lower_bound(begin, end, index, [](const BlendShapeVertex& v, uint32_t key) { return v.index < key; });
            // The frame does not move this vertex.
            if (it == end || it->index != index)
                continue;
            positions[lane] += it->vertex.x * f.weight;
            positions[4 + lane] += it->vertex.y * f.weight;
            positions[8 + lane] += it->vertex.z * f.weight;
            if (withNormals)
            {
                normals[lane] += it->normal.x * f.weight;
                normals[4 + lane] += it->normal.y * f.weight;
                normals[8 + lane] += it->normal.z * f.weight;
            }
        }
    }
}

// Creates the buffer on the first call and returns the one in the slot afterwards. Later changes
// to the data are not uploaded until the slot has been released.
GfxBuffer* CreateBlendShapeVertexBuffer(GfxBuffer*& slot, const BlendShapeData& data)
{
    if (data.vertices.empty())
        return nullptr;
    if (slot != nullptr)
        return slot;
    GfxDevice& device = GetGfxDevice();
    GfxBufferDesc desc;
    desc.size = uint64_t(data.vertices.size()) * sizeof(BlendShapeVertex);
    desc.stride = sizeof(BlendShapeVertex);
    desc.target = kGfxBufferTargetStructured;
    desc.usage = kGfxBufferUsageStatic;
    desc.id = device.CreateComputeBufferID();
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer == nullptr)
    {
        // The id was reserved before the buffer existed, so it has to be handed back here. The
        // slot stays null and the next call tries again.
        device.FreeComputeBufferID(desc.id);
        return nullptr;
    }
    device.InitializeBuffer(buffer, data.vertices.data(), size_t(desc.size));
    slot = buffer;
    return buffer;
}

// Keeps one buffer per layout: four bones use slot 0, two use slot 1, any other count slot 2. For
// 1000 vertices with four bones the buffer takes 32000 bytes.
GfxBuffer* CreateSkinDataBuffer(GfxBuffer* slots[3], Mesh& mesh, int bonesPerVertex)
{
    const void* skin = mesh.GetBoneWeights(bonesPerVertex);
    if (skin == nullptr)
        return nullptr;
    GfxBuffer*& slot = bonesPerVertex == 4 ? slots[0] : bonesPerVertex == 2 ? slots[1] : slots[2];
    if (slot != nullptr)
        return slot;
    GfxDevice& device = GetGfxDevice();
    const uint32_t element = bonesPerVertex == 1 ? 4u : bonesPerVertex == 2 ? 16u : bonesPerVertex == 4 ? 32u : 1u;
    GfxBufferDesc desc;
    desc.size = uint64_t(element) * mesh.GetVertexCount();
    desc.stride = element;
    desc.usage = kGfxBufferUsageStatic;
    desc.target = kGfxBufferTargetVertex;
    // Compute skinning reads the weights as a structured buffer, which needs an id. Otherwise the
    // id stays 0, and the failure path below has none to free.
    if ((GetGraphicsCaps().gpuSkinningCaps & kGpuSkinningCompute) != 0)
    {
        desc.target = kGfxBufferTargetVertex | kGfxBufferTargetStructured;
        desc.id = device.CreateComputeBufferID();
    }
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer == nullptr)
    {
        if (desc.id != 0)
            device.FreeComputeBufferID(desc.id);
        return nullptr;
    }
    device.InitializeBuffer(buffer, skin, size_t(desc.size));
    slot = buffer;
    return buffer;
}

// Ends with an empty slot in every case, so the create functions can fill it again. If there is no
// device, the pointer is just dropped.
void ReleaseMeshDeviceBuffer(GfxBuffer*& slot)
{
    if (slot == nullptr)
        return;
    GfxDevice* device = PeekGfxDevice();
    if (device != nullptr)
    {
        // Read before the deletion, since the description belongs to the buffer.
        const ComputeBufferID id = slot->GetDesc().id;
        device->DeleteBuffer(slot);
        if (id != 0)
            device->FreeComputeBufferID(id);
    }
    slot = nullptr;
}

// Empty slots are passed over, so a partly filled array or a second call does no harm.
void ReleaseSkinDataBuffers(GfxBuffer* slots[3])
{
    for (int i = 0; i < 3; ++i)
        ReleaseMeshDeviceBuffer(slots[i]);
}
