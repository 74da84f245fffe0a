// A camera draws a text mesh with the project's text shader on the GLES
// device over Mesa's software rasteriser; probe pixels in the letters' stems,
// found from the rasterised glyphs and the mesh's quads and projected with the
// camera, show the text colour, and a pixel between two letters the clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/TextRendering/FontShaderSupport.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

namespace
{
using TextRendering::Font;
using TextRenderingPrivate::TextMesh;

// Process-wide setup that googletest runs once around all the tests. Types are registered before
// the object model is initialised, its graphics part follows, and the text module starts last. The
// teardown ends the text module first and shuts the object model down only after the remaining
// textures are gone.
class TextGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterShaderRuntime();
        RegisterRendererClasses();
        RegisterTexture2DClass();
        RegisterCubemapClass();
        TextRendering::RegisterFontClass();
        TextRenderingPrivate::RegisterTextMeshClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        // Materials bind their textures' device names.
        InstallMaterialTextureQuery();
        Renderer::CreateIdentityTransform();
        TextRendering::TextRenderingModuleStart();
    }
    void TearDown() override
    {
        TextRendering::TextRenderingModuleEnd();
        Renderer::DestroyIdentityTransform();
        // The textures are gathered into a list first, so that destroying them does not disturb a
        // search still in progress. This has to happen while the object model is still up.
        std::vector<Object*> textures;
        Object::FindObjectsOfType(TypeOf<Texture>(), textures);
        for (Object* t : textures)
            DestroySingleObject(t);
        CleanupRenderManager();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Initialising this pointer registers the environment before any test runs. Googletest owns the
// object and deletes it, so nothing here may.
[[maybe_unused]] const testing::Environment* const s_TextGlesEnvironment = testing::AddGlobalTestEnvironment(new TextGlesEnvironment);

// The bounds of one letter in the mesh's own units, with top above bottom.
struct Quad
{
    float left, right, bottom, top;
};

// Each test gets its own device, glyph texture, font, material and camera. The font writes its
// glyphs into the same texture that the material samples, which is what lets a rasterised letter
// appear in the drawn picture.
class TextMeshOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // No job queue: the camera's jobs run on this thread.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        m_Device = m_Gles.Device();
        InstallRenderLoopTestTargets();
        // A 2D glyph texture from the start, as the built-in font's loads.
        m_Texture = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        ASSERT_TRUE(m_Texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1));
        std::string error;
        // The shader objects refer to the texture by its instance ID, so the texture has to exist
        // first.
        ASSERT_TRUE(MakeFontShaderObjects(m_Texture->GetInstanceID(), 1, 1, 1, m_Shaders, error)) << error;
        m_Font = static_cast<Font*>(Object::Produce(TypeOf<Font>(), TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Font->Reset();
        TextRendering::FontImpl& f = m_Font->GetImpl();
        f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a vector.
        const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Stops here when the font file is absent, before a font is built from no data.
        ASSERT_FALSE(data.empty());
        f.m_FontData.assign(data.begin(), data.end());
        f.m_FontNames = {core::string("Liberation Sans")};
        m_Font->m_FontSize = 48;
        m_Font->SetTexture(m_Texture->GetInstanceID());
        m_Font->SetDefaultMaterial(m_Shaders.material);
        // Comes after the data, names, size, texture and material are in place, so that the font
        // wakes with all of them set.
        m_Font->AwakeFromLoad(0);
        // The fixture holds this reference until TearDown. Render takes another for the results it
        // passes on.
        m_Data = ZERUZ_NEW(SharedRenderSceneData, kMemTempJobAlloc, kMemTempJobAlloc);
        m_Camera = MakeRenderLoopTestCamera(kSize);
    }
    void TearDown() override
    {
        // Googletest calls TearDown even when an ASSERT in SetUp has failed, so the pointers below
        // start as null and are checked. Objects go before what they use: the text before the
        // font, and the font and material before the texture.
        DestroyRenderLoopTestCamera(m_Camera);
        if (m_Data != nullptr)
            m_Data->Release();
        if (m_Text != nullptr)
            DestroyObject(m_Text);
        TextRendering::FlushCachedTextGenerators();
        // Null when the device could not be created. What it holds for shaders and geometry is let
        // go here, while it still exists.
        if (m_Device != nullptr)
        {
            m_Device->SetShadersThreadable(nullptr, nullptr);
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
        }
        if (m_Font != nullptr)
            DestroySingleObject(m_Font);
        DestroyFontShaderObjects(m_Shaders);
        if (m_Texture != nullptr)
            DestroySingleObject(m_Texture);
        GetMeshVertexFormatManager().ClearCachedDeclarations();
        ResetRenderLoopTestTargets();
        // Last, since the steps above still need the device to free their resources.
        m_Gles.Destroy();
    }

    // The mesh renderer's node through the scene, drawn by the camera.
    void Render(MeshRenderer& renderer)
    {
        GetRendererUpdateManager().UpdateFrame();
        RendererScene& scene = GetRendererScene();
        // Handles number the static nodes first, while the dynamic list counts from 0. With 3
        // static nodes, handle 5 is dynamic node 2.
        const int32_t visible[] = {renderer.GetSceneHandle() - scene.GetStaticNodeCount()};
        SceneNodeSource sources[3];
        scene.GetNodeSources(sources);
        RenderNodePrepareInput input;
        input.lists[kSceneListDynamic] = VisibleNodeList{visible, 1, 0};
        input.sources[kSceneListDynamic] = sources[kSceneListDynamic];
        // Prepared and finished in one go. A failed ASSERT leaves Render only, and the calling
        // test then carries on to its pixel checks.
        ASSERT_TRUE(FinishPrepareRenderNodes(PrepareRenderNodes(m_Data->nodes, input, 0, 0)));
        ASSERT_EQ(m_Data->nodes.nodes.size(), 1u);
        CullResults results;
        results.culled = true;
        results.renderingPath = 1;
        // The results get a reference of their own, so the one released in TearDown is still the
        // fixture's.
        m_Data->AddRef();
        results.sharedData = m_Data;
        m_Camera.camera->Render(results, Camera::kRenderFlagSetRenderTarget);
    }
    std::vector<int> PixelAt(float x, float y)
    {
        const Vector3f s = m_Camera.camera->WorldToScreenPoint(Vector3f(x, y, 0));
        uint8_t p[4] = {};
        // Floor picks the pixel that contains the point: 63.7 lies in pixel 63. The alpha is read
        // too but left out of the result.
        ReadRenderLoopTestPixel(*m_Device, m_Camera, int(std::floor(s.x)), int(std::floor(s.y)), p);
        return {p[0], p[1], p[2]};
    }

    // The size given to the camera, small because the probes need only a few pixels.
    static constexpr int kSize = 128;
    GfxDeviceGLES* m_Device = nullptr;
    MesaGfxDevice m_Gles;
    Texture2D* m_Texture = nullptr;
    Font* m_Font = nullptr;
    FontShaderObjects m_Shaders;
    GameObject* m_Text = nullptr;
    SharedRenderSceneData* m_Data = nullptr;
    RenderLoopTestCamera m_Camera;
};

