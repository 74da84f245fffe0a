// An array of independent 2D slices of one size and format, each with its
// own mip chain, in one device texture.
#pragma once
#include "Runtime/Graphics/Texture3DCommon.h"

class Texture2DArray : public LayeredTexture
{
    ZERUZ_OBJECT_TYPE(Texture2DArray)
    ZERUZ_DECLARE_TRANSFER(Texture2DArray)
public:
    explicit Texture2DArray(MemLabelId label) : LayeredTexture(label) {}

    // Allocated, given an id, reset and woken; the caller initialises it.
    static Texture2DArray* CreateFromCode(int awakeMode, MemLabelId label);

    void AfterReadFromFile() override { ScheduleAsyncUpload(m_MipCount - 1, true); }
    void ApplySettings() override;
    int GetDataHeight() const override { return m_Height; }
    int GetDataDepth() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    void FillUploadInstruction(TextureUploadInstruction& instruction, int mipsToSkip) override;

    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipChain);
    void UploadTexture() override;
    void RebuildMipMap() override;
    uint64_t GetSliceSize() const { return m_SliceSize; }

private:
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    uint64_t m_SliceSize = 0;
};

Texture2DArray* CreateTexture2DArrayForScripting(int width, int height, int depth, GraphicsFormat format, uint32_t creationFlags);

void RegisterTexture2DArrayClass();
