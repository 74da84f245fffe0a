// Shared set-up of the font tests: the object model with the font and
// texture classes, fonts written and read through the engine's own writers,
// the older stored layouts written the same way, a null device that keeps
// the glyph texture's texels, and FreeType's own view of an installed face.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "platform/fonts/InstalledFonts.h"

namespace fonttest
{
// A material reference as files store it, without the material headers.
struct StoredMaterialReference
{
    int32_t m_InstanceID = 0;
};
} // namespace fonttest

template<>
struct SerializeTraits<fonttest::StoredMaterialReference>
{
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
using TextRendering::FontImpl;

inline const char* const kLiberationSansPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

inline std::vector<char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path fontconfig gives for an installed family (regular style).
inline std::string InstalledPath(const char* family)
{
    return FindInstalledFontRecord(family, false, false).path;
}

class FontEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        TextRendering::RegisterFontClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};

// Keeps every sub-image upload in a CPU copy per texture, so tests read
// back exactly what reached the device.
class GlyphTexelDevice : public GfxDeviceNull
{
public:
    struct Image
    {
        int width = 0, height = 0;
        std::vector<uint8_t> texels;
    };
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount,
                         uint32_t uploadFlags) override
    {
        GfxDeviceNull::UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags);
        Image& image = images[texture.m_ID];
        image.width = width;
        image.height = height;
        image.texels.assign(size_t(width) * size_t(height), 0);
        if (data != nullptr && format == kTexFormatAlpha8 && dataSize >= image.texels.size())
            std::memcpy(image.texels.data(), data, image.texels.size());
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height,
                                int format) override
    {
        GfxDeviceNull::UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format);
        ++subUploads;
        Image& image = images[texture.m_ID];
        ASSERT_EQ(format, int(kTexFormatAlpha8));
        ASSERT_GE(dataSize, size_t(width) * size_t(height));
        ASSERT_TRUE(x >= 0 && y >= 0 && x + width <= image.width && y + height <= image.height)
            << "upload " << x << "," << y << " " << width << "x" << height << " outside " << image.width << "x" << image.height;
        for (int r = 0; r < height; ++r)
            std::memcpy(&image.texels[size_t(y + r) * size_t(image.width) + size_t(x)], data + size_t(r) * size_t(width), size_t(width));
    }
    std::map<uint32_t, Image> images;
    int subUploads = 0;
};

struct CapturedLog
{
    std::vector<std::string> messages;
    bool Has(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
};
inline CapturedLog*& ActiveCapturedLog()
{
    static CapturedLog* s_Log = nullptr;
    return s_Log;
}
inline bool CaptureFontLogEntry(const LogEntry& entry)
{
    if (ActiveCapturedLog() != nullptr)
        ActiveCapturedLog()->messages.emplace_back(entry.message);
    return false;
}

inline int32_t& TestFrameCounter()
{
    static int32_t s_Frame = 0;
    return s_Frame;
}
inline int32_t TestFrameCount() { return TestFrameCounter(); }

class FontTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 16384;
        for (uint32_t& usage : GetGraphicsCaps().formatUsage)
            usage = 0xFFFFFFFFu;
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        ActiveCapturedLog() = &m_Log;
        SetLogEntryCallback(&CaptureFontLogEntry);
        TestFrameCounter() = 1;
        TextRendering::SetTextFrameCountSource(&TestFrameCount);
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        TextRendering::SetTextFrameCountSource(nullptr);
        SetLogEntryCallback(nullptr);
        ActiveCapturedLog() = nullptr;
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    Font* NewFont(const char* name = "TestFont")
    {
        Font* font = static_cast<Font*>(Object::Produce(TypeOf<Font>(), TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        font->Reset();
        font->SetName(name);
        m_Objects.push_back(font);
        return font;
    }
    Texture2D* NewTexture()
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        m_Objects.push_back(t);
        return t;
    }
    // A dynamic font over an embedded file (or none) with its own glyph
    // texture, awake.
    Font* NewDynamicFont(const std::vector<char>& data, std::vector<const char*> names, int size, const char* name = "Dynamic")
    {
        Font* font = NewFont(name);
        FontImpl& f = font->GetImpl();
        f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        f.m_FontData.assign(data.begin(), data.end());
        for (const char* n : names)
            f.m_FontNames.emplace_back(n);
        font->m_FontSize = size;
        font->SetTexture(NewTexture()->GetInstanceID());
        font->AwakeFromLoad(0);
        return font;
    }
    const GlyphTexelDevice::Image& GlyphImage(Font& font) { return m_Device.images[font.GetFontTexturePtr()->GetTextureIDValue().m_ID]; }

    GlyphTexelDevice m_Device;
    GraphicsCaps m_SavedCaps;
    CapturedLog m_Log;
    std::vector<Object*> m_Objects;
};

// ---- the engine's writers and readers over one object --------------------

template<class T>
std::vector<uint8_t> WriteStreamed(T& object)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    object.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

inline bool ReadStreamed(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}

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
    std::vector<std::pair<int32_t, float>> perCharacterKerning;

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
        std::pair<TypeTree, std::vector<uint8_t>> out;
        TypeTreeGenerator generator(out.first, 0, this, sizeof(*this));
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
