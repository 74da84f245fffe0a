/*
 * Generates the geometry of sprite images and raw textures, and can test hits against a sprite's
 * alpha. OnPopulateMesh chooses a generator by m_Type, and the generator clears the vertex helper
 * and adds quads or the sprite's own triangles, after aligning the rectangle to pixels where the
 * canvas asks for it. The sliced and filled generators keep their corners in file-wide scratch
 * arrays, so two of them must not run at once. Images whose sprite has no texture yet wait in a
 * static list until an atlas that can bind to the sprite is registered, and are then marked dirty.
 */
#include "ui/Core/Image.h"

#include <cmath>
#include <string>

namespace ZeruzUI
{
using ZeruzEngine::Sprites::DataUtility;
using ZeruzEngine::U2D::SpriteAtlas;
using ZeruzEngine::U2D::SpriteAtlasManager;

Ref<Material> Image::s_AlphaSplitDefaultMaterial;
Ref<List<Ref<Image>>> Image::s_ImagesAwaitingAtlas;
bool Image::s_AtlasHandlerRegistered = false;

namespace
{
// The generators' scratch corners: slice lines per axis, fill quads.
Vector2 s_SliceVerts[4];
// Entry i holds the i-th grid line of both axes, x for the vertical line and y for the horizontal
// one, so a corner of a slice takes its x from one entry and its y from another.
Vector2 s_SliceUVs[4];
Vector3 s_FillPositions[4];
Vector3 s_FillUVs[4];

float ImageClamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// The fraction is clamped, so the result stays between a and b: a fraction of 1.5 from 0 to 10
// gives 10, not 15.
float ImageLerp(float a, float b, float t) { return a + (b - a) * ImageClamp01(t); }
// An empty range gives 0 instead of a division by zero. In the range 20 to 80 the value 50 gives
// 0.5.
float ImageInverseLerp(float a, float b, float v) { return a != b ? ImageClamp01((v - a) / (b - a)) : 0.0f; }
float ImageRepeat(float t, float length)
{
    // Rounding down makes negative values wrap into the range too: -30 with length 100 gives -30 +
    // 100 = 70. The clamp below catches rounding that lands just outside.
    const float r = t - std::floor(t / length) * length;
    return r < 0 ? 0 : (r > length ? length : r);
}
// Indices 0 to 3 stand for left, bottom, right and top, so i and i + 2 are the two sides of one
// axis. The loops over the axes depend on this.
float BorderAt(const Vector4& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
void SetComponent(Vector4& v, int i, float value) { (i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w))) = value; }
float& ImageAxisOf(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
Vector4 Scaled(Vector4 v, float s) { return Vector4(v.x * s, v.y * s, v.z * s, v.w * s); }

void AddQuad(VertexHelper* vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    // Indices start at the present vertex count, so quads can be appended to earlier geometry: the
    // second quad uses 4, 5, 6 and 6, 7, 4.
    const int32_t s = vh->get_vertexCount();
    vh->AddVertex(Vector3(posMin.x, posMin.y, 0), color, Vector2(uvMin.x, uvMin.y));
    vh->AddVertex(Vector3(posMin.x, posMax.y, 0), color, Vector2(uvMin.x, uvMax.y));
    vh->AddVertex(Vector3(posMax.x, posMax.y, 0), color, Vector2(uvMax.x, uvMax.y));
    vh->AddVertex(Vector3(posMax.x, posMin.y, 0), color, Vector2(uvMax.x, uvMin.y));
    vh->AddTriangle(s, s + 1, s + 2);
    vh->AddTriangle(s + 2, s + 3, s);
}

void AddQuad(VertexHelper* vh, const Vector3* positions, Color32 color, const Vector3* uvs)
{
    const int32_t s = vh->get_vertexCount();
    // Takes the corners as they come, so it also draws quads that a radial cut has turned into
    // another shape. They have to be in the order bottom left, top left, top right, bottom right
    // for the triangles to fit.
    for (int i = 0; i < 4; ++i)
        vh->AddVertex(positions[i], color, Vector2(uvs[i].x, uvs[i].y));
    vh->AddTriangle(s, s + 1, s + 2);
    vh->AddTriangle(s + 2, s + 3, s);
}

// Moves the quad's corners along its edges so it keeps the part on one
// side of the line through corner `corner` at the cut angle.
void RadialCutCorners(Vector3* xy, float cos, float sin, bool invert, int corner)
{
    const int i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    // The lambdas read the corners at the time of the call. That works because a branch moves i2
    // along one axis at most, and the final step interpolates along the other.
    auto lerpX = [&](float t) { return xy[i0].x + (xy[i2].x - xy[i0].x) * t; };
    auto lerpY = [&](float t) { return xy[i0].y + (xy[i2].y - xy[i0].y) * t; };
    // For odd corners the neighbour i1 lies beside the pivot corner, for even ones above or below
    // it. The two halves of this function are therefore the same cut with x and y exchanged.
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            cos /= sin;
            sin = 1;
            if (invert)
            {
                xy[i1].x = lerpX(cos);
                xy[i2].x = xy[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1;
            if (!invert)
            {
                xy[i2].y = lerpY(sin);
                xy[i3].y = xy[i2].y;
            }
        }
        else
            cos = sin = 1;
        if (!invert)
            xy[i3].x = lerpX(cos);
        else
            xy[i1].y = lerpY(sin);
    }
    else
    {
        if (cos > sin)
        {
            // Dividing by the larger value moves the end of the cut line onto the quad's edge. In
            // a unit square cut at 30 degrees from corner 0, not inverted, cos 0.866 and sin 0.5
            // become 1 and 0.577. Corners i1 and i2 both end at (1, 0.577), which leaves the
            // triangle (0, 0), (1, 0.577), (1, 0) below the line.
            sin /= cos;
            cos = 1;
            if (!invert)
            {
                xy[i1].y = lerpY(sin);
                xy[i2].y = xy[i1].y;
            }
        }
        else if (sin > cos)
        {
            cos /= sin;
            sin = 1;
            if (invert)
            {
                xy[i2].x = lerpX(cos);
                xy[i3].x = xy[i2].x;
            }
        }
        else
            cos = sin = 1;
        if (invert)
            xy[i3].y = lerpY(sin);
        else
            xy[i1].x = lerpX(cos);
    }
}

// Cuts a quad down to the filled part of a quarter turn around one corner. False means that
// nothing is left to draw and the caller must not add the quad; true can also mean that the quad
// was full and stayed uncut.
bool RadialCut(Vector3* xy, Vector3* uv, float fill, bool invert, int corner)
{
    if (fill < 0.001f)
        return false;
    // Because odd corners exchange the axes, the same flag would turn the other way there.
    // Flipping it keeps the direction of the turn equal at all corners.
    if ((corner & 1) == 1)
        invert = !invert;
    if (!invert && fill > 0.999f)
        return true;
    float angle = ImageClamp01(fill);
    // The inverted cut keeps the part on the other side of the line, so the angle is measured from
    // the other edge: a fill of 0.25 gives 0.75 of a quarter turn, or 67.5 degrees.
    if (invert)
        angle = 1.0f - angle;
    angle *= 1.5707964f;
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    // Positions and UVs get the same cut, so the picture is cropped and not squeezed into the
    // smaller shape.
    RadialCutCorners(xy, cos, sin, invert, corner);
    RadialCutCorners(uv, cos, sin, invert, corner);
    return true;
}

// The quarter or half of the drawing rectangle (v) and of the UVs (t)
// between the fractions.
void FillQuadFromLerps(const Vector4& v, float tx0, float ty0, float tx1, float ty1, float fx0, float fx1, float fy0, float fy1)
{
    // All four corners are written again, because the previous RadialCut has moved them. With v
    // from 0 to 200 across and fractions 0.5 and 1, the quad runs from 100 to 200, and the UVs
    // take the same share. The z values stay at the 0 set by GenerateFilledSprite.
    s_FillPositions[0].x = s_FillPositions[1].x = ImageLerp(v.x, v.z, fx0);
    s_FillPositions[2].x = s_FillPositions[3].x = ImageLerp(v.x, v.z, fx1);
    s_FillPositions[0].y = s_FillPositions[3].y = ImageLerp(v.y, v.w, fy0);
    s_FillPositions[1].y = s_FillPositions[2].y = ImageLerp(v.y, v.w, fy1);
    s_FillUVs[0].x = s_FillUVs[1].x = ImageLerp(tx0, tx1, fx0);
    s_FillUVs[2].x = s_FillUVs[3].x = ImageLerp(tx0, tx1, fx1);
    s_FillUVs[0].y = s_FillUVs[3].y = ImageLerp(ty0, ty1, fy0);
    s_FillUVs[1].y = s_FillUVs[2].y = ImageLerp(ty0, ty1, fy1);
}

void LogOnObject(const std::string& text, ZeruzEngine::Object* context)
{
    ZeruzEngine::Debug::LogError(Ref<System::Object>(rt::NewString(text.c_str())), Ref<ZeruzEngine::Object>(context));
}
}  // namespace

void Image::Ctor()
{
    m_Type = static_cast<int32_t>(ImageType::Simple);
    m_PreserveAspect = false;
    m_FillCenter = true;
    m_FillMethod = static_cast<int32_t>(FillMethod::Radial360);
    m_FillAmount = 1.0f;
    m_FillClockwise = true;
    m_FillOrigin = 0;
    m_AlphaHitTestMinimumThreshold = 0;
    m_Tracked = false;
    m_UseSpriteMesh = false;
    // The legacy flag is switched off only after the base constructor, since Graphic::Ctor turns
    // it on.
    MaskedGraphic::Ctor();
    set_usesLegacyMeshBuild(false);
}

void Image::set_sprite(Ref<Sprite> value)
{
    if (m_Sprite.Get() == value.Get())
        return;
    m_Sprite = value;
    MarkAllDirty();
    // Has to follow the assignment, because it looks at the sprite that is now active and puts the
    // image on the waiting list if that sprite has no texture yet.
    TrackSprite();
}

void Image::set_overrideSprite(Ref<Sprite> value)
{
    if (m_OverrideSprite.Get() == value.Get())
        return;
    m_OverrideSprite = value;
    MarkAllDirty();
    TrackSprite();
}

// Compares the field with the value as it would be stored, not as it was passed. Setting
// fillAmount to 1.5 on an image already at 1 clamps to 1 first and so causes no rebuild. The
// stored expression is expanded twice and must not have side effects.
#define ZERUZ_IMAGE_VERTEX_SETTER(name, type, field, stored)                                                                                          \
    void Image::set_##name(type value)                                                                                                                 \
    {                                                                                                                                                  \
        if (field == stored)                                                                                                                           \
            return;                                                                                                                                    \
        field = stored;                                                                                                                                \
        MarkVerticesDirty();                                                                                                                           \
    }
ZERUZ_IMAGE_VERTEX_SETTER(type, ImageType, m_Type, static_cast<int32_t>(value))
ZERUZ_IMAGE_VERTEX_SETTER(preserveAspect, bool, m_PreserveAspect, value)
ZERUZ_IMAGE_VERTEX_SETTER(fillCenter, bool, m_FillCenter, value)
ZERUZ_IMAGE_VERTEX_SETTER(fillClockwise, bool, m_FillClockwise, value)
ZERUZ_IMAGE_VERTEX_SETTER(fillOrigin, int32_t, m_FillOrigin, value)
ZERUZ_IMAGE_VERTEX_SETTER(useSpriteMesh, bool, m_UseSpriteMesh, value)
ZERUZ_IMAGE_VERTEX_SETTER(fillAmount, float, m_FillAmount, ImageClamp01(value))
#undef ZERUZ_IMAGE_VERTEX_SETTER

void Image::set_fillMethod(FillMethod value)
{
    if (m_FillMethod == static_cast<int32_t>(value))
        return;
    m_FillMethod = static_cast<int32_t>(value);
    MarkVerticesDirty();
    // The meaning of an origin depends on the method: 3 is a valid start for Radial360 but not for
    // Horizontal, which knows 0 and 1. The mesh is built later from the queue, so it is made with
    // the new origin.
    m_FillOrigin = 0;
}

bool Image::get_hasBorder()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite.IsNull())
        return false;
    const Vector4 b = sprite->get_border();
    // A sum of squares, so one side that is not zero is enough.
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

