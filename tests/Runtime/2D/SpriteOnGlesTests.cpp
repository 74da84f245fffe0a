// A sprite from an atlas texture drawn by the sprite draw function through
// the GLES device on Mesa's software rasteriser and read back at the probe
// pixels: its texels, mirrored by the x flip, tinted by the renderer colour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderNode.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/2D/SpriteGlesProgram.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

namespace
{
// Sets up the engine once for all tests in the program. The classes are registered before the
// object model starts, and TearDown undoes the steps in reverse: object model first, static
// cleanups last.
class SpriteGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterSpriteClass();
        RegisterSpriteAtlasClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registered during static initialisation, before the tests run. The test framework takes
// ownership and deletes the environment, so nothing here frees it.
const testing::Environment* const s_SpriteGlesEnvironment = testing::AddGlobalTestEnvironment(new SpriteGlesEnvironment);

// Texel (x, y) of the 4 x 4 atlas.
uint8_t SpriteTexelRed(int x) { return uint8_t(40 + 50 * x); }
// Red depends only on the column and green only on the row, so a colour names its texel: (3, 1)
// has red 40 + 150 = 190 and green 60 + 40 = 100.
uint8_t SpriteTexelGreen(int y) { return uint8_t(60 + 40 * y); }

// Owns the objects and surfaces a test makes, and frees them in an order that keeps the device
// alive until last.
class SpriteOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // If creation fails, SetUp stops here with m_Device still null. TearDown runs even then,
        // which is why it checks the pointer.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        m_Device = m_Gles.Device();
    }
    void TearDown() override
    {
        // Newest first, so the atlas and sprite go before the texture made ahead of them. The
        // decrement sits in the condition, so the unsigned index never has to go below 0.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroySingleObject(m_Objects[i]);
        if (m_Device != nullptr)
            for (RenderSurfaceBase* s : m_Surfaces)
                m_Device->DestroyRenderSurface(&s);
        // Comes after the surfaces, which need the device to destroy them.
        m_Gles.Destroy();
        m_Device = nullptr;
    }

    template<class T>
    T* Make()
    {
        auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Remembered for TearDown; a test must not destroy the object itself.
        m_Objects.push_back(o);
        return o;
    }

    // A 2 x 2 pixel sprite packed at (2, 0) of a 4 x 4 atlas, one unit per
    // pixel: its quad covers the whole clip square.
    Sprite* MakeAtlasSprite()
    {
        Texture2D* atlasTexture = Make<Texture2D>();
        EXPECT_TRUE(atlasTexture->InitTexture(4, 4, kTexFormatRGBA32, 0));
        atlasTexture->SetStoredColorSpace(0);
        uint8_t* p = atlasTexture->GetTextureData()->GetData();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Rows are packed without gaps at 4 bytes per texel: texel (2, 1) starts at (4 +
                // 2) * 4 = byte 24.
                uint8_t* texel = p + (y * 4 + x) * 4;
                texel[0] = SpriteTexelRed(x);
                texel[1] = SpriteTexelGreen(y);
                texel[2] = 200;
                texel[3] = 255;
            }
        atlasTexture->SetFilterMode(0);
        // Uploads only after the texels are written, as the draw samples the GL texture and not
        // this memory.
        atlasTexture->UploadTexture();

        Sprite* sprite = Make<Sprite>();
        // With the pivot in the middle and one pixel per unit, x runs from (0 - 1) / 1 = -1 to (2
        // - 1) / 1 = 1, and y does the same. These are the corners written below.
        sprite->m_Rect = {0, 0, 2, 2};
        sprite->m_Pivot = {0.5f, 0.5f};
        sprite->m_PixelsToUnits = 1;
        sprite->m_AtlasTags.push_back(core::string("level"));
        sprite->m_RenderDataKey.id = 42;
        SpriteRenderData& rd = sprite->m_RD;
        rd.UnshareGeometry();
        SharedMeshData& g = *rd.GetGeometry();
        // Room for positions and texture coordinates only. The colour the program reads comes from
        // the node data at draw time.
        g.vertexData.Resize(4, (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0), 0, DefaultStreamsLayout(),
                            kDefaultChannelFormats);
        const float corners[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
        // The stride is taken from the stream because texture coordinates may lie between
        // positions; each copy writes three floats, 12 bytes, at the start of a vertex.
        const uint32_t stride = g.vertexData.GetStream(0).stride;
        for (int v = 0; v < 4; ++v)
            std::memcpy(g.vertexData.GetDataPtr() + v * stride, corners[v], 12);
        // Two triangles that share the edge 1-2; six 16-bit indices fill the 12 bytes reserved
        // below.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        g.indexBuffer.resize_uninitialized(12);
        std::memcpy(g.indexBuffer.data(), indices, 12);

        // The atlas holds where the sprite's pixels lie in its texture.
        SpriteAtlas* atlas = Make<SpriteAtlas>();
        atlas->m_Tag = "level";
        SpriteAtlasData d;
        d.texture.m_InstanceID = atlasTexture->GetInstanceID();
        d.textureRect = {2, 0, 2, 2};
        // Scale and offset for each axis, in texels: x from -1 to 1 becomes x * 1 + 3 = 2 to 4,
        // and y becomes y * 1 + 1 = 0 to 2, which is the rectangle above.
        d.uvTransform = {1, 3, 1, 1};
        atlas->AddRenderData(sprite->GetRenderDataKey(), d);
        // Reset first, so that an atlas of the same tag from an earlier test can't compete. The
        // atlas is registered before the sprite awakens, so the sprite binds at once and doesn't
        // wait.
        GetSpriteAtlasManager().Reset();
        GetSpriteAtlasManager().Register(atlas);
        sprite->AwakeFromLoad(0);
        EXPECT_EQ(sprite->m_SpriteAtlas.m_InstanceID, atlas->GetInstanceID());
        // The test wrote positions only. Texture coordinates depend on the atlas data, so this has
        // to follow the awakening that copies it.
        EXPECT_TRUE(sprite->GenerateGeometry(false));
        m_AtlasTexture = atlasTexture;
        return sprite;
    }

    // Draws the node into a new 2 x 2 target and returns its pixels, rows
    // from the bottom up.
    std::vector<uint32_t> DrawSprite(const RenderNodeSpriteData& data)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        RenderSurfaceBase* target = m_Device->CreateRenderColorSurface(AllocateTextureID(), 2, 2, 1, 1, 2, 8, 0);
        // ASSERT can't be used in a function that returns a value. The empty result makes the
        // caller's size check fail instead.
        EXPECT_NE(target, nullptr);
        if (target == nullptr)
            return {};
        m_Surfaces.push_back(target);
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        GlesFramebufferCache* cache = m_Device->GetFramebufferCache();
        BindGlFramebuffer(gl, 0, cache->GetColorFramebuffer(target));
        gl.glViewport(0, 0, 2, 2);
        // Turns off whatever could blend, reject or cut the quad's pixels, so that each one holds
        // the plain shader result.
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // All-zero pixels, alpha included, mark what the draw didn't touch; a drawn sprite pixel
        // has alpha 255.
        gl.glClearColor(0, 0, 0, 0);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        GpuProgram* program = BindSpriteTestProgram(*m_Device);
        EXPECT_NE(program, nullptr);
        gl.glActiveTexture(GL_TEXTURE0);
        const GlesTextureRecord* record = GetResource(m_AtlasTexture->GetTextureIDValue());
        EXPECT_NE(record, nullptr);
        // Bound directly to unit 0, where the test program samples. Without a record, texture 0 is
        // bound and the draw goes on, the failure being noted already.
        gl.glBindTexture(GL_TEXTURE_2D, record != nullptr ? record->name : 0);

        RenderNodeQueue queue;
        queue.nodes.resize_initialized(1);
        // The node only borrows the caller's data, and the pointer is taken back after the draw,
        // before the queue goes away.
        queue.nodes[0].sprite = &data;
        queue.nodes[0].draw = &DrawSpriteRenderNode;
        // The three vertex inputs that the test program declares.
        const uint32_t needed = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);
        queue.nodes[0].draw(queue, 0, needed, 0);
        queue.nodes[0].sprite = nullptr;

        std::vector<uint32_t> pixels(4);
        // Binding point 1 is the one glReadPixels reads from; the draw used 0. Four RGBA pixels of
        // 4 bytes fill the vector exactly.
        BindGlFramebuffer(gl, 1, cache->GetColorFramebuffer(target));
        gl.glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // GL keeps an error until it is asked for, so this also catches one raised by an earlier
        // call.
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        ReleaseSpriteTestProgram(*m_Device, program);
        return pixels;
    }

    // Byte c of the pixel, with red lowest: for 0xFFC864BE channel 0 is 190, channel 1 is 100 and
    // channel 3 is 255.
    static int Channel(uint32_t pixel, int c) { return int((pixel >> (8 * c)) & 255u); }

    // Borrowed from m_Gles, which creates and destroys the device.
    GfxDeviceGLES* m_Device = nullptr;
    MesaGfxDevice m_Gles;
    std::vector<Object*> m_Objects;
    std::vector<RenderSurfaceBase*> m_Surfaces;
    // Set by MakeAtlasSprite, which therefore has to run before DrawSprite.
    Texture2D* m_AtlasTexture = nullptr;
};
} // namespace

