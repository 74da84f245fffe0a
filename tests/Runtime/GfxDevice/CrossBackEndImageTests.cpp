// One table of small scenes, each written once against the device interface
// through the passes of packed shaders, drawn on the GLES device over Mesa
// and on the Metal device over its executing stand-in, both read back top
// row first and compared pixel by pixel.  Both images are saved on failure.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalDraws.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/metal/MetalStandInGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace crossbackendtest
{
using namespace runtimetest;

// CrossBackEndGrabCamera.cpp: a current camera for grab passes.
void StartGrabCamera(int size);
void StopGrabCamera();
void RegisterGrabCameraTypes();
[[maybe_unused]] const bool s_GrabCameraTypes = (AddRuntimeTestClassRegistration(&RegisterGrabCameraTypes), true);

constexpr int kSize = 32;

// One back end's device with what the scenes draw with.
class Backend
{
public:
    // `glesLevel`: the level the GLES device is made at (3 runs compute).
    explicit Backend(bool metal, int glesLevel = 2) : m_Metal(metal), m_GlesLevel(glesLevel) {}
    ~Backend() { Destroy(); }

    // `depthFormat`: the graphics format of the target's depth, 0 none.
    void Create(const std::string& folder, int depthFormat)
    {
        m_Folder = folder;
        if (m_Metal)
        {
            ASSERT_NO_FATAL_FAILURE(m_MetalDevice.Create());
            m_Device = m_MetalDevice.Device();
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.level = m_GlesLevel}));
            m_Device = m_Gles.Device();
        }
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        Shader* error = Pack(Source("Internal-ErrorShader.shader"));
        ASSERT_NE(error, nullptr);
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        m_TargetID = AllocateTextureID();
        m_Target = m_Device->CreateRenderColorSurface(m_TargetID, kSize, kSize, 1, 1, 2, 8, 0);
        if (depthFormat != 0)
            m_Depth = m_Device->CreateRenderDepthSurface(TextureID{}, kSize, kSize, 1, 1, 2, depthFormat, 0);
        BindTarget();
        Matrix4x4f identity;
        identity.SetIdentity();
        // The projection first: setting the view makes the view-projection.
        m_Device->SetProjectionMatrix(identity);
        m_Device->SetViewMatrix(identity);
        m_Device->SetWorldMatrix(identity);
        VertexChannelsInfo layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        layout.channels[3] = ChannelInfo{0, 12, 0, 4};
        m_Decl = m_Device->GetVertexDeclaration(layout);
    }
    // Draws go to the scene's target again.
    void BindTarget() { Bind(m_Target, m_Depth); }
    void Bind(RenderSurfaceBase* color, RenderSurfaceBase* depth, int cubeFace = -1)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        setup.depthSlice = -1;
        setup.cubemapFace = cubeFace;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
    }
    // The shader `name` applied with `texture` (of dimension `dim`) as its
    // _MainTex, point sampled and clamped.
    bool ApplySampling(TextureID texture, int dim, const char* name)
    {
        TextureSamplerParams sampler;
        sampler.filter = 0;
        sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
        m_Device->SetTextureParams(texture, sampler);
        material.SetTextureIds(FastPropertyName("_MainTex"), static_cast<int32_t>(texture.m_ID), dim, 1);
        Shader* s = PackOwn(name);
        if (s == nullptr)
            return false;
        Apply(s);
        return true;
    }
    // A colour surface of the scene's size, destroyed with the back end.
    RenderSurfaceBase* NewColorSurface(TextureID texture, int samples, int dim = 2)
    {
        m_Surfaces.push_back(m_Device->CreateRenderColorSurface(texture, kSize, kSize, samples, 1, dim, 8, 0));
        return m_Surfaces.back();
    }
    RenderSurfaceBase* NewDepthSurface(TextureID texture, int format)
    {
        m_Surfaces.push_back(m_Device->CreateRenderDepthSurface(texture, kSize, kSize, 1, 1, 2, format, 0));
        return m_Surfaces.back();
    }

    void Destroy()
    {
        if (m_Device != nullptr)
        {
            static_cast<GfxThreadableDevice*>(m_Device)->SetShadersThreadable(nullptr, nullptr);
            StopGrabCamera();
            for (GfxBuffer* b : m_Buffers)
                m_Device->DeleteBuffer(b);
            m_Buffers.clear();
            for (TextureID t : m_Textures)
                m_Device->DeleteTexture(t);
            m_Textures.clear();
            if (m_Metal)
            {
                // The target goes: the pass on it ends and the back buffer
                // becomes the target again.
                m_MetalDevice.Finish();
                GfxDeviceMetal& metal = *m_MetalDevice.Device();
                RenderTargetSetup back;
                back.color[0] = &metal.GetBackBufferColor();
                back.colorCount = 1;
                back.depth = &metal.GetBackBufferDepth();
                metal.SetRenderTargets(back);
            }
            m_Device->DestroyRenderSurface(&m_Target);
            m_Device->DestroyRenderSurface(&m_Depth);
            for (RenderSurfaceBase*& surface : m_Surfaces)
                m_Device->DestroyRenderSurface(&surface);
            m_Surfaces.clear();
        }
        Shader::SetDefaultRuntimeShader(nullptr);
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        if (m_Mapper != nullptr)
            RemoveTestScriptMapper(m_Mapper);
        m_Mapper = nullptr;
        m_Gles.Destroy();
        m_MetalDevice.Destroy();
        m_Device = nullptr;
    }

    static std::string Source(const char* name) { return std::string(std::getenv("ZERUZ_SOURCE_DIR")) + "/data/shaders/" + name; }
    Shader* Pack(const std::string& path)
    {
        Shader* shader = m_Metal ? PackMetalTestShader(path) : PackGlesTestShader(path);
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    Shader* PackOwn(const char* name) { return Pack(m_Folder + "/" + name); }
    // A texture id the device's textures are uploaded under; deleted with
    // the back end.
    TextureID NewTexture()
    {
        m_Textures.push_back(AllocateTextureID());
        return m_Textures.back();
    }

    // Applies the shader's first pass (or the one of the index) with the
    // material; a grab pass binds its grab in the back end's global sheet.
    void Apply(Shader* shader, size_t pass = 0)
    {
        ParsedShader* runtime = shader->GetShaderFormShader();
        ASSERT_TRUE(runtime != nullptr && !runtime->subShaders.empty() && pass < runtime->subShaders[0]->passes.size());
        PassApplyContext context;
        context.globalProperties = &m_Global;
        const uint32_t key = ComputeStateKey(runtime->referencedProperties, &material, &m_Global);
        runtime->PrepareStateKey(key, &material, &m_Global);
        runtime->subShaders[0]->passes[pass]->ApplyPass(key, &material, context, shader, 0, nullptr, nullptr, nullptr);
    }
    // Triangles of (x, y, z, r, g, b, a) vertices, one instance each.
    void Triangles(const std::vector<float>& vertices, uint32_t instances = 1)
    {
        VertexStreamSource stream{VertexBuffer(vertices), 28};
        DrawBuffersRange range = {};
        range.vertexCount = static_cast<uint32_t>(vertices.size() / 7);
        range.instanceCount = instances;
        m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, m_Decl);
    }
    // A buffer of (x, y, z, r, g, b, a) vertices, deleted with the back end.
    GfxBuffer* VertexBuffer(const std::vector<float>& vertices)
    {
        GfxBufferDesc desc;
        desc.size = static_cast<uint32_t>(vertices.size() * sizeof(float));
        GfxBuffer* b = m_Device->CreateBuffer(desc);
        m_Device->InitializeBuffer(b, vertices.data(), desc.size);
        m_Buffers.push_back(b);
        return b;
    }
    VertexDeclaration* Declaration() const { return m_Decl; }
    // RGBA8, top row first.
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> image(size_t(kSize) * kSize * 4);
        if (m_Metal)
        {
            int w = 0, h = 0;
            image = m_MetalDevice.ReadSurface(m_Target, w, h);
            return image;
        }
        m_Gles.Device()->FinishCommands();
        const std::vector<uint8_t> bottomUp = m_Gles.ReadTexture(m_TargetID, kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            std::memcpy(image.data() + size_t(y) * kSize * 4, bottomUp.data() + size_t(kSize - 1 - y) * kSize * 4, kSize * 4);
        return image;
    }

    GfxDevice& Device() { return *m_Device; }
    ShaderPropertySheet material{kMemShader};