float Image::get_pixelsPerUnit()
{
    // Both values default to 100, so without a sprite and a canvas the result is 1. A sprite of
    // 200 pixels per unit on a canvas with a reference of 100 gives 2, and a border of 64 pixels
    // then takes up 32 units.
    float spritePixelsPerUnit = 100;
    Ref<Sprite> sprite = get_activeSprite();
    if (!sprite.IsNull())
        spritePixelsPerUnit = sprite->get_pixelsPerUnit();
    float referencePixelsPerUnit = 100;
    Ref<Canvas> canvas = get_canvas();
    if (!canvas.IsNull())
        referencePixelsPerUnit = canvas->get_referencePixelsPerUnit();
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

Ref<Texture> Image::get_mainTexture()
{
    // An active sprite wins over the material's texture even while its own texture is still null,
    // which is the state that TrackSprite waits on. The white texture is the last resort.
    Ref<Sprite> sprite = get_activeSprite();
    if (!sprite.IsNull())
        return Ref<Texture>(sprite->get_texture().Get());
    Ref<Material> material = get_material();
    if (!material.IsNull() && !material->get_mainTexture().IsNull())
        return material->get_mainTexture();
    return s_WhiteTexture;
}

Ref<Material> Image::get_material()
{
    // An assigned material comes first, so the one for split alpha is used only in place of the
    // default.
    if (!m_Material.IsNull())
        return m_Material;
    Ref<Sprite> sprite = get_activeSprite();
    if (!sprite.IsNull() && !sprite->get_associatedAlphaSplitTexture().IsNull())
        return get_defaultETC1GraphicMaterial();
    return get_defaultMaterial();
}

Ref<Material> Image::get_defaultETC1GraphicMaterial()
{
    if (s_AlphaSplitDefaultMaterial.IsNull())
        s_AlphaSplitDefaultMaterial = Canvas::GetETC1SupportedCanvasMaterial();
    return s_AlphaSplitDefaultMaterial;
}

void Image::ApplyMaterial()
{
    // The base call sets up the material and main texture; the separate alpha texture is added on
    // top of that.
    MaskedGraphic::ApplyMaterial();
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (renderer.IsNull())
        return;
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite.IsNull())
    {
        // Without a sprite, an alpha texture left by an earlier one has to go, or it would still
        // shape the plain quad.
        renderer->SetAlphaTexture(nullptr);
        return;
    }
    Ref<ZeruzEngine::Texture2D> alpha = sprite->get_associatedAlphaSplitTexture();
    if (!alpha.IsNull())
        renderer->SetAlphaTexture(Ref<Texture>(alpha.Get()));
}

