// The texture-format query of textures and the binding record.
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Texture.h"

#include <gtest/gtest.h>

namespace
{
// A texture with fixed answers; the stored and the binding ID differ so
// the record shows which one it took.
class FixedTexture : public Texture
{
public:
    FixedTexture() : Texture(kMemTexture) {}
    bool renderTexture = false;
    int usageMode = 0;
    uint32_t GetTextureID(bool storedID) const override { return storedID ? 17 : 23; }
    TextureDimension GetDimension() const override { return kTexDim3D; }
    int GetDataWidth() const override { return 64; }
    int GetDataHeight() const override { return 32; }
    bool GetStoredColorSpaceIsSRGB() const override { return true; }
    // As a render texture it reports no ordinary format, so a caller gets a usable answer only
    // from GetRenderTextureFormat().
    TextureFormat GetTextureFormat() const override { return renderTexture ? kTexFormatNone : kTexFormatDXT5; }
    RenderTextureFormat GetRenderTextureFormat() const override { return kRTFormatRGHalf; }
    bool IsRenderTexture() const override { return renderTexture; }
    // Different answers for index 0 and other indices reveal swapped properties in the record.
    int32_t GetBindingProperty(int index) const override { return index == 0 ? 5 : 6; }
    float GetTexelSizeX() const override { return 1.0f / 64; }
    float GetTexelSizeY() const override { return 1.0f / 32; }
    // The size depends on the ID kind as well. The stored size equals GetDataWidth(), so 128 in a
    // record can only have come from this method called with false.
    int GetBindingWidth(bool storedID) const override { return storedID ? 64 : 128; }
    int GetBindingHeight(bool storedID) const override { return storedID ? 32 : 16; }
    int GetUsageMode() const override { return usageMode; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference&, int, bool, int) const override { return false; }
};
} // namespace

// Fills one record three times: by stored ID, by binding ID and from a null texture.
TEST(TextureBinding, RecordFollowsTheIDKind)
{
    FixedTexture texture;
    // Set before the first fill, whose expected decode value of -1 is checked under this mode.
    texture.usageMode = 4;
    TextureBindingInfo info{};
    FillTextureBindingInfo(info, &texture, true);
    EXPECT_EQ(info.textureID, 17u);
    EXPECT_EQ(info.dimension, kTexDim3D);
    EXPECT_EQ(info.property0, 5);
    EXPECT_EQ(info.property1, 6);
    EXPECT_FLOAT_EQ(info.texelSizeY, 1.0f / 32);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.decodeValues[2], -1.0f);
    // Reuses the filled record, so the ID and sizes must be overwritten and not merely set in an
    // empty one.
    FillTextureBindingInfo(info, &texture, false);
    EXPECT_EQ(info.textureID, 23u);
    EXPECT_EQ(info.width, 128);
    EXPECT_EQ(info.height, 16);

    // A null texture writes ID 0 and nothing else.
    info.width = 999;
    // 999 matches no size the texture reports, so its survival shows that the width was not
    // written.
    FillTextureBindingInfo(info, nullptr, true);
    EXPECT_EQ(info.textureID, 0u);
    EXPECT_EQ(info.width, 999);
}

TEST(TextureBinding, TextureFormatOfTextures)
{
    FixedTexture texture;
    EXPECT_EQ(GetTextureFormatOfTexture(texture), kTexFormatDXT5);
    // The render format RGHalf has to be translated to the texture format of the same name;
    // passing on GetTextureFormat() would give kTexFormatNone.
    texture.renderTexture = true;
    EXPECT_EQ(GetTextureFormatOfTexture(texture), kTexFormatRGHalf);
}
