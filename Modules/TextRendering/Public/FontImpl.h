// The body of a font: its glyph records, metrics, names and faces, the face
// search from names to FreeType faces (own, fallback fonts, installed fonts,
// the default font), the rasteriser of one glyph and the dynamic glyph
// texture with its cache and packer.
//
// Thread rule: main thread.  The installed-font tables and the FreeType
// library are process-wide and unguarded.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
class Texture2D;

namespace TextRendering
{
class Font;

struct Rectf
{
    float x = 0, y = 0, width = 0, height = 0;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One glyph record.
struct CharacterInfo
{
    uint32_t index = 0;
    Rectf uv;
    Rectf vert;
    float advance = 0;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct KerningPair
{
    uint16_t first, second;
    float value;
};

enum FontStyleBits : int32_t { kFontStyleBold = 1, kFontStyleItalic = 2 };
enum : int32_t { kDynamicFontConvertCase = -2, kMaxFontSize = 500 };
// Error word bits of glyph lookups on a static font.
enum : uint32_t { kFontErrorSizeOverride = 1, kFontErrorStyleOverride = 2 };

// A rasterised glyph: pixels (8-bit grey, pitch bytes a row) while the
// shared bitmap lives, metrics in pixels at scale 1.
struct RasterizedGlyph
{
    bool ok = false;
    int width = 0, rows = 0, pitch = 0;
    const uint8_t* pixels = nullptr;
    Rectf vert;
    float advance = 0;
};

// A rich-text tag as glyph requests see it: the characters it spans and the
// format it pushes or pops.
struct GlyphRequestTag
{
    int32_t start = 0;
    int32_t length = 0;
    bool closing = false;
    bool hasSize = false;
    int32_t size = 0;
    int32_t styleBits = 0;
};

// Packed page rectangle and corner point of the glyph packer.
struct PackerRect
{
    int32_t x, y, width, height;
};
struct PackerPoint
{
    int32_t x, y;
    bool operator<(const PackerPoint& o) const { return x + y != o.x + o.y ? x + y < o.x + o.y : x < o.x; }
};

class FontImpl
{
public:
    explicit FontImpl(Font& owner);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    Font& GetOwner() const { return m_Owner; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFontConvertCase; }

    // Loading.
    void RebuildCharacterCache();
    void LoadFontData();
    bool ComputeMetricsFromFace(const std::vector<core::string>& names);

    // Characters and faces.
    int32_t CharacterToIndex(uint32_t code) const;
    FT_Face FindFace(const core::string& name, int32_t style);
    FT_Face FindFaceWithGlyph(const core::string& name, int32_t style, uint32_t code);
    FT_Face FindFaceForCharacter(int32_t style, uint32_t code);
    FT_Face LookupOwnFace(const core::string& name, int32_t style) const;
    // Rasterises one glyph (style already holding the default style); the
    // pixels stay valid until the next call.
    RasterizedGlyph RasterizeGlyph(uint32_t code, int size, float scale, int32_t style);

    // Glyph cache.
    bool IsCharacterCached(uint32_t code, int size, int32_t style, uint32_t* errors, float scale);
    bool LookupGlyph(uint32_t code, int size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped, uint32_t* errors, float scale);
    // The cached record of a glyph (its advance without tracking), or null.
    const CharacterInfo* FindGlyphRecord(uint32_t code, int size, int32_t style, uint32_t* errors, float scale);
    float GetCharacterAdvance(uint32_t code, int size, int32_t style, uint32_t* errors, float scale);
    bool RequestCharacters(const uint16_t* text, size_t length, int size, int32_t style, const std::vector<GlyphRequestTag>* tags,
                           float scale);
    bool RebuildGlyphTexture();
    void GrowGlyphTexture(int largestGlyph);
    bool PlaceGlyph(uint32_t code, int size, int32_t style, float scale);
    void ResetPacker();
    float GetKerning(uint16_t first, uint16_t second) const;
    bool HasKerning() const { return !m_Kerning.empty(); }

    // Closes every face of the face table (before the font data changes).
    void CloseFaces();
    // How many glyphs were rasterised, for callers that check caching.
    uint64_t GetRasterizeCount() const { return m_RasterizeCount; }