void Image::SnapToNativeSize()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite.IsNull())
        return;
    const Rect r = sprite->get_rect();
    const float ppu = get_pixelsPerUnit();
    Ref<RectTransform> rect = get_rectTransform();
    // With both anchors at one point, sizeDelta is the size itself; with the anchors apart it
    // would be added to the distance between them. A sprite of 128 by 64 pixels at 2 pixels per
    // unit becomes 64 by 32.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(r.get_width() / ppu, r.get_height() / ppu));
    MarkAllDirty();
}

float Image::get_preferredWidth()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite.IsNull())
        return 0;
    // Sliced and tiled images can shrink until little more than their borders is left, so they ask
    // for the sprite's minimum size and not for its full one.
    if (m_Type == static_cast<int32_t>(ImageType::Sliced) || m_Type == static_cast<int32_t>(ImageType::Tiled))
        return DataUtility::GetMinSize(sprite).x / get_pixelsPerUnit();
    return sprite->get_rect().get_width() / get_pixelsPerUnit();
}

float Image::get_preferredHeight()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite.IsNull())
        return 0;
    if (m_Type == static_cast<int32_t>(ImageType::Sliced) || m_Type == static_cast<int32_t>(ImageType::Tiled))
        return DataUtility::GetMinSize(sprite).y / get_pixelsPerUnit();
    return sprite->get_rect().get_height() / get_pixelsPerUnit();
}

void Image::OnAfterDeserialize()
{
    // Loaded data does not pass through the setters, so the ranges are enforced here. The linear
    // methods allow origins 0 and 1, the others 0 to 3, and anything else becomes 0: Vertical with
    // origin 2 is reset, Radial360 with 3 is kept.
    const bool linear = m_FillMethod == static_cast<int32_t>(FillMethod::Horizontal) || m_FillMethod == static_cast<int32_t>(FillMethod::Vertical);
    if (m_FillOrigin < 0 || (linear && m_FillOrigin > 1) || m_FillOrigin > 3)
        m_FillOrigin = 0;
    m_FillAmount = ImageClamp01(m_FillAmount);
}

void Image::OnEnable()
{
    MaskedGraphic::OnEnable();
    // OnDisable takes a waiting image off the list, so a sprite that still has no texture has to
    // be put back on it here.
    TrackSprite();
}

void Image::OnDisable()
{
    MaskedGraphic::OnDisable();
    if (m_Tracked)
        UntrackImage(this);
}

// --- geometry helpers ------------------------------------------------------------------

Vector4 Image::GetAdjustedBorders(Vector4 border, Rect adjustedRect)
{
    const Rect original = get_rectTransform()->get_rect();
    for (int axis = 0; axis <= 1; ++axis)
    {
        const float originalSize = axis == 0 ? original.get_width() : original.get_height();
        const float adjustedSize = axis == 0 ? adjustedRect.get_width() : adjustedRect.get_height();
        if (originalSize != 0)
        {
            // Pixel alignment may have changed the rectangle's size, and the borders follow it: if
            // 100 units were aligned to 102, a border of 10 becomes 10.2. A rectangle of size 0
            // skips this to avoid the division.
            const float ratio = adjustedSize / originalSize;
            SetComponent(border, axis, BorderAt(border, axis) * ratio);
            SetComponent(border, axis + 2, BorderAt(border, axis + 2) * ratio);
        }
        const float sum = BorderAt(border, axis) + BorderAt(border, axis + 2);
        if (sum != 0 && adjustedSize < sum)
        {
            // When the two borders of an axis do not fit, both shrink by the same factor so that
            // the inner lines meet instead of crossing. Borders of 30 and 30 in a width of 40 are
            // multiplied by 40 / 60 and become 20 and 20.
            const float ratio = adjustedSize / sum;
            SetComponent(border, axis, BorderAt(border, axis) * ratio);
            SetComponent(border, axis + 2, BorderAt(border, axis + 2) * ratio);
        }
    }
    return border;
}

// Shrinks the rectangle along one axis until it has the sprite's proportions and divides the freed
// space according to the pivot. A 200 by 100 sprite in a 100 by 100 rectangle gets height 50, and
// with a pivot of 0.5 it moves up by 25, which centres it.
void Image::PreserveSpriteAspectRatio(Rect& rect, Vector2 spriteSize)
{
    const float spriteRatio = spriteSize.x / spriteSize.y;
    const float rectRatio = rect.get_width() / rect.get_height();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    if (spriteRatio > rectRatio)
    {
        const float oldHeight = rect.get_height();
        rect.set_height(rect.get_width() * (1.0f / spriteRatio));
        rect.set_y(rect.get_y() + (oldHeight - rect.get_height()) * pivot.y);
    }
    else
    {
        const float oldWidth = rect.get_width();
        rect.set_width(rect.get_height() * spriteRatio);
        rect.set_x(rect.get_x() + (oldWidth - rect.get_width()) * pivot.x);
    }
}

Vector4 Image::GetDrawingDimensions(bool shouldPreserveAspect)
{
    Ref<Sprite> sprite = get_activeSprite();
    Vector4 padding;
    Vector2 size(0, 0);
    if (!sprite.IsNull())
    {
        padding = DataUtility::GetPadding(sprite);
        size = Vector2(sprite->get_rect().get_width(), sprite->get_rect().get_height());
    }
    Rect r = PixelAlignedRect();
    const float w = std::nearbyint(size.x);
    const float h = std::nearbyint(size.y);
    // The padding as fractions of the sprite's size: 100 pixels wide with 10 empty on the left and
    // 20 on the right gives 0.1 and 0.8. In a rectangle from 0 to 200 the image is then drawn from
    // 20 to 160.
    const Vector4 v(padding.x / w, padding.y / h, (w - padding.z) / w, (h - padding.w) / h);
    // Comes after the fractions are known, so the padding is taken from the shrunken rectangle and
    // keeps its proportion to the picture.
    if (shouldPreserveAspect && size.x * size.x + size.y * size.y > 0.0f)
        PreserveSpriteAspectRatio(r, size);
    return Vector4(r.get_x() + r.get_width() * v.x, r.get_y() + r.get_height() * v.y, r.get_x() + r.get_width() * v.z,
                   r.get_y() + r.get_height() * v.w);
}

// --- generators ------------------------------------------------------------------------------

