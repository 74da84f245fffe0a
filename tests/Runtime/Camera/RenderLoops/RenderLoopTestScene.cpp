/*
 * Builds and tears down what render loop tests share: light volume meshes behind the built-in
 * resource manager, a camera with its own render texture, pooled shadow maps and pixel read-back.
 * Much of the state is global, such as the volume IDs, the pixel reader, the active render texture
 * and the graphics settings, so setup has to be undone before the next test. A camera test
 * installs the targets, makes the camera, binds its target, renders and reads pixels, then
 * destroys the camera and resets the targets.
 */
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Transform/Transform.h"

// Registers classes that the helpers below create by type or by component name, so it belongs
// ahead of them in a test.
void RegisterRenderLoopTestCameraTypes()
{
    RegisterTransformClasses();
    RegisterRenderTextureClass();
    RegisterCameraClass();
    RegisterGraphicsSettingsClass();
    RegisterMeshClass();
    RegisterBuildSettingsClass();
}

namespace
{
// A closed convex mesh of the corners and triangles, each wound so that
// (b - a) x (c - a) points away from the inside point.
Mesh* NewConvexMesh(const char* name, const std::vector<Vector3f>& corners, const std::vector<uint32_t>& triangles, const Vector3f& inside)
{
    // Corners are not shared between triangles: each triangle appends three vertices of its own,
    // so a box of 12 triangles ends up with 36 vertices and the indices 0 to 35.
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        Vector3f a = corners[triangles[t]], b = corners[triangles[t + 1]], c = corners[triangles[t + 2]];
        const Vector3f ab = b - a, ac = c - a;
        const Vector3f n(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
        // m runs from the inside point to the triangle's centre, so a negative dot product with n
        // means the winding faces inwards, and swapping b and c turns it round. The pyramid's
        // first triangle has n = (0, -2, 2) and m of about (0, 0.67, -0.08), which gives -1.5, so
        // it is swapped. The inside point must lie strictly within the shape for the sign to mean
        // anything.
        const Vector3f m = (a + b + c) * (1.0f / 3.0f) - inside;
        if (n.x * m.x + n.y * m.y + n.z * m.z < 0.0f)
            std::swap(b, c);
        for (const Vector3f& p : {a, b, c})
        {
            indices.push_back(static_cast<uint32_t>(positions.size()));
            positions.push_back(p);
        }
    }
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->SetName(name);
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, 0);
    return mesh;
}

// Slot localID - 1 holds the instance ID for resources 1 to 4 as the constructor below registers
// them; 0 stands for no mesh. The array is shared, so only one RenderLoopTestLightVolumes should
// be alive at a time.
int32_t s_TestVolumeIDs[4] = {};
int32_t ResolveTestVolume(const char*, int64_t localID)
{
    return localID >= 1 && localID <= 4 ? s_TestVolumeIDs[localID - 1] : 0;
}

Mesh* NewBox(const char* name, float h)
{
    // The triangle list need not be wound consistently, since NewConvexMesh turns each one to face
    // away from the origin.
    return NewConvexMesh(name, {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},
                         {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2}, Vector3f(0, 0, 0));
}
} // namespace

