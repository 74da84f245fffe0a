/*
 * Loads and stores a font and makes it ready for use. Transfer moves the fields, many of them held
 * by the FontImpl body, and converts older layouts as it reads. AwakeFromLoad then does what needs
 * the loaded texture, rebuilds the character cache and, for a dynamic font, loads the faces and
 * glyph texture. The two are linked by m_PixelScale: a negative value left by Transfer is a grid's
 * column count, which AwakeFromLoad turns into a real scale. Registration ties the font engine's
 * start and shutdown to the class.
 */
#include "Modules/TextRendering/Public/Font.h"

#include <cmath>
#include <map>
#include <type_traits>

#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"

namespace TextRendering
{
// The material reference, written with its class name without the material
// headers in this file.
struct FontMaterialReference
{
    int32_t m_InstanceID = 0;
};
} // namespace TextRendering

template<>
struct SerializeTraits<TextRendering::FontMaterialReference>
{
    // The type name is part of the stored layout, so it has to be that of a material reference and
    // not of this struct.
    static const char* GetTypeString() { return "PPtr<Material>"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(TextRendering::FontMaterialReference& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data.m_InstanceID, kPPtrFieldMetaFlags);
    }
};

namespace TextRendering
{
RuntimeTypeRecord Font::s_TypeRecord;

// FontMaterial.cpp: the texture ID a material binds to "_MainTex", 0 when
// the ID is no material.
int32_t FontMaterialMainTexture(int32_t materialID);

template<class TransferFunction>
void Rectf::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
}
ZERUZ_INSTANTIATE_TRANSFER(Rectf)

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    // Version 1 records carry no separate advance, so the glyph's width stands in for it. That is
    // why vert has to be transferred first. Only SafeBinaryReader asks for the version; the other
    // transfers take the field as present.
    bool readAdvance = true;
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
        readAdvance = !transfer.IsVersionSmallerOrEqual(1);
    if (readAdvance)
        transfer.Transfer(advance, "advance");
    else
        advance = vert.width;
    transfer.Transfer(flipped, "flipped", kAlignBytesFlag);
}
ZERUZ_INSTANTIATE_TRANSFER(CharacterInfo)

Font::Font(MemLabelId label) : NamedObject(label), m_Impl(ZERUZ_NEW(FontImpl, kMemFont, *this)) {}

Font::~Font()
{
    ZERUZ_DELETE(m_Impl, kMemFont);
}

void Font::CleanupBeforeDestroy()
{
    // The faces and glyph tables go now; a later transfer finds a fresh body.
    ZERUZ_DELETE(m_Impl, kMemFont);
    // The body is replaced at once, so m_Impl stays valid for the base class call below and for
    // the destructor, which deletes it again.
    m_Impl = ZERUZ_NEW(FontImpl, kMemFont, *this);
    NamedObject::CleanupBeforeDestroy();
}

