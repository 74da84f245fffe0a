// The camera's render path on the GLES device over Mesa's software
// rasteriser, with scene objects (mesh renderers on layers) culled by the
// camera: replacement-shader renders called through the scripting binding,
// read back at the objects' projected centres; script behaviours' calls
// after each camera's geometry; cameras drawing through their stack's
// texture into the final target.
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferGlesFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/RenderLoops/DepthTextureTestReads.h"

#include <functional>
#include <iterator>
#include <map>

namespace cmdgles
{
namespace
{
// One subshader of a scene shader: its "RenderType" value (null: no tag) and
// the body of its fragment stage, which sees the material's "_Color" and the
// global "_MaskColor".
struct SceneSubShader
{
    const char* renderType;
    const char* fragmentBody;
};

class CameraPathOnGles : public CommandBuffersOnGles
{
protected:
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        m_Objects.clear();
        CommandBuffersOnGles::TearDown();
    }
    Shader* PackSceneShader(const std::string& name, const std::vector<SceneSubShader>& subShaders)
    {
        std::ifstream in(Source("Unlit-Color.vert"));
        std::ofstream(m_Folder + "/Unlit-Color.vert") << in.rdbuf();
        std::ofstream shader(m_Folder + "/" + name + ".shader");
        shader << "Shader \"Test/" << name << "\"\nProperty _Color \"Color\" Color 1 1 1 1\n";
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            const std::string fragment = name + std::to_string(i) + ".frag";
            std::ofstream(m_Folder + "/" + fragment) << "#version 450\n"
                                                        "layout(location = 0) out vec4 SV_Target0;\n"
                                                        "layout(std140, binding = 2) uniform ZeruzPerMaterial\n{\n"
                                                        "    vec4 _Color;\n    vec4 _MaskColor;\n};\n"
                                                        "void main()\n{\n"
                                                     << subShaders[i].fragmentBody << "\n}\n";
            shader << "SubShader\n";
            if (subShaders[i].renderType != nullptr)
                shader << "  Tag RenderType " << subShaders[i].renderType << "\n";
            shader << "  Pass\n    Tag LIGHTMODE ALWAYS\n    State zTest 4\n    State zWrite 1\n    State culling 0\n"
                      "    Vertex Unlit-Color.vert\n    Fragment "
                   << fragment << "\n";
        }
        shader << "Fallback \"\"\n";
        shader.close();
        return Pack(m_Folder + "/" + name + ".shader");
    }
    // A quad of the given size facing the camera at p, on the layer.
    GameObject* AddQuad(const Vector3f& p, float size, Material* material, uint32_t layer = 0)
    {
        if (m_QuadMesh == nullptr)
            m_QuadMesh = MakeQuad();
        GameObject* go = CreateGameObjectWithComponents("Quad", {"Transform", "MeshFilter", "MeshRenderer"});
        m_Objects.push_back(go);
        go->SetLayer(layer);
        Transform* t = go->QueryComponent<Transform>();
        t->SetPosition(p);
        t->SetLocalScale(Vector3f(size, size, 1));
        go->QueryComponent<MeshFilter>()->SetSharedMesh(m_QuadMesh->GetInstanceID());
        MeshRenderer* r = go->QueryComponent<MeshRenderer>();
        r->SetMaterialCount(1);
        r->SetMaterialIDAt(0, material->GetInstanceID());
        return go;
    }
    // Camera.RenderWithShader through its internal call.
    void RenderWithShader(Camera& camera, Shader* shader, const char* tag)
    {
        GetRendererUpdateManager().UpdateFrame();
        ZERUZ_INTERNAL_CALL(void(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingStringPtr), "ZeruzEngine.Camera::RenderWithShader")(
            GetOrCreateScriptingWrapper(&camera), shader != nullptr ? GetOrCreateScriptingWrapper(shader) : nullptr,
            tag != nullptr ? ScriptingStringNewFromCString(tag) : nullptr);
    }
    static void SetGlobalMaskColor(float r, float g, float b)
    {
        GetGlobalShaderProperties().SetVector(FastPropertyName("_MaskColor"), ShaderVector4f{r, g, b, 1}, 0);
    }