RenderLoopTestLightVolumes::RenderLoopTestLightVolumes(float h, float cubeHalfSize)
{
    // A positive h swaps the icosahedron for a box of that half size; zero or a negative h keeps
    // the icosahedron.
    if (h > 0.0f)
        m_Sphere = NewBox("box", h);
    else
    {
        // The golden-ratio corners; their faces stand at 0.7558 of the
        // corner distance, scaled so they stand at 1.
        const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
        std::vector<Vector3f> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                   {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
        const float scale = 1.0001f / (std::sqrt(1.0f + t * t) * 0.7557613f);
        for (Vector3f& p : v)
            p = p * scale;
        m_Sphere = NewConvexMesh("icosahedron", v, {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                                                    3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1},
                                 Vector3f(0, 0, 0));
    }
    // The apex is at the origin and the square base at z = 1, spanning -1 to 1 in x and y. The
    // origin is itself a corner here, so a point on the axis at 0.75 serves as the inside point.
    m_Pyramid = NewConvexMesh("pyramid", {{0, 0, 0}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},
                              {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 2, 3, 1, 3, 4}, Vector3f(0, 0, 0.75f));
    // Resources 1 and 2 resolve to the same mesh, so a lookup of either sphere name gets m_Sphere.
    s_TestVolumeIDs[0] = s_TestVolumeIDs[1] = m_Sphere != nullptr ? m_Sphere->GetInstanceID() : 0;
    s_TestVolumeIDs[2] = m_Pyramid != nullptr ? m_Pyramid->GetInstanceID() : 0;
    m_Cube = NewBox("Cube", cubeHalfSize);
    s_TestVolumeIDs[3] = m_Cube != nullptr ? m_Cube->GetInstanceID() : 0;
    BuiltinResourceManager& b = GetBuiltinResourceManager();
    // Earlier entries are dropped before the test's own go in, and the manager is marked ready
    // only after all four are registered and sorted. The numbers 1 to 4 must match the slots that
    // ResolveTestVolume reads.
    b.Release();
    SetBuiltinResourceInstanceIDResolver(&ResolveTestVolume);
    b.RegisterResource(1, "icosahedron.fbx", TypeOf<Mesh>(), 0);
    b.RegisterResource(2, "icosphere.fbx", TypeOf<Mesh>(), 0);
    b.RegisterResource(3, "pyramid.fbx", TypeOf<Mesh>(), 0);
    b.RegisterResource(4, "Cube.fbx", TypeOf<Mesh>(), 0);
    b.SortEntries();
    b.SetReady(true);
}

RenderLoopTestLightVolumes::~RenderLoopTestLightVolumes()
{
    // The manager and the resolver let go of the meshes before they are destroyed, so no lookup
    // can hand out the ID of a dead mesh.
    GetBuiltinResourceManager().Release();
    SetBuiltinResourceInstanceIDResolver(nullptr);
    for (Mesh* m : {m_Sphere, m_Pyramid, m_Cube})
        if (m != nullptr)
            DestroySingleObject(m);
}

// On failure this returns null and sets both outputs to 0. Otherwise the caller holds the cubemap
// and has to destroy it.
Object* MakeRenderLoopTestCube(uint8_t r, uint8_t g, uint8_t b, int32_t& textureID, int32_t& dimension)
{
    Cubemap* cube = CreateBuiltinCubemap("TestCube", ColorRGBA32{r, g, b, 255});
    textureID = cube != nullptr ? static_cast<int32_t>(cube->GetTextureID(false)) : 0;
    dimension = cube != nullptr ? static_cast<int32_t>(cube->GetDimension()) : 0;
    return cube;
}

void InstallRenderLoopTestTargets()
{
    CreateRenderSurfaceRegistry();
    // Assigning through the returned references overwrites whatever caps and environment an
    // earlier test left behind.
    GetRenderTextureCaps() = RenderTextureCaps();
    GetRenderTextureEnvironment() = RenderTextureEnvironment();
    InstallCameraRenderTextureHooks();
}

void ResetRenderLoopTestTargets()
{
    // Pooled temporaries hold the old device's names: the next test's device
    // must make its own.
    GetRenderBufferManager().GetTextures().Cleanup();
    DestroyRenderSurfaceRegistry();
    GetRenderTextureEnvironment() = RenderTextureEnvironment();
}

RenderLoopTestCamera MakeRenderLoopTestCamera(int size)
{
    return MakeRenderLoopTestCamera(size, size);
}

RenderLoopTestCamera MakeRenderLoopTestCamera(int width, int height)
{
    // The target only gets its size here; creating its surfaces is left to
    // BindRenderLoopTestTarget.
    RenderLoopTestCamera c;
    c.target = RenderTexture::CreateFromCode(kMemBaseObject);
    c.target->AwakeFromLoad(4);
    c.target->SetWidth(width);
    c.target->SetHeight(height);
    // Both component names are needed, because the lines below use the queried Camera and
    // Transform without a null check.
    c.go = CreateGameObjectWithHideFlags("Main", true, 0, {"Transform", "Camera"});
    c.camera = c.go->QueryComponent<Camera>();
    c.go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -10));
    c.camera->SetClearFlags(Camera::kSolidColor);
    c.camera->SetBackgroundColor(GfxColor(0, 0, 0, 1));
    c.camera->SetTargetTexture(c.target);
    return c;
}

void DestroyRenderLoopTestCamera(RenderLoopTestCamera& c)
{
    // The order matters: the target stops being active, then the camera that points to it goes,
    // and only then the target itself. Resetting c at the end means a second call finds null
    // pointers and destroys nothing twice.
    RenderTexture::SetActive(nullptr);
    if (c.go != nullptr)
        DestroyObject(c.go);
    CleanupRenderManager();
    if (c.target != nullptr)
        DestroySingleObject(c.target);
    c = RenderLoopTestCamera();
}

void BindRenderLoopTestTarget(RenderLoopTestCamera& c)
{
    c.target->Create();
    RenderTexture::SetActive(c.target);
}

namespace
{
// Null selects the GLES path in ReadRenderLoopTestTexturePixel.
RenderLoopTestPixelReader g_PixelReader = nullptr;
}

