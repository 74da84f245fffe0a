/*
 * Draws the sky around a camera, either as a cube with one shader pass for each face or as a unit
 * sphere drawn once for each unlit pass. InstallSkyboxDrawing hands the entry points to the camera
 * code. DrawSkybox then sets the matrices and the sun values, and picks cube or sphere by the
 * material's pass count. The vertex buffers are built on first use and kept in one static record
 * tied to the current device, so a device change drops them. A subshader, pass or buffer that is
 * not available skips its draw without reporting an error.
 */
#include "Runtime/Camera/Skybox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Position, colour and the first texture coordinate in their default
// layout: 12 + 4 + 8 bytes.
StaticVertexFormat s_SkyboxCubeFormat(25u);

// The offsets must match SkyboxSphereVertex: 12 bytes of position, 4 of colour and 12 of
// direction, 28 in all. The two empty entries hold the places of unused channels, since an entry's
// index says which channel it describes.
ChannelInfo s_SkyboxSphereChannels[kVertexChannelCount] = {
    ChannelInfo{0, 0, kVertexFormatFloat, 3},  // position
    ChannelInfo{},
    ChannelInfo{},
    ChannelInfo{0, 12, kVertexFormatUNorm8Color, 4},  // colour
    ChannelInfo{0, 16, kVertexFormatFloat, 3},        // the direction again as a 3D coordinate
};

// The buffers belong to the device recorded beside them, so the fields are valid only together and
// are reset together.
struct SkyboxBuffers
{
    GfxDevice* device = nullptr;
    GfxBuffer* cube = nullptr;
    GfxBuffer* sphere = nullptr;
    uint32_t sphereVertexCount = 0;
    MeshVertexFormat* sphereFormat = nullptr;
};
SkyboxBuffers& Buffers()
{
    static SkyboxBuffers s_Buffers;
    return s_Buffers;
}

// Buffers belong to the device that made them: a new device starts afresh.
SkyboxBuffers& BuffersFor(GfxDevice& device)
{
    SkyboxBuffers& b = Buffers();
    if (b.device != &device)
    {
        // Must run before the new device is recorded: the release compares the recorded device
        // with the current one to decide whether the old buffers can still be deleted.
        ReleaseSkyboxBuffers();
        b.device = &device;
    }
    return b;
}

// Answers null when the device gives no buffer. The callers store that null, so the next draw
// tries again.
GfxBuffer* MakeStaticVertexBuffer(GfxDevice& device, const void* data, size_t size, uint32_t stride)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageStatic;
    desc.stride = stride;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, data, size);
    return buffer;
}

MeshVertexFormat* CubeFormat()
{
    if (MeshVertexFormat* format = s_SkyboxCubeFormat.GetVertexFormat())
        return format;
    // Before the device resolved the static formats: the same layout.
    ChannelInfo channels[kVertexChannelCount];
    channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    channels[kVertexChannelColor] = ChannelInfo{0, 12, kVertexFormatUNorm8Color, 4};
    channels[kVertexChannelTexCoord0] = ChannelInfo{0, 16, kVertexFormatFloat, 2};
    return GetMeshVertexFormatManager().GetVertexFormat(channels);
}

// A zero vector comes back unchanged, which avoids a division by zero.
Vector3f SkyNormalized(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : v;
}

// The midpoint is pushed back out to the unit sphere: (1,0,0) and (0,1,0) average to (0.5,0.5,0),
// which becomes about (0.707,0.707,0).
Vector3f SkyMidpoint(const Vector3f& a, const Vector3f& b)
{
    return SkyNormalized(Vector3f(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)));
}

float SkySquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

struct SkyTriangle
{
    Vector3f v[3];
};