private:
    bool m_Metal;
    int m_GlesLevel = 2;
    std::string m_Folder;
    MesaGfxDevice m_Gles;
    MetalStandInGfxDevice m_MetalDevice;
    GfxDevice* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Object*> m_Owned;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<TextureID> m_Textures;
    TextureID m_TargetID;
    RenderSurfaceBase* m_Target = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    std::vector<RenderSurfaceBase*> m_Surfaces;
    VertexDeclaration* m_Decl = nullptr;
    ShaderPropertySheet m_Global{kMemShader};
};

void SetColor(Backend& b, float r, float g, float bl, float a)
{
    b.material.SetVector(FastPropertyName("_Color"), ShaderVector4f{r, g, bl, a}, 0);
}
void SetBlend(Backend& b, float src, float dst)
{
    b.material.SetFloat(FastPropertyName("_SrcBlend"), 0, src);
    b.material.SetFloat(FastPropertyName("_DstBlend"), 0, dst);
}
std::vector<float> Triangle(float x0, float y0, float x1, float y1, float x2, float y2, float z, float r, float g, float b, float a = 1)
{
    return {x0, y0, z, r, g, b, a, x1, y1, z, r, g, b, a, x2, y2, z, r, g, b, a};
}

// A scene's pixel a back end's image must hold, top row first.
struct Probe
{
    int x, y;
    uint8_t rgba[4];
};

struct Scene
{
    const char* name;
    std::function<void(Backend&)> draw;
    // Graphics format of the target's depth surface, 0 none.
    int depthFormat = 0;
    std::vector<Probe> probes = {};
};

Shader* Colored(Backend& b)
{
    Shader* s = b.Pack(Backend::Source("Internal-Colored.shader"));
    EXPECT_NE(s, nullptr);
    return s;
}

// Stencil tested with `compare` against `ref` on both faces, `pass` on pass.
void SetStencil(Backend& b, uint8_t compare, uint8_t pass, int ref)
{
    GfxStencilState stencil;
    stencil.enabled = true;
    stencil.frontCompare = stencil.backCompare = compare;
    stencil.frontPass = stencil.backPass = pass;
    b.Device().SetStencilState(b.Device().CreateStencilState(stencil), ref);
}
constexpr uint8_t kCompareEqual = 3, kCompareAlways = 8, kStencilKeep = 0, kStencilReplace = 2;
const std::vector<float> kFullScreen = Triangle(-1, -1, 3, -1, -1, 3, 0, 1, 1, 1);

std::vector<float> Quad(float x0, float y0, float x1, float y1, float z, float r, float g, float b)
{
    std::vector<float> quad = Triangle(x0, y0, x1, y0, x1, y1, z, r, g, b);
    const std::vector<float> second = Triangle(x0, y0, x1, y1, x0, y1, z, r, g, b);
    quad.insert(quad.end(), second.begin(), second.end());
    return quad;
}

// Draws a caster square filling the view at depth z with the engine's caster
// program into a depth map, under the projection and with the bias's x, then
// copies the map over the target as the distance from the near plane.
void DrawCasterDepth(Backend& b, const Matrix4x4f& projection, float biasX, float z)
{
    const TextureID depthID = b.NewTexture();
    RenderSurfaceBase* depth = b.NewDepthSurface(depthID, kFormatD24_UNorm_S8_UInt);
    ASSERT_NE(depth, nullptr);
    b.Bind(b.NewColorSurface(TextureID{}, 1), depth);
    b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
    b.Device().SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    b.Device().SetViewMatrix(identity);
    int biasIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorName("zeruz_LightShadowBias", &biasIndex));
    b.Device().GetBuiltinValues().GetVector(biasIndex) = ShaderVector4f{biasX, 0, 0, 0};
    b.Device().GetBuiltinValues().changed = 1;
    Shader* caster = b.Pack(Backend::Source("Unlit-Color.shader"));
    ASSERT_NE(caster, nullptr);
    b.Apply(caster, 1);
    // Both windings, reaching the view's edges at that depth: the pass culls
    // one of them.
    const float e = -z;
    std::vector<float> both = Triangle(-e, -e, 3 * e, -e, -e, 3 * e, z, 0, 0, 0);
    const std::vector<float> back = Triangle(-e, -e, -e, 3 * e, 3 * e, -e, z, 0, 0, 0);
    both.insert(both.end(), back.begin(), back.end());
    b.Triangles(both);
    b.Device().SetProjectionMatrix(identity);
    b.Device().SetViewMatrix(identity);
    b.BindTarget();
    b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
    ASSERT_TRUE(b.ApplySampling(depthID, 2, "DepthFromNear.shader"));
    b.Triangles(Triangle(-1, -1, 1, -1, 1, 1, 0, 1, 1, 1));
}