void Image::OnPopulateMesh(Ref<VertexHelper> helper)
{
    // Without a sprite the image type does not matter, and the base class draws a plain quad in
    // the graphic's colour.
    if (get_activeSprite().IsNull())
    {
        Graphic::OnPopulateMesh(helper);
        return;
    }
    VertexHelper* vh = helper.Get();
    switch (static_cast<ImageType>(m_Type))
    {
        case ImageType::Simple:
            if (m_UseSpriteMesh)
                GenerateSpriteMesh(vh, m_PreserveAspect);
            else
                GenerateSimpleSprite(vh, m_PreserveAspect);
            break;
        case ImageType::Sliced: GenerateSlicedSprite(vh); break;
        case ImageType::Tiled: GenerateTiledSprite(vh); break;
        case ImageType::Filled: GenerateFilledSprite(vh, m_PreserveAspect); break;
        default:
            // An unknown kind draws nothing rather than last frame's mesh.
            vh->Clear();
            break;
    }
}

void Image::GenerateSimpleSprite(VertexHelper* vh, bool preserveAspect)
{
    const Vector4 v = GetDrawingDimensions(preserveAspect);
    Ref<Sprite> sprite = get_activeSprite();
    // Laid out like v, with the lower left corner in x and y and the upper right one in z and w,
    // so the corners below pair the two component by component.
    const Vector4 uv = !sprite.IsNull() ? DataUtility::GetOuterUV(sprite) : Vector4();
    const Color32 c = Color32::FromColor(get_color());
    vh->Clear();
    vh->AddVertex(Vector3(v.x, v.y, 0), c, Vector2(uv.x, uv.y));
    vh->AddVertex(Vector3(v.x, v.w, 0), c, Vector2(uv.x, uv.w));
    vh->AddVertex(Vector3(v.z, v.w, 0), c, Vector2(uv.z, uv.w));
    vh->AddVertex(Vector3(v.z, v.y, 0), c, Vector2(uv.z, uv.y));
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void Image::GenerateSpriteMesh(VertexHelper* vh, bool preserveAspect)
{
    Ref<Sprite> sprite = get_activeSprite();
    const Rect spriteRect = sprite->get_rect();
    const Vector2 size(spriteRect.get_width(), spriteRect.get_height());
    const Vector2 spritePivotPixels = sprite->get_pivot();
    // The sprite reports its pivot in pixels, while the rectangle's pivot is a fraction. Dividing
    // by the size makes the two comparable.
    const Vector2 spritePivot(spritePivotPixels.x / size.x, spritePivotPixels.y / size.y);
    const Vector2 rectPivot = get_rectTransform()->get_pivot();
    Rect r = PixelAlignedRect();
    if (preserveAspect && size.x * size.x + size.y * size.y > 0.0f)
        PreserveSpriteAspectRatio(r, size);
    const Vector2 drawingSize(r.get_width(), r.get_height());
    const Vector3 boundsSize = sprite->get_bounds().get_size();
    // The vertices are placed around the sprite's pivot, but the mesh has to sit around the
    // rectangle's pivot. This is the distance between the two at the drawn size.
    const Vector2 offset((rectPivot.x - spritePivot.x) * drawingSize.x, (rectPivot.y - spritePivot.y) * drawingSize.y);
    const Color32 c = Color32::FromColor(get_color());
    vh->Clear();
    Ref<rt::Array<Vector2>> vertices = sprite->get_vertices();
    Ref<rt::Array<Vector2>> uvs = sprite->get_uv();
    Ref<rt::Array<uint16_t>> triangles = sprite->get_triangles();
    const int32_t count = vertices.Get() != nullptr ? vertices->get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector2 p = vertices->data()[i];
        // A vertex without a UV of its own gets (0, 0) and not a read past the end of the array.
        const Vector2 uv = uvs.Get() != nullptr && i < uvs->get_Length() ? uvs->data()[i] : Vector2(0, 0);
        // Bounds turn the vertex into a fraction, which the drawing size scales up. With bounds 2
        // wide, a drawn width of 100, a sprite pivot of 0.5 and a rectangle pivot of 0, the offset
        // is -50, and a vertex at x = 1 lands at 50 + 50 = 100, the right edge.
        vh->AddVertex(Vector3(p.x / boundsSize.x * drawingSize.x - offset.x, p.y / boundsSize.y * drawingSize.y - offset.y, 0), c, uv);
    }
    const int32_t indices = triangles.Get() != nullptr ? triangles->get_Length() : 0;
    // The helper was cleared above, so the sprite's indices fit without an offset. The bound
    // leaves out an incomplete triple at the end.
    for (int32_t i = 0; i + 2 < indices; i += 3)
        vh->AddTriangle(triangles->data()[i], triangles->data()[i + 1], triangles->data()[i + 2]);
}

void Image::GenerateSlicedSprite(VertexHelper* vh)
{
    if (!get_hasBorder())
    {
        // Without borders there is nothing to slice. The image is stretched over the whole
        // rectangle, and the aspect setting is not applied.
        GenerateSimpleSprite(vh, false);
        return;
    }
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 outer = DataUtility::GetOuterUV(sprite);
    const Vector4 inner = DataUtility::GetInnerUV(sprite);
    const float ppu = get_pixelsPerUnit();
    const Vector4 padding = Scaled(DataUtility::GetPadding(sprite), 1.0f / ppu);
    const Vector4 border = sprite->get_border();
    const Rect r = PixelAlignedRect();
    const Vector4 adjusted = GetAdjustedBorders(Scaled(border, 1.0f / ppu), r);

    // The outer lines come from the padding and the inner ones from the borders. At width 100 with
    // borders of 10 and no padding, the vertical lines are at 0, 10, 90 and 100. The loop below
    // then shifts them from the rectangle's corner to its position.
    s_SliceVerts[0] = Vector2(padding.x, padding.y);
    s_SliceVerts[3] = Vector2(r.get_width() - padding.z, r.get_height() - padding.w);
    s_SliceVerts[1] = Vector2(adjusted.x, adjusted.y);
    s_SliceVerts[2] = Vector2(r.get_width() - adjusted.z, r.get_height() - adjusted.w);
    for (Vector2& v : s_SliceVerts)
        v = Vector2(v.x + r.get_x(), v.y + r.get_y());
    // These are the same four lines in the texture. Pairing both sets by index keeps the border
    // parts of the picture in the border cells, while the middle cells stretch.
    s_SliceUVs[0] = Vector2(outer.x, outer.y);
    s_SliceUVs[1] = Vector2(inner.x, inner.y);
    s_SliceUVs[2] = Vector2(inner.z, inner.w);
    s_SliceUVs[3] = Vector2(outer.z, outer.w);

    const Color32 c = Color32::FromColor(get_color());
    vh->Clear();
    // Nine cells give 36 vertices. Without the centre there are eight cells and 32 vertices, and
    // the frame stays hollow.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            AddQuad(vh, Vector2(s_SliceVerts[x].x, s_SliceVerts[y].y), Vector2(s_SliceVerts[x + 1].x, s_SliceVerts[y + 1].y), c,
                    Vector2(s_SliceUVs[x].x, s_SliceUVs[y].y), Vector2(s_SliceUVs[x + 1].x, s_SliceUVs[y + 1].y));
        }
}