    Mesh* m_QuadMesh = nullptr;
    std::vector<GameObject*> m_Objects;
};

struct Rgb
{
    float r, g, b;
};

TEST_F(CameraPathOnGles, RenderWithShaderDrawsEachObjectWithTheSubshaderOfItsRenderType)
{
    RegisterAllInternalCalls();
    // The replacement: opaque objects show their colour's channels rotated,
    // cut-out ones its complement.
    Shader* replacement = PackSceneShader("Replacement", {{"Opaque", "    SV_Target0 = vec4(_Color.gbr, 1.0);"},
                                                          {"TransparentCutout", "    SV_Target0 = vec4(1.0 - _Color.rgb, 1.0);"}});
    Shader* cutout = PackSceneShader("Cutout", {{"TransparentCutout", "    SV_Target0 = _Color;"}});
    Shader* other = PackSceneShader("Other", {{"Overlay", "    SV_Target0 = _Color;"}});
    Shader* untagged = PackSceneShader("Untagged", {{nullptr, "    SV_Target0 = _Color;"}});
    ASSERT_TRUE(replacement && cutout && other && untagged);
    m_Camera = MakeRenderLoopTestCamera(kSize);
    const Rgb background{0.1f, 0.1f, 0.1f};
    m_Camera.camera->SetBackgroundColor(GfxColor(background.r, background.g, background.b, 1));
    struct Object
    {
        Shader* shader;
        Rgb colour;
        Vector3f position;
    };
    const Object objects[] = {
        {m_Unlit, {0.2f, 0.4f, 0.8f}, Vector3f(-3, 0, 0)},  // "Opaque"
        {cutout, {0.6f, 0.2f, 0.4f}, Vector3f(-1, 0, 0)},
        {other, {0.3f, 0.9f, 0.5f}, Vector3f(1, 0, 0)},
        {untagged, {0.7f, 0.5f, 0.1f}, Vector3f(3, 0, 0)},
    };
    for (const Object& o : objects)
        AddQuad(o.position, 1.5f, MakeMaterial(o.shader, o.colour.r, o.colour.g, o.colour.b));
    auto rotated = [](Rgb c) { return Rgb{c.g, c.b, c.r}; };
    auto complement = [](Rgb c) { return Rgb{1 - c.r, 1 - c.g, 1 - c.b}; };
    struct Case
    {
        const char* tag;
        Rgb want[4];
    } const cases[] = {
        // Matched by "RenderType"; the other value and the untagged shader
        // are not drawn.
        {"RenderType", {rotated(objects[0].colour), complement(objects[1].colour), background, background}},
        // Without a tag every object draws with the first subshader.
        {"", {rotated(objects[0].colour), rotated(objects[1].colour), rotated(objects[2].colour), rotated(objects[3].colour)}},
        // A tag no shader carries draws nothing.
        {"Nothing", {background, background, background, background}},
    };
    for (const Case& c : cases)
    {
        RenderWithShader(*m_Camera.camera, replacement, c.tag);
        for (size_t i = 0; i < 4; ++i)
            ExpectNear(CameraPixel(objects[i].position), c.want[i].r, c.want[i].g, c.want[i].b,
                       (std::string("tag \"") + c.tag + "\", object " + std::to_string(i)).c_str());
    }
    // Without a shader the objects draw with their own.
    RenderWithShader(*m_Camera.camera, nullptr, "RenderType");
    for (const Object& o : objects)
        ExpectNear(CameraPixel(o.position), o.colour.r, o.colour.g, o.colour.b, "own shader");
}

