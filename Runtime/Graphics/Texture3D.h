// A volume texture: depth slices of one size and format with a mip chain
// that halves all three sizes, in one device texture.
#pragma once
#include "Runtime/Graphics/Texture3DCommon.h"

struct ColorRGBAf;

class Texture3D : public LayeredTexture
{
    ZERUZ_OBJECT_TYPE(Texture3D)
    ZERUZ_DECLARE_TRANSFER(Texture3D)
public:
    explicit Texture3D(MemLabelId label) : LayeredTexture(label) {}

    void AfterReadFromFile() override { ScheduleAsyncUpload(m_MipCount - 1, true); }
    void ApplySettings() override;
    int GetDataHeight() const override { return m_Height; }
    int GetDataDepth() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim3D; }
    void FillUploadInstruction(TextureUploadInstruction& instruction, int mipsToSkip) override;

    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipChain);
    void UploadTexture() override;
    void RebuildMipMap() override;
    // Floating-point colours of one whole level, slice after slice.
    bool GetPixels(ColorRGBAf* colors, int mip) const;

private:
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
};

// The bytes of a volume's levels 0 .. mipCount - 1 (bpp x w' x h' x d' each).
int64_t CalculateVolumeMipsSize(int width, int height, int depth, TextureFormat format, int mipCount);

Texture3D* CreateTexture3DForScripting(int width, int height, int depth, GraphicsFormat format, uint32_t creationFlags);

void RegisterTexture3DClass();