void Image::GenerateTiledSprite(VertexHelper* vh)
{
    Ref<Sprite> sprite = get_activeSprite();
    Vector4 outer, inner, border;
    Vector2 spriteSize(100, 100);
    if (!sprite.IsNull())
    {
        outer = DataUtility::GetOuterUV(sprite);
        inner = DataUtility::GetInnerUV(sprite);
        border = sprite->get_border();
        spriteSize = Vector2(sprite->get_rect().get_width(), sprite->get_rect().get_height());
    }
    const Rect r = PixelAlignedRect();
    const float ppu = get_pixelsPerUnit();
    // A tile is the part of the sprite between its borders: a 64 pixel sprite with borders of 8 on
    // both sides and 1 pixel per unit gives tiles 48 wide.
    float tileWidth = (spriteSize.x - border.x - border.z) / ppu;
    float tileHeight = (spriteSize.y - border.y - border.w) / ppu;
    const Vector4 adjusted = GetAdjustedBorders(Scaled(border, 1.0f / ppu), r);
    const Vector2 uvMin(inner.x, inner.y);
    const Vector2 uvMax(inner.z, inner.w);
    // These limits are measured from the rectangle's lower left corner; the rectangle's position
    // is added only when a quad is emitted.
    const float xMin = adjusted.x, xMax = r.get_width() - adjusted.z;
    const float yMin = adjusted.y, yMax = r.get_height() - adjusted.w;
    const Vector2 origin = r.get_position();
    const Color32 c = Color32::FromColor(get_color());

    vh->Clear();
    // Borders that use up the whole sprite leave no tile. The area between the borders is then
    // treated as one tile, which also keeps the divisions below away from zero or negative sizes.
    if (tileWidth <= 0)
        tileWidth = xMax - xMin;
    if (tileHeight <= 0)
        tileHeight = yMax - yMin;

    const bool hasBorder = get_hasBorder();
    if (sprite.IsNull() || (!hasBorder && !sprite->get_packed() && sprite->get_texture().IsNull() == false && sprite->get_texture()->get_wrapMode() == 0))
    {
        // One quad; the texture's repeat mode does the tiling.
        if (m_FillCenter)
        {
            // The UVs run past 1 and the texture repeats: 300 units of width with tiles of 100
            // give a scale of 3, so UVs from 0 to 1 become 0 to 3. This works only for a texture
            // that is not packed with others and has no borders to leave out.
            const Vector2 scale((xMax - xMin) / tileWidth, (yMax - yMin) / tileHeight);
            AddQuad(vh, Vector2(xMin + origin.x, yMin + origin.y), Vector2(xMax + origin.x, yMax + origin.y), c,
                    Vector2(uvMin.x * scale.x, uvMin.y * scale.y), Vector2(uvMax.x * scale.x, uvMax.y * scale.y));
        }
        return;
    }

    int64_t across = 0, up = 0;
    auto tooMany = [&] {
        LogOnObject("Too many sprite tiles on Image \"" + rt::ToUtf8(get_name().Get()) +
                        "\". The tile size will be increased. To remove the limit on the number of tiles, set the Wrap mode to Repeat in the Image Import Settings",
                    this);
    };
    if (m_FillCenter)
    {
        // Rounded up so that a part tile is counted: 250 units with tiles of 100 make 3 columns,
        // and the last is clipped to half when drawn.
        across = static_cast<int64_t>(std::ceil((xMax - xMin) / tileWidth));
        up = static_cast<int64_t>(std::ceil((yMax - yMin) / tileHeight));
        // With borders the grid gains a row or column on each side: 3 by 2 tiles need 5 * 4 * 4 =
        // 80 vertices, without borders 3 * 2 * 4 = 24. The product is formed in double because
        // very small tiles could overflow an integer.
        const double vertices = hasBorder ? (static_cast<double>(across) + 2.0) * (static_cast<double>(up) + 2.0) * 4.0
                                          : static_cast<double>(across) * static_cast<double>(up) * 4.0;
        if (vertices > VertexHelper::kMaxVertices)
        {
            tooMany();
            const double ratio = hasBorder ? (static_cast<double>(across) + 2.0) / (static_cast<double>(up) + 2.0)
                                           : static_cast<double>(across) / static_cast<double>(up);
            double targetAcross = std::sqrt(16250.0 / ratio);
            double targetUp = targetAcross * ratio;
            if (hasBorder)
            {
                targetAcross -= 2;
                targetUp -= 2;
            }
            across = static_cast<int64_t>(std::floor(targetAcross));
            up = static_cast<int64_t>(std::floor(targetUp));
            tileWidth = (xMax - xMin) / static_cast<float>(across);
            tileHeight = (yMax - yMin) / static_cast<float>(up);
        }
    }
    else if (hasBorder)
    {
        across = static_cast<int64_t>(std::ceil((xMax - xMin) / tileWidth));
        up = static_cast<int64_t>(std::ceil((yMax - yMin) / tileHeight));
        // Without the centre only the frame counts: 3 across and 2 up make 6 pieces for top and
        // bottom, 4 for the sides and 4 corners. These 14 quads have 56 vertices, the same as (3 +
        // 2 + 2) * 2 * 4.
        const double vertices = (static_cast<double>(across) + static_cast<double>(up) + 2.0) * 2.0 * 4.0;
        if (vertices > VertexHelper::kMaxVertices)
        {
            tooMany();
            const double ratio = static_cast<double>(across) / static_cast<double>(up);
            const double targetAcross = 16246.0 / (2.0 * (1.0 + ratio));
            const double targetUp = targetAcross * ratio;
            across = static_cast<int64_t>(std::floor(targetAcross));
            up = static_cast<int64_t>(std::floor(targetUp));
            tileWidth = (xMax - xMin) / static_cast<float>(across);
            tileHeight = (yMax - yMin) / static_cast<float>(up);
        }
    }
    else
        return;

    if (m_FillCenter)
    {
        float clippedV = uvMax.y;
        for (int64_t j = 0; j < up; ++j)
        {
            // Computed from the index and not by adding up heights, so rounding errors do not grow
            // over many rows.
            const float y1 = yMin + static_cast<float>(j) * tileHeight;
            float y2 = yMin + static_cast<float>(j + 1) * tileHeight;
            if (y2 > yMax)
            {
                // A tile that sticks out at the top is cut, and its texture with it: with y1 at
                // 200, y2 at 300 and yMax at 250, half of the tile's V range is used. Moving y2
                // alone would squeeze the whole picture into the remaining strip.
                clippedV = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                y2 = yMax;
            }
            // Starts anew in each row. Declared outside the loop, the clipped value from the end
            // of one row would carry over to the full tiles of the next.
            float clippedU = uvMax.x;
            for (int64_t i = 0; i < across; ++i)
            {
                const float x1 = xMin + static_cast<float>(i) * tileWidth;
                float x2 = xMin + static_cast<float>(i + 1) * tileWidth;
                if (x2 > xMax)
                {
                    clippedU = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                    x2 = xMax;
                }
                AddQuad(vh, Vector2(x1 + origin.x, y1 + origin.y), Vector2(x2 + origin.x, y2 + origin.y), c, uvMin, Vector2(clippedU, clippedV));
            }
        }
    }
    if (!hasBorder)
        return;

    // The frame gets clipping values of its own, since the centre's were local to its block and
    // the centre may not have been drawn at all.
    float clippedV = uvMax.y;
    for (int64_t j = 0; j < up; ++j)
    {
        const float y1 = yMin + static_cast<float>(j) * tileHeight;
        float y2 = yMin + static_cast<float>(j + 1) * tileHeight;
        if (y2 > yMax)
        {
            clippedV = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
            y2 = yMax;
        }
        // The side pieces use the same row limits as the centre tiles, so the pattern meets them
        // without an offset. They repeat along the height and keep the border's full width.
        AddQuad(vh, Vector2(0 + origin.x, y1 + origin.y), Vector2(xMin + origin.x, y2 + origin.y), c, Vector2(outer.x, uvMin.y),
                Vector2(uvMin.x, clippedV));
        AddQuad(vh, Vector2(xMax + origin.x, y1 + origin.y), Vector2(r.get_width() + origin.x, y2 + origin.y), c, Vector2(uvMax.x, uvMin.y),
                Vector2(outer.z, clippedV));
    }
    float clippedU = uvMax.x;
    for (int64_t i = 0; i < across; ++i)
    {
        const float x1 = xMin + static_cast<float>(i) * tileWidth;
        float x2 = xMin + static_cast<float>(i + 1) * tileWidth;
        if (x2 > xMax)
        {
            clippedU = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
            x2 = xMax;
        }
        // The same for the bottom and top pieces, which repeat along the width and are clipped in
        // the last column.
        AddQuad(vh, Vector2(x1 + origin.x, 0 + origin.y), Vector2(x2 + origin.x, yMin + origin.y), c, Vector2(uvMin.x, outer.y),
                Vector2(clippedU, uvMin.y));
        AddQuad(vh, Vector2(x1 + origin.x, yMax + origin.y), Vector2(x2 + origin.x, r.get_height() + origin.y), c, Vector2(uvMin.x, uvMax.y),
                Vector2(clippedU, outer.w));
    }
    // The four corners are drawn once each and do not repeat. They take the outer UVs on the
    // outside and the inner ones where they touch the tiles.
    AddQuad(vh, Vector2(0 + origin.x, 0 + origin.y), Vector2(xMin + origin.x, yMin + origin.y), c, Vector2(outer.x, outer.y), Vector2(uvMin.x, uvMin.y));
    AddQuad(vh, Vector2(xMax + origin.x, 0 + origin.y), Vector2(r.get_width() + origin.x, yMin + origin.y), c, Vector2(uvMax.x, outer.y),
            Vector2(outer.z, uvMin.y));
    AddQuad(vh, Vector2(0 + origin.x, yMax + origin.y), Vector2(xMin + origin.x, r.get_height() + origin.y), c, Vector2(outer.x, uvMax.y),
            Vector2(uvMin.x, outer.w));
    AddQuad(vh, Vector2(xMax + origin.x, yMax + origin.y), Vector2(r.get_width() + origin.x, r.get_height() + origin.y), c, Vector2(uvMax.x, uvMax.y),
            Vector2(outer.z, outer.w));
}

