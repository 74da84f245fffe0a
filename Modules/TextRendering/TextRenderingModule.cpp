/*
 * Keeps finished text layouts in a list and returns an existing one when text and format match, so
 * repeated requests skip the layout work. A cached generator can draw its quads one material at a
 * time and convert between character indices and cursor positions. Entries disappear when they
 * stay unused too long, and all of them are flushed on a level load, a font texture change,
 * graphics device shutdown and module end. References to generators must therefore not be held
 * across those events. The module start and end functions connect this cache to the engine's
 * callbacks.
 */
#include "Modules/TextRendering/Public/TextRendering.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace TextRendering
{
namespace
{
std::vector<std::unique_ptr<CachedTextGenerator>>& GeneratorCache()
{
    // Entries are held by pointer so that references handed out stay valid when the vector grows
    // or other entries are erased.
    static std::vector<std::unique_ptr<CachedTextGenerator>> s_Cache;
    return s_Cache;
}

VertexDeclaration* TextVertexDeclaration(GfxDevice& device, uint32_t channels)
{
    // These offsets must match LayoutVertex: 12 bytes of position, 4 of colour and 8 of texture
    // coordinates make its 24 bytes.
    ChannelInfo layout[kVertexChannelCount];
    layout[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout[kVertexChannelColor] = ChannelInfo{0, 12, kVertexFormatUNorm8, 4};
    layout[kVertexChannelTexCoord0] = ChannelInfo{0, 16, kVertexFormatFloat, 2};
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(layout);
    return format != nullptr ? format->GetVertexDeclaration(device, channels) : nullptr;
}

Font* s_CachedDefaultFont = nullptr;
bool s_DefaultFontLookedUp = false;

FontImpl* DefaultFontImpl()
{
    if (!s_DefaultFontLookedUp)
    {
        // Set even if no font is found, so a null result sticks until the module end clears the
        // flag.
        s_DefaultFontLookedUp = true;
        s_CachedDefaultFont = GetDefaultFont();
    }
    return s_CachedDefaultFont != nullptr ? &s_CachedDefaultFont->GetImpl() : nullptr;
}
} // namespace

CachedTextGenerator::~CachedTextGenerator()
{
    ReleaseBuffers();
}

void CachedTextGenerator::ReleaseBuffers()
{
    // CreateBuffers sets bufferDevice only once both buffers exist, so buffers are deleted through
    // the device that made them. A repeated call finds null and does nothing.
    if (bufferDevice != nullptr)
    {
        if (vertexBuffer != nullptr)
            bufferDevice->DeleteBuffer(vertexBuffer);
        if (indexBuffer != nullptr)
            bufferDevice->DeleteBuffer(indexBuffer);
    }
    vertexBuffer = indexBuffer = nullptr;
    bufferDevice = nullptr;
}

void CachedTextGenerator::Generate(FontImpl* fontImpl)
{
    // The generator's scale is passed as the layout's rounding unit, while the layout's own scale
    // and ratio stay 1. FLT_MAX leaves the height unlimited. The layout writes its quads straight
    // into the vertices member.
    TextLayout layout(text.data(), text.size(), fontImpl, colour, size, wrapWidth, FLT_MAX, richText, style, 1.0f, lineSpacing, scale, 1.0f,
                      alignment, SaturatedLayoutWidth(tabSize), pixelCorrect ? kLayoutPixelCorrect : 0u, vertices);
    layout.Prepare();
    layout.LayoutCharacters();
    // Grouping needs the finished quads, so it follows the layout. It is also what lets Draw find
    // a material by quad counts alone.
    layout.GroupByMaterial();
    textRect = layout.GetTextRect();
    // The kept character count can be lower than the number of cursor records when lines were
    // dropped, so only the smaller count is copied.
    cursorPositions.assign(layout.GetCursorPositions().begin(),
                           layout.GetCursorPositions().begin() + long(std::min(layout.GetCharacterCount(), layout.GetCursorPositions().size())));
    quadsPerMaterial.clear();
    for (const std::vector<int32_t>& list : layout.GetMaterialQuads())
        quadsPerMaterial.push_back(int32_t(list.size()));
}

TextPoint CachedTextGenerator::GetOrigin(const Rectf& rect) const
{
    TextPoint o;
    if (anchor >= 0 && anchor <= 8)
    {
        // Anchors 0 to 8 run row by row from the top left. Anchor 5 is column 2, row 1: in a rect
        // {0, 0, 100, 40} with text height 10 it gives x=100 and y=(40-10)/2=15. The text width is
        // not subtracted from x. An anchor outside the range leaves (0, 0).
        const int column = anchor % 3, row = anchor / 3;
        o.x = column == 0 ? rect.x : (column == 1 ? rect.x + rect.width / 2 : rect.x + rect.width);
        o.y = row == 0 ? rect.y : (row == 1 ? (2 * rect.y + rect.height - textRect.height) / 2 : rect.y + rect.height - textRect.height);
    }
    if (pixelCorrect)
    {
        o.x = std::floor(o.x + 0.5f);
        o.y = std::floor(o.y + 0.5f);
    }
    return o;
}

TextPoint CachedTextGenerator::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    const TextPoint o = GetOrigin(rect);
    if (cursorPositions.empty())
        return o;
    if (index < 0)
        index = 0;
    // An index equal to the text length is valid and means the position after the last character.
    index = std::min(index, int32_t(text.size()));
    // Keeps the index within what 16-bit vertex numbers cover: 16383*4+4 is 65536, so 16382 is the
    // last index allowed.
    if (int64_t(index) * 4 + 4 > 65535)
        index = 16382;
    // The cursor list can be shorter than the text, so this clamp comes last and guards the access
    // below.
    index = std::min(index, int32_t(cursorPositions.size()) - 1);
    return TextPoint{o.x + cursorPositions[size_t(index)].x, o.y + cursorPositions[size_t(index)].y};
}

int32_t CachedTextGenerator::GetCursorIndex(const Rectf& rect, TextPoint position) const
{
    const TextPoint o = GetOrigin(rect);
    Object* fontObject = Object::IDToPointer(font);
    float L = 0;
    if (fontObject != nullptr && fontObject->Is<Font>())
    {
        const Font& f = *static_cast<Font*>(fontObject);
        // Line spacing is scaled from the font's own size to the requested one: size 32 on a font
        // of size 16 with spacing 18 gives 36. If either size is 0, the font's spacing is used as
        // it is.
        L = size != 0 && f.m_FontSize != 0 ? float(std::min(size, int32_t(kMaxFontSize))) * f.m_LineSpacing / float(f.m_FontSize) : f.m_LineSpacing;
    }
    if (pixelCorrect)
        L = std::floor(L + 0.5f);
    const int32_t n = int32_t(cursorPositions.size());
    int32_t lo = 0, hi = n - 1;
    const float px = position.x - o.x, py = position.y - o.y;
    // Binary search over cursor positions, which must run line by line downwards and left to right
    // within a line. With positions x=0, 10, 20, 30 on one line and px=14, mid is 1; 14 lies
    // between the midpoints 5 and 15, so the result is 1. An empty list skips the loop and returns
    // 0.
    while (n > 0)
    {
        const int32_t mid = (lo + hi) / 2;
        const TextPoint c = cursorPositions[size_t(std::clamp(mid, 0, n - 1))];
        // The point is at least one line height below this character, so the answer lies further
        // on.
        if (py - L >= c.y)
        {
            if (mid >= hi)
                break;
            lo = mid + 1;
            continue;
        }
        if (py >= c.y)
        {
            const TextPoint next = cursorPositions[size_t(std::min(mid + 1, n - 1))];
            // A neighbour on another line is replaced by a far-off x, so the last character of a
            // line takes every nearby point to its right. The first character does the same on the
            // left through prevX.
            const float nextX = next.y != c.y ? 10000.0f : next.x;
            if (px > (c.x + nextX) / 2)
            {
                if (mid >= hi)
                    break;
                lo = mid + 1;
                continue;
            }
            const TextPoint prev = cursorPositions[size_t(mid > 0 ? mid - 1 : 0)];
            const float prevX = prev.y != c.y ? -10000.0f : prev.x;
            if (px >= (c.x + prevX) / 2)
                return mid;
        }
        // The point is above this line or left of this character. When nothing remains before mid,
        // hi names the character just before it, and the final max turns -1 into 0.
        hi = mid - 1;
        if (lo >= mid)
            break;
    }
    return std::max(hi, 0);
}

bool CachedTextGenerator::CreateBuffers(GfxDevice& device)
{
    // The indices are 16-bit, so larger texts get no static buffers and Draw keeps streaming them.
    if (vertices.size() > 65536)
        return false;
    GfxBufferDesc vd;
    vd.size = vertices.size() * sizeof(LayoutVertex);
    vd.target = kGfxBufferTargetVertex;
    vd.stride = sizeof(LayoutVertex);
    vertexBuffer = device.CreateBuffer(vd);
    if (vertexBuffer == nullptr)
        return false;
    device.UpdateBuffer(vertexBuffer, vertices.data(), size_t(vd.size));
    std::vector<uint16_t> indices;
    indices.reserve(vertices.size() / 4 * 6);
    // One index list covers all materials, with absolute vertex numbers. The first quad gives 1,
    // 2, 0, 2, 3, 0, the same corner order as in the text mesh.
    for (size_t v = 0; v + 3 < vertices.size(); v += 4)
        for (size_t k : {v + 1, v + 2, v, v + 2, v + 3, v})
            indices.push_back(uint16_t(k));
    GfxBufferDesc id;
    id.size = indices.size() * sizeof(uint16_t);
    id.target = kGfxBufferTargetIndex;
    id.stride = sizeof(uint16_t);
    indexBuffer = device.CreateBuffer(id);
    if (indexBuffer == nullptr)
    {
        // Both buffers exist or neither does; Draw tests only the vertex buffer to decide that
        // static drawing is possible.
        device.DeleteBuffer(vertexBuffer);
        vertexBuffer = nullptr;
        return false;
    }
    device.UpdateBuffer(indexBuffer, indices.data(), size_t(id.size));
    bufferDevice = &device;
    return true;
}

void CachedTextGenerator::Draw(GfxDevice& device, uint32_t channels, int32_t material)
{
    if (material < 0 || size_t(material) >= quadsPerMaterial.size() || quadsPerMaterial[size_t(material)] == 0)
        return;
    int32_t before = 0;
    // Quads are stored in material order, so the counts of the earlier materials give the start of
    // this one.
    for (int32_t m = 0; m < material; ++m)
        before += quadsPerMaterial[size_t(m)];
    const int32_t n = quadsPerMaterial[size_t(material)];
    VertexDeclaration* declaration = TextVertexDeclaration(device, channels);
    // The first draw streams its vertices, so a text shown once costs no buffers. The flag belongs
    // to the whole generator, so a second material drawn right after the first already uses static
    // buffers. If creating them fails, the draw streams again.
    bool useStatic = drawnOnce && (vertexBuffer != nullptr || CreateBuffers(device));
    if (!useStatic)
    {
        void* chunk = nullptr;
        void* unusedIndices = nullptr;
        DynamicVBO& vbo = device.GetDynamicVBO();
        if (vbo.GetChunk(sizeof(LayoutVertex), uint32_t(n) * 4, 0, 0, kImmediateQuads, &chunk, &unusedIndices) && chunk != nullptr)
        {
            std::memcpy(chunk, vertices.data() + size_t(before) * 4, size_t(n) * 4 * sizeof(LayoutVertex));
            vbo.ReleaseChunk(uint32_t(n) * 4, 0);
            vbo.DrawChunk(declaration);
        }
        drawnOnce = true;
        return;
    }
    VertexStreamSource stream{vertexBuffer, sizeof(LayoutVertex)};
    DrawBuffersRange range;
    range.topology = 0;
    // With two quads before this material, the range starts at index byte 2*6*2=24 and at vertex
    // 8.
    range.firstIndexByte = uint32_t(before) * 6 * sizeof(uint16_t);
    range.indexCount = uint32_t(n) * 6;
    range.firstVertex = uint32_t(before) * 4;
    range.vertexCount = uint32_t(n) * 4;
    range.instanceCount = 1;
    device.DrawBuffers(indexBuffer, kIndexFormat16, &stream, 1, &range, 1, declaration);
}

CachedTextGenerator& GetCachedTextGenerator(const uint16_t* text, size_t length, FontImpl* font, int32_t anchor, int32_t alignment,
                                            bool richText, bool pixelCorrect, ColorRGBA32 colour, int32_t size, float wrapWidth, float tabSize,
                                            float lineSpacing, float scale, int32_t style, int32_t framesToKeep)
{
    if (font == nullptr)
        font = DefaultFontImpl();
    const bool dynamic = font != nullptr && font->IsDynamic();
    // Read before size and style are cleared for non-dynamic fonts, since the warning further down
    // depends on the caller's values.
    const bool overrideRequested = size != 0 || style != 0;
    // Alignment 3 takes the anchor's column, so anchor 5 gives alignment 2. This happens before
    // the search so that both spellings share one entry.
    if (anchor >= 0 && anchor <= 8 && alignment == 3)
        alignment = anchor % 3;
    // Fonts that are not dynamic ignore size and style; zeroing them keeps such requests from
    // creating duplicate entries.
    size = dynamic ? std::min(size, int32_t(kMaxFontSize)) : 0;
    style = dynamic ? style : 0;
    const int32_t fontID = font != nullptr ? font->GetOwner().GetInstanceID() : 0;
    const int32_t now = GetTextFrameCount();
    for (const std::unique_ptr<CachedTextGenerator>& g : GeneratorCache())
    {
        // Anchor 9 accepts an entry with any anchor and alignment. framesToKeep is not compared,
        // so a hit keeps the lifetime given when the entry was made.
        if (g->font != fontID || (anchor != 9 && (g->anchor != anchor || g->alignment != alignment)) || g->wrapWidth != wrapWidth ||
            g->tabSize != tabSize || g->lineSpacing != lineSpacing || g->text.size() != length || g->size != size || g->scale != scale ||
            g->style != style || g->richText != richText || g->pixelCorrect != pixelCorrect ||
            std::memcmp(&g->colour, &colour, sizeof(colour)) != 0)
            continue;
        if (length != 0 && std::memcmp(g->text.data(), text, length * sizeof(uint16_t)) != 0)
            continue;
        g->lastUsedFrame = now;
        return *g;
    }
    // Reached only when no entry matched, so a text drawn from the cache every frame does not
    // repeat the warning.
    if (font != nullptr && !dynamic && overrideRequested)
        DebugStringToFile("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__, __LINE__, kScriptingWarning);
    auto g = std::make_unique<CachedTextGenerator>();
    // The text is copied, so the caller's buffer need not outlive this call.
    g->text.assign(text, text + length);
    g->font = fontID;
    g->anchor = anchor == 9 ? 0 : anchor;
    g->alignment = alignment;
    g->richText = richText;
    g->pixelCorrect = pixelCorrect;
    g->colour = colour;
    g->size = size;
    g->wrapWidth = wrapWidth;
    g->tabSize = tabSize;
    g->lineSpacing = lineSpacing;
    g->scale = scale;
    g->style = style;
    g->framesToKeep = framesToKeep;
    // Generate reads the fields set above, so it must come after them.
    g->Generate(font);
    g->lastUsedFrame = now;
    GeneratorCache().push_back(std::move(g));
    return *GeneratorCache().back();
}

void PurgeStaleTextGenerators()
{
    auto& cache = GeneratorCache();
    const int32_t now = GetTextFrameCount();
    // Runs backwards so that erasing does not shift entries still to be visited. With framesToKeep
    // 5 and last use in frame 10, an entry survives frame 15 and goes in frame 16.
    for (size_t i = cache.size(); i-- > 0;)
        if (cache[i]->framesToKeep < now - cache[i]->lastUsedFrame)
            cache.erase(cache.begin() + long(i));
}

void FlushCachedTextGenerators()
{
    auto& cache = GeneratorCache();
    // Destroying each entry also releases its graphics buffers.
    while (!cache.empty())
        cache.pop_back();
}

size_t GetCachedTextGeneratorCount()
{
    return GeneratorCache().size();
}

int32_t GetCharacterIndexForWidth(FontImpl* font, const uint16_t* text, size_t length, int32_t size, int32_t style, float width)
{
    if (font == nullptr)
        return -1;
    // Requests the whole string first, so that the glyphs are available when their advances are
    // read below.
    font->RequestCharacters(text, length, size, style, nullptr, 1.0f);
    float sum = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const float advance = font->GetCharacterAdvance(text[i], size, style, nullptr, 1.0f);
        if (advance == 0)
            return -1;
        sum += advance;
        // Returns the first character that no longer fits: advances 5, 5, 5 and width 12 give 2. A
        // sum equal to the width still fits, and a text that fits entirely returns its length. A
        // zero advance ends the count with -1.
        if (sum > width)
            return int32_t(i);
    }
    return int32_t(length);
}

TextRenderingHookFunction& TextRenderingHook()
{
    static TextRenderingHookFunction s_Hook = nullptr;
    return s_Hook;
}

namespace
{
class TextRenderingModule : public ITextRendering
{
public:
    CachedTextGenerator& GetGenerator(const uint16_t* text, size_t length, FontImpl* font, int32_t anchor, int32_t alignment, bool richText,
                                      bool pixelCorrect, ColorRGBA32 colour, int32_t size, float wrapWidth, float tabSize, float lineSpacing,
                                      float scale, int32_t style, int32_t framesToKeep) override
    {
        return GetCachedTextGenerator(text, length, font, anchor, alignment, richText, pixelCorrect, colour, size, wrapWidth, tabSize,
                                      lineSpacing, scale, style, framesToKeep);
    }
    TextPoint GetCursorPosition(CachedTextGenerator& generator, const Rectf& rect, int32_t index) override
    {
        return generator.GetCursorPosition(rect, index);
    }
    int32_t GetCursorIndex(CachedTextGenerator& generator, const Rectf& rect, TextPoint position) override
    {
        return generator.GetCursorIndex(rect, position);
    }
    void FlushCachedGenerators() override { FlushCachedTextGenerators(); }
    int32_t GetCharacterIndexForWidth(FontImpl* font, const uint16_t* text, size_t length, int32_t size, int32_t style, float width) override
    {
        // The qualified name is required; without it the call would find this method itself and
        // recurse without end.
        return TextRendering::GetCharacterIndexForWidth(font, text, length, size, style, width);
    }
};

TextRenderingModule* s_TextRenderingModule = nullptr;

void FlushTextGeneratorsOnSceneIntegrated()
{
    FlushCachedTextGenerators();
}

// After a glyph texture rebuild: cached layouts are stale, text meshes
// regenerate.
void TextRenderingOnFontTextureChanged()
{
    // The flush must come first, or the text meshes would be rebuilt from cached quads with
    // outdated texture coordinates.
    FlushCachedTextGenerators();
    TextRenderingPrivate::RebuildAllTextMeshes();
}

// Device events: 0 initialised (resources made again), 1 shut down.
void TextRenderingOnGraphicsDeviceEvent(int eventType)
{
    if (eventType == 0)
        RebuildAllFontTextures();
    else if (eventType == 1)
        FlushCachedTextGenerators();
}
} // namespace

void TextRenderingModuleStart()
{
    // A second start returns here, so listeners are not added twice.
    if (s_TextRenderingModule != nullptr)
        return;
    s_TextRenderingModule = new TextRenderingModule();
    TextRenderingHook() = &PurgeStaleTextGenerators;
    EngineCallbackRegistry& events = GetEngineCallbackRegistry();
    // The module end leaves this callback registered, so a later start may find it already there.
    if (!events.levelWasLoaded.IsRegistered(&FlushTextGeneratorsOnSceneIntegrated))
        events.levelWasLoaded.Register(&FlushTextGeneratorsOnSceneIntegrated);
    AddGfxDeviceEventListener(&TextRenderingOnGraphicsDeviceEvent);
    SetFontTextureChangedHandler(&TextRenderingOnFontTextureChanged);
}

void TextRenderingModuleEnd()
{
    if (s_TextRenderingModule == nullptr)
        return;
    RemoveGfxDeviceEventListener(&TextRenderingOnGraphicsDeviceEvent);
    delete s_TextRenderingModule;
    s_TextRenderingModule = nullptr;
    // Clears the hook only if it still holds this module's function, leaving one set by someone
    // else alone.
    if (TextRenderingHook() == &PurgeStaleTextGenerators)
        TextRenderingHook() = nullptr;
    SetFontTextureChangedHandler(nullptr);
    FlushCachedTextGenerators();
    // Forces a new default font lookup after a restart instead of reusing a pointer from the
    // previous run.
    s_DefaultFontLookedUp = false;
    s_CachedDefaultFont = nullptr;
}

ITextRendering* GetTextRendering()
{
    // Null before the module starts and after it ends, so callers have to check.
    return s_TextRenderingModule;
}
} // namespace TextRendering