const std::vector<Scene>& Scenes()
{
    static const std::vector<Scene> scenes = {
        {"clear", [](Backend& b) { b.Device().Clear(7, GfxColor(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0); }},
        {"unlit triangle",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             SetColor(b, 1, 1, 1, 1);
             SetBlend(b, 1, 0);
             b.Apply(Colored(b));
             b.Triangles(Triangle(-0.8f, -0.7f, 0.6f, -0.5f, -0.1f, 0.9f, 0, 0.9f, 0.3f, 0.1f));
         }},
        {"alpha blend",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 1, 1), 1.0f, 0);
             SetColor(b, 1, 1, 1, 1);
             SetBlend(b, 5, 10);
             b.material.SetFloat(FastPropertyName("_ZTest"), 0, 8);
             b.Apply(Colored(b));
             b.Triangles(Triangle(-1, -1, 3, -1, -1, 3, 0, 1, 0, 0, 0.5f));
             b.Triangles(Triangle(-0.6f, -0.6f, 0.7f, -0.2f, 0, 0.8f, 0, 0, 1, 0, 0.25f));
         }},
        {"scissor",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             SetColor(b, 1, 1, 1, 1);
             SetBlend(b, 1, 0);
             b.material.SetFloat(FastPropertyName("_ZTest"), 0, 8);
             b.Apply(Colored(b));
             b.Device().SetScissorRect(RectInt{4, 8, 12, 16});
             b.Triangles(Triangle(-1, -1, 3, -1, -1, 3, 0, 1, 1, 0));
             b.Device().DisableScissor();
         }},
        {"quad clear inside an open pass",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             SetColor(b, 1, 1, 1, 1);
             SetBlend(b, 1, 0);
             b.material.SetFloat(FastPropertyName("_ZTest"), 0, 8);
             b.Apply(Colored(b));
             b.Triangles(Triangle(-0.8f, -0.8f, 0.8f, -0.8f, 0, 0.8f, 0, 1, 0, 0));
             b.Device().Clear(1, GfxColor(0.1f, 0.7f, 0.3f, 1.0f), 1.0f, 0);
             b.Apply(Colored(b));
             b.Triangles(Triangle(-0.3f, -0.3f, 0.3f, -0.3f, 0, 0.3f, 0, 0, 0, 1));
         }},
        {"instanced triangles",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             SetColor(b, 0.5f, 1, 1, 1);
             SetBlend(b, 1, 1);
             b.material.SetFloat(FastPropertyName("_ZTest"), 0, 8);
             b.Apply(Colored(b));
             // Three instances of one triangle add up.
             b.Triangles(Triangle(-0.7f, -0.7f, 0.7f, -0.7f, 0, 0.7f, 0, 0.2f, 0.1f, 0.05f), 3);
         }},
        {"textured quad with a bilinear sampler",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             // A 2 x 2 texture magnified over a smaller quad, clamped.
             const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
             const TextureID texture = b.NewTexture();
             b.Device().UploadTexture2D(texture, 2, texels, sizeof texels, 2, 2, 8, 1, 0);
             TextureSamplerParams sampler;
             sampler.filter = 1;
             sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
             b.Device().SetTextureParams(texture, sampler);
             b.material.SetTextureIds(FastPropertyName("_MainTex"), static_cast<int32_t>(texture.m_ID), 2, 1);
             Shader* s = b.PackOwn("Textured.shader");
             ASSERT_NE(s, nullptr);
             b.Apply(s);
             std::vector<float> quad = Triangle(-0.75f, -0.75f, 0.75f, -0.75f, 0.75f, 0.75f, 0, 1, 1, 1);
             const std::vector<float> second = Triangle(-0.75f, -0.75f, 0.75f, 0.75f, -0.75f, 0.75f, 0, 1, 1, 1);
             quad.insert(quad.end(), second.begin(), second.end());
             b.Triangles(quad);
         }},
        {"constant buffer with a float after a vec3",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             b.material.SetVector(FastPropertyName("_Tint"), ShaderVector4f{0.25f, 0.5f, 0.75f, 0}, 0);
             b.material.SetFloat(FastPropertyName("_Alpha"), 0, 0.6f);
             Shader* s = b.PackOwn("Packed.shader");
             ASSERT_NE(s, nullptr);
             b.Apply(s);
             b.Triangles(Triangle(-0.8f, -0.8f, 0.8f, -0.8f, 0, 0.8f, 0, 1, 1, 1));
         }},
        {"depth tested overlap",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             SetColor(b, 1, 1, 1, 1);
             SetBlend(b, 1, 0);
             b.material.SetFloat(FastPropertyName("_ZTest"), 0, 4);
             b.material.SetFloat(FastPropertyName("_ZWrite"), 0, 1);
             b.Apply(Colored(b));
             // The near left quad first, then a far one over its right
             // half that it hides there, then a nearer one over both.
             std::vector<float> quads = Quad(-0.75f, -0.75f, 0.25f, 0.25f, -0.5f, 1, 0, 0);
             const std::vector<float> far = Quad(-0.25f, -0.25f, 0.75f, 0.75f, 0.5f, 0, 1, 0);
             const std::vector<float> nearer = Quad(0, -0.5f, 0.5f, 0, -0.75f, 0, 0, 1);
             quads.insert(quads.end(), far.begin(), far.end());
             quads.insert(quads.end(), nearer.begin(), nearer.end());
             b.Triangles(quads);
         },
         kFormatD24_UNorm_S8_UInt,
         // Pixel (x, y) covers clip x = (x + 0.5) / 16 - 1, y = 1 - (y + 0.5) / 16.
         {{6, 22, {255, 0, 0, 255}}, {14, 16, {255, 0, 0, 255}}, {22, 6, {0, 255, 0, 255}}, {17, 17, {0, 0, 255, 255}},
          {28, 28, {0, 0, 0, 255}}}},
        {"stencil mask",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             SetColor(b, 1, 1, 1, 1);
             SetBlend(b, 1, 1);
             b.material.SetFloat(FastPropertyName("_ZTest"), 0, 8);
             b.material.SetFloat(FastPropertyName("_ZWrite"), 0, 0);
             Shader* s = Colored(b);
             // The triangle marks 1 where it draws dark red; a full-screen
             // green passes only there.
             b.Apply(s);
             SetStencil(b, kCompareAlways, kStencilReplace, 1);
             b.Triangles(Triangle(-0.8f, -0.7f, 0.6f, -0.5f, -0.1f, 0.9f, 0, 0.25f, 0, 0));
             b.Apply(s);
             SetStencil(b, kCompareEqual, kStencilKeep, 1);
             b.Triangles(Triangle(-1, -1, 3, -1, -1, 3, 0, 0, 1, 0));
         },
         kFormatD24_UNorm_S8_UInt,
         {{15, 16, {64, 255, 0, 255}}, {2, 2, {0, 0, 0, 255}}, {30, 30, {0, 0, 0, 255}}}},
        {"stencil quad clear inside an open pass writes 0",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             SetColor(b, 1, 1, 1, 1);
             SetBlend(b, 1, 1);
             b.material.SetFloat(FastPropertyName("_ZTest"), 0, 8);
             b.material.SetFloat(FastPropertyName("_ZWrite"), 0, 0);
             Shader* s = Colored(b);
             // The whole target marked 5, then the centre quad marked 1;
             // a stencil clear after those draws must leave 0 everywhere.
             b.Apply(s);
             SetStencil(b, kCompareAlways, kStencilReplace, 5);
             b.Triangles(Triangle(-1, -1, 3, -1, -1, 3, 0, 0, 0, 0.25f));
             b.Apply(s);
             SetStencil(b, kCompareAlways, kStencilReplace, 1);
             b.Triangles(Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, 0.25f, 0, 0));
             b.Device().Clear(4, GfxColor(1, 1, 1, 1), 1.0f, 0);
             b.Apply(s);
             SetStencil(b, kCompareEqual, kStencilKeep, 0);
             b.Triangles(Triangle(-1, -1, 3, -1, -1, 3, 0, 0, 1, 0));
         },
         kFormatD24_UNorm_S8_UInt,
         {{16, 16, {64, 255, 64, 255}}, {2, 2, {0, 255, 64, 255}}}},
        {"4x render texture resolved and blitted",
         [](Backend& b) {
             RenderSurfaceBase* multisampled = b.NewColorSurface(TextureID{}, 4);
             const TextureID resolvedID = b.NewTexture();
             RenderSurfaceBase* resolved = b.NewColorSurface(resolvedID, 1);
             ASSERT_TRUE(multisampled != nullptr && resolved != nullptr);
             // Drawn the way a camera draws into a render texture: upside
             // down where the device's texture rows start at the top.
             b.Bind(multisampled, nullptr);
             b.Device().SetInvertProjectionMatrix(!GetGraphicsCaps().usesOpenGLTextureCoords);
             b.Device().Clear(7, GfxColor(0, 0, 0.5f, 1), 1.0f, 0);
             SetColor(b, 1, 1, 1, 1);
             SetBlend(b, 1, 0);
             b.material.SetFloat(FastPropertyName("_ZTest"), 0, 8);
             b.Apply(Colored(b));
             b.Triangles(Triangle(-0.8f, -0.7f, 0.6f, -0.5f, -0.1f, 0.9f, 0, 1, 1, 0));
             b.Device().ResolveColorSurface(multisampled, resolved);
             b.Device().SetInvertProjectionMatrix(false);
             b.BindTarget();
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             ASSERT_TRUE(b.ApplySampling(resolvedID, 2, "Blit.shader"));
             b.Triangles(kFullScreen);
         },
         0,
         {{15, 16, {255, 255, 0, 255}}, {2, 2, {0, 0, 128, 255}}}},
        {"quad grabbed and drawn mirrored over itself",
         [](Backend& b) {
             StartGrabCamera(kSize);
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             Shader* s = b.Pack(Backend::Source("GrabMirror.shader"));
             ASSERT_NE(s, nullptr);
             // Pass 0 paints the quad red left of its centre and blue right
             // of it, pass 1 grabs the target, pass 2 shows the grab at the
             // mirrored screen point with green 0.5.
             const std::vector<float> quad = Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, 1, 1, 1);
             b.Apply(s, 0);
             b.Triangles(quad);
             b.Apply(s, 1);
             b.Apply(s, 2);
             b.Triangles(quad);
         },
         0,
         // The quad covers pixels 8..23: pixel 10 shows the grab at 0.67
         // (blue), pixel 21 at 0.33 (red).
         {{10, 16, {0, 128, 255, 255}}, {21, 16, {255, 128, 0, 255}}, {10, 9, {0, 128, 255, 255}}, {21, 22, {255, 128, 0, 255}},
          {2, 16, {0, 0, 0, 255}}, {29, 16, {0, 0, 0, 255}}}},
        // A camera clearing its half of the screen as the first thing on
        // the target: the other half keeps what an earlier pass drew.
        {"a clear in a viewport that starts the pass",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 1, 1), 1.0f, 0);
             b.Bind(b.NewColorSurface(TextureID{}, 1), nullptr);
             b.BindTarget();
             b.Device().SetViewport(RectInt{16, 0, 16, 32});
             b.Device().SetScissorRect(RectInt{16, 0, 16, 32});
             b.Device().Clear(7, GfxColor(1, 0, 0, 1), 1.0f, 0);
             b.Device().DisableScissor();
         },
         0,
         {{4, 16, {0, 0, 255, 255}}, {28, 16, {255, 0, 0, 255}}}},
        // The same inside an open pass, over depth a nearer draw wrote:
        // the cleared half goes back to the far plane, so a farther draw
        // shows there and stays hidden on the other half.
        {"a depth clear in a viewport inside an open pass",
         [](Backend& b) {
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             SetColor(b, 1, 1, 1, 1);
             SetBlend(b, 1, 0);
             b.material.SetFloat(FastPropertyName("_ZTest"), 0, 4);
             b.material.SetFloat(FastPropertyName("_ZWrite"), 0, 1);
             b.Apply(Colored(b));
             b.Triangles(Triangle(-1, -1, 3, -1, -1, 3, -0.5f, 1, 0, 0));
             b.Device().SetViewport(RectInt{16, 0, 16, 32});
             b.Device().SetScissorRect(RectInt{16, 0, 16, 32});
             b.Device().Clear(7, GfxColor(0, 1, 0, 1), 1.0f, 0);
             b.Device().DisableScissor();
             b.Device().SetViewport(RectInt{0, 0, kSize, kSize});
             b.Apply(Colored(b));
             b.Triangles(Triangle(-1, -1, 3, -1, -1, 3, 0.75f, 0, 0, 1));
         },
         kFormatD24_UNorm_S8_UInt,
         {{4, 16, {255, 0, 0, 255}}, {28, 16, {0, 0, 255, 255}}}},
        // A depth-only draw into a texture, then that texture sampled as a
        // shadow or depth pass is: half way from near to far reads 0.5 on
        // either depth direction.
        {"depth drawn in one pass and sampled in the next",
         [](Backend& b) {
             const TextureID depthID = b.NewTexture();
             RenderSurfaceBase* depth = b.NewDepthSurface(depthID, kFormatD24_UNorm_S8_UInt);
             ASSERT_NE(depth, nullptr);
             b.Bind(b.NewColorSurface(TextureID{}, 1), depth);
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             SetColor(b, 1, 1, 1, 1);
             SetBlend(b, 1, 0);
             b.material.SetFloat(FastPropertyName("_ZTest"), 0, 4);
             b.material.SetFloat(FastPropertyName("_ZWrite"), 0, 1);
             b.Apply(Colored(b));
             b.Triangles(Triangle(-1, -1, 3, -1, -1, 3, 0, 1, 1, 1));
             b.BindTarget();
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             ASSERT_TRUE(b.ApplySampling(depthID, 2, "Blit.shader"));
             b.Triangles(Triangle(-1, -1, 1, -1, 1, 1, 0, 1, 1, 1));
         },
         0,
         {{24, 24, {128, 0, 0, 255}}, {2, 2, {0, 0, 0, 255}}}},
        // A directional light's caster drawn with the engine's caster
        // program into a depth map: an orthographic projection from 0 to 2
        // in front of the light, the caster 1 in front, and the light's
        // bias 0.5 world units.  The bias moves it to 1.5, three quarters of
        // the way to the far plane, on either depth direction (read from
        // the near plane: 191).
        {"a shadow caster moved the light's bias away from the light",
         [](Backend& b) {
             Matrix4x4f projection;
             projection.SetIdentity();
             projection.Get(2, 2) = -1.0f;  // -2/(far - near)
             projection.Get(2, 3) = -1.0f;  // -(far + near)/(far - near)
             b.Device().SetProjectionMatrix(projection);
             DrawCasterDepth(b, projection, ShadowCasterBiasForProjection(b.Device().GetDeviceProjectionMatrix(), 0.5f), -1.0f);
         },
         0,
         {{24, 24, {191, 0, 0, 255}}, {28, 4, {191, 0, 0, 255}}, {2, 2, {0, 0, 0, 255}}}},
        // A spot light's caster drawn with the engine's caster program into
        // a depth map: a perspective projection of 90 degrees from 1 to 3 in
        // front of the light, the caster 2 in front (clip z 1, w 2: half way
        // in clip depth, 0.75 stored from the near plane) and the light's
        // bias 0.25.  The bias adds 0.25 / 2 of stored depth on every device:
        // 0.875, read from the near plane as 223 (without it 191).
        {"a spot light's caster moved the light's bias away from the light",
         [](Backend& b) {
             Matrix4x4f projection;
             projection.SetIdentity();
             projection.Get(2, 2) = -2.0f;  // -(far + near)/(far - near)
             projection.Get(2, 3) = -3.0f;  // -2 far near/(far - near)
             projection.Get(3, 2) = -1.0f;
             projection.Get(3, 3) = 0.0f;
             DrawCasterDepth(b, projection, PerspectiveShadowCasterBias(0.25f, true), -2.0f);
         },
         0,
         {{24, 24, {223, 0, 0, 255}}, {28, 4, {223, 0, 0, 255}}, {2, 2, {0, 0, 0, 255}}}},
        // Each face of a cube target cleared to its own colour, then the
        // cube sampled towards +x on the left half and -y on the right.
        {"cube faces drawn and sampled",
         [](Backend& b) {
             const TextureID cubeID = b.NewTexture();
             RenderSurfaceBase* cube = b.NewColorSurface(cubeID, 1, 4);
             ASSERT_NE(cube, nullptr);
             const GfxColor colors[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
             for (int face = 0; face < 6; ++face)
             {
                 b.Bind(cube, nullptr, face);
                 b.Device().Clear(1, colors[face], 1.0f, 0);
             }
             b.BindTarget();
             b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
             ASSERT_TRUE(b.ApplySampling(cubeID, 4, "Cube.shader"));
             b.Triangles(kFullScreen);
         },
         0,
         {{4, 16, {255, 0, 0, 255}}, {28, 16, {255, 255, 0, 255}}}},
    };
    return scenes;
}

