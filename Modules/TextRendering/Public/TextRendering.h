// The text-rendering service other modules reach: a shared cache of laid-out
// texts (cached text generators) with cursor queries and drawing, the flush
// and the per-frame purge of stale generators.
//
// Thread rule: main thread; the cache is unguarded process-wide state.
#pragma once
#include <cstdint>
#include <vector>

#include "Modules/TextRendering/TextGenerator.h"

class GfxDevice;
class GfxBuffer;

namespace TextRendering
{
class FontImpl;

class CachedTextGenerator
{
public:
    CachedTextGenerator() = default;
    ~CachedTextGenerator();
    CachedTextGenerator(const CachedTextGenerator&) = delete;
    CachedTextGenerator& operator=(const CachedTextGenerator&) = delete;

    void Generate(FontImpl* font);
    // Top-left of the text block inside a rectangle (x, y, width, height).
    TextPoint GetOrigin(const Rectf& rect) const;
    TextPoint GetCursorPosition(const Rectf& rect, int32_t index) const;
    int32_t GetCursorIndex(const Rectf& rect, TextPoint position) const;
    void Draw(GfxDevice& device, uint32_t channels, int32_t material);
    bool CreateBuffers(GfxDevice& device);
    void ReleaseBuffers();

    std::vector<LayoutVertex> vertices;
    std::vector<int32_t> quadsPerMaterial;
    int32_t font = 0;
    Rectf textRect;
    int32_t anchor = 0;
    bool pixelCorrect = false;
    bool drawnOnce = false;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    GfxDevice* bufferDevice = nullptr;
    float wrapWidth = 0;
    int32_t alignment = 0;
    float lineSpacing = 1;
    float tabSize = 4;
    bool richText = true;
    int32_t size = 0;
    float scale = 1;
    int32_t style = 0;
    ColorRGBA32 colour;
    std::vector<uint16_t> text;
    std::vector<TextPoint> cursorPositions;
    int32_t lastUsedFrame = 0;
    int32_t framesToKeep = 5;
};

class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    virtual CachedTextGenerator& GetGenerator(const uint16_t* text, size_t length, FontImpl* font, int32_t anchor, int32_t alignment, bool richText,
                                              bool pixelCorrect, ColorRGBA32 colour, int32_t size, float wrapWidth, float tabSize,
                                              float lineSpacing, float scale, int32_t style, int32_t framesToKeep) = 0;
    virtual TextPoint GetCursorPosition(CachedTextGenerator& generator, const Rectf& rect, int32_t index) = 0;
    virtual int32_t GetCursorIndex(CachedTextGenerator& generator, const Rectf& rect, TextPoint position) = 0;
    virtual void FlushCachedGenerators() = 0;
    virtual int32_t GetCharacterIndexForWidth(FontImpl* font, const uint16_t* text, size_t length, int32_t size, int32_t style, float width) = 0;
};

CachedTextGenerator& GetCachedTextGenerator(const uint16_t* text, size_t length, FontImpl* font, int32_t anchor, int32_t alignment,
                                            bool richText, bool pixelCorrect, ColorRGBA32 colour, int32_t size, float wrapWidth, float tabSize,
                                            float lineSpacing, float scale, int32_t style, int32_t framesToKeep);
void FlushCachedTextGenerators();
void PurgeStaleTextGenerators();
size_t GetCachedTextGeneratorCount();
int32_t GetCharacterIndexForWidth(FontImpl* font, const uint16_t* text, size_t length, int32_t size, int32_t style, float width);

// The per-frame hook the frame step that releases temporary render buffers
// calls after that release; the module installs the purge.
typedef void (*TextRenderingHookFunction)();
TextRenderingHookFunction& TextRenderingHook();

// Module start and end (each once); the service is null outside them.
void TextRenderingModuleStart();
void TextRenderingModuleEnd();
ITextRendering* GetTextRendering();
} // namespace TextRendering
