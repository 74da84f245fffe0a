// The graphics-format queries scripts reach by name, called through the
// addresses their registrations hand out.
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
std::map<std::string, const void*> g_FormatBindings;

void ObserveFormatBinding(const char* name, const void* function)
{
    g_FormatBindings[name] = function;
}

const void* FormatBinding(const std::string& name)
{
    static const bool observed = (AddInternalCallObserver(&ObserveFormatBinding), true);
    (void)observed;
    RegisterAllInternalCalls();
    auto it = g_FormatBindings.find(name);
    return it == g_FormatBindings.end() ? nullptr : it->second;
}
} // namespace

TEST(GraphicsFormatBindings, AnswerWithTheFormatQueries)
{
    auto isSRGB = reinterpret_cast<bool (*)(GraphicsFormat)>(const_cast<void*>(FormatBinding("ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::IsSRGBFormat")));
    auto rtFormat = reinterpret_cast<RenderTextureFormat (*)(GraphicsFormat)>(const_cast<void*>(
        FormatBinding("ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::GetRenderTextureFormat")));
    ASSERT_NE(isSRGB, nullptr);
    ASSERT_NE(rtFormat, nullptr);
    EXPECT_TRUE(isSRGB(kFormatR8G8B8A8_SRGB));
    EXPECT_TRUE(isSRGB(kFormatRGBA_ASTC6X6_SRGB));
    EXPECT_FALSE(isSRGB(kFormatR8G8B8A8_UNorm));
    EXPECT_EQ(rtFormat(kFormatR8G8B8A8_UNorm), kRTFormatARGB32);
    EXPECT_EQ(rtFormat(kFormatR16G16B16A16_SFloat), kRTFormatARGBHalf);
    EXPECT_EQ(rtFormat(kFormatRGBA_DXT5_UNorm), kRTFormatCount);
}

// The texture-format conversion takes the sRGB member only when asked and
// present, whatever the project's colour space; the compressed test is the
// scripts' set of block-compressed families.
TEST(GraphicsFormatBindings, TextureFormatsConvertAndClassifyForScripts)
{
    auto convert = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(
        const_cast<void*>(FormatBinding("ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_TextureFormat")));
    auto compressed = reinterpret_cast<int32_t (*)(int32_t)>(
        const_cast<void*>(FormatBinding("ZeruzEngine.Experimental.Rendering.GraphicsFormatUtility::IsCompressedTextureFormat")));
    ASSERT_NE(convert, nullptr);
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(convert(kTexFormatRGBA32, 1), int32_t(kFormatR8G8B8A8_SRGB));
    EXPECT_EQ(convert(kTexFormatRGBA32, 0), int32_t(kFormatR8G8B8A8_UNorm));
    // No sRGB member: the linear one either way.
    EXPECT_EQ(convert(kTexFormatRGBAFloat, 1), convert(kTexFormatRGBAFloat, 0));
    EXPECT_NE(convert(kTexFormatRGBAFloat, 0), int32_t(kFormatNone));
    // The edges of the families.
    for (const int32_t format : {10, 12, 24, 25, 33, 34, 41, 58, 59, 64, 65})
        EXPECT_EQ(compressed(format), 1) << format;
    for (const int32_t format : {-1, 9, 13, 23, 35, 40, 60, 63, 66})
        EXPECT_EQ(compressed(format), 0) << format;
}