void WriteOwnShaders(const std::string& folder)
{
    std::ofstream(folder + "/Packed.shader") << "Shader \"Test/Packed\"\nProperty _Tint \"Tint\" Vector 0 0 0 0\n"
                                                "Property _Alpha \"Alpha\" Float 1\nSubShader\n  Pass\n    State zTest 8\n"
                                                "    Vertex Packed.vert\n    Fragment Packed.frag\nFallback \"\"\n";
    std::ofstream(folder + "/Packed.vert") << "#version 450\nlayout(location = 0) in vec4 in_POSITION0;\n"
                                              "void main() { gl_Position = vec4(in_POSITION0.xyz, 1.0); }\n";
    // The float shares the vec3's 16 bytes: written after it, not over it.
    std::ofstream(folder + "/Packed.frag") << "#version 450\nlayout(std140, binding = 0) uniform ZeruzPerMaterial\n{\n    vec3 _Tint;\n"
                                              "    float _Alpha;\n};\nlayout(location = 0) out vec4 SV_Target0;\n"
                                              "void main() { SV_Target0 = vec4(_Tint, _Alpha); }\n";
}

void WriteTexturedShader(const std::string& folder)
{
    std::ofstream(folder + "/Textured.shader") << "Shader \"Test/Textured\"\nProperty _MainTex \"Tex\" Texture 2D white\nSubShader\n"
                                                  "  Pass\n    State zTest 8\n    Vertex Textured.vert\n    Fragment Textured.frag\n"
                                                  "Fallback \"\"\n";
    std::ofstream(folder + "/Textured.vert") << "#version 450\nlayout(location = 0) in vec4 in_POSITION0;\n"
                                                "layout(location = 0) out vec2 vs_TEXCOORD0;\n"
                                                "void main() { vs_TEXCOORD0 = in_POSITION0.xy / 1.5 + 0.5; gl_Position = vec4(in_POSITION0.xyz, 1.0); }\n";
    std::ofstream(folder + "/Textured.frag") << "#version 450\nlayout(binding = 0) uniform sampler2D _MainTex;\n"
                                                "layout(location = 0) in vec2 vs_TEXCOORD0;\nlayout(location = 0) out vec4 SV_Target0;\n"
                                                "void main() { SV_Target0 = texture(_MainTex, vs_TEXCOORD0); }\n";
}