void Font::Reset()
{
    NamedObject::Reset();
    m_Impl->m_Tracking = 1.0f;
    m_Impl->m_AsciiStartOffset = 0;
    m_Impl->m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

bool Font::IsDynamic() const { return m_Impl->IsDynamic(); }

// The font's own texture wins, and the one bound by its default material is the fallback. An ID
// may name an object of another type, hence the check before each cast.
Texture* Font::GetFontTexturePtr() const
{
    Object* own = Object::IDToPointer(m_Texture.m_InstanceID);
    if (own != nullptr && own->Is<Texture>())
        return static_cast<Texture*>(own);
    Object* bound = Object::IDToPointer(FontMaterialMainTexture(m_DefaultMaterial.m_InstanceID));
    if (bound != nullptr && bound->Is<Texture>())
        return static_cast<Texture*>(bound);
    return nullptr;
}

int32_t Font::GetFontTexture() const
{
    Texture* texture = GetFontTexturePtr();
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

bool Font::HasCharacter(uint32_t code)
{
    // A dynamic font answers without asking its faces: every code from 32, the space, upwards
    // counts as present, and the control codes below it do not.
    if (IsDynamic())
        return code >= 32;
    return m_Impl->IsCharacterCached(code, 0, 0, nullptr, 1.0f);
}

// One function serves reading and writing. The order of the calls is the order of the stored
// fields, and some conversions use values transferred earlier, so calls must not be rearranged.
template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(5);
    FontImpl& f = *m_Impl;
    // Memory faces point into m_FontData, which a read replaces.
    if constexpr (TransferFunction::IsReading())
        f.CloseFaces();
    constexpr bool kSafe = std::is_same_v<TransferFunction, SafeBinaryReader>;

    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    // The ID goes through the wrapper and back, so the field is stored with the material type
    // name; when writing, the copy back changes nothing.
    FontMaterialReference material{m_DefaultMaterial.m_InstanceID};
    transfer.Transfer(material, "m_DefaultMaterial");
    m_DefaultMaterial.m_InstanceID = material.m_InstanceID;
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    // 12.7 becomes 12 and 1e9 becomes 100000, while NaN, infinity and negative sizes become 0. The
    // limit is applied before the cast, because converting a float beyond the integer range is
    // undefined.
    if constexpr (TransferFunction::IsReading())
    {
        // Stored bytes may hold any float: keep the size a sane integer.
        m_FontSize = std::isfinite(fontSize) && fontSize > 0 ? int32_t(std::fmin(fontSize, 100000.0f)) : 0;
    }
    transfer.Transfer(m_Texture, "m_Texture", kAlignBytesFlag);
    transfer.Transfer(f.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(f.m_Tracking, "m_Tracking");
    transfer.Transfer(f.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(f.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(f.m_ConvertCase, "m_ConvertCase");

    // A dynamic font's records are made at run time: none are written, and
    // what a file holds is dropped.
    dynamic_array<CharacterInfo> emptyRects(kMemFont);
    // Reading uses the real array even for a dynamic font, since the stored records must be
    // consumed to reach the next field.
    dynamic_array<CharacterInfo>& rects = f.IsDynamic() && !TransferFunction::IsReading() ? emptyRects : f.m_CharacterRects;
    transfer.Transfer(rects, "m_CharacterRects", kAlignBytesFlag);
    if constexpr (TransferFunction::IsReading())
    {
        if (f.IsDynamic())
            f.m_CharacterRects.clear();
    }

    // The pairs travel as a map, so they are written in order of first and then second character,
    // each pair once; of duplicates in the array the last value wins.
    std::map<std::pair<uint16_t, uint16_t>, float> kerning;
    if constexpr (!TransferFunction::IsReading())
        for (const KerningPair& k : f.m_Kerning)
            kerning[{k.first, k.second}] = k.value;
    transfer.Transfer(kerning, "m_KerningValues");
    if constexpr (TransferFunction::IsReading())
    {
        // Emptied first, so that reading into a font that already has pairs does not append to
        // them.
        f.m_Kerning.clear();
        f.m_Kerning.reserve(kerning.size());
        for (const auto& k : kerning)
            f.m_Kerning.push_back(KerningPair{k.first.first, k.first.second, k.second});
    }

    transfer.Transfer(f.m_PixelScale, "m_PixelScale", kAlignBytesFlag);
    transfer.Transfer(f.m_FontData, "m_FontData", kAlignBytesFlag);
    transfer.Transfer(f.m_Ascent, "m_Ascent");
    // Files up to version 4 have no descent, so it is derived from two values already read: ascent
    // 14 and line spacing 16 give -2.
    bool readDescent = true;
    if constexpr (kSafe)
        readDescent = !transfer.IsVersionSmallerOrEqual(4);
    if (readDescent)
        transfer.Transfer(f.m_Descent, "m_Descent");
    else
        f.m_Descent = f.m_Ascent - m_LineSpacing;
    transfer.Transfer(f.m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(f.m_FontNames, "m_FontNames", kAlignBytesFlag);
    transfer.Transfer(f.m_FallbackFonts, "m_FallbackFonts", kAlignBytesFlag);
    transfer.Transfer(f.m_FontRenderingMode, "m_FontRenderingMode");

    if constexpr (kSafe)
    {
        // Up to version 3 a font could be a plain grid of equal cells in its texture. It is turned
        // into ordinary character records here.
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            bool gridFont = false;
            transfer.Transfer(gridFont, "m_GridFont");
            if (gridFont)
            {
                int32_t countX = 0, countY = 0;
                std::vector<std::pair<int32_t, float>> perCharacterKerning;
                transfer.Transfer(countX, "m_FontCountX");
                transfer.Transfer(countY, "m_FontCountY");
                transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
                // Cell counts decide an allocation and a division: a grid
                // that is not positive or larger than 256 x 256 is refused.
                if (countX <= 0 || countY <= 0 || int64_t(countX) * int64_t(countY) > 65536)
                {
                    // A refused grid leaves the records and the scale as they were read.
                    DebugStringToFileFormat(__FILE__, __LINE__, kError, "Font '%s' has a malformed character grid (%d x %d)", GetName(),
                                            int(countX), int(countY));
                }
                else
                {
                    // The cell width in pixels needs the texture, which is only looked up in
                    // AwakeFromLoad. The negative sign tells it that this is a column count.
                    f.m_PixelScale = -float(countX);
                    // Fits in 32 bits, as the 64-bit test above has limited the product to 65536.
                    const int32_t cells = countX * countY;
                    f.m_CharacterRects.clear();
                    f.m_CharacterRects.reserve(size_t(cells));
                    for (int32_t i = 0; i < cells; ++i)
                    {
                        CharacterInfo c;
                        const int32_t column = i % countX, row = i / countX;
                        c.index = uint32_t(i);
                        // Cells count from the top left while v grows upwards. In a 16 x 16 grid
                        // cell 17 is column 1, row 1, so its lower edge lies at 1 - 1/16 - 1/16 =
                        // 0.875.
                        c.uv = Rectf{float(column) / float(countX), 1.0f - float(row) / float(countY) - 1.0f / float(countY),
                                     1.0f / float(countX), 1.0f / float(countY)};
                        // One unit per cell for now; AwakeFromLoad scales it to pixels.
                        c.vert = Rectf{0, 0, 1, -1};
                        c.advance = 1.0f;
                        // The keys are character codes, the cells start at m_AsciiStartOffset:
                        // with an offset of 32, code 65 sets cell 33. The 64-bit subtraction
                        // cannot overflow for any stored key.
                        for (const auto& k : perCharacterKerning)
                            if (int64_t(k.first) - int64_t(f.m_AsciiStartOffset) == i)
                                c.advance = k.second;
                        f.m_CharacterRects.push_back(c);
                    }
                }
            }
        }
    }

    transfer.Transfer(f.m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation");
    transfer.Transfer(f.m_ShouldRoundAdvanceValue, "m_ShouldRoundAdvanceValue");

    if constexpr (kSafe)
    {
        // Version 1 stored the spacing without the line itself, so 0.1 becomes 1.1. This comes
        // after the descent was derived from the stored value.
        if (transfer.IsOldVersion(1))
            m_LineSpacing += 1.0f;
    }
}
ZERUZ_IMPLEMENT_TRANSFER(Font)

void Font::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    FontImpl& f = *m_Impl;
    // Converts a grid font. With 16 columns and a texture 256 wide the scale is 16 / 256 = 0.0625,
    // so a cell and a default advance become 16 pixels. The scale is positive afterwards, so a
    // second awake does not convert again.
    if (f.m_PixelScale < 0)
    {
        Texture* texture = GetFontTexturePtr();
        // Without a texture the width is 0 and the scale falls back to 1, which avoids dividing by
        // zero.
        const int width = texture != nullptr ? texture->GetDataWidth() : 0;
        f.m_PixelScale = width > 0 ? -f.m_PixelScale / float(width) : 1.0f;
        for (CharacterInfo& c : f.m_CharacterRects)
        {
            c.vert = Rectf{0, 0, 1.0f / f.m_PixelScale, -1.0f / f.m_PixelScale};
            c.advance /= f.m_PixelScale;
        }
        m_LineSpacing /= f.m_PixelScale;
    }
    // Must follow the conversion above, so that the cache is built from the final records.
    f.RebuildCharacterCache();
    if (f.IsDynamic())
    {
        // A missing name is reported but not fatal: one is added before the font data is loaded.
        if (f.m_FontNames.empty())
        {
            DebugStringToFile("Font does not contain font names!", 0, __FILE__, __LINE__, kError, GetInstanceID());
            f.m_FontNames.emplace_back("Arial");
        }
        f.LoadFontData();
        f.RebuildGlyphTexture();
        // Mode 0 on a dynamic font triggers both this callback and the notification below; with
        // bit 0 set only this one runs.
        if (awakeMode == 0 || (awakeMode & 1) != 0)
            InvokeTextureRebuiltCallback(*this);
    }
    if ((awakeMode & 1) == 0)
        NotifyFontTextureChanged();
}

Font* GetDefaultFont()
{
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    // Looked up first, so a build without this resource gives null instead of a request for a
    // missing entry.
    if (manager.FindEntry(TypeOf<Font>(), "Arial.ttf") == nullptr)
        return nullptr;
    return static_cast<Font*>(manager.GetResource(TypeOf<Font>(), "Arial.ttf"));
}

namespace
{
void InitializeFontClass()
{
    InitializeFontEngine();
    // Lets records stored with the older field name "width" be read into advance.
    RegisterSerializedFieldRename("CharacterInfo", "width", "advance");
}

void CleanupFontClass()
{
    ShutdownFontEngine();
}
} // namespace

void RegisterFontClass()
{
    // Remembers the registration already made, so a repeated call returns early and does not
    // register the class twice.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&Font::s_TypeRecord, {"Font", "TextRendering", 128, TypeOf<NamedObject>(), false, false},
                        &ProduceObjectOfClass<Font>, sizeof(Font), "TextRendering", &InitializeFontClass, nullptr, &CleanupFontClass);
}
} // namespace TextRendering