// The middle of the widest full-coverage run of a glyph's bitmap row, in
// bitmap columns from the left, within [from, to); -1 when there is none.
float StemColumn(const std::vector<uint8_t>& pixels, int width, int row, int from, int to)
{
    // For a row 0, 255, 255, 255, 0 the run starts at 1 and ends before 4, so the middle is 2.5.
    // Of two runs of equal length the first is kept.
    int best = 0;
    float middle = -1;
    for (int x = from; x < to;)
    {
        int end = x;
        while (end < to && pixels[size_t(row) * width + end] == 255)
            ++end;
        if (end - x > best)
            best = end - x, middle = (x + end) / 2.0f;
        // When no run starts at x, end is still x, and the step of one keeps the loop from
        // standing still.
        x = std::max(end, x + 1);
    }
    // Callers place the probe half a column further on. In a run of three that is 2.0 columns from
    // its start, still inside, whereas a narrower one could put the probe on its edge.
    return best >= 3 ? middle : -1;
}
} // namespace

TEST_F(TextMeshOnGles, CameraDrawsHelloInTheTextColour)
{
    m_Text = CreateGameObjectWithComponents("Text", {"Transform", "MeshRenderer", "TextMesh"});
    TextMesh* text = m_Text->QueryComponent<TextMesh>();
    text->SetFont(m_Font->GetInstanceID());
    text->SetText("Hello");
    text->m_Anchor = 4;
    text->m_Alignment = 1;
    text->m_CharacterSize = 0.7f;
    // Full green differs from the black clear in one channel, so a blended pixel would show as
    // neither.
    text->m_Color = ColorRGBA32(0, 255, 0, 255);
    // As after loading: the renderer's empty slot gets the font's material.
    MeshRenderer* renderer = m_Text->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    text->AwakeFromLoad(0);
    ASSERT_EQ(renderer->GetMaterialCount(), 1u);
    ASSERT_EQ(renderer->GetMaterial(0), m_Shaders.material);

    // Each letter's quad, from its four corners.
    Mesh& mesh = *text->GetMesh();
    // Five letters with four vertices each.
    ASSERT_EQ(mesh.GetVertexCount(), 20u);
    std::vector<Vector3f> corners(20);
    mesh.GetVertices(corners.data());
    std::vector<Quad> quads;
    for (size_t q = 0; q < 5; ++q)
    {
        // Starts inside out, so that the first corner replaces all four bounds. The order of the
        // corners in the mesh then does not matter.
        Quad r{1e9f, -1e9f, 1e9f, -1e9f};
        for (size_t i = q * 4; i < q * 4 + 4; ++i)
            r = Quad{std::min(r.left, corners[i].x), std::max(r.right, corners[i].x), std::min(r.bottom, corners[i].y), std::max(r.top, corners[i].y)};
        quads.push_back(r);
    }
    // The bitmap of a letter spread over its quad; a point at bitmap column
    // and row (from the top).
    const auto bitmap = [&](uint32_t code, int& width, int& rows) {
        const TextRendering::RasterizedGlyph g = m_Font->GetImpl().RasterizeGlyph(code, 48, 1.0f, 0);
        // EXPECT rather than ASSERT, because this lambda returns a value and ASSERT needs a void
        // function.
        EXPECT_TRUE(g.ok);
        width = g.width, rows = g.rows;
        // Packed without the pitch, since StemColumn finds its row by multiplying with the width.
        std::vector<uint8_t> pixels(size_t(g.width) * g.rows);
        for (int y = 0; y < g.rows; ++y)
            std::copy(g.pixels + size_t(y) * g.pitch, g.pixels + size_t(y) * g.pitch + g.width, pixels.begin() + size_t(y) * g.width);
        return pixels;
    };
    // The quad is the bitmap grown by the padding on each side.
    const float pad = float(m_Font->GetImpl().m_CharacterPadding);
    // Maps a bitmap position to the quad by way of the padded cell. With a width of 8 and a
    // padding of 1, column 3 lies at (3 + 1 + 0.5) / 10 = 0.45 of the quad's width. Rows count
    // down from the top, so they are subtracted.
    const auto at = [pad](const Quad& q, int width, int rows, float column, float row) {
        return Vector3f(q.left + (column + pad + 0.5f) / (width + 2 * pad) * (q.right - q.left),
                        q.top - (row + pad + 0.5f) / (rows + 2 * pad) * (q.top - q.bottom), 0);
    };
    int hw = 0, hr = 0, lw = 0, lr = 0;
    const std::vector<uint8_t> h = bitmap('H', hw, hr), l = bitmap('l', lw, lr);
    // Mesh units for one bitmap pixel, taken from the width. The check on the height below then
    // shows that the quad has the bitmap's proportions and that the mapping above holds.
    const float scale = (quads[0].right - quads[0].left) / (hw + 2 * pad);
    ASSERT_NEAR(quads[0].top - quads[0].bottom, (hr + 2 * pad) * scale, scale * 0.01f);
    // A quarter of the way down, the row through the H lies above its bar, and the left half holds
    // one stem. The l is a single stem, so its middle row is searched over the full width.
    const float hStem = StemColumn(h, hw, hr / 4, 0, hw / 2), lStem = StemColumn(l, lw, lr / 2, 0, lw);
    ASSERT_GE(hStem, 0);
    ASSERT_GE(lStem, 0);
    // Between the H's stems above its bar the bitmap holds no ink.
    const float hRightStem = StemColumn(h, hw, hr / 4, hw / 2, hw);
    // Also fails when no right stem was found, since -1 is not greater than hStem.
    ASSERT_GT(hRightStem, hStem);
    const float hHole = (hStem + hRightStem) / 2;
    // Makes sure that the probe for the clear colour lies on a column without any coverage.
    ASSERT_EQ(h[size_t(hr / 4) * hw + size_t(hHole)], 0);

    Render(*renderer);
    // Hello has its H in quad 0 and its two l's in quads 2 and 3.
    const Vector3f inH = at(quads[0], hw, hr, hStem, hr / 4.0f), inL = at(quads[2], lw, lr, lStem, lr / 2.0f);
    // An exact match is possible because the probe sits in full coverage, where nothing of the
    // background is mixed in.
    EXPECT_EQ(PixelAt(inH.x, inH.y), (std::vector<int>{0, 255, 0})) << "the left stem of H";
    EXPECT_EQ(PixelAt(inL.x, inL.y), (std::vector<int>{0, 255, 0})) << "the stem of the first l";
    // A glyph samples its coverage as alpha: the hole of the H shows the clear.
    const Vector3f inHole = at(quads[0], hw, hr, hHole, hr / 4.0f);
    EXPECT_EQ(PixelAt(inHole.x, inHole.y), (std::vector<int>{0, 0, 0})) << "between the stems of H";
    // Between the two l's ink: the right edge of one to the left of the next.
    const float gap = (quads[2].right + quads[3].left) / 2;
    // Uses the height of the l's stem, so ink reaching into the gap from either letter would be
    // seen.
    EXPECT_EQ(PixelAt(gap, inL.y), (std::vector<int>{0, 0, 0})) << "between the l's";
}