// Copies the texture texel for pixel over the target.
void WriteBlitShader(const std::string& folder)
{
    std::ofstream(folder + "/Blit.shader") << "Shader \"Test/Blit\"\nProperty _MainTex \"Tex\" Texture 2D white\nSubShader\n"
                                              "  Pass\n    State zTest 8\n    State zWrite 0\n    Vertex Blit.vert\n    Fragment Blit.frag\n"
                                              "Fallback \"\"\n";
    std::ofstream(folder + "/Blit.vert") << "#version 450\nlayout(location = 0) in vec4 in_POSITION0;\n"
                                            "layout(location = 0) out vec2 vs_TEXCOORD0;\n"
                                            "void main() { vs_TEXCOORD0 = in_POSITION0.xy * 0.5 + 0.5; gl_Position = vec4(in_POSITION0.xyz, 1.0); }\n";
    std::ofstream(folder + "/Blit.frag") << "#version 450\nlayout(binding = 0) uniform sampler2D _MainTex;\n"
                                            "layout(location = 0) in vec2 vs_TEXCOORD0;\nlayout(location = 0) out vec4 SV_Target0;\n"
                                            "void main() { SV_Target0 = texture(_MainTex, vs_TEXCOORD0); }\n";
}

// Copies a depth texture's texel for pixel over the target as the distance
// from the near plane, 0 to 1, whichever way the device stores depth.
void WriteDepthFromNearShader(const std::string& folder)
{
    std::ofstream(folder + "/DepthFromNear.shader") << "Shader \"Test/DepthFromNear\"\nProperty _MainTex \"Tex\" Texture 2D white\nSubShader\n"
                                                       "  Pass\n    State zTest 8\n    State zWrite 0\n    Vertex Blit.vert\n"
                                                       "    Fragment DepthFromNear.frag\nFallback \"\"\n";
    std::ofstream(folder + "/DepthFromNear.frag") << "#version 450\nlayout(binding = 0) uniform sampler2D _MainTex;\n"
                                                     "layout(location = 0) in vec2 vs_TEXCOORD0;\nlayout(location = 0) out vec4 SV_Target0;\n"
                                                     "void main()\n{\n    float d = texture(_MainTex, vs_TEXCOORD0).r;\n"
                                                     "#ifdef ZERUZ_REVERSED_Z\n    d = 1.0 - d;\n#endif\n"
                                                     "    SV_Target0 = vec4(d, 0.0, 0.0, 1.0);\n}\n";
}