void Image::GenerateFilledSprite(VertexHelper* vh, bool preserveAspect)
{
    // Clears before the early return, because the helper is shared: an image with no fill would
    // otherwise draw the previous graphic's geometry.
    vh->Clear();
    if (m_FillAmount < 0.001f)
        return;
    Vector4 v = GetDrawingDimensions(preserveAspect);
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 outer = !sprite.IsNull() ? DataUtility::GetOuterUV(sprite) : Vector4();
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;
    const float amount = m_FillAmount;
    const auto method = static_cast<FillMethod>(m_FillMethod);
    if (method == FillMethod::Horizontal)
    {
        // Linear fills crop the rectangle and the UVs by the same share. From 0 to 200 with an
        // amount of 0.25, origin 1 keeps 150 to 200 and origin 0 keeps 0 to 50.
        const float fill = (tx1 - tx0) * amount;
        if (m_FillOrigin == 1)
        {
            v.x = v.z - (v.z - v.x) * amount;
            tx0 = tx1 - fill;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * amount;
            tx1 = tx0 + fill;
        }
    }
    else if (method == FillMethod::Vertical)
    {
        // The vertical version of the same crop: origin 1 fills from the top, any other value from
        // the bottom.
        const float fill = (ty1 - ty0) * amount;
        if (m_FillOrigin == 1)
        {
            v.y = v.w - (v.w - v.y) * amount;
            ty0 = ty1 - fill;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * amount;
            ty1 = ty0 + fill;
        }
    }
    s_FillPositions[0] = Vector3(v.x, v.y, 0);
    s_FillPositions[1] = Vector3(v.x, v.w, 0);
    s_FillPositions[2] = Vector3(v.z, v.w, 0);
    s_FillPositions[3] = Vector3(v.z, v.y, 0);
    s_FillUVs[0] = Vector3(tx0, ty0, 0);
    s_FillUVs[1] = Vector3(tx0, ty1, 0);
    s_FillUVs[2] = Vector3(tx1, ty1, 0);
    s_FillUVs[3] = Vector3(tx1, ty0, 0);

    const Color32 c = Color32::FromColor(get_color());
    // A full image needs no cut, and a linear fill has already been cropped above, so one quad is
    // enough for both.
    if (amount >= 1.0f || method == FillMethod::Horizontal || method == FillMethod::Vertical)
    {
        AddQuad(vh, s_FillPositions, c, s_FillUVs);
        return;
    }
    if (method == FillMethod::Radial90)
    {
        // The origin is used directly as the corner that the cut turns around, and a clockwise
        // fill is the inverted cut.
        if (RadialCut(s_FillPositions, s_FillUVs, amount, m_FillClockwise, m_FillOrigin))
            AddQuad(vh, s_FillPositions, c, s_FillUVs);
    }
    else if (method == FillMethod::Radial180)
    {
        for (int side = 0; side < 2; ++side)
        {
            float fx0, fx1, fy0, fy1;
            // Decides which half is filled first in a clockwise turn, so that the halves keep the
            // same turning order when the origin moves to the top or right.
            const int even = m_FillOrigin > 1 ? 1 : 0;
            if (m_FillOrigin == 0 || m_FillOrigin == 2)
            {
                fy0 = 0;
                fy1 = 1;
                if (side == even)
                {
                    fx0 = 0;
                    fx1 = 0.5f;
                }
                else
                {
                    fx0 = 0.5f;
                    fx1 = 1;
                }
            }
            else
            {
                fx0 = 0;
                fx1 = 1;
                if (side == even)
                {
                    fy0 = 0.5f;
                    fy1 = 1;
                }
                else
                {
                    fy0 = 0;
                    fy1 = 0.5f;
                }
            }
            FillQuadFromLerps(v, tx0, ty0, tx1, ty1, fx0, fx1, fy0, fy1);
            // The amount is spread over two halves. At 0.75 clockwise, side 0 gets 1.5, clamped to
            // 1, and side 1 gets 0.5; the other way round the two swap.
            const float local = m_FillClockwise ? amount * 2 - static_cast<float>(side) : amount * 2 - static_cast<float>(1 - side);
            // The corner is the one where both halves touch the middle of the starting edge. For
            // origin 0, side 0 is the left half with corner 3, its bottom right, and side 1 the
            // right half with corner 0, its bottom left: both are the middle of the bottom edge.
            if (RadialCut(s_FillPositions, s_FillUVs, ImageClamp01(local), m_FillClockwise, (side + m_FillOrigin + 3) % 4))
                AddQuad(vh, s_FillPositions, c, s_FillUVs);
        }
    }
    else if (method == FillMethod::Radial360)
    {
        for (int corner = 0; corner < 4; ++corner)
        {
            // The quadrants follow the usual corner order: bottom left, top left, top right,
            // bottom right.
            const float fx0 = corner < 2 ? 0.0f : 0.5f, fx1 = corner < 2 ? 0.5f : 1.0f;
            const float fy0 = corner == 0 || corner == 3 ? 0.0f : 0.5f, fy1 = corner == 0 || corner == 3 ? 0.5f : 1.0f;
            FillQuadFromLerps(v, tx0, ty0, tx1, ty1, fx0, fx1, fy0, fy1);
            const int k = (corner + m_FillOrigin) % 4;
            // Each quadrant covers a quarter of the amount. At 0.5 clockwise with origin 0 the
            // values are 2, 1, 0 and -1, clamped to 1, 1, 0 and 0, so the left half is drawn and
            // the right half is skipped by RadialCut.
            const float local = m_FillClockwise ? amount * 4 - static_cast<float>(k) : amount * 4 - static_cast<float>(3 - k);
            // The corner opposite to the quadrant's own is the centre of the rectangle, which the
            // whole fill turns around.
            if (RadialCut(s_FillPositions, s_FillUVs, ImageClamp01(local), m_FillClockwise, (corner + 2) % 4))
                AddQuad(vh, s_FillPositions, c, s_FillUVs);
        }
    }
}