// The glyph texture on the device holds each requested glyph's coverage as
// the rasteriser made it, read back through a framebuffer, and the cleared
// texels around it stay empty.
TEST_F(TextMeshOnGles, GlyphTexelsReachTheDeviceTextureAsRasterised)
{
    const std::u16string text = u"Ag";
    TextRendering::FontImpl& f = m_Font->GetImpl();
    ASSERT_TRUE(f.RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), text.size(), 48, 0, nullptr, 1.0f));
    // Read after the request, which may have grown the texture. The uv values are fractions of
    // this size.
    const int width = m_Texture->GetDataWidth(), height = m_Texture->GetDataHeight();
    ASSERT_GT(width, 0);
    const std::vector<uint8_t> rgba = m_Gles.ReadTexture(m_Texture->GetTextureIDValue(), width, height);
    const int pad = f.m_CharacterPadding;
    for (char16_t code : text)
    {
        const TextRendering::CharacterInfo* record = nullptr;
        for (const TextRendering::CharacterInfo& c : f.m_GlyphCache)
            if (c.index == uint32_t(f.CharacterToIndex(code)) && c.size == 48)
                record = &c;
        ASSERT_NE(record, nullptr) << char(code);
        // The loop below compares upright, so a rotated glyph would not match.
        ASSERT_FALSE(record->flipped);
        const TextRendering::RasterizedGlyph g = f.RasterizeGlyph(code, 48, 1.0f, 0);
        ASSERT_TRUE(g.ok);
        const int x0 = int(std::lround(record->uv.x * float(width)));
        // The uv height is negative, so this sum is the first row of the cell, padding included.
        const int y0 = int(std::lround((record->uv.y + record->uv.height) * float(height)));
        ASSERT_EQ(int(std::lround(record->uv.width * float(width))), g.width + 2 * pad) << char(code);
        int inked = 0, wrong = 0;
        // Starts at -pad so that the ring around the glyph is checked as well. With a padding of
        // 1, r = -1 reads row y0, the cell's first, and has to find 0 there.
        for (int r = -pad; r < g.rows + pad; ++r)
            for (int x = -pad; x < g.width + pad; ++x)
            {
                const bool inside = r >= 0 && x >= 0 && r < g.rows && x < g.width;
                const int want = inside ? g.pixels[size_t(r) * size_t(g.pitch) + size_t(x)] : 0;
                // The texture is read back with four bytes to a texel, and the first of them is
                // compared with the coverage.
                const int got = rgba[(size_t(y0 + pad + r) * size_t(width) + size_t(x0 + pad + x)) * 4];
                inked += want > 0 ? 1 : 0;
                // Counted instead of asserted, so a mismatch is reported once with its extent and
                // not texel by texel.
                wrong += got != want ? 1 : 0;
            }
        // A blank glyph would match a blank texture, so a minimum of ink is required for the count
        // of wrong texels to mean anything.
        EXPECT_GT(inked, 100) << char(code);
        EXPECT_EQ(wrong, 0) << char(code) << ": texels unlike the rasterised glyph";
    }
}