// Samples a cube towards +x on the left half of the target, -y on the right.
void WriteCubeShader(const std::string& folder)
{
    std::ofstream(folder + "/Cube.shader") << "Shader \"Test/Cube\"\nProperty _MainTex \"Cube\" Texture Cube black\nSubShader\n"
                                              "  Pass\n    State zTest 8\n    State zWrite 0\n    Vertex Cube.vert\n    Fragment Cube.frag\n"
                                              "Fallback \"\"\n";
    std::ofstream(folder + "/Cube.vert") << "#version 450\nlayout(location = 0) in vec4 in_POSITION0;\n"
                                            "layout(location = 0) out float vs_SIDE;\n"
                                            "void main() { vs_SIDE = in_POSITION0.x; gl_Position = vec4(in_POSITION0.xyz, 1.0); }\n";
    std::ofstream(folder + "/Cube.frag") << "#version 450\nlayout(binding = 0) uniform samplerCube _MainTex;\n"
                                            "layout(location = 0) in float vs_SIDE;\nlayout(location = 0) out vec4 SV_Target0;\n"
                                            "void main() { SV_Target0 = texture(_MainTex, vs_SIDE < 0.0 ? vec3(1.0, 0.1, 0.1) : vec3(0.1, -1.0, 0.1)); }\n";
}

void SaveImage(const std::string& path, const std::vector<uint8_t>& image)
{
    std::ofstream out(path);
    out << "P3 " << kSize << " " << kSize << " 255\n";
    for (size_t i = 0; i + 3 < image.size(); i += 4)
        out << int(image[i]) << " " << int(image[i + 1]) << " " << int(image[i + 2]) << "\n";
}

std::vector<uint8_t> DrawOn(bool metal, const Scene& scene, const std::string& folder)
{
    Backend backend(metal);
    backend.Create(folder, scene.depthFormat);
    if (testing::Test::HasFatalFailure())
        return {};
    scene.draw(backend);
    std::vector<uint8_t> image = backend.Read();
    backend.Destroy();
    return image;
}

class CrossBackEndImage : public testing::TestWithParam<size_t>
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/zeruz-crossbackend-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        WriteOwnShaders(m_Folder);
        WriteTexturedShader(m_Folder);
        WriteBlitShader(m_Folder);
        WriteCubeShader(m_Folder);
        WriteDepthFromNearShader(m_Folder);
    }
    void TearDown() override
    {
        if (!m_Folder.empty() && !HasFailure())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }
    std::string m_Folder;
};

TEST_P(CrossBackEndImage, BothBackEndsDrawTheScenesPixels)
{
    const Scene& scene = Scenes()[GetParam()];
    SCOPED_TRACE(scene.name);
    const std::vector<uint8_t> gles = DrawOn(false, scene, m_Folder);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t> metal = DrawOn(true, scene, m_Folder);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(gles.size(), size_t(kSize) * kSize * 4);
    ASSERT_EQ(metal.size(), gles.size());

    // A pixel differs by more than one level in some channel; a differing
    // pixel lies on an edge when a neighbour's GLES colour is not its own.
    auto at = [&](const std::vector<uint8_t>& image, int x, int y) { return image.data() + (size_t(y) * kSize + x) * 4; };
    int differing = 0, offEdge = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            bool differs = false;
            for (int c = 0; c < 4; ++c)
                differs |= std::abs(int(at(gles, x, y)[c]) - int(at(metal, x, y)[c])) > 1;
            if (!differs)
                continue;
            ++differing;
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < kSize && ny < kSize && std::memcmp(at(gles, nx, ny), at(gles, x, y), 4) != 0)
                        edge = true;
                }
            offEdge += edge ? 0 : 1;
        }
    // Every scene but the clear draws something over its background.
    bool drew = false;
    for (size_t i = 4; i < gles.size(); i += 4)
        drew |= std::memcmp(gles.data() + i, gles.data(), 4) != 0;
    EXPECT_EQ(drew, std::string(scene.name) != "clear");
    for (const Probe& p : scene.probes)
        for (const auto* image : {&gles, &metal})
        {
            const uint8_t* got = at(*image, p.x, p.y);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got[c], p.rgba[c], 1) << (image == &gles ? "GLES" : "Metal") << " pixel " << p.x << "," << p.y << " channel " << c;
        }
    EXPECT_LE(differing, kSize * kSize * 5 / 1000) << "at most 0.5 % of the pixels differ";
    EXPECT_EQ(offEdge, 0) << "pixels that differ lie on primitive edges";
    if (HasFailure())
    {
        const std::string base = m_Folder + "/" + std::to_string(GetParam());
        SaveImage(base + "-gles.ppm", gles);
        SaveImage(base + "-metal.ppm", metal);
        ADD_FAILURE() << "images saved as " << base << "-gles.ppm and -metal.ppm";
    }
}

