// The part volume and array textures share: one owned CPU buffer holding
// every slice, face and mip, uploaded in one device call and optionally
// kept readable afterwards.
#pragma once
#include "Runtime/Graphics/Texture.h"

class LayeredTexture : public Texture
{
public:
    explicit LayeredTexture(MemLabelId label) : Texture(label) {}
    ~LayeredTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    int64_t GetRuntimeMemorySize() const override { return int64_t(m_DataSize); }
    bool CanReload() const override { return m_Pixels != nullptr || IsPersistent(); }
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forced) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference& destination, int blitMode, bool matchSize, int imageIndex) const override;
    int GetDataWidth() const override { return m_Width; }
    TextureFormat GetTextureFormat() const override { return TextureFormat(m_Format); }

    virtual void UploadTexture() = 0;
    virtual void RebuildMipMap() = 0;
    void UpdateImageData(bool rebuildMipMaps)
    {
        if (rebuildMipMaps)
            RebuildMipMap();
        UploadTexture();
    }
    void UnloadFromGfxDeviceImpl();

    uint8_t* GetPixelData() const { return m_Pixels; }
    uint64_t GetDataSize() const { return m_DataSize; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

protected:
    void FreePixels();
    // Stores a new buffer after the device texture is dropped.
    void ReplacePixels(uint8_t* pixels, uint64_t dataSize);
    void FinishUpload();

    int32_t m_Width = 0;
    int32_t m_Format = 5;
    uint8_t* m_Pixels = nullptr;
    uint64_t m_DataSize = 0;
    bool m_IsReadable = true;
    bool m_NoReload = false;
};

// A fresh pixel buffer under "Texture" (alignment 32) filled with `fill`;
// null when the allocation fails.
uint8_t* AllocateLayeredTexturePixels(uint64_t size, uint8_t fill);
// The graphics format of an upload: the sRGB variant when asked and present.
int LayeredTextureGraphicsFormat(TextureFormat format, bool srgb);
