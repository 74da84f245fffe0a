// Text generation: rich-text tags, the layout of a UTF-16 text into glyph
// quads (grouped by material) with one cursor record per character and one
// record per line, wrapping, truncation, tabs, alignment, kerning, and the
// scripted generator's populate with anchoring and best fit.
//
// Thread rule: main thread (glyph requests may rebuild font textures).
#pragma once
#include <cfloat>
#include <cstdint>
#include <vector>

#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/Math/ColorRGBA32.h"

namespace TextRendering
{
class Font;

enum RichTextTagFlags : uint32_t
{
    kTagBold = 1,
    kTagItalic = 2,
    kTagColor = 4,
    kTagSize = 8,
    kTagMaterial = 0x10,
    kTagQuad = 0x20,
    kTagClosing = 0x8000,
};

struct RichTextTag
{
    int32_t start = 0;
    int32_t length = 0;
    ColorRGBA32 colour{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    Rectf quad{0, 0, 1, 1};
    uint32_t flags = 0;
};

struct FormatState
{
    int32_t style = 0;
    ColorRGBA32 colour{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    Rectf quad{0, 0, 1, 1};
};

// The vertex of cached generators and text meshes (24 bytes).
struct LayoutVertex
{
    float x = 0, y = 0, z = 0;
    ColorRGBA32 colour;
    float u = 0, v = 0;
};
static_assert(sizeof(LayoutVertex) == 24, "text vertex stride");

struct UIVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
    ColorRGBA32 colour;
    float uv0[2], uv1[2], uv2[2], uv3[2];
};
static_assert(sizeof(UIVertex) == 76, "UI vertex layout");

struct UICharInfo
{
    float x, y;
    float width;
};

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};

struct TextPoint
{
    float x = 0, y = 0;
};

enum : int32_t { kMaxTextMaterials = 8 };

// Tags of a text; empty when the tags do not nest.
std::vector<RichTextTag> ParseRichTextTags(const uint16_t* text, size_t length);

// A width from stored or computed floats as an int: NaN is 0, values past
// the int range stop at its ends (a converted out-of-range float is
// undefined).
inline int32_t SaturatedLayoutWidth(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

enum TextLayoutFlags : uint32_t { kLayoutPixelCorrect = 1, kLayoutGenerateOutOfBounds = 2, kLayoutAlignByGeometry = 4 };

class TextLayout
{
public:
    TextLayout(const uint16_t* text, size_t length, FontImpl* font, ColorRGBA32 colour, int size, float width, float height, bool richText,
               int32_t style, float scale, float lineSpacing, float roundUnit, float ratio, int32_t alignment, int32_t tabSpaces, uint32_t flags,
               std::vector<LayoutVertex>& vertices);

    void Prepare();
    bool LayoutCharacters();
    void GroupByMaterial();
    // x, top, width, height.
    Rectf GetTextRect() const;

    const std::vector<TextPoint>& GetCursorPositions() const { return m_Cursor; }
    const std::vector<float>& GetCharacterWidths() const { return m_Widths; }
    const std::vector<std::vector<int32_t>>& GetMaterialQuads() const { return m_MaterialQuads; }
    const std::vector<UILineInfo>& GetLines() const { return m_Lines; }
    // Character records kept (text length + 1 unless lines were dropped).
    size_t GetCharacterCount() const { return m_CharCount; }
    bool NoForcedBreak() const { return m_NoForcedBreak; }
    bool FitsInHeight() const { return m_FitsInHeight; }
    int GetPixelSize() const { return m_PixelSize; }

private:
    float Round(float v) const;
    const FormatState& Format() const { return m_Formats.back(); }
    int SizeInForce() const;
    bool ApplyTags();
    bool AddGlyph(uint16_t c);
    void AddSpace();
    bool AddTab();
    bool NewLine();
    bool WrapLine();
    bool FinishLine(int32_t first, int32_t end, float& advance);
    void AlignLine(int32_t first, int32_t lastVisible, int32_t last);
    void EmitEmptyQuad(int32_t index, float x0, float x1);
    void MoveCharacters(int32_t first, int32_t last, float dx, float dy);

    std::vector<uint16_t> m_Text;
    FontImpl* m_Font;
    ColorRGBA32 m_Colour;
    int m_PixelSize;
    float m_Scale, m_Ratio, m_RoundUnit;
    bool m_PixelCorrect;
    int32_t m_Alignment;
    float m_MaxWidth, m_MaxHeight;
    bool m_RichText;
    int32_t m_Style;
    int32_t m_TabWidth;
    float m_LineSpacing;
    bool m_GenerateOutOfBounds, m_AlignByGeometry;

    std::vector<RichTextTag> m_Tags;
    size_t m_NextTag = 0;
    std::vector<FormatState> m_Formats;
    int32_t m_Index = 0;
    int32_t m_PrevChar = -1;
    int32_t m_LineStart = 0, m_LastVisible = 0, m_Mark = 0;
    float m_WordStartX = 0;
    int32_t m_Blanks = 0;
    float m_X = 0, m_Y = 0, m_Z = 0;
    float m_LineWidth = 0, m_WordWidth = 0, m_Widest = 0;
    float m_Top = FLT_MAX, m_Bottom = 0, m_PrevDescent = 0;
    bool m_Ok = true, m_NoForcedBreak = true, m_FitsInHeight = true;
    std::vector<std::vector<int32_t>> m_MaterialQuads;
    std::vector<TextPoint> m_Cursor;
    std::vector<float> m_Widths;
    std::vector<float> m_LineSizes;
    std::vector<UILineInfo> m_Lines;
    size_t m_CharCount = 0;
    std::vector<LayoutVertex>& m_Vertices;
};

// Offset of a laid-out text rectangle inside extents by anchor and pivot.
TextPoint ComputeAnchorOffset(float extentsWidth, float extentsHeight, const Rectf& textRect, int32_t anchor, TextPoint pivot, bool round);

// The engine object behind the scripted text generator.
class NativeTextGenerator
{
public:
    bool Populate(const uint16_t* text, size_t length, Font* font, ColorRGBA32 colour, int fontSize, float scaleFactor, float lineSpacing,
                  int32_t style, bool richText, bool bestFit, int bestFitMinSize, int bestFitMaxSize, int32_t verticalOverflow,
                  int32_t horizontalOverflow, bool updateBounds, int32_t anchor, float extentsWidth, float extentsHeight, float pivotX,
                  float pivotY, bool generateOutOfBounds, bool alignByGeometry, uint32_t& error);

    size_t GetCharacterCount() const { return m_Populated ? m_Characters.size() : 0; }
    size_t GetLineCount() const { return m_Populated ? m_Lines.size() : 0; }
    Rectf GetRectExtents() const { return Rectf{0, 0, m_RectWidth, m_RectHeight}; }
    int GetFontSizeUsedForBestFit() const { return m_FontSizeUsedForBestFit; }
    const std::vector<UIVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<UICharInfo>& GetCharacters() const { return m_Characters; }
    const std::vector<UILineInfo>& GetLines() const { return m_Lines; }

private:
    std::vector<UIVertex> m_Vertices;
    std::vector<UICharInfo> m_Characters;
    std::vector<UILineInfo> m_Lines;
    bool m_Populated = false;
    float m_RectWidth = 0, m_RectHeight = 0;
    int m_FontSizeUsedForBestFit = 0;
};
} // namespace TextRendering