// The Metal device's batch record: three descriptors over one stream set,
// each drawing a band with the colour its per-draw constants hold, read by a
// packed shader from the fragment stage's buffer 0.
TEST(CrossBackEndBatchRecord, ThreeDescriptorsDrawTheColoursOfTheirPerDrawConstants)
{
    char folder[] = "/tmp/zeruz-crossbackend-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::ofstream(std::string(folder) + "/PerDraw.shader") << "Shader \"Test/PerDraw\"\nSubShader\n  Pass\n    State zTest 8\n"
                                                              "    Vertex Packed.vert\n    Fragment PerDraw.frag\nFallback \"\"\n";
    WriteOwnShaders(folder);
    std::ofstream(std::string(folder) + "/PerDraw.frag") << "#version 450\nlayout(std140, binding = 0) uniform ZeruzBatchPerDraw\n"
                                                            "{\n    vec4 _DrawColor;\n};\nlayout(location = 0) out vec4 SV_Target0;\n"
                                                            "void main() { SV_Target0 = _DrawColor; }\n";
    std::vector<uint8_t> image;
    {
        Backend b(true);
        ASSERT_NO_FATAL_FAILURE(b.Create(folder, 0));
        b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
        Shader* s = b.PackOwn("PerDraw.shader");
        ASSERT_NE(s, nullptr);
        b.Apply(s);
        // Bands x in [-1, -1/3), [-1/3, 1/3), [1/3, 1], y in [-0.5, 0.5].
        std::vector<float> vertices;
        for (int i = 0; i < 3; ++i)
        {
            const std::vector<float> band = Quad(-1 + 2.0f * i / 3, -0.5f, -1 + 2.0f * (i + 1) / 3, 0.5f, 0, 1, 1, 1);
            vertices.insert(vertices.end(), band.begin(), band.end());
        }
        auto* record = new MetalBatchRecord();
        const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        record->perDrawConstants.assign(reinterpret_cast<const uint8_t*>(colours), reinterpret_cast<const uint8_t*>(colours) + sizeof colours);
        record->perDrawConstantSize = record->perDrawDeclaredSize = 16;
        record->perDrawMask = (1u << 26) | (0u << 8);
        MetalBatchStreamSet set;
        set.streamCount = 1;
        set.streams[0] = VertexStreamSource{b.VertexBuffer(vertices), 28};
        set.declaration = b.Declaration();
        record->streamSets.push_back(set);
        for (uint32_t i = 0; i < 3; ++i)
        {
            MetalBatchDescriptor d;
            d.flags = i == 0 ? 2 : 0;
            d.drawCount = 1;
            record->descriptors.push_back(d);
            DrawBuffersRange r;
            r.firstVertex = 6 * i;
            r.vertexCount = 6;
            r.instanceCount = 1;
            record->draws.push_back(r);
        }
        static_cast<GfxDeviceMetal&>(b.Device()).DrawBufferBatchRecord(record);
        image = b.Read();
        b.Destroy();
    }
    ASSERT_EQ(image.size(), size_t(kSize) * kSize * 4);
    const Probe probes[] = {{5, 16, {255, 0, 0, 255}}, {16, 16, {0, 255, 0, 255}}, {26, 16, {0, 0, 255, 255}}, {16, 2, {0, 0, 0, 255}}};
    for (const Probe& p : probes)
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + (p.y * kSize + p.x) * 4, image.begin() + (p.y * kSize + p.x) * 4 + 4),
                  std::vector<uint8_t>(p.rgba, p.rgba + 4))
            << "pixel " << p.x << "," << p.y;
    if (!HasFailure())
        std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    else
        SaveImage(std::string(folder) + "/batch-metal.ppm", image);
}

