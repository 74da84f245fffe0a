// The managed text and UI API on the GLES device over Mesa's software
// rasteriser: a script's TextGenerator lays out "UI" with a dynamic font,
// the generator's vertices become a mesh handed to a CanvasRenderer with
// Canvas.GetDefaultCanvasMaterial and the font's glyph texture, the canvas
// frame draws the overlay, and the pixels read back inside the generator's
// glyph quads show the text colour while the rest keeps the clear colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

// The font and its texture (UIApiGlesFont.cpp).
void RegisterUIGlesFontClasses();
// Returns null when the font file can't be opened or is empty, or when the glyph texture fails to
// initialise, so the caller has to check the result before using it.
Object* MakeUIGlesFont(int size);
Object* UIGlesFontTexture(Object* font);
// Takes the texture from the font before destroying the font, then destroys both, so a caller must
// not free the texture itself. The font argument must not be null.
void DestroyUIGlesFont(Object* font);
// The built-in textures the object model made (SkyboxTestTextures.cpp).
void DestroySkyTestBuiltinTextures();

namespace ZE = ZeruzEngine;
using rt::Ref;

namespace
{
MonoManager* g_UIGlesMono = nullptr;

// Holds what lasts for the whole test program: type registration, the object model, the scripting
// runtime and the assembly list. googletest runs this SetUp once before the first test and
// TearDown once after the last, while the device, shaders and font belong to the fixture below and
// are made anew for each test.
class UIGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The registration calls all come before InitializeObjectModel, and the first object, the
        // MonoManager, is produced only once the object model and the scripting runtime are up.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterUIGlesFontClasses();
        RegisterMeshClass();
        RegisterShaderRuntime();
        UI::RegisterUIClasses();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        InstallMaterialTextureQuery();
        CreateFileSystem();
        const char* const args[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        g_UIGlesMono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly :
             {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.TextRenderingModule.dll", "ZeruzEngine.UIModule.dll", "Game.dll"})
            g_UIGlesMono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // Pairs with m_AssemblyNames by position: the first four assemblies take 2 and Game.dll
        // takes 1. An assembly added to the list above needs its number at the same place here.
        g_UIGlesMono->m_AssemblyTypes = {2, 2, 2, 2, 1};
        // Runs last because both lists must be filled before the manager wakes.
        g_UIGlesMono->AwakeFromLoad(0);
    }
    void TearDown() override
    {
        // Runs roughly backwards through SetUp: the manager goes while the runtime still exists,
        // and the object model goes after everything that holds objects.
        RuntimeGCCollect();
        DestroySingleObject(g_UIGlesMono);
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        DestroyFileSystem();
        CleanupRenderManager();
        DestroySkyTestBuiltinTextures();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registered during static initialisation, before main runs the tests. googletest takes ownership
// and deletes the environment, so nothing here may; the variable exists only to make the call
// happen.
[[maybe_unused]] testing::Environment* const s_UIGlesEnvironment = testing::AddGlobalTestEnvironment(new UIGlesEnvironment);

// The camera target, the reported display size and the generator's extents all use this one value.
// The test turns vertex positions into pixels by adding half of it, which works only while the
// three agree.
constexpr int kUIGlesSize = 64;

class UIApiOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside Create returns only from Create; this wrapper makes SetUp stop
        // as well instead of going on without a device.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.jobWorkers = 2}));
        m_Device = m_Gles.Device();
        InstallRenderLoopTestTargets();
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        Shader* error = Pack("Internal-ErrorShader.shader");
        ASSERT_NE(error, nullptr);
        // The runtime shader set here belongs to a Shader in m_Owned, which is why TearDown resets
        // the default to null before it destroys that list.
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        // The default canvas material finds its shader by name.
        Shader* ui = Pack("UI-Default.shader");
        ASSERT_NE(ui, nullptr);
        m_Mapper->AddShader(ui, "UI/Default");
        m_Camera = MakeRenderLoopTestCamera(kUIGlesSize);
        // Ignores both integer arguments and reports a 64 x 64 display for each query. The hook is
        // global, so TearDown clears it.
        UI::SetCanvasDisplaySizeQuery([](int, int& w, int& h) { w = h = kUIGlesSize; });
        m_Font = MakeUIGlesFont(24);
        ASSERT_NE(m_Font, nullptr);
    }
    // googletest calls this even when SetUp stopped at a failed assertion, hence the null checks
    // on the font and the device.
    void TearDown() override
    {
        // Newest first, so a child goes before its parent: "text" before "overlay". An ID that no
        // longer resolves to an object is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObject(o);
        // Goes before the shaders in m_Owned, since this material was set up from the one mapped
        // as "UI/Default".
        if (Material* m = UI::GetDefaultUIMaterial())
            DestroySingleObject(m);
        UI::SetCanvasDisplaySizeQuery(nullptr);
        DestroyRenderLoopTestCamera(m_Camera);
        if (m_Font != nullptr)
            DestroyUIGlesFont(m_Font);
        ClearStaticVertexFormats();
        if (m_Device != nullptr)
        {
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
        }
        Shader::SetDefaultRuntimeShader(nullptr);
        // The test compares i with zero before lowering it, so the unsigned index never wraps
        // inside the loop: three entries are visited as 2, 1, 0. Meshes, added later, go before
        // the shaders.
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        ResetRenderLoopTestTargets();
        m_Device = nullptr;
        m_Gles.Destroy();
    }

    // Records a packed shader for TearDown to destroy. A failed pack is returned as null and not
    // recorded, leaving the check to the caller.
    Shader* Pack(const char* name)
    {
        Shader* shader = PackGlesTestShader(DataShaderPath(name));
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    GameObject* Make(const char* name, GameObject* parent, const std::vector<const char*>& components)
    {
        // RectTransform always heads the list, so callers name only the extra components.
        std::vector<const char*> all{"RectTransform"};
        all.insert(all.end(), components.begin(), components.end());
        GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, all);
        m_Objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(), 0);
        return go;
    }
    template<class Managed>
    static Managed* Wrap(Object* native)
    {
        // The caller must pair the types itself, as with UI::Canvas and ZE::Canvas; the template
        // parameter is not deduced from the native object.
        return rt::FromObject<Managed>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(native)));
    }
    // The engine mesh holding the script's vertex list, two triangles a quad.
    Mesh* MeshOf(ZE::TextGenerator::VertexList& verts)
    {
        const int32_t n = verts.get_Count();
        std::vector<Vector3f> positions;
        std::vector<uint8_t> colors;
        std::vector<float> uvs;
        std::vector<uint32_t> indices;
        for (int32_t i = 0; i < n; ++i)
        {
            // Reads the list's backing array directly. That array can be longer than the list, so
            // the loop is bounded by the count and not by the array's size.
            const ZE::UIVertex& v = verts._items->data()[i];
            positions.emplace_back(v.position.x, v.position.y, v.position.z);
            colors.insert(colors.end(), {v.color.r, v.color.g, v.color.b, v.color.a});
            uvs.insert(uvs.end(), {v.uv0.x, v.uv0.y});
        }
        // Only complete groups of four become triangles. Eight vertices give q = 0 and 4, so the
        // indices are 0 1 2 2 3 0 and 4 5 6 6 7 4.
        for (int32_t q = 0; q + 3 < n; q += 4)
            for (int k : {0, 1, 2, 2, 3, 0})
                indices.push_back(uint32_t(q + k));
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetColors32(colors.data(), size_t(n));
        mesh->SetUVs(0, uvs.data(), 2, size_t(n));
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, 0);
        m_Owned.push_back(mesh);
        return mesh;
    }
    std::vector<int> Pixel(int x, int y)
    {
        uint8_t p[4] = {};
        ReadRenderLoopTestPixel(*m_Device, m_Camera, x, y, p);
        return {p[0], p[1], p[2]};
    }

    MesaGfxDevice m_Gles;
    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    RenderLoopTestCamera m_Camera;
    Object* m_Font = nullptr;
    // Shaders and meshes, held by pointer because TearDown alone destroys them.
    std::vector<Object*> m_Owned;
    // Instance IDs rather than pointers, so TearDown can tell whether an object still exists.
    std::vector<int32_t> m_Objects;
};

