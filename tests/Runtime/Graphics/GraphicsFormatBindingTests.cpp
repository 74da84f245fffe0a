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