TEST_F(CameraPathOnGles, TwoReplacementRendersWithComplementaryMasksMakeALayerMask)
{
    RegisterAllInternalCalls();
    // The mask shader draws every opaque object in the global mask colour.
    Shader* mask = PackSceneShader("Mask", {{"Opaque", "    SV_Target0 = _MaskColor;"}});
    ASSERT_NE(mask, nullptr);
    m_Camera = MakeRenderLoopTestCamera(kSize);
    m_Camera.camera->SetClearFlags(Camera::kDontClear);
    m_Camera.camera->SetEnabled(false);
    constexpr uint32_t kChosen = 8;
    // A chosen quad on the left, another object on the right, and a small
    // other object in front of the chosen one's centre that hides it there.
    Material* grey = MakeMaterial(m_Unlit, 0.5f, 0.5f, 0.5f);
    AddQuad(Vector3f(-1.5f, 0, 0), 2.0f, grey, kChosen);
    AddQuad(Vector3f(1.5f, 0, 0), 2.0f, grey, 0);
    AddQuad(Vector3f(-1.5f, 0, -1), 0.5f, grey, 0);
    struct Case
    {
        bool invert;
    } const cases[] = {{false}, {true}};
    for (const Case& c : cases)
    {
        const float chosen = c.invert ? 1.0f : 0.0f, rest = 1.0f - chosen;
        // As the layer mask camera does: clear to the background colour,
        // draw everything else in it, then the chosen layers in the mask
        // colour where nothing else stands in front.
        BindRenderLoopTestTarget(m_Camera);
        GetGfxDevice().Clear(7, GfxColor{rest, rest, rest, 1}, 1.0f, 0);
        SetGlobalMaskColor(rest, rest, rest);
        m_Camera.camera->SetCullingMask(~(1u << kChosen));
        RenderWithShader(*m_Camera.camera, mask, "RenderType");
        SetGlobalMaskColor(chosen, chosen, chosen);
        m_Camera.camera->SetCullingMask(1u << kChosen);
        RenderWithShader(*m_Camera.camera, mask, "RenderType");
        const char* what = c.invert ? "inverted" : "plain";
        ExpectNear(CameraPixel(Vector3f(-1.5f, 0.75f, 0)), chosen, chosen, chosen, what);
        ExpectNear(CameraPixel(Vector3f(-1.5f, 0, -1)), rest, rest, rest, what);
        ExpectNear(CameraPixel(Vector3f(1.5f, 0, 0)), rest, rest, rest, what);
        ExpectNear(CameraPixel(Vector3f(0, 2.5f, 0)), rest, rest, rest, what);
    }
}
// What the render-object behaviours saw: per call the behaviour, the camera
// being rendered and the colours of that camera's target at two points; and
// what a behaviour does when first called (disable itself or another).
struct RenderObjectCall
{
    int32_t behaviour;
    int32_t camera;
    std::vector<int> opaque, transparent;
};
std::vector<RenderObjectCall> g_RenderObjectCalls;
std::map<int32_t, int32_t> g_DisableOnFirstCall;  // behaviour -> the one it disables
std::function<void(RenderObjectCall&)> g_ReadCurrentTarget;

struct RenderObjectProbe : ZeruzEngine::MonoBehaviour
{
    void OnRenderObject()
    {
        auto* native = static_cast<::Object*>(GetCachedPtrFromScriptingWrapper(static_cast<ScriptingObjectPtr>(static_cast<RuntimeObject*>(this))));
        const int32_t self = native != nullptr ? native->GetInstanceID() : 0;
        Camera* camera = GetRenderManager().GetCurrentCamera();
        RenderObjectCall call{self, camera != nullptr ? camera->GetInstanceID() : 0, {}, {}};
        g_ReadCurrentTarget(call);
        g_RenderObjectCalls.push_back(call);
        auto it = g_DisableOnFirstCall.find(self);
        if (it == g_DisableOnFirstCall.end())
            return;
        if (auto* other = dynamic_cast<::MonoBehaviour*>(::Object::IDToPointer(it->second)))
            other->SetEnabled(false);
        g_DisableOnFirstCall.erase(it);
    }
    ZERUZ_CLASS(RenderObjectProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "RenderObjectProbe")
    {
        b.Method<&RenderObjectProbe::OnRenderObject>("OnRenderObject");
    }
};

