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
#include "Classes/Services/SystemFonts.h"
#include "tests/Modules/TextRendering/FontSerializeSupport.h"

namespace fonttest
{
using TextRendering::CharacterInfo;
using TextRendering::Font;
using TextRendering::FontImpl;

inline const char* const kLiberationSansPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A file that cannot be opened gives an empty vector rather than an error, so callers that need
// the font should check for that.
inline std::vector<char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path fontconfig gives for an installed family (regular style).
inline std::string InstalledPath(const char* family)
{
    // The returned string copies the characters before the temporary lookup result goes away at
    // the end of the statement.
    return FindSystemFont(family, false, false).path.c_str();
}

// Holds the process-wide set-up that is done once around all tests, while FontTest handles what
// changes per test. The classes are registered before the object model is initialized, and
// teardown undoes the steps in reverse.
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
        // The copy is zeroed at one byte per texel before any data arrives, so texels not uploaded
        // later read as 0. A 256x256 image needs 65536 bytes; with null data, another format or a
        // shorter buffer it stays zero.
        image.texels.assign(size_t(width) * size_t(height), 0);
        if (data != nullptr && format == kFormatA8_UNorm && dataSize >= image.texels.size())
            std::memcpy(image.texels.data(), data, image.texels.size());
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height,
                                int format) override
    {
        GfxDeviceNull::UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format);
        ++subUploads;
        // A texture with no earlier full upload gets an empty 0x0 image here, so a non-empty
        // rectangle then fails the bounds check below.
        Image& image = images[texture.m_ID];
        // Device uploads take graphics formats.
        ASSERT_EQ(format, int(kFormatA8_UNorm));
        ASSERT_GE(dataSize, size_t(width) * size_t(height));
        // A failed ASSERT returns from the function, so the row copy below runs only for a
        // rectangle inside the image. The upload has been counted by then all the same.
        ASSERT_TRUE(x >= 0 && y >= 0 && x + width <= image.width && y + height <= image.height)
            << "upload " << x << "," << y << " " << width << "x" << height << " outside " << image.width << "x" << image.height;
        // Source rows are tightly packed while target rows are image.width apart. For a 4 wide
        // upload at x 2, y 1 into an 8 wide image, row 0 goes to offset 10 and row 1 to offset 18.
        for (int r = 0; r < height; ++r)
            std::memcpy(&image.texels[size_t(y + r) * size_t(image.width) + size_t(x)], data + size_t(r) * size_t(width), size_t(width));
    }
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* draws,
                     int drawCount, VertexDeclaration* decl) override
    {
        GfxDeviceNull::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl);
        // A draw without streams adds a null entry, which keeps one entry per draw and the indices
        // in draw order.
        drawnStreams.push_back(streamCount > 0 ? streams[0].buffer : nullptr);
    }
    std::map<uint32_t, Image> images;
    int subUploads = 0;
    // The first vertex stream of every buffer draw.
    std::vector<GfxBuffer*> drawnStreams;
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
// The log callback is a plain function with no user pointer, so it finds the running test's log
// through this static. It is null between tests, and entries arriving then are not kept.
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

// Returned by reference so that a test can move the frame on by assigning to it; TestFrameCount is
// the read-only form handed to the text code.
inline int32_t& TestFrameCounter()
{
    static int32_t s_Frame = 0;
    return s_Frame;
}
inline int32_t TestFrameCount() { return TestFrameCounter(); }

// Each test gets a fresh fixture, so the device copies, the log and the object list start empty.
// Global state that SetUp changes is put back in TearDown.
class FontTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The caps are saved before the next lines raise the texture size and mark each format
        // usable, so that TearDown can restore them for later tests.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 16384;
        for (uint32_t& usage : GetGraphicsCaps().formatUsage)
            usage = 0xFFFFFFFFu;
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        // The log is set before the callback is installed, so no entry can reach the callback
        // without a place to go.
        ActiveCapturedLog() = &m_Log;
        SetLogEntryCallback(&CaptureFontLogEntry);
        TestFrameCounter() = 1;
        TextRendering::SetTextFrameCountSource(&TestFrameCount);
    }
    void TearDown() override
    {
        // Objects go in reverse order of creation, while the device, log and frame source are
        // still in place for whatever their destruction calls.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        TextRendering::SetTextFrameCountSource(nullptr);
        SetLogEntryCallback(nullptr);
        ActiveCapturedLog() = nullptr;
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // The fixture owns the font through m_Objects and destroys it in TearDown, so a test must not
    // destroy it as well. The same holds for NewTexture.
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
        // The convert case value is what marks the font as dynamic; it is set with the data,
        // names, size and texture before AwakeFromLoad, so that waking sees the complete font.
        f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        f.m_FontData.assign(data.begin(), data.end());
        for (const char* n : names)
            f.m_FontNames.emplace_back(n);
        font->m_FontSize = size;
        // The texture is created after the font, so the reverse teardown destroys it first.
        font->SetTexture(NewTexture()->GetInstanceID());
        font->AwakeFromLoad(0);
        return font;
    }
    // Looking up a texture that had no upload inserts an empty 0x0 image, so check the size before
    // reading texels. The reference stays valid when other textures are added, because map nodes
    // do not move.
    const GlyphTexelDevice::Image& GlyphImage(Font& font) { return m_Device.images[font.GetFontTexturePtr()->GetTextureIDValue().m_ID]; }

    GlyphTexelDevice m_Device;
    GraphicsCaps m_SavedCaps;
    CapturedLog m_Log;
    std::vector<Object*> m_Objects;
};

} // namespace fonttest
