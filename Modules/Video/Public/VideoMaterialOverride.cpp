// The video frame set on (or taken off) a renderer's own property sheet.
#include <cstdint>

#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Plain numbers that describe one frame texture, so a caller can bind it by id without handing
// over a texture object. Width and height answer the device size queries, while dataWidth and
// dataHeight are reported separately and may differ from them.
struct VideoOverrideTexture
{
    int32_t textureID;
    int width, height, dataWidth, dataHeight, dimension;
    float texelX, texelY;
};

namespace
{
// The frame as the sheet queries a texture.
class VideoOverrideQueries final : public ShaderTextureQueries
{
public:
    // Copies the struct, so the adapter does not depend on the caller's pointer once it is
    // constructed.
    explicit VideoOverrideQueries(const VideoOverrideTexture& t) : m_Texture(t) {}
    int32_t GetTextureID() const override { return m_Texture.textureID; }
    int32_t GetCurrentTextureID() const override { return m_Texture.textureID; }
    int GetDeviceWidth() const override { return m_Texture.width; }
    int GetDeviceHeight() const override { return m_Texture.height; }
    int GetDataWidth() const override { return m_Texture.dataWidth; }
    int GetDataHeight() const override { return m_Texture.dataHeight; }
    int GetDimension() const override { return m_Texture.dimension; }
    bool IsUnusable() const override { return false; }
    bool GetBindMultisampled() const override { return false; }
    int GetSampleCount() const override { return 1; }
    float GetTexelSizeX() const override { return m_Texture.texelX; }
    float GetTexelSizeY() const override { return m_Texture.texelY; }
    int GetEncodingMode() const override { return 0; }
    int GetColorSpaceValue() const override { return 0; }

private:
    VideoOverrideTexture m_Texture;
};
}  // namespace

// A null texture is the request to take the frame off: texture id 0 is written under the same
// property name.
void SetVideoRendererTexture(Renderer& renderer, int32_t property, const VideoOverrideTexture* texture)
{
    ShaderPropertySheet* sheet = renderer.GetOrCreateCustomProperties();
    if (sheet == nullptr)
        return;
    FastPropertyName name;
    name.index = property;
    if (texture != nullptr)
    {
        // The adapter lives on the stack for the length of this one call.
        const VideoOverrideQueries queries(*texture);
        sheet->SetTextureWithDataSize(TexturePropertyNames(name), &queries);
    }
    else
        sheet->SetTextureIds(name, 0, 2, 1);
    // Both branches change the contents of the sheet, so the hash is computed once, after them.
    sheet->ComputeHash();
}