// --- alpha hit test ----------------------------------------------------------------------------

Vector2 Image::MapCoordinate(Vector2 local, Rect rect)
{
    Ref<Sprite> sprite = get_activeSprite();
    const Rect spriteRect = sprite->get_rect();
    // Simple and filled images are stretched evenly, so one scale per axis is enough: 100 in a 200
    // wide rectangle over a 50 pixel sprite is pixel 25.
    if (m_Type == static_cast<int32_t>(ImageType::Simple) || m_Type == static_cast<int32_t>(ImageType::Filled))
        return Vector2(local.x * spriteRect.get_width() / rect.get_width(), local.y * spriteRect.get_height() / rect.get_height());
    const Vector4 border = sprite->get_border();
    const Vector4 adjusted = GetAdjustedBorders(Scaled(border, 1.0f / get_pixelsPerUnit()), rect);
    Vector2 rectSize = rect.get_size();
    Vector2 spriteSize = spriteRect.get_size();
    for (int i = 0; i < 2; ++i)
    {
        float& p = ImageAxisOf(local, i);
        const float rs = ImageAxisOf(rectSize, i), ss = ImageAxisOf(spriteSize, i);
        if (p <= BorderAt(adjusted, i))
            continue;
        if (rs - p <= BorderAt(adjusted, i + 2))
        {
            // Keeps the distance to the far edge: 195 in a width of 200 becomes 59 in a 64 pixel
            // sprite, 5 from the edge in both.
            p -= rs - ss;
            continue;
        }
        if (m_Type == static_cast<int32_t>(ImageType::Sliced))
        {
            // The centre of a sliced image is stretched, so the position is carried over as a
            // fraction. With a width of 200, a 64 pixel sprite and borders of 8, the point 100 is
            // halfway and becomes 32.
            const float t = ImageInverseLerp(BorderAt(adjusted, i), rs - BorderAt(adjusted, i + 2), p);
            p = ImageLerp(BorderAt(border, i), ss - BorderAt(border, i + 2), t);
        }
        else
        {
            p -= BorderAt(adjusted, i);
            // The centre of a tiled image repeats, so the position is wrapped into one tile. With
            // the same sizes, 100 minus the border is 92, which wraps at 48 to 44, and adding the
            // border back gives 52.
            p = ImageRepeat(p, ss - BorderAt(border, i) - BorderAt(border, i + 2));
            p += BorderAt(border, i);
        }
    }
    return local;
}

bool Image::IsRaycastLocationValid(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    const float threshold = m_AlphaHitTestMinimumThreshold;
    // A threshold of 0 or less turns the test off and the whole rectangle counts. Above 1 no alpha
    // value can reach it, so the image is not hit at all. Neither case reads the texture.
    if (threshold <= 0)
        return true;
    if (threshold > 1)
        return false;
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite.IsNull())
        return true;
    Vector2 local;
    if (!ZeruzEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform(), screenPoint, eventCamera, &local))
        return false;
    const Rect r = PixelAlignedRect();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    // The local point is measured from the pivot, but the mapping needs it from the lower left
    // corner: with a pivot of 0.5 and a width of 100, x = -50 becomes 0.
    local.x += pivot.x * r.get_width();
    local.y += pivot.y * r.get_height();
    local = MapCoordinate(local, r);
    const Rect t = sprite->get_textureRect();
    const Vector2 normalized(local.x / t.get_width(), local.y / t.get_height());
    try
    {
        Ref<ZeruzEngine::Texture2D> texture = sprite->get_texture();
        // The sprite may be just one part of its texture, so the fraction is placed inside the
        // texture rectangle first. The clamped interpolation keeps the sample from reaching a
        // neighbouring sprite's area.
        const float u = ImageLerp(t.get_x(), t.get_xMax(), normalized.x) / static_cast<float>(texture->get_width());
        const float v = ImageLerp(t.get_y(), t.get_yMax(), normalized.y) / static_cast<float>(texture->get_height());
        return texture->GetPixelBilinear(u, v).a >= threshold;
    }
    catch (System::Exception* e)
    {
        Ref<System::String> message = e->get_Message();
        LogOnObject("Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot be read. " +
                        (message.Get() != nullptr ? rt::ToUtf8(message.Get()) : std::string()) + " Also make sure to disable sprite packing for this sprite.",
                    this);
        // When the texture cannot be read, the hit counts, so the element keeps responding as if
        // the test were off. The error is logged on this image so it can be found.
        return true;
    }
}

// --- late atlas binding --------------------------------------------------------------------------

void Image::TrackSprite()
{
    Ref<Sprite> sprite = get_activeSprite();
    // A sprite without a texture is taken to be waiting for its atlas. A sprite that has one needs
    // no tracking.
    if (!sprite.IsNull() && sprite->get_texture().IsNull())
    {
        TrackImage(this);
        // Tells OnDisable that a search of the waiting list is needed.
        m_Tracked = true;
    }
}

void Image::TrackImage(Image* image)
{
    // The handler is shared by all images and added once. A second subscription would run it twice
    // for each atlas.
    if (!s_AtlasHandlerRegistered)
    {
        SpriteAtlasManager::add_onAtlasRegistered(SpriteAtlasManager::AtlasCallback::Bind<&Image::OnAtlasRegistered>());
        s_AtlasHandlerRegistered = true;
    }
    if (s_ImagesAwaitingAtlas.Get() == nullptr)
        s_ImagesAwaitingAtlas = rt::New<List<Ref<Image>>>();
    s_ImagesAwaitingAtlas->Add(image);
}