struct UIGlesQuad
{
    float left, right, bottom, top;
};
}  // namespace

TEST_F(UIApiOnGles, GeneratedTextDrawnThroughACanvasRendererShowsItsColourInTheGlyphQuads)
{
    // Layout by the script's generator.
    ZE::Font* font = Wrap<ZE::Font>(m_Font);
    Ref<ZE::TextGenerator> generator = rt::New<ZE::TextGenerator>();
    ZE::TextGenerationSettings s;
    s.font = font;
    s.color = ZE::Color(1.0f, 0.0f, 0.0f, 1.0f);
    s.lineSpacing = 1.0f;
    s.scaleFactor = 1.0f;
    s.textAnchor = ZE::TextAnchor::MiddleCenter;
    s.horizontalOverflow = 1;
    s.verticalOverflow = 1;
    // With a centred pivot and anchor, the 64 x 64 area spans -32 to 32 on both axes, so the
    // vertices lie around zero.
    s.generationExtents = ZE::Vector2(float(kUIGlesSize), float(kUIGlesSize));
    s.pivot = ZE::Vector2(0.5f, 0.5f);
    ASSERT_TRUE(generator->Populate(rt::NewString("UI"), s));
    Ref<ZE::TextGenerator::VertexList> verts = generator->get_verts();
    // Two letters of four vertices each. The loops below read items 0 to 7 without checking, so
    // the test must stop here on any other count.
    ASSERT_EQ(verts->get_Count(), 8) << "one quad per letter";

    // An overlay canvas and an element set up through the managed API.
    GameObject* root = Make("overlay", nullptr, {"Canvas"});
    ZE::Canvas* canvas = Wrap<ZE::Canvas>(root->QueryComponent<UI::Canvas>());
    canvas->set_renderMode(ZE::RenderMode::ScreenSpaceOverlay);
    GameObject* text = Make("text", root, {"CanvasRenderer"});
    ZE::RectTransform* place = Wrap<ZE::RectTransform>(text->QueryComponent<UI::RectTransform>());
    place->set_localScale(ZE::Vector3(1.0f, 1.0f, 1.0f));
    place->set_localPosition(ZE::Vector3(0.0f, 0.0f, 0.0f));
    ZE::CanvasRenderer* renderer = Wrap<ZE::CanvasRenderer>(text->QueryComponent<UI::CanvasRenderer>());
    ZE::Mesh* mesh = Wrap<ZE::Mesh>(MeshOf(*verts));
    Ref<ZE::Material> material = ZE::Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    renderer->SetMesh(mesh);
    renderer->SetMaterial(material, Wrap<ZE::Texture>(UIGlesFontTexture(m_Font)));
    // White leaves the vertex colour unchanged, so the red looked for below comes from the
    // generator's settings.
    renderer->SetColor(ZE::Color(1.0f, 1.0f, 1.0f, 1.0f));
    ASSERT_EQ(renderer->get_materialCount(), 1);

    UI::GetCanvasManager().UpdateCanvases();
    BindRenderLoopTestTarget(m_Camera);
    // Clears after binding the target and before the overlay is drawn; a later clear would wipe
    // the text. 60/255 reads back as exactly 60 in an 8-bit channel, which lets the checks compare
    // for equality.
    m_Device->Clear(7, GfxColor(0.0f, 0.0f, 60.0f / 255.0f, 1.0f), 1.0f, 0);
    UI::GetCanvasManager().RenderOverlays(0);

    // The canvas's origin is the display's centre.
    const float origin = kUIGlesSize / 2.0f;
    std::vector<UIGlesQuad> quads;
    for (int q = 0; q < 2; ++q)
    {
        // Starts inside out, so the first vertex sets all four edges whatever the order of the
        // corners.
        UIGlesQuad box{1e9f, -1e9f, 1e9f, -1e9f};
        for (int k = 0; k < 4; ++k)
        {
            const ZE::Vector3 p = verts->_items->data()[q * 4 + k].position;
            box.left = std::min(box.left, origin + p.x);
            box.right = std::max(box.right, origin + p.x);
            box.bottom = std::min(box.bottom, origin + p.y);
            box.top = std::max(box.top, origin + p.y);
        }
        ASSERT_GT(box.right - box.left, 2.0f);
        ASSERT_GT(box.top - box.bottom, 8.0f);
        quads.push_back(box);
    }
    EXPECT_LT(quads[0].right, quads[1].left + 1.0f) << "'U' lays out left of 'I'";
    // Tests the pixel's centre against boxes widened by one pixel. With a left edge at 20, x = 19
    // counts as inside (19.5 >= 19) and x = 18 does not.
    auto insideAny = [&](int x, int y) {
        for (const UIGlesQuad& b : quads)
            if (x + 0.5f >= b.left - 1.0f && x + 0.5f <= b.right + 1.0f && y + 0.5f >= b.bottom - 1.0f && y + 0.5f <= b.top + 1.0f)
                return true;
        return false;
    };
    for (size_t q = 0; q < quads.size(); ++q)
    {
        int textPixels = 0, clearPixels = 0;
        // Visits only pixels lying wholly inside the quad: edges at 20.3 and 30.7 give x from 21
        // to 29.
        for (int y = int(std::ceil(quads[q].bottom)); y < int(quads[q].top); ++y)
            for (int x = int(std::ceil(quads[q].left)); x < int(quads[q].right); ++x)
            {
                const std::vector<int> p = Pixel(x, y);
                // Each comparison adds 0 or 1. Blended pixels on a glyph's edge can match neither
                // colour and are then left out of both counts.
                textPixels += p[0] >= 245 && p[1] <= 10 && p[2] <= 10;
                clearPixels += p == std::vector<int>{0, 0, 60};
            }
        EXPECT_GE(textPixels, 12) << "glyph " << q << " is drawn in the text colour";
        if (q == 0)
        {
            EXPECT_GE(clearPixels, 4) << "the glyph texture shapes the quad: the inside of the 'U' stays clear";
        }
    }
    // Everywhere away from the glyph quads keeps the clear colour.
    int stray = 0;
    // Every third pixel in both directions keeps readbacks down: at most 22 x 22 = 484 samples.
    for (int y = 0; y < kUIGlesSize; y += 3)
        for (int x = 0; x < kUIGlesSize; x += 3)
            if (!insideAny(x, y))
                stray += Pixel(x, y) != std::vector<int>{0, 0, 60};
    EXPECT_EQ(stray, 0);
    // Runs in the test body, so the generator is released before TearDown destroys the font it
    // used.
    generator->Dispose();
}