// Replaces each triangle whose three corners all lie within the threshold of the horizon, above or
// below it, by three smaller ones. The others pass through unchanged, so the added detail gathers
// around y = 0.
void RefineHorizon(std::vector<SkyTriangle>& triangles, float threshold)
{
    std::vector<SkyTriangle> out;
    out.reserve(triangles.size() * 2);
    for (const SkyTriangle& t : triangles)
    {
        const float highest = std::max({std::fabs(t.v[0].y), std::fabs(t.v[1].y), std::fabs(t.v[2].y)});
        if (highest > threshold)
        {
            out.push_back(t);
            continue;
        }
        // The edge that runs most nearly along the horizon is split.
        int edge = 0;
        // Edge e joins corner e to the next one, wrapping from 2 to 0. With heights 0, 0 and 0.4
        // the differences are 0, 0.4 and 0.4, so edge 0 is chosen; on a tie the earlier edge
        // stays.
        float least = std::fabs(t.v[0].y - t.v[1].y);
        for (int e = 1; e < 3; ++e)
        {
            const float d = std::fabs(t.v[e].y - t.v[(e + 1) % 3].y);
            if (d < least)
            {
                least = d;
                edge = e;
            }
        }
        // The chosen edge s-p stays whole, and the two edges that meet at the apex are halved at a
        // and b. This leaves a small triangle at the apex and a four-sided piece a, s, p, b below
        // it.
        const Vector3f s = t.v[edge], p = t.v[(edge + 1) % 3], apex = t.v[(edge + 2) % 3];
        const Vector3f a = SkyMidpoint(apex, s), b = SkyMidpoint(apex, p);
        out.push_back(SkyTriangle{{apex, a, b}});
        // The four-sided piece is cut along its shorter diagonal, which avoids the thinner
        // slivers. Either way the new triangles keep the winding of the one they replace.
        if (SkySquaredDistance(b, s) > SkySquaredDistance(a, p))
        {
            out.push_back(SkyTriangle{{a, s, p}});
            out.push_back(SkyTriangle{{b, a, p}});
        }
        else
        {
            out.push_back(SkyTriangle{{b, a, s}});
            out.push_back(SkyTriangle{{b, s, p}});
        }
    }
    triangles.swap(out);
}

// A name that is not a built-in vector, or an index outside the store, is ignored without a write.
void SetSkyBuiltinVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (!FindBuiltinVectorName(name, &index) || index < 0 || index >= kBuiltinVectorCount)
        return;
    BuiltinValueStore& store = device.GetBuiltinValues();
    store.GetVector(index) = ShaderVector4f{x, y, z, w};
    store.changed = 1;
}

Material* SettingsSkyboxMaterial()
{
    RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr || settings->m_SkyboxMaterial.m_InstanceID == 0)
        return nullptr;
    // The cast gives null when the ID finds no object or one that is not a material, so callers
    // have a single case to test.
    return dynamic_cast<Material*>(Object::IDToPointer(settings->m_SkyboxMaterial.m_InstanceID));
}

void DrawWithVertexBuffer(GfxDevice& device, GfxBuffer* buffer, uint32_t stride, MeshVertexFormat* format, int channels,
                          uint32_t firstVertex, uint32_t vertexCount)
{
    if (buffer == nullptr || format == nullptr || vertexCount == 0)
        return;
    VertexStreamSource stream;
    stream.buffer = buffer;
    stream.stride = stride;
    DrawBuffersRange range;
    range.topology = 0;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, format->GetVertexDeclaration(device, uint32_t(channels)));
}

// A pass counts as enabled unless the material lists its light mode's tag as disabled. The range
// test guards the table lookup, so a light mode outside the table is also enabled.
bool SkyPassEnabled(const Material& material, const ParsedPass& pass)
{
    const SharedMaterialData* shared = material.GetSharedMaterialData();
    if (shared == nullptr || pass.lightMode < 0 || pass.lightMode >= kPassTypeCount)
        return true;
    const ShaderTagID tag = PassTypeTagIDs[pass.lightMode];
    return std::find(shared->disabledPasses.begin(), shared->disabledPasses.end(), tag) == shared->disabledPasses.end();
}

// The shader is handed back even when the answer is null, and may itself be null then.
ParsedSubShader* ActiveSubShader(Material& material, Shader*& shader)
{
    shader = material.GetShader();
    ParsedShader* parsed = shader != nullptr ? shader->GetShaderFormShader() : nullptr;
    if (parsed == nullptr || parsed->subShaders.empty())
        return nullptr;
    // An active index past the end falls back to the last subshader: index 3 of 2 gives 1. The
    // empty test above must come first, as size() - 1 would wrap round on an empty list.
    const size_t active = std::min<size_t>(shader->GetActiveSubShaderIndex(), parsed->subShaders.size() - 1);
    return parsed->subShaders[active];
}
}  // namespace

