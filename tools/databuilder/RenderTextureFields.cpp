/*
 * Applies one description line to a RenderTexture through its setters. Names are handled first as
 * text; all other lines need one to three integers, parsed before any setter runs. Where a
 * setter's result is read back, the line succeeds only if the texture kept the value given.
 */
#include "tools/databuilder/RenderTextureFields.h"

#include <cstdlib>

#include "Runtime/Graphics/RenderTexture.h"

namespace
{
// The symmetric limits make the later casts to int lossless. A non-empty text without a number
// leaves end on its first character, so the test for the terminator refuses it.
bool RenderTextureFieldInt(const std::string& text, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0' && out >= -0x7FFFFFFFll && out <= 0x7FFFFFFFll;
}
} // namespace

bool ApplyRenderTextureField(RenderTexture& t, const std::string& key, const std::vector<std::string>& values)
{
    // Has to come before the integer parsing and the limit of three values, since a name's words
    // are neither numbers nor limited in count.
    if (key == "name" && !values.empty())
    {
        std::string name = values[0];
        for (size_t i = 1; i < values.size(); ++i)
            name += " " + values[i];
        t.SetName(name.c_str());
        return true;
    }
    long long v[3] = {0, 0, 0};
    if (values.empty() || values.size() > 3)
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (!RenderTextureFieldInt(values[i], v[i]))
            return false;
    const int a = int(v[0]);
    // The descriptor is written as given: the loader's sanitising and
    // validation are what a description may want to exercise.
    RenderTextureDesc d = t.GetRenderTextureDesc();
    // Changes one flag in the copied descriptor and writes the whole word back, so the other flags
    // survive. Any nonzero number sets the flag, not only 1.
    auto bit = [&](uint32_t flag) {
        d.flags = a != 0 ? (d.flags | flag) : (d.flags & ~flag);
        t.SetFlags(d.flags);
        return true;
    };
    if (key == "size" && values.size() == 2)
        return t.SetWidth(a), t.SetHeight(int(v[1])), true;
    if (values.size() != 1 && key != "wrap")
        return false;
    // The comparison turns a value that the setter did not take over unchanged into a failed line.
    if (key == "antiAliasing")
        return t.SetAntiAliasing(a), t.GetAntiAliasing() == a;
    if (key == "depth")
        return t.SetDepthBufferFormat(a), t.GetRenderTextureDesc().depthBufferFormat == a;
    if (key == "format")
        return t.SetColorFormat(a), t.GetRenderTextureDesc().colorFormat == a;
    if (key == "mips")
        return bit(kRTFlagMipMap);
    if (key == "generateMips")
        return bit(kRTFlagAutoGenerateMips);
    if (key == "srgb")
        return bit(kRTFlagSRGB);
    if (key == "dynamicScale")
        return bit(kRTFlagDynamicallyScalable);
    if (key == "bindMS")
        return bit(kRTFlagBindMS);
    if (key == "dimension")
        return t.SetDimension(a), t.GetRenderTextureDesc().dimension == a;
    if (key == "volumeDepth")
        return t.SetVolumeDepth(a), true;
    if (key == "filter")
        return t.GetSettings().m_FilterMode = a, true;
    if (key == "aniso")
        return t.GetSettings().m_Aniso = a, true;
    if (key == "wrap")
    {
        GLTextureSettings& s = t.GetSettings();
        s.m_WrapU = a;
        // A missing axis takes the one before it: "wrap 1" gives 1 1 1, and "wrap 1 2" gives 1 2
        // 2.
        s.m_WrapV = values.size() > 1 ? int(v[1]) : a;
        s.m_WrapW = values.size() > 2 ? int(v[2]) : s.m_WrapV;
        return true;
    }
    return false;
}