TEST_F(SpriteOnGles, AtlasTexelsAtTheProbesMirroredAndTinted)
{
    Sprite* sprite = MakeAtlasSprite();
    RenderNodeSpriteData data;
    data.geometry = sprite->GetRenderData().GetGeometry();
    struct Case
    {
        const char* name;
        bool flipX;
        float green;
    };
    const Case cases[] = {{"plain", false, 1.0f}, {"flipped in x", true, 1.0f}, {"tinted", false, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same data serves all cases, so both varying fields are set each round and nothing
        // carries over from the last one.
        data.flipX = c.flipX ? 1 : 0;
        data.color[1] = c.green;
        const std::vector<uint32_t> pixels = DrawSprite(data);
        ASSERT_EQ(pixels.size(), 4u);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                const uint32_t got = pixels[size_t(y) * 2 + size_t(x)];
                // Pixel x shows atlas column 2 + x, or 3 - x when mirrored.
                const int column = c.flipX ? 3 - x : 2 + x;
                // For x = 0 the plain sprite shows column 2, red 140, and the mirrored one column
                // 3, red 190.
                EXPECT_NEAR(Channel(got, 0), SpriteTexelRed(column), 1) << x << "," << y;
                // The tint scales green alone: at 0.5 row 0 gives 30 and row 1 gives 50, while red
                // and blue keep their values.
                EXPECT_NEAR(Channel(got, 1), SpriteTexelGreen(y) * c.green, 1.5) << x << "," << y;
                EXPECT_NEAR(Channel(got, 2), 200, 1) << x << "," << y;
                EXPECT_EQ(Channel(got, 3), 255) << x << "," << y;
            }
    }
}

TEST_F(SpriteOnGles, IndicesPastTheVerticesDrawNothing)
{
    Sprite* sprite = MakeAtlasSprite();
    SharedMeshData& g = *sprite->GetRenderData().GetGeometry();
    // Only the last index is out of range, as there are four vertices. The first triangle is valid
    // by itself, yet the whole draw has to be dropped.
    const uint16_t bad[6] = {0, 1, 2, 2, 1, 9};
    // Written after the geometry was generated, so it is the draw that meets the bad index.
    std::memcpy(g.indexBuffer.data(), bad, 12);
    RenderNodeSpriteData data;
    data.geometry = &g;
    const std::vector<uint32_t> pixels = DrawSprite(data);
    ASSERT_EQ(pixels.size(), 4u);
    // Each pixel still has the clear colour, so not even the valid triangle was drawn.
    for (uint32_t p : pixels)
        EXPECT_EQ(p, 0u);
}