// Writes six vertices for each face in the order +z, -z, +x, -x, +y, -y. DrawSkyboxFace relies on
// this, as face n is read from vertex 6n. For example, out[16] is face 2, step 4, corner 2:
// position (1,-1,-1) with coordinate (1,0).
void BuildSkyboxCubeVertices(SkyboxCubeVertex out[36])
{
    static const float kCorners[6][4][3] = {
        {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
        {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
        {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
        {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    };
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 6; ++i)
        {
            const int c = kOrder[i];
            SkyboxCubeVertex& v = out[face * 6 + i];
            v.x = kCorners[face][c][0];
            v.y = kCorners[face][c][1];
            v.z = kCorners[face][c][2];
            v.color = 0xFFFFFFFFu;
            v.u = kUV[c][0];
            v.v = kUV[c][1];
        }
}

// Starts from the eight faces of an octahedron and quarters them three times: 8, 32, 128, then 512
// triangles, before the horizon passes add more. The result has no index list, so shared corners
// are repeated.
void BuildSkyboxSphereVertices(std::vector<SkyboxSphereVertex>& out)
{
    std::vector<SkyTriangle> triangles;
    for (float sx : {1.0f, -1.0f})
        for (float sy : {1.0f, -1.0f})
            for (float sz : {1.0f, -1.0f})
                triangles.push_back(SkyTriangle{{Vector3f(sx, 0, 0), Vector3f(0, sy, 0), Vector3f(0, 0, sz)}});
    for (int level = 0; level < 3; ++level)
    {
        std::vector<SkyTriangle> finer;
        finer.reserve(triangles.size() * 4);
        for (const SkyTriangle& t : triangles)
        {
            const Vector3f ab = SkyMidpoint(t.v[0], t.v[1]), bc = SkyMidpoint(t.v[1], t.v[2]), ca = SkyMidpoint(t.v[2], t.v[0]);
            finer.push_back(SkyTriangle{{t.v[0], ab, ca}});
            finer.push_back(SkyTriangle{{ab, t.v[1], bc}});
            finer.push_back(SkyTriangle{{ca, bc, t.v[2]}});
            finer.push_back(SkyTriangle{{ab, bc, ca}});
        }
        triangles.swap(finer);
    }
    RefineHorizon(triangles, 0.5f);
    // Works on the first pass's output, so triangles within 0.25 of the horizon are split again.
    RefineHorizon(triangles, 0.25f);
    out.clear();
    out.reserve(triangles.size() * 3);
    for (const SkyTriangle& t : triangles)
        for (const Vector3f& p : t.v)
            out.push_back(SkyboxSphereVertex{p.x, p.y, p.z, 0xFFFFFFFFu, p.x, p.y, p.z});
}

// The faces run +x, -x, +y, -y, +z, -z by their first vector. That differs from the order in
// BuildSkyboxCubeVertices, so a face index cannot be carried from one to the other.
const SkyboxCubeFaceOrientation* GetSkyboxCubeFaceOrientations()
{
    static const SkyboxCubeFaceOrientation kFaces[6] = {
        {Vector3f(1, 0, 0), Vector3f(0, -1, 0)}, {Vector3f(-1, 0, 0), Vector3f(0, -1, 0)}, {Vector3f(0, 1, 0), Vector3f(0, 0, 1)},
        {Vector3f(0, -1, 0), Vector3f(0, 0, -1)}, {Vector3f(0, 0, 1), Vector3f(0, -1, 0)}, {Vector3f(0, 0, -1), Vector3f(0, -1, 0)},
    };
    return kFaces;
}

void ReleaseSkyboxBuffers()
{
    SkyboxBuffers& b = Buffers();
    // Buffers are deleted only through the device that made them, while it is still the current
    // one. Otherwise the pointers are just forgotten, because that device may no longer exist.
    if (b.device != nullptr && IsGfxDeviceCreated() && &GetGfxDevice() == b.device)
    {
        if (b.cube != nullptr)
            b.device->DeleteBuffer(b.cube);
        if (b.sphere != nullptr)
            b.device->DeleteBuffer(b.sphere);
    }
    b = SkyboxBuffers();
}

void SetupSkyboxSunParameters(Camera& camera, GfxDevice& device)
{
    (void)camera;
    // These values stand when there are no render settings: no light, and a direction along -z.
    ColorRGBAf color(0, 0, 0, 0);
    Vector3f direction(0, 0, -1);
    // There is one scene mask for every camera.  A reflection probe's
    // render sees the sky without the sun's light.
    if (RenderSettings* settings = GetRenderSettings())
        GetSkyLightValues(*settings, ~uint64_t(0), color, direction);
    // Comes after the lookup, which would otherwise overwrite the black. The direction is kept.
    if (GetReflectionProbeRendersInProgress() > 0)
        color = ColorRGBAf(0, 0, 0, 0);
    SetSkyBuiltinVector(device, "_LightColor0", color.r, color.g, color.b, color.a);
    // The w of 0 marks the vector as a direction, not a position.
    SetSkyBuiltinVector(device, "_WorldSpaceLightPos0", direction.x, direction.y, direction.z, 0.0f);
}

void DrawSkyboxFace(Material& material, int face)
{
    GfxDevice& device = GetGfxDevice();
    SkyboxBuffers& b = BuffersFor(device);
    if (b.cube == nullptr)
    {
        SkyboxCubeVertex vertices[36];
        BuildSkyboxCubeVertices(vertices);
        b.cube = MakeStaticVertexBuffer(device, vertices, sizeof(vertices), sizeof(SkyboxCubeVertex));
    }
    Shader* shader = nullptr;
    ParsedSubShader* sub = ActiveSubShader(material, shader);
    // The face number is also the pass index. The negative test comes before the conversion to
    // size_t, which would turn -1 into a huge number.
    if (sub == nullptr || face < 0 || size_t(face) >= sub->passes.size())
        return;
    ParsedPass& pass = *sub->passes[size_t(face)];
    if (!SkyPassEnabled(material, pass))
        return;
    const int channels = material.ApplyPass(pass, GetDefaultPassContext(), shader, face);
    if (channels == -1)
        return;
    DrawWithVertexBuffer(device, b.cube, sizeof(SkyboxCubeVertex), CubeFormat(), channels, uint32_t(6 * face), b.cube != nullptr ? 6u : 0u);
}

void DrawSkyboxSphere(Material& material)
{
    GfxDevice& device = GetGfxDevice();
    SkyboxBuffers& b = BuffersFor(device);
    if (b.sphere == nullptr)
    {
        std::vector<SkyboxSphereVertex> vertices;
        BuildSkyboxSphereVertices(vertices);
        b.sphere = MakeStaticVertexBuffer(device, vertices.data(), vertices.size() * sizeof(SkyboxSphereVertex), sizeof(SkyboxSphereVertex));
        // The count is kept with the buffer because later draws no longer have the vertex list.
        b.sphereVertexCount = b.sphere != nullptr ? uint32_t(vertices.size()) : 0u;
        b.sphereFormat = GetMeshVertexFormatManager().GetVertexFormat(s_SkyboxSphereChannels);
    }
    Shader* shader = nullptr;
    ParsedSubShader* sub = ActiveSubShader(material, shader);
    if (sub == nullptr)
        return;
    // The smaller count keeps the index inside the subshader's own pass list.
    const int count = std::min<int>(material.GetPassCount(), int(sub->passes.size()));
    for (int i = 0; i < count; ++i)
    {
        ParsedPass& pass = *sub->passes[size_t(i)];
        // Only passes that draw without lights take part.
        if ((pass.lightMode != 0 && pass.lightMode != 1 && pass.lightMode != 4) || !SkyPassEnabled(material, pass))
            continue;
        const int channels = material.ApplyPass(pass, GetDefaultPassContext(), shader, i);
        if (channels == -1)
            continue;
        DrawWithVertexBuffer(device, b.sphere, sizeof(SkyboxSphereVertex), b.sphereFormat, channels, 0, b.sphereVertexCount);
    }
}

void DrawSkybox(Material* material, Camera& camera)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Lives to the end of the function, so it spans the matrix changes and draws below.
    DeviceMVPMatricesState saved(device);
    const CameraRenderMatrices m = camera.GetRenderMatrices();
    // A cube ten times the far distance around the camera, under a
    // projection whose far plane is at infinity.
    const float scale = camera.GetFar() * 10.0f;
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 0) = world.Get(1, 1) = world.Get(2, 2) = scale;
    // The camera's position becomes the translation, so the sky moves with the camera and never
    // comes nearer.
    world.Get(0, 3) = m.position.x;
    world.Get(1, 3) = m.position.y;
    world.Get(2, 3) = m.position.z;
    const float nearPlane = camera.GetNear() * 0.01f;
    const float epsilon = 1.0f * 0.000001f;
    Matrix4x4f projection = m.projection;
    // An orthographic projection has no perspective scale to reuse. The identity gives x and y
    // scales of 1, roughly a 90 degree view.
    if (camera.GetOrthographic())
        projection.SetIdentity();
    // For a perspective camera w is -z. At z = -nearPlane the depth over w is exactly -1, and far
    // away it tends to 1 - epsilon, so distant sky stays just inside the far plane. A camera near
    // distance of 0.3 gives a nearPlane of 0.003.
    projection.Get(2, 2) = epsilon - 1.0f;
    projection.Get(2, 3) = nearPlane * (epsilon - 2.0f);
    projection.Get(3, 2) = -1.0f;
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(m.worldToCamera);
    device.SetWorldMatrix(world);
    SetupSkyboxSunParameters(camera, device);
    Shader* shader = nullptr;
    ParsedSubShader* sub = ActiveSubShader(*material, shader);
    // Exactly six passes means one for each cube face; any other count uses the sphere. A null
    // subshader also goes that way, and DrawSkyboxSphere returns without drawing.
    if (sub != nullptr && material->GetPassCount() == 6)
    {
        for (int face = 0; face < 6; ++face)
            DrawSkyboxFace(*material, face);
    }
    else
        DrawSkyboxSphere(*material);
}

void InstallSkyboxDrawing()
{
    CameraSkyboxHooks hooks;
    hooks.settingsMaterial = &SettingsSkyboxMaterial;
    hooks.draw = &DrawSkybox;
    SetCameraSkyboxHooks(hooks);
}