// The hide flags of the camera whose "OnPreRender" runs.
std::vector<uint32_t> g_PreRenderHideFlags;
struct PreRenderProbe : ZeruzEngine::MonoBehaviour
{
    void OnPreRender()
    {
        Camera* camera = GetRenderManager().GetCurrentCamera();
        g_PreRenderHideFlags.push_back(camera != nullptr ? camera->GetHideFlags() : ~0u);
    }
    ZERUZ_CLASS(PreRenderProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PreRenderProbe")
    {
        b.Method<&PreRenderProbe::OnPreRender>("OnPreRender");
    }
};

TEST_F(CameraPathOnGles, OnRenderObjectRunsOncePerCameraAfterItsGeometryAndNotForBehavioursDisabledMeanwhile)
{
    const Rgb background{0.2f, 0.2f, 0.2f}, red{1, 0, 0}, glass{0, 0, 1};
    const float alpha = 0.5f;
    Shader* transparent = Pack(Source("Unlit-Transparent.shader"));
    ASSERT_NE(transparent, nullptr);
    const Vector3f opaqueAt(-1.5f, 0, 0), transparentAt(1.5f, 0, 0);
    AddQuad(opaqueAt, 2.0f, MakeMaterial(m_Unlit, red.r, red.g, red.b));
    Material* glassMaterial = MakeMaterial(transparent, glass.r, glass.g, glass.b);
    glassMaterial->SetColor(FastPropertyName("_Color"), ColorRGBAf{glass.r, glass.g, glass.b, alpha});
    AddQuad(transparentAt, 2.0f, glassMaterial);
    // Two cameras into their own targets, the second of higher depth.
    RenderLoopTestCamera cameras[2] = {MakeRenderLoopTestCamera(kSize), MakeRenderLoopTestCamera(kSize)};
    for (int i = 0; i < 2; ++i)
    {
        cameras[i].camera->SetDepth(float(i));
        cameras[i].camera->SetBackgroundColor(GfxColor(background.r, background.g, background.b, 1));
    }
    g_ReadCurrentTarget = [&](RenderObjectCall& call) {
        for (RenderLoopTestCamera& c : cameras)
            if (c.camera->GetInstanceID() == call.camera)
            {
                m_Camera = c;
                call.opaque = CameraPixel(opaqueAt);
                call.transparent = CameraPixel(transparentAt);
            }
        m_Camera = RenderLoopTestCamera();
    };
    // The first behaviour disables the third during the first walk, the
    // second disables itself then; the camera object holds none of them.
    GameObject* holder = CreateGameObjectWithComponents("Scripts", {"Transform"});
    m_Objects.push_back(holder);
    MonoBehaviour* probes[3];
    for (MonoBehaviour*& p : probes)
        p = AddCameraScript(*holder, rt::ClassOf<RenderObjectProbe>());
    g_DisableOnFirstCall = {{probes[0]->GetInstanceID(), probes[2]->GetInstanceID()}, {probes[1]->GetInstanceID(), probes[1]->GetInstanceID()}};
    // The first camera is marked while its "OnPreRender" runs, then not.
    AddCameraScript(*cameras[0].go, rt::ClassOf<PreRenderProbe>());
    g_PreRenderHideFlags.clear();
    g_RenderObjectCalls.clear();
    GetRendererUpdateManager().UpdateFrame();
    GetRenderManager().RenderOffscreenCameras();

    struct Want
    {
        int probe, camera;
    } const want[] = {{0, 0}, {1, 0}, {0, 1}};
    ASSERT_EQ(g_RenderObjectCalls.size(), std::size(want));
    const Rgb blended{glass.r * alpha + background.r * (1 - alpha), glass.g * alpha + background.g * (1 - alpha),
                      glass.b * alpha + background.b * (1 - alpha)};
    for (size_t i = 0; i < std::size(want); ++i)
    {
        const RenderObjectCall& call = g_RenderObjectCalls[i];
        EXPECT_EQ(call.behaviour, probes[want[i].probe]->GetInstanceID()) << i;
        EXPECT_EQ(call.camera, cameras[want[i].camera].camera->GetInstanceID()) << i;
        ASSERT_EQ(call.opaque.size(), 3u) << i;
        ExpectNear(call.opaque, red.r, red.g, red.b, "the opaque quad is drawn before the call");
        ExpectNear(call.transparent, blended.r, blended.g, blended.b, "the transparent quad is drawn before the call");
    }
    EXPECT_EQ(g_PreRenderHideFlags, std::vector<uint32_t>{0x40u});
    EXPECT_EQ(cameras[0].camera->GetHideFlags(), 0u);
    g_ReadCurrentTarget = nullptr;
    for (RenderLoopTestCamera& c : cameras)
        DestroyRenderLoopTestCamera(c);
}
// A filter that halves the colour it is given; it notes the textures it was
// given as its source.
Material* g_HalvingFilterMaterial = nullptr;
std::vector<RenderTexture*> g_FilterSources;
struct HalvingCameraFilter : ZeruzEngine::MonoBehaviour
{
    void OnRenderImage(rt::Ref<ZeruzEngine::RenderTexture> source, rt::Ref<ZeruzEngine::RenderTexture> destination)
    {
        g_FilterSources.push_back(static_cast<RenderTexture*>(
            GetCachedPtrFromScriptingWrapper(static_cast<ScriptingObjectPtr>(static_cast<RuntimeObject*>(source.Get())))));
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(g_HalvingFilterMaterial);
        ZeruzEngine::Graphics::Blit(source, destination, rt::Ref<ZeruzEngine::Material>(static_cast<ZeruzEngine::Material*>(ToRuntimeObject(wrapper))), -1);
    }
    ZERUZ_CLASS(HalvingCameraFilter, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "HalvingCameraFilter")
    {
        b.Method<&HalvingCameraFilter::OnRenderImage>("OnRenderImage");
    }
};

class CameraStackOnGles : public CameraPathOnGles
{
protected:
    void SetUp() override
    {
        CameraPathOnGles::SetUp();
        // HDR cameras need the tier's HDR switch; filters need render textures.
        SetCommandTestTierHDR(true);
        GetGraphicsCaps().renderTextureSupport = 1;
        g_FilterSources.clear();
    }
    void TearDown() override
    {
        SetCommandTestTierHDR(false);
        g_HalvingFilterMaterial = nullptr;
        CameraPathOnGles::TearDown();
    }
};

TEST_F(CameraStackOnGles, AnHDRCameraIsFilteredFromItsStackTextureIntoItsTarget)
{
    Shader* halve = PackBlitShader("Halve", "    SV_Target0 = vec4(texture(_MainTex, vs_TEXCOORD0).rgb * 0.5, 1.0);");
    ASSERT_NE(halve, nullptr);
    g_HalvingFilterMaterial = MakeMaterial(halve);
    // A quad brighter than an 8-bit target holds: only an HDR texture keeps
    // its red above 1 for the filter.
    const Rgb bright{1.6f, 0.8f, 0.4f}, background{0.2f, 0.4f, 0.6f};
    const Vector3f at(0, 0, 0);
    AddQuad(at, 2.0f, MakeMaterial(m_Unlit, bright.r, bright.g, bright.b));
    m_Camera = MakeRenderLoopTestCamera(kSize);
    m_Camera.camera->SetBackgroundColor(GfxColor(background.r, background.g, background.b, 1));
    m_Camera.camera->SetHDR(true);
    AddCameraScript(*m_Camera.go, rt::ClassOf<HalvingCameraFilter>());
    GetRendererUpdateManager().UpdateFrame();
    GetRenderManager().RenderOffscreenCameras();

    ASSERT_EQ(g_FilterSources.size(), 1u);
    RenderTexture* stackTexture = g_FilterSources[0];
    ASSERT_NE(stackTexture, nullptr);
    EXPECT_NE(stackTexture, m_Camera.target) << "the camera drew into its stack's texture";
    EXPECT_EQ(RenderLoopTestTextureName(stackTexture), "CameraStack Texture");
    EXPECT_EQ(CommandTestTextureDescFormat(stackTexture), int(GetGfxDevice().GetDefaultHDRRTFormat()));
    ExpectNear(CameraPixel(at), bright.r * 0.5f, bright.g * 0.5f, bright.b * 0.5f, "the halved HDR quad");
    ExpectNear(CameraPixel(Vector3f(2.5f, 2.5f, 0)), background.r * 0.5f, background.g * 0.5f, background.b * 0.5f, "the halved clear");
    // The stack texture went back to the pool.
    EXPECT_GE(CountFreeCommandTestTemporaries(stackTexture), 1u);
}

// A camera drawing part of its target: its stack texture has the camera's
// pixel size and the camera fills it, starting from its rectangle of the
// target when it keeps the colour; the filtered image lands in that
// rectangle, and the rest of the target keeps what it held.
TEST_F(CameraStackOnGles, ACameraDrawingPartOfItsTargetIsFilteredIntoItsRectangle)
{
    Shader* halve = PackBlitShader("Halve", "    SV_Target0 = vec4(texture(_MainTex, vs_TEXCOORD0).rgb * 0.5, 1.0);");
    ASSERT_NE(halve, nullptr);
    g_HalvingFilterMaterial = MakeMaterial(halve);
    const Rgb bright{1.6f, 0.8f, 0.4f}, background{0.2f, 0.4f, 0.6f}, before{0.9f, 0.5f, 0.1f};
    AddQuad(Vector3f(0, 0, 0), 2.0f, MakeMaterial(m_Unlit, bright.r, bright.g, bright.b));
    struct Case
    {
        const char* name;
        uint32_t clearFlags;
        Rgb besideQuad;
    } const cases[] = {{"clearing camera", Camera::kSolidColor, background}, {"depth-only camera", Camera::kDepthOnly, before}};
    for (const Case& c : cases)
    {
        g_FilterSources.clear();
        m_Camera = MakeRenderLoopTestCamera(kSize);
        m_Camera.camera->SetNormalizedViewportRect(CameraRectField{0.25f, 0.25f, 0.5f, 0.5f});
        m_Camera.camera->SetClearFlags(c.clearFlags);
        m_Camera.camera->SetBackgroundColor(GfxColor(background.r, background.g, background.b, 1));
        m_Camera.camera->SetHDR(true);
        AddCameraScript(*m_Camera.go, rt::ClassOf<HalvingCameraFilter>());
        BindRenderLoopTestTarget(m_Camera);
        GetGfxDevice().Clear(7, GfxColor{before.r, before.g, before.b, 1}, 1.0f, 0);
        GetRendererUpdateManager().UpdateFrame();
        GetRenderManager().RenderOffscreenCameras();

        ASSERT_EQ(g_FilterSources.size(), 1u) << c.name;
        RenderTexture* stackTexture = g_FilterSources[0];
        ASSERT_NE(stackTexture, nullptr);
        EXPECT_EQ(CommandTestTextureWidth(stackTexture), kSize / 2) << c.name;
        EXPECT_EQ(CommandTestTextureHeight(stackTexture), kSize / 2) << c.name;
        EXPECT_EQ(CommandTestTextureDescFormat(stackTexture), int(GetGfxDevice().GetDefaultHDRRTFormat())) << c.name;
        ExpectNear(CameraPixel(Vector3f(0, 0, 0)), bright.r * 0.5f, bright.g * 0.5f, bright.b * 0.5f, c.name);
        ExpectNear(CameraPixel(Vector3f(2.5f, 2.5f, 0)), c.besideQuad.r * 0.5f, c.besideQuad.g * 0.5f, c.besideQuad.b * 0.5f, c.name);
        for (const auto& at : {std::pair{1, 1}, std::pair{kSize - 2, kSize - 2}, std::pair{kSize / 2, 2}, std::pair{2, kSize / 2}})
            ExpectNear(TexturePixel(m_Camera.target, at.first, at.second), before.r, before.g, before.b, c.name);
        EXPECT_GE(CountFreeCommandTestTemporaries(stackTexture), 1u) << c.name;
        DestroyRenderLoopTestCamera(m_Camera);
        m_Camera = RenderLoopTestCamera();
    }
}

TEST_F(CameraStackOnGles, CamerasThatKeepTheColourDrawOverWhatTheStackTextureStartsWith)
{
    // Two quads on their own layers; the target starts out filled.
    const Rgb red{1, 0, 0}, green{0, 1, 0}, background{0.2f, 0.4f, 0.6f}, before{0.9f, 0.5f, 0.1f};
    constexpr uint32_t kLeft = 8, kRight = 9;
    const Vector3f left(-1.5f, 0, 0), right(1.5f, 0, 0), outside(0, 2.5f, 0);
    AddQuad(left, 2.0f, MakeMaterial(m_Unlit, red.r, red.g, red.b), kLeft);
    AddQuad(right, 2.0f, MakeMaterial(m_Unlit, green.r, green.g, green.b), kRight);
    struct CameraSetup
    {
        uint32_t clearFlags;
        uint32_t layer;
    };
    struct Case
    {
        const char* name;
        std::vector<CameraSetup> cameras;
        Rgb atLeft, atRight, atOutside;
    } const cases[] = {
        // The second camera of the stack clears depth only: it draws over
        // the first camera's image in the stack texture.
        {"depth-only second camera", {{Camera::kSolidColor, kLeft}, {Camera::kDepthOnly, kRight}}, red, green, background},
        // A first camera that keeps the colour starts from the target's.
        {"depth-only first camera", {{Camera::kDepthOnly, kRight}}, before, green, before},
        {"first camera that does not clear", {{Camera::kDontClear, kLeft}}, red, before, before},
    };
    for (const Case& c : cases)
    {
        g_FilterSources.clear();
        RenderLoopTestCamera first = MakeRenderLoopTestCamera(kSize);
        std::vector<GameObject*> extra;
        for (size_t i = 0; i < c.cameras.size(); ++i)
        {
            Camera* camera = first.camera;
            if (i > 0)
            {
                GameObject* go = CreateGameObjectWithComponents("Over", {"Transform", "Camera"});
                extra.push_back(go);
                go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -10));
                camera = go->QueryComponent<Camera>();
                camera->SetTargetTexture(first.target);
            }
            camera->SetDepth(float(i));
            camera->SetClearFlags(c.cameras[i].clearFlags);
            camera->SetBackgroundColor(GfxColor(background.r, background.g, background.b, 1));
            camera->SetCullingMask(1u << c.cameras[i].layer);
            camera->SetHDR(true);
        }
        BindRenderLoopTestTarget(first);
        GetGfxDevice().Clear(7, GfxColor{before.r, before.g, before.b, 1}, 1.0f, 0);
        GetRendererUpdateManager().UpdateFrame();
        GetRenderManager().RenderOffscreenCameras();
        m_Camera = first;
        ExpectNear(CameraPixel(left), c.atLeft.r, c.atLeft.g, c.atLeft.b, c.name);
        ExpectNear(CameraPixel(right), c.atRight.r, c.atRight.g, c.atRight.b, c.name);
        ExpectNear(CameraPixel(outside), c.atOutside.r, c.atOutside.g, c.atOutside.b, c.name);
        m_Camera = RenderLoopTestCamera();
        for (GameObject* go : extra)
            DestroyObject(go);
        DestroyRenderLoopTestCamera(first);
    }
}
TEST_F(CameraStackOnGles, BuiltinTemporariesComeFromThePoolOnceAndGoBack)
{
    m_Camera = MakeRenderLoopTestCamera(kSize);
    CameraStackRenderingState state;
    state.InitForSingleCamera(*m_Camera.camera);
    const int colour = int(GetGfxDevice().GetDefaultRTFormat());
    RenderTexture* made = state.CreateBuiltinTemporary(3, 16, 8, 2, colour, 1, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(state.CreateBuiltinTemporary(3, 16, 8, 2, colour, 1, 0, 0), made) << "a filled slot is kept";
    EXPECT_EQ(state.GetBuiltinTemporary(3), made);
    {
        // No anti-aliasing level is no texture: the slot stays empty.
        LogCapture log;
        EXPECT_EQ(state.CreateBuiltinTemporary(4, 16, 8, 2, colour, 0, 0, 0), nullptr);
        EXPECT_EQ(CountLogged("Failed to create temporary builtin render texture (type 4 size 16x8 color format " + std::to_string(colour) +
                              " depth format 2)"),
                  1u);
    }
    const size_t freeBefore = CountFreeCommandTestTemporaries(made);
    state.ReleaseTemporaries();
    EXPECT_EQ(state.GetBuiltinTemporary(3), nullptr);
    EXPECT_EQ(CountFreeCommandTestTemporaries(made), freeBefore + 1);
}
// Renderers on a shader with a shadow-caster pass (Unlit/Color), one of
// them disabled between frames of a camera whose depth texture draws them
// with that pass: in the frames after, the disabled one leaves no pixel in
// the camera target and no depth in the depth texture, while the other
// keeps both; enabled again, it is back the next frame.
TEST_F(CameraPathOnGles, ARendererOnAShaderWithACasterPassDisabledBetweenFramesLeavesNoPixelNorDepth)
{
    const Rgb background{0.1f, 0.1f, 0.1f}, red{1, 0, 0}, green{0, 1, 0};
    m_Camera = MakeRenderLoopTestCamera(kSize);
    m_Camera.camera->SetBackgroundColor(GfxColor(background.r, background.g, background.b, 1));
    m_Camera.camera->SetDepthTextureMode(1);
    // The depth texture stays after each frame for the test to read.
    Camera::SetDepthTexturesHook(&RenderCameraDepthTextures);
    struct HookReset
    {
        ~HookReset() { Camera::SetDepthTexturesHook(nullptr); }
    } hookReset;
    const Vector3f hiddenAt(-1.5f, 0, 0), keptAt(1.5f, 0, 0);
    GameObject* quads[2] = {AddQuad(hiddenAt, 2.0f, MakeMaterial(m_Unlit, red.r, red.g, red.b)),
                            AddQuad(keptAt, 2.0f, MakeMaterial(m_Unlit, green.r, green.g, green.b))};
    // Half a turn about y: the quads' fronts face the camera, which the
    // caster pass, culling backs, needs.
    for (GameObject* q : quads)
        q->QueryComponent<Transform>()->SetRotation(Quaternionf(0, 1, 0, 0));
    MeshRenderer* hidden = quads[0]->QueryComponent<MeshRenderer>();
    const auto depthAt = [&](const Vector3f& world) {
        const Vector3f p = m_Camera.camera->WorldToScreenPoint(world);
        return ReadRenderLoopTestDepth(*m_Device, m_Camera, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    };
    const auto frame = [&](bool shown, const char* what) {
        GetRendererUpdateManager().UpdateFrame();
        GetRenderManager().RenderOffscreenCameras();
        const Rgb want = shown ? red : background;
        ExpectNear(CameraPixel(hiddenAt), want.r, want.g, want.b, what);
        ExpectNear(CameraPixel(keptAt), green.r, green.g, green.b, what);
        ASSERT_NE(RenderLoopTestDepthTextureID(m_Camera), 0) << what;
        const float kept = depthAt(keptAt);
        EXPECT_GE(kept, 0.0f) << what;
        EXPECT_LT(kept, 0.99f) << what << ": the other quad's depth";
        EXPECT_NEAR(depthAt(hiddenAt), shown ? kept : 1.0f, shown ? 2.0f / 255.0f : 1e-4f) << what << (shown ? ": at the other's distance" : ": the clear depth");
        ReleaseCameraDepthTextures(*m_Camera.camera);
    };
    frame(true, "enabled");
    hidden->SetEnabled(false);
    EXPECT_FALSE(hidden->IsInScene());
    for (int i = 0; i < 3; ++i)
        frame(false, "disabled");
    hidden->SetEnabled(true);
    frame(true, "enabled again");
}

}  // namespace
}  // namespace cmdgles

// The probes live in an unnamed namespace; naming their class marks here
// keeps clang from calling them unused.
static_assert(cmdgles::RenderObjectProbe::rt_IsManagedClass && cmdgles::PreRenderProbe::rt_IsManagedClass &&
              cmdgles::HalvingCameraFilter::rt_IsManagedClass);
ZERUZ_REGISTER(cmdgles::RenderObjectProbe)
ZERUZ_REGISTER(cmdgles::PreRenderProbe)
ZERUZ_REGISTER(cmdgles::HalvingCameraFilter)
