// Images: the graphic that draws a sprite (simple, its own mesh, nine-slice,
// tiled or filled) and the raw image that draws any texture rectangle.  An
// image whose sprite has no texture yet waits for an atlas registered later.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Sprite.h"
#include "ui/Core/Masking.h"
#include "ui/Layout/LayoutCore.h"

namespace ZeruzUI
{
using ZeruzEngine::Sprite;

// Image keeps this mode as a raw int32_t in m_Type and casts it back in get_type, so renumbering
// these values would change what an already stored number means.
enum class ImageType : int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};

// Kept as an int32_t in m_FillMethod under the same rule as ImageType. The fill origin has no enum
// here and stays a bare integer.
enum class FillMethod : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};

// Interfaces are plain bases, as Graphic's are.
struct Image : MaskedGraphic, ILayoutSizeSource, IRaycastLocationFilter, ZeruzEngine::ISerializationCallbackReceiver
{
    Ref<Sprite> m_Sprite;
    // Takes precedence over m_Sprite for as long as it is not null. Clearing it brings m_Sprite
    // back, because the two are stored separately.
    Ref<Sprite> m_OverrideSprite;
    int32_t m_Type;
    bool m_PreserveAspect;
    bool m_FillCenter;
    int32_t m_FillMethod;
    float m_FillAmount;
    bool m_FillClockwise;
    int32_t m_FillOrigin;
    // Alpha limit for hit testing, also exposed in mirrored form as eventAlphaThreshold: a stored
    // 0.25 reads there as 0.75.
    float m_AlphaHitTestMinimumThreshold;
    bool m_Tracked;
    bool m_UseSpriteMesh;

    static Ref<Material> s_AlphaSplitDefaultMaterial;
    // One list for the whole program, not one per image. It belongs to the main thread, and
    // WaitingEntries counts how often a given image appears in it.
    static Ref<List<Ref<Image>>> s_ImagesAwaitingAtlas;
    static bool s_AtlasHandlerRegistered;

    void Ctor();

    Ref<Sprite> get_sprite() { return m_Sprite; }
    void set_sprite(Ref<Sprite> value);
    // Returns the sprite in effect, not the raw override field. With no override set this is
    // m_Sprite, so a non-null result does not prove that an override exists.
    Ref<Sprite> get_overrideSprite() { return get_activeSprite(); }
    void set_overrideSprite(Ref<Sprite> value);
    Ref<Sprite> get_activeSprite() { return !m_OverrideSprite.IsNull() ? m_OverrideSprite : m_Sprite; }
    ImageType get_type() { return static_cast<ImageType>(m_Type); }
    void set_type(ImageType value);
    bool get_preserveAspect() { return m_PreserveAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return m_FillCenter; }
    void set_fillCenter(bool value);
    FillMethod get_fillMethod() { return static_cast<FillMethod>(m_FillMethod); }
    void set_fillMethod(FillMethod value);
    float get_fillAmount() { return m_FillAmount; }
    void set_fillAmount(float value);
    bool get_fillClockwise() { return m_FillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() { return m_FillOrigin; }
    void set_fillOrigin(int32_t value);
    bool get_useSpriteMesh() { return m_UseSpriteMesh; }
    void set_useSpriteMesh(bool value);
    float get_alphaHitTestMinimumThreshold() { return m_AlphaHitTestMinimumThreshold; }
    // Stores the value exactly as given, with no range check and no request to redraw.
    void set_alphaHitTestMinimumThreshold(float value) { m_AlphaHitTestMinimumThreshold = value; }
    float get_eventAlphaThreshold() { return 1.0f - m_AlphaHitTestMinimumThreshold; }
    // Writes the same field as the setter above, so the last call to either one wins. Passing 1
    // stores 0.
    void set_eventAlphaThreshold(float value) { m_AlphaHitTestMinimumThreshold = 1.0f - value; }

    bool get_hasBorder();
    float get_pixelsPerUnit();
    Ref<Texture> get_mainTexture() override;
    Ref<Material> get_material() override;
    static Ref<Material> get_defaultETC1GraphicMaterial();
    void ApplyMaterial() override;
    void SnapToNativeSize() override;
    void OnPopulateMesh(Ref<VertexHelper> helper) override;

    // ILayoutSizeSource.
    void CalculateHorizontalSizes() override {}
    // Both calculate steps are empty because there is nothing to prepare: the preferred sizes are
    // answered by their getters when asked.
    void CalculateVerticalSizes() override {}
    // Minimum 0, flexible -1 and priority 0 are constants, so the preferred width and height are
    // the only layout answers that can vary between images.
    float get_minWidth() override { return 0; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1; }
    float get_minHeight() override { return 0; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1; }
    int32_t get_layoutPriority() override { return 0; }

    bool IsRaycastLocationValid(Vector2 screenPoint, Ref<Camera> eventCamera) override;

    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;
    void OnEnable() override;
    void OnDisable() override;

    // The generators.
    void GenerateSimpleSprite(VertexHelper* vh, bool preserveAspect);
    // The simple, sprite-mesh and filled generators take preserveAspect. The sliced and tiled ones
    // have no such parameter.
    void GenerateSpriteMesh(VertexHelper* vh, bool preserveAspect);
    void GenerateSlicedSprite(VertexHelper* vh);
    void GenerateTiledSprite(VertexHelper* vh);
    void GenerateFilledSprite(VertexHelper* vh, bool preserveAspect);

    Vector4 GetAdjustedBorders(Vector4 border, Rect adjustedRect);
    // Changes the caller's rectangle in place, unlike GetAdjustedBorders, which returns a new
    // value.
    void PreserveSpriteAspectRatio(Rect& rect, Vector2 spriteSize);
    Vector4 GetDrawingDimensions(bool shouldPreserveAspect);
    Vector2 MapCoordinate(Vector2 local, Rect rect);
    void TrackSprite();
    static void TrackImage(Image* image);
    static void UntrackImage(Image* image);
    static void OnAtlasRegistered(Ref<ZeruzEngine::U2D::SpriteAtlas> atlas);
    // How many entries of the waiting list are this image (for tests).
    static int32_t WaitingEntries(Image* image);

    ZERUZ_CLASS(Image, MaskedGraphic, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Image");
};

// Draws a plain texture, with no sprite, type or fill state. It does not itself add the layout,
// hit-filter or serialization interfaces that Image does.
struct RawImage : MaskedGraphic
{
    Ref<Texture> m_Texture;
    // Part of the texture to draw, in UV units: (0, 0, 1, 1) covers the whole texture and (0, 0,
    // 0.5, 1) its left half.
    Rect m_UVRect;

    void Ctor();
    Ref<Texture> get_texture() { return m_Texture; }
    void set_texture(Ref<Texture> value);
    Rect get_uvRect() { return m_UVRect; }
    void set_uvRect(Rect value);
    Ref<Texture> get_mainTexture() override;
    void SnapToNativeSize() override;
    void OnPopulateMesh(Ref<VertexHelper> helper) override;

    ZERUZ_CLASS(RawImage, MaskedGraphic, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "RawImage");
};
}  // namespace ZeruzUI

// Placed after the namespace closes, so the enum types need their full names.
ZERUZ_ENUM(ZeruzUI::ImageType, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ImageType")
ZERUZ_ENUM(ZeruzUI::FillMethod, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "FillMethod")