    // Serialized and derived data.
    std::vector<KerningPair> m_Kerning;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    bool m_UseLegacyBoundsCalculation = false;
    bool m_ShouldRoundAdvanceValue = true;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    std::vector<CharacterInfo> m_GlyphCache;
    dynamic_array<char> m_FontData;
    std::vector<core::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    std::vector<PackerRect> m_PlacedRects;
    // The placed rectangles by the 32-texel cells of the page they touch.
    std::vector<std::vector<uint32_t>> m_PackerCells;
    int32_t m_PackerCellsPerRow = 0;
    std::set<PackerPoint> m_FreeCorners;
    std::set<PackerPoint>::iterator m_CornerCursor;
    uint32_t m_TexWidth = 256, m_TexHeight = 256;
    uint32_t m_PageIndex = 0, m_PageSize = 1;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0;
    float m_Descent = 0;
    int32_t m_FontRenderingMode = 0;
    int32_t m_RebuildDepth = 0;
    std::map<std::pair<core::string, int32_t>, FT_Face> m_FaceTable;

private:
    // A glyph rasterised and normalised for the texture (rotated when wide).
    struct PreparedGlyph
    {
        int w = 0, h = 0;
        bool flipped = false;
        float advance = 0;
        Rectf vert;
        std::vector<uint8_t> stored;
    };
    PreparedGlyph PrepareGlyph(uint32_t code, int size, int32_t style, float scale);
    // The images of the glyphs in the texture, kept between requests so a
    // rebuild places them again without rasterising them anew; dropped when
    // a glyph leaves the cache or a setting that shapes the images changes.
    std::map<std::tuple<uint32_t, int, int32_t, float>, PreparedGlyph> m_PreparedGlyphs;
    std::tuple<int32_t, int32_t, uint32_t, bool, const char*, size_t> m_PreparedSettings{};
    bool m_KeepPreparedGlyphs = false;
    void KeepPreparedGlyphsOfCache();

public:
    void ForgetPreparedGlyphs() { m_PreparedGlyphs.clear(); }

private:

    FT_Face OpenSystemFace(const core::string& name, int32_t style);
    void StoreCharacter(const CharacterInfo& info);
    bool IsRectFree(const PackerRect& r) const;
    void AddPlacedRect(const PackerRect& r);
    // Where a rectangle sliding left (or down) from its corner stops.
    int32_t SlideStop(const PackerRect& r, bool left) const;
    void UploadGlyph(Texture2D& texture, int x, int y, int w, int h, const uint8_t* pixels);

    Font& m_Owner;
    uint64_t m_RasterizeCount = 0;
};

// Style bits of a FreeType face.
int32_t FaceStyleBits(FT_Face face);

// The process-wide fallback family list: the text module's own families,
// then the shell's fallback order for its preferred language.
const std::vector<core::string>& GetFallbackFontNames();

// FreeType under the font memory label; true when the library is up.
bool InitializeFontEngine();
void ShutdownFontEngine();
FT_Library GetFontLibrary();

// The installed-font table: (family, style) -> (path, face index); index -1
// means the file's faces were not read yet, an empty path a name known to be
// unavailable.
struct SystemFontEntry
{
    std::string path;
    int32_t faceIndex = -1;
};
void RegisterSystemFont(const std::string& family, int32_t style, const std::string& path, int32_t faceIndex);
const SystemFontEntry* FindSystemFontEntry(const std::string& family, int32_t style);
void ScanFontFile(const std::string& path);
// Drops both installed-font tables; the next lookup builds them again.
void ResetSystemFontTable();

// The frame counter glyph records are stamped with: the time manager's
// frame count once the text module runs, 0 before.
typedef int32_t (*TextFrameCountSource)();
void SetTextFrameCountSource(TextFrameCountSource source);
int32_t GetTextFrameCount();

// Flushes cached text and rebuilds dependent meshes after a texture rebuild;
// the text module installs the real work.
typedef void (*FontTextureChangedHandler)();
void SetFontTextureChangedHandler(FontTextureChangedHandler handler);
void NotifyFontTextureChanged();
void InvokeTextureRebuiltCallback(Font& font);
// The managed side's "texture rebuilt" call, installed by the script
// bindings; called only for fonts with a managed object.
typedef void (*FontTextureRebuiltScriptHook)(Font& font);
void SetFontTextureRebuiltScriptHook(FontTextureRebuiltScriptHook hook);
// Every loaded font's glyph texture rebuilt, then one notification.
void RebuildAllFontTextures();
} // namespace TextRendering