void SetRenderLoopTestPixelReader(RenderLoopTestPixelReader reader)
{
    g_PixelReader = reader;
}

void ReadRenderLoopTestPixel(GfxDevice& device, RenderLoopTestCamera& c, int x, int y, uint8_t out[4])
{
    ReadRenderLoopTestTexturePixel(device, *c.target, x, y, out);
}

void ReadRenderLoopTestTexturePixel(GfxDevice& device, RenderTexture& texture, int x, int y, uint8_t out[4])
{
    // A reader that returns true has filled out. On false the code goes on to cast the device to
    // GfxDeviceGLES, so a reader for another kind of device must not decline.
    if (g_PixelReader != nullptr && g_PixelReader(device, texture.GetColorSurface(), x, y, out))
        return;
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(device);
    GlesFunctionTable& gl = gles.GetFunctionTable();
    // Pending commands are finished first so that the direct GL read sees their results.
    // glReadPixels counts y from the bottom row and writes four bytes here, exactly the size of
    // out.
    gles.FinishCommands();
    BindGlFramebuffer(gl, 1, gles.GetFramebufferCache()->GetColorFramebuffer(texture.GetColorSurface()));
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

// Reads floats for targets with a floating-point colour format, where values may lie outside 0 to
// 1. It bypasses the installed pixel reader and so needs a GLES device.
void ReadRenderLoopTestPixelFloat(GfxDeviceGLES& device, RenderTexture& texture, int x, int y, float out[4])
{
    GlesFunctionTable& gl = device.GetFunctionTable();
    device.FinishCommands();
    BindGlFramebuffer(gl, 1, device.GetFramebufferCache()->GetColorFramebuffer(texture.GetColorSurface()));
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, out);
}

RenderTexture* MakeRenderLoopTestShadowMap(int size, float depth)
{
    RenderTextureDesc desc;
    desc.width = size;
    desc.height = size;
    desc.colorFormat = 1;
    desc.depthBufferFormat = 2;
    RenderTexture* map = GetRenderBufferManager().GetTextures().GetTempBuffer(desc);
    // A pooled texture may already be created, in which case Create is skipped. If Create fails,
    // the map is still returned, neither cleared nor made active, so a non-null result alone does
    // not prove it usable.
    if (map == nullptr || (!map->IsCreated() && !map->Create()))
        return map;
    RenderTexture::SetActive(map);
    GetGfxDevice().Clear(2, GfxColor{1, 1, 1, 1}, depth, 0);
    return map;
}

std::string RenderLoopTestTextureName(const RenderTexture* texture)
{
    return texture != nullptr ? std::string(texture->GetName()) : std::string();
}

int RenderLoopTestTextureWidth(const RenderTexture* texture)
{
    return texture != nullptr ? texture->GetWidth() : 0;
}

void RenderLoopTestTextureBinding(RenderTexture* texture, int32_t& textureID, int32_t& dimension)
{
    textureID = static_cast<int32_t>(texture->GetTextureID(false));
    dimension = static_cast<int32_t>(texture->GetDimension());
}

RenderTexture* RenderLoopTestRenderTextureOfID(int32_t textureID)
{
    // The cast back to unsigned undoes the one in RenderLoopTestTextureBinding bit for bit, so IDs
    // above the int32_t range survive the round trip. The dynamic_cast gives null when the ID
    // belongs to another kind of texture.
    TextureID id;
    id.m_ID = static_cast<uint32_t>(textureID);
    return dynamic_cast<RenderTexture*>(Texture::FindTextureByID(id));
}

void ReleaseRenderLoopTestTemporary(RenderTexture* texture)
{
    // The texture must not stay active once it is back in the pool, where a later request could be
    // given it.
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
}

void SetRenderLoopTestBuiltinShader(int kind, int32_t shaderInstanceID, int mode)
{
    GraphicsSettings* settings = GetGraphicsSettings();
    // The first call creates the settings object and installs it in the manager context; later
    // calls reuse it, so shaders set for other kinds persist until
    // ResetRenderLoopTestGraphicsSettings.
    if (settings == nullptr)
    {
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kGraphicsSettings, settings);
    }
    settings->GetBuiltinShaderSettings(kind).m_Shader.m_InstanceID = shaderInstanceID;
    settings->GetBuiltinShaderSettings(kind).m_Mode = mode;
}

void ResetRenderLoopTestGraphicsSettings()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return;
    // The context entry is cleared before the object is destroyed, so GetGraphicsSettings cannot
    // return a dangling pointer.
    SetManagerPtrInContext(kGraphicsSettings, nullptr);
    DestroySingleObject(settings);
}
