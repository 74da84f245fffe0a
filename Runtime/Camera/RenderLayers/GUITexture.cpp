/*
 * Draws a textured rectangle, either as one quad or as a bordered grid of nine cells, with its
 * edges snapped to device pixels. Snapping reads one shared state, made of a GUI matrix, its
 * inverse and a screen size, which has to be set before drawing; while the size is not positive,
 * points pass through unsnapped. A draw loads the built-in materials if needed, fills and releases
 * a dynamic vertex chunk, writes texture and rectangle properties into the material, and then
 * draws that chunk for each selected pass.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/TextureBindingAnswers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Position, colour and the first texture coordinate: 12 + 4 + 8 bytes.
StaticVertexFormat s_GUIVertexFormat(25u);

// The field order is the memory layout the GPU reads: position at byte 0, colour at 12, texture
// coordinate at 16. It has to stay in step with the channels listed in GUIVertexFormat.
struct GUIVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "the GUI vertex is 24 bytes");

// Shared by every GUI draw in the process. The matrices start as identity and the screen size as
// 0, which GUIPixelSnapPoint takes as a sign not to snap.
struct GUITextureState
{
    Matrix4x4f matrix;
    Matrix4x4f inverse;
    float screenWidth = 0, screenHeight = 0;
    Material* textureMaterial = nullptr;
    Shader* textureShader = nullptr;
    Material* roundedMaterial = nullptr;
    Shader* roundedShader = nullptr;
    GUITextureState()
    {
        matrix.SetIdentity();
        inverse.SetIdentity();
    }
};
GUITextureState& GUIState()
{
    static GUITextureState s_State;
    return s_State;
}

struct GUIPropertyIds
{
    TexturePropertyNames mainTex;
    FastPropertyName rect{"_Rect"};
    FastPropertyName borderWidths{"_BorderWidths"};
    FastPropertyName cornerRadiuses{"_CornerRadiuses"};
    FastPropertyName manualSRGB{"_ManualTex2SRGB"};
    GUIPropertyIds()
    {
        mainTex.texture = FastPropertyName("_MainTex");
        mainTex.scaleOffset = FastPropertyName("_MainTex_ST");
        mainTex.texelSize = FastPropertyName("_MainTex_TexelSize");
        mainTex.hdr = FastPropertyName("_MainTex_HDR");
    }
};
// Built on first use and then kept, so the property names are looked up once instead of on each
// draw.
const GUIPropertyIds& GUIIds()
{
    static const GUIPropertyIds s_Ids;
    return s_Ids;
}

// Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 = 0, but 6 & 5 = 4. Zero and
// negative values answer false.
bool GUIIsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Applies the top three rows with an implied w of 1 and no perspective divide, so results are
// right only for affine matrices such as an orthographic projection.
void GUITransformPoint(const Matrix4x4f& m, float x, float y, float z, float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * x + m.Get(r, 1) * y + m.Get(r, 2) * z + m.Get(r, 3);
}

Shader* FindGUIShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

MeshVertexFormat* GUIVertexFormat()
{
    if (MeshVertexFormat* format = s_GUIVertexFormat.GetVertexFormat())
        return format;
    // Before the device resolved the static formats: the same layout.
    ChannelInfo channels[kVertexChannelCount];
    channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    channels[kVertexChannelColor] = ChannelInfo{0, 12, kVertexFormatUNorm8Color, 4};
    channels[kVertexChannelTexCoord0] = ChannelInfo{0, 16, kVertexFormatFloat, 2};
    return GetMeshVertexFormatManager().GetVertexFormat(channels);
}

// Gives a sheet that can be written without changing data shared with other materials. The
// properties are built first if needed, then unshared, and the data pointer is fetched again
// afterwards because unsharing may replace it.
ShaderPropertySheet& PrepareGUIMaterialForWriting(Material& material)
{
    if (material.GetSharedMaterialData() == nullptr || !material.GetSharedMaterialData()->IsBuilt())
        material.BuildProperties();
    material.UnshareMaterialData();
    // The material owns its data now: it may write the sheet, and its
    // cached state keys are rebuilt before the next pass.
    SharedMaterialData* data = const_cast<SharedMaterialData*>(material.GetSharedMaterialData());
    data->flags |= kSharedMaterialStaleKeys;
    return data->properties;
}
}  // namespace

// The two matrices have to be inverses of each other: snapping goes forward through one and back
// through the other, so a mismatched pair would move points.
void SetGUIMatrices(const Matrix4x4f& matrix, const Matrix4x4f& inverse)
{
    GUIState().matrix = matrix;
    GUIState().inverse = inverse;
}

void SetGUIScreenSize(float width, float height)
{
    GUIState().screenWidth = width;
    GUIState().screenHeight = height;
}

const Matrix4x4f& GetGUIMatrix() { return GUIState().matrix; }
GUIPoint GetGUIScreenSize() { return GUIPoint{GUIState().screenWidth, GUIState().screenHeight}; }

// The initialiser list saves the device's and the GUI state's current values before the body
// overwrites them; the destructor puts them back.
GUIPixelSpaceScope::GUIPixelSpaceScope(GfxDevice& device, int width, int height)
    : m_Device(device),
      m_World(device.GetWorldMatrix()),
      m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix()),
      m_GUIMatrix(GUIState().matrix),
      m_GUIInverse(GUIState().inverse),
      m_Viewport(device.GetViewport()),
      m_ScreenWidth(GUIState().screenWidth),
      m_ScreenHeight(GUIState().screenHeight)
{
    Matrix4x4f projection, inverse, identity;
    // Bottom is the height and top is 0, so y grows downwards and one GUI unit is one pixel of the
    // target.
    projection.SetOrtho(0.0f, float(width), float(height), 0.0f, -1.0f, 100.0f);
    // The identity stands in when the projection has no inverse. With a zero width or height the
    // snapping code returns before it reads either matrix.
    if (!InvertMatrix4x4Full(projection, inverse))
        inverse.SetIdentity();
    identity.SetIdentity();
    device.SetViewport(RectInt{0, 0, width, height});
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    SetGUIMatrices(projection, inverse);
    SetGUIScreenSize(float(width), float(height));
}

// Restores exactly what the constructor saw, so nested scopes have to end in reverse order of
// their creation.
GUIPixelSpaceScope::~GUIPixelSpaceScope()
{
    SetGUIScreenSize(m_ScreenWidth, m_ScreenHeight);
    SetGUIMatrices(m_GUIMatrix, m_GUIInverse);
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    m_Device.SetViewport(m_Viewport);
}

// Falls back to the back buffer when no colour surface is active or the active one has an empty
// side. Without any surface both sizes are 0.
void GetActiveGUITargetSize(GfxDevice& device, int& width, int& height)
{
    RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(0);
    if (surface == nullptr || surface->width == 0 || surface->height == 0)
        surface = device.GetBackBufferColorSurface();
    width = surface != nullptr ? int(surface->width) : 0;
    height = surface != nullptr ? int(surface->height) : 0;
}

// Returns the snapped point in GUI space and, through the optional pointer, its pixel position.
// The point goes through the matrix to clip space, is scaled from -1..1 to pixels, floored, and
// taken back through the inverse. In a 100-wide pixel-space scope, x = 10.6 becomes floor(10.6 +
// 0.48) = 11.
GUIPoint GUIPixelSnapPoint(GUIPoint p, GUIPoint* pixel)
{
    const GUITextureState& s = GUIState();
    if (!(s.screenWidth > 0.0f) || !(s.screenHeight > 0.0f))
    {
        if (pixel != nullptr)
            *pixel = p;
        return p;
    }
    float clip[3];
    GUITransformPoint(s.matrix, p.x, p.y, 0.0f, clip);
    // Slightly under one half, so a coordinate midway between pixels goes down steadily instead of
    // flickering with rounding noise: 10.5 + 0.48 = 10.98 floors to 10.
    const float half = 0.47999998927116394f;
    const float px = std::floor(s.screenWidth * ((clip[0] + 1.0f) * 0.5f) + half);
    const float py = std::floor(s.screenHeight * ((clip[1] + 1.0f) * 0.5f) + half);
    if (pixel != nullptr)
        *pixel = GUIPoint{px, py};
    float back[3];
    // The clip z from the forward transform is reused so that the inverse lands back on the plane
    // the point came from.
    GUITransformPoint(s.inverse, px / s.screenWidth * 2.0f - 1.0f, py / s.screenHeight * 2.0f - 1.0f, clip[2], back);
    return GUIPoint{back[0], back[1]};
}

// Snaps two opposite corners rather than a corner and a size, so rectangles that share an edge
// still share it afterwards. For x 10.6 and width 5.2 the edges 10.6 and 15.8 become 11 and 16, a
// width of 5. Under a matrix that flips y, the height in pixelRect comes out negative.
GUIRect GUIPixelSnapRect(const GUIRect& r, GUIRect* pixelRect)
{
    GUIPoint pixelA, pixelB;
    const GUIPoint a = GUIPixelSnapPoint(GUIPoint{r.x, r.y}, &pixelA);
    const GUIPoint b = GUIPixelSnapPoint(GUIPoint{r.x + r.width, r.y + r.height}, &pixelB);
    if (pixelRect != nullptr)
        *pixelRect = GUIRect{pixelA.x, pixelA.y, pixelB.x - pixelA.x, pixelB.y - pixelA.y};
    return GUIRect{a.x, a.y, b.x - a.x, b.y - a.y};
}

// Sets the same shared state as GUIPixelSpaceScope but leaves the device alone and restores
// nothing; the values hold until something sets them again.
void SetDevicePixelAlignment(int width, int height, const Matrix4x4f& matrix, const Matrix4x4f& inverse)
{
    SetGUIMatrices(matrix, inverse);
    SetGUIScreenSize(float(width), float(height));
}

GUIRect AlignRectToDevicePixels(const GUIRect& r) { return GUIPixelSnapRect(r); }
GUIPoint AlignPointToDevicePixels(GUIPoint p) { return GUIPixelSnapPoint(p); }

// Each material is created once. If its shader is not found the pointer stays null, and the next
// call tries again.
void LoadGUIShaders()
{
    GUITextureState& s = GUIState();
    if (s.textureMaterial == nullptr)
    {
        if (Shader* shader = FindGUIShader("Hidden/Internal-GUITexture"))
        {
            s.textureMaterial = Material::CreateMaterial(shader, 61);
            s.textureShader = shader;
        }
    }
    if (s.roundedMaterial == nullptr)
    {
        if (Shader* shader = FindGUIShader("Hidden/Internal-GUIRoundedRect"))
        {
            s.roundedMaterial = Material::CreateMaterial(shader, 61);
            s.roundedShader = shader;
        }
    }
}

Material* GetGUITextureMaterial() { return GUIState().textureMaterial; }
Material* GetGUIRoundedRectMaterial() { return GUIState().roundedMaterial; }

// Only drops the pointers and destroys nothing. The next LoadGUIShaders finds them null and
// creates the materials anew.
void ForgetGUIShaders()
{
    GUITextureState& s = GUIState();
    s.textureMaterial = s.roundedMaterial = nullptr;
    s.textureShader = s.roundedShader = nullptr;
}

// Binds the texture and sets the scale that maps 0..1 onto its used part. A null texture, or one
// without binding facts, is bound as null with a scale of 1.
void SetGUITextureProperties(ShaderPropertySheet& sheet, Object* texture)
{
    const GUIPropertyIds& ids = GUIIds();
    TextureBindingAnswers answers;
    const bool known = texture != nullptr && GetTextureBindingFacts(texture->GetInstanceID(), answers.facts);
    sheet.SetTexture(ids.mainTex, known ? &answers : nullptr);
    sheet.SetFloat(ids.manualSRGB, 0, IsShaderColorSpaceLinear() ? 1.0f : 0.0f);
    // A material whose sheet has no _MainTex has no scale to set.
    if (sheet.FindProperty(ids.mainTex.texture) < 0)
        return;
    const TextureBindingFacts& f = answers.facts;
    // Non-power-of-two 2D textures the device holds enlarged are sampled
    // from the used corner only (lightmap format 6 textures excepted).
    if (known && f.dimension == 2 && (!GUIIsPowerOfTwo(f.dataWidth) || !GUIIsPowerOfTwo(f.dataHeight)) &&
        (f.deviceWidth != f.dataWidth || f.deviceHeight != f.dataHeight) && f.usageMode != 6)
    {
        // The sizes are shifted down by the mip reduction so that both describe the largest mip
        // level in use; with a single level there is no reduction to apply.
        const int shift = f.mipCount > 1 ? f.mipReduction : 0;
        const int deviceW = f.deviceWidth >> shift, deviceH = f.deviceHeight >> shift;
        // Data of 100 by 60 held in a 128 by 64 device texture gives 100 / 128 = 0.78125 and 60 /
        // 64 = 0.9375. A device size shifted down to 0 uses 1 instead of dividing by zero.
        const float sx = deviceW < 1 ? 1.0f : float(f.dataWidth >> shift) / float(deviceW);
        const float sy = deviceH < 1 ? 1.0f : float(f.dataHeight >> shift) / float(deviceH);
        sheet.SetTextureWithScaleOffset(ids.mainTex, &answers, sx, sy, 0.0f, 0.0f, false);
    }
    else
        sheet.SetTextureScaleOffset(ids.mainTex, 1.0f, 1.0f, 0.0f, 0.0f);
}

// Writes the snapped rectangle, corner radii and border widths, each limited to what the rectangle
// can hold. The radii are computed first because the border limits depend on them.
void SetGUIRectProperties(ShaderPropertySheet& sheet, const GUIRect& rect, const GUIVector4& borderWidths, const GUIVector4& cornerRadiuses)
{
    const GUIPropertyIds& ids = GUIIds();
    const GUIRect r = GUIPixelSnapRect(rect);
    const float rectValues[4] = {r.x, r.y, std::max(r.width, 0.0f), std::max(r.height, 0.0f)};
    sheet.SetArray(ids.rect, kShaderPropFloat, rectValues, 4);
    // A radius can reach half the shorter side at most: in a 100 by 40 rectangle, 30 is cut to 20.
    // The outer max keeps the limit from going below 0, since std::clamp is undefined when its
    // upper bound is under its lower one.
    const float limit = std::max(std::min(r.width, r.height) * 0.5f, 0.0f);
    const float radii[4] = {std::clamp(cornerRadiuses.x, 0.0f, limit), std::clamp(cornerRadiuses.y, 0.0f, limit),
                            std::clamp(cornerRadiuses.z, 0.0f, limit), std::clamp(cornerRadiuses.w, 0.0f, limit)};
    sheet.SetArray(ids.cornerRadiuses, kShaderPropFloat, radii, 4);
    float widths[4];
    // All four widths at zero mean a filled rectangle: each border is made as wide as the whole
    // side, so no interior is left.
    if (borderWidths.x == 0 && borderWidths.y == 0 && borderWidths.z == 0 && borderWidths.w == 0)
    {
        widths[0] = widths[2] = r.width;
        widths[1] = widths[3] = r.height;
    }
    else
    {
        // An upper bound below 0 (a radius beyond the side) leaves 0.
        const float given[4] = {borderWidths.x, borderWidths.y, borderWidths.z, borderWidths.w};
        // Entries x and z are measured against the width, y and w against the height. With a width
        // of 100 and a radius of 20, a given width of 90 is cut to 80.
        const float sides[4] = {r.width, r.height, r.width, r.height};
        for (int i = 0; i < 4; ++i)
            widths[i] = std::max(0.0f, std::min(given[i], sides[i] - radii[i]));
    }
    sheet.SetArray(ids.borderWidths, kShaderPropFloat, widths, 4);
}

// The other overloads end up here. Borders are given in texels of the source and drawn at that
// many GUI units, so the corner cells keep their size while the middle stretches. A null material
// selects the built-in one, and a negative pass draws every pass.
void DrawGUITexture(const GUIRect& screenRect, Object* texture, const GUIRect& sourceRect, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, uint32_t color, const GUIVector4& borderWidths, const GUIVector4& cornerRadiuses, Material* material,
                    int pass)
{
    LoadGUIShaders();
    TextureBindingFacts facts;
    if (texture == nullptr || !GetTextureBindingFacts(texture->GetInstanceID(), facts))
    {
        DebugStringToFile("DrawGUITexture: texture is null", 0, __FILE__, __LINE__, kError);
        return;
    }
    // The share of the texture's coordinate range that its data covers. With a texel size of 1/128
    // and 100 data texels it is 0.78125, so a source rectangle of 0..1 stays within the data.
    const float scaleX = facts.texelSizeX * float(facts.dataWidth), scaleY = facts.texelSizeY * float(facts.dataHeight);
    const GUIRect snapped = GUIPixelSnapRect(screenRect);
    const float left = snapped.x, top = snapped.y, right = snapped.x + snapped.width, bottom = snapped.y + snapped.height;
    const float uLeft = scaleX * sourceRect.x, uRight = scaleX * (sourceRect.x + sourceRect.width);
    // The source rectangle's y starts at the image's bottom, whereas screen y grows downwards;
    // vBottom is therefore paired with the larger screen y.
    const float vBottom = scaleY * sourceRect.y, vTop = scaleY * (sourceRect.y + sourceRect.height);

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    const bool bordered = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    // The bordered grid has 4 x 4 vertices and 3 x 3 cells of two triangles: 9 x 6 = 54 indices.
    // The plain quad needs 4 and 6.
    const uint32_t vertexCount = bordered ? 16u : 4u, indexCount = bordered ? 54u : 6u;
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (!vbo.GetChunk(sizeof(GUIVertex), vertexCount, 2, indexCount, 0, &vertexData, &indexData))
        return;
    GUIVertex* v = static_cast<GUIVertex*>(vertexData);
    uint16_t* ix = static_cast<uint16_t*>(indexData);
    if (!bordered)
    {
        v[0] = GUIVertex{left, bottom, 0, color, uLeft, vBottom};
        v[1] = GUIVertex{right, bottom, 0, color, uRight, vBottom};
        v[2] = GUIVertex{left, top, 0, color, uLeft, vTop};
        v[3] = GUIVertex{right, top, 0, color, uRight, vTop};
        // Both triangles wind the same way, and in the same order as the grid cells below.
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(ix, quad, sizeof(quad));
    }
    else
    {
        // The inner edges are snapped as well, so the seams between cells fall on whole pixels
        // like the outer edges.
        const GUIPoint innerA = GUIPixelSnapPoint(GUIPoint{left + float(leftBorder), bottom - float(bottomBorder)});
        const GUIPoint innerB = GUIPixelSnapPoint(GUIPoint{right - float(rightBorder), top + float(topBorder)});
        const float xs[4] = {left, innerA.x, innerB.x, right};
        const float ys[4] = {bottom, innerA.y, innerB.y, top};
        // A border is converted from texels to texture coordinates: 4 texels at a texel size of
        // 1/64 add 0.0625 to uLeft.
        const float us[4] = {uLeft, uLeft + float(leftBorder) * facts.texelSizeX, uRight - float(rightBorder) * facts.texelSizeX, uRight};
        const float vs[4] = {vBottom, vBottom + float(bottomBorder) * facts.texelSizeY, vTop - float(topBorder) * facts.texelSizeY, vTop};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                v[r * 4 + c] = GUIVertex{xs[c], ys[r], 0, color, us[c], vs[r]};
        int n = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                // k is the cell's first vertex, and k + 4 is the one in the next row. For r = 1
                // and c = 2, k is 6 and the indices are 6, 10, 7, 7, 10, 11.
                const uint16_t k = uint16_t(4 * r + c);
                const uint16_t cell[6] = {k, uint16_t(k + 4), uint16_t(k + 1), uint16_t(k + 1), uint16_t(k + 4), uint16_t(k + 5)};
                std::memcpy(ix + n, cell, sizeof(cell));
                n += 6;
            }
    }
    // The chunk's memory is handed back here, so v and ix must not be written after this; the
    // draws below use the released chunk.
    vbo.ReleaseChunk(vertexCount, indexCount);

    Material* drawn = material != nullptr ? material : GUIState().textureMaterial;
    if (drawn == nullptr)
    {
        DebugStringToFile("DrawGUITexture: material is null", 0, __FILE__, __LINE__, kError);
        return;
    }
    // The values go into the drawn material itself, including one the caller passed in, and stay
    // there after the draw.
    ShaderPropertySheet& sheet = PrepareGUIMaterialForWriting(*drawn);
    SetGUITextureProperties(sheet, texture);
    // Takes the unsnapped rectangle because SetGUIRectProperties does its own snapping.
    SetGUIRectProperties(sheet, screenRect, borderWidths, cornerRadiuses);

    const int passCount = drawn->GetPassCount();
    // A pass number that is too high is only logged here. The loop below then matches no pass, so
    // nothing is drawn.
    if (pass >= passCount)
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass,
                                drawn->GetName(), passCount);
    MeshVertexFormat* format = GUIVertexFormat();
    Shader* shader = drawn->GetShader();
    const int subShader = shader != nullptr ? int(shader->GetActiveSubShaderIndex()) : 0;
    for (int i = 0; i < passCount; ++i)
    {
        if (pass >= 0 && pass != i)
            continue;
        // SetPass answers the vertex channels the pass reads, or -1 when it cannot be used, in
        // which case only that pass is skipped. The channels select the vertex declaration, so it
        // can differ between passes over the same chunk.
        const int channels = drawn->SetPass(i, GetDefaultPassContext(), subShader);
        if (channels == -1 || format == nullptr)
            continue;
        vbo.DrawChunk(format->GetVertexDeclaration(GetGfxDevice(), uint32_t(channels)));
    }
}

// Draws the whole texture without a grid: the source rectangle is 0..1 on both axes and all four
// borders are 0.
void DrawGUITexture(const GUIRect& screenRect, Object* texture, uint32_t color, Material* material, int pass)
{
    DrawGUITexture(screenRect, texture, GUIRect{0, 0, 1, 1}, 0, 0, 0, 0, color, GUIVector4{}, GUIVector4{}, material, pass);
}

// Splits the whole texture into the nine-cell grid; if all four borders are 0 it draws the same
// single quad as the overload above.
void DrawGUITexture(const GUIRect& screenRect, Object* texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder,
                    uint32_t color, Material* material, int pass)
{
    DrawGUITexture(screenRect, texture, GUIRect{0, 0, 1, 1}, leftBorder, rightBorder, topBorder, bottomBorder, color, GUIVector4{},
                   GUIVector4{}, material, pass);
}
