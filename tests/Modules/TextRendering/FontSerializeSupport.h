// Fonts through the engine's streamed writer and both readers, and fonts as
// older versions stored them, for the font tests, the fuzz seeds and the
// fuzz target.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"

namespace fonttest
{
// A material reference as files store it, without the material headers.
struct StoredMaterialReference
{
    int32_t m_InstanceID = 0;
};
} // namespace fonttest

// The specialization has to be visible before StoredOldFont::Transfer is instantiated with this
// type, and it must sit in the namespace of the primary template, hence the break in fonttest.
template<>
struct SerializeTraits<fonttest::StoredMaterialReference>
{
    // This string stands for the type in the generated tree, so the field looks like a material
    // pointer although the struct holds only an ID.
    static const char* GetTypeString() { return "PPtr<Material>"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(fonttest::StoredMaterialReference& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data.m_InstanceID, kPPtrFieldMetaFlags);
    }
};

namespace fonttest
{
using TextRendering::CharacterInfo;
using TextRendering::Font;

// ---- the engine's writers and readers over one object --------------------

template<class T>
std::vector<uint8_t> WriteStreamed(T& object)
{
    // The cache writes into this vector by reference, so it is declared first and outlives both
    // the cache and the writer.
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    object.VirtualRedirectTransfer(writer);
    // Buffered bytes may still sit in the cached writer until this call, so it has to come before
    // the vector is returned.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads bytes in the object's current layout, with no tree to match fields by name. The result
// tells whether the reads stayed inside the buffer, not whether the values make sense.
inline bool ReadStreamed(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    // The state is taken before End closes the read.
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}

// The tree must describe exactly these bytes, as the pair from StoredOldFont::Write does. The safe
// reader matches the stored fields against those the object asks for, so the two layouts may
// differ.
inline bool ReadSafe(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    return !reader.GetCachedReader().IsOutOfBounds();
}

// A font as stored by an older version: the fields that version wrote, in
// its order, with its version number, so the safe reader sees real old data.
struct StoredOldFont
{
    // Besides being stored, the number selects fields in Transfer: 3 or less adds the grid fields,
    // 5 or more adds the descent, and 4 has neither.
    int version = 3;
    std::string name = "Old";
    float lineSpacing = 10;
    int32_t material = 0;
    float fontSize = 16;
    int32_t texture = 0;
    int32_t asciiStartOffset = 0;
    float tracking = 1;
    int32_t characterSpacing = 0;
    int32_t characterPadding = 0;
    int32_t convertCase = 0;
    std::vector<CharacterInfo> rects;
    float pixelScale = 0.1f;
    std::vector<char> fontData;
    float ascent = 12;
    float descent = -3;
    uint32_t defaultStyle = 0;
    std::vector<core::string> names;
    int32_t renderingMode = 0;
    bool gridFont = false;
    int32_t countX = 0, countY = 0;
    // Reaches the record only when version is 3 or less and gridFont is set; otherwise the entries
    // are silently left out, as are countX and countY.
    std::vector<std::pair<int32_t, float>> perCharacterKerning;

    // Write runs this once with the tree generator and once with the binary writer. Sharing one
    // body keeps tree and bytes in step, and the order of the calls is the stored order, so moving
    // a line changes the format.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        core::string storedName(name.c_str());
        transfer.Transfer(storedName, "m_Name", 0x80001);
        transfer.SetVersion(version);
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        StoredMaterialReference materialRef{material};
        transfer.Transfer(materialRef, "m_DefaultMaterial");
        transfer.Transfer(fontSize, "m_FontSize");
        PPtr<Texture> textureRef{texture};
        transfer.Transfer(textureRef, "m_Texture", kAlignBytesFlag);
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(tracking, "m_Tracking");
        transfer.Transfer(characterSpacing, "m_CharacterSpacing");
        transfer.Transfer(characterPadding, "m_CharacterPadding");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(rects, "m_CharacterRects", kAlignBytesFlag);
        // The pair kerning is an empty local, so each record stores a map of zero entries whatever
        // the fields above hold. The fallback list below works the same way.
        std::map<std::pair<uint16_t, uint16_t>, float> kerning;
        transfer.Transfer(kerning, "m_KerningValues");
        transfer.Transfer(pixelScale, "m_PixelScale", kAlignBytesFlag);
        transfer.Transfer(fontData, "m_FontData", kAlignBytesFlag);
        transfer.Transfer(ascent, "m_Ascent");
        if (version >= 5)
            transfer.Transfer(descent, "m_Descent");
        transfer.Transfer(defaultStyle, "m_DefaultStyle");
        transfer.Transfer(names, "m_FontNames", kAlignBytesFlag);
        std::vector<PPtr<Font>> fallbacks;
        transfer.Transfer(fallbacks, "m_FallbackFonts", kAlignBytesFlag);
        transfer.Transfer(renderingMode, "m_FontRenderingMode");
        if (version <= 3)
        {
            transfer.Transfer(gridFont, "m_GridFont");
            // The flag itself is stored for each version up to 3, but the grid fields follow only
            // when it is true. The tree's shape thus depends on the values, and a tree made from
            // one record need not fit another.
            if (gridFont)
            {
                transfer.Transfer(countX, "m_FontCountX");
                transfer.Transfer(countY, "m_FontCountY");
                transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
            }
        }
        bool legacyBounds = false, roundAdvance = true;
        transfer.Transfer(legacyBounds, "m_UseLegacyBoundsCalculation");
        transfer.Transfer(roundAdvance, "m_ShouldRoundAdvanceValue");
    }

    // The stored tree and bytes of this record.
    std::pair<TypeTree, std::vector<uint8_t>> Write()
    {
        // The first pass builds the tree, the second the bytes. No field may change between them,
        // or the tree would no longer describe the data.
        std::pair<TypeTree, std::vector<uint8_t>> out;
        TypeTreeGenerator generator(out.first, 0, this, sizeof(*this));
        // Opens the root node, so that the fields passed by Transfer become its children;
        // EndTransfer closes it again.
        generator.BeginTransfer("Base", "Font", this, 0);
        Transfer(generator);
        generator.EndTransfer();
        MemoryCacheWriter cache(out.second);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().InitWrite(cache);
        Transfer(writer);
        writer.GetCachedWriter().CompleteWriting();
        return out;
    }
};
} // namespace fonttest
