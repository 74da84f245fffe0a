// Images and raw images on a real overlay canvas: their properties, the
// alpha hit test over real textures, layout sizes, native sizes, the wait
// for late atlases and the meshes of the five generators read back from
// the shared vertex helper.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/ui/GraphicTestFixture.h"
#include "ui/Core/Image.h"

namespace uitest
{
namespace
{
// Inputs to MakeSprite. Tests fill it by position, as in {32, 32, border, 100}, so reordering the
// members would silently change what those lists mean.
struct SpriteSpec
{
    float w = 32, h = 32;
    ZE::Vector4 border;  // left, bottom, right, top
    float pixelsPerUnit = 100;
    bool withTexture = true;
    // Side of the square texture, independent of w and h. When it is larger than the sprite the
    // UVs stop short of 1: 32 pixels of a 64-pixel texture end at u 0.5.
    int textureSize = 32;
};

// Adds native textures and sprites to the base canvas fixture. Each is produced natively, recorded
// in m_Native for teardown, and handed to the tests through a managed wrapper.
class UIImages : public UIGraphics
{
protected:
    void TearDown() override
    {
        // The base teardown comes first, so the native objects outlive whatever it takes down that
        // may still refer to them.
        UIGraphics::TearDown();
        // Reverse order of creation. The test precedes the decrement, so the unsigned index runs
        // from size - 1 to 0 and an empty list is skipped without wrapping.
        for (size_t i = m_Native.size(); i-- > 0;)
            DestroySingleObject(m_Native[i]);
        m_Native.clear();
    }
    // A readable RGBA texture of one colour.
    Ref<ZE::Texture2D> MakeTexture(int w, int h, ZE::Color colour)
    {
        auto* native = static_cast<::Texture2D*>(Object::Produce(TypeOf<::Texture2D>(), TypeOf<::Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Recorded at once, so teardown destroys the object whatever the later steps report.
        m_Native.push_back(native);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns a Ref.
        EXPECT_TRUE(native->InitTexture(w, h, kTexFormatRGBA32, 0));
        Ref<ZE::Texture2D> t = Wrap<ZE::Texture2D>(native);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                t->SetPixel(x, y, colour);
        // Called once after the last SetPixel, so that the whole image is applied together.
        t->Apply();
        return t;
    }
    // A sprite over the lower-left w x h pixels of its texture.
    Ref<ZE::Sprite> MakeSprite(const SpriteSpec& s, Ref<ZE::Texture2D>* textureOut = nullptr)
    {
        auto* native = static_cast<::Sprite*>(Object::Produce(TypeOf<::Sprite>(), TypeOf<::Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Native.push_back(native);
        // The logical rect and the texture rect below are the same area at the origin, so sprite
        // pixels and texture pixels coincide.
        native->m_Rect = SpriteRectf{0, 0, s.w, s.h};
        native->m_Border = SpriteVector4f{s.border.x, s.border.y, s.border.z, s.border.w};
        native->m_PixelsToUnits = s.pixelsPerUnit;
        native->m_Pivot = SpriteVector2f{0.5f, 0.5f};
        native->m_RD.textureRect = SpriteRectf{0, 0, s.w, s.h};
        if (s.withTexture)
        {
            Ref<ZE::Texture2D> t = MakeTexture(s.textureSize, s.textureSize, ZE::Color(1, 1, 1, 1));
            // The sprite refers to its texture by instance ID, not by pointer. With withTexture
            // false this stays as produced, which gives the sprite without a texture that the
            // atlas test needs.
            native->m_RD.texture.m_InstanceID = static_cast<::Object*>(t->m_CachedPtr)->GetInstanceID();
            if (textureOut != nullptr)
                *textureOut = t;
        }
        return Wrap<ZE::Sprite>(native);
    }
    Image* MakeImage(GameObject* canvas, float w, float h, Ref<ZE::Sprite> sprite, GameObject** out = nullptr)
    {
        // The CanvasRenderer is there before the Image script is added. The sprite may be null,
        // and the object is named "Image", which the tiling test looks for in the log.
        GameObject* go = Make("Image", canvas, {"CanvasRenderer"});
        RectOf(go)->set_sizeDelta(ZE::Vector2(w, h));
        auto* image = Managed<Image>(AddScript(*go, rt::ClassOf<Image>()));
        image->set_sprite(sprite);
        if (out != nullptr)
            *out = go;
        return image;
    }
    // Rebuilds the graphic's mesh into the shared vertex helper.
    static int32_t Rebuild(Graphic* g)
    {
        // Marking first makes the mesh rebuild even when no property has changed. The count, and
        // later reads through Vertex and Bounds, describe the mesh last filled into the shared
        // helper, so read them before another graphic is rebuilt.
        g->MarkVerticesDirty();
        Registry()->RunRebuild();
        return Graphic::SharedVertexHelper()->get_vertexCount();
    }
    static UIVertex Vertex(int32_t i)
    {
        // Returns a copy. The index is not checked here, so it must be below the count that
        // Rebuild returned.
        UIVertex v;
        Graphic::SharedVertexHelper()->ReadVertex(&v, i);
        return v;
    }
    // The bounding box of the helper's vertices: (x min, y min, x max, y max).
    static ZE::Vector4 Bounds()
    {
        // Starts inverted so that the first vertex replaces all four sides. An empty helper
        // returns this inverted box, so a test must check the count before comparing bounds.
        ZE::Vector4 b(1e9f, 1e9f, -1e9f, -1e9f);
        for (int32_t i = 0; i < Graphic::SharedVertexHelper()->get_vertexCount(); ++i)
        {
            const UIVertex v = Vertex(i);
            b = ZE::Vector4(std::min(b.x, v.position.x), std::min(b.y, v.position.y), std::max(b.z, v.position.x), std::max(b.w, v.position.y));
        }
        return b;
    }
    std::vector<::Object*> m_Native;
};

// The do-while makes the four checks one statement, which the filled test needs for its unbraced
// if. The box argument is expanded four times, so passing Bounds() computes it again for each
// side.
#define EXPECT_BOX(box, x0, y0, x1, y1)   \
    do                                    \
    {                                     \
        EXPECT_NEAR((box).x, x0, 1e-3f);  \
        EXPECT_NEAR((box).y, y0, 1e-3f);  \
        EXPECT_NEAR((box).z, x1, 1e-3f);  \
        EXPECT_NEAR((box).w, y1, 1e-3f);  \
    } while (0)

TEST_F(UIImages, PropertiesStoreClampedValuesAndResetTheOriginOnlyOnAMethodChange)
{
    GameObject* canvas = MakeCanvas();
    Ref<ZE::Sprite> a = MakeSprite({});
    Ref<ZE::Sprite> b = MakeSprite({});
    Image* image = MakeImage(canvas, 100, 100, a);
    Frame();

    image->set_overrideSprite(b);
    // The getter returns the sprite in effect: the override while one is set, otherwise the
    // assigned sprite.
    EXPECT_EQ(image->get_overrideSprite().Get(), b.Get());
    image->set_overrideSprite(nullptr);
    EXPECT_EQ(image->get_overrideSprite().Get(), a.Get()) << "falls back to the assigned sprite";

    // Works because a new Image already uses Radial360, so the next call changes nothing. The
    // later switch to Radial90 is a real change and sets the origin back to 0.
    image->set_fillOrigin(3);
    image->set_fillMethod(FillMethod::Radial360);
    EXPECT_EQ(image->get_fillOrigin(), 3) << "the same method keeps the origin";
    image->set_fillMethod(FillMethod::Radial90);
    EXPECT_EQ(image->get_fillOrigin(), 0);

    image->set_fillAmount(1.5f);
    EXPECT_EQ(image->get_fillAmount(), 1.0f);
    image->set_eventAlphaThreshold(0.3f);
    // The event threshold is the complement of the hit test minimum: 1 - 0.3 = 0.7, compared with
    // a tolerance because of float rounding.
    EXPECT_NEAR(image->get_alphaHitTestMinimumThreshold(), 0.7f, 1e-6f);

    struct Loaded
    {
        FillMethod method;
        int32_t origin;
        float amount;
        int32_t origin2;
        float amount2;
    };
    // An origin outside the method's range becomes 0, not the nearest valid one: Vertical has 0
    // and 1, so 2 gives 0, while Radial90 has four corners and keeps 3. Amounts are clamped, so
    // -0.2 gives 0 and 2.0 gives 1.
    for (const Loaded& c : {Loaded{FillMethod::Vertical, 2, -0.2f, 0, 0.0f}, Loaded{FillMethod::Radial90, 3, 2.0f, 3, 1.0f},
                            Loaded{FillMethod::Radial360, 4, 0.5f, 0, 0.5f}, Loaded{FillMethod::Horizontal, -1, 0.5f, 0, 0.5f},
                            Loaded{FillMethod::Horizontal, 1, 0.5f, 1, 0.5f}})
    {
        // The fields are written directly because the setters would clamp the amount and reset the
        // origin before OnAfterDeserialize saw them.
        image->m_FillMethod = static_cast<int32_t>(c.method);
        image->m_FillOrigin = c.origin;
        image->m_FillAmount = c.amount;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->m_FillOrigin, c.origin2) << static_cast<int>(c.method) << " origin " << c.origin;
        EXPECT_EQ(image->m_FillAmount, c.amount2);
    }
}

TEST_F(UIImages, LoadedFieldsAreRepairedByTheReaderAfterTheyAreRead)
{
    GameObject* canvas = MakeCanvas();
    Image* image = MakeImage(canvas, 100, 100, MakeSprite({}));
    struct Stored
    {
        FillMethod method;
        int32_t origin;
        float amount;
        int32_t origin2;
        float amount2;
    };
    for (const Stored& c : {Stored{FillMethod::Horizontal, 0, 1.5f, 0, 1.0f}, Stored{FillMethod::Radial360, 2, -0.2f, 2, 0.0f},
                            Stored{FillMethod::Vertical, 3, 0.25f, 0, 0.25f}, Stored{FillMethod::Radial180, 7, 0.5f, 0, 0.5f}})
    {
        image->m_FillMethod = static_cast<int32_t>(c.method);
        image->m_FillOrigin = c.origin;
        image->m_FillAmount = c.amount;
        image->m_PreserveAspect = true;
        // Unlike the previous test, nothing here calls OnAfterDeserialize by hand. The corrected
        // values show that reading the fields triggers it, and that it runs once they hold the
        // stored data.
        ReloadSerializedFields(image);
        EXPECT_EQ(image->m_FillMethod, static_cast<int32_t>(c.method));
        EXPECT_EQ(image->m_FillOrigin, c.origin2) << static_cast<int>(c.method) << " origin " << c.origin;
        EXPECT_EQ(image->m_FillAmount, c.amount2) << c.amount;
        EXPECT_TRUE(image->m_PreserveAspect) << "the other fields read back as written";
    }
}

TEST_F(UIImages, SizesFollowThePixelsPerUnitOfSpriteAndCanvas)
{
    GameObject* canvasGo = MakeCanvas();
    // Left and right borders add up to 8 + 8 = 16, top and bottom to 6 + 6 = 12. Sprite and canvas
    // both count 100 pixels per unit here, so pixels equal units.
    Ref<ZE::Sprite> framed = MakeSprite({32, 32, ZE::Vector4(8, 6, 8, 6), 100});
    GameObject* go = nullptr;
    Image* image = MakeImage(canvasGo, 100, 100, framed, &go);
    Frame();
    EXPECT_EQ(image->get_preferredWidth(), 32.0f) << "simple: the sprite's width";
    image->set_type(ImageType::Sliced);
    EXPECT_EQ(image->get_preferredWidth(), 16.0f) << "sliced: the borders' width";
    EXPECT_EQ(image->get_preferredHeight(), 12.0f);
    image->set_type(ImageType::Tiled);
    EXPECT_EQ(image->get_preferredWidth(), 16.0f);

    // 200 pixels per unit against the canvas's 100 gives a ratio of 2, so the 100 x 50 sprite has
    // a native size of 50 x 25. A canvas reference of 50 later raises the ratio to 4.
    Ref<ZE::Sprite> dense = MakeSprite({100, 50, ZE::Vector4(), 200});
    image->set_sprite(dense);
    image->set_type(ImageType::Simple);
    CanvasOf(canvasGo)->set_referencePixelsPerUnit(100);
    EXPECT_EQ(image->get_pixelsPerUnit(), 2.0f);
    // Spread anchors make sizeDelta an offset from the anchored area rather than a size. Snapping
    // has to collapse them for sizeDelta to be the native size.
    RectOf(go)->set_anchorMin(ZE::Vector2(0.25f, 0.25f));
    RectOf(go)->set_anchorMax(ZE::Vector2(0.75f, 0.75f));
    image->SnapToNativeSize();
    EXPECT_EQ(RectOf(go)->get_sizeDelta().x, 50.0f);
    EXPECT_EQ(RectOf(go)->get_sizeDelta().y, 25.0f);
    EXPECT_EQ(RectOf(go)->get_anchorMax().x, 0.25f) << "anchors collapse to the minimum";
    CanvasOf(canvasGo)->set_referencePixelsPerUnit(50);
    EXPECT_EQ(image->get_pixelsPerUnit(), 4.0f);
}

TEST_F(UIImages, AlphaHitTestReadsTheTexelOnlyForAThresholdInRange)
{
    GameObject* canvas = MakeCanvas();
    Ref<ZE::Texture2D> texture;
    Ref<ZE::Sprite> sprite = MakeSprite({32, 32, ZE::Vector4(), 100, true, 32}, &texture);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            texture->SetPixel(x, y, ZE::Color(1, 1, 1, 0.5f));
    texture->Apply();
    Image* image = MakeImage(canvas, 100, 100, sprite);
    Frame();
    const ZE::Vector2 centre(kScreen / 2, kScreen / 2);
    // The expected alpha is read back from the texture, because an 8-bit channel cannot hold
    // exactly 0.5 and the cases below depend on the stored value.
    const float texel = texture->GetPixelBilinear(0.5f, 0.5f).a;

    struct Case
    {
        float threshold;
        bool hit;
    };
    // A threshold of 0 accepts everything and one above 1 rejects everything. In between, the
    // texel must be at least the threshold: equal is a hit, 0.001 more is a miss.
    for (const Case& c : {Case{0, true}, Case{1.01f, false}, Case{texel, true}, Case{texel + 0.001f, false}, Case{0.25f, true}})
    {
        image->set_alphaHitTestMinimumThreshold(c.threshold);
        EXPECT_EQ(image->IsRaycastLocationValid(centre, nullptr), c.hit) << c.threshold;
    }

    static_cast<::Texture2D*>(texture->m_CachedPtr)->SetIsReadable(false);
    {
        // The capture opens after the earlier cases, so its counts cover only the unreadable
        // texture: none at threshold 0, then one from the failed read at 0.9.
        LogCapture log;
        image->set_alphaHitTestMinimumThreshold(0);
        EXPECT_TRUE(image->IsRaycastLocationValid(centre, nullptr));
        EXPECT_EQ(log.Entries().size(), 0u) << "threshold 0 never reads the texture";
        image->set_alphaHitTestMinimumThreshold(0.9f);
        EXPECT_TRUE(image->IsRaycastLocationValid(centre, nullptr)) << "an unreadable texture counts as a hit";
        EXPECT_EQ(log.Entries().size(), 1u);
    }
}

TEST_F(UIImages, AnImageWaitingForAnAtlasIsListedOncePerEnable)
{
    GameObject* canvas = MakeCanvas();
    SpriteSpec s;
    s.withTexture = false;
    Image* image = MakeImage(canvas, 50, 50, nullptr);
    Frame();
    // Written to the field, not through the setter, so the image is not listed until OnEnable
    // meets a sprite without a texture.
    image->m_Sprite = MakeSprite(s);
    EXPECT_EQ(Image::WaitingEntries(image), 0);
    // Called by hand on an image that is already enabled. Each call adds an entry without looking
    // for an earlier one, so two calls leave two.
    image->OnEnable();
    image->OnEnable();
    EXPECT_EQ(Image::WaitingEntries(image), 2);
    image->set_enabled(false);
    EXPECT_EQ(Image::WaitingEntries(image), 1) << "disabling removes one entry";
    EXPECT_TRUE(image->m_Tracked) << "never reset";
    image->set_enabled(true);
    EXPECT_EQ(Image::WaitingEntries(image), 2);
    // The waiting list is static, so it is emptied here; otherwise entries for this image would
    // outlast the test.
    while (Image::WaitingEntries(image) > 0)
        Image::UntrackImage(image);
}

TEST_F(UIImages, SlicedMeshesKeepTheirBordersAndShrinkThemToMeet)
{
    GameObject* canvas = MakeCanvas();
    Image* image = MakeImage(canvas, 100, 60, MakeSprite({32, 32, ZE::Vector4(), 100}));
    image->set_type(ImageType::Sliced);
    CanvasOf(canvas)->set_referencePixelsPerUnit(100);
    Frame();
    EXPECT_EQ(Rebuild(image), 4) << "no border: one quad";
    EXPECT_BOX(Bounds(), -50, -30, 50, 30);

    image->set_sprite(MakeSprite({32, 32, ZE::Vector4(8, 8, 8, 8), 100}));
    // A 3 x 3 grid of 9 quads with 4 vertices each. Without the centre 8 quads remain, which is
    // 32.
    EXPECT_EQ(Rebuild(image), 36);
    // The first quad is the lower-left corner, 8 x 8 units.
    EXPECT_NEAR(Vertex(2).position.x, -42, 1e-4f);
    EXPECT_NEAR(Vertex(2).position.y, -22, 1e-4f);
    image->set_fillCenter(false);
    EXPECT_EQ(Rebuild(image), 32);

    // The borders need 16 units and have 10, so each shrinks by 10/16 from 8 to 5, and the left
    // one ends at -5 + 5 = 0. The height of 60 still has room for its borders.
    image->get_rectTransform()->set_sizeDelta(ZE::Vector2(10, 60));
    image->set_fillCenter(true);
    EXPECT_EQ(Rebuild(image), 36);
    EXPECT_NEAR(Vertex(2).position.x, 0, 1e-4f) << "borders of 8 + 8 in 10 units meet at the middle";
    // Quads run column by column from the bottom, so quad 3 starts the centre column. Its vertices
    // 0 and 2 are opposite corners, and equal x values mean no width; the quad is still emitted,
    // so the count stays 36.
    EXPECT_NEAR(Vertex(4 * 3 + 2).position.x, 0, 1e-4f) << "the centre column is empty";
    EXPECT_NEAR(Vertex(4 * 3).position.x, 0, 1e-4f);
}

TEST_F(UIImages, TiledMeshesAreLimitedBelowTheVertexCapOnEveryRebuild)
{
    GameObject* canvas = MakeCanvas();
    // Tiles of 30 units between borders of 1: 300 x 300 tiles in 9002 units.
    Image* image = MakeImage(canvas, 9002, 9002, MakeSprite({32, 32, ZE::Vector4(1, 1, 1, 1), 100}));
    image->set_type(ImageType::Tiled);
    Frame();
    // The second pass changes nothing before rebuilding, which shows that the limit and its log
    // entry come from each rebuild and are not remembered from the first.
    for (int pass = 0; pass < 2; ++pass)
    {
        LogCapture log;
        // 125 x 125 tiles with their border make a grid of 127 x 127 quads: 16129 x 4 = 64516. One
        // more tile a side would already give 128 x 128 x 4 = 65536.
        EXPECT_EQ(Rebuild(image), 64516) << "125 x 125 tiles, their borders and corners";
        // Fatal, because the next line reads entry 0.
        ASSERT_EQ(log.Entries().size(), 1u) << pass;
        EXPECT_NE(log.Entries()[0].message.find("\"Image\""), std::string::npos) << log.Entries()[0].message;
    }
    // 62 less the two borders of 1 leaves 60, or two 30-unit tiles a side. That makes 16 quads and
    // 64 vertices; dropping the 4 centre tiles leaves 48.
    image->get_rectTransform()->set_sizeDelta(ZE::Vector2(62, 62));
    EXPECT_EQ(Rebuild(image), (2 * 2 + 2 * 2 + 2 * 2 + 4) * 4) << "2 x 2 tiles, two per side, four corners";
    image->set_fillCenter(false);
    EXPECT_EQ(Rebuild(image), (2 * 2 + 2 * 2 + 4) * 4);
}

TEST_F(UIImages, FilledMeshesCutByMethodOriginAndDirection)
{
    GameObject* canvas = MakeCanvas();
    // The sprite covers the left half of a 64-pixel texture: u 0 .. 0.5.
    SpriteSpec s;
    s.textureSize = 64;
    s.h = 64;
    Image* image = MakeImage(canvas, 100, 100, MakeSprite(s));
    image->set_type(ImageType::Filled);
    Frame();

    struct Case
    {
        const char* name;
        FillMethod method;
        float amount;
        int32_t origin;
        int32_t vertices;
        float x0, y0, x1, y1;
    };
    // The amounts are mostly chosen so that the cut falls on an edge or a quadrant border, which
    // keeps the result at one quad whose bounding box tells where the fill begins. An amount below
    // 0.001 draws nothing.
    const Case cases[] = {
        {"below the least amount", FillMethod::Radial360, 0.0009f, 0, 0, 0, 0, 0, 0},
        {"radial 360 quarter from origin 0", FillMethod::Radial360, 0.25f, 0, 4, -50, -50, 0, 0},
        {"radial 360 quarter from origin 2", FillMethod::Radial360, 0.25f, 2, 4, 0, 0, 50, 50},
        {"horizontal half from the right", FillMethod::Horizontal, 0.5f, 1, 4, 0, -50, 50, 50},
        {"vertical half from the bottom", FillMethod::Vertical, 0.5f, 0, 4, -50, -50, 50, 0},
        {"radial 90 nearly whole from origin 1", FillMethod::Radial90, 0.9995f, 1, 4, -50, -50, 50, 50},
        {"radial 180 half from the bottom", FillMethod::Radial180, 0.5f, 0, 4, -50, -50, 0, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The method goes first: changing it resets the origin to 0, so an origin set earlier
        // would be lost.
        image->set_fillMethod(c.method);
        image->set_fillOrigin(c.origin);
        image->set_fillAmount(c.amount);
        ASSERT_EQ(Rebuild(image), c.vertices);
        if (c.vertices > 0)
            EXPECT_BOX(Bounds(), c.x0, c.y0, c.x1, c.y1);
    }

    image->set_fillMethod(FillMethod::Horizontal);
    image->set_fillOrigin(1);
    image->set_fillAmount(0.5f);
    Rebuild(image);
    // The sprite spans u 0 to 0.5, so its right half runs from 0.25 to 0.5. Vertex 0 is the
    // lower-left corner and vertex 2 the upper-right.
    EXPECT_NEAR(Vertex(0).uv0.x, 0.25f, 1e-6f) << "from the sprite's middle";
    EXPECT_NEAR(Vertex(2).uv0.x, 0.5f, 1e-6f) << "to its right edge";

    // Origin 1 leaves the whole quad uncut; origin 0 still cuts a sliver.
    image->set_fillMethod(FillMethod::Radial90);
    image->set_fillAmount(0.9995f);
    image->set_fillOrigin(1);
    Rebuild(image);
    // Quad order: lower-left, upper-left, upper-right, lower-right.
    const float corners[4][2] = {{-50, -50}, {-50, 50}, {50, 50}, {50, -50}};
    for (int i = 0; i < 4; ++i)
    {
        // Compared exactly and corner by corner, since a bounding box can stay whole when a single
        // corner has moved.
        EXPECT_EQ(Vertex(i).position.x, corners[i][0]) << i;
        EXPECT_EQ(Vertex(i).position.y, corners[i][1]) << i;
    }
    image->set_fillOrigin(0);
    Rebuild(image);
    bool moved = false;
    for (int i = 0; i < 4; ++i)
        moved |= Vertex(i).position.x != corners[i][0] || Vertex(i).position.y != corners[i][1];
    EXPECT_TRUE(moved);
}

TEST_F(UIImages, RawImagesDrawWhiteWithoutTextureAndSizeFromTheirUVRect)
{
    GameObject* canvas = MakeCanvas();
    GameObject* go = Make("Raw", canvas, {"CanvasRenderer"});
    RectOf(go)->set_sizeDelta(ZE::Vector2(40, 20));
    auto* raw = Managed<RawImage>(AddScript(*go, rt::ClassOf<RawImage>()));
    Frame();
    EXPECT_EQ(raw->get_mainTexture().Get(), ZE::Texture2D::get_whiteTexture().Get());
    EXPECT_EQ(Rebuild(raw), 4);
    EXPECT_BOX(Bounds(), -20, -10, 20, 10);

    Ref<ZE::Texture2D> texture = MakeTexture(10, 10, ZE::Color(1, 0, 0, 1));
    raw->set_texture(texture);
    // Lets the frame work through the change of texture, so the empty queue checked below speaks
    // only for the repeated assignment.
    Frame();
    raw->set_texture(texture);
    EXPECT_EQ(Registry()->m_GraphicQueue->get_Count(), 0) << "the same texture dirties nothing";
    // The native size is texture size times UV size: 10 x 0.25 = 2.5, rounded to 2, and 10 x 0.5 =
    // 5.
    raw->set_uvRect(ZE::Rect(0, 0, 0.25f, 0.5f));
    raw->SnapToNativeSize();
    EXPECT_EQ(RectOf(go)->get_sizeDelta().x, 2.0f) << "2.5 rounds to even";
    EXPECT_EQ(RectOf(go)->get_sizeDelta().y, 5.0f);
    // UVs are not clamped to 1; a width of 2 reaches the vertices as it is.
    raw->set_uvRect(ZE::Rect(0, 0, 2, 1));
    Rebuild(raw);
    EXPECT_EQ(Vertex(2).uv0.x, 2.0f) << "the texture twice across";
}
}  // namespace
}  // namespace uitest