void Image::UntrackImage(Image* image)
{
    if (s_ImagesAwaitingAtlas.Get() == nullptr)
        return;
    for (int32_t i = 0; i < s_ImagesAwaitingAtlas->get_Count(); ++i)
        if (s_ImagesAwaitingAtlas->get_Item(i).Get() == image)
        {
            // Returns right after the removal, because the indices behind it have shifted.
            s_ImagesAwaitingAtlas->RemoveAt(i);
            return;
        }
}

int32_t Image::WaitingEntries(Image* image)
{
    int32_t n = 0;
    if (s_ImagesAwaitingAtlas.Get() != nullptr)
        for (int32_t i = 0; i < s_ImagesAwaitingAtlas->get_Count(); ++i)
            n += s_ImagesAwaitingAtlas->get_Item(i).Get() == image ? 1 : 0;
    return n;
}

void Image::OnAtlasRegistered(Ref<SpriteAtlas> atlas)
{
    if (s_ImagesAwaitingAtlas.Get() == nullptr)
        return;
    // Runs backwards so that removing an entry moves only those already visited.
    for (int32_t i = s_ImagesAwaitingAtlas->get_Count() - 1; i >= 0; --i)
    {
        // MarkAllDirty calls listeners, and these may shorten the list by disabling images, so the
        // index is tested again before it is used.
        if (i >= s_ImagesAwaitingAtlas->get_Count())
            continue;
        Ref<Image> image = s_ImagesAwaitingAtlas->get_Item(i);
        if (atlas->CanBindTo(image->get_activeSprite()))
        {
            // The sprite's texture can be available now, so geometry, layout and material are all
            // done again.
            image->MarkAllDirty();
            s_ImagesAwaitingAtlas->RemoveAt(i);
        }
    }
}

void Image::rt_Describe(rt::ClassBuilder<Image>& b)
{
    // The former name lets data saved with the sprite under m_Frame still load into m_Sprite. The
    // override sprite and the tracking flag are marked as not serialized, since they belong to the
    // running program.
    b.Implements<ILayoutSizeSource>()
        .Implements<IRaycastLocationFilter>()
        .Implements<ZeruzEngine::ISerializationCallbackReceiver>()
        .Field("m_Sprite", &Image::m_Sprite, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::Serialization::FormerlySerializedAsAttribute>()
        .FormerName("m_Frame")
        .Field("m_OverrideSprite", &Image::m_OverrideSprite, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_Type", &Image::m_Type, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_PreserveAspect", &Image::m_PreserveAspect, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_FillCenter", &Image::m_FillCenter, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_FillMethod", &Image::m_FillMethod, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_FillAmount", &Image::m_FillAmount, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_FillClockwise", &Image::m_FillClockwise, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_FillOrigin", &Image::m_FillOrigin, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_AlphaHitTestMinimumThreshold", &Image::m_AlphaHitTestMinimumThreshold, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Tracked", &Image::m_Tracked, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_UseSpriteMesh", &Image::m_UseSpriteMesh, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Ctor<&Image::Ctor>()
        .Method<&Image::IsRaycastLocationValid>("IsRaycastLocationValid", rt::kMethodPublic)
        .Method<&Image::OnBeforeSerialize>("OnBeforeSerialize", rt::kMethodPublic)
        .Method<&Image::OnAfterDeserialize>("OnAfterDeserialize", rt::kMethodPublic)
        .Method<&Image::OnAtlasRegistered>("OnAtlasRegistered");
}

// --- raw image -------------------------------------------------------------------------------------

void RawImage::Ctor()
{
    // The whole texture by default.
    m_UVRect = Rect(0, 0, 1, 1);
    MaskedGraphic::Ctor();
    set_usesLegacyMeshBuild(false);
}

void RawImage::set_texture(Ref<Texture> value)
{
    if (ZeruzEngine::Object::op_Equality(m_Texture.Get(), value.Get()))
        return;
    m_Texture = value;
    // OnPopulateMesh scales the UVs by the texture's size, so another texture needs new vertices
    // as well as a new material pass.
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (m_UVRect.get_x() == value.get_x() && m_UVRect.get_y() == value.get_y() && m_UVRect.get_width() == value.get_width() &&
        m_UVRect.get_height() == value.get_height())
        return;
    m_UVRect = value;
    // The UV rectangle ends up only in the vertices, so the material stays as it is.
    MarkVerticesDirty();
}

Ref<Texture> RawImage::get_mainTexture()
{
    // The image's own texture comes first, then the material's, then the white one, so a raw image
    // without a texture shows as a plain coloured quad.
    if (!m_Texture.IsNull())
        return m_Texture;
    Ref<Material> material = get_material();
    if (!material.IsNull() && !material->get_mainTexture().IsNull())
        return material->get_mainTexture();
    return s_WhiteTexture;
}

void RawImage::OnPopulateMesh(Ref<VertexHelper> helper)
{
    Ref<Texture> tex = get_mainTexture();
    helper->Clear();
    // Returns after Clear, so without a texture the mesh is empty and not the previous graphic's.
    if (tex.IsNull())
        return;
    const Rect r = PixelAlignedRect();
    const float x0 = r.get_x(), y0 = r.get_y(), x1 = r.get_xMax(), y1 = r.get_yMax();
    const Vector2 texel = tex->get_texelSize();
    // Usually 1, since a texel is 1 / width: 256 * (1 / 256). A texture that reports another texel
    // size has its UVs scaled to match.
    const float sx = static_cast<float>(tex->get_width()) * texel.x;
    const float sy = static_cast<float>(tex->get_height()) * texel.y;
    const Color32 c = Color32::FromColor(get_color());
    const Rect uv = m_UVRect;
    helper->AddVertex(Vector3(x0, y0, 0), c, Vector2(uv.get_xMin() * sx, uv.get_yMin() * sy));
    helper->AddVertex(Vector3(x0, y1, 0), c, Vector2(uv.get_xMin() * sx, uv.get_yMax() * sy));
    helper->AddVertex(Vector3(x1, y1, 0), c, Vector2(uv.get_xMax() * sx, uv.get_yMax() * sy));
    helper->AddVertex(Vector3(x1, y0, 0), c, Vector2(uv.get_xMax() * sx, uv.get_yMin() * sy));
    helper->AddTriangle(0, 1, 2);
    helper->AddTriangle(2, 3, 0);
}

void RawImage::SnapToNativeSize()
{
    Ref<Texture> tex = get_mainTexture();
    if (tex.IsNull())
        return;
    // Only the visible part counts: a 256 pixel wide texture with a UV width of 0.5 gives 128.
    // Unlike Image, the size is in texture pixels, without pixels per unit.
    const float w = std::nearbyint(static_cast<float>(tex->get_width()) * m_UVRect.get_width());
    const float h = std::nearbyint(static_cast<float>(tex->get_height()) * m_UVRect.get_height());
    Ref<RectTransform> rect = get_rectTransform();
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(w, h));
}

void RawImage::rt_Describe(rt::ClassBuilder<RawImage>& b)
{
    // The former name lets data saved under m_Tex still load into m_Texture.
    b.Field("m_Texture", &RawImage::m_Texture, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::Serialization::FormerlySerializedAsAttribute>()
        .FormerName("m_Tex")
        .Field("m_UVRect", &RawImage::m_UVRect, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Ctor<&RawImage::Ctor>();
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::Image)
ZERUZ_REGISTER(ZeruzUI::RawImage)