// A kernel writes a random-write surface and a later draw in the same
// command buffer samples it, on Metal and on GLES at level 3.
TEST_F(CrossBackEndImage, AKernelsRandomWriteSurfaceIsSampledByALaterDraw)
{
    const std::string glsl = "#version 450\nlayout(local_size_x = 8, local_size_y = 8) in;\n"
                             "layout(binding = 0, rgba8) uniform writeonly image2D Output;\n"
                             "void main() { ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
                             "    imageStore(Output, p, vec4(vec2(p * 8) / 255.0, 0.5, 1.0)); }\n";
    std::ofstream(m_Folder + "/Image.comp") << glsl;
    std::string source, error;
    ASSERT_TRUE(PackMetalStageFile(PackerStage::kCompute, m_Folder + "/Image.comp", source, error, "computeMain")) << error;
    std::vector<uint32_t> spirv;
    PackedStage gles;
    ASSERT_TRUE(CompileGlslToSpirv(PackerStage::kCompute, glsl, {}, spirv, error) && CrossCompileGlesCompute(spirv, gles, error)) << error;

    // The Metal variant is resolved as stored; the GLES one is resolved by
    // the device from its program.
    auto run = [&](bool metal) {
        ComputeShader* kernel = static_cast<ComputeShader*>(
            Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        kernel->SetName("Image");
        ComputeShaderKernel k;
        k.name = FastPropertyName("CSMain");
        ComputeShaderVariant variant;
        if (metal)
        {
            variant.targetRenderer = MetalStandInGfxDevice::kRenderer;
            ComputeShaderResource output;
            output.name = FastPropertyName("Output");
            output.bindPoint = 0;
            output.texDimension = 2;
            k.outBuffers.push_back(output);
            k.code.assign(source.begin(), source.end());
            for (uint32_t v : {8u, 8u, 1u})
                k.code.insert(k.code.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
        }
        else
        {
            variant.targetRenderer = MesaGfxDevice::kRenderer;
            variant.targetLevel = 3;
            k.code.assign(gles.source.begin(), gles.source.end());
        }
        variant.kernels.push_back(k);
        kernel->GetVariants().push_back(variant);

        std::vector<uint8_t> image;
        {
            MTLAutoreleasePool pool;
            Backend b(metal, 3);
            EXPECT_NO_FATAL_FAILURE(b.Create(m_Folder, 0));
            kernel->AwakeFromLoad(0);
            EXPECT_EQ(kernel->GetKernelCount(), 1);
            // Made for random writes (surface flag 1 << 4).
            const TextureID imageID = AllocateTextureID();
            RenderSurfaceBase* written = b.Device().CreateRenderColorSurface(imageID, kSize, kSize, 1, 1, 2, 8, 1u << 4);
            EXPECT_NE(written, nullptr);
            TextureSamplerParams sampler;
            sampler.filter = 0;
            sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
            b.Device().SetTextureParams(imageID, sampler);
            // The target's pass is open with its clear when the kernel runs.
            b.Device().Clear(7, GfxColor(0, 0, 1, 1), 1.0f, 0);
            EXPECT_TRUE(kernel->SetTextureParam(0, FastPropertyName("Output"), imageID, 2, 0, false, false));
            EXPECT_TRUE(kernel->Dispatch(0, kSize / 8, kSize / 8, 1));
            b.material.SetTextureIds(FastPropertyName("_MainTex"), static_cast<int32_t>(imageID.m_ID), 2, 1);
            Shader* blit = b.PackOwn("Blit.shader");
            EXPECT_NE(blit, nullptr);
            if (blit != nullptr)
            {
                b.Apply(blit);
                // The left half only: the right half keeps the clear.
                b.Triangles(Quad(-1, -1, 0, 1, 0, 1, 1, 1));
                image = b.Read();
            }
            kernel->ReleaseKernels();
            b.Device().DestroyRenderSurface(&written);
        }
        DestroySingleObject(kernel);
        return image;
    };
    std::vector<uint8_t> images[2];
    for (bool metal : {true, false})
    {
        SCOPED_TRACE(metal ? "Metal" : "GLES");
        const std::vector<uint8_t>& image = images[metal ? 0 : 1] = run(metal);
        ASSERT_EQ(image.size(), size_t(kSize) * kSize * 4);
        // Rows are read top first; the draw's uv 0 is the bottom of the
        // target and texel row 0 of the surface, which the kernel's y = 0
        // wrote.
        for (int y : {0, 7, 20, 31})
            for (int x : {0, 5, 15, 16, 31})
            {
                const uint8_t* p = image.data() + (size_t(y) * kSize + x) * 4;
                const std::vector<int> expected =
                    x < 16 ? std::vector<int>{x * 8, (kSize - 1 - y) * 8, 128, 255} : std::vector<int>{0, 0, 255, 255};
                EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), expected) << x << ", " << y;
            }
    }
    EXPECT_TRUE(images[0] == images[1]) << "the two back ends agree on every pixel";
}

// A command buffer draws a mesh with the instance count a compute buffer's
// arguments hold; each instance steps a quarter of the target right.
// Metal only until GLES runs compute buffers.
TEST_F(CrossBackEndImage, AMeshDrawnIndirectlyShowsTheInstanceCountOfItsArguments)
{
    std::ofstream(m_Folder + "/Instances.shader") << "Shader \"Test/Instances\"\nSubShader\n  Pass\n    State zTest 8\n    State zWrite 0\n"
                                                     "    Vertex Instances.vert\n    Fragment Instances.frag\nFallback \"\"\n";
    std::ofstream(m_Folder + "/Instances.vert") << "#version 450\nlayout(location = 0) in vec4 in_POSITION0;\n"
                                                   "void main() { gl_Position = vec4(in_POSITION0.x + 0.5 * float(gl_InstanceID), in_POSITION0.y, 0.0, 1.0); }\n";
    std::ofstream(m_Folder + "/Instances.frag") << "#version 450\nlayout(location = 0) out vec4 SV_Target0;\n"
                                                   "void main() { SV_Target0 = vec4(1.0, 0.5, 0.25, 1.0); }\n";
    MTLAutoreleasePool pool;
    Backend b(true);
    ASSERT_NO_FATAL_FAILURE(b.Create(m_Folder, 0));
    Shader* shader = b.PackOwn("Instances.shader");
    ASSERT_NE(shader, nullptr);
    Material* material = Material::CreateMaterial(shader, 0);
    // A quad over the first quarter of the target's width, at its middle
    // rows.
    Mesh* quad = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f corners[4] = {{-1, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {-1, 0.5f, 0}};
    quad->SetVertices(corners, 4);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(quad->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0));
    // Indexed arguments: index count, instances, first index, base vertex,
    // first instance; a second set at byte 20.
    ComputeBuffer arguments(10, 4, kComputeBufferIndirectArgs);
    const uint32_t words[10] = {6, 3, 0, 0, 0, 6, 2, 0, 0, 0};
    arguments.SetData(words, sizeof words, 0);
    struct Case
    {
        int offset;
        bool drawn[4];
    };
    // A negative offset draws nothing.
    const Case cases[] = {{0, {true, true, true, false}}, {20, {true, true, false, false}}, {-4, {false, false, false, false}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        b.Device().Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
        RenderingCommandBuffer* commands = RenderingCommandBuffer::Create();
        commands->AddDrawMeshInstancedIndirect(quad->GetInstanceID(), 0, material->GetInstanceID(), 0, arguments.GetBufferHandle(), c.offset,
                                               nullptr);
        RenderNodeQueue queue;
        commands->ExecuteCommandBuffer(CommandDefaultContext(), queue);
        commands->Release();
        queue.Cleanup(false);
        const std::vector<uint8_t> image = b.Read();
        ASSERT_EQ(image.size(), size_t(kSize) * kSize * 4);
        for (int i = 0; i < 4; ++i)
            for (int y : {2, 16})
            {
                const uint8_t* p = image.data() + (size_t(y) * kSize + size_t(i) * 8 + 4) * 4;
                const bool inside = y == 16;
                const std::vector<int> expected = inside && c.drawn[i] ? std::vector<int>{255, 128, 64} : std::vector<int>{0, 0, 0};
                EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), expected) << "instance " << i << ", row " << y;
            }
    }
    DestroySingleObject(quad);
    DestroySingleObject(material);
    GetMeshVertexFormatManager().ClearCachedDeclarations();
}

INSTANTIATE_TEST_SUITE_P(Scenes, CrossBackEndImage, testing::Range(size_t(0), Scenes().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name = Scenes()[info.param].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
} // namespace crossbackendtest
