// The text mesh component over the null device: placement by anchor and
// alignment, the length and vertex limits, the renderer's material slot and
// a mesh renderer added after the text mesh.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/TextRendering/FontSerializeSupport.h"

namespace
{
using TextRendering::Font;
using TextRenderingPrivate::TextMesh;

// Drives text mesh components with a real font file. A global environment sets up the class
// registry, object model and null device once for the whole run, and the fixture builds a dynamic
// font for each test and destroys it afterwards. A test creates a game object with Make, passes it
// to Text, which sets the fields and then awakes the component, and reads back the mesh, the
// renderer or the log. Log lines collect in one shared vector, which SetUp clears and which a test
// may clear again midway.
const char* const kTextMeshFontPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::vector<char> TextMeshFontBytes()
{
    // A file that cannot be opened gives an empty vector here and no error.
    std::ifstream in(kTextMeshFontPath, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TextMeshEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        // The classes that the tests create by type or by component name are registered before the
        // object model is initialized.
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterShaderRuntime();
        RegisterRendererClasses();
        RegisterTexture2DClass();
        RegisterCubemapClass();
        TextRendering::RegisterFontClass();
        TextRenderingPrivate::RegisterTextMeshClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        // The capability tables are filled with permissive values, so that no vertex or texture
        // format is turned down for lack of support on the null device.
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        for (uint32_t& usage : GetGraphicsCaps().formatUsage)
            usage = 0xFFFFFFFFu;
        // The device is a member of this object, so TearDown has to clear both global pointers
        // before the environment goes away.
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        Renderer::CreateIdentityTransform();
        TextRendering::TextRenderingModuleStart();
    }
    void TearDown() override
    {
        TextRendering::TextRenderingModuleEnd();
        Renderer::DestroyIdentityTransform();
        // The built-in textures the texture class makes at start-up.
        std::vector<Object*> textures;
        // The textures are gathered into a vector first, so destroying them does not disturb the
        // search that finds them.
        Object::FindObjectsOfType(TypeOf<Texture>(), textures);
        for (Object* t : textures)
            DestroySingleObject(t);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
    GfxDeviceNull m_Device;
};
// GoogleTest takes ownership of the environment. The variable exists only so that the registration
// runs during static initialization.
[[maybe_unused]] const testing::Environment* const s_TextMeshEnvironment = testing::AddGlobalTestEnvironment(new TextMeshEnvironment);

std::vector<std::string> s_TextMeshLog;
bool CaptureTextMeshLog(const LogEntry& entry)
{
    s_TextMeshLog.emplace_back(entry.message);
    return false;
}

class TextMeshTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_TextMeshLog.clear();
        // The callback is set before the font is built, so messages from the font's own setup are
        // captured too.
        SetLogEntryCallback(&CaptureTextMeshLog);
        m_Font = static_cast<Font*>(Object::Produce(TypeOf<Font>(), TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Font->Reset();
        m_Font->SetName("MeshFont");
        TextRendering::FontImpl& f = m_Font->GetImpl();
        f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        const std::vector<char> data = TextMeshFontBytes();
        f.m_FontData.assign(data.begin(), data.end());
        f.m_FontNames = {core::string("Liberation Sans")};
        m_Font->m_FontSize = 20;
        m_Texture = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        m_Font->SetTexture(m_Texture->GetInstanceID());
        // Only a number: no material is created for it, and the renderer test compares the ID
        // alone.
        m_Font->SetDefaultMaterial(12345);
        // Runs last, so that the font awakes with its data, size, texture and material already in
        // place.
        m_Font->AwakeFromLoad(0);
    }
    void TearDown() override
    {
        // The objects go first because their text meshes still refer to the font by its ID. The
        // font and its texture follow once the cached generators are flushed.
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        TextRendering::FlushCachedTextGenerators();
        DestroySingleObject(m_Font);
        DestroySingleObject(m_Texture);
        SetLogEntryCallback(nullptr);
    }
    bool Logged(const std::string& text) const
    {
        for (const std::string& m : s_TextMeshLog)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    GameObject* Make(const std::vector<const char*>& components)
    {
        std::vector<const char*> all{"Transform"};
        all.insert(all.end(), components.begin(), components.end());
        GameObject* go = CreateGameObjectWithComponents("Text", all);
        m_Objects.push_back(go);
        return go;
    }
    // The object must already have a TextMesh. Anchor and alignment are written straight to the
    // fields, so the AwakeFromLoad after them is what brings them into effect.
    TextMesh* Text(GameObject* go, const char* text, int16_t anchor, int16_t alignment)
    {
        TextMesh* t = go->QueryComponent<TextMesh>();
        t->SetFont(m_Font->GetInstanceID());
        t->SetText(text);
        t->m_Anchor = anchor;
        t->m_Alignment = alignment;
        t->AwakeFromLoad(0);
        return t;
    }
    Font* m_Font = nullptr;
    Texture2D* m_Texture = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(TextMeshTest, AnchorsPlaceTheTextAroundTheOrigin)
{
    TextMesh* centred = Text(Make({"TextMesh", "MeshRenderer"}), "Hello", 4, 1);
    const AABB c = centred->GetMesh()->GetBounds();
    // One font pixel in mesh units serves as the tolerance, since glyph edges need not fall
    // exactly on the origin.
    const float k = m_Font->GetImpl().m_PixelScale;
    EXPECT_NEAR(c.center.x, 0.0f, k);
    EXPECT_NEAR(c.center.y, 0.0f, k);
    EXPECT_GT(c.extent.x, 0.0f);
    // Five letters with four vertices each give 20.
    EXPECT_EQ(centred->GetMesh()->GetVertexCount(), 20u);

    TextMesh* corner = Text(Make({"TextMesh", "MeshRenderer"}), "Hello", 0, 0);
    const AABB u = corner->GetMesh()->GetBounds();
    EXPECT_NEAR(u.GetMin().x, 0.0f, k);
    EXPECT_NEAR(u.GetMax().y, 0.0f, k);
    // With anchor 0 the top left corner sits at the origin, so the text runs to the right and
    // downwards into negative y.
    EXPECT_LT(u.GetMin().y, -k);
}

TEST_F(TextMeshTest, LimitsCutTheTextOrEmptyTheMesh)
{
    // 16383 bytes end inside a two-byte character: it is left out whole.
    std::string text(16382, 'a');
    text += "\xC3\xA9xyz";
    TextMesh* t = Text(Make({"TextMesh", "MeshRenderer"}), text.c_str(), 0, 0);
    EXPECT_TRUE(Logged("String too long for TextMesh (length 16387). Cutting off characters."));
    // The two bytes of the split character are gone: 16382 quads.
    EXPECT_EQ(t->GetMesh()->GetVertexCount(), 16382u * 4);
    // 16382 quads are 65528 vertices, just under 65536, so a text cut to the length limit stays
    // within the vertex limit.
    EXPECT_FALSE(Logged("64K"));
    // More quads than 16-bit indices reach leave the mesh empty.
    EXPECT_FALSE(TextMesh::WriteQuadIndices(*t->GetMesh(), {16000, 385}));
    // The two counts add up to 16385 quads, or 65540 vertices, four more than 16-bit indices can
    // address. Neither count alone would exceed the limit.
    EXPECT_TRUE(Logged("Text mesh generation is limited to 64K vertices!"));
    EXPECT_EQ(t->GetMesh()->GetVertexCount(), 0u);
    // Without this the messages provoked above would still be found by the checks below.
    s_TextMeshLog.clear();
    Text(Make({"TextMesh", "MeshRenderer"}), std::string(16000, 'b').c_str(), 0, 0);
    EXPECT_FALSE(Logged("String too long"));
    EXPECT_FALSE(Logged("64K"));
}

TEST_F(TextMeshTest, RendererGetsTheMeshAndOnlyAnEmptySlotGetsTheFontMaterial)
{
    GameObject* empty = Make({"TextMesh", "MeshRenderer"});
    MeshRenderer* r = empty->QueryComponent<MeshRenderer>();
    // The slot has to exist before Text awakes the component, since that is when the font's
    // material is filled in.
    r->SetMaterialCount(1);
    TextMesh* t = Text(empty, "Hi", 0, 0);
    EXPECT_EQ(r->GetMaterial(0), 12345);
    EXPECT_EQ(r->GetMeshFromFilter(), t->GetMesh()->GetInstanceID());

    GameObject* filled = Make({"TextMesh", "MeshRenderer"});
    MeshRenderer* kept = filled->QueryComponent<MeshRenderer>();
    kept->SetMaterialCount(1);
    // The texture's ID merely occupies the slot; what counts is that it is still there afterwards.
    kept->SetMaterialIDAt(0, m_Texture->GetInstanceID());
    Text(filled, "Hi", 0, 0);
    EXPECT_EQ(kept->GetMaterial(0), m_Texture->GetInstanceID());

    // A renderer added later is given the mesh without another load.
    GameObject* later = Make({"TextMesh"});
    TextMesh* text = Text(later, "Later", 0, 0);
    std::string error;
    MeshRenderer* added = static_cast<MeshRenderer*>(AddComponentChecked(*later, TypeOf<MeshRenderer>(), &error));
    ASSERT_NE(added, nullptr) << error;
    EXPECT_EQ(added->GetMeshFromFilter(), text->GetMesh()->GetInstanceID());
}

TEST_F(TextMeshTest, StoredFormSurvivesTheWriterAndReader)
{
    GameObject* go = Make({"TextMesh"});
    TextMesh* t = Text(go, "Stored <b>text</b>", 7, 2);
    // Four different channel values, so that swapped channels would show up in the copy.
    t->m_Color = ColorRGBA32(10, 20, 30, 40);
    t->m_FontSize = 33;
    t->m_CharacterSize = 0.5f;
    const std::vector<uint8_t> bytes = fonttest::WriteStreamed(*t);
    GameObject* other = Make({"TextMesh"});
    TextMesh* copy = other->QueryComponent<TextMesh>();
    // The copy is read into a component that was never given a font or text, so the values checked
    // below come from the stream.
    ASSERT_TRUE(fonttest::ReadStreamed(*copy, bytes));
    EXPECT_EQ(copy->GetText(), core::string("Stored <b>text</b>"));
    EXPECT_EQ(copy->m_Anchor, 7);
    EXPECT_EQ(copy->m_Alignment, 2);
    EXPECT_EQ(copy->m_FontSize, 33);
    EXPECT_FLOAT_EQ(copy->m_CharacterSize, 0.5f);
    EXPECT_EQ(copy->m_Color.g, 20);
    EXPECT_EQ(copy->m_Color.a, 40);
    // The font is stored as a reference: the copy resolves to the same object, not to a second
    // font.
    EXPECT_EQ(copy->GetFont(), m_Font);
}
} // namespace
